// Hostile clients and faulty probes: sizes that wrap in 32 bits, lists and
// answers that never end, merge blocks that add up. Each is refused from its
// declared or answered size before anything large is allocated, read or
// transferred; the buffers keep their first size.
#include "FWPROT_TestPeer.h"

namespace {

// Feeds the parser a table of hostile commands and probe answers and checks that each is turned
// down early. A HOSTILE row describes one run: the client's bytes, the probe's answers, optional
// endless generators behind both, and the expected outcome. The first test plays each row through
// a fresh FwPeer and compares the error text, the transfers and the buffer sizes. The second test
// takes the transfer cap from both sides, so that a parser refusing too much fails as well.
struct HOSTILE {
  const char*                    sName;
  std::string                    In;
  std::function<uint8_t(size_t)> ClientMore;  // the stream behind In, for ever
  std::string                    Answer;
  std::function<uint8_t(size_t)> AnswerMore;  // the probe's answers behind Answer, for ever
  // With -1 the test expects FWPROT_ERROR without any error text.
  int                            Code;        // refused as this command; -1: the stream ends
  // An upper bound, not an exact count; 0 means the command must fail before the probe sees
  // anything.
  size_t                         MaxXfers;
};

// NumCmds is what the merge header declares and NumGiven what really follows, so a block can
// promise 65535 commands and supply five.
std::string _MergeOf21(uint32_t NumCmds, uint32_t NumWrite, uint32_t NumRead, uint32_t NumGiven) {
  std::string s = B(17, 0) + U16(NumCmds);
  for (uint32_t i = 0; i < NumGiven; i++) {
    s += B(21, 0, 0, 0) + U32(NumWrite) + U32(NumRead);
  }
  return s;
}

uint8_t _Ones(size_t) {
  return 1;
}
// Bytes of 0xFF read as -1 in a signed value of any width, so each round of the probe's answer is
// negative.
uint8_t _Ff(size_t) {
  return 0xFF;
}

// Sizes are picked so that 32-bit arithmetic would look harmless: 20 x 0x0CCCCCCD is 2^32 + 4, and
// 8 more leaves 12. The merge row does not wrap: four reads make 240 MiB, the fifth 300 MiB.
const HOSTILE _aHostile[] = {
  {"12/2: 0xFFFFFFFA + 6 wraps to 0", B(12, 2) + U32(0xFFFFFFFA), nullptr, "", nullptr, 12, 0},
  {"21: R of 0xFFFFFFFF", B(21, 0, 0, 0) + U32(0) + U32(0xFFFFFFFF), nullptr, "", nullptr, 21, 0},
  {"26/1: 20 x 0x0CCCCCCD + 8 wraps to 12", B(26, 0, 1, 0) + U32(0x0CCCCCCD), nullptr, "", nullptr, 26, 0},
  {"195/100: 0x10000 x 0x10000 wraps to 0", B(195, 100) + U32(0x10000) + U32(0x10000), nullptr, "", nullptr, 195, 0},
  {"197/14/1: 16 x (0xFFFFFFFF + 1) wraps to 0", B(197, 0, 14, 1) + U32(0xFFFFFFFF), nullptr, "", nullptr, 197, 0},
  {"30/101: a negative last value makes W shorter than the list", B(30, 101, 0) + B(4, 3) + U32(0xFFFFFFF0) + B(0), nullptr,
   "", nullptr, 30, 0},
  {"merge of 65535 reads of 60 MiB: the read sum trips at the fifth", _MergeOf21(65535, 0, 60u << 20, 5), nullptr, "",
   nullptr, 21, 0},
  {"196: an item list that never ends", B(196, 0), _Ones, "", nullptr, 196, 0},
  {"234/110: a byte list that never ends", B(234, 110, 0, 0, 0) + U16(0), _Ones, "", nullptr, 234, 0},
  {"197/3: a pair list that never ends", B(197, 0, 3), _Ones, "", nullptr, 197, 0},
  {"30/105: a probe that answers negative values for ever", B(30, 105, 0), nullptr, "", _Ff, 30, 1 + FWPROT_MAX_ROUNDS},
  {"197/15/0: a probe that answers negative values for ever", B(197, 0, 15, 0), nullptr, "", _Ff, 197, 1 + FWPROT_MAX_ROUNDS},
  {"22: r32[0] = 0x7FFFFFFF", B(22, 0) + U32(0) + F(8), nullptr, U32(0x7FFFFFFF), nullptr, 22, 1},
  {"9: r16[2] = r16[4] = 0xFFFF", B(9) + F(13), nullptr, U16(0) + U16(0xFFFF) + U16(0xFFFF) + F(70), nullptr, 9, 1},
  {"9: an answer size below what has arrived", B(9) + F(13), nullptr, F(76, 0), nullptr, 9, 1},
  {"235/110: r32[0] - 4 below what has arrived", B(235, 110) + B(1, 0, 1) + B(0), nullptr, U32(0), nullptr, 235, 1},
  {"6: a length of 1 GiB", B(6) + U16(0xFFFF) + U16(0xFFFF), nullptr, B(0), nullptr, 6, 1},
  {"the client's stream ends inside a command", B(12, 2) + U32(5) + F(2), nullptr, "", nullptr, -1, 0},
  {"the client's stream ends inside an item list", B(215, 2, 1, 0), nullptr, "", nullptr, -1, 0},
  {"the client's stream ends behind a length the answer asked for", B(6) + U16(3) + F(1), nullptr, B(0), nullptr, -1, 1},
};

TEST(FWPROT_Hostile, RefusedBeforeAnyGrow) {
  for (const HOSTILE& h : _aHostile) {
    SCOPED_TRACE(h.sName);
    FwPeer Peer(h.In, h.Answer);
    Peer.ClientMore = h.ClientMore;
    Peer.AnswerMore = h.AnswerMore;
    // Commands accepted on the way, such as the merge header and its first reads, return
    // FWPROT_OK; the loop goes on until one fails.
    EXPECT_EQ(FWPROT_ERROR, Peer.ProcessAll());
    if (h.Code >= 0) {
      EXPECT_EQ(std::vector<std::string>{UnknownText(h.Code)}, Peer.Errors);
    } else {
      EXPECT_TRUE(Peer.Errors.empty());
    }
    EXPECT_LE(Peer.Xfers.size(), h.MaxXfers);
    EXPECT_TRUE(Peer.Delivered.empty());
    // Bounds the endless lists: the generator would supply bytes for ever, so only the parser's
    // own limit stops the reading.
    EXPECT_LE(Peer.ClientPos, (size_t)FWPROT_MAX_LIST);
    EXPECT_LE(Peer.Ctx->fetched, Peer.Ctx->wrSize);
    EXPECT_EQ(FWPROT_BUF_SIZE, Peer.Ctx->wrCap);
    EXPECT_EQ(FWPROT_BUF_SIZE, Peer.Ctx->rdCap);
    // The merge row fails with most of its declared commands outstanding; a count left over would
    // pull later commands into a dead block.
    EXPECT_EQ(0, Peer.Ctx->mergeLeft);
  }
}

TEST(FWPROT_Hostile, TheCapsThemselvesStillPass) {
  // One read of exactly 64 MiB goes through; one byte more is refused.
  for (uint32_t R : {FWPROT_MAX_TRANSFER, FWPROT_MAX_TRANSFER + 1}) {
    SCOPED_TRACE(R);
    FwPeer Peer(B(21, 0, 0, 0) + U32(0) + U32(R));
    // Zeros are filled in one memset per transfer, which spares the test a 64 MiB answer script.
    Peer.AnswerZeros = true;
    int r = Peer.Process();
    if (R == FWPROT_MAX_TRANSFER) {
      EXPECT_EQ(FWPROT_OK, r);
      EXPECT_EQ(R, Peer.Delivered.size());
      // Growing the buffer must not round its capacity up beyond the cap.
      EXPECT_LE(Peer.Ctx->rdCap, FWPROT_MAX_TRANSFER);
    } else {
      EXPECT_EQ(FWPROT_ERROR, r);
      EXPECT_EQ(FWPROT_BUF_SIZE, Peer.Ctx->rdCap);
    }
  }
}

}  // namespace
