/* Polling the shown stimulus ports through the simulated library: what
 * reaches the view, the output file and the received total, and what the
 * pause holds back. */
#include <string>
#include <vector>

#include "PROBEDLL.h"
#include "SWOVIEW_TestSupport.h"
#include "TESTSUPPORT_SIMPROBE.h"

namespace {

struct Poll : public SwoViewTest {
  TestSimProbe Sim{ZELVO_SOURCE_DIR "/viewers/swoviewer/tests/data/sim-swo.json"};
  SWOVIEW_POLL Pl{};
  std::vector<std::string> Events;  /* "clear", or the text handed to the view */

  void SetUp() override {
    SwoViewTest::SetUp();
    ASSERT_EQ(SWOVIEW_InitPoll(&Pl, 0, 0, _OnText, _OnClear, this), 0);
  }
  void TearDown() override {
    SWOVIEW_FreePoll(&Pl);
    SWOVIEW_StopSWO();
    VEZOREVI_Close();
    SwoViewTest::TearDown();
  }
  static void _OnText(void* p, const char* s, uint32_t n) {
    EXPECT_EQ(s[n], '\0');  /* terminated for the view */
    static_cast<Poll*>(p)->Events.emplace_back(s, n);
  }
  static void _OnClear(void* p) { static_cast<Poll*>(p)->Events.emplace_back("clear"); }
  /* Starts SWO on the board with these target keys. */
  void StartWith(const nlohmann::json& Keys, uint32_t PortMask) {
    for (auto& [k, v] : Keys.items()) {
      Sim.Config["targets"]["board"][k] = v;
    }
    Sim.Start();
    State().CPUSpeedKHz = 64000;
    State().SWOSpeedKHz = 50000;
    State().PortMask.store(PortMask);
    ASSERT_EQ(SWOVIEW_StartSWO(), 1);
  }
  std::string Shown() const {
    std::string s;
    for (const std::string& e : Events) {
      if (e != "clear") {
        s += e;
      }
    }
    return s;
  }
};

/* One source packet of a port per feed entry: (port << 3) | 1 and one byte. */
std::string Packet(int Port, char c) {
  char ac[8];
  snprintf(ac, sizeof(ac), "%02x %02x", (Port << 3) | 1, (unsigned char)c);
  return ac;
}

TEST_F(Poll, OnlyTheShownPortsThatDeliverReachViewFileAndTotal) {
  StartWith({{"swo_feed", {Packet(3, 'x'), Packet(1, 'n'), Packet(3, 'y')}}}, (1u << 0) | (1u << 3));
  ASSERT_EQ(SWOVIEW_OpenOutputFile(P("out.bin").c_str()), 0);
  uint32_t Sum = 0;
  for (int i = 0; i < 4; ++i) {
    Sum += SWOVIEW_PollPass(&Pl);
  }
  EXPECT_EQ(Shown(), "xy");  /* port 1 is not shown, port 0 sends nothing */
  EXPECT_EQ(Sum, 2u);
  EXPECT_EQ(State().NumBytesReceived.load(), 2u);
  SWOVIEW_CloseOutputFile();
  EXPECT_EQ(TestReadFile(P("out.bin")), "xy");
}

TEST_F(Poll, NothingIsReadWhileSWOIsStopped) {
  StartWith({{"swo_feed", {Packet(0, 'a')}}}, 1);
  SWOVIEW_StopSWO();
  EXPECT_EQ(SWOVIEW_PollPass(&Pl), 0u);
  EXPECT_TRUE(Events.empty());
}

TEST_F(Poll, DataHeldWhilePausedComesFirstAndInOrderAfterTheResume) {
  StartWith({{"swo_feed", {Packet(0, 'a'), Packet(0, 'b'), Packet(0, 'c')}}}, 1);
  State().Paused.store(1);
  SWOVIEW_PollPass(&Pl);
  SWOVIEW_PollPass(&Pl);
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(State().NumBytesReceived.load(), 2u);  /* counted while paused */
  State().Paused.store(0);
  SWOVIEW_PollPass(&Pl);
  EXPECT_EQ(Events, (std::vector<std::string>{"ab", "c"}));
}

TEST_F(Poll, HeldDataIsShownOnResumeEvenWhenNothingNewArrives) {
  StartWith({{"swo_feed", {Packet(0, 'a')}}}, 1);
  State().Paused.store(1);
  SWOVIEW_PollPass(&Pl);
  State().Paused.store(0);
  EXPECT_EQ(SWOVIEW_PollPass(&Pl), 0u);
  EXPECT_EQ(Events, (std::vector<std::string>{"a"}));
}

TEST_F(Poll, BeyondTheLimitThePauseKeepsTheNewestDataFromAReadSizeBoundary) {
  /* The program's limits scaled down 64 times (1 MiB reads, 100 MB held):
   * the same code at a speed a test can afford. */
  const uint32_t kRead = SWOVIEW_READ_SIZE / 64, kMax = SWOVIEW_PAUSE_MAX / 64;
  SWOVIEW_FreePoll(&Pl);
  ASSERT_EQ(SWOVIEW_InitPoll(&Pl, kRead, kMax, _OnText, _OnClear, this), 0);
  const std::string sText = "0123456789";  /* the read size is no multiple of its length */
  StartWith({{"swo_generator", {{"port", 7}, {"text", sText}, {"bytes_per_call", kRead}}}}, 1u << 7);
  State().Paused.store(1);
  while (State().NumBytesReceived.load() <= kMax + 2 * kRead) {
    ASSERT_GT(SWOVIEW_PollPass(&Pl), 0u);
  }
  const uint64_t Held = State().NumBytesReceived.load();
  ASSERT_TRUE(Events.empty());
  State().Paused.store(0);
  SWOVIEW_StopSWO();  /* only the held data now */
  State().SWORunning.store(1);
  State().PortMask.store(0);
  SWOVIEW_PollPass(&Pl);
  ASSERT_EQ(Events.size(), 2u);
  EXPECT_EQ(Events[0], "clear");
  const std::string& s = Events[1];
  ASSERT_LT(s.size(), kMax);
  const uint64_t Dropped = Held - s.size();
  EXPECT_GT(Dropped, 0u);
  EXPECT_EQ(Dropped % kRead, 0u);
  for (size_t i = 0; i < 64; ++i) {
    ASSERT_EQ(s[i], sText[(Dropped + i) % sText.size()]) << i;
  }
  EXPECT_EQ(s.back(), sText[(Held - 1) % sText.size()]);  /* up to the newest byte */
  State().SWORunning.store(0);
}

TEST(PollReceived, TheLabelCountsBytesThenKilobytesWithoutWrapping) {
  struct CASE { uint64_t Total; const char* sWant; };
  const CASE aCase[] = {{0, "Received 0 Bytes"}, {1023, "Received 1023 Bytes"}, {1024, "Received 1 KB"},
                        {5ull << 30, "Received 5242880 KB"}};
  for (const CASE& c : aCase) {
    char ac[SWOVIEW_MAX_INFO];
    SWOVIEW_FormatReceived(ac, sizeof(ac), c.Total);
    EXPECT_STREQ(ac, c.sWant);
  }
}

}  // namespace

