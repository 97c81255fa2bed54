/* Memory image: range list, edits, queries, CRC and the access table. */
#include "MEMAREA_TestSupport.h"

#include "CRC.h"

#include <functional>
#include <thread>

namespace {

// Exercises a memory image through a table of small scenarios followed by standalone tests. Each
// table entry pairs a name with a lambda that gets a newly created image, builds ranges and edits
// in it and asserts what they look like afterwards. The runner creates and deletes that image, so
// entries share no state and can be reordered, but inside an entry later expectations rest on the
// ranges and edits left by earlier calls. The standalone tests manage their own images and cover
// CRC, the function table, null images, failed allocations and concurrent use.
struct IMAGE_CASE {
  const char* sName;
  // Must return void, because the ASSERT_ macros leave the lambda with a plain return. The runner
  // still deletes the image after that, so an entry must not do so itself.
  std::function<void(MEMAREA*)> Run;  /* builds and checks one image */
};

const IMAGE_CASE _aImageCase[] = {
  {"appending joins, prepending joins",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MemTestAdd(p, 0x1000, 0x100));
     EXPECT_EQ(0, MemTestAdd(p, 0x1100, 0x100));
     EXPECT_EQ((MEM_RANGES{{0x1000, 0x200}}), MemTestRanges(p));
     // 0x0F00 + 0x100 is 0x1000, so the new range touches from below: the start has to move down
     // and the length grow to 0x300.
     EXPECT_EQ(0, MemTestAdd(p, 0x0F00, 0x100));
     EXPECT_EQ((MEM_RANGES{{0x0F00, 0x300}}), MemTestRanges(p));
     EXPECT_EQ(1, MEMAREA_GetNumRanges(p));
     EXPECT_TRUE(MemTestDataIntact(p));
   }},
  {"one-byte overlap at either end is refused and changes nothing",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MemTestAdd(p, 0x1000, 0x100));
     EXPECT_EQ(0, MemTestAdd(p, 0x2000, 0x100));
     uint32_t Cnt = MEMAREA_GetChangeCnt(p);
     // The first two adds share one byte with the first range: 0x10FF is its last byte, and 0x0FF1
     // + 0x10 - 1 = 0x1000 its first. The third ends at 0x1F00 + 0x101 - 1 = 0x2000, the first
     // byte of the second range.
     EXPECT_EQ(MEMAREA_ERR_OVERLAP, MEMAREA_AddFill(p, 0x10FF, 0x10, 0xAA));
     EXPECT_EQ(MEMAREA_ERR_OVERLAP, MEMAREA_AddFill(p, 0x0FF1, 0x10, 0xAA));
     EXPECT_EQ(MEMAREA_ERR_OVERLAP, MEMAREA_AddFill(p, 0x1F00, 0x101, 0xAA));
     // Neither end of [0x0800, 0x27FF] lies inside a range, so a check of the end points alone
     // would miss this overlap.
     EXPECT_EQ(MEMAREA_ERR_OVERLAP, MEMAREA_AddFill(p, 0x0800, 0x2000, 0xAA));  // covers both
     EXPECT_EQ((MEM_RANGES{{0x1000, 0x100}, {0x2000, 0x100}}), MemTestRanges(p));
     EXPECT_TRUE(MemTestDataIntact(p));
     EXPECT_GT(MEMAREA_GetChangeCnt(p), Cnt);  // a refused add still counts
   }},
  {"A, C, then B filling the gap gives one range",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MemTestAdd(p, 0x1000, 0x10));
     EXPECT_EQ(0, MemTestAdd(p, 0x1020, 0x10));
     EXPECT_EQ(2, MEMAREA_GetNumRanges(p));
     // The new range touches a neighbour on both sides, so joining with only one of them would
     // leave two ranges.
     EXPECT_EQ(0, MemTestAdd(p, 0x1010, 0x10));
     EXPECT_EQ((MEM_RANGES{{0x1000, 0x30}}), MemTestRanges(p));
     EXPECT_EQ(1, p->NumRanges);
     EXPECT_TRUE(MemTestDataIntact(p));
   }},
  {"large appends grow one buffer",
   [](MEMAREA* p) {
     // Each of the 70 adds starts where the one before ended, so every one after the first is an
     // append to the same range.
     for (uint64_t a = 0x20000000; a < 0x20000000 + 70000; a += 1000) {
       ASSERT_EQ(0, MemTestAdd(p, a, 1000));
     }
     EXPECT_EQ((MEM_RANGES{{0x20000000, 70000}}), MemTestRanges(p));
     EXPECT_TRUE(MemTestDataIntact(p));
   }},
  {"deleting the middle splits, ends cut, whole ranges go",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MemTestAdd(p, 0x1000, 0x100));
     // The end address is inclusive: 0x10 bytes go, leaving 0x10 in front and 0x100 - 0x20 = 0xE0
     // behind.
     EXPECT_EQ(0, MEMAREA_DelRange(p, 0x1010, 0x101F));
     EXPECT_EQ((MEM_RANGES{{0x1000, 0x10}, {0x1020, 0xE0}}), MemTestRanges(p));
     EXPECT_EQ(2, p->NumRanges);
     // Bounds may lie in holes; only the covered part is cut. Here 0x1000 to 0x1003 go, and the
     // next call leaves 0x1020 to 0x10EF, which is 0xD0 bytes.
     EXPECT_EQ(0, MEMAREA_DelRange(p, 0x0F00, 0x1003));  // front of the first
     EXPECT_EQ(0, MEMAREA_DelRange(p, 0x10F0, 0x2000));  // end of the second
     EXPECT_EQ((MEM_RANGES{{0x1004, 0x0C}, {0x1020, 0xD0}}), MemTestRanges(p));
     EXPECT_TRUE(MemTestDataIntact(p));
     EXPECT_EQ(0x10EFu, MEMAREA_GetEndAddr(p));
     EXPECT_EQ(0, MEMAREA_DelRange(p, 0, UINT64_MAX));
     EXPECT_EQ(0, MEMAREA_GetNumRanges(p));
     EXPECT_EQ(0u, MEMAREA_GetEndAddr(p));
     EXPECT_EQ(0, MemTestAdd(p, 0x5000, 4));  // the tail is found again after emptying
     EXPECT_EQ((MEM_RANGES{{0x5000, 4}}), MemTestRanges(p));
   }},
  {"two edits of one address, undo, remove edits",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MemTestAdd(p, 0x1000, 0x10));
     uint8_t v = 0;
     // The return value is the number of edits held before the call, which is also the index of
     // the new one. That is why it is 1 again after the undo below.
     EXPECT_EQ(0, MEMAREA_WriteU8(p, 0x1004, 0x11));
     EXPECT_EQ(1, MEMAREA_WriteU8(p, 0x1004, 0x22));
     // A read returns 1 when an edit supplied the value and 0 when it came from range data. Of
     // several edits of one address the newest counts.
     EXPECT_EQ(1, MEMAREA_API_ReadU8(p, 0x1004, &v));
     EXPECT_EQ(0x22, v);
     // Undo takes back only the newest edit, so the older edit of the same address shows through
     // again.
     MEMAREA_API_Undo(p);
     EXPECT_EQ(1, MEMAREA_API_ReadU8(p, 0x1004, &v));
     EXPECT_EQ(0x11, v);
     EXPECT_EQ(1, MEMAREA_WriteU8(p, 0x1004, 0x33));
     EXPECT_EQ(2, MEMAREA_WriteU8(p, 0x1005, 0x44));
     // Removes both edits of 0x1004, 0x11 and 0x33, and leaves the one at 0x1005. The range data
     // was not changed by the edits, so the original byte comes back.
     MEMAREA_API_RemoveEdits(p, 0x1004);
     EXPECT_EQ(0, MEMAREA_API_ReadU8(p, 0x1004, &v));
     EXPECT_EQ(MemTestByte(0x1004), v);
     EXPECT_EQ(1, MEMAREA_API_ReadU8(p, 0x1005, &v));
     EXPECT_EQ(1u, p->NumEdits);
   }},
  {"ReadU16 over one edited byte",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MemTestAdd(p, 0x1000, 0x10));
     EXPECT_EQ(0, MEMAREA_WriteU8(p, 0x1002, 0xAB));
     uint16_t v = 0;
     // One edited byte is enough for the result 1. The value is little-endian, with the byte at
     // the lower address in the low half.
     EXPECT_EQ(1, MEMAREA_API_ReadU16(p, 0x1002, &v));
     EXPECT_EQ((uint16_t)(0xAB | (MemTestByte(0x1003) << 8)), v);
     EXPECT_EQ(0, MEMAREA_API_ReadU16(p, 0x1008, &v));
     EXPECT_EQ(MEMAREA_VALUE_NONE, MEMAREA_API_ReadU16(p, 0x100F, &v));  // high byte outside
     uint32_t w = 0;
     EXPECT_EQ(1, MEMAREA_API_ReadU32(p, 0x1000, &w));
     EXPECT_EQ((uint32_t)MemTestByte(0x1000) | (uint32_t)MemTestByte(0x1001) << 8 | 0xABu << 16 |
                   (uint32_t)MemTestByte(0x1003) << 24,
               w);
   }},
  {"end address of an empty image and of one byte at 0",
   [](MEMAREA* p) {
     EXPECT_EQ(0u, MEMAREA_GetEndAddr(p));
     EXPECT_EQ(0u, MEMAREA_GetStartAddr(p));
     EXPECT_EQ(0, MemTestAdd(p, 0, 1));
     // An end address of 0 means either an empty image or a last byte at address 0; the number of
     // bytes tells them apart.
     EXPECT_EQ(0u, MEMAREA_GetEndAddr(p));
     EXPECT_EQ(1u, MEMAREA_GetNumBytes(p));
   }},
  {"ranges at the top of the address space; wrapping ranges are refused",
   [](MEMAREA* p) {
     // Start plus length is 2^64 here and wraps to 0 in 64 bits, yet the last address is valid and
     // the range must be accepted.
     EXPECT_EQ(0, MemTestAdd(p, UINT64_MAX - 0xF, 0x10));
     EXPECT_EQ(UINT64_MAX, MEMAREA_GetEndAddr(p));
     // One byte too long: the last address would be UINT64_MAX + 1. The range also overlaps the
     // existing one, but the wrap is the error reported.
     EXPECT_EQ(MEMAREA_ERR_RANGE, MEMAREA_AddFill(p, UINT64_MAX - 0x1F, 0x21, 0));
     EXPECT_EQ(MEMAREA_ERR_RANGE, MEMAREA_AddData(p, 0xFFFFFFFFFFFF0000ull, 0x20000, nullptr));
     EXPECT_EQ(0, MemTestAdd(p, UINT64_MAX - 0x1F, 0x10));
     EXPECT_EQ((MEM_RANGES{{UINT64_MAX - 0x1F, 0x20}}), MemTestRanges(p));
     EXPECT_TRUE(MemTestDataIntact(p));
   }},
  {"address-only ranges carry no data and never join data ranges",
   [](MEMAREA* p) {
     // A null data pointer adds addresses without bytes. Two such ranges that touch do join, as
     // the 0x200 length below shows.
     EXPECT_EQ(0, MEMAREA_AddData(p, 0x1000, 0x100, nullptr));
     EXPECT_EQ(0, MEMAREA_AddData(p, 0x1100, 0x100, nullptr));
     EXPECT_EQ(0, MemTestAdd(p, 0x1200, 0x10));
     EXPECT_EQ((MEM_RANGES{{0x1000, 0x200}, {0x1200, 0x10}}), MemTestRanges(p));
     uint64_t a, n;
     // Null comes back although index 0 exists, so a null result alone does not mean that the
     // index is past the end.
     EXPECT_EQ(nullptr, MEMAREA_GetRange(p, 0, &a, &n));
     EXPECT_NE(nullptr, MEMAREA_GetRange(p, 1, &a, &n));
     uint8_t v;
     // An address inside a range without bytes and an address outside every range give different
     // codes.
     EXPECT_EQ(MEMAREA_VALUE_NO_DATA, MEMAREA_API_ReadU8(p, 0x1000, &v));
     EXPECT_EQ(MEMAREA_VALUE_NONE, MEMAREA_API_ReadU8(p, 0x0FFF, &v));
     EXPECT_EQ(1, MEMAREA_ContainsRange(p, 0x1000, 0x200));
     // Address 0x1200 is occupied, but by the next range. Containment is answered within a single
     // range, even when two ranges touch.
     EXPECT_EQ(0, MEMAREA_ContainsRange(p, 0x1000, 0x201));
   }},
  {"read fills holes, applies edits oldest first",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MemTestAdd(p, 0x1000, 4));
     EXPECT_EQ(0, MEMAREA_WriteU8(p, 0x1001, 0x10));
     EXPECT_EQ(1, MEMAREA_WriteU8(p, 0x1001, 0x20));
     // The edit at 0x1006 lies outside the range and is still read back.
     EXPECT_EQ(2, MEMAREA_WriteU8(p, 0x1006, 0x30));
     uint8_t ab[8];
     // Covers 0x0FFF to 0x1006, so index 2 is the twice edited 0x1001 and must show the later
     // value 0x20, while index 7 is the edit in the hole.
     EXPECT_EQ(0, MEMAREA_Read(p, 0x0FFF, 8, ab, 0xEE));
     const uint8_t abExp[8] = {0xEE, MemTestByte(0x1000), 0x20, MemTestByte(0x1002), MemTestByte(0x1003), 0xEE,
                               0xEE, 0x30};
     EXPECT_EQ(0, memcmp(abExp, ab, 8));
   }},
  {"write data fills holes and joins",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MEMAREA_AddFill(p, 0x1000, 4, 0x11));
     EXPECT_EQ(0, MEMAREA_AddFill(p, 0x1008, 4, 0x22));
     const uint8_t ab[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
     // The target 0x1002 to 0x100D overwrites two bytes of the first range, fills the hole of
     // four, overwrites the whole second range and adds two bytes behind it: 0x0E bytes in one
     // range.
     EXPECT_EQ(0, MEMAREA_WriteData(p, 0x1002, 12, ab));
     EXPECT_EQ((MEM_RANGES{{0x1000, 0x0E}}), MemTestRanges(p));
     uint8_t abOut[14];
     MEMAREA_Read(p, 0x1000, 14, abOut, 0);
     const uint8_t abExp[14] = {0x11, 0x11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
     EXPECT_EQ(0, memcmp(abExp, abOut, 14));
   }},
  {"update data: new bytes become ranges, changed bytes edits",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MEMAREA_AddFill(p, 0x1000, 4, 0x11));
     const uint8_t abSame[4] = {0x11, 0x11, 0x11, 0x11};
     // Bytes equal to the present contents create no edit, and the result is 0.
     EXPECT_EQ(0, MEMAREA_UpdateData(p, 0x1000, 4, abSame));
     EXPECT_EQ(0u, p->NumEdits);
     const uint8_t ab[6] = {0x11, 0x99, 0x11, 0x11, 0x55, 0x66};
     // Only 0x1001 differs from existing data and becomes an edit. 0x1004 and 0x1005 were in no
     // range and extend it instead.
     EXPECT_EQ(1, MEMAREA_UpdateData(p, 0x1000, 6, ab));
     EXPECT_EQ(1u, p->NumEdits);
     EXPECT_EQ((MEM_RANGES{{0x1000, 6}}), MemTestRanges(p));
     EXPECT_EQ(0, MEMAREA_CommitEdits(p));
     EXPECT_EQ(0u, MEMAREA_GetChangeCnt(p));
     uint8_t abOut[6];
     MEMAREA_Read(p, 0x1000, 6, abOut, 0);
     EXPECT_EQ(0, memcmp(ab, abOut, 6));
   }},
  {"write data over an address set writes the rest and reports the overlap",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MEMAREA_AddData(p, 0x1000, 4, nullptr));
     const uint8_t ab[8] = {1, 2, 3, 4, 5, 6, 7, 8};
     // The error does not mean that nothing happened: 0x0FFE, 0x0FFF, 0x1004 and 0x1005 are
     // written, and only the four bytes of the address set are left out.
     EXPECT_EQ(MEMAREA_ERR_OVERLAP, MEMAREA_WriteData(p, 0x0FFE, 8, ab));
     uint8_t abOut[8];
     EXPECT_EQ(0, MEMAREA_Read(p, 0x0FFE, 8, abOut, 0xEE));
     const uint8_t abExp[8] = {1, 2, 0xEE, 0xEE, 0xEE, 0xEE, 7, 8};
     EXPECT_EQ(0, memcmp(abExp, abOut, 8));
   }},
  {"update data: hole bytes with an edit stay edits, the others become ranges",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MEMAREA_AddFill(p, 0x1000, 2, 0x11));
     EXPECT_EQ(0, MEMAREA_WriteU8(p, 0x1003, 0x77));  // an edit in the hole
     const uint8_t ab[5] = {0x11, 0x12, 0x13, 0x77, 0x15};
     // 0x1003 already reads 0x77 through its edit, so it needs no second one. 0x1002 and 0x1004
     // become range bytes on either side of it.
     EXPECT_EQ(1, MEMAREA_UpdateData(p, 0x1000, 5, ab));
     EXPECT_EQ(2u, p->NumEdits);  // 0x1003 as it was, 0x1001 changed
     uint8_t abOut[5];
     EXPECT_EQ(0, MEMAREA_Read(p, 0x1000, 5, abOut, 0xEE));
     EXPECT_EQ(0, memcmp(ab, abOut, 5));
     // Committing turns the edit at 0x1003 into a range byte, which closes the last hole and joins
     // all five bytes.
     EXPECT_EQ(0, MEMAREA_CommitEdits(p));
     EXPECT_EQ((MEM_RANGES{{0x1000, 5}}), MemTestRanges(p));
   }},
  {"update data over an address set is refused",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MEMAREA_AddData(p, 0x1000, 4, nullptr));
     const uint8_t b = 1;
     EXPECT_EQ(MEMAREA_ERR_OVERLAP, MEMAREA_UpdateData(p, 0x1002, 1, &b));
     EXPECT_EQ(0u, p->NumEdits);
   }},
  {"commit writes edits into data and new one-byte ranges",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MemTestAdd(p, 0x1000, 4));
     MEMAREA_WriteU8(p, 0x1002, 0x77);
     MEMAREA_WriteU8(p, 0x1004, 0x88);  // joins the range
     MEMAREA_WriteU8(p, 0x2000, 0x99);
     EXPECT_NE(0u, MEMAREA_GetChangeCnt(p));
     EXPECT_EQ(0, MEMAREA_CommitEdits(p));
     EXPECT_EQ((MEM_RANGES{{0x1000, 5}, {0x2000, 1}}), MemTestRanges(p));
     EXPECT_EQ(0u, p->NumEdits);
     EXPECT_EQ(0u, MEMAREA_GetChangeCnt(p));
     uint8_t v;
     // The result is 0 and no longer 1, because the value is now range data.
     EXPECT_EQ(0, MEMAREA_API_ReadU8(p, 0x1002, &v));
     EXPECT_EQ(0x77, v);
   }},
  {"relocation moves ranges and edits; wrapping past the top is refused",
   [](MEMAREA* p) {
     EXPECT_EQ(0, MemTestAdd(p, 0x1000, 0x10));
     EXPECT_EQ(0, MemTestAdd(p, 0x2000, 0x10));
     MEMAREA_WriteU8(p, 0x1001, 0x5A);
     EXPECT_EQ(0, MEMAREA_Relocate(p, 0x08000000));
     EXPECT_EQ((MEM_RANGES{{0x08001000, 0x10}, {0x08002000, 0x10}}), MemTestRanges(p));
     uint8_t v;
     EXPECT_EQ(1, MEMAREA_API_ReadU8(p, 0x08001001, &v));
     EXPECT_EQ(0, MEMAREA_Relocate(p, (uint64_t)-0x08000000));  // down again, modulo 2^64
     EXPECT_EQ((MEM_RANGES{{0x1000, 0x10}, {0x2000, 0x10}}), MemTestRanges(p));
     // The first range would still fit, at UINT64_MAX - 0xFFF, while the second would land on 0.
     // The refusal has to come before any range moves, or the list compared below would be half
     // relocated.
     EXPECT_EQ(MEMAREA_ERR_GENERAL, MEMAREA_Relocate(p, UINT64_MAX - 0x1FFF));  // the second range would wrap
     EXPECT_EQ(MEMAREA_ERR_GENERAL, MEMAREA_Relocate(p, (uint64_t)-0x1001));    // the first would drop below 0
     EXPECT_EQ((MEM_RANGES{{0x1000, 0x10}, {0x2000, 0x10}}), MemTestRanges(p));
     // The last byte is 0x200F, and 0x200F + (UINT64_MAX - 0x200F) is exactly UINT64_MAX.
     EXPECT_EQ(0, MEMAREA_Relocate(p, UINT64_MAX - 0x200F));  // ends exactly at the top
     EXPECT_EQ(UINT64_MAX, MEMAREA_GetEndAddr(p));
   }},
  {"queries: sizes, containment, data in range, ascending index walk",
   [](MEMAREA* p) {
     for (uint64_t i = 0; i < 50; i++) {
       ASSERT_EQ(0, MemTestAdd(p, 0x10000 * i, 0x100));
     }
     EXPECT_EQ(50u * 0x100, MEMAREA_GetNumBytes(p));
     for (int i = 0; i < 50; i++) {
       uint64_t a, n;
       ASSERT_NE(nullptr, MEMAREA_GetRange(p, i, &a, &n));
       EXPECT_EQ(0x10000u * i, a);
       // The cached index must follow each lookup of an ascending walk.
       EXPECT_EQ(i, p->CacheIndex);
     }
     uint64_t a = 1, n = 1;
     // A failed lookup sets both outputs to 0; they start at 1 so that the change shows.
     EXPECT_EQ(nullptr, MEMAREA_GetRange(p, 50, &a, &n));
     EXPECT_EQ(0u, a);
     EXPECT_EQ(0u, n);
     EXPECT_EQ(1, MEMAREA_ContainsRange(p, 0x30010, 0xF0));
     // 0x30010 + 0xF0 ends at 0x300FF, the last byte of the range; one byte more reaches the hole
     // at 0x30100.
     EXPECT_EQ(0, MEMAREA_ContainsRange(p, 0x30010, 0xF1));
     EXPECT_EQ(1, MEMAREA_HasDataInRange(p, 0x300FF, 0x300FF));
     EXPECT_EQ(0, MEMAREA_HasDataInRange(p, 0x30100, 0x3FFFF));
     // The inclusive end 0x40000 is the first byte of the next range, which the query above just
     // missed.
     EXPECT_EQ(1, MEMAREA_HasDataInRange(p, 0x30100, 0x40000));
   }},
};

}  // namespace

