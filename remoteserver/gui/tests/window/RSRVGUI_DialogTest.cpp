/*
 * The configuration dialog through its widgets: the initial state from the
 * settings, the visibility rules, the tab order, every check of OK with its
 * box and focus, and what OK stores for each server mode.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocumentFragment>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "ConfigWindow.h"
#include "DIALOG_CustMsgBox.h"
#include "GUITEST.h"
#include "RSRVGUI.h"

namespace {

// Fixture for one ConfigWindow over its own RSRV_SETTINGS. A test changes m_Settings first,
// because the dialog takes its initial state from them, then calls Open(), works the widgets and
// reads m_Settings again after the click on OK. The dialog holds a pointer to m_Settings, so it
// must not outlive the fixture.
class RsrvGuiDialog : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Gives the tests a known start, since RSRV_SETTINGS is not initialised where it is declared.
    // Tests that loop over cases call this again per case, as a case may leave its values behind.
    RSRV_SetDefaults(&m_Settings);
  }
  void TearDown() override {
    m_pDlg.reset();  /* before the bench deletes the windows that are left */
    GuiTest::TearDown();
  }
  /* The dialog over the settings, shown (not modal) so that its widgets' visibility counts. */
  ConfigWindow* Open() {
    // Replaces the dialog of an earlier call, so a pointer returned before is dangling from here
    // on. Settings changed after this line do not count as initial state.
    m_pDlg.reset(new ConfigWindow(nullptr, &m_Settings));
    m_pDlg->show();
    m_pDlg->activateWindow();
    // Showing and activating a window take effect through events, so these are processed before a
    // test looks at visibility or focus.
    guitest::settle();
    return m_pDlg.get();
  }
  /* The names of the widgets of interest that are visible. */
  std::set<std::string> Visible() const {
    ConfigWindow* d = m_pDlg.get();
    std::set<std::string> v;
    // Short names for the widgets, so that a failed comparison prints readable sets. A widget
    // missing from this table is not checked by the visibility test.
    const std::pair<const char*, QWidget*> aWidget[] = {
      {"sn", d->GetSerialEdit()},         {"host", d->GetHostEdit()},     {"info", d->GetInfoButton()},
      {"lan", d->GetLANBlock()},          {"custom", d->GetCustomBlock()}, {"tunnel", d->GetTunnelBlock()},
      {"list", d->GetServerList()},       {"name", d->GetNameEdit()},     {"password", d->GetPasswordEdit()},
      {"encrypt", d->GetCheck("Encrypt transferred data")},
    };
    for (const auto& w : aWidget) {
      // isVisible() takes the parents into account: a field inside a hidden block counts as hidden
      // even if nobody hid the field itself.
      if (w.second->isVisible()) {
        v.insert(w.first);
      }
    }
    return v;
  }

  RSRV_SETTINGS                 m_Settings;
  std::unique_ptr<ConfigWindow> m_pDlg;
};

// Text of a message box as the user reads it. The label holds HTML, so tags and entities are
// resolved before the comparison with plain text. Another kind of widget gives "", which fails the
// test's comparison instead of crashing it.
std::string BoxText(QWidget* p) {
  DIALOG_CustMsgBox* pBox = qobject_cast<DIALOG_CustMsgBox*>(p);
  return pBox != nullptr ? QTextDocumentFragment::fromHtml(pBox->GetTextLabel()->text()).toPlainText().toStdString()
                         : "";
}

}  // namespace

