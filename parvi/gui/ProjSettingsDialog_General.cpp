/*
 * The General and Target Interface pages: how the probe is reached, the
 * module selection, the user-interface mode, the target interface with its
 * speeds before and after the init steps, and the JTAG scan chain.
 */
#include <cstring>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>

#include "APP.h"
#include "CustLineEdit.h"
#include "JTAGWidget.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"
#include "TIFSpeedComboBox.h"
#include "UTIL.h"
#include "VorderModuleSelectionWidget.h"

namespace {

const APP_COMBO_ENTRY _aUSBDev[] = {{"Device 0", 0}, {"Device 1", 1}, {"Device 2", 2}, {"Device 3", 3}};
// The position in the list is not the stored value: "FINE" is the third entry but stores 3, and
// "cJTAG" is the fourth but stores 7. The slots therefore read currentData() and not
// currentIndex().
const APP_COMBO_ENTRY _aTIF[] = {{"JTAG", 0}, {"SWD", 1}, {"FINE", 3}, {"cJTAG", 7}};

// Taking the array by reference lets the compiler supply N, so a table can grow without a count to
// keep in step. Adding the first item already moves the current index from -1 to 0, so the callers
// connect currentIndexChanged only after this returns.
template <size_t N>
QComboBox* _CreateList(QWidget* pParent, const APP_COMBO_ENTRY (&a)[N], const char* sName) {
  QComboBox* p = new QComboBox(pParent);
  for (const APP_COMBO_ENTRY& e : a) {
    p->addItem(QString::fromLatin1(e.sText), e.Value);
  }
  p->setObjectName(QString::fromLatin1(sName));
  return p;
}

// The reverse of reading currentData(): with _aTIF, a stored value of 7 selects index 3. The table
// must be the one the combo box was filled from, because the index is counted in that table.
template <size_t N>
void _Select(QComboBox* p, const APP_COMBO_ENTRY (&a)[N], int32_t Value) {
  p->setCurrentIndex(APP_GetComboIndexByValue(Value, a, (int)N, 0));
}

// sSlot is the text produced by SLOT(), which Qt looks up at run time. If a slot is renamed in the
// class but not at the caller, the code still compiles and the button is simply not connected.
QRadioButton* _Radio(QWidget* pParent, const char* sText, const char* sName, const QObject* pReceiver,
                     const char* sSlot) {
  QRadioButton* p = QTUTIL_CreateRadioButton(pParent, sText, 0, pReceiver, sSlot);
  p->setObjectName(QString::fromLatin1(sName));
  return p;
}

}  // namespace

/*********************************************************************
 * General
 */
