// The parser's edge cases: the speed report, long firmware data, a command
// larger than the buffers, failing peers, and the optional callbacks.
#include "FWPROT_TestPeer.h"

namespace {

TEST(FWPROT_Edge, SetSpeedReportsHertzOrAdaptive) {
  FwPeer Peer(B(5) + U16(0xFFFF) + B(5) + U16(4000) + B(5) + U16(0));
  EXPECT_EQ(FWPROT_OK, Peer.ProcessAll());
  // The parameter is in kHz and the callback gets Hz, so 4000 becomes 4000000. 0xFFFF is the
  // adaptive setting and is passed on as -1 instead of being multiplied.
  EXPECT_EQ(std::vector<int32_t>({-1, 4000000, 0}), Peer.Speeds);
  EXPECT_EQ(3u, Peer.Xfers.size());
}

TEST(FWPROT_Edge, FirmwareLengthAbove0x8000ReadsTwoMoreLengthBytes) {
  // 0x8001: the low 14 bits (1) and c16[3] (1) shifted left by 14.
  uint32_t n = (1u << 14) | 1u;
  std::string In = B(6) + U16(0x8001) + U16(1) + F(n);
  FwPeer Peer(In, B(0, 0x55));
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  // The code byte, the length word, the extension word and then all 16385 data bytes (16384 + 1)
  // are fetched in separate calls.
  EXPECT_EQ(std::vector<uint32_t>({1, 2, 2, n}), Peer.RecvSizes);
  // Only the code byte goes out first. The probe's answer of 0 makes the parser fetch the rest and
  // send it as a continuation: two length words plus the data, 4 + n bytes.
  EXPECT_EQ(std::vector<XF>({{'X', 1, 1, 1}, {'X', 4 + n, 1, 0}}), Peer.Xfers);
  EXPECT_TRUE(Peer.Written == In);
  EXPECT_TRUE(Peer.Delivered == B(0, 0x55));
}

TEST(FWPROT_Edge, ALongWriteGrowsTheBufferOnceAndGoesWhole) {
  uint32_t    L = 0x30000;
  std::string In = B(244, 1) + F(4) + U32(L) + F(L, 0x3C);
  FwPeer      Peer(In + In, B(0) + B(0));
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  // The head takes 10 bytes: code and type, four bytes from F(4), and the four-byte length.
  EXPECT_EQ(std::vector<XF>({{'X', 10 + L, 1, 1}}), Peer.Xfers);
  EXPECT_TRUE(Peer.Written == In);
  EXPECT_EQ(1u, Peer.Ctx->numGrows);
  EXPECT_GE(Peer.Ctx->wrCap, 10u + L);
  // The answer is a single byte, so only the write buffer has to grow.
  EXPECT_EQ(FWPROT_BUF_SIZE, Peer.Ctx->rdCap);
  EXPECT_EQ(FWPROT_OK, Peer.Process());  // the same size again reuses the grown buffer
  EXPECT_EQ(1u, Peer.Ctx->numGrows);
  EXPECT_TRUE(Peer.Written == In + In);
}

TEST(FWPROT_Edge, FailingPeersEndTheSession) {
  std::string Read = B(245, 1) + F(4) + U32(100);
  {
    SCOPED_TRACE("the client's stream ends inside a command");
    FwPeer Peer(B(12, 2) + U32(5) + F(2));
    EXPECT_EQ(FWPROT_ERROR, Peer.Process());
    EXPECT_TRUE(Peer.Xfers.empty());
    // A stream that breaks off shows only in the return value; refused codes are what ReportError
    // gets.
    EXPECT_TRUE(Peer.Errors.empty());
  }
  {
    SCOPED_TRACE("the stream ends before a command");
    FwPeer Peer("");
    EXPECT_EQ(FWPROT_ERROR, Peer.Process());
    EXPECT_TRUE(Peer.Ends.empty()) << "no command was started";
  }
  {
    SCOPED_TRACE("a short first answer");
    // Code 1 expects 114 answer bytes, so 100 fail the transfer and none of them reach the client.
    FwPeer Peer(B(1), F(100));
    EXPECT_EQ(FWPROT_ERROR, Peer.Process());
    EXPECT_TRUE(Peer.Delivered.empty());
  }
  {
    SCOPED_TRACE("a short second answer");
    FwPeer Peer(Read, B(0) + F(99));
    EXPECT_EQ(FWPROT_ERROR, Peer.Process());
    // Even the status byte that did arrive is held back, since delivery waits for the complete
    // answer.
    EXPECT_TRUE(Peer.Delivered.empty());
  }
  {
    SCOPED_TRACE("a short send to the client");
    FwPeer Peer(B(7), F(8));
    Peer.SendShortBy = 1;
    EXPECT_EQ(FWPROT_ERROR, Peer.Process());
  }
  {
    SCOPED_TRACE("the client leaves after the first answer announced more bytes");
    // One of three data bytes is present. The code byte has already gone to the probe when the
    // fetch fails, hence the one transfer.
    FwPeer Peer(B(6) + U16(3) + F(1), B(0, 0));
    EXPECT_EQ(FWPROT_ERROR, Peer.Process());
    EXPECT_EQ(1u, Peer.Xfers.size());
  }
}

TEST(FWPROT_Edge, NullTraceAndSpeedAreNeverCalled) {
  FwPeer Peer(B(5) + U16(1000) + B(245, 1) + F(4) + U32(100) + B(17, 0) + U16(1) + B(7), B(1) + F(8) + F(8), false);
  EXPECT_EQ(FWPROT_OK, Peer.ProcessAll());
  EXPECT_TRUE(Peer.Traces.empty());
  EXPECT_TRUE(Peer.Speeds.empty());
  // The whole scripted answer still reaches the client: 1 + 8 + 8 bytes.
  EXPECT_EQ(17u, Peer.Delivered.size());
}

TEST(FWPROT_Edge, CommandNamesForTheTrace) {
  struct {
    int         Code;
    // A name doesn't mean a code is accepted: 252 has one, yet it ends the session. The values -1,
    // 256 and 300 lie outside the byte range and must not index past a table.
    const char* sName;
  } aName[] = {{1, "EMU_CMD_VERSION"}, {255, "EMU_CMD_USBTEST"}, {245, "EMU_CMD_READ_MEM"}, {17, "EMU_CMD_MERGE_COMMANDS"},
               {0, "???"}, {24, "???"}, {29, "???"}, {252, "EMU_CMD_USER"}, {254, "???"}, {300, "???"}, {-1, "???"}, {256, "???"}};
  for (const auto& Row : aName) {
    EXPECT_STREQ(Row.sName, FWPROT_GetCommandName(Row.Code)) << Row.Code;
  }
}

}  // namespace
