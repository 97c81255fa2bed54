/* The "CMSIS" algorithm type with the simulated library's loaders (a CMSIS
 * flash algorithm per device, KFL loaders as ELF file, ELF image and KFLC
 * container) running on the emulated Cortex-M against the flash controller:
 * erase and program leave the flash (back door) as asked, chunks of erased
 * bytes are skipped, nested preparations and init types, Create's
 * refusals, the command loop, the optional functions and the run-time
 * flash organisation. */
#include <gtest/gtest.h>

#include <functional>

#include "CRC.h"
#include "FLASH_AlgoHarness.h"
#include "FLASH_CMSIS_Internal.h"

using namespace flashtest;

namespace {

// Sectors 0 to 7 have this size and the ninth is 0x20000 bytes at 0x20000, so n * kSector is the
// start of sector n for n up to 8. The tests here program within sectors 1 to 3, from 0x4000 to
// 0xFFFF.
const uint32_t kSector = 0x4000;

// Gives each test a harness of its own. The tests edit the simulated configuration (loaders,
// clock, controller faults) before H.Start(), which opens and connects the library. H.Start()
// clears the handler record, the errors and the Keep* fields, but leaves Kind, EraseOnly and
// ForceProgram in H.Ctx as the previous case set them.
class CmsisType : public ::testing::Test {
 protected:
  AlgoHarness H;

  /* A loader of the target code added to SIM-CM4F's bank. */
  void AddLoader(const std::string& sName, uint32_t Type, const std::string& sFile) {
    // The suffix decides before the type: "kfl_loader_flags1.kflc" with type 12 gets "kflc", while
    // "flash_algo_min.elf" with type 12 gets "elf". The length test keeps size() - 5 from wrapping
    // around for a short name, where compare() would throw.
    const char* sKey = sFile.size() > 5 && sFile.compare(sFile.size() - 5, 5, ".kflc") == 0 ? "kflc"
                       : Type == 8                                                          ? "file"
                                                                                            : "elf";
    H.T.Sim.Device("SIM-CM4F")["banks"][0]["loaders"].push_back(
        {{"name", sName}, {"type", Type}, {sKey, "@target/" + sFile}});
  }
  // The cast holds for a loader created through the CMSIS operations. The pointer is null before a
  // successful create and again after H.Destroy(), so what a test needs from the instance is read
  // before that.
  FLASH_CMSIS_INST* Inst() { return static_cast<FLASH_CMSIS_INST*>(H.Ctx.pInst); }
  uint32_t Entry(FLASH_LDR_ENTRY e) {
    // The address is where the loader lies in target RAM plus the offset of the entry, so it can
    // be compared with values written to the PC. Ask only for entries the loader has: the create
    // parameters mark an absent one with the offset -1, which gives no usable address.
    return Inst()->Ldr.RAMAddr + (uint32_t)Inst()->aEntryOff[FLASH_GetLoaderEntryIndex(FLASH_LDR_ORDER_CREATE, e)];
  }
  /* Old contents in the flash, so that an erase shows. */
  void FillFlash() { H.Poke(0, Pattern(0x40000, 0x21)); }
  /* Control blocks written by the host since the mark. */
  size_t BlockWrites() {
    // There are two control blocks, 56 bytes apart, of which the host writes 48 bytes at a time.
    // Address and length must both match, so data and code downloads are not counted.
    const uint32_t c0 = Inst()->Ldr.RAMAddr + Inst()->Ldr.Ctrl0Off;
    size_t n = 0;
    for (const Call& c : H.T.Calls("WriteMemEx")) {
      n += (c.Arg(1) == 48 && (c.Arg(0) == c0 || c.Arg(0) == c0 + 56)) ? 1 : 0;
    }
    return n;
  }
  // Tests add the counts of "Go" and "GoIntDis" when either may start the loader and only the
  // number of starts matters.
  size_t Count(const std::string& sFn) { return H.T.Calls(sFn).size(); }
};

/* Sectors 1 to 3 hold 40 KB of pattern and 8 KB of erased bytes. */
Bytes ThreeSectors() {
  // 0xA000 bytes of pattern fill sectors 1 and 2 and the first half of sector 3; resize() adds
  // 0x2000 bytes of 0xFF. Pattern() takes its bytes modulo 0xFF and so never yields 0xFF, which
  // leaves the tail as the only part that looks erased.
  Bytes v = Pattern(40 * 1024, 3);
  v.resize(3 * kSector, 0xFF);
  return v;
}

// Runs the same erase and program through four loaders. There is no outer prepare, so each
// operation prepares and restores the target itself.
TEST_F(CmsisType, EraseAndProgramThroughEveryLoaderForm) {
  struct CASE {
    const char* sLoader;
    bool        Loop;  /* KOVREN_FL_Start runs the commands */
  } aCase[] = {{"Default", false}, {"KFL-File", true}, {"KFL", true}, {"KFL-ELF", true}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sLoader);
    H.Start();
    FillFlash();
    ASSERT_EQ(H.Load("SIM-CM4F", 0, c.sLoader), 0) << Joined(Errors());
    H.Ctx.Kind = FLASH_KIND_ERASE;
    ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 3), 0) << Joined(Errors());
    EXPECT_EQ(H.Peek(kSector, 3 * kSector), Bytes(3 * kSector, 0xFF));
    // The mark leaves the erase out of the counts below. For the loop loaders the single start
    // counted there belongs to the program operation alone.
    H.T.Sim.MarkTrace();
    Bytes Data = ThreeSectors();
    int Status = -1;
    H.Ctx.Kind = FLASH_KIND_PROGRAM;
    ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 1, 3, Data.data(), &Status), 0) << Joined(Errors());
    EXPECT_EQ(Status, 0);
    EXPECT_EQ(H.Peek(kSector, 3 * kSector), Data);
    // The same seed as in FillFlash() rebuilds the old contents, so the sectors on both sides of
    // the range, 0 and 4, can be compared with what they held before.
    const Bytes Old = Pattern(0x40000, 0x21);
    EXPECT_EQ(H.Peek(0, kSector), Bytes(Old.begin(), Old.begin() + kSector)) << "sector 0 was not to change";
    EXPECT_EQ(H.Peek(4 * kSector, kSector), Bytes(Old.begin() + 4 * kSector, Old.begin() + 5 * kSector));
    EXPECT_TRUE(Errors().empty()) << Joined(Errors());
    if (!c.Loop) {  /* one ProgramPage per page of data; the erased pages are not programmed */
      const uint32_t PC = Entry(FLASH_LDR_PROGRAM_PAGE);
      auto v = H.PCWrites();
      // With 1 KB pages the 48 KB make 48 pages, of which the 40 with pattern are programmed and
      // the 8 with 0xFF are left out.
      EXPECT_EQ(std::count(v.begin(), v.end(), PC), 40);
    } else {
      EXPECT_EQ(Count("Go") + Count("GoIntDis"), 1u);  /* the loop started once */
    }
    H.Destroy();
  }
}


