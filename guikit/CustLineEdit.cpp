/*
 * CustLineEdit: the disabled look on Windows 10. The program-wide flag is
 * set once, by the first instance, on the GUI thread.
 */
#include "CustLineEdit.h"

#include <QEvent>

#include "SYS.h"

static int _IsWindows10 = -1;  /* -1 until the first instance asked */

CustLineEdit::CustLineEdit(QWidget* pParent) : QLineEdit(pParent) {
  if (_IsWindows10 < 0) {
    _IsWindows10 = SYS_GetOSVersion() == SYS_OS_10_0 ? 1 : 0;
  }
}

void CustLineEdit::changeEvent(QEvent* pEvent) {
  if (_IsWindows10 == 1 && pEvent->type() == QEvent::EnabledChange) {
    setStyleSheet(isEnabled() ? QString() : QStringLiteral(CUSTLINEEDIT_DISABLED_STYLE));
    setPalette(QPalette());
  }
  QLineEdit::changeEvent(pEvent);
}
