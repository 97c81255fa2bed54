/*
 * The General, Setup, Production and Performance pages of the project
 * settings dialog: their controls, how the working record is shown in
 * them, their slots and visibility rules.
 */
#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "CustLineEdit.h"
#include "PRINTF.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"
#include "TIFSpeedComboBox.h"
#include "VorderModuleSelectionWidget.h"

namespace {

// Plain text in which a blank line separates paragraphs. _CreateGeneralPage converts it to HTML in
// a 1024-byte buffer, so the text plus the markup added to it has to fit there when it grows.
const char _sDescription[] =
    "Parvi SPI is Kovren's production SPI programming software.\n\n"
    "It identifies, erases, programs and verifies the flash memory on a target board through the probe, "
    "by hand or in production runs started from the command line, and hands projects and data to "
    "stand-alone Vorder programmers.\n\n"
    "This software is capable of programming SPI flash memories.";

// The second member is what the record stores, the first only what the box shows. The entry count
// is repeated as a literal 4 where the box is made, shown and read back, so a new entry means
// changing all three.
const QTUTIL_COMBO_ITEM _aUSBDev[] = {{"Device 0", 0}, {"Device 1", 1}, {"Device 2", 2}, {"Device 3", 3}};
// Values start at 1, so a list index is not a record value: "Chip" is index 2 but is stored as 3.
// The count 3 is repeated at creation, in _ShowProductionPage and in the erase type slot.
const QTUTIL_COMBO_ITEM _aEraseType[] = {{"Sectors", 1}, {"Sectors if not blank", 2}, {"Chip", 3}};

// Largest 32-bit int. QSpinBox works in int, so this is the widest upper limit a box can have for
// a uint32_t field.
constexpr int kMaxInt = 2147483647;

/* The reader's ranges (the project file is clamped to them on reading). */
constexpr int kMaxTargetPowerDelay = 10000;
constexpr int kMaxSNLen = 32;
// 99.999 V. The monitor's two limits and the fixed reference voltage share this bound.
constexpr int kMaxMilliVolt = 99999;

// Saturates instead of casting blindly: 3000000000 becomes 2147483647, whereas a bare cast would
// turn negative and the box would fall to its minimum of 0. Narrower limits, such as the 10000 ms
// delay, are applied afterwards by the box itself.
int _ToSpin(uint32_t v) { return v > (uint32_t)kMaxInt ? kMaxInt : (int)v; }

/* The entry whose value it is, else the first. */
void _SelectByValue(QComboBox* p, const QTUTIL_COMBO_ITEM* pa, int n, uint32_t Value) {
  // Index 0 is the fallback, so an erase type of 0, which is not in its table, shows as "Sectors".
  // The loop runs to the end, so with duplicate values the last one would win; both tables have
  // distinct values.
  int Index = 0;
  for (int i = 0; i < n; ++i) {
    if (pa[i].Value == Value) {
      Index = i;
    }
  }
  p->setCurrentIndex(Index);
}

QLabel* _RightLabel(QWidget* pParent, const char* sText) {
  QLabel* p = QTUTIL_CreateLabel(pParent, sText);
  p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return p;
}

}  // namespace

/*********************************************************************
 * General
 */