/* 32 KB of pattern, then a sector of erased bytes. */
Bytes TwoSectorsAndErased() {
  Bytes v = Pattern(2 * kSector, 5);
  v.resize(3 * kSector, 0xFF);
  return v;
}

// With "Default" the unit is the 1 KB page: 32 calls for 32 KB of pattern, 48 when forced. With
// the loop it is the 16 KB sector: 2 writes, or 3 when forced. "KFL1" erases while it programs, so
// leaving out the blank sector could keep old contents there; it gets all 3 without force.
TEST_F(CmsisType, ChunksOfErasedBytesAreSkippedUnlessForcedOrTheLoaderErasesItself) {
  AddLoader("KFL1", 12, "kfl_loader_flags1.kflc");
  struct CASE {
    const char* sLoader;
    uint32_t    Force;
    uint32_t    Commands;  /* ProgramPage calls (single buffer) or sector-sized data writes (loop) */
  } aCase[] = {{"Default", 0, 32}, {"Default", 1, 48}, {"KFL", 0, 2}, {"KFL", 1, 3}, {"KFL1", 0, 3}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(std::string(c.sLoader) + (c.Force ? " forced" : ""));
    H.Start();
    ASSERT_EQ(H.Load("SIM-CM4F", 0, c.sLoader), 0) << Joined(Errors());
    H.Ctx.Kind = FLASH_KIND_ERASE;
    // Without EraseOnly the loader that erases by itself would skip this erase. The field stays
    // set for the following cases, since H.Start() does not clear it.
    H.Ctx.EraseOnly = 1;
    ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 3), 0) << Joined(Errors());
    H.T.Sim.MarkTrace();
    Bytes Data = TwoSectorsAndErased();
    H.Ctx.Kind = FLASH_KIND_PROGRAM;
    // Set in each case, also to 0, because the value of the forced case would otherwise carry over
    // into the next one.
    H.Ctx.ForceProgram = c.Force;
    int Status = -1;
    ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 1, 3, Data.data(), &Status), 0) << Joined(Errors());
    EXPECT_EQ(H.Peek(kSector, 3 * kSector), Data);
    if (std::string(c.sLoader) == "Default") {
      auto v = H.PCWrites();
      EXPECT_EQ((uint32_t)std::count(v.begin(), v.end(), Entry(FLASH_LDR_PROGRAM_PAGE)), c.Commands);
    } else {
      // Counts the memory writes that are exactly one sector long, which keeps control blocks out
      // of the number.
      EXPECT_EQ(H.T.Addrs("WriteMemEx", kSector).size(), c.Commands);
    }
    H.Destroy();
  }
}

// Three steps on one instance: an erase ahead of programming returns 0 but changes nothing,
// programming then replaces the old contents, blank sector included, and an erase with EraseOnly
// set does reach the flash.
TEST_F(CmsisType, ALoaderThatErasesByItselfSkipsTheEraseUnlessErasingIsTheJob) {
  AddLoader("KFL1", 12, "kfl_loader_flags1.kflc");
  H.Start();
  FillFlash();
  ASSERT_EQ(H.Load("SIM-CM4F", 0, "KFL1"), 0) << Joined(Errors());
  // Taken from the flash itself before the call, so the comparison after it shows that the skipped
  // erase touched none of the three sectors.
  const Bytes Before = H.Peek(kSector, 3 * kSector);
  H.Ctx.Kind = FLASH_KIND_ERASE;
  ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 3), 0);
  EXPECT_TRUE(HasText(Handled().Log, "Skipped. KFL flag \"FLAG_SUPPORT_AUTO_ERASE\" is set.")) << Joined(Handled().Log);
  EXPECT_EQ(H.Peek(kSector, 3 * kSector), Before);
  /* programming erases each sector first */
  Bytes Data = TwoSectorsAndErased();
  int Status = 0;
  H.Ctx.Kind = FLASH_KIND_PROGRAM;
  ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 1, 3, Data.data(), &Status), 0) << Joined(Errors());
  EXPECT_EQ(H.Peek(kSector, 3 * kSector), Data);
  /* an explicit erase does erase */
  H.Poke(kSector, Pattern(kSector, 9));
  H.Ctx.Kind = FLASH_KIND_ERASE;
  H.Ctx.EraseOnly = 1;
  ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 1), 0);
  EXPECT_EQ(H.Peek(kSector, kSector), Bytes(kSector, 0xFF));
}

