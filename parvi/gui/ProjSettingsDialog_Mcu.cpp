/*
 * The MCU page: the device with its chooser (job 14, then job 5 on a
 * private copy), endianness, the script file, the core-ID check, the
 * work-RAM override and the CPU clock. Every device fact comes from the
 * device area jobs 4 and 5 filled: nothing here asks the MCU database or
 * the probe library.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "APP.h"
#include "APP_PROJECT.h"
#include "CDeviceSelectionDialog.h"
#include "CustLineEdit.h"
#include "CustStepsTbl.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"
#include "UTIL.h"

namespace {

const APP_COMBO_ENTRY _aEndian[] = {{"Little Endian", 0}, {"Big Endian", 1}};
const uint32_t _aRAMSize[] = {1024,   4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,
                              65536,  98304,  131072, 196608, 262144, 393216, 524288, 786432, 1048576};
// The separate QToolTip rule is needed because a tool tip takes over the style sheet of its
// widget; without it the long warning texts would also appear bold and orange.
const char* const _sWarnStyle =
    "QLabel {  color:       darkorange;  font-weight: bold;}QToolTip {  color:       black;  font-weight: normal;}";

/* Where the "?" next to the work-RAM address leads. */
const char* const _sRAMHelpUrl = "https://www.kovren.example/parvi/manual/work-ram-settings";

// Project strings live in fixed-size arrays. Passing the array size as the limit keeps the read
// inside the field even if the text fills it without a terminating zero.
QString _Text(const char* s, uint32_t Size) { return QString::fromLocal8Bit(s, (int)UTIL_StrNLen(s, Size)); }

// sFormat must take exactly one unsigned value. Eight hex digits and the terminating zero fit
// easily into the 16 bytes; "%.8X" pads with zeros, so 0x1F becomes "0000001F", while "%X" gives
// "1F".
QString _Hex(const char* sFormat, uint32_t v) {
  char ac[16];
  std::snprintf(ac, sizeof(ac), sFormat, (unsigned)v);
  return QString::fromLatin1(ac);
}

QLabel* _Right(QWidget* pParent, const char* sText) {
  QLabel* p = QTUTIL_CreateLabel(pParent, sText);
  p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return p;
}

QLabel* _Warning(QWidget* pParent, const char* sName) {
  QLabel* p = QTUTIL_CreateLabel(pParent, "[!]");
  p->setStyleSheet(QString::fromLatin1(_sWarnStyle));
  // The size is fixed only after the style sheet is set, because bold text is wider and the hint
  // has to be taken from the final font.
  p->setFixedSize(p->minimumSizeHint());
  p->setObjectName(QString::fromLatin1(sName));
  return p;
}

}  // namespace

