// Heap: the allocation-failure message, reallocation, and the debug-heap
// mode's header, guard bytes, live list, checks and fill on free.
#include "SYS.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Holds its own copies of both texts, so a test can read them after the call that passed the
// pointers has returned.
struct BOX {
  std::string Text;
  std::string Title;
  uint32_t    Flags;
};
// Shared by the tests of this file and emptied by SetUp, so a size checked later counts the boxes
// raised since then, in order.
std::vector<BOX> _aBox;

// Takes the place of a real message box: it records the call and answers OK at once, so nothing
// waits for a user.
int _Capture(const char* sText, const char* sTitle, uint32_t Flags) {
  _aBox.push_back({sText, sTitle, Flags});
  return SYS_IDOK;
}

class SYS_MEM_Test : public ::testing::Test {
protected:
  void SetUp() override {
    _aBox.clear();
    SYS_SetMessageBoxHandler(_Capture);
  }
  // A test left early by an ASSERT could leave injected failures armed and so make an allocation
  // of the next test fail. The heap mode is not reset here; the tests that change it switch it
  // back as their last step.
  void TearDown() override {
    SYS_TEST_FailAllocations(0);
    SYS_SetMessageBoxHandler(nullptr);
  }
};

TEST_F(SYS_MEM_Test, FailedAllocationShowsTheMessage) {
  // The message must be the same with the normal heap (0) and the debug heap (1).
  for (int Debug = 0; Debug < 2; Debug++) {
    _aBox.clear();
    ASSERT_EQ(0, SYS_TEST_SetDebugHeap(Debug));
    SYS_TEST_FailAllocations(1);
    EXPECT_EQ(nullptr, SYS_MEM_Alloc(0x40, "test block"));
    // ASSERT, because the lines below index _aBox[0], which does not exist in an empty vector.
    ASSERT_EQ(1u, _aBox.size());
    EXPECT_EQ("Failed to allocate 0x00000040 bytes of memory!", _aBox[0].Text);
    EXPECT_EQ("Error", _aBox[0].Title);
    // The icon is one value spread over bits 4 to 7, so the whole field is masked out and
    // compared. The two flags below are single bits.
    EXPECT_EQ(SYS_MB_ICONERROR, _aBox[0].Flags & 0xF0u);
    EXPECT_NE(0u, _aBox[0].Flags & SYS_MB_TOPMOST);
    EXPECT_NE(0u, _aBox[0].Flags & SYS_MB_TASKMODAL);
    void* p = SYS_MEM_Alloc(0x40, "test block");  // the seam is used up
    EXPECT_NE(nullptr, p);
    SYS_MEM_Free(p);
  }
  // The loop ends with the debug heap on. The switch back works only because its blocks were
  // freed.
  ASSERT_EQ(0, SYS_TEST_SetDebugHeap(0));
}

TEST_F(SYS_MEM_Test, FailuresCanStartAfterSomeAllocations) {
  // Two allocations pass and then one fails: "first" and "second" succeed, "third" gets null,
  // "fourth" succeeds again.
  SYS_TEST_FailAllocationsAfter(2, 1);
  void* a = SYS_MEM_Alloc(8, "first");
  void* b = SYS_MEM_Alloc(8, "second");
  EXPECT_NE(nullptr, a);
  EXPECT_NE(nullptr, b);
  EXPECT_EQ(nullptr, SYS_MEM_Alloc(8, "third"));
  void* c = SYS_MEM_Alloc(8, "fourth");  // the seam is used up
  EXPECT_NE(nullptr, c);
  SYS_MEM_Free(a);
  SYS_MEM_Free(b);
  SYS_MEM_Free(c);
  // Only the third request raised a box.
  EXPECT_EQ(1u, _aBox.size());
}

TEST_F(SYS_MEM_Test, ReallocKeepsContents) {
  char* p = (char*)SYS_MEM_Realloc(nullptr, 8);  // null: allocates
  ASSERT_NE(nullptr, p);
  // Seven digits and the terminating zero fill the 8 bytes exactly.
  memcpy(p, "1234567", 8);
  SYS_TEST_FailAllocations(1);
  // The result is not assigned to p: that would lose the only pointer to the block that is still
  // valid. The one armed failure is used up here, so the same request succeeds on the second try.
  EXPECT_EQ(nullptr, SYS_MEM_Realloc(p, 1 << 20));  // normal mode: silent, old block valid
  EXPECT_TRUE(_aBox.empty());
  EXPECT_STREQ("1234567", p);
  p = (char*)SYS_MEM_Realloc(p, 1 << 20);
  ASSERT_NE(nullptr, p);
  EXPECT_STREQ("1234567", p);
  p = (char*)SYS_MEM_Realloc(p, 0);  // never frees behind the caller's back
  ASSERT_NE(nullptr, p);
  SYS_MEM_Free(p);
  SYS_MEM_Free(nullptr);
  EXPECT_TRUE(_aBox.empty());
}