/* The index of the first register write of the PC to Addr after From, or -1. */
int FindPC(const std::vector<std::pair<uint32_t, uint32_t>>& w, uint32_t Addr, int From = 0) {
  // Register 15 is the PC. The entry at From itself takes part in the search, and with no match
  // the result is -1.
  for (size_t i = (size_t)From; i < w.size(); ++i) {
    if (w[i].first == 15 && w[i].second == Addr) {
      return (int)i;
    }
  }
  return -1;
}
/* The last value written to Reg before index i. */
uint32_t Before(const std::vector<std::pair<uint32_t, uint32_t>>& w, int i, uint32_t Reg) {
  // The start value stands for "never written", so a missing argument fails the comparison instead
  // of passing as 0. With i = -1 the loop does not run and the same value comes back.
  uint32_t v = 0xDEADBEEFu;
  for (int k = 0; k < i; ++k) {
    if (w[(size_t)k].first == Reg) {
      v = w[(size_t)k].second;
    }
  }
  return v;
}

// Two prepares need two restores, and only the last restore calls UnInit. A work operation of
// another kind in between makes the loader run UnInit for the old kind and Init for the new one,
// while the nesting count is the same before and after it.
TEST_F(CmsisType, PreparesNestAndANewOperationReinitialisesTheLoader) {
  H.Start();
  ASSERT_EQ(H.Load("SIM-CM4F", 0, "Default"), 0) << Joined(Errors());
  H.Ctx.Kind = FLASH_KIND_ERASE;
  ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), 0) << Joined(Errors());
  ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), 0);
  const uint32_t Init = Entry(FLASH_LDR_INIT), UnInit = Entry(FLASH_LDR_UNINIT);
  H.T.Sim.MarkTrace();
  ASSERT_EQ(H.Ops->pfRestore(&H.Ctx), 0);
  EXPECT_EQ(FindPC(H.T.RegWrites(), UnInit), -1) << "the target stays prepared";
  EXPECT_EQ(Inst()->NestCount, 1u);

  // The kind is still erase here, as at the prepare. The mark comes after this call, so the
  // register writes examined below belong to the change to programming.
  ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 1), 0);
  H.T.Sim.MarkTrace();
  H.Ctx.Kind = FLASH_KIND_PROGRAM;
  Bytes Data = Pattern(kSector);
  int Status = 0;
  ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 1, 1, Data.data(), &Status), 0) << Joined(Errors());
  auto w = H.T.RegWrites();
  // The search for Init starts at the UnInit that was found, so an Init before it would not count.
  // When UnInit is missing the search starts at 0, since From must not be negative, and the
  // assertion on u reports it.
  int u = FindPC(w, UnInit), i = FindPC(w, Init, u < 0 ? 0 : u);
  ASSERT_GE(u, 0);
  ASSERT_GT(i, u);
  // Arguments travel in R0 to R2 under the ARM calling convention, so the last write to each
  // before the PC write is what the entry receives: 1 for erase in UnInit, then base 0, 64 MHz and
  // 2 for program in Init.
  EXPECT_EQ(Before(w, u, 0), 1u);  /* UnInit(erase) */
  EXPECT_EQ(Before(w, i, 0), 0u);  /* Init(base, clock, program) */
  EXPECT_EQ(Before(w, i, 1), 64000000u);
  EXPECT_EQ(Before(w, i, 2), 2u);
  EXPECT_TRUE(HasText(Handled().Log, "Initializing RAMCode (InitType: 2 = Program)"));
  EXPECT_EQ(Inst()->NestCount, 1u);
  EXPECT_EQ(H.Peek(kSector, kSector), Data);
  /* the last restore undoes it: UnInit(program) */
  H.T.Sim.MarkTrace();
  ASSERT_EQ(H.Ops->pfRestore(&H.Ctx), 0);
  w = H.T.RegWrites();
  u = FindPC(w, UnInit);
  ASSERT_GE(u, 0);
  EXPECT_EQ(Before(w, u, 0), 2u);
  EXPECT_EQ(Inst()->NestCount, 0u);
  // With the count already at 0, a further restore returns success.
  EXPECT_EQ(H.Ops->pfRestore(&H.Ctx), 0);  /* nothing left to undo */
}

