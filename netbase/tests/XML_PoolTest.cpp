/* Block pool behind the XML tree: rounding, alignment, zero fill, chunk
 * reuse and requests of a chunk or more. */
#include "OTALLOC.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

int _NumChunks(OTALLOC* p) {
  int n = 0;
  for (; p != nullptr; p = p->pNext) {
    n++;
  }
  return n;
}

TEST(XmlPool, RoundsToEightAndHandsOutFromTheFirstChunk) {
  OTALLOC* pPool = OTALLOC_Create();
  ASSERT_NE(pPool, nullptr);
  EXPECT_EQ(pPool->Capacity, OTALLOC_CHUNK_SIZE);
  EXPECT_EQ(pPool->Used, 0u);
  EXPECT_EQ(pPool->pData, (uint8_t*)(pPool + 1));
  uint8_t* p0 = (uint8_t*)OTALLOC_Alloc(pPool, 5);
  uint8_t* p1 = (uint8_t*)OTALLOC_Alloc(pPool, 5);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(p1 - p0, 8);
  EXPECT_EQ((uintptr_t)p0 % 8, 0u);
  EXPECT_EQ(pPool->Used, 16u);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(p1[i], 0);
  }
  EXPECT_EQ(OTALLOC_Alloc(nullptr, 8), nullptr);
  OTALLOC_Free(pPool);
  OTALLOC_Free(nullptr);
}

TEST(XmlPool, LargeRequestsGetChunksOfTheirOwn) {
  OTALLOC* pPool = OTALLOC_Create();
  void*    pSmall = OTALLOC_Alloc(pPool, 100);
  uint8_t* pBig = (uint8_t*)OTALLOC_Alloc(pPool, 5u << 20);  // 5 MB: a chunk of exactly that size
  ASSERT_NE(pBig, nullptr);
  ASSERT_EQ(_NumChunks(pPool), 2);
  EXPECT_EQ(pPool->pNext->Capacity, 5u << 20);
  EXPECT_EQ(pPool->pNext->Used, 5u << 20);
  EXPECT_EQ(pBig, pPool->pNext->pData);
  pBig[(5u << 20) - 1] = 1;  // the whole request is usable
  // A request of exactly 4 MB also gets a new chunk, although the first has room for small ones.
  ASSERT_NE(OTALLOC_Alloc(pPool, OTALLOC_CHUNK_SIZE), nullptr);
  EXPECT_EQ(_NumChunks(pPool), 3);
  EXPECT_EQ(pPool->pNext->pNext->Capacity, OTALLOC_CHUNK_SIZE);
  // Small requests still come from the first chunk with room.
  uint8_t* pNext = (uint8_t*)OTALLOC_Alloc(pPool, 8);
  EXPECT_EQ(pNext, (uint8_t*)pSmall + 104);
  // When the first chunk is full a standard chunk is appended at the end.
  ASSERT_NE(OTALLOC_Alloc(pPool, OTALLOC_CHUNK_SIZE - 112), nullptr);
  EXPECT_EQ(pPool->Used, OTALLOC_CHUNK_SIZE);
  uint8_t* pMore = (uint8_t*)OTALLOC_Alloc(pPool, 16);
  ASSERT_EQ(_NumChunks(pPool), 4);
  EXPECT_EQ(pMore, pPool->pNext->pNext->pNext->pData);
  EXPECT_EQ(OTALLOC_Alloc(pPool, 0xFFFFFFFFu), nullptr);  // cannot be rounded
  OTALLOC_Free(pPool);
}

}  // namespace
