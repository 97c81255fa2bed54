/* The "Internal (Normal)" algorithm type with the simulated library's own
 * RAM code (single-buffer image, double-buffer loop image, images with a
 * device description) on the emulated Cortex-M against the flash
 * controller: both modes give the same outcomes, the device description of
 * types 3 and 4, the texts of failed statuses from injected controller
 * faults, the cutting of ranges into pieces, erase commands, the CRC item
 * list and the blank check. */
#include <gtest/gtest.h>

#include <functional>

#include "CRC.h"
#include "FLASH_AlgoHarness.h"
#include "FLASH_INTERN_Internal.h"

using namespace flashtest;

namespace {

// Runs the library's RAM code for internal flash in its single-buffer and double-buffer form and
// compares flash content, error texts, trace and computed sizes. A test starts the library,
// creates an instance from a loader entry, sets Kind and EraseOnly in the shared context and calls
// the operations. Queued work has to be waited for before the restore, which Finish does in that
// order. Configuration edits go before the start, and a loop that reuses the harness destroys the
// instance before its next round. On SIM-CM4F, 0x4000 serves both as the size of a small sector
// and as the address of sector 1.
const uint32_t kSector = 0x4000;
const uint32_t kData = 0x10000000;  /* SIM-DUAL's data flash: 16 x 2 KB */

class InternType : public ::testing::Test {
 protected:
  AlgoHarness H;