// Each case spoils one property of a good loader and expects either acceptance or exactly one
// error text with no instance left behind.
TEST_F(CmsisType, CreateRefusesWhatNoLoaderMayBe) {
  // An entry counts as absent when its offset is -1. The index has to come from the create order,
  // the order in which these parameters hold the offsets.
  auto Drop = [](FLASH_ALGO_CREATE_PARA& P, FLASH_LDR_ENTRY e) {
    P.u.Loader.aEntryOff[FLASH_GetLoaderEntryIndex(FLASH_LDR_ORDER_CREATE, e)] = -1;
  };
  const char* const kNoPair = "KFL algo error: Neither KOVREN_FL_Prepare() / KOVREN_FL_Restore() nor CMSIS Init() / "
                              "UnInit() entry point pair found";
  struct CASE {
    const char* sName;
    // A std::function because some of the edits capture Drop, which a plain function pointer could
    // not hold.
    std::function<void(FLASH_ALGO_CREATE_PARA&)> Edit;
    const char* sText;  /* null: accepted */
  } aCase[] = {
      {"KFL flags 3", [](FLASH_ALGO_CREATE_PARA& P) { P.u.Loader.KFLFlags = 3; }, nullptr},
      {"KFL flags 4", [](FLASH_ALGO_CREATE_PARA& P) { P.u.Loader.KFLFlags = 4; },
       "KFL algo error: Unsupported KFL flags detected. (Supported = 0x00000003; Detected = 0x00000004)"},
      {"page size 0", [](FLASH_ALGO_CREATE_PARA& P) { P.u.Loader.PageSize = 0; },
       "KFL algo error: Only power of 2 are supported for FlashDevice.szPage / FlashDevice.PageSize (found: 0)"},
      {"page size 48", [](FLASH_ALGO_CREATE_PARA& P) { P.u.Loader.PageSize = 48; },
       "KFL algo error: Only power of 2 are supported for FlashDevice.szPage / FlashDevice.PageSize (found: 48)"},
      {"toProg 0", [](FLASH_ALGO_CREATE_PARA& P) { P.u.Loader.ProgramTimeout = 0; },
       "KFL algo error: FlashDevice.toProg / FlashDevice.TimeoutProgram must not be == 0"},
      {"toErase 0", [](FLASH_ALGO_CREATE_PARA& P) { P.u.Loader.EraseTimeout = 0; },
       "KFL algo error: FlashDevice.toErase / FlashDevice.TimeoutErase must not be == 0"},
      {"no prepare pair",
       [&](FLASH_ALGO_CREATE_PARA& P) {
         // UnInit is kept on purpose: half of a pair does not count as a pair. The next case shows
         // the reverse, where a lone KOVREN_FL_Prepare leads to refusal although Init and UnInit
         // are both there.
         for (FLASH_LDR_ENTRY e : {FLASH_LDR_KFL_PREPARE, FLASH_LDR_KFL_RESTORE, FLASH_LDR_INIT}) {
           Drop(P, e);
         }
       },
       kNoPair},
      {"KOVREN_FL_Prepare alone, with Init and UnInit",
       [&](FLASH_ALGO_CREATE_PARA& P) { Drop(P, FLASH_LDR_KFL_RESTORE); }, kNoPair},
      {"no erase",
       [&](FLASH_ALGO_CREATE_PARA& P) {
         // Either form of the erase entry is enough for a loader, so both must go before Create
         // refuses. The same holds for the two program entries in the next case.
         Drop(P, FLASH_LDR_KFL_ERASE);
         Drop(P, FLASH_LDR_ERASE_SECTOR);
       },
       "KFL algo error: Neither KOVREN_FL_Erase() nor CMSIS EraseSector() found"},
      {"no program",
       [&](FLASH_ALGO_CREATE_PARA& P) {
         Drop(P, FLASH_LDR_KFL_PROGRAM);
         Drop(P, FLASH_LDR_PROGRAM_PAGE);
       },
       "KFL algo error: Neither KOVREN_FL_Program() nor CMSIS ProgramPage() found"},
  };
  H.Start();
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    // Looked up again for each case, which rebuilds the parameters, so the edit of one case does
    // not reach the next.
    ASSERT_EQ(H.Lookup("SIM-CM4F", 0, "KFL-ELF"), 0);
    c.Edit(H.Para);
    Errors().clear();
    H.Para.pInst = nullptr;
    int r = H.Ops->pfCreate(&H.Para, CollectError);
    if (c.sText == nullptr) {
      EXPECT_EQ(r, 0);
      EXPECT_TRUE(Errors().empty()) << Joined(Errors());
      // This instance was created past the harness, whose Destroy() knows only the one in H.Ctx.
      // It is freed here through a context of its own.
      FLASH_OP_CONTEXT Ctx = {};
      Ctx.pInst = H.Para.pInst;
      FLASH_Destroy(&Ctx);
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(H.Para.pInst, nullptr);
      EXPECT_EQ(Errors(), std::vector<std::string>{c.sText});
    }
  }
  // The parameters are still those of the last case, with both program entries dropped. That no
  // text appears shows that the missing image ends Create before the entries are looked at.
  H.Para.u.Loader.pImage = nullptr;  /* without an image: silently refused */
  Errors().clear();
  EXPECT_EQ(H.Ops->pfCreate(&H.Para, CollectError), -1);
  EXPECT_TRUE(Errors().empty());
}

// Without a chip erase entry the operation falls back to erasing sector by sector; with one it
// issues a single command. Both ways must leave the whole 256 KB erased.
TEST_F(CmsisType, TheMinimalAlgorithmErasesTheChipSectorBySectorAndOffersNoChecks) {
  AddLoader("Min", 12, "flash_algo_min.elf");
  H.Start();
  FillFlash();
  ASSERT_EQ(H.Load("SIM-CM4F", 0, "Min"), 0) << Joined(Errors());
  for (uint32_t Id : {FLASH_FUNC_CRC, FLASH_FUNC_BLANK_CHECK, FLASH_FUNC_VERIFY}) {
    EXPECT_EQ(H.Func(Id), nullptr) << Id;
  }
  EXPECT_NE(H.Func(FLASH_FUNC_FLASH_INFO), nullptr);
  EXPECT_EQ(Inst()->AlgoInfo.Flags & FLASH_ALGO_FLAG_CHIP_ERASE, 0);
  H.Ctx.Kind = FLASH_KIND_ERASE;
  H.Ctx.EraseOnly = 1;
  ASSERT_EQ(H.Ops->pfEraseChip(&H.Ctx), 0) << Joined(Errors());
  auto v = H.PCWrites();
  // Nine calls: eight sectors of 16 KB make 128 KB, and the ninth sector holds the other 128 KB.
  EXPECT_EQ(std::count(v.begin(), v.end(), Entry(FLASH_LDR_ERASE_SECTOR)), 9);
  EXPECT_EQ(H.Peek(0, 0x40000), Bytes(0x40000, 0xFF));
  /* with a chip erase of its own: one command */
  H.Start();
  FillFlash();
  ASSERT_EQ(H.Load("SIM-CM4F", 0, "Default"), 0);
  ASSERT_EQ(H.Ops->pfEraseChip(&H.Ctx), 0) << Joined(Errors());
  v = H.PCWrites();
  EXPECT_EQ(std::count(v.begin(), v.end(), Entry(FLASH_LDR_ERASE_CHIP)), 1);
  EXPECT_EQ(std::count(v.begin(), v.end(), Entry(FLASH_LDR_ERASE_SECTOR)), 0);
  EXPECT_EQ(H.Peek(0, 0x40000), Bytes(0x40000, 0xFF));
  // An empty progress record is replaced by an empty text, so a missing call fails the expectation
  // rather than reading past the end of the vector.
  EXPECT_TRUE(HasText(std::vector<std::string>{Handled().Progress.empty() ? "" : Handled().Progress[0].Text},
                      "Erasing chip 0x00000000 - 0x0003FFFF (9 sectors, 256 KB)"));
}

