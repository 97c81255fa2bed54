// The parser's buffers: allocation failures leave nothing behind and keep the
// old buffers, growth at least doubles, and FWPROT_Exit frees whatever state
// the context is in. The debug heap counts the live blocks.
#include "FWPROT_TestPeer.h"

#include "SYS.h"

namespace {

int _QuietBox(const char*, const char*, uint32_t) {
  return SYS_IDOK;
}

class FWPROT_Buffer : public ::testing::Test {
protected:
  void SetUp() override {
    SYS_SetMessageBoxHandler(_QuietBox);
    ASSERT_EQ(0, SYS_TEST_SetDebugHeap(1));
  }
  void TearDown() override {
    SYS_TEST_FailAllocations(0);
    EXPECT_EQ(0u, LiveBlocks()) << "every block is freed";
    SYS_TEST_SetDebugHeap(0);
    SYS_SetMessageBoxHandler(nullptr);
  }
  static uint32_t LiveBlocks() {
    uint32_t n = 0;
    SYS_TEST_GetHeapInfo(&n, nullptr, nullptr);
    return n;
  }
};

// A 244 write of L data bytes.
std::string _Write(uint32_t L) {
  return B(244, 1) + F(4) + U32(L) + F(L, 0x3C);
}

TEST_F(FWPROT_Buffer, InitFailureLeavesNothing) {
  for (uint32_t NumPasses : {0u, 1u}) {  // the write buffer fails, or the read buffer
    SCOPED_TRACE(NumPasses);
    FWPROT_CONTEXT Ctx;
    memset(&Ctx, 0, sizeof(Ctx));
    SYS_TEST_FailAllocationsAfter(NumPasses, 1);
    EXPECT_EQ(FWPROT_ERROR, FWPROT_Init(&Ctx));
    EXPECT_EQ(nullptr, Ctx.wrBuf);
    EXPECT_EQ(nullptr, Ctx.rdBuf);
    EXPECT_EQ(0u, LiveBlocks());
    FWPROT_Exit(&Ctx);  // harmless on a context without buffers
  }
}

TEST_F(FWPROT_Buffer, FailedGrowKeepsTheOldBuffers) {
  FwPeer Peer(_Write(0x30000), B(0));
  uint8_t* pOld = Peer.Ctx->wrBuf;
  memset(pOld, 0x11, 16);
  SYS_TEST_FailAllocations(1);
  EXPECT_EQ(FWPROT_ERROR, Peer.Process());
  EXPECT_EQ(pOld, Peer.Ctx->wrBuf);
  EXPECT_EQ(FWPROT_BUF_SIZE, Peer.Ctx->wrCap);
  EXPECT_EQ(0u, Peer.Ctx->numGrows);
  EXPECT_TRUE(Peer.Xfers.empty());
  EXPECT_EQ(244, pOld[0]);  // what was fetched is still there
  // The destructor's FWPROT_Exit frees both; TearDown counts.
}

TEST_F(FWPROT_Buffer, AMergeBlockOfManySmallCommandsGrowsAFewTimes) {
  // 4096 writes of 100 bytes (110 bytes each): about 440 KiB in one block.
  const uint32_t N = 4096;
  std::string    In = B(17, 0) + U16(N);
  for (uint32_t i = 0; i < N; i++) {
    In += _Write(100);
  }
  FwPeer Peer(In, F(N, 0));
  EXPECT_EQ(FWPROT_OK, Peer.ProcessAll());
  EXPECT_EQ(std::vector<XF>({{'X', 4 + N * 110, N, 1}}), Peer.Xfers);
  EXPECT_TRUE(Peer.Written == In);
  EXPECT_LE(Peer.Ctx->numGrows, 3u);  // 0x20000 -> 0x40000 -> 0x80000
  EXPECT_GE(Peer.Ctx->numGrows, 2u);
  EXPECT_LE(Peer.Ctx->wrCap, 2 * (uint64_t)In.size());
}

TEST_F(FWPROT_Buffer, ExitFreesInAnyState) {
  FwPeer Peer(B(17, 0) + U16(3) + _Write(0x30000) + _Write(0x30000), B(0));
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  EXPECT_EQ(FWPROT_OK, Peer.Process());  // a block open, both writes grown into the buffer
  EXPECT_EQ(1, Peer.Ctx->mergeLeft);
  EXPECT_GE(Peer.Ctx->numGrows, 1u);
  FWPROT_Exit(Peer.Ctx);
  EXPECT_EQ(nullptr, Peer.Ctx->wrBuf);
  EXPECT_EQ(nullptr, Peer.Ctx->rdBuf);
  EXPECT_EQ(0, Peer.Ctx->mergeLeft);
  EXPECT_EQ(1u, LiveBlocks()) << "only the context is left";
  EXPECT_EQ(FWPROT_ERROR, Peer.Process()) << "a context without buffers refuses";
}

}  // namespace
