/* The "Disable MMU" step on the recording probe (an ARM core the emulator
 * cannot run): the stub's words and registers, and what it leaves behind:
 * breakpoint 0 cleared and the 16 bytes of work RAM restored, on success
 * and on failure. */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "APP.h"
#include "APP_PARVI.h"
#include "FLASH_TestSupport.h"
#include "INITSTEP_RUN.h"
#include "PROJ.h"
#include "RAMCODE_FakeProbe.h"
#include "SETUP.h"

using namespace flashtest;

namespace {

const uint32_t kRAM = 0x00200000;

class MmuStub : public ::testing::Test {
protected:
  TempDir Tmp;
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", Tmp.Path("config").c_str(), 1);
    setenv("KOVREN_REGISTRY_DIR", Tmp.Path("registry").c_str(), 1);
    APP_UseParvi();  /* the engine runs on Parvi's project and settings */
    APP_ResetReporting();
    ASSERT_EQ(SETUP_Init(), 0);
    PROJ_Init();
    ASSERT_EQ(PROJ_Create(Tmp.Path("arm9.parvi").c_str()), 0);
    std::unique_ptr<PROJ_CPU> p(new PROJ_CPU);
    PROJ_GetCpuSettings(p.get());
    p->RAMAddr = kRAM;
    p->RAMSize = 0x4000;
    PROJ_SetCpuSettings(p.get());
  }
  void TearDown() override {
    PROJ_SetModified(0);
    PROJ_Close();
    SETUP_Exit();
    APP_SetProgram(nullptr);
  }
  bool Logged(const FakeProbe& F, const std::string& s) const {
    return std::find(F.Log.begin(), F.Log.end(), s) != F.Log.end();
  }
};

}  // namespace

TEST_F(MmuStub, RunsTheStubThenClearsTheBreakpointAndRestoresWorkRAM) {
  FakeProbe F;
  for (uint32_t i = 0; i < 16; ++i) {
    F.Mem[kRAM + i] = (uint8_t)(0xC0 + i);  /* what later RAM code relies on */
  }
  F.Stop[9] = kRAM + 12;  /* the core stops at the breakpoint */
  EXPECT_EQ(INITSTEP_DisableMMU(), nullptr);
  std::vector<std::string> Want = {"WA_AddRange(0x200000,16)", "WriteMemEx(0x200000,16)", "ReadMemEx(0x200000,16)",
                                   "SetBP(0,0x20000C)",        "WriteReg(8,0xD3)",        "WriteReg(9,0x200000)",
                                   "GoIntDis",                 "ReadReg(9)",              "ClrBP(0)",
                                   "WA_Restore"};
  EXPECT_EQ(F.Log, Want);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(F.Mem[kRAM + i], (uint8_t)(0xC0 + i)) << i;
  }
}

TEST_F(MmuStub, AFailureStillClearsTheBreakpointAndRestoresWorkRAM) {
  static const struct {
    int         HaltAfterPolls;
    uint32_t    PC;
    const char* sError;
  } _aCase[] = {
      {-1, 0, "Timeout while disabling MMU, core does not stop"},
      {1, kRAM + 4, "PC of target system has unexpected value of 0x00200004 after disabling MMU."},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sError);
    FakeProbe F;
    F.Mem[kRAM] = 0x5A;
    F.HaltAfterPolls = c.HaltAfterPolls;
    F.Stop[9] = c.PC;
    const char* s = INITSTEP_DisableMMU();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, c.sError);
    EXPECT_TRUE(Logged(F, "ClrBP(0)"));
    EXPECT_EQ(F.Log.back(), "WA_Restore");
    EXPECT_EQ(F.Mem[kRAM], 0x5A);
  }
}