// Checks the three size and time calculations directly, with no target running. Their values
// decide how data is split and how long a command may take.
TEST_F(CmsisType, ChunkAndTimeOutRules) {
  struct CHUNK {
    uint32_t Buffer, Shift, Clock;
    int      Data;
    uint32_t Chunk;
  } aChunk[] = {
      {0x10000, 10, 64000000, 1, 0x10000}, {0x10000, 10, 400000, 1, 0x800}, {0x10000, 10, 400000, 0, 0x10000},
      {0x4000, 10, 400000, 1, 0x400},      /* a thirty-second is less than a page: one page */
      {0x10000, 10, 0, 1, 0x10000},        /* an unknown clock is not slow */
      {0x10000, 10, 500000, 1, 0x10000},
  };
  // Only a known clock below 500 kHz, and only with data to send, reduces the chunk to a
  // thirty-second of the buffer, with one page as the minimum: 0x10000 / 32 = 0x800, but 0x4000 /
  // 32 = 0x200 becomes 0x400.
  for (const CHUNK& c : aChunk) {
    EXPECT_EQ(FLASH_CMSIS_ChunkSize(c.Buffer, c.Shift, c.Clock, c.Data), c.Chunk) << c.Buffer << " " << c.Clock;
  }
  struct PROG {
    uint32_t PageMs, Chunk, Shift, Ms;
    int      Default;
  } aProg[] = {{100, 0x400, 10, 1100, 0}, {100, 0x2000, 10, 1800, 0}, {100, 0x100, 10, 1100, 0},
               {100, 0x40000, 10, 10000, 1}, {0, 0x400, 10, 5000, 2}};
  // The time is the page time for each page plus 1000 ms: 0x2000 bytes are 8 pages, 8 * 100 + 1000
  // = 1800, and a part of a page counts as one. 256 pages would give 26600, which is limited to
  // 10000 and flagged 1. A page time of 0 gives 5000 and flag 2.
  for (const PROG& c : aProg) {
    int Default = -1;
    EXPECT_EQ(FLASH_CMSIS_ProgramTimeout(c.PageMs, c.Chunk, c.Shift, &Default), c.Ms) << c.Chunk;
    EXPECT_EQ(Default, c.Default);
  }
  struct ERASE {
    uint32_t SectorMs, NumSectors, Clock;
    int      Chip;
    uint32_t Ms;
  } aErase[] = {{3000, 3, 64000000, 0, 10000}, {3000, 9, 400000, 1, 28000}, {0, 1, 64000000, 0, 10000},
                {0, 1, 400000, 0, 30000},      {0, 9, 64000000, 1, 20000},  {0, 9, 400000, 1, 60000}};
  // A known sector time is multiplied by the sectors and 1000 ms are added: 9 * 3000 + 1000 =
  // 28000. With a time of 0, fixed values apply: 10 s for sectors and 20 s for the chip, three
  // times as much at 400 kHz.
  for (const ERASE& c : aErase) {
    EXPECT_EQ(FLASH_CMSIS_EraseTimeout(c.SectorMs, c.NumSectors, c.Clock, c.Chip), c.Ms) << c.SectorMs << " " << c.Chip;
  }
}

