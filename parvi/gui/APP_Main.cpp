/*
 * Parvi's Qt program: Parvi's table of the framework, then the shared entry
 * with Parvi's window.
 */
#include "APP_MAIN.h"

#include "APP_PARVI.h"
#include "MainWindow.h"

int APP_Main(int argc, char** argv, int ViewMode) {
  APP_UseParvi();
  return APP_ProgramEntry(argc, argv, ViewMode,
                          [](int c, char** v, int Mode) -> QMainWindow* { return new MainWindow(c, v, Mode); });
}