// Builds the page without reading a setting. The RAM size list stays empty here, since its entries
// depend on the device, and _FillRAMSizes() supplies them when the page is shown.
QWidget* ProjSettingsDialog::_CreateMCUPage(void) {
  QWidget* pPage = PROJDLG_CreatePageWidget(this, nullptr);
  /* Target device */
  QGridLayout* pDev = new QGridLayout;
  // Device and core are display fields: the slots here never read them back, and a new device
  // comes in only through the "..." button.
  m_pDevice = QTUTIL_CreateLineEdit(pPage, "", 1);
  m_pDevice->setObjectName(QStringLiteral("MCU.Device"));
  m_pBtnSelDevice = QTUTIL_CreateFixedButton(pPage, "...", this, SLOT(_SlotMCU_OnBtnSelDevice()));
  m_pBtnSelDevice->setObjectName(QStringLiteral("MCU.SelDevice"));
  m_pCore = QTUTIL_CreateLineEdit(pPage, "", 1);
  m_pCore->setObjectName(QStringLiteral("MCU.Core"));
  m_pEndian = new QComboBox(pPage);
  for (const APP_COMBO_ENTRY& e : _aEndian) {
    m_pEndian->addItem(QString::fromLatin1(e.sText), e.Value);
  }
  m_pEndian->setObjectName(QStringLiteral("MCU.Endian"));
  m_pEndian->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QTUTIL_Connect(m_pEndian, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotMCU_OnComboBoxEndian()));
  pDev->addWidget(QTUTIL_CreateLabel(pPage, "Device"), 0, 0);
  pDev->addWidget(m_pDevice, 0, 1);
  pDev->addWidget(m_pBtnSelDevice, 0, 2);
  pDev->addWidget(QTUTIL_CreateLabel(pPage, "Core"), 1, 0);
  pDev->addWidget(m_pCore, 1, 1);
  pDev->addWidget(QTUTIL_CreateLabel(pPage, "Endianness"), 2, 0);
  pDev->addWidget(m_pEndian, 2, 1, Qt::AlignLeft);
  m_pDevice->setMinimumWidth(300);
  /* Target options */
  QGridLayout* pOpt = new QGridLayout;
  m_pScript = QTUTIL_CreateCheckBox(pPage, "Use Zelvo script file", SIGNAL(stateChanged(int)), this,
                                    SLOT(_SlotMCU_OnChkBoxScript()));
  m_pScript->setObjectName(QStringLiteral("MCU.Script"));
  m_pScriptPath = QTUTIL_CreateLineEdit(pPage, "", 1);
  m_pScriptPath->setObjectName(QStringLiteral("MCU.ScriptPath"));
  m_pBtnSelScript = QTUTIL_CreateFixedButton(pPage, "...", this, SLOT(_SlotMCU_OnBtnSelScript()));
  pOpt->addWidget(m_pScript, 0, 0);
  pOpt->addWidget(m_pScriptPath, 0, 1);
  pOpt->addWidget(m_pBtnSelScript, 0, 2);
  QGridLayout* pCore = new QGridLayout;
  m_pCoreID = QTUTIL_CreateHexEdit(pPage, this, SLOT(_SlotMCU_OnLEditCoreID()));
  m_pCoreID->setObjectName(QStringLiteral("MCU.CoreID"));
  m_pCoreIDMask = QTUTIL_CreateHexEdit(pPage, this, SLOT(_SlotMCU_OnLEditCoreIDMask()));
  m_pCoreIDMask->setObjectName(QStringLiteral("MCU.CoreIDMask"));
  pCore->addWidget(_Right(pPage, "ID"), 0, 0);
  pCore->addWidget(m_pCoreID, 0, 1);
  pCore->addWidget(_Right(pPage, "Mask"), 1, 0);
  pCore->addWidget(m_pCoreIDMask, 1, 1);
  // The title check box of this group is the setting itself, so the group gets a slot. Qt greys
  // the contents of an unchecked group box, which locks the ID and mask fields without further
  // code.
  m_pCoreIDGroup = PROJDLG_CreateCheckableGroupBox(pPage, "Check core ID", pCore, 1, this, SLOT(_SlotMCU_OnChkBoxCoreID()));
  m_pCoreIDGroup->setObjectName(QStringLiteral("MCU.CheckCoreID"));
  pOpt->addWidget(m_pCoreIDGroup, 1, 0, 1, -1);
  QGridLayout* pRAM = new QGridLayout;
  char acLink[160];
  std::snprintf(acLink, sizeof(acLink), "Address <a href=\"%s\">?</a>", _sRAMHelpUrl);
  QLabel* pAddrLabel = QTUTIL_CreateLabel(pPage, acLink);
  QTUTIL_SetLabelRichText(pAddrLabel, 1, 1);
  m_pRAMAddr = QTUTIL_CreateHexEdit(pPage, this, SLOT(_SlotMCU_OnLEditAddr()));
  m_pRAMAddr->setObjectName(QStringLiteral("MCU.RAMAddr"));
  // Both warning signs are created once and then only shown or hidden by _UpdateMCU(), which
  // compares the project with the device defaults. Their tool tips depend on the device and are
  // set when the page is filled.
  m_pRAMAddrWarn = _Warning(pPage, "MCU.RAMAddrWarn");
  m_pRAMSize = new QComboBox(pPage);
  m_pRAMSize->setObjectName(QStringLiteral("MCU.RAMSize"));
  QTUTIL_Connect(m_pRAMSize, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotMCU_OnComboBoxRAMSize()));
  m_pRAMSizeWarn = _Warning(pPage, "MCU.RAMSizeWarn");
  pRAM->addWidget(pAddrLabel, 0, 0);
  pRAM->addWidget(m_pRAMAddr, 0, 1);
  pRAM->addWidget(m_pRAMAddrWarn, 0, 2);
  pRAM->addWidget(QTUTIL_CreateLabel(pPage, "Size"), 1, 0);
  pRAM->addWidget(m_pRAMSize, 1, 1);
  pRAM->addWidget(m_pRAMSizeWarn, 1, 2);
  m_pRAMGroup = PROJDLG_CreateCheckableGroupBox(pPage, "Target work RAM override", pRAM, 1, this,
                                                SLOT(_SlotMCU_OnChkBoxRAMOverride()));
  m_pRAMGroup->setObjectName(QStringLiteral("MCU.RAMOverride"));
  pOpt->addWidget(m_pRAMGroup, 2, 0, 1, -1);
  QGridLayout* pClk = new QGridLayout;
  m_pClockAuto = QTUTIL_CreateRadioButton(pPage, "Auto d&etection", 0, this, SLOT(_SlotMCU_OnRBtnClkSpeed()));
  m_pClockAuto->setObjectName(QStringLiteral("MCU.ClockAuto"));
  m_pClockAuto->setChecked(true);
  m_pClockFixed = QTUTIL_CreateRadioButton(pPage, "Fixed", 0, this, SLOT(_SlotMCU_OnRBtnClkSpeed()));
  m_pClockFixed->setObjectName(QStringLiteral("MCU.ClockFixed"));
  m_pClock = QTUTIL_CreateSpinBox(pPage, 0, 0x7FFFFFFF, this, SLOT(_SlotMCU_OnSpinBoxClkSpeed()));
  m_pClock->setObjectName(QStringLiteral("MCU.Clock"));
  m_pClock->setAlignment(Qt::AlignRight);
  m_pClockHz = QTUTIL_CreateLabel(pPage, "Hz");
  pClk->addWidget(m_pClockAuto, 0, 0);
  pClk->addWidget(m_pClockFixed, 1, 0);
  pClk->addWidget(m_pClock, 1, 1);
  pClk->addWidget(m_pClockHz, 1, 2);
  m_pClockGroup = PROJDLG_CreateCheckableGroupBox(pPage, "Clock speed", pClk, 0, nullptr, nullptr);
  m_pClockGroup->setObjectName(QStringLiteral("MCU.ClockGroup"));
  pOpt->addWidget(m_pClockGroup, 3, 0, 1, -1);
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(pPage);
  pGrid->addWidget(PROJDLG_CreateCheckableGroupBox(pPage, "Target device", pDev, 0, nullptr, nullptr), 0, 0);
  pGrid->addWidget(PROJDLG_CreateCheckableGroupBox(pPage, "Target options", pOpt, 0, nullptr, nullptr), 1, 0);
  return pPage;
}