TEST_F(CmsisType, ASlowTargetGetsChunksOfAThirtySecondOfTheBuffer) {
  // The larger RAM lets the loader have buffers of at least 64 KB. With small ones the
  // thirty-second would fall to the minimum of one page and the rule would not show.
  H.T.Sim.Device("SIM-CM4F")["ram"] = {"0x20000000", "0x40000"};
  AddLoader("KFL-NP", 12, "kfl_loader_noprep.elf");
  for (uint32_t Hz : {400000u, 64000000u}) {
    SCOPED_TRACE(Hz);
    H.Target()["cpu_hz"] = Hz;
    H.Start();
    ASSERT_EQ(H.Load("SIM-CM4F", 0, "KFL-NP"), 0) << Joined(Errors());
    H.Ctx.Kind = FLASH_KIND_PROGRAM;
    // The outer prepare makes the buffer size known before the expected chunk is calculated, and
    // it keeps the loader in place for the program operation below.
    ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), 0) << Joined(Errors());
    EXPECT_TRUE(HasText(Handled().Log, "CPU frequency = " + std::to_string(Hz / 1000) + " kHz"));
    // A slow target gets a thirty-second of the buffer, rounded down to whole 1 KB pages; a 64 KB
    // buffer gives 2 KB and so 8 writes for the sector. At 64 MHz the 16 KB sector is the limit,
    // which gives one write.
    const uint32_t Buffer = Inst()->BufferSize, Chunk = Hz < 500000 ? (Buffer / 32) & ~0x3FFu : kSector;
    ASSERT_GE(Buffer, 64 * 1024u);
    H.T.Sim.MarkTrace();
    Bytes Data = Pattern(kSector, 7);
    int Status = 0;
    ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 2, 1, Data.data(), &Status), 0) << Joined(Errors());
    std::vector<uint32_t> Sizes;  /* the data written to the two data buffers */
    // The second data buffer follows the first directly. Chunks may go to either, so writes to
    // both addresses are collected in the order they were made.
    const uint32_t b0 = Inst()->Ldr.RAMAddr + Inst()->Ldr.Buf0Off, b1 = b0 + Buffer;
    for (const Call& c : H.T.Calls("WriteMemEx")) {
      if (c.Arg(0) == b0 || c.Arg(0) == b1) {
        Sizes.push_back((uint32_t)c.Arg(1));
      }
    }
    // Full chunks come first, then the rest if the sector does not divide evenly: with chunks of
    // 0xC00 there would be five and a last one of 0x400.
    std::vector<uint32_t> Expected(kSector / Chunk, Chunk);
    if (kSector % Chunk != 0) {
      Expected.push_back(kSector % Chunk);
    }
    EXPECT_EQ(Sizes, Expected) << Chunk;
    ASSERT_EQ(H.Ops->pfRestore(&H.Ctx), 0);
    EXPECT_EQ(H.Peek(2 * kSector, kSector), Data);
  }
}

TEST_F(CmsisType, AStuckControllerEndsTheEraseWithTheTimeOut) {
  // Set before H.Start(), like the other changes to the simulated target. The controller then
  // stays busy and only the time-out can end the command.
  H.FlashCtrl()["stuck_busy"] = true;
  H.Start();
  // Lookup and Create are called separately, instead of Load, so that the erase time can be
  // changed between them.
  ASSERT_EQ(H.Lookup("SIM-CM4F", 0, "Default"), 0);
  H.Para.u.Loader.EraseTimeout = 1;  /* 1 ms per sector: the command waits 1001 ms */
  ASSERT_EQ(H.Create(), 0);
  H.Ctx.Kind = FLASH_KIND_ERASE;
  EXPECT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 1), -1);
  ASSERT_GE(Errors().size(), 2u) << Joined(Errors());
  EXPECT_TRUE(HasText(Errors(), "Timeout while erasing sectors")) << Joined(Errors());
  EXPECT_TRUE(HasText(Errors(), "Failed to erase sectors.\n")) << Joined(Errors());
}


/*********************************************************************
 * KFL loaders
 */
TEST_F(CmsisType, TheKflcLoaderProgramsThroughItsCommandLoop) {
  H.Start();
  FillFlash();
  ASSERT_EQ(H.Load("SIM-CM4F", 0, "KFL"), 0) << Joined(Errors());
  H.Ctx.Kind = FLASH_KIND_PROGRAM;
  // This prepare stays open across the erase and the program, so the loop keeps running while the
  // kind changes and takes each job as a command instead of being started again.
  ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), 0) << Joined(Errors());
  EXPECT_EQ(Inst()->Ldr.DoubleBuffer, 1);
  H.Ctx.Kind = FLASH_KIND_ERASE;
  ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 2), 0) << Joined(Errors());
  Bytes Data = Pattern(2 * kSector, 11);
  int Status = 0;
  H.Ctx.Kind = FLASH_KIND_PROGRAM;
  ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 1, 2, Data.data(), &Status), 0) << Joined(Errors());
  ASSERT_EQ(H.Ops->pfRestore(&H.Ctx), 0) << Joined(Errors());
  EXPECT_EQ(H.Peek(kSector, 2 * kSector), Data);
  /* prepare, erase, two programs, restore: control blocks, one start of the loop */
  EXPECT_GE(BlockWrites(), 5u);
  EXPECT_EQ(Count("Go") + Count("GoIntDis"), 1u);
  // The PC is written once, with the start entry. Later commands reach the running loader through
  // the control blocks and not by setting registers.
  EXPECT_EQ(H.PCWrites(), std::vector<uint32_t>{Entry(FLASH_LDR_KFL_START)});
  EXPECT_EQ(H.T.LastWrite(9), Inst()->Ldr.RAMAddr + Inst()->DataSegOff);  /* the static base */
  /* the library heard of the download and of the restore */
  EXPECT_EQ(H.EntryCalls(19), 1u);
  EXPECT_EQ(H.EntryCalls(20), 1u);
}

// Prepare and restore alone start the loop, so no flash work is needed. The first count shows that
// the expected call was used, and the sum shows that the other one was not.
TEST_F(CmsisType, LoadersWithInterruptsEnabledStartWithGo) {
  AddLoader("KFL-GoIntEn", 12, "kfl_loader_gointen.kflc");
  AddLoader("KFL2", 12, "kfl_loader_flags2.kflc");
  struct CASE {
    const char* sLoader;
    const char* sStart;
  } aCase[] = {{"KFL", "GoIntDis"}, {"KFL-GoIntEn", "Go"}, {"KFL2", "Go"}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sLoader);
    H.Start();
    ASSERT_EQ(H.Load("SIM-CM4F", 0, c.sLoader), 0) << Joined(Errors());
    H.Ctx.Kind = FLASH_KIND_VERIFY;
    ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), 0) << Joined(Errors());
    ASSERT_EQ(H.Ops->pfRestore(&H.Ctx), 0);
    EXPECT_EQ(Count(c.sStart), 1u);
    EXPECT_EQ(Count("Go") + Count("GoIntDis"), 1u);
    H.Destroy();
  }
}

