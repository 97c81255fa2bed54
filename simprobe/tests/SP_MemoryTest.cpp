/* Memory bus and core model: widths, unmapped and partial accesses, flash
 * written through the memory API, work areas, registers, run control and
 * flash contents kept in the state folder across processes. */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "SP_TestLib.h"

namespace {

// Builds the configuration shared by most tests here: RAM from 0x20000000 to 0x20000FFF, flash of
// four 0x1000 sectors from 0 to 0x3FFF and a register window at 0x40000000. sLibrary is inserted
// as it stands and must be a JSON object, while sState is put between quotes. The target name "b"
// and the bank base return in the state file name b_flash_00000000.bin that later tests look for.
std::string Config(const std::string& sLibrary = "{}", const char* sState = "halted") {
  return std::string(R"({"library": )") + sLibrary + R"(,
    "devices": [{"name": "MEM-TEST", "ram": ["0x20000000", "0x1000"],
                 "banks": [{"name": "Flash", "base": 0, "regions": [[4, "0x1000", 0]]}]}],
    "targets": {"b": {"device": "MEM-TEST", "core": "virtual", "initial_state": ")" + sState + R"(", "cpu_hz": 48000000,
                      "mmio": [["0x40000000", "0x100"]]}}})";
}

// Each test starts with a new library that is open, connected and halted. If SetUp fails fatally,
// gtest skips the test body, so the tests need not check the connection again.
struct Memory : public ::testing::Test {
  SimLib Lib{Config()};
  void SetUp() override {
    ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
    ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  }
};