QWidget* ProjSettingsDialog::_CreateGeneralPage(void) {
  // Only builds and connects the widgets. m_pEditInfo appears here just inside sizeof, so no
  // setting is read; the values arrive with _ShowGeneral() and _UpdateGeneral().
  QWidget* pPage = PROJDLG_CreatePageWidget(this, nullptr);
  QGridLayout* pConn = new QGridLayout;
  m_apConnect[0] = _Radio(pPage, "&USB", "GEN.USB", this, SLOT(_SlotGENERAL_OnRBtnConnectMode()));
  m_apConnect[1] = _Radio(pPage, "USB S&N", "GEN.USBSN", this, SLOT(_SlotGENERAL_OnRBtnConnectMode()));
  m_apConnect[2] = _Radio(pPage, "&TCP/IP", "GEN.TCPIP", this, SLOT(_SlotGENERAL_OnRBtnConnectMode()));
  m_apConnect[0]->setChecked(true);
  m_pUSBDev = _CreateList(pPage, _aUSBDev, "GEN.USBDev");
  QTUTIL_Connect(m_pUSBDev, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotGENERAL_OnComBoxUSBDev()));
  m_pUSBSN = QTUTIL_CreateSpinBox(pPage, 0, 0x7FFFFFFF, this, SLOT(_SlotGENERAL_OnSpinBoxUSBSN()));
  m_pUSBSN->setObjectName(QStringLiteral("GEN.SerialNo"));
  m_pHost = QTUTIL_CreateLineEdit(pPage, "", 0);
  m_pHost->setObjectName(QStringLiteral("GEN.Host"));
  m_pHost->setMinimumWidth(150);
  // This limit counts characters, while the project field holds bytes in the local 8-bit encoding,
  // one of them reserved for the terminating zero. A name with multi-byte characters can pass here
  // and still be too long, so _SlotGENERAL_OnLEditIP() bounds its copy by the field size as well.
  m_pHost->setMaxLength((int)sizeof(m_pEditInfo->Project.General.HostName) - 1);
  QTUTIL_Connect(m_pHost, SIGNAL(editingFinished()), this, SLOT(_SlotGENERAL_OnLEditIP()));
  m_pModules = new VorderModuleSelectionWidget(pPage, 24, 8);
  m_pModules->setObjectName(QStringLiteral("GEN.Modules"));
  QTUTIL_Connect(m_pModules, SIGNAL(toggled(bool)), this, SLOT(_SlotGENERAL_OnGBoxModuleSelection()));
  QTUTIL_Connect(m_pModules, SIGNAL(SignalSelectionUpdate()), this, SLOT(_SlotGENERAL_OnModuleSelectionUpdate()));
  pConn->addWidget(m_apConnect[0], 0, 0);
  pConn->addWidget(m_pUSBDev, 0, 1, 1, -1);
  pConn->addWidget(m_apConnect[1], 1, 0);
  pConn->addWidget(m_pUSBSN, 1, 1);
  pConn->addWidget(m_apConnect[2], 2, 0);
  pConn->addWidget(m_pHost, 2, 1, 1, -1);
  pConn->addWidget(m_pModules, 3, 0, 1, -1);
  // Qt makes radio buttons with the same parent exclude each other. The connection buttons need a
  // group box of their own before m_pEngineering is checked below; with pPage as the common
  // parent, that check would clear the "&USB" button.
  QGroupBox* pConnGroup = PROJDLG_CreateCheckableGroupBox(pPage, "Connection type", pConn, 0, nullptr, nullptr);
  QGridLayout* pMode = new QGridLayout;
  m_pEngineering = _Radio(pPage, "&Engineering (More options, typically used for setup)", "GEN.Engineering", this,
                          SLOT(_SlotGENERAL_OnRBtnViewMode()));
  m_pSimplified = _Radio(pPage, "&Simplified (Less options, typically used for production)", "GEN.Simplified", this,
                         SLOT(_SlotGENERAL_OnRBtnViewMode()));
  m_pEngineering->setChecked(true);
  pMode->addWidget(m_pEngineering, 0, 0);
  pMode->addWidget(m_pSimplified, 1, 0);
  QGroupBox* pModeGroup = PROJDLG_CreateCheckableGroupBox(pPage, "User interface &mode", pMode, 0, nullptr, nullptr);
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(pPage);
  pGrid->addWidget(pConnGroup, 0, 0);
  pGrid->addWidget(pModeGroup, 1, 0);
  return pPage;
}

// Does not set m_Filling itself, so the caller has to. Otherwise the change signals of the widgets
// would run the slots, which write into the same structure that is still being read here through
// g.
void ProjSettingsDialog::_ShowGeneral(void) {
  const PROJ_GENERAL& g = m_pEditInfo->Project.General;
  // Just 1 and 2 have a button of their own, and everything else falls back to "&USB". A stored
  // mode of 5 is shown as USB, yet the project keeps the 5 until the user picks a button.
  m_apConnect[g.ConnectMode == 1 ? 1 : g.ConnectMode == 2 ? 2 : 0]->setChecked(true);
  _Select(m_pUSBDev, _aUSBDev, g.USBPort);
  // The project stores 32 unsigned bits but a spin box holds a signed int, so 0x80000000 and above
  // are shown as 0x7FFFFFFF. Without the clamp the cast would give a negative number.
  m_pUSBSN->setValue(g.USBSerialNo > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)g.USBSerialNo);
  m_pHost->setText(QString::fromLocal8Bit(g.HostName, (int)UTIL_StrNLen(g.HostName, sizeof(g.HostName))));
  (g.GUIMode != 0 ? m_pSimplified : m_pEngineering)->setChecked(true);
}

