/*
 * EmuConfigDialog: construction of the seven groups, the control slots
 * (each stores into the record and updates the controls) and the rules of
 * what is shown, enabled and checked (UpdateControls, UpdateVCOM). The
 * input checks and the port list are in EmuConfigDialog_Check.cpp.
 */
#include <limits.h>
#include <string.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CustLineEdit.h"
#include "EMUCFG.h"
#include "EmuConfigDialog.h"
#include "PCFG.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL_NET.h"

#define POWER_CYCLE_NOTE "Note: The new configuration applies after power cycling the probe/ programmer."
#define CFG_EDIT_SAMPLE  "Zelvo PRO V11.00     "  /* 21 characters: the width of the address and WiFi edits */

static const QTUTIL_COMBO_ITEM _aEcoItem[] = {
    {"Normal (High Performance)", 0}, {"Eco", 1}, {"Eco Plus", 2}, {"Eco Max (Lowest Power)", 3}};

QLabel* GUI_CreateCfgLabel(QWidget* pParent, const char* sText) {
  QLabel* p = QTUTIL_CreateLabel(pParent, sText);
  p->setContentsMargins(0, 0, 0, 0);
  return p;
}

QLineEdit* GUI_CreateCfgLineEdit(QWidget* pParent, int Fixed) {
  QLineEdit* p = QTUTIL_CreateLineEdit(pParent, nullptr, 0);
  p->setFixedHeight(p->sizeHint().height());
  if (Fixed) {
    p->setMinimumWidth(0);
    p->setFixedWidth((int)QTUTIL_GetTextWidth(p, CFG_EDIT_SAMPLE));
  }
  return p;
}

static QLabel* _RichLabel(QWidget* pParent, const char* sHtml) {
  QLabel* p = GUI_CreateCfgLabel(pParent, sHtml);
  QTUTIL_SetLabelRichText(p, 1, 1);
  return p;
}

static QLabel* _NoteLabel(QWidget* pParent) {
  QLabel* p = GUI_CreateCfgLabel(pParent, "");
  p->setWordWrap(true);
  QTUTIL_SetLabelRichText(p, 1, 1);
  return p;
}

QGroupBox* EmuConfigDialog::AddGroup(QLayout* pOuter, const char* sTitle, QLayout* pInner) {
  QGroupBox* p = QTUTIL_CreateGroupBox(this, sTitle, pInner);
  pOuter->addWidget(p);
  return p;
}

QGroupBox* EmuConfigDialog::Group(const char* sTitle) const {
  for (QGroupBox* p : findChildren<QGroupBox*>()) {
    if (p->title() == QString::fromLatin1(sTitle)) {
      return p;
    }
  }
  return nullptr;
}

