/* The ITM packet walk over SWO bytes (what reaches the terminal, what is
 * kept for the next read) and the SWO buffer that keeps the newest 1 MB. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SWO.h"

namespace {

// The output callback has no context argument, so the bytes are collected in a global.
std::string g_Out;
// Appending by count keeps NUL bytes in the payload.
void _Collect(const uint8_t* p, uint32_t n) { g_Out.append(reinterpret_cast<const char*>(p), n); }

struct WALK {
  std::string Out;
  uint32_t Used;
};

// Each call clears the collected text first, so Out belongs to this walk alone; across two walks
// the caller must join the results itself.
WALK _Walk(const std::vector<uint8_t>& v) {
  g_Out.clear();
  SWO_SetITMOutput(_Collect);
  // Used covers whole and skipped packets only. The caller has to keep the bytes after it and put
  // them in front of the next read.
  uint32_t Used = SWO_ConsumeITMPackets(v.data(), (uint32_t)v.size());
  SWO_SetITMOutput(nullptr);
  return {g_Out, Used};
}

TEST(SwoItm, WalkTable) {
  struct CASE {
    const char* sWhat;
    std::vector<uint8_t> In;
    std::string Out;  /* stimulus payload that reaches the output */
    uint32_t Used;    /* bytes of complete (or skipped) packets */
  };
  // In a source packet's header the low two bits give the size (1, 2, and 3 for four bytes), bit 2
  // marks a hardware source and the upper five bits are the port or source: 0xFA is port 31 with
  // two bytes. An invalid packet costs one byte and the walk resumes at the next: 0x06 is skipped,
  // then 0x01 0x44 yields "D", 3 bytes in all. In the 0x80 row one byte is skipped, and the four
  // 0x84 left all continue, so they wait.
  const CASE aCase[] = {
      {"one byte on port 0", {0x01, 0x41}, "A", 2},
      {"four bytes", {0x03, 0x41, 0x42, 0x43, 0x44}, "ABCD", 5},
      {"two bytes on port 31", {0xFA, 0x31, 0x32}, "12", 3},
      {"sync then text", {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0x5A}, "Z", 8},
      {"sync with a bad fifth byte is one byte", {0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x01, 0x5A}, "Z", 8},
      {"sync with a non-zero byte is one byte", {0x00, 0x01, 0x5A}, "Z", 3},
      {"incomplete sync waits", {0x00, 0x00, 0x00}, "", 0},
      {"overflow", {0x70, 0x01, 0x42}, "B", 3},
      {"hardware source 0 with 1 byte", {0x05, 0x11, 0x01, 0x43}, "C", 4},
      {"hardware source 0 with 2 bytes is invalid", {0x06, 0x01, 0x44}, "D", 3},
      {"hardware source 1 with 2 bytes", {0x0E, 0x11, 0x22, 0x01, 0x45}, "E", 5},
      {"hardware source 1 with 1 byte is invalid", {0x0D, 0x01, 0x46}, "F", 3},
      {"hardware source 2 with 4 bytes", {0x17, 1, 2, 3, 4, 0x01, 0x47}, "G", 7},
      {"hardware source 2 with 2 bytes is invalid", {0x16, 0x01, 0x48}, "H", 3},
      {"hardware source 3, any size", {0x1E, 1, 2, 0x01, 0x49}, "I", 5},
      {"extension of 2 bytes", {0x88, 0x01, 0x01, 0x4A}, "J", 4},
      {"extension of 3 bytes", {0x88, 0x81, 0x01, 0x01, 0x4B}, "K", 5},
      {"extension of 4 bytes", {0x88, 0x81, 0x81, 0x01, 0x01, 0x4C}, "L", 6},
      {"extension of 5 bytes", {0x88, 0x81, 0x81, 0x81, 0x81, 0x01, 0x4D}, "M", 7},
      {"extension with low nibble 0 continuing is invalid", {0x80, 0x84, 0x84, 0x84, 0x84}, "", 1},
      {"plain one-byte header", {0x04, 0x01, 0x4E}, "N", 3},
      {"incomplete stimulus waits", {0x01, 0x41, 0x03, 0x41, 0x42}, "A", 2},
      {"incomplete extension waits", {0x88, 0x81}, "", 0},
      {"empty", {}, "", 0},
  };
  for (const CASE& c : aCase) {
    WALK w = _Walk(c.In);
    EXPECT_EQ(w.Out, c.Out) << c.sWhat;
    EXPECT_EQ(w.Used, c.Used) << c.sWhat;
  }
}

