/*
 * ConfigDialog: layout, loading the record copy, the update and the slots.
 * Every slot changes the copy and runs the update, which shows and
 * enables what the copy's choices leave open.
 */
#include "ConfigDialog.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "CDeviceSelectionDialog.h"
#include "CUSTMSGBOX.h"
#include "CustLineEdit.h"
#include "DEVSEL.h"
#include "DIALOG_CustMsgBox.h"
#include "JTAGWidget.h"
#include "MainWindow.h"
#include "PROBEDLL.h"
#include "QTUTIL.h"
#include "QVIEW_LINKS.h"
#include "UTIL.h"

namespace {

// Edits a connection record through a modal dialog, with the record as the single source for what
// is shown. The constructor builds the widgets, then loads them; from then on slots write into the
// record and _OnUpdateGUI brings the widgets back in line with it. _Updating stops that refresh
// from running inside itself or during loading. Edits reach the record at once, even if the dialog
// is then cancelled, so the caller passes a copy and takes it over only when Run returns 1.
enum { RB_USB, RB_TCPIP, RB_SESSION, RB_AUTO, RB_ADDRESS, RB_RANGE };
enum { GRP_DEVICE, GRP_SCRIPT, GRP_INTERFACE };

// The number beside each name is what the record stores, so rows may be reordered without changing
// saved settings.
const QTUTIL_COMBO_ITEM _aTIF[] = {{"JTAG", 0}, {"SWD", 1}, {"cJTAG", 7}, {"FINE", 3}};
const int _aSpeed[] = {5,    10,   20,   30,   50,   100,  200,   300,   400,   500,   600,
                       750,  900,  1000, 1334, 1600, 2000, 2667,  3200,  4000,  4800,  5334,
                       6000, 8000, 9600, 12000, 15000, 20000, 25000, 30000, 40000, 50000};

// A value that is not in the list gives index -1 and an empty selection; the slots for interface
// and speed ignore negative rows, so the record keeps its value.
void _SelectValue(QComboBox* p, int Value) {
  p->setCurrentIndex(p->findData(Value));
}

// The text passes through a buffer of QVIEW_PATH_SIZE bytes, which bounds the length of the
// result.
std::string _Latin1(const QString& s) {
  char ac[QVIEW_PATH_SIZE];
  QTUTIL_QStringToBuffer(ac, s, (int)sizeof(ac));
  return ac;
}

/* The probe library's manufacturer of a device: 1 with its name, 0 when
 * the library does not know the device. */
int _Manufacturer(const char* sDevice, std::string* psManu) {
  // With no device name or no loaded library the answer is "not known", which makes the update
  // hide the Auto Detection button.
  if (sDevice[0] == '\0' || !PROBEDLL_IsLoaded()) {
    return 0;
  }
  const int Index = VEZOREVI_DEVICE_GetIndex(sDevice);
  if (Index < 0) {
    return 0;
  }
  ZELVO_DEVICE_INFO* pInfo = new ZELVO_DEVICE_INFO;
  memset(pInfo, 0, sizeof(*pInfo));
  // Set after the memset, which would otherwise clear it again.
  pInfo->SizeOfStruct = sizeof(*pInfo);
  // Cleared first, so a failed query still returns 1 for a known index but with an empty name, not
  // one left from before.
  psManu->clear();
  if (VEZOREVI_DEVICE_GetInfo(Index, pInfo) >= 0 && pInfo->sManu != nullptr) {
    *psManu = pInfo->sManu;
  }
  delete pInfo;
  return 1;
}

}  // namespace

ConfigDialog::ConfigDialog(QWidget* pParent, QVIEW_CONN_CONFIG* pConn) : QDialog(pParent), _pConn(pConn) {
  // Must come before _Load, which uses the widgets created here.
  _Build();
  _Load();
}

// Blocks until the dialog closes. The result tells whether OK was taken; pCopy may have changed in
// either case.
int ConfigDialog::Run(QWidget* pParent, QVIEW_CONN_CONFIG* pCopy) {
  ConfigDialog Dialog(pParent, pCopy);
  return Dialog.exec() == QDialog::Accepted ? 1 : 0;
}