TEST_F(CmsisType, OptionalFunctionsOfTheKflLoaderSeeWhatTheFlashHolds) {
  // Lies in sector 1. The CRC, verify and read checks below all depend on this one wrong byte.
  const uint32_t kBad = 0x6123;  /* the controller flips bit 0 of the byte it programs there */
  H.FlashCtrl()["corrupt_at"] = {kBad};
  H.Start();
  ASSERT_EQ(H.Load("SIM-CM4F", 0, "KFL"), 0) << Joined(Errors());
  H.Ctx.Kind = FLASH_KIND_ERASE;
  H.Ctx.EraseOnly = 1;
  ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 3), 0) << Joined(Errors());
  Bytes Data = Pattern(3 * kSector, 13);
  // Offset 0x8000 of the data is address 0xC000, the start of sector 3. The single byte at 0xC100
  // is what the blank check later has to find.
  std::fill(Data.begin() + 0x8000, Data.end(), 0xFF);  /* sector 3 is blank but for one byte at 0xC100 */
  Data[0xC100 - kSector] = 0x5A;
  int Status = 0;
  H.Ctx.Kind = FLASH_KIND_PROGRAM;
  ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 1, 3, Data.data(), &Status), 0) << Joined(Errors());
  H.Ctx.Kind = FLASH_KIND_VERIFY;

  /* CRC over items of 4 KB: only the item with the corrupt byte differs */
  const uint32_t n = 8, s = 0x1000;
  std::vector<FLASH_CRC_ITEM> aT(n), aH(n);
  // The flag in the size field asks for one CRC per item: 8 items of 0x1000 bytes, which cover
  // sectors 1 and 2.
  FLASH_CRC_PARA Crc = {aT.data(), aH.data(), Data.data(), kSector, FLASH_CRC_SIZE_ITEMS | s, n, CRC_POLY_CRC32};
  ASSERT_EQ(H.Call(FLASH_FUNC_CRC, &Crc), 0) << Joined(Errors());
  for (uint32_t i = 0; i < n; ++i) {
    // True for item 2 only: it covers 0x6000 to 0x6FFF, and 0x6123 lies in it.
    bool Corrupt = kBad >= kSector + i * s && kBad < kSector + (i + 1) * s;
    EXPECT_EQ(aT[i].CRC != aH[i].CRC, Corrupt) << i;
    EXPECT_EQ(aT[i].State, 0u) << i;
  }
  /* an item of erased bytes is reported as erased, with the CRC of erased bytes */
  std::vector<FLASH_CRC_ITEM> aT1(1), aH1(1);
  Bytes Blank(s, 0xFF);
  FLASH_CRC_PARA Crc1 = {aT1.data(), aH1.data(), Blank.data(), 0xD000, FLASH_CRC_SIZE_ITEMS | s, 1, CRC_POLY_CRC32};
  ASSERT_EQ(H.Call(FLASH_FUNC_CRC, &Crc1), 0);
  EXPECT_EQ(aT1[0].State, 1u);
  EXPECT_EQ(aT1[0].CRC, CRC_CalcFill(0xFF, s, 0, CRC_POLY_CRC32));
  EXPECT_EQ(aT1[0].CRC, aH1[0].CRC);
  /* one range */
  FLASH_CRC_ITEM T1 = {0, 0, 0}, H1 = {0, 0, 0x1234};
  // Without the flag the size is a plain byte count, one range of 0x100 bytes. Target and host
  // items need the same start value, 0x1234, or their CRCs would differ for equal data.
  FLASH_CRC_PARA One = {&T1, &H1, Data.data(), kSector, 0x100, 1, CRC_POLY_CRC32};
  T1.StartValue = 0x1234;
  ASSERT_EQ(H.Call(FLASH_FUNC_CRC, &One), 0);
  EXPECT_EQ(T1.CRC, CRC_Calc(Data.data(), 0x100, 0x1234, CRC_POLY_CRC32));
  EXPECT_EQ(T1.CRC, H1.CRC);

  /* native verify: the address of the wrong byte */
  FLASH_VERIFY_PARA V = {Data.data(), kSector, 3 * kSector};
  EXPECT_EQ(H.Call(FLASH_FUNC_VERIFY, &V), 1);
  EXPECT_EQ(V.Addr, kBad);
  // The length ends the range just before the wrong byte, so the same call that reported a
  // difference with 1 now returns 0.
  FLASH_VERIFY_PARA Good = {Data.data(), kSector, kBad - kSector};
  EXPECT_EQ(H.Call(FLASH_FUNC_VERIFY, &Good), 0);

  /* read: what the back door sees */
  Bytes Back(2 * kSector, 0);
  FLASH_READ_PARA R = {Back.data(), kSector, 2 * kSector};
  EXPECT_EQ(H.Call(FLASH_FUNC_READ, &R), 0) << Joined(Errors());
  // Compared with the flash and not with Data, which differs from it at the corrupted byte.
  EXPECT_EQ(Back, H.Peek(kSector, 2 * kSector));

  /* blank check: blank before the byte, not blank with it, and its value */
  uint32_t Left = 1, Value = 0;
  // Left starts at 1 so that the 0 expected from the first check must have been written by the
  // call. The range 0xC000 to 0xC0FF ends right before the programmed byte; enlarged to 0x1000
  // bytes it includes it, and Left becomes the whole size.
  FLASH_BLANK_PARA B = {&Left, &Value, 0xC000, 0x100, 0xFF};
  ASSERT_EQ(H.Call(FLASH_FUNC_BLANK_CHECK, &B), 0) << Joined(Errors());
  EXPECT_EQ(Left, 0u);
  B.NumBytes = 0x1000;
  ASSERT_EQ(H.Call(FLASH_FUNC_BLANK_CHECK, &B), 0);
  EXPECT_EQ(Left, 0x1000u);
  EXPECT_EQ(Value, 0x5Au);
  EXPECT_TRUE(Errors().empty()) << Joined(Errors());
}

