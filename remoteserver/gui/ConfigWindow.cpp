/*
 * ConfigWindow: construction from the settings, the visibility rules, and
 * OK through the Qt-free checks and store-back of RSRVGUI.
 */
#include "ConfigWindow.h"

#include <stdio.h>

#include <string>
#include <utility>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "CRYPTO.h"
#include "CustLineEdit.h"
#include "DIALOG_CustMsgBox.h"
#include "IPInfoDialog.h"
#include "QTUTIL.h"
#include "RSRVGUI.h"

namespace {

// Builds the settings dialog, fills it from the settings record, and writes it back once the
// checks pass. The constructor creates the widgets, loads the values and then runs the visibility
// rules once; after that the radio and check box slots run the same rules again. The rules read
// the buttons' current state, so no slot has to pass anything on. m_InVisibility blocks them while
// values are being loaded. OK gathers the fields into an RSRVGUI_DIALOG, and the record changes
// only if the check reports no field.
void _DigitsOnly(QLineEdit* pEdit, int MaxDigits) {
  // For MaxDigits 5 the pattern becomes [0-9]{0,5}: an empty field is allowed, and so is 99999, so
  // this limits characters and length but not the port range. setValidator takes no ownership; the
  // edit as parent deletes the validator.
  pEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QString("[0-9]{0,%1}").arg(MaxDigits)), pEdit));
}

// Returns a string by value; a caller that needs a char pointer must keep the string alive.
std::string _Utf8(const QLineEdit* pEdit) {
  return pEdit->text().toUtf8().toStdString();
}

}  // namespace

// pSettings is kept as a pointer and written on OK, so the record must outlive the dialog.
ConfigWindow::ConfigWindow(QWidget* pParent, RSRV_SETTINGS* pSettings)
    : QDialog(pParent), m_pSettings(pSettings), m_InVisibility(false) {
  _Build();
  _Load();
  setWindowTitle(APP_GetAppTitle());
  setModal(true);
  QTUTIL_RemoveHelpButton(this);
  // _Load held the rules back, so this call is what first brings the visible fields in line with
  // the loaded values.
  _UpdateVisibility();
  m_pBtnOK->setFocus();
}

ConfigWindow::~ConfigWindow() {
  m_pEditPassword->clear();
}