  FLASH_INTERN_INST* Inst() { return static_cast<FLASH_INTERN_INST*>(H.Ctx.pInst); }
  // Refers into the loader's configuration. An edit takes effect with the next start and stays for
  // later rounds, so loops set the value anew each time.
  nlohmann::json& Normal() { return H.LoaderConf("SIM-CM4F", 0, "Normal"); }
  /* The "Normal" loader as type 1 (single buffer) or 2 (its second image, double buffer). */
  int LoadNormal(uint32_t Type) {
    if (H.Lookup("SIM-CM4F", 0, "Normal") < 0) {
      return -1;
    }
    // Has to come after Lookup, which fills the parameters, and before Create, which reads them.
    H.Para.AlgoType = Type;
    return H.Create();
  }
  /* Runs what is queued to its end (double-buffer mode) and the restore. */
  int Finish() {
    // In double-buffer mode, work may still be running when an operation returns, and a restore
    // before its end would take the RAM away from running code. The result of the wait is not
    // returned; callers see a failure in the error texts or in the flash content.
    H.Call(FLASH_FUNC_WAIT, nullptr);
    return H.Ops->pfRestore(&H.Ctx);
  }
  size_t Count(const std::string& sFn) { return H.T.Calls(sFn).size(); }
  /* The sizes of the data written to the RAM code's data buffers since the mark. */
  std::vector<uint32_t> DataWrites() {
    const RAMCODE_CONTEXT& c = Inst()->RC;
    // The data buffers lie in one area of the work RAM, given as an offset from the RAM code's
    // base. Needs a prepared instance, so it is called before Finish.
    const uint32_t Lo = c.RAMAddr + c.BufferAreaOff, Hi = Lo + c.BufferAreaSize;
    std::vector<uint32_t> v;
    for (const Call& k : H.T.Calls("WriteMemEx")) {
      uint32_t a = (uint32_t)k.Arg(0), n = (uint32_t)k.Arg(1);
      // Parameter blocks are written into the same area and are told apart by length alone. A data
      // piece of exactly 16 bytes or of the size of RAMCODE_PARAMS would be left out as well.
      if (a >= Lo && a < Hi && n != sizeof(RAMCODE_PARAMS) && n != 16) {
        v.push_back(n);
      }
    }
    return v;
  }
};

// 40 KB of pattern are filled up with 0xFF to three sectors, 48 KB. The blank tail of 8 KB is what
// the blank check looks at later.
Bytes FortyKB() {
  Bytes v = Pattern(40 * 1024, 3);
  v.resize(3 * kSector, 0xFF);
  return v;
}

TEST_F(InternType, SingleAndDoubleBufferGiveTheSameOutcomes) {
  for (uint32_t Type : {1u, 2u}) {
    SCOPED_TRACE(Type);
    H.Start();
    // Old content everywhere, so that both the sector erase and the final chip erase have
    // something to remove.
    H.Poke(0, Pattern(0x40000, 0x21));
    ASSERT_EQ(LoadNormal(Type), 0);
    EXPECT_EQ(H.Ops->pfGetErasedValue(&H.Ctx), 0xFF);
    H.Ctx.Kind = FLASH_KIND_ERASE;
    H.Ctx.EraseOnly = 1;
    ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 3), 0) << Joined(Errors());
    Bytes Data = FortyKB();
    // Starts at -1, so the 0 expected below must have been written by the operation.
    int Status = -1;
    H.Ctx.Kind = FLASH_KIND_PROGRAM;
    ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 1, 3, Data.data(), &Status), 0) << Joined(Errors());
    EXPECT_EQ(Status, 0);
    H.Ctx.Kind = FLASH_KIND_VERIFY;
    /* CRC verify over items of 4 KB */
    const uint32_t n = 12, s = 0x1000;
    std::vector<FLASH_CRC_ITEM> aT(n), aH(n);
    FLASH_CRC_PARA Crc = {aT.data(), aH.data(), Data.data(), kSector, FLASH_CRC_SIZE_ITEMS | s, n, CRC_POLY_CRC32};
    ASSERT_EQ(H.Call(FLASH_FUNC_CRC, &Crc), 0) << Joined(Errors());
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(aT[i].CRC, aH[i].CRC) << i;
    }
    /* blank check: the erased tail is blank, the word at +0x10 of the data is not */
    uint32_t Left = 1, Value = 0;
    // Starts at 0x4000 + 0xA000 = 0xE000 and covers the 8 KB up to 0x10000, the end of sector 3.
    FLASH_BLANK_PARA B = {&Left, &Value, kSector + 40 * 1024, 8 * 1024, 0xFF};
    ASSERT_EQ(H.Call(FLASH_FUNC_BLANK_CHECK, &B), 0) << Joined(Errors());
    EXPECT_EQ(Left, 0u);
    ASSERT_EQ(Finish(), 0) << Joined(Errors());
    // Compared after the wait and the restore, when double-buffer mode has no write outstanding.
    EXPECT_EQ(H.Peek(kSector, 3 * kSector), Data);
    /* a chip erase */
    H.Ctx.Kind = FLASH_KIND_ERASE;
    ASSERT_EQ(H.Ops->pfEraseChip(&H.Ctx), 0) << Joined(Errors());
    ASSERT_EQ(Finish(), 0) << Joined(Errors());
    EXPECT_EQ(H.Peek(0, 0x40000), Bytes(0x40000, 0xFF));
    EXPECT_TRUE(Errors().empty()) << Joined(Errors());
    // The chip erase follows a restore and so has to prepare again: two preparations, two calls of
    // each entry. The counts begin anew with each start, or the second type would see four.
    EXPECT_EQ(H.EntryCalls(19), 2u);
    EXPECT_EQ(H.EntryCalls(20), 2u);
    H.Destroy();
  }
}

// A single zero byte at offset 0x10 stops the check over 0x100 bytes, and 0x100 - 0x10 = 0xF0 is
// reported: the bytes left from the first one that is not blank. The call itself still succeeds,
// so a caller has to look at the count.
TEST_F(InternType, ABlankCheckReportsWhereTheFlashStopsBeingBlank) {
  for (uint32_t Type : {1u, 2u}) {
    SCOPED_TRACE(Type);
    H.Start();
    ASSERT_EQ(LoadNormal(Type), 0);
    H.Ctx.Kind = FLASH_KIND_ERASE;
    H.Ctx.EraseOnly = 1;
    ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 1), 0) << Joined(Errors());
    Bytes Data(kSector, 0xFF);
    Data[0x10] = 0x00;
    int Status = 0;
    H.Ctx.Kind = FLASH_KIND_PROGRAM;
    ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 1, 1, Data.data(), &Status), 0) << Joined(Errors());
    // Both start at values that differ from the expected result, so the check cannot pass on
    // untouched variables.
    uint32_t Left = 0, Value = 1;
    FLASH_BLANK_PARA B = {&Left, &Value, kSector, 0x100, 0xFF};
    H.Ctx.Kind = FLASH_KIND_ERASE;
    ASSERT_EQ(H.Call(FLASH_FUNC_BLANK_CHECK, &B), 0) << Joined(Errors());
    EXPECT_EQ(Left, 0xF0u);
    ASSERT_EQ(Finish(), 0);
    H.Destroy();
  }
}

