/* TargetBench: the simulated library beside the test program, driven
 * through the suite's program binding (PROBEDLL), with an executing
 * Cortex-M target built from a target description and the target code
 * built with the library (bin/simprobe-target).
 *
 *   TEST_F(TargetBench, X) { Start(R"({"core": "cortex-m"})"); LoadFirmware(); ... }
 *
 * Every Start gives a fresh library state (the back door's restart), so
 * tests also hold when one process runs them all. Functions the program
 * binding lacks are looked up by name through the binding (TB_FN). */
#ifndef SP_TESTBENCH_H
#define SP_TESTBENCH_H

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PROBEDLL.h"
#include "SP_BackDoor.h"
#include "TESTSUPPORT.h"

#define TB_FN(Name) reinterpret_cast<ZELVO_PF_##Name*>(PROBEDLL_GetFunc("VEZOREVI_" #Name))
#define TB_ZFN(Name) reinterpret_cast<ZELVO_PF_##Name*>(PROBEDLL_GetFunc("ZELVO_" #Name))

enum { TB_R0 = 0, TB_R9 = 9, TB_SP = 13, TB_LR = 14, TB_PC = 15, TB_XPSR = 16, TB_MSP = 17 };
constexpr uint32_t TB_RAM = 0x20000000u;
constexpr uint32_t TB_RAM_SIZE = 0x10000u;

class TargetBench : public ::testing::Test {
 public:
  static std::string TargetFile(const char* sName) { return std::string(ZELVO_BIN_DIR) + "/simprobe-target/" + sName; }

  /* Symbols of an ELF file (arm-none-eabi-nm). */
  static std::map<std::string, uint32_t> Symbols(const std::string& sElf) {
    std::map<std::string, uint32_t> m;
    std::string sOut;
    TestRunCommand("arm-none-eabi-nm '" + sElf + "'", &sOut);
    std::istringstream s(sOut);
    for (std::string sLine; std::getline(s, sLine);) {
      unsigned Addr = 0;
      char cType = 0;
      char acName[400];
      if (sscanf(sLine.c_str(), "%x %c %399s", &Addr, &cType, acName) == 3) {
        m[acName] = Addr;
      }
    }
    return m;
  }

  static std::vector<uint8_t> ReadBinary(const std::string& sPath) {
    std::string s = TestReadFile(sPath, "");
    return std::vector<uint8_t>(s.begin(), s.end());
  }

  /* Log lines of the library (the open call's log handler). */
  static std::vector<std::string>& Log() {
    static std::vector<std::string> v;
    return v;
  }

 protected:
  /* Closes and removes the bench; a test may Start again afterwards. */
  void TearDown() override {
    if (m_Open) {
      VEZOREVI_Close();
      m_Open = false;
    }
    unsetenv("SIMPROBE_CONFIG");
    m_Dir.Remove();
  }

  /* Fresh library state with target "board1" as given (JSON object) and,
   * when given, the device list (JSON array); open and connected. */
  void Start(const std::string& sTarget, const std::string& sDevices = std::string()) {
    ASSERT_TRUE(m_Dir.Make("simtarget-"));
    std::string sConfig = m_Dir.Write("config.json", "{" + (sDevices.empty() ? "" : "\"devices\": " + sDevices + ", ") +
                                                         (m_sLibrary.empty() ? "" : "\"library\": " + m_sLibrary + ", ") +
                                                         (m_sProbes.empty() ? "" : "\"probes\": " + m_sProbes + ", ") +
                                                         "\"targets\": {\"board1\": " + sTarget + "}}");
    setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
    Open();
  }
  /* Fresh library state with the built-in configuration; open and connected. */
  void StartBuiltIn() {
    unsetenv("SIMPROBE_CONFIG");
    Open();
  }
  /* Restarts the library with the SIMPROBE_CONFIG set now, opens and connects. */
  void Open() {
    ASSERT_NE(PROBEDLL_Load(0), PROBEDLL_LOAD_NOT_FOUND);
    /* the back door of the same file */
    void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    m_pfRead = reinterpret_cast<SIMPROBE_PF_ReadMem*>(dlsym(h, "SIMPROBE_ReadMem"));
    m_pfWrite = reinterpret_cast<SIMPROBE_PF_WriteMem*>(dlsym(h, "SIMPROBE_WriteMem"));
    m_pfInstCount = reinterpret_cast<SIMPROBE_PF_GetInstCount*>(dlsym(h, "SIMPROBE_GetInstCount"));
    auto pfRestart = reinterpret_cast<SIMPROBE_PF_Restart*>(dlsym(h, "SIMPROBE_Restart"));
    ASSERT_TRUE(m_pfRead != nullptr && m_pfWrite != nullptr && m_pfInstCount != nullptr && pfRestart != nullptr);
    pfRestart();
    Log().clear();
    const char* sErr = VEZOREVI_OpenEx([](const char* s) { Log().push_back(s); }, nullptr);
    ASSERT_EQ(sErr, nullptr) << sErr;
    m_Open = true;
    ASSERT_EQ(VEZOREVI_Connect(), 0);
  }

