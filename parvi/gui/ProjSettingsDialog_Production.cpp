/*
 * The Production and Performance pages: target power, the VTref monitor
 * and fixed VTref, the serial number, what production programming does,
 * time-outs; blank checks, skipping blank data and the verify method.
 */
#include <cstdio>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include "APP.h"
#include "CustLineEdit.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"

namespace {

// The numbers are what the low two bits of EnableTargetPower hold, not combo indexes: picking
// "VCC5V", index 1, stores 3.
const APP_COMBO_ENTRY _aPowSrc[] = {{"None", 0}, {"VCC5V", 3}, {"VTGT", 1}};
// The list has entries for 1 and 3 only. _ShowProduction maps 2 and 4 onto these before it looks a
// value up.
const APP_COMBO_ENTRY _aErase[] = {{"affected sectors", 1}, {"chip", 3}};
const APP_COMBO_ENTRY _aStartApp[] = {{"via SFR access", 0}, {"via reset pin", 1}};
const APP_COMBO_ENTRY _aVerify[] = {{"via CRC", 1}, {"via readback", 2}};

// Fills the combo from the table and keeps each Value as the item's user data, which the slots
// read back with currentData(). N comes from the array type, so a new table entry needs no count
// changed elsewhere.
template <size_t N>
QComboBox* _List(QWidget* pParent, const APP_COMBO_ENTRY (&a)[N], const char* sName, const QObject* pReceiver,
                 const char* sSlot) {
  QComboBox* p = new QComboBox(pParent);
  for (const APP_COMBO_ENTRY& e : a) {
    p->addItem(QString::fromLatin1(e.sText), e.Value);
  }
  p->setObjectName(QString::fromLatin1(sName));
  p->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Connected last on purpose: adding the first item moves the current index from -1 to 0 and
  // emits currentIndexChanged, which would run the slot before the caller has stored the returned
  // pointer in its member.
  QTUTIL_Connect(p, SIGNAL(currentIndexChanged(int)), pReceiver, sSlot);
  return p;
}

// Turns a stored value into an index by searching the table. This works only if p was filled by
// _List from the same table, since item i must be entry i.
template <size_t N>
void _Select(QComboBox* p, const APP_COMBO_ENTRY (&a)[N], int32_t Value) {
  p->setCurrentIndex(APP_GetComboIndexByValue(Value, a, (int)N, 0));
}

// The range starts at 0, so the slots can cast value() to uint32_t without meeting a negative
// number.
QSpinBox* _Spin(QWidget* pParent, int Max, const char* sName, const QObject* pReceiver, const char* sSlot) {
  QSpinBox* p = QTUTIL_CreateSpinBox(pParent, 0, Max, pReceiver, sSlot);
  p->setObjectName(QString::fromLatin1(sName));
  return p;
}

// stateChanged(int) may be wired to a slot without parameters, as Qt drops surplus signal
// arguments. The slots therefore ask the box itself with isChecked().
QCheckBox* _Check(QWidget* pParent, const char* sText, const char* sName, const QObject* pReceiver, const char* sSlot) {
  QCheckBox* p = QTUTIL_CreateCheckBox(pParent, sText, SIGNAL(stateChanged(int)), pReceiver, sSlot);
  p->setObjectName(QString::fromLatin1(sName));
  return p;
}

// Fits an unsigned project value into a spin box's int range. The comparison is made unsigned, so
// 0xFFFFFFFF with Max 0x7FFFFFFF gives 0x7FFFFFFF and not -1; 120000 with Max 99999 gives 99999.
// Max must not be negative.
int _Int(uint32_t v, int Max) { return v > (uint32_t)Max ? Max : (int)v; }

QLabel* _Right(QWidget* pParent, const char* sText) {
  QLabel* p = QTUTIL_CreateLabel(pParent, sText);
  p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return p;
}

// The largest int, as QSpinBox works with int while the project fields are read and written as
// uint32_t.
const int kMaxValue = 0x7FFFFFFF;
// Upper limit in millivolts for the three VTref spin boxes; _ShowProduction cuts larger stored
// values to it for display.
const int kMaxMV = 99999;

}  // namespace

