/*
 * GUISRV_Main: the program entry of ZelvoGUIServer. Listens on
 * 127.0.0.1:19022 (a second server ends at once), runs the hidden
 * MainWidget, and ends when it has been without a client for 5 s.
 */
#include <stdint.h>

#include <QApplication>

#include "GUISRV_MAIN.h"
#include "MainWidget.h"
#include "QTUTIL.h"

int GUISRV_Main(int argc, char** argv) {
  SYS_HANDLE hReady = SYS_EVENT_Create(0, 0);
  SYS_SOCKET Listener = SYS_SOCKET_Create();
  if (hReady == nullptr || Listener < 0 || SYS_SOCKET_Listen(Listener, 0x7F000001, GUISRV_PORT, 1) != 0) {
    SYS_CloseHandle(hReady);
    if (Listener >= 0) {
      SYS_SOCKET_Close(Listener);
    }
    SYS_FreeLibraries();
    return 0;
  }
  GUISRV_SetGuiReady(hReady);
  SYS_HANDLE hThread = SYS_THREAD_Create(GUISRV_AcceptThread, (void*)(intptr_t)Listener, nullptr, "Connection thread", 0);
  int Result = 0;
  {
    QApplication App(argc, argv);
    App.setWindowIcon(GUISRV_GetAppIcon());
    QTUTIL_InitApplication();
    MainWidget* pMain = new MainWidget();
    GUISRV_InstallGui(pMain);
    SYS_EVENT_Set(hReady);
    App.setQuitOnLastWindowClosed(false);
    App.exec();
    /* The accept thread asked for the quit and ends right after it; once it
     * has, no thread of the server reaches the widget any more. */
    SYS_EVENT_Wait(hThread, 10000);
    SYS_CloseHandle(hThread);
    GUISRV_SetGuiApi(nullptr);
    delete pMain;
  }
  SYS_CloseHandle(hReady);
  SYS_FreeLibraries();
  return Result;
}