namespace {

TEST_F(Poll, AReconfigurationStopsSWOAndKeepsRecordingIntoTheSameFile) {
  StartWith({{"swo_feed", {Packet(0, 'a'), Packet(0, 'b')}}}, 1);
  ASSERT_EQ(SWOVIEW_OpenOutputFile(P("out.bin").c_str()), 0);
  State().AutoStart = 1;
  State().aSWOSpeedKHz[0] = 50000;
  State().aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS] = 5000;
  SWOVIEW_PollPass(&Pl);
  SWOVIEW_PrepareReconfigure();
  EXPECT_EQ(State().SWORunning.load(), 0);
  EXPECT_EQ(State().AutoStart, 0);
  EXPECT_EQ(State().NumBytesReceived.load(), 0u);
  EXPECT_EQ(State().aSWOSpeedKHz[0], 0u);
  EXPECT_EQ(State().aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS], 5000u);  /* the "-swofreq" speed stays */
  bool Disabled = false;
  for (const std::string& s : Sim.Trace()) {
    Disabled = Disabled || s.find("VEZOREVI_SWO_DisableTarget") != std::string::npos;
  }
  EXPECT_TRUE(Disabled);
  State().SWOSpeedKHz = 50000;
  ASSERT_EQ(SWOVIEW_StartSWO(), 1);  /* the second run */
  SWOVIEW_PollPass(&Pl);
  SWOVIEW_CloseOutputFile();
  EXPECT_EQ(TestReadFile(P("out.bin")), "ab");  /* both runs in the one file */
}

}  // namespace