/*********************************************************************
 * Production
 */
QWidget* ProjSettingsDialog::_CreateProductionPage(void) {
  QWidget* pPage = PROJDLG_CreatePageWidget(this, nullptr);
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(pPage);
  /* Target power */
  QGridLayout* pPow = new QGridLayout;
  // The widgets are only built and wired here. Project values come in through _ShowProduction, and
  // what is visible is settled by _UpdateProduction.
  m_pPowSrc = _List(pPage, _aPowSrc, "PROD.PowSrc", this, SLOT(_SlotPRODUCTION_OnComBoxPowSrc()));
  m_pDelayLabel = QTUTIL_CreateLabel(pPage, "Delay before start:");
  m_pDelay = _Spin(pPage, kMaxValue, "PROD.Delay", this, SLOT(_SlotPRODUCTION_OnSpinBoxDelay()));
  m_pDelayMs = QTUTIL_CreateLabel(pPage, "ms");
  m_pDischarge = _Check(pPage, "Discharge target on disconnect", "PROD.Discharge", this,
                        SLOT(_SlotPRODUCTION_OnChkBoxDischarge()));
  pPow->addWidget(QTUTIL_CreateLabel(pPage, "Power source:"), 0, 0);
  pPow->addWidget(m_pPowSrc, 0, 1, 1, 2);
  pPow->addWidget(m_pDelayLabel, 1, 0);
  pPow->addWidget(m_pDelay, 1, 1);
  pPow->addWidget(m_pDelayMs, 1, 2);
  pPow->addWidget(m_pDischarge, 2, 0, 1, 3);
  pGrid->addWidget(PROJDLG_CreateCheckableGroupBox(pPage, "Target Power Supply", pPow, 0, nullptr, nullptr), 0, 0);
  /* VTref */
  QGridLayout* pRef = new QGridLayout;
  m_pVTrefMon = _Check(pPage, "Enable VTref monitor", "PROD.VTrefMon", this, SLOT(_SlotPRODUCTION_OnChkBoxVTrefMon()));
  m_pVTrefMin = _Spin(pPage, kMaxMV, "PROD.VTrefMin", this, SLOT(_SlotPRODUCTION_OnSpinBoxVTref()));
  m_pVTrefMax = _Spin(pPage, kMaxMV, "PROD.VTrefMax", this, SLOT(_SlotPRODUCTION_OnSpinBoxVTref()));
  // The array lists the monitor's widgets from left to right. The loop below takes the grid column
  // from the index, and _UpdateProduction shows or hides the whole array, so a widget added here
  // needs the array and the loop count to grow together.
  m_apVTrefMon[0] = QTUTIL_CreateLabel(pPage, "min.");
  m_apVTrefMon[1] = m_pVTrefMin;
  m_apVTrefMon[2] = QTUTIL_CreateLabel(pPage, "mV");
  m_apVTrefMon[3] = QTUTIL_CreateLabel(pPage, "max.");
  m_apVTrefMon[4] = m_pVTrefMax;
  m_apVTrefMon[5] = QTUTIL_CreateLabel(pPage, "mV");
  pRef->addWidget(m_pVTrefMon, 0, 0);
  for (int i = 0; i < 6; ++i) {
    pRef->addWidget(m_apVTrefMon[i], 0, i + 1);
  }
  m_pFixVTref = _Check(pPage, "Fixed VTref", "PROD.FixVTref", this, SLOT(_SlotPRODUCTION_OnChkBoxFixVTref()));
  m_pFixVTrefValue = _Spin(pPage, kMaxMV, "PROD.FixVTrefValue", this, SLOT(_SlotPRODUCTION_OnSpinBoxVTref()));
  m_pFixVTrefMV = QTUTIL_CreateLabel(pPage, "mV");
  pRef->addWidget(m_pFixVTref, 1, 0);
  // Column 2, not 1, puts the value under the "min." spin box of the row above, and its unit under
  // that row's first "mV".
  pRef->addWidget(m_pFixVTrefValue, 1, 2);
  pRef->addWidget(m_pFixVTrefMV, 1, 3);
  pGrid->addWidget(PROJDLG_CreateCheckableGroupBox(pPage, "Reference voltage settings", pRef, 0, nullptr, nullptr), 1, 0);
  /* Serial number */
  QGridLayout* pSN = new QGridLayout;
  m_pSNAddr = QTUTIL_CreateHexEdit(pPage, this, SLOT(_SlotPRODUCTION_OnLEditAddr()));
  m_pSNAddr->setObjectName(QStringLiteral("PROD.SNAddr"));
  const char* asSN[3] = {"Length", "Next SN", "Increment"};
  const char* asSNName[3] = {"PROD.SNLen", "PROD.SNValue", "PROD.SNInc"};
  pSN->addWidget(_Right(pPage, "Address"), 0, 0);
  pSN->addWidget(m_pSNAddr, 0, 1);
  // Index 0 is the length, 1 the next number, 2 the increment; _ShowProduction and
  // _SlotPRODUCTION_OnSpinBoxSN rely on this order. Row 0 holds the address, hence i + 1.
  for (int i = 0; i < 3; ++i) {
    m_apSN[i] = _Spin(pPage, kMaxValue, asSNName[i], this, SLOT(_SlotPRODUCTION_OnSpinBoxSN()));
    pSN->addWidget(_Right(pPage, asSN[i]), i + 1, 0);
    pSN->addWidget(m_apSN[i], i + 1, 1);
  }
  // This group's own check mark stands for ProgramSN, so it gets a slot and a member, unlike the
  // groups that are mere frames.
  m_pSNGroup = PROJDLG_CreateCheckableGroupBox(pPage, "Program serial number", pSN, 1, this,
                                               SLOT(_SlotPRODUCTION_OnChkBoxProgSN()));
  m_pSNGroup->setObjectName(QStringLiteral("PROD.SN"));
  pGrid->addWidget(m_pSNGroup, 2, 0);
  /* Actions */
  QGridLayout* pAct = new QGridLayout;
  // The & marks the Alt shortcut. The six letters E, P, V, S, U and D differ, which is why
  // "Secure" uses its U: S is taken by "Start application".
  const char* asAct[6] = {"&Erase", "&Program", "&Verify", "&Start application", "Sec&ure chip", "&Disconnect afterwards"};
  const char* asActName[6] = {"PROD.Erase", "PROD.Program", "PROD.Verify", "PROD.StartApp", "PROD.Secure",
                              "PROD.Disconnect"};
  // The position of an action is its identity: _ShowProduction and _SlotPRODUCTION_OnChkBoxAction
  // list the project fields in this same order, and the indexes 0, 3 and 4 are used singly
  // elsewhere. Reordering means changing all of these places.
  for (int i = 0; i < 6; ++i) {
    m_apAction[i] = _Check(pPage, asAct[i], asActName[i], this, SLOT(_SlotPRODUCTION_OnChkBoxAction()));
    pAct->addWidget(m_apAction[i], i, 0);
  }
  m_pEraseType = _List(pPage, _aErase, "PROD.EraseType", this, SLOT(_SlotPRODUCTION_OnComBoxErase()));
  m_pStartApp = _List(pPage, _aStartApp, "PROD.StartAppType", this, SLOT(_SlotPRODUCTION_OnComBoxStartApp()));
  // Rows 0 and 3 place the two lists beside their check boxes, "Erase" and "Start application".
  pAct->addWidget(m_pEraseType, 0, 1);
  pAct->addWidget(m_pStartApp, 3, 1);
  pGrid->addWidget(PROJDLG_CreateCheckableGroupBox(pPage, "Actions performed by 'Production Programming'", pAct, 0,
                                                   nullptr, nullptr),
                   3, 0);
  /* Time-outs */
  QGridLayout* pTo = new QGridLayout;
  const char* asTo[3] = {"Erase", "Program", "Verify"};
  const char* asToName[3] = {"PROD.TimeoutErase", "PROD.TimeoutProgram", "PROD.TimeoutVerify"};
  // Index 0 is erase, 1 program and 2 verify, as _ShowProduction expects when it fills the boxes.
  for (int i = 0; i < 3; ++i) {
    m_apTimeout[i] = _Spin(pPage, kMaxValue, asToName[i], this, SLOT(_SlotPRODUCTION_OnSpinBoxTimeOut()));
    pTo->addWidget(_Right(pPage, asTo[i]), i, 0);
    pTo->addWidget(m_apTimeout[i], i, 1);
    pTo->addWidget(QTUTIL_CreateLabel(pPage, "ms"), i, 2);
  }
  m_pTimeoutGroup = PROJDLG_CreateCheckableGroupBox(pPage, "Override timeouts", pTo, 1, this,
                                                    SLOT(_SlotPRODUCTION_OnChkBoxOverTimeouts()));
  m_pTimeoutGroup->setObjectName(QStringLiteral("PROD.Timeouts"));
  pGrid->addWidget(m_pTimeoutGroup, 4, 0);
  return pPage;
}

