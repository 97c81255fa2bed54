/*
 * What the command-line tests share: the application on the headless
 * services with the simulated library (SIM-CM4F on the emulated Cortex-M,
 * halted), no project open and an empty data-window list, and a run of
 * both passes as start-up runs them: the pre-pass, then the command pass.
 * The witnesses are the log, the trace, the files written and the
 * simulated flash read through the back door.
 *
 *   EXPECT_EQ(RunBoth({"-openprj", Project(), "-open", Hex(), "-program", "-exit"}), 1);
 */
#ifndef CMDLINE_TESTSUPPORT_H
#define CMDLINE_TESTSUPPORT_H

#include <string>
#include <vector>

#include "APP_ConnTestSupport.h"
#include "APP_DATA.h"
#include "CMDLINE.h"
#include "PROBEDLL.h"
#include "SETUP.h"

class CmdLineTest : public ConnTest {
protected:
  void SetUp() override {
    ConnTest::SetUp();
    nlohmann::json& t = Sim().Config["targets"]["board1"];
    t["core"] = "cortex-m";
    t["initial_state"] = "halted";
    t["flash_busy_polls"] = 1;
    Configure();
    StartSim();
    APP_ExitDataWindows();
    APP_ResetDataFileDefaults();
    ASSERT_EQ(APP_InitDataWindows(), 0);
    CMDLINE_Reset();
    Sim().MarkTrace();
  }
  void TearDown() override {
    APP_SetCmdLinePass(0);
    CMDLINE_Reset();
    APP_OverrideParviLogFile(nullptr);
    APP_OverrideZelvoLogFile(nullptr);
    SETUP_SetDevicesXMLPath(nullptr);
    APP_ExitDataWindows();
    APP_ResetDataFileDefaults();
    ConnTest::TearDown();
  }
  /* A case's own changes of the simulator configuration before it starts. */
  virtual void Configure() {}

  /* One pass over "Parvi" and the arguments. */
  int Run(const std::vector<std::string>& aArg, int Pass) {
    std::vector<std::string> v = {"Parvi"};
    v.insert(v.end(), aArg.begin(), aArg.end());
    std::vector<char*> argv;
    for (std::string& s : v) {
      argv.push_back(&s[0]);
    }
    argv.push_back(nullptr);
    return CMDLINE_Parse((int)v.size(), argv.data(), Pass);
  }
  /* The pre-pass and, when it did not fail, the command pass: the command
   * pass's result (or the pre-pass's failure). */
  int RunBoth(const std::vector<std::string>& aArg) {
    int r = Run(aArg, CMDLINE_PASS_PRE);
    return r < 0 ? r : Run(aArg, CMDLINE_PASS_COMMAND);
  }
  /* A copy of the SIM-CM4F project (all nine sectors selected). */
  std::string Project(const std::string& sName = "cm4f.parvi") {
    std::string s = P(sName);
    EXPECT_TRUE(TestCopyFile(std::string(ZELVO_SOURCE_DIR) + "/app/tests/data/sim-cm4f.parvi", s));
    return s;
  }
  /* An Intel HEX file made by srec_cat from the arguments (say "-generate
   * 0 0x5000 -repeat-string Parvi"). */
  std::string Hex(const std::string& sArgs, const std::string& sName = "image.hex") {
    std::string sCmd = "srec_cat " + sArgs + " -o '" + P(sName) + "' -intel -obs=16 2>&1";
    std::string Out;
    EXPECT_EQ(TestRunCommand(sCmd, &Out), 0) << sCmd << "\n" << Out;
    return P(sName);
  }
  /* The bytes of an Intel HEX file as srec_cat reads them, from Addr on, n
   * of them (gaps 0xFF). */
  std::string Expected(const std::string& sHex, uint32_t Addr, uint32_t n) {
    std::string sBin = P("expected.bin");
    char ac[96];
    std::snprintf(ac, sizeof(ac), " -fill 0xFF 0x%X 0x%X -crop 0x%X 0x%X", Addr, Addr + n, Addr, Addr + n);
    if (Addr != 0) {
      std::snprintf(ac + std::strlen(ac), sizeof(ac) - std::strlen(ac), " -offset -0x%X", Addr);
    }
    std::string sCmd = "srec_cat '" + sHex + "' -intel" + ac + " -o " + sBin + " -binary 2>&1";
    std::string Out;
    EXPECT_EQ(TestRunCommand(sCmd, &Out), 0) << sCmd << "\n" << Out;
    return TestReadFile(sBin);
  }
  /* The simulated memory through the back door (the target connected). */
  std::string Peek(uint32_t Addr, uint32_t n) {
    if (TARGET_IsConnected() == 0) {
      EXPECT_EQ(TARGET_Connect(), 0);
    }
    auto pf = reinterpret_cast<int (*)(uint32_t, uint32_t, void*)>(PROBEDLL_GetFunc("SIMPROBE_ReadMem"));
    std::string s(n, '\0');
    EXPECT_EQ(pf(Addr, n, &s[0]), (int)n);
    return s;
  }
  bool Traced(const std::string& s) const { return TraceIndex(s) >= 0; }
  /* The window in focus and its image. */
  MEMAREA* ActiveImage() const { return APP_GetActiveDataImage(); }
};

#endif
