/*
 * The Qt program's entry: application, window, event loop, exit code.
 */
#include "APP_MAIN.h"

#include <QApplication>

#include "APP.h"
#include "APP_PARVI.h"
#include "MainWindow.h"
#include "QTUTIL.h"
#include "SETUP.h"

void APP_QtMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  (void)Context;
  if ((Type != QtWarningMsg && Type != QtCriticalMsg) || SETUP_GetEnableParviLog(1) != 1) {
    return;
  }
  QByteArray b = (QStringLiteral("Qt: ") + Text).toLocal8Bit();
  APP_Report(nullptr, 1, b.constData());  /* a warning line, no box */
}

int APP_Main(int argc, char** argv, int ViewMode) {
  APP_UseParvi();
  QApplication* pApp = new QApplication(argc, argv);
  QTUTIL_InitApplication();
  qInstallMessageHandler(APP_QtMessageHandler);
  MainWindow* pWin = new MainWindow(argc, argv, ViewMode);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::exec();
  delete pWin;
  delete pApp;
  return APP_GetCmdLineError();
}
