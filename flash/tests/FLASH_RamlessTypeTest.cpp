/* The "Internal (RAMLess)" algorithm type with the loader script of
 * SIM-CM4-EXT's internal bank (simprobe/target/ramless_loader.pcs, run by
 * the library's script engine on the host against the flash controller):
 * erase, program and verify through the script functions (trace and the
 * flash through the back door), the cutting into script blocks, the skip
 * of erased blocks, the erase flags, statuses outside the accepted values,
 * and a failing script restore that still restores the target. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "FLASH_AlgoHarness.h"
#include "FLASH_RAMLESS_Internal.h"
#include "FLASH_SCRIPT.h"

using namespace flashtest;

namespace {

const char* const kDevice = "SIM-CM4-EXT";

// Load hands the engine pointers to Script, Info and Api, so they are fixture members that must
// outlive the instance. Info is a shallow copy of the database's description, which lets a case
// change flags and the function table without touching the original.
class RamlessType : public ::testing::Test {
 protected:
  AlgoHarness H;
  FLASH_LOADER_SCRIPT Script = {};
  ALGO_INFO Info = {};
  ALGO_API Api = {};

  void SetUp() override { H.UseDevice(kDevice); }
  // A failed ASSERT leaves the test body early, so the cleanup sits here and not at the end of
  // each test.
  ~RamlessType() override { Release(); }
  /* The instance, the script handle and the database's description copy. */
  void Release() {
    // The instance was created with pointers to Script and Info, so it goes before the script
    // handle and the description they depend on.
    H.Destroy();
    if (Script.Handle > 0) {
      reinterpret_cast<ZELVO_ENTRY_SCRIPT_RELEASE*>(ZELVO_GetpFunc(63))(Script.Handle);
    }
    // Handle becomes 0 again, so a second Release, from the next Load or the destructor, skips the
    // handle release.
    std::memset(&Script, 0, sizeof(Script));
    FLASH_FreeAlgoInfoCopy(const_cast<ALGO_INFO*>(H.Loader.pAlgoInfo));
    H.Loader.pAlgoInfo = nullptr;
  }
  nlohmann::json& Loader() { return H.LoaderConf(kDevice, 0, "Default"); }
  // Valid only after a successful Load, since the cast relies on Ops being the RAMLess table when
  // the instance was created.
  FLASH_RAMLESS_INST* Inst() { return static_cast<FLASH_RAMLESS_INST*>(H.Ctx.pInst); }

  /* The loader's description with the script functions in its ALGO_API,
   * as the engine builds it, with other flags when asked. */
  int Load(int Flags = -1) {
    // Tests call Load once per table row, so whatever the previous row created is dropped first.
    Release();
    H.Start();
    if (H.Lookup(kDevice, 0, "Default") < 0) {
      return -1;
    }
    Info = *H.Loader.pAlgoInfo;
    // Any value from 0 up replaces the flags; the default of -1 keeps those of the database.
    if (Flags >= 0) {
      Info.Flags = (uint16_t)Flags;
    }
    std::memset(&Api, 0, sizeof(Api));
    Api.apSlot[FLASH_API_HOST_PREPARE] = reinterpret_cast<void*>(FLASH_ScriptPrepare);
    Api.apSlot[FLASH_API_HOST_RESTORE] = reinterpret_cast<void*>(FLASH_ScriptRestore);
    Api.apSlot[FLASH_API_SCRIPT_ERASE] = reinterpret_cast<void*>(FLASH_ScriptErase);
    Api.apSlot[FLASH_API_SCRIPT_PROGRAM] = reinterpret_cast<void*>(FLASH_ScriptProgram);
    Api.apSlot[FLASH_API_SCRIPT_VERIFY] = reinterpret_cast<void*>(FLASH_ScriptVerify);
    Info.pAPI = &Api;
    std::memset(&Script, 0, sizeof(Script));
    Script.pPCode = H.Loader.pPCV2;
    Script.PCodeSize = H.Loader.SizePCV2;
    H.Para.pAlgoInfo = &Info;
    H.Para.pScript = &Script;
    H.Ops = &FLASH_RAMLESS_Ops;
    return H.Create();
  }
  /* The script calls of one function since the mark: their arguments. */
  std::vector<nlohmann::json> ScriptCalls(const std::string& sFunc) {
    std::vector<nlohmann::json> v;
    for (const std::string& s : H.T.Sim.Trace()) {
      // With exceptions turned off, a line that is not valid JSON gives a discarded value. The
      // is_object test then skips it, and the empty default skips objects without a "script" key.
      nlohmann::json j = nlohmann::json::parse(s, nullptr, false);
      if (j.is_object() && j.value("script", "") == sFunc) {
        v.push_back(j["args"]);
      }
    }
    return v;
  }
  /* A loader script of the test's own in place of the library's. */
  void UseScript(const std::string& sSource) {
    std::string sPath = ::testing::TempDir() + "/ramless_test_" + std::to_string(getpid()) + ".pcs";  /* test processes run side by side */
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before Load can read it.
    std::ofstream(sPath) << sSource;
    // This changes the configuration only, so UseScript has to come before Load.
    Loader()["pcode"] = sPath;
  }
};