// Creates the widgets and their layout only; the values come from _Load, which needs all of them
// to exist.
void ConfigWindow::_Build(void) {
  QVBoxLayout* pMain = new QVBoxLayout(this);

  /* Probe connection */
  QGridLayout* pProbe = QTUTIL_CreateGridLayout(nullptr);
  QGroupBox*   pGroupProbe = QTUTIL_CreateGroupBox(this, "Zelvo connection", pProbe);
  m_pRUSB   = QTUTIL_CreateRadioButton(pGroupProbe, "&USB", 1, this, SLOT(_OnRBtnZelvoUSB(bool)));
  m_pCSN    = QTUTIL_CreateCheckBox(pGroupProbe, "&Serial No.", SIGNAL(stateChanged(int)), this, SLOT(_OnCBoxZelvoSN(int)));
  m_pEditSN = QTUTIL_CreateLineEdit(pGroupProbe, nullptr, 0);
  _DigitsOnly(m_pEditSN, 10);
  m_pRIP      = QTUTIL_CreateRadioButton(pGroupProbe, "&TCP/IP", 0, this, SLOT(_OnRBtnZelvoIP(bool)));
  m_pEditHost = QTUTIL_CreateLineEdit(pGroupProbe, nullptr, 0);
  m_pBtnInfo  = QTUTIL_CreateTextButton(pGroupProbe, "Info", this, SLOT(_OnBtnZelvoIPInfo()));
  pProbe->addWidget(m_pRUSB, 0, 0);
  pProbe->addWidget(m_pCSN, 0, 1);
  pProbe->addWidget(m_pEditSN, 0, 2, 1, 2);
  pProbe->addWidget(m_pRIP, 1, 0);
  pProbe->addWidget(m_pEditHost, 1, 1, 1, 2);
  pProbe->addWidget(m_pBtnInfo, 1, 3);
  pMain->addWidget(pGroupProbe);

  /* Server settings */
  QVBoxLayout* pServer      = new QVBoxLayout;
  QGroupBox*   pGroupServer = QTUTIL_CreateGroupBox(this, "Server settings", pServer);
  m_pRLAN    = QTUTIL_CreateRadioButton(pGroupServer, "Use &LAN", 0, this, SLOT(_OnRBtnLAN()));
  m_pRKovren = QTUTIL_CreateRadioButton(pGroupServer, "Use &Kovren tunnel server", 0, this, SLOT(_OnRBtnKOVRENTunnel()));
  m_pRCustom = QTUTIL_CreateRadioButton(pGroupServer, "Use custom &tunnel server", 0, this, SLOT(_OnRBtnCustTunnel()));
  pServer->addWidget(m_pRLAN);
  pServer->addWidget(m_pRKovren);
  pServer->addWidget(m_pRCustom);
  pServer->addWidget(QTUTIL_CreateFrame(pGroupServer, QFrame::HLine));

  QGridLayout* pLAN = QTUTIL_CreateGridLayout(nullptr);
  // The LAN, custom and tunnel parts each sit in a widget of their own, so one setVisible call
  // hides a part with its labels.
  m_pLANBlock       = QTUTIL_CreateWidget(pGroupServer, pLAN);
  char acLANLabel[64];
  snprintf(acLANLabel, sizeof(acLANLabel), "Listening port (default = %d):", RSRV_DEFAULT_PORT);
  m_pEditLANPort = QTUTIL_CreateLineEdit(m_pLANBlock, nullptr, 0);
  _DigitsOnly(m_pEditLANPort, 5);
  pLAN->addWidget(QTUTIL_CreateLabel(m_pLANBlock, acLANLabel), 0, 0);
  pLAN->addWidget(m_pEditLANPort, 0, 1);
  pServer->addWidget(m_pLANBlock);

  QGridLayout* pCustom = QTUTIL_CreateGridLayout(nullptr);
  m_pCustomBlock       = QTUTIL_CreateWidget(pGroupServer, pCustom);
  m_pEditServer        = QTUTIL_CreateLineEdit(m_pCustomBlock, nullptr, 0);
  m_pEditTunnelPort    = QTUTIL_CreateLineEdit(m_pCustomBlock, nullptr, 0);
  _DigitsOnly(m_pEditTunnelPort, 5);
  pCustom->addWidget(QTUTIL_CreateLabel(m_pCustomBlock, "Server name:"), 0, 0);
  pCustom->addWidget(m_pEditServer, 0, 1);
  pCustom->addWidget(QTUTIL_CreateLabel(m_pCustomBlock, "Port:"), 1, 0);
  pCustom->addWidget(m_pEditTunnelPort, 1, 1);
  pServer->addWidget(m_pCustomBlock);

  QGridLayout* pTunnel = QTUTIL_CreateGridLayout(nullptr);
  // Shared by both tunnel modes; only the server label and list in it are specific to the Kovren
  // mode.
  m_pTunnelBlock       = QTUTIL_CreateWidget(pGroupServer, pTunnel);
  m_pLabelServer       = QTUTIL_CreateLabel(m_pTunnelBlock, "Server:");
  QTUTIL_COMBO_ITEM aServer[RSRVGUI_NUM_TUNNEL_SERVERS];
  for (int i = 0; i < RSRVGUI_NUM_TUNNEL_SERVERS; i++) {
    // Entries are given in index order, which lets _OnBtnOK use the list's current index directly
    // as the server index.
    aServer[i] = {RSRVGUI_GetTunnelServerName(i), (uint32_t)i};
  }
  m_pServerList   = QTUTIL_CreateComboBox(m_pTunnelBlock, aServer, RSRVGUI_NUM_TUNNEL_SERVERS);
  m_pRBySN        = QTUTIL_CreateRadioButton(m_pTunnelBlock, "Register by &S/N", 1, this, SLOT(_OnRBtnIDbySN()));
  m_pRByName      = QTUTIL_CreateRadioButton(m_pTunnelBlock, "Register by &Name", 0, this, SLOT(_OnRBtnIDbyNickname()));
  m_pEditName     = QTUTIL_CreateLineEdit(m_pTunnelBlock, nullptr, 0);
  m_pCPassword    = QTUTIL_CreateCheckBox(m_pTunnelBlock, "Password:", SIGNAL(stateChanged(int)), this, SLOT(_OnCBox_PW(int)));
  m_pEditPassword = QTUTIL_CreateLineEdit(m_pTunnelBlock, nullptr, 0);
  // NoEcho shows nothing while typing, not even the number of characters.
  m_pEditPassword->setEchoMode(QLineEdit::NoEcho);
  // No slot is connected because no visibility rule depends on this box.
  m_pCEncrypt = QTUTIL_CreateCheckBox(m_pTunnelBlock, "Encrypt transferred data", nullptr, nullptr, nullptr);
  pTunnel->addWidget(m_pLabelServer, 0, 0);
  pTunnel->addWidget(m_pServerList, 0, 1);
  pTunnel->addWidget(m_pRBySN, 1, 0, 1, 2);
  pTunnel->addWidget(m_pRByName, 2, 0);
  pTunnel->addWidget(m_pEditName, 2, 1);
  pTunnel->addWidget(m_pCPassword, 3, 0);
  pTunnel->addWidget(m_pEditPassword, 3, 1);
  pTunnel->addWidget(m_pCEncrypt, 4, 0, 1, 2);
  pServer->addWidget(m_pTunnelBlock);
  pMain->addWidget(pGroupServer);

  QHBoxLayout* pButtons = new QHBoxLayout;
  m_pBtnOK    = QTUTIL_CreateFixedButton(this, "&OK", this, SLOT(_OnBtnOK()));
  m_pBtnAbort = QTUTIL_CreateFixedButton(this, "&Abort", this, SLOT(_OnBtnAbort()));
  m_pBtnOK->setDefault(true);
  pButtons->addStretch(1);
  pButtons->addWidget(m_pBtnOK);
  pButtons->addWidget(m_pBtnAbort);
  pMain->addLayout(pButtons);
  // Ties the dialog to its size hint: it shrinks or grows as blocks are hidden or shown, and the
  // user cannot resize it.
  pMain->setSizeConstraint(QLayout::SetFixedSize);

  /* Each choice is one exclusive group: a click on the checked radio keeps it checked. */
  for (auto Pair : {std::make_pair(m_pRUSB, m_pRIP), std::make_pair(m_pRBySN, m_pRByName)}) {
    // A QButtonGroup is exclusive by default. The dialog owns it, so no member or delete is
    // needed.
    QButtonGroup* pGroup = new QButtonGroup(this);
    pGroup->addButton(Pair.first);
    pGroup->addButton(Pair.second);
  }
  QButtonGroup* pModes = new QButtonGroup(this);
  for (QRadioButton* p : {m_pRLAN, m_pRKovren, m_pRCustom}) {
    pModes->addButton(p);
  }

  // The tab order follows this list, not the layout, so a new input has to be entered here too. Qt
  // passes over hidden and disabled widgets when tabbing, so one chain serves all modes.
  QWidget* aChain[] = {m_pRUSB,       m_pCSN,          m_pEditSN,      m_pRIP,         m_pEditHost,
                       m_pBtnInfo,    m_pRLAN,         m_pRKovren,     m_pRCustom,     m_pEditLANPort,
                       m_pEditServer, m_pEditTunnelPort, m_pServerList, m_pRBySN,      m_pRByName,
                       m_pEditName,   m_pCPassword,    m_pEditPassword, m_pCEncrypt,   m_pBtnOK,
                       m_pBtnAbort};
  // Links neighbours: 21 entries give 20 pairs, and the i + 1 in the condition keeps the last
  // access inside the array.
  for (size_t i = 0; i + 1 < sizeof(aChain) / sizeof(aChain[0]); i++) {
    setTabOrder(aChain[i], aChain[i + 1]);
  }
}