// The header lies directly in front of the user data, so stepping back by one whole SYS_MEM_BLOCK
// reaches it. Use this only for blocks allocated while the debug heap is on.
const SYS_MEM_BLOCK* HeaderOf(const void* p) {
  return (const SYS_MEM_BLOCK*)p - 1;
}

TEST_F(SYS_MEM_Test, DebugHeapHeaderGuardAndList) {
  ASSERT_EQ(0, SYS_TEST_SetDebugHeap(1));
  uint8_t* a = (uint8_t*)SYS_MEM_Alloc(10, "block a");
  uint8_t* b = (uint8_t*)SYS_MEM_Alloc(20, "block b");
  uint8_t* c = (uint8_t*)SYS_MEM_AllocNoDesc(30);
  ASSERT_TRUE(a && b && c);
  // It is the pointer given to the caller that must be aligned to 16, not just the header before
  // it.
  EXPECT_EQ(0u, (uintptr_t)a % 16);
  const SYS_MEM_BLOCK* hb = HeaderOf(b);
  EXPECT_EQ(20u, hb->Size);
  EXPECT_EQ(SYS_MEM_SIGNATURE, hb->Signature);
  EXPECT_STREQ("block b", hb->sDescription);
  // pOlder leads to the block allocated before, pNewer to the one after; with a, b, c allocated in
  // turn, b links to a and c.
  EXPECT_EQ(HeaderOf(a), hb->pOlder);
  EXPECT_EQ(HeaderOf(c), hb->pNewer);
  EXPECT_EQ(nullptr, HeaderOf(c)->sDescription);
  // The guard begins right after the 20 bytes asked for, with no gap for rounding, so writing even
  // one byte too many hits it.
  for (uint32_t i = 0; i < SYS_MEM_GUARD_SIZE; i++) {
    ASSERT_EQ(SYS_MEM_GUARD_BYTE, b[20 + i]);
  }
  uint32_t             n = 0, Total = 0;
  const SYS_MEM_BLOCK* pNewest = nullptr;
  SYS_TEST_GetHeapInfo(&n, &Total, &pNewest);
  EXPECT_EQ(3u, n);
  // 10 + 20 + 30: the total counts the sizes asked for, without headers and guards.
  EXPECT_EQ(60u, Total);
  EXPECT_EQ(HeaderOf(c), pNewest);
  EXPECT_EQ(0, SYS_MEM_CheckBlock(hb));
  EXPECT_EQ(SYS_MEM_ERR_GENERAL, SYS_TEST_SetDebugHeap(0));  // refused while debug blocks live

  SYS_MEM_Free(b);  // the middle block: its neighbours are bridged
  EXPECT_EQ(HeaderOf(a), HeaderOf(c)->pOlder);
  EXPECT_EQ(HeaderOf(c), HeaderOf(a)->pNewer);
  SYS_MEM_Free(c);  // the newest: its older block becomes the newest
  SYS_TEST_GetHeapInfo(&n, &Total, &pNewest);
  EXPECT_EQ(1u, n);
  EXPECT_EQ(10u, Total);
  EXPECT_EQ(HeaderOf(a), pNewest);
  EXPECT_EQ(nullptr, HeaderOf(a)->pNewer);

  memcpy(a, "0123456789", 10);
  uint8_t* a2 = (uint8_t*)SYS_MEM_Realloc(a, 100);
  ASSERT_NE(nullptr, a2);
  EXPECT_EQ(0, memcmp(a2, "0123456789", 10));
  EXPECT_STREQ("block a", HeaderOf(a2)->sDescription);  // the old description travels
  // Outputs that are not wanted may be null. A count of 1 and a total of 100 show that the old
  // 10-byte block left the list when the new one was made.
  SYS_TEST_GetHeapInfo(&n, &Total, nullptr);
  EXPECT_EQ(1u, n);
  EXPECT_EQ(100u, Total);
  SYS_MEM_Free(a2);
  SYS_TEST_GetHeapInfo(&n, &Total, &pNewest);
  EXPECT_EQ(0u, n);
  EXPECT_EQ(0u, Total);
  EXPECT_EQ(nullptr, pNewest);
  EXPECT_TRUE(_aBox.empty());
  // Accepted now that the list is empty, unlike the refused call above.
  EXPECT_EQ(0, SYS_TEST_SetDebugHeap(0));
}

