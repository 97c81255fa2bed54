/*
 * QVIEW_Main: settings first, then the application and the window. A
 * termination signal writes one byte into a pipe; the GUI thread reads it
 * and closes the window, so the logs get their footers, the settings are
 * saved and the worker ends as on a user's close.
 */
#include "QVIEW_MAIN.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include "MainWindow.h"
#include "QTUTIL.h"
#include "QVIEW.h"

namespace {

int _aPipe[2] = {-1, -1};

void _OnSignal(int) {
  const char b = 1;
  ssize_t r = write(_aPipe[1], &b, 1);
  (void)r;
}

void _InstallSignals() {
  if (pipe(_aPipe) != 0) {
    return;
  }
  fcntl(_aPipe[0], F_SETFD, FD_CLOEXEC);
  fcntl(_aPipe[1], F_SETFD, FD_CLOEXEC);
  fcntl(_aPipe[1], F_SETFL, O_NONBLOCK);
  struct sigaction Action = {};
  Action.sa_handler = _OnSignal;
  sigemptyset(&Action.sa_mask);
  sigaction(SIGTERM, &Action, nullptr);
  sigaction(SIGINT, &Action, nullptr);
}

}  // namespace

int QVIEW_Main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  QApplication* pApp = new QApplication(argc, argv);
  QTUTIL_InitApplication();
  QVIEW_InitVersionStrings();
  QVIEW_LoadSettings(&QVIEW_Settings);
  const int AutoConnect = QVIEW_ParseCommandLine(&QVIEW_Settings, argc, argv);
  _InstallSignals();
  MainWindow* pWindow = new MainWindow(AutoConnect);
  QSocketNotifier* pNotifier = nullptr;
  if (_aPipe[0] >= 0) {
    pNotifier = new QSocketNotifier(_aPipe[0], QSocketNotifier::Read);
    QObject::connect(pNotifier, &QSocketNotifier::activated, pWindow, [pWindow] {
      char ab[16];
      ssize_t r = read(_aPipe[0], ab, sizeof(ab));
      (void)r;
      pWindow->close();
    });
  }
  pApp->exec();
  delete pNotifier;
  delete pWindow;
  delete pApp;
  QVIEW_ExitSettings();
  return 0;
}
