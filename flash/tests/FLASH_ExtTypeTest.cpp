/* The "External (Normal)" algorithm type against the simulated library's
 * NOR chips on the external bus of SIM-CM4-EXT, with the library's NOR RAM
 * code (entry 14) on the emulated Cortex-M: the CFI detection of each
 * organisation and the faults of chip tables, the query cycles on the bus
 * (trace), erase, program and verify with the NOR content as the witness,
 * the skip of erased chunks, the erase flags, a target without work RAM and
 * the second ("large") RAM-code image of type 6. */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "CRC.h"
#include "FLASH_AlgoHarness.h"
#include "FLASH_EXT_Internal.h"

using namespace flashtest;

namespace {

// Each test sets up the simulated NOR chip as JSON, builds a bank instance by hand and drives it
// through the type's operation table. The chip content, the bus trace and the collected error and
// log texts are then compared with what is expected. CreateAt has to run first because it starts
// the library and fills the instance that Detect and the later operations use; Detect supplies the
// algorithm when none was passed in. The shared context H.Ctx carries Kind, EraseOnly and
// ForceProgram, which the tests set before each operation that depends on them.
const uint32_t kNor = 0x60000000;
const char* const kDevice = "SIM-CM4-EXT";

typedef std::vector<std::pair<uint32_t, uint32_t>> Layout;  /* {count, size} */

// Stops at the first entry with a zero count, or after FLASH_MAX_REGIONS entries when the table is
// full and has no terminator. The offset of each region is dropped, so a comparison covers counts
// and sizes only.
Layout LayoutOf(const FLASH_SECTOR_REGION* p) {
  Layout v;
  for (int i = 0; i < FLASH_MAX_REGIONS && p[i].NumSectors != 0; ++i) {
    v.push_back({p[i].NumSectors, p[i].SectorSize});
  }
  return v;
}

class ExtType : public ::testing::Test {
 protected:
  AlgoHarness H;
  FLASH_SECTOR_REGION aOne[2] = {{1, 0x100000, 0}, {0, 0, 0}};
  FLASH_FLASH_INFO Info = {};

  void SetUp() override { H.UseDevice(kDevice); }
  // Refers into the simulator's configuration, so an assignment changes the chip itself. The tests
  // edit it before CreateAt, which starts the library.
  nlohmann::json& Nor() { return H.T.Sim.Device(kDevice)["nor"][0]; }
  // Meaningful only between a successful Create and Destroy; the cast relies on the instance
  // having been made by FLASH_EXT_Ops.
  FLASH_EXT_INST* Inst() { return static_cast<FLASH_EXT_INST*>(H.Ctx.pInst); }

