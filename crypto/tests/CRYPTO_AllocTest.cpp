/*
 * The allocators of the big-number code: the buddy pool's splitting and
 * merging, order choice and refusals (sizes that would wrap, pointers that
 * are not its own, double frees), a long random alloc/free/realloc run
 * checked against a model, and the fixed, linear and heap allocators' rules.
 */
#include "CRYPTO_ALLOC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

/* Blocks on each free list (orders 0..max). */
std::vector<int> _FreeCounts(const CRYPTO_BUDDY_POOL& Pool) {
  std::vector<int> n(Pool.MaxOrder + 1, 0);
  for (uint32_t o = 0; o <= Pool.MaxOrder; o++) {
    const void* pHead = &Pool.aFree[o];
    for (const void* p = Pool.aFree[o].pNext; p != pHead;) {
      n[o]++;
      std::memcpy(&p, p, sizeof(p));
    }
  }
  return n;
}

uint32_t _HeaderOf(const void* p) {
  uint32_t h;
  std::memcpy(&h, static_cast<const uint8_t*>(p) - 4, 4);
  return h;
}

struct CryptoBuddyTest : ::testing::Test {
  alignas(64) uint8_t abRegion[1u << 12];
  CRYPTO_BUDDY_POOL Pool;
  void SetUp() override { ASSERT_EQ(0, CRYPTO_BUDDY_InitPool(&Pool, abRegion, sizeof(abRegion), 12, 5)); }
  std::vector<int> OneMaxBlock() const {
    std::vector<int> n(13, 0);
    n[12] = 1;
    return n;
  }
};

TEST_F(CryptoBuddyTest, LargestBlockComesBackAsOneMaximumBlock) {
  void* p = CRYPTO_BUDDY_Alloc(&Pool, 4092);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(abRegion + 4, p);
  EXPECT_EQ(0x80000000u | 12u, _HeaderOf(p));
  EXPECT_EQ(nullptr, CRYPTO_BUDDY_Alloc(&Pool, 1));  // nothing left
  CRYPTO_BUDDY_Free(&Pool, p);
  EXPECT_EQ(OneMaxBlock(), _FreeCounts(Pool));
}

TEST_F(CryptoBuddyTest, MinimumBlockSplitsDownAndBuddiesMergeBack) {
  void* p = CRYPTO_BUDDY_Alloc(&Pool, 1);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(5u, _HeaderOf(p) & 0x7FFFFFFFu);
  std::vector<int> Want(13, 1);
  for (int o = 0; o < 5; o++) Want[o] = 0;
  Want[12] = 0;
  EXPECT_EQ(Want, _FreeCounts(Pool));  // one free block on each order from 5 to 11
  void* q = CRYPTO_BUDDY_Alloc(&Pool, 1);
  EXPECT_EQ(static_cast<uint8_t*>(p) + 32, q);  // the buddy of p
  CRYPTO_BUDDY_Free(&Pool, p);
  CRYPTO_BUDDY_Free(&Pool, q);
  EXPECT_EQ(OneMaxBlock(), _FreeCounts(Pool));
}

TEST_F(CryptoBuddyTest, OrderFollowsSizePlusHeader) {
  struct {
    uint32_t Size, Order;
  } aCase[] = {{1, 5}, {27, 5}, {28, 5}, {29, 6}, {60, 6}, {61, 7}, {1020, 10}, {1021, 11}, {2044, 11}, {2045, 12}};
  for (auto& c : aCase) {
    void* p = CRYPTO_BUDDY_Alloc(&Pool, c.Size);
    ASSERT_NE(nullptr, p) << c.Size;
    EXPECT_EQ(c.Order, _HeaderOf(p) & 0x7FFFFFFFu) << c.Size;
    CRYPTO_BUDDY_Free(&Pool, p);
  }
  EXPECT_EQ(OneMaxBlock(), _FreeCounts(Pool));
}