/* The RAM sizes offered: those up to the device's RAM, its rounded size and the project's. */
void ProjSettingsDialog::_FillRAMSizes(void) {
  // Must run with m_Filling set. clear() and the first addItem() both move the current index, and
  // the slot would otherwise store a half-built list's first size as the project's RAM size.
  const PROJ_CPU& c = m_pEditInfo->Project.Cpu;
  uint32_t DevSize = m_pEditInfo->Project.DeviceInfoArea.Device.Lib.RAMSize;
  uint32_t D = APP_RoundRAMSizeFor(DevSize, DevSize);
  m_pRAMSize->clear();
  auto Add = [&](uint32_t v) {
    // The lookup by value keeps duplicates out, since the device and project sizes are often in
    // the table already. The label divides by 1024 and drops the rest, so 1536 reads "1 KB" while
    // the item still carries 1536.
    if (m_pRAMSize->findData(v) < 0) {
      m_pRAMSize->addItem(QStringLiteral("%1 KB").arg(v / 1024), v);
    }
  };
  for (uint32_t v : _aRAMSize) {
    // A device size of 0 lets the whole table through. With 20480 the table part stops at 16384,
    // the last entry that is not larger.
    if (DevSize == 0 || v <= DevSize) {
      Add(v);
    }
  }
  Add(D);
  // Adding the project's own size makes sure it can be selected, even if it is larger than the
  // device's RAM. It is appended, so an unusual size stands at the end of the list and not in
  // numeric order.
  Add(c.RAMSize);
  int i = m_pRAMSize->findData(c.RAMSize);
  m_pRAMSize->setCurrentIndex(i >= 0 ? i : m_pRAMSize->findData(D));
  // The width has to be set again after each fill because the longest entry may have changed.
  m_pRAMSize->setFixedSize(m_pRAMSize->sizeHint());
  char acSize[32];
  UTIL_FormatSize(D, acSize, sizeof(acSize));
  m_pRAMSizeWarn->setToolTip(QStringLiteral("This RAM size does not match the default RAM size.\nThis might lead to "
                                            "issues during flash programming.\nDefault RAM size: ") +
                             QString::fromLatin1(acSize));
}