void ConfigWindow::_Load(void) {
  const RSRV_SETTINGS& S = *m_pSettings;
  char                 ac[32];
  // Setting the buttons below can fire their slots, which would otherwise apply the rules to a
  // half-loaded dialog.
  m_InVisibility = true;  /* one run of the rules once everything is set */
  (S.ConnectionType == RSRV_CONN_IP ? m_pRIP : m_pRUSB)->setChecked(true);
  m_pCSN->setChecked(S.SelectBySN != 0);
  snprintf(ac, sizeof(ac), "%d", (int)S.SerialNumber);
  m_pEditSN->setText(ac);
  m_pEditHost->setText(QString::fromUtf8(S.acIPHost));
  m_pCPassword->setChecked(S.UsePassword != 0);
  m_pCEncrypt->setChecked(S.UseEncryption != 0);
  // Any mode other than the two tunnel values opens as LAN, so one of the three radios is checked
  // whatever the record holds.
  QRadioButton* pMode = S.TunnelMode == RSRV_TUNNEL_DEFAULT ? m_pRKovren
                        : S.TunnelMode == RSRV_TUNNEL_NAMED ? m_pRCustom
                                                            : m_pRLAN;
  pMode->setChecked(true);
  m_pEditServer->setText(QString::fromUtf8(S.acTunnelServer));
  snprintf(ac, sizeof(ac), "%d", (int)S.TunnelPort);
  m_pEditTunnelPort->setText(ac);
  snprintf(ac, sizeof(ac), "%d", (int)S.LANPort);
  m_pEditLANPort->setText(ac);
  (S.IdentifyByName ? m_pRByName : m_pRBySN)->setChecked(true);
  m_pEditName->setText(QString::fromUtf8(S.acTunnelName));
  // The password is not loaded from the record. With UsePassword set, the box comes up checked
  // beside an empty field.
  m_pEditPassword->clear();
  // The list starts at its first entry regardless of the server stored earlier.
  m_pServerList->setCurrentIndex(0);
  // Must be cleared before returning, or the constructor's call to _UpdateVisibility would return
  // at once.
  m_InVisibility = false;
}