QWidget* ProjSettingsDialog::_CreateGeneralPage(void) {
  // Row 0 holds the picture and the text, row 1 the connection group across both columns. Each
  // connection input sits in the row of its radio button, and _UpdateGeneralPage later leaves
  // visible only the one that belongs to the selected mode.
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(nullptr);
  QWidget* pPage = PROJDLG_CreatePageWidget(this, pGrid);
  // With a statically linked library the linker may drop the resource's self-registration, and the
  // path below would then not be found. The macro cannot be used inside a namespace, which is one
  // reason to keep it in a member function.
  Q_INIT_RESOURCE(parvispi);  /* the picture lives in this library */
  QFile Png(QStringLiteral(":/parvispi/parvispi.png"));
  // If the resource cannot be opened the array is empty: constData() still points to a terminating
  // zero and the size is 0, so the page is built all the same.
  QByteArray b = Png.open(QIODevice::ReadOnly) ? Png.readAll() : QByteArray();
  m_pPicture = QTUTIL_CreatePixmapLabel(pPage, b.constData(), (unsigned)b.size(), "PNG", nullptr, 30);
  // Pins the label to its picture, so a wider dialog gives the extra room to the wrapped
  // description beside it.
  m_pPicture->setFixedSize(m_pPicture->sizeHint());
  char acHtml[1024];
  QTUTIL_TextToHtml(_sDescription, acHtml, sizeof(acHtml));
  m_pDescription = QTUTIL_CreateLabel(pPage, acHtml);
  m_pDescription->setWordWrap(true);
  QTUTIL_SetLabelRichText(m_pDescription, 1, 0);
  pGrid->addWidget(m_pPicture, 0, 0, Qt::AlignTop);
  pGrid->addWidget(m_pDescription, 0, 1);

  QGridLayout* pConn = PROJDLG_CreateGridLayout(nullptr);
  QGroupBox* pGroup = PROJDLG_CreateCheckableGroupBox(pPage, "Connection type", pConn, 0, nullptr, nullptr);
  static const char* const asRadio[3] = {"&USB", "USB S&N", "&TCP/IP"};
  for (int i = 0; i < 3; ++i) {
    m_apRBtnConnect[i] =
        QTUTIL_CreateRadioButton(pGroup, asRadio[i], i == 0 ? 1 : 0, this, SLOT(_SlotGENERAL_OnRBtnConnectMode()));
    pConn->addWidget(m_apRBtnConnect[i], i, 0);
  }
  m_pComBoxUSBDev = QTUTIL_CreateComboBox(pGroup, _aUSBDev, 4);
  QTUTIL_Connect(m_pComBoxUSBDev, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotGENERAL_OnComBoxUSBDev()));
  m_pSpinBoxUSBSN = QTUTIL_CreateSpinBox(pGroup, 0, kMaxInt, this, SLOT(_SlotGENERAL_OnSpinBoxUSBSN()));
  m_pLEditIP = QTUTIL_CreateLineEdit(pGroup, "", 0);
  // One character is held back for the terminating zero. Latin-1 takes one byte per character, so
  // the character limit is also the byte limit of HostName.
  m_pLEditIP->setMaxLength((int)sizeof(m_Working.Data.General.HostName) - 1);
  // editingFinished comes on Return or loss of focus, not on each keystroke, so the record keeps
  // the old host until then. Qt does not emit it for setText(), so showing the record does not
  // write the host back.
  QTUTIL_Connect(m_pLEditIP, SIGNAL(editingFinished()), this, SLOT(_SlotGENERAL_OnLEditIP()));
  pConn->addWidget(m_pComBoxUSBDev, 0, 1);
  pConn->addWidget(m_pSpinBoxUSBSN, 1, 1);
  pConn->addWidget(m_pLEditIP, 2, 1);
  m_pModuleSel = new VorderModuleSelectionWidget(pGroup, 24, 8);
  QTUTIL_Connect(m_pModuleSel, SIGNAL(toggled(bool)), this, SLOT(_SlotGENERAL_OnGBoxModuleSelection()));
  QTUTIL_Connect(m_pModuleSel, SIGNAL(SignalSelectionUpdate()), this, SLOT(_SlotGENERAL_OnModuleSelectionUpdate()));
  pConn->addWidget(m_pModuleSel, 3, 0, 1, 2);
  pGrid->addWidget(pGroup, 1, 0, 1, 2);
  return pPage;
}

// Loads the controls from the record. For the module group only the check mark is set here; the
// selection itself is handed over by _UpdateGeneralPage, which does so once m_Shown is set.
void ProjSettingsDialog::_ShowGeneralPage(void) {
  /* each setter may write its value back: read the record first */
  const SPI_PROJ_GENERAL g = m_Working.Data.General;
  // Keeps the array index within 0 to 2: a stored mode of 5, for instance, checks the first
  // button, USB.
  int Mode = g.ConnectMode == 1 || g.ConnectMode == 2 ? g.ConnectMode : 0;
  m_apRBtnConnect[Mode]->setChecked(true);
  _SelectByValue(m_pComBoxUSBDev, _aUSBDev, 4, g.USBPort);
  m_pSpinBoxUSBSN->setValue(_ToSpin(g.USBSerialNo));
  char acHost[sizeof(g.HostName)];
  std::memcpy(acHost, g.HostName, sizeof(acHost));
  // HostName may fill its whole array without a terminating zero, and fromLatin1 reads up to one.
  // Terminating the local copy bounds that read and leaves the record untouched.
  acHost[sizeof(acHost) - 1] = 0;
  m_pLEditIP->setText(QString::fromLatin1(acHost));
  m_pModuleSel->setChecked(g.UseATEModuleSelection != 0);
}