// Brings visibility and the module widget in line with the project after a change; the slots of
// this page end here. It also switches buttons of m_pJTAG, which belongs to the Target Interface
// page, so both pages must exist before the first call.
void ProjSettingsDialog::_UpdateGeneral(void) {
  const PROJ_GENERAL& g = m_pEditInfo->Project.General;
  m_pUSBDev->setVisible(g.ConnectMode != 1 && g.ConnectMode != 2);  /* a value outside the list shows "&USB" */
  m_pUSBSN->setVisible(g.ConnectMode == 1);
  m_pHost->setVisible(g.ConnectMode == 2);
  // Setting the module widget can emit the signals whose slots call this method again, so they are
  // muted meanwhile. The old value is put back instead of false because the method may be called
  // while a caller is itself filling the dialog.
  bool Was = m_Filling;
  m_Filling = true;
  m_pModules->setChecked(g.UseATEModuleSelection != 0);
  m_pModules->SetSelection(g.aATEModuleSel);
  m_Filling = Was;
  // Detecting and verifying the chain are offered only while module selection is off. _ShowTIF()
  // applies the same condition, so the two have to be changed together.
  m_pJTAG->EnableDetectButton(g.UseATEModuleSelection == 0);
  m_pJTAG->EnableVerifyButton(g.UseATEModuleSelection == 0);
  UpdateApplyState();
}

void ProjSettingsDialog::_SlotGENERAL_OnRBtnConnectMode() {
  if (m_Filling) {
    return;
  }
  PROJ_GENERAL& g = m_pEditInfo->Project.General;
  // Reads the state of all three buttons and not which one sent the signal. A switch from one
  // button to another may run the slot twice, and the last run still leaves the right mode.
  g.ConnectMode = m_apConnect[0]->isChecked() ? 0 : m_apConnect[1]->isChecked() ? 1 : m_apConnect[2]->isChecked() ? 2 : 0;
  _UpdateGeneral();
}

void ProjSettingsDialog::_SlotGENERAL_OnComBoxUSBDev() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.General.USBPort = (uint8_t)m_pUSBDev->currentData().toInt();
  _UpdateGeneral();
}

void ProjSettingsDialog::_SlotGENERAL_OnSpinBoxUSBSN() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.General.USBSerialNo = (uint32_t)m_pUSBSN->value();
  _UpdateGeneral();
}

void ProjSettingsDialog::_SlotGENERAL_OnLEditIP() {
  if (m_Filling) {
    return;
  }
  PROJ_GENERAL& g = m_pEditInfo->Project.General;
  QByteArray b = m_pHost->text().toLocal8Bit();
  // Clearing the whole field first leaves no bytes of a longer old name behind the new one: after
  // "probe-17" is replaced by "lab", the rest of the field holds zeros.
  std::memset(g.HostName, 0, sizeof(g.HostName));
  UTIL_CopyString(g.HostName, b.constData(), sizeof(g.HostName));  /* at most 127 characters */
  _UpdateGeneral();
}

void ProjSettingsDialog::_SlotGENERAL_OnRBtnViewMode() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.General.GUIMode = m_pEngineering->isChecked() ? 0 : 1;
  _UpdateGeneral();
}

void ProjSettingsDialog::_SlotGENERAL_OnGBoxModuleSelection() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.General.UseATEModuleSelection = m_pModules->isChecked() ? 1 : 0;
  _UpdateGeneral();
}

void ProjSettingsDialog::_SlotGENERAL_OnModuleSelectionUpdate() {
  if (m_Filling) {
    return;
  }
  // The widget writes its selection straight into the project array. _UpdateGeneral() then hands
  // the same array back to the widget with the slots muted, which keeps this from looping.
  m_pModules->GetSelection(m_pEditInfo->Project.General.aATEModuleSel);
  _UpdateGeneral();
}

