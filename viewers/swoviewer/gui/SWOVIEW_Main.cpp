/* SWOVIEW_Main: the GUI edition's course. State, settings and command line
 * first, then the application, the worker and the window; the output file
 * and the settings store end with the program. */
#include <stdio.h>

#include <QApplication>

#include "MainWindow.h"
#include "QTUTIL.h"
#include "SETTINGS.h"

namespace {

void _OnReport(void*, int, const char* sText) { SWOVIEW_ReportError("%s", sText); }

}  // namespace

int SWOVIEW_Main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  SWOVIEW_ResetState();
  SWOVIEW_SetReportFunc(_OnReport, nullptr);
  if (SWOVIEW_OpenSettingsFile() == 0) {
    SWOVIEW_LoadSettings();
  }
  SWOVIEW_ParseCmdLine(argc, argv);  /* its errors went to the report, dropped before the view exists */
  QApplication* pApp = new QApplication(argc, argv);
  QTUTIL_InitApplication();
  SWOVIEW_StartWorker();
  MainWindow* pWin = new MainWindow();
  pWin->Start();
  pApp->exec();
  delete pWin;
  delete pApp;
  SWOVIEW_CloseOutputFile();
  SETTINGS_Exit();
  return 0;
}