// Reads the state of all three buttons rather than asking which one sent the signal, so it gives
// the same result whichever button of the group triggers it. With none checked the mode is 0.
void ProjSettingsDialog::_SlotGENERAL_OnRBtnConnectMode() {
  uint8_t Mode = 0;
  for (int i = 0; i < 3; ++i) {
    if (m_apRBtnConnect[i]->isChecked()) {
      Mode = (uint8_t)i;
    }
  }
  m_Working.Data.General.ConnectMode = Mode;
  _UpdateGeneralPage();
}

void ProjSettingsDialog::_SlotGENERAL_OnComBoxUSBDev() {
  int i = m_pComBoxUSBDev->currentIndex();
  // currentIndex() is -1 when nothing is selected; the record then keeps its port and the table is
  // not read out of bounds.
  if (i >= 0 && i < 4) {
    m_Working.Data.General.USBPort = (uint8_t)_aUSBDev[i].Value;
  }
  _UpdateGeneralPage();
}

void ProjSettingsDialog::_SlotGENERAL_OnSpinBoxUSBSN() {
  // The box is limited to 0 to kMaxInt, so the value is never negative and the cast to unsigned
  // loses nothing.
  m_Working.Data.General.USBSerialNo = (uint32_t)m_pSpinBoxUSBSN->value();
  _UpdateGeneralPage();
}

void ProjSettingsDialog::_SlotGENERAL_OnLEditIP() {
  QTUTIL_QStringToLatin1(m_Working.Data.General.HostName, m_pLEditIP->text(),
                         (int)sizeof(m_Working.Data.General.HostName));
  _UpdateGeneralPage();
}

void ProjSettingsDialog::_SlotGENERAL_OnGBoxModuleSelection() {
  m_Working.Data.General.UseATEModuleSelection = m_pModuleSel->isChecked() ? 1 : 0;
  _UpdateGeneralPage();
}

void ProjSettingsDialog::_SlotGENERAL_OnModuleSelectionUpdate() {
  // The widget writes its selection straight into the record's array. The update that follows
  // hands the same selection back to the widget, which is why that function blocks the widget's
  // signals.
  m_pModuleSel->GetSelection(m_Working.Data.General.aATEModuleSel);
  _UpdateGeneralPage();
}

// Common last step of the General slots: each stores its field first, then calls this to bring
// visibility, module selection and the OK button in line with the record.
void ProjSettingsDialog::_UpdateGeneralPage(void) {
  if (!m_Shown) {
    return;  /* the controls are still being made, or the copy has not come */
  }
  const SPI_PROJ_GENERAL& g = m_Working.Data.General;
  m_pComBoxUSBDev->setVisible(g.ConnectMode == 0);
  m_pSpinBoxUSBSN->setVisible(g.ConnectMode == 1);
  m_pLEditIP->setVisible(g.ConnectMode == 2);
  // Without the block, setChecked() could emit toggled and run a slot that calls this function
  // again from within itself. The previous state is put back afterwards instead of plain false, so
  // a block set by a caller survives.
  bool WasBlocked = m_pModuleSel->blockSignals(true);  /* the record is the source here */
  m_pModuleSel->setChecked(g.UseATEModuleSelection != 0);
  m_pModuleSel->SetSelection(g.aATEModuleSel);
  m_pModuleSel->blockSignals(WasBlocked);
  // Comes last so that the OK button is judged on the record as the calling slot left it.
  UpdateApplyState();
}

/*********************************************************************
 * Setup
 */
QWidget* ProjSettingsDialog::_CreateSetupPage(void) {
  // Holds only the interface speed; the init and exit steps have pages of their own. The refresh
  // after a speed change goes through _UpdateStepTables, since Setup has no update function to
  // itself.
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(nullptr);
  QWidget* pPage = PROJDLG_CreatePageWidget(this, pGrid);
  QGridLayout* pSpeed = PROJDLG_CreateGridLayout(nullptr);
  QGroupBox* pGroup = PROJDLG_CreateCheckableGroupBox(pPage, "Interface speed", pSpeed, 0, nullptr, nullptr);
  m_pComBoxSPISpeed = new TIFSpeedComboBox(pGroup);
  QTUTIL_Connect(m_pComBoxSPISpeed, SIGNAL(SignalSpeedChanged()), this, SLOT(_SlotSETUP_OnComBoxSPISpeed()));
  pSpeed->addWidget(m_pComBoxSPISpeed, 0, 0);
  pSpeed->addWidget(QTUTIL_CreateLabel(pGroup, "kHz"), 0, 1);
  pGrid->addWidget(pGroup, 0, 0);
  return pPage;
}

