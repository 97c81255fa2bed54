/* The configuration dialog on record copies: what each choice shows and
 * stores, and what OK refuses (the warning box names it, the dialog stays). */
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "ConfigDialog.h"
#include "CustLineEdit.h"
#include "GUITEST.h"
#include "JTAGWidget.h"
#include "UTIL.h"
#include <memory>

namespace {

// Drives the configuration dialog with clicks and key strokes and compares its widgets with the
// record it edits. Record gives the starting values, PressOK presses OK and hands back the
// warning, and the table tests build a fresh record and dialog for each case. Choices reach the
// record as soon as they are made, so several checks read it without pressing OK. The device tests
// start a simulated library first, because the dialog's device handling depends on the list it
// supplies.
QVIEW_CONN_CONFIG Record() {
  QVIEW_CONN_CONFIG c = {};
  c.HostIF = 1;
  c.TargetIF = 1;
  c.Speed = 4000;
  c.CBMode = QVIEW_CB_AUTO;
  c.LocalPort = 0;
  return c;
}

/* OK on the dialog: the warning's text ("" when none showed). */
std::string PressOK(ConfigDialog* p) {
  std::string Text;
  // Set up before OK is pressed: the warning box is modal and would hold _OnDlgAccept until
  // something closes it.
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) {
          // The first label with a text wins, so labels after it cannot overwrite the warning.
          if (!l->text().isEmpty() && Text.empty()) {
            Text = l->text().toStdString();
          }
        }
        EXPECT_NE(w->windowTitle().toStdString().find(" - Warning"), std::string::npos);
        // Closes the warning box, not the configuration dialog, so that _OnDlgAccept can return.
        static_cast<QDialog*>(w)->reject();
      },
      guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  p->_OnDlgAccept();
  guitest::settle();
  return Text;
}