/*********************************************************************
 * Target Interface
 */
QWidget* ProjSettingsDialog::_CreateTIFPage(void) {
  // Builds two parallel sets of speed controls, where index 0 belongs to the Speed0 fields of the
  // project and index 1 to the Speed1 fields. The arrays below give each set its own slots and
  // object names.
  QWidget* pPage = PROJDLG_CreatePageWidget(this, nullptr);
  m_pTIFPage = pPage;
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(pPage);
  QGridLayout* pRow = new QGridLayout;
  pRow->setContentsMargins(0, 0, 0, 0);
  m_pTIF = _CreateList(pPage, _aTIF, "TIF.List");
  QTUTIL_Connect(m_pTIF, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotTIF_OnComBoxTIF()));
  pRow->addWidget(QTUTIL_CreateLabel(pPage, "Selected target interface:"), 0, 0);
  pRow->addWidget(m_pTIF, 0, 1);
  pGrid->addLayout(pRow, 0, 0, 1, 2, Qt::AlignLeft);
  const char* asRadioSlot[2] = {SLOT(_SlotTIF_OnRBtnBeforeSpeed()), SLOT(_SlotTIF_OnRBtnAfterSpeed())};
  const char* asListSlot[2] = {SLOT(_SlotTIF_OnComBoxBeforeSpeed()), SLOT(_SlotTIF_OnComBoxAfterSpeed())};
  const char* asPrefix[2] = {"TIF.Before", "TIF.After"};
  for (int i = 0; i < 2; ++i) {
    QGridLayout* pBox = new QGridLayout;
    QString Prefix = QString::fromLatin1(asPrefix[i]);
    m_apAuto[i] = QTUTIL_CreateRadioButton(pPage, "&Auto selection", 0, this, asRadioSlot[i]);
    m_apAdaptive[i] = QTUTIL_CreateRadioButton(pPage, "Adaptive &clocking", 0, this, asRadioSlot[i]);
    m_apFixed[i] = QTUTIL_CreateRadioButton(pPage, "", 0, this, asRadioSlot[i]);
    m_apFixed[i]->setChecked(true);
    // The "fixed" button has no text, so it is narrowed to its bare indicator and the speed list
    // sits right next to it in the row.
    m_apFixed[i]->setFixedWidth(m_apFixed[i]->minimumSizeHint().width());
    m_apAuto[i]->setObjectName(Prefix + QStringLiteral(".Auto"));
    m_apAdaptive[i]->setObjectName(Prefix + QStringLiteral(".Adaptive"));
    m_apFixed[i]->setObjectName(Prefix + QStringLiteral(".Fixed"));
    m_apSpeed[i] = new TIFSpeedComboBox(pPage);
    m_apSpeed[i]->setObjectName(Prefix + QStringLiteral(".Speed"));
    QTUTIL_Connect(m_apSpeed[i], SIGNAL(SignalSpeedChanged()), this, asListSlot[i]);
    m_apKHz[i] = QTUTIL_CreateLabel(pPage, "kHz");
    pBox->addWidget(m_apAuto[i], 0, 0, 1, 3);
    pBox->addWidget(m_apAdaptive[i], 1, 0, 1, 3);
    pBox->addWidget(m_apFixed[i], 2, 0);
    pBox->addWidget(m_apSpeed[i], 2, 1);
    pBox->addWidget(m_apKHz[i], 2, 2);
    // "before" and "after" are only placeholders: _SlotTIF_OnSignalUpdatePage() replaces both
    // titles with ones that name the selected interface.
    m_apSpeedGroup[i] = PROJDLG_CreateCheckableGroupBox(pPage, i == 0 ? "before" : "after", pBox, 0, nullptr, nullptr);
    m_apSpeedGroup[i]->setObjectName(Prefix);
    pGrid->addWidget(m_apSpeedGroup[i], 1, i);
  }
  JTAGWIDGET_OPTIONS Opt = {1, 1};
  // The widget gets the address of the chain inside the edited project, not a value to show once.
  // The structure behind m_pEditInfo must therefore stay where it is for as long as the widget
  // uses that pointer.
  m_pJTAG = new JTAGWidget(pPage, &m_pEditInfo->Project.Jtag.Chain, &Opt);
  m_pJTAG->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QTUTIL_Connect(m_pJTAG, SIGNAL(SignalUpdated()), this, SLOT(_SlotTIF_OnSignalUpdatePage()));
  QTUTIL_Connect(m_pJTAG, SIGNAL(SignalDetect()), this, SLOT(_SlotTIF_OnBtnDetect()));
  QTUTIL_Connect(m_pJTAG, SIGNAL(SignalVerify()), this, SLOT(_SlotTIF_OnBtnVerify()));
  // These three connections run the other way: the dialog emits them to make the widget refresh,
  // rebuild or select a line. The argument type in SIGNAL and SLOT is compared as text, so
  // uint32_t has to be spelled alike in both.
  QTUTIL_Connect(this, SIGNAL(_SignalUpdateJTAGWidget()), m_pJTAG, SLOT(SlotUpdateElements()));
  QTUTIL_Connect(this, SIGNAL(_SignalReInitJTAGWidget()), m_pJTAG, SLOT(SlotReInitElements()));
  QTUTIL_Connect(this, SIGNAL(_SignalSelectLineJTAGTable(uint32_t)), m_pJTAG, SLOT(SlotSelectLine(uint32_t)));
  pGrid->addWidget(m_pJTAG, 2, 0, 1, 2);
  return pPage;
}

