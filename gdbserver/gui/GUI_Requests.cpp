/*
 * GUI_Requests: the GUI edition's ends in the server core. The message
 * boxes and log writers for any thread (through the main window), the
 * message-box handler of the system layer, and the GDBSRV_UI table that the
 * core's threads call. Nothing here touches a widget.
 */
#include <cstdio>

#include "GDBGUI.h"
#include "GUI_MSGBOX.h"
#include "MainWindow.h"
#include "OUT.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kFatalExitPauseMs = 2000;

void _OnTargetLost(void) { GUI_WarningBox("Target connection lost.\nMake sure Zelvo and target are connected."); }

const GDBSRV_UI _UI = {
    GUI_MessageBox, GUI_RequestUpdate,    GDBGUI_RequestExit,
    kFatalExitPauseMs, _OnTargetLost,     GDBGUI_AskSWIRestart,
    GDBGUI_AskUnsupportedSemihosting,
};

/* The system layer's boxes (the probe binding's messages). While the window
 * closes no box can be shown: the text goes to standard error then, as the
 * console's handler writes it. */
int _OnSystemBox(const char* sText, const char* sTitle, uint32_t Flags) {
  (void)Flags;
  MainWindow* p = MainWindow::GetInstance();
  if (p == nullptr || p->IsClosing() || GDBSRV_IsExiting()) {
    std::fprintf(stderr, "%s: %s\n", sTitle != nullptr ? sTitle : "", sText != nullptr ? sText : "");
    std::fflush(stderr);
    return SYS_IDOK;
  }
  p->ShowMsgBox(sTitle, sText, "O.K.", nullptr, 0, GDBSRV_ICON_CRITICAL, -1);
  return SYS_IDOK;
}

}  // namespace

int GUI_MessageBox(const char* sText, const char* sCaption, const char* sBtn0, const char* sBtn1, int DefaultResult,
                   uint32_t Icon, int CancelValue) {
  MainWindow* p = MainWindow::GetInstance();
  if (p == nullptr) {
    return CancelValue;
  }
  char acTitle[64];
  if (sCaption != nullptr) {
    UTIL_Snprintf(acTitle, sizeof(acTitle), "%s %s", PROGINFO_GetFullName(), sCaption);
  } else {
    UTIL_CopyString(acTitle, PROGINFO_GetFullName(), sizeof(acTitle));
  }
  return p->ShowMsgBox(acTitle, sText, sBtn0, sBtn1, DefaultResult, Icon, CancelValue);
}

void GUI_ErrorBox(const char* sText) {
  if (sText != nullptr) {
    GUI_MessageBox(sText, "Error", "O.K.", nullptr, 0, GDBSRV_ICON_CRITICAL, -1);
  }
}

void GUI_WarningBox(const char* sText) {
  if (sText != nullptr) {
    GUI_MessageBox(sText, "Warning", "O.K.", nullptr, 0, GDBSRV_ICON_WARNING, -1);
  }
}

void GUI_LogWindowWrite(const char* sText) {
  MainWindow* p = MainWindow::GetInstance();
  if (p != nullptr && sText != nullptr && GDBSRV_IsConsoleOn()) {
    p->AddLogText(sText);
  }
  MainWindow::RequestGUIUpdate(p);
}

void GUI_LogWindowWriteColored(const char* sText, const char* sColor) {
  MainWindow* p = MainWindow::GetInstance();
  if (p != nullptr && sText != nullptr && GDBSRV_IsConsoleOn()) {
    p->AddLogTextColored(sText, sColor);
  }
  MainWindow::RequestGUIUpdate(p);
}

void GUI_ConsoleWrite(const char* sText, const char* sColor) {
  if (sColor != nullptr) {
    GUI_LogWindowWriteColored(sText, sColor);
  } else {
    GUI_LogWindowWrite(sText);
  }
}

void GUI_RequestUpdate(void) { MainWindow::RequestGUIUpdate(MainWindow::GetInstance()); }

void GDBGUI_InstallUI(void) {
  OUT_SetConsoleWriter(GUI_ConsoleWrite);
  SYS_SetMessageBoxHandler(_OnSystemBox);
  GDBSRV_SetUI(&_UI);
}

void GDBGUI_RemoveUI(void) {
  GDBSRV_SetUI(nullptr);
  SYS_SetMessageBoxHandler(nullptr);
  OUT_SetConsoleWriter(nullptr);
}
