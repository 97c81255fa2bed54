/* LITE_Main: the program entry. */
#include "LITE_MAIN.h"

#include <stdio.h>

#include <QApplication>

#include "ConfigWindow.h"
#include "LITE.h"
#include "QTUTIL.h"

int LITE_Main(int argc, char** argv) {
  setvbuf(stdout, NULL, _IONBF, 0);
  QApplication* pApp = new QApplication(argc, argv);
  QTUTIL_InitApplication();
  LITE_SetMsgBoxOwner(NULL);
  ConfigWindow* pWindow = new ConfigWindow();
  pApp->exec();
  LITE_StopWorker(NULL);  // when the event loop ended otherwise than through a window
  delete pWindow;
  LITE_SetMsgBoxOwner(NULL);
  delete pApp;
  return 0;
}
