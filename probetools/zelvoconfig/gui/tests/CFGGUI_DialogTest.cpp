/*
 * The configuration dialog on records as job 2 leaves them: which groups
 * and controls each capability set shows, the notes, the VCOM port table
 * from the simulated library, the input checks of OK in their order, and
 * the busy dialog that only the program closes.
 */
#include <string.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QTest>

#include "CFGGUI_Bench.h"
#include "ConfigProgDialog.h"
#include "EmuConfigDialog.h"
#include "PCFG.h"

namespace {

// Checks the configuration dialog by building it on hand-made EMU_INFO records and reading its
// widgets back. Both table tests follow one path: Plain() gives a record with no capabilities, the
// row's Setup changes it, EmuConfigDialog is built on a pointer to it, and the row then looks at
// the widgets or at what CheckInput() returned and left in the record. SetUp() starts the
// simulated library first, because the VCOM port names come from there by serial number and not
// from the record. The remaining tests take OK through its message box and the busy dialog through
// its ways of closing.
class CfgDialog : public CfgGuiTest {
protected:
  void SetUp() override {
    CfgGuiTest::SetUp();
    // The two probes differ in their ports, so a case picks its VCOM outcome through SerialNo
    // alone: 123456, the default of Plain(), has two ports and 200002 has none. The second port is
    // given in parentheses, while the table is expected to show a bare COM7.
    Sim.Config["probes"] = nlohmann::json::array({CfgUsbProbe(123456, {{"vcom_ports", {"/dev/ttyACM0", "(COM7)"}}}),
                                                   CfgUsbProbe(200002)});
    Sim.Start();
  }
  /* A record as job 2 completes it for a plain probe without capabilities. */
  static EMU_INFO Plain(uint32_t SN = 123456) {
    EMU_INFO r;
    // Zeroing turns the capability flags off and ends the strings, so a case sets just the fields
    // it is about and the dialog reads no leftover stack content.
    memset(&r, 0, sizeof(r));
    r.SerialNo = SN;
    r.Connection = EMU_CONN_USB;
    // Zero would stand for a manual address and make CheckInput() test the address fields, as the
    // last input case shows. With -1 the WiFi, nickname and VTref cases can pass without an
    // address being typed.
    r.DHCP = -1;
    strcpy(r.acDisplayName, "Zelvo SIM V11.00");
    strcpy(r.acNickname, "Bench");
    return r;
  }
  // isVisibleTo() answers for the widget as if the dialog itself were shown. A hidden group in
  // between still counts as hidden, but the state of the dialog's own window has no influence.
  static bool Shown(QWidget* pDlg, QWidget* p) { return p->isVisibleTo(pDlg); }
};

// Setup edits the record before the dialog is built on it. Check gets the finished dialog and may
// click in it, since no later case uses the same dialog or record.
struct VIS_CASE {
  const char* sName;
  std::function<void(EMU_INFO*)> Setup;
  std::function<void(EmuConfigDialog*)> Check;
};

TEST_F(CfgDialog, GroupsAndControlsFollowTheCapabilities) {
  // The VTref and USB driver cases expect this same text after a change. Their lambdas capture it
  // by reference, which holds because the table is run before this function returns.
  const char* sPower = "Note: The new configuration applies after power cycling the probe/ programmer.";
  std::vector<VIS_CASE> aCase = {
      {"plain probe", [](EMU_INFO*) {},
       [&](EmuConfigDialog* d) {
         EXPECT_TRUE(Shown(d, d->NicknameEdit()));
         EXPECT_EQ(d->NicknameEdit()->text(), "Bench");
         // An unsupported SWO speed is explained inside its disabled field, whereas the boxes for
         // boot mode and eco mode are expected to disappear.
         EXPECT_EQ(d->SWOEdit()->text(), "Not supported");
         EXPECT_EQ(d->SWOEdit()->toolTip(), "Setting is not supported by probe/ programmer");
         EXPECT_FALSE(d->SWOEdit()->isEnabled());
         EXPECT_FALSE(Shown(d, d->BootModeBox()));
         EXPECT_FALSE(Shown(d, d->EcoModeBox()));
         EXPECT_TRUE(d->VTrefAuto()->isChecked());
         EXPECT_FALSE(d->VTrefAuto()->isEnabled());
         EXPECT_FALSE(Shown(d, d->VTrefFixed()));
         EXPECT_EQ(d->VTrefNote()->text(), "The connected probe/ programmer does not support setting a fixed VTref.");
         EXPECT_TRUE(Shown(d, d->VTrefNote()));
         EXPECT_FALSE(Shown(d, d->Group("Secure partition")));
         EXPECT_FALSE(Shown(d, d->Group("IP configuration")));
         EXPECT_FALSE(Shown(d, d->Group("WiFi configuration")));
         EXPECT_TRUE(Shown(d, d->Group("Virtual COM-Port")));
         // VCOM and USB driver keep their groups on a probe that supports neither: the buttons
         // show a state but are locked, and the note gives the reason.
         EXPECT_TRUE(d->VCOMDisable()->isChecked());
         EXPECT_FALSE(d->VCOMEnable()->isEnabled());
         EXPECT_EQ(d->VCOMNote()->text(), "The connected probe does not support VCOM functionality.");
         EXPECT_TRUE(Shown(d, d->Group("USB Driver (Windows)")));
         EXPECT_FALSE(d->USBDrvWinUSB()->isEnabled());
         // Just the first sentence and the start of the link are compared, so the rest of the note
         // may change without breaking the test.
         EXPECT_TRUE(d->USBDrvNote()->text().startsWith(
             "The connected probe/ programmer does not support switching USB drivers."));
         EXPECT_TRUE(d->USBDrvNote()->text().contains("<a href=\"https://"));
       }},
      {"CMSIS-DAP: no nickname", [](EMU_INFO* r) { strcpy(r->acProduct, "Zelvo CMSIS-DAP"); },
       [](EmuConfigDialog* d) { EXPECT_FALSE(Shown(d, d->NicknameEdit())); }},
      {"SWO speed", [](EMU_INFO* r) { r->HasSWOSpeed = 1; r->MaxSWOSpeed = 50000; },
       [](EmuConfigDialog* d) {
         EXPECT_EQ(d->SWOEdit()->text(), "50000");
         EXPECT_TRUE(d->SWOEdit()->isEnabled());
         EXPECT_EQ(d->SWOEdit()->toolTip(), "");
       }},
      {"boot modes v1 and v2", [](EMU_INFO* r) { r->BootModes = 3; r->BootMode = EMU_BOOT_MODE_CMSIS_DAP2; },
       [](EmuConfigDialog* d) {
         // A failed ASSERT leaves this lambda only. The loop below still deletes the dialog and
         // goes on with the next case.
         ASSERT_TRUE(Shown(d, d->BootModeBox()));
         QComboBox* p = d->BootModeBox();
         // BootModes is a bit mask: 3 is 1 | 2, where 1 adds CMSIS-DAPv1 and 2 adds CMSIS-DAPv2.
         // The entry "Zelvo" needs no bit, which makes three entries.
         ASSERT_EQ(p->count(), 3);
         EXPECT_EQ(p->itemText(0), "Zelvo");
         EXPECT_EQ(p->itemText(1), "CMSIS-DAPv1");
         EXPECT_EQ(p->itemText(2), "CMSIS-DAPv2");
         EXPECT_EQ(p->currentText(), "CMSIS-DAPv2");
       }},
      {"boot mode v2 only", [](EMU_INFO* r) { r->BootModes = 2; },
       [](EmuConfigDialog* d) {
         ASSERT_EQ(d->BootModeBox()->count(), 2);
         // With mask 2 the v2 entry moves up to index 1, where v1 stands when both are offered.
         // The position in the box therefore doesn't identify the mode, and code that stores the
         // choice can't use the bare index.
         EXPECT_EQ(d->BootModeBox()->itemText(1), "CMSIS-DAPv2");
         EXPECT_EQ(d->BootModeBox()->currentText(), "Zelvo");
       }},
      {"eco mode", [](EMU_INFO* r) { r->HasEcoMode = 1; r->EcoMode = 2; },
       [](EmuConfigDialog* d) {
         ASSERT_TRUE(Shown(d, d->EcoModeBox()));
         EXPECT_EQ(d->EcoModeBox()->currentText(), "Eco Plus");
       }},
      {"fixed VTref set", [](EMU_INFO* r) { r->HasFixedVTref = 1; r->FixedVTref = r->FixedVTrefRead = 3300; },
       [](EmuConfigDialog* d) {
         EXPECT_TRUE(d->VTrefFixed()->isChecked());
         EXPECT_TRUE(Shown(d, d->VTrefSpin()));
         EXPECT_EQ(d->VTrefSpin()->value(), 3300);
         // FixedVTref equals FixedVTrefRead, so there is nothing to apply and no note. The next
         // case starts with both at 0 and gets the power cycling note once Fixed is clicked.
         EXPECT_FALSE(Shown(d, d->VTrefNote()));
       }},
      {"fixed VTref chosen on an automatic probe", [](EMU_INFO* r) { r->HasFixedVTref = 1; },
       [&](EmuConfigDialog* d) {
         EXPECT_TRUE(d->VTrefAuto()->isChecked());
         EXPECT_TRUE(d->VTrefAuto()->isEnabled());
         EXPECT_FALSE(Shown(d, d->VTrefSpin()));
         d->VTrefFixed()->click();
         EXPECT_TRUE(Shown(d, d->VTrefSpin()));
         // The record holds 0, which is outside the accepted range, so the field is expected to
         // start at 1200, the lowest value CheckInput() takes.
         EXPECT_EQ(d->VTrefSpin()->value(), 1200);
         EXPECT_TRUE(Shown(d, d->VTrefNote()));
         EXPECT_EQ(d->VTrefNote()->text(), sPower);
       }},
      {"secure partition readable", [](EMU_INFO* r) { r->SecureSupported = 1; r->SecureReadable = 1; r->SecureOn = 1; },
       [](EmuConfigDialog* d) {
         ASSERT_TRUE(Shown(d, d->Group("Secure partition")));
         EXPECT_TRUE(d->SecureEnable()->isEnabled());
         EXPECT_TRUE(d->SecureEnable()->isChecked());
         EXPECT_FALSE(Shown(d, d->SecureLabel()));
       }},
      {"secure partition not readable", [](EMU_INFO* r) { r->SecureSupported = 1; },
       [](EmuConfigDialog* d) {
         ASSERT_TRUE(Shown(d, d->Group("Secure partition")));
         // Without SecureReadable the present state is unknown, so both buttons are locked and the
         // label appears in explanation.
         EXPECT_FALSE(d->SecureEnable()->isEnabled());
         EXPECT_FALSE(d->SecureDisable()->isEnabled());
         EXPECT_TRUE(Shown(d, d->SecureLabel()));
       }},
      {"programmer VCOM", [](EMU_INFO* r) { r->IsProgrammer = 1; },
       [](EmuConfigDialog* d) {
         EXPECT_TRUE(d->VCOMEnable()->isChecked());
         EXPECT_FALSE(d->VCOMEnable()->isEnabled());
         EXPECT_FALSE(d->VCOMDisable()->isEnabled());
         EXPECT_EQ(d->VCOMNote()->text(), "The connected programmer always has the VCOM port enabled for terminal access.");
       }},
      {"VCOM with ports", [](EMU_INFO* r) { r->HasVCOM = 1; r->VCOMOn = r->VCOMOnRead = 1; },
       [](EmuConfigDialog* d) {
         EXPECT_TRUE(d->VCOMEnable()->isChecked());
         ASSERT_TRUE(Shown(d, d->VCOMTable()));
         QTableWidget* t = d->VCOMTable();
         // The row index gives the VCOM number and the simulated library gives the port name, in
         // the order in which SetUp() lists them.
         ASSERT_EQ(t->rowCount(), 2);
         EXPECT_EQ(t->item(0, 0)->text(), "VCOM0");
         EXPECT_EQ(t->item(0, 1)->text(), "/dev/ttyACM0");
         EXPECT_EQ(t->item(1, 0)->text(), "VCOM1");
         EXPECT_EQ(t->item(1, 1)->text(), "COM7");
         EXPECT_FALSE(Shown(d, d->VCOMNote()));
         d->VCOMDisable()->click();  /* a change: the note, no table */
         EXPECT_FALSE(Shown(d, d->VCOMTable()));
         EXPECT_EQ(d->VCOMNote()->text(), "Note: The new configuration applies after power cycling the probe/ programmer.");
       }},
      {"VCOM without ports", [](EMU_INFO* r) { r->SerialNo = 200002; r->HasVCOM = 1; r->VCOMOn = r->VCOMOnRead = 1; },
       [](EmuConfigDialog* d) {
         EXPECT_FALSE(Shown(d, d->VCOMTable()));
         EXPECT_EQ(d->VCOMNote()->text(), "VCOM information not available.");
       }},
      {"network probe, manual address, two servers",
       [](EMU_INFO* r) {
         r->IsNetworkCapable = 1;
         r->DHCP = 0;
         r->IPAddr = 192 | 168u << 8 | 1u << 16 | 7u << 24;
         r->HasFTP = 1;
         r->FTPOn = 1;
         r->HasTelnet = 1;
       },
       [](EmuConfigDialog* d) {
         ASSERT_TRUE(Shown(d, d->Group("IP configuration")));
         EXPECT_TRUE(d->ManualButton()->isChecked());
         EXPECT_TRUE(Shown(d, d->AddressPanel()));
         EXPECT_EQ(d->IPEdit()->text(), "192.168.1.7");
         EXPECT_TRUE(Shown(d, d->FTPBox()));
         EXPECT_TRUE(d->FTPBox()->isChecked());
         // Setup announces FTP and Telnet but no web server. A server that the probe lacks has no
         // box, while one that is merely off has an unchecked box.
         EXPECT_FALSE(Shown(d, d->WebBox()));
         EXPECT_TRUE(Shown(d, d->TelnetBox()));
         EXPECT_FALSE(d->TelnetBox()->isChecked());
         d->DHCPButton()->click();
         EXPECT_FALSE(Shown(d, d->AddressPanel()));
       }},
      {"WiFi", [](EMU_INFO* r) { r->HasWiFi = 1; strcpy(r->acWiFiSSID, "Lab"); strcpy(r->acWiFiPass, "pw"); },
       [](EmuConfigDialog* d) {
         ASSERT_TRUE(Shown(d, d->Group("WiFi configuration")));
         EXPECT_EQ(d->SSIDEdit()->text(), "Lab");
         EXPECT_EQ(d->PasswordEdit()->echoMode(), QLineEdit::Password);
       }},
      {"USB driver switchable", [](EMU_INFO* r) { r->USBDrvSwitchable = 1; r->WinUSB = r->WinUSBRead = 1; },
       [&](EmuConfigDialog* d) {
         EXPECT_TRUE(d->USBDrvWinUSB()->isChecked());
         EXPECT_TRUE(d->USBDrvMaker()->isEnabled());
         EXPECT_FALSE(Shown(d, d->USBDrvNote()));
         d->USBDrvMaker()->click();
         EXPECT_TRUE(Shown(d, d->USBDrvNote()));
         EXPECT_EQ(d->USBDrvNote()->text(), sPower);
       }},
  };
  // A new record and dialog per case keep clicks from leaking into the next one. The dialog has no
  // parent and points to r, so it is deleted by hand before r goes out of scope.
  for (const VIS_CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    EMU_INFO r = Plain();
    c.Setup(&r);
    EmuConfigDialog* p = new EmuConfigDialog(nullptr, &r);
    guitest::settle();
    c.Check(p);
    delete p;
  }
}

// Setup and Stored may be empty and are tested before use. Stored looks at the record after
// CheckInput(), also for refused input, because fields that passed before the error have been
// written by then.
struct INPUT_CASE {
  const char* sName;
  std::function<void(EMU_INFO*)> Setup;
  std::function<void(EmuConfigDialog*)> Type;
  const char* sError;  /* null: accepted */
  std::function<void(const EMU_INFO&)> Stored;
};

std::string Repeat(char c, int n) { return std::string((size_t)n, c); }

TEST_F(CfgDialog, InputChecksRefuseWhatTheProbeWouldMisread) {
  auto WiFi = [](EMU_INFO* r) { r->HasWiFi = 1; };
  auto Manual = [](EMU_INFO* r) {
    r->IsNetworkCapable = 1;
    r->DHCP = 0;
  };
  // The returned lambda copies the three pointers. Capturing by reference would leave it with
  // dangling parameters once Addr has returned; the texts themselves are literals and stay valid.
  auto Addr = [](const char* sIP, const char* sMask, const char* sGw) {
    return [=](EmuConfigDialog* d) {
      d->IPEdit()->setText(sIP);
      d->MaskEdit()->setText(sMask);
      d->GatewayEdit()->setText(sGw);
    };
  };
  const char* sMaskError = "Subnet mask is invalid. The subnet mask is expected in decimal notation (e.g. 255.255.255.0).";
  // SSID and password are refused from 32 characters on, because 31 and the terminating zero fill
  // the field. A nickname that is too long isn't refused but cut, so 40 characters are stored as
  // 31. Whether the address is tested depends on DHCP being 0, not on IsNetworkCapable.
  std::vector<INPUT_CASE> aCase = {
      {"SSID of 31", WiFi, [](EmuConfigDialog* d) { d->SSIDEdit()->setText(QString::fromStdString(Repeat('s', 31))); },
       nullptr, [](const EMU_INFO& r) { EXPECT_EQ(std::string(r.acWiFiSSID, 31), Repeat('s', 31)); EXPECT_EQ(r.acWiFiSSID[31], 0); }},
      {"SSID of 32", WiFi, [](EmuConfigDialog* d) { d->SSIDEdit()->setText(QString::fromStdString(Repeat('s', 32))); },
       "WiFi SSID is too long. (31 characters max.)", nullptr},
      {"SSID not ASCII", WiFi, [](EmuConfigDialog* d) { d->SSIDEdit()->setText(QString::fromUtf8("Caf\xc3\xa9")); },
       "WiFi SSID is invalid. (Only ASCII characters allowed)", nullptr},
      {"password of 32", WiFi, [](EmuConfigDialog* d) { d->PasswordEdit()->setText(QString::fromStdString(Repeat('p', 32))); },
       "WiFi PW is too long. (31 characters max.)", nullptr},
      {"password not ASCII", WiFi, [](EmuConfigDialog* d) { d->PasswordEdit()->setText(QString::fromUtf8("\xc3\xbc")); },
       "WiFi PW is invalid. (Only ASCII characters allowed)", nullptr},
      {"nickname with a quote", nullptr, [](EmuConfigDialog* d) { d->NicknameEdit()->setText("a\"b"); },
       "Nickname contains invalid characters. (Allowed: ASCII, except for \")", nullptr},
      {"nickname of 40", nullptr, [](EmuConfigDialog* d) { d->NicknameEdit()->setText(QString::fromStdString(Repeat('n', 40))); },
       nullptr, [](const EMU_INFO& r) { EXPECT_EQ(std::string(r.acNickname), Repeat('n', 31)); }},
      {"negative SWO speed", [](EMU_INFO* r) { r->HasSWOSpeed = 1; }, [](EmuConfigDialog* d) { d->SWOEdit()->setText("-5"); },
       "Max. SWO speed is invalid.", nullptr},
      {"VTref 1199", [](EMU_INFO* r) { r->HasFixedVTref = 1; r->FixedVTref = 1800; },
       [](EmuConfigDialog* d) { d->VTrefSpin()->setValue(1199); },
       "Fixed VTref is invalid. Fixed VTref must be between 1200mV and 3300mV.", nullptr},
      {"VTref 3301", [](EMU_INFO* r) { r->HasFixedVTref = 1; r->FixedVTref = 1800; },
       [](EmuConfigDialog* d) { d->VTrefSpin()->setValue(3301); },
       "Fixed VTref is invalid. Fixed VTref must be between 1200mV and 3300mV.", nullptr},
      {"VTref 3300", [](EMU_INFO* r) { r->HasFixedVTref = 1; r->FixedVTref = 1800; },
       [](EmuConfigDialog* d) { d->VTrefSpin()->setValue(3300); }, nullptr,
       [](const EMU_INFO& r) { EXPECT_EQ(r.FixedVTref, 3300); }},
      {"DHCP: empty address not checked", [](EMU_INFO* r) { r->IsNetworkCapable = 1; r->DHCP = 1; },
       Addr("", "", ""), nullptr, nullptr},
      {"address invalid", Manual, Addr("10.0.0", "255.255.255.0", "10.0.0.1"), "IP address is invalid.", nullptr},
      {"mask with a hole", Manual, Addr("10.0.0.2", "255.255.0.255", "10.0.0.1"), sMaskError,
       [](const EMU_INFO& r) { EXPECT_EQ(r.IPAddr, 10u | 2u << 24) << "the address passed and is kept"; }},
      {"mask ...253", Manual, Addr("10.0.0.2", "255.255.255.253", "10.0.0.1"), sMaskError, nullptr},
      {"mask ...254", Manual, Addr("10.0.0.2", "255.255.255.254", "10.0.0.1"), nullptr,
       [](const EMU_INFO& r) { EXPECT_EQ(r.SubnetMask, 0xFEFFFFFFu); EXPECT_EQ(r.Gateway, 10u | 1u << 24); }},
      {"mask 0.0.0.0", Manual, Addr("10.0.0.2", "0.0.0.0", "10.0.0.1"), nullptr, nullptr},
      {"mask not a number", Manual, Addr("10.0.0.2", "255.255.x.0", "10.0.0.1"), sMaskError, nullptr},
      {"gateway invalid", Manual, Addr("10.0.0.2", "255.0.0.0", "10.0.0.256"), "Gateway address is invalid.", nullptr},
      {"address checked without network too", [](EMU_INFO* r) { r->DHCP = 0; }, Addr("x", "", ""),
       "IP address is invalid.", nullptr},
  };
  for (const INPUT_CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    EMU_INFO r = Plain();
    if (c.Setup) {
      c.Setup(&r);
    }
    EmuConfigDialog* p = new EmuConfigDialog(nullptr, &r);
    // Input goes through the widgets, so their own limits apply first. QSpinBox::setValue() clamps
    // to the spin box's range, which must therefore reach beyond 1200 to 3300, or 1199 and 3301
    // would never get as far as CheckInput().
    c.Type(p);
    // The first error ends the checks. With address "x" and an empty mask and gateway, the message
    // is the one about the address.
    const char* sError = p->CheckInput();
    if (c.sError == nullptr) {
      // The text is streamed only if the expectation fails, and then sError isn't null.
      EXPECT_EQ(sError, nullptr) << sError;
    } else {
      EXPECT_STREQ(sError, c.sError);
    }
    if (c.Stored) {
      c.Stored(r);
    }
    delete p;
  }
}

TEST_F(CfgDialog, OKWithARefusedInputShowsTheBoxAndStaysOpen) {
  EMU_INFO r = Plain();
  EmuConfigDialog* p = new EmuConfigDialog(nullptr, &r);
  p->NicknameEdit()->setText("bad\"name");
  CFGGUI_BOX Box;
  // The answerer has to be in place before the slot runs, because the modal box holds up the call
  // until it is closed. Box is declared first so that it outlives the answerer that fills it.
  std::unique_ptr<guitest::ModalAnswerer> pBox(AnswerBox(&Box));
  p->_Slot_OnBtnOK();
  EXPECT_TRUE(pBox->answered());
  EXPECT_EQ(Box.Title, "Invalid input");
  EXPECT_EQ(Box.Icon, QMessageBox::Warning);
  EXPECT_TRUE(p->isVisible());
  // 0 is also the result of a dialog that nobody has closed. Together with the visible window it
  // shows that OK didn't end the dialog.
  EXPECT_EQ(p->result(), 0);
  EXPECT_STREQ(r.acNickname, "Bench");
  delete p;
}

/* The busy dialog with its close handler in reach: the offscreen platform
 * has no window manager to send the user's (spontaneous) close request. */
class BusyDialog : public ConfigProgDialog {
public:
  using ConfigProgDialog::ConfigProgDialog;
  // Returns whether the dialog would let a user close it. The spontaneous flag marks an event as
  // coming from the window system, which is how closeEvent() can tell a user from a call of
  // close(). The event starts out accepted, so a handler that does nothing counts as closing.
  bool UserCloses() {
    QCloseEvent e;
    QSpontaneKeyEvent::setSpontaneous(&e);
    e.setAccepted(true);
    closeEvent(&e);
    return e.isAccepted();
  }
};

TEST_F(CfgDialog, BusyDialogIgnoresTheUserAndClosesForTheProgram) {
  QWidget Parent;
  BusyDialog* p = new BusyDialog(&Parent);
  // No show() is called here: the constructor has to bring the dialog up by itself.
  EXPECT_TRUE(p->isVisible());
  EXPECT_TRUE(p->isModal());
  EXPECT_EQ(p->windowTitle(), "Zelvo Configurator - Applying configuration");
  EXPECT_FALSE(p->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(p->UserCloses());
  EXPECT_TRUE(p->isVisible());
  p->activateWindow();
  // Escape makes a plain QDialog reject and hide itself without a click on any close button, so it
  // needs its own check.
  QTest::keyClick(p, Qt::Key_Escape);
  EXPECT_TRUE(p->isVisible());
  // close() sends an event that isn't spontaneous and returns true if it was accepted, which is
  // the way left open to the program.
  EXPECT_TRUE(p->close());
  EXPECT_FALSE(p->isVisible());
  delete p;
}

}  // namespace
