// Codes whose sizes follow from the code alone: every fixed row, the codes
// without parameters or answer, and every code that ends the session.
#include "FWPROT_TestPeer.h"

namespace {

struct FIXED {
  int      Code;
  uint32_t W;
  uint32_t R;
};

const FIXED _aFixed[] = {
  {1, 1, 114},   {4, 1, 6},     {192, 1, 6},   {6, 1, 1},     {200, 1, 1},   {214, 1, 1},   {7, 1, 8},
  {8, 2, 0},     {9, 14, 76},   {13, 5, 4},    {100, 5, 4},   {198, 5, 4},   {233, 5, 4},   {253, 5, 4},
  {14, 17, 4},   {250, 17, 4},  {15, 9, 8},    {18, 269, 4},  {19, 269, 4},  {101, 1, 10},  {190, 6, 1},
  {191, 2, 4},   {199, 2, 4},   {212, 1, 4},   {232, 1, 4},   {240, 1, 4},   {228, 133, 1}, {229, 7, 4},
  {230, 1, 256}, {242, 1, 256}, {231, 257, 1}, {237, 1, 32},  {243, 257, 0}, {246, 1, 16},  {249, 9, 4},
  // No parameters, no answer.
  {2, 1, 0},     {3, 1, 0},     {11, 1, 0},    {186, 1, 0},   {187, 1, 0},   {188, 1, 0},   {189, 1, 0},
  {201, 1, 0},   {202, 1, 0},   {203, 1, 0},   {204, 1, 0},   {211, 1, 0},   {216, 1, 0},   {217, 1, 0},
  {218, 1, 0},   {219, 1, 0},   {220, 1, 0},   {221, 1, 0},   {222, 1, 0},   {223, 1, 0},   {255, 1, 0},
};

// An answer that leaves the answer rules of codes 6, 9 and 190 without
// effect: a first byte that is not 0, and for 9 4 x 16 + 4 + 8 = 76 bytes.
std::string _QuietAnswer(int Code, uint32_t R) {
  std::string s = F(R, 0);
  if (Code == 6 || Code == 190) {
    s[0] = 1;
  }
  if (Code == 9) {
    s.replace(0, 8, U16(0) + U16(4) + U16(16) + U16(4));
  }
  return s;
}

TEST(FWPROT_FixedSize, EveryFixedCode) {
  for (const FIXED& Row : _aFixed) {
    std::string Name = "code " + std::to_string(Row.Code);
    ExpectCase({Name.c_str(), B(Row.Code) + F(Row.W - 1), _QuietAnswer(Row.Code, Row.R), One(Row.W, Row.R)});
  }
}

TEST(FWPROT_FixedSize, StopCodesEndTheSession) {
  std::vector<int> aStop = {0, 27, 29, 227, 252};
  for (int Code = 31; Code <= 99; Code++) {
    aStop.push_back(Code);
  }
  for (int Code = 103; Code <= 184; Code++) {
    aStop.push_back(Code);
  }
  for (int Code : aStop) {
    SCOPED_TRACE(Code);
    FwPeer Peer(B(Code) + F(16));
    EXPECT_EQ(FWPROT_ERROR, Peer.Process());
    EXPECT_EQ(1u, Peer.ClientPos);
    EXPECT_TRUE(Peer.Xfers.empty());
    EXPECT_TRUE(Peer.Delivered.empty());
    EXPECT_EQ(std::vector<std::string>{UnknownText(Code)}, Peer.Errors);
    EXPECT_EQ(std::vector<int>{Code}, Peer.Ends);
  }
}

TEST(FWPROT_FixedSize, TraceNamesTheCommandAndBothSizes) {
  FwPeer Peer(B(1), F(114));
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  EXPECT_EQ((std::vector<std::string>{
                "_ParseUnencryptedBefore: Command: EMU_CMD_VERSION , WrSize:0x00000001, RdSize:0x00000072",
                "_ParseUnencryptedAfter: Command: EMU_CMD_VERSION, WrSize:0x00000001, RdSize:0x00000072"}),
            Peer.Traces);
  EXPECT_EQ(std::vector<int>{1}, Peer.Starts);
}

}  // namespace