// Accepted organisations are compared region by region, including the zero entry that ends the
// list. Eight ranges or none are refused with exactly one error. "Small" reports 8 * 0x4000 =
// 0x20000 bytes, half the size known before.
TEST_F(CmsisType, TheFlashOrganisationTheLoaderReportsAtRunTime) {
  AddLoader("Small", 12, "kfl_loader_small.kflc");
  AddLoader("Ranges8", 12, "kfl_loader_ranges8.kflc");
  AddLoader("Ranges0", 12, "kfl_loader_ranges0.kflc");
  const FLASH_SECTOR_REGION kZero = {0, 0, 0};
  struct CASE {
    const char* sLoader;
    int         Result;
    const char* sText;  /* error, or the log line */
    std::vector<FLASH_SECTOR_REGION> Regions;
  } aCase[] = {
      {"KFL", 0, "KOVREN_OPEN_GetFlashInfo(): Loader detected 2 sector ranges.",
       {{8, 0x4000, 0}, {1, 0x20000, 0x20000}, kZero}},
      {"Small", 0,
       "KOVREN_OPEN_GetFlashInfo(): Flash size changed from 0x00040000 to 0x00020000 according to new sector ranges.",
       {{8, 0x4000, 0}, kZero}},
      {"Ranges8", -1, "KOVREN_OPEN_GetFlashInfo(): RAMCode reported 8 sector ranges, max. supported ranges are: 7.", {}},
      {"Ranges0", -1,
       "KOVREN_OPEN_GetFlashInfo(): Sectorization information reported by algo is incorrect. Algo did not report any "
       "ranges.",
       {}},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sLoader);
    H.Start();
    ASSERT_EQ(H.Load("SIM-CM4F", 0, c.sLoader), 0) << Joined(Errors());
    H.Ctx.KeepRegisters = H.Ctx.KeepRAM = 1;
    FLASH_FLASH_INFO Info;
    memset(&Info, 0, sizeof(Info));
    EXPECT_EQ(H.Call(FLASH_FUNC_FLASH_INFO, &Info), c.Result) << Joined(Errors());
    if (c.Result == 0) {
      EXPECT_TRUE(HasText(Handled().Log, c.sText)) << Joined(Handled().Log);
      EXPECT_TRUE(Errors().empty()) << Joined(Errors());
      for (size_t i = 0; i < c.Regions.size(); ++i) {
        EXPECT_EQ(Info.aRegions[i], c.Regions[i]) << i;
      }
      EXPECT_EQ(Info.ErasedValueValid, 1u);
      EXPECT_EQ(Info.ErasedValue, 0xFFu);
      // The pointer refers to data inside the instance, so it is good only until H.Destroy() at
      // the end of the case.
      EXPECT_EQ(Info.pAlgoInfo, &Inst()->AlgoInfo);
    } else {
      EXPECT_EQ(Errors(), std::vector<std::string>{c.sText});
    }
    // The function prepares the target itself and must undo that on the refused paths too, or the
    // count would stay above 0.
    EXPECT_EQ(Inst()->NestCount, 0u);  /* restored again */
    H.Destroy();
  }
}

TEST_F(CmsisType, AContainerLoadedAt0x1000RunsWithTheStaticBaseOfItsImage) {
  H.T.Sim.Device("SIM-CM4F")["banks"][0]["loaders"].push_back(
      {{"name", "KFL1000"}, {"type", 12}, {"kflc", "@target/kfl_loader_load1000.kflc"}});
  H.Start();
  ASSERT_EQ(H.Lookup("SIM-CM4F", 0, "KFL1000"), 0);
  ASSERT_EQ(H.Para.u.Loader.ImageAddr, 0x1000u);
  // The data address in the parameters is absolute, based on the image address. Only the
  // difference can be added to the RAM address where the loader really runs.
  const uint32_t DataOff = H.Para.u.Loader.DataAddr - 0x1000;
  ASSERT_EQ(H.Create(), 0);
  H.Ctx.Kind = FLASH_KIND_ERASE;
  H.Ctx.EraseOnly = 1;
  ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 1), 0) << Joined(Errors());
  Bytes Data = Pattern(kSector, 17);
  int Status = 0;
  H.Ctx.Kind = FLASH_KIND_PROGRAM;
  ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 1, 1, Data.data(), &Status), 0) << Joined(Errors());
  EXPECT_EQ(H.Peek(kSector, kSector), Data);
  EXPECT_EQ(H.T.LastWrite(9), Inst()->Ldr.RAMAddr + DataOff);
  /* the data address taken for an offset puts the static base 0x1000 too far: the loader refuses */
  H.Para.u.Loader.ImageAddr = 0;
  // Create accepts the changed parameters; the wrong static base shows only when the loader's own
  // code runs in the prepare. The instance is replaced here, so the values of the first one had to
  // be checked before.
  ASSERT_EQ(H.Create(), 0);
  Errors().clear();
  EXPECT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), -1);
  EXPECT_TRUE(HasText(Errors(), "Failed to perform RAMCode-sided Prepare()")) << Joined(Errors());
}

}  // namespace