TEST(MEMAREA_Image, RangeListEditsAndQueries) {
  for (const IMAGE_CASE& c : _aImageCase) {
    SCOPED_TRACE(c.sName);
    MEMAREA* pImg = MEMAREA_Create();
    ASSERT_NE(nullptr, pImg);
    // A new image already counts as changed; a commit brings the count to 0.
    EXPECT_EQ(1u, MEMAREA_GetChangeCnt(pImg));
    c.Run(pImg);
    MEMAREA_Delete(pImg);
  }
}

TEST(MEMAREA_Image, CrcOfRangesIsCrcOfTheirConcatenation) {
  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(0, MemTestAdd(pImg, 0x1000, 0x123));
  ASSERT_EQ(0, MemTestAdd(pImg, 0x80000000, 0x456));
  ASSERT_EQ(0, MEMAREA_AddData(pImg, 0x90000000, 0x10, nullptr));  // address set: no bytes
  MEMAREA_WriteU8(pImg, 0x1000, 0x00);                              // edits are not included
  std::vector<uint8_t> All;
  // Rebuilds the unedited bytes from the address pattern, in ascending range order, so the edit at
  // 0x1000 must not show in the CRC.
  for (uint64_t i = 0; i < 0x123; i++) All.push_back(MemTestByte(0x1000 + i));
  for (uint64_t i = 0; i < 0x456; i++) All.push_back(MemTestByte(0x80000000 + i));
  uint32_t Crc32C = 0;
  EXPECT_EQ(CRC_Calc32(All.data(), (uint32_t)All.size(), 0), MEMAREA_CalcCRC(pImg, &Crc32C));
  EXPECT_EQ(CRC_Calc32C(All.data(), (uint32_t)All.size(), 0), Crc32C);
  EXPECT_EQ(CRC_Calc32(All.data(), (uint32_t)All.size(), 0), MEMAREA_CalcCRC(pImg, nullptr));
  MEMAREA_Delete(pImg);
  MEMAREA* pEmpty = MEMAREA_Create();
  // Crc32C still holds the value from the first image, so the check for 0 also proves that the
  // output is written for an empty image.
  EXPECT_EQ(0u, MEMAREA_CalcCRC(pEmpty, &Crc32C));
  EXPECT_EQ(0u, Crc32C);
  MEMAREA_Delete(pEmpty);
}