// The layout and the algorithm data come from the description inside the RAM code, not from the
// loader entry. The same instance then erases and programs the data flash to show that they are
// usable.
TEST_F(InternType, TypesThreeAndFourTakeTheDeviceDescription) {
  H.UseDevice("SIM-DUAL");
  for (uint32_t Type : {3u, 4u}) {
    SCOPED_TRACE(Type);
    H.Start();
    H.Poke(kData, Pattern(0x8000, 0x31));
    ASSERT_EQ(H.Lookup("SIM-DUAL", 1, "Default"), 0);
    // Lookup fills in a type, and this replaces it; the loader's image is then used with the
    // description.
    H.Para.AlgoType = Type;
    ASSERT_EQ(H.Create(), 0);
    EXPECT_EQ(Inst()->AlgoInfo.ExtraRAM, 256u);  /* raised for the description */
    FLASH_FLASH_INFO Info;
    memset(&Info, 0, sizeof(Info));
    ASSERT_EQ(H.Call(FLASH_FUNC_FLASH_INFO, &Info), 0) << Joined(Errors());
    // 16 sectors of 0x800 bytes are the 0x8000 bytes filled above; the next entry has a zero count
    // and ends the list.
    EXPECT_EQ(Info.aRegions[0], (FLASH_SECTOR_REGION{16, 0x800, 0}));
    EXPECT_EQ(Info.aRegions[1].NumSectors, 0u);
    // The caller gets the instance's own description, which stays valid only as long as the
    // instance.
    ASSERT_EQ(Info.pAlgoInfo, &Inst()->AlgoInfo);
    EXPECT_EQ(Info.pAlgoInfo->PageSizeShift, 3u);
    EXPECT_EQ(Info.pAlgoInfo->Flags, FLASH_ALGO_FLAG_SECTOR_ERASE | FLASH_ALGO_FLAG_CHIP_ERASE |
                                         FLASH_ALGO_FLAG_MULTI_ERASE);
    /* prepared: a larger hint only recalculates the RAM usage */
    Handled().Log.clear();
    ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 4096, nullptr), 0);
    // Taken between two Prepare calls with no restore in between, so the second call meets an
    // instance that is already prepared.
    const uint32_t Small = Inst()->RAMUsage;
    ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 0x100000, nullptr), 0);
    const uint32_t Large = Inst()->RAMUsage;
    EXPECT_GT(Large, Small);
    EXPECT_TRUE(HasText(Handled().Log, "RAM usage changed from " + std::to_string(Small) + " to " +
                                           std::to_string(Large) + " Bytes"))
        << Joined(Handled().Log);
    // Without this range, a restore would leave the part of the work RAM added by the larger hint
    // overwritten.
    bool Preserved = false;  /* the enlarged area is preserved too */
    for (const Call& c : H.T.Calls("WA_AddRange")) {
      Preserved = Preserved || (c.Arg(0) == 0x20000000u && c.Arg(1) == Large);
    }
    EXPECT_TRUE(Preserved);
    /* erase three sectors in one command, program them */
    H.T.Sim.MarkTrace();
    H.Ctx.Kind = FLASH_KIND_ERASE;
    H.Ctx.EraseOnly = 1;
    // Sectors 2 to 4 lie at offsets 0x1000 to 0x27FF, 0x1800 bytes in all.
    ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 2, 3), 0) << Joined(Errors());
    Bytes Data = Pattern(3 * 0x800, 41);
    int Status = 0;
    H.Ctx.Kind = FLASH_KIND_PROGRAM;
    ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 2, 3, Data.data(), &Status), 0) << Joined(Errors());
    ASSERT_EQ(Finish(), 0) << Joined(Errors());
    EXPECT_EQ(H.Peek(kData + 0x1000, 0x1800), Data);
    const Bytes Old = Pattern(0x8000, 0x31);
    // The data before the erased range and the sector directly after it, at 0x2800, keep their old
    // pattern; a wrong start or count would show here.
    EXPECT_EQ(H.Peek(kData, 0x1000), Bytes(Old.begin(), Old.begin() + 0x1000));
    EXPECT_EQ(H.Peek(kData + 0x2800, 0x800), Bytes(Old.begin() + 0x2800, Old.begin() + 0x3000));
    EXPECT_EQ(H.Peek(0, 0x100), Bytes(0x100, 0xFF)) << "the code flash was not to change";
    H.Destroy();
  }
}