EmuConfigDialog::EmuConfigDialog(QWidget* pParent, EMU_INFO* pInfo)
    : QDialog(pParent), m_pInfo(pInfo), m_Updating(false), m_TextsShown(false), m_NumPorts(0) {
  memset(m_aPorts, 0, sizeof(m_aPorts));
  setWindowTitle("Configuration");
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) &
                 ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
  QVBoxLayout* pMain = new QVBoxLayout(this);
  pMain->setSizeConstraint(QLayout::SetFixedSize);
  /* General */
  QGridLayout* g = QTUTIL_CreateGridLayout(nullptr);
  m_pEdProduct = QTUTIL_CreateLineEdit(this, nullptr, 1);
  m_pEdSN = QTUTIL_CreateLineEdit(this, nullptr, 1);
  m_pLblNickname = GUI_CreateCfgLabel(this, "Nickname");
  m_pEdNickname = GUI_CreateCfgLineEdit(this, 0);
  m_pEdSWO = GUI_CreateCfgLineEdit(this, 0);
  m_pEdSWO->setValidator(new QIntValidator(m_pEdSWO));
  m_pLblBootMode = GUI_CreateCfgLabel(this, "Boot mode");
  m_pCbBootMode = QTUTIL_CreateComboBox(this, nullptr, 0);
  m_pLblEco = _RichLabel(this, "Eco mode <a href=\"" PCFG_URL_KB_ECO_MODE "\">?</a>");
  m_pCbEco = QTUTIL_CreateComboBox(this, _aEcoItem, 4);
  g->addWidget(GUI_CreateCfgLabel(this, "Product"), 0, 0);
  g->addWidget(m_pEdProduct, 0, 1);
  g->addWidget(GUI_CreateCfgLabel(this, "SN"), 1, 0);
  g->addWidget(m_pEdSN, 1, 1);
  g->addWidget(m_pLblNickname, 2, 0);
  g->addWidget(m_pEdNickname, 2, 1);
  g->addWidget(GUI_CreateCfgLabel(this, "Max. SWO speed [kHz]"), 3, 0);
  g->addWidget(m_pEdSWO, 3, 1);
  g->addWidget(m_pLblBootMode, 4, 0);
  g->addWidget(m_pCbBootMode, 4, 1);
  g->addWidget(m_pLblEco, 5, 0);
  g->addWidget(m_pCbEco, 5, 1);
  AddGroup(pMain, "General", g);
  /* VTref */
  g = QTUTIL_CreateGridLayout(nullptr);
  m_pRbVTrefAuto = QTUTIL_CreateRadioButton(this, "Automatic", 0, this, SLOT(_Slot_OnRBtnVTref()));
  m_pRbVTrefFixed = QTUTIL_CreateRadioButton(this, "Fixed", 0, this, SLOT(_Slot_OnRBtnVTref()));
  m_pLblVTrefFixed = GUI_CreateCfgLabel(this, "Fixed VTref:");
  m_pSpVTref = QTUTIL_CreateSpinBox(this, 0, INT_MAX, nullptr, nullptr);
  m_pSpVTref->setSingleStep(100);
  m_pLblVTrefUnit = GUI_CreateCfgLabel(this, "mV");
  m_pLblVTrefNote = _NoteLabel(this);
  g->addWidget(m_pRbVTrefAuto, 0, 0);
  g->addWidget(m_pRbVTrefFixed, 0, 1);
  g->addWidget(m_pLblVTrefFixed, 1, 0);
  g->addWidget(m_pSpVTref, 1, 1);
  g->addWidget(m_pLblVTrefUnit, 1, 2);
  g->addWidget(m_pLblVTrefNote, 2, 0, 1, 3);
  AddGroup(pMain, "Target reference voltage (VTref)", g);
  /* Secure partition */
  g = QTUTIL_CreateGridLayout(nullptr);
  m_pRbSecureOn = QTUTIL_CreateRadioButton(this, "Enable", 0, this, SLOT(_Slot_OnRBtnSecurePartition()));
  m_pRbSecureOff = QTUTIL_CreateRadioButton(this, "Disable", 0, this, SLOT(_Slot_OnRBtnSecurePartition()));
  m_pLblSecure = GUI_CreateCfgLabel(this, "Configuring the secure partition via Zelvo Configurator is not supported by "
                                          "this programmer's firmware version.\nFor more information, see below.");
  m_pLblSecure->setWordWrap(true);
  g->addWidget(m_pRbSecureOn, 0, 0);
  g->addWidget(m_pRbSecureOff, 0, 1);
  g->addWidget(m_pLblSecure, 1, 0, 1, 2);
  g->addWidget(_RichLabel(this, "<a href=\"" PCFG_URL_KB_AUTH_FLASHING "\">Authorized flashing</a>"), 2, 0, 1, 2);
  m_pGrpSecure = AddGroup(pMain, "Secure partition", g);
  /* VCOM */
  g = QTUTIL_CreateGridLayout(nullptr);
  m_pRbVCOMOn = QTUTIL_CreateRadioButton(this, "Enable", 0, this, SLOT(_Slot_OnRBtnVCOM()));
  m_pRbVCOMOff = QTUTIL_CreateRadioButton(this, "Disable", 0, this, SLOT(_Slot_OnRBtnVCOM()));
  m_pLblVCOMNote = _NoteLabel(this);
  CreateVCOMTable();
  m_pLblVCOMLink = _RichLabel(this, "");
  g->addWidget(m_pRbVCOMOn, 0, 0);
  g->addWidget(m_pRbVCOMOff, 0, 1);
  g->addWidget(m_pLblVCOMNote, 1, 0, 1, 2);
  g->addWidget(m_pTblVCOM, 2, 0, 1, 2);
  g->addWidget(m_pLblVCOMLink, 3, 0, 1, 2);
  AddGroup(pMain, "Virtual COM-Port", g);
  /* IP */
  g = QTUTIL_CreateGridLayout(nullptr);
  m_pRbDHCP = QTUTIL_CreateRadioButton(this, "Automatic (DHCP)", 0, this, SLOT(_Slot_OnRBtnIP()));
  m_pRbManual = QTUTIL_CreateRadioButton(this, "Manual", 0, this, SLOT(_Slot_OnRBtnIP()));
  QGridLayout* pAddr = QTUTIL_CreateGridLayout(nullptr);
  pAddr->setContentsMargins(0, 0, 0, 0);
  m_pAddrPanel = QTUTIL_CreateWidget(this, pAddr);
  m_pEdIP = GUI_CreateCfgLineEdit(m_pAddrPanel, 1);
  m_pEdMask = GUI_CreateCfgLineEdit(m_pAddrPanel, 1);
  m_pEdGateway = GUI_CreateCfgLineEdit(m_pAddrPanel, 1);
  pAddr->addWidget(GUI_CreateCfgLabel(m_pAddrPanel, "IP address"), 0, 0);
  pAddr->addWidget(m_pEdIP, 0, 1);
  pAddr->addWidget(GUI_CreateCfgLabel(m_pAddrPanel, "Subnet mask"), 1, 0);
  pAddr->addWidget(m_pEdMask, 1, 1);
  pAddr->addWidget(GUI_CreateCfgLabel(m_pAddrPanel, "Gateway"), 2, 0);
  pAddr->addWidget(m_pEdGateway, 2, 1);
  m_pChkFTP = QTUTIL_CreateCheckBox(this, "FTP server", SIGNAL(clicked()), this, SLOT(_Slot_OnChkBoxFTPServer()));
  m_pChkWeb = QTUTIL_CreateCheckBox(this, "Web server", SIGNAL(clicked()), this, SLOT(_Slot_OnChkBoxWebServer()));
  m_pChkTelnet = QTUTIL_CreateCheckBox(this, "Telnet server", SIGNAL(clicked()), this,
                                       SLOT(_Slot_OnChkBoxTelnetServer()));
  g->addWidget(m_pRbDHCP, 0, 0);
  g->addWidget(m_pRbManual, 0, 1);
  g->addWidget(m_pAddrPanel, 1, 0, 1, 2);
  g->addWidget(m_pChkFTP, 2, 0, 1, 2);
  g->addWidget(m_pChkWeb, 3, 0, 1, 2);
  g->addWidget(m_pChkTelnet, 4, 0, 1, 2);
  m_pGrpIP = AddGroup(pMain, "IP configuration", g);
  /* WiFi */
  g = QTUTIL_CreateGridLayout(nullptr);
  m_pEdSSID = GUI_CreateCfgLineEdit(this, 1);
  m_pEdPass = GUI_CreateCfgLineEdit(this, 1);
  m_pEdPass->setEchoMode(QLineEdit::Password);
  g->addWidget(GUI_CreateCfgLabel(this, "SSID"), 0, 0);
  g->addWidget(m_pEdSSID, 0, 1);
  g->addWidget(GUI_CreateCfgLabel(this, "Password"), 1, 0);
  g->addWidget(m_pEdPass, 1, 1);
  m_pGrpWiFi = AddGroup(pMain, "WiFi configuration", g);
  /* USB driver */
  g = QTUTIL_CreateGridLayout(nullptr);
  m_pRbUSBMaker = QTUTIL_CreateRadioButton(this, "Kovren", 0, this, SLOT(_Slot_OnRBtnUSBDrv()));
  m_pRbWinUSB = QTUTIL_CreateRadioButton(this, "WinUSB", 0, this, SLOT(_Slot_OnRBtnUSBDrv()));
  m_pLblUSBNote = _NoteLabel(this);
  g->addWidget(m_pRbUSBMaker, 0, 0);
  g->addWidget(m_pRbWinUSB, 0, 1);
  g->addWidget(m_pLblUSBNote, 1, 0, 1, 2);
  m_pGrpUSB = AddGroup(pMain, "USB Driver (Windows)", g);
  /* OK, Cancel */
  QHBoxLayout* pButtons = new QHBoxLayout;
  pButtons->addStretch(1);
  pButtons->addWidget(QTUTIL_CreateFixedButton(this, "OK", this, SLOT(_Slot_OnBtnOK())));
  pButtons->addWidget(QTUTIL_CreateFixedButton(this, "Cancel", this, SLOT(_Slot_OnBtnCancel())));
  pMain->addLayout(pButtons);
  /* the boot-mode items this probe has */
  m_pCbBootMode->addItem("Zelvo", EMU_BOOT_MODE_PROBE);
  if (pInfo->BootModes & 1u) {
    m_pCbBootMode->addItem("CMSIS-DAPv1", EMU_BOOT_MODE_CMSIS_DAP1);
  }
  if (pInfo->BootModes & 2u) {
    m_pCbBootMode->addItem("CMSIS-DAPv2", EMU_BOOT_MODE_CMSIS_DAP2);
  }
  m_NumPorts = GetVCOMPorts(m_aPorts, PCFG_MAX_VCOM_PORTS);
  UpdateControls();
  QTUTIL_Connect(m_pSpVTref, SIGNAL(valueChanged(int)), this, SLOT(_Slot_OnSpinBoxVTref(int)));
  QTUTIL_Connect(m_pCbBootMode, SIGNAL(currentIndexChanged(int)), this, SLOT(_Slot_OnComBoxBootMode(int)));
  QTUTIL_Connect(m_pCbEco, SIGNAL(currentIndexChanged(int)), this, SLOT(_Slot_OnComBoxZelvoEcoCPU(int)));
  setModal(true);  /* shown modal already, so that the caller's exec() runs it as such */
  show();
}

