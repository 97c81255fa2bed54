/* The jobs on the real worker against the simulated library, reporting
 * into the recording window: the connect sequence per interface and speed
 * mode, the error texts, a lost target, and the memory callbacks. */
#include "MEMV_TestSupport.h"

namespace {

typedef int SETCONNECTED_FUNC(int);
// Takes address, byte count and buffer, and returns the number of bytes transferred.
typedef int BACKDOOR_RW(uint32_t, uint32_t, void*);

// Pulls or plugs the simulated target directly, without a job, so the code under test has to find
// out for itself. A failed ASSERT leaves only this helper; the calling test runs on.
void _SetTargetConnected(int On) {
  auto pf = (void (*)(int))PROBEDLL_GetFunc("SIMPROBE_SetTargetConnected");
  ASSERT_NE(pf, nullptr);
  pf(On);
}

// Starts from the current settings, so device, interface and speed stay as they are and only the
// choice of the probe changes.
MEMV_SETTINGS _UsbSerial(uint32_t SerialNo) {
  MEMV_SETTINGS s;
  MEMV_GetSettings(&s);
  s.ConnectMode = MEMV_CONNECT_USB;
  s.USBSelectType = MEMV_SELECT_SN;
  s.USBSerialNo = SerialNo;
  return s;
}

}  // namespace

class DunmoJobs : public DunmoTest {
protected:
  /* Connects with the settings through a save (which reconnects). */
  void ConnectWith(const MEMV_SETTINGS& s) {
    // Reconnects only if the settings differ from the stored ones, so callers must change at least
    // one value. The first barrier waits for the connect job; what that job posts lands behind
    // this barrier and needs the second.
    MEMV_SaveSettings(&s);
    ASSERT_TRUE(Barrier());
    ASSERT_TRUE(Barrier());  /* and the status job the connect posted */
  }
};

