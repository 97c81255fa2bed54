/* The library's defaults: without a configuration the built-in target runs
 * real code on an emulated Cortex-M4 with FPU and comes out of reset
 * halted; a target that names no core gets the executing one wherever it
 * can run the device's code, and "core": "virtual" asks for storage only. */
#include "SP_TestBench.h"

namespace {

struct Defaults : public TargetBench {
  /* Whether the connected target's core executes: the instruction trace
   * exists only on the executing core. */
  static bool Executes() {
    bool b = TB_FN(STRACE_Start)() == 0;
    if (b) {
      TB_FN(STRACE_Stop)();
    }
    return b;
  }
};

TEST_F(Defaults, TheBuiltInTargetRunsTheFirmwareFromResetOnACortexM4F) {
  StartBuiltIn();
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);  /* halted from the first connection on */
  EXPECT_EQ(TB_FN(CORE_GetFound)(), 0x0E0000FFu);
  char ac[64] = "";
  TB_FN(Core2CoreName)(TB_FN(CORE_GetFound)(), ac, sizeof(ac));
  EXPECT_STREQ(ac, "Cortex-M4");
  uint32_t Fpu = 0;
  ASSERT_EQ(TB_FN(GetDebugInfo)(1, &Fpu), 0);
  EXPECT_EQ(Fpu, 1u);
  EXPECT_TRUE(Executes());

  LoadFirmware();
  ASSERT_EQ(VEZOREVI_Reset(), 0);  /* the vector table comes from flash */
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  EXPECT_EQ(Reg(TB_PC), Fw("Fw_Reset"));
  EXPECT_EQ(Reg(TB_SP), Fw("__stack_top"));
  ASSERT_GT(TB_FN(SetBPEx)(Fw("Fw_Tick"), 0), 0);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(10));
  EXPECT_EQ(Reg(TB_PC), Fw("Fw_Tick"));
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_CODE_BP);
}

TEST_F(Defaults, TheCoreKeyOrTheDevicesCoreChoosesTheModel) {
  struct CASE {
    const char* sTarget;
    const char* sDevices;  /* empty: the built-in device list */
    bool Executes;
  };
  const CASE aCase[] = {
      {R"({})", "", true},
      {R"({"core": "cortex-m"})", "", true},
      {R"({"core": "virtual"})", "", false},
      {R"({"device": "D"})", R"([{"name": "D", "core_id": "0x030000FF", "ram": ["0x20000000", "0x1000"]}])", true},
      {R"({"device": "D"})", R"([{"name": "D", "core_id": "0x130000FF", "ram": ["0x80000000", "0x1000"]}])", false},
      {R"({"device": "D"})", R"([{"name": "D", "core_id": "0x0E0000FF", "endian": 1, "ram": ["0x20000000", "0x1000"]}])",
       false},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(std::string(c.sTarget) + " " + c.sDevices);
    Start(c.sTarget, c.sDevices);
    EXPECT_EQ(Executes(), c.Executes);
    for (const std::string& s : Log()) {
      EXPECT_EQ(s.find("executes nothing"), std::string::npos) << s;
    }
    TearDown();
  }
}

}  // namespace