// Opens the dialog for three valid combinations and one out of range. In the last row tunnel mode
// 7 and connection type 3 match no radio button, and the dialog must fall back to LAN and USB.
TEST_F(RsrvGuiDialog, InitialStateFollowsTheSettings) {
  struct CASE {
    int32_t     TunnelMode;
    int32_t     ConnectionType;
    int32_t     ByName;
    const char* sServerRadio;
    const char* sProbeRadio;
    const char* sIdentRadio;
  } aCase[] = {
    {0, 1, 0, "Use &LAN", "&USB", "Register by &S/N"},
    {1, 2, 1, "Use &Kovren tunnel server", "&TCP/IP", "Register by &Name"},
    {2, 1, 1, "Use custom &tunnel server", "&USB", "Register by &Name"},
    {7, 3, 0, "Use &LAN", "&USB", "Register by &S/N"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.TunnelMode);
    RSRV_SetDefaults(&m_Settings);
    m_Settings.TunnelMode     = c.TunnelMode;
    m_Settings.ConnectionType = c.ConnectionType;
    m_Settings.IdentifyByName = c.ByName;
    m_Settings.SerialNumber   = 123456;
    m_Settings.SelectBySN     = 1;
    m_Settings.LANPort        = 2000;
    // A password must be present in the settings, or the check for an empty field below would
    // prove nothing.
    strcpy(m_Settings.acTunnelPassword, "kept-out");
    ConfigWindow* d = Open();
    EXPECT_TRUE(d->GetRadio(c.sServerRadio)->isChecked());
    EXPECT_TRUE(d->GetRadio(c.sProbeRadio)->isChecked());
    EXPECT_TRUE(d->GetRadio(c.sIdentRadio)->isChecked());
    EXPECT_EQ("123456", d->GetSerialEdit()->text().toStdString());
    EXPECT_EQ("2000", d->GetLANPortEdit()->text().toStdString());
    EXPECT_EQ("", d->GetPasswordEdit()->text().toStdString()) << "the password always starts empty";
    EXPECT_EQ(QLineEdit::NoEcho, d->GetPasswordEdit()->echoMode());
    // The defaults leave the stored tunnel server alone, which has to select the first entry of
    // the list.
    EXPECT_EQ(0, d->GetServerList()->currentIndex());
    EXPECT_EQ(RSRVGUI_NUM_TUNNEL_SERVERS, d->GetServerList()->count());
    EXPECT_EQ(QString(APP_GetAppTitle()), d->windowTitle());
    EXPECT_TRUE(d->GetOKButton()->isDefault());
  }
}

// Replays a row's clicks on a fresh dialog and compares the complete set of visible widgets, so
// one that wrongly stays counts as much as one that is missing. For example, "&TCP/IP" followed by
// "&USB" must lead back to the serial number and the LAN block.
TEST_F(RsrvGuiDialog, VisibilityFollowsTheClicks) {
  struct CASE {
    std::vector<const char*> Clicks;  /* radio or check box texts, in order */
    std::set<std::string>    Visible;
  } aCase[] = {
    {{}, {"sn", "lan"}},
    {{"&TCP/IP"}, {"host", "info", "lan"}},
    {{"&TCP/IP", "&USB"}, {"sn", "lan"}},
    {{"Use &Kovren tunnel server"}, {"sn", "tunnel", "list"}},
    {{"Use custom &tunnel server"}, {"sn", "tunnel", "custom"}},
    {{"Use custom &tunnel server", "Register by &Name"}, {"sn", "tunnel", "custom", "name"}},
    {{"Use &Kovren tunnel server", "Password:"}, {"sn", "tunnel", "list", "password", "encrypt"}},
    {{"Use &Kovren tunnel server", "Password:", "Password:"}, {"sn", "tunnel", "list"}},
    {{"Use &Kovren tunnel server", "Use &LAN"}, {"sn", "lan"}},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Clicks.empty() ? "none" : c.Clicks.back());
    RSRV_SetDefaults(&m_Settings);
    ConfigWindow* d = Open();
    EXPECT_FALSE(d->GetSerialEdit()->isEnabled()) << "enabled with \"Serial No.\" only";
    for (const char* s : c.Clicks) {
      // The text is looked up among the radio buttons first and then among the check boxes, as
      // with "Password:". The cast is needed because the two pointer types have no common type for
      // the conditional operator.
      QAbstractButton* p = d->GetRadio(s) != nullptr ? static_cast<QAbstractButton*>(d->GetRadio(s)) : d->GetCheck(s);
      ASSERT_NE(nullptr, p) << s;
      p->click();
    }
    guitest::settle();
    EXPECT_EQ(c.Visible, Visible());
  }
  // The other half of the check on the serial number field: disabled with the defaults, enabled by
  // one click on its check box.
  ConfigWindow* d = Open();
  d->GetCheck("&Serial No.")->click();
  EXPECT_TRUE(d->GetSerialEdit()->isEnabled());
}