// A description with nine ranges is cut to the first eight and still accepted, while one without
// ranges is refused.
TEST_F(InternType, TheDescriptionsRangeCountIsBounded) {
  H.UseDevice("SIM-DUAL");
  for (const char* sImage : {"ramcode_desc9.bin", "ramcode_desc0.bin"}) {
    SCOPED_TRACE(sImage);
    // Changed before the start, so the loader entry of this round already names the other image.
    H.LoaderConf("SIM-DUAL", 1, "Default")["ramcode"] = std::string("@target/") + sImage;
    H.Start();
    ASSERT_EQ(H.Load("SIM-DUAL", 1, "Default"), 0);
    FLASH_FLASH_INFO Info;
    memset(&Info, 0, sizeof(Info));
    int r = H.Call(FLASH_FUNC_FLASH_INFO, &Info);
    if (std::string(sImage) == "ramcode_desc9.bin") {
      ASSERT_EQ(r, 0) << Joined(Errors());
      for (uint32_t i = 0; i < 8; ++i) {  /* the first eight of nine */
        EXPECT_EQ(Info.aRegions[i], (FLASH_SECTOR_REGION{1, 0x800, 0x800 * i})) << i;
      }
      // Entry 8 stays empty as the terminator, so loops over the instance's table end even when
      // all eight ranges are in use.
      EXPECT_EQ(Inst()->aRegions[8].NumSectors, 0u);
    } else {
      EXPECT_EQ(r, -1);
    }
    H.Ops->pfRestore(&H.Ctx);
    H.Destroy();
  }
}

/* A sector beyond the simulated flash, so that the RAM code answers -1. */
const FLASH_SECTOR_REGION kBeyond[] = {{8, 0x4000, 0}, {1, 0x20000, 0x20000}, {1, 0x400, 0x40000}, {0, 0, 0}};

// Each case runs once per type with a harness of its own, so an injected fault cannot reach the
// next case. Setup edits the controller before the start, and Run performs the one operation that
// has to fail.
TEST_F(InternType, FailedStatusesGiveTheirTexts) {
  struct CASE {
    const char* sName;
    std::function<void(AlgoHarness&)> Setup;  /* before the start */
    std::function<int(AlgoHarness&)>  Run;
    const char* sText;
  } aCase[] = {
      {"locked sector", [](AlgoHarness& h) { h.FlashCtrl()["locked_sectors"] = {2}; },
       [](AlgoHarness& h) { h.Ctx.Kind = FLASH_KIND_ERASE; return h.Ops->pfEraseSectors(&h.Ctx, 2, 1); },
       "Failed to erase sectors 2 @ address 0x00008000 (sector is locked)"},
      {"erase error", [](AlgoHarness& h) { h.FlashCtrl()["erase_error_at"] = {"0x8100"}; },
       [](AlgoHarness& h) { h.Ctx.Kind = FLASH_KIND_ERASE; return h.Ops->pfEraseSectors(&h.Ctx, 2, 1); },
       "Failed to erase sectors 2 @ address 0x00008000 (erase error)"},
      {"program error", [](AlgoHarness& h) { h.FlashCtrl()["program_error_at"] = {"0x4010"}; },
       [](AlgoHarness& h) {
         Bytes v = Pattern(kSector);
         int s = 0;
         h.Ctx.Kind = FLASH_KIND_PROGRAM;
         return h.Ops->pfProgram(&h.Ctx, 1, 1, v.data(), &s);
       },
       "Programming failed @ address 0x00004010 (program error)"},
      {"1 over 0", [](AlgoHarness&) {},
       [](AlgoHarness& h) {
         Bytes v(kSector, 0xF0);
         // The sector is blanked first so that the word at 0x4020 is the only place where 0xF0
         // cannot be programmed, which fixes the address in the message.
         h.Poke(kSector, Bytes(kSector, 0xFF));
         h.Poke(kSector + 0x20, Bytes(4, 0x0F));  /* the word at 0x4020 has bits 4..7 at 0 */
         int s = 0;
         h.Ctx.Kind = FLASH_KIND_PROGRAM;
         return h.Ops->pfProgram(&h.Ctx, 1, 1, v.data(), &s);
       },
       "Programming failed @ address 0x00004020 (program 1 over 0)"},
  };
  for (uint32_t Type : {1u, 2u}) {
    for (const CASE& c : aCase) {
      SCOPED_TRACE(std::string(c.sName) + " type " + std::to_string(Type));
      AlgoHarness h;
      c.Setup(h);
      h.Start();
      ASSERT_EQ(h.Lookup("SIM-CM4F", 0, "Normal"), 0);
      h.Para.AlgoType = Type;
      ASSERT_EQ(h.Create(), 0);
      int r = c.Run(h);
      // Double-buffer mode may not have noticed the fault when Run returns; the wait collects it,
      // and so the text is checked only afterwards.
      h.Call(FLASH_FUNC_WAIT, nullptr);
      h.Ops->pfRestore(&h.Ctx);
      EXPECT_TRUE(HasText(Errors(), c.sText)) << Joined(Errors());
      EXPECT_TRUE(Type == 2 || r == -1);  /* double-buffer mode reports at the wait */
    }
  }
}

