// The arena and the containers of the symbol database.
#include "ELF_CONTAINERS_Internal.h"
#include "ELF_TestSupport.h"

#include "SYS_MEM.h"

#include <cmath>
#include <cstring>

namespace {

// The tests take the arena, the chunk array, the hash map and the 64-bit list through fixed
// sequences of calls. They check the returned values and the bookkeeping fields together, because
// a container can answer correctly while its counters are off. A test creates its own container
// and destroys it at the end, so none depends on another. Inside a test the order matters: later
// numbers rest on what earlier calls left behind.
TEST(ElfContainers, ArenaSplitsChunkAndLargeBlocksAndAlignsEveryRequest) {
  ELF_ARENA* pA = ELF_ArenaCreate();
  ASSERT_NE(nullptr, pA);
  EXPECT_EQ(-1, pA->iChunk);
  uint8_t* p1 = (uint8_t*)ELF_ArenaAlloc(pA, 3);
  uint8_t* p2 = (uint8_t*)ELF_ArenaAlloc(pA, 5);
  EXPECT_EQ(0, pA->iChunk);
  EXPECT_EQ(16, p2 - p1);  // rounded up to the alignment of any type
  EXPECT_EQ(0u, (uintptr_t)p2 % alignof(max_align_t));
  uint64_t* pU = (uint64_t*)ELF_ArenaAlloc(pA, 24);
  *pU = 1;  // aligned: UBSan stays quiet
  EXPECT_EQ(0, pU[1] + pU[2]);  // zero-filled
  ELF_ArenaAlloc(pA, 499999);   // still from the chunk
  EXPECT_EQ(0u, pA->NumLarge);
  // Kept to show that the next request leaves the current chunk alone: 499999 bytes still come
  // from the chunk, 500000 get a separate block.
  uint32_t Used = pA->Used;
  ELF_ArenaAlloc(pA, 500000);  // a block of its own
  EXPECT_EQ(1u, pA->NumLarge);
  EXPECT_EQ(Used, pA->Used);
  // With rounding to 16 the chunk already holds 16 + 16 + 32 + 500000 = 500064 bytes, so another
  // 500000 overflow it.
  ELF_ArenaAlloc(pA, 499999);  // does not fit behind: the next chunk
  EXPECT_EQ(1, pA->iChunk);
  for (int i = 0; i < 11; i++) {  // the large list grows past its first 10 entries
    ELF_ArenaAlloc(pA, 600000);
  }
  EXPECT_EQ(12u, pA->NumLarge);
  ELF_ArenaFreeAll(pA);
  EXPECT_EQ(-1, pA->iChunk);
  EXPECT_EQ(ELF_ARENA_CHUNK_SIZE, pA->Used);
  EXPECT_EQ(0u, pA->NumLarge);
  EXPECT_NE(nullptr, ELF_ArenaAlloc(pA, 8));  // usable again
  ELF_ArenaDestroy(pA);
}

TEST(ElfContainers, ChunkArrayFloorSearch) {
  ELF_CHUNK_ARRAY a;
  ELF_ChunkArrayInit(&a, 32, 8, 0, nullptr);  // 4 elements per chunk
  // Ascending order is what the floor search relies on. The three 40s sit at indexes 3 to 5 and
  // straddle the boundary between the first two chunks.
  const int64_t aV[] = {10, 20, 30, 40, 40, 40, 70, 80, 90};
  for (int64_t v : aV) {
    ASSERT_EQ(0, ELF_ChunkArrayAppend(&a, &v));
  }
  EXPECT_EQ(3u, a.NumChunks);
  // The floor is the last element not greater than the key: 40 answers 5, the last of the equal
  // ones, and 5 answers -1.
  struct {
    int64_t Key, Index;
  } aCase[] = {{5, -1}, {10, 0}, {15, 0}, {39, 2}, {40, 5}, {41, 5}, {69, 5}, {70, 6}, {85, 7}, {90, 8}, {1000, 8}};
  for (const auto& c : aCase) {
    EXPECT_EQ(c.Index, ELF_ChunkArrayFloor(&a, &c.Key)) << c.Key;
  }
  int64_t Out[9] = {};
  EXPECT_EQ(5u, ELF_ChunkArrayCopy(&a, 2, 5, Out));  // across a chunk boundary
  EXPECT_EQ(30, Out[0]);
  EXPECT_EQ(70, Out[4]);
  EXPECT_EQ(0u, ELF_ChunkArrayCopy(&a, 9, 1, Out));
  // Drops 20, 30 and the three 40s, leaving 10, 70, 80, 90; index 1 is now 70 and index 4 is past
  // the end.
  ELF_ChunkArrayRemove(&a, 1, 5);
  EXPECT_EQ(4u, a.Count);
  EXPECT_EQ(70u, ELF_ChunkArrayGetU64(&a, 1));
  EXPECT_EQ(nullptr, ELF_ChunkArrayAt(&a, 4));
  ELF_ChunkArrayDestroy(&a);
  EXPECT_EQ(-1, ELF_ChunkArrayFloor(&a, &aV[0]));  // empty
}

TEST(ElfContainers, FloatFloorSearchTreatsNanAsGreater) {
  ELF_CHUNK_ARRAY a;
  ELF_ChunkArrayInit(&a, 8, 4, 1, nullptr);  // floats, two per chunk
  const float aV[] = {1.0f, 2.0f, 3.0f};
  for (float v : aV) {
    ELF_ChunkArrayAppend(&a, &v);
  }
  float Key = 2.5f;
  EXPECT_EQ(1, ELF_ChunkArrayFloor(&a, &Key));
  Key = std::nanf("");
  EXPECT_EQ(-1, ELF_ChunkArrayFloor(&a, &Key));  // every element compares greater than NaN
  ELF_ChunkArrayDestroy(&a);
  ELF_CHUNK_ARRAY d;
  ELF_ChunkArrayInit(&d, 16, 8, 1, nullptr);
  const double aD[] = {1.0, 2.0, std::nan("")};
  for (double v : aD) {
    ELF_ChunkArrayAppend(&d, &v);
  }
  double DKey = 5.0;
  EXPECT_EQ(1, ELF_ChunkArrayFloor(&d, &DKey));  // the NaN element is greater than any key
  ELF_ChunkArrayDestroy(&d);
}

TEST(ElfContainers, HashMapGrowsThroughItsPrimes) {
  EXPECT_EQ(97u, ELF_HashMapNextCapacity(4));
  EXPECT_EQ(997u, ELF_HashMapNextCapacity(97));
  EXPECT_EQ(9967u, ELF_HashMapNextCapacity(997));
  EXPECT_EQ(99991u, ELF_HashMapNextCapacity(9967));
  EXPECT_EQ(999983u, ELF_HashMapNextCapacity(99991));
  // Past the last prime the size is computed: 2 x 999983 = 1999966, times 1.33333, cut to 2666614.
  EXPECT_EQ((uint64_t)(1.33333 * 1999966), ELF_HashMapNextCapacity(999983));
  ELF_HASH_MAP m;
  ASSERT_EQ(0, ELF_HashMapCreate(&m, 0, 0, 0));
  EXPECT_EQ(1021u, m.Capacity);
  EXPECT_EQ(10u, m.BucketLimit);
  ELF_HashMapDestroy(&m);
  ASSERT_EQ(0, ELF_HashMapCreate(&m, 1, 1, 0));
  EXPECT_EQ(4u, m.Capacity);
  std::vector<uint64_t> Seen;
  // Values start at 1 because a lookup answers 0 for an absent key.
  for (uint64_t k = 1; k <= 120000; k++) {
    ASSERT_EQ(0, ELF_HashMapInsert(&m, k * 7919, k));
    if (Seen.empty() || Seen.back() != m.Capacity) {
      Seen.push_back(m.Capacity);
    }
  }
  EXPECT_EQ((std::vector<uint64_t>{4, 97, 997, 9967, 99991, 999983}), Seen);
  for (uint64_t k = 1; k <= 120000; k += 997) {
    EXPECT_EQ(k, ELF_HashMapLookup(&m, k * 7919));
  }
  EXPECT_EQ(0u, ELF_HashMapLookup(&m, 5));  // absent
  ASSERT_EQ(0, ELF_HashMapInsert(&m, 7919, 77));  // same key: replaced
  EXPECT_EQ(77u, ELF_HashMapLookup(&m, 7919));
  EXPECT_EQ(120000u, m.NumEntries);
  ELF_HashMapDestroy(&m);
}

TEST(ElfContainers, HashMapMultiKeepsEqualKeys) {
  ELF_HASH_MAP m;
  ASSERT_EQ(0, ELF_HashMapCreate(&m, 4, 2, 1));
  ASSERT_EQ(0, ELF_HashMapInsert(&m, 9, 1));
  ASSERT_EQ(0, ELF_HashMapInsert(&m, 9, 2));
  EXPECT_EQ(2u, m.NumEntries);
  EXPECT_EQ(1u, ELF_HashMapLookup(&m, 9));  // the first one stored
  ELF_HashMapDestroy(&m);
}

TEST(ElfContainers, U64ListDoublesAndDropsAFailedGrowth) {
  ELF_U64_LIST l = {};
  for (uint64_t i = 0; i < 5; i++) {
    ASSERT_EQ(0, ELF_U64ListAppend(&l, i));
  }
  EXPECT_EQ(8u, l.Capacity);
  // Fills the list to 8 of 8, so that the next append has to allocate.
  for (uint64_t i = 5; i < 8; i++) {
    ELF_U64ListAppend(&l, i);
  }
  SYS_TEST_FailAllocations(1);
  EXPECT_EQ(-1, ELF_U64ListAppend(&l, 99));
  SYS_TEST_FailAllocations(0);
  // The failed append left the count and the items as they were, so the list stays usable.
  EXPECT_EQ(8u, l.Count);
  EXPECT_EQ(7u, l.paItem[7]);
  EXPECT_EQ(0, ELF_U64ListAppend(&l, 8));
  EXPECT_EQ(16u, l.Capacity);
  ELF_U64ListFree(&l);
}

}  // namespace