// Copies the whole project state into the widgets, while _UpdateMCU() only adjusts what follows
// from a change. m_Filling must be set by the caller, or setting the first widgets would already
// store values and refresh the page.
void ProjSettingsDialog::_ShowMCU(void) {
  const PROJ_CPU& c = m_pEditInfo->Project.Cpu;
  const PROJ_DEVICE_INFO_AREA& d = m_pEditInfo->Project.DeviceInfoArea;
  m_pDevice->setText(_Text(m_pEditInfo->acDisplayName, sizeof(m_pEditInfo->acDisplayName)));
  m_pCore->setText(_Text(m_pEditInfo->acCoreName, sizeof(m_pEditInfo->acCoreName)));
  // The choice is open only if the device area reports 2. For other devices the stored mode is
  // still displayed but cannot be changed.
  m_pEndian->setEnabled(d.Device.Lib.Endian == 2);
  m_pEndian->setCurrentIndex(APP_GetComboIndexByValue(c.EndianMode, _aEndian, 2, 0));
  m_pScript->setChecked(c.UseScriptFile != 0);
  m_pScriptPath->setText(_Text(c.ScriptFile, sizeof(c.ScriptFile)));
  // A spin box holds a signed int, so a clock above 0x7FFFFFFF is shown as that limit. The project
  // keeps its own value until the box is edited.
  m_pClock->setValue(c.ClockSpeed > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)c.ClockSpeed);
  (c.UseAutoSpeed == 1 ? m_pClockAuto : m_pClockFixed)->setChecked(true);
  m_pCoreID->setText(_Hex("%.8X", c.CoreID));
  m_pCoreIDMask->setText(_Hex("%.8X", c.CoreIDMask));
  m_pRAMAddr->setText(_Hex("%X", c.RAMAddr));
  // The ID is locked only if both conditions hold: the device has internal banks and an expected
  // core ID is known. If either is missing, the user may enter one. The mask is not covered by
  // this.
  m_pCoreID->setEnabled(!(d.HasInternalBanks != 0 && d.Device.Lib.ExpectedCoreId != 0));
  m_pCoreIDGroup->setChecked(c.CheckCoreID != 0);
  m_pClockGroup->setVisible(d.AlgoUsesCPUClock != 0);
  m_pRAMGroup->setChecked(c.UseCustomRAM != 0);
  m_pRAMGroup->setToolTip(QStringLiteral("Override automatically disables all Kovren flash loader flash banks, which "
                                         "require a fixed work RAM address."));
  _FillRAMSizes();
  m_pRAMAddrWarn->setToolTip(QStringLiteral("This RAM address does not match the default RAM address.\nThis might "
                                            "lead to issues during flash programming.\nDefault RAM address: 0x") +
                             _Hex("%X", d.Device.Lib.RAMAddr));
  m_apSteps[0]->Refresh();
  m_apSteps[1]->Refresh();
}

