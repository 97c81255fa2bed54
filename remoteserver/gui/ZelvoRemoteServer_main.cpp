/*
 * Runs Qt's event loop around one main window, deleted before the application object.
 */
#include <QApplication>

#include "MainWindow.h"
#include "QTUTIL.h"

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QTUTIL_InitApplication();
  MainWindow* pWindow = new MainWindow(argc, argv);
  App.exec();
  delete pWindow;
  return 0;
}