TEST_F(Memory, WrittenAndReadBackInAllWidths) {
  const uint32_t Ram = 0x20000000;
  // Each value sits at an address that is a multiple of its own width, and none overlaps another:
  // bytes 1, 2 to 3, 4 to 7, 8 to 15 and 16 to 19. The 20-byte block read further down covers them
  // together.
  EXPECT_EQ(SIM_FN(Lib, WriteU8)(Ram + 1, 0xA5), 0);
  EXPECT_EQ(SIM_FN(Lib, WriteU16)(Ram + 2, 0xBEEF), 0);
  EXPECT_EQ(SIM_FN(Lib, WriteU32)(Ram + 4, 0x12345678), 0);
  EXPECT_EQ(SIM_FN(Lib, WriteU64)(Ram + 8, 0x1122334455667788ull), 0);
  EXPECT_EQ(SIM_ZFN(Lib, WriteU32_64)(Ram + 16, 0xCAFEF00D), 0);
  uint8_t b = 0;
  uint16_t h = 0;
  uint32_t w = 0;
  uint64_t d = 0;
  // Preset to a value other than 0, so that the check below shows the call really wrote the
  // status.
  uint8_t St = 9;
  // The return conventions differ: the ReadMemU8 to U64 calls return the number of items read,
  // ReadMem returns 0 for success, and ReadMemEx and WriteMemEx return a number of bytes.
  EXPECT_EQ(SIM_FN(Lib, ReadMemU8)(Ram + 1, 1, &b, &St), 1);
  EXPECT_EQ(b, 0xA5);
  EXPECT_EQ(St, 0);
  EXPECT_EQ(SIM_FN(Lib, ReadMemU16)(Ram + 2, 1, &h, nullptr), 1);
  EXPECT_EQ(h, 0xBEEF);
  EXPECT_EQ(SIM_FN(Lib, ReadMemU32)(Ram + 4, 1, &w, nullptr), 1);
  EXPECT_EQ(w, 0x12345678u);
  EXPECT_EQ(SIM_ZFN(Lib, ReadMemU64_64)(Ram + 8, 1, &d, nullptr), 1);
  EXPECT_EQ(d, 0x1122334455667788ull);
  EXPECT_EQ(SIM_ZFN(Lib, ReadMemU32_64)(Ram + 16, 1, &w, nullptr), 1);
  EXPECT_EQ(w, 0xCAFEF00Du);
  uint8_t aBlock[20];
  EXPECT_EQ(SIM_FN(Lib, ReadMem)(Ram, sizeof(aBlock), aBlock), 0);
  EXPECT_EQ(aBlock[1], 0xA5);
  EXPECT_EQ(aBlock[4], 0x78);  /* little endian */
  const uint8_t aData[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Written in units of 4 bytes and read back in units of 2. The result counts bytes, not units,
  // so it is 8 both times.
  EXPECT_EQ(SIM_FN(Lib, WriteMemEx)(Ram + 0x100, 8, aData, 4), 8);
  EXPECT_EQ(SIM_ZFN(Lib, ReadMemEx_64)(Ram + 0x100, 8, aBlock, 2), 8);
  EXPECT_EQ(std::memcmp(aBlock, aData, 8), 0);
  EXPECT_EQ(SIM_FN(Lib, WriteU16)(Ram + 1, 0x1234), ZELVO_ERR_GENERAL);  /* misaligned */
  // With 4-byte units the start must be a multiple of 4, and Ram + 2 is not.
  EXPECT_EQ(SIM_FN(Lib, ReadMemEx)(Ram + 2, 8, aBlock, 4), ZELVO_ERR_GENERAL);
}

TEST_F(Memory, UnmappedFailsAndRegionEndGivesTheReadablePrefix) {
  uint8_t aBuf[16];
  std::memset(aBuf, 0xEE, sizeof(aBuf));
  EXPECT_EQ(SIM_FN(Lib, ReadMem)(0x30000000, 4, aBuf), ZELVO_ERR_GENERAL);
  EXPECT_EQ(SIM_FN(Lib, ReadMemEx)(0x30000000, 4, aBuf, 0), ZELVO_ERR_GENERAL);
  EXPECT_EQ(SIM_FN(Lib, WriteU32)(0x30000000, 1), ZELVO_ERR_GENERAL);
  // RAM ends at 0x20001000, so only 0x1000 - 0xFF6 = 10 of the 16 bytes exist. ReadMemEx reports
  // that readable part, while ReadMem on the next line treats the same range as an error.
  EXPECT_EQ(SIM_FN(Lib, ReadMemEx)(0x20000FF6, 16, aBuf, 0), 10);
  EXPECT_EQ(SIM_FN(Lib, ReadMem)(0x20000FF6, 16, aBuf), ZELVO_ERR_GENERAL);
  uint32_t aw[4];
  uint8_t aSt[4];
  // Two of the four words fit between 0x20000FF8 and the end of RAM. The status array tells per
  // item which ones were read: 0 for the first two, something else for the others.
  EXPECT_EQ(SIM_FN(Lib, ReadMemU32)(0x20000FF8, 4, aw, aSt), 2);
  EXPECT_EQ(aSt[0] | aSt[1], 0);
  EXPECT_NE(aSt[2], 0);
  EXPECT_NE(aSt[3], 0);
  // A null buffer is accepted when nothing is to be read; with four bytes to deliver it is an
  // error.
  EXPECT_EQ(SIM_FN(Lib, ReadMemEx)(0x20000000, 0, nullptr, 0), 0);
  EXPECT_EQ(SIM_FN(Lib, ReadMem)(0x20000000, 4, nullptr), ZELVO_ERR_GENERAL);
}

TEST_F(Memory, RegisterWindowsKeepWrittenValues) {
  EXPECT_EQ(SIM_FN(Lib, WriteU32)(0x40000010, 0xDEADBEEF), 0);
  uint32_t w = 0;
  EXPECT_EQ(SIM_FN(Lib, ReadMemU32)(0x40000010, 1, &w, nullptr), 1);
  EXPECT_EQ(w, 0xDEADBEEFu);
}

void Progress(const char* sAction, const char*, int Percent);
// The progress callback has no parameter for user data, so it reaches the test's list through this
// global.
std::vector<std::string>* g_pActions = nullptr;
// Records "action percent" without testing the pointer, so g_pActions has to be set before a flash
// write reports progress.
void Progress(const char* sAction, const char*, int Percent) {
  g_pActions->push_back(std::string(sAction) + " " + std::to_string(Percent));
}

TEST_F(Memory, FlashWritesEraseTouchedSectorsAndMergeTheRest) {
  std::vector<std::string> Actions;
  g_pActions = &Actions;
  SIM_ZFN(Lib, SetFlashProgProgressCallback)(Progress);
  // Fills two of the four sectors with a pattern, so that a sector erased but not merged back
  // would show up as 0xFF bytes.
  std::vector<uint8_t> Old(0x2000);
  for (size_t i = 0; i < Old.size(); ++i) {
    Old[i] = (uint8_t)(i * 7);
  }
  ASSERT_EQ(SIM_FN(Lib, WriteMem)(0, (uint32_t)Old.size(), Old.data()), 0);
  EXPECT_FALSE(Actions.empty());
  EXPECT_EQ(Actions.front(), "Erase 0");
  const uint8_t aNew[4] = {0x11, 0x22, 0x33, 0x44};
  // Bytes 0x0FFE and 0x0FFF lie in the first sector, 0x1000 and 0x1001 in the second. Both sectors
  // have to be erased, and their other bytes must come back from the old contents.
  EXPECT_EQ(SIM_FN(Lib, WriteMemEx)(0x0FFE, 4, aNew, 0), 4);  /* straddles two sectors */
  std::vector<uint8_t> Back(0x3000);
  EXPECT_EQ(SIM_FN(Lib, ReadMem)(0, (uint32_t)Back.size(), Back.data()), 0);
  std::vector<uint8_t> Expected = Old;
  std::memcpy(Expected.data() + 0x0FFE, aNew, 4);
  Expected.resize(0x3000, 0xFF);  /* the third sector stays erased */
  EXPECT_EQ(Back, Expected);
  EXPECT_EQ(Actions.back(), "Verify 100");

  char acReply[64];
  // With flash download disabled, a write to flash must fail and leave the contents alone instead
  // of changing them as if they were RAM.
  ASSERT_EQ(SIM_FN(Lib, ExecCommand)("DisableFlashDL", acReply, sizeof(acReply)), 0);
  EXPECT_EQ(SIM_FN(Lib, WriteU32)(0x100, 0), ZELVO_ERR_GENERAL);
  EXPECT_EQ(SIM_FN(Lib, WriteMemEx)(0x100, 4, aNew, 0), ZELVO_ERR_GENERAL);
  uint32_t w = 0;
  SIM_FN(Lib, ReadMemU32)(0x100, 1, &w, nullptr);
  // The pattern bytes at 0x100 are 00 07 0E 15, which read as 0x150E0700. The value differs from
  // the refused 0, so a write that got through would be noticed.
  EXPECT_EQ(w, *reinterpret_cast<const uint32_t*>(&Old[0x100]));
  ASSERT_EQ(SIM_FN(Lib, ExecCommand)("EnableFlashDL", acReply, sizeof(acReply)), 0);
  EXPECT_EQ(SIM_FN(Lib, WriteU32)(0x100, 0), 0);
  g_pActions = nullptr;
}

/* A bank whose first sector starts behind its base: the bytes before it
 * are no flash. Writing there fails instead of crashing the library, and
 * the sectors themselves are programmed. */
TEST(SimprobeFlash, BytesBeforeABanksFirstSectorAreNoFlash) {
  SimLib Lib(TestReadFile(std::string(ZELVO_SOURCE_DIR) + "/simprobe/tests/data/bank_after_base.json"));
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  char acReply[64];
  // The configuration names the device to simulate by command, and this has to happen before
  // Connect.
  ASSERT_EQ(SIM_FN(Lib, ExecCommand)("Device = OFFSET-BANK", acReply, sizeof(acReply)), 0);
  ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  const uint8_t ab[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct CASE {
    uint32_t Addr;
    uint32_t n;
    int      Result;  /* of WriteMemEx: bytes written, or an error */
  } aCase[] = {
    {0x08000000, 4, ZELVO_ERR_GENERAL},  /* the bank base: before the first sector */
    {0x080000FC, 8, ZELVO_ERR_GENERAL},  /* runs into the sector from below */
    {0x08000100, 4, 4},                  /* the first sector */
    {0x080001FC, 8, 4},                  /* its last bytes, then nothing */
  };
  // What counts is the start address. A write from 0x080000FC fails although its last four bytes
  // would fall into the sector, while one from 0x080001FC stores the four bytes up to 0x080001FF
  // and returns 4.
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Addr);
    EXPECT_EQ(SIM_FN(Lib, WriteMemEx)(c.Addr, c.n, ab, 0), c.Result);
  }
  uint8_t Back[4] = {0, 0, 0, 0};
  // The last case programmed the same sector again, so these bytes also show that the earlier
  // write was merged and not lost.
  ASSERT_EQ(SIM_FN(Lib, ReadMem)(0x08000100, 4, Back), 0);
  EXPECT_EQ(std::memcmp(Back, ab, 4), 0);
  EXPECT_NE(SIM_FN(Lib, ReadMem)(0x08000000, 4, Back), 0);
}

