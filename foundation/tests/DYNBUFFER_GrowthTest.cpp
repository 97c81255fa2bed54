// Dynamic buffer: growth with fill, appends, bounds and their messages,
// ranges that wrap 32 bits, and out-of-memory during growth.
#include "DYNBUFFER.h"
#include "SYS.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// Drives a dynamic buffer through growth, appending, refused ranges and failed allocations, and
// checks its fields as well as the return codes. The buffer reports errors through a plain
// function pointer, so _Collect puts the texts into this shared list. The fixture clears the list
// and creates a 16-byte buffer with a limit of 0x10000 bytes and fill byte 0xFF for each test. The
// last test works without the fixture because it needs an initialisation that fails, and so clears
// the list itself.
std::vector<std::string> _aMessages;

void _Collect(const char* sMessage) {
  _aMessages.push_back(sMessage);
}

class DYNBUFFER_Test : public ::testing::Test {
protected:
  // An ASSERT that fails here keeps the test body from running on a buffer that was not set up.
  void SetUp() override {
    _aMessages.clear();
    ASSERT_EQ(0, DYNBUFFER_Init(&Buf, _Collect, 0x10000, 16, 0xFF));
  }
  void TearDown() override {
    DYNBUFFER_Free(&Buf);
  }
  DYNBUFFER Buf;
};

TEST_F(DYNBUFFER_Test, GrowsAndFills) {
  EXPECT_EQ(16u, Buf.Size);
  for (uint32_t i = 0; i < 16; i++) {
    ASSERT_EQ(0xFF, Buf.pData[i]);
  }
  const uint8_t b = 0x5A;
  EXPECT_EQ(0, DYNBUFFER_Write(&Buf, 100, &b, 1));
  EXPECT_EQ(101u, Buf.Size);  // the larger of twice the size and offset + 1
  // Bytes skipped by the write at 100 must hold the fill value, not whatever the allocator
  // returned.
  for (uint32_t i = 16; i < 100; i++) {
    ASSERT_EQ(0xFF, Buf.pData[i]) << i;
  }
  EXPECT_EQ(0x5A, Buf.pData[100]);
  EXPECT_EQ(100u, Buf.Highest);
  // Reserve takes the highest offset needed, not a byte count: 150 needs 151 bytes, and twice 101
  // is more.
  EXPECT_EQ(0, DYNBUFFER_Reserve(&Buf, 150));
  EXPECT_EQ(202u, Buf.Size);  // doubling
  // 0xFFFF is the last valid offset and needs exactly 0x10000 bytes, the maximum.
  EXPECT_EQ(0, DYNBUFFER_Reserve(&Buf, 0xFFFF));
  EXPECT_EQ(0x10000u, Buf.Size);  // never beyond the maximum
  EXPECT_EQ(0, DYNBUFFER_Fill(&Buf, 200, 0x11, 4));
  EXPECT_EQ(0x11, Buf.pData[203]);
  // Highest is the last offset written, here 200 + 4 - 1.
  EXPECT_EQ(203u, Buf.Highest);
  EXPECT_TRUE(_aMessages.empty());
}

// Highest is an offset and not a length, so 0 could mean one byte or none. Written tells the two
// apart: while it is 0 an append starts at 0, otherwise at Highest + 1.
TEST_F(DYNBUFFER_Test, AppendContinuesBehindTheHighestOffset) {
  EXPECT_EQ(0, DYNBUFFER_Append(&Buf, "ab", 2));  // fresh: at 0
  EXPECT_EQ(0, memcmp(Buf.pData, "ab", 2));
  EXPECT_EQ(0, DYNBUFFER_Write(&Buf, 5, "12345", 5));  // ends at 9
  EXPECT_EQ(0, DYNBUFFER_Append(&Buf, "Z", 1));
  EXPECT_EQ('Z', Buf.pData[10]);
  EXPECT_EQ(0, DYNBUFFER_Write(&Buf, 3, "q", 1));  // lower: highest stays
  EXPECT_EQ(10u, Buf.Highest);
  DYNBUFFER_Reset(&Buf);
  EXPECT_EQ(0, Buf.Written);
  EXPECT_EQ(0, DYNBUFFER_Append(&Buf, "x", 1));
  EXPECT_EQ('x', Buf.pData[0]);
}

TEST_F(DYNBUFFER_Test, OutOfBoundsIsRefusedWithItsMessage) {
  const uint8_t b = 1;
  // The limit is itself the first offset outside. The refusal must leave size and Written
  // untouched.
  EXPECT_EQ(DYNBUFFER_ERR_OUT_OF_BOUNDS, DYNBUFFER_Write(&Buf, 0x10000, &b, 1));
  ASSERT_EQ(1u, _aMessages.size());
  EXPECT_EQ("Debugger accesses memory in dynamic buffer at offset 0x00010000 which is out of array bounds.",
            _aMessages[0]);
  EXPECT_EQ(DYNBUFFER_ERR_OUT_OF_BOUNDS, Buf.LastError);
  EXPECT_EQ(16u, Buf.Size);
  EXPECT_EQ(0, Buf.Written);
  EXPECT_EQ(DYNBUFFER_ERR_OUT_OF_BOUNDS, DYNBUFFER_Reserve(&Buf, 0x20000));
  // The message names the last offset of the range, not its start: 0xFFF0 + 0x20 - 1 = 0x1000F.
  EXPECT_EQ(DYNBUFFER_ERR_OUT_OF_BOUNDS, DYNBUFFER_Fill(&Buf, 0xFFF0, 0, 0x20));
  EXPECT_EQ("Debugger accesses memory in dynamic buffer at offset 0x0001000F which is out of array bounds.",
            _aMessages.back());
}