  /* Fresh library and the instance of a bank at the NOR base (AutoDetect
   * with an organisation, or the given algorithm): Create's result. */
  int CreateAt(uint8_t Chips, uint8_t Bits, const ALGO_INFO* pAlgo = nullptr, uint32_t Type = FLASH_ALGO_TYPE_CFI,
               const FLASH_SECTOR_REGION* paRegions = nullptr) {
    H.Start();
    H.Ops = &FLASH_EXT_Ops;
    // No device lookup fills the parameters here, so they are cleared first and fields not set
    // below stay zero instead of keeping a value from an earlier round.
    std::memset(&H.Para, 0, sizeof(H.Para));
    H.Para.AlgoType = Type;
    H.Para.paRegions = paRegions != nullptr ? paRegions : aOne;
    H.Para.pAlgoInfo = pAlgo;
    H.Para.BaseAddr = kNor;
    H.Para.BankSize = 0x100000;
    // Detection is requested exactly when no algorithm is passed. A caller that passes one can
    // program without calling Detect, as the type 6 test does.
    H.Para.u.Ext.AutoDetect = pAlgo == nullptr ? 1 : 0;
    H.Para.u.Ext.OrgNumChips = Chips;
    H.Para.u.Ext.OrgNumBits = Bits;
    // Gives the target 64 KB of work RAM at 0x20000000. The type 6 test reads the downloaded code
    // back from this address, so both have to change together.
    FLASH_TARGET_INFO& T = Handled().Target;
    T.CoreId = 0x0E0100FF;
    T.RAMAddr = 0x20000000;
    T.RAMSize = 0x10000;
    return H.Create();
  }
  // Info is cleared first so that regions of an earlier detection cannot pass for a result of this
  // one. A negative return means that nothing usable was found.
  int Detect() {
    std::memset(&Info, 0, sizeof(Info));
    return H.Call(FLASH_FUNC_FLASH_INFO, &Info);
  }
  /* A detected 1 x 16 chip, prepared. */
  void Detected() {
    // The ASSERT macros need a void function, and a failure here leaves only this helper: the test
    // is marked as failed, but its body goes on.
    ASSERT_EQ(CreateAt(1, 16), 0);
    ASSERT_EQ(Detect(), 0) << Joined(Errors());
    ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), 0) << Joined(Errors());
  }
  /* Program commands that ran since the start (their progress lines). */
  size_t ProgramRuns() {
    size_t n = 0;
    for (const ProgressCall& c : Handled().Progress) {
      // The comparison adds 1 or 0. Only program-stage calls with an empty text and a real count
      // are taken; zero counts and the closing call do not stand for a command.
      n += c.Stage == FLASH_STAGE_PROGRAM && c.Text.empty() && c.Count != 0 && c.Count != FLASH_PROGRESS_CLOSE;
    }
    return n;
  }
  /* The algorithm in use with other flags (a copy the test owns). */
  ALGO_INFO Reflagged(uint16_t Flags) {
    // Copies the whole description, so the flags change for one test while the library's own entry
    // stays as it was. The copy has to outlive its use by the instance, which is why callers set
    // the algorithm back to null before it goes out of scope.
    ALGO_INFO a = *Inst()->pAlgoInfo;
    a.Flags = Flags;
    return a;
  }
};

// One chip configuration with the organisation asked for and the expected outcome. Edit changes a
// default chip that is rebuilt for each case; sError is compared as a prefix of the first error,
// while sLog is looked for in the log.
struct CfiCase {
  const char* sName;
  std::function<void(nlohmann::json&)> Edit;  /* the chip configuration */
  uint8_t Chips, Bits;                         /* the bank's organisation */
  int Result;                                  /* 0 or -1 */
  Layout Regions;                              /* on success */
  const char* sError;                          /* the first error text, or null */
  const char* sLog;                            /* a log text, or null */
};