TEST(MEMAREA_Image, AccessTableReadsAndEditsThroughItsSlots) {
  const MEMAREA_API* pAPI = MEMAREA_GetAccessAPI();
  ASSERT_NE(nullptr, pAPI);
  // Slot positions: the table is read by index by the data windows.
  typedef void (*SLOT)(void);
  // Views the table as an array of plain function pointers, so that a moved, added or dropped slot
  // shows up by its index.
  const SLOT* apSlot = reinterpret_cast<const SLOT*>(pAPI);
  const bool abFilled[MEMAREA_API_NUM_SLOTS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < MEMAREA_API_NUM_SLOTS; i++) {
    EXPECT_EQ(abFilled[i], apSlot[i] != nullptr) << "slot " << i;
  }
  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(0, MemTestAdd(pImg, 0x2000, 0x20));
  void* h = pImg;
  EXPECT_EQ(0x2000u, pAPI->pfGetFirstAddr(h));
  EXPECT_EQ(0x201Fu, pAPI->pfGetLastAddr(h));
  // Without this commit the modified flag in abState[1] would already be set by the creation and
  // the add.
  MEMAREA_CommitEdits(pImg);
  // Neither byte starts as 0, so the zeros expected below must come from the call.
  uint8_t abState[2] = {9, 9};
  EXPECT_EQ(0, pAPI->pfGetState(h, abState));
  EXPECT_EQ(0, abState[0]);
  EXPECT_EQ(0, abState[1]);
  EXPECT_EQ(0, pAPI->pfWriteU32(h, 0x2004, 0x44332211));
  EXPECT_EQ(0, pAPI->pfWriteU16(h, 0x2010, 0xBBAA));
  // Six edits exist by now and the result is still 0: the table's write reports success, not the
  // edit index that MEMAREA_WriteU8 returns.
  EXPECT_EQ(0, pAPI->pfWriteU8(h, 0x2030, 0xCC));  // outside every range
  pAPI->pfGetState(h, abState);
  EXPECT_EQ(1, abState[1]);
  uint32_t w = 0;
  EXPECT_EQ(1, pAPI->pfReadU32(h, 0x2004, &w));
  EXPECT_EQ(0x44332211u, w);
  uint16_t s = 0;
  EXPECT_EQ(1, pAPI->pfReadU16(h, 0x2010, &s));
  EXPECT_EQ(0xBBAA, s);
  uint8_t b = 0;
  EXPECT_EQ(1, pAPI->pfReadU8(h, 0x2030, &b));
  EXPECT_EQ(0xCC, b);
  EXPECT_EQ(MEMAREA_VALUE_NONE, pAPI->pfReadU8(h, 0x2031, &b));
  // Wider writes are stored as one edit per byte: 4 + 2 + 1 = 7.
  EXPECT_EQ(7u, pImg->NumEdits);
  pAPI->pfUndo(h);
  EXPECT_EQ(MEMAREA_VALUE_NONE, pAPI->pfReadU8(h, 0x2030, &b));
  // Takes out a single byte of the 32-bit write; its neighbour at 0x2004 stays edited.
  pAPI->pfRemoveEdits(h, 0x2005);
  EXPECT_EQ(0, pAPI->pfReadU8(h, 0x2005, &b));
  EXPECT_EQ(MemTestByte(0x2005), b);
  EXPECT_EQ(1, pAPI->pfReadU8(h, 0x2004, &b));
  pAPI->pfDelete(h);  // frees the image
}

