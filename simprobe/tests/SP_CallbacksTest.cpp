/* Output handlers run synchronously: inside the call that caused them, on
 * the calling thread; a removed handler is not called. */
#include <gtest/gtest.h>

#include <string>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "SP_TestLib.h"

namespace {

struct Seen {
  std::thread::id Thread;
  std::string sText;
};
std::vector<Seen>* g_pErrors = nullptr;
std::vector<Seen>* g_pLogs = nullptr;

void OnError(const char* s) { g_pErrors->push_back({std::this_thread::get_id(), s}); }
void OnLog(const char* s) { g_pLogs->push_back({std::this_thread::get_id(), s}); }

TEST(SimprobeCallbacks, ErrorHandlerRunsInsideTheFailingCallOnTheCallingThread) {
  SimLib Lib(R"({"probes": [{"serial": 1, "target": "weak"}],
                 "targets": {"weak": {"device": "SIM-CM4F", "vtref_mv": 400}}})");
  std::vector<Seen> Errors, Logs;
  g_pErrors = &Errors;
  g_pLogs = &Logs;
  std::thread::id Caller;
  size_t ErrorsAfterConnect = 0;
  int ConnectResult = 0;
  std::thread t([&] {
    Caller = std::this_thread::get_id();
    EXPECT_EQ(SIM_FN(Lib, OpenEx)(OnLog, OnError), nullptr);
    ConnectResult = SIM_FN(Lib, Connect)();
    ErrorsAfterConnect = Errors.size();  /* before any further library call */
  });
  t.join();
  EXPECT_LT(ConnectResult, 0);
  ASSERT_EQ(ErrorsAfterConnect, 1u);
  EXPECT_EQ(Errors[0].Thread, Caller);
  EXPECT_NE(Errors[0].sText.find("400 mV"), std::string::npos) << Errors[0].sText;
  ASSERT_FALSE(Logs.empty());
  EXPECT_EQ(Logs[0].Thread, Caller);

  /* The trace shows the callback between the call's start and its result line. */
  std::vector<std::string> v = Lib.Trace();
  size_t iCallback = v.size(), iConnect = v.size();
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].find("\"callback\":\"error\"") != std::string::npos && iCallback == v.size()) {
      iCallback = i;
    }
    if (v[i].find("\"fn\":\"VEZOREVI_Connect\"") != std::string::npos) {
      iConnect = i;
    }
  }
  EXPECT_LT(iCallback, iConnect);

  SIM_FN(Lib, SetErrorOutHandler)(nullptr);
  EXPECT_LT(SIM_FN(Lib, Connect)(), 0);
  EXPECT_EQ(Errors.size(), 1u);  /* removed: not called */
  g_pErrors = nullptr;
  g_pLogs = nullptr;
}

TEST(SimprobeCallbacks, OpenErrorReachesTheErrorHandlerAndTheResult) {
  SimLib Lib(R"({"probes": [{"serial": 1, "present": false}]})");
  std::vector<Seen> Errors, Logs;
  g_pErrors = &Errors;
  g_pLogs = &Logs;
  const char* sErr = SIM_FN(Lib, OpenEx)(OnLog, OnError);
  ASSERT_NE(sErr, nullptr);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].sText, sErr);
  EXPECT_EQ(Errors[0].Thread, std::this_thread::get_id());
  EXPECT_NE(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);  /* null handlers: nothing called */
  EXPECT_EQ(Errors.size(), 1u);
  g_pErrors = nullptr;
  g_pLogs = nullptr;
}

TEST(SimprobeCallbacks, UnknownDeviceIsReportedToTheErrorHandler) {
  SimLib Lib("");
  std::vector<Seen> Errors, Logs;
  g_pErrors = &Errors;
  g_pLogs = &Logs;
  SIM_FN(Lib, SetErrorOutHandler)(OnError);
  char ac[64];
  EXPECT_EQ(SIM_FN(Lib, ExecCommand)("Device = Nope", ac, sizeof(ac)), ZELVO_ERR_GENERAL);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].sText, "Unknown device \"Nope\"");
  g_pErrors = nullptr;
  g_pLogs = nullptr;
}

TEST(SimprobeLock, LockSerialisesOtherThreadsUntilUnlock) {
  SimLib Lib("");
  ASSERT_EQ(SIM_FN(Lib, Lock)(), 0);
  ASSERT_EQ(SIM_FN(Lib, Lock)(), 0);  /* recursive */
  std::atomic<int> Stage{0};
  std::thread t([&] {
    Stage = 1;
    SIM_FN(Lib, GetDLLVersion)();  /* waits for the lock */
    Stage = 2;
  });
  while (Stage.load() == 0) {
    std::this_thread::yield();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Stage.load(), 1);
  EXPECT_EQ(SIM_FN(Lib, Unlock)(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Stage.load(), 1);  /* still held once */
  EXPECT_EQ(SIM_FN(Lib, Unlock)(), 0);
  t.join();
  EXPECT_EQ(Stage.load(), 2);
  EXPECT_EQ(SIM_FN(Lib, Unlock)(), ZELVO_ERR_GENERAL);  /* not locked */
}

}  // namespace

namespace {

std::vector<std::string>* g_pComLines = nullptr;
void OnCom(const char* s) { g_pComLines->push_back(s); }

TEST(SimprobeLogging, LogComSeesEveryCallAndLogFileGetsTheLines) {
  SimLib Lib(R"({"probes": [{"serial": 31, "present": false}]})");
  std::vector<std::string> Lines;
  g_pComLines = &Lines;
  SIM_FN(Lib, EnableLogCom)(OnCom);
  SIM_FN(Lib, SetLogFile)(Lib.Path("dll.log").c_str());
  EXPECT_EQ(SIM_FN(Lib, GetSN)(), ZELVO_ERR_GENERAL);
  EXPECT_NE(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  SIM_FN(Lib, EnableLogCom)(nullptr);
  EXPECT_EQ(SIM_FN(Lib, GetSN)(), ZELVO_ERR_GENERAL);
  ASSERT_EQ(Lines.size(), 4u);  /* EnableLogCom itself, SetLogFile, GetSN, OpenEx */
  EXPECT_NE(Lines[2].find("VEZOREVI_GetSN"), std::string::npos) << Lines[2];
  EXPECT_NE(Lines[3].find("VEZOREVI_OpenEx"), std::string::npos) << Lines[3];
  for (const std::string& s : Lines) {  /* one whole line per call, ended by a line feed */
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back(), '\n') << s;
    EXPECT_EQ(s.find('\n'), s.size() - 1) << s;
  }
  std::string sLog = Lib.ReadFile("dll.log");
  EXPECT_NE(sLog.find("ERROR: Cannot connect to probe: probe 31 is not connected"), std::string::npos) << sLog;
  g_pComLines = nullptr;
}

}  // namespace