// The sector programmed has index 9: eight of 16 KB and one of 128 KB come before it, so it starts
// at 0x40000, directly behind the simulated flash. The text names the algorithm and gives the RAM
// code's own wording if slot 0 exists, or else just the error number.
TEST_F(InternType, ANegativeStatusNamesTheAlgorithm) {
  const char* const kAddr = "Programming failed @ address 0x00040000 ";
  struct CASE {
    const char* sName;
    bool        ErrorText;  /* ALGO_API slot 0 */
    bool        Copy;       /* a description the library did not hand out: no algorithm number */
    const char* sWhy;
  } aCase[] = {
      {"slot 0", true, false, "(Algo7: Simulated flash error 1 @ 0x00040000)"},
      {"without slot 0", false, false, "(Algo7: Unspecified error #1)"},
      {"unknown algorithm", true, true, "(Unknown algo: Simulated flash error 1 @ 0x00040000)"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    Normal()["api"]["error_text"] = c.ErrorText;
    H.Start();
    ASSERT_EQ(H.Lookup("SIM-CM4F", 0, "Normal"), 0);
    H.Para.paRegions = kBeyond;
    // Equal in content but at another address, so it cannot be matched to an entry of the library.
    // It is declared outside the condition because the instance uses it until Destroy.
    ALGO_INFO Copy = *H.Para.pAlgoInfo;
    if (c.Copy) {
      H.Para.pAlgoInfo = &Copy;
    }
    ASSERT_EQ(H.Create(), 0);
    Bytes v = Pattern(0x400);
    int s = 0;
    H.Ctx.Kind = FLASH_KIND_PROGRAM;
    EXPECT_EQ(H.Ops->pfProgram(&H.Ctx, 9, 1, v.data(), &s), -1);
    // The whole list is compared: one failure gives exactly one message.
    EXPECT_EQ(Errors(), std::vector<std::string>{std::string(kAddr) + c.sWhy});
    H.Ops->pfRestore(&H.Ctx);
    H.Destroy();
  }
}

TEST_F(InternType, ARangeIsCutIntoEqualPiecesOfTheBuffer) {
  H.Start();
  // The hint is 0 while the instance is created and is raised afterwards; the buffer size checked
  // below shows that the value at the first preparation counts.
  Handled().Target.BufferHint = 0;
  ASSERT_EQ(LoadNormal(1), 0);
  Handled().Target.BufferHint = 32 * 1024;
  H.Ctx.Kind = FLASH_KIND_ERASE;
  H.Ctx.EraseOnly = 1;
  // Erases sector 8, the 128 KB at 0x20000 that the block below goes into, and prepares the
  // instance on the way.
  ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 8, 1), 0) << Joined(Errors());
  ASSERT_EQ(Inst()->BufferSize, 32 * 1024u);
  // Placed after the erase, so that DataWrites sees the pieces of the program operation alone.
  H.T.Sim.MarkTrace();
  Bytes Data = Pattern(100 * 1024, 9);
  FLASH_BLOCK Block = {Data.data(), 0x20000, 100 * 1024, nullptr};
  H.Ctx.Kind = FLASH_KIND_PROGRAM;
  ASSERT_EQ(H.Ops->pfProgramBlock(&H.Ctx, &Block), 0) << Joined(Errors());
  // 100 KB do not fit into 32 KB buffers three times, so four pieces are needed, and 102400 / 4 =
  // 25600 each. Equal pieces avoid a short one at the end.
  EXPECT_EQ(DataWrites(), std::vector<uint32_t>(4, 25600));
  ASSERT_EQ(Finish(), 0);
  EXPECT_EQ(H.Peek(0x20000, 100 * 1024), Data);

  struct CASE {
    // Limit is the most that one piece may hold, and Shift gives the page size as a power of two.
    // For 33 KB with 1 KB pages, two pieces of 16.5 KB are rounded down to 16 KB; for 100 bytes
    // with 16-byte pages, four pieces of 25 become 16. What fits into one piece is not rounded: 10
    // stays 10.
    uint32_t Remaining, Limit, Shift, Piece;
  } aCase[] = {{100 * 1024, 32 * 1024, 2, 25600}, {128 * 1024, 32 * 1024, 2, 32 * 1024}, {10, 32 * 1024, 2, 10},
               {33 * 1024, 32 * 1024, 10, 16 * 1024}, {100, 32, 4, 16}, {35, 32, 4, 16}};
  for (const CASE& c : aCase) {
    EXPECT_EQ(FLASH_INTERN_PieceSize(c.Remaining, c.Limit, c.Shift), c.Piece) << c.Remaining << " " << c.Limit;
  }
  EXPECT_EQ(FLASH_INTERN_PieceLimit(32 * 1024, 2, 400000, 1), 1024u);   /* a slow target with data */
  // The same slow clock without data to transfer keeps the full buffer.
  EXPECT_EQ(FLASH_INTERN_PieceLimit(32 * 1024, 2, 400000, 0), 32 * 1024u);
  // A 16 MB buffer on a fast target is still held to 1 MB per piece.
  EXPECT_EQ(FLASH_INTERN_PieceLimit(0x1000000, 2, 64000000, 1), 0x100000u);
}