TEST(QvConfigDialog, ChoicesShowAndStoreWhatTheyStandFor) {
  // Before changes the record ahead of the dialog's construction, Do acts on the shown dialog and
  // Check looks at both. A null Before or Do skips that step; Check is called unconditionally.
  struct {
    const char* sWhat;
    std::function<void(QVIEW_CONN_CONFIG*)> Before;
    std::function<void(ConfigDialog*)> Do;
    std::function<void(ConfigDialog*, const QVIEW_CONN_CONFIG&)> Check;
  } aCase[] = {
      {"USB 123 to TCP/IP and back keeps 123", [](QVIEW_CONN_CONFIG* c) { c->SerialNo = 123; },
       [](ConfigDialog* d) {
         // HostIF goes from 1 to 2 and back to 1 here, and the serial number must survive the
         // detour.
         d->Radio(1)->click();
         d->Radio(0)->click();
       },
       [](ConfigDialog* d, const QVIEW_CONN_CONFIG& c) {
         EXPECT_EQ(c.SerialNo, 123u);
         EXPECT_EQ(c.HostIF, 1);
         EXPECT_TRUE(d->USBEdit()->isVisible());
         EXPECT_EQ(d->USBEdit()->text(), "123");
       }},
      {"TCP/IP shows the host field", nullptr, [](ConfigDialog* d) { d->Radio(1)->click(); },
       [](ConfigDialog* d, const QVIEW_CONN_CONFIG& c) {
         EXPECT_EQ(c.HostIF, 2);
         EXPECT_TRUE(d->HostEdit()->isVisible());
         EXPECT_FALSE(d->SNBox()->isVisible());
       }},
      {"an existing session disables the target groups", nullptr, [](ConfigDialog* d) { d->Radio(2)->click(); },
       [](ConfigDialog* d, const QVIEW_CONN_CONFIG& c) {
         EXPECT_EQ(c.Attach, 1);
         for (int i = 0; i < 3; ++i) {
           EXPECT_FALSE(d->Group(i)->isEnabled()) << i;
         }
         EXPECT_FALSE(d->ForceGoBox()->isEnabled());
         EXPECT_TRUE(d->ReconnectBox()->isVisible());
         EXPECT_TRUE(d->PortBox()->isVisible());
         EXPECT_FALSE(d->PortBox()->isChecked());
         // The record's LocalPort is 0, which the dialog shows as 19021 with the box unticked and
         // the spin box hidden. The next case has 4444 and so starts with the box ticked.
         EXPECT_EQ(d->PortSpin()->value(), 19021);
         EXPECT_FALSE(d->PortSpin()->isVisible());
       }},
      {"a non-default port shows its box ticked", [](QVIEW_CONN_CONFIG* c) { c->Attach = 1, c->LocalPort = 4444; },
       nullptr,
       [](ConfigDialog* d, const QVIEW_CONN_CONFIG&) {
         EXPECT_TRUE(d->PortBox()->isChecked());
         EXPECT_TRUE(d->PortSpin()->isVisible());
         EXPECT_EQ(d->PortSpin()->value(), 4444);
       }},
      {"the chain widget for JTAG and cJTAG only", nullptr,
       [](ConfigDialog* d) { d->TIFCombo()->setCurrentIndex(d->TIFCombo()->findData(7)); },
       [](ConfigDialog* d, const QVIEW_CONN_CONFIG& c) {
         // Rows are looked up by their data, so the case does not depend on the order in the combo
         // box: 7 and 0 show the chain widget, 1 hides it.
         EXPECT_EQ(c.TargetIF, 7);
         EXPECT_TRUE(d->Chain()->isVisible());
         d->TIFCombo()->setCurrentIndex(d->TIFCombo()->findData(1));
         EXPECT_FALSE(d->Chain()->isVisible());
         d->TIFCombo()->setCurrentIndex(d->TIFCombo()->findData(0));
         EXPECT_TRUE(d->Chain()->isVisible());
       }},
      {"an unknown device hides auto detection", nullptr, nullptr,
       [](ConfigDialog* d, const QVIEW_CONN_CONFIG&) { EXPECT_FALSE(d->Radio(3)->isVisible()); }},
      {"a speed row stores its kHz", nullptr,
       [](ConfigDialog* d) { d->SpeedCombo()->setCurrentIndex(d->SpeedCombo()->findData(1334)); },
       [](ConfigDialog*, const QVIEW_CONN_CONFIG& c) { EXPECT_EQ(c.Speed, 1334); }},
      {"an address shows its help and field", nullptr, [](ConfigDialog* d) { d->Radio(4)->click(); },
       [](ConfigDialog* d, const QVIEW_CONN_CONFIG& c) {
         EXPECT_EQ(c.CBMode, QVIEW_CB_ADDRESS);
         EXPECT_TRUE(d->CBEdit()->isVisible());
         EXPECT_TRUE(d->HelpLabel()->text().startsWith("Enter the address of the Quorl Control block."));
       }},
  };
  for (const auto& c : aCase) {
    QVIEW_CONN_CONFIG Copy = Record();
    if (c.Before) {
      c.Before(&Copy);
    }
    // The dialog goes on writing to Copy through this pointer, so Copy is declared first and
    // outlives it.
    ConfigDialog Dialog(nullptr, &Copy);
    Dialog.show();
    guitest::settle();
    if (c.Do) {
      c.Do(&Dialog);
      guitest::settle();
    }
    // Names the case in a failure message, since the checks share their line numbers with no hint
    // of the loop pass.
    SCOPED_TRACE(c.sWhat);
    c.Check(&Dialog, Copy);
  }
}

