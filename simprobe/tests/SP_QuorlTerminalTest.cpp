/* The "quorl_terminal" activity (firmware with terminal channels: chunks,
 * a counting stream, an echo of a down channel, many plain channels) and
 * the channel queries of a process that holds no probe. */
#include <regex>

#include "SP_SamplerLib.h"

namespace {

/* One up channel "Terminal" with the given members, one down channel of
 * DownSize bytes, a period of 1 ms and the block at once. */
std::string Terminal(const std::string& sUp, uint32_t DownSize = 16, const std::string& sExtra = "") {
  // sUp is pasted into the up channel's object and sExtra behind the "down" array, so each must be
  // empty or start with a comma. The up ring of 64 bytes holds 63.
  return R"({"core": "virtual", "activities": [{"kind": "quorl_terminal", "ram": ["0x20001000", 8192],
      "period_us": 1000, "start_us": 0, "up": [{"name": "Terminal", "size": 64)" + sUp + R"(}],
      "down": [{"name": "Terminal", "size": )" + std::to_string(DownSize) + "}]" + sExtra + "}]}";
}

/* Reads up channel Index until n bytes came (at most Calls reads). */
std::string ReadUntil(SamplerLib& L, uint32_t Index, size_t n, int Calls = 200) {
  // Each read asks for up to 4096 bytes, so the result can be longer than n; it is shorter when
  // the calls run out. Tests that compare it exactly rely on the ring holding no more at that
  // moment.
  std::string s;
  for (int i = 0; i < Calls && s.size() < n; ++i) {
    std::vector<uint8_t> v = L.ReadBytes(Index, 4096);
    s.append(v.begin(), v.end());
  }
  return s;
}

TEST(QuorlTerminal, ChunksArePublishedOnePerPeriodWhenTheyFit) {
  /* 40 + 30 bytes do not fit the 63 of the ring together: the second waits for a read */
  SamplerLib L(Terminal(R"(, "chunks": ["6162ff31", ")" + std::string(80, 'a') + R"(", ")" + std::string(60, 'b') + "\"]"));
  ASSERT_EQ(L.Control(0, nullptr), 0);
  ASSERT_EQ(L.NumChannels(0), 1);
  // The first two chunks make 4 + 40 = 44 bytes and fit the ring together. The third would make
  // 74, or 70 with the second alone, so it cannot slip into this result.
  std::string s = ReadUntil(L, 0, 4 + 40);
  // The literal is split after \xff because a hex escape takes every hex digit that follows, the
  // "1" included.
  EXPECT_EQ(s, std::string("ab\xff" "1") + std::string(40, '\xaa'));
  EXPECT_EQ(ReadUntil(L, 0, 30), std::string(30, '\xbb'));
  EXPECT_EQ(ReadUntil(L, 0, 1, 5), "") << "every chunk is out";
}

TEST(QuorlTerminal, TheStreamCountsFromItsFirstByteAndTheEchoCopiesTheDownRing) {
  SamplerLib L(R"({"core": "virtual", "activities": [{"kind": "quorl_terminal", "ram": ["0x20001000", 8192],
      "period_us": 1000, "up": [{"name": "Terminal", "size": 64, "echo_from": 0},
                                {"name": "Data", "size": 100, "stream": {"bytes_per_period": 7}}],
      "down": [{"name": "Terminal", "size": 4, "flags": 2}]}]})");
  ASSERT_EQ(L.Control(0, nullptr), 0);
  ASSERT_EQ(L.NumChannels(0), 2);
  // Direction 1 makes this the down channel, whose size of 4 and flags of 2 differ from those of
  // the up channel with the same name and index.
  ZELVO_QUORL_CHANNEL_DESC d = {0, 1, "", 0, 0};
  ASSERT_EQ(L.Control(2, &d), 0);
  EXPECT_STREQ(d.acName, "Terminal");
  EXPECT_EQ(d.SizeOfBuffer, 4u);
  EXPECT_EQ(d.Flags, 2u);
  // 600 bytes go through a ring that holds 99, so the stream wraps in the ring several times, and
  // the byte value wraps from 255 to 0 twice.
  std::string sStream = ReadUntil(L, 1, 600);
  ASSERT_GE(sStream.size(), 600u);
  for (size_t k = 0; k < sStream.size(); ++k) {
    // A byte lost while the ring was full would shift all later values, so this also shows that
    // the stream waits for room.
    ASSERT_EQ((uint8_t)sStream[k], (uint8_t)(k & 0xFF)) << k;
  }
  EXPECT_EQ(L.Write(0, "hello", 5), 3) << "a ring of 4 takes 3";
  // The echo has to come back before the next write: it shows that the target has emptied the down
  // ring. The caller sends the remaining "lo" itself.
  EXPECT_EQ(ReadUntil(L, 0, 3), "hel");
  EXPECT_EQ(L.Write(0, "lo", 2), 2);
  EXPECT_EQ(ReadUntil(L, 0, 2), "lo");
}

