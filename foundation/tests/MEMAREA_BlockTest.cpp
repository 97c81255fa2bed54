/* Memory image block search, set operations and blank elimination. */
#include "MEMAREA_TestSupport.h"

#include <random>

namespace {

struct BLOCK_CASE {
  const char* sName;
  MEM_RANGES  Ranges;       /* data ranges of the image */
  uint64_t    From;         /* search start */
  uint64_t    To;           /* search end (inclusive) */
  uint64_t    MaxGap;
  uint64_t    MaxLen;
  unsigned    AlignStart;   /* bits */
  unsigned    AlignLen;     /* bits */
  MEM_RANGES  Blocks;       /* expected blocks, walking upwards */
};

const BLOCK_CASE _aBlockCase[] = {
  {"gap 2 merges", {{0x1000, 0x100}, {0x1102, 0xFE}}, 0x1000, UINT64_MAX, 2, 0x400, 0, 0, {{0x1000, 0x200}}},
  {"gap 1 does not", {{0x1000, 0x100}, {0x1102, 0xFE}}, 0x1000, UINT64_MAX, 1, 0x400, 0, 0,
   {{0x1000, 0x100}, {0x1102, 0xFE}}},
  {"no merging", {{0x1000, 0x10}, {0x1011, 0x10}}, 0, UINT64_MAX, 0, 0x400, 0, 0, {{0x1000, 0x10}, {0x1011, 0x10}}},
  {"a = b = 2 widens to whole words", {{0x1001, 6}}, 0, UINT64_MAX, 0, 0x400, 2, 2, {{0x1000, 8}}},
  {"length cap keeps the aligned end", {{0x1000, 0x30}}, 0, UINT64_MAX, 0, 0x14, 2, 3, {{0x1000, 0x10}, {0x1010, 0x10}, {0x1020, 0x10}}},
  {"range starting at the window end gives one byte", {{0x2000, 0x100}}, 0x1000, 0x2000, 4, 0x400, 0, 0,
   {{0x2000, 1}}},
  {"search start inside a range", {{0x2000, 0x100}}, 0x2080, UINT64_MAX, 0, 0x400, 0, 0, {{0x2080, 0x80}}},
  {"long range in capped pieces", {{0x0, 0x250}}, 0, UINT64_MAX, 0, 0x100, 0, 0, {{0, 0x100}, {0x100, 0x100}, {0x200, 0x50}}},
  {"above 4 GiB the high bits stay through alignment", {{0x123456789ull, 6}}, 0, UINT64_MAX, 0, 0x400, 4, 4,
   {{0x123456780ull, 0x10}}},
  {"top of the address space", {{UINT64_MAX - 2, 3}}, 0, UINT64_MAX, 0, 0x400, 2, 2, {{UINT64_MAX - 3, 4}}},
  {"nothing in the window", {{0x1000, 0x10}}, 0x2000, 0x3000, 16, 0x400, 0, 0, {}},
};

}  // namespace

TEST(MEMAREA_Block, NextBlockTable) {
  for (const BLOCK_CASE& c : _aBlockCase) {
    SCOPED_TRACE(c.sName);
    MEMAREA* pImg = MEMAREA_Create();
    for (const auto& r : c.Ranges) {
      ASSERT_EQ(0, MemTestAdd(pImg, r.first, r.second));
    }
    MEM_RANGES Got;
    uint64_t Addr = c.From;
    std::vector<uint8_t> Data(c.MaxLen), Valid(c.MaxLen);
    for (int Guard = 0; Guard < 100; Guard++) {
      uint64_t Start = 0xDEAD;
      uint64_t n = MEMAREA_GetNextBlock(pImg, Addr, c.To, c.MaxGap, 0xEE, Data.data(), Valid.data(), &Start, c.MaxLen,
                                        c.AlignStart, c.AlignLen);
      if (n == 0) {
        EXPECT_EQ(Got.empty() ? 0xDEADu : Start, Start) << "start untouched when nothing is found";
        break;
      }
      Got.push_back({Start, n});
      // Every byte: data with validity 1, or the fill byte with validity 0.
      for (uint64_t i = 0; i < n; i++) {
        uint64_t a = Start + i;
        bool In = false;
        for (const auto& r : c.Ranges) {
          In = In || (a >= r.first && a - r.first < r.second);
        }
        ASSERT_EQ(In ? 1 : 0, Valid[i]) << std::hex << a;
        ASSERT_EQ(In ? MemTestByte(a) : 0xEE, Data[i]) << std::hex << a;
      }
      if (Start + n == 0) {
        break;
      }
      Addr = Start + n;
    }
    EXPECT_EQ(c.Blocks, Got);
    MEMAREA_Delete(pImg);
  }
}