TEST(QvConfigDialog, OKRefusesWhatCouldNotBeStoredWhole) {
  // A range entry is an address and a size, entries are separated by commas, and sizes may be
  // hexadecimal or decimal: "0x20000000 0x1000, 0x10000000 256" is two ranges. Eleven entries are
  // too many, and a negative size is refused. For serial numbers 4294967295, the largest 32-bit
  // value, passes, while a twelve-digit number is refused rather than cut down.
  struct {
    int Radio;  /* control-block mode to choose: 4 address, 5 range, -1 none */
    const char* sCBText;
    const char* sUSB;
    const char* sWarning;  /* "" accepts */
  } aCase[] = {
      {4, "0x20000000", nullptr, ""},
      {4, "0x20000000 junk", nullptr, "Invalid Quorl control block address entered."},
      {5, "0x20000000 0x1000, 0x10000000 256", nullptr, ""},
      {5, "0x0 1,0x1 1,0x2 1,0x3 1,0x4 1,0x5 1,0x6 1,0x7 1,0x8 1,0x9 1,0xA 1", nullptr,
       "Too many Quorl control block search ranges entered."},
      {5, "0x20000000 -4", nullptr, "Invalid Quorl control block search range entered."},
      {-1, nullptr, "123456789012", "Serial number 123456789012 is out of range (at most 4294967295)."},
      {-1, nullptr, "4294967295", ""},
  };
  for (const auto& c : aCase) {
    QVIEW_CONN_CONFIG Copy = Record();
    ConfigDialog Dialog(nullptr, &Copy);
    Dialog.show();
    guitest::settle();
    if (c.Radio >= 0) {
      Dialog.Radio(c.Radio)->click();
      Dialog.CBEdit()->setFocus();
      // Typed key by key, so the text passes through the field's own key handling and any
      // validator; setText would bypass both.
      QTest::keyClicks(Dialog.CBEdit(), QString::fromLatin1(c.sCBText));
    }
    if (c.sUSB != nullptr) {
      Dialog.SNBox()->setChecked(true);
      Dialog.USBEdit()->setFocus();
      QTest::keyClicks(Dialog.USBEdit(), QString::fromLatin1(c.sUSB));
    }
    guitest::settle();
    const std::string Warning = PressOK(&Dialog);
    EXPECT_EQ(Warning, c.sWarning) << (c.sCBText != nullptr ? c.sCBText : c.sUSB);
    // A new QDialog has the result Rejected, so a refused OK leaves it there and the result is
    // Accepted exactly when no warning came.
    EXPECT_EQ(Dialog.result() == QDialog::Accepted, Warning.empty());
    if (c.sUSB != nullptr && !Warning.empty()) {
      // Record starts with serial number 0, so any other value would be a part of the refused
      // number.
      EXPECT_EQ(Copy.SerialNo, 0u) << "nothing of the refused number is stored";
    }
  }
}

}  // namespace

#include "CDeviceSelectionDialog.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"