TEST_F(DunmoJobs, ConnectConfiguresInterfaceAndSpeed) {
  Sim.Start();
  UseWindow();
  MEMV_SETTINGS Base;
  // Base is not read again; the load is there to set the current settings, which _UsbSerial
  // copies.
  MEMV_LoadSettings(&Base);
  struct CASE {
    const char*              sName;
    int32_t                  TargetIF, UseMaxSpeed, UseAdaptive, Speed, Multiple, DRPre, IRPre;
    std::vector<std::string> vCalls;
    const char*              sSpeedText;
  };
  // ConfigJTAG takes IRPre first: IRPre 12 and DRPre 3 give (12,3). With Multiple at 0 the same
  // values must be ignored, giving (0,0). The adaptive case sets the fixed speed first and then
  // 65535. A null speed text means the text is not checked, as with the automatic speed.
  const CASE aCase[] = {
      {"SWD automatic", 1, 1, 0, 4000, 0, 0, 0,
       {"EMU_SelectByUSBSN(123456)", "OpenEx(null,null)", "cmd:Device = SIM-CM4F", "SetEndian(0)", "TIF_Select(1)",
        "SetMaxSpeed()", "Connect()"},
       nullptr},
      {"SWD fixed", 1, 0, 0, 4000, 0, 0, 0,
       {"EMU_SelectByUSBSN(123456)", "OpenEx(null,null)", "TIF_Select(1)", "SetSpeed(4000)", "Connect()"},
       "Speed: 4000 kHz"},
      {"JTAG adaptive, position 3", 0, 0, 1, 2000, 1, 3, 12,
       {"TIF_Select(0)", "ConfigJTAG(12,3)", "SetSpeed(2000)", "SetSpeed(65535)", "Connect()"}, "Adaptive clocking"},
      {"JTAG single device", 0, 0, 0, 1000, 0, 3, 12, {"TIF_Select(0)", "ConfigJTAG(0,0)", "SetSpeed(1000)", "Connect()"},
       "Speed: 1000 kHz"},
  };
  for (const CASE& c : aCase) {
    MEMV_SETTINGS s = _UsbSerial(123456);
    s.TargetIF = c.TargetIF;
    s.UseMaxSpeed = c.UseMaxSpeed;
    s.UseAdaptive = c.UseAdaptive;
    s.Speed = c.Speed;
    s.MultipleTargets = c.Multiple;
    s.DRPre = c.DRPre;
    s.IRPre = c.IRPre;
    // Without a new mark, calls of an earlier case could satisfy InOrder for this one.
    Sim.MarkTrace();
    ConnectWith(s);
    EXPECT_TRUE(InOrder(Calls(), c.vCalls)) << c.sName;
    EXPECT_GT(MEMV_IsConnected(), 0) << c.sName;
    EXPECT_EQ(Info(MEMV_INFO_CONNECTION), "Connected") << c.sName;
    EXPECT_EQ(Info(MEMV_INFO_CORE_ID), "ARM core id: 0x4BA00477") << c.sName;
    if (c.sSpeedText != nullptr) {
      EXPECT_EQ(Info(MEMV_INFO_SPEED), c.sSpeedText) << c.sName;
    }
    // Still 1 after the fourth connect: it acts as a flag, not as a count.
    EXPECT_EQ(W.MemWindowRequested, 1) << c.sName;
    // The streamed operands are evaluated only when the check fails, so front() is not reached
    // with an empty list.
    EXPECT_TRUE(Errors().empty()) << c.sName << ": " << Errors().front();
  }
  /* connect while connected: nothing happens */
  Sim.MarkTrace();
  MEMV_PostConnect();
  ASSERT_TRUE(Barrier());
  // The parenthesis belongs to the prefix: it keeps out functions whose names merely begin the
  // same way.
  EXPECT_EQ(CountCalls("Connect("), 0u);
  EXPECT_EQ(CountCalls("OpenEx("), 0u);
  /* disconnect: the probe is closed, the texts say so */
  MEMV_PostDisconnect();
  ASSERT_TRUE(Barrier());
  EXPECT_EQ(CountCalls("Close("), 1u);
  EXPECT_EQ(MEMV_IsConnected(), 0);
  EXPECT_EQ(Info(MEMV_INFO_CONNECTION), "Not connected");
  EXPECT_EQ(Info(MEMV_INFO_CORE_ID), "");
}