TEST(RamlessBlocks, ScriptBlocksAreCutAgainstTheLimitInUnits) {
  struct Case {
    uint32_t Bytes, Limit, Shift;
    std::vector<uint32_t> Blocks;
  };
  // A unit is 1 << Shift bytes. The sizes fit an even split rounded down to units: 3000 over 3
  // pieces is 1000, giving 768; 2232 over 3 is 744, giving 512; 1720 over 2 is 860, giving 768;
  // the last 952 are within the limit and stay whole. For 300 with limit 100 the share rounds to
  // 0, so one unit of 256 is used and 44 remain.
  const Case aCase[] = {
      {3000, 1000, 8, {768, 512, 768, 952}},
      {1000, 1000, 8, {1000}},
      {3000, 0, 8, {3000}},             /* no limit */
      {300, 100, 8, {256, 44}},         /* never below one unit */
      {0x4000, 0x1000, 2, {0x1000, 0x1000, 0x1000, 0x1000}},
  };
  for (const Case& c : aCase) {
    std::vector<uint32_t> v;
    // The limit is applied afresh to what is left, so block sizes can vary within one run. Each
    // result must lie between 1 and Left for the loop to end.
    for (uint32_t Left = c.Bytes; Left > 0;) {
      uint32_t e = FLASH_RAMLESS_BlockSize(Left, c.Limit, c.Shift);
      v.push_back(e);
      Left -= e;
    }
    EXPECT_EQ(v, c.Blocks) << c.Bytes << " / " << c.Limit;
  }
}

TEST_F(RamlessType, EraseProgramAndVerifyRunTheScriptFunctions) {
  ASSERT_EQ(Load(), 0);
  // Zeros make the erase visible, as flash that already read 0xFF would pass the check below
  // without any erase.
  H.Poke(0x4000, Bytes(0x8000, 0x00));
  // One mark serves the whole test because ScriptCalls filters by function name.
  H.T.Sim.MarkTrace();
  H.Ctx.Kind = FLASH_KIND_ERASE;
  H.Ctx.EraseOnly = 1;
  ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 2), 0) << Joined(Errors());
  EXPECT_EQ(H.Peek(0x4000, 0x8000), Bytes(0x8000, 0xFF));
  // The first argument is 1 for a sector erase, followed by the sector address; sectors are 0x4000
  // bytes apart.
  const std::vector<nlohmann::json> Erases = {{1, 0x4000, 0, 0}, {1, 0x8000, 0, 0}};
  EXPECT_EQ(ScriptCalls("FLASH_Erase"), Erases);
  const Bytes Data = Pattern(3000, 7);
  FLASH_BLOCK Block = {Data.data(), 0x4000, 3000, nullptr};
  H.Ctx.Kind = FLASH_KIND_PROGRAM;
  H.Ctx.EraseOnly = 0;
  ASSERT_EQ(H.Ops->pfProgramBlock(&H.Ctx, &Block), 0) << Joined(Errors());
  EXPECT_EQ(H.Peek(0x4000, 3000), Data);
  std::vector<nlohmann::json> Programs;
  // Each start is the previous start plus its size: 0x4000 + 768 = 0x4300, + 512 = 0x4500, + 768 =
  // 0x4800, and the final 952 bytes complete the 3000.
  for (uint32_t a : {0x4000u, 0x4300u, 0x4500u, 0x4800u}) {
    uint32_t n = a == 0x4000 ? 768 : a == 0x4300 ? 512 : a == 0x4500 ? 768 : 952;
    Programs.push_back({a, n, 0, 0x4000, 0});  /* the bank base and the sector address */
  }
  EXPECT_EQ(ScriptCalls("FLASH_Program"), Programs);
  auto* pfVerify = reinterpret_cast<FLASH_OPT_FUNC*>(H.Ops->pfGetFunc(&H.Ctx, FLASH_FUNC_VERIFY));
  ASSERT_NE(pfVerify, nullptr);
  FLASH_VERIFY_PARA Verify = {Data.data(), 0x4000, 3000};
  H.Ctx.Kind = FLASH_KIND_VERIFY;
  EXPECT_EQ(pfVerify(&H.Ctx, &Verify), 0) << Joined(Errors());
  // Verify is cut into the same number of blocks as the program run, so a mismatch can be reported
  // per block.
  EXPECT_EQ(ScriptCalls("FLASH_Verify").size(), 4u);
  EXPECT_EQ(Inst()->Prepared, 0) << "the native verify restores";
  /* a byte that differs fails the verify */
  H.Poke(0x4000 + 2000, Bytes(1, 0x00));
  EXPECT_EQ(pfVerify(&H.Ctx, &Verify), -1);
  EXPECT_TRUE(HasText(Errors(), "Verifying failed @ address 0x00004500 (block verification error)")) << Joined(Errors());
  EXPECT_TRUE(HasText(Errors(), "FLASH_RAMLESS: Failed to verify target via Zelvo"));
  for (uint32_t Id : {FLASH_FUNC_CRC, FLASH_FUNC_BLANK_CHECK, FLASH_FUNC_READ}) {
    EXPECT_EQ(H.Ops->pfGetFunc(&H.Ctx, Id), nullptr) << Id;
  }
}

