/*
 * DIALOG_RXIDCode: asks for the 16-byte ID code a target needs, typed as
 * 32 hexadecimal digits or as 16 characters.
 */
#include <string.h>

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "CustLineEdit.h"
#include "DIALOGS.h"
#include "MainWidget.h"
#include "QTUTIL.h"
#include "UTIL.h"

// Lets the user type an ID code, checks it while it is typed and returns it as 16 bytes. Each
// change of the text or the input mode runs _Validate, which shows an error and disables OK, or
// stores the bytes in m_abCode and enables it. OK, Cancel, Enter and Escape lead to the two slots,
// which set IsAccepted and call close(). closeEvent then copies mode and code into the request
// before completing it.
DIALOG_RXIDCode::DIALOG_RXIDCode(MainWidget* pMain, GUISRV_REQUEST* pReq)
    : GuiSrvDialog(pMain, pReq), m_pEdit(nullptr), m_pHex(nullptr), m_pASCII(nullptr), m_pError(nullptr), m_pOK(nullptr) {
  memset(m_abCode, 0, sizeof(m_abCode));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(this);
  pGrid->addWidget(QTUTIL_CreateFixedLabel(this, pReq->sText != nullptr ? pReq->sText
                                                                        : "Please input the ID Code required for the authentication."),
                   0, 0, 1, 2);
  pGrid->addWidget(QTUTIL_CreateLabel(this, "ID Code:"), 1, 0);
  m_pEdit = QTUTIL_CreateLineEdit(this, pReq->sKey != nullptr ? pReq->sKey : "", 0);
  pGrid->addWidget(m_pEdit, 1, 1);
  m_pError = QTUTIL_CreateLabel(this, "");
  QFont Bold = m_pError->font();
  Bold.setBold(true);
  m_pError->setFont(Bold);
  QPalette Pal = m_pError->palette();
  // The colour is set for all three groups, so the error stays orange when the window is inactive
  // or disabled.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    Pal.setColor(g, QPalette::WindowText, QColor(255, 153, 0));
  }
  m_pError->setPalette(Pal);
  pGrid->addWidget(m_pError, 2, 0, 1, 2);
  QGridLayout* pModes = QTUTIL_CreateGridLayout(nullptr);
  m_pHex = QTUTIL_CreateRadioButton(this, "&Hex: Specify ID Code by hexadecimal 32 digits.", pReq->InputMode == 0 ? 1 : 0,
                                    this, SLOT(_SlotOnRBtnInputMode()));
  m_pASCII = QTUTIL_CreateRadioButton(this, "&ASCII: Specify ID Code by ASCII character within 16 letters.",
                                      pReq->InputMode == 1 ? 1 : 0, this, SLOT(_SlotOnRBtnInputMode()));
  pModes->addWidget(m_pHex, 0, 0);
  pModes->addWidget(m_pASCII, 1, 0);
  QGroupBox* pGroup = QTUTIL_CreateGroupBox(this, "Input Mode", pModes);
  pGroup->setFixedSize(pGroup->sizeHint());
  pGrid->addWidget(pGroup, 3, 0, 1, 2);
  QDialogButtonBox* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_pOK = pButtons->button(QDialogButtonBox::Ok);
  QTUTIL_Connect(m_pOK, SIGNAL(released()), this, SLOT(_SlotOnAccept()));
  QTUTIL_Connect(pButtons->button(QDialogButtonBox::Cancel), SIGNAL(released()), this, SLOT(_SlotOnReject()));
  pGrid->addWidget(pButtons, 4, 0, 1, 2);
  // The layout keeps the window at its size hint, so it follows when the error line is shown or
  // hidden.
  pGrid->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumSize(sizeHint());
  QTUTIL_SetStayOnTop(this, 1);
  setWindowTitle(QString::fromLatin1(pReq->sTitle != nullptr ? pReq->sTitle : "ID Code verification"));
  QTUTIL_Connect(m_pEdit, SIGNAL(textChanged(QString)), this, SLOT(_SlotOnIDCode(QString)));
  m_pEdit->setFocus();
  // Checks the key the client supplied, so OK has the right state before the user types anything.
  _Validate();
}

void DIALOG_RXIDCode::_Validate() {
  if (m_pOK == nullptr) {
    return;  // still being built
  }
  // The length is counted in bytes of the local encoding, so a character that takes two bytes
  // counts twice. The cut at 255 does not change the outcome, as any text that long is too long in
  // both modes.
  QByteArray Text = m_pEdit->text().toLocal8Bit().left(255);
  bool ASCII = m_pASCII->isChecked();
  int Need = ASCII ? 16 : 32;
  const char* sError = nullptr;
  // The code is built in a local array and copied after it has passed in full. Faulty input
  // therefore leaves the last valid code in m_abCode, or zeros if there was none.
  uint8_t abCode[16] = {0};
  if (Text.size() < Need) {
    sError = "ID Code too short.";
  } else if (Text.size() > Need) {
    sError = "ID Code too long.";
  } else if (ASCII) {
    memcpy(abCode, Text.constData(), 16);
  } else {
    for (int i = 0; i < 16 && sError == nullptr; i++) {
      int Hi = UTIL_HexCharToVal((unsigned char)Text[i * 2]);
      int Lo = UTIL_HexCharToVal((unsigned char)Text[i * 2 + 1]);
      if (Hi < 0 || Lo < 0) {
        sError = "Invalid HEX characters.";
      } else {
        // Two digits make one byte, the high one first: "3F" gives 3 * 16 + 15 = 63. The first
        // pair goes to byte 0.
        abCode[i] = (uint8_t)(Hi * 16 + Lo);
      }
    }
  }
  if (sError != nullptr) {
    m_pError->setText(QString::fromLatin1(sError));
    m_pError->show();
    m_pOK->setEnabled(false);
  } else {
    m_pError->hide();
    m_pOK->setEnabled(true);
    memcpy(m_abCode, abCode, sizeof(m_abCode));
  }
}

// Replaces QDialog's accept, which would hide the window without a close event. With OK disabled
// the call has no effect and the dialog stays open.
void DIALOG_RXIDCode::accept() {
  if (m_pOK->isEnabled()) {
    _SlotOnAccept();
  }
}

void DIALOG_RXIDCode::reject() {
  _SlotOnReject();
}

void DIALOG_RXIDCode::_SlotOnAccept() {
  if (!m_pOK->isEnabled()) {
    return;  // an invalid code never leaves the dialog
  }
  if (m_pReq != nullptr) {
    m_pReq->IsAccepted = 1;
  }
  close();
}

void DIALOG_RXIDCode::_SlotOnReject() {
  if (m_pReq != nullptr) {
    m_pReq->IsAccepted = 0;
  }
  close();
}

void DIALOG_RXIDCode::_SlotOnIDCode(const QString&) {
  _Validate();
}

// The same text can change its validity with the mode: 16 characters that pass as ASCII are too
// short as hexadecimal digits.
void DIALOG_RXIDCode::_SlotOnRBtnInputMode() {
  _Validate();
}

void DIALOG_RXIDCode::closeEvent(QCloseEvent* pEvent) {
  if (m_pReq != nullptr) {
    m_pReq->SelInputMode = m_pHex->isChecked() ? 0 : 1;
    // The code is copied after a cancel too, so the client has to look at IsAccepted before it
    // uses the bytes.
    memcpy(m_pReq->abCode, m_abCode, sizeof(m_abCode));
  }
  _Complete();
  pEvent->accept();
}