// The two flag values differ in the bit 0x20. With it, three sectors go out as one command;
// without it, as three commands of one sector each.
TEST_F(InternType, EraseCommandsCoverOneOrSeveralSectors) {
  struct CASE {
    const char* sFlags;
    uint32_t    Commands;
    uint32_t    FirstLength;
  } aCase[] = {{"0x0038", 1, 3}, {"0x0018", 3, 1}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sFlags);
    Normal()["algo"]["flags"] = c.sFlags;
    H.Start();
    ASSERT_EQ(LoadNormal(1), 0);
    H.Ctx.Kind = FLASH_KIND_ERASE;
    H.Ctx.EraseOnly = 1;
    // Prepares ahead of the trace mark, so that the register writes of the preparation are not
    // mixed with those of the erase commands.
    ASSERT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), 0);
    H.T.Sim.MarkTrace();
    ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 3), 0) << Joined(Errors());
    auto w = H.T.RegWrites();
    // The program counter value that starts an erase command, 6 bytes into the RAM code. It
    // depends on the layout of the image's entry code.
    const uint32_t Entry = Inst()->RC.RAMAddr + 6;
    std::vector<uint32_t> Lengths;  /* R0 of each erase command */
    uint32_t R0 = 0;
    for (auto& x : w) {
      // Walks the writes in order and keeps the latest R0; a write of the erase entry to register
      // 15, the program counter, then records it. This relies on R0 being written before the
      // program counter.
      R0 = x.first == 0 ? x.second : R0;
      if (x.first == 15 && x.second == Entry) {
        Lengths.push_back(R0);
      }
    }
    EXPECT_EQ(Lengths.size(), c.Commands);
    // Keeps an empty list from being indexed; the count check before it does not end the test.
    EXPECT_EQ(Lengths.empty() ? 0 : Lengths[0], c.FirstLength);
    ASSERT_EQ(H.Ops->pfRestore(&H.Ctx), 0);
    EXPECT_EQ(H.Peek(kSector, 3 * kSector), Bytes(3 * kSector, 0xFF));
    H.Destroy();
  }
  struct TIMEOUT {
    // The values fit 2500 ms per sector at 64 MHz and 7500 ms at 400 kHz, with a floor of 10000
    // ms: 5 x 2500 = 12500 and 3 x 7500 = 22500, while 3 x 2500 = 7500 is raised to 10000.
    uint32_t NumSectors, Clock, Ms;
  } aTimeout[] = {{3, 64000000, 10000}, {5, 64000000, 12500}, {3, 400000, 22500}, {1, 400000, 10000}};
  for (const TIMEOUT& t : aTimeout) {
    EXPECT_EQ(FLASH_INTERN_EraseTimeout(t.NumSectors, t.Clock), t.Ms) << t.NumSectors << " " << t.Clock;
  }
}

