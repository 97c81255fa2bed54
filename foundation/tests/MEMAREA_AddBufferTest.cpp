/* Adding a range by taking over a heap buffer: a range of its own keeps the
 * buffer, a join copies and frees it, a refused add frees it and leaves the
 * image as it was. Leaks of a taken buffer show under the leak checker. */
#include "MEMAREA_TestSupport.h"

#include <cstdlib>
#include <ostream>

namespace {

/* A malloc buffer of Len bytes holding MemTestByte(Addr + i). */
uint8_t* _TestBuffer(uint64_t Addr, uint64_t Len) {
  uint8_t* p = (uint8_t*)std::malloc(Len != 0 ? (size_t)Len : 1);
  for (uint64_t i = 0; i < Len; i++) {
    p[i] = MemTestByte(Addr + i);
  }
  return p;
}

struct ADD_BUFFER_CASE {
  const char* sName;
  MEM_RANGES  Before;   /* data ranges added first (with MemTestAdd) */
  uint64_t    Addr;     /* the taken-over buffer's range */
  uint64_t    Len;
  int         Result;
  MEM_RANGES  After;
  bool        Kept;     /* the buffer became the data of the range at Addr */
};

const ADD_BUFFER_CASE _aCase[] = {
    {"EmptyImage", {}, 0x1000, 3000, 0, {{0x1000, 3000}}, true},
    {"BetweenTwoRanges", {{0x100, 16}, {0x9000, 16}}, 0x1000, 2000, 0, {{0x100, 16}, {0x1000, 2000}, {0x9000, 16}},
     true},
    {"JoinsTheRangeBelow", {{0x1000, 0x100}}, 0x1100, 2000, 0, {{0x1000, 0x100 + 2000}}, false},
    {"JoinsTheRangeAbove", {{0x2000, 0x100}}, 0x2000 - 2000, 2000, 0, {{0x2000 - 2000, 0x100 + 2000}}, false},
    {"FillsTheGapBetweenTwo", {{0x1000, 0x10}, {0x1010 + 2000, 0x10}}, 0x1010, 2000, 0, {{0x1000, 0x20 + 2000}},
     false},
    {"OverlapIsRefused", {{0x1000, 0x100}}, 0x10FF, 2000, MEMAREA_ERR_OVERLAP, {{0x1000, 0x100}}, false},
    {"WrapIsRefused", {}, ~(uint64_t)0 - 10, 2000, MEMAREA_ERR_RANGE, {}, false},
    {"ZeroLengthAddsNothing", {{0x1000, 0x10}}, 0x5000, 0, 0, {{0x1000, 0x10}}, false},
};

/* Cases show under their name in test listings. */
void PrintTo(const ADD_BUFFER_CASE& c, std::ostream* pOut) {
  *pOut << c.sName;
}

class MEMAREA_AddBufferCases : public ::testing::TestWithParam<ADD_BUFFER_CASE> {};

TEST_P(MEMAREA_AddBufferCases, KeepsCopiesOrRefuses) {
  const ADD_BUFFER_CASE& c = GetParam();
  MEMAREA*               pImg = MEMAREA_Create();
  ASSERT_NE(pImg, nullptr);
  for (const auto& r : c.Before) {
    ASSERT_EQ(MemTestAdd(pImg, r.first, r.second), 0);
  }
  uint8_t* pBuf = _TestBuffer(c.Addr, c.Len);
  EXPECT_EQ(MEMAREA_AddBuffer(pImg, c.Addr, c.Len, pBuf), c.Result);
  EXPECT_EQ(MemTestRanges(pImg), c.After);
  EXPECT_TRUE(MemTestDataIntact(pImg));
  bool Kept = false;
  for (int i = 0; i < MEMAREA_GetNumRanges(pImg); i++) {
    Kept = Kept || MEMAREA_GetRange(pImg, i, nullptr, nullptr) == pBuf;
  }
  EXPECT_EQ(Kept, c.Kept);
  MEMAREA_Delete(pImg);
}

INSTANTIATE_TEST_SUITE_P(MEMAREA_AddBuffer, MEMAREA_AddBufferCases, ::testing::ValuesIn(_aCase),
                         [](const ::testing::TestParamInfo<ADD_BUFFER_CASE>& Info) { return Info.param.sName; });

TEST(MEMAREA_AddBuffer, KeptBufferGrowsWithLaterAdds) {
  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(MEMAREA_AddBuffer(pImg, 0x1000, 2000, _TestBuffer(0x1000, 2000)), 0);
  ASSERT_EQ(MemTestAdd(pImg, 0x1000 + 2000, 12), 0);       // appended: the kept buffer is reallocated
  ASSERT_EQ(MemTestAdd(pImg, 0x1000 - 64, 64), 0);         // prepended
  EXPECT_EQ(MemTestRanges(pImg), (MEM_RANGES{{0x1000 - 64, 64 + 2000 + 12}}));
  EXPECT_TRUE(MemTestDataIntact(pImg));
  ASSERT_EQ(MEMAREA_DelRange(pImg, 0x1100, 0x11FF), 0);  // split
  EXPECT_EQ(MemTestRanges(pImg).size(), 2u);
  EXPECT_TRUE(MemTestDataIntact(pImg));
  MEMAREA_Delete(pImg);
}

TEST(MEMAREA_AddBuffer, NullImageOrBufferAddsNothing) {
  EXPECT_EQ(MEMAREA_AddBuffer(nullptr, 0x1000, 16, _TestBuffer(0x1000, 16)), 0);  // freed, not leaked
  MEMAREA* pImg = MEMAREA_Create();
  EXPECT_EQ(MEMAREA_AddBuffer(pImg, 0x1000, 16, nullptr), 0);
  EXPECT_EQ(MEMAREA_GetNumRanges(pImg), 0);
  MEMAREA_Delete(pImg);
}

}  // namespace
