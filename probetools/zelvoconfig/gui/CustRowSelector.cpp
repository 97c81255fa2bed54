/*
 * CustRowSelector: check box and status light of a probe row. The record is
 * found again by serial number each time (display-set mutex held).
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

#include "CustRowSelector.h"
#include "GUI_WIDGETS.h"
#include "QTUTIL.h"

EMU_INFO* PCFG_FindRecord(EMU_LIST* pList, uint32_t SerialNo) {
  for (uint32_t i = 0; i < pList->Count; i++) {
    if (pList->paInfo[i].SerialNo == SerialNo) {
      return &pList->paInfo[i];
    }
  }
  return nullptr;
}

static int _LightOf(int MissingCount) {
  if (MissingCount <= 0) {
    return GUI_LIGHT_GOOD;
  }
  return MissingCount == 1 ? GUI_LIGHT_PENDING : GUI_LIGHT_BAD;
}

CustRowSelector::CustRowSelector(QWidget* pParent, EMU_LIST_SET* pDisplay, uint32_t Interface, const EMU_INFO* pInfo)
    : QWidget(pParent), m_pDisplay(pDisplay), m_Interface(Interface), m_SerialNo(pInfo->SerialNo), m_State(-1) {
  m_pChkBox = new QCheckBox(this);
  int Size = m_pChkBox->sizeHint().height();
  m_pLight = GUI_CreateStatusLight(this, _LightOf(pInfo->MissingCount));
  m_pLight->setFixedSize(Size, Size);
  m_State = _LightOf(pInfo->MissingCount);
  QHBoxLayout* pLayout = new QHBoxLayout(this);
  pLayout->setContentsMargins(2, 0, 2, 0);
  pLayout->setSpacing(0);
  pLayout->addWidget(m_pChkBox);
  pLayout->addWidget(m_pLight);
  pLayout->addStretch(1);
  m_pChkBox->setChecked(pInfo->IsChecked != 0);
  QTUTIL_Connect(m_pChkBox, SIGNAL(toggled(bool)), this, SLOT(_Slot_OnChkBox()));
}

bool CustRowSelector::IsChecked() const { return m_pChkBox->isChecked(); }

void CustRowSelector::SetChecked(bool Checked) { m_pChkBox->setChecked(Checked); }

void CustRowSelector::SetState(int MissingCount) {
  m_State = _LightOf(MissingCount);
  GUI_SetStatusLight(m_pLight, m_State);
}

void CustRowSelector::SetEmuInfo(const EMU_INFO* pInfo) {
  m_SerialNo = pInfo->SerialNo;
  bool Was = m_pChkBox->blockSignals(true);  /* the record's own flag: nothing to store */
  m_pChkBox->setChecked(pInfo->IsChecked != 0);
  m_pChkBox->blockSignals(Was);
}

void CustRowSelector::_Slot_OnChkBox() {
  EMULIST_Lock(m_pDisplay);
  EMU_INFO* p = PCFG_FindRecord(m_Interface == EMULIST_IF_USB ? &m_pDisplay->USB : &m_pDisplay->IP, m_SerialNo);
  if (p != nullptr) {
    p->IsChecked = m_pChkBox->isChecked() ? 1 : 0;
  }
  EMULIST_Unlock(m_pDisplay);
}