TEST_F(ExtType, CfiTablesAndOrganisationsGiveTheirRegionsOrTheirTexts) {
  // Eight sectors of 8 KB make 0x10000 bytes and fifteen of 64 KB make 0xF0000, together the
  // 0x100000 bytes of the chip.
  const Layout Bottom = {{8, 0x2000}, {15, 0x10000}};
  // Two chips side by side double the sector size, not the count: {8, 0x2000} becomes {8, 0x4000}.
  // In the case that keeps region 0 alone, 16 x 0x10000 is already 0x100000, the whole device, so
  // the second region has no room left. In the case with 0x3000 blocks, the regions before the odd
  // size are kept and detection still succeeds.
  const CfiCase aCase[] = {
      {"one 16-bit chip", [](nlohmann::json&) {}, 1, 16, 0, Bottom, nullptr, nullptr},
      {"two 16-bit chips double every region", [](nlohmann::json& n) { n["chips"] = 2; }, 2, 16, 0,
       {{8, 0x4000}, {15, 0x20000}}, nullptr, nullptr},
      {"a chip that answers only after the unlock cycles", [](nlohmann::json& n) { n["query_needs_unlock"] = true; },
       1, 16, 0, Bottom, nullptr, nullptr},
      {"a top-boot chip lists its regions from the top down",
       [](nlohmann::json& n) { n["top_boot"] = true; n["regions"] = {{15, 0x10000}, {8, 0x2000}}; }, 1, 16, 0,
       {{15, 0x10000}, {8, 0x2000}}, nullptr, nullptr},
      {"a first region that covers the device is kept alone",
       [](nlohmann::json& n) { n["regions"] = {{16, 0x10000}, {8, 0x2000}}; }, 1, 16, 0, {{16, 0x10000}}, nullptr,
       "Found 2 regions, but region 0 already occupies the whole flash."},
      {"a block size that is no power of two ends the list",
       [](nlohmann::json& n) { n["regions"] = {{8, 0x2000}, {10, 0x3000}}; }, 1, 16, 0, {{8, 0x2000}}, nullptr,
       nullptr},
      {"a write buffer above 16 bytes", [](nlohmann::json& n) { n["write_buffer_exp"] = 5; }, 1, 16, 0, Bottom,
       nullptr, nullptr},
      {"one 8-bit chip: queried, but the library has no 8-bit algorithm", [](nlohmann::json& n) { n["bits"] = 8; }, 1,
       8, -1, {}, "Read CFI info: No flash algorithm available for the detected flash device (command set 2).",
       nullptr},
      {"two 8-bit chips: queried, but the library has no 8-bit algorithm",
       [](nlohmann::json& n) { n["bits"] = 8; n["chips"] = 2; }, 2, 8, -1, {},
       "Read CFI info: No flash algorithm available for the detected flash device (command set 2).", nullptr},
      {"four 8-bit chips", [](nlohmann::json&) {}, 4, 8, -1, {},
       "Read CFI info: Unsupported flash config (4 x 8 bits).", nullptr},
      {"a probe error", [](nlohmann::json& n) { n["access_error"] = true; }, 1, 16, -1, {},
       "Read CFI info: Failed to read CFI info", nullptr},
      {"no query table", [](nlohmann::json& n) { n["cfi"] = false; }, 1, 16, -1, {},
       "Could not find CFI compliant flash device", nullptr},
      {"more regions than a table holds",
       [](nlohmann::json& n) { n["regions"] = nlohmann::json::array(); for (int i = 0; i < 9; ++i) n["regions"].push_back({1, 0x2000}); },
       1, 16, -1, {}, "Could not find CFI compliant flash device", nullptr},
      {"two chips that differ",
       [](nlohmann::json& n) { n["chips"] = 2; n["chip1_regions"] = {{16, 0x10000}}; }, 2, 16, -1, {},
       "Flash devices differs in multi-chip flash configuration", nullptr},
      {"a command set without an algorithm in the library", [](nlohmann::json& n) { n["command_set"] = 1; }, 1, 16,
       -1, {}, "Read CFI info: No flash algorithm available for the detected flash device (command set 1).",
       nullptr},
  };
  for (const CfiCase& c : aCase) {
    SCOPED_TRACE(c.sName);
    // Replaces the complete chip description, so a key added by one case, such as "cfi" or
    // "access_error", is gone before the next.
    Nor() = {{"base", "0x60000000"}, {"chips", 1}, {"bits", 16}, {"size", "0x100000"},
             {"regions", {{8, 0x2000}, {15, 0x10000}}}};
    c.Edit(Nor());
    // Creation succeeds in the failing cases too, even for organisations that are not supported;
    // the refusal comes from the detection.
    ASSERT_EQ(CreateAt(c.Chips, c.Bits), 0);
    const int r = Detect();
    if (c.Result == 0) {
      EXPECT_EQ(r, 0) << Joined(Errors());
      EXPECT_EQ(LayoutOf(Info.aRegions), c.Regions);
      // The caller gets the very pointer that the instance works with, not a copy of the
      // description.
      EXPECT_EQ(Info.pAlgoInfo, Inst()->pAlgoInfo);
      EXPECT_TRUE(Errors().empty()) << Joined(Errors());
    } else {
      EXPECT_LT(r, 0);
      // A failed detection must leave the instance marked as not valid.
      EXPECT_EQ(Inst()->Valid, 0u);
    }
    if (c.sError != nullptr) {
      ASSERT_FALSE(Errors().empty());
      // Only the length of the expected text is compared, because a message may go on after it, as
      // the help text for an unsupported organisation does. The ASSERT before it protects the
      // access to the first element.
      EXPECT_EQ(Errors()[0].substr(0, std::strlen(c.sError)), c.sError) << Joined(Errors());
    }
    // The note about the surplus region belongs in the log: the same case also demands an empty
    // error list.
    if (c.sLog != nullptr) {
      EXPECT_TRUE(HasText(Handled().Log, c.sLog)) << Joined(Handled().Log);
    }
  }
}

