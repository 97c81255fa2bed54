/*
 * main() of the GUI test programs. Order matters: the platform and the
 * private folders are set before the QApplication exists; the failing
 * message handler goes in after QTUTIL_InitApplication, which installs the
 * programs' silent one.
 *
 * - Qt warnings that show a broken connection, a painter misuse or a
 *   cross-thread object fail the running test unless the test declared
 *   them (guitest::ExpectWarnings); other warnings are printed.
 * - A watchdog aborts with the running test's name after 60 s without any
 *   test event, so a hang fails fast and names itself.
 */
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>

#include "GUITEST.h"

namespace {

const char* const _aFailingWarning[] = {"QObject::connect", "No such slot", "No such signal", "QPainter::",
                                        "another thread", "different thread"};

/* The texts of the live guitest::ExpectWarnings and the warnings they matched. */
std::mutex _ExpectedMutex;
std::vector<std::string> _aExpected;
int _NumExpectedSeen = 0;

bool _IsExpected(const QByteArray& Text) {
  std::lock_guard<std::mutex> Lock(_ExpectedMutex);
  for (const std::string& s : _aExpected) {
    if (Text.contains(s.c_str())) {
      ++_NumExpectedSeen;
      return true;
    }
  }
  return false;
}

void _TestMessageHandler(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
  QByteArray Text = Message.toLocal8Bit();
  if (_IsExpected(Text)) {
    fprintf(stderr, "Qt (expected): %s\n", Text.constData());
    return;
  }
  if (Type != QtDebugMsg && Type != QtInfoMsg) {
    for (const char* s : _aFailingWarning) {
      if (Text.contains(s)) {
        ADD_FAILURE() << "Qt warning: " << Text.constData();
        return;
      }
    }
  }
  fprintf(stderr, "Qt: %s\n", Text.constData());
}

/* Test events reset the watchdog; it names the test that stopped moving. */
class Watchdog : public ::testing::EmptyTestEventListener {
public:
  Watchdog() : m_LastMs(SYS_GetTickMs()), m_Stop(false) {
    m_hThread = SYS_THREAD_Create(_Run, this, nullptr, "GuiTestWatchdog", 0);
  }
  ~Watchdog() override {
    m_Stop = true;
    if (m_hThread != nullptr) {
      SYS_EVENT_Wait(m_hThread, SYS_INFINITE);
      SYS_CloseHandle(m_hThread);
    }
  }
  void OnTestStart(const ::testing::TestInfo& Info) override {
    std::lock_guard<std::mutex> Lock(m_Mutex);
    m_Name = std::string(Info.test_suite_name()) + "." + Info.name();
    m_LastMs = SYS_GetTickMs();
  }
  void OnTestPartResult(const ::testing::TestPartResult&) override { m_LastMs = SYS_GetTickMs(); }
  void OnTestEnd(const ::testing::TestInfo&) override { m_LastMs = SYS_GetTickMs(); }

private:
  static uint32_t _Run(void* p) {
    Watchdog* pThis = static_cast<Watchdog*>(p);
    while (!pThis->m_Stop) {
      SYS_Sleep(100);
      if (SYS_GetTickMs() - pThis->m_LastMs > 60000) {
        std::lock_guard<std::mutex> Lock(pThis->m_Mutex);
        fprintf(stderr, "guitest: no progress for 60 s in %s\n", pThis->m_Name.c_str());
        fflush(stderr);
        abort();
      }
    }
    return 0;
  }

  std::atomic<uint32_t> m_LastMs;
  std::atomic<bool>     m_Stop;
  std::mutex            m_Mutex;
  std::string           m_Name;
  SYS_HANDLE            m_hThread;
};

}  // namespace

guitest::ExpectWarnings::ExpectWarnings(std::vector<std::string> Texts) {
  std::lock_guard<std::mutex> Lock(_ExpectedMutex);
  _aExpected = std::move(Texts);
  _NumExpectedSeen = 0;
}

guitest::ExpectWarnings::~ExpectWarnings() {
  std::lock_guard<std::mutex> Lock(_ExpectedMutex);
  _aExpected.clear();
}

int guitest::ExpectWarnings::count() const {
  std::lock_guard<std::mutex> Lock(_ExpectedMutex);
  return _NumExpectedSeen;
}

/* ThreadSanitizer: the system's Qt libraries (and the glib their event
 * loop runs on) are not instrumented, so the heap and memory calls that
 * they make inside their own thread pools would look like races. Calls made
 * from inside those libraries are not tracked; every access of our code, on
 * every thread, still is. */
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libQt6Widgets.so.6\n"
         "called_from_lib:libglib-2.0.so.0\n";
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  guitest::TestEnvironment Environment;
  int Result;
  {
    QApplication App(argc, argv);
    guitest::setUpApplication();
    qInstallMessageHandler(_TestMessageHandler);
    Watchdog* pWatchdog = new Watchdog();
    ::testing::UnitTest::GetInstance()->listeners().Append(pWatchdog);
    Result = RUN_ALL_TESTS();
    delete ::testing::UnitTest::GetInstance()->listeners().Release(pWatchdog);
  }
  return Result;
}