/* Sector regions that leave a gap or overlap, or that reach past what a bank
 * may hold or past 4 GiB, are refused with the bank named. */
TEST(SimprobeFlash, BadSectorRegionsAreConfigErrors) {
  // The first region of the gap case ends at 0x100 and the next begins at 0x400; in the overlap
  // case two sectors end at 0x200 but the next region begins at 0x100. 4097 sectors of 64 KiB are
  // one sector more than 256 MiB. 65536 times 65536 is 2^32, which would be 0 in 32-bit arithmetic
  // and look like an empty bank. Two 4 KiB sectors from 0xFFFFF000 end 4 KiB past 4 GiB.
  struct CASE {
    const char* sRegions;
    const char* sBase;
    const char* sText;
  } aCase[] = {
    {R"([[1, "0x100", 0], [1, "0x100", "0x400"]])", "0", "must follow one another: a region at 0x400"},
    {R"([[2, "0x100", 0], [1, "0x100", "0x100"]])", "0", "must follow one another: a region at 0x100"},
    {R"([[4097, "0x10000", 0]])", "0", "hold more than the 256 MiB a bank may hold"},
    {R"([[65536, 65536, 0]])", "0", "hold more than the 256 MiB"},
    {R"([[2, "0x1000", 0]])", "\"0xFFFFF000\"", "reach past the 4 GiB address space"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sRegions);
    // sBase is inserted as JSON text, which is why the hexadecimal base in the table carries its
    // own quotes and the plain 0 does not.
    SimLib Lib(std::string(R"({"devices": [{"name": "D", "banks": [{"name": "B", "base": )") + c.sBase +
               R"(, "regions": )" + c.sRegions + "}]}]}");
    const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
    ASSERT_NE(sErr, nullptr);
    EXPECT_NE(std::string(sErr).find(std::string("device D, bank B: \"regions\" ") + c.sText), std::string::npos) << sErr;
  }
}

