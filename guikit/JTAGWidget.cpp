/*
 * JTAGWidget: the three ways of finding the target in the chain, the
 * position and IRPre controls, and the device table with its actions. Each
 * control's slot writes the record and refreshes the elements; the device
 * list is only ever read up to 32 entries, whatever NumDevices says.
 */
#include "JTAGWidget.h"

#include <string.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include "CustTableWidget.h"
#include "PRINTF.h"
#include "QTUTIL.h"

/* Set by "&Detect": the next element update loads position and IRPre from
 * the record that the owner's detect job rewrote. One flag for all widgets. */
static bool _ReloadFromRecord = false;

// Parts that the options leave out keep their null pointers, so later methods test the pointer or
// m_Detailed before they touch the table, the detailed button, Verify or Detect.
JTAGWidget::JTAGWidget(QWidget* pParent, JTAGCHAIN_CONFIG* pConfig, const JTAGWIDGET_OPTIONS* pOptions)
    : QGroupBox(pParent),
      m_pConfig(pConfig),
      m_Detect(pOptions != nullptr && pOptions->Detect != 0),
      m_Detailed(pOptions != nullptr && pOptions->Detailed != 0),
      m_pBtnDetect(nullptr),
      m_pTable(nullptr),
      m_pDetailedBtn(nullptr),
      m_pBtnVerify(nullptr) {
  QWidget* pButtonPanel = nullptr;
  if (m_Detailed) {
    m_pBtnVerify = QTUTIL_CreateFixedButton(this, "&Verify", this, SLOT(_OnBtnVerify()));
  }
  if (m_Detect) {
    m_pBtnDetect = QTUTIL_CreateFixedButton(this, "&Detect", this, SLOT(_OnBtnDetect()));
  }
  if (m_pBtnVerify != nullptr || m_pBtnDetect != nullptr) {
    QGridLayout* pGrid = new QGridLayout();
    pGrid->setAlignment(Qt::AlignRight);
    pGrid->setContentsMargins(0, 0, 0, 0);
    pGrid->setSpacing(0);
    if (m_pBtnVerify != nullptr) {
      pGrid->addWidget(m_pBtnVerify, 0, 0);
    }
    if (m_pBtnDetect != nullptr) {
      pGrid->addWidget(m_pBtnDetect, 0, 1);
    }
    pButtonPanel = QTUTIL_CreateWidget(this, pGrid);
    pButtonPanel->setContentsMargins(0, 0, 0, 0);
  }
  m_pAuto = QTUTIL_CreateRadioButton(this, "&Auto detection", 1, this, SLOT(_OnRBtnJTAGWidget()));
  m_pSimple = QTUTIL_CreateRadioButton(this, "&Simple configuration", 0, this, SLOT(_OnRBtnJTAGWidget()));
  if (m_Detailed) {
    m_pDetailedBtn = QTUTIL_CreateRadioButton(this, "&Detailed configuration", 0, this, SLOT(_OnRBtnJTAGWidget()));
  }

  QGridLayout* pSimple = new QGridLayout();
  QTUTIL_COMBO_ITEM aPosition[JTAGCHAIN_MAX_DEVICES];
  // Four bytes hold the longest text, "31", with its NUL.
  char aacPosition[JTAGCHAIN_MAX_DEVICES][4];
  for (int i = 0; i < JTAGCHAIN_MAX_DEVICES; i++) {
    PRINTF_Snprintf(aacPosition[i], sizeof(aacPosition[i]), "%d", i);
    aPosition[i] = {aacPosition[i], (uint32_t)i};
  }
  m_pTAPNo = QTUTIL_CreateComboBox(this, aPosition, JTAGCHAIN_MAX_DEVICES);
  QTUTIL_Connect(m_pTAPNo, SIGNAL(currentIndexChanged(int)), this, SLOT(_OnComBoxTAPNo()));
  // The methods that load IRPre cap it at the same 10000, so a new limit has to be changed there
  // too.
  m_pIRPre = QTUTIL_CreateSpinBox(this, 0, 10000, this, SLOT(_OnSpinBoxIRPre()));
  pSimple->addWidget(QTUTIL_CreateFixedLabel(this, "Position"), 0, 0);
  pSimple->addWidget(m_pTAPNo, 0, 1);
  pSimple->addWidget(QTUTIL_CreateFixedLabel(this, "IRPre"), 0, 2);
  pSimple->addWidget(m_pIRPre, 0, 3);
  pSimple->addWidget(QTUTIL_CreateLabel(this, "0 is closest to TDO."), 1, 0, 1, 2);
  pSimple->addWidget(QTUTIL_CreateLabel(this, "Sum of IRLens of devices closer to TDO.\nIRLen of ARM7/ARM9 devices is 4."), 1, 2,
                     1, 2);
  m_pSimplePanel = QTUTIL_CreateWidget(this, pSimple);

  if (m_Detailed) {
    static const QTUTIL_COLUMN _aColumn[] = {
        {"#", Qt::AlignCenter}, {"Devicename", Qt::AlignLeft}, {"ID", Qt::AlignLeft}, {"IRLen", Qt::AlignLeft}};
    m_pTable = new CustTableWidget(this, _aColumn, 4);
    m_pTable->SetInfoTexts("TDO", "TDI");
    m_pTable->setMinimumHeight(130);
    QTUTIL_Connect(m_pTable, SIGNAL(SignalAction(int,int)), this, SLOT(_OnBtnJTAGTbl(int,int)));
    QTUTIL_Connect(m_pTable, SIGNAL(SignalSelection(int)), this, SLOT(_OnJTAGTblSelection(int)));
  }

  QGridLayout* pLayout = new QGridLayout(this);
  pLayout->addWidget(m_pAuto, 0, 0);
  pLayout->addWidget(m_pSimple, 1, 0);
  if (m_pDetailedBtn != nullptr) {
    pLayout->addWidget(m_pDetailedBtn, 2, 0);
  }
  pLayout->addWidget(m_pSimplePanel, 4, 0, 1, -1);
  if (m_pTable != nullptr) {
    pLayout->addWidget(m_pTable, 5, 0, 1, -1);
  }
  if (pButtonPanel != nullptr) {
    // The buttons take column 1 beside the three mode rows; the panel and the table below span the
    // full width.
    pLayout->addWidget(pButtonPanel, 0, 1, 3, 1, Qt::AlignRight | Qt::AlignTop);
  }
  setTitle(QStringLiteral("JTAG scan chain information"));
  // Must stay behind the creation of all controls: they are already connected, so showing the
  // record can run their slots, and these call _UpdateElements, which uses the simple panel and
  // the table.
  _ShowConfig();
  _UpdateElements();
}