void ConfigDialog::_Build() {
  char acTitle[200];
  snprintf(acTitle, sizeof(acTitle), "%s | Configuration", QVIEW_GetProgramTitle());
  setWindowTitle(QString::fromLatin1(acTitle));
  setModal(true);
  QTUTIL_RemoveHelpButton(this);
  // Kept for _OnUpdateGUI, which never makes the dialog narrower than this, so the title stays
  // readable.
  _MinWidth = (int)QTUTIL_GetTextWidth(this, acTitle) + 150;
  QGridLayout* pMain = QTUTIL_CreateGridLayout(this);

  QGridLayout* pConnLayout = QTUTIL_CreateGridLayout(nullptr);
  _apRadio[RB_USB] = QTUTIL_CreateRadioButton(this, "&USB", 0, this, SLOT(_OnRBtnUSB(bool)));
  _pSN = QTUTIL_CreateCheckBox(this, "&SN / Nickname", SIGNAL(stateChanged(int)), this, SLOT(_OnCheckBoxSN(int)));
  _pUSB = QTUTIL_CreateLineEdit(this, nullptr, 0);
  // Matches the 31 digits that QVIEW_ParseSerialNumber accepts at most.
  _pUSB->setMaxLength(31);
  // textEdited reports typing but not setText, so the refresh can rewrite the field without coming
  // back through this slot.
  QTUTIL_Connect(_pUSB, SIGNAL(textEdited(const QString&)), this, SLOT(_OnLEditUSBId()));
  _apRadio[RB_TCPIP] = QTUTIL_CreateRadioButton(this, "&TCP/IP", 0, this, SLOT(_OnRBtnTCPIP(bool)));
  _pHost = QTUTIL_CreateLineEdit(this, nullptr, 0);
  _pHost->setMaxLength(QVIEW_TEXT_SIZE - 1);
  QTUTIL_Connect(_pHost, SIGNAL(textEdited(const QString&)), this, SLOT(_OnLEditIP()));
  _apRadio[RB_SESSION] = QTUTIL_CreateRadioButton(this, "&Existing Session", 0, this, SLOT(_OnRBtnSession(bool)));
  _pReconnect = QTUTIL_CreateCheckBox(this, "Auto &Reconnect", SIGNAL(stateChanged(int)), this,
                                      SLOT(_OnCheckBoxAutoReconnect(int)));
  _pPort = QTUTIL_CreateCheckBox(this, "Use non-default &port", SIGNAL(stateChanged(int)), this,
                                 SLOT(_OnCheckBoxPort(int)));
  _pPortSpin = QTUTIL_CreateSpinBox(this, 0, 65535, this, SLOT(_OnSpinBoxPort()));
  _pPortSpin->setMinimumWidth(150);
  pConnLayout->addWidget(_apRadio[RB_USB], 0, 0);
  pConnLayout->addWidget(_pSN, 0, 1);
  pConnLayout->addWidget(_pUSB, 0, 2);
  pConnLayout->addWidget(_apRadio[RB_TCPIP], 1, 0);
  pConnLayout->addWidget(_pHost, 1, 2);
  pConnLayout->addWidget(_apRadio[RB_SESSION], 2, 0);
  pConnLayout->addWidget(_pReconnect, 2, 1);
  pConnLayout->addWidget(_pPort, 3, 1);
  pConnLayout->addWidget(_pPortSpin, 3, 2);
  pMain->addWidget(QTUTIL_CreateGroupBox(this, "Connection to Zelvo", pConnLayout), 0, 0);

  QGridLayout* pDevLayout = QTUTIL_CreateGridLayout(nullptr);
  _pDeviceCombo = new QComboBox(this);
  _pDeviceCombo->setEditable(true);
  // Editable but read-only: the update can show a device that is not in the list, while the user
  // still cannot type one.
  _pDeviceCombo->lineEdit()->setReadOnly(true);
  QTUTIL_Connect(_pDeviceCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(_OnComboBoxTargetSelection(int)));
  _pDeviceEdit = QTUTIL_CreateLineEdit(this, nullptr, 1);
  _pBtnDevice = QTUTIL_CreateFixedButton(this, "...", this, SLOT(_OnBtnSelTarget()));
  _pBtnDevice->setMaximumWidth(_pBtnDevice->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
  _pForceGo = QTUTIL_CreateCheckBox(this, "Force go on connect", SIGNAL(stateChanged(int)), this,
                                    SLOT(_OnCheckBoxForceGo(int)));
  pDevLayout->addWidget(_pDeviceCombo, 0, 0);
  // Shares the grid cell with the combo box above; the update shows one of the two, depending on
  // how many names were fetched.
  pDevLayout->addWidget(_pDeviceEdit, 0, 0);
  pDevLayout->addWidget(_pBtnDevice, 0, 1);
  pDevLayout->addWidget(_pForceGo, 1, 0, 1, 2);
  _apGroup[GRP_DEVICE] = QTUTIL_CreateGroupBox(this, "Specify Target Device", pDevLayout);
  pMain->addWidget(_apGroup[GRP_DEVICE], 1, 0);

  QGridLayout* pScriptLayout = QTUTIL_CreateGridLayout(nullptr);
  _pScript = QTUTIL_CreateLineEdit(this, nullptr, 0);
  _pScript->setMaxLength(QVIEW_TEXT_SIZE - 1);
  QTUTIL_Connect(_pScript, SIGNAL(textEdited(const QString&)), this, SLOT(_OnLEditScript()));
  pScriptLayout->addWidget(_pScript, 0, 0);
  pScriptLayout->addWidget(QTUTIL_CreateFixedButton(this, "...", this, SLOT(_OnBtnSelScript())), 0, 1);
  _apGroup[GRP_SCRIPT] = QTUTIL_CreateGroupBox(this, "Script file (optional)", pScriptLayout);
  pMain->addWidget(_apGroup[GRP_SCRIPT], 2, 0);

  QGridLayout* pIFLayout = QTUTIL_CreateGridLayout(nullptr);
  _pTIF = QTUTIL_CreateComboBox(this, _aTIF, (int)(sizeof(_aTIF) / sizeof(_aTIF[0])));
  QTUTIL_Connect(_pTIF, SIGNAL(currentIndexChanged(int)), this, SLOT(_OnComboBoxTIF(int)));
  _pSpeed = QTUTIL_CreateComboBox(this, nullptr, 0);
  for (int kHz : _aSpeed) {
    _pSpeed->addItem(QStringLiteral("%1 kHz").arg(kHz), kHz);
  }
  // Connected after the list is filled. Adding the first item to an empty combo box selects it,
  // and the slot would then overwrite the record's speed with 5 kHz.
  QTUTIL_Connect(_pSpeed, SIGNAL(currentIndexChanged(int)), this, SLOT(_OnComboBoxTIFSpeed(int)));
  // Receives a pointer into the record, so the record must outlive the dialog.
  _pChain = new JTAGWidget(this, &_pConn->Chain, nullptr);
  QTUTIL_Connect(_pChain, SIGNAL(SignalUpdated()), this, SLOT(_OnUpdateGUI()));
  pIFLayout->addWidget(_pTIF, 0, 0);
  pIFLayout->addWidget(_pSpeed, 0, 1);
  pIFLayout->addWidget(_pChain, 1, 0, 1, 2);
  _apGroup[GRP_INTERFACE] = QTUTIL_CreateGroupBox(this, "Target Interface && Speed", pIFLayout);
  pMain->addWidget(_apGroup[GRP_INTERFACE], 3, 0);

  QGridLayout* pCBLayout = QTUTIL_CreateGridLayout(nullptr);
  _apRadio[RB_AUTO] = QTUTIL_CreateRadioButton(this, "Auto &Detection", 0, this, SLOT(_OnRBtnAutoDetection(bool)));
  _apRadio[RB_ADDRESS] = QTUTIL_CreateRadioButton(this, "&Address", 0, this, SLOT(_OnRBtnAddress(bool)));
  _apRadio[RB_RANGE] = QTUTIL_CreateRadioButton(this, "Search &Range", 0, this, SLOT(_OnRBtnSearchRange(bool)));
  QHBoxLayout* pRow = new QHBoxLayout();
  for (int i = RB_AUTO; i <= RB_RANGE; ++i) {
    pRow->addWidget(_apRadio[i]);
  }
  _pHelp = QTUTIL_CreateLabel(this, nullptr);
  _pHelp->setWordWrap(true);
  _pCBText = QTUTIL_CreateLineEdit(this, nullptr, 0);
  _pCBText->setMaxLength(QVIEW_TEXT_SIZE - 1);
  QTUTIL_Connect(_pCBText, SIGNAL(textEdited(const QString&)), this, SLOT(_OnLEditQuorlInfo()));
  pCBLayout->addLayout(pRow, 0, 0);
  pCBLayout->addWidget(_pHelp, 1, 0);
  pCBLayout->addWidget(_pCBText, 2, 0);
  pMain->addWidget(QTUTIL_CreateGroupBox(this, "Quorl Control Block", pCBLayout), 4, 0);

  /* The two rows of radio buttons are exclusive among themselves only. */
  for (int g = 0; g < 2; ++g) {
    QButtonGroup* pGroup = new QButtonGroup(this);
    // Takes buttons 0 to 2 for the connection and 3 to 5 for the control block, so the order of
    // the RB_ values matters: a new one needs these bounds changed too.
    for (int i = 3 * g; i < 3 * g + 3; ++i) {
      pGroup->addButton(_apRadio[i]);
    }
  }
  QHBoxLayout* pButtons = new QHBoxLayout();
  _pOK = QTUTIL_CreatePushButton(this, "OK", this, SLOT(_OnDlgAccept()));
  QPushButton* pCancel = QTUTIL_CreatePushButton(this, "Cancel", this, SLOT(_OnDlgReject()));
  pButtons->addStretch(1);
  pButtons->addWidget(_pOK);
  pButtons->addWidget(pCancel);
  pMain->addLayout(pButtons, 5, 0);
  _pOK->setDefault(true);
  _pOK->setFocus();
}

// Asks the probe library for its device names and refills the combo box when they differ from
// those held. Each early return leaves the present list as it is.
void ConfigDialog::_FetchDeviceNames() {
  if (!PROBEDLL_IsLoaded()) {
    return;
  }
  auto* pfList = reinterpret_cast<ZELVO_ENTRY_MRU_GETLIST*>(ZELVO_GetpFunc(4));
  if (pfList == nullptr) {
    return;
  }
  // The zero fill ends the list properly even if the library writes fewer bytes than the buffer
  // holds.
  std::vector<char> aBuf(1024, 0);
  if (pfList(0, aBuf.data(), (uint32_t)aBuf.size()) < 0) {
    return;
  }
  char aacNames[QVIEW_MAX_DEVICE_NAMES][QVIEW_DEVICE_NAME_SIZE] = {};
  const int n = QVIEW_ParseDeviceNames(aBuf.data(), aBuf.size(), aacNames);
  // Comparing the whole arrays works because the new one starts zeroed and is copied complete, so
  // unused bytes are equal for equal names. An empty list does not replace known names.
  if (n >= 1 && (n != _NumNames || memcmp(aacNames, _aacNames, sizeof(aacNames)) != 0)) {
    memcpy(_aacNames, aacNames, sizeof(aacNames));
    _NumNames = n;
    // Clearing and refilling change the current index; unblocked, _OnComboBoxTargetSelection would
    // put the first name over the record's device.
    _pDeviceCombo->blockSignals(true);
    _pDeviceCombo->clear();
    for (int i = 0; i < n; ++i) {
      _pDeviceCombo->addItem(QString::fromLatin1(_aacNames[i]));
    }
    _pDeviceCombo->blockSignals(false);
    _pDeviceEdit->setText(_pDeviceCombo->currentText());
  }
}

void ConfigDialog::_Load() {
  // Holds back the refresh only: slots triggered by the setters below still write to the record,
  // so the order of the steps matters.
  _Updating = true;
  QVIEW_CONN_CONFIG* c = _pConn;
  // The connection slots set SerialNo to 0 when USB is left, so this copy is what brings the
  // number back later.
  _SavedSerialNo = c->SerialNo;
  if (c->LocalPort == 0) {
    c->LocalPort = QVIEW_DEFAULT_PORT;
  }
  // Must precede the check box, whose slot stores the spin box's value. With port 5000 and another
  // default, the box would otherwise write the spin box's old value over 5000.
  _pPortSpin->setValue((int)c->LocalPort);
  _pPort->setChecked(c->LocalPort != QVIEW_DEFAULT_PORT);
  if (c->Attach) {
    _apRadio[RB_SESSION]->setChecked(true);
  } else if (c->HostIF == 2) {
    _apRadio[RB_TCPIP]->setChecked(true);
  } else {
    // Any host interface other than 2 is shown as USB.
    _apRadio[RB_USB]->setChecked(true);
    _pSN->setChecked(c->SelectionGiven != 0 || c->SerialNo != 0);
  }
  _pReconnect->setChecked(c->Reconnect != 0);
  if (_SavedSerialNo != 0) {
    _pUSB->setText(QString::number(_SavedSerialNo));
  } else {
    _pUSB->setText(QString::fromLatin1(c->acNickname));
  }
  _FetchDeviceNames();
  _pForceGo->setChecked(c->ForceGo != 0);
  _SelectValue(_pTIF, c->TargetIF);
  _SelectValue(_pSpeed, c->Speed);
  // Modes other than address and ranges, including the not-set one, select Auto Detection.
  _apRadio[c->CBMode == QVIEW_CB_ADDRESS ? RB_ADDRESS : c->CBMode == QVIEW_CB_RANGES ? RB_RANGE : RB_AUTO]->setChecked(true);
  _pCBText->setText(QString::fromLatin1(c->acCBText));
  // Released before the call below, which would otherwise return at once and leave the dialog
  // unrefreshed.
  _Updating = false;
  _OnUpdateGUI();
}

// Copies the record's state to the widgets and decides which are visible or enabled. Some setters
// here trigger slots that call back into this method; the flag ends that recursion at the first
// step.
void ConfigDialog::_OnUpdateGUI() {
  if (_Updating) {
    return;
  }
  _Updating = true;
  QVIEW_CONN_CONFIG* c = _pConn;
  const bool Attach = c->Attach != 0;
  _pReconnect->setVisible(Attach);
  _pPort->setVisible(Attach);
  _pPortSpin->setVisible(Attach && _pPort->isChecked());
  for (QGroupBox* p : _apGroup) {
    p->setEnabled(!Attach);
  }
  _pForceGo->setEnabled(!Attach);
  const bool USB = _apRadio[RB_USB]->isChecked();
  _pSN->setVisible(USB);
  _pUSB->setVisible(USB && _pSN->isChecked());
  // A field being typed in is left alone, as setText would move its cursor. Before the dialog is
  // on screen isVisible is false, so the text set by _Load stands until then.
  if (_pUSB->isVisible() && !_pUSB->hasFocus()) {
    _pUSB->setText(_SavedSerialNo != 0 ? QString::number(_SavedSerialNo) : QString::fromLatin1(c->acNickname));
  }
  _pHost->setVisible(_apRadio[RB_TCPIP]->isChecked());
  if (!_pHost->hasFocus()) {
    _pHost->setText(QString::fromLatin1(c->acHost));
  }
  const QString Device = QString::fromLatin1(c->acDevice);
  // Writes the shown text only; the combo box's current row does not move, so no selection slot
  // runs.
  _pDeviceCombo->lineEdit()->setText(Device);
  _pDeviceEdit->setText(Device);
  // A list is offered from two names up; with one or none the plain field shows the device.
  _pDeviceCombo->setVisible(_NumNames >= 2);
  _pDeviceEdit->setVisible(_NumNames < 2);
  if (!_pScript->hasFocus()) {
    _pScript->setText(QString::fromLatin1(c->acScriptFile));
  }
  // 0 and 7 are JTAG and cJTAG in _aTIF, the choices for which the chain settings are shown.
  _pChain->setVisible(c->TargetIF == 0 || c->TargetIF == 7);
  std::string Manu;
  const int Known = _Manufacturer(c->acDevice, &Manu);
  // For a known device with this manufacturer text automatic detection is not offered, and a
  // record set to it is moved to address mode.
  if (Known && UTIL_CompareNoCase(Manu.c_str(), "Unspecified") == 0) {
    _apRadio[RB_AUTO]->setVisible(false);
    if (_apRadio[RB_AUTO]->isChecked() || c->CBMode == QVIEW_CB_AUTO || c->CBMode == QVIEW_CB_NOT_SET) {
      _apRadio[RB_ADDRESS]->setChecked(true);
      // Set here as well because checking a button that is already checked emits no signal, so its
      // slot would not update the mode.
      c->CBMode = QVIEW_CB_ADDRESS;
    }
  } else {
    // An unknown device hides the button too, but the mode in the record is left as it is.
    _apRadio[RB_AUTO]->setVisible(Known != 0);
  }
  if (c->CBMode == QVIEW_CB_ADDRESS) {
    // Undoes the rich-text setup that the automatic branch may have left on this same label.
    _pHelp->setTextFormat(Qt::PlainText);
    _pHelp->setTextInteractionFlags(Qt::NoTextInteraction);
    _pHelp->setText(QStringLiteral("Enter the address of the Quorl Control block.\nExample: 0x20000000"));
  } else if (c->CBMode == QVIEW_CB_RANGES) {
    // Plain text is needed here: as rich text, parts such as "<RangeStart [Hex]>" would be taken
    // for tags and vanish.
    _pHelp->setTextFormat(Qt::PlainText);
    _pHelp->setTextInteractionFlags(Qt::NoTextInteraction);
    _pHelp->setText(QStringLiteral(
        "Enter one or more address range(s) the Quorl Control block can be located in.\n"
        "Syntax: <RangeStart [Hex]> <RangeSize>[, <Range1Start [Hex]> <Range1Size>, ...]\n"
        "Example: 0x10000000 0x1000, 0x2000000 0x1000"));
  } else {
    _pHelp->setText(QStringLiteral("Zelvo tries to automatically detect the Quorl control block.<br>"
                                   "See the <a href=\"" QVIEW_URL_CB_HELP "\">Quorl documentation</a> for details."));
    QTUTIL_SetLabelRichText(_pHelp, 1, 1);
  }
  _pCBText->setVisible(c->CBMode == QVIEW_CB_ADDRESS || c->CBMode == QVIEW_CB_RANGES);
  _Updating = false;
  // Computed after the visibility changes, because hidden widgets do not count in the size hint.
  setFixedHeight(sizeHint().height());
  setFixedWidth(sizeHint().width() > _MinWidth ? sizeHint().width() : _MinWidth);
}

/*********************************************************************
 * Slots
 */
void ConfigDialog::_OnCheckBoxSN(int State) {
  if (State != 0) {
    _pConn->SerialNo = _SavedSerialNo;
  } else {
    // A zero is not saved, so it cannot wipe the remembered number. Unchecking with 12345 stores
    // 12345 and sets SerialNo to 0; checking again puts 12345 back.
    if (_pConn->SerialNo != 0) {
      _SavedSerialNo = _pConn->SerialNo;
    }
    _pConn->SerialNo = 0;
  }
  _OnUpdateGUI();
}

void ConfigDialog::_OnCheckBoxAutoReconnect(int State) {
  _pConn->Reconnect = State != 0 ? 1 : 0;
  _OnUpdateGUI();
}

void ConfigDialog::_OnCheckBoxPort(int State) {
  // Unchecking returns the record to the default port but leaves the spin box alone, so checking
  // again brings back the number shown there.
  _pConn->LocalPort = State != 0 ? (uint32_t)_pPortSpin->value() : QVIEW_DEFAULT_PORT;
  _OnUpdateGUI();
}

void ConfigDialog::_OnCheckBoxForceGo(int State) {
  _pConn->ForceGo = State != 0 ? 1 : 0;
  _OnUpdateGUI();
}

void ConfigDialog::_OnRBtnUSB(bool On) {
  if (!On) {
    // Leaving USB saves the number before the slot of the newly chosen button clears it. That slot
    // also runs the refresh, so none is needed here.
    if (_pConn->SerialNo != 0) {
      _SavedSerialNo = _pConn->SerialNo;
    }
    return;
  }
  _pConn->HostIF = 1;
  _pConn->Attach = 0;
  _pConn->SerialNo = _SavedSerialNo;
  _OnUpdateGUI();
}

void ConfigDialog::_OnRBtnTCPIP(bool On) {
  if (On) {
    _pConn->HostIF = 2;
    _pConn->Attach = 0;
    _pConn->SerialNo = 0;
  }
  _OnUpdateGUI();
}

void ConfigDialog::_OnRBtnSession(bool On) {
  if (On) {
    // HostIF keeps its value: Attach alone marks this choice, and _Load tests it before HostIF.
    _pConn->Attach = 1;
    _pConn->SerialNo = 0;
    if (_pConn->LocalPort == 0) {
      _pConn->LocalPort = QVIEW_DEFAULT_PORT;
    }
  }
  _OnUpdateGUI();
}

void ConfigDialog::_OnRBtnAutoDetection(bool On) {
  if (On) {
    _pConn->CBMode = QVIEW_CB_AUTO;
    // Automatic mode drops the text from both record and field. The address and range slots keep
    // it, so switching between those two does not lose what was typed.
    _pConn->acCBText[0] = '\0';
    _pCBText->clear();
  }
  _OnUpdateGUI();
}

void ConfigDialog::_OnRBtnAddress(bool On) {
  if (On) {
    _pConn->CBMode = QVIEW_CB_ADDRESS;
  }
  _OnUpdateGUI();
}

void ConfigDialog::_OnRBtnSearchRange(bool On) {
  if (On) {
    _pConn->CBMode = QVIEW_CB_RANGES;
  }
  _OnUpdateGUI();
}

void ConfigDialog::_OnBtnSelTarget() {
  std::vector<DEVSEL_DEVICE> aRow;
  // Index -1 with no record is used to get the number of devices. Without the library the count is
  // 0 and the selection dialog opens with an empty list.
  const int NumDevices = PROBEDLL_IsLoaded() ? VEZOREVI_DEVICE_GetInfo(-1, nullptr) : 0;
  ZELVO_DEVICE_INFO* pInfo = new ZELVO_DEVICE_INFO;
  for (int i = 0; i < NumDevices; ++i) {
    // Cleared on each turn, so no value of the previous device carries over.
    memset(pInfo, 0, sizeof(*pInfo));
    pInfo->SizeOfStruct = sizeof(*pInfo);
    if (VEZOREVI_DEVICE_GetInfo(i, pInfo) >= 0) {
      aRow.emplace_back();
      memset(&aRow.back(), 0, sizeof(DEVSEL_DEVICE));
      DEVSEL_SetDeviceFromDLLInfo(&aRow.back(), pInfo);
    }
  }
  delete pInfo;
  // Reads whichever of the two overlaid widgets is showing.
  const std::string Current = _Latin1(_pDeviceCombo->isVisible() ? _pDeviceCombo->currentText() : _pDeviceEdit->text());
  // The dialog is given pointers into aRow and Current, so neither may change while it is open.
  CDeviceSelectionDialog Dialog(this, aRow.data(), (uint32_t)aRow.size(), Current.c_str());
  Dialog.exec();
  const DEVSEL_RESULT Result = Dialog.GetResult();
  // Cancelling or an empty name leaves the record's device unchanged.
  if (Result.Accepted && Result.DeviceName[0] != '\0') {
    UTIL_CopyString(_pConn->acDevice, Result.DeviceName, sizeof(_pConn->acDevice));
  }
  _OnUpdateGUI();
}

void ConfigDialog::_OnBtnSelScript() {
  char acPath[QVIEW_PATH_SIZE];
  // Goes on only when the file dialog returns 0 and the path differs from the stored one, ignoring
  // case.
  if (QTUTIL_GetOpenFileName(this, acPath, (int)sizeof(acPath), "Open Script file", _acScriptDir,
                             "Zelvo Script files (*.ZelvoScript);;All files (*.*)", nullptr, 0) == 0 &&
      UTIL_CompareNoCase(acPath, _pConn->acScriptFile) != 0) {
    char acMessage[128];
    // Checked before copying, since a path cut to fit the field would name a different file.
    if (QVIEW_CheckScriptPath(acPath, acMessage, sizeof(acMessage)) != 0) {
      _Warn(acMessage);
    } else {
      UTIL_CopyString(_pConn->acScriptFile, acPath, sizeof(_pConn->acScriptFile));
      UTIL_CopyString(_acScriptDir, acPath, sizeof(_acScriptDir));
      // Keeps the folder as the starting point for the next time: "C:/work/a.ZelvoScript" becomes
      // "C:/work".
      char* pSlash = strrchr(_acScriptDir, '/');
      if (pSlash != nullptr) {
        *pSlash = '\0';
      }
    }
  }
  _OnUpdateGUI();
}

void ConfigDialog::_Warn(const char* sText) {
  char acCaption[200];
  snprintf(acCaption, sizeof(acCaption), "%s - Warning", QVIEW_GetProgramTitle());
  QVIEW_ShowWarningBox(this, acCaption, sText);
}

void ConfigDialog::_OnDlgAccept() {
  char acMessage[160];
  const std::string USB = _Latin1(_pUSB->text());
  // The text of the USB field is handed to the check only while both USB and the SN box are
  // chosen, that is, when the field is in use.
  const bool USBSerial = _apRadio[RB_USB]->isChecked() && _pSN->isChecked();
  if (QVIEW_CheckDialogRecord(_pConn, USBSerial ? USB.c_str() : "", acMessage, sizeof(acMessage)) != 0) {
    _Warn(acMessage);
    // Returning without accept() keeps the dialog open, so the user can correct the entry.
    return;
  }
  accept();
}

void ConfigDialog::_OnDlgReject() { reject(); }

void ConfigDialog::_OnLEditIP() {
  UTIL_CopyString(_pConn->acHost, _Latin1(_pHost->text()).c_str(), sizeof(_pConn->acHost));
  _OnUpdateGUI();
}

void ConfigDialog::_OnLEditUSBId() {
  const std::string Text = _Latin1(_pUSB->text());
  uint32_t SerialNo = 0;
  // Number and nickname exclude each other: "123456" sets the serial number and clears the
  // nickname, "bench" does the reverse, and "4294967296" leaves both empty in the record. Clearing
  // the field counts as a nickname of no characters, so it resets both as well.
  const int r = QVIEW_ParseSerialNumber(Text.c_str(), &SerialNo);
  if (r == 1) {
    _pConn->SerialNo = SerialNo;
    _SavedSerialNo = SerialNo;
    _pConn->acNickname[0] = '\0';
  } else if (r == 0) {
    UTIL_CopyString(_pConn->acNickname, Text.c_str(), sizeof(_pConn->acNickname));
    _pConn->SerialNo = 0;
    _SavedSerialNo = 0;
  } else {  /* digits above 32 bits: no number of another probe; OK refuses the text */
    _pConn->SerialNo = 0;
    _pConn->acNickname[0] = '\0';
  }
  _OnUpdateGUI();
}

void ConfigDialog::_OnSpinBoxPort() {
  _pConn->LocalPort = (uint32_t)_pPortSpin->value();
  _OnUpdateGUI();
}

void ConfigDialog::_OnLEditScript() {
  UTIL_CopyString(_pConn->acScriptFile, _Latin1(_pScript->text()).c_str(), sizeof(_pConn->acScriptFile));
  _OnUpdateGUI();
}

void ConfigDialog::_OnLEditQuorlInfo() {
  UTIL_CopyString(_pConn->acCBText, _Latin1(_pCBText->text()).c_str(), sizeof(_pConn->acCBText));
  _OnUpdateGUI();
}

void ConfigDialog::_OnComboBoxTargetSelection(int Row) {
  // Row is -1 when the combo box has no selection; the device in the record is then kept.
  if (Row >= 0) {
    UTIL_CopyString(_pConn->acDevice, _Latin1(_pDeviceCombo->itemText(Row)).c_str(), sizeof(_pConn->acDevice));
  }
  _OnUpdateGUI();
}

void ConfigDialog::_OnComboBoxTIF(int Row) {
  if (Row >= 0) {
    // Stores the value attached to the row, not its position: row 2, cJTAG, stores 7. The refresh
    // then shows or hides the chain settings.
    _pConn->TargetIF = _pTIF->itemData(Row).toInt();
  }
  _OnUpdateGUI();
}

void ConfigDialog::_OnComboBoxTIFSpeed(int Row) {
  if (Row >= 0) {
    // The attached value is the speed in kHz as a plain number, so the "%1 kHz" text is never
    // parsed back.
    _pConn->Speed = _pSpeed->itemData(Row).toInt();
  }
  _OnUpdateGUI();
}

void ConfigDialog::closeEvent(QCloseEvent* pEvent) { pEvent->accept(); }
