/*
 * DIALOG_NoEmuUSB: no probe on USB; asks how to reach one over the network
 * (directly by IP or through the tunnel server).
 */
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CustLineEdit.h"
#include "DIALOGS.h"
#include "MainWidget.h"
#include "QTUTIL.h"
#include "UTIL.h"

#ifndef GUISRV_TUNNEL_SERVER
// Asks for a connection method and its parameters and returns them in the request. The combo box
// switches between a direct view with one field and a tunnel view with three more rows, and the
// window is resized to fit. Both buttons and Escape set Button and call close(); closeEvent then
// reads the fields and completes the request. The default server name can be replaced at build
// time by defining this macro.
#define GUISRV_TUNNEL_SERVER "tunnel.kovren.invalid"
#endif

// The size hint serves as the minimum width, so the layout may widen the field but not squeeze it.
static QLineEdit* _Field(QWidget* pParent, const char* sText) {
  QLineEdit* p = QTUTIL_CreateLineEdit(pParent, sText, 0);
  p->setMinimumWidth(p->sizeHint().width());
  p->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return p;
}

DIALOG_NoEmuUSB::DIALOG_NoEmuUSB(MainWidget* pMain, GUISRV_REQUEST* pReq) : GuiSrvDialog(pMain, pReq) {
  // The order of the entries is part of the result: closeEvent returns the index as ConnType, and
  // _SlotOnConnTypeChange takes an index other than 0 as the tunnel.
  static const QTUTIL_COMBO_ITEM _aMethod[] = {{"IP", 0}, {"IP via tunnel", 1}};
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(this);
  pGrid->addWidget(QTUTIL_CreateLabel(this, pReq->sIntro != nullptr ? pReq->sIntro : ""), 0, 0, 1, 2);
  pGrid->addWidget(QTUTIL_CreateLabel(this, "Connection method"), 1, 0);
  m_pConnType = QTUTIL_CreateComboBox(this, _aMethod, 2);
  pGrid->addWidget(m_pConnType, 1, 1);
  m_pHintIP = QTUTIL_CreateLabel(this,
                                 "<Identifier> may be one of the following:\nBlank: Select from a list of available Zelvos\n"
                                 "IP address (e.g. 192.168.2.3)\nSerial number (e.g. 281100001)");
  // Plain text is forced because a label could otherwise take "<Identifier>" for a tag and not
  // show it.
  m_pHintIP->setTextFormat(Qt::PlainText);
  pGrid->addWidget(m_pHintIP, 2, 0, 1, 2);
  m_pHintTunnel = QTUTIL_CreateLabel(this,
                                     "<Identifier> may be one of the following:\nSerial number (e.g. 281100001)\n"
                                     "Nickname (e.g. MyZelvo1234)");
  m_pHintTunnel->setTextFormat(Qt::PlainText);
  pGrid->addWidget(m_pHintTunnel, 3, 0, 1, 2);
  pGrid->addWidget(QTUTIL_CreateFrame(this, QFrame::HLine), 4, 0, 1, 2);
  m_pIdent = _Field(this, "");
  m_pTunnel = _Field(this, GUISRV_TUNNEL_SERVER);
  m_pPort = _Field(this, "19020");
  m_pPassword = _Field(this, "");
  m_pPassword->setEchoMode(QLineEdit::Password);
  static const char* const _asLabel[] = {"Identifier:", "Tunnel server:", "Port:", "Password:"};
  QLineEdit* const apField[] = {m_pIdent, m_pTunnel, m_pPort, m_pPassword};
  for (int i = 0; i < 4; i++) {
    QLabel* pLabel = QTUTIL_CreateLabel(this, _asLabel[i]);
    pGrid->addWidget(pLabel, 5 + i, 0);
    pGrid->addWidget(apField[i], 5 + i, 1);
    // The identifier row is left out since both methods need it. The other rows are stored as
    // pairs of label and field: i = 2, the port, fills entries 2 and 3.
    if (i > 0) {
      m_apTunnelRow[(i - 1) * 2] = pLabel;
      m_apTunnelRow[(i - 1) * 2 + 1] = apField[i];
    }
  }
  QHBoxLayout* pRow = QTUTIL_CreateHBoxLayout();
  pRow->addWidget(QTUTIL_CreateFixedButton(this, pReq->sButton0 != nullptr ? pReq->sButton0 : "Yes", this, SLOT(_SlotOnBtn0())));
  pRow->addWidget(QTUTIL_CreateFixedButton(this, pReq->sButton1 != nullptr ? pReq->sButton1 : "No", this, SLOT(_SlotOnBtn1())));
  pGrid->addLayout(pRow, 9, 0, 1, 2, Qt::AlignHCenter);
  // The combo box starts at index 0 and its signal is not connected yet, so the direct view is set
  // up by hand here. It must happen before the size is fixed, or the window would keep room for
  // the hidden rows.
  m_pHintTunnel->hide();
  for (QWidget* p : m_apTunnelRow) {
    p->hide();
  }
  QTUTIL_SetStayOnTop(this, 1);
  // Closing the window without a button counts as the second button.
  pReq->Button = 1;
  QTUTIL_Connect(m_pConnType, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotOnConnTypeChange(int)));
  setWindowTitle(QString::fromLatin1(pReq->sTitle != nullptr ? pReq->sTitle : ""));
  setFixedSize(sizeHint());
}

// Takes Escape through close(), so that closeEvent still fills in the request.
void DIALOG_NoEmuUSB::reject() {
  _SlotOnBtn1();
}

void DIALOG_NoEmuUSB::_SlotOnBtn0() {
  if (m_pReq != nullptr) {
    m_pReq->Button = 0;
  }
  close();
}

void DIALOG_NoEmuUSB::_SlotOnBtn1() {
  if (m_pReq != nullptr) {
    m_pReq->Button = 1;
  }
  close();
}

void DIALOG_NoEmuUSB::_SlotOnConnTypeChange(int Index) {
  bool Tunnel = (Index != 0);
  m_pHintIP->setVisible(!Tunnel);
  m_pHintTunnel->setVisible(Tunnel);
  for (QWidget* p : m_apTunnelRow) {
    p->setVisible(Tunnel);
  }
  // The layout must be recalculated first; otherwise sizeHint could still describe the rows of the
  // former view.
  layout()->activate();
  setFixedSize(sizeHint());
}

// The fields are returned whichever button was used, so the client has to look at Button before it
// uses them.
void DIALOG_NoEmuUSB::closeEvent(QCloseEvent* pEvent) {
  if (m_pReq != nullptr) {
    m_pReq->ConnType = m_pConnType->currentIndex();
    uint32_t Port = 0;
    QByteArray PortText = m_pPort->text().toLatin1();
    // Text that does not convert gives port 0, whatever the failed call left in the variable.
    if (UTIL_StrToU32(PortText.constData(), &Port) != 0) {
      Port = 0;
    }
    m_pReq->Port = Port;
    // The limits come from sizeof, so these members have to stay arrays; with pointers the limit
    // would shrink to the size of a pointer.
    QTUTIL_QStringToLatin1(m_pReq->acIdent, m_pIdent->text(), sizeof(m_pReq->acIdent));
    QTUTIL_QStringToLatin1(m_pReq->acTunnel, m_pTunnel->text(), sizeof(m_pReq->acTunnel));
    QTUTIL_QStringToLatin1(m_pReq->acPassword, m_pPassword->text(), sizeof(m_pReq->acPassword));
  }
  _Complete();
  pEvent->accept();
}
