/*
 * PCFG_Main: the program. The application with the command line (the
 * configurator takes no options of its own), the kit's settings, the main
 * window, the event loop; the window ends the worker when it closes.
 */
#include <QApplication>

#include "MainWindow.h"
#include "PCFG.h"
#include "QTUTIL.h"

int PCFG_Main(int argc, char** argv) {
  QApplication* pApp = new QApplication(argc, argv);
  QTUTIL_InitApplication();
  MainWindow* pWindow = new MainWindow();
  pApp->exec();
  delete pWindow;
  delete pApp;
  return 0;
}
