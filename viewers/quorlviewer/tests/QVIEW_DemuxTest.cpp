/* The demultiplexer of the read job: runs of terminal text land in the
 * views of their terminals, switches are dropped, a switch split across
 * two reads still switches, long runs arrive whole. */
#include <gtest/gtest.h>

#include "QVIEW_JOBS.h"
#include "QVIEW_TestViews.h"

namespace {

/* The runs the terminals received, as "<terminal>:<text>" in order. */
std::vector<std::string> Runs() {
  // Only calls that carry a length count, so a run may hold zero bytes; calls with a negative view
  // belong to no terminal and are left out.
  std::vector<std::string> v;
  for (const QV_VIEW_CALL& c : QvTestViewCalls()) {
    if (c.View >= 0 && c.Kind == "len") {
      v.push_back(std::to_string(c.View) + ":" + c.Bytes);
    }
  }
  return v;
}

// A switch is 0xff and one of 0-9 or A-F. After 0xff the next byte is dropped even if it names no
// terminal, so "\xff" "ay" leaves "y" in the current one. The literals are split because a hex
// escape would otherwise swallow the digit behind it.
TEST(QvDemux, StreamsOfSwitchesAndText) {
  struct CASE {
    const char* sWhat;
    std::vector<std::string> Chunks;
    std::vector<std::string> Want;
    int After;  /* the terminal after the last chunk */
  } aCase[] = {
      {"text and switches", {"ab\xff" "1cd\xff" "0e", "next"}, {"0:ab", "1:cd", "0:e", "0:next"}, 0},
      {"a lower-case digit and a G are no terminals", {"x\xff" "ay\xff" "Gz"}, {"0:x", "0:y", "0:z"}, 0},
      {"three switches in a row", {"\xff" "1\xff" "2\xff" "Fq"}, {"15:q"}, 15},
      {"a switch split across two reads", {"ab\xff", "3cd", "ef"}, {"0:ab", "3:cd", "3:ef"}, 3},
      {"a switch alone, then its digit alone", {"\xff", "A", "t"}, {"10:t"}, 10},
      {"a zero byte inside a run", {std::string("a\0b", 3)}, {std::string("0:a\0b", 5)}, 0},
  };
  for (const CASE& c : aCase) {
    QvTestViewsInstall();
    // Both fields live on between calls, which is how a switch split across reads works: "ab\xff"
    // leaves PendingSwitch set and the 3 of "3cd" completes it. Each case must therefore reset
    // them.
    QVIEW_State.CurrentTerminal = 0;
    QVIEW_State.PendingSwitch = 0;
    for (const std::string& s : c.Chunks) {
      QVIEW_SplitTerminals(reinterpret_cast<const uint8_t*>(s.data()), (uint32_t)s.size());
    }
    EXPECT_EQ(Runs(), c.Want) << c.sWhat;
    EXPECT_EQ(QVIEW_State.CurrentTerminal, c.After) << c.sWhat;
  }
}

TEST(QvDemux, LongRunsArriveWhole) {
  for (size_t n : {2047u, 2048u, 100000u}) {
    QvTestViewsInstall();
    QVIEW_State.CurrentTerminal = 0;
    QVIEW_State.PendingSwitch = 0;
    std::string s = "\xff" "2" + std::string(n, 'r') + "\xff" "0" "z";
    QVIEW_SplitTerminals(reinterpret_cast<const uint8_t*>(s.data()), (uint32_t)s.size());
    std::vector<std::string> v = Runs();
    // Exactly two runs: the long one was not handed on in pieces.
    ASSERT_EQ(v.size(), 2u) << n;
    EXPECT_EQ(v[0], "2:" + std::string(n, 'r')) << n;
    EXPECT_EQ(v[1], "0:z");
  }
}

TEST(QvDemux, ADisconnectStartsTheStreamInTerminalZero) {
  QvTestViewsInstall();
  QVIEW_State.CurrentTerminal = 0;
  QVIEW_State.PendingSwitch = 0;
  // Ends in terminal 5 with a switch begun, so the disconnect has both fields to reset; otherwise
  // the 7 below would be eaten as a terminal digit.
  std::string s = "\xff" "5five\xff";
  QVIEW_SplitTerminals(reinterpret_cast<const uint8_t*>(s.data()), (uint32_t)s.size());
  QVIEW_JOB Job = {};
  // The job finds a null session here and has to reset the stream all the same.
  QuorlSession* pNone = nullptr;
  Job.ppSession = &pNone;
  QVIEW_JobDisconnect(&Job.Head);
  s = "7again";
  QVIEW_SplitTerminals(reinterpret_cast<const uint8_t*>(s.data()), (uint32_t)s.size());
  EXPECT_EQ(Runs(), (std::vector<std::string>{"5:five", "0:7again"})) << "no switch pending after the disconnect";
}

}  // namespace
