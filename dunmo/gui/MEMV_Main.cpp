/* MEMV_Main: the program entry. */
#include "MEMV_MAIN.h"

#include <stdio.h>

#include <QApplication>

#include "MEMV.h"
#include "MainWindow.h"
#include "QTUTIL.h"

// Rejects a bad command line before Qt starts, then runs the window's event loop and deletes the
// window before the application object it depends on.
int MEMV_Main(int argc, char** argv) {
  setvbuf(stdout, NULL, _IONBF, 0);
  if (MEMV_PreParseCmdLine(argc, argv) < 0) {
    return -1;
  }
  QApplication* pApp = new QApplication(argc, argv);
  QTUTIL_InitApplication();
  MainWindow* pWindow = new MainWindow();
  pApp->exec();
  delete pWindow;
  delete pApp;
  return 0;
}
