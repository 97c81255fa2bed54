/*
 * The SWO viewer's window offscreen against the simulated library: the
 * start without dialog, the port boxes, the pause, the status texts,
 * reconfiguring, a failed start, the close, and the SWO firmware on the
 * executing core.
 */
#include <QAction>
#include <QMenuBar>

#include "ConfigDialog.h"
#include "SWOVIEWGUI_TestBench.h"

using namespace swogui_test;

namespace {

// Drives the window by clicks, hovers and direct slot calls, and checks it through labels, view
// text, shared state and the library's call trace. A case that needs board data, probe
// capabilities or a settings file writes them before Open, which starts the library, loads the
// settings and then creates the window. SWO starts in a worker job, so the cases wait for status
// text 0 before they rely on a run. Received bytes come later still, through the repeated poll
// job, hence the waits on view and counters.
TEST_F(SwoWindow, ACompleteCommandLineStartsWithoutDialog) {
  guitest::ModalAnswerer* pNone = guitest::ModalAnswerer::ExpectNone();
  OpenRunning();
  delete pNone;
  EXPECT_EQ(Sim.CountTrace(EnableTrace(64000000, 5000000)), 1u);
  EXPECT_EQ(Info(1), "Device: SIM-CM4F");
  EXPECT_EQ(Info(2), "CPUFreq: 64000 kHz");
  EXPECT_EQ(Info(3), "SWOFreq: 5000 kHz");
  EXPECT_EQ(pWin->windowTitle(), "Kovren Zelvo SWO Viewer V9.64");
}

TEST_F(SwoWindow, OnlyTheCheckedPortsThatSendAreShown) {
  Board()["swo_feed"] = {Packets(1, "one\r\n"), Packets(3, "three\r\n")};
  Open(AutoArgs());
  State().PortMask.store((1u << 0) | (1u << 3));  /* before the first pass: the start job runs on the worker */
  // The mask went straight into the state, past the boxes, so a refresh has to bring them in line
  // before they are checked below.
  emit pWin->Signal_UpdateGUI();
  ASSERT_TRUE(WaitInfo(0, "Configuration applied"));
  EXPECT_TRUE(WaitView([](const std::string& s) { return s.find("three") != std::string::npos; }));
  // Port 1's entry lies ahead of port 3's in the feed, so with "three" visible, "one" would be
  // there too if its port were shown.
  EXPECT_EQ(ViewText().find("one"), std::string::npos);
  EXPECT_TRUE(pWin->PortBox(0)->isChecked());
  EXPECT_TRUE(pWin->PortBox(3)->isChecked());
  EXPECT_FALSE(pWin->PortBox(1)->isChecked());
  /* Box 31 is bit 31 and stays checked through refreshes. */
  pWin->PortBox(31)->click();
  // A click changes its own bit and keeps the others: 0x9 becomes 0x80000009, and box 0 below
  // leaves 0x80000008. 1u keeps the shift to bit 31 unsigned.
  EXPECT_EQ(State().PortMask.load(), (1u << 31) | (1u << 3) | 1u);
  emit pWin->Signal_UpdateGUI();
  guitest::settle();
  EXPECT_TRUE(pWin->PortBox(31)->isChecked());
  pWin->PortBox(0)->click();
  EXPECT_EQ(State().PortMask.load(), (1u << 31) | (1u << 3));
}

TEST_F(SwoWindow, ASettingsFileWithPortButNoMaskChecksThatPort) {
  TestWriteFile(SettingsPath(), "[GENERAL]\r\nITMMask = 0x00\r\nITMPort = 0x25\r\n");  /* 37: modulo 32 */
  OpenRunning();
  // 37 % 32 = 5, so box 5 alone may be checked; the loop visits all 32 to catch a stray bit.
  for (int Port = 0; Port < SWOVIEW_NUM_PORTS; ++Port) {
    EXPECT_EQ(pWin->PortBox(Port)->isChecked(), Port == 5) << Port;
  }
}

TEST_F(SwoWindow, DataReceivedWhilePausedAppearsOnResumeInOrder) {
  Board()["swo_feed"] = {Packets(0, "first\r\n"), Packets(0, "second\r\n"), Packets(0, "third\r\n")};
  Open(AutoArgs());
  pWin->PauseButton()->click();  /* before SWO runs: every byte arrives while paused */
  EXPECT_EQ(pWin->PauseButton()->text(), "Resume");
  ASSERT_TRUE(WaitInfo(0, "Configuration applied"));
  // 7 + 8 + 7 = 22 bytes, CR LF included; the counter runs on during a pause because the worker
  // keeps reading.
  ASSERT_TRUE(guitest::tryUntil([&] { return State().NumBytesReceived.load() == 22u; }, 10000));
  // Lets queued updates reach the GUI; without this an empty view could just mean that they were
  // still waiting.
  guitest::settle();
  EXPECT_EQ(ViewText(), "");
  EXPECT_EQ(Info(4), "Received 22 Bytes");
  pWin->PauseButton()->click();
  EXPECT_EQ(pWin->PauseButton()->text(), "Pause");
  EXPECT_TRUE(WaitView([](const std::string& s) { return s.find("third") != std::string::npos; }));
  // 5 + 1 + 6 + 1 + 5 = 18 characters; the cut ignores what may follow, such as an empty last
  // line.
  EXPECT_EQ(ViewText().substr(0, 18), "first\nsecond\nthird");
}

TEST_F(SwoWindow, BeyondThePauseLimitTheViewIsClearedAndShowsTheNewestData) {
  /* The program's limits scaled down 64 times, as in the core's case. */
  const uint32_t kRead = SWOVIEW_READ_SIZE / 64, kMax = SWOVIEW_PAUSE_MAX / 64;
  SWOVIEW_TEST_SetPollLimits(kRead, kMax);
  const std::string sText = "abcdefghi\n";  /* 10 bytes; 16384 = 4 (mod 10): a read-size boundary is even */
  Board()["swo_feed"] = {Packets(0, "BEFORE\r\n")};
  Board()["swo_generator"] = {{"port", 7}, {"text", sText}, {"bytes_per_call", kRead}};
  Open(AutoArgs());
  State().PortMask.store(1u | (1u << 7));
  ASSERT_TRUE(WaitInfo(0, "Configuration applied"));
  ASSERT_TRUE(WaitView([](const std::string& s) { return s.find("BEFORE") != std::string::npos; }));
  pWin->PauseButton()->click();
  const uint64_t AtPause = State().NumBytesReceived.load();
  // Four reads beyond the limit, counted from the pause, make sure that the pause buffer has
  // overflowed before the resume.
  ASSERT_TRUE(guitest::tryUntil([&] { return State().NumBytesReceived.load() > AtPause + kMax + 4 * kRead; }, 15000));
  /* No port shown any more: the resume shows the held data alone. */
  pWin->PortBox(0)->click();
  pWin->PortBox(7)->click();
  ASSERT_EQ(State().PortMask.load(), 0u);
  pWin->PauseButton()->click();
  CustTextArea* pArea = pWin->TextView()->GetArea();
  std::string sFirst;
  // The line count alone proves nothing, since the generator may have filled the view before the
  // pause. Only a first line other than "BEFORE" shows that the old content was cleared.
  ASSERT_TRUE(guitest::tryUntil([&] {
    return pArea->GetLineCount() > 1000 && pArea->GetLineForTest(0, &sFirst, nullptr) && sFirst != "BEFORE";
  }, 10000)) << sFirst;
  ASSERT_LT(sFirst.size(), sText.size());
  // Recovers the stream position from the length of the cut-off first line: "efghi" has 5
  // characters, so 10 - 1 - 5 = 4, and the text from index 4 up to its line break is "efghi"
  // again. An empty line gives 9, a whole one 0.
  size_t Offset = (sText.size() - 1 - sFirst.size()) % sText.size();  /* where in the text the view starts */
  EXPECT_EQ(sFirst, sText.substr(Offset, sText.size() - 1 - Offset));
  EXPECT_EQ(Offset % 2, 0u) << "the view starts at no read-size boundary of the stream";
  EXPECT_LE(pArea->GetLineCount(), kMax / sText.size() + 1);  /* at most what the pause buffer holds */
}

TEST_F(SwoWindow, TheReceivedLabelAndTheHoveredActionsTip) {
  /* 1023 bytes, then 30 reads that deliver nothing (each 10 ms apart), then one byte. */
  std::vector<std::string> Feed = {Packets(0, std::string(1023, 'x'))};
  // Entry 0 keeps the 1023 bytes, 30 empty strings follow. Their idle waits hold the total at 1023
  // for about 300 ms, so that the first wait below can see it; the last byte makes 1024, shown as
  // 1 KB.
  Feed.resize(31);
  Feed.push_back(Packets(0, "y"));
  Board()["swo_feed"] = Feed;
  OpenRunning();
  EXPECT_TRUE(WaitInfo(4, "Received 1023 Bytes"));
  EXPECT_TRUE(WaitInfo(4, "Received 1 KB"));
  QAction* pConfigure = nullptr;
  for (QAction* p : pWin->findChildren<QAction*>()) {
    if (p->text() == "&Configure") pConfigure = p;
  }
  ASSERT_NE(pConfigure, nullptr);
  pConfigure->hover();
  EXPECT_TRUE(WaitInfo(0, "Open/Edit configuration"));
}

TEST_F(SwoWindow, ConfigureStopsClearsAndKeepsRecordingIntoTheOutputFile) {
  // The empty entries are idle passes that leave time to reconfigure before run2 is read; read
  // during the first run, it would be cleared from the view along with run1.
  Board()["swo_feed"] = {Packets(0, "run1\r\n"), "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                         Packets(0, "run2\r\n")};
  std::vector<std::string> Args = AutoArgs();
  Args.push_back("-OutputFile");
  Args.push_back(P("out.bin"));
  Open(Args);
  ASSERT_TRUE(WaitInfo(0, "Configuration applied"));
  ASSERT_TRUE(WaitView([](const std::string& s) { return s.find("run1") != std::string::npos; }));
  Sim.MarkTrace();
  /* The dialog of the new run: the speed box fills from a measurement; OK. */
  guitest::ModalAnswerer Ok([](QWidget* w) {
    ConfigDialog* pDlg = qobject_cast<ConfigDialog*>(w);
    pDlg->MeasureButton()->click();
    ASSERT_TRUE(guitest::tryUntil([pDlg] { return pDlg->NumMeasurements() >= 1; }, 10000));
    pDlg->OKButton()->click();
  }, guitest::ModalAnswerer::ByClass("ConfigDialog"));
  pWin->_OnActionConfigure();
  EXPECT_TRUE(Ok.answered());
  EXPECT_GE(Sim.CountTrace("{\"fn\":\"VEZOREVI_SWO_DisableTarget\""), 1u);
  EXPECT_EQ(State().aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS], 5000u);  /* the "-swofreq" speed stays */
  ASSERT_TRUE(WaitInfo(0, "Configuration applied"));
  EXPECT_TRUE(WaitView([](const std::string& s) { return s.find("run2") != std::string::npos; }));
  EXPECT_EQ(ViewText().find("run1"), std::string::npos);
  Close();
  // The window goes first: its close ends the worker, so no poll can still be writing when the
  // file is closed.
  SWOVIEW_CloseOutputFile();
  EXPECT_EQ(TestReadFile(P("out.bin")), "run1\r\nrun2\r\n");
}

TEST_F(SwoWindow, AProbeWithoutSWOFailsTheStart) {
  Sim.Config["probes"][0]["emu_caps"] = 0x1;  /* no SWO bit */
  Open(AutoArgs());
  EXPECT_TRUE(WaitInfo(0, "Failed to start SWO - Configuration discarded"));
  // The failed start job reports through the view; rfind at position 0 tests for the prefix alone.
  EXPECT_TRUE(WaitView([](const std::string& s) { return s.rfind("ERROR: ", 0) == 0; })) << ViewText();
  EXPECT_EQ(State().SWORunning.load(), 0);
}

TEST_F(SwoWindow, CloseWhileRunningDisablesSWOAndSavesTheSettings) {
  Board()["swo_generator"] = {{"port", 0}, {"text", "tick\r\n"}, {"bytes_per_call", 64}};
  OpenRunning();
  pWin->PortBox(2)->click();
  pWin->StayOnTopBox()->click();
  ASSERT_TRUE(guitest::tryUntil([&] { return State().NumBytesReceived.load() > 0; }, 10000));
  Sim.MarkTrace();
  // Closing runs the shut-down job, which saves the settings, stops SWO and closes the library, in
  // that order.
  Close();
  EXPECT_EQ(Sim.CountTrace("{\"fn\":\"VEZOREVI_SWO_DisableTarget\""), 1u);
  const size_t NumReads = Sim.CountTrace("{\"fn\":\"VEZOREVI_SWO_ReadStimulus\"");
  guitest::settle();
  EXPECT_EQ(Sim.CountTrace("{\"fn\":\"VEZOREVI_SWO_ReadStimulus\""), NumReads);  /* nothing reads after the close */
  SETTINGS_Exit();
  std::string s = TestReadFile(SettingsPath());
  EXPECT_NE(s.find("Device"), std::string::npos) << s;
  EXPECT_NE(s.find("SIM-CM4F"), std::string::npos) << s;
  EXPECT_NE(s.find("0x05"), std::string::npos) << s;  /* ITMMask: ports 0 and 2 */
  EXPECT_NE(s.find("StayOnTop"), std::string::npos) << s;
}

// Here the text comes from a firmware image that the simulated core executes, not from a prepared
// feed. Port 3 is enabled too, but only port 0's line is awaited.
TEST_F(SwoWindow, TheSWOFirmwareOnTheExecutingCoreIsShown) {
  Board()["core"] = "cortex-m";
  Board()["flash_image"] = "@target/swo_fw.bin";
  Open(AutoArgs());
  State().PortMask.store(1u | (1u << 3));
  ASSERT_TRUE(WaitInfo(0, "Configuration applied"));
  EXPECT_TRUE(WaitView([](const std::string& s) { return s.find("port0 line") != std::string::npos; }))
      << ViewText().substr(0, 200);
}

}  // namespace