// Compares the order of 14 widgets in the focus chain. Others that lie between them are skipped,
// so new widgets do not break the test as long as the order of these stays.
TEST_F(RsrvGuiDialog, TabOrderRunsThroughTheServerGroup) {
  // Custom mode hides the server list, but the focus chain contains hidden widgets as well, so its
  // place is checked all the same.
  m_Settings.TunnelMode = RSRV_TUNNEL_NAMED;
  ConfigWindow* d = Open();
  std::vector<QWidget*> Expected = {
    d->GetRadio("Use &LAN"), d->GetRadio("Use &Kovren tunnel server"), d->GetRadio("Use custom &tunnel server"),
    d->GetServerNameEdit(), d->GetTunnelPortEdit(), d->GetServerList(), d->GetRadio("Register by &S/N"),
    d->GetRadio("Register by &Name"), d->GetNameEdit(), d->GetCheck("Password:"), d->GetPasswordEdit(),
    d->GetCheck("Encrypt transferred data"), d->GetOKButton(), d->GetAbortButton(),
  };
  std::vector<QWidget*> Seen;
  QWidget*              p = Expected[0];
  // The focus chain is a ring. The walk starts at the first expected widget and ends when all are
  // found; the bound of 200 ends it when one is not in the chain. Seen then holds, say, 13 of 14
  // entries and the comparison fails.
  for (int i = 0; i < 200 && Seen.size() < Expected.size(); i++, p = p->nextInFocusChain()) {
    // Takes a widget at its first appearance, since the walk may go round the ring more than once.
    if (std::find(Expected.begin(), Expected.end(), p) != Expected.end() &&
        std::find(Seen.begin(), Seen.end(), p) == Seen.end()) {
      Seen.push_back(p);
    }
  }
  EXPECT_EQ(Expected, Seen);
}