TEST(MEMAREA_Block, BlocksSeeEditsAndFindDataCounts) {
  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(0, MemTestAdd(pImg, 0x1000, 0x11));
  MEMAREA_WriteU8(pImg, 0x1003, 0x5A);
  MEMAREA_WriteU8(pImg, 0x1012, 0xA5);  // in the padding behind the range
  uint8_t ab[0x20], abValid[0x20];
  uint64_t Start = 0;
  ASSERT_EQ(0x14u, MEMAREA_GetNextBlock(pImg, 0, UINT64_MAX, 0, 0xFF, ab, abValid, &Start, 0x20, 0, 2));
  EXPECT_EQ(0x1000u, Start);
  EXPECT_EQ(0x5A, ab[3]);
  EXPECT_EQ(1, abValid[0x10]);
  EXPECT_EQ(0xFF, ab[0x11]);
  EXPECT_EQ(0, abValid[0x11]);
  EXPECT_EQ(0xA5, ab[0x12]);
  EXPECT_EQ(1, abValid[0x12]);
  ASSERT_EQ(0, MEMAREA_Lock(pImg));
  uint64_t Pos = 0;
  EXPECT_EQ(0x11, MEMAREA_FindData(pImg, 0, 0x2000, &Pos));
  EXPECT_EQ(0x1000u, Pos);
  EXPECT_EQ(6, MEMAREA_FindData(pImg, 0x1004, 0x1009, &Pos));
  EXPECT_EQ(0x1004u, Pos);
  EXPECT_EQ(0, MEMAREA_FindData(pImg, 0x1011, 0x2000, &Pos));
  EXPECT_EQ(0, MEMAREA_FindData(pImg, 0x1005, 0x1004, &Pos));
  MEMAREA_Unlock(pImg);
  MEMAREA_Delete(pImg);
}

TEST(MEMAREA_Sets, MergeOverlapIntersectCover) {
  MEMAREA* pA = MEMAREA_Create();
  MEMAREA* pB = MEMAREA_Create();
  ASSERT_EQ(0, MemTestAdd(pA, 0x1000, 0x100));
  ASSERT_EQ(0, MemTestAdd(pB, 0x10F0, 0x20));
  // Overlapping: 1, both unchanged.
  EXPECT_EQ(1, MEMAREA_Overlaps(pA, pB));
  EXPECT_EQ(1, MEMAREA_Merge(pA, pB));
  EXPECT_EQ((MEM_RANGES{{0x1000, 0x100}}), MemTestRanges(pA));
  EXPECT_EQ((MEM_RANGES{{0x10F0, 0x20}}), MemTestRanges(pB));
  // Disjoint: joins touching ranges; the other's edits come after ours.
  MEMAREA* pC = MEMAREA_Create();
  ASSERT_EQ(0, MemTestAdd(pC, 0x1100, 0x10));
  ASSERT_EQ(0, MEMAREA_AddData(pC, 0x3000, 4, nullptr));  // arrives as 0xFF bytes
  MEMAREA_WriteU8(pA, 0x1000, 0x01);
  MEMAREA_WriteU8(pC, 0x1000, 0x02);
  EXPECT_EQ(0, MEMAREA_Overlaps(pA, pC));
  EXPECT_EQ(0, MEMAREA_Merge(pA, pC));
  EXPECT_EQ((MEM_RANGES{{0x1000, 0x110}, {0x3000, 4}}), MemTestRanges(pA));
  uint8_t v;
  EXPECT_EQ(1, MEMAREA_API_ReadU8(pA, 0x1000, &v));
  EXPECT_EQ(0x02, v);
  EXPECT_EQ(0, MEMAREA_API_ReadU8(pA, 0x3001, &v));
  EXPECT_EQ(0xFF, v);
  // Intersect with a mask of two windows.
  MEMAREA* pMask = MEMAREA_Create();
  ASSERT_EQ(0, MEMAREA_AddData(pMask, 0x0F00, 0x110, nullptr));  // [0xF00, 0x100F]
  ASSERT_EQ(0, MEMAREA_AddData(pMask, 0x1108, 0x2000, nullptr));  // [0x1108, 0x3107]
  MEMAREA_WriteU8(pMask, 0x1050, 0x77);  // mask edit where the source has data
  MEMAREA* pDest = MEMAREA_Create();
  EXPECT_EQ(0x10 + 8 + 4, MEMAREA_Intersect(pDest, pA, pMask));
  EXPECT_EQ((MEM_RANGES{{0x1000, 0x10}, {0x1108, 8}, {0x3000, 4}}), MemTestRanges(pDest));
  uint8_t ab[8];
  MEMAREA_Read(pDest, 0x1108, 8, ab, 0);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(MemTestByte(0x1108 + i), ab[i]);
  }
  // Edits: the source edit of 0x1000 (inside the mask) twice, and the mask
  // edit of 0x1050 carrying the source's value.
  EXPECT_EQ(3u, pDest->NumEdits);
  EXPECT_EQ(1, MEMAREA_API_ReadU8(pDest, 0x1000, &v));
  EXPECT_EQ(0x02, v);
  EXPECT_EQ(1, MEMAREA_API_ReadU8(pDest, 0x1050, &v));
  EXPECT_EQ(MemTestByte(0x1050), v);
  MEMAREA* pEmpty = MEMAREA_Create();
  EXPECT_EQ(0, MEMAREA_Intersect(pDest, pA, pEmpty));
  // Coverage: pA is [0x1000, 0x110F] and [0x3000, 0x3003].
  EXPECT_EQ(MEMAREA_ALL_COVERED, MEMAREA_FindUncoveredRange(pA, pB, 0));
  EXPECT_EQ(0, MEMAREA_FindUncoveredRange(pA, pB, 0x100));
  EXPECT_EQ(MEMAREA_ALL_COVERED, MEMAREA_FindUncoveredRange(pA, pC, 0));
  EXPECT_EQ(1, MEMAREA_FindUncoveredRange(pA, pC, (uint64_t)-0x100));  // [0x1000, 0x100F] fits, [0x2F00, 0x2F03] not
  EXPECT_EQ(0, MEMAREA_FindUncoveredRange(pA, pC, 0x10));
  for (MEMAREA* p : {pA, pB, pC, pMask, pDest, pEmpty}) {
    MEMAREA_Delete(p);
  }
}

