/*
 * ConfigDialog: construction, the working record (filled from the
 * caller's settings, written back on OK), the slots and the layout refresh.
 *
 * UpdateLayout refreshes four parts in turn (connection, device, interface,
 * preview); setting a widget fires its slot, which changes the record to
 * what it holds already and refreshes again: each part's guard keeps it
 * from running inside itself.
 */
#include "ConfigDialog.h"

#include <string.h>

#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "CDeviceSelectionDialog.h"
#include "CustLineEdit.h"
#include "DEVSEL.h"
#include "IPInfoDialog.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "SYS_MEM.h"
#include "UTIL.h"
#include "ZELVO_API.h"

namespace {

// One choice of a combo box. Value is the number stored in MEMV_SETTINGS, sText is the text shown,
// and sShort is the form without spaces that the preview uses for the byte order.
struct ROW {
  int         Value;
  const char* sText;
  const char* sShort;
};

// The working record holds positions in this table, not values, and the two differ: FINE is row 2
// but is stored as 3. The combo box is filled in table order, so its index is the row as well;
// reordering rows is harmless as long as the values stay with their texts.
const ROW _aTIF[] = {{0, "JTAG", "JTAG"}, {1, "SWD", "SWD"}, {3, "FINE", "FINE"}, {4, "ICSP", "ICSP"}};
const ROW _aEndian[] = {{0, "Little Endian", "little"}, {1, "Big Endian", "big"}};
// Speeds in kHz. Row 0 is a placeholder for the custom speed, whose number lives as text in
// _acCustomSpeed; its -1 is never shown or stored. The list must fill CONFIGDLG_NUM_SPEEDS
// entries, as missing ones would become rows of 0 kHz.
const int _aSpeed[CONFIGDLG_NUM_SPEEDS] = {-1,   1,    5,    10,   20,    30,    50,    100,   200,
                                           300,  400,  500,  600,  750,   900,   1000,  1334,  1600,
                                           2000, 2667, 3200, 4000, 4800,  5334,  6000,  8000,  9600,
                                           12000, 15000, 20000, 25000, 30000, 40000, 50000};
#define NUM_TIF    ((int)(sizeof(_aTIF) / sizeof(_aTIF[0])))
#define NUM_ENDIAN ((int)(sizeof(_aEndian) / sizeof(_aEndian[0])))
// Number of scan chain positions offered, 0 to 7.
#define NUM_DR     8

char _acCustomSpeed[32];  /* the custom row's text, one for the program */

/* Guards of the four parts of UpdateLayout. */
bool _InConnection = false;
bool _InDevice = false;
bool _InInterface = false;
bool _InPreview = false;

// Marks a part of UpdateLayout as running for the lifetime of the object. A nested guard finds the
// flag set, reports Entered() false and leaves the flag alone when it ends, so the outer run stays
// protected until its own guard goes. The flags are plain bools, which fits code that runs on the
// GUI thread.
class GUARD {
public:
  // m_Entered takes the old state of the flag before the body sets it; the other way round, nobody
  // would ever enter.
  explicit GUARD(bool* p) : m_p(p), m_Entered(!*p) { *p = true; }
  ~GUARD() {
    if (m_Entered) {
      *m_p = false;
    }
  }
  bool Entered(void) const { return m_Entered; }

private:
  bool* m_p;
  bool  m_Entered;
};

// Turns a stored value into its table row, or gives Default for an unknown value. In _aTIF, value
// 4 gives row 3, while value 2 has no row and gives Default.
int _FindRow(const ROW* paRow, int NumRows, int Value, int Default) {
  for (int i = 0; i < NumRows; i++) {
    if (paRow[i].Value == Value) {
      return i;
    }
  }
  return Default;
}

// Returns the row of a listed speed, or -1. The search starts at row 1 so that the placeholder
// cannot match: 4000 gives row 21, 1234 gives -1.
int _FindSpeed(int kHz) {
  for (int i = 1; i < CONFIGDLG_NUM_SPEEDS; i++) {
    if (_aSpeed[i] == kHz) {
      return i;
    }
  }
  return -1;
}

// Clears the whole field before copying, so no remains of a longer old text stay behind the new
// one. The source must therefore not lie inside the field itself.
void _SetText(char* pField, size_t Size, const char* sText) {
  memset(pField, 0, Size);
  UTIL_CopyString(pField, sText, (uint32_t)Size);
}

}  // namespace

