/*
 * The main window offscreen against the simulated library: choosing data
 * files, the address rule, erasing and its failures, long paths, and
 * closing while a job runs.
 */
#include <QGroupBox>
#include <QPushButton>

#include "LITEGUI_TestBench.h"
#include "SYS_MEM.h"

namespace {

/* Threads of this process named sName (/proc/self/task/<id>/comm). */
int _NumThreadsNamed(const std::string& sName) {
  int n = 0;
  for (const std::string& sTask : TestListFolder("/proc/self/task")) {
    // A thread can end between the listing and this read; the empty fallback text then counts as
    // no match.
    std::string s = TestReadFile("/proc/self/task/" + sTask + "/comm", "");
    // The kernel ends comm with a newline, hence the "\n" in the comparison. It also cuts names to
    // 15 characters, which "WorkerThread" with its 12 fits.
    n += s == sName + "\n" ? 1 : 0;
  }
  return n;
}

}  // namespace

// Gives each case two data files in the bench's temporary folder: a hex file that carries its own
// addresses and an 8-byte ".bin" file that has none and so needs the address field.
class LiteMainWindow : public LiteGuiTest {
protected:
  void SetUp() override {
    LiteGuiTest::SetUp();
    // The type 04 records set the upper 16 address bits: 0x0800 with offset 0x0000 gives
    // 0x08000000 to 0x08000003, and 0x0801 with offset 0x0010 gives 0x08010010 to 0x08010013. The
    // gap between them makes two ranges.
    sHex = Files.Write("two.hex", ":020000040800F2\n:04000000DEADBEEFC4\n:020000040801F1\n"
                                  ":0400100001020304E2\n:00000001FF\n");
    sBin = Files.Write("app.bin", std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8));
  }
  std::string sHex;
  std::string sBin;
};

TEST_F(LiteMainWindow, ChoosingAFileListsItAndShowsTheAddressForBinOnly) {
  Sim.Start();
  UseTwoBanks();
  MainWindow* p = OpenMain();
  EXPECT_EQ(p->windowTitle(), "Kovren Parvi Lite V9.64");
  EXPECT_EQ(p->GetStatusLabel()->text(), "Ready");
  EXPECT_FALSE(p->GetAddrGroup()->isVisible());
  SelectFile(p, sBin);
  EXPECT_TRUE(p->GetAddrGroup()->isVisible());
  EXPECT_TRUE(HasLine(p, "Selected file: " + sBin));
  EXPECT_TRUE(HasLine(p, "Data file contains 8 Bytes of data."));
  SelectFile(p, sHex);
  EXPECT_FALSE(p->GetAddrGroup()->isVisible());
  std::vector<std::string> v = LogLines(p);
  // Guards the end() - 3 below. Just the last three lines are compared because the log still holds
  // the lines of the first file.
  ASSERT_GE(v.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(v.end() - 3, v.end()),
            (std::vector<std::string>{"Data file contains 2 memory ranges:", "  #0: 0x08000000 - 0x08000003 (4 Bytes)",
                                      "  #1: 0x08010010 - 0x08010013 (4 Bytes)"}));
  // The lookup job of a non-".bin" name ran and kept its value.
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_EQ(p->GetDeviceValue48(), 0u);
  // An S2 record has a 24-bit address, here 0x010000. Its count of 8 covers 3 address bytes, 4
  // data bytes and the checksum, so the range has 4 bytes.
  std::string sS28 = Files.Write("app.s28", "S208010000112233444C\nS804000000FB\n");
  SelectFile(p, sS28);
  EXPECT_TRUE(HasLine(p, "  #0: 0x00010000 - 0x00010003 (4 Bytes)"));
  SelectFile(p, Files.Write("notes.txt", "x"));
  EXPECT_TRUE(HasLine(p, "ERROR: Unsupported file type (*.txt)"));
  // Cancelled, or the same file again: nothing.
  size_t n = LogLines(p).size();
  ChooseFile("");
  p->GetSelFileButton()->click();
  // The refused notes.txt still counts as the last chosen file, so choosing it again logs no
  // second error.
  ChooseFile(Files.Path("notes.txt"));
  p->GetSelFileButton()->click();
  // Queued events run first; otherwise a late log line would escape the size check.
  guitest::settle();
  EXPECT_EQ(LogLines(p).size(), n);
}