// Gives null for JTAGCHAIN_MODE_DETAILED when the option is off, and for a number that is no mode.
QRadioButton* JTAGWidget::GetModeButton(int Mode) const {
  switch (Mode) {
    case JTAGCHAIN_MODE_AUTO:     return m_pAuto;
    case JTAGCHAIN_MODE_SIMPLE:   return m_pSimple;
    case JTAGCHAIN_MODE_DETAILED: return m_pDetailedBtn;
    default:                      return nullptr;
  }
}

void JTAGWidget::EnableDetectButton(bool On) {
  if (m_pBtnDetect != nullptr) {
    m_pBtnDetect->setEnabled(On);
  }
}

void JTAGWidget::EnableVerifyButton(bool On) {
  if (m_pBtnVerify != nullptr) {
    m_pBtnVerify->setEnabled(On);
  }
}

int JTAGWidget::_NumDevices(void) const {
  // The comparison is made on the unsigned value before the cast, so 0xFFFFFFFF gives 32 and not a
  // negative count that would skip the loops.
  return m_pConfig->NumDevices > JTAGCHAIN_MAX_DEVICES ? JTAGCHAIN_MAX_DEVICES : (int)m_pConfig->NumDevices;
}

/* The entry whose value is the TAP number, else the first. */
void JTAGWidget::_SelectPosition(int32_t TAPNumber) {
  // A number without an entry, such as 40 or -1 (a huge value once unsigned), is not found and
  // shows as position 0.
  int i = m_pTAPNo->findData(QVariant((uint)TAPNumber));
  m_pTAPNo->setCurrentIndex(i >= 0 ? i : 0);
}