namespace {

/* What blank elimination must leave, for a = b = 0: within stretches of
 * ranges at most one byte apart, every run of at least MinRun bytes that
 * read 0xFF (gap bytes read 0xFF) is removed. */
std::vector<int> _ReferenceAfterBlank(const std::vector<int>& Mem, uint32_t MinRun) {
  std::vector<int> Out = Mem;  // -1 = no byte
  size_t n = Mem.size();
  size_t i = 0;
  while (i < n) {
    if (Mem[i] < 0) {
      i++;
      continue;
    }
    // A stretch: data, with single-byte holes taken in.
    size_t s = i, e = i;
    while (e + 1 < n && (Mem[e + 1] >= 0 || (e + 2 < n && Mem[e + 2] >= 0 && Mem[e + 1] < 0))) {
      e++;
    }
    size_t k = s;
    while (k <= e) {
      if (Mem[k] < 0 || Mem[k] == 0xFF) {
        size_t r = k;
        while (r <= e && (Mem[r] < 0 || Mem[r] == 0xFF)) r++;
        if (r - k >= MinRun) {
          for (size_t d = k; d < r; d++) Out[d] = -1;
        }
        k = r;
      } else {
        k++;
      }
    }
    i = e + 1;
  }
  return Out;
}

std::vector<int> _Snapshot(MEMAREA* pImg, uint64_t Base, size_t n) {
  std::vector<int> v(n, -1);
  for (size_t i = 0; i < n; i++) {
    uint8_t b;
    if (MEMAREA_API_ReadU8(pImg, Base + i, &b) == 0) {
      v[i] = b;
    }
  }
  return v;
}

}  // namespace

TEST(MEMAREA_Blank, RunOf64GoesRunOf63Stays) {
  MEMAREA* pImg = MEMAREA_Create();
  std::vector<uint8_t> Data(1 + 64 + 1 + 63 + 1, 0xFF);
  Data[0] = 0x00;
  Data[65] = 0x01;
  Data[129] = 0x02;
  ASSERT_EQ(0, MEMAREA_AddData(pImg, 0x08000000, Data.size(), Data.data()));
  EXPECT_EQ(0, MEMAREA_EliminateBlank(pImg, 64, 0, 0, nullptr, nullptr));
  EXPECT_EQ((MEM_RANGES{{0x08000000, 1}, {0x08000041, 65}}), MemTestRanges(pImg));
  MEMAREA_Delete(pImg);
}