TEST(SwoItm, PacketSplitAcrossTwoReads) {
  // The stream holds packets of 2, 5, 6 and 3 bytes, with the sync in the middle, so the cuts fall
  // inside each of these kinds.
  const std::vector<uint8_t> All = {0x01, 0x61, 0x03, 0x62, 0x63, 0x64, 0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,
                                    0x02, 0x66, 0x67};
  // The range includes 0 and the full size, so one of the two reads can also be empty.
  for (size_t Cut = 0; Cut <= All.size(); ++Cut) {
    std::vector<uint8_t> Work(All.begin(), All.begin() + (long)Cut);
    WALK First = _Walk(Work);
    // With a cut at 4 the first walk uses 0x01 0x61 and leaves 0x03 0x62; the second must begin
    // with those two bytes to find the four-byte packet whole.
    Work.erase(Work.begin(), Work.begin() + First.Used);  /* the rest moves to the start */
    Work.insert(Work.end(), All.begin() + (long)Cut, All.end());
    WALK Second = _Walk(Work);
    EXPECT_EQ(First.Out + Second.Out, "abcdefg") << "cut at " << Cut;
    // The stream ends on a packet boundary, so nothing may be left after the second walk.
    EXPECT_EQ(Second.Used, Work.size()) << "cut at " << Cut;
  }
}

TEST(SwoItm, ParseReportsLengths) {
  // Want is the packet length when positive, 0 when more bytes are needed and -1 when the packet
  // is invalid. 0x03 needs four payload bytes: three give 0, four give 5.
  struct CASE { std::vector<uint8_t> In; int Want; };
  const CASE aCase[] = {
      {{0x01}, 0}, {{0x01, 0x00}, 2}, {{0x02, 0, 0}, 3}, {{0x03, 0, 0, 0}, 0}, {{0x03, 0, 0, 0, 0}, 5},
      {{0x06, 0, 0}, -1}, {{0x80, 0x81, 0x81, 0x81, 0x81}, -1}, {{0x70}, 1}, {{0x00, 0, 0, 0, 0, 0x80}, 6},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(SWO_ParseITMPacket(c.In.data(), (uint32_t)c.In.size()), c.Want);
  }
}

TEST(SwoBuffer, KeepsTheNewestMegabyte) {
  // The buffer is shared by the whole process, so the test starts and ends with an empty one.
  SWO_TEST_Reset();
  EXPECT_EQ(SWO_GetNumBytes(), 0);
  // 0x40000 bytes is a quarter of the buffer: after five chunks, the first has been pushed out and
  // chunks 1 to 4 fill it exactly.
  std::vector<uint8_t> Chunk(0x40000);
  for (uint32_t i = 0; i < 5; ++i) {  /* 1.25 MB, chunk i filled with i */
    std::fill(Chunk.begin(), Chunk.end(), (uint8_t)i);
    SWO_TEST_Append(Chunk.data(), (uint32_t)Chunk.size());
  }
  EXPECT_EQ(SWO_GetNumBytes(), (int)SWO_BUFFER_BYTES);
  // The 16 spare bytes let a read that returns more than the buffer's capacity show up in n.
  std::vector<uint8_t> Out(SWO_BUFFER_BYTES + 16);
  // The read is made with the lock held, while the count is asked for outside it.
  SWO_Lock();
  int n = SWO_Read(Out.data(), (uint32_t)Out.size());
  SWO_Unlock();
  ASSERT_EQ(n, (int)SWO_BUFFER_BYTES);
  EXPECT_EQ(Out[0], 1);                          /* chunk 0 was dropped */
  EXPECT_EQ(Out[SWO_BUFFER_BYTES - 1], 4);
  // Reading takes the bytes out, so the count falls to 0.
  EXPECT_EQ(SWO_GetNumBytes(), 0);
  SWO_TEST_Reset();
}

}  // namespace