void JTAGWidget::_ShowConfig(void) {
  uint32_t IRLen = m_pConfig->IRLen;  /* first: setting the position may move IRPre */
  _SelectPosition(m_pConfig->TAP_Number);
  // In simple mode, moving the box to position 3 has just put 12 into IRPre; this sets the saved
  // value again, limited to what the spin box takes.
  m_pIRPre->setValue((int)(IRLen > 10000u ? 10000u : IRLen));
  switch (m_pConfig->MultipleTargets) {
    case JTAGCHAIN_MODE_SIMPLE:
      m_pSimple->setChecked(true);
      break;
    case JTAGCHAIN_MODE_DETAILED:
      // Without the detailed button this mode cannot be shown, so the automatic button is checked
      // instead.
      if (m_pDetailedBtn != nullptr) {
        m_pDetailedBtn->setChecked(true);
        break;
      }
      m_pAuto->setChecked(true);
      break;
    default:
      m_pAuto->setChecked(true);
      break;
  }
}

// Brings the visible parts in line with the record and tells the owner. Control slots end here and
// setting a control can run its slot, so calls may nest and one user action may emit SignalUpdated
// more than once.
void JTAGWidget::_UpdateElements(void) {
  m_pSimplePanel->setVisible(m_pConfig->MultipleTargets == JTAGCHAIN_MODE_SIMPLE);
  if (m_Detailed) {
    _UpdateTable();
  }
  if (_ReloadFromRecord) {
    // Cleared before the controls are set: their slots call this method again, and a flag still
    // set would start the reload anew.
    _ReloadFromRecord = false;
    // Read before the position is set, for the same reason as in _ShowConfig: in simple mode the
    // position slot replaces IRPre.
    uint32_t IRLen = m_pConfig->IRLen;
    _SelectPosition(m_pConfig->TAP_Number);
    m_pIRPre->setValue((int)(IRLen > 10000u ? 10000u : IRLen));
  }
  updateGeometry();
  emit SignalUpdated();
}

// Rebuilds all rows from the record at each refresh, so the table holds no state of its own except
// the current row, which is carried over the rebuild.
void JTAGWidget::_UpdateTable(void) {
  bool Detailed = m_pConfig->MultipleTargets == JTAGCHAIN_MODE_DETAILED;
  bool WasHidden = m_pTable->isHidden();
  m_pTable->setVisible(Detailed);
  // When the table reappears, the row comes from the record, since the position may have been
  // changed in simple mode meanwhile. While it stays shown, the user's current row counts.
  if (WasHidden && Detailed) {
    m_pTable->SelectRow(m_pConfig->TAP_Number);
  }
  m_pBtnVerify->setVisible(Detailed);
  // Read before ClearRows, because the row is selected again once the new rows are filled.
  int r = m_pTable->GetCurrentRow();
  m_pTable->ClearRows();
  int n = _NumDevices();
  m_pTable->SetRowCount(n);
  m_pTable->BeginBatch();
  for (int i = 0; i < n; i++) {
    const JTAGCHAIN_DEVICE& d = m_pConfig->aDevices[i];
    char ac[JTAGCHAIN_NAME_SIZE];
    PRINTF_Snprintf(ac, sizeof(ac), "%d", i);
    m_pTable->SetItemText(i, 0, ac);
    memcpy(ac, d.Name, sizeof(ac));
    // The name field may use all 64 bytes without a NUL; the last byte is given up so that the
    // text ends inside the buffer.
    ac[sizeof(ac) - 1] = 0;
    m_pTable->SetItemText(i, 1, ac);
    PRINTF_Snprintf(ac, sizeof(ac), "0x%08X", d.ID);
    m_pTable->SetItemText(i, 2, ac);
    if (d.IRLen == 0) {
      m_pTable->SetItemText(i, 3, "?");
    } else {
      PRINTF_Snprintf(ac, sizeof(ac), "%u", d.IRLen);
      m_pTable->SetItemText(i, 3, ac);
    }
  }
  m_pTable->EndBatch();
  m_pTable->SelectRow(r);
}

void JTAGWidget::SlotUpdateElements() { _UpdateElements(); }

// Sets the mode button, position and IRPre from the record. It does not call _UpdateElements
// itself, so panel and table follow only through a control's slot or SlotUpdateElements.
void JTAGWidget::SlotReInitElements() { _ShowConfig(); }