// Copies the project into the widgets. Setting a widget to a new value emits its change signal, so
// m_Filling has to be set during the call; otherwise the slots would write back into the project
// while it is still being shown. Visibility is not adjusted here, apart from the secure action, so
// _UpdateProduction has to follow.
void ProjSettingsDialog::_ShowProduction(void) {
  const PROJ_PRODUCTION& p = m_pEditInfo->Project.Production;
  m_pDelay->setValue(_Int(p.TargetPowerDelay, kMaxValue));
  // EnableTargetPower packs two settings: bits 0 and 1 select the power source and bit 2 is the
  // discharge option. A value of 7 thus shows "VCC5V" (3) with the discharge box checked (4).
  m_pDischarge->setChecked((p.EnableTargetPower & 4) != 0);
  _Select(m_pPowSrc, _aPowSrc, p.EnableTargetPower & 3);
  m_pSNGroup->setChecked(p.ProgramSN != 0);
  char acAddr[16];
  // Eight hex digits and the terminator take 9 of the 16 bytes, whatever the 32-bit address is.
  std::snprintf(acAddr, sizeof(acAddr), "%.8X", (unsigned)p.SNAddr);
  m_pSNAddr->setText(QString::fromLatin1(acAddr));
  m_apSN[0]->setValue(_Int(p.SNLen, kMaxValue));
  m_apSN[1]->setValue(_Int(p.SNValue, kMaxValue));
  m_apSN[2]->setValue(_Int(p.SNInc, kMaxValue));
  // Same order as m_apAction, so that index i means the same action in both.
  const uint8_t aAct[6] = {p.AutoPerformsErase,    p.AutoPerformsProgram, p.AutoPerformsVerify,
                           p.AutoPerformsStartApp, p.AutoPerformsSecure,  p.AutoPerformsDisconnect};
  for (int i = 0; i < 6; ++i) {
    m_apAction[i]->setChecked(aAct[i] != 0);
  }
  // Hiding the box leaves AutoPerformsSecure as it is in the project.
  m_apAction[4]->setVisible(m_pEditInfo->Project.DeviceInfoArea.HasSecureFunc != 0);
  // Folds 2 into 1 and 4 into 3, the values the list offers; others pass through. Only the display
  // is mapped: a stored 4 shows "chip" and stays 4 until the user picks another entry.
  int Erase = p.EraseType == 2 ? 1 : p.EraseType == 4 ? 3 : p.EraseType;
  _Select(m_pEraseType, _aErase, Erase);
  _Select(m_pStartApp, _aStartApp, p.StartAppType);
  m_pTimeoutGroup->setChecked(p.OverrideTimeouts != 0);
  m_apTimeout[0]->setValue(_Int(p.TimeoutErase, kMaxValue));
  m_apTimeout[1]->setValue(_Int(p.TimeoutProgram, kMaxValue));
  m_apTimeout[2]->setValue(_Int(p.TimeoutVerify, kMaxValue));
  m_pVTrefMon->setChecked(p.MonitorVTref != 0);
  m_pVTrefMin->setValue(_Int(p.MonitorVTrefMin, kMaxMV));
  m_pVTrefMax->setValue(_Int(p.MonitorVTrefMax, kMaxMV));
  m_pFixVTref->setChecked(p.EnableFixedVTref != 0);
  m_pFixVTrefValue->setValue(_Int(p.FixedVTref, kMaxMV));
}