// The text is searched for and not compared from its start, and the line break is part of it, so
// the hint has to begin on a line of its own. Exactly one error may be reported.
TEST_F(ExtType, TheUnsupportedOrganisationNamesTheHelpText) {
  ASSERT_EQ(CreateAt(1, 32), 0);
  EXPECT_EQ(Detect(), -1);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("(1 x 32 bits).\nSee the README"), std::string::npos) << Errors()[0];
}

// Two 16-bit chips share a 32-bit bus, so one write carries the command in both halves, 0x98
// becoming 0x00980098. Chip addresses count bus words: 0x55 x 4 gives offset 0x154, and the query
// table at word 0x10 is read at 0x40.
TEST_F(ExtType, TwoChipsAreQueriedWithOneWordCommandOnTheThirtyTwoBitBus) {
  Nor()["chips"] = 2;
  ASSERT_EQ(CreateAt(2, 16), 0);
  ASSERT_EQ(Detect(), 0) << Joined(Errors());
  std::vector<std::pair<uint64_t, uint64_t>> Writes;
  for (const Call& c : H.T.Calls("WriteU32")) {
    Writes.push_back({c.Arg(0), c.Arg(1)});
  }
  // Guards the three indexed accesses below. Later 32-bit writes are allowed and not compared.
  ASSERT_GE(Writes.size(), 3u);
  typedef std::pair<uint64_t, uint64_t> W;
  EXPECT_EQ(Writes[0], W(kNor + 0x154, 0x00980098));
  EXPECT_EQ(Writes[1], W(kNor + 0x154, 0x00FF00FF));
  EXPECT_EQ(Writes[2], W(kNor + 0x154, 0x00F000F0));
  // The single read shows that the plain query was answered at once, without a second attempt
  // after unlock cycles.
  EXPECT_EQ(H.T.Addrs("ReadMemU32"), std::vector<uint32_t>{kNor + 0x40});
  EXPECT_TRUE(H.T.Calls("WriteU16").empty());
}

// With one 16-bit chip, word addresses are doubled: 0x55 becomes 0xAA, 0x5555 becomes 0xAAAA and
// 0x2AAA becomes 0x5554. The full list of 16-bit writes is compared, so the order counts and an
// additional write fails the test. Each of the two attempts ends with 0xFF and 0xF0.
TEST_F(ExtType, AChipThatNeedsTheUnlockCyclesIsQueriedAgainAfterThem) {
  Nor()["query_needs_unlock"] = true;
  ASSERT_EQ(CreateAt(1, 16), 0);
  ASSERT_EQ(Detect(), 0) << Joined(Errors());
  std::vector<std::pair<uint64_t, uint64_t>> Writes;
  for (const Call& c : H.T.Calls("WriteU16")) {
    Writes.push_back({c.Arg(0), c.Arg(1)});
  }
  const std::vector<std::pair<uint64_t, uint64_t>> Expected = {
      {kNor + 0xAA, 0x98},   {kNor + 0xAA, 0xFF},   {kNor + 0xAA, 0xF0},  /* plain query: no answer */
      {kNor + 0xAAAA, 0xAA}, {kNor + 0x5554, 0x55}, {kNor + 0xAAAA, 0x98},
      {kNor + 0xAA, 0xFF},   {kNor + 0xAA, 0xF0}};
  EXPECT_EQ(Writes, Expected);
  // One read of the query table per attempt, at word 0x10, which is byte offset 0x20 on a 16-bit
  // bus.
  EXPECT_EQ(H.T.Addrs("ReadMemU16"), (std::vector<uint32_t>{kNor + 0x20, kNor + 0x20}));
}