TEST(MEMAREA_Blank, RunEndsAtAGapAndKeepsHighAddressBits) {
  // 40 0xFF bytes, a gap of 0x100 bytes, 40 0xFF bytes and real data: the
  // two pieces of 40 are no run of 64 together, and the data after the
  // second piece must stay (counting across the gap would reach into it).
  MEMAREA* pImg = MEMAREA_Create();
  const uint64_t Base = 0x300000000ull;  // above 4 GiB
  std::vector<uint8_t> Ff(40, 0xFF);
  ASSERT_EQ(0, MEMAREA_AddData(pImg, Base, 40, Ff.data()));
  std::vector<uint8_t> Second(40 + 30, 0xFF);
  for (int i = 40; i < 70; i++) Second[i] = (uint8_t)i;
  ASSERT_EQ(0, MEMAREA_AddData(pImg, Base + 40 + 0x100, Second.size(), Second.data()));
  EXPECT_EQ(0, MEMAREA_EliminateBlank(pImg, 64, 2, 2, nullptr, nullptr));
  EXPECT_EQ((MEM_RANGES{{Base, 40}, {Base + 40 + 0x100, 70}}), MemTestRanges(pImg));
  // A long run above 4 GiB is removed at its own addresses.
  std::vector<uint8_t> Run(0x20000, 0xFF);
  Run[0] = 1;
  Run[0x1FFFF] = 2;
  ASSERT_EQ(0, MEMAREA_AddData(pImg, 0x500000000ull, Run.size(), Run.data()));
  EXPECT_EQ(0, MEMAREA_EliminateBlank(pImg, 64, 2, 2, nullptr, nullptr));
  MEM_RANGES r = MemTestRanges(pImg);
  ASSERT_EQ(4u, r.size());
  EXPECT_EQ(0x500000000ull, r[2].first);
  EXPECT_EQ(0x500000000ull + 0x1FFFF, r[3].first);
  MEMAREA_Delete(pImg);
}

TEST(MEMAREA_Blank, RandomImagesMatchTheReference) {
  std::mt19937 Rng(12345);
  const uint64_t Base = 0x10000000;
  const size_t Span = 3000;
  for (int Round = 0; Round < 60; Round++) {
    SCOPED_TRACE(Round);
    MEMAREA* pImg = MEMAREA_Create();
    std::vector<int> Mem(Span, -1);
    size_t a = Rng() % 8;
    while (a < Span) {
      size_t Len = 1 + Rng() % 400;
      if (a + Len > Span) Len = Span - a;
      std::vector<uint8_t> Data(Len);
      bool Blanky = Rng() % 3 != 0;
      for (size_t i = 0; i < Len; i++) {
        Data[i] = Blanky ? (Rng() % 50 == 0 ? (uint8_t)(Rng() % 255) : 0xFF) : (uint8_t)(Rng() % 256);
        Mem[a + i] = Data[i];
      }
      ASSERT_EQ(0, MEMAREA_AddData(pImg, Base + a, Len, Data.data()));
      a += Len + Rng() % 4;  // holes of 0 to 3 bytes (0: touching, joined)
    }
    uint32_t MinRun = 16 + Rng() % 64;
    ASSERT_EQ(0, MEMAREA_EliminateBlank(pImg, MinRun, 0, 0, nullptr, nullptr));
    std::vector<int> After = _Snapshot(pImg, Base, Span);
    for (size_t i = 0; i < Span; i++) {
      ASSERT_TRUE(After[i] == Mem[i] || (After[i] < 0 && Mem[i] == 0xFF)) << "address " << i;
    }
    EXPECT_EQ(_ReferenceAfterBlank(Mem, MinRun), After);
    // With word alignment no real byte other than 0xFF may go either.
    MEMAREA* pAligned = MEMAREA_Create();
    for (size_t i = 0; i < Span; i++) {
      if (Mem[i] >= 0) {
        uint8_t b = (uint8_t)Mem[i];
        ASSERT_EQ(0, MEMAREA_AddData(pAligned, Base + i, 1, &b));
      }
    }
    ASSERT_EQ(0, MEMAREA_EliminateBlank(pAligned, MinRun, 2, 2, nullptr, nullptr));
    std::vector<int> AfterAligned = _Snapshot(pAligned, Base, Span);
    for (size_t i = 0; i < Span; i++) {
      ASSERT_TRUE(AfterAligned[i] == Mem[i] || (AfterAligned[i] < 0 && Mem[i] == 0xFF)) << "address " << i;
    }
    MEMAREA_Delete(pAligned);
    MEMAREA_Delete(pImg);
  }
}
