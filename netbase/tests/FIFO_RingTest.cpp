/*
 * Byte ring buffer: capacity, refusal when full, overwrite mode, order
 * across the wrap, and a writer/reader thread pair.
 */
#include "FIFO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A single read into a 64-byte buffer, so content beyond 64 bytes would stay in the ring.
std::string _ReadAll(FIFO* f) {
  char ac[64];
  int  n = FIFO_Read(f, ac, sizeof(ac));
  return std::string(ac, (size_t)n);
}

}  // namespace

// Each case starts on a fresh ring and replays its steps in order, checking the fill level after
// every step, so a wrong count shows up at the step that caused it.
TEST(FIFO, RingOperationsTable) {
  struct STEP {
    char        Op;        /* 'w' write, 'o' overwrite, 'r' read n bytes */
    const char* sData;     /* data of a write, expected bytes of a read */
    int         n;         /* read count */
    // Not checked for 'o' steps; their rows carry 0 as filler.
    int         Result;    /* count of a write/read */
    int         NumBytes;  /* stored afterwards */
  };
  struct CASE {
    const char* sName;
    // A step with Op 0 ends the list.
    STEP        aStep[6];
  } aCase[] = {
    {"size 8 takes 7, an eighth is refused",
     {{'w', "abcdefg", 0, 7, 7}, {'w', "h", 0, 0, 7}, {'r', "abcdefg", 8, 7, 0}, {0, nullptr, 0, 0, 0}}},
    {"write is cut to the free space",
     {{'w', "abcde", 0, 5, 5}, {'w', "fghij", 0, 2, 7}, {'r', "abcdefg", 10, 7, 0}, {0, nullptr, 0, 0, 0}}},
    {"overwrite of 10 keeps the newest 7",
     {{'o', "0123456789", 0, 0, 7}, {'r', "3456789", 8, 7, 0}, {0, nullptr, 0, 0, 0}}},
    {"overwrite drops the oldest stored bytes",
     {{'w', "abcde", 0, 5, 5}, {'o', "XYZ", 0, 0, 7}, {'r', "bcdeXYZ", 9, 7, 0}, {'r', "", 4, 0, 0}, {0, nullptr, 0, 0, 0}}},
    {"overwrite that fits drops nothing",
     {{'w', "ab", 0, 2, 2}, {'o', "cd", 0, 0, 4}, {'r', "abcd", 9, 4, 0}, {0, nullptr, 0, 0, 0}}},
    {"reads across the end keep order",
     {{'w', "abcde", 0, 5, 5}, {'r', "abcd", 4, 4, 1}, {'w', "fghijk", 0, 6, 7}, {'r', "efghijk", 9, 7, 0}, {0, nullptr, 0, 0, 0}}},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    // Eight bytes of storage give a capacity of seven, which the expected counts and the
    // free-space check below rely on.
    uint8_t ab[8];
    FIFO f;
    FIFO_Init(&f, ab, sizeof(ab));
    EXPECT_EQ(FIFO_GetCapacity(&f), 7);
    for (const STEP& s : c.aStep) {
      if (s.Op == 0) {
        break;
      }
      if (s.Op == 'w') {
        EXPECT_EQ(FIFO_Write(&f, s.sData, (int)strlen(s.sData)), s.Result);
      } else if (s.Op == 'o') {
        FIFO_WriteOverwrite(&f, s.sData, (int)strlen(s.sData));
      } else {
        // Must hold the largest read count in the table, currently 10.
        char acOut[16];
        int n = FIFO_Read(&f, acOut, s.n);
        EXPECT_EQ(n, s.Result);
        EXPECT_EQ(std::string(acOut, (size_t)(n > 0 ? n : 0)), std::string(s.sData));
      }
      EXPECT_EQ(FIFO_GetNumBytes(&f), s.NumBytes);
      // Stored and free bytes add up to 7 after each step, including an overwrite that dropped
      // data: 5 stored plus 3 new leaves 7 stored and 0 free.
      EXPECT_EQ(FIFO_GetNumFree(&f), 7 - s.NumBytes);
    }
  }
}

TEST(FIFO, RefusesBadArguments) {
  uint8_t ab[8];
  FIFO f;
  FIFO_Init(&f, ab, sizeof(ab));
  EXPECT_EQ(FIFO_Write(&f, nullptr, 3), 0);
  EXPECT_EQ(FIFO_Write(&f, "abc", 0), 0);
  EXPECT_EQ(FIFO_Write(&f, "abc", -1), 0);
  FIFO_WriteOverwrite(&f, "abc", -1);
  FIFO_WriteOverwrite(&f, nullptr, 3);
  EXPECT_EQ(FIFO_GetNumBytes(&f), 0);
  // A ring without storage takes nothing by either kind of write and reads back empty.
  FIFO None;
  FIFO_Init(&None, nullptr, 0);
  EXPECT_EQ(FIFO_Write(&None, "abc", 3), 0);
  FIFO_WriteOverwrite(&None, "abc", 3);
  EXPECT_EQ(_ReadAll(&None), "");
  EXPECT_EQ(FIFO_GetNumBytes(nullptr), 0);
}

TEST(FIFO, WriterAndReaderThreadsMoveTenMegabytesIntact) {
  const size_t Total = 10u * 1024 * 1024;
  std::vector<uint8_t> Storage(4099);  /* odd size: the wrap moves through every offset */
  FIFO f;
  FIFO_Init(&f, Storage.data(), (int32_t)Storage.size());
  // The expected byte follows from its stream position alone, so both threads compute it without
  // sharing data. Bits 13 to 20 of the product are kept: position 1 gives 187, position 2 gives
  // 119.
  auto Byte = [](size_t i) { return (uint8_t)((i * 2654435761u) >> 13); };
  std::thread Writer([&] {
    uint8_t ab[1500];
    size_t Done = 0;
    while (Done < Total) {
      // The last block is shorter: 10485760 bytes are 6990 blocks of 1500 plus 760.
      size_t n = std::min(sizeof(ab), Total - Done);
      for (size_t i = 0; i < n; i++) {
        ab[i] = Byte(Done + i);
      }
      size_t Put = 0;
      // A write may take only part of the block, so the rest is offered again from Put; a full
      // ring returns 0 and the writer yields.
      while (Put < n) {
        int r = FIFO_Write(&f, ab + Put, (int)(n - Put));
        if (r == 0) {
          std::this_thread::yield();
        }
        Put += (size_t)r;
      }
      Done += n;
    }
  });
  size_t Got = 0;
  size_t Bad = 0;
  // Differs from the writer's 1500, so reads and writes split the stream at different places.
  uint8_t ab[977];
  while (Got < Total) {
    int r = FIFO_Read(&f, ab, sizeof(ab));
    if (r == 0) {
      std::this_thread::yield();
    }
    for (int i = 0; i < r; i++) {
      // Mismatches are counted and checked once at the end, instead of one assertion per byte.
      Bad += ab[i] != Byte(Got + (size_t)i);
    }
    Got += (size_t)r;
  }
  // The writer uses this function's locals by reference, and destroying a thread that is still
  // joinable ends the program.
  Writer.join();
  EXPECT_EQ(Got, Total);
  EXPECT_EQ(Bad, 0u);
  EXPECT_EQ(FIFO_GetNumBytes(&f), 0);
}