TEST_F(ExtType, EraseProgramAndVerifyLeaveTheImageInTheChip) {
  Detected();
  // The three sectors are filled with zeros first; on a chip that is already blank, the erase
  // could do nothing and still pass.
  H.Poke(kNor, Bytes(0x6000, 0x00));
  H.Ctx.Kind = FLASH_KIND_ERASE;
  H.Ctx.EraseOnly = 1;
  ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 0, 3), 0) << Joined(Errors());
  EXPECT_EQ(H.Peek(kNor, 0x6000), Bytes(0x6000, 0xFF));
  // Starts at 1 so that the zero expected below has to come from the blank check.
  uint32_t NonBlank = 1, Value = 0;
  FLASH_BLANK_PARA Blank = {&NonBlank, &Value, kNor, 0x6000, 0xFF};
  ASSERT_EQ(H.Call(FLASH_FUNC_BLANK_CHECK, &Blank), 0);
  EXPECT_EQ(NonBlank, 0u);
  const Bytes Data = Pattern(0x6000, 5);
  H.Ctx.Kind = FLASH_KIND_PROGRAM;
  H.Ctx.EraseOnly = 0;
  // The operation takes a pointer to writable data, so it gets a copy and Data stays the reference
  // for the comparison.
  Bytes Copy = Data;
  ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 0, 3, Copy.data(), nullptr), 0) << Joined(Errors());
  EXPECT_EQ(H.Peek(kNor, 0x6000), Data);
  /* CRC verify over three items: every item matches */
  FLASH_CRC_ITEM aT[3] = {}, aH[3] = {};
  // The size field joins the item size 0x2000 with a flag that marks an item list; three items
  // cover the 0x6000 bytes just programmed.
  FLASH_CRC_PARA Crc = {aT, aH, Data.data(), kNor, 0x2000 | FLASH_CRC_SIZE_ITEMS, 3, 0xEDB88320u};
  H.Ctx.Kind = FLASH_KIND_VERIFY;
  ASSERT_EQ(H.Call(FLASH_FUNC_CRC, &Crc), 0) << Joined(Errors());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(aT[i].CRC, aH[i].CRC) << i;
  }
  // The host's CRCs run on from item to item: the last of the three equals one CRC over all 0x6000
  // bytes started at 0.
  EXPECT_EQ(aH[2].CRC, CRC_Calc(Data.data(), 0x6000, 0, 0xEDB88320u));
  ASSERT_EQ(H.Ops->pfRestore(&H.Ctx), 0) << Joined(Errors());
  // One request for the RAM code serves erase, blank check, program and verify, because the
  // instance stays prepared until the restore.
  EXPECT_EQ(H.EntryCalls(14), 1u);
}

TEST_F(ExtType, ProgrammingAOneOverAZeroFailsWithTheChipsStatus) {
  Detected();
  // Sector 1 holds zeros, and 0x5A needs one bits that programming cannot set without an erase.
  // The very first unit fails, so the message names the sector start 0x60002000.
  H.Poke(kNor + 0x2000, Bytes(0x2000, 0x00));
  Bytes Data(0x2000, 0x5A);
  H.Ctx.Kind = FLASH_KIND_PROGRAM;
  EXPECT_EQ(H.Ops->pfProgram(&H.Ctx, 1, 1, Data.data(), nullptr), -1);
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors()[0], "Programming failed @ address 0x60002000 (program error)") << Joined(Errors());
}