TEST_F(DunmoJobs, FailuresAreReportedAndTheJobGoesOn) {
  struct CASE {
    const char*              sName;
    const char*              sProbePatch;  /* merged into the probe's entry */
    const char*              sFaults;      /* library.faults, or null */
    uint32_t                 SerialNo;
    uint32_t                 SelectType;
    const char*              sNickname;
    std::vector<std::string> vErrors;      /* prefixes, in order */
  };
  // A probe that cannot be selected gives two texts, the reason and then the general failure; a
  // busy probe or a refusing target gives one. An empty list means that the connect must succeed.
  const CASE aCase[] = {
      {"unknown serial number", nullptr, nullptr, 777777, 1, "",
       {"No emulator with given S/N connected!", "Could not connect to Zelvo:\n"}},
      {"unknown nickname", nullptr, nullptr, 0, 2, "Nobody",
       {"No emulator with given nickname connected!", "Could not connect to Zelvo:\n"}},
      {"probe busy", R"({"open_error": "busy"})", nullptr, 123456, 1, "", {"Could not connect to Zelvo:\nbusy"}},
      {"target refuses", nullptr, R"([{"call": "Connect", "result": -1}])", 123456, 1, "",
       {"Could not connect to target for unknown reason"}},
      {"by nickname", nullptr, nullptr, 0, 2, "Lab1", {}},
  };
  bool Started = false;
  for (const CASE& c : aCase) {
    // Sim.Config lives across the cases, so the patch and the faults of the case before are taken
    // out first. Otherwise "target refuses" would still meet the busy probe.
    Sim.Config["probes"][0].erase("open_error");
    if (c.sProbePatch != nullptr) {
      Sim.Config["probes"][0].merge_patch(nlohmann::json::parse(c.sProbePatch));
    }
    Sim.Config["library"] = nlohmann::json::object();
    if (c.sFaults != nullptr) {
      Sim.Config["library"]["faults"] = nlohmann::json::parse(c.sFaults);
    }
    // Closed before Start() so that the next open works with the changed configuration. The worker
    // is idle here, as ConnectWith ended on a barrier.
    MEMV_CloseProbe();
    Sim.Start();
    // The worker is process-wide and is started once, after the first Sim.Start().
    if (!Started) {
      UseWindow();
      Started = true;
    }
    // The recorded errors pile up over the cases; the texts of this case begin at this index.
    size_t NumBefore = Errors().size();
    MEMV_SETTINGS s = _UsbSerial(c.SerialNo);
    s.USBSelectType = c.SelectType;
    strcpy(s.acNickname, c.sNickname);
    // The five cases get 1000, 1002, 1004, 1005 and 1006, because each case but the last adds one
    // or two errors.
    s.Speed = (int32_t)(1000 + NumBefore);  /* always a change: every case reconnects */
    ConnectWith(s);
    std::vector<std::string> v = Errors();
    ASSERT_EQ(v.size() - NumBefore, c.vErrors.size()) << c.sName;
    for (size_t i = 0; i < c.vErrors.size(); i++) {
      // Compares only the length of the expected text, so the library's own wording may follow it.
      EXPECT_EQ(v[NumBefore + i].compare(0, strlen(c.vErrors[i].c_str()), c.vErrors[i]), 0)
          << c.sName << ": " << v[NumBefore + i];
    }
    if (c.SerialNo == 777777) {
      EXPECT_NE(v.back().find("777777"), std::string::npos) << v.back();  /* the library's text names it */
    }
    // Nothing here resets the flag, so the one case that connects has to stay last.
    EXPECT_EQ(W.MemWindowRequested, c.vErrors.empty() ? 1 : 0) << c.sName;
  }
}

/* The cable is pulled while connected: the check notices, warns and
 * disconnects; the memory window stays requested. */
TEST_F(DunmoJobs, LostTargetIsNoticedByTheCheck) {
  Sim.Start();
  UseWindow();
  MEMV_SETTINGS s;
  MEMV_LoadSettings(&s);
  MEMV_SaveSettings(&(s = _UsbSerial(123456)));
  ASSERT_TRUE(Barrier());
  // Brings W.Connected to 1 first; the check after the pull can then see a change from connected
  // to lost.
  MEMV_PostCheckConnection(MEMV_OnConnectionChecked);
  ASSERT_TRUE(Barrier());
  ASSERT_EQ(W.Connected, 1);
  _SetTargetConnected(0);
  uint8_t abData[16];
  uint8_t abStatus[16];
  // The read itself fails with -1, and that result posts the connection check. No check is posted
  // by the test at this point.
  EXPECT_EQ(MEMV_ReadMem(0x20000000, 16, 0, "", abData, abStatus), -1);
  ASSERT_TRUE(Barrier());
  ASSERT_TRUE(Barrier());  /* the status and disconnect jobs the check posted */
  EXPECT_EQ(W.Connected, 0);
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0], "Target disconnected.");
  EXPECT_EQ(W.MemWindowRequested, 1);
  // abStatus was not initialised, so the failed read must have set all 16 bytes itself.
  for (uint8_t b : abStatus) {
    EXPECT_EQ(b, MEMV_STATUS_NOT_READ);
  }
  /* plugged in again: the next connect goes through and asks for a refresh */
  _SetTargetConnected(1);
  int Refreshes = Signals(MEMV_SIGNAL_UPDATE_MEM_WINDOW);
  Sim.MarkTrace();
  MEMV_PostConnect();
  ASSERT_TRUE(Barrier());
  EXPECT_EQ(CountCalls("Connect("), 1u);
  EXPECT_GT(MEMV_IsConnected(), 0);
  EXPECT_EQ(Signals(MEMV_SIGNAL_UPDATE_MEM_WINDOW), Refreshes + 1);
}