// pSettings is kept, not copied: it is read here and written on OK, so it must outlive the dialog.
// The order of the calls matters. _FillWork runs after the widgets exist and overwrites whatever
// their signals put into the record, and _FillSpeedItems needs the custom text that _FillWork may
// have set. Until m_Ready is true UpdateLayout returns at once; SetDisplayFlags then makes the
// first real refresh.
ConfigDialog::ConfigDialog(QWidget* pParent, const char* sAppTitle, MEMV_SETTINGS* pSettings, uint32_t DisplayFlags)
    : QDialog(pParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_pSettings(pSettings),
      m_DisplayFlags(0),
      m_CustomShown(false),
      m_Ready(false) {
  // Slots can run as soon as widgets are connected, so the record needs defined contents before
  // _CreateWidgets.
  memset(&m_Work, 0, sizeof(m_Work));
  char acTitle[256];
  PRINTF_Snprintf(acTitle, (int32_t)sizeof(acTitle), "%s - Config", sAppTitle != nullptr ? sAppTitle : "");
  setWindowTitle(QString::fromLocal8Bit(acTitle));
  setWindowModality(Qt::ApplicationModal);
  _CreateWidgets();
  _FillWork();
  _FillSpeedItems();
  m_Ready = true;  /* the widgets' signals of the construction changed nothing that counts */
  SetDisplayFlags(DisplayFlags);
}

ConfigDialog::~ConfigDialog() = default;

// Builds all groups, including those that the display flags hide later, so that the other methods
// can use each widget pointer without a check. The values come from the working record afterwards,
// through UpdateLayout.
void ConfigDialog::_CreateWidgets(void) {
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(this);

  /* Connection to Zelvo */
  QGridLayout* pConn = QTUTIL_CreateGridLayout(nullptr);
  m_pRBtnUSB = QTUTIL_CreateRadioButton(this, "&USB", 1, this, SLOT(_OnRBtnUSB(bool)));
  m_pRBtnTCPIP = QTUTIL_CreateRadioButton(this, "&TCP/IP", 0, this, SLOT(_OnRBtnTCPIP(bool)));
  m_pCheckSN = QTUTIL_CreateCheckBox(this, "&SN / Nickname", SIGNAL(stateChanged(int)), this,
                                     SLOT(_OnCheckBoxSerialNo(int)));
  m_pEditSN = QTUTIL_CreateLineEdit(this, "", 0);
  // With the terminator, 31 single-byte characters just fill the 32-byte buffer of _OnLineEditSN.
  m_pEditSN->setMaxLength(31);
  QTUTIL_Connect(m_pEditSN, SIGNAL(editingFinished()), this, SLOT(_OnLineEditSN()));
  m_pEditIP = QTUTIL_CreateLineEdit(this, "", 0);
  m_pEditIP->setMaxLength(127);
  QTUTIL_Connect(m_pEditIP, SIGNAL(editingFinished()), this, SLOT(_OnLineEditIP()));
  m_pBtnIPInfo = QTUTIL_CreateFixedButton(this, "Info", this, SLOT(_OnPBtnIPInfo()));
  pConn->addWidget(m_pRBtnUSB, 0, 0);
  pConn->addWidget(m_pCheckSN, 0, 1);
  pConn->addWidget(m_pEditSN, 0, 2, 1, 2);
  pConn->addWidget(m_pRBtnTCPIP, 1, 0);
  pConn->addWidget(m_pEditIP, 1, 1, 1, 2);
  pConn->addWidget(m_pBtnIPInfo, 1, 3);
  m_pGroupConn = QTUTIL_CreateGroupBox(this, "Connection to Zelvo", pConn);
  // The height is fixed while both rows are still visible. _UpdateConnection later hides the
  // widgets of one row or the other, and the group keeps its size.
  m_pGroupConn->setFixedHeight(m_pGroupConn->sizeHint().height());

  /* Target device */
  QGridLayout* pDev = QTUTIL_CreateGridLayout(nullptr);
  m_pEditDevice = QTUTIL_CreateLineEdit(this, "", 1);
  m_pBtnSelTarget = QTUTIL_CreateFixedButton(this, "...", this, SLOT(_OnPBtnSelTarget()));
  m_pComboEndian = new QComboBox(this);
  // The items go in before the signal is connected, so filling the box does not call the slot. The
  // slot works with the index, which equals the row of _aEndian.
  for (const ROW& r : _aEndian) {
    m_pComboEndian->addItem(QString::fromLatin1(r.sText), r.Value);
  }
  QTUTIL_Connect(m_pComboEndian, SIGNAL(currentIndexChanged(int)), this, SLOT(_OnComboBoxEndian(int)));
  pDev->addWidget(m_pEditDevice, 0, 0);
  pDev->addWidget(m_pBtnSelTarget, 0, 1);
  pDev->addWidget(m_pComboEndian, 1, 0, 1, 2);
  m_pGroupDevice = QTUTIL_CreateGroupBox(this, "Target device", pDev);
  m_pGroupDevice->setFixedHeight(m_pGroupDevice->sizeHint().height());

  /* Target interface with its speed and the scan chain */
  QGridLayout* pTIF = QTUTIL_CreateGridLayout(nullptr);
  m_pComboTIF = new QComboBox(this);
  for (const ROW& r : _aTIF) {
    m_pComboTIF->addItem(QString::fromLatin1(r.sText), r.Value);
  }
  QTUTIL_Connect(m_pComboTIF, SIGNAL(currentIndexChanged(int)), this, SLOT(_OnComboBoxTIF(int)));
  QGridLayout* pSpeed = QTUTIL_CreateGridLayout(nullptr);
  m_pRBtnAuto = QTUTIL_CreateRadioButton(this, "&Auto Selection", 1, this, SLOT(_OnRBtnAutoSel(bool)));
  m_pRBtnAdaptive = QTUTIL_CreateRadioButton(this, "A&daptive clocking", 0, this, SLOT(_OnRBtnAdaptiveClock(bool)));
  m_pRBtnFixed = QTUTIL_CreateRadioButton(this, "&Fixed", 0, this, SLOT(_OnRBtnFrequency(bool)));
  // This box stays empty here: whether it starts with a custom row is known only after _FillWork,
  // so _FillSpeedItems fills it.
  m_pComboSpeed = new QComboBox(this);
  QTUTIL_Connect(m_pComboSpeed, SIGNAL(currentIndexChanged(int)), this, SLOT(_OnComboBoxFrequency(int)));
  m_pLabelKHz = QTUTIL_CreateFixedLabel(this, "kHz");
  pSpeed->addWidget(m_pRBtnAuto, 0, 0, 1, 3);
  pSpeed->addWidget(m_pRBtnAdaptive, 1, 0, 1, 3);
  pSpeed->addWidget(m_pRBtnFixed, 2, 0);
  pSpeed->addWidget(m_pComboSpeed, 2, 1);
  pSpeed->addWidget(m_pLabelKHz, 2, 2);
  m_pGroupSpeed = QTUTIL_CreateGroupBox(this, "Speed", pSpeed);
  m_pGroupSpeed->setFixedHeight(m_pGroupSpeed->sizeHint().height());
  QGridLayout* pJTAG = QTUTIL_CreateGridLayout(nullptr);
  m_pComboDR = new QComboBox(this);
  for (int i = 0; i < NUM_DR; i++) {
    m_pComboDR->addItem(QString::number(i), i);
  }
  QTUTIL_Connect(m_pComboDR, SIGNAL(currentIndexChanged(int)), this, SLOT(_OnComboBoxDRPre(int)));
  m_pEditIRPre = QTUTIL_CreateLineEdit(this, "0", 0);
  // The validator has no range of its own, so it takes any int, negative ones included. The edit
  // field is its parent and deletes it.
  m_pEditIRPre->setValidator(new QIntValidator(m_pEditIRPre));
  QTUTIL_Connect(m_pEditIRPre, SIGNAL(editingFinished()), this, SLOT(_OnLineEditIRPre()));
  pJTAG->addWidget(QTUTIL_CreateLabel(this, "Position"), 0, 0);
  pJTAG->addWidget(m_pComboDR, 0, 1);
  pJTAG->addWidget(QTUTIL_CreateLabel(this, "0 is closest to TDO."), 0, 2);
  pJTAG->addWidget(QTUTIL_CreateLabel(this, "IRPre"), 1, 0);
  pJTAG->addWidget(m_pEditIRPre, 1, 1);
  pJTAG->addWidget(
      QTUTIL_CreateLabel(this, "Sum of IRLens of devices closer to TDO.\nIRLen of ARM7/ARM9 devices is 4."), 1, 2);
  m_pGroupJTAG = QTUTIL_CreateCheckableGroupBox(this, "Scan chain with &multiple devices", pJTAG, 1, this,
                                                SLOT(_OnGBoxJTAGTargets(bool)));
  pTIF->addWidget(m_pComboTIF, 0, 0);
  pTIF->addWidget(m_pGroupSpeed, 1, 0);
  pTIF->addWidget(m_pGroupJTAG, 2, 0);
  m_pGroupTIF = QTUTIL_CreateGroupBox(this, "Target interface", pTIF);

  /* The groups Dunmo does not show */
  QGridLayout* pMisc = QTUTIL_CreateGridLayout(nullptr);
  m_pCheckInitRegs = QTUTIL_CreateCheckBox(this, "Init registers", SIGNAL(stateChanged(int)), this,
                                           SLOT(_OnCheckBoxInitRegs(int)));
  m_pCheckLocalhost = QTUTIL_CreateCheckBox(this, "Localhost only", SIGNAL(stateChanged(int)), this,
                                            SLOT(_OnCheckBoxLocalhost(int)));
  pMisc->addWidget(m_pCheckInitRegs, 0, 0);
  pMisc->addWidget(m_pCheckLocalhost, 1, 0);
  m_pGroupMisc = QTUTIL_CreateGroupBox(this, "Misc. settings", pMisc);
  QGridLayout* pCmd = QTUTIL_CreateGridLayout(nullptr);
  m_pEditCmdLine = QTUTIL_CreateLineEdit(this, "command line", 1);
  pCmd->addWidget(m_pEditCmdLine, 0, 0);
  m_pGroupCmdLine = QTUTIL_CreateGroupBox(this, "Command line option", pCmd);

  /* Buttons */
  m_pBtnOK = QTUTIL_CreatePushButton(this, "&OK", this, SLOT(_OnPBtnOK()));
  m_pBtnOK->setDefault(true);
  m_pBtnCancel = QTUTIL_CreatePushButton(this, "&Cancel", this, SLOT(_OnPBtnCancel()));
  QHBoxLayout* pButtons = new QHBoxLayout();
  pButtons->addStretch(1);
  pButtons->addWidget(m_pBtnOK);
  pButtons->addWidget(m_pBtnCancel);

  pGrid->addWidget(m_pGroupConn, 0, 0);
  pGrid->addWidget(m_pGroupDevice, 1, 0);
  pGrid->addWidget(m_pGroupTIF, 2, 0);
  pGrid->addWidget(m_pGroupMisc, 3, 0);
  pGrid->addWidget(m_pGroupCmdLine, 4, 0);
  pGrid->addLayout(pButtons, 5, 0);
}

/*********************************************************************
 * The working record
 */
void ConfigDialog::_FillWork(void) {
  // Translates stored values into rows and modes. Fallbacks are set first and replaced only by
  // values that are recognised, so every table row the slots and the preview use later is a valid
  // index.
  const MEMV_SETTINGS* s = m_pSettings;
  CONFIGDLG_WORK*      w = &m_Work;

  memset(w, 0, sizeof(*w));
  w->TIFIndex = _FindRow(_aTIF, NUM_TIF, MEMV_TIF_SWD, 0);
  // MEMV_DEFAULT_SPEED should be one of the speeds in _aSpeed. Otherwise this gives -1, which
  // _UpdateInterface does not show and _WriteBack handles like the custom row.
  w->SpeedIndex = _FindSpeed(MEMV_DEFAULT_SPEED);
  _SetText(w->acDevice, sizeof(w->acDevice), s->acDevice);
  _SetText(w->acHostName, sizeof(w->acHostName), s->acHostName);
  _SetText(w->acNickname, sizeof(w->acNickname), s->acNickname);
  w->MultipleTargets = (uint8_t)(s->MultipleTargets != 0);
  w->IRPre = s->IRPre;
  w->UseSerialNo = (uint8_t)(s->UseSerialNo != 0);
  w->USBSerialNo = s->USBSerialNo;
  w->USBSelectType = s->USBSelectType;
  w->InitRegs = s->InitRegs;
  w->LocalhostOnly = s->LocalhostOnly;
  // A position outside 0 to 7 has no item in the box; the record then keeps 0 from the memset.
  if (s->DRPre >= 0 && s->DRPre < NUM_DR) {
    w->DRIndex = s->DRPre;
  }
  w->EndianIndex = _FindRow(_aEndian, NUM_ENDIAN, s->EndianMode, w->EndianIndex);
  // An unknown interface, such as 2, keeps the SWD row chosen above.
  w->TIFIndex = _FindRow(_aTIF, NUM_TIF, s->TargetIF, w->TIFIndex);
  // Any other mode leaves Connection at 0, which is USB.
  if (s->ConnectMode == MEMV_CONNECT_IP) {
    w->Connection = 1;
  } else if (s->ConnectMode == MEMV_CONNECT_USB) {
    w->Connection = 0;
  }
  // Adaptive clocking wins if both flags are set. The stored speed is looked at only when neither
  // is, so in the other two modes the speed box starts at the default speed.
  if (s->UseAdaptive != 0) {
    w->SpeedMode = 1;
  } else if (s->UseMaxSpeed != 0) {
    w->SpeedMode = 0;
  } else {
    w->SpeedMode = 2;
    int Row = _FindSpeed(s->Speed);
    if (Row >= 0) {
      // A speed outside the table goes to the custom row: 1234 has no row, so the text becomes
      // "1234" and SpeedIndex 0. A speed of 0 counts as not set and keeps the default row.
      w->SpeedIndex = Row;
    } else if (s->Speed != 0) {
      PRINTF_Snprintf(_acCustomSpeed, (int32_t)sizeof(_acCustomSpeed), "%d", s->Speed);
      w->SpeedIndex = 0;
    }
  }
}

/* The speed box: the custom row first while its text is not empty. */
void ConfigDialog::_FillSpeedItems(void) {
  // Adding the first item to an empty box makes it current and signals index 0; unblocked, the
  // slot would replace the speed that _FillWork has just chosen.
  QSignalBlocker Blocker(m_pComboSpeed);  /* filling is no choice of the user */
  m_pComboSpeed->clear();
  // The text is static and nothing clears it, so once a custom speed was loaded, later dialogs of
  // the same run offer it too.
  m_CustomShown = _acCustomSpeed[0] != 0;
  for (int i = m_CustomShown ? 0 : 1; i < CONFIGDLG_NUM_SPEEDS; i++) {
    m_pComboSpeed->addItem(i == 0 ? QString::fromLatin1(_acCustomSpeed) : QString::number(_aSpeed[i]));
  }
}

// The reverse of _FillWork, called on OK only, so a cancelled dialog leaves the caller's settings
// as they were. The rows index the tables unchecked here; the range checks in _FillWork and in the
// combo box slots make that possible.
void ConfigDialog::_WriteBack(void) {
  const CONFIGDLG_WORK* w = &m_Work;
  MEMV_SETTINGS*        s = m_pSettings;

  _SetText(s->acDevice, sizeof(s->acDevice), w->acDevice);
  _SetText(s->acHostName, sizeof(s->acHostName), w->acHostName);
  _SetText(s->acNickname, sizeof(s->acNickname), w->acNickname);
  s->MultipleTargets = w->MultipleTargets;
  s->IRPre = w->IRPre;
  s->UseSerialNo = w->UseSerialNo;
  s->USBSerialNo = w->USBSerialNo;
  s->USBSelectType = w->USBSelectType;
  s->InitRegs = w->InitRegs;
  s->LocalhostOnly = w->LocalhostOnly;
  s->EndianMode = _aEndian[w->EndianIndex].Value;
  s->TargetIF = _aTIF[w->TIFIndex].Value;
  s->DRPre = w->DRIndex;
  s->ConnectMode = w->Connection == 1 ? MEMV_CONNECT_IP : MEMV_CONNECT_USB;
  // The two flags are never both set on return. Speed is written in fixed mode alone, so choosing
  // automatic or adaptive keeps the number the caller had.
  if (w->SpeedMode == 1) {
    s->UseAdaptive = 1;
    s->UseMaxSpeed = 0;
  } else if (w->SpeedMode == 0) {
    s->UseAdaptive = 0;
    s->UseMaxSpeed = 1;
  } else {
    s->UseAdaptive = 0;
    s->UseMaxSpeed = 0;
    if (w->SpeedIndex > 0) {
      s->Speed = _aSpeed[w->SpeedIndex];
    } else {
      // The custom row has no number in the table, so it is read back from its text: "1234" gives
      // 1234. If the text does not convert, the caller's speed stays.
      uint32_t v = 0;
      if (UTIL_StrToU32(_acCustomSpeed, &v) == 0) {
        s->Speed = (int32_t)v;
      }
    }
  }
}

/*********************************************************************
 * Slots
 */
void ConfigDialog::_OnRBtnUSB(bool On) {
  // Only the button that is switched on writes the record, so a call with false for the other
  // button cannot undo the choice. The speed buttons follow the same rule.
  if (On) {
    m_Work.Connection = 0;
  }
  UpdateLayout();
}

void ConfigDialog::_OnRBtnTCPIP(bool On) {
  if (On) {
    m_Work.Connection = 1;
  }
  UpdateLayout();
}

void ConfigDialog::_OnCheckBoxSerialNo(int State) {
  m_Work.UseSerialNo = (uint8_t)(State != 0);
  UpdateLayout();
}

/* Digits select by serial number (an empty field keeps the number it
 * had); any other text is a nickname. */
void ConfigDialog::_OnLineEditSN(void) {
  // "12345" sets the serial number and selects by number; "bench2" becomes the nickname and
  // selects by name. The value not entered stays in the record in both cases.
  char acText[32];
  QTUTIL_QStringToBuffer(acText, m_pEditSN->text(), (int)sizeof(acText));
  if (UTIL_IsDecString(acText)) {
    // Starts from the old number, and the record is written only after a successful conversion, so
    // digits too large for 32 bits do not change it.
    uint32_t v = m_Work.USBSerialNo;
    if (UTIL_StrToU32(acText, &v) == 0) {
      m_Work.USBSerialNo = v;
    }
    m_Work.USBSelectType = MEMV_SELECT_SN;
  } else {
    _SetText(m_Work.acNickname, sizeof(m_Work.acNickname), acText);
    m_Work.USBSelectType = MEMV_SELECT_NICK;
  }
  UpdateLayout();
}

void ConfigDialog::_OnLineEditIP(void) {
  char acText[MEMV_HOST_SIZE];
  QTUTIL_QStringToBuffer(acText, m_pEditIP->text(), (int)sizeof(acText));
  _SetText(m_Work.acHostName, sizeof(m_Work.acHostName), acText);
  UpdateLayout();
}

void ConfigDialog::_OnPBtnIPInfo(void) {
  IPInfoDialog* pDialog = new IPInfoDialog(this, 0);
  // The dialog deletes itself when it closes, so pDialog must not be used after exec() returns.
  pDialog->setAttribute(Qt::WA_DeleteOnClose);
  pDialog->exec();
  UpdateLayout();
}

void ConfigDialog::_OnPBtnSelTarget(void) {
  // Index -1 asks for the number of devices instead of one device. A negative answer is treated as
  // an empty list, which also keeps the cast to size_t below from turning it into a huge size.
  int NumDevices = VEZOREVI_DEVICE_GetInfo(-1, nullptr);
  if (NumDevices < 0) {
    NumDevices = 0;
  }
  std::vector<DEVSEL_DEVICE> aRow((size_t)NumDevices);
  // The rows start as zeros because a device whose query fails is not filled in; its row stays
  // blank and the other rows keep their index.
  memset(aRow.data(), 0, aRow.size() * sizeof(DEVSEL_DEVICE));
  ZELVO_DEVICE_INFO* pInfo = (ZELVO_DEVICE_INFO*)SYS_MEM_Alloc(sizeof(ZELVO_DEVICE_INFO), "Temp. device list");
  // Without the buffer the selection does not open and the record stays unchanged.
  if (pInfo == nullptr) {
    return;
  }
  for (int i = 0; i < NumDevices; i++) {
    memset(pInfo, 0, sizeof(*pInfo));
    // The memset has wiped the size as well, so it is set again for each device before the call.
    pInfo->SizeOfStruct = sizeof(*pInfo);
    if (VEZOREVI_DEVICE_GetInfo(i, pInfo) >= 0) {
      DEVSEL_SetDeviceFromDLLInfo(&aRow[(size_t)i], pInfo);
    }
  }
  SYS_MEM_Free(pInfo);
  CDeviceSelectionDialog Dlg(this, aRow.data(), (uint32_t)aRow.size(), m_Work.acDevice);
  Dlg.exec();
  DEVSEL_RESULT Result = Dlg.GetResult();
  // A cancelled selection or an empty name keeps the old device. A new choice also sets the byte
  // order back to row 0, little endian, so a big endian target needs that chosen after the device.
  if (Result.Accepted && Result.DeviceName[0] != 0) {
    _SetText(m_Work.acDevice, sizeof(m_Work.acDevice), Result.DeviceName);
    m_Work.EndianIndex = 0;
  }
  UpdateLayout();
}

void ConfigDialog::_OnComboBoxEndian(int Index) {
  // Qt reports index -1 when a box has no current item; the check keeps such an index out of the
  // record, where it would later be used on the table.
  if (Index >= 0 && Index < NUM_ENDIAN) {
    m_Work.EndianIndex = Index;
  }
  UpdateLayout();
}

void ConfigDialog::_OnComboBoxTIF(int Index) {
  if (Index >= 0 && Index < NUM_TIF) {
    m_Work.TIFIndex = Index;
  }
  UpdateLayout();
}

void ConfigDialog::_OnRBtnAutoSel(bool On) {
  if (On) {
    m_Work.SpeedMode = 0;
  }
  UpdateLayout();
}

void ConfigDialog::_OnRBtnAdaptiveClock(bool On) {
  if (On) {
    m_Work.SpeedMode = 1;
  }
  UpdateLayout();
}

void ConfigDialog::_OnRBtnFrequency(bool On) {
  if (On) {
    m_Work.SpeedMode = 2;
  }
  UpdateLayout();
}

void ConfigDialog::_OnComboBoxFrequency(int Index) {
  // Converts the box index to a table row. Without the custom row, index 20 is row 21, 4000 kHz;
  // with it, index 0 is row 0, the custom speed. Index is tested by itself below, because -1 would
  // otherwise turn into row 0.
  int Row = Index + (m_CustomShown ? 0 : 1);
  if (Index >= 0 && Row < CONFIGDLG_NUM_SPEEDS) {
    m_Work.SpeedIndex = Row;
  }
  UpdateLayout();
}

void ConfigDialog::_OnComboBoxDRPre(int Index) {
  if (Index >= 0 && Index < NUM_DR) {
    m_Work.DRIndex = Index;
    // Suggests the IRPre for a chain in which each device closer to TDO has an instruction
    // register of 4 bits: position 3 gives 12. Choosing a position replaces a typed sum, so other
    // lengths are entered after the position.
    m_Work.IRPre = 4 * Index;
  }
  UpdateLayout();
}

void ConfigDialog::_OnLineEditIRPre(void) {
  bool Ok = false;
  int  v = m_pEditIRPre->text().toInt(&Ok, 10);
  // Text that is not a decimal int, an empty field included, counts as 0; the refresh then shows
  // that 0 in the field.
  m_Work.IRPre = Ok ? v : 0;
  UpdateLayout();
}

void ConfigDialog::_OnGBoxJTAGTargets(bool On) {
  m_Work.MultipleTargets = (uint8_t)On;
  UpdateLayout();
}

void ConfigDialog::_OnCheckBoxInitRegs(int State) {
  m_Work.InitRegs = (uint8_t)(State != 0);
  UpdateLayout();
}

void ConfigDialog::_OnCheckBoxLocalhost(int State) {
  m_Work.LocalhostOnly = (uint8_t)(State != 0);
  UpdateLayout();
}

// The working record reaches the caller only through _WriteBack, so pending text has to be taken
// over first. OK can be triggered from the keyboard while the focus, and thus an unfinished edit,
// is still in a field. Running a slot a second time with the same text changes nothing.
void ConfigDialog::_OnPBtnOK(void) {
  /* a field still being edited counts as finished */
  if (m_pEditSN->isVisible() && m_pEditSN->isEnabled() && m_pEditSN->hasFocus()) {
    _OnLineEditSN();
  }
  if (m_pEditIP->isVisible() && m_pEditIP->hasFocus()) {
    _OnLineEditIP();
  }
  _WriteBack();
  accept();
}

void ConfigDialog::_OnPBtnCancel(void) {
  reject();
}

/*********************************************************************
 * Layout
 */
void ConfigDialog::SetDisplayFlags(uint32_t Flags) {
  // Stored before the refresh, because _UpdateInterface reads it. With the scan chain flag clear,
  // that part leaves the scan chain group alone, so the group stays hidden whatever interface is
  // chosen.
  m_DisplayFlags = Flags;
  m_pGroupMisc->setVisible((Flags & CONFIGDLG_SHOW_MISC) != 0);
  m_pGroupCmdLine->setVisible((Flags & CONFIGDLG_SHOW_CMDLINE) != 0);
  m_pGroupJTAG->setVisible((Flags & CONFIGDLG_SHOW_SCAN_CHAIN) != 0 && _aTIF[m_Work.TIFIndex].Value == MEMV_TIF_JTAG);
  UpdateLayout();
}

// Called at the end of nearly every slot. A widget changed in one part can call its slot, which
// calls this again in the middle of that part: while _UpdateInterface runs, the nested call
// refreshes connection, device and preview and skips the interface. Each part can be active once,
// which bounds the nesting.
void ConfigDialog::UpdateLayout(void) {
  if (!m_Ready) {
    return;
  }
  _UpdateConnection();
  _UpdateDevice();
  _UpdateInterface();
  _UpdatePreview();
  // Comes last, since showing or hiding groups changes the height the dialog needs.
  setFixedHeight(minimumSizeHint().height());
}

// Shows the row of the chosen connection and hides the other's fields. Setting or clearing an edit
// field from code does not emit editingFinished, so clearing the host field leaves acHostName in
// the record, and switching back to TCP/IP shows it again.
void ConfigDialog::_UpdateConnection(void) {
  GUARD Guard(&_InConnection);
  if (!Guard.Entered()) {
    return;
  }
  const CONFIGDLG_WORK& w = m_Work;
  bool                  IP = w.Connection == 1;
  if (IP) {
    m_pRBtnTCPIP->setChecked(true);
    m_pEditIP->setText(QString::fromLocal8Bit(w.acHostName));
  } else {
    m_pRBtnUSB->setChecked(true);
    m_pEditIP->clear();
  }
  m_pEditIP->setVisible(IP);
  m_pBtnIPInfo->setVisible(IP);
  m_pCheckSN->setVisible(!IP);
  m_pEditSN->setVisible(!IP);
  if (IP) {
    return;
  }
  m_pCheckSN->setChecked(w.UseSerialNo != 0);
  // Stays empty while the check box is off, so a selection by number then shows an empty, disabled
  // field although the record keeps the number. A nickname is shown in either case.
  QString Candidate;
  if (w.UseSerialNo != 0) {
    m_pEditSN->setEnabled(true);
    Candidate = QString::number(w.USBSerialNo);
  } else {
    m_pEditSN->setEnabled(false);
  }
  if (w.USBSelectType == MEMV_SELECT_SN) {
    m_pEditSN->setText(Candidate);
  } else if (w.USBSelectType == MEMV_SELECT_NICK) {
    m_pEditSN->setText(QString::fromLocal8Bit(w.acNickname));
  }
}

void ConfigDialog::_UpdateDevice(void) {
  GUARD Guard(&_InDevice);
  if (!Guard.Entered()) {
    return;
  }
  m_pEditDevice->setText(QString::fromLocal8Bit(m_Work.acDevice));
  m_pComboEndian->setCurrentIndex(m_Work.EndianIndex);
}

// Brings the speed and scan chain widgets in line with the record. w refers to m_Work itself, so a
// change made by a slot during the refresh is seen by the lines after it.
void ConfigDialog::_UpdateInterface(void) {
  GUARD Guard(&_InInterface);
  if (!Guard.Entered()) {
    return;
  }
  const CONFIGDLG_WORK& w = m_Work;
  bool                  Fixed = w.SpeedMode == 2;
  m_pComboSpeed->setEnabled(Fixed);
  m_pLabelKHz->setEnabled(Fixed);
  // The order must match SpeedMode: 0 automatic, 1 adaptive, 2 fixed.
  QRadioButton* apMode[3] = {m_pRBtnAuto, m_pRBtnAdaptive, m_pRBtnFixed};
  if (w.SpeedMode >= 0 && w.SpeedMode < 3) {
    apMode[w.SpeedMode]->setChecked(true);
  }
  // The reverse of the conversion in _OnComboBoxFrequency: row 21 is index 20 when there is no
  // custom row. A negative result has no item, and passing it on would clear the selection.
  int Shown = w.SpeedIndex - (m_CustomShown ? 0 : 1);
  if (Shown >= 0) {
    m_pComboSpeed->setCurrentIndex(Shown);
  }
  m_pComboTIF->setCurrentIndex(w.TIFIndex);
  if ((m_DisplayFlags & CONFIGDLG_SHOW_SCAN_CHAIN) != 0) {
    m_pGroupJTAG->setVisible(_aTIF[w.TIFIndex].Value == MEMV_TIF_JTAG);
    // Measured after the scan chain group is shown or hidden, so that the surrounding group
    // shrinks and grows with it.
    m_pGroupTIF->setFixedHeight(m_pGroupTIF->sizeHint().height());
    m_pGroupJTAG->setChecked(w.MultipleTargets != 0);
    m_pComboDR->setCurrentIndex(w.DRIndex);
    m_pEditIRPre->setText(QString::number(w.IRPre));
  }
}

// Builds the command line that matches the record and changes nothing in it. USB without a serial
// number, little endian, SWD and automatic speed give "-select USB -device", the device name, then
// "-endian little -if SWD -speed auto -noir -noLocalhostOnly".
void ConfigDialog::_UpdatePreview(void) {
  GUARD Guard(&_InPreview);
  if (!Guard.Entered()) {
    return;
  }
  const CONFIGDLG_WORK& w = m_Work;
  char                  acText[1024];
  char                  acPart[300];
  acText[0] = 0;
  if (w.Connection == 0) {
    UTIL_AppendString(acText, "-select USB", sizeof(acText));
    if (w.UseSerialNo != 0) {
      PRINTF_Snprintf(acPart, (int32_t)sizeof(acPart), "=%u", w.USBSerialNo);
      UTIL_AppendString(acText, acPart, sizeof(acText));
    }
  } else {
    UTIL_AppendString(acText, "-select IP", sizeof(acText));
    if (w.acHostName[0] != 0) {
      PRINTF_Snprintf(acPart, (int32_t)sizeof(acPart), "=%s", w.acHostName);
      UTIL_AppendString(acText, acPart, sizeof(acText));
    }
  }
  PRINTF_Snprintf(acPart, (int32_t)sizeof(acPart), " -device %s", w.acDevice);
  UTIL_AppendString(acText, acPart, sizeof(acText));
  // Uses the short form, because the space in "Little Endian" would split the option's value in
  // two.
  PRINTF_Snprintf(acPart, (int32_t)sizeof(acPart), " -endian %s", _aEndian[w.EndianIndex].sShort);
  UTIL_AppendString(acText, acPart, sizeof(acText));
  PRINTF_Snprintf(acPart, (int32_t)sizeof(acPart), " -if %s", _aTIF[w.TIFIndex].sText);
  UTIL_AppendString(acText, acPart, sizeof(acText));
  const char* sSpeed = "auto";
  // Declared outside the branches because sSpeed may point to it until the text is formatted
  // below.
  char        acSpeed[32];
  if (w.SpeedMode == 1) {
    sSpeed = "adaptive";
  } else if (w.SpeedMode == 2) {
    if (w.SpeedIndex > 0) {
      PRINTF_Snprintf(acSpeed, (int32_t)sizeof(acSpeed), "%d", _aSpeed[w.SpeedIndex]);
      sSpeed = acSpeed;
    } else {
      // The custom row has no usable number in _aSpeed, so its text is shown directly.
      sSpeed = _acCustomSpeed;
    }
  }
  PRINTF_Snprintf(acPart, (int32_t)sizeof(acPart), " -speed %s", sSpeed);
  UTIL_AppendString(acText, acPart, sizeof(acText));
  PRINTF_Snprintf(acPart, (int32_t)sizeof(acPart), " -%s", w.InitRegs ? "ir" : "noir");
  UTIL_AppendString(acText, acPart, sizeof(acText));
  PRINTF_Snprintf(acPart, (int32_t)sizeof(acPart), " -%s", w.LocalhostOnly ? "LocalhostOnly" : "noLocalhostOnly");
  UTIL_AppendString(acText, acPart, sizeof(acText));
  m_pEditCmdLine->setText(QString::fromLocal8Bit(acText));
}