// The middle one of three 8 KB sectors is all 0xFF. Skipping it leaves two program commands;
// ForceProgram or the auto-erase flag brings back the third, since an algorithm that erases by
// itself has to run even for blank data.
TEST_F(ExtType, AnErasedChunkSendsNoCommandUnlessForcedOrTheAlgorithmErasesByItself) {
  struct Case {
    const char* sName;
    uint32_t ForceProgram;
    uint16_t AddFlags;
    size_t Runs;
  };
  for (const Case& c : {Case{"skipped", 0, 0, 2}, Case{"forced", 1, 0, 3},
                        Case{"erases while programming", 0, FLASH_ALGO_FLAG_AUTO_ERASE, 3}}) {
    SCOPED_TRACE(c.sName);
    Detected();
    ALGO_INFO a = Reflagged((uint16_t)(Inst()->pAlgoInfo->Flags | c.AddFlags));
    // Done after Detected, because the changed copy is made from the algorithm that the detection
    // chose.
    FLASH_EXT_SetAlgo(Inst(), &a, 0);
    Bytes Data = Pattern(0x6000, 9);
    std::fill(Data.begin() + 0x2000, Data.begin() + 0x4000, 0xFF);
    H.Ctx.Kind = FLASH_KIND_PROGRAM;
    H.Ctx.ForceProgram = c.ForceProgram;
    // Drops the progress calls made so far, so that ProgramRuns counts this operation alone.
    Handled().Progress.clear();
    ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 0, 3, Data.data(), nullptr), 0) << Joined(Errors());
    EXPECT_EQ(ProgramRuns(), c.Runs);
    // The content is the same in all three cases, so only the number of commands tells them apart.
    EXPECT_EQ(H.Peek(kNor, 0x6000), Data);
    H.Ops->pfRestore(&H.Ctx);
    // Takes the local copy out of the instance before the loop body ends and the copy with it.
    FLASH_EXT_SetAlgo(Inst(), nullptr, 0);
    H.Destroy();
  }
}

// An algorithm without sector erase is refused with -1. One that erases while programming reports
// success without erasing, unless EraseOnly says that the erase itself is what is wanted.
TEST_F(ExtType, EraseFlagsDecideWhetherSectorsAreErased) {
  struct Case {
    const char* sName;
    uint16_t Flags;
    uint32_t EraseOnly;
    int Result;
    bool Erased;
  };
  for (const Case& c : {Case{"no sector erase", FLASH_ALGO_FLAG_CHIP_ERASE, 1, -1, false},
                        Case{"erases while programming", FLASH_ALGO_FLAG_AUTO_ERASE | FLASH_ALGO_FLAG_SECTOR_ERASE, 0,
                             0, false},
                        Case{"erases while programming, explicit erase",
                             FLASH_ALGO_FLAG_AUTO_ERASE | FLASH_ALGO_FLAG_SECTOR_ERASE, 1, 0, true}}) {
    SCOPED_TRACE(c.sName);
    Detected();
    ALGO_INFO a = Reflagged(c.Flags);
    FLASH_EXT_SetAlgo(Inst(), &a, 0);
    // 0x11 is neither blank nor erased, so an erase that was left out can be told from one that
    // ran.
    H.Poke(kNor, Bytes(0x2000, 0x11));
    H.Ctx.Kind = FLASH_KIND_ERASE;
    H.Ctx.EraseOnly = c.EraseOnly;
    EXPECT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 0, 1), c.Result);
    // Holds for the refused case too: it returns -1 without an error text.
    EXPECT_TRUE(Errors().empty()) << Joined(Errors());
    EXPECT_EQ(H.Peek(kNor, 0x2000), Bytes(0x2000, c.Erased ? 0xFF : 0x11));
    H.Ops->pfRestore(&H.Ctx);
    FLASH_EXT_SetAlgo(Inst(), nullptr, 0);
    H.Destroy();
  }
}

