/*
 * GuiSrvDialog: the request of a question dialog and its completion.
 */
#include "GuiSrvDialog.h"

#include "MainWidget.h"
#include "QTUTIL.h"

// Ties a client's request to a dialog and answers it once, at the close or in the destructor,
// whichever comes first.
GuiSrvDialog::GuiSrvDialog(MainWidget* pMain, GUISRV_REQUEST* pReq)
    : QDialog(pMain),
      m_pMain(pMain),
      m_pReq(pReq) {
  setAttribute(Qt::WA_DeleteOnClose);
  QTUTIL_RemoveHelpButton(this);
}

GuiSrvDialog::~GuiSrvDialog() {
  _Complete();
}

void GuiSrvDialog::_Complete() {
  if (m_pReq != nullptr) {
    // m_pReq is cleared before the event wakes the client, so a second call only looks for the
    // list entry.
    SYS_HANDLE hDone = m_pReq->hDone;
    m_pReq = nullptr;
    SYS_EVENT_Set(hDone);
  }
  m_pMain->RemoveOpenDialog(this);
}
