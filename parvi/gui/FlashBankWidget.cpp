/*
 * The flash bank widget: construction and the control update, which reads
 * only the bound bank record and what the completions delivered. The jobs
 * and their blocks are in FlashBankWidget_Jobs.cpp.
 */
#include "FlashBankWidget.h"

#include <cstdio>
#include <cstring>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QAbstractItemView>
#include <QScrollBar>

#include "CustComboBox.h"
#include "CustLineEdit.h"
#include "CustTextView.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"
#include "SYS_MEM.h"
#include "SectorTableWidget.h"
#include "UTIL.h"

namespace {

// Builds the controls of one flash bank and redraws them from the bound bank record and the data
// that finished jobs delivered. A control slot stores the user's choice in the record, posts a job
// where new data is needed, and has _UpdateControls show the result. m_Filling is set while code
// fills the combo and check boxes, so that the slots this triggers return instead of writing back
// to the record. m_pBank starts as null, and without a bank the slots and the redraw do nothing.
const QTUTIL_COMBO_ITEM _aChips[] = {{"1 Chip", 1}, {"2 Chips", 2}, {"4 Chips", 4}};

// Indices into m_apLabel; the order must match the texts in asLabel in the constructor.
enum { LBL_INFO, LBL_MANU, LBL_DEVICE, LBL_SIZE, LBL_SECTORS, LBL_SECTORIZATION, LBL_BUSWIDTH, LBL_ID };

// A width above 0 gives a fixed, right-aligned field, as used for the short values; 0 leaves width
// and alignment alone.
QLineEdit* _ReadOnly(QWidget* pParent, const char* sName, int Width) {
  QLineEdit* p = QTUTIL_CreateLineEdit(pParent, nullptr, 1);
  p->setObjectName(QString::fromLatin1(sName));
  if (Width > 0) {
    p->setFixedWidth(Width);
    p->setAlignment(Qt::AlignRight);
  }
  return p;
}

CustTextView* _TextPane(QWidget* pParent, const char* sName) {
  CustTextView* p = new CustTextView(pParent, &CUSTTEXTVIEW_DefaultConfig);
  p->setObjectName(QString::fromLatin1(sName));
  p->SetAutoScroll(0);
  return p;
}

// An item's value is read as 8 bytes and cut to 32 bits. No value gives 0, which is also loader
// index 0, so callers check currentIndex() first.
uint32_t _Value(CustComboBox* p) {
  const void* v = p->GetCurrentValue();
  uint64_t x = 0;
  if (v != nullptr) {
    std::memcpy(&x, v, sizeof(x));
  }
  return (uint32_t)x;
}

}  // namespace

