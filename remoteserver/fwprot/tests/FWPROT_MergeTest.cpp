// Merge blocks: the gathered commands reach the probe as one transfer behind
// the merge command, with one answer of the summed sizes.
#include "FWPROT_TestPeer.h"

namespace {

// A merge command for three commands: 12/0 (2, 4), 7 (1, 8) and 8 (2, 0).
const std::string _sMerge = B(17, 0) + U16(3);
const std::string _aCmd[3] = {B(12, 0), B(7), B(8, 1)};

TEST(FWPROT_Merge, ThreeCommandsGoAsOneTransfer) {
  FwPeer Peer(_sMerge + _aCmd[0] + _aCmd[1] + _aCmd[2], F(12, 0x61));
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(FWPROT_OK, Peer.Process());
    EXPECT_TRUE(Peer.Xfers.empty()) << "nothing reaches the probe before the third command, call " << i;
    EXPECT_TRUE(Peer.Ends.empty());
  }
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  EXPECT_EQ(std::vector<XF>({{'X', 4 + 2 + 1 + 2, 4 + 8 + 0, 1}}), Peer.Xfers);
  EXPECT_TRUE(Peer.Written == _sMerge + _aCmd[0] + _aCmd[1] + _aCmd[2]);
  EXPECT_TRUE(Peer.Delivered == F(12, 0x61));
  EXPECT_EQ(std::vector<int>{8}, Peer.Ends);
  EXPECT_EQ(0, Peer.Ctx->mergeLeft);

  Peer.Client += B(2);  // the next command is on its own again
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  EXPECT_EQ((XF{'W', 1, 0, 1}), Peer.Xfers.back());
}

TEST(FWPROT_Merge, KindTwoPutsASevenInFrontOfEachGatheredCommand) {
  FwPeer Peer(_sMerge + _aCmd[0] + _aCmd[1] + _aCmd[2], F(12));
  Peer.Kind = 2;
  EXPECT_EQ(FWPROT_OK, Peer.ProcessAll());
  EXPECT_EQ(std::vector<XF>({{'X', 4 + 3 + 2 + 3, 12, 1}}), Peer.Xfers);
  EXPECT_TRUE(Peer.Written == _sMerge + B(7) + _aCmd[0] + B(7) + _aCmd[1] + B(7) + _aCmd[2]);
  EXPECT_EQ(12u, Peer.Delivered.size());
}

TEST(FWPROT_Merge, TheLastCommandKeepsItsAnswerRule) {
  // 245 of 100 bytes answers one byte first; a 0 means the data follows.
  std::string Read = B(245, 1) + F(4) + U32(100);
  for (uint32_t Kind : {1u, 2u}) {
    SCOPED_TRACE(Kind);
    FwPeer Peer(B(17, 0) + U16(2) + B(7) + Read, F(8) + B(0) + F(100));
    Peer.Kind = Kind;
    EXPECT_EQ(FWPROT_OK, Peer.ProcessAll());
    uint32_t W = 4 + 1 + 10 + (Kind == 2 ? 2 : 0);
    EXPECT_EQ(std::vector<XF>({{'X', W, 9, 1}, {'R', 0, 100, 0}}), Peer.Xfers);
    EXPECT_EQ(109u, Peer.Delivered.size());
  }
}

TEST(FWPROT_Merge, AFailedCommandClosesTheBlock) {
  FwPeer Peer(_sMerge + _aCmd[0] + B(12, 3) + B(7), F(8));
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  EXPECT_EQ(FWPROT_ERROR, Peer.Process());
  EXPECT_EQ(0, Peer.Ctx->mergeLeft);
  EXPECT_EQ(0, Peer.Ctx->mergeWr);
  EXPECT_EQ(FWPROT_OK, Peer.Process());  // a caller that goes on starts clean
  EXPECT_EQ(std::vector<XF>({{'X', 1, 8, 1}}), Peer.Xfers);
  EXPECT_TRUE(Peer.Written == B(7));
}

TEST(FWPROT_Merge, AMergeCommandInsideABlockIsRefused) {
  FwPeer Peer(_sMerge + _aCmd[0] + B(17, 0) + U16(0) + F(8));
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  EXPECT_EQ(FWPROT_ERROR, Peer.Process());
  EXPECT_EQ(std::vector<std::string>{UnknownText(17)}, Peer.Errors);
  EXPECT_TRUE(Peer.Xfers.empty());
}

TEST(FWPROT_Merge, AMergeOfNoCommandsIsACommandOfItsOwn) {
  FwPeer Peer(B(17, 0) + U16(0));
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  EXPECT_EQ(std::vector<XF>({{'W', 4, 0, 1}}), Peer.Xfers);
}

}  // namespace