// Calls on a null image must do nothing and mostly return 0. Locking is the exception and reports
// an error, so a caller can tell that it holds no lock.
TEST(MEMAREA_Image, NullImageIsNeutral) {
  uint8_t b = 0;
  uint64_t a = 5, n = 5;
  EXPECT_EQ(0, MEMAREA_AddData(nullptr, 0, 1, &b));
  EXPECT_EQ(0, MEMAREA_DelRange(nullptr, 0, 1));
  EXPECT_EQ(0, MEMAREA_WriteU8(nullptr, 0, 1));
  EXPECT_EQ(0, MEMAREA_GetNumRanges(nullptr));
  EXPECT_EQ(nullptr, MEMAREA_GetRange(nullptr, 0, &a, &n));
  EXPECT_EQ(0u, a);
  EXPECT_EQ(0u, MEMAREA_CalcCRC(nullptr, nullptr));
  EXPECT_EQ(0, MEMAREA_API_ReadU8(nullptr, 0, &b));
  EXPECT_EQ(MEMAREA_ERR_NO_IMAGE, MEMAREA_Lock(nullptr));
  MEMAREA_Delete(nullptr);
  MEMAREA* pNull = nullptr;
  MEMAREA_DeleteAndClear(&pNull);
  MEMAREA* pImg = MEMAREA_Create();
  MEMAREA_DeleteAndClear(&pImg);
  EXPECT_EQ(nullptr, pImg);
}

