// Lengths of the firmware commands in a write stream. Each parameter row
// gives exactly the bytes its rule reads: with one byte fewer the answer is
// "more"; a fixed length is known from the code byte alone.
#include "RSRV_TrackTestSupport.h"

namespace {

// Checks how the length of a firmware command is found from the first bytes of a write stream. A
// head is built as a byte string and handed to Length of a TrackSession, whose answer, tracking
// state and warnings are then compared. The table serves codes whose length depends on the bytes
// behind the code; further tests take fixed lengths, heads that no rule settles, codes that stop
// tracking, and the state a command changes on the way.
struct LENGTH_CASE {
  const char* sName;
  std::string Head;    // the bytes the rule reads, no more
  int64_t     Length;  // expected length
};

// The names give the arithmetic; F(n) adds n filler bytes. In a chain, a count n above zero moves
// on by n + 2 bytes and a zero ends it: in the row for 30 the count 2 at byte 3 leads to the zero
// at byte 7, so the length is 8. The bit rows fit two bytes per started group of eight bits plus
// the head: 9 bits give 2 x 2 + 3 = 7, 17 bits give 3 x 2 + 4 = 10. In 234/101 the top byte of
// 0xFF000003 must not count, which leaves 3: 2 + 15 + 3 = 20.
const LENGTH_CASE _aParam[] = {
  {"5", B(5) + U16(1000), 3},
  {"6: 0x101 rounded up to 0x200, + 3", B(6) + U16(0x101), 0x203},
  {"6: 0x100 stays, + 3", B(6) + U16(0x100), 0x103},
  {"10: 3 x 10 + 3", B(10) + U16(3), 33},
  {"12: 5 + 6", B(12, 0) + U32(5), 11},
  {"225: 5 + 6", B(225, 0) + U32(5), 11},
  {"16: 3 x 2 + 4", B(16, 0) + U16(3), 10},
  {"20: 3 + 10, needs 10 bytes", B(20, 0) + U32(3) + F(4), 13},
  {"30: chain from 3", B(30, 0, 0) + B(2, 7, 7, 7) + B(0), 8},
  {"190: 3 + 10", B(190) + F(5) + U32(3), 13},
  {"196: chain from 2", B(196, 0) + B(1, 7, 7) + B(0), 6},
  {"205: 9 bits", B(205) + U16(9), 7},
  {"206: 17 bits", B(206, 0) + U16(17), 10},
  {"207: 17 bits", B(207, 0) + U16(17), 10},
  {"213: 17 bits", B(213, 0) + U16(17), 10},
  {"208: 3 x 2 + 11, needs 11 bytes", B(208) + U16(3) + F(8), 17},
  {"209: 3 x 2 + 11, needs 11 bytes", B(209) + U16(3) + F(8), 17},
  {"210: 5 + 7, needs 7 bytes", B(210) + U16(5) + F(4), 12},
  {"215/2: chain from 2", B(215, 2) + B(1, 0, 0) + B(0), 6},
  {"215/3: chain from 2", B(215, 3) + B(0), 3},
  {"215/5: chain from 2", B(215, 5) + B(2, 0, 0, 0) + B(0), 7},
  {"215/other", B(215, 0), 2},
  {"224: 2 + 13", B(224) + U32(2), 15},
  {"226: 3 + 5", B(226) + U32(3), 8},
  {"235/100: chain from 2", B(235, 100) + B(1, 0, 0) + B(0), 6},
  {"235/101: chain from 2", B(235, 101) + B(0), 3},
  {"235/102: chain from 2", B(235, 102) + B(0), 3},
  {"235/110: chain from 2", B(235, 110) + B(0), 3},
  {"236/3", B(236, 3), 6},
  {"236/other", B(236, 0), 2},
  {"239: 5 + 4", B(239, 0) + U16(5), 9},
  {"241: (1 + 2 x 2 + 1 + 2) x 2 + 15", B(241) + U16(9) + U16(8) + U16(1) + F(6) + U16(2), 31},
  {"244 form 0: 5 + 36 + 3 + 10", B(244, 0) + F(30) + U16(3) + F(11) + U32(5), 54},
  {"244 form 2: 4 + 50 + 2 + 10", B(244, 2) + F(30) + U16(2) + F(24) + U32(4), 66},
  {"244 other form: 3 + 10", B(244, 1) + F(4) + U32(3), 13},
  {"245 form 0: 36 + 3 + 10", B(245, 0) + F(30) + U16(3), 49},
  {"245 form 2: 50 + 0 + 10", B(245, 2) + F(30) + U16(0), 60},
  {"245 other form: needs 10 bytes", B(245, 1) + F(8), 10},
  {"247: 4 + 18", B(247) + F(13) + U32(4), 22},
  {"248: needs 18 bytes", B(248) + F(17), 18},
  {"251: (1 + 2 x 2 + 1 + 2 + 8) x 2", B(251, 0) + U16(9) + U16(8) + U16(1) + F(6) + U16(2), 32},
  // 197 by b[2].
  {"197/0", B(197, 0, 0), 11},
  {"197/16", B(197, 0, 16), 11},
  {"197/1: 5 + 11", B(197, 0, 1) + F(4) + U16(5), 16},
  {"197/2: up to 0xFF", B(197, 0, 2, 1, 2, 0xFF), 6},
  {"197/3: groups of five up to 0xFF", B(197, 0, 3) + B(1) + U32(0) + B(0xFF), 9},
  {"197/4", B(197, 0, 4), 4},
  {"197/11", B(197, 0, 11), 4},
  {"197/8: chain from 3", B(197, 0, 8) + B(1, 0, 0) + B(0), 7},
  {"197/9: chain from 3", B(197, 0, 9) + B(0), 4},
  {"197/10", B(197, 0, 10), 7},
  {"197/12: 5 + 8", B(197, 0, 12, 5), 13},
  {"197/13: 4 + 11", B(197, 0, 13) + F(6) + U16(4), 15},
  {"197/14/1: 2 x 16 + 16", B(197, 0, 14, 1) + U32(2), 48},
  {"197/14/3", B(197, 0, 14, 3), 8},
  {"197/14/other", B(197, 0, 14, 0), 4},
  {"197/15/1", B(197, 0, 15, 1), 12},
  {"197/15/3", B(197, 0, 15, 3), 8},
  {"197/15/other", B(197, 0, 15, 2), 4},
  {"197/17: 3 x 4 + 7", B(197, 0, 17, 3, 0), 19},
  {"197/18: (3 + 1) x 2 x 4 + 5", B(197, 0, 18, 2, 3), 37},
  {"197/19", B(197, 0, 19), 19},
  {"197/20: 6 + 19, needs 15 bytes", B(197, 0, 20) + F(8) + U16(6) + F(2), 25},
  {"197/other", B(197, 0, 5), 3},
  {"197/21", B(197, 0, 21), 3},
  // 234 by b[1], with L = u16(5) and a block of L bytes from byte 7.
  {"234/100: 2 + 15", B(234, 100, 0, 0, 0) + U16(2), 17},
  {"234/101: 2 + 15 + low 24 bits", B(234, 101, 0, 0, 0) + U16(2) + F(6) + U32(0xFF000003), 20},
  {"234/110: up to 0xFF behind the block", B(234, 110, 0, 0, 0) + U16(1) + F(1) + B(4, 0xFF), 10},
  {"234/111: groups of five up to 0xFF", B(234, 111, 0, 0, 0) + U16(0) + B(1) + U32(0) + B(0xFF), 13},
  {"234/121: 2 + 8", B(234, 121, 0, 0, 0) + U16(2), 10},
  {"234/122: 2 + 7", B(234, 122, 0, 0, 0) + U16(2), 9},
  {"234/123: 2 + 7", B(234, 123, 0, 0, 0) + U16(2), 9},
  {"234/124: 2 + 7", B(234, 124, 0, 0, 0) + U16(2), 9},
  {"234/130: chain behind the block", B(234, 130, 0, 0, 0) + U16(1) + F(1) + B(2, 0, 0, 0) + B(0), 13},
};

TEST(RSRV_CmdLength, EveryParameterRuleAndOneByteShort) {
  for (const LENGTH_CASE& c : _aParam) {
    SCOPED_TRACE(c.sName);
    TrackSession s;
    EXPECT_EQ(c.Length, s.Length(c.Head));
    // A rule may need more bytes than its count field: code 20 has its count in bytes 2 to 5, yet
    // 9 bytes must still give "more" and the tenth settles it.
    EXPECT_EQ(RSRV_LENGTH_MORE, s.Length(c.Head.substr(0, c.Head.size() - 1)));
    EXPECT_EQ(c.Length, s.Length(c.Head + F(300))) << "bytes behind the head change nothing";
    EXPECT_EQ(RSRV_TRACK_ON, s->TrackState);
    EXPECT_TRUE(s.Warnings().empty());
  }
}

// Asks with the code byte alone, so a rule that waited for a second byte would fail here even if
// its length were right.
TEST(RSRV_CmdLength, FixedLengthsFromTheCodeAlone) {
  struct {
    int              Length;
    std::vector<int> aCode;
  } aFixed[] = {
    {1, {1, 2, 3, 4, 7, 11, 101, 186, 187, 188, 189, 192, 200, 201, 202, 203, 204, 212, 214, 216, 217, 218, 219, 220,
         221, 222, 223, 230, 232, 237, 240, 242, 246, 255}},
    {2, {8, 191, 199}},
    {5, {13, 100, 102, 193, 194, 198, 233, 253}},
    {9, {15, 249, 254}},
    {10, {195, 238}},
    {14, {9}},
    {17, {14, 250}},
    {4, {17}},
    {269, {18, 19}},
    {133, {228}},
    {7, {229}},
    {257, {231, 243}},
  };
  TrackSession s;
  for (const auto& Row : aFixed) {
    for (int Code : Row.aCode) {
      EXPECT_EQ(Row.Length, s.Length(B(Code))) << Code;
    }
  }
  EXPECT_EQ(0, s.Length("")) << "no byte at all";
  EXPECT_EQ(RSRV_TRACK_ON, s->TrackState);
}

// Both heads carry 64 bytes of filler, so "more" does not come from a short stream here: the
// second byte (99 behind 234, 1 behind 235) selects no rule. Unlike an unknown code, this neither
// stops tracking nor warns.
TEST(RSRV_CmdLength, HeadsWithoutARuleStayMore) {
  for (const std::string& Head : {B(234, 99, 0, 0, 0) + U16(0) + F(64), B(235, 1) + F(64)}) {
    TrackSession s;
    EXPECT_EQ(RSRV_LENGTH_MORE, s.Length(Head));
    EXPECT_EQ(RSRV_TRACK_ON, s->TrackState);
    EXPECT_TRUE(s.Warnings().empty());
  }
}

// The ranges leave out the codes that have a rule, such as 30 and 100 to 102. The answer is the
// same "more" as for a short head, so the state and the warning are what tell the two apart.
TEST(RSRV_CmdLength, UnknownCodesStopTracking) {
  std::vector<int> aUnknown = {0, 227, 252};
  for (int Code = 21; Code <= 29; Code++) {
    aUnknown.push_back(Code);
  }
  for (int Code = 31; Code <= 99; Code++) {
    aUnknown.push_back(Code);
  }
  for (int Code = 103; Code <= 185; Code++) {
    aUnknown.push_back(Code);
  }
  for (int Code : aUnknown) {
    SCOPED_TRACE(Code);
    // A new session per code, because the stop is kept in the session and the list must hold
    // exactly one warning.
    TrackSession s;
    EXPECT_EQ(RSRV_LENGTH_MORE, s.Length(B(Code) + F(20)));
    EXPECT_EQ(RSRV_TRACK_STOPPED, s->TrackState);
    EXPECT_EQ(std::vector<std::string>{UnknownText(Code)}, s.Warnings());
  }
}

TEST(RSRV_CmdLength, SideEffects) {
  TrackSession s;
  EXPECT_EQ(3, s.Length(B(5) + U16(4000)));
  // The session keeps the speed times 1000 (4000 becomes 4000000), while RSRV_GetLastSpeedSent
  // gives the number as it was sent.
  EXPECT_EQ(4000000, s->ClientSpeed);
  EXPECT_EQ(4000u, RSRV_GetLastSpeedSent());
  // Code 211 pauses tracking instead of stopping it, and does so without a warning.
  EXPECT_EQ(RSRV_LENGTH_MORE, s.Length(B(211) + F(10)));
  EXPECT_EQ(RSRV_TRACK_PAUSED, s->TrackState);
  EXPECT_TRUE(s.Warnings().empty());
}

}  // namespace