void ProjSettingsDialog::_SlotSETUP_OnComBoxSPISpeed() {
  int32_t kHz = m_pComBoxSPISpeed->GetSpeedKHz();
  // A negative result is not a speed and would become a huge number as uint32_t, so the record
  // keeps its last value. The refresh below runs either way.
  if (kHz >= 0) {
    m_Working.Data.Cpu.Speed0 = (uint32_t)kHz;
  }
  _UpdateStepTables();
}

/*********************************************************************
 * Production
 */
QWidget* ProjSettingsDialog::_CreateProductionPage(void) {
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(nullptr);
  QWidget* pPage = PROJDLG_CreatePageWidget(this, pGrid);

  QGridLayout* pPower = PROJDLG_CreateGridLayout(nullptr);
  m_pGBoxTargetPower = PROJDLG_CreateCheckableGroupBox(pPage, "Enable target power", pPower, 1, this,
                                                       SLOT(_SlotPRODUCTION_OnGBoxTargetPower()));
  // A checkable QGroupBox starts out checked, so it is cleared here. This can already run the
  // group's slot while later controls of the page do not exist yet; the m_Shown test in
  // _UpdateProductionPage keeps it from touching them.
  m_pGBoxTargetPower->setChecked(false);
  m_pSpinBoxTargetPowerDelay = QTUTIL_CreateSpinBox(m_pGBoxTargetPower, 0, kMaxTargetPowerDelay, this,
                                                    SLOT(_SlotPRODUCTION_OnSpinBoxTargetPowerDelay()));
  pPower->addWidget(QTUTIL_CreateLabel(m_pGBoxTargetPower, "Delay before start:"), 0, 0);
  pPower->addWidget(m_pSpinBoxTargetPowerDelay, 0, 1);
  pPower->addWidget(QTUTIL_CreateLabel(m_pGBoxTargetPower, "ms"), 0, 2);
  pGrid->addWidget(m_pGBoxTargetPower, 0, 0);

  QGridLayout* pRef = PROJDLG_CreateGridLayout(nullptr);
  QGroupBox* pRefGroup = PROJDLG_CreateCheckableGroupBox(pPage, "Reference voltage settings", pRef, 0, nullptr, nullptr);
  m_pChkBoxMonitorVTref = QTUTIL_CreateCheckBox(pRefGroup, "Enable VTref monitor", SIGNAL(toggled(bool)), this,
                                                SLOT(_SlotPRODUCTION_OnChkBoxMonitorVTref()));
  // Kept in an array so that _UpdateProductionPage can show or hide all four in one loop, together
  // with the two spin boxes between them.
  m_apLabelVTrefLimits[0] = QTUTIL_CreateLabel(pRefGroup, "min.");
  m_apLabelVTrefLimits[1] = QTUTIL_CreateLabel(pRefGroup, "mV");
  m_apLabelVTrefLimits[2] = QTUTIL_CreateLabel(pRefGroup, "max.");
  m_apLabelVTrefLimits[3] = QTUTIL_CreateLabel(pRefGroup, "mV");
  m_pSpinBoxVTrefMin =
      QTUTIL_CreateSpinBox(pRefGroup, 0, kMaxMilliVolt, this, SLOT(_SlotPRODUCTION_OnSpinBoxVTrefMin()));
  m_pSpinBoxVTrefMax =
      QTUTIL_CreateSpinBox(pRefGroup, 0, kMaxMilliVolt, this, SLOT(_SlotPRODUCTION_OnSpinBoxVTrefMax()));
  pRef->addWidget(m_pChkBoxMonitorVTref, 0, 0);
  pRef->addWidget(m_apLabelVTrefLimits[0], 0, 1);
  pRef->addWidget(m_pSpinBoxVTrefMin, 0, 2);
  pRef->addWidget(m_apLabelVTrefLimits[1], 0, 3);
  pRef->addWidget(m_apLabelVTrefLimits[2], 0, 4);
  pRef->addWidget(m_pSpinBoxVTrefMax, 0, 5);
  pRef->addWidget(m_apLabelVTrefLimits[3], 0, 6);
  m_pChkBoxFixedVTref = QTUTIL_CreateCheckBox(pRefGroup, "Fixed VTref", SIGNAL(toggled(bool)), this,
                                              SLOT(_SlotPRODUCTION_OnChkBoxFixedVTref()));
  m_pSpinBoxFixedVTref =
      QTUTIL_CreateSpinBox(pRefGroup, 0, kMaxMilliVolt, this, SLOT(_SlotPRODUCTION_OnSpinBoxFixedVTref()));
  m_pLabelFixedVTrefUnit = QTUTIL_CreateLabel(pRefGroup, "mV");
  pRef->addWidget(m_pChkBoxFixedVTref, 1, 0);
  // Column 1 stays empty in this row, so the box lines up under the minimum box above and its unit
  // under that box's unit.
  pRef->addWidget(m_pSpinBoxFixedVTref, 1, 2);
  pRef->addWidget(m_pLabelFixedVTrefUnit, 1, 3);
  pGrid->addWidget(pRefGroup, 1, 0);

  QGridLayout* pSN = PROJDLG_CreateGridLayout(nullptr);
  m_pGBoxProgramSN = PROJDLG_CreateCheckableGroupBox(pPage, "Program serial number", pSN, 1, this,
                                                     SLOT(_SlotPRODUCTION_OnGBoxProgramSN()));
  m_pGBoxProgramSN->setChecked(false);
  m_pLEditSNAddr = QTUTIL_CreateHexEdit(m_pGBoxProgramSN, this, SLOT(_SlotPRODUCTION_OnLEditSNAddr()));
  // Eight digits, the same form that _ShowProductionPage prints, so the field looks alike before
  // and after the record arrives.
  m_pLEditSNAddr->setText(QStringLiteral("00000000"));
  m_pSpinBoxSNLen = QTUTIL_CreateSpinBox(m_pGBoxProgramSN, 0, kMaxSNLen, this, SLOT(_SlotPRODUCTION_OnSpinBoxSNLen()));
  m_pSpinBoxSNValue =
      QTUTIL_CreateSpinBox(m_pGBoxProgramSN, 0, kMaxInt, this, SLOT(_SlotPRODUCTION_OnSpinBoxSNValue()));
  m_pSpinBoxSNInc = QTUTIL_CreateSpinBox(m_pGBoxProgramSN, 0, kMaxInt, this, SLOT(_SlotPRODUCTION_OnSpinBoxSNInc()));
  static const char* const asSN[4] = {"Address", "Length", "Next SN", "Increment"};
  // Runs parallel to asSN: entry i of both lands in row i, so captions and controls must be
  // reordered together.
  QWidget* const apSN[4] = {m_pLEditSNAddr, m_pSpinBoxSNLen, m_pSpinBoxSNValue, m_pSpinBoxSNInc};
  for (int i = 0; i < 4; ++i) {
    pSN->addWidget(_RightLabel(m_pGBoxProgramSN, asSN[i]), i, 0);
    pSN->addWidget(apSN[i], i, 1);
  }
  pGrid->addWidget(m_pGBoxProgramSN, 2, 0);

  QGridLayout* pAuto = PROJDLG_CreateGridLayout(nullptr);
  QGroupBox* pAutoGroup =
      PROJDLG_CreateCheckableGroupBox(pPage, "Actions performed by \"Auto\"", pAuto, 0, nullptr, nullptr);
  static const char* const asAuto[4] = {"&Compare", "&Erase", "&Program", "&Verify"};
  // SLOT() yields a string that Qt resolves at run time, so a misspelled name still compiles and
  // fails only when connecting. The order must match asAuto and the fixed indices in the slots:
  // the erase slot, for example, reads m_apChkBoxAuto[1].
  static const char* const asAutoSlot[4] = {
      SLOT(_SlotPRODUCTION_OnChkBoxCompare()), SLOT(_SlotPRODUCTION_OnChkBoxErase()),
      SLOT(_SlotPRODUCTION_OnChkBoxProgram()), SLOT(_SlotPRODUCTION_OnChkBoxVerify())};
  for (int i = 0; i < 4; ++i) {
    m_apChkBoxAuto[i] = QTUTIL_CreateCheckBox(pAutoGroup, asAuto[i], SIGNAL(toggled(bool)), this, asAutoSlot[i]);
    pAuto->addWidget(m_apChkBoxAuto[i], i, 0);
  }
  m_pComBoxEraseType = QTUTIL_CreateComboBox(pAutoGroup, _aEraseType, 3);
  QTUTIL_Connect(m_pComBoxEraseType, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotPRODUCTION_OnComBoxEraseType()));
  // Row 1 puts the erase type beside the "Erase" check box, which controls whether it is visible.
  pAuto->addWidget(m_pComBoxEraseType, 1, 1);
  pGrid->addWidget(pAutoGroup, 3, 0);

  QGridLayout* pTimeouts = PROJDLG_CreateGridLayout(nullptr);
  m_pGBoxTimeouts = PROJDLG_CreateCheckableGroupBox(pPage, "Override timeouts", pTimeouts, 1, this,
                                                    SLOT(_SlotPRODUCTION_OnGBoxOverrideTimeouts()));
  m_pGBoxTimeouts->setChecked(false);
  static const char* const asTimeout[4] = {"Erase sector", "Erase chip", "Program Page", "Verify"};
  // Index 0 is sector erase, 1 chip erase, 2 page program, 3 verify. The captions, these slots,
  // the indices the slots read and aTimeout in _ShowProductionPage all rely on that order;
  // changing one alone would store a timeout in another's field.
  static const char* const asTimeoutSlot[4] = {
      SLOT(_SlotPRODUCTION_OnSpinBoxTimeoutEraseSect()), SLOT(_SlotPRODUCTION_OnSpinBoxTimeoutEraseChip()),
      SLOT(_SlotPRODUCTION_OnSpinBoxTimeoutProgPage()), SLOT(_SlotPRODUCTION_OnSpinBoxTimeoutVerify())};
  for (int i = 0; i < 4; ++i) {
    m_apSpinBoxTimeout[i] = QTUTIL_CreateSpinBox(m_pGBoxTimeouts, 0, kMaxInt, this, asTimeoutSlot[i]);
    pTimeouts->addWidget(_RightLabel(m_pGBoxTimeouts, asTimeout[i]), i, 0);
    pTimeouts->addWidget(m_apSpinBoxTimeout[i], i, 1);
    pTimeouts->addWidget(QTUTIL_CreateLabel(m_pGBoxTimeouts, "ms"), i, 2);
  }
  pGrid->addWidget(m_pGBoxTimeouts, 4, 0);
  return pPage;
}