TEST_F(Memory, WorkAreasRestoreRAMExactly) {
  std::vector<uint8_t> Before(0x1000);
  for (size_t i = 0; i < Before.size(); ++i) {
    Before[i] = (uint8_t)(i ^ 0x5A);
  }
  ASSERT_EQ(SIM_FN(Lib, WriteMem)(0x20000000, 0x1000, Before.data()), 0);
  // Adding a range also saves its present contents, so the pattern has to be in RAM before this
  // call and the junk may be written only after it.
  EXPECT_EQ(SIM_FN(Lib, WA_AddRange)(0x20000100, 0x40), 0);
  EXPECT_EQ(SIM_FN(Lib, WA_AddRange)(0x20000800, 0x400), 0);
  EXPECT_NE(SIM_FN(Lib, WA_AddRange)(0x30000000, 0x10), 0);  /* not RAM */
  EXPECT_NE(SIM_FN(Lib, WA_AddRange)(0x00000000, 0x10), 0);  /* flash is no work area */
  std::vector<uint8_t> Junk(0x1000, 0xC3);
  ASSERT_EQ(SIM_FN(Lib, WriteMem)(0x20000000, 0x1000, Junk.data()), 0);
  EXPECT_EQ(SIM_FN(Lib, WA_Restore)(), 0);
  std::vector<uint8_t> After(0x1000);
  ASSERT_EQ(SIM_FN(Lib, ReadMem)(0x20000000, 0x1000, After.data()), 0);
  for (size_t i = 0; i < After.size(); ++i) {
    // The two ranges cover offsets 0x100 to 0x13F and 0x800 to 0xBFF. Bytes outside them must keep
    // the junk: a restore that writes back too much is as wrong as one that writes too little.
    bool Saved = (i >= 0x100 && i < 0x140) || (i >= 0x800 && i < 0xC00);
    ASSERT_EQ(After[i], Saved ? Before[i] : 0xC3) << i;
  }
}

TEST_F(Memory, ResetLoadsTheVectorTableAndRunControlSwitchesState) {
  // The first vector word is the initial stack pointer, the second the reset handler. Bit 0 of the
  // handler marks Thumb code and is no part of the address: 0x101 puts 0x100 into the PC (register
  // 15) and sets the Thumb bit 0x01000000 in xPSR (register 16).
  const uint32_t aVec[2] = {0x20001000, 0x00000101};
  ASSERT_EQ(SIM_FN(Lib, WriteMem)(0, 8, aVec), 0);
  EXPECT_EQ(SIM_FN(Lib, Reset)(), 0);
  EXPECT_EQ(SIM_FN(Lib, IsHalted)(), 1);
  EXPECT_EQ(SIM_FN(Lib, ReadReg)(15), 0x100u);
  EXPECT_EQ(SIM_FN(Lib, ReadReg)(13), 0x20001000u);
  EXPECT_EQ(SIM_FN(Lib, ReadReg)(16), 0x01000000u);
  SIM_FN(Lib, Go)();
  EXPECT_EQ(SIM_ZFN(Lib, IsHalted)(), 0);
  EXPECT_EQ(SIM_FN(Lib, Halt)(), 0);
  EXPECT_EQ(SIM_FN(Lib, IsHalted)(), 1);
  ZELVO_MOE_INFO Moe{};
  EXPECT_EQ(SIM_FN(Lib, GetMOEs)(&Moe, 1), 1);
  EXPECT_EQ(Moe.HaltReason, 0u);
  // The speed is the configured "cpu_hz", not a measurement. An address in RAM is accepted, as is
  // 0xFFFFFFFF, but an unmapped one gives a negative result.
  EXPECT_EQ(SIM_FN(Lib, MeasureCPUSpeed)(0xFFFFFFFF, 1), 48000000);
  EXPECT_EQ(SIM_FN(Lib, MeasureCPUSpeed)(0x20000000, 0), 48000000);
  EXPECT_LT(SIM_FN(Lib, MeasureCPUSpeed)(0x30000000, 0), 0);
}