TEST_F(CryptoBuddyTest, RefusesWhatItCannotHoldAndIgnoresForeignPointers) {
  // Sizes whose sum with the header would wrap 32 bits, or exceed the pool.
  for (uint32_t Size : {0u, 4093u, 0xFFFFFFFDu, 0xFFFFFFFFu, 0x80000000u}) {
    EXPECT_EQ(nullptr, CRYPTO_BUDDY_Alloc(&Pool, Size)) << Size;
  }
  EXPECT_EQ(OneMaxBlock(), _FreeCounts(Pool));
  uint8_t* p = static_cast<uint8_t*>(CRYPTO_BUDDY_Alloc(&Pool, 200));  // order 8
  ASSERT_NE(nullptr, p);
  std::vector<int> Before = _FreeCounts(Pool);
  // A forged "allocated" header inside the block does not make an interior pointer freeable.
  uint32_t Forged = 0x80000000u | 5u;
  std::memcpy(p + 64 - 4 + 4, &Forged, 4);
  CRYPTO_BUDDY_Free(&Pool, p + 68);
  uint8_t abOutside[64];
  CRYPTO_BUDDY_Free(&Pool, abOutside + 8);
  CRYPTO_BUDDY_Free(&Pool, nullptr);
  CRYPTO_BUDDY_Free(&Pool, abRegion + sizeof(abRegion));
  EXPECT_EQ(Before, _FreeCounts(Pool));
  // Realloc: no resizing; the block stays as it was.
  std::memset(p, 0x5A, 200);
  EXPECT_EQ(nullptr, CRYPTO_BUDDY_Realloc(&Pool, p, 100));
  EXPECT_EQ(nullptr, CRYPTO_BUDDY_Realloc(&Pool, p, 300));
  EXPECT_EQ(0x5A, p[199]);
  CRYPTO_BUDDY_Free(&Pool, p);
  EXPECT_EQ(OneMaxBlock(), _FreeCounts(Pool));
  // A second free of the same pointer changes nothing.
  CRYPTO_BUDDY_Free(&Pool, p);
  EXPECT_EQ(OneMaxBlock(), _FreeCounts(Pool));
  void* q = CRYPTO_BUDDY_Realloc(&Pool, nullptr, 10);
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(nullptr, CRYPTO_BUDDY_Realloc(&Pool, q, 0));
  EXPECT_EQ(OneMaxBlock(), _FreeCounts(Pool));
}

TEST(CryptoBuddy, SetUpRefusesImpossibleOrders) {
  alignas(64) static uint8_t abRegion[1u << 10];
  CRYPTO_BUDDY_POOL Pool;
  EXPECT_EQ(CRYPTO_ERROR_RANGE, CRYPTO_BUDDY_InitPool(&Pool, abRegion, sizeof(abRegion), 11, 5));  // no max block
  EXPECT_EQ(CRYPTO_ERROR_RANGE, CRYPTO_BUDDY_InitPool(&Pool, abRegion, sizeof(abRegion), 10, 4));  // no room for links
  EXPECT_EQ(CRYPTO_ERROR_RANGE, CRYPTO_BUDDY_InitPool(&Pool, abRegion, sizeof(abRegion), 32, 5));
  EXPECT_EQ(0, CRYPTO_BUDDY_InitPool(&Pool, abRegion, sizeof(abRegion), 8, 5));  // four maximum blocks
  EXPECT_EQ(4, _FreeCounts(Pool)[8]);
}