namespace {

// Answers a message box with OK at once, so that a failure reported that way cannot halt the test
// run.
int _QuietBox(const char*, const char*, uint32_t) {
  return SYS_IDOK;
}

}  // namespace

TEST(MEMAREA_Image, EditsAndRangesThatCannotBeStoredAreRefused) {
  SYS_MESSAGEBOX_HANDLER* pfOld = SYS_SetMessageBoxHandler(_QuietBox);
  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(0, MemTestAdd(pImg, 0x1000, 0x10));
  MEMAREA_CommitEdits(pImg);
  ASSERT_EQ(0u, MEMAREA_GetChangeCnt(pImg));
  // The first edit needs the edit array: without memory nothing is stored
  // and the image does not claim to be modified.
  SYS_TEST_FailAllocations(1);
  EXPECT_EQ(MEMAREA_ERR_GENERAL, MEMAREA_WriteU8(pImg, 0x1000, 0x55));
  EXPECT_EQ(0u, pImg->NumEdits);
  EXPECT_EQ(0u, MEMAREA_GetChangeCnt(pImg));
  SYS_TEST_FailAllocations(1);
  // All four bytes or none: a failed allocation must not leave part of the value behind as edits.
  EXPECT_EQ(MEMAREA_ERR_GENERAL, MEMAREA_API_WriteU32(pImg, 0x1000, 0x11223344));
  EXPECT_EQ(0u, pImg->NumEdits);
  uint8_t State[2];
  MEMAREA_API_GetState(pImg, State);
  EXPECT_EQ(0, State[1]);
  // A full array that cannot grow keeps every edit it has.
  for (int i = 0; i < 100; i++) {
    // The addresses cycle through 16 bytes, so 0x1003 gets the values 3, 19, 35 and so on up to
    // 99, which is the one read back below.
    ASSERT_EQ(i, MEMAREA_WriteU8(pImg, 0x1000 + (i & 15), (uint8_t)i));
  }
  SYS_TEST_FailAllocations(1);
  // Relies on the edit array being full at exactly 100 edits, so that this write has to allocate.
  // If its growth changes, the loop count above must change with it.
  EXPECT_EQ(MEMAREA_ERR_GENERAL, MEMAREA_WriteU8(pImg, 0x1000, 0xEE));
  EXPECT_EQ(100u, pImg->NumEdits);
  uint8_t v;
  EXPECT_EQ(1, MEMAREA_API_ReadU8(pImg, 0x1003, &v));
  EXPECT_EQ(99, v);
  // A range whose record cannot be had: MEMAREA_ERR_NOMEM and the list as it was.
  SYS_TEST_FailAllocations(1);
  EXPECT_EQ(MEMAREA_ERR_NOMEM, MemTestAdd(pImg, 0x3000, 0x10));
  EXPECT_EQ((MEM_RANGES{{0x1000, 0x10}}), MemTestRanges(pImg));
  // Ends the forced failures, so the add that was just refused must now succeed on the unchanged
  // list.
  SYS_TEST_FailAllocations(0);
  EXPECT_EQ(0, MemTestAdd(pImg, 0x3000, 0x10));
  MEMAREA_Delete(pImg);
  SYS_SetMessageBoxHandler(pfOld);
}