// Every option slot of this page ends here after storing its value. It hides what the current
// choice does not use, refreshes both step tables and ends with the state of the override box.
void ProjSettingsDialog::_UpdateMCU(void) {
  const PROJ_CPU& c = m_pEditInfo->Project.Cpu;
  const PROJ_DEVICE_INFO_AREA& d = m_pEditInfo->Project.DeviceInfoArea;
  m_pScriptPath->setVisible(c.UseScriptFile != 0);
  m_pBtnSelScript->setVisible(c.UseScriptFile != 0);
  m_pScriptPath->setText(_Text(c.ScriptFile, sizeof(c.ScriptFile)));
  m_pClock->setVisible(c.UseAutoSpeed != 1);
  m_pClockHz->setVisible(c.UseAutoSpeed != 1);
  m_apSteps[0]->Refresh();
  m_apSteps[1]->Refresh();
  uint32_t DevSize = d.Device.Lib.RAMSize;
  // Each sign compares the project with the device area. The size is compared with the rounded
  // device size, the same value _FillRAMSizes() names as the default in the tool tip.
  m_pRAMAddrWarn->setVisible(c.RAMAddr != d.Device.Lib.RAMAddr);
  m_pRAMSizeWarn->setVisible(c.RAMSize != APP_RoundRAMSizeFor(DevSize, DevSize));
  UpdateApplyState();
  // Only ticks the box, never clears it. If the user types the default address again, UseCustomRAM
  // falls back to 0 but the group stays open, so the fields do not go grey in the middle of
  // editing. m_Filling keeps the tick from running the override slot.
  if (c.UseCustomRAM != 0 && !m_pRAMGroup->isChecked()) {
    bool Was = m_Filling;
    m_Filling = true;
    m_pRAMGroup->setChecked(true);
    m_Filling = Was;
  }
}

/*********************************************************************
 * The device: the list (job 14), the chooser, then job 5 on a copy
 */
void ProjSettingsDialog::_RestoreAfterDeviceList(void) {
  if (m_WaitCursor) {
    QApplication::restoreOverrideCursor();
    m_WaitCursor = false;
  }
  setEnabled(true);
}

void ProjSettingsDialog::_SlotMCU_OnBtnSelDevice() {
  if (m_Filling) {
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_WaitCursor = true;
  setEnabled(false);
  // Goes in as the current device index and is passed by address together with the list and its
  // count. These are members and not locals because the job finishes after this slot has returned.
  m_DevicePos = (int32_t)m_pEditInfo->Project.Cpu.DeviceIndex;
  if (APP_GetMCUDeviceList(Handle(), &m_paDevices, &m_NumDevices, &m_DevicePos, OnMCUListDone) != 0) {
    _RestoreAfterDeviceList();  /* a failed post leaves the dialog as it was */
    return;
  }
  // Reached only when the job was posted. _SlotOnFinAsyncGetMCUDeviceList() makes the matching
  // _EndUpdate() call, so calling this on the failure path would leave the pair unbalanced.
  _BeginUpdate();
}

// Second half of the device choice, run when the list job is done. It synchronises with the worker
// before touching the list, closes the update begun by the button slot, lets the user choose and
// then posts the next job.
void ProjSettingsDialog::_SlotOnFinAsyncGetMCUDeviceList() {
  _SyncWithWorker();
  _EndUpdate();
  if (IsClosing()) {
    _RestoreAfterDeviceList();
    return;
  }
  if (m_WaitCursor) {
    QApplication::restoreOverrideCursor();
    m_WaitCursor = false;
  }
  // Enabling comes before setFocus() because a disabled widget cannot take the focus. The button
  // lost it when the dialog was disabled.
  setEnabled(true);
  m_pBtnSelDevice->setFocus(Qt::OtherFocusReason);
  // The count is signed, so a missing list or a negative count is passed on as 0 instead of
  // becoming a huge unsigned number.
  CDeviceSelectionDialog* pChooser = new CDeviceSelectionDialog(
      this, m_paDevices, m_paDevices != nullptr && m_NumDevices > 0 ? (uint32_t)m_NumDevices : 0, m_DevicePos);
  pChooser->exec();
  // The result is copied out before the chooser is deleted. exec() ran its own event loop, in
  // which the dialog may have begun to close, hence the new IsClosing() test below.
  DEVSEL_RESULT r = pChooser->GetResult();
  delete pChooser;
  if (r.Accepted == 0 || r.DeviceId < 0 || IsClosing()) {
    return;  /* a cancelled choice changes nothing */
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_WaitCursor = true;
  setEnabled(false);  /* until job 5 has derived the device's defaults */
  // If the job is posted, the wait cursor and the disabled state stay on past the end of this
  // slot. Only a failed post is cleaned up here.
  if (!_PostDeviceUpdate((uint32_t)r.DeviceId)) {
    _RestoreAfterDeviceList();
  }
}

/*********************************************************************
 * Options
 */
void ProjSettingsDialog::_SlotMCU_OnComboBoxEndian() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Cpu.EndianMode = (uint8_t)m_pEndian->currentData().toInt();
  _UpdateMCU();
}

void ProjSettingsDialog::_SlotMCU_OnChkBoxCoreID() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Cpu.CheckCoreID = m_pCoreIDGroup->isChecked() ? 1 : 0;
  _UpdateMCU();
}

