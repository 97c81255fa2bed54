/*
 * The standard boxes of Vistrel, titled with the product version text.
 */
#include "PRINTF.h"
#include "VIZ_APP.h"
#include "VIZ_GUI.h"

// The title joins the product version and the kind, cut to 79 characters. A null text is shown as
// an empty one, and with a single button the answer is dropped.
static void _KindBox(const char* sKind, const char* sText, int Flags) {
  char acTitle[80];
  PRINTF_Snprintf(acTitle, sizeof(acTitle), "%s %s", APP_GetProductVersion(), sKind);
  GUI_ShowMsgBox(VIZ_GetMainWindow(), acTitle, sText != nullptr ? sText : "", "O.K.", nullptr, 0, Flags, 0, -1);
}

// DefaultAnswer goes in twice, the second time in the place where _KindBox passes 0.
int APP_ShowMsgBox(const char* sText, const char* sBtn0, const char* sBtn1, int DefaultAnswer, int Flags,
                   int TimeoutMs) {
  return GUI_ShowMsgBox(VIZ_GetMainWindow(), APP_GetProductVersion(), sText, sBtn0, sBtn1, DefaultAnswer, Flags,
                        DefaultAnswer, TimeoutMs);
}

// Errors and warnings share one icon, so only the title's last word tells them apart.
void APP_ShowErrorBox(const char* sText) { _KindBox("Error", sText, VIZ_BOX_ICON_WARNING); }
void APP_ShowWarningBox(const char* sText) { _KindBox("Warning", sText, VIZ_BOX_ICON_WARNING); }
void APP_ShowInfoBox(const char* sText) { _KindBox("Information", sText, VIZ_BOX_ICON_INFO); }