TEST_F(LiteMainWindow, ProgrammingNeedsAFileAndAWholeAddress) {
  Sim.Start();
  UseTwoBanks();
  MainWindow* p = OpenMain();
  // This click has to come before SelectFile, while no data file is set.
  p->GetProgButton()->click();
  guitest::settle();
  EXPECT_TRUE(HasLine(p, "ERROR: No data file selected."));
  SelectFile(p, sBin);
  // In turn: a letter O among the digits, an empty field, nine hex digits (0x123456789 needs 33
  // bits), and a trailing space after an otherwise valid number.
  for (const char* sAddr : {"0x80O0000", "", "0x123456789", "0x1000 "}) {
    SCOPED_TRACE(sAddr);
    p->GetAddrEdit()->setText(sAddr);
    // Limits the OpenEx count below to the calls made from here on.
    Sim.MarkTrace();
    size_t n = LogLines(p).size();
    p->GetProgButton()->click();
    // A wrongly posted job would have run by the time the barrier returns, so the zero count and
    // the single new line are conclusive.
    ASSERT_TRUE(guitest::workerBarrier());
    std::vector<std::string> v = LogLines(p);
    ASSERT_EQ(v.size(), n + 1);
    EXPECT_EQ(v.back(), "ERROR: Invalid programming address.");
    EXPECT_EQ(Sim.CountTrace("{\"fn\":\"VEZOREVI_OpenEx\""), 0u);  // no job
    EXPECT_FALSE(p->IsBusy());
  }
}

TEST_F(LiteMainWindow, EraseChipSelectsTheBanksThenErasesTheEnabledOnes) {
  Sim.Start();
  UseTwoBanks(0);
  // The case opens the library itself to put known bytes into both banks, and closes it again
  // before the window's job opens it.
  ASSERT_EQ(VEZOREVI_OpenEx(nullptr, nullptr), nullptr);
  auto pfWrite = (int (*)(uint32_t, uint32_t, const void*))PROBEDLL_GetFunc("SIMPROBE_WriteMem");
  auto pfRead = (int (*)(uint32_t, uint32_t, void*))PROBEDLL_GetFunc("SIMPROBE_ReadMem");
  ASSERT_TRUE(pfWrite != nullptr && pfRead != nullptr);
  uint8_t ac[4] = {1, 2, 3, 4};
  pfWrite(0x200, 4, ac);
  pfWrite(0x10000200, 4, ac);
  VEZOREVI_Close();
  MainWindow* p = OpenMain();
  Sim.MarkTrace();
  {
    // Holding the worker keeps the job from finishing before the busy text and the disabled
    // buttons are checked. The end of this block releases it.
    guitest::WorkerGate Gate;  // the job waits behind it
    ASSERT_TRUE(Gate.Posted());
    p->GetEraseButton()->click();
    EXPECT_EQ(p->GetStatusLabel()->text(), "Erasing...");
    EXPECT_FALSE(p->GetEraseButton()->isEnabled());
    EXPECT_FALSE(p->GetProgButton()->isEnabled());
    EXPECT_FALSE(p->GetSelFileButton()->isEnabled());
  }
  ASSERT_TRUE(WaitLine(p, "Done."));
  ASSERT_TRUE(WaitReady(p));
  EXPECT_TRUE(p->GetEraseButton()->isEnabled());
  // The whole log can be compared because a new window starts with an empty one. The disabled bank
  // is listed too, and its loader is still selected.
  EXPECT_EQ(LogLines(p), (std::vector<std::string>{"Connecting to Zelvo...",
                                                   "Bank selection: BankAddr=0x00000000 Enabled",
                                                   "Bank selection: BankAddr=0x10000000 Disabled",
                                                   "Loader selection: BankAddr=0x00000000 Loader=Default",
                                                   "Loader selection: BankAddr=0x10000000 Loader=Default",
                                                   "Connecting to target...", "Erasing...", "Done."}));
  EXPECT_EQ(Commands(), (std::vector<std::string>{"device = SIM-LITE2",
                                                   "DEVICE_SelectLoader BankAddr=0x00000000 Loader=Default",
                                                   "DEVICE_SelectLoader BankAddr=0x10000000 Loader=Default",
                                                   "SetEnableFlashbank 0x00000000=1",
                                                   "SetEnableFlashbank 0x10000000=0"}));
  ASSERT_EQ(VEZOREVI_OpenEx(nullptr, nullptr), nullptr);
  // ac still holds 1, 2, 3, 4 from the writes, so 0xFF can only come from this read; likewise the
  // 1 checked next can only come from the second read.
  pfRead(0x200, 4, ac);
  EXPECT_EQ(ac[0], 0xFF);
  pfRead(0x10000200, 4, ac);
  EXPECT_EQ(ac[0], 1);  // the disabled bank keeps its bytes
  VEZOREVI_Close();
}