// Derives visibility from the widgets, not from the project, so it must run after they hold their
// values. The Production slots end here once they have stored a change, which also refreshes the
// Apply state.
void ProjSettingsDialog::_UpdateProduction(void) {
  bool Power = m_pPowSrc->currentData().toInt() != 0;
  // Delay and discharge mean nothing without a power source. They are only hidden, and their
  // stored values survive a switch to "None" and back.
  for (QWidget* w : {(QWidget*)m_pDelayLabel, (QWidget*)m_pDelay, (QWidget*)m_pDelayMs, (QWidget*)m_pDischarge}) {
    w->setVisible(Power);
  }
  for (QWidget* w : m_apVTrefMon) {
    w->setVisible(m_pVTrefMon->isChecked());
  }
  m_pFixVTrefValue->setVisible(m_pFixVTref->isChecked());
  m_pFixVTrefMV->setVisible(m_pFixVTref->isChecked());
  // The erase and start types matter only while their action is checked; index 0 is erase and 3 is
  // start application.
  m_pEraseType->setVisible(m_apAction[0]->isChecked());
  m_pStartApp->setVisible(m_apAction[3]->isChecked());
  UpdateApplyState();
}

void ProjSettingsDialog::_SlotPRODUCTION_OnComBoxPowSrc() {
  // While m_Filling is set, the change comes from the program and not from the user, so nothing is
  // stored. The same guard opens every slot of these two pages.
  if (m_Filling) {
    return;
  }
  uint8_t& e = m_pEditInfo->Project.Production.EnableTargetPower;
  // Replaces bits 0 and 1 and keeps the rest. From 5 (VTGT with discharge), picking "VCC5V" gives
  // 5 & ~3 = 4, then 4 | 3 = 7.
  e = (uint8_t)((e & ~3u) | ((uint32_t)m_pPowSrc->currentData().toInt() & 3u));
  _UpdateProduction();
}