// Spoils one input per case, presses OK and expects one message box. Each case begins with the
// defaults, so no other field can cause the refusal.
TEST_F(RsrvGuiDialog, EveryFailedCheckShowsItsBoxFocusesTheFieldAndKeepsTheDialog) {
  // Each string is one character over its limit: 225 for the name's 224, 256 for the 255 of server
  // and password, 128 for the host's 127.
  const std::string s225(225, 'n'), s256(256, 's'), s128(128, 'h');
  struct CASE {
    const char*                                      sWhat;
    std::function<void(ConfigWindow*)>               Set;
    const char*                                      sText;
    std::function<QLineEdit*(ConfigWindow*)>         Field;
  } aCase[] = {
    {"LAN port 0", [](ConfigWindow* d) { d->GetLANPortEdit()->setText("0"); },
     "Listening port for Remote server is invalid.", [](ConfigWindow* d) { return d->GetLANPortEdit(); }},
    {"LAN port 70000", [](ConfigWindow* d) { d->GetLANPortEdit()->setText("70000"); },
     "Listening port for Remote server is invalid.", [](ConfigWindow* d) { return d->GetLANPortEdit(); }},
    {"name with quote",
     [](ConfigWindow* d) {
       // The name field is visible only in a tunnel mode with "Register by Name", so both clicks
       // come before the text, here and in the other name cases.
       d->GetRadio("Use &Kovren tunnel server")->click();
       d->GetRadio("Register by &Name")->click();
       d->GetNameEdit()->setText("la\"b");
     },
     "Zelvo name contains invalid characters. (Allowed: ASCII, except for \")",
     [](ConfigWindow* d) { return d->GetNameEdit(); }},
    {"name with umlaut",
     [](ConfigWindow* d) {
       d->GetRadio("Use &Kovren tunnel server")->click();
       d->GetRadio("Register by &Name")->click();
       // The bytes c3 a4 are one character outside ASCII. The literal is split because "b" is a
       // hex digit and would otherwise be read as part of the escape.
       d->GetNameEdit()->setText(QString::fromUtf8("l\xc3\xa4" "b"));
     },
     "Zelvo name contains invalid characters. (Allowed: ASCII, except for \")",
     [](ConfigWindow* d) { return d->GetNameEdit(); }},
    {"name 225",
     [&](ConfigWindow* d) {
       d->GetRadio("Use &Kovren tunnel server")->click();
       d->GetRadio("Register by &Name")->click();
       d->GetNameEdit()->setText(QString::fromStdString(s225));
     },
     "Zelvo name is too long (max. 224 characters)", [](ConfigWindow* d) { return d->GetNameEdit(); }},
    {"server empty",
     [](ConfigWindow* d) {
       // The field is emptied explicitly, so the case does not depend on what the defaults put
       // there.
       d->GetRadio("Use custom &tunnel server")->click();
       d->GetServerNameEdit()->setText("");
     },
     "Tunnel server name is invalid.", [](ConfigWindow* d) { return d->GetServerNameEdit(); }},
    {"server 256",
     [&](ConfigWindow* d) {
       d->GetRadio("Use custom &tunnel server")->click();
       d->GetServerNameEdit()->setText(QString::fromStdString(s256));
     },
     "Tunnel server name is too long (max. 255 characters)", [](ConfigWindow* d) { return d->GetServerNameEdit(); }},
    {"tunnel port empty",
     [](ConfigWindow* d) {
       d->GetRadio("Use custom &tunnel server")->click();
       d->GetTunnelPortEdit()->setText("");
     },
     "Tunnel server port ist invalid.", [](ConfigWindow* d) { return d->GetTunnelPortEdit(); }},
    {"tunnel port 0",
     [](ConfigWindow* d) {
       d->GetRadio("Use custom &tunnel server")->click();
       d->GetTunnelPortEdit()->setText("0");
     },
     "Tunnel server port ist invalid.", [](ConfigWindow* d) { return d->GetTunnelPortEdit(); }},
    {"tunnel port 70000",
     [](ConfigWindow* d) {
       d->GetRadio("Use custom &tunnel server")->click();
       d->GetTunnelPortEdit()->setText("70000");
     },
     "Tunnel server port ist invalid.", [](ConfigWindow* d) { return d->GetTunnelPortEdit(); }},
    {"password empty",
     [](ConfigWindow* d) {
       d->GetRadio("Use &Kovren tunnel server")->click();
       // Checking the box is enough here: the password field starts empty whatever the settings
       // hold.
       d->GetCheck("Password:")->click();
     },
     "Password cannot be empty.", [](ConfigWindow* d) { return d->GetPasswordEdit(); }},
    {"password with quote",
     [](ConfigWindow* d) {
       d->GetRadio("Use &Kovren tunnel server")->click();
       d->GetCheck("Password:")->click();
       d->GetPasswordEdit()->setText("p\"w");
     },
     "Password contains invalid characters. (Allowed: ASCII, except for \")",
     [](ConfigWindow* d) { return d->GetPasswordEdit(); }},
    {"password 256",
     [&](ConfigWindow* d) {
       d->GetRadio("Use &Kovren tunnel server")->click();
       d->GetCheck("Password:")->click();
       d->GetPasswordEdit()->setText(QString::fromStdString(s256));
     },
     "Password is too long (max. 255 characters)", [](ConfigWindow* d) { return d->GetPasswordEdit(); }},
    {"host 128",
     [&](ConfigWindow* d) {
       // The host field belongs to the TCP/IP connection; with USB the dialog shows the serial
       // number in its place.
       d->GetRadio("&TCP/IP")->click();
       d->GetHostEdit()->setText(QString::fromStdString(s128));
     },
     "Host name is too long (max. 127 characters)", [](ConfigWindow* d) { return d->GetHostEdit(); }},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    RSRV_SetDefaults(&m_Settings);
    // Copy for the comparison at the end of the case, taken before the dialog gets access to the
    // settings.
    RSRV_SETTINGS Before = m_Settings;
    ConfigWindow* d      = Open();
    c.Set(d);
    std::string Title, Text;
    // Must exist before the click on OK: the box is modal, and the click does not return until
    // someone has answered it. The handler reads title and text first, as the box is gone after
    // its button was clicked.
    guitest::ModalAnswerer Answer([&](QWidget* p) {
      Title = p->windowTitle().toStdString();
      Text  = BoxText(p);
      guitest::clickButtonByText(p, "OK");
    }, guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    d->GetOKButton()->click();
    EXPECT_TRUE(Answer.answered());
    EXPECT_EQ("Zelvo Remote Server - Tunnel settings", Title);
    EXPECT_EQ(c.sText, Text);
    guitest::settle();
    EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
    EXPECT_NE(QDialog::Accepted, d->result());
    // focusWidget() of the dialog names the child that has or would get the focus, so the check
    // holds even if the window system has not made the dialog active.
    EXPECT_EQ(c.Field(d), d->focusWidget());
    // Compares the whole structure, not just the faulty field: the server mode that the case
    // switched in the dialog must not have reached the settings either.
    EXPECT_EQ(0, memcmp(&Before, &m_Settings, sizeof(Before))) << "nothing stored";
  }
}

// Encryption depends on a password. The settings start with both on, and switching off the
// password alone must store 0 for both.
TEST_F(RsrvGuiDialog, UncheckedPasswordHidesEncryptionAndStoresNone) {
  m_Settings.TunnelMode    = RSRV_TUNNEL_DEFAULT;
  m_Settings.UsePassword   = 1;
  m_Settings.UseEncryption = 1;
  ConfigWindow* d = Open();
  EXPECT_TRUE(d->GetCheck("Encrypt transferred data")->isVisible());
  EXPECT_TRUE(d->GetCheck("Encrypt transferred data")->isChecked());
  // The settings made this box start checked, so one click clears it.
  d->GetCheck("Password:")->click();
  EXPECT_FALSE(d->GetCheck("Encrypt transferred data")->isVisible());
  d->GetOKButton()->click();
  EXPECT_EQ(QDialog::Accepted, d->result());
  EXPECT_EQ(0, m_Settings.UseEncryption);
  EXPECT_EQ(0, m_Settings.UsePassword);
}

// Fills in the same values for each server mode and checks what depends on the mode. LAN drops the
// encryption although its box was clicked, and the list's choice is stored as a name only in
// default tunnel mode, where index 2 gives RSRVGUI_GetTunnelServerName(2). The remaining values
// are stored in all three modes, even from fields the mode hides.
TEST_F(RsrvGuiDialog, OKStoresEachServerMode) {
  struct CASE {
    const char* sRadio;
    int         ListIndex;
    int         Mode;
    const char* sDefaultServer;
    int         Encryption;
  } aCase[] = {
    {"Use &LAN", 1, RSRV_TUNNEL_LAN, "", 0},
    {"Use &Kovren tunnel server", 2, RSRV_TUNNEL_DEFAULT, RSRVGUI_GetTunnelServerName(2), 1},
    {"Use custom &tunnel server", 1, RSRV_TUNNEL_NAMED, "", 1},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sRadio);
    RSRV_SetDefaults(&m_Settings);
    ConfigWindow* d = Open();
    d->GetRadio(c.sRadio)->click();
    d->GetServerList()->setCurrentIndex(c.ListIndex);
    d->GetLANPortEdit()->setText("2001");
    d->GetServerNameEdit()->setText("relay.example.test");
    d->GetTunnelPortEdit()->setText("4001");
    d->GetRadio("Register by &Name")->click();
    d->GetNameEdit()->setText("lab");
    d->GetCheck("Password:")->click();
    d->GetPasswordEdit()->setText("pw");
    // The defaults have encryption off, so this click switches it on; the 0 expected for LAN
    // therefore comes from OK, not from an unchecked box.
    d->GetCheck("Encrypt transferred data")->click();
    d->GetCheck("&Serial No.")->click();
    d->GetSerialEdit()->setText("4711");
    d->GetOKButton()->click();
    // Ends the test on a refusal, as the settings would still be the defaults and the checks below
    // would only add noise.
    ASSERT_EQ(QDialog::Accepted, d->result());
    EXPECT_EQ(c.Mode, m_Settings.TunnelMode);
    EXPECT_STREQ(c.sDefaultServer, m_Settings.acDefaultTunnelServer);
    EXPECT_EQ(c.Encryption, m_Settings.UseEncryption);
    EXPECT_EQ(2001, m_Settings.LANPort);
    EXPECT_EQ(4001, m_Settings.TunnelPort);
    EXPECT_STREQ("relay.example.test", m_Settings.acTunnelServer);
    EXPECT_STREQ("lab", m_Settings.acTunnelName);
    EXPECT_STREQ("pw", m_Settings.acTunnelPassword);
    EXPECT_EQ(1, m_Settings.IdentifyByName);
    EXPECT_EQ(1, m_Settings.SelectBySN);
    EXPECT_EQ(4711u, m_Settings.SerialNumber);
  }
}

TEST_F(RsrvGuiDialog, InfoOpensTheIPInfoDialogAndAbortRejects) {
  ConfigWindow* d = Open();
  d->GetRadio("&TCP/IP")->click();
  // Closes the info dialog from within its own event loop, so it has to be in place before the
  // click that opens it. Rejecting the inner dialog must leave the configuration dialog open.
  guitest::ModalAnswerer Answer([](QWidget* p) { qobject_cast<QDialog*>(p)->reject(); },
                                guitest::ModalAnswerer::ByClass("IPInfoDialog"));
  d->GetInfoButton()->click();
  EXPECT_TRUE(Answer.answered());
  EXPECT_TRUE(d->isVisible());
  d->GetAbortButton()->click();
  EXPECT_EQ(QDialog::Rejected, d->result());
}