// Values beyond a box's range appear at its limit: a delay of 15000 shows as 10000. The page's
// visibility rules are not applied here but in _UpdateProductionPage.
void ProjSettingsDialog::_ShowProductionPage(void) {
  /* each setter may write its (clamped) value back: read the record first */
  const SPI_PROJ_PRODUCTION v = m_Working.Data.Production;
  m_pGBoxTargetPower->setChecked(v.EnableTargetPower != 0);
  m_pSpinBoxTargetPowerDelay->setValue(_ToSpin(v.TargetPowerDelay));
  m_pChkBoxMonitorVTref->setChecked(v.MonitorVTref != 0);
  m_pSpinBoxVTrefMin->setValue(_ToSpin(v.MonitorVTrefMin));
  m_pSpinBoxVTrefMax->setValue(_ToSpin(v.MonitorVTrefMax));
  m_pChkBoxFixedVTref->setChecked(v.EnableFixedVTref != 0);
  m_pSpinBoxFixedVTref->setValue(_ToSpin(v.FixedVTref));
  m_pGBoxProgramSN->setChecked(v.ProgramSN != 0);
  char acAddr[16];
  // Always eight digits, so 0x1F000 becomes "0001F000"; with the terminating zero that is 9 of the
  // 16 bytes. The address is printed as unsigned and does not pass through _ToSpin, so the full
  // 32-bit range can be shown.
  PRINTF_Snprintf(acAddr, sizeof(acAddr), "%.8X", v.SNAddr);
  m_pLEditSNAddr->setText(QString::fromLatin1(acAddr));
  m_pSpinBoxSNLen->setValue(_ToSpin(v.SNLen));
  m_pSpinBoxSNValue->setValue(_ToSpin(v.SNValue));
  m_pSpinBoxSNInc->setValue(_ToSpin(v.SNInc));
  m_apChkBoxAuto[0]->setChecked(v.PerformCompare != 0);
  m_apChkBoxAuto[1]->setChecked(v.AutoPerformsErase != 0);
  m_apChkBoxAuto[2]->setChecked(v.AutoPerformsProgram != 0);
  m_apChkBoxAuto[3]->setChecked(v.AutoPerformsVerify != 0);
  _SelectByValue(m_pComBoxEraseType, _aEraseType, 3, v.EraseType);
  m_pGBoxTimeouts->setChecked(v.OverrideTimeouts != 0);
  const uint32_t aTimeout[4] = {v.TimeoutEraseSect, v.TimeoutEraseChip, v.TimeoutProgPage, v.TimeoutVerify};
  for (int i = 0; i < 4; ++i) {
    m_apSpinBoxTimeout[i]->setValue(_ToSpin(aTimeout[i]));
  }
}