TEST_F(ExtType, TheChipEraseErasesEverySector) {
  Detected();
  // Covers the full 1 MB, so a sector left out in either region would still show zeros.
  H.Poke(kNor, Bytes(0x100000, 0x00));
  H.Ctx.Kind = FLASH_KIND_ERASE;
  H.Ctx.EraseOnly = 1;
  ASSERT_EQ(H.Ops->pfEraseChip(&H.Ctx), 0) << Joined(Errors());
  EXPECT_EQ(H.Peek(kNor, 0x100000), Bytes(0x100000, 0xFF));
}

TEST_F(ExtType, WithoutWorkRAMPrepareAndRestoreTouchNothing) {
  ASSERT_EQ(CreateAt(1, 16), 0);
  ASSERT_EQ(Detect(), 0);
  // The RAM is taken away after the detection, and the trace mark follows, so the empty call list
  // below speaks for Prepare and Restore alone.
  Handled().Target.RAMSize = 0;
  Inst()->FirstUseDone = 0;  /* the target information is fetched again */
  H.T.Sim.MarkTrace();
  EXPECT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), 0);
  // The state flag still follows the two calls, although no access reaches the target.
  EXPECT_EQ(Inst()->Prepared, 1);
  EXPECT_EQ(H.Ops->pfRestore(&H.Ctx), 0);
  EXPECT_EQ(Inst()->Prepared, 0);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(H.T.Calls().empty()) << H.T.Calls().front().Fn;
}

TEST_F(ExtType, TypeSixDownloadsTheSecondImage) {
  // Set before the start, so that the library offers a description with a second image; the ASSERT
  // on pImageLE2 confirms it.
  H.T.Library()["nor_algo_large"] = true;
  H.Start();
  const ALGO_INFO* pAlgo = FLASH_GetExtAlgoInfo(1, 0, 1, 16, FLASH_FAMILY_CORTEX_M);
  ASSERT_NE(pAlgo, nullptr);
  ASSERT_NE(pAlgo->pImageLE2, nullptr);
  // The first region spans 8 x 0x2000 = 0x10000 bytes, which is the offset of the second. No
  // detection fills the layout here, so it has to be complete.
  const FLASH_SECTOR_REGION aRegions[] = {{8, 0x2000, 0}, {15, 0x10000, 0x10000}, {0, 0, 0}};
  for (uint32_t Type : {FLASH_ALGO_TYPE_CFI, FLASH_ALGO_TYPE_CFI_LARGE}) {
    SCOPED_TRACE(Type);
    ASSERT_EQ(CreateAt(1, 16, pAlgo, Type, aRegions), 0);
    const Bytes Data = Pattern(0x2000, 3);
    Bytes Copy = Data;
    H.Ctx.Kind = FLASH_KIND_PROGRAM;
    // Called without a Prepare of its own: the program operation prepares when needed, and that
    // puts the image into RAM.
    ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 0, 1, Copy.data(), nullptr), 0) << Joined(Errors());
    EXPECT_EQ(H.Peek(kNor, 0x2000), Data);
    // Both types get the same description and differ only in the image they take from it, so the
    // RAM content is what proves the choice.
    const void* pImage = Type == FLASH_ALGO_TYPE_CFI ? pAlgo->pImageLE : pAlgo->pImageLE2;
    const uint32_t Size = Type == FLASH_ALGO_TYPE_CFI ? pAlgo->SizeImageLE : pAlgo->SizeImageLE2;
    const uint8_t* p = static_cast<const uint8_t*>(pImage);
    EXPECT_EQ(H.Peek(0x20000000, Size), Bytes(p, p + Size));  /* KeepRAM is clear: the code is still there */
    H.Ops->pfRestore(&H.Ctx);
    H.Destroy();
  }
}

}  // namespace