void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxDelay() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Production.TargetPowerDelay = (uint32_t)m_pDelay->value();
  _UpdateProduction();
}

void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxDischarge() {
  if (m_Filling) {
    return;
  }
  uint8_t& e = m_pEditInfo->Project.Production.EnableTargetPower;
  // Touches bit 2 alone, so the power source stays: unchecking turns 7 into 3, and checking turns
  // 3 into 7.
  e = (uint8_t)(m_pDischarge->isChecked() ? (e | 4u) : (e & ~4u));
  _UpdateProduction();
}

void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxVTrefMon() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Production.MonitorVTref = m_pVTrefMon->isChecked() ? 1 : 0;
  _UpdateProduction();
}

void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxFixVTref() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Production.EnableFixedVTref = m_pFixVTref->isChecked() ? 1 : 0;
  _UpdateProduction();
}

void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxProgSN() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Production.ProgramSN = m_pSNGroup->isChecked() ? 1 : 0;
  _UpdateProduction();
}

void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxOverTimeouts() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Production.OverrideTimeouts = m_pTimeoutGroup->isChecked() ? 1 : 0;
  _UpdateProduction();
}

// One slot serves all six boxes. It compares sender() with each box to find the field, so it has
// to be reached through a signal; on a direct call nothing matches and no field is written.
void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxAction() {
  if (m_Filling) {
    return;
  }
  PROJ_PRODUCTION& p = m_pEditInfo->Project.Production;
  uint8_t* apField[6] = {&p.AutoPerformsErase,    &p.AutoPerformsProgram, &p.AutoPerformsVerify,
                         &p.AutoPerformsStartApp, &p.AutoPerformsSecure,  &p.AutoPerformsDisconnect};
  for (int i = 0; i < 6; ++i) {
    if (sender() == m_apAction[i]) {
      *apField[i] = m_apAction[i]->isChecked() ? 1 : 0;
    }
  }
  _UpdateProduction();
}

