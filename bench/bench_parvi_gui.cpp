/* Parvi's window while it programs: how long the GUI thread is blocked,
 * and what the window adds to the operation's own time.
 *
 * Each run is a child process of this program ("--child <folder>"): in
 * process and offscreen, Parvi's real main window on the Qt GUI services
 * with the benchmark device SIM-BENCH4 (bench/BENCH_PARVI.h) in the
 * benchmark's own simulator configuration. Job 0 opens the project and a
 * 4 MiB Intel HEX image (made once with srec_cat -generate); the run
 * triggers "Pro&gram && Verify" and answers the completion box with "OK".
 * From the trigger to the answer the GUI thread is timed two ways:
 *
 *  - a 1 ms Qt::PreciseTimer: the longest gap between two of its firings;
 *  - QApplication::notify: the longest stretch during which one event
 *    delivery ran without the thread delivering any other event (a
 *    delivery that runs a nested event loop, such as the modal completion
 *    box, counts only its stretches between the events it delivers), with
 *    that delivery's receiver class and event type.
 *
 * Beside each window run, build/bin/ParviCL programs the same project and
 * image (-openprj -open -programverify -exit). Both start with an erased
 * flash, both runs are checked (the success text, the saved flash holding
 * the image), and the operation's own "Completed after" times are
 * compared.
 *
 * Goals: both GUI figures at most 50 ms; the window's "Completed after"
 * at most 1.1 x ParviCL's.
 *
 *   bench_parvi_gui [runs]     (default 5; min and median per figure)
 */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTimer>

#include "APP.h"
#include "APP_JOBS_PARVI.h"
#include "APP_PARVI.h"
#include "BENCH_Files.h"
#include "BENCH_PARVI.h"
#include "BENCH_PARVIWIN.h"
#include "CustDockWidget.h"
#include "DIALOG_CustMsgBox.h"
#include "DataWindowArea.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "PROJ.h"
#include "QTUTIL.h"
#include "SETUP.h"
#include "WORKER.h"

namespace {

const char kSuccess[] = "Target programmed and verified successfully";

/* "Completed after <s> sec" in a text, or -1. */
double CompletedAfter(const std::string& s) {
  size_t i = s.find("Completed after ");
  return i == std::string::npos ? -1 : atof(s.c_str() + i + 16);
}

/*********************************************************************
 * The child: one window run
 */

/* The GUI thread's deliveries: the longest uninterrupted stretch of one. */
class TimedApp : public QApplication {
public:
  TimedApp(int& argc, char** argv) : QApplication(argc, argv) { m_Clock.start(); }

  bool notify(QObject* pReceiver, QEvent* pEvent) override {
    FRAME f = {pReceiver->metaObject()->className(), (int)pEvent->type()};  /* before it may go */
    _Mark();
    m_Stack.push_back(f);
    bool r = QApplication::notify(pReceiver, pEvent);
    _Mark();
    m_Stack.pop_back();
    return r;
  }
  void Measure(bool On) {
    m_Measuring = On;
    m_LastNs = m_Clock.nsecsElapsed();
  }
  double      LongestMs() const { return (double)m_LongestNs / 1e6; }
  std::string Worst() const { return m_sWorst; }

private:
  struct FRAME {
    const char* sClass;
    int         Type;
  };
  void _Mark() {
    qint64 Now = m_Clock.nsecsElapsed();
    if (m_Measuring && !m_Stack.empty() && Now - m_LastNs > m_LongestNs) {
      m_LongestNs = Now - m_LastNs;
      const FRAME& f = m_Stack.back();
      const char* sType = QEvent::staticMetaObject.enumerator(QEvent::staticMetaObject.indexOfEnumerator("Type"))
                              .valueToKey(f.Type);
      m_sWorst = std::string(f.sClass) + "/" + (sType != nullptr ? sType : std::to_string(f.Type));
    }
    m_LastNs = Now;
  }