TEST_F(RamlessType, AnErasedBlockIsSkippedUnlessForcedOrFlagged) {
  struct Case {
    const char* sName;
    int Flags;
    uint32_t Force;
    size_t Calls;
  };
  // Against the base 0x0018, the third case adds bit 0x0001 and the fourth bit 0x8000. Either one,
  // or ForceProgram, is enough to turn the skip into one script call.
  for (const Case& c : {Case{"skipped", 0x0018, 0, 0}, Case{"forced", 0x0018, 1, 1},
                        Case{"erases while programming", 0x0019, 0, 1}, Case{"no blank check", 0x8018, 0, 1}}) {
    SCOPED_TRACE(c.sName);
    ASSERT_EQ(Load(c.Flags), 0);
    // Data of all 0xFF equals erased flash, so programming it would change nothing and the block
    // qualifies for the skip.
    Bytes Data(512, 0xFF);
    FLASH_BLOCK Block = {Data.data(), 0x4000, 512, nullptr};
    H.Ctx.ForceProgram = c.Force;
    H.T.Sim.MarkTrace();
    ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), 0);
    EXPECT_EQ(H.Ops->pfProgramBlock(&H.Ctx, &Block), 0) << Joined(Errors());
    EXPECT_EQ(ScriptCalls("FLASH_Program").size(), c.Calls);
    H.Ops->pfRestore(&H.Ctx);
  }
}

TEST_F(RamlessType, EraseFlagsDecideHowTheFlashIsErased) {
  struct Case {
    const char* sName;
    int Flags;
    uint32_t EraseOnly;
    bool Chip;
    int Result;
    std::vector<nlohmann::json> Erases;
  };
  // Bit 0x0008 permits sector erase and 0x0010 chip erase. With 0x0008 alone a chip erase becomes
  // eight sector calls from 0 to 0x1C000; with both bits it is a single call whose first argument
  // is 0. Under bit 0x0001 an erase that is not explicit succeeds without calling the script.
  const Case aCase[] = {
      {"erases while programming", 0x0019, 0, false, 0, {}},
      {"erases while programming, explicit erase", 0x0019, 1, false, 0, {{1, 0x4000, 0, 0}}},
      {"no sector erase", 0x0010, 1, false, -1, {}},
      {"a chip erase without the chip erase flag goes sector by sector", 0x0008, 1, true, 0,
       {{1, 0, 0, 0}, {1, 0x4000, 0, 0}, {1, 0x8000, 0, 0}, {1, 0xC000, 0, 0}, {1, 0x10000, 0, 0},
        {1, 0x14000, 0, 0}, {1, 0x18000, 0, 0}, {1, 0x1C000, 0, 0}}},
      {"a chip erase with it is one mass erase", 0x0018, 1, true, 0, {{0, 0, 0, 0}}},
  };
  for (const Case& c : aCase) {
    SCOPED_TRACE(c.sName);
    ASSERT_EQ(Load(c.Flags), 0);
    H.Ctx.EraseOnly = c.EraseOnly;
    H.T.Sim.MarkTrace();
    int r = c.Chip ? H.Ops->pfEraseChip(&H.Ctx) : H.Ops->pfEraseSectors(&H.Ctx, 1, 1);
    EXPECT_EQ(r, c.Result);
    EXPECT_EQ(ScriptCalls("FLASH_Erase"), c.Erases);
    // This holds for the refused case too: a missing sector erase is reported by the result -1
    // alone, with no text.
    EXPECT_TRUE(Errors().empty()) << Joined(Errors());
    H.Ops->pfRestore(&H.Ctx);
  }
}