// Stores one field, then refreshes the page. The store takes place even while m_Shown is false;
// only the refresh is held back. Value is evaluated before the field is written, so it may read
// that same field, as the erase type slot does. The do/while makes the macro a single statement
// that takes a semicolon.
#define SPIDLG_STORE(Field, Value) \
  do {                             \
    m_Working.Data.Production.Field = (Value); \
    _UpdateProductionPage();       \
  } while (0)

void ProjSettingsDialog::_SlotPRODUCTION_OnGBoxTargetPower() {
  SPIDLG_STORE(EnableTargetPower, m_pGBoxTargetPower->isChecked() ? 1 : 0);
}
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxTargetPowerDelay() {
  SPIDLG_STORE(TargetPowerDelay, (uint32_t)m_pSpinBoxTargetPowerDelay->value());
}
void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxMonitorVTref() {
  SPIDLG_STORE(MonitorVTref, m_pChkBoxMonitorVTref->isChecked() ? 1 : 0);
}
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxVTrefMin() {
  SPIDLG_STORE(MonitorVTrefMin, (uint32_t)m_pSpinBoxVTrefMin->value());
}
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxVTrefMax() {
  SPIDLG_STORE(MonitorVTrefMax, (uint32_t)m_pSpinBoxVTrefMax->value());
}
void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxFixedVTref() {
  SPIDLG_STORE(EnableFixedVTref, m_pChkBoxFixedVTref->isChecked() ? 1 : 0);
}
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxFixedVTref() {
  SPIDLG_STORE(FixedVTref, (uint32_t)m_pSpinBoxFixedVTref->value());
}
void ProjSettingsDialog::_SlotPRODUCTION_OnGBoxProgramSN() {
  SPIDLG_STORE(ProgramSN, m_pGBoxProgramSN->isChecked() ? 1 : 0);
}
void ProjSettingsDialog::_SlotPRODUCTION_OnLEditSNAddr() {
  uint32_t v = 0;
  // A nonzero result means there is no usable number. Returning here keeps the initial 0 in v from
  // being stored as an address.
  if (QTUTIL_GetLineEditValue(m_pLEditSNAddr, &v) != 0) {
    return;  /* emptied: it shows "0" again, the field keeps its value */
  }
  SPIDLG_STORE(SNAddr, v);
}
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxSNLen() {
  SPIDLG_STORE(SNLen, (uint32_t)m_pSpinBoxSNLen->value());
}
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxSNValue() {
  SPIDLG_STORE(SNValue, (uint32_t)m_pSpinBoxSNValue->value());
}
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxSNInc() {
  SPIDLG_STORE(SNInc, (uint32_t)m_pSpinBoxSNInc->value());
}
void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxCompare() {
  SPIDLG_STORE(PerformCompare, m_apChkBoxAuto[0]->isChecked() ? 1 : 0);
}
void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxErase() {
  SPIDLG_STORE(AutoPerformsErase, m_apChkBoxAuto[1]->isChecked() ? 1 : 0);
}
void ProjSettingsDialog::_SlotPRODUCTION_OnComBoxEraseType() {
  int i = m_pComBoxEraseType->currentIndex();
  // Translates the list index into the stored value: index 2 gives 3, "Chip". With an index
  // outside the table the field is assigned its own value, so nothing changes but the page is
  // still refreshed.
  SPIDLG_STORE(EraseType, (uint8_t)(i >= 0 && i < 3 ? _aEraseType[i].Value : m_Working.Data.Production.EraseType));
}
void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxProgram() {
  SPIDLG_STORE(AutoPerformsProgram, m_apChkBoxAuto[2]->isChecked() ? 1 : 0);
}
void ProjSettingsDialog::_SlotPRODUCTION_OnChkBoxVerify() {
  SPIDLG_STORE(AutoPerformsVerify, m_apChkBoxAuto[3]->isChecked() ? 1 : 0);
}
void ProjSettingsDialog::_SlotPRODUCTION_OnGBoxOverrideTimeouts() {
  SPIDLG_STORE(OverrideTimeouts, m_pGBoxTimeouts->isChecked() ? 1 : 0);
}
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxTimeoutEraseSect() {
  SPIDLG_STORE(TimeoutEraseSect, (uint32_t)m_apSpinBoxTimeout[0]->value());
}
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxTimeoutEraseChip() {
  SPIDLG_STORE(TimeoutEraseChip, (uint32_t)m_apSpinBoxTimeout[1]->value());
}
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxTimeoutProgPage() {
  SPIDLG_STORE(TimeoutProgPage, (uint32_t)m_apSpinBoxTimeout[2]->value());
}
void ProjSettingsDialog::_SlotPRODUCTION_OnSpinBoxTimeoutVerify() {
  SPIDLG_STORE(TimeoutVerify, (uint32_t)m_apSpinBoxTimeout[3]->value());
}

