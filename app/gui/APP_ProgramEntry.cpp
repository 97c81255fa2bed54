/*
 * The Qt program's entry shared by the flash programmers: application,
 * window, event loop, exit code.
 */
#include "APP_ENTRY.h"

#include <QApplication>
#include <QMainWindow>

#include "APP.h"
#include "QTUTIL.h"
#include "SETUP.h"

// Runs a Qt program from the creation of its application object to its exit code, and sends Qt's
// own warnings to the program log on the way.
void APP_QtMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  (void)Context;
  if ((Type != QtWarningMsg && Type != QtCriticalMsg) || SETUP_GetEnableParviLog(1) != 1) {
    return;
  }
  QByteArray b = (QStringLiteral("Qt: ") + Text).toLocal8Bit();
  APP_Report(nullptr, 1, b.constData());  /* a warning line, no box */
}

int APP_MapShowCommand(int ShowCmd) {
  return ShowCmd == 0 || ShowCmd == 2 || ShowCmd == 3 ? ShowCmd : 1;
}

int APP_ProgramEntry(int argc, char** argv, int ShowCmd, APP_CREATE_WINDOW_FUNC* pfCreateWindow) {
  QApplication* pApp = new QApplication(argc, argv);
  QTUTIL_InitApplication();
  // Installed before the window is built, so warnings raised by its constructor reach the log too.
  qInstallMessageHandler(APP_QtMessageHandler);
  QMainWindow* pWin = pfCreateWindow(argc, argv, APP_MapShowCommand(ShowCmd));
  // Hiding or closing the last window must not end the loop; the main window's close handling
  // calls exit itself.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::exec();
  // The window goes first, because Qt widgets must not outlive the application object.
  delete pWin;
  delete pApp;
  return APP_GetCmdLineError();
}