// Text that does not give a value is ignored: the project keeps the old ID and the page is not
// refreshed. The mask and the RAM address are handled the same way.
void ProjSettingsDialog::_SlotMCU_OnLEditCoreID() {
  uint32_t v = 0;
  if (m_Filling || QTUTIL_GetLineEditValue(m_pCoreID, &v) != 0) {
    return;
  }
  m_pEditInfo->Project.Cpu.CoreID = v;
  _UpdateMCU();
}

void ProjSettingsDialog::_SlotMCU_OnLEditCoreIDMask() {
  uint32_t v = 0;
  if (m_Filling || QTUTIL_GetLineEditValue(m_pCoreIDMask, &v) != 0) {
    return;
  }
  m_pEditInfo->Project.Cpu.CoreIDMask = v;
  _UpdateMCU();
}

void ProjSettingsDialog::_SlotMCU_OnChkBoxScript() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Cpu.UseScriptFile = m_pScript->isChecked() ? 1 : 0;
  _UpdateMCU();
}

void ProjSettingsDialog::_SlotMCU_OnBtnSelScript() {
  if (m_Filling) {
    return;
  }
  PROJ_CPU& c = m_pEditInfo->Project.Cpu;
  // The file dialog works on a copy, so a cancelled choice leaves the project's path untouched.
  // The copy has the size of the field, so whatever fits the buffer also fits the project.
  char acPath[sizeof(c.ScriptFile)];
  UTIL_CopyString(acPath, c.ScriptFile, sizeof(acPath));
  char acSel[64] = "";
  if (QTUTIL_GetOpenFileName(this, acPath, (int)sizeof(acPath), "Open script file", c.ScriptFile,
                             "All files (*.*);;Zelvo script files (*.ZelvoScript)", acSel, sizeof(acSel)) == 0) {
    // Clears the field first so that no end of a longer old path remains behind the new one.
    std::memset(c.ScriptFile, 0, sizeof(c.ScriptFile));
    UTIL_CopyString(c.ScriptFile, acPath, sizeof(c.ScriptFile));
  }
  _UpdateMCU();
}

void ProjSettingsDialog::_SlotMCU_OnRBtnClkSpeed() {
  if (m_Filling) {
    return;
  }
  PROJ_CPU& c = m_pEditInfo->Project.Cpu;
  // Tests both buttons because the slot may also run while neither is checked; UseAutoSpeed then
  // keeps its value.
  if (m_pClockAuto->isChecked()) {
    c.UseAutoSpeed = 1;
  } else if (m_pClockFixed->isChecked()) {
    c.UseAutoSpeed = 0;
  }
  _UpdateMCU();
}

void ProjSettingsDialog::_SlotMCU_OnSpinBoxClkSpeed() {
  if (m_Filling) {
    return;
  }
  m_pEditInfo->Project.Cpu.ClockSpeed = (uint32_t)m_pClock->value();
  _UpdateMCU();
}

/*********************************************************************
 * Work-RAM override
 */
bool ProjSettingsDialog::_OverrideState(void) const {
  const PROJ_CPU& c = m_pEditInfo->Project.Cpu;
  return c.RAMAddr != c.DeviceRAMAddr || c.RAMSize != c.DeviceRAMSize;
}