void JTAGWidget::SlotSelectLine(uint32_t Index) {
  if (m_pTable != nullptr) {
    // Larger values are limited before the cast, so 0xFFFFFFFF becomes the highest int instead of
    // -1.
    m_pTable->SelectRow(Index > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)Index);
    m_pTable->GetTable()->setFocus(Qt::OtherFocusReason);
  }
}

// Takes the mode from the buttons' states and not from the sender, so one slot serves all three;
// with none checked the mode falls back to automatic.
void JTAGWidget::_OnRBtnJTAGWidget() {
  if (m_pAuto->isChecked()) {
    m_pConfig->MultipleTargets = JTAGCHAIN_MODE_AUTO;
  } else if (m_pSimple->isChecked()) {
    m_pConfig->MultipleTargets = JTAGCHAIN_MODE_SIMPLE;
  } else if (m_pDetailedBtn != nullptr && m_pDetailedBtn->isChecked()) {
    m_pConfig->MultipleTargets = JTAGCHAIN_MODE_DETAILED;
  } else {
    m_pConfig->MultipleTargets = JTAGCHAIN_MODE_AUTO;
  }
  _UpdateElements();
}

void JTAGWidget::_OnComBoxTAPNo() {
  int v = m_pTAPNo->currentData().toInt();
  if (m_pConfig->MultipleTargets == JTAGCHAIN_MODE_SIMPLE) {
    // Presets IRPre as if each device closer to TDO had an IRLen of 4: position 3 gives 12. The
    // user can overwrite it afterwards. In detailed mode the sum over the list is used instead, so
    // the preset is left out.
    m_pIRPre->setValue(4 * v);
  }
  m_pConfig->TAP_Number = v;
  _UpdateElements();
}

void JTAGWidget::_OnSpinBoxIRPre() {
  m_pConfig->IRLen = (uint32_t)m_pIRPre->value();
  _UpdateElements();
}

void JTAGWidget::_OnBtnDetect() {
  emit SignalDetect();
  // Directly connected slots have already run at this point, so an update made inside them does
  // not use up the flag; the next one after it does.
  _ReloadFromRecord = true;
}

void JTAGWidget::_OnBtnVerify() { emit SignalVerify(); }

// Makes the selected row the target: the row is its position, and IRPre is the sum of the IRLens
// above it. With lengths 4, 5 and 4, row 2 gives position 2 and IRPre 9. A device with IRLen 0
// adds nothing.
void JTAGWidget::_OnJTAGTblSelection(int Row) {
  // A hidden table is refilled in the other modes too; ignoring its selection keeps that from
  // overwriting position and IRPre.
  if (m_pTable == nullptr || m_pTable->isHidden() || Row < 0) {
    return;
  }
  m_pTAPNo->setCurrentIndex(Row < m_pTAPNo->count() ? Row : m_pTAPNo->count() - 1);
  // 64 bits hold the sum of up to 32 full 32-bit lengths, so it cannot wrap before it is limited.
  uint64_t Sum = 0;
  for (int i = 0; i < Row && i < _NumDevices(); i++) {
    Sum += m_pConfig->aDevices[i].IRLen;
  }
  m_pIRPre->setValue((int)(Sum > 10000u ? 10000u : Sum));
}

void JTAGWidget::_GetDevice(int Index, JTAGCHAIN_DEVICE* pDevice) const {
  if (Index >= 0 && Index < _NumDevices()) {
    *pDevice = m_pConfig->aDevices[Index];
  } else {
    memset(pDevice, 0, sizeof(*pDevice));
  }
}

// Inserts before an existing entry only: an empty list, an Index past the last device or a full
// list leaves the record unchanged. Appending is done by the Add action.
void JTAGWidget::_InsertDevice(int Index, const JTAGCHAIN_DEVICE* pDevice) {
  int n = _NumDevices();
  if (n >= JTAGCHAIN_MAX_DEVICES || Index < 0 || Index >= n) {
    return;
  }
  // With 3 devices and Index 1, elements 1 and 2 move to 2 and 3. The ranges overlap, hence
  // memmove; n below 32 keeps the last one inside the array.
  memmove(&m_pConfig->aDevices[Index + 1], &m_pConfig->aDevices[Index], (size_t)(n - Index) * sizeof(JTAGCHAIN_DEVICE));
  if (pDevice != nullptr) {
    m_pConfig->aDevices[Index] = *pDevice;
  } else {
    memset(&m_pConfig->aDevices[Index], 0, sizeof(JTAGCHAIN_DEVICE));
  }
  m_pConfig->NumDevices = (uint32_t)n + 1;
}