void ProjSettingsDialog::_SlotPRODUCTION_OnComBoxErase() {
  if (m_Filling) {
    return;
  }
  // Stores the entry's value, so a choice made here always writes 1 or 3.
  m_pEditInfo->Project.Production.EraseType = (uint8_t)m_pEraseType->currentData().toInt();
  _UpdateProduction();
}

void ProjSettingsDialog::_SlotPRODUCTION_OnComBoxStartApp() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Production.StartAppType = (uint8_t)m_pStartApp->currentData().toInt();
  _UpdateProduction();
}

void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxTimeOut() {
  if (m_Filling) {
    return;
  }
  PROJ_PRODUCTION& p = m_pEditInfo->Project.Production;
  p.TimeoutErase = (uint32_t)m_apTimeout[0]->value();
  p.TimeoutProgram = (uint32_t)m_apTimeout[1]->value();
  p.TimeoutVerify = (uint32_t)m_apTimeout[2]->value();
  _UpdateProduction();
}

// Stores only the box that sent the signal. The others may show a value cut to kMaxMV: a
// FixedVTref of 120000 shows as 99999, and editing the minimum leaves the 120000 untouched.
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxVTref() {
  if (m_Filling) {
    return;
  }
  PROJ_PRODUCTION& p = m_pEditInfo->Project.Production;
  if (sender() == m_pVTrefMin) {
    p.MonitorVTrefMin = (uint32_t)m_pVTrefMin->value();
  } else if (sender() == m_pVTrefMax) {
    p.MonitorVTrefMax = (uint32_t)m_pVTrefMax->value();
  } else if (sender() == m_pFixVTrefValue) {
    p.FixedVTref = (uint32_t)m_pFixVTrefValue->value();
  }
  _UpdateProduction();
}

void ProjSettingsDialog::_SlotPRODUCTION_OnLEditAddr() {
  if (m_Filling) {
    return;
  }
  uint32_t v = 0;
  // Any result but 0 leaves the project and the Apply state alone.
  if (QTUTIL_GetLineEditValue(m_pSNAddr, &v) != 0) {
    return;  /* an emptied field became "0"; the address stays */
  }
  m_pEditInfo->Project.Production.SNAddr = v;
  _UpdateProduction();
}

// Writes just the field whose box changed, so a neighbour shown cut to kMaxValue keeps its full
// stored value.
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxSN() {
  if (m_Filling) {
    return;
  }
  PROJ_PRODUCTION& p = m_pEditInfo->Project.Production;
  if (sender() == m_apSN[0]) {
    p.SNLen = (uint32_t)m_apSN[0]->value();
  } else if (sender() == m_apSN[1]) {
    p.SNValue = (uint32_t)m_apSN[1]->value();
  } else if (sender() == m_apSN[2]) {
    p.SNInc = (uint32_t)m_apSN[2]->value();
  }
  _UpdateProduction();
}

