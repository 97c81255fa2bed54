/* The window's requests without the window: texts cut to their fields,
 * the colour sets, a box that holds the worker until the GUI thread closes
 * it, and a close that releases a waiting worker. */
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QVIEW_GUI.h"
#include "QVIEW_REQUESTS.h"
#include "TESTSUPPORT.h"

namespace {

// Stands in for the window behind the request layer: Emit stores the signals under a lock, since
// worker threads send them too, and Value answers progress updates with 0, or -1 to cancel. The
// fixture hands both functions to QVIEW_REQ_Init as the sink before a test and calls
// QVIEW_REQ_Exit after it. The tests then call the QVIEW_Gui functions as the worker would and
// check the shared request fields and the count of recorded signals.
struct RECORDER {
  std::mutex Lock;
  std::vector<QVIEW_SIGNAL> aSignal;
  int Cancel = 0;   /* what the progress dialog answers */
  static void Emit(void* p, QVIEW_SIGNAL s) {
    auto* r = static_cast<RECORDER*>(p);
    std::lock_guard<std::mutex> g(r->Lock);
    r->aSignal.push_back(s);
  }
  static int Value(void* p, int) { return static_cast<RECORDER*>(p)->Cancel ? -1 : 0; }
  size_t Count(QVIEW_SIGNAL s) {
    std::lock_guard<std::mutex> g(Lock);
    size_t n = 0;
    for (QVIEW_SIGNAL x : aSignal) {
      n += x == s;
    }
    return n;
  }
};

class QvRequests : public ::testing::Test {
 protected:
  void SetUp() override { Open(0); }
  void TearDown() override { QVIEW_REQ_Exit(); }
  void Open(int Dim) {
    QVIEW_REQ_SINK Sink = {&RECORDER::Emit, &RECORDER::Value, &Rec};
    ASSERT_EQ(QVIEW_REQ_Init(&Sink, Dim), 0);
  }
  bool WaitFor(const std::atomic<int>& Flag, int Value) {
    // Gives up after 2000 sleeps of 5 ms, about 10 s, so a flag that is never set fails the test
    // instead of hanging it.
    for (int i = 0; i < 2000 && Flag != Value; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Flag == Value;
  }
  RECORDER Rec;
  // Bound before SetUp calls QVIEW_REQ_Init and still read after a second Init, so the fields must
  // keep their address throughout.
  QVIEW_REQ_FIELDS& F = *QVIEW_REQ_Fields();
};

TEST_F(QvRequests, TextsAreCutToTheirFieldsAndEachRequestEmits) {
  const std::string Long(400, 's');
  QVIEW_GuiSetStatus(Long.c_str());
  EXPECT_EQ(strlen(F.acStatus), 255u);
  QVIEW_GuiSetStatus(nullptr);   /* nothing */
  EXPECT_EQ(strlen(F.acStatus), 255u);
  QVIEW_GuiSetActivity("Establishing Zelvo connection...");
  EXPECT_STREQ(F.acActivity, "Establishing Zelvo connection...");
  QVIEW_GuiAllTermMessage(std::string(100, 'a').c_str());
  QVIEW_GuiAllTermMessage(std::string(100, 'b').c_str());
  // Messages not yet fetched are joined: 100 + 100 characters are cut to 127, where a replaced
  // text would have 100.
  EXPECT_EQ(strlen(F.acAllTermMsg), 127u);
  QVIEW_GuiAddBytes(1000);
  QVIEW_GuiAddBytes(536);
  EXPECT_EQ(F.NumBytesRecv, 1536u);
  // One status, one activity and two terminal messages make four; the null status adds none, and
  // the byte counts have their own signal.
  EXPECT_EQ(Rec.Count(QVIEW_SIG_UPDATE_GUI), 4u);
  EXPECT_EQ(Rec.Count(QVIEW_SIG_UPDATE_NUM_BYTES_RECV), 2u);
  QVIEW_GuiShowChannelDialog();
  QVIEW_GuiAskReconnect();
  QVIEW_GuiStopDataLogger();
  EXPECT_EQ(Rec.Count(QVIEW_SIG_CHANNEL_INFO_DIALOG), 1u);
  EXPECT_EQ(Rec.Count(QVIEW_SIG_RECONNECT_DIALOG), 1u);
  EXPECT_EQ(Rec.Count(QVIEW_SIG_DATA_LOGGER_STOP), 1u);
}

TEST_F(QvRequests, LogLinesCarryTheColourOfTheirSet) {
  QVIEW_GuiLog("a");
  QVIEW_GuiWarning("b");
  QVIEW_GuiError("c");
  EXPECT_STREQ(F.acPendingLog, "\033[1;32mLOG: a\r\n\033[0m\033[1;33mWARNING: b\r\n\033[0m\033[1;31mERROR: c\r\n\033[0m");
  QVIEW_REQ_Exit();
  Open(1);   /* "-b" */
  QVIEW_GuiError("c");
  // Only the new line is there: the three lines pending before the Exit and Init are gone.
  EXPECT_STREQ(F.acPendingLog, "\033[2;31mERROR: c\r\n\033[0m");
}

TEST_F(QvRequests, ABoxHoldsTheWorkerUntilTheGuiThreadClosesIt) {
  std::atomic<int> Returned{0};
  std::thread Worker([&] {
    QVIEW_GuiMessageBox(nullptr, "Could not connect to Zelvo.");
    Returned = 1;
  });
  // The box's fields may be read only once the flag is up; from then on the worker is held and
  // leaves them alone.
  ASSERT_TRUE(WaitFor(F.MsgBoxPending, 1));
  EXPECT_EQ(Rec.Count(QVIEW_SIG_SHOW_MSG_BOX), 1u);
  EXPECT_STRNE(F.acBoxCaption, "");   /* the program's name */
  EXPECT_STREQ(F.acBoxText, "Could not connect to Zelvo.");
  EXPECT_EQ(Returned, 0);
  QVIEW_REQ_MsgBoxDone();
  Worker.join();
  EXPECT_EQ(Returned, 1);
  EXPECT_STREQ(F.acBoxText, "");
}

TEST_F(QvRequests, AClosingWindowReleasesTheWorkerAndCancelsItsProgress) {
  QVIEW_GuiProgressOpen("t", "x", 1, 20);
  QVIEW_GuiProgressUpdate(1);
  EXPECT_EQ(QVIEW_GuiProgressCancelled(), 0);
  Rec.Cancel = 1;
  // The cancel is picked up through the sink's Value during an update, so setting Rec.Cancel alone
  // changes nothing yet.
  QVIEW_GuiProgressUpdate(2);
  EXPECT_EQ(QVIEW_GuiProgressCancelled(), 1);
  Rec.Cancel = 0;
  QVIEW_GuiProgressOpen("t", "x", 1, 20);   /* a new dialog starts uncancelled */
  EXPECT_EQ(QVIEW_GuiProgressCancelled(), 0);

  std::thread Worker([] { QVIEW_GuiMessageBox("Datalogger error", "Could not write"); });
  ASSERT_TRUE(WaitFor(F.MsgBoxPending, 1));
  QVIEW_REQ_SetClosing();   /* the GUI thread now waits for the worker, never for the box */
  Worker.join();
  EXPECT_EQ(QVIEW_GuiProgressCancelled(), 1);
  const size_t Boxes = Rec.Count(QVIEW_SIG_SHOW_MSG_BOX);
  QVIEW_GuiMessageBox(nullptr, "after the close");   /* returns at once, no box */
  EXPECT_EQ(Rec.Count(QVIEW_SIG_SHOW_MSG_BOX), Boxes);
  QVIEW_GuiProgressOpen("t", "x", 1, 20);
  // Unlike the reopening above, a dialog opened after SetClosing starts cancelled, so a worker
  // that polls it gives up.
  EXPECT_EQ(QVIEW_GuiProgressCancelled(), 1);
}

}  // namespace