TEST_F(InternType, TheSingleBufferItemListIsReadOnlyWhenTheTotalDiffers) {
  // The clean round has to come first, because the injected fault stays in the harness's
  // configuration.
  for (bool Corrupt : {false, true}) {
    SCOPED_TRACE(Corrupt);
    if (Corrupt) {
      H.FlashCtrl()["corrupt_at"] = {"0x6001"};
    }
    H.Start();
    ASSERT_EQ(LoadNormal(1), 0);
    H.Ctx.Kind = FLASH_KIND_ERASE;
    H.Ctx.EraseOnly = 1;
    ASSERT_EQ(H.Ops->pfEraseSectors(&H.Ctx, 1, 1), 0);
    Bytes Data = Pattern(kSector, 5);
    int Status = 0;
    H.Ctx.Kind = FLASH_KIND_PROGRAM;
    ASSERT_EQ(H.Ops->pfProgram(&H.Ctx, 1, 1, Data.data(), &Status), 0) << Joined(Errors());
    // Four items of 0x1000 bytes cover the one sector programmed at 0x4000. The corrupted byte at
    // 0x6001 falls into 0x6000 to 0x6FFF, which is item 2.
    const uint32_t n = 4, s = 0x1000;
    std::vector<FLASH_CRC_ITEM> aT(n), aH(n);
    FLASH_CRC_PARA Crc = {aT.data(), aH.data(), Data.data(), kSector, FLASH_CRC_SIZE_ITEMS | s, n, CRC_POLY_CRC32};
    H.Ctx.Kind = FLASH_KIND_VERIFY;
    H.T.Sim.MarkTrace();
    // Returns 0 in the corrupted round as well: a mismatch is no failure of the call and shows
    // only in the items.
    ASSERT_EQ(H.Call(FLASH_FUNC_CRC, &Crc), 0) << Joined(Errors());
    const uint32_t Buffer = Inst()->RC.RAMAddr + Inst()->RC.BufferAreaOff;
    auto v = H.T.Addrs("ReadMemEx", 4 * n);
    // A read of 4 x n = 16 bytes at the buffer's start is the fetch of the item list. Matching
    // data saves that transfer.
    EXPECT_EQ(std::count(v.begin(), v.end(), Buffer), Corrupt ? 1 : 0);
    for (uint32_t i = 0; i < n; ++i) {
      // Only item 2 differs; item 3 behind it matches again, so the faulty place can be narrowed
      // down to one item.
      EXPECT_EQ(aT[i].CRC != aH[i].CRC, Corrupt && i == 2) << i;
    }
    ASSERT_EQ(Finish(), 0);
    H.Destroy();
  }
}

TEST_F(InternType, AdditionalMemoryIsAtMost2048Bytes) {
  for (uint32_t Size : {2048u, 2049u}) {
    SCOPED_TRACE(Size);
    H.Start();
    ASSERT_EQ(LoadNormal(1), 0);
    // Set after the creation, as the preparation is what reads and checks it.
    Handled().Target.AddMemAddr = 0x2000F000;
    Handled().Target.AddMemSize = Size;
    // 2048 bytes are still accepted and logged as preserved; one byte more fails the preparation
    // with a single error, and no restore is called for that round.
    int r = H.Ops->pfPrepare(&H.Ctx, 0, nullptr);
    if (Size == 2048) {
      EXPECT_EQ(r, 0) << Joined(Errors());
      EXPECT_TRUE(HasText(Handled().Log, "Preserving additional used target memory"));
      EXPECT_EQ(H.Ops->pfRestore(&H.Ctx), 0);
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(Errors(), std::vector<std::string>{"RAM area configured for this target is too small."});
    }
    H.Destroy();
  }
}

}  // namespace