TEST_F(LiteMainWindow, AConnectFaultIsLoggedAndTheWindowReturnsToReady) {
  // Faults belong in the configuration before Start, which runs the library on it.
  Sim.Config["library"]["faults"] = nlohmann::json::parse(R"([{"call": "Connect", "result": -1}])");
  Sim.Start();
  UseTwoBanks();
  MainWindow* p = OpenMain();
  p->GetEraseButton()->click();
  // "Done." ends the log after a failed job as well, so the error is the line before it.
  ASSERT_TRUE(WaitLine(p, "Done."));
  ASSERT_TRUE(WaitReady(p));
  std::vector<std::string> v = LogLines(p);
  ASSERT_GE(v.size(), 2u);
  EXPECT_EQ(v[v.size() - 2], "ERROR: Could not connect to target.");
}

TEST_F(LiteMainWindow, ALongPathOpensItsFile) {
  Sim.Start();
  UseTwoBanks();
  std::string sDir = Files.Dir();
  // Each round adds 41 characters, so a folder that starts below 250 ends between 250 and 290.
  // That leaves at least 5 characters for the file's base name.
  while (sDir.size() < 250) {
    sDir += "/" + std::string(40, 'd');
  }
  ASSERT_EQ(SYS_DIR_Create(sDir.c_str()), 0);
  // The 5 stands for the slash and ".bin": with a folder of 260 characters, 35 times 'f' gives 260
  // + 1 + 35 + 4 = 300.
  std::string sPath = sDir + "/" + std::string(300 - sDir.size() - 5, 'f') + ".bin";  // 260 would cut it
  ASSERT_EQ(sPath.size(), 300u);
  TestWriteFile(sPath, std::string(100, 'x'));
  MainWindow* p = OpenMain();
  SelectFile(p, sPath);
  EXPECT_TRUE(HasLine(p, "Data file contains 100 Bytes of data.")) << LogLines(p).back();
  EXPECT_EQ(p->GetDataFileEdit()->text().toStdString(), sPath);
}

