/*
 * GDBGUI_Main: the program's entry: the Qt application, the main window
 * (whose construction runs the start-up), the event loop until the window
 * has closed, and the exit code of the status record.
 */
#include <cstdio>

#include <QApplication>

#include "GDBGUI_MAIN.h"
#include "GDBSRV.h"
#include "MainWindow.h"
#include "QTUTIL.h"

int GDBGUI_Run(int argc, char** argv) {
  MainWindow* pWindow = new MainWindow(argc, argv);
  /* The window closes itself after a command-line error and after
   * "-listprobes" before it was ever shown, so the end of the loop follows
   * its close, not the last visible window. */
  QTUTIL_Connect(pWindow, SIGNAL(_SignalClosed()), qApp, SLOT(quit()), Qt::QueuedConnection);
  QApplication::exec();
  delete pWindow;
  return GDBSRV_GetExitCode();
}

int GDBGUI_Main(int argc, char** argv) {
  QApplication App(argc, argv);
  QTUTIL_InitApplication();
  QApplication::setQuitOnLastWindowClosed(false);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return GDBGUI_Run(argc, argv);
}
