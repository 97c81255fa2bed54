/* The sector geometry of the open project's chip: sector counts, the
 * flash size, the sector ranges, the sectors an image touches, and
 * geometries no chip has (shifts of 32 from a file, a sector larger than
 * the chip, a chip of 2^63 bytes), which must neither wrap nor loop. */
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "SPI_TestSupport.h"

namespace {

// Checks how a chip's page count, page shift and sector shift become sector counts, addresses and
// memory ranges. SetUp creates a project, and SetGeometry stores the three numbers in it; the
// SPI_Get and SPI_Build queries take the geometry from the open project, so it has to be set
// before they are called. Areas returned by SPI_BuildSectorMemArea belong to the caller and are
// deleted in the case. Ranges turns such an area into text, so that a whole layout is compared in
// one step. The power-of-two helpers at the end need no project.
struct SpiGeometry : public SpiTest {
  void SetUp() override {
    SpiTest::SetUp();
    ASSERT_EQ(PROJ_Create(nullptr), 0);
  }
  // Reads the parameters, changes three fields and writes them back, so the other flash settings
  // of the project stay as they were.
  void SetGeometry(uint32_t NumPages, uint32_t PageShift, uint32_t SectorShift) {
    std::unique_ptr<SPI_FLASH_PARAMS> p(new SPI_FLASH_PARAMS());
    PROJ_GetFlashParams(p.get());
    p->NumPages = NumPages;
    p->PageSizeShift = PageShift;
    p->SectorSizeShift = SectorShift;
    PROJ_SetFlashParams(p.get());
  }
  /* The ranges of an address-only image as "start+length" texts. */
  static std::string Ranges(MEMAREA* pArea) {
    std::string s;
    for (int i = 0; i < MEMAREA_GetNumRanges(pArea); ++i) {
      uint64_t a = 0, n = 0;
      MEMAREA_GetRange(pArea, i, &a, &n);
      char ac[64];
      // A comma goes before every range but the first, giving for example
      // "0x0+0x10000,0x30000+0x20000". The longest entry, with two 16-digit numbers, takes 38
      // characters and fits the buffer.
      snprintf(ac, sizeof(ac), "%s0x%llX+0x%llX", s.empty() ? "" : ",", (unsigned long long)a, (unsigned long long)n);
      s += ac;
    }
    return s;
  }
};

TEST_F(SpiGeometry, SectorsSizeAndRangesOfAGeometry) {
  // The size is NumPages << PageShift and the count is that size >> SectorShift: 0x10000 << 8 =
  // 0x1000000, and >> 16 gives 256. If no whole sector fits, the size is reported as 0 too: one
  // page of 256 bytes with 64 KiB sectors gives 0 and 0. The last two rows need 64-bit arithmetic,
  // and the final one has so many one-byte sectors that walking through them singly would not end
  // in useful time.
  struct CASE {
    uint32_t    NumPages, PageShift, SectorShift;
    uint64_t    NumSectors, FlashSize;
    const char* sRanges;
  } const aCase[] = {
      {0x10000, 8, 16, 256, 0x1000000, "0x0+0x1000000"},     /* 16 MiB of 64 KiB sectors */
      {0x10000, 8, 12, 4096, 0x1000000, "0x0+0x1000000"},
      {0x400, 8, 8, 0x400, 0x40000, "0x0+0x40000"},          /* a sector per page */
      {1, 8, 16, 0, 0, ""},                                  /* a sector larger than the chip */
      {0x300, 8, 16, 3, 0x30000, "0x0+0x30000"},             /* the rest beyond the last whole sector */
      {0x10000, 32, 16, 0, 0, ""},                           /* shifts of 32: no geometry */
      {0x10000, 8, 32, 0, 0, ""},
      {0, 8, 16, 0, 0, ""},
      {0xFFFFFFFFu, 31, 31, 0xFFFFFFFFu, 0x7FFFFFFF80000000ull, "0x0+0x7FFFFFFF80000000"},
      {0xFFFFFFFFu, 31, 0, 0x7FFFFFFF80000000ull, 0x7FFFFFFF80000000ull, "0x0+0x7FFFFFFF80000000"},
  };
  for (const CASE& c : aCase) {
    SetGeometry(c.NumPages, c.PageShift, c.SectorShift);
    SCOPED_TRACE(testing::Message() << c.NumPages << "/" << c.PageShift << "/" << c.SectorShift);
    EXPECT_EQ(SPI_GetNumSectors(), c.NumSectors);
    EXPECT_EQ(SPI_GetFlashSize(), c.FlashSize);
    // Preset to a value no row expects, so a count that was never written is noticed; Start and
    // Length below are preset for the same reason.
    uint64_t Taken = 99;
    // Passing nullptr for the image selects the whole chip. An area comes back even when there are
    // no sectors; it is then empty and must still be deleted.
    MEMAREA* pAll = SPI_BuildSectorMemArea(nullptr, &Taken);
    ASSERT_NE(pAll, nullptr);
    EXPECT_EQ(Ranges(pAll), c.sRanges);
    EXPECT_EQ(Taken, c.NumSectors);
    MEMAREA_Delete(pAll);
    // Equal sectors side by side form a single range, so the number of ranges is 1 for a usable
    // geometry and 0 otherwise.
    EXPECT_EQ(SPI_GetNumSectorRanges(), c.sRanges[0] != 0 ? 1 : 0);
    uint64_t Start = 9, Length = 9;
    // On failure the outputs are set to 0 as well, which is why the two checks below also hold for
    // the rows without a range.
    EXPECT_EQ(SPI_GetSectorRange(0, &Start, &Length), c.sRanges[0] != 0 ? 0 : -1);
    EXPECT_EQ(Start, 0u);
    EXPECT_EQ(Length, c.FlashSize);
  }
}

TEST_F(SpiGeometry, SectorInfoInsideAndBeyondTheChip) {
  SetGeometry(0x10000, 8, 16);
  uint64_t Addr = 1, Size = 1;
  // The start address is both returned and stored: sector 3 of 64 KiB begins at 3 << 16 = 0x30000.
  // Either output pointer may be null.
  EXPECT_EQ(SPI_GetSectorInfo(3, &Addr, &Size), 0x30000u);
  EXPECT_EQ(Addr, 0x30000u);
  EXPECT_EQ(Size, 0x10000u);
  EXPECT_EQ(SPI_GetSectorInfo(255, nullptr, &Size), 0xFF0000u);
  // Index 256 is the first one past the end. The returned 0 is also the address of sector 0, so
  // the size of 0 is what tells a caller that the sector does not exist.
  EXPECT_EQ(SPI_GetSectorInfo(256, &Addr, &Size), 0u);
  EXPECT_EQ(Addr, 0u);
  EXPECT_EQ(Size, 0u);
  SetGeometry(0xFFFFFFFFu, 31, 0);  /* the last of 2^63 - 2^31 one-byte sectors */
  // The index is the sector count 0x7FFFFFFF80000000 less one. With one-byte sectors the address
  // equals the index, so any cut to 32 bits would show.
  EXPECT_EQ(SPI_GetSectorInfo(0x7FFFFFFF7FFFFFFFull, &Addr, &Size), 0x7FFFFFFF7FFFFFFFull);
  EXPECT_EQ(Size, 1u);
}

TEST_F(SpiGeometry, SectorsAnImageTouches) {
  SetGeometry(0x10000, 8, 16);
  // A sector counts once, however many ranges or bytes fall into it. In the fourth row the byte at
  // 0 takes sector 0 and 0x30000 to 0x4FFFF takes sectors 3 and 4: three sectors in two ranges,
  // because 1 and 2 lie between them.
  struct CASE {
    std::vector<std::pair<uint64_t, uint64_t>> aRange;  /* first, last */
    uint64_t                                   Taken;
    const char*                                sRanges;
  } const aCase[] = {
      {{{0x10000, 0x10000}}, 1, "0x10000+0x10000"},                   /* one byte: sector 1 alone */
      {{{0xFFFF, 0x10000}}, 2, "0x0+0x20000"},                        /* across a border: 0 and 1 */
      {{{0x100, 0x1FF}, {0x400, 0x4FF}}, 1, "0x0+0x10000"},           /* two ranges in one sector */
      {{{0x0, 0x0}, {0x30000, 0x4FFFF}}, 3, "0x0+0x10000,0x30000+0x20000"},
      {{{0xFFFFFF, 0x1000010}}, 1, "0xFF0000+0x10000"},               /* the part beyond the chip is left out */
      {{{0x2000000, 0x2000FFF}}, 0, ""},
      {{}, 0, ""},
  };
  for (const CASE& c : aCase) {
    MEMAREA* pImg = MEMAREA_Create();
    for (const auto& r : c.aRange) {
      // The table gives the last address inclusively while MEMAREA_AddFill takes a length, hence
      // the + 1: 0x10000 to 0x10000 is one byte.
      ASSERT_EQ(MEMAREA_AddFill(pImg, r.first, r.second - r.first + 1, 0x5A), 0);
    }
    uint64_t Taken = 99;
    MEMAREA* pArea = SPI_BuildSectorMemArea(pImg, &Taken);
    ASSERT_NE(pArea, nullptr);
    EXPECT_EQ(Ranges(pArea), c.sRanges);
    EXPECT_EQ(Taken, c.Taken);
    uint64_t NumAffected = 0;
    // Asks sector by sector and must reach the same total as the built area. The loop runs one
    // index past the last sector, 255, so the image that ends at 0x1000010 would be counted twice
    // if sector 256 were accepted.
    for (uint64_t i = 0; i < 257; ++i) {
      NumAffected += (uint64_t)SPI_IsSectorAffected(i, pImg);
    }
    EXPECT_EQ(NumAffected, c.Taken) << c.sRanges;
    MEMAREA_Delete(pArea);
    MEMAREA_Delete(pImg);
  }
  MEMAREA* pImg = MEMAREA_Create();
  MEMAREA_AddFill(pImg, 0x10000, 1, 0);
  EXPECT_EQ(SPI_IsSectorAffected(0, pImg), 0);
  EXPECT_EQ(SPI_IsSectorAffected(1, pImg), 1);
  EXPECT_EQ(SPI_IsSectorAffected(2, pImg), 0);
  // Here a null image touches nothing, whereas SPI_BuildSectorMemArea takes null to mean all
  // sectors.
  EXPECT_EQ(SPI_IsSectorAffected(1, nullptr), 0);
  MEMAREA_Delete(pImg);
}

TEST_F(SpiGeometry, ShiftsOf32FromAFileGiveNoSectors) {
  // The file asks for shifts of 32 and 33, and both arrive as 32. Shifting a 32-bit value that far
  // is undefined in C++, so the calculations have to refuse it before they shift.
  ASSERT_EQ(PROJ_Open(ProjectFile("shift32.parvi", "[FLASH]\r\n  NumPages = 0xFFFFFFFF\r\n  PageSizeShift = 0x20\r\n"
                                                   "  SectorSizeShift = 0x21\r\n")
                          .c_str()),
            0);
  std::unique_ptr<SPI_PROJ_DATA> p = Live();
  EXPECT_EQ(p->Flash.PageSizeShift, 32u);   /* the reader keeps what files rely on */
  EXPECT_EQ(p->Flash.SectorSizeShift, 32u); /* clamped to its range */
  EXPECT_EQ(SPI_GetNumSectors(), 0u);
  EXPECT_EQ(SPI_GetFlashSize(), 0u);
  EXPECT_EQ(SPI_GetNumSectorRanges(), 0);
  // The SPI_Calc functions work on the parameters passed in instead of the open project. They give
  // the same zeros and accept null for the parameters or the outputs.
  EXPECT_EQ(SPI_CalcNumSectors(&p->Flash), 0u);
  EXPECT_EQ(SPI_CalcSectorInfo(&p->Flash, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(SPI_CalcNumSectors(nullptr), 0u);
}

TEST_F(SpiGeometry, WithoutAnOpenProjectEveryQueryReportsZero) {
  // Clears the modified mark first, so the close has no unsaved change to deal with.
  PROJ_SetModified(0);
  ASSERT_EQ(PROJ_Close(), 0);
  // Emptied after the close, so the message looked for at the end must come from the queries.
  Gui.ClearBoxes();
  uint64_t Addr = 1, Size = 1, Taken = 1;
  EXPECT_EQ(SPI_GetNumSectors(), 0u);
  EXPECT_EQ(SPI_GetFlashSize(), 0u);
  EXPECT_EQ(SPI_GetSectorInfo(0, &Addr, &Size), 0u);
  EXPECT_EQ(Addr + Size, 0u);
  EXPECT_EQ(SPI_GetNumSectorRanges(), 0);
  MEMAREA* pArea = SPI_BuildSectorMemArea(nullptr, &Taken);
  ASSERT_NE(pArea, nullptr);
  EXPECT_EQ(MEMAREA_GetNumRanges(pArea), 0);
  EXPECT_EQ(Taken, 0u);
  MEMAREA_Delete(pArea);
  ASSERT_FALSE(BoxesWith("No project file opened.").empty());  /* each query says why */
}

TEST(SpiSizes, PowersOfTwoAndTheirShifts) {
  // A shift of 0 is a real result, for the value 1, so failure is reported as -2 and must not be
  // tested as zero. Zero itself is no power of two, and 2^63 with shift 63 is the largest value
  // that passes.
  struct CASE {
    uint64_t Value;
    int      IsPower, Shift;
  } const aCase[] = {
      {4096, 1, 12}, {0, 0, -2}, {3000, 0, -2}, {1, 1, 0}, {2, 1, 1}, {0x1000000, 1, 24},
      {0x8000000000000000ull, 1, 63}, {0xFFFFFFFFFFFFFFFFull, 0, -2}, {6, 0, -2},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(SPI_IsPowerOfTwo(c.Value), c.IsPower) << c.Value;
    EXPECT_EQ(SPI_SizeToShift(c.Value), c.Shift) << c.Value;
  }
}

}  // namespace