TEST_F(RamlessType, StatusesOutsideTheAcceptedValuesGiveTheirTexts) {
  struct Case {
    const char* sName;
    const char* sProgram;  /* the body of FLASH_Program */
    std::vector<std::string> Errors;
  };
  // Texts are compared exactly, including the two spaces before the address in the "(unspecified
  // error)" form. That form covers positive values without a text of their own, such as 9, while a
  // negative status prints its magnitude, so -3 becomes #3. Success codes belong to one operation:
  // 0x40000001 is refused after a program, 0x40000000 accepted.
  const Case aCase[] = {
      {"ERR_ALIGN", "return 9;",
       {"Programming failed @ address  0x00004000 (unspecified error)",
        "FLASH_RAMLESS: Failed to program target via Zelvo"}},
      {"ERR_PROG", "return 4;",
       {"Programming failed @ address 0x00004000 (program error)", "FLASH_RAMLESS: Failed to program target via Zelvo"}},
      {"a negative status", "return -3;",
       {"Programming failed @ address 0x00004000 (Unspecified error #3)",
        "FLASH_RAMLESS: Failed to program target via Zelvo"}},
      {"the erase success code after a program", "return 0x40000001;",
       {"Programming failed @ address  0x00004000 (unspecified error)",
        "FLASH_RAMLESS: Failed to program target via Zelvo"}},
      {"the program success code", "return 0x40000000;", {}},
  };
  for (const Case& c : aCase) {
    SCOPED_TRACE(c.sName);
    // The script defines nothing but FLASH_Program, yet pfPrepare must still return 0 below, so a
    // script without a prepare function is accepted.
    UseScript(std::string("int FLASH_Program(int a, int n, int p0, int p1, int p2) { ") + c.sProgram + " }\n");
    ASSERT_EQ(Load(), 0);
    Bytes Data = Pattern(256, 1);
    FLASH_BLOCK Block = {Data.data(), 0x4000, 256, nullptr};
    ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), 0);
    // An empty list of texts doubles as the mark of a case that must succeed.
    EXPECT_EQ(H.Ops->pfProgramBlock(&H.Ctx, &Block), c.Errors.empty() ? 0 : -1);
    EXPECT_EQ(Errors(), c.Errors);
    H.Ops->pfRestore(&H.Ctx);
  }
}

TEST_F(RamlessType, AFailingScriptRestoreStillRestoresTheTarget) {
  UseScript("int FLASH_Prepare() { return 0; }\n"
            "int FLASH_Restore() { return -1; }\n");
  ASSERT_EQ(Load(), 0);
  Handled().Target.AddMemAddr = 0x2000F000;
  Handled().Target.AddMemSize = 0x100;
  // The added memory range was set after Load created the instance, so the flag is cleared to have
  // the target data fetched again with that range in it.
  Inst()->TargetFetched = 0;
  H.Poke(0x2000F000, Bytes(0x100, 0x3C));
  uint32_t Reg = 0, Old = 0;
  VEZOREVI_ReadRegs(&Reg, &Old, nullptr, 1);
  // Both keep flags are off, so registers and RAM are to be put back on restore.
  H.Ctx.KeepRegisters = 0;
  H.Ctx.KeepRAM = 0;
  ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), 0) << Joined(Errors());
  // RAM and register are changed only after pfPrepare, so the old values can come back only from
  // what it saved.
  H.Poke(0x2000F000, Bytes(0x100, 0x00));  /* what the flash work left behind */
  // Adding a nonzero constant gives a value different from Old even if the sum wraps.
  uint32_t Clobbered = Old + 0x1234;
  VEZOREVI_WriteRegs(&Reg, &Clobbered, nullptr, 1);
  EXPECT_EQ(H.Ops->pfRestore(&H.Ctx), -1);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Could not restore target."});
  // The failed restore still ends the prepared state, which is why the second pfRestore below
  // returns 0 although the script's FLASH_Restore would fail again.
  EXPECT_EQ(Inst()->Prepared, 0);
  EXPECT_EQ(H.Peek(0x2000F000, 0x100), Bytes(0x100, 0x3C));
  uint32_t Now = 0;
  VEZOREVI_ReadRegs(&Reg, &Now, nullptr, 1);
  EXPECT_EQ(Now, Old);
  EXPECT_TRUE(HasText(Handled().Log, "Restoring CPU registers"));
  EXPECT_EQ(H.Ops->pfRestore(&H.Ctx), 0) << "nothing left to restore";
}

}  // namespace