// Four threads insert into one image without any locking of their own, so the image's functions
// have to guard the range list themselves.
TEST(MEMAREA_Image, ThreadsAddingAndReadingAtOnceKeepTheListSorted) {
  MEMAREA* pImg = MEMAREA_Create();
  const int NumThreads = 4;
  const int PerThread = 500;
  std::vector<std::thread> aThread;
  for (int t = 0; t < NumThreads; t++) {
    aThread.emplace_back([pImg, t] {
      for (int i = 0; i < PerThread; i++) {
        // Interleaved ranges of 8 bytes with 8-byte holes: no two threads touch.
        uint64_t Addr = 0x10000 + ((uint64_t)(i * NumThreads + t) << 4);
        // Each thread checks only its own range, because how far the others have come is unknown.
        // For i = 1 and t = 2 the address is 0x10000 + (6 << 4) = 0x10060.
        EXPECT_EQ(0, MemTestAdd(pImg, Addr, 8));
        uint8_t v;
        EXPECT_EQ(0, MEMAREA_API_ReadU8(pImg, Addr + 3, &v));
        EXPECT_EQ(MemTestByte(Addr + 3), v);
        // The result changes from moment to moment and is ignored; the call is there to query the
        // list while other threads insert.
        MEMAREA_GetNumBytes(pImg);
      }
    });
  }
  for (std::thread& th : aThread) {
    th.join();
  }
  MEM_RANGES r = MemTestRanges(pImg);
  ASSERT_EQ((size_t)(NumThreads * PerThread), r.size());
  for (size_t i = 0; i < r.size(); i++) {
    // The values i * 4 + t cover 0 to 1999 once each, so in a sorted list range i starts at
    // 0x10000 + 16 * i, whatever order the threads ran in.
    EXPECT_EQ(0x10000u + (i << 4), r[i].first);
    EXPECT_EQ(8u, r[i].second);
  }
  EXPECT_TRUE(MemTestDataIntact(pImg));
  MEMAREA_Delete(pImg);
}
