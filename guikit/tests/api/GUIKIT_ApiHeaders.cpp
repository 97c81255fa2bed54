/*
 * Compiled without Qt on the include path: worker code includes these
 * headers, so they must name Qt types only by forward declaration.
 */
#include "CUSTMSGBOX.h"
#include "CUSTTEXTVIEW.h"
#include "DEVSEL.h"
#include "EDITVALUE.h"
#include "GUI_WINDOW.h"
#include "HEXEDIT.h"
#include "HEXEDIT_Line.h"
#include "HEXEDIT_Text.h"
#include "JTAGCHAIN.h"
#include "PROGRESS.h"

#if defined(QT_VERSION) || defined(QOBJECT_H)
#error "a Qt header was pulled in"
#endif

int GUIKIT_ApiHeadersCompile(void) {
  PROGRESS_INST Inst = {};
  CUSTMSGBOX_PARA Para = {};
  EDITVALUE_ITEM Item = {};
  HEXEDIT_CONFIG Config = {};
  HEXEDIT_LINE_LAYOUT Layout = {};
  DEVSEL_DEVICE Device = {};
  DEVSEL_RESULT Result = {};
  JTAGCHAIN_CONFIG Chain = {};
  CHexEditor* pWindow = nullptr;
  HEXEDIT_SetReadOnly(pWindow, 1);  /* compiled against the declaration only: never linked */
  CustTextView* pView = nullptr;
  int Taken = CUSTTEXTVIEW_AddTextAsync(pView, "");
  uint64_t Value = HEXEDIT_HexTextValue("0");
  int x = 0;
  GUI_CalcCenterPos(400, 300, 0, 0, 1920, 1080, &x, nullptr);
  DEVSEL_SetDeviceFromDLLInfo(&Device, nullptr);
  return (int)(sizeof(Inst) + sizeof(Para) + sizeof(Item) + sizeof(Config) + sizeof(Layout) + sizeof(Device) +
               sizeof(Result) + sizeof(Chain) + Value + x + Taken);
}