TEST_F(DYNBUFFER_Test, RangeThatWraps32BitsIsRefusedWithoutWriting) {
  // Offset + length wraps to 0x10: without the check the reservation would
  // succeed and the copy would run far past the block (AddressSanitizer).
  std::vector<uint8_t> Src(0x20, 0xAB);
  // A copy of the 16 bytes, to prove afterwards that a refused call changed none of them.
  std::vector<uint8_t> Before(Buf.pData, Buf.pData + Buf.Size);
  EXPECT_EQ(DYNBUFFER_ERR_OUT_OF_BOUNDS, DYNBUFFER_Write(&Buf, 0xFFFFFFF0u, Src.data(), 0x20));
  EXPECT_EQ(DYNBUFFER_ERR_OUT_OF_BOUNDS, DYNBUFFER_Fill(&Buf, 0xFFFFFFF0u, 0xAB, 0x20));
  // Here the length causes the wrap: 8 + 0xFFFFFFFF gives 7 in 32 bits, which would seem to fit
  // into the 16 bytes.
  EXPECT_EQ(DYNBUFFER_ERR_OUT_OF_BOUNDS, DYNBUFFER_Write(&Buf, 8, Src.data(), 0xFFFFFFFFu));
  EXPECT_EQ(16u, Buf.Size);
  EXPECT_EQ(Before, std::vector<uint8_t>(Buf.pData, Buf.pData + Buf.Size));
  EXPECT_EQ(3u, _aMessages.size());
  EXPECT_EQ(0, Buf.Written);
}

// Answers the heap's error box at once, so that a provoked allocation failure does not wait for a
// user.
int _QuietBox(const char*, const char*, uint32_t) {
  return SYS_IDOK;
}

TEST_F(DYNBUFFER_Test, OutOfMemoryKeepsTheOldBlock) {
  SYS_SetMessageBoxHandler(_QuietBox);
  EXPECT_EQ(0, DYNBUFFER_Write(&Buf, 0, "keep", 4));
  uint8_t* pOld = Buf.pData;
  // Makes the next allocation fail, which is the growth inside the write below. The earlier write
  // of 4 bytes fitted and needed none.
  SYS_TEST_FailAllocations(1);
  EXPECT_EQ(DYNBUFFER_ERR_NO_MEMORY, DYNBUFFER_Write(&Buf, 40, "x", 1));
  // The write at 40 needs 41 bytes, more than twice 16, so 41 is the size asked for.
  EXPECT_EQ("Cannot allocate 41 bytes of memory for dynamic buffer", _aMessages.back());
  EXPECT_EQ(pOld, Buf.pData);
  EXPECT_EQ(16u, Buf.Size);
  EXPECT_EQ(0, memcmp(Buf.pData, "keep", 4));
  EXPECT_EQ(3u, Buf.Highest);
  // The handler outlives the test and must be taken back. The checks above are EXPECTs, so this
  // line is reached even when one of them fails.
  SYS_SetMessageBoxHandler(nullptr);
}

TEST(DYNBUFFER, InitFailureAndFree) {
  // A lambda without captures converts to the plain function pointer that the handler setter
  // takes.
  int (*pfQuiet)(const char*, const char*, uint32_t) = [](const char*, const char*, uint32_t) { return SYS_IDOK; };
  SYS_SetMessageBoxHandler(pfQuiet);
  _aMessages.clear();
  DYNBUFFER Buf;
  SYS_TEST_FailAllocations(1);
  EXPECT_EQ(DYNBUFFER_ERR_NO_MEMORY, DYNBUFFER_Init(&Buf, _Collect, 0x1000, 256, -1));
  EXPECT_EQ(nullptr, Buf.pData);
  ASSERT_EQ(1u, _aMessages.size());
  EXPECT_EQ("Cannot allocate 256 bytes of memory for dynamic buffer", _aMessages[0]);
  // Free must work after a failed Init, so callers can clean up without looking at the result
  // first.
  EXPECT_EQ(0, DYNBUFFER_Free(&Buf));  // a null data pointer is accepted
  // Without a data block a write is a general error, not an attempt to allocate again.
  EXPECT_EQ(DYNBUFFER_ERR_GENERAL, DYNBUFFER_Write(&Buf, 0, "x", 1));
  SYS_SetMessageBoxHandler(nullptr);
  ASSERT_EQ(0, DYNBUFFER_Init(&Buf, nullptr, 0x1000, 4, -1));
  EXPECT_EQ(DYNBUFFER_ERR_OUT_OF_BOUNDS, DYNBUFFER_Write(&Buf, 0x1000, "x", 1));  // no callback: just the result
  EXPECT_EQ(0, DYNBUFFER_Free(&Buf));
  // Free leaves a null pointer and a limit of 0, not a pointer to released memory.
  EXPECT_EQ(nullptr, Buf.pData);
  EXPECT_EQ(0u, Buf.MaxSize);
}

}  // namespace
