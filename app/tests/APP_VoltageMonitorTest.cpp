/* The target voltage monitor against the simulated board's supply (the
 * library's back door SIMPROBE_SetVTref): a voltage outside the window
 * makes the worker log the warning and disconnect, a voltage inside or on
 * a limit leaves the target alone, a failed status read is skipped, one
 * request at a time, and stopping ends the thread before it returns. The
 * worker runs a table of the test's with the disconnect row at its place. */
#include <atomic>
#include <thread>

#include "APP_DlgJobsTestSupport.h"
#include "APP_JOBS.h"
#include "APP_VOLTAGE.h"

namespace {

std::atomic<int>      g_Disconnects{0};
std::atomic<uint32_t> g_WorkerThread{0};
SYS_HANDLE            g_hRelease = nullptr;

/* The disconnect row: the warning of the monitor's request, then the disconnect. */
void _OnDisconnect(WORKER_JOB* pJob) {
  g_WorkerThread = SYS_GetCurrentThreadId();
  APP_ReportVoltageDisconnect(pJob);
  TARGET_Disconnect();
  ++g_Disconnects;
}

void _Blocker(WORKER_JOB* pJob) {
  (void)pJob;
  SYS_EVENT_Wait(g_hRelease, 10000);
}

/* A job behind all others: once it ran, the worker is done with them. */
std::atomic<int> g_Markers{0};
void _Marker(WORKER_JOB* pJob) {
  (void)pJob;
  ++g_Markers;
}

const char kWarning[] = "WARNING: Supply voltage too low or too high, disconnecting target! VTarget = ";

/* Kernel thread ids of this process whose name begins like the monitor's. */
std::vector<std::string> MonitorThreads() { return TestThreadsNamed("Target voltage"); }

class VoltageMonitor : public DlgJobsTest {
protected:
  void SetUp() override {
    DlgJobsTest::SetUp();
    g_Disconnects = 0;
    static WORKER_JOB_DESC s_aTable[APP_NUM_JOBS];
    std::memset(s_aTable, 0, sizeof(s_aTable));
    s_aTable[APP_JOB_DISCONNECT] = {_OnDisconnect, "Disconnect from target"};
    s_aTable[APP_JOB_UPDATE_MENU_BAR] = {_Blocker, "test: hold the worker"};
    s_aTable[APP_JOB_CLOSE_PROJECT] = {_Marker, "test: behind the others"};
    ASSERT_EQ(WORKER_SetJobTable(s_aTable, APP_NUM_JOBS), 0);
  }
  void TearDown() override {
    EXPECT_EQ(APP_StopVoltageMonitor(), 0);
    DlgJobsTest::TearDown();
  }
  void SetVTref(uint32_t mV) {
    auto pf = reinterpret_cast<int (*)(uint32_t)>(PROBEDLL_GetFunc("SIMPROBE_SetVTref"));
    ASSERT_NE(pf, nullptr);
    ASSERT_EQ(pf(mV), 0);
  }
  void Window(uint8_t On, uint32_t Min, uint32_t Max) {
    Production([&](PROJ_PRODUCTION& p) {
      p.MonitorVTref = On;
      p.MonitorVTrefMin = Min;
      p.MonitorVTrefMax = Max;
    });
  }
  /* Status reads of the monitor's thread since the trace mark. */
  size_t MonitorReads() const {
    size_t n = 0;
    std::string sMe = "\"thread\":" + std::to_string(SYS_GetCurrentThreadId()) + "}";
    for (const std::string& s : pSim->Trace()) {
      n += s.find("\"fn\":\"VEZOREVI_GetHWStatus\"") != std::string::npos && s.find(sMe) == std::string::npos;
    }
    return n;
  }
  bool WaitReads(size_t n) const {
    for (int i = 0; i < 1000 && MonitorReads() < n; ++i) {
      SYS_Sleep(10);
    }
    return MonitorReads() >= n;
  }
  bool WaitDisconnects(int n) const {
    for (int i = 0; i < 1000 && g_Disconnects < n; ++i) {
      SYS_Sleep(10);
    }
    return g_Disconnects >= n;
  }
  int Warnings() const {
    int n = 0;
    for (const std::string& s : Gui.LogLines()) {
      n += s.find(kWarning) != std::string::npos ? 1 : 0;
    }
    return n;
  }
};

TEST_F(VoltageMonitor, LowSupplyDisconnectsThroughTheWorker) {
  Open();
  Window(0, 3000, 3600);  /* off: 1000..5500 mV */
  ASSERT_EQ(TARGET_Connect(), 0);
  Sim().MarkTrace();
  SetVTref(800);
  ASSERT_TRUE(WaitDisconnects(1));
  EXPECT_TRUE(Logged(std::string(kWarning) + "0.800V")) << Gui.LogText();
  EXPECT_TRUE(Logged("Disconnected"));
  EXPECT_EQ(TARGET_IsConnected(), 0);
  EXPECT_EQ(VEZOREVI_IsOpen(), 0);
  int Close = TraceIndex("\"fn\":\"VEZOREVI_Close\"");
  ASSERT_GE(Close, 0);
  EXPECT_NE(pSim->Trace()[(size_t)Close].find("\"thread\":" + std::to_string(g_WorkerThread)), std::string::npos)
      << "closed on another thread than the worker";
  EXPECT_EQ(APP_IsVoltageDisconnectPending(), 0);
  EXPECT_TRUE(ErrorBoxes().empty());
}

/* MonitorVTref 3000..3600 mV: a voltage on a limit is inside. */
TEST_F(VoltageMonitor, WindowOfTheProductionSettings) {
  Open();
  Window(1, 3000, 3600);
  struct CASE {
    uint32_t mV;
    bool     Disconnects;
    const char* sShown;
  } const aCase[] = {{3300, false, ""}, {3000, false, ""}, {3600, false, ""}, {3700, true, "3.700V"},
                     {2999, true, "2.999V"}};
  int n = 0;
  for (const CASE& c : aCase) {
    if (&c != aCase) {  /* the board is built by the first connect, at its configured 3.3 V */
      SetVTref(3300);
    }
    ASSERT_EQ(TARGET_Connect(), 0) << c.mV;
    Sim().MarkTrace();
    Gui.ClearLog();
    SetVTref(c.mV);
    if (c.Disconnects) {
      ASSERT_TRUE(WaitDisconnects(++n)) << c.mV;
      EXPECT_TRUE(Logged(std::string(kWarning) + c.sShown)) << c.mV;
      EXPECT_EQ(TARGET_IsConnected(), 0) << c.mV;
    } else {
      ASSERT_TRUE(WaitReads(3)) << c.mV;  /* three samples at that voltage */
      EXPECT_EQ(TARGET_IsConnected(), 1) << c.mV;
      EXPECT_EQ(Warnings(), 0) << c.mV;
      TARGET_Disconnect();
    }
  }
  EXPECT_EQ(MonitorThreads().size(), 1u);  /* every connect found the one monitor running */
}

TEST_F(VoltageMonitor, FailedStatusReadIsSkipped) {
  Sim().Config["library"]["faults"] = {{{"call", "GetHWStatus"}, {"result", -1}}};
  Open();
  ASSERT_EQ(TARGET_Connect(), 0);
  Sim().MarkTrace();
  SetVTref(800);  /* would disconnect if a reading were taken */
  ASSERT_TRUE(WaitReads(3));
  EXPECT_EQ(TARGET_IsConnected(), 1);
  EXPECT_EQ(Warnings(), 0);
  EXPECT_EQ(g_Disconnects, 0);
}

TEST_F(VoltageMonitor, OneRequestWhileTheWorkerIsBusy) {
  Open();
  ASSERT_EQ(TARGET_Connect(), 0);
  g_hRelease = SYS_EVENT_Create(1, 0);
  ASSERT_EQ(APP_SubmitJob(APP_JOB_UPDATE_MENU_BAR, nullptr, nullptr, 0, APP_JOB_TAGS("Test")), WORKER_POST_OK);
  SetVTref(6000);
  for (int i = 0; i < 1000 && !APP_IsVoltageDisconnectPending(); ++i) {
    SYS_Sleep(10);
  }
  ASSERT_EQ(APP_IsVoltageDisconnectPending(), 1);
  Sim().MarkTrace();
  SYS_Sleep(3 * APP_VTREF_PERIOD_MS);  /* chances for a second request */
  EXPECT_EQ(MonitorReads(), 0u);        /* no reading while the request waits */
  SYS_EVENT_Set(g_hRelease);
  ASSERT_TRUE(WaitDisconnects(1));
  EXPECT_EQ(Warnings(), 1);
  EXPECT_TRUE(Logged(std::string(kWarning) + "6.000V"));
  SYS_CloseHandle(g_hRelease);
}

/* A request that waits for a slot of a full ring gives up when the monitor
 * is told to stop: the exit job that stops it holds the worker, which frees
 * no slot meanwhile, so stopping must not wait for the post. */
TEST_F(VoltageMonitor, StopWhileTheRequestWaitsForASlot) {
  Open();
  ASSERT_EQ(TARGET_Connect(), 0);
  g_hRelease = SYS_EVENT_Create(1, 0);
  ASSERT_EQ(APP_SubmitJob(APP_JOB_UPDATE_MENU_BAR, nullptr, nullptr, 0, APP_JOB_TAGS("Test")), WORKER_POST_OK);
  for (int i = 1; i < WORKER_NUM_SLOTS; ++i) {  /* a ring without a free slot */
    ASSERT_EQ(APP_SubmitJob(APP_JOB_CHECK_FILE_MODIFICATIONS, nullptr, nullptr, 0, APP_JOB_TAGS("Test")),
              WORKER_POST_OK);
  }
  SetVTref(6000);
  for (int i = 0; i < 1000 && !APP_IsVoltageDisconnectPending(); ++i) {
    SYS_Sleep(10);
  }
  ASSERT_EQ(APP_IsVoltageDisconnectPending(), 1);
  SYS_Sleep(50);  /* the poster polls its abort callback meanwhile */
  static std::atomic<bool> Stopped;  /* outlive a stopper left hanging */
  static std::atomic<int>  Result;
  Stopped = false;
  Result = -99;
  std::thread Stopper([] {
    Result = APP_StopVoltageMonitor();
    Stopped = true;
  });
  for (int i = 0; i < 300 && !Stopped; ++i) {
    SYS_Sleep(10);
  }
  bool Ended = Stopped;
  SYS_EVENT_Set(g_hRelease);  /* the worker drains the ring; a stuck request would be posted now */
  if (Ended) {
    Stopper.join();
  } else {
    Stopper.detach();
  }
  ASSERT_TRUE(Ended) << "stopping waited for the request's slot";
  EXPECT_EQ(Result, 0);
  EXPECT_EQ(APP_IsVoltageDisconnectPending(), 0);  /* the request was given up and freed */
  for (int i = 0; i < 1000 && !MonitorThreads().empty(); ++i) {  /* the kernel thread goes a little later */
    SYS_Sleep(1);
  }
  EXPECT_TRUE(MonitorThreads().empty());
  g_Markers = 0;
  ASSERT_EQ(APP_SubmitJob(APP_JOB_CLOSE_PROJECT, nullptr, nullptr, 0, APP_JOB_TAGS("Test")), WORKER_POST_OK);
  for (int i = 0; i < 1000 && g_Markers == 0; ++i) {
    SYS_Sleep(10);
  }
  ASSERT_EQ(g_Markers, 1);
  EXPECT_EQ(g_Disconnects, 0);
  EXPECT_EQ(Warnings(), 0);
  SYS_CloseHandle(g_hRelease);
}

/* Stopping returns once the thread is done: nothing samples afterwards; a
 * later connect starts it again. */
TEST_F(VoltageMonitor, StopEndsTheThread) {
  EXPECT_EQ(APP_StopVoltageMonitor(), 0);  /* not running */
  Open();
  ASSERT_EQ(TARGET_Connect(), 0);
  APP_StartVoltageMonitor();  /* running already: nothing */
  ASSERT_EQ(MonitorThreads().size(), 1u);
  EXPECT_EQ(APP_StopVoltageMonitor(), 0);
  Sim().MarkTrace();
  SetVTref(800);
  SYS_Sleep(2 * APP_VTREF_PERIOD_MS);  /* two periods in which a running monitor would have read */
  EXPECT_EQ(MonitorReads(), 0u);
  EXPECT_EQ(TARGET_IsConnected(), 1);
  EXPECT_EQ(Warnings(), 0);
  for (int i = 0; i < 1000 && !MonitorThreads().empty(); ++i) {
    SYS_Sleep(1);
  }
  EXPECT_TRUE(MonitorThreads().empty());
  TARGET_Disconnect();
  SetVTref(3300);
  ASSERT_EQ(TARGET_Connect(), 0);
  EXPECT_EQ(MonitorThreads().size(), 1u);
}

TEST(VoltageLimits, DefaultWindowWithoutMonitoring) {
  std::unique_ptr<PROJ_PRODUCTION> p(new PROJ_PRODUCTION);
  std::memset(p.get(), 0, sizeof(*p));
  struct CASE {
    uint8_t  On;
    uint32_t Min, Max, WantMin, WantMax;
  } const aCase[] = {{1, 3000, 3600, 3000, 3600}, {0, 3000, 3600, 1000, 5500}, {1, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu}};
  for (const CASE& c : aCase) {
    p->MonitorVTref = c.On;
    p->MonitorVTrefMin = c.Min;
    p->MonitorVTrefMax = c.Max;
    APP_SetVoltageLimits(p.get());
    uint32_t Min = 1, Max = 1;
    APP_GetVoltageLimits(&Min, &Max);
    EXPECT_EQ(Min, c.WantMin);
    EXPECT_EQ(Max, c.WantMax);
  }
  APP_SetVoltageLimits(nullptr);  /* nothing changes */
  uint32_t Min = 1, Max = 1;
  APP_GetVoltageLimits(&Min, &Max);
  EXPECT_EQ(Max, 0xFFFFFFFFu);
}

}  // namespace