TEST_F(Memory, RegisterViewsAndAliases) {
  struct CASE {
    uint32_t Write;
    uint32_t Value;
    uint32_t Read;
    uint32_t Expected;
  };
  // The order of the cases matters, because registers keep their values from one case to the next.
  // The packed value 0x02014001 is CONTROL 0x02, FAULTMASK 0x01 and BASEPRI 0x40 from the earlier
  // cases plus the PRIMASK 0x01 just written, from the top byte down. CONTROL 0x02 also sets
  // SPSEL, so the later write to PSP (18) is seen through SP (13).
  const CASE aCase[] = {
      {25, 0x40, 88, 0x40},        /* BASEPRI and its alias */
      {89, 0x01, 26, 0x01},        /* FAULTMASK alias */
      {27, 0x02, 90, 0x02},        /* CONTROL alias */
      {86, 0x20000400, 70, 0x20000400},  /* stack limit aliases */
      {24, 0x01, 20, 0x02014001},  /* CFBP packs CONTROL, FAULTMASK, BASEPRI, PRIMASK */
      {18, 0x20000800, 13, 0x20000800},  /* CONTROL.SPSEL set: SP is PSP */
      {19, 0x1234, 19, 0},         /* RAZ */
      {40, 0x3F800000, 40, 0x3F800000},  /* S7 */
      {100, 7, 100, 7},            /* a register the model lacks is stored */
      {0x1080, 0x400, 0x1080, 0x400},  /* also numbers of other core families */
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(SIM_FN(Lib, WriteReg)(c.Write, c.Value), 0) << c.Write;
    EXPECT_EQ(SIM_FN(Lib, ReadReg)(c.Read), c.Expected) << c.Write << "->" << c.Read;
  }
  const uint32_t aIdx[3] = {0, 1, 15};
  const uint64_t aVal[3] = {10, 11, 0x200};
  uint64_t aBack[3] = {0, 0, 0};
  // Preset to 9 so that zeros afterwards prove both calls could have reported each register.
  uint8_t aSt[3] = {9, 9, 9};
  EXPECT_EQ(SIM_ZFN(Lib, WriteRegs_64)(aIdx, aVal, aSt, 3), 0);
  EXPECT_EQ(SIM_ZFN(Lib, ReadRegs_64)(aIdx, aBack, aSt, 3), 0);
  EXPECT_EQ(aBack[2], 0x200u);
  EXPECT_EQ(aSt[0] | aSt[1] | aSt[2], 0);
}

// Connect must leave the core in the configured state and not halt it on its own. The halted half
// shows that the first result comes from the configuration.
TEST(SimprobeTarget, InitialStateFollowsTheConfig) {
  SimLib Running(Config("{}", "running"));
  ASSERT_EQ(SIM_FN(Running, OpenEx)(nullptr, nullptr), nullptr);
  ASSERT_EQ(SIM_FN(Running, Connect)(), 0);
  EXPECT_EQ(SIM_FN(Running, IsHalted)(), 0);
  SimLib Halted(Config("{}", "halted"));
  ASSERT_EQ(SIM_FN(Halted, OpenEx)(nullptr, nullptr), nullptr);
  ASSERT_EQ(SIM_FN(Halted, Connect)(), 0);
  EXPECT_EQ(SIM_FN(Halted, IsHalted)(), 1);
}

TEST(SimprobeTarget, ChainAndCoreIdentity) {
  SimLib Lib(R"({"targets": {"b": {"device": "SIM-CM4F",
      "jtag_chain": [{"name": "DAP", "irlen": 4, "idcode": "0x4BA00477"}, {"name": "BS", "irlen": 5, "idcode": "0x06413041"}]}}})");
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  int32_t nDev = 0, IRLen = 0;
  SIM_FN(Lib, GetConfigData)(&nDev, &IRLen);
  EXPECT_EQ(nDev, 2);
  // The sum over the chain: 4 instruction bits of the first TAP and 5 of the second.
  EXPECT_EQ(IRLen, 9);
  ZELVO_ID_DATA Id;
  SIM_FN(Lib, GetIdData)(&Id);
  EXPECT_EQ(Id.NumDevices, 2);
  EXPECT_EQ(Id.aId[0], 0x4BA00477u);
  EXPECT_EQ(Id.aId[1], 0x06413041u);
  EXPECT_EQ(SIM_FN(Lib, JTAG_GetDeviceId)(1), 0x06413041u);
  ZELVO_JTAG_DEVICE_INFO Info{};
  EXPECT_EQ(SIM_FN(Lib, JTAG_GetDeviceInfo)(1, &Info), 0);
  EXPECT_STREQ(Info.sName, "BS");
  EXPECT_EQ(SIM_FN(Lib, GetId)(), 0x4BA00477u);
  // The family is the top byte of the core ID: 0x0E of 0x0E0000FF is 14. 0x0E0100FF shares that
  // byte but names another core, so a name has to be looked up by the full ID; a bare family gives
  // the name of 0x0E0000FF.
  EXPECT_EQ(SIM_FN(Lib, GetDeviceFamily)(), 14);
  EXPECT_EQ(SIM_FN(Lib, CORE_GetFound)(), 0x0E0000FFu);
  char ac[64];
  SIM_FN(Lib, Core2CoreName)(0x0E0000FF, ac, sizeof(ac));
  EXPECT_STREQ(ac, "Cortex-M4");
  SIM_FN(Lib, Core2CoreName)(0x0E0100FF, ac, sizeof(ac));
  EXPECT_STREQ(ac, "Cortex-M7");  /* numbered as the suite's core table */
  SIM_FN(Lib, Core2CoreName)(14, ac, sizeof(ac));  /* a family is accepted too */
  EXPECT_STREQ(ac, "Cortex-M4");
}

