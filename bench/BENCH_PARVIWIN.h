/*
 * Parvi's main window in a benchmark's own process: built with the
 * program's arguments as APP_Main builds it (job 0 posted), ended as the
 * program ends it (the shut-down job, then the window), and the GUI
 * thread's longest gap between two firings of a 1 ms precise timer.
 *
 *   MainWindow* pWin = BENCH_NewParviWindow({"Parvi", "-openprj", sPrj});
 *   { BENCH_TimerGap Gap; ...; printf("%.3f ms\n", Gap.LongestMs()); }
 *   BENCH_EndParviWindow(pWin);
 *
 *   int main(int argc, char** argv) { ...; return BENCH_RunParviApp(argc, argv, sDir, [&] { return Run(); }); }
 */
#ifndef BENCH_PARVIWIN_H
#define BENCH_PARVIWIN_H

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "APP_JOBS_PARVI.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "APP_PARVI.h"
#include "PROJ.h"
#include "QTUTIL.h"
#include "SETUP.h"
#include "WORKER.h"

/* Parvi's application offscreen, with the probe configuration, settings
 * and registry of sDir (simprobe.json, config/, registry/): the result of
 * pfRun. */
template <typename RUN>
int BENCH_RunParviApp(int argc, char** argv, const std::string& sDir, RUN&& pfRun) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("SIMPROBE_CONFIG", (sDir + "/simprobe.json").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (sDir + "/config").c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", (sDir + "/registry").c_str(), 1);
  APP_UseParvi();
  QApplication App(argc, argv);
  QTUTIL_InitApplication();
  QApplication::setQuitOnLastWindowClosed(false);
  return pfRun();
}

/* The window with the arguments (the first is the program's name). */
inline MainWindow* BENCH_NewParviWindow(std::vector<std::string> Args) {
  static std::vector<std::string> s_Args;  /* the window may keep argv */
  s_Args = std::move(Args);
  static std::vector<char*> s_Argv;
  s_Argv.clear();
  for (std::string& s : s_Args) {
    s_Argv.push_back(&s[0]);
  }
  s_Argv.push_back(nullptr);
  return new MainWindow((int)s_Args.size(), s_Argv.data(), 1);
}

/* The project left unmodified (no question), the worker ended, the window gone. */
inline void BENCH_EndParviWindow(MainWindow* pWin) {
  guitest::workerRun([] {
    if (PROJ_IsOpen() == 1) {
      PROJ_SetModified(0);
    }
  });
  WORKER_Shutdown(APP_JOB_SHUTDOWN, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }, 5);
  delete pWin;
  SETUP_Exit();
}

/* While it lives, a 1 ms Qt::PreciseTimer on the GUI thread and the
 * longest gap between two of its firings. */
class BENCH_TimerGap {
public:
  BENCH_TimerGap() {
    m_Timer.setTimerType(Qt::PreciseTimer);
    m_Timer.setInterval(1);
    QObject::connect(&m_Timer, &QTimer::timeout, [this] {
      qint64 Now = m_Tick.nsecsElapsed();
      if (m_LastTick >= 0) {
        m_LongestGap = std::max(m_LongestGap, Now - m_LastTick);
      }
      m_LastTick = Now;
    });
    m_Tick.start();
    m_Timer.start();
  }
  void   Stop() { m_Timer.stop(); }
  double LongestMs() const { return (double)m_LongestGap / 1e6; }

private:
  QElapsedTimer m_Tick;
  QTimer        m_Timer;
  qint64        m_LastTick = -1;
  qint64        m_LongestGap = 0;
};

#endif