TEST_F(SYS_MEM_Test, DebugHeapReportsDamage) {
  ASSERT_EQ(0, SYS_TEST_SetDebugHeap(1));
  uint8_t* p = (uint8_t*)SYS_MEM_Alloc(8, "overflowed");
  ASSERT_NE(nullptr, p);
  // Writes 11 bytes into a block of 8, so offsets 8 to 10 of the guard become zero; these are the
  // 3 bytes the message counts.
  memset(p, 0, 8 + 3);  // three bytes into the guard
  EXPECT_EQ(SYS_MEM_ERR_GENERAL, SYS_MEM_CheckBlock(HeaderOf(p)));
  ASSERT_EQ(1u, _aBox.size());
  EXPECT_EQ("Buffer overflow in memory block. 3 bytes overflowed.", _aBox[0].Text);
  EXPECT_EQ(" Debug Error", _aBox[0].Title);
  EXPECT_EQ(SYS_MB_ICONWARNING, _aBox[0].Flags & 0xF0u);
  SYS_MEM_Free(p);  // reported again and kept: a damaged block never goes back
  EXPECT_EQ(2u, _aBox.size());
  uint32_t n = 0;
  SYS_TEST_GetHeapInfo(&n, nullptr, nullptr);
  EXPECT_EQ(1u, n);
  EXPECT_EQ(nullptr, SYS_MEM_Realloc(p, 64));  // a damaged block is not resized
  EXPECT_EQ(3u, _aBox.size());

  // Only a header exists here, with no data or guard behind it, so the signature has to be judged
  // before any guard byte is looked at.
  SYS_MEM_BLOCK Fake = {};
  Fake.Signature = 0x12345678;
  EXPECT_EQ(SYS_MEM_ERR_GENERAL, SYS_MEM_CheckBlock(&Fake));
  EXPECT_EQ("Wrong alloc signature in memory block !", _aBox.back().Text);
  // Null counts as intact, not as a damaged block.
  EXPECT_EQ(0, SYS_MEM_CheckBlock(nullptr));

  memset(p + 8, SYS_MEM_GUARD_BYTE, 3);  // mend the guard so the block can go
  SYS_MEM_Free(p);
  SYS_TEST_GetHeapInfo(&n, nullptr, nullptr);
  EXPECT_EQ(0u, n);
  EXPECT_EQ(0, SYS_TEST_SetDebugHeap(0));
}

TEST_F(SYS_MEM_Test, DebugHeapFailedReallocShowsBothMessages) {
  ASSERT_EQ(0, SYS_TEST_SetDebugHeap(1));
  char* p = (char*)SYS_MEM_Alloc(4, "kept");
  ASSERT_NE(nullptr, p);
  memcpy(p, "abc", 4);
  // One failed allocation gives two boxes: first the one of the allocation itself, then the one of
  // the reallocation that needed it. The old block and its text stay as they were.
  SYS_TEST_FailAllocations(1);
  EXPECT_EQ(nullptr, SYS_MEM_Realloc(p, 0x100));
  ASSERT_EQ(2u, _aBox.size());
  EXPECT_EQ("Failed to allocate 0x00000100 bytes of memory!", _aBox[0].Text);
  EXPECT_EQ("Failed to reallocate 0x00000100 bytes of memory!", _aBox[1].Text);
  EXPECT_EQ("Error", _aBox[1].Title);
  EXPECT_STREQ("abc", p);
  SYS_MEM_Free(p);
  EXPECT_EQ(0, SYS_TEST_SetDebugHeap(0));
}

TEST_F(SYS_MEM_Test, DebugHeapListSurvivesThreads) {
  ASSERT_EQ(0, SYS_TEST_SetDebugHeap(1));
  std::vector<std::thread> aThread;
  for (int t = 0; t < 4; t++) {
    // Each thread frees from the middle of its own blocks while the others allocate, so neighbours
    // in the list often belong to different threads. Of its 2000 blocks, 667 (i = 0, 3, ... 1998)
    // go early and 1333 in the last loop.
    aThread.emplace_back([] {
      std::vector<void*> a;
      for (int i = 0; i < 2000; i++) {
        a.push_back(SYS_MEM_Alloc((uint32_t)(i % 50 + 1), "thread block"));
        if (i % 3 == 0) {
          SYS_MEM_Free(a[a.size() / 2]);
          // The size has not changed since the line above, so this removes the same entry that was
          // just freed.
          a.erase(a.begin() + (long)(a.size() / 2));
        }
      }
      for (void* p : a) {
        SYS_MEM_Free(p);
      }
    });
  }
  for (auto& th : aThread) {
    th.join();
  }
  // The start values are not zero, so the zeros checked below prove that the call wrote all three
  // outputs. The odd pointer is only compared, never followed.
  uint32_t             n = 1, Total = 1;
  const SYS_MEM_BLOCK* pNewest = (const SYS_MEM_BLOCK*)1;
  SYS_TEST_GetHeapInfo(&n, &Total, &pNewest);
  EXPECT_EQ(0u, n);
  EXPECT_EQ(0u, Total);
  EXPECT_EQ(nullptr, pNewest);
  EXPECT_TRUE(_aBox.empty());
  EXPECT_EQ(0, SYS_TEST_SetDebugHeap(0));
}

}  // namespace