/* Status bytes per library answer; a count above the request stays
 * within the buffers (heap blocks of exactly 16 bytes for ASan). */
TEST_F(DunmoJobs, ReadMarksWhatTheLibraryRead) {
  struct CASE {
    const char* sName;
    const char* sFault;  /* ReadMemEx's fault result, or null */
    uint32_t    Addr;
    int         Result;
    // How many status bytes must be marked as read. It differs from Result when the library claims
    // too much: for a count of 20 the call returns 20, but only the 16 requested bytes are marked.
    int         NumRead;
    bool        Check;   /* a connection check was posted */
  };
  const CASE aCase[] = {
      {"whole", nullptr, 0x20000000, 16, 16, false},
      {"region end", nullptr, 0x20010000 - 8, 8, 8, false},
      {"count above the request", "20", 0x20000000, 20, 16, false},
      {"short count", "10", 0x20000000, 10, 10, false},
      {"connection lost", "-1", 0x20000000, -1, 0, true},
      {"other failure", "-3", 0x20000000, -3, 0, false},
  };
  bool Started = false;
  for (const CASE& c : aCase) {
    Sim.Config["library"] = nlohmann::json::object();
    if (c.sFault != nullptr) {
      Sim.Config["library"]["faults"] = {{{"call", "ReadMemEx"}, {"result", atoi(c.sFault)}}};
    }
    MEMV_CloseProbe();
    Sim.Start();
    if (!Started) {
      UseWindow();
      Started = true;
    }
    // Opened and connected directly instead of through a job, so that no connect job touches the
    // window's state.
    ASSERT_EQ(MEMV_OpenProbe(), 0);
    ASSERT_EQ(VEZOREVI_Connect(), 0);
    // The fault hits ReadMemEx only, so a check still finds the target connected and sets this to
    // 1. If no check was posted it stays 0, which is how the test tells the two apart.
    W.Connected = 0;  /* a check finds the change */
    std::vector<uint8_t> vData(16), vStatus(16, 0x77);
    EXPECT_EQ(MEMV_ReadMem(c.Addr, 16, 0, "", vData.data(), vStatus.data()), c.Result) << c.sName;
    for (int i = 0; i < 16; i++) {
      EXPECT_EQ(vStatus[i], i < c.NumRead ? MEMV_STATUS_READ : MEMV_STATUS_NOT_READ) << c.sName << " byte " << i;
    }
    // A check that was posted has run once the barrier returns; without it the flag might be read
    // too early.
    ASSERT_TRUE(Barrier());
    EXPECT_EQ(W.Connected, c.Check ? 1 : 0) << c.sName;
  }
}