// Swaps with the neighbour, where up means closer to TDO. The first device cannot go up nor the
// last down; both give -1 and change nothing.
int JTAGWidget::_SwapDevice(int Index, bool Up) {
  int Other = Up ? Index - 1 : Index + 1;
  int n = _NumDevices();
  if (Index < 0 || Other < 0 || Index >= n || Other >= n) {
    return -1;
  }
  JTAGCHAIN_DEVICE t = m_pConfig->aDevices[Index];
  m_pConfig->aDevices[Index] = m_pConfig->aDevices[Other];
  m_pConfig->aDevices[Other] = t;
  return 0;
}

// Callers pass a local copy and store it only on true, so a cancelled dialog leaves the list as it
// was.
bool JTAGWidget::_RunEditor(const char* sTitle, JTAGCHAIN_DEVICE* pDevice) {
  EditJTAGDeviceDlg* pDlg = new EditJTAGDeviceDlg(this, sTitle, pDevice);
  bool Accepted = pDlg->exec() == QDialog::Accepted;
  delete pDlg;
  return Accepted;
}

void JTAGWidget::_OnBtnJTAGTbl(int Index, int Action) {
  int n = _NumDevices();
  // No row selected means the last device; in an empty list Index stays -1, which the range checks
  // below turn away.
  if (Index < 0) {
    Index = n - 1;
  }
  JTAGCHAIN_DEVICE Device;
  memset(&Device, 0, sizeof(Device));
  switch (Action) {
    case CUSTTBL_ACTION_ADD:
      // The list is checked first, so a full one does not open the editor.
      if (n < JTAGCHAIN_MAX_DEVICES && _RunEditor("Add JTAG Device", &Device)) {
        m_pConfig->aDevices[n] = Device;
        m_pConfig->NumDevices = (uint32_t)n + 1;
      }
      break;
    case CUSTTBL_ACTION_INSERT:
      if (_RunEditor("Insert JTAG Device", &Device)) {
        _InsertDevice(Index, &Device);
      }
      break;
    case CUSTTBL_ACTION_DELETE:
      if (Index >= 0 && Index < n) {
        // With 3 devices and Index 1, one record moves down; deleting the last moves none. The
        // freed element is then zeroed so no old device stays behind the count.
        memmove(&m_pConfig->aDevices[Index], &m_pConfig->aDevices[Index + 1],
                (size_t)(n - Index - 1) * sizeof(JTAGCHAIN_DEVICE));
        memset(&m_pConfig->aDevices[n - 1], 0, sizeof(JTAGCHAIN_DEVICE));
        m_pConfig->NumDevices = (uint32_t)n - 1;
      }
      break;
    case CUSTTBL_ACTION_EDIT:
      _GetDevice(Index, &Device);
      if (_RunEditor("Edit JTAG Device", &Device) && Index >= 0 && Index < n) {
        m_pConfig->aDevices[Index] = Device;
      }
      break;
    case CUSTTBL_ACTION_MOVE_UP:
    case CUSTTBL_ACTION_MOVE_DOWN: {
      bool Up = Action == CUSTTBL_ACTION_MOVE_UP;
      int r = m_pTable->GetCurrentRow();
      _SwapDevice(Index, Up);
      // The selection follows the moved device. It is set before the closing _UpdateElements,
      // which keeps whatever row is current.
      m_pTable->SelectRow(Up ? r - 1 : r + 1);
      break;
    }
    case CUSTTBL_ACTION_COPY:
      _GetDevice(Index, &Device);
      QTUTIL_SetClipboardData(&Device, sizeof(Device), JTAGCHAIN_CLIPBOARD_FORMAT);
      break;
    case CUSTTBL_ACTION_PASTE:
      if (QTUTIL_GetClipboardRecord(JTAGCHAIN_CLIPBOARD_FORMAT, &Device, (int)sizeof(Device)) == 0) {
        Device.Name[sizeof(Device.Name) - 1] = 0;  /* another program's record may lack the NUL */
        _InsertDevice(Index, &Device);
      }
      break;
    default:
      break;
  }
  _UpdateElements();
}