/*********************************************************************
 * Performance
 */
QWidget* ProjSettingsDialog::_CreatePerformancePage(void) {
  QWidget* pPage = PROJDLG_CreatePageWidget(this, nullptr);
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(pPage);
  // Puts one or two widgets side by side in a titled frame and places it in the given row; pB may
  // be null. It captures by reference, so it must not outlive this method.
  auto Group = [&](const char* sTitle, QWidget* pA, QWidget* pB, int Row) {
    QGridLayout* g = new QGridLayout;
    g->addWidget(pA, 0, 0);
    if (pB != nullptr) {
      g->addWidget(pB, 0, 1);
    }
    pGrid->addWidget(PROJDLG_CreateCheckableGroupBox(pPage, sTitle, g, 0, nullptr, nullptr), Row, 0);
  };
  // The first two boxes carry the same text and are told apart by their group titles and object
  // names.
  m_pSectorBlank = _Check(pPage, "Perform blank check", "PERF.SectorBlank", this, SLOT(_SlotPERFORMANCE_OnChkBox()));
  m_pChipBlank = _Check(pPage, "Perform blank check", "PERF.ChipBlank", this, SLOT(_SlotPERFORMANCE_OnChkBox()));
  m_pSkipBlank = _Check(pPage, "Skip blank data", "PERF.SkipBlank", this, SLOT(_SlotPERFORMANCE_OnChkBox()));
  m_pVerify = _List(pPage, _aVerify, "PERF.Verify", this, SLOT(_SlotPERFORMANCE_OnComBoxVerify()));
  Group("On \"Erase selected sectors\" (F3)", m_pSectorBlank, nullptr, 0);
  Group("On \"Erase chip\" (F4)", m_pChipBlank, nullptr, 1);
  Group("On \"Program\" (F5)", m_pSkipBlank, nullptr, 2);
  Group("On \"Verify\" (F8)", QTUTIL_CreateLabel(pPage, "Perform verify"), m_pVerify, 3);
  return pPage;
}

// Like _ShowProduction, this needs m_Filling set, or the slots would write back while the page is
// being filled.
void ProjSettingsDialog::_ShowPerformance(void) {
  const PROJ_PERFORMANCE& p = m_pEditInfo->Project.Performance;
  m_pSectorBlank->setChecked(p.PerfromBlankCheckPriorEraseSelectedSectors != 0);
  m_pChipBlank->setChecked(p.PerfromBlankCheckPriorEraseChip != 0);
  // The project stores the opposite of what the box says. Only 1 unchecks it; 0 and every other
  // value show as checked.
  m_pSkipBlank->setChecked(p.DisableSkipBlankDataOnProgram != 1);
  _Select(m_pVerify, _aVerify, p.VerifyType);
}

// Nothing on this page is shown or hidden by a setting, so the slot goes straight to
// UpdateApplyState().
void ProjSettingsDialog::_SlotPERFORMANCE_OnChkBox() {
  if (m_Filling) {
    return;
  }
  PROJ_PERFORMANCE& p = m_pEditInfo->Project.Performance;
  if (sender() == m_pSectorBlank) {
    p.PerfromBlankCheckPriorEraseSelectedSectors = m_pSectorBlank->isChecked() ? 1 : 0;
  } else if (sender() == m_pChipBlank) {
    p.PerfromBlankCheckPriorEraseChip = m_pChipBlank->isChecked() ? 1 : 0;
  } else if (sender() == m_pSkipBlank) {
    // Inverted to match _ShowPerformance: checked stores 0, unchecked stores 1.
    p.DisableSkipBlankDataOnProgram = m_pSkipBlank->isChecked() ? 0 : 1;
  }
  UpdateApplyState();
}

void ProjSettingsDialog::_SlotPERFORMANCE_OnComBoxVerify() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Performance.VerifyType = (uint8_t)m_pVerify->currentData().toInt();
  UpdateApplyState();
}