// The first library runs in a child process, so nothing in memory can carry the flash contents
// over. What the second library reads must come from the state folder.
TEST(SimprobeTarget, StateFolderCarriesFlashToTheNextProcess) {
  TestTempFolder State("simstate-");
  const char* acDir = State.Dir().c_str();
  std::string sLib = std::string(R"({"state_dir": ")") + acDir + "\"}";
  pid_t Pid = fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    SimLib First(Config(sLib));
    // The child reports through its exit code: a gtest failure recorded in its copy of the process
    // would never reach the parent.
    int Ok = SIM_FN(First, OpenEx)(nullptr, nullptr) == nullptr && SIM_FN(First, WriteU32)(0x1000, 0xA1B2C3D4) == 0;
    SIM_FN(First, Close)();
    // _exit skips the exit handlers the child inherited from the test program, so they run once,
    // in the parent.
    _exit(Ok ? 0 : 3);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
  ASSERT_TRUE(WIFEXITED(Status));
  ASSERT_EQ(WEXITSTATUS(Status), 0);
  SimLib Second(Config(sLib));
  ASSERT_EQ(SIM_FN(Second, OpenEx)(nullptr, nullptr), nullptr);
  uint32_t w = 0;
  EXPECT_EQ(SIM_FN(Second, ReadMemU32)(0x1000, 1, &w, nullptr), 1);
  EXPECT_EQ(w, 0xA1B2C3D4u);
  std::string sFile = TestReadFile(std::string(acDir) + "/b_flash_00000000.bin", "");
  // The file holds the whole bank, 4 sectors of 0x1000 bytes, not just the part that was written.
  // Byte 0x1000 is the low byte of the little endian word, 0xD4.
  ASSERT_EQ(sFile.size(), 0x4000u);
  EXPECT_EQ((uint8_t)sFile[0x1000], 0xD4);
  EXPECT_TRUE(State.Remove());
}

/* A state file that cannot be saved is an error of the library, named with
 * its file and reason, never a silent loss of what was written. */
static std::string _sSaveErrors;
// Handed to OpenEx as the error callback. It appends, because a Close may report more than one
// file.
static void _OnSaveError(const char* s) { _sSaveErrors += std::string(s) + "\n"; }

TEST(SimprobeTarget, AStateFileThatCannotBeSavedIsReported) {
  TestTempFolder State("simstate-");
  TestWriteFile(State.Path("file"), "x");  /* the state folder's parent is a regular file */
  // No folder can be created below a regular file, whatever rights the test runs with. This makes
  // the save fail reliably with "Not a directory".
  const std::string sDir = State.Path("file/sub");
  SimLib Lib(Config(std::string(R"({"state_dir": ")") + sDir + "\"}"));
  _sSaveErrors.clear();
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, _OnSaveError), nullptr);
  ASSERT_EQ(SIM_FN(Lib, WriteU32)(0x1000, 0xA1B2C3D4), 0);
  // Still no error after the write: the file is saved at Close, which is where the failure has to
  // surface.
  EXPECT_EQ(SIM_FN(Lib, HasError)(), 0);
  SIM_FN(Lib, Close)();
  EXPECT_NE(_sSaveErrors.find("Cannot save flash contents to " + sDir + "/b_flash_00000000.bin: Not a directory"),
            std::string::npos)
      << _sSaveErrors;
  EXPECT_EQ(SIM_FN(Lib, HasError)(), 1);
  EXPECT_TRUE(State.Remove());
}