namespace {

// Fixture for tests that need known devices. SIM-CM4F and SIM-TWO have a core id and RAM; NOVENDOR
// has no RAM and core id 0.
class QvConfigDevices : public TempDirTest {
 protected:
  /* The library with its device list and recent names (entry 4). */
  void StartLibrary(const std::string& sRecent) {
    // The file must be in place before the simulated library is created from it. sRecent is pasted
    // into a JSON array, so its names need their own quotes and commas.
    TestWriteFile(Dir + "/sim.json",
                  "{\"library\": {\"mru_devices\": [" + sRecent + "]}, \"probes\": [{\"serial\": 123456}],"
                  " \"devices\": ["
                  "{\"name\": \"SIM-CM4F\", \"manufacturer\": \"SimChip\", \"core_id\": \"0x0E0000FF\", \"ram\": [\"0x20000000\", \"0x10000\"]},"
                  "{\"name\": \"SIM-TWO\", \"manufacturer\": \"Other Chips\", \"core_id\": \"0x0E0100FF\", \"ram\": [\"0x20010000\", \"0x8000\"]},"
                  "{\"name\": \"NOVENDOR\", \"manufacturer\": \"unspecified\", \"core_id\": 0}]}");
    // reset builds the new object before it destroys the old one, so when a loop calls this again,
    // Start runs after the previous library object is gone.
    pSim.reset(new TestSimProbe(Dir + "/sim.json"));
    pSim->Start();
  }
  // Held by the fixture, so the library outlives the dialogs, which are locals of the test bodies.
  std::unique_ptr<TestSimProbe> pSim;
};

TEST_F(QvConfigDevices, TheDeviceDecidesAutoDetectionAndTheRecentNamesTheField) {
  // NOVENDOR is in the list but cannot be auto-detected, so loading moves the record from auto to
  // address mode. NO-SUCH is not in the list: auto detection is hidden too, yet the record keeps
  // its mode. One recent name gives the read-only field, three give the combo box, and NO-SUCH
  // adds no row of its own.
  struct {
    const char* sDevice;
    const char* sRecent;
    bool AutoShown;
    int CBMode;       /* after loading */
    bool ComboShown;  /* else the read-only field */
    int Names;
  } aCase[] = {
      {"SIM-CM4F", "\"SIM-CM4F\"", true, QVIEW_CB_AUTO, false, 1},
      {"NOVENDOR", "\"NOVENDOR\"", false, QVIEW_CB_ADDRESS, false, 1},
      {"NO-SUCH", "\"SIM-CM4F\", \"SIM-TWO\", \"NOVENDOR\"", false, QVIEW_CB_AUTO, true, 3},
  };
  for (const auto& c : aCase) {
    StartLibrary(c.sRecent);
    QVIEW_CONN_CONFIG Copy = Record();
    // The device must be in the record before the dialog is built, because the constructor takes
    // its starting state from there.
    UTIL_CopyString(Copy.acDevice, c.sDevice, sizeof(Copy.acDevice));
    ConfigDialog Dialog(nullptr, &Copy);
    Dialog.show();
    guitest::settle();
    SCOPED_TRACE(c.sDevice);
    EXPECT_EQ(Dialog.Radio(3)->isVisible(), c.AutoShown);
    EXPECT_EQ(Copy.CBMode, c.CBMode);
    EXPECT_EQ(Dialog.Radio(4)->isChecked(), c.CBMode == QVIEW_CB_ADDRESS);
    EXPECT_EQ(Dialog.DeviceCombo()->isVisible(), c.ComboShown);
    EXPECT_EQ(Dialog.DeviceEdit()->isVisible(), !c.ComboShown);
    EXPECT_EQ(Dialog.DeviceCombo()->count(), c.Names);
  }
}

TEST_F(QvConfigDevices, TheChooserStartsAtTheShownDeviceAndStoresTheChosenOne) {
  StartLibrary("\"SIM-TWO\", \"SIM-CM4F\"");
  QVIEW_CONN_CONFIG Copy = Record();
  UTIL_CopyString(Copy.acDevice, "SIM-TWO", sizeof(Copy.acDevice));
  ConfigDialog Dialog(nullptr, &Copy);
  Dialog.show();
  guitest::settle();
  std::string Preselected;
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        CDeviceSelectionDialog* p = static_cast<CDeviceSelectionDialog*>(w);
        const int32_t At = p->GetSelectedDevice();
        // A negative index means no selection; the loop then does nothing, Preselected stays empty
        // and the check below fails cleanly.
        for (int Col = 0; At >= 0 && Col < p->GetModel()->columnCount(); ++Col) {
          // Each cell is followed by a bar, so searching for "|SIM-TWO|" matches a whole cell
          // behind the first column, not part of a longer name.
          Preselected += p->GetModel()->index(At, Col).data().toString().toStdString() + "|";
        }
        // Another device than the preselected one is chosen, so the record can tell a stored
        // choice from an untouched value.
        p->SelectDeviceByName("SIM-CM4F");
        p->accept();
      },
      guitest::ModalAnswerer::ByClass("CDeviceSelectionDialog"));
  Dialog._OnBtnSelTarget();
  guitest::settle();
  EXPECT_TRUE(Answer.answered());
  EXPECT_NE(Preselected.find("|SIM-TWO|"), std::string::npos) << Preselected;
  // The name is in the record once the chooser closes; OK in the configuration dialog is not
  // needed for it.
  EXPECT_STREQ(Copy.acDevice, "SIM-CM4F");
  EXPECT_TRUE(Dialog.Radio(3)->isVisible()) << "a known device offers auto detection";
}

}  // namespace