  QElapsedTimer      m_Clock;
  std::vector<FRAME> m_Stack;
  qint64             m_LastNs = 0;
  qint64             m_LongestNs = 0;
  bool               m_Measuring = false;
  std::string        m_sWorst = "-";
};

/* Prints "<completed s> <timer gap ms> <delivery ms> <receiver/type>" or
 * fails with 1. */
int RunChild(int argc, char** argv, const std::string& sDir) {
  if (chdir(sDir.c_str()) != 0) {
    perror(sDir.c_str());
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  APP_UseParvi();
  TimedApp App(argc, argv);
  QTUTIL_InitApplication();
  QApplication::setQuitOnLastWindowClosed(false);
  MainWindow* pWin = BENCH_NewParviWindow({"Parvi", "-openprj", sDir + "/bench.parvi", "-open", sDir + "/image.hex"});
  int r = 1;
  if (!guitest::workerBarrier(120000) || pWin->GetDataWindowArea()->findChildren<CustDockWidget*>().size() != 1) {
    fprintf(stderr, "job 0 did not open the project and the image\n");
  } else {
    pWin->show();
    guitest::settle();
    /* the completion box, answered from a 2 ms poll inside the plain event
     * loop the program runs (no busy test loop on the GUI thread) */
    QString Text;
    bool Answered = false;
    QEventLoop Loop;
    QTimer Poll;
    Poll.setInterval(2);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
      DIALOG_CustMsgBox* pBox = qobject_cast<DIALOG_CustMsgBox*>(QApplication::activeModalWidget());
      if (pBox != nullptr && pBox->isVisible() && !Answered) {
        Answered = true;
        Text = pBox->GetTextLabel()->text();
        guitest::clickButtonByText(pBox, QStringLiteral("OK"));
        QTimer::singleShot(0, &Loop, &QEventLoop::quit);
      }
    });
    QTimer::singleShot(300000, &Loop, &QEventLoop::quit);
    BENCH_TimerGap Gap;
    Poll.start();
    App.Measure(true);
    QTimer::singleShot(0, pWin, [pWin] { pWin->GetAction("Pro&gram && Verify")->trigger(); });
    Loop.exec();
    App.Measure(false);
    Gap.Stop();
    Poll.stop();
    std::string sText = Text.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).toStdString();
    if (!Answered || sText.find(kSuccess) == std::string::npos) {
      fprintf(stderr, "the window's run failed: \"%s\"\n", sText.c_str());
    } else {
      printf("%.3f %.3f %.3f %s\n", CompletedAfter(sText), Gap.LongestMs(), App.LongestMs(),
             App.Worst().c_str());
      r = 0;
    }
  }
  BENCH_EndParviWindow(pWin);
  fflush(stdout);
  return r;
}

/*********************************************************************
 * The parent: runs side by side
 */

struct GUI_RUN {
  double      Completed;   /* s */
  double      TimerGapMs;
  double      DeliveryMs;
  std::string sWorst;
};

std::string Env(const std::string& sDir) {
  return "cd '" + sDir + "' && rm -rf state && XDG_CONFIG_HOME='" + sDir + "/config' KOVREN_REGISTRY_DIR='" + sDir +
         "/registry' SIMPROBE_CONFIG='" + sDir + "/simprobe.json' ";
}

bool FlashHolds(const std::string& sDir, const std::string& sExpected) {
  if (BENCH_ReadFile(sDir + "/state/board1_flash_00000000.bin").compare(0, sExpected.size(), sExpected) != 0) {
    fprintf(stderr, "the saved flash does not hold the image\n");
    return false;
  }
  return true;
}

/* ParviCL's "Completed after", or -1. */
double RunCL(const std::string& sDir, const std::string& sBin, const std::string& sExpected) {
  std::string sCmd = Env(sDir) + "'" + sBin + "/ParviCL' -openprj bench.parvi -open image.hex -programverify -exit > cl.out 2>&1";
  int r = system(sCmd.c_str());
  std::string sOut = BENCH_ReadFile(sDir + "/cl.out");
  if (r != 0 || sOut.find(kSuccess) == std::string::npos) {
    fprintf(stderr, "ParviCL failed (%d):\n%s\n", r, sOut.c_str());
    return -1;
  }
  return FlashHolds(sDir, sExpected) ? CompletedAfter(sOut) : -1;
}