/* Stores the override state; switched on, it lists the banks it disables. */
void ProjSettingsDialog::_TakeOverrideState(void) {
  PROJ_CPU& c = m_pEditInfo->Project.Cpu;
  bool On = _OverrideState();
  // Acts only when the state flips, so further edits during an active override do not show the
  // message again. Switching off is stored without a message.
  if (On == (c.UseCustomRAM != 0)) {
    return;
  }
  c.UseCustomRAM = On ? 1 : 0;
  if (!On) {
    return;
  }
  std::string s = "Target work RAM override is enabled.\nThis disables all flash loaders which require a fixed work RAM "
                  "address.The following flash banks have been disabled:\n\n";
  bool Any = false;
  const PROJ_FLASH& f = m_pEditInfo->Project.Flash;
  for (uint32_t i = 0; i < f.NumBanks && i < PROJ_MAX_BANKS; ++i) {
    // Banks with kind 0 are left out of the list. If no other bank is found, the flag is still set
    // but no box appears.
    if (m_pEditInfo->abBankKind[i] != 0) {
      char acLine[128];
      // The precision limits the name to its field, and a line is cut at 127 characters. The
      // complete message is cut once more below, at 1023 characters, so a project with many banks
      // may not see all of them listed.
      std::snprintf(acLine, sizeof(acLine), "    Bank %u (%.*s) disabled\n", i,
                    (int)UTIL_StrNLen(f.aBanks[i].BankName, sizeof(f.aBanks[i].BankName)), f.aBanks[i].BankName);
      s += acLine;
      Any = true;
    }
  }
  if (Any) {
    APP_ShowMsgBox(s.substr(0, 1023).c_str(), "OK", nullptr, 0, APP_BOX_INFO, 0);
  }
}

// The order matters: the override flag must be settled before _UpdateMCU() reads it to tick the
// box. The flash page is refreshed too, because the override disables banks there.
void ProjSettingsDialog::_SlotMCU_OnLEditAddr() {
  uint32_t v = 0;
  if (m_Filling || QTUTIL_GetLineEditValue(m_pRAMAddr, &v) != 0) {
    return;
  }
  m_pEditInfo->Project.Cpu.RAMAddr = v;
  _TakeOverrideState();
  _UpdateMCU();
  _UpdateFlash();
}

void ProjSettingsDialog::_SlotMCU_OnComboBoxRAMSize() {
  // An index below 0 means that the list is empty or has no selection, so there is no size to
  // store.
  if (m_Filling || m_pRAMSize->currentIndex() < 0) {
    return;
  }
  m_pEditInfo->Project.Cpu.RAMSize = m_pRAMSize->currentData().toUInt();
  _TakeOverrideState();
  _UpdateMCU();
  _UpdateFlash();
}

// Ticking the box alone stores nothing while address and size equal the defaults; it just opens
// the fields. Clearing it with other values in place would contradict _OverrideState(), so the
// user is asked whether to go back to the defaults.
void ProjSettingsDialog::_SlotMCU_OnChkBoxRAMOverride() {
  if (m_Filling) {
    return;
  }
  PROJ_CPU& c = m_pEditInfo->Project.Cpu;
  uint8_t Was = c.UseCustomRAM;
  _TakeOverrideState();
  // True when the stored flag did not match the values, for example 0 with a different address.
  // The pages then need a refresh even though no number changed.
  bool Changed = c.UseCustomRAM != Was;
  if (_OverrideState() && !m_pRAMGroup->isChecked()) {
    int r = APP_ShowMsgBox("Do you want to reset the work RAM address and size to the default values?", "Yes", "No", 1,
                           APP_BOX_QUESTION, 1);
    // Set before the widgets are changed, since ticking the box would run this slot again and
    // refilling the list would store a size. It is cleared again before _UpdateMCU() on the "Yes"
    // path.
    m_Filling = true;
    if (r == 0) {
      c.UseCustomRAM = 0;
      // Both values go back together. Resetting only one would leave _OverrideState() true, and
      // the next edit would switch the override on again.
      c.RAMAddr = c.DeviceRAMAddr;
      c.RAMSize = c.DeviceRAMSize;
      m_pRAMAddr->setText(_Hex("%X", c.RAMAddr));
      _FillRAMSizes();
      m_Filling = false;
      _UpdateMCU();
      _UpdateFlash();
      return;
    }
    m_pRAMGroup->setChecked(true);  /* "No": the override stays */
    m_Filling = false;
  }
  if (Changed) {
    _UpdateMCU();
    _UpdateFlash();
  }
}