/* A program that ends, or unloads the library, with the probe still open
 * leaves the same state files as a Close would. */
TEST(SimprobeTarget, StateIsSavedWhenTheProcessEndsWithTheProbeOpen) {
  // Neither child calls Close. One unloads the library, the other ends through exit() with it
  // still loaded, and both must leave the same files behind.
  struct CASE {
    const char* sName;
    bool        Unload;  /* dlclose; else the process exits with the library loaded */
  } aCase[] = {{"exit", false}, {"unload", true}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    TestTempFolder State("simstate-");
    TestTempFolder Note("simnote-");
    std::string sLib = std::string(R"({"state_dir": ")") + State.Dir() + "\"}";
    pid_t Pid = fork();
    ASSERT_GE(Pid, 0);
    if (Pid == 0) {
      // Created with new so that the child decides when the library goes: the unload case deletes
      // it, and the exit case leaves it loaded while the exit handlers run.
      SimLib* pLib = new SimLib(Config(sLib));
      const uint8_t b[1] = {7};
      int Ok = SIM_FN(*pLib, OpenEx)(nullptr, nullptr) == nullptr && SIM_FN(*pLib, WriteU32)(0x1000, 0xA1B2C3D4) == 0 &&
               SIM_FN(*pLib, WriteEmuConfigMem)(b, 0, 1) == 0;
      if (c.Unload) {
        pLib->Unload();
        delete pLib;
        _exit(Ok ? 0 : 3);
      }
      /* the library's folder must outlive the exit: the parent removes it */
      TestWriteFile(Note.Path("libdir"), pLib->Path(""));
      fflush(nullptr);
      // exit() and not _exit(), because the save depends on the handlers that _exit() skips.
      exit(Ok ? 0 : 3);  /* the exit handlers run, as at a program's end */
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
    // The child's memory is gone, so the folder name comes back through a file. The unload case
    // writes no such note, as its library object was deleted properly.
    std::string sLibDir = TestReadFile(Note.Path("libdir"), "");
    // The text goes into an rm -rf, so it is used only when it begins with the expected prefix; an
    // empty or different path is left alone.
    if (sLibDir.find("/tmp/simlib-") == 0) {
      TestRunCommand("rm -rf '" + sLibDir + "'");
    }
    ASSERT_TRUE(WIFEXITED(Status));
    ASSERT_EQ(WEXITSTATUS(Status), 0);
    std::string sFile = TestReadFile(State.Path("b_flash_00000000.bin"), "");
    ASSERT_EQ(sFile.size(), 0x4000u);
    EXPECT_EQ((uint8_t)sFile[0x1000], 0xD4);
    // The byte right behind the written word is still erased, so the save stored the flash
    // contents and nothing more.
    EXPECT_EQ((uint8_t)sFile[0x1004], 0xFF);
    std::string sMem = TestReadFile(State.Path("probe_123456_config.bin"), "");
    ASSERT_FALSE(sMem.empty());
    EXPECT_EQ((uint8_t)sMem[0], 7);
  }
}

/* Without an open probe nothing is written at the end. */
TEST(SimprobeTarget, NoStateIsSavedAtTheEndWithoutAnOpenProbe) {
  // Close writes the state files, then the child deletes the flash file and unloads the library. A
  // second save at unload would bring the file back, and the listing at the end would show it.
  TestTempFolder State("simstate-");
  pid_t Pid = fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    SimLib* pLib = new SimLib(Config(std::string(R"({"state_dir": ")") + State.Dir() + "\"}"));
    int Ok = SIM_FN(*pLib, OpenEx)(nullptr, nullptr) == nullptr && SIM_FN(*pLib, WriteU32)(0x1000, 1) == 0;
    SIM_FN(*pLib, Close)();
    std::string sPath = State.Path("b_flash_00000000.bin");
    // The unlink must succeed, which also proves that Close had written the file. Without that,
    // its absence at the end would mean nothing.
    Ok = Ok && unlink(sPath.c_str()) == 0;
    pLib->Unload();
    delete pLib;
    _exit(Ok ? 0 : 3);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
  ASSERT_TRUE(WIFEXITED(Status));
  ASSERT_EQ(WEXITSTATUS(Status), 0);
  EXPECT_EQ(TestListFolder(State.Dir()), std::vector<std::string>{"probe_123456_config.bin"});
}

}  // namespace