// Puts the numbered project fields into small arrays so that one loop can serve both sets. If the
// maximum and adaptive flags are both set, "Auto selection" wins, since it is tested first. Like
// _ShowGeneral(), it relies on the caller having set m_Filling.
void ProjSettingsDialog::_ShowTIF(void) {
  const PROJ_JTAG& j = m_pEditInfo->Project.Jtag;
  _Select(m_pTIF, _aTIF, j.TargetIF);
  const uint32_t aSpeed[2] = {j.Speed0, j.Speed1};
  const bool aMax[2] = {j.UseMaxSpeed0 != 0, j.UseMaxSpeed1 != 0};
  const bool aAdaptive[2] = {j.UseAdaptive0 != 0, j.UseAdaptive1 != 0};
  for (int i = 0; i < 2; ++i) {
    m_apSpeed[i]->SetSpeedKHz(aSpeed[i]);
    (aMax[i] ? m_apAuto[i] : aAdaptive[i] ? m_apAdaptive[i] : m_apFixed[i])->setChecked(true);
  }
  bool On = m_pEditInfo->Project.General.UseATEModuleSelection == 0;
  m_pJTAG->EnableDetectButton(On);
  m_pJTAG->EnableVerifyButton(On);
}

void ProjSettingsDialog::_SlotTIF_OnComBoxTIF() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Jtag.TargetIF = (uint8_t)m_pTIF->currentData().toInt();
  _SlotTIF_OnSignalUpdatePage();
}

// Keeps the two flags exclusive: each branch writes both, so at most one is 1 afterwards. Neither
// flag set means a fixed speed. The automatic and adaptive branches leave Speed0 alone, so the
// last fixed speed is still there when the user returns to it.
void ProjSettingsDialog::_SlotTIF_OnRBtnBeforeSpeed() {
  if (m_Filling) {
    return;
  }
  PROJ_JTAG& j = m_pEditInfo->Project.Jtag;
  if (m_apFixed[0]->isChecked()) {
    j.UseAdaptive0 = 0;
    j.UseMaxSpeed0 = 0;
    int32_t k = m_apSpeed[0]->GetSpeedKHz();
    // A negative result means the list has no usable speed. The old one is then kept: with 4000
    // stored and -1 returned, Speed0 stays 4000 instead of turning into a huge unsigned number.
    j.Speed0 = k >= 0 ? (uint32_t)k : j.Speed0;
  } else if (m_apAdaptive[0]->isChecked()) {
    j.UseAdaptive0 = 1;
    j.UseMaxSpeed0 = 0;
  } else if (m_apAuto[0]->isChecked()) {
    j.UseAdaptive0 = 0;
    j.UseMaxSpeed0 = 1;
  }
  _SlotTIF_OnSignalUpdatePage();
}