TEST(CryptoBuddy, RandomRunMatchesTheModelAndMergesBackToOneBlock) {
  const uint32_t MaxOrder = 16;
  std::vector<uint8_t> Region((1u << MaxOrder) + 64);
  uint8_t* pBase = Region.data() + (64 - (reinterpret_cast<uintptr_t>(Region.data()) & 63)) % 64;
  CRYPTO_BUDDY_POOL Pool;
  ASSERT_EQ(0, CRYPTO_BUDDY_InitPool(&Pool, pBase, 1u << MaxOrder, MaxOrder, 5));
  struct LIVE {
    uint32_t Size;
    uint8_t Fill;
  };
  std::map<uint8_t*, LIVE> Live;  // the model: blocks handed out, by address
  std::mt19937 Rng(107);
  auto Check = [&](uint8_t* p, uint32_t Size) {
    // Inside the region, header before it, no overlap with the neighbours.
    ASSERT_GE(p, pBase + 4);
    ASSERT_LE(p + Size, pBase + (1u << MaxOrder));
    uint32_t Order = _HeaderOf(p) & 0x7FFFFFFFu;
    ASSERT_GE((1u << Order), Size + 4);
    ASSERT_EQ(0u, (uint32_t)(p - 4 - pBase) % (1u << Order));
    auto Next = Live.lower_bound(p);
    if (Next != Live.end()) {
      ASSERT_LE(p + Size, Next->first - 4);
    }
    if (Next != Live.begin()) {
      auto Prev = std::prev(Next);
      ASSERT_LE(Prev->first + Prev->second.Size, p - 4);
    }
  };
  auto Release = [&](std::map<uint8_t*, LIVE>::iterator it) {
    for (uint32_t i = 0; i < it->second.Size; i++) {
      ASSERT_EQ(it->second.Fill, it->first[i]) << "block contents changed";
    }
    CRYPTO_BUDDY_Free(&Pool, it->first);
    Live.erase(it);
  };
  for (int Step = 0; Step < 100000; Step++) {
    int Action = Rng() % 10;
    if (Action < 5 || Live.empty()) {
      uint32_t Size = 1 + Rng() % (Rng() % 8 == 0 ? 9000 : 300);
      uint8_t* p = static_cast<uint8_t*>(Action == 4 ? CRYPTO_BUDDY_Realloc(&Pool, nullptr, Size)
                                                     : CRYPTO_BUDDY_Alloc(&Pool, Size));
      if (p == nullptr) {
        continue;  // full: legitimate
      }
      ASSERT_NO_FATAL_FAILURE(Check(p, Size));
      uint8_t Fill = (uint8_t)Rng();
      std::memset(p, Fill, Size);
      Live[p] = LIVE{Size, Fill};
    } else {
      auto it = Live.begin();
      std::advance(it, Rng() % Live.size());
      if (Action == 9) {
        // Resizing is refused and leaves the block alone; size 0 releases it.
        ASSERT_EQ(nullptr, CRYPTO_BUDDY_Realloc(&Pool, it->first, it->second.Size + 1));
        if (Rng() % 2) {
          ASSERT_EQ(nullptr, CRYPTO_BUDDY_Realloc(&Pool, it->first, 0));
          Live.erase(it);
        }
      } else {
        ASSERT_NO_FATAL_FAILURE(Release(it));
      }
    }
  }
  while (!Live.empty()) {
    ASSERT_NO_FATAL_FAILURE(Release(Live.begin()));
  }
  std::vector<int> Want(MaxOrder + 1, 0);
  Want[MaxOrder] = 1;
  EXPECT_EQ(Want, _FreeCounts(Pool));
}

TEST(CryptoFixedPool, BlockSizeBoundsEveryRequest) {
  alignas(8) static uint8_t abRegion[10 * 64];
  CRYPTO_FIXED_POOL Pool;
  ASSERT_EQ(0, CRYPTO_FIXED_InitPool(&Pool, abRegion, sizeof(abRegion), 64));
  EXPECT_EQ(nullptr, CRYPTO_FIXED_Alloc(&Pool, 65));  // one byte too many, although blocks are free
  std::vector<void*> All;
  while (void* p = CRYPTO_FIXED_Alloc(&Pool, 64)) All.push_back(p);
  EXPECT_EQ(10u, All.size());
  CRYPTO_FIXED_Free(&Pool, nullptr);
  EXPECT_EQ(nullptr, CRYPTO_FIXED_Alloc(&Pool, 1));
  EXPECT_EQ(All[3], CRYPTO_FIXED_Realloc(&Pool, All[3], 64));  // fits the block: same pointer
  EXPECT_EQ(nullptr, CRYPTO_FIXED_Realloc(&Pool, All[3], 65));
  EXPECT_EQ(nullptr, CRYPTO_FIXED_Realloc(&Pool, All[3], 0));   // released
  EXPECT_EQ(All[3], CRYPTO_FIXED_Realloc(&Pool, nullptr, 8));  // and handed out again
  CRYPTO_FIXED_POOL Empty;
  EXPECT_EQ(CRYPTO_ERROR_RANGE, CRYPTO_FIXED_InitPool(&Empty, abRegion, 7, 8));
}