bool RunGUI(const std::string& sDir, const std::string& sSelf, const std::string& sExpected, GUI_RUN* pRun) {
  std::string sCmd = Env(sDir) + "'" + sSelf + "' --child '" + sDir + "' > gui.out 2> gui.err";
  int r = system(sCmd.c_str());
  std::istringstream In(BENCH_ReadFile(sDir + "/gui.out"));
  if (r != 0 || !(In >> pRun->Completed >> pRun->TimerGapMs >> pRun->DeliveryMs >> pRun->sWorst)) {
    fprintf(stderr, "the window's run failed (%d):\n%s\n", r, BENCH_ReadFile(sDir + "/gui.err").c_str());
    return false;
  }
  return FlashHolds(sDir, sExpected);
}

void PrintRow(const char* sLabel, const std::vector<double>& v, const char* sGoal) {
  printf("%-40s %8.3f / %8.3f   %s\n", sLabel, *std::min_element(v.begin(), v.end()), BENCH_Median(v), sGoal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--child") {
    return RunChild(argc, argv, argv[2]);
  }
  const int Runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  char acExe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", acExe, sizeof(acExe) - 1);
  if (n <= 0) {
    perror("readlink");
    return 1;
  }
  acExe[n] = 0;
  const std::string sSelf(acExe);
  const std::string sBin = sSelf.substr(0, sSelf.rfind('/'));
  const std::string sDir = BENCH_Dir("/tmp/zelvo_bench_parvi_gui");
  std::ofstream(sDir + "/simprobe.json") << BENCH_PARVI_SIM_CONFIG;
  std::ofstream(sDir + "/bench.parvi") << BENCH_PARVI_PROJECT;
  char acCmd[256];
  snprintf(acCmd, sizeof(acCmd), "srec_cat -generate 0 0x%X -repeat-string 'Parvi window image. ' -o image.hex -intel -obs=32",
           BENCH_PARVI_IMAGE_SIZE);
  BENCH_Make(sDir, "image.hex", acCmd);
  std::string sExpected = BENCH_ReadFile(BENCH_Make(sDir, "image.bin", "srec_cat image.hex -intel -o image.bin -binary"));
  if (sExpected.size() != BENCH_PARVI_IMAGE_SIZE) {
    fprintf(stderr, "image.bin: %zu bytes\n", sExpected.size());
    return 1;
  }

  std::vector<double> vCL, vGUI, vRatio, vGap, vDelivery;
  std::map<std::string, int> Worst;  /* receiver/type of each run's longest delivery */
  std::string sWorstOfAll;
  double WorstOfAll = -1;
  for (int i = 0; i < Runs; ++i) {
    GUI_RUN g;
    double c = RunCL(sDir, sBin, sExpected);
    if (c < 0 || !RunGUI(sDir, sSelf, sExpected, &g) || g.Completed < 0) {
      return 1;
    }
    vCL.push_back(c);
    vGUI.push_back(g.Completed);
    vRatio.push_back(g.Completed / c);
    vGap.push_back(g.TimerGapMs);
    vDelivery.push_back(g.DeliveryMs);
    Worst[g.sWorst]++;
    if (g.DeliveryMs > WorstOfAll) {
      WorstOfAll = g.DeliveryMs;
      sWorstOfAll = g.sWorst;
    }
  }
  printf("Parvi \"Pro&gram && Verify\" of a 4 MiB Intel HEX file on SIM-BENCH4, %d runs: min / median\n", Runs);
  PrintRow("ParviCL \"Completed after\" (s)", vCL, "");
  PrintRow("window \"Completed after\" (s)", vGUI, "");
  PrintRow("window / ParviCL", vRatio, "(goal: 1.10 or less)");
  PrintRow("longest 1 ms timer gap (ms)", vGap, "(goal: 50 or less)");
  PrintRow("longest event delivery (ms)", vDelivery, "(goal: 50 or less)");
  printf("longest delivery of all runs: %.3f ms in %s\n", WorstOfAll, sWorstOfAll.c_str());
  printf("each run's longest delivery:");
  for (const auto& w : Worst) {
    printf(" %s x%d", w.first.c_str(), w.second);
  }
  printf("\n");
  return 0;
}
