/*
 * VIZ_Main: the program entry. The application object applies the
 * desktop's locale; numbers in Vistrel's files must not follow it, so
 * LC_NUMERIC goes back to "C" right after.
 */
#include "VIZ_MAIN.h"

#include <stdio.h>

#include <QApplication>

#include "MainWindow.h"
#include "QTUTIL.h"
#include "SYS.h"

namespace {

/* Boxes of the system layer (the probe binding's messages) become boxes of
 * the window. */
int _OnSystemBox(const char* sText, const char* sTitle, uint32_t Flags) {
  (void)Flags;
  GUI_ShowMsgBox(VIZ_GetMainWindow(), sTitle != nullptr ? sTitle : APP_GetProductVersion(), sText, "O.K.", nullptr, 0,
                 VIZ_BOX_ICON_WARNING, 0, -1);
  return SYS_IDOK;
}

}  // namespace

int VIZ_Main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  QApplication* pApp = new QApplication(argc, argv);
  VIZ_SetNumericLocale();
  QTUTIL_InitApplication();
  SYS_SetMessageBoxHandler(_OnSystemBox);
  MainWindow* pWin = new MainWindow(argc, argv);
  int r = pApp->exec();
  (void)r;
  SYS_SetMessageBoxHandler(nullptr);
  delete pWin;
  delete pApp;
  return 0;
}