// Same rules as _SlotTIF_OnRBtnBeforeSpeed(), applied to index 1 and the Speed1 fields. A change
// to one of the two normally belongs in the other as well.
void ProjSettingsDialog::_SlotTIF_OnRBtnAfterSpeed() {
  if (m_Filling) {
    return;
  }
  PROJ_JTAG& j = m_pEditInfo->Project.Jtag;
  if (m_apFixed[1]->isChecked()) {
    j.UseAdaptive1 = 0;
    j.UseMaxSpeed1 = 0;
    int32_t k = m_apSpeed[1]->GetSpeedKHz();
    j.Speed1 = k >= 0 ? (uint32_t)k : j.Speed1;
  } else if (m_apAdaptive[1]->isChecked()) {
    j.UseAdaptive1 = 1;
    j.UseMaxSpeed1 = 0;
  } else if (m_apAuto[1]->isChecked()) {
    j.UseAdaptive1 = 0;
    j.UseMaxSpeed1 = 1;
  }
  _SlotTIF_OnSignalUpdatePage();
}

// Stores just the number and leaves the flags alone, because the list is enabled only while both
// are 0.
void ProjSettingsDialog::_SlotTIF_OnComBoxBeforeSpeed() {
  if (m_Filling) {
    return;
  }
  int32_t k = m_apSpeed[0]->GetSpeedKHz();
  if (k >= 0) {
    m_pEditInfo->Project.Jtag.Speed0 = (uint32_t)k;
  }
  _SlotTIF_OnSignalUpdatePage();
}

void ProjSettingsDialog::_SlotTIF_OnComBoxAfterSpeed() {
  if (m_Filling) {
    return;
  }
  int32_t k = m_apSpeed[1]->GetSpeedKHz();
  if (k >= 0) {
    m_pEditInfo->Project.Jtag.Speed1 = (uint32_t)k;
  }
  _SlotTIF_OnSignalUpdatePage();
}

// Has no m_Filling check, unlike the other slots: it writes nothing to the project and only
// derives the look of the page from it. The slots above call it directly, and the chain widget
// reaches it through SignalUpdated().
void ProjSettingsDialog::_SlotTIF_OnSignalUpdatePage() {
  const PROJ_JTAG& j = m_pEditInfo->Project.Jtag;
  const char* sName = "Unknown";  /* an interface this page does not offer */
  bool IsJTAG = false;
  switch (j.TargetIF) {
  // 0 and 7 are handled alike, so cJTAG also gets the title "JTAG", the adaptive clocking button
  // and the scan chain.
  case 0:
  case 7: sName = "JTAG"; IsJTAG = true; break;
  case 1: sName = "SWD"; break;
  case 3: sName = "FINE"; break;
  default: break;
  }
  // The speed list is usable only in fixed mode. With UseMaxSpeed0 at 1 and both flags of the
  // second set at 0, the left list is greyed and the right one can be edited.
  const bool aFree[2] = {j.UseAdaptive0 == 0 && j.UseMaxSpeed0 == 0, j.UseAdaptive1 == 0 && j.UseMaxSpeed1 == 0};
  for (int i = 0; i < 2; ++i) {
    m_apAdaptive[i]->setVisible(IsJTAG);
    m_apSpeed[i]->setEnabled(aFree[i]);
    m_apKHz[i]->setEnabled(aFree[i]);
    m_apSpeedGroup[i]->setTitle(QString::fromLatin1(sName) +
                                QString::fromLatin1(i == 0 ? " speed before init steps" : " speed after init steps"));
  }
  m_pJTAG->setVisible(IsJTAG);
  UpdateApplyState();
}