// Works out the whole display from the buttons alone, so it can run at any time and repeatedly
// with the same result. Example: custom tunnel, by name, no password shows the custom block and
// the tunnel block with the name field, while server list, password and encryption stay hidden.
void ConfigWindow::_UpdateVisibility(void) {
  // Also stops a nested run, should a change made below trigger a slot.
  if (m_InVisibility) {
    return;
  }
  m_InVisibility = true;
  bool USB    = m_pRUSB->isChecked();
  bool Kovren = m_pRKovren->isChecked();
  bool Custom = m_pRCustom->isChecked();
  m_pCSN->setVisible(USB);
  m_pEditSN->setVisible(USB);
  m_pEditSN->setEnabled(m_pCSN->isChecked());
  m_pEditHost->setVisible(!USB);
  m_pBtnInfo->setVisible(!USB);
  m_pTunnelBlock->setVisible(Kovren || Custom);
  m_pLabelServer->setVisible(Kovren);
  m_pServerList->setVisible(Kovren);
  // This field and the password widgets are children of the tunnel block, so in LAN mode they stay
  // out of sight even when set visible here.
  m_pEditName->setVisible(m_pRByName->isChecked());
  m_pEditPassword->setVisible(m_pCPassword->isChecked());
  // Encryption is offered only together with a password. Hiding the box does not uncheck it, and
  // _OnBtnOK still reads its state.
  m_pCEncrypt->setVisible(m_pCPassword->isChecked());
  m_pLANBlock->setVisible(m_pRLAN->isChecked());
  m_pCustomBlock->setVisible(Custom);
  m_InVisibility = false;
}

// On is ignored because the rules look at the buttons themselves; a second call for the same
// switch changes nothing.
void ConfigWindow::_OnRBtnZelvoUSB(bool On) {
  (void)On;
  _UpdateVisibility();
}

void ConfigWindow::_OnRBtnZelvoIP(bool On) {
  (void)On;
  _UpdateVisibility();
}

// Checking the box enables the serial number field; unchecking greys it out but keeps its text.
void ConfigWindow::_OnCBoxZelvoSN(int State) {
  (void)State;
  _UpdateVisibility();
}

void ConfigWindow::_OnBtnZelvoIPInfo(void) {
  IPInfoDialog* p = new IPInfoDialog(this, 0);
  p->exec();
  // exec returns only after the dialog is closed. Without the delete, each click would leave one
  // more child on this window until it is destroyed.
  delete p;
}

void ConfigWindow::_OnRBtnLAN(void) {
  _UpdateVisibility();
}

void ConfigWindow::_OnRBtnKOVRENTunnel(void) {
  _UpdateVisibility();
}

void ConfigWindow::_OnRBtnCustTunnel(void) {
  _UpdateVisibility();
}

void ConfigWindow::_OnRBtnIDbySN(void) {
  _UpdateVisibility();
}

void ConfigWindow::_OnRBtnIDbyNickname(void) {
  _UpdateVisibility();
}

// Governs two widgets, the password field and the encryption box.
void ConfigWindow::_OnCBox_PW(int State) {
  (void)State;
  _UpdateVisibility();
}