TEST(QuorlTerminal, UpTo256ChannelsPerDirectionMakeABlock) {
  for (uint32_t n : {256u, 257u}) {
    SamplerLib L(R"({"core": "virtual", "activities": [{"kind": "quorl_terminal", "ram": ["0x20001000", 32768],
        "period_us": 1000, "up_count": )" + std::to_string(n) + R"(, "down_count": 2, "name_format": "Ch%d"}]})");
    ASSERT_EQ(L.Control(0, nullptr), 0);
    if (n == 257) {
      for (int i = 0; i < 5; ++i) {
        // -2 means that no block has been found; it is asked repeatedly because a search that goes
        // on could still find one later.
        EXPECT_EQ(L.NumChannels(0), -2) << "257 up channels are no block";
      }
      continue;
    }
    EXPECT_EQ(L.NumChannels(0), 256);
    EXPECT_EQ(L.NumChannels(1), 2);
    ZELVO_QUORL_CHANNEL_DESC d = {255, 0, "", 0, 0};
    ASSERT_EQ(L.Control(2, &d), 0);
    EXPECT_STREQ(d.acName, "Ch255");
    // Names are numbered separately in each direction, so the second down channel is "Ch1" and not
    // "Ch257".
    d = {1, 1, "", 0, 0};
    ASSERT_EQ(L.Control(2, &d), 0);
    EXPECT_STREQ(d.acName, "Ch1");
  }
}

TEST(QuorlTerminal, ConfigurationErrorsNameTheKey) {
  // sUp is a fragment for Terminal, with its leading comma; sWhy is a part of the message that
  // OpenEx must return.
  struct CASE {
    const char* sUp;
    const char* sWhy;
  } aCase[] = {
      {R"(, "chunks": ["zz"])", "not a hex byte"},
      {R"(, "echo_from": 3)", "\"echo_from\" 3 names no down channel"},
      {R"(, "stream": {"bytes_per_period": 0})", "\"bytes_per_period\" must be at least 1"},
      {R"(, "colour": 1)", "unknown key \"colour\""},
  };
  for (const CASE& c : aCase) {
    SimLib Lib("{\"targets\": {\"board1\": " + Terminal(c.sUp) + "}}");
    const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
    ASSERT_NE(sErr, nullptr) << c.sUp;
    EXPECT_NE(std::string(sErr).find(c.sWhy), std::string::npos) << sErr;
  }
  // Terminal has a fixed "ram", so this case needs its own text. A 24-byte head and four up
  // records of 24 bytes already take 120 bytes, more than the 64 given.
  SimLib Lib(R"({"targets": {"board1": {"core": "virtual", "activities": [{"kind": "quorl_terminal",
      "ram": ["0x20001000", 64], "period_us": 1000, "up_count": 4}]}}})");
  const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
  ASSERT_NE(sErr, nullptr);
  EXPECT_NE(std::string(sErr).find("\"ram\" holds 64 bytes"), std::string::npos) << sErr;
}