TEST_F(LiteMainWindow, ClosingDuringAJobWaitsForIt) {
  // The delay keeps the erase running long enough for the close to fall into it.
  Sim.Config["library"]["faults"] = nlohmann::json::parse(R"([{"call": "EraseChip", "delay_ms": 2000}])");
  Sim.Start();
  UseTwoBanks();
  MainWindow* p = OpenMain();
  QPointer<MainWindow> Window(p);
  p->GetEraseButton()->click();
  // This line is logged before the delayed call returns, so the job is certainly under way when
  // close() is called.
  ASSERT_TRUE(WaitLine(p, "Erasing..."));
  EXPECT_EQ(_NumThreadsNamed("WorkerThread"), 1);
  EXPECT_FALSE(p->close());  // the job is running
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->GetStatusLabel()->text(), "A job is running; the window closes when it has finished.");
  // close() has returned without blocking until the job's end.
  EXPECT_FALSE(HasLine(p, "Done."));
  // Polling lets the GUI thread handle the completion, after which the window closes without a
  // second close().
  ASSERT_TRUE(guitest::tryUntil([&] { return !p->isVisible(); }, 10000));
  EXPECT_TRUE(HasLine(p, "Done."));
  EXPECT_TRUE(PROBEDLL_IsLoaded());
  // The thread's entry can outlast the window's closing for a moment, so it is polled for.
  EXPECT_TRUE(guitest::tryUntil([] { return _NumThreadsNamed("WorkerThread") == 0; }, 5000));
  // The worker has ended: nothing runs any more.
  LITE_JOB* pJob = LITE_AllocJob(LITE_JOB_GET_DEVICE_INFO, nullptr);
  EXPECT_EQ(LITE_PostJob(pJob), -1);
}

TEST_F(LiteMainWindow, ABinFileIsProgrammedAtTheTypedAddress) {
  Sim.Start();
  UseTwoBanks();
  MainWindow* p = OpenMain();
  SelectFile(p, sBin);
  p->GetAddrEdit()->setText("0x00010000");
  p->GetProgButton()->click();
  ASSERT_TRUE(WaitLine(p, "Done."));
  ASSERT_TRUE(WaitReady(p));
  std::vector<std::string> v = LogLines(p);
  // "Downloading..." directly before "Done." means that no error line came between them.
  EXPECT_EQ(v[v.size() - 2], "Downloading...");
  ASSERT_EQ(VEZOREVI_OpenEx(nullptr, nullptr), nullptr);
  auto pfRead = (int (*)(uint32_t, uint32_t, void*))PROBEDLL_GetFunc("SIMPROBE_ReadMem");
  ASSERT_NE(pfRead, nullptr);
  uint8_t ac[8] = {};
  // The read returns the number of bytes. Address 0x10000 is 64 KB into the 128 KB bank at 0, and
  // ac starts as zeros, so the compared bytes come from the flash.
  EXPECT_EQ(pfRead(0x10000, 8, ac), 8);
  EXPECT_EQ(std::string((const char*)ac, 8), std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8));
  VEZOREVI_Close();
}

TEST_F(LiteMainWindow, ClosingDuringADownloadWaitsForIt) {
  Sim.Config["library"]["faults"] = nlohmann::json::parse(R"([{"call": "DownloadFile", "delay_ms": 2000}])");
  Sim.Start();
  UseTwoBanks();
  MainWindow* p = OpenMain();
  SelectFile(p, sBin);
  p->GetProgButton()->click();
  // Waits until the download itself has begun; the delay then leaves time to close during it.
  ASSERT_TRUE(WaitLine(p, "Downloading..."));
  EXPECT_FALSE(p->close());
  EXPECT_EQ(p->GetStatusLabel()->text(), "A job is running; the window closes when it has finished.");
  EXPECT_FALSE(HasLine(p, "Done."));
  ASSERT_TRUE(guitest::tryUntil([&] { return !p->isVisible(); }, 10000));
  // The completion was logged before the window went, so the download was not cut off.
  EXPECT_TRUE(HasLine(p, "Done."));
  EXPECT_TRUE(guitest::tryUntil([] { return _NumThreadsNamed("WorkerThread") == 0; }, 5000));
}

TEST_F(LiteMainWindow, ClosingWhileIdleEndsAtOnce) {
  Sim.Start();
  UseTwoBanks();
  MainWindow* p = OpenMain();
  // With no job running, close() is accepted at once and returns true, unlike in the two cases
  // that close during a job.
  EXPECT_TRUE(p->close());
  EXPECT_FALSE(p->isVisible());
  LITE_JOB* pJob = LITE_AllocJob(LITE_JOB_GET_DEVICE_INFO, nullptr);
  // The refusal comes without any waiting: the worker was already stopped when close() returned.
  EXPECT_EQ(LITE_PostJob(pJob), -1);
}