// Translates the field number of a failed check into the edit to focus. Numbers without an edit
// give nullptr, which the caller has to test.
QLineEdit* ConfigWindow::_FieldOf(int Field) const {
  switch (Field) {
  case RSRVGUI_FIELD_IP_HOST:     return m_pEditHost;
  case RSRVGUI_FIELD_LAN_PORT:    return m_pEditLANPort;
  case RSRVGUI_FIELD_NAME:        return m_pEditName;
  case RSRVGUI_FIELD_SERVER_NAME: return m_pEditServer;
  case RSRVGUI_FIELD_TUNNEL_PORT: return m_pEditTunnelPort;
  case RSRVGUI_FIELD_PASSWORD:    return m_pEditPassword;
  default:                        return nullptr;
  }
}

void ConfigWindow::_OnBtnOK(void) {
  // These strings own the text that d points to. Calling c_str() on the temporary from _Utf8 would
  // leave dangling pointers, so they are locals that live as long as d.
  std::string SN = _Utf8(m_pEditSN), Host = _Utf8(m_pEditHost), LANPort = _Utf8(m_pEditLANPort);
  std::string Server = _Utf8(m_pEditServer), TunnelPort = _Utf8(m_pEditTunnelPort), Name = _Utf8(m_pEditName);
  std::string Password = _Utf8(m_pEditPassword);
  RSRVGUI_DIALOG d;
  d.UseUSB        = m_pRUSB->isChecked();
  d.UseSN         = m_pCSN->isChecked();
  d.sSerialNumber = SN.c_str();
  d.sIPHost       = Host.c_str();
  // The Kovren mode is the fallback when neither LAN nor custom is checked.
  d.TunnelMode    = m_pRLAN->isChecked() ? RSRV_TUNNEL_LAN : m_pRCustom->isChecked() ? RSRV_TUNNEL_NAMED : RSRV_TUNNEL_DEFAULT;
  d.ServerIndex   = m_pServerList->currentIndex();
  d.sLANPort      = LANPort.c_str();
  d.sServerName   = Server.c_str();
  d.sTunnelPort   = TunnelPort.c_str();
  d.ByName        = m_pRByName->isChecked();
  d.sName         = Name.c_str();
  d.UsePassword   = m_pCPassword->isChecked();
  d.sPassword     = Password.c_str();
  d.Encrypt       = m_pCEncrypt->isChecked();
  // Fields are passed on even when hidden, so the check gets the modes along with the texts.
  RSRVGUI_CHECK Check = RSRVGUI_CheckDialog(&d);
  if (Check.Field == RSRVGUI_FIELD_NONE) {
    RSRVGUI_StoreDialog(&d, m_pSettings);
  }
  // Runs on both outcomes, after the store has used the password and before accept or the message
  // box. d.sPassword points into this buffer, so d must not be used for the password from here on.
  // The edit keeps its text for another try.
  CRYPTO_Wipe(&Password[0], (uint32_t)Password.size());
  // The same condition a second time, because the wipe has to come between storing and closing.
  if (Check.Field == RSRVGUI_FIELD_NONE) {
    accept();
    return;
  }
  char acTitle[256];
  RSRVGUI_GetCheckTitle(acTitle, sizeof(acTitle));
  // The empty braces zero all members, so those not set below are 0 or null.
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle          = acTitle;
  Para.sText           = Check.sText;
  Para.sBtn0           = "OK";
  Para.Icon            = CUSTMSGBOX_ICON_INFORMATION;
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(this, &Para);  /* centred over the dialog; deletes itself */
  pBox->exec();
  // Reached only after a failed check: the dialog stays open, the record is unchanged, and the
  // cursor goes to the field at fault once the box is closed.
  QLineEdit* pField = _FieldOf(Check.Field);
  if (pField != nullptr) {
    pField->setFocus();
  }
}

// Nothing has to be undone, since edits live in the widgets until OK stores them.
void ConfigWindow::_OnBtnAbort(void) {
  reject();
}

// Compares the full text, so "&USB" finds the button and "USB" gives nullptr. The first match
// wins.
QRadioButton* ConfigWindow::GetRadio(const char* sText) const {
  for (QRadioButton* p : findChildren<QRadioButton*>()) {
    if (p->text() == sText) {
      return p;
    }
  }
  return nullptr;
}

// Searches check boxes only, again by full text: the password box needs its colon, "Password:".
QCheckBox* ConfigWindow::GetCheck(const char* sText) const {
  for (QCheckBox* p : findChildren<QCheckBox*>()) {
    if (p->text() == sText) {
      return p;
    }
  }
  return nullptr;
}