TEST_F(DunmoJobs, WriteGoesToTargetMemory) {
  Sim.Start();
  UseWindow();
  ASSERT_EQ(MEMV_OpenProbe(), 0);
  ASSERT_EQ(VEZOREVI_Connect(), 0);
  const uint8_t abData[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  Sim.MarkTrace();
  EXPECT_EQ(MEMV_WriteMem(0x20000104, 4, 0, "", abData), 4);
  auto pfRead = (BACKDOOR_RW*)PROBEDLL_GetFunc("SIMPROBE_ReadMem");
  ASSERT_NE(pfRead, nullptr);
  uint8_t abBack[8] = {};
  // Reads from 4 bytes before the write: abBack[4] to abBack[7] hold the written data, and
  // abBack[3] shows that the byte in front was left alone.
  ASSERT_EQ(pfRead(0x20000100, 8, abBack), 8);
  EXPECT_EQ(abBack[3], 0x00);
  EXPECT_EQ(memcmp(abBack + 4, abData, 4), 0);
  // The trace prints addresses in decimal: 536871172 is 0x20000104.
  EXPECT_EQ(CountCalls("WriteMemEx(536871172,4"), 1u);
  EXPECT_LT(MEMV_WriteMem(0x60000000, 4, 0, "", abData), 0);  /* nothing there */
}

/* A closing window takes no more requests: texts are dropped. */
TEST_F(DunmoJobs, ClosingWindowDropsRequests) {
  UseWindow();
  // Accepted, as the window is still open. _Record takes the text out of the queue at once.
  MEMV_ShowErrorRequest(&W, "first");
  MEMV_SetClosing(&W);
  MEMV_ShowErrorRequest(&W, "second");
  MEMV_ShowWarningRequest(&W, "third");
  MEMV_SetInfoText(&W, "x", 1);
  MEMV_RequestMemWindowOpen(&W);
  EXPECT_EQ(Errors(), std::vector<std::string>{"first"});
  EXPECT_TRUE(Warnings().empty());
  // "first" was already taken and "second" was never queued.
  EXPECT_EQ(W.Errors.Count, 0u);
  EXPECT_EQ(Info(MEMV_INFO_CONNECTION), "Not connected");
  EXPECT_EQ(W.MemWindowRequested, 0);
  // Names no window, but W is the main window since UseWindow(), so this text is dropped too.
  MEMV_ReportError("dropped");
  EXPECT_EQ(Errors().size(), 1u);
}

/* Texts wait for their boxes in order: a second error before the first
 * box is up does not overwrite the first; a full queue drops the newest. */
TEST(DunmoWindow, MessagesWaitInOrder) {
  MEMV_WINDOW w;
  // The signal function does nothing, so the texts stay queued until the test takes them, unlike
  // with the fixture's recorder.
  ASSERT_EQ(MEMV_InitWindow(&w, [](MEMV_WINDOW*, int) {}, nullptr), 0);
  MEMV_ShowErrorRequest(&w, "No emulator with given S/N connected!");
  MEMV_ShowErrorRequest(&w, "Could not connect to Zelvo:\nbusy");
  MEMV_ShowWarningRequest(&w, "Target disconnected.");
  char ac[MEMV_MSG_SIZE];
  ASSERT_EQ(MEMV_TakeMessage(&w, MEMV_SIGNAL_SHOW_ERROR, ac, sizeof(ac)), 1);
  EXPECT_STREQ(ac, "No emulator with given S/N connected!");
  ASSERT_EQ(MEMV_TakeMessage(&w, MEMV_SIGNAL_SHOW_ERROR, ac, sizeof(ac)), 1);
  EXPECT_STREQ(ac, "Could not connect to Zelvo:\nbusy");
  // An empty queue gives 0. The warning is still waiting at this point, since errors and warnings
  // are taken separately.
  EXPECT_EQ(MEMV_TakeMessage(&w, MEMV_SIGNAL_SHOW_ERROR, ac, sizeof(ac)), 0);
  ASSERT_EQ(MEMV_TakeMessage(&w, MEMV_SIGNAL_SHOW_WARNING, ac, sizeof(ac)), 1);
  EXPECT_STREQ(ac, "Target disconnected.");
  // Both queues are empty here. Of the numbers 0 to MEMV_MSG_QUEUE_SIZE + 2, the last three find
  // no room, so exactly 0 to MEMV_MSG_QUEUE_SIZE - 1 come back.
  for (int i = 0; i < MEMV_MSG_QUEUE_SIZE + 3; i++) {
    MEMV_ShowErrorRequest(&w, std::to_string(i).c_str());
  }
  for (int i = 0; i < MEMV_MSG_QUEUE_SIZE; i++) {
    ASSERT_EQ(MEMV_TakeMessage(&w, MEMV_SIGNAL_SHOW_ERROR, ac, sizeof(ac)), 1);
    EXPECT_EQ(std::string(ac), std::to_string(i));
  }
  EXPECT_EQ(MEMV_TakeMessage(&w, MEMV_SIGNAL_SHOW_ERROR, ac, sizeof(ac)), 0);
  MEMV_ExitWindow(&w);
}