  /* The text OpenEx fails with for a configuration (JSON text); empty when it opens. */
  std::string OpenError(const std::string& sConfig) {
    EXPECT_TRUE(m_Dir.Make("simtarget-"));
    setenv("SIMPROBE_CONFIG", m_Dir.Write("config.json", sConfig).c_str(), 1);
    void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr);
    reinterpret_cast<SIMPROBE_PF_Restart*>(dlsym(h, "SIMPROBE_Restart"))();
    const char* sErr = VEZOREVI_OpenEx(nullptr, nullptr);
    std::string s = sErr != nullptr ? sErr : "";
    if (sErr == nullptr) {
      VEZOREVI_Close();
    }
    m_Dir.Remove();
    return s;
  }

  /* The test firmware, written through the library's flash download. */
  void LoadFirmware() {
    m_Fw = Symbols(TargetFile("firmware.elf"));
    ASSERT_GT(m_Fw.count("Fw_Tick"), 0u);
    std::vector<uint8_t> Bin = ReadBinary(TargetFile("firmware.bin"));
    ASSERT_FALSE(Bin.empty());
    ASSERT_EQ(VEZOREVI_WriteMem(0, (uint32_t)Bin.size(), Bin.data()), 0);
  }
  /* The firmware in flash, run for one call's quantum (past its start-up
   * code), then halted. */
  void RunFirmwareThenHalt() {
    LoadFirmware();
    ASSERT_EQ(VEZOREVI_Reset(), 0);
    VEZOREVI_Go();
    VEZOREVI_IsHalted();  /* each call runs a quantum */
    ASSERT_EQ(VEZOREVI_Halt(), 0);
  }
  uint32_t Fw(const char* sName) const {
    auto it = m_Fw.find(sName);
    return it != m_Fw.end() ? it->second & ~1u : 0;
  }

  /* Polls IsHalted up to MaxPolls times (the host's deadline); true when halted. */
  static bool WaitHalted(int MaxPolls) {
    for (int i = 0; i < MaxPolls; ++i) {
      if (VEZOREVI_IsHalted() == 1) {
        return true;
      }
    }
    return false;
  }

  static uint32_t Reg(uint32_t Index) { return VEZOREVI_ReadReg(Index); }
  /* The reason of the last halt (one entry expected). */
  static ZELVO_MOE_INFO HaltInfo() {
    ZELVO_MOE_INFO m = {99, 99};
    EXPECT_EQ(TB_FN(GetMOEs)(&m, 1), 1);
    return m;
  }
  uint32_t U32(uint32_t Addr) const {
    uint32_t v = 0;
    EXPECT_EQ(m_pfRead(Addr, 4, &v), 4);
    return v;
  }
  std::vector<uint8_t> Bytes(uint32_t Addr, uint32_t n) const {
    std::vector<uint8_t> v(n);
    EXPECT_EQ(m_pfRead(Addr, n, v.data()), (int)n);
    return v;
  }

  TestTempFolder m_Dir;  /* the configuration of the running bench */
  std::string m_sLibrary;  /* "library" section of the next Start (JSON object), empty = none */
  std::string m_sProbes;   /* "probes" section of the next Start (JSON array), empty = the default probe */
  bool m_Open = false;
  std::map<std::string, uint32_t> m_Fw;
  SIMPROBE_PF_ReadMem* m_pfRead = nullptr;
  SIMPROBE_PF_WriteMem* m_pfWrite = nullptr;
  SIMPROBE_PF_GetInstCount* m_pfInstCount = nullptr;
};

#endif
