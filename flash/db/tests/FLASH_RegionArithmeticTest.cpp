/* Sector-region arithmetic, core families, preserve lists, parameter kinds,
 * status texts and the shared operations of the flash-algorithm interface. */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FLASH.h"
#include "MEMAREA.h"

namespace {

// Feeds small hand-made tables and structures to the FLASH functions and compares the results with
// values worked out by hand. The region cases share one model: regions follow each other from a
// base address, an offset may open a gap, and a count of 0 or the eighth entry ends the table. The
// later cases cover lookups by core type, parameter kind, status and loader entry. Outputs are
// often preset to odd values, so that a call which should clear them, or leave them alone, can be
// told apart.
typedef std::vector<FLASH_SECTOR_REGION> Regions;

/* The regions in a heap block of exactly their size (with a zero region
 * behind fewer than 8), so a walk that reads one entry too far is caught by
 * the address sanitizer. */
std::unique_ptr<FLASH_SECTOR_REGION[]> Exact(const Regions& r) {
  // A table of three regions gets four entries, the last one zeroed by the "()" of the new
  // expression. A table of eight gets no end mark, so the walk must stop by its own count.
  size_t n = r.size() < FLASH_MAX_REGIONS ? r.size() + 1 : r.size();
  std::unique_ptr<FLASH_SECTOR_REGION[]> p(new FLASH_SECTOR_REGION[n]());
  for (size_t i = 0; i < r.size(); ++i) {
    p[i] = r[i];
  }
  return p;
}

// One lookup with its expected return value and outputs; a failing lookup expects 0 in both Addr
// and Size.
struct SectorCase {
  const char* sWhat;
  Regions     aRegion;
  uint32_t    Chips;
  uint32_t    Sector;
  int         Result;
  uint32_t    Addr;  /* from base 0x08000000 */
  uint32_t    Size;
};

// Fills all eight entries. The first seven add up to 0x1C00 and the last holds two sectors of
// 0x800, which makes nine sectors and 0x2C00 bytes.
const Regions kEight = {{1, 0x100, 0}, {1, 0x200, 0}, {1, 0x300, 0}, {1, 0x400, 0},
                        {1, 0x500, 0}, {1, 0x600, 0}, {1, 0x700, 0}, {2, 0x800, 0}};

// A region starts at the end of the previous one or at its own offset, whichever is higher. With
// two chips, four sectors of 0x1000 end at 0x8000 and the offset 0x8000 doubles to 0x10000, so
// sector 4 starts there. Chip counts of 0 and 5 are treated as 1, which puts the same sector at
// 0x8000.
TEST(FlashRegions, SectorInfoCases) {
  const uint32_t B = 0x08000000;
  const SectorCase aCase[] = {
      {"first count 0: no sectors", {{0, 0x1000, 0}, {4, 0x1000, 0}}, 1, 0, -1, 0, 0},
      {"first sector", {{8, 0x1000, 0}, {1, 0x10000, 0}}, 1, 0, 0, B, 0x1000},
      {"ninth sector is the second region", {{8, 0x1000, 0}, {1, 0x10000, 0}}, 1, 8, 0, B + 0x8000, 0x10000},
      {"beyond the table", {{8, 0x1000, 0}, {1, 0x10000, 0}}, 1, 9, -1, 0, 0},
      {"an offset moves a region forward", {{2, 0x1000, 0}, {1, 0x1000, 0x4000}}, 1, 2, 0, B + 0x4000, 0x1000},
      {"an offset never moves a region back", {{2, 0x1000, 0}, {1, 0x1000, 0x1000}}, 1, 2, 0, B + 0x2000, 0x1000},
      {"two chips double sizes and offsets", {{4, 0x1000, 0}, {1, 0x4000, 0x8000}}, 2, 4, 0, B + 0x10000, 0x8000},
      {"chips 0 counts as 1", {{4, 0x1000, 0}, {1, 0x4000, 0x8000}}, 0, 4, 0, B + 0x8000, 0x4000},
      {"chips 5 counts as 1", {{4, 0x1000, 0}, {1, 0x4000, 0x8000}}, 5, 4, 0, B + 0x8000, 0x4000},
      {"last sector of exactly 8 regions", kEight, 1, 8, 0, B + 0x1C00 + 0x800, 0x800},
      {"beyond exactly 8 regions", kEight, 1, 9, -1, 0, 0},
  };
  for (const SectorCase& c : aCase) {
    auto p = Exact(c.aRegion);
    // Neither value is a valid result, so a failing lookup that left its outputs untouched would
    // show.
    uint32_t Addr = 0xDEAD, Size = 0xBEEF;
    EXPECT_EQ(FLASH_GetSectorInfo(p.get(), B, c.Chips, c.Sector, &Addr, &Size), c.Result) << c.sWhat;
    EXPECT_EQ(Addr, c.Addr) << c.sWhat;
    EXPECT_EQ(Size, c.Size) << c.sWhat;
  }
}

// The size with gaps is where the last region ends: one sector of 0x1000 behind an offset of
// 0x2000 gives 0x3000, against 0x1000 without gaps. Two chips double the 0x18000 bytes of the
// fourth table, while the count stays at nine.
TEST(FlashRegions, CountsAndSizes) {
  struct Case {
    const char* sWhat;
    Regions     aRegion;
    uint32_t    Chips;
    uint32_t    NumSectors, Size, SizeWithGaps;
  } const aCase[] = {
      {"first count 0", {{0, 0x1000, 0}, {4, 0x1000, 0}}, 1, 0, 0, 0},
      {"one region behind a gap", {{1, 0x1000, 0x2000}}, 1, 1, 0x1000, 0x3000},
      {"exactly 8 regions", kEight, 1, 9, 0x2C00, 0x2C00},
      {"two chips", {{8, 0x1000, 0}, {1, 0x10000, 0}}, 2, 9, 0x30000, 0x30000},
      {"chips 0", {{8, 0x1000, 0}, {1, 0x10000, 0}}, 0, 9, 0x18000, 0x18000},
  };
  for (const Case& c : aCase) {
    auto p = Exact(c.aRegion);
    EXPECT_EQ(FLASH_GetNumSectors(p.get()), c.NumSectors) << c.sWhat;
    EXPECT_EQ(FLASH_GetRegionsSize(p.get(), c.Chips, 0), c.Size) << c.sWhat;
    EXPECT_EQ(FLASH_GetRegionsSize(p.get(), c.Chips, 1), c.SizeWithGaps) << c.sWhat;
  }
  EXPECT_EQ(FLASH_GetNumSectors(nullptr), 0u);
  EXPECT_EQ(FLASH_GetRegionsSize(nullptr, 1, 1), 0u);
}

// The two small sectors end at 0x2000 and the large one covers 0x4000 to 0xBFFF, so the addresses
// sit on both sides of each edge. An address in the gap belongs to no sector, just like one below
// the base or past the end.
TEST(FlashRegions, FindSector) {
  const FLASH_SECTOR_REGION a[] = {{2, 0x1000, 0}, {1, 0x8000, 0x4000}, {0, 0, 0}};
  struct Case {
    uint32_t Addr;
    int      Result, Index;
    uint32_t Start;
  } const aCase[] = {
      {0x08000000, 0, 0, 0x08000000}, {0x08001FFF, 0, 1, 0x08001000}, {0x08002000, -1, -9, 0},  /* the gap */
      {0x08004000, 0, 2, 0x08004000}, {0x0800BFFF, 0, 2, 0x08004000}, {0x0800C000, -1, -9, 0},
      {0x07FFFFFF, -1, -9, 0},
  };
  for (const Case& c : aCase) {
    // Presets that must survive a miss: unlike FLASH_GetSectorInfo, this search leaves its outputs
    // alone when it fails.
    int Index = -9;
    uint32_t Start = 0;
    EXPECT_EQ(FLASH_FindSector(a, 0x08000000, 1, &Index, &Start, c.Addr), c.Result) << std::hex << c.Addr;
    EXPECT_EQ(Index, c.Index) << std::hex << c.Addr;
    EXPECT_EQ(Start, c.Start) << std::hex << c.Addr;
  }
}

// Flattens the linked ranges into pairs of address and length, so that a whole image can be
// compared at once.
std::vector<std::pair<uint64_t, uint64_t>> RangesOf(MEMAREA* pImg) {
  std::vector<std::pair<uint64_t, uint64_t>> v;
  for (MEMAREA_RANGE* r = pImg->pFirst; r != nullptr; r = r->pNext) {
    v.push_back({r->Addr, r->NumBytes});
    EXPECT_EQ(r->pData, nullptr);  /* address-only */
  }
  return v;
}

TEST(FlashRegions, SectorsIntoAMemoryImage) {
  const FLASH_SECTOR_REGION a[] = {{8, 0x1000, 0}, {4, 0x2000, 0x10000}, {0, 0, 0}};
  MEMAREA* pImg = MEMAREA_Create();
  EXPECT_EQ(FLASH_AddSectorsToMemArea(a, 0x100000, 1, pImg, nullptr, 0), 12);
  // Adjoining sectors merge and the gap splits them: 8 * 0x1000 from 0x100000, then 4 * 0x2000
  // from 0x110000. The call itself still counts twelve sectors.
  EXPECT_EQ(RangesOf(pImg), (std::vector<std::pair<uint64_t, uint64_t>>{{0x100000, 0x8000}, {0x110000, 0x8000}}));
  MEMAREA_Delete(pImg);

  pImg = MEMAREA_Create();
  const uint8_t abSel[2] = {0x01, 0x02};  /* sector 0, and sector 9 by bit 1 of byte 1 */
  // The last argument counts bits, not bytes. Sector 8 is the first of the second region, so
  // sector 9 starts at 0x110000 + 0x2000.
  EXPECT_EQ(FLASH_AddSectorsToMemArea(a, 0x100000, 1, pImg, abSel, 16), 2);
  EXPECT_EQ(RangesOf(pImg), (std::vector<std::pair<uint64_t, uint64_t>>{{0x100000, 0x1000}, {0x112000, 0x2000}}));
  MEMAREA_Delete(pImg);

  pImg = MEMAREA_Create();
  EXPECT_EQ(FLASH_AddSectorsToMemArea(a, 0x100000, 1, pImg, abSel, 9), 1);  /* sector 9 lies beyond 9 bits */
  MEMAREA_Delete(pImg);
  EXPECT_EQ(FLASH_AddSectorsToMemArea(a, 0, 1, nullptr, nullptr, 0), -1);
  EXPECT_EQ(FLASH_AddSectorsToMemArea(nullptr, 0, 1, pImg, nullptr, 0), -1);
}

TEST(FlashCores, FamiliesOfEveryCoreType) {
  uint32_t aFamily[256] = {};  /* core type -> family; every other type is 0 */
  // Pairs of core type and family. Several types share a family, for example 1, 3, 6 and 14 in
  // family 1; the loop below also checks that the types not listed give 0.
  const uint32_t aMap[][2] = {{1, 1},  {3, 1},  {6, 1},  {14, 1}, {8, 6},  {15, 6},  {11, 8},
                              {12, 5}, {13, 3}, {16, 4}, {17, 7}, {19, 9}, {20, 11}, {21, 10}};
  for (const auto& m : aMap) {
    aFamily[m[0]] = m[1];
  }
  for (uint32_t t = 0; t < 256; ++t) {
    EXPECT_EQ(FLASH_GetCoreFamily(t), aFamily[t]) << "core type " << t;
  }
  EXPECT_EQ(FLASH_GetCoreFamily(0x1FF), 0u);
}

// The top byte of the core ID is the core type that picks the list. For type 0x0E the next byte
// matters too: 0x0E02 has 29 registers, 0x0E01 only 19.
TEST(FlashCores, PreservedRegisterLists) {
  struct Case {
    uint32_t CoreId;
    uint32_t Count;
    std::vector<uint32_t> First;  /* the first registers of the list */
  } const aCase[] = {
      {0x0E0200FF, 29, {16, 20, 0}}, {0x0E0100FF, 19, {16, 20, 0}}, {0x060000FF, 19, {16, 20, 0}},
      {0x030000FF, 19, {16, 20, 0}}, {0x070000FF, 21, {0, 1, 2}},   {0x0F000000, 21, {0, 1, 2}},
      {0x0D000000, 25, {0, 1, 2}},   {0x11000000, 40, {1, 2, 3}},   {0x13000000, 34, {4096, 4097}},
      {0x14000000, 48, {0, 1, 2}},   {0x15000000, 40, {0, 1, 2}},
  };
  for (const Case& c : aCase) {
    const uint32_t* pa = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(FLASH_GetPreserveRegList(c.CoreId, &pa, &n), 0) << std::hex << c.CoreId;
    EXPECT_EQ(n, c.Count) << std::hex << c.CoreId;
    // No list may be longer than the register cache; a longer one needs a larger
    // FLASH_REG_CACHE_SIZE first.
    EXPECT_LE(n, (uint32_t)FLASH_REG_CACHE_SIZE);
    for (size_t i = 0; i < c.First.size(); ++i) {
      EXPECT_EQ(pa[i], c.First[i]) << std::hex << c.CoreId;
    }
  }
  const uint32_t* pa = nullptr;
  uint32_t n = 0;
  ASSERT_EQ(FLASH_GetPreserveRegList(0x0E0200FF, &pa, &n), 0);
  EXPECT_EQ(pa[18], 18u);
  // The ten entries past the first 19 begin with register 66 and end with 75.
  EXPECT_EQ(pa[19], 66u);
  EXPECT_EQ(pa[28], 75u);
  ASSERT_EQ(FLASH_GetPreserveRegList(0x070000FF, &pa, &n), 0);
  EXPECT_EQ(std::vector<uint32_t>(pa + 15, pa + 21), (std::vector<uint32_t>{9, 8, 30, 28, 36, 34}));
  ASSERT_EQ(FLASH_GetPreserveRegList(0x13000000, &pa, &n), 0);
  EXPECT_EQ(pa[32], 4224u);
  EXPECT_EQ(pa[33], 768u);
  // A non-null pointer that is never followed; a core type without a list must replace it with
  // null and set the count to 0.
  pa = reinterpret_cast<const uint32_t*>(1);
  n = 7;
  EXPECT_EQ(FLASH_GetPreserveRegList(0x0A000000, &pa, &n), -1);  /* no list for this core type */
  EXPECT_EQ(pa, nullptr);
  EXPECT_EQ(n, 0u);
}

TEST(FlashAlgoInfo, ClockUseAndImagesByByteOrder) {
  ALGO_INFO A = {};
  EXPECT_EQ(FLASH_AlgoUsesCPUClock(nullptr), 0);
  EXPECT_EQ(FLASH_AlgoUsesCPUClock(&A), 0);
  for (uint32_t Kind : {4u, 5u, 6u, 7u, 8u}) {
    A = {};
    // Kinds 4 to 8 are the ones FLASH_GetParamValue derives from the CPU clock, as the case on
    // parameter kinds shows. One such kind in any tested slot is enough.
    A.EraseParam[2] = Kind;
    EXPECT_EQ(FLASH_AlgoUsesCPUClock(&A), 1) << Kind;
  }
  A = {};
  // Kind 9 is not computed from the clock by itself; it counts as clock use only when the
  // algorithm carries the flag set below.
  A.ProgramParam[1] = 9;
  EXPECT_EQ(FLASH_AlgoUsesCPUClock(&A), 0);
  A.Flags = FLASH_ALGO_FLAG_CLOCK_KIND9;
  EXPECT_EQ(FLASH_AlgoUsesCPUClock(&A), 1);

  // Four buffers of different sizes, so that both the pointer and the length show which image was
  // picked.
  static const uint8_t LE[4] = {}, BE[8] = {}, LE2[2] = {}, BE2[6] = {};
  A = {};
  A.pImageLE = LE, A.SizeImageLE = 4, A.pImageBE = BE, A.SizeImageBE = 8;
  A.pImageLE2 = LE2, A.SizeImageLE2 = 2, A.pImageBE2 = BE2, A.SizeImageBE2 = 6;
  uint32_t n = 0;
  FLASH_SetBigEndian(0);
  EXPECT_EQ(FLASH_GetRAMCode(&A, &n), LE);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(FLASH_GetRAMCodeLarge(&A, &n), LE2);
  EXPECT_EQ(n, 2u);
  FLASH_SetBigEndian(1);
  EXPECT_EQ(FLASH_GetRAMCode(&A, &n), BE);
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(FLASH_GetRAMCodeLarge(&A, &n), BE2);
  EXPECT_EQ(n, 6u);
  // The byte order is a setting of the module, not of the algorithm, so it is put back before
  // anything else in this process relies on it.
  FLASH_SetBigEndian(0);
  n = 5;
  EXPECT_EQ(FLASH_GetRAMCode(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0u);
}

// The divided clock kinds add 1 after an integer division: 48000000 / 909090 is 52, so kind 6
// gives 53, and 48000000 / 666666 is 72, so kind 8 gives 73. Kinds outside the table give 0.
TEST(FlashAlgoInfo, ParameterKinds) {
  FLASH_PARAM_VALUES v = {0x08000000, 5, 0x08014000, 0x4000, 48000000, 0x40000, 77};
  const uint32_t aExpect[] = {0,         0x08000000, 5,       0x08014000, 48000000, 48000000 / 909 + 1,
                              48000000 / 909090 + 1, 48001,  48000000 / 666666 + 1, 77, 0x40000, 0x4000};
  for (uint32_t k = 0; k < 12; ++k) {
    EXPECT_EQ(FLASH_GetParamValue(k, &v), aExpect[k]) << "kind " << k;
  }
  EXPECT_EQ(FLASH_GetParamValue(12, &v), 0u);
  v.CPUClock = 0;
  // 0 / 1000 + 1: the added 1 keeps the result from being 0 even when the clock is unknown.
  EXPECT_EQ(FLASH_GetParamValue(FLASH_PARAM_CLOCK_1000, &v), 1u);
}

// Positive codes without a text of their own share the one of code 9, however large they are. A
// negative status is printed as a number without its sign, so -3 becomes "#3".
TEST(FlashAlgoInfo, RAMCodeStatusTexts) {
  struct Case {
    int32_t     Status;
    const char* sText;
  } const aCase[] = {
      {0, ""},
      {1, "(block verification error)"},
      {2, "(item verification error)"},
      {3, "(timeout occurred)"},
      {4, "(program error)"},
      {5, "(program 1 over 0)"},
      {6, "(sector is locked)"},
      {7, "(erase error)"},
      {8, "(no flash memory)"},
      {9, "(unspecified error)"},
      {0x40000001, "(unspecified error)"},
      {-3, "Unspecified error #3"},
  };
  for (const Case& c : aCase) {
    char ac[64];
    EXPECT_STREQ(FLASH_GetRAMCodeStatusText(c.Status, ac, sizeof(ac)), c.sText) << c.Status;
  }
}

// Empty handlers, needed only for their addresses; the setters store them and nothing here calls
// them.
void OnProgress(uint32_t, const char*, uint32_t, uint32_t, uint32_t) {}
void OnText(const char*) {}
int  OnRead(uint32_t, uint32_t, void*) { return 0; }
int  OnCanceled(void*) { return 0; }
int  OnTargetInfo(FLASH_TARGET_INFO*) { return 0; }

TEST(FlashSharedOps, SettersNeedAnInstanceAndFillItsHead) {
  FLASH_OP_CONTEXT Ctx = {};
  EXPECT_EQ(FLASH_SetProgressHandler(&Ctx, OnProgress), -1);
  EXPECT_EQ(FLASH_SetErrorHandler(nullptr, OnText), -1);
  FLASH_INSTANCE_HEAD Head = {};
  // The setters write through pInst into the head at the start of an instance, so a bare head is
  // enough to receive them.
  Ctx.pInst = &Head;
  EXPECT_EQ(FLASH_SetProgressHandler(&Ctx, OnProgress), 0);
  EXPECT_EQ(FLASH_SetLogHandler(&Ctx, OnText), 0);
  EXPECT_EQ(FLASH_SetErrorHandler(&Ctx, OnText), 0);
  EXPECT_EQ(FLASH_SetIsCanceledHandler(&Ctx, OnCanceled), 0);
  EXPECT_EQ(FLASH_SetReadMemHandler(&Ctx, OnRead), 0);
  EXPECT_EQ(FLASH_SetGetTargetInfoHandler(&Ctx, OnTargetInfo), 0);
  EXPECT_EQ(Head.pfProgress, &OnProgress);
  EXPECT_EQ(Head.pfLog, &OnText);
  EXPECT_EQ(Head.pfError, &OnText);
  EXPECT_EQ(Head.pfIsCanceled, &OnCanceled);
  EXPECT_EQ(Head.pfReadMem, &OnRead);
  EXPECT_EQ(Head.pfGetTargetInfo, &OnTargetInfo);
  EXPECT_EQ(FLASH_GetErasedValue255(nullptr), 255);
  EXPECT_EQ(FLASH_Destroy(nullptr), 0);
}

// Follows each entry through two reorderings by a value that identifies it. KOVREN_FL_Erase, for
// example, sits at position 7 in the create order and must turn up at position 9 in the engine
// order. The first seven entries keep their places in both.
TEST(FlashLoaderEntries, OneTableMapsTheThreeOrders) {
  const char* const asCreate[FLASH_NUM_LDR_ENTRIES] = {
      "Init", "UnInit", "EraseSector", "ProgramPage", "EraseChip", "BlankCheck", "Verify", "KOVREN_FL_Erase",
      "KOVREN_FL_Program", "KOVREN_FL_EraseChip", "KOVREN_FL_Read", "KOVREN_FL_CalcCRC", "KOVREN_FL_Start",
      "KOVREN_FL_GetFlashInfo", "KOVREN_FL_Verify", "KOVREN_FL_CheckBlank", "KOVREN_FL_Prepare",
      "KOVREN_FL_Restore"};
  const char* const asEngine[FLASH_NUM_LDR_ENTRIES] = {
      "Init", "UnInit", "EraseSector", "ProgramPage", "EraseChip", "BlankCheck", "Verify", "KOVREN_FL_Prepare",
      "KOVREN_FL_Restore", "KOVREN_FL_Erase", "KOVREN_FL_Program", "KOVREN_FL_EraseChip", "KOVREN_FL_CheckBlank",
      "KOVREN_FL_Verify", "KOVREN_FL_Read", "KOVREN_FL_CalcCRC", "KOVREN_FL_Start", "KOVREN_FL_GetFlashInfo"};
  int32_t aParsed[FLASH_NUM_LDR_ENTRIES], aCreate[FLASH_NUM_LDR_ENTRIES], aEngine[FLASH_NUM_LDR_ENTRIES];
  for (uint32_t e = 0; e < FLASH_NUM_LDR_ENTRIES; ++e) {
    // Stores 0x100 times the entry number at the entry's place in the parser's order; dividing by
    // 0x100 later gives the entry back wherever the value was moved.
    aParsed[FLASH_GetLoaderEntryIndex(FLASH_LDR_ORDER_CMSIS_INFO, e)] = (int32_t)(0x100 * e);
  }
  FLASH_MapLoaderEntries(aCreate, FLASH_LDR_ORDER_CREATE, aParsed, FLASH_LDR_ORDER_CMSIS_INFO);
  // Takes the already mapped array as its source, so an error in the first mapping shows up in
  // this one as well.
  FLASH_MapLoaderEntries(aEngine, FLASH_LDR_ORDER_ENGINE, aCreate, FLASH_LDR_ORDER_CREATE);
  for (int i = 0; i < FLASH_NUM_LDR_ENTRIES; ++i) {
    EXPECT_STREQ(FLASH_GetLoaderEntryDesc((uint32_t)aCreate[i] / 0x100)->sName, asCreate[i]) << i;
    EXPECT_STREQ(FLASH_GetLoaderEntryDesc((uint32_t)aEngine[i] / 0x100)->sName, asEngine[i]) << i;
  }
  EXPECT_STREQ(FLASH_GetLoaderEntryDesc(FLASH_LDR_KFL_CALC_CRC)->sOldName, "KOVREN_OPEN_CalcCRC");
  EXPECT_EQ(FLASH_GetLoaderEntryDesc(FLASH_LDR_KFL_VERIFY)->sOldName, nullptr);
  // Entries run from 0 to 17, and the line below shows that the orders end at 2.
  EXPECT_EQ(FLASH_GetLoaderEntryDesc(18), nullptr);
  EXPECT_EQ(FLASH_GetLoaderEntryIndex(3, 0), -1);
}

}  // namespace