#undef SPIDLG_STORE

// Applies the page's visibility rules after each store. Hiding a control leaves its field alone,
// so the voltage limits or the erase type come back as they were when their check box is set
// again. The checkable groups need no rule here, since Qt disables the contents of an unchecked
// group by itself.
void ProjSettingsDialog::_UpdateProductionPage(void) {
  if (!m_Shown) {
    return;  /* the controls are still being made, or the copy has not come */
  }
  const SPI_PROJ_PRODUCTION& p = m_Working.Data.Production;
  bool Monitor = p.MonitorVTref != 0;
  for (QLabel* pLabel : m_apLabelVTrefLimits) {
    pLabel->setVisible(Monitor);
  }
  m_pSpinBoxVTrefMin->setVisible(Monitor);
  m_pSpinBoxVTrefMax->setVisible(Monitor);
  m_pSpinBoxFixedVTref->setVisible(p.EnableFixedVTref != 0);
  m_pLabelFixedVTrefUnit->setVisible(p.EnableFixedVTref != 0);
  m_pComBoxEraseType->setVisible(p.AutoPerformsErase != 0);
  UpdateApplyState();
}

/*********************************************************************
 * Performance
 */
QWidget* ProjSettingsDialog::_CreatePerformancePage(void) {
  QGridLayout* pGrid = PROJDLG_CreateGridLayout(nullptr);
  QWidget* pPage = PROJDLG_CreatePageWidget(this, pGrid);
  QGridLayout* pBox = PROJDLG_CreateGridLayout(nullptr);
  QGroupBox* pGroup = PROJDLG_CreateCheckableGroupBox(pPage, "On \"Program\" (F5)", pBox, 0, nullptr, nullptr);
  // The box is worded positively while the record holds the opposite,
  // DisableSkipBlankDataOnProgram, so both its slot and ShowSettings invert the value.
  m_pChkBoxSkipBlank = QTUTIL_CreateCheckBox(pGroup, "Skip blank data", SIGNAL(toggled(bool)), this,
                                             SLOT(_SlotPERFORMANCE_ChkBoxSkipBlank()));
  pBox->addWidget(m_pChkBoxSkipBlank, 0, 0);
  pGrid->addWidget(pGroup, 0, 0);
  return pPage;
}

