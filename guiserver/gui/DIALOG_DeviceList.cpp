/*
 * DIALOG_DeviceList: the kit's filterable device chooser over the devices a
 * client sent; answers the position of the chosen one.
 */
#include <QCloseEvent>

#include "DIALOGS.h"
#include "MainWidget.h"
#include "QTUTIL.h"

DIALOG_DeviceList::DIALOG_DeviceList(MainWidget* pMain, GUISRV_REQUEST* pReq)
    : CDeviceSelectionDialog(pMain, pReq->paDevice, pReq->NumDevices, 0), m_pMain(pMain), m_pReq(pReq) {
  setAttribute(Qt::WA_DeleteOnClose);
  QTUTIL_RemoveHelpButton(this);
  QTUTIL_SetStayOnTop(this, 1);
  pReq->SelDeviceID = -1;
  pReq->EndianMode = -1;
  setWindowTitle(QString::fromLatin1(pReq->sTitle != nullptr ? pReq->sTitle : ""));
  /* The base class's accept and reject end the dialog without a close
   * event; its finished signal completes the request. */
  QTUTIL_Connect(this, SIGNAL(finished(int)), this, SLOT(_SlotOnFinished()));
}

DIALOG_DeviceList::~DIALOG_DeviceList() {
  _Complete();
}

void DIALOG_DeviceList::_SlotOnFinished() {
  _Complete();
  close();
}

void DIALOG_DeviceList::closeEvent(QCloseEvent* pEvent) {
  _Complete();
  pEvent->accept();
}

void DIALOG_DeviceList::_Complete() {
  if (m_pReq != nullptr) {
    DEVSEL_RESULT Result = GetResult();
    if (Result.Accepted && Result.DeviceIndex >= 0) {
      m_pReq->SelDeviceID = Result.DeviceIndex;
      m_pReq->EndianMode = 0;
    }
    SYS_HANDLE hDone = m_pReq->hDone;
    m_pReq = nullptr;
    SYS_EVENT_Set(hDone);
  }
  m_pMain->RemoveOpenDialog(this);
}