TEST(QuorlTerminal, BeforeTheBlockExistsReadsAndWritesMoveNothingAndTheSearchGoesOn) {
  /* the block appears at 5 ms: a host that started the terminal earlier polls on */
  SamplerLib L(R"({"core": "virtual", "activities": [{"kind": "quorl_terminal", "ram": ["0x20001000", 8192],
      "period_us": 1000, "start_us": 5000, "up": [{"name": "Terminal", "size": 64, "echo_from": 0}],
      "down": [{"name": "Terminal", "size": 16}]}]})");
  ASSERT_EQ(L.Control(0, nullptr), 0);
  uint8_t ab[4] = {};
  // With the terminal started and no block found, a read or write gives 0, so the host can simply
  // try again; -1 is kept for errors.
  EXPECT_EQ(SIM_ZFN(L.Lib, QUORLTERMINAL_Read)(0, ab, 4), 0) << "nothing to read yet";
  EXPECT_EQ(L.Write(0, "hi", 2), 0) << "nothing taken yet";
  int r = 0;
  // The loop ends at the first result other than 0, so an error would stop it too and fail the
  // check for 2.
  for (int i = 0; i < 2000 && r == 0; ++i) {
    r = L.Write(0, "hi", 2);
  }
  EXPECT_EQ(r, 2) << "the block was found meanwhile";
  EXPECT_EQ(ReadUntil(L, 0, 2), "hi");
  EXPECT_EQ(SIM_ZFN(L.Lib, QUORLTERMINAL_Read)(3, ab, 4), -1) << "an index the block does not have";
  EXPECT_EQ(L.Write(3, "x", 1), -1);
}

TEST(QuorlTerminal, WithoutAnOpenProbeChannelQueriesAreNotAvailable) {
  SimLib Lib(R"({"targets": {"board1": )" + Terminal("") + "}}");
  // No OpenEx comes before these calls. Control then answers -2, while Read and Write answer -1.
  auto Control = SIM_ZFN(Lib, QUORLTERMINAL_Control);
  uint32_t Dir = 0;
  EXPECT_EQ(Control(3, &Dir), -2);
  ZELVO_QUORL_CHANNEL_DESC d = {0, 0, "", 0, 0};
  EXPECT_EQ(Control(2, &d), -2);
  uint8_t ab[4];
  EXPECT_EQ(SIM_ZFN(Lib, QUORLTERMINAL_Read)(0, ab, 4), -1);
  EXPECT_EQ(SIM_ZFN(Lib, QUORLTERMINAL_Write)(0, ab, 4), -1);
}

/* The same calls on two fresh libraries: the same bytes and the same trace
 * (without process, thread and buffer addresses). */
TEST(QuorlTerminal, TwoRunsGiveTheSameBytesAndTraces) {
  // Each call builds its own library and destroys it on return, so no state passes from the first
  // run to the second.
  auto Run = [](std::string* psTrace) {
    SamplerLib L(Terminal(R"(, "chunks": ["41ff3142", "43"], "echo_from": 0)"));
    EXPECT_EQ(L.Control(0, nullptr), 0);
    std::string s = ReadUntil(L, 0, 4, 3);
    L.Write(0, "xyz", 3);
    // "C" may arrive in either round of reads. The joined bytes are the same, since this round
    // returns "Cxyz" or, after all 3 calls, "xyz".
    s += ReadUntil(L, 0, 4, 3);
    // Process and thread numbers go with their leading comma, and every quoted hex address goes
    // too, because these may differ between runs that behave alike.
    static const std::regex Varying(",\"(pid|thread)\":[0-9]+|\"0x[0-9a-f]+\"");
    for (const std::string& l : L.Lib.Trace()) {
      *psTrace += std::regex_replace(l, Varying, "") + "\n";
    }
    return s;
  };
  std::string sTrace1, sTrace2;
  std::string s1 = Run(&sTrace1), s2 = Run(&sTrace2);
  EXPECT_EQ(s1, std::string("A\xff" "1BCxyz"));
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(sTrace1, sTrace2);
}

}  // namespace
