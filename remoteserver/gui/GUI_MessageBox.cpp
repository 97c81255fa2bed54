/*
 * Message boxes of the GUI edition for any thread: the caption is formed
 * here, the box itself is the main window's (its request interface).
 */
#include "RSRVGUI.h"
#include "PRINTF.h"

#include <atomic>

namespace {

std::atomic<RSRVGUI_MSGBOX_FUNC*> _pfHandler{nullptr};

}  // namespace

RSRVGUI_MSGBOX_FUNC* RSRVGUI_SetMsgBoxHandler(RSRVGUI_MSGBOX_FUNC* pfHandler) {
  return _pfHandler.exchange(pfHandler);
}

int GUI_MessageBox(const char* sText, const char* sCaptionWord, const char* sButton, uint32_t Flags,
                   int DefaultAnswer) {
  char ac[256];
  if (sCaptionWord != nullptr) {
    PRINTF_Snprintf(ac, sizeof(ac), "%s %s", RSRV_GetShortTitle(), sCaptionWord);
  } else {
    PRINTF_Snprintf(ac, sizeof(ac), "%s", RSRV_GetShortTitle());
  }
  RSRVGUI_MSGBOX_FUNC* pf = _pfHandler.load();
  if (pf == nullptr) {
    return DefaultAnswer;
  }
  return pf(ac, sText != nullptr ? sText : "", sButton, Flags, DefaultAnswer);
}

int GUI_MessageBoxWarning(const char* sText) {
  GUI_MessageBox(sText, "Warning", "OK", RSRVGUI_FLAGS_WARNING, 0);
  return 0;
}
