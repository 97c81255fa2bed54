/*
 * EditJTAGDeviceDlg: one device of the JTAG chain. The record is written
 * only by OK; the name keeps 63 characters, IRLen 0..255 (a larger stored
 * value is shown as 255).
 */
#include <string.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "CustLineEdit.h"
#include "JTAGWidget.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL.h"

// Edits one JTAGCHAIN_DEVICE through three fields. The constructor fills them from the record and
// shows the dialog as modal; the OK slot reads them back into the record and then accepts, while
// Cancel goes to reject() and leaves the record as it was. The dialog keeps only the pointer, so
// the record has to exist until the dialog is done.
EditJTAGDeviceDlg::EditJTAGDeviceDlg(QWidget* pParent, const char* sTitle, JTAGCHAIN_DEVICE* pDevice)
    : QDialog(pParent), m_pDevice(pDevice) {
  hide();
  QLabel* pName = QTUTIL_CreateFixedLabel(this, "Devicename");
  QLabel* pID = QTUTIL_CreateFixedLabel(this, "ID");
  QLabel* pIRLen = QTUTIL_CreateFixedLabel(this, "IRLen");
  char ac[JTAGCHAIN_NAME_SIZE];
  memcpy(ac, pDevice->Name, sizeof(ac));
  // A name that fills the whole array has no terminator, so the last byte is given up for one.
  ac[sizeof(ac) - 1] = 0;
  m_pName = QTUTIL_CreateLineEdit(this, ac, 0);
  m_pID = QTUTIL_CreateHexEdit(this, this, SLOT(_SlotJTAGDevDlg_OnLEditID()));
  PRINTF_Snprintf(ac, sizeof(ac), "%08X", pDevice->ID);
  m_pID->setText(QString::fromLatin1(ac));
  m_pIRLen = QTUTIL_CreateSpinBox(this, 0, 255, nullptr, nullptr);
  m_pIRLen->setMinimumWidth((int)QTUTIL_GetTextWidth(pIRLen, "IRLen") + 50);
  // Compared as unsigned before the cast: 0xFFFFFFFF as an int would be -1, which the spin box
  // would show as 0.
  m_pIRLen->setValue(pDevice->IRLen > 255u ? 255 : (int)pDevice->IRLen);
  QDialogButtonBox* pBox = new QDialogButtonBox(this);
  QPushButton* pOK = pBox->addButton(QDialogButtonBox::Ok);
  QPushButton* pCancel = pBox->addButton(QDialogButtonBox::Cancel);
  QTUTIL_Connect(pOK, SIGNAL(released()), this, SLOT(_SlotJTAGDevDlg_OnBtnOK()));
  QTUTIL_Connect(pCancel, SIGNAL(released()), this, SLOT(reject()));
  QGridLayout* pLayout = new QGridLayout(this);
  pLayout->addWidget(pName, 0, 0, 1, 2);
  pLayout->addWidget(m_pName, 1, 0, 1, 2);
  pLayout->addWidget(pID, 2, 0);
  pLayout->addWidget(pIRLen, 2, 1);
  pLayout->addWidget(m_pID, 3, 0);
  pLayout->addWidget(m_pIRLen, 3, 1);
  pLayout->addWidget(pBox, 4, 0, 1, -1);
  setWindowTitle(QString::fromLatin1(sTitle != nullptr ? sTitle : ""));
  setFixedSize(sizeHint());
  QTUTIL_RemoveHelpButton(this);
  setModal(true);
  show();
}

void EditJTAGDeviceDlg::_SlotJTAGDevDlg_OnLEditID() { QTUTIL_GetLineEditValue(m_pID, nullptr); }

void EditJTAGDeviceDlg::_SlotJTAGDevDlg_OnBtnOK() {
  char ac[JTAGCHAIN_NAME_SIZE];
  QTUTIL_QStringToLatin1(ac, m_pName->text(), sizeof(ac));
  memcpy(m_pDevice->Name, ac, sizeof(ac));
  char acID[16];
  QTUTIL_QStringToLatin1(acID, m_pID->text(), sizeof(acID));
  const char* s = acID;
  int32_t ID = 0;
  // Text that does not parse stores 0 rather than keeping the old ID.
  if (UTIL_ParseHex(&s, &ID) != 0) {
    ID = 0;
  }
  // The parser delivers a signed value; the cast keeps its bits, so -1 is stored as 0xFFFFFFFF.
  m_pDevice->ID = (uint32_t)ID;
  m_pDevice->IRLen = (uint32_t)m_pIRLen->value();
  accept();
}
