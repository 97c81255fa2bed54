/* Init sequences on the simulated library: one table of step lists with
 * the text each one ends with, a polling loop on the test firmware's
 * counter, the step budget of a loop that never ends, and the texts the
 * steps show. */
#include "APP_ConnTestSupport.h"

#include <chrono>

namespace {

enum : uint32_t {
  A_DELAY = 0, A_GO = 4, A_RESET = 6, A_READ32 = 9, A_VERIFY16 = 13, A_VERIFY32 = 14, A_WRITE16 = 16, A_WRITE32 = 17, A_JTAG_DR = 23,
  A_VAR_AND = 24, A_VAR_BEQ = 27, A_VAR_BNE = 28, A_COMMENT = 37, A_WRITE_FILE8 = 38, A_VAR_WRITE_FILE32 = 36,
  A_REPORT_ERROR = 41
};

class SequenceTest : public ConnTest {
protected:
  /* Connects, then runs the steps as the init sequence inside an
   * operation: the sequence's result; the error box in *psError. */
  int Run(const std::vector<std::vector<uint32_t>>& aSteps, std::string* psError = nullptr) {
    if (!TARGET_IsConnected()) {  /* a failed sequence's operation disconnected */
      InitSteps({{A_COMMENT}});
      EXPECT_EQ(TARGET_Connect(), 0) << LastError();
    }
    InitSteps(aSteps);
    Gui.ClearBoxes();
    Gui.ClearLog();
    APP_BeginOperation("Test ...");
    int r = INITSTEP_RunSequence(PROJ_LIST_INIT);
    APP_EndOperation();
    if (psError != nullptr) {
      *psError = LastError();
    }
    return r;
  }
};

}  // namespace

TEST_F(SequenceTest, StepListsAndTheTextTheyEndWith) {
  static const struct {
    const char* sName;
    std::vector<std::vector<uint32_t>> aSteps;
    const char* sError;  /* null: the sequence succeeds */
  } _aCase[] = {
      {"write then verify another word",
       {{A_WRITE32, 0x20000100, 0x11223344}, {A_VERIFY32, 0x20000100, 0x55667788}},
       "Could not perform step #1: Verification failed @ addr 0x20000100: Expected: 0x55667788, Found: "
       "0x11223344\nduring execution of user connection sequence"},
      {"verify a halfword",
       {{A_WRITE16, 0x20000200, 0x1122}, {A_VERIFY16, 0x20000200, 0x5566}},
       "Could not perform step #1: Verification failed @ addr 0x20000200: Expected: 0x5566, Found: 0x1122\nduring "
       "execution of user connection sequence"},
      {"write then verify the same word", {{A_WRITE32, 0x20000100, 0xA5A5A5A5}, {A_VERIFY32, 0x20000100, 0xA5A5A5A5}},
       nullptr},
      {"custom error as step 3", {{A_COMMENT}, {A_COMMENT}, {A_COMMENT}, {A_REPORT_ERROR, 7}},
       "Could not perform step #3: Custom Error 7"},
      {"an action index of 42 is skipped", {{42, 1, 2}, {A_REPORT_ERROR, 9}}, "Could not perform step #1: Custom Error 9"},
      {"a write into the data image without one",
       {{A_WRITE_FILE8, 0x100, 0x12}},
       "Could not perform step #0: No data file open. Please ensure that you have opened a data file."},
      {"the variable into the data image without one",
       {{A_VAR_WRITE_FILE32, 0x100}},
       "Could not perform step #0: No data file open. Please ensure that you have opened a data file."},
      {"a read of memory that is not there", {{A_READ32, 0x60000000}}, "Could not perform step #0: Could not read target memory"},
  };
  Open();
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName);
    std::string sError;
    EXPECT_EQ(Run(c.aSteps, &sError), c.sError == nullptr ? 0 : -1);
    if (c.sError != nullptr) {
      EXPECT_EQ(sError, c.sError);
    } else {
      EXPECT_TRUE(Logged("Initialized successfully"));
    }
  }
}

TEST_F(SequenceTest, AUnitWriteThatFailsFailsItsStep) {
  Sim().Config["library"]["faults"] = {{{"call", "WriteU32"}, {"result", -1}}};
  Open();
  std::string sError;
  EXPECT_EQ(Run({{A_WRITE32, 0x20000100, 1}, {A_REPORT_ERROR, 1}}, &sError), -1);
  EXPECT_EQ(sError, "Could not perform step #0: Could not write target memory");
}

TEST_F(SequenceTest, APollingLoopOnTheRunningFirmwareEnds) {
  Sim().Config["targets"] = {
      {"board1", {{"core", "cortex-m"}, {"initial_state", "running"}, {"flash_image", "@target/firmware.bin"}}}};
  Open();
  /* reset (the firmware clears its counter Fw_Counter at 0x20000004), run,
   * and read the counter until it reaches 0x10000 */
  std::string sError;
  EXPECT_EQ(Run({{A_RESET}, {A_GO}, {A_READ32, 0x20000004}, {A_VAR_AND, 0, 0x10000}, {A_VAR_BEQ, 2}}, &sError), 0)
      << sError;
  EXPECT_EQ(INITSTEP_GetVariable(), 0x10000u);
  EXPECT_GT(TraceCount("\"fn\":\"VEZOREVI_ReadMemU32\""), 1u);  /* the loop went round */
  EXPECT_TRUE(Logged("Initialized successfully"));
}

TEST_F(SequenceTest, ALoopThatNeverEndsStopsAtTheStepBudget) {
  Open();
  auto Start = std::chrono::steady_clock::now();
  std::string sError;
  EXPECT_EQ(Run({{A_VAR_AND, 0, 0}, {A_VAR_BEQ, 1}}, &sError), -1);
  EXPECT_EQ(sError, "Could not perform step #1: Sequence did not end (step budget exceeded)");
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(31));
}

TEST_F(SequenceTest, StepTextsShowTheirParameters) {
  static const struct {
    std::vector<uint32_t> Step;
    const char* sText;
  } _aCase[] = {
      {{A_DELAY, 5, 100}, "Executing Delay (100 ms)"},
      {{A_JTAG_DR, 1, 1}, "Executing Write JTAG DR (1 Bit, 0x00000001)"},
      {{A_JTAG_DR, 8, 0xA5}, "Executing Write JTAG DR (8 Bit(s), 0x000000A5)"},
      {{A_JTAG_DR, 40, 0}, "Executing Write JTAG DR (32 Bit(s), 0x00000000)"},  /* clamped to 1..32 */
      {{A_WRITE32, 0x20000000, 0x1234}, "Executing Write 32bit (0x20000000, 0x00001234)"},
      {{A_VAR_BNE, 3}, "Executing Var BNE (#3)"},
  };
  Open();
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sText);
    INITSTEP_SetVariable(0);
    Run({c.Step});
    EXPECT_EQ(Gui.StatusText(0), c.sText);  /* the text of the step that ran last */
  }
}