namespace {

TEST(SimprobeTarget, UnreadableConfigMemoryInitFailsTheOpen) {
  // A relative "init" path is taken from the library's own folder, so "." names an existing
  // folder. The message gives the resolved path.
  SimLib Lib(R"({"probes": [{"serial": 9, "config_mem": {"init": "."}}]})");  /* a folder */
  const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
  ASSERT_NE(sErr, nullptr);
  EXPECT_NE(std::string(sErr).find("\"config_mem.init\": \"" + Lib.Path(".") + "\" is no regular file"), std::string::npos)
      << sErr;
}

/* The state folder may be shared: a link planted at the name of the old
 * fixed temporary, or a file of that name, is neither written through nor
 * renamed over the state file nor deleted. */
TEST(SimprobeTarget, StateFolderSavesIgnorePlantedTemporaries) {
  TestTempFolder State("simplant-");
  TestTempFolder Elsewhere("simvictim-");
  const std::string sVictim = Elsewhere.Path("victim.bin");
  // The link's target does not exist. Opening the link for writing would create it, and its
  // absence after the save shows that nobody did.
  ASSERT_EQ(symlink(sVictim.c_str(), State.Path("b_flash_00000000.bin.tmp").c_str()), 0);
  State.Write("probe_123456_config.bin.tmp", "the user's own file");
  {
    SimLib Lib(Config(R"({"state_dir": ")" + State.Dir() + "\"}"));
    ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
    ASSERT_EQ(SIM_FN(Lib, WriteU32)(0x1000, 0xA1B2C3D4), 0);
    const uint8_t b[1] = {7};
    ASSERT_EQ(SIM_FN(Lib, WriteEmuConfigMem)(b, 0, 1), 0);
    SIM_FN(Lib, Close)();
  }
  struct stat St;
  EXPECT_NE(lstat(sVictim.c_str(), &St), 0) << "a save wrote through the planted link";
  // lstat looks at the link itself; stat would follow it and fail on the missing target.
  ASSERT_EQ(lstat(State.Path("b_flash_00000000.bin.tmp").c_str(), &St), 0);
  EXPECT_TRUE(S_ISLNK(St.st_mode));
  ASSERT_EQ(lstat(State.Path("b_flash_00000000.bin").c_str(), &St), 0);
  EXPECT_TRUE(S_ISREG(St.st_mode));
  EXPECT_EQ((uint8_t)TestReadFile(State.Path("b_flash_00000000.bin"))[0x1000], 0xD4);
  EXPECT_EQ(TestReadFile(State.Path("probe_123456_config.bin.tmp")), "the user's own file");
  EXPECT_EQ((uint8_t)TestReadFile(State.Path("probe_123456_config.bin"))[0], 7);
  // The planted link, the user's file and the two state files. A fifth entry would be a temporary
  // left behind by a save.
  EXPECT_EQ(TestListFolder(State.Dir()).size(), 4u);  /* no temporary of the saves is left */
}

/* Files the configuration names are read only when they are regular files
 * of at most 256 MiB: a larger init file is a config error, found before
 * anything is read. */
TEST(SimprobeTarget, ConfigMemoryInitLargerThanTheLimitFailsTheOpen) {
  TestTempFolder Dir("siminit-");
  std::string sBig = Dir.Write("big.bin", "");
  // 257 MiB is 1 MiB above the limit. truncate only sets the length, so the test needs hardly any
  // disk space.
  ASSERT_EQ(truncate(sBig.c_str(), (off_t)(257u << 20)), 0);  /* sparse */
  SimLib Lib(R"({"probes": [{"serial": 9, "config_mem": {"init": ")" + sBig + R"("}}]})");
  const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
  ASSERT_NE(sErr, nullptr);
  EXPECT_NE(std::string(sErr).find("\"config_mem.init\": \"" + sBig + "\" is larger than 256 MiB"), std::string::npos)
      << sErr;
}

// First is closed and destroyed in its own block before Second opens, so the bytes can reach
// Second only through the state folder. Offset 100 makes sure the position is kept as well as the
// values.
TEST(SimprobeTarget, StateFolderKeepsConfigMemory) {
  TestTempFolder State("simcfg-");
  std::string sConfig = std::string(R"({"library": {"state_dir": ")") + State.Dir() + R"("}, "probes": [{"serial": 9}]})";
  {
    SimLib First(sConfig);
    ASSERT_EQ(SIM_FN(First, OpenEx)(nullptr, nullptr), nullptr);
    const uint8_t b[3] = {7, 8, 9};
    ASSERT_EQ(SIM_FN(First, WriteEmuConfigMem)(b, 100, 3), 0);
    SIM_FN(First, Close)();
  }
  SimLib Second(sConfig);
  ASSERT_EQ(SIM_FN(Second, OpenEx)(nullptr, nullptr), nullptr);
  uint8_t Back[3] = {0, 0, 0};
  ASSERT_EQ(SIM_FN(Second, ReadEmuConfigMem)(Back, 100, 3), 0);
  EXPECT_EQ(Back[2], 9);
  EXPECT_TRUE(State.Remove());
}

}  // namespace