FlashBankWidget::FlashBankWidget(ProjSettingsDialog* pDlg, QWidget* pParent)
    : QWidget(pParent),
      m_pDlg(pDlg),
      m_pBank(nullptr),
      m_BankIndex(0),
      m_Generation(0),
      m_IsCurrent(false),
      m_Filling(false),
      m_LoadersWarned(false),
      m_CapLogged(false),
      m_TableStale(true),
      m_NumDeviceJobs(0),
      m_paLoaders(nullptr),
      m_paLoaderName(nullptr),
      m_NumLoaders(0),
      m_LoaderCapacity(FLASHBANK_START_LOADERS) {
  // Until a job delivers bank information, an external bank shows size 0 and no sectors.
  std::memset(&m_BankInfo, 0, sizeof(m_BankInfo));
  m_acManu[0] = m_acDevice[0] = m_acLoaderBank[0] = 0;
  hide();
  for (const char* s :
       {SIGNAL(_SignalFLASHBANK_FinAsyncGetBankInfo()), SIGNAL(_SignalFLASHBANK_FinAsyncGetLoaderInfo()),
        SIGNAL(_SignalFLASHBANK_FinAsyncGetBankRangeSummary())}) {
    QByteArray Slot = QByteArray(s);
    // The slot's name is derived from the signal's: _SignalFLASHBANK_FinAsyncGetBankInfo() becomes
    // _SlotFLASHBANK_OnFinAsyncGetBankInfo(). A new completion in this list must follow that
    // pattern, or the connection finds no slot.
    Slot.replace("_SignalFLASHBANK_FinAsync", "_SlotFLASHBANK_OnFinAsync");
    Slot[0] = '1'; /* SLOT() code */
    // Queued, so the slot runs later from the event loop of this widget's thread, whichever thread
    // emits the signal.
    QTUTIL_Connect(this, s, this, Slot.constData(), Qt::QueuedConnection);
  }
  // Connected by hand because these two names are spelled differently (FinASync and FinAsyn), so
  // the replacement above would not match.
  QTUTIL_Connect(this, SIGNAL(_SignalFLASHBANK_FinASyncSelectDevice()), this,
                 SLOT(_SlotFLASHBANK_OnFinAsynSelectDevice()), Qt::QueuedConnection);
  /* Flash bank settings */
  QGridLayout* pBankGrid = new QGridLayout();
  QGroupBox* pBankGroup = QTUTIL_CreateGroupBox(this, "Flash bank settings", pBankGrid);
  m_pBaseAddr = QTUTIL_CreateHexEdit(pBankGroup, this, SLOT(_SlotFLASHBANK_OnLEditBaseAddr()));
  m_pBaseAddr->setObjectName(QStringLiteral("BANK.BaseAddr"));
  pBankGrid->addWidget(QTUTIL_CreateLabel(pBankGroup, "Base Address"), 0, 0);
  pBankGrid->addWidget(m_pBaseAddr, 0, 1);
  m_pOrg = new QWidget(pBankGroup);
  QGridLayout* pOrgGrid = new QGridLayout(m_pOrg);
  pOrgGrid->setContentsMargins(0, 0, 0, 0);
  m_pNumBits = new CustComboBox(m_pOrg);
  m_pNumBits->setObjectName(QStringLiteral("BANK.NumBits"));
  m_pNumChips = new CustComboBox(m_pOrg, _aChips, 3);
  m_pNumChips->setObjectName(QStringLiteral("BANK.NumChips"));
  pOrgGrid->addWidget(m_pNumBits, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  pOrgGrid->addWidget(QTUTIL_CreateLabel(m_pOrg, "x"), 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
  pOrgGrid->addWidget(m_pNumChips, 0, 2, Qt::AlignLeft | Qt::AlignVCenter);
  QTUTIL_Connect(m_pNumBits, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotFLASHBANK_OnComBoxNumBits()));
  QTUTIL_Connect(m_pNumChips, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotFLASHBANK_OnComBoxNumChips()));
  m_pOrgLabel = QTUTIL_CreateLabel(pBankGroup, "Organization");
  pBankGrid->addWidget(m_pOrgLabel, 1, 0);
  pBankGrid->addWidget(m_pOrg, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
  m_pLoaderLabel = QTUTIL_CreateLabel(pBankGroup, "Loader");
  m_pLoader = new CustComboBox(pBankGroup);
  m_pLoader->setObjectName(QStringLiteral("BANK.Loader"));
  // The box is held to the width of the organization row, so long loader names do not widen the
  // group. The popup shows them in full: eliding is off, and _FillLoaders sets its width.
  m_pLoader->setMaximumWidth(m_pOrg->sizeHint().width());
  m_pLoader->view()->setTextElideMode(Qt::ElideNone);
  QTUTIL_Connect(m_pLoader, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotFLASHBANK_OnComBoxLoader()));
  pBankGrid->addWidget(m_pLoaderLabel, 2, 0);
  pBankGrid->addWidget(m_pLoader, 2, 1);
  m_pDisable = QTUTIL_CreateCheckBox(pBankGroup, "Disable flash bank", SIGNAL(clicked()), this,
                                     SLOT(_SlotFLASHBANK_OnChkBoxDisable()));
  m_pDisable->setObjectName(QStringLiteral("BANK.Disable"));
  pBankGrid->addWidget(m_pDisable, 4, 0, 1, 2);
  /* Flash device info */
  QGridLayout* pDevGrid = new QGridLayout();
  m_pDeviceGroup = QTUTIL_CreateGroupBox(this, "Flash device info", pDevGrid);
  // clicked() comes only from the user and not from setChecked(), so a redraw does not run this
  // slot.
  m_pAutoDetect = QTUTIL_CreateCheckBox(m_pDeviceGroup, "&Automatically detect flash memory", SIGNAL(clicked()), this,
                                        SLOT(_SlotFLASHBANK_OnChkBoxAutoDetect()));
  m_pAutoDetect->setObjectName(QStringLiteral("BANK.AutoDetect"));
  m_pSelDevice =
    QTUTIL_CreatePushButton(m_pDeviceGroup, "Select flash &device", this, SLOT(_SlotFLASHBANK_OnBtnSelDevice()));
  m_pSelDevice->setObjectName(QStringLiteral("BANK.SelDevice"));
  pDevGrid->addWidget(m_pAutoDetect, 0, 0, 1, 4);
  pDevGrid->addWidget(m_pSelDevice, 1, 0, 1, 2);
  static const char* const asLabel[8] = {"Info",    "Manufacturer",  "Device",   "Size",
                                         "Sectors", "Sectorization", "Buswidth", "Id"};
  for (int i = 0; i < 8; ++i) {
    m_apLabel[i] = QTUTIL_CreateLabel(m_pDeviceGroup, asLabel[i]);
    m_apLabel[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  m_pInfo = _ReadOnly(m_pDeviceGroup, "BANK.Info", 0);
  // The width is measured with the longer of the two layout texts and a three-digit bank number.
  m_pInfo->setMinimumWidth((int)QTUTIL_GetTextWidth(m_pInfo, "Internal flash bank 999 (Dynamic sector layout)"));
  m_pManu = _ReadOnly(m_pDeviceGroup, "BANK.Manufacturer", 0);
  m_pDevice = _ReadOnly(m_pDeviceGroup, "BANK.Device", 0);
  m_pSize = _ReadOnly(m_pDeviceGroup, "BANK.Size", 70);
  m_pNumSectors = _ReadOnly(m_pDeviceGroup, "BANK.Sectors", 70);
  m_pSectorization = _TextPane(m_pDeviceGroup, "BANK.Sectorization");
  m_pBusWidth = _ReadOnly(m_pDeviceGroup, "BANK.BusWidth", 70);
  m_pId = _ReadOnly(m_pDeviceGroup, "BANK.Id", 70);
  pDevGrid->addWidget(m_apLabel[LBL_INFO], 2, 0);
  pDevGrid->addWidget(m_pInfo, 2, 1, 1, 3);
  pDevGrid->addWidget(m_apLabel[LBL_MANU], 3, 0);
  pDevGrid->addWidget(m_pManu, 3, 1, 1, 3);
  pDevGrid->addWidget(m_apLabel[LBL_DEVICE], 4, 0);
  pDevGrid->addWidget(m_pDevice, 4, 1, 1, 3);
  pDevGrid->addWidget(m_apLabel[LBL_SIZE], 5, 0);
  pDevGrid->addWidget(m_pSize, 5, 1);
  pDevGrid->addWidget(m_apLabel[LBL_SECTORS], 5, 2);
  pDevGrid->addWidget(m_pNumSectors, 5, 3);
  pDevGrid->addWidget(m_apLabel[LBL_SECTORIZATION], 6, 0, Qt::AlignRight | Qt::AlignTop);
  pDevGrid->addWidget(m_pSectorization, 6, 1, 1, 3);
  pDevGrid->addWidget(m_apLabel[LBL_BUSWIDTH], 7, 0);
  pDevGrid->addWidget(m_pBusWidth, 7, 1);
  pDevGrid->addWidget(m_apLabel[LBL_ID], 7, 2);
  pDevGrid->addWidget(m_pId, 7, 3);
  // Unlike clicked(), stateChanged(int) is also emitted by setChecked(), so the slot depends on
  // m_Filling to ignore the redraw. Without that, setting the first box would store the second
  // one's old state in the record.
  m_pCheckManu = QTUTIL_CreateCheckBox(m_pDeviceGroup, "Check &manufacturer flash Id", SIGNAL(stateChanged(int)), this,
                                       SLOT(_SlotFLASHBANK_OnChkBoxCheckID()));
  m_pCheckManu->setObjectName(QStringLiteral("BANK.CheckManu"));
  m_pCheckProd = QTUTIL_CreateCheckBox(m_pDeviceGroup, "Check &product flash Id", SIGNAL(stateChanged(int)), this,
                                       SLOT(_SlotFLASHBANK_OnChkBoxCheckID()));
  m_pCheckProd->setObjectName(QStringLiteral("BANK.CheckProd"));
  pDevGrid->addWidget(m_pCheckManu, 8, 0, 1, 4);
  pDevGrid->addWidget(m_pCheckProd, 9, 0, 1, 4);
  /* Sector selection */
  QGridLayout* pSecGrid = new QGridLayout();
  m_pSectorGroup = QTUTIL_CreateGroupBox(this, "Sector selection", pSecGrid);
  m_pSectorGroup->setObjectName(QStringLiteral("BANK.SectorGroup"));
  m_pSectors = new SectorTableWidget(m_pSectorGroup);
  m_pSectors->setObjectName(QStringLiteral("BANK.SectorTable"));
  QTUTIL_Connect(m_pSectors, SIGNAL(SignalOnChkBoxStatesChanged()), this, SLOT(_SlotFLASHBANK_OnChkBoxSector()));
  m_pSummary = _TextPane(m_pSectorGroup, "BANK.Summary");
  pSecGrid->addWidget(m_pSectors, 0, 0);
  pSecGrid->addWidget(QTUTIL_CreateLabel(m_pSectorGroup, "Sector selection summary:"), 1, 0);
  pSecGrid->addWidget(m_pSummary, 2, 0);
  QGridLayout* pGrid = new QGridLayout(this);
  pGrid->setContentsMargins(0, 0, 0, 0);
  pGrid->addWidget(pBankGroup, 0, 0);
  pGrid->addWidget(m_pDeviceGroup, 1, 0);
  pGrid->addWidget(m_pSectorGroup, 2, 0);
}

void FlashBankWidget::SetDisableAllowed(bool Allowed, const QString& ToolTip) {
  // Only the check box is locked or released; the record's Disabled flag stays as it is.
  m_pDisable->setEnabled(Allowed);
  m_pDisable->setToolTip(ToolTip);
}

const APP_LOADER_ENTRY* FlashBankWidget::_CurrentLoader(void) const {
  int k = m_pLoader->currentIndex();
  // Without this check an empty selection would read as value 0 and return the first loader.
  if (k < 0 || m_paLoaders == nullptr) {
    return nullptr;
  }
  uint32_t i = _Value(const_cast<CustComboBox*>(m_pLoader));
  // The item's value is an index into m_paLoaders, checked against the present count. The result
  // points into that array and must not be kept once the array is replaced.
  return i < m_NumLoaders ? &m_paLoaders[i] : nullptr;
}

/* The table takes at most what the bitmap holds; a larger count is logged once. */
void FlashBankWidget::_SetTableSectors(uint32_t NumSectors, const FLASH_SECTOR_REGION* paRegions) {
  if (NumSectors > SECTORTBL_MAX_ROWS && !m_CapLogged) {
    m_CapLogged = true;
    char ac[128];
    std::snprintf(ac, sizeof(ac), "Flash bank %u: %u sectors reported, %u shown.\n", (unsigned)m_BankIndex,
                  (unsigned)NumSectors, (unsigned)SECTORTBL_MAX_ROWS);
    m_pDlg->LogLine(ac);
  }
  SectorTblModel* m = m_pSectors->GetModel();
  uint32_t n = NumSectors > SECTORTBL_MAX_ROWS ? SECTORTBL_MAX_ROWS : NumSectors;
  // The regions are compared by address, not by content. Code that changes them in place must set
  // m_TableStale, or the old table stays. The flag starts as true, so the first call fills the
  // table.
  if (m->GetNumSectors() == n && m->GetBitmap() == m_pBank->aSectorSel && m->GetRegions() == paRegions &&
      m->GetBaseAddr() == m_pBank->BaseAddr && !m_TableStale) {
    return; /* the same table: keep the view's selection */
  }
  m_TableStale = false;
  m_pSectors->SetSectors(NumSectors, m_pBank->aSectorSel, paRegions, m_pBank->BaseAddr);
}

/* Shows the bank record; reads nothing but the record and the delivered copies. */
void FlashBankWidget::_UpdateControls(void) {
  if (m_pBank == nullptr) {
    return;
  }
  const PROJ_FLASH_BANK& b = *m_pBank;
  // From here to the reset below, changes to the combo and check boxes come from the record and
  // must not be stored as the user's.
  m_Filling = true;
  // Copied into 64-bit variables because the items' values are 8 bytes wide, as _Value reads them.
  uint64_t Chips = b.OrgNumChips, One = 1;
  m_pNumChips->SelectByValue(&Chips, &One);
  m_pNumChips->setEnabled(m_pNumChips->count() > 1);
  bool Internal = b.IsInternal != 0;
  m_pLoaderLabel->setVisible(Internal);
  m_pLoader->setVisible(Internal);
  if (Internal) {
    char acName[sizeof(b.LoaderName)];
    UTIL_CopyString(acName, b.LoaderName, sizeof(acName));
    m_pLoader->SelectByName(acName, "Default");
  }
  m_pAutoDetect->setChecked(b.AutoDetect != 0);
  m_pDisable->setChecked(b.Disabled != 0);
  // Bit 0 of CheckId stands for the manufacturer and bit 1 for the product, so 3 checks both.
  // _SlotFLASHBANK_OnChkBoxCheckID writes the same bits.
  m_pCheckManu->setChecked((b.CheckId & 1) != 0);
  m_pCheckProd->setChecked((b.CheckId & 2) != 0);
  m_Filling = false;
  // E holds for an external bank with detection off: only there does the user choose a device and
  // see its bus width and Id.
  bool E = !Internal && b.AutoDetect == 0;
  for (QWidget* w :
       {(QWidget*)m_pSelDevice, (QWidget*)m_pCheckManu, (QWidget*)m_pCheckProd, (QWidget*)m_apLabel[LBL_BUSWIDTH],
        (QWidget*)m_pBusWidth, (QWidget*)m_apLabel[LBL_ID], (QWidget*)m_pId}) {
    w->setVisible(E);
  }
  // F holds when the device is known without detection. An internal bank has F but not E, an
  // external one with detection off has both, and one with detection on has neither, which hides
  // manufacturer, device and size.
  bool F = Internal || b.AutoDetect == 0;
  m_apLabel[LBL_INFO]->setVisible(Internal);
  m_pInfo->setVisible(Internal);
  for (QWidget* w : {(QWidget*)m_apLabel[LBL_MANU], (QWidget*)m_pManu, (QWidget*)m_apLabel[LBL_DEVICE],
                     (QWidget*)m_pDevice, (QWidget*)m_apLabel[LBL_SIZE], (QWidget*)m_pSize}) {
    w->setVisible(F);
  }
  char ac[64];
  std::snprintf(ac, sizeof(ac), "%.8X", (unsigned)b.BaseAddr);
  m_pBaseAddr->setText(QString::fromLatin1(ac));
  // An internal bank's address is fixed; the edit slot refuses it as well.
  m_pBaseAddr->setReadOnly(Internal);
  if (Internal) {
    QTUTIL_SetTransparentBase(m_pBaseAddr);
  } else {
    QTUTIL_InheritPalette(m_pBaseAddr);
  }
  if (Internal) {
    std::snprintf(ac, sizeof(ac),
                  b.HasSectorInfo ? "Internal flash bank %u (Static sector layout)"
                                  : "Internal flash bank %u (Dynamic sector layout)",
                  (unsigned)m_BankIndex);
    m_pInfo->setText(QString::fromLatin1(ac));
    // An internal bank takes size and sectors from the selected loader. Without one, these fields
    // and the table are left unchanged.
    if (const APP_LOADER_ENTRY* l = _CurrentLoader()) {
      APP_FormatSize(ac, sizeof(ac), l->BankSize);
      m_pSize->setText(QString::fromLatin1(ac));
      m_pNumSectors->setText(QString::number(l->NumSectors));
      _SetTableSectors(l->NumSectors, l->aRegions);
    }
  } else {
    // An external bank takes them from the last delivered bank information instead.
    APP_FormatSize(ac, sizeof(ac), m_BankInfo.FlashSize);
    m_pSize->setText(QString::fromLatin1(ac));
    m_pNumSectors->setText(QString::number(m_BankInfo.NumSectors));
    _SetTableSectors(m_BankInfo.NumSectors, m_BankInfo.paRegions);
  }
  m_pDeviceGroup->show();
  // Sector details need a known device and sector information in the record. An internal bank with
  // HasSectorInfo 0 therefore shows its "Dynamic sector layout" line but no sector table.
  bool U = F && b.HasSectorInfo != 0;
  m_pSectorGroup->setVisible(U);
  m_apLabel[LBL_SECTORIZATION]->setVisible(U);
  m_pSectorization->setVisible(U);
  m_apLabel[LBL_SECTORS]->setVisible(U);
  m_pNumSectors->setVisible(U);
  _EnableDeviceControls();
  // Each redraw ends by telling the dialog, so a slot that changed the record needs no further
  // call for the Apply state.
  m_pDlg->UpdateApplyState();
}

/* Device and loader stay untouchable while a job 11 or 53 may still change them. */
void FlashBankWidget::_EnableDeviceControls(void) {
  // A count and not a flag, since several jobs may be under way at once; the controls are free
  // only when the last has ended. _UpdateControls calls this too, so a redraw in between does not
  // release them early.
  bool Free = m_NumDeviceJobs == 0;
  m_pLoader->setEnabled(Free);
  m_pSelDevice->setEnabled(Free);
  m_pAutoDetect->setEnabled(Free);
}

/* The loaders job 53 delivered, the bank's one selected. */
void FlashBankWidget::_FillLoaders(void) {
  // Clearing and refilling the box changes its current index. Without the flag the loader slot
  // would write the first name into the record and could reset the sector selection.
  m_Filling = true;
  m_pLoader->Clear();
  for (uint32_t i = 0; i < m_NumLoaders; ++i) {
    // The value is the loader's index, which _CurrentLoader reads back, so names and entries must
    // stay in the same order.
    m_pLoader->AddItem(m_paLoaderName[i], (int)i);
  }
  if (m_pBank != nullptr) {
    char acName[sizeof(m_pBank->LoaderName)];
    UTIL_CopyString(acName, m_pBank->LoaderName, sizeof(acName));
    m_pLoader->SelectByName(acName, "Default");
  }
  QAbstractItemView* v = m_pLoader->view();
  // Wide enough for the longest name beside the scroll bar, with 4 pixels to spare.
  v->setMinimumWidth(v->sizeHintForColumn(0) + v->verticalScrollBar()->sizeHint().width() + 4);
  m_Filling = false;
}

/*********************************************************************
 * Control slots
 */
void FlashBankWidget::_SlotFLASHBANK_OnLEditBaseAddr() {
  uint32_t v = 0;
  if (m_pBank == nullptr || m_Filling || m_pBank->IsInternal) {
    return;
  }
  // 0 means the text gave a value. Otherwise the record keeps its old address and nothing is
  // redrawn.
  if (QTUTIL_GetLineEditValue(m_pBaseAddr, &v) == 0) {
    m_pBank->BaseAddr = v;
    _UpdateControls();
  }
}

void FlashBankWidget::_SlotFLASHBANK_OnComBoxLoader() {
  if (m_pBank == nullptr || m_Filling || m_pLoader->currentIndex() < 0) {
    return;
  }
  char acOld[sizeof(m_pBank->LoaderName)];
  // The old name is saved first because the next call overwrites it in the record.
  UTIL_CopyString(acOld, m_pBank->LoaderName, sizeof(acOld));
  m_pLoader->GetCurrentText(m_pBank->LoaderName, sizeof(m_pBank->LoaderName));
  if (UTIL_CompareNoCase(acOld, m_pBank->LoaderName) != 0) {
    // The selection belonged to the old loader's sectors, so a different loader starts with every
    // bit set. Names that differ only in case count as the same loader and keep the selection.
    std::memset(m_pBank->aSectorSel, 0xFF, sizeof(m_pBank->aSectorSel));
  }
  // This only posts a job; the redraw below still works with what has been delivered so far.
  _PostBankInfo(9);
  _UpdateControls();
}

void FlashBankWidget::_SlotFLASHBANK_OnChkBoxDisable() {
  if (m_pBank == nullptr || m_Filling) {
    return;
  }
  m_pBank->Disabled = m_pDisable->isChecked() ? 1 : 0;
  _UpdateControls();
}

void FlashBankWidget::_SlotFLASHBANK_OnChkBoxAutoDetect() {
  if (m_pBank == nullptr || m_Filling) {
    return;
  }
  m_pBank->AutoDetect = m_pAutoDetect->isChecked() ? 1 : 0;
  if (m_pBank->AutoDetect != 0) {
    // Dropping the sector information makes the redraw hide the sector table and its fields, since
    // they describe a device that is now to be detected.
    m_pBank->HasSectorInfo = 0;
    _UpdateControls();
  } else {
    SetDevice((int)m_pBank->DeviceIndex); /* the chip's defaults again */
  }
}

void FlashBankWidget::_SlotFLASHBANK_OnBtnSelDevice() {
  if (m_pBank != nullptr) {
    // The dialog handles the choice; nothing in the record is changed here.
    m_pDlg->SelectFlashDevice(this);
  }
}

void FlashBankWidget::_SlotFLASHBANK_OnChkBoxCheckID() {
  if (m_pBank == nullptr || m_Filling) {
    return;
  }
  // Both boxes share this slot, so the field is rebuilt from both: manufacturer alone gives 1,
  // product alone 2, both 3.
  m_pBank->CheckId = (uint8_t)((m_pCheckManu->isChecked() ? 1 : 0) + (m_pCheckProd->isChecked() ? 2 : 0));
  _UpdateControls();
}

void FlashBankWidget::_SlotFLASHBANK_OnChkBoxSector() {
  if (m_pBank == nullptr) {
    return;
  }
  // The selection needs no storing here, as the table was given the record's own bitmap in
  // _SetTableSectors.
  _PostBankInfo(10);
  _UpdateControls();
}

void FlashBankWidget::_SlotFLASHBANK_OnComBoxNumChips() {
  // An emptied box also signals a change, with index -1; _Value would then return 0 and store it
  // as the number of chips.
  if (m_pBank == nullptr || m_Filling || m_pNumChips->currentIndex() < 0) {
    return;
  }
  m_pBank->OrgNumChips = (uint8_t)_Value(m_pNumChips);
  _UpdateControls();
}

void FlashBankWidget::_SlotFLASHBANK_OnComBoxNumBits() {
  // The same guard as for the chips: without a selected item, 0 bits would be stored.
  if (m_pBank == nullptr || m_Filling || m_pNumBits->currentIndex() < 0) {
    return;
  }
  m_pBank->OrgNumBits = (uint8_t)_Value(m_pNumBits);
  _UpdateControls();
}