void ProjSettingsDialog::_SlotPERFORMANCE_ChkBoxSkipBlank() {
  // Checked stores 0 and unchecked stores 1.
  m_Working.Data.DisableSkipBlankDataOnProgram = m_pChkBoxSkipBlank->isChecked() ? 0 : 1;
  _UpdatePerformancePage();
}

// Nothing on this page depends on another control, so only the OK button has to follow, and only
// once m_Shown is set.
void ProjSettingsDialog::_UpdatePerformancePage(void) {
  if (m_Shown) {
    UpdateApplyState();
  }
}

/*********************************************************************
 * Showing the working record
 */
void ProjSettingsDialog::ShowSettings(void) {
  // Needs all pages to exist, because it uses their controls without testing the pointers. It does
  // not set m_Shown itself: as long as that is false, General and Production slots set off by
  // these setters store their values but refresh nothing.
  _ShowGeneralPage();
  m_pComBoxSPISpeed->SetSpeedKHz(m_Working.Data.Cpu.Speed0);
  PROJDLG_FillStepTable(m_Working.Data.Flash.QuadEnableInitSteps, m_Working.Data.Flash.NumQuadEnableInitSteps,
                        m_pQuadEnableTbl);
  _ShowProductionPage();
  // Only a stored 1 clears the box; 0 and any other value show it as checked.
  m_pChkBoxSkipBlank->setChecked(m_Working.Data.DisableSkipBlankDataOnProgram != 1);
  // Comes after the controls are filled, so a dialog that was hidden does not first appear with
  // its initial values.
  show();
}
