/*
 * The program's message boxes, titled with its product version (the error
 * box's suffix and the one button's text are the program's). While the
 * command line runs no box is shown: the box becomes a log line and its
 * default answer is taken, and an error box sets the command-line error
 * flag (the program's exit code).
 */
#include "APP.h"

#include "APP_PROGRAM.h"
#include "GUI_SERVICES.h"
#include "UTIL.h"

int APP_MessageBox(const char* sTitleBase, const char* sTitleSuffix, const char* sText, const char* sBtn0,
                   const char* sBtn1, int DefaultAnswer, const char* sCheckBox, int* pCheckState, int Kind,
                   int TimeoutAnswer, int TimeoutMs) {
  char acTitle[256];
  acTitle[0] = 0;
  if (sTitleBase != nullptr) {
    if (sTitleSuffix != nullptr) {
      PRINTF_Snprintf(acTitle, sizeof(acTitle), "%s %s", sTitleBase, sTitleSuffix);
    } else {
      UTIL_CopyString(acTitle, sTitleBase, sizeof(acTitle));
    }
  }
  if (APP_IsCmdLinePass()) {
    if (sText == nullptr) {
      return DefaultAnswer;
    }
    if (sTitleBase != nullptr) {
      APP_LogOutf("%s: %s", acTitle, sText);
    } else {
      GUI_Log(APP_GetMainWindow(), sText);
    }
    return DefaultAnswer;
  }
  return GUI_ShowCustMsgBox(APP_GetMainWindow(), acTitle, sText, sBtn0, sBtn1, DefaultAnswer, sCheckBox, pCheckState,
                            Kind, TimeoutAnswer, TimeoutMs);
}

int APP_ShowMsgBox(const char* sText, const char* sBtn0, const char* sBtn1, int DefaultAnswer, int Kind,
                   int TimeoutAnswer) {
  return APP_MessageBox(APP_GetProductVersion(), nullptr, sText, sBtn0, sBtn1, DefaultAnswer, nullptr, nullptr, Kind,
                        TimeoutAnswer, -1);
}

namespace {

const char* _Button(void) {
  const char* s = APP_GetProgram()->sBoxButton;
  return s != nullptr ? s : "OK";
}

}  // namespace

int APP_ShowErrorBox(const char* sText) {
  APP_MessageBox(APP_GetProductVersion(), APP_GetProgram()->sErrorBoxSuffix, sText, _Button(), nullptr, 0, nullptr,
                 nullptr, APP_BOX_ERROR, -1, -1);
  if (APP_IsCmdLinePass()) {
    APP_SetCmdLineError(1);
  }
  return APP_GetCmdLineError();
}

void APP_ShowWarningBox(const char* sText) {
  APP_MessageBox(APP_GetProductVersion(), "Warning", sText, _Button(), nullptr, 0, nullptr, nullptr, APP_BOX_ERROR, -1,
                 -1);
}

int APP_ShowInfoBox(const char* sText) {
  return APP_MessageBox(APP_GetProductVersion(), nullptr, sText, _Button(), nullptr, 0, nullptr, nullptr, APP_BOX_ERROR,
                        -1, -1);
}