EmuConfigDialog::~EmuConfigDialog() {
  m_pEdPass->setText(QString());  /* the password leaves the dialog only in the record */
  explicit_bzero(m_aPorts, sizeof(m_aPorts));
}

void EmuConfigDialog::CreateVCOMTable() {
  static const QTUTIL_COLUMN _aCol[] = {{"Zelvo COM Port", 0}, {"PC COM Port", 0}};
  m_pTblVCOM = QTUTIL_CreateTableWidget(this, _aCol, 2, 100);
  m_pTblVCOM->setSelectionMode(QAbstractItemView::NoSelection);
  m_pTblVCOM->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

/*********************************************************************
 * Slots: the record first, then the controls
 */
void EmuConfigDialog::_Slot_OnChkBoxFTPServer() {
  m_pInfo->FTPOn = m_pChkFTP->isChecked() ? 1 : 0;
  UpdateControls();
}

void EmuConfigDialog::_Slot_OnChkBoxWebServer() {
  m_pInfo->WebOn = m_pChkWeb->isChecked() ? 1 : 0;
  UpdateControls();
}

void EmuConfigDialog::_Slot_OnChkBoxTelnetServer() {
  m_pInfo->TelnetOn = m_pChkTelnet->isChecked() ? 1 : 0;
  UpdateControls();
}

void EmuConfigDialog::_Slot_OnComBoxBootMode(int Index) {
  if (Index >= 0) {
    m_pInfo->BootMode = m_pCbBootMode->itemData(Index).toInt();
  }
  UpdateControls();
}

void EmuConfigDialog::_Slot_OnComBoxZelvoEcoCPU(int Index) {
  if (Index >= 0 && Index < 4) {
    m_pInfo->EcoMode = _aEcoItem[Index].Value;
  }
  UpdateControls();
}

void EmuConfigDialog::_Slot_OnRBtnIP() {
  m_pInfo->DHCP = m_pRbDHCP->isChecked() ? 1 : 0;
  UpdateControls();
}

void EmuConfigDialog::_Slot_OnRBtnSecurePartition() {
  m_pInfo->SecureOn = m_pRbSecureOn->isChecked() ? 1 : 0;
  UpdateControls();
}

void EmuConfigDialog::_Slot_OnRBtnUSBDrv() {
  m_pInfo->WinUSB = m_pRbUSBMaker->isChecked() ? 0 : 1;
  UpdateControls();
}

void EmuConfigDialog::_Slot_OnRBtnVCOM() {
  m_pInfo->VCOMOn = m_pRbVCOMOn->isChecked() ? 1 : 0;
  UpdateControls();
}

void EmuConfigDialog::_Slot_OnRBtnVTref() {
  if (m_pRbVTrefAuto->isChecked()) {
    m_pInfo->FixedVTref = 0;
  } else if (m_pRbVTrefFixed->isChecked() && m_pInfo->FixedVTref == 0) {
    m_pInfo->FixedVTref = 1200;
  }
  UpdateControls();
}

void EmuConfigDialog::_Slot_OnSpinBoxVTref(int Value) {
  m_pInfo->FixedVTref = Value;
  UpdateControls();
}

void EmuConfigDialog::_Slot_OnBtnOK() {
  const char* sError = CheckInput();
  if (sError == nullptr) {
    accept();
    return;
  }
  GUI_ExecMsgBox(this, "Invalid input", sError, 1, GUI_MSGBOX_BTN_OK);
}

void EmuConfigDialog::_Slot_OnBtnCancel() { reject(); }

/*********************************************************************
 * What is shown
 */
static void _SetAddr(QLineEdit* pEdit, uint32_t Addr) {
  char ac[20];
  UTIL_FormatIPv4(Addr, ac, sizeof(ac));
  pEdit->setText(QString::fromLatin1(ac));
}

void EmuConfigDialog::UpdateControls() {
  if (m_Updating) {
    return;  /* setting a control fired its slot */
  }
  m_Updating = true;
  EMU_INFO* p = m_pInfo;
  char ac[64];
  bool First = !m_TextsShown;
  m_TextsShown = true;
  /* 1., 2. identity and nickname */
  if (First) {
    m_pEdProduct->setText(QString::fromLatin1(p->acDisplayName));
    m_pEdProduct->setCursorPosition(0);
    PRINTF_Snprintf(ac, sizeof(ac), "%d", (int)p->SerialNo);
    m_pEdSN->setText(QString::fromLatin1(ac));
    m_pEdNickname->setText(QString::fromLatin1(p->acNickname));
  }
  bool CMSISDAP = EMUCFG_IsCMSISDAP(p) != 0;
  m_pLblNickname->setVisible(!CMSISDAP);
  m_pEdNickname->setVisible(!CMSISDAP);
  /* 3. SWO */
  if (First) {
    if (p->HasSWOSpeed) {
      PRINTF_Snprintf(ac, sizeof(ac), "%u", (unsigned)p->MaxSWOSpeed);
      m_pEdSWO->setText(QString::fromLatin1(ac));
      m_pEdSWO->setToolTip(QString());
    } else {
      m_pEdSWO->setValidator(nullptr);
      m_pEdSWO->setText("Not supported");
      m_pEdSWO->setToolTip("Setting is not supported by probe/ programmer");
    }
  }
  m_pEdSWO->setEnabled(p->HasSWOSpeed != 0);
  /* 4. boot mode */
  int Index = m_pCbBootMode->findData(p->BootMode);
  m_pCbBootMode->setCurrentIndex(Index >= 0 ? Index : 0);
  m_pLblBootMode->setVisible(p->BootModes != 0);
  m_pCbBootMode->setVisible(p->BootModes != 0);
  /* 5. eco mode */
  m_pLblEco->setVisible(p->HasEcoMode != 0);
  m_pCbEco->setVisible(p->HasEcoMode != 0);
  m_pCbEco->setCurrentIndex(p->EcoMode < 4 ? (int)p->EcoMode : 0);
  /* 6. VTref */
  bool Cap = p->HasFixedVTref != 0;
  m_pRbVTrefAuto->setEnabled(Cap);
  m_pRbVTrefFixed->setVisible(Cap);
  bool ShowValue = Cap && p->FixedVTref != 0;
  m_pLblVTrefFixed->setVisible(ShowValue);
  m_pSpVTref->setVisible(ShowValue);
  m_pLblVTrefUnit->setVisible(ShowValue);
  m_pLblVTrefNote->setVisible(!Cap);
  if (Cap) {
    if (p->FixedVTref != 0) {
      m_pRbVTrefFixed->setChecked(true);
      m_pSpVTref->setValue(p->FixedVTref);
    } else {
      m_pRbVTrefAuto->setChecked(true);
    }
    if (p->FixedVTref != p->FixedVTrefRead) {
      m_pLblVTrefNote->setText(POWER_CYCLE_NOTE);
      m_pLblVTrefNote->setVisible(true);
    }
  } else {
    m_pLblVTrefNote->setText("The connected probe/ programmer does not support setting a fixed VTref.");
    m_pRbVTrefAuto->setChecked(true);
  }
  /* 7. VCOM buttons */
  (p->HasVCOM && p->VCOMOn ? m_pRbVCOMOn : m_pRbVCOMOff)->setChecked(true);
  /* 8. IP texts */
  (p->DHCP != 0 ? m_pRbDHCP : m_pRbManual)->setChecked(true);
  if (First) {
    _SetAddr(m_pEdIP, p->IPAddr);
    _SetAddr(m_pEdMask, p->SubnetMask);
    _SetAddr(m_pEdGateway, p->Gateway);
  }
  /* 9. USB driver */
  (p->WinUSB ? m_pRbWinUSB : m_pRbUSBMaker)->setChecked(true);
  /* 10. secure partition */
  m_pGrpSecure->setVisible(p->SecureSupported != 0);
  if (p->SecureSupported) {
    m_pRbSecureOn->setEnabled(p->SecureReadable != 0);
    m_pRbSecureOff->setEnabled(p->SecureReadable != 0);
    if (p->SecureReadable) {
      (p->SecureOn ? m_pRbSecureOn : m_pRbSecureOff)->setChecked(true);
    }
    m_pLblSecure->setVisible(p->SecureReadable == 0);
  }
  /* 11. VCOM */
  UpdateVCOM();
  /* 12. IP configuration */
  if (p->IsNetworkCapable) {
    (p->DHCP != 0 ? m_pRbDHCP : m_pRbManual)->setChecked(true);
    m_pAddrPanel->setVisible(p->DHCP == 0);
    m_pGrpIP->setVisible(true);
    QCheckBox* apBox[3] = {m_pChkFTP, m_pChkWeb, m_pChkTelnet};
    uint8_t aHas[3] = {p->HasFTP, p->HasWeb, p->HasTelnet};
    uint8_t aOn[3] = {p->FTPOn, p->WebOn, p->TelnetOn};
    for (int i = 0; i < 3; i++) {
      apBox[i]->setVisible(aHas[i] != 0);
      if (aHas[i]) {
        apBox[i]->setChecked(aOn[i] != 0);
      }
    }
  } else {
    m_pGrpIP->setVisible(false);
  }
  /* 13. WiFi */
  if (p->HasWiFi) {
    if (First) {
      char acText[EMU_INFO_TEXT_SIZE + 1];
      UTIL_CopyString(acText, p->acWiFiSSID, sizeof(acText));
      m_pEdSSID->setText(QString::fromLatin1(acText));
      UTIL_CopyString(acText, p->acWiFiPass, sizeof(acText));
      m_pEdPass->setText(QString::fromLatin1(acText));
      explicit_bzero(acText, sizeof(acText));
    }
    m_pGrpWiFi->setVisible(true);
  } else {
    m_pGrpWiFi->setVisible(false);
  }
  /* 14. USB driver note */
  if (p->USBDrvSwitchable) {
    if (p->WinUSB == p->WinUSBRead) {
      m_pLblUSBNote->setVisible(false);
    } else {
      m_pLblUSBNote->setText(POWER_CYCLE_NOTE);
      m_pLblUSBNote->setVisible(true);
    }
  } else {
    m_pLblUSBNote->setText("The connected probe/ programmer does not support switching USB drivers. The Kovren Wiki "
                           "provides an overview of software and hardware features for each model: <a href=\"" PCFG_URL_MODEL_OVERVIEW
                           "\">" PCFG_URL_MODEL_OVERVIEW "</a>");
    m_pLblUSBNote->setVisible(true);
  }
  m_pRbUSBMaker->setEnabled(p->USBDrvSwitchable != 0);
  m_pRbWinUSB->setEnabled(p->USBDrvSwitchable != 0);
  m_pGrpUSB->setVisible(true);
  m_Updating = false;
}

/* A port name in parentheses is shown without them. */
static QString _PortName(const char* sName) {
  QString s = QString::fromLatin1(sName);
  if (s.size() >= 2 && s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
    s = s.mid(1, s.size() - 2);
  }
  return s;
}

void EmuConfigDialog::UpdateVCOM() {
  EMU_INFO* p = m_pInfo;
  m_pTblVCOM->hide();
  m_pLblVCOMNote->setText(QString());
  m_pLblVCOMNote->setVisible(false);
  const char* sNote = nullptr;
  if (p->IsProgrammer) {
    m_pRbVCOMOn->setChecked(true);
    m_pRbVCOMOn->setEnabled(false);
    m_pRbVCOMOff->setEnabled(false);
    sNote = "The connected programmer always has the VCOM port enabled for terminal access.";
  } else if (p->HasVCOM) {
    m_pRbVCOMOn->setEnabled(true);
    m_pRbVCOMOff->setEnabled(true);
    if (p->VCOMOn != p->VCOMOnRead) {
      sNote = POWER_CYCLE_NOTE;
    } else if (p->VCOMOn && m_NumPorts > 0) {
      m_pTblVCOM->setRowCount(m_NumPorts);
      char ac[32];
      for (int i = 0; i < m_NumPorts; i++) {
        PRINTF_Snprintf(ac, sizeof(ac), "VCOM%d", i);
        m_pTblVCOM->setItem(i, 0, new QTableWidgetItem(QString::fromLatin1(ac)));
        m_pTblVCOM->setItem(i, 1, new QTableWidgetItem(_PortName(m_aPorts[i].acName)));
      }
      m_pTblVCOM->resizeColumnsToContents();
      int h = m_pTblVCOM->horizontalHeader()->height() + 2 * m_pTblVCOM->frameWidth();
      for (int i = 0; i < m_NumPorts; i++) {
        h += m_pTblVCOM->rowHeight(i);
      }
      h += m_pTblVCOM->horizontalScrollBar()->sizeHint().height();
      m_pTblVCOM->setFixedHeight(h);
      m_pTblVCOM->show();
    } else if (p->VCOMOn) {
      sNote = "VCOM information not available.";
    }
  } else {
    m_pRbVCOMOff->setChecked(true);
    m_pRbVCOMOn->setEnabled(false);
    m_pRbVCOMOff->setEnabled(false);
    sNote = "The connected probe does not support VCOM functionality.";
  }
  if (sNote != nullptr) {
    m_pLblVCOMNote->setText(QString::fromLatin1(sNote));
    m_pLblVCOMNote->setVisible(true);
  }
  const char* sUrl = p->IsProgrammer ? PCFG_URL_KB_VCOM_PROG : PCFG_URL_KB_VCOM_PROBE;
  m_pLblVCOMLink->setText(QString("<a href=\"%1\">More information</a>").arg(QString::fromLatin1(sUrl)));
}