TEST(CryptoLinearPool, FreeReleasesEverythingAfterAndOnlyTheLastBlockResizes) {
  alignas(8) static uint8_t abRegion[256];
  CRYPTO_LINEAR_POOL Pool;
  CRYPTO_LINEAR_InitPool(&Pool, abRegion, sizeof(abRegion));
  uint8_t* a = static_cast<uint8_t*>(CRYPTO_LINEAR_Alloc(&Pool, 16));
  uint8_t* b = static_cast<uint8_t*>(CRYPTO_LINEAR_Alloc(&Pool, 32));
  uint8_t* c = static_cast<uint8_t*>(CRYPTO_LINEAR_Alloc(&Pool, 8));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(abRegion, a);
  EXPECT_EQ(a + 16, b);
  EXPECT_EQ(b + 32, c);
  EXPECT_EQ(nullptr, CRYPTO_LINEAR_Realloc(&Pool, b, 40));  // not the most recent block
  EXPECT_EQ(c, CRYPTO_LINEAR_Realloc(&Pool, c, 4));        // shrinks in place
  EXPECT_EQ(52u, Pool.Used);
  EXPECT_EQ(c, CRYPTO_LINEAR_Realloc(&Pool, c, 200));      // grows while it fits
  EXPECT_EQ(nullptr, CRYPTO_LINEAR_Realloc(&Pool, c, 209)); // never past the capacity
  EXPECT_EQ(248u, Pool.Used);
  // Sizes that would wrap used + size are refused.
  EXPECT_EQ(nullptr, CRYPTO_LINEAR_Alloc(&Pool, 0xFFFFFFFFu));
  EXPECT_EQ(nullptr, CRYPTO_LINEAR_Alloc(&Pool, 9));
  uint8_t abOther[8];
  CRYPTO_LINEAR_Free(&Pool, abOther);  // not the pool's: ignored
  CRYPTO_LINEAR_Free(&Pool, abRegion + 250);  // beyond the used part: ignored
  EXPECT_EQ(248u, Pool.Used);
  CRYPTO_LINEAR_Free(&Pool, a);  // the first of three releases all three
  EXPECT_EQ(0u, Pool.Used);
  EXPECT_EQ(nullptr, Pool.pLast);
  EXPECT_EQ(nullptr, CRYPTO_LINEAR_Realloc(&Pool, c, 4));  // no most recent block any more
  EXPECT_EQ(abRegion, CRYPTO_LINEAR_Realloc(&Pool, nullptr, 256));
  EXPECT_EQ(nullptr, CRYPTO_LINEAR_Realloc(&Pool, abRegion, 0));
  EXPECT_EQ(0u, Pool.Used);
}

TEST(CryptoHeapAlloc, ReallocConvention) {
  void* p = CRYPTO_HEAP_Realloc(nullptr, nullptr, 16);
  ASSERT_NE(nullptr, p);
  std::memset(p, 7, 16);
  p = CRYPTO_HEAP_Realloc(nullptr, p, 4096);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(7, static_cast<uint8_t*>(p)[15]);
  EXPECT_EQ(nullptr, CRYPTO_HEAP_Realloc(nullptr, p, 0));  // released
  CRYPTO_HEAP_Free(nullptr, CRYPTO_HEAP_Alloc(nullptr, 8));
}

TEST(CryptoAllocHelpers, PowerOfTwoAndLog2) {
  struct {
    uint32_t x;
    int Pow2;
    uint32_t Log2;
  } aCase[] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 1}, {3, 0, 1}, {4, 1, 2}, {1023, 0, 9}, {1024, 1, 10},
               {0x80000000u, 1, 31}, {0xFFFFFFFFu, 0, 31}};
  for (auto& c : aCase) {
    EXPECT_EQ(c.Pow2, CRYPTO_IsPowerOf2(c.x)) << c.x;
    EXPECT_EQ(c.Log2, CRYPTO_Log2Floor(c.x)) << c.x;
  }
}

}  // namespace
