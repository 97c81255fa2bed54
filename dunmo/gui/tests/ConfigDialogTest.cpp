/*
 * Dunmo's connection dialog: the record it is given, what the user does,
 * and the record it leaves; the layout rules the user sees; the IP
 * information dialog and the device chooser.
 */
#include <functional>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QAbstractItemView>
#include <QRadioButton>
#include <QTest>

#include "CDeviceSelectionDialog.h"
#include "DUNMOGUI_TestBench.h"
#include "IPInfoDialog.h"

namespace {

// The tests on this fixture build ConfigDialog directly on a local settings record, with no main
// window. Where the result matters they run exec() with an answerer prepared beforehand; where
// only layout or a child dialog matters they use show() and inspect the widgets.
class DunmoConfigDialog : public DunmoGuiTest {
protected:
  // The starting record the cases modify: USB, SWD, maximum speed. The memset leaves every field
  // not named here at 0, so UseSerialNo, EndianMode, DRPre and IRPre start at 0. Speed holds 4000
  // although UseMaxSpeed is 1, so a case only has to clear UseMaxSpeed to get a fixed 4000.
  static MEMV_SETTINGS Base() {
    MEMV_SETTINGS s;
    memset(&s, 0, sizeof(s));
    s.ConnectMode = MEMV_CONNECT_USB;
    s.TargetIF = MEMV_TIF_SWD;
    s.UseMaxSpeed = 1;
    s.Speed = 4000;
    strcpy(s.acDevice, "SIM-CM4F");
    return s;
  }
  // Setting the text from code does not make a Qt line edit emit editingFinished, which normally
  // comes with Return or loss of focus. The signal is therefore raised by name, so that the dialog
  // takes the text over as if the user had left the field.
  static void Finish(CustLineEdit* pEdit, const QString& Text) {
    pEdit->setText(Text);
    QMetaObject::invokeMethod(pEdit, "editingFinished");
  }
};

}  // namespace

// Each case derives its input from Base(), lets Do act on the open dialog, presses OK or Cancel
// and compares the whole record with the one Out builds. A field changed by accident therefore
// fails the case just as a missing change does.
TEST_F(DunmoConfigDialog, RecordInActionsRecordOut) {
  Sim.Start();
  // In may be null, which leaves Base() as it is; Do and Out are called unconditionally and must
  // be set. Out has to begin by copying the given record, because its target arrives
  // uninitialised.
  struct CASE {
    const char*                                         sName;
    std::function<void(MEMV_SETTINGS*)>                 In;
    std::function<void(ConfigDialog*)>                  Do;
    bool                                                Ok;
    std::function<void(const MEMV_SETTINGS&, MEMV_SETTINGS*)> Out;  /* the expected record from the given one */
  };
  const CASE aCase[] = {
      {"fixed 4000 selects 4000", [](MEMV_SETTINGS* s) { s->UseMaxSpeed = 0; },
       [](ConfigDialog* d) {
         EXPECT_TRUE(d->GetFixedButton()->isChecked());
         EXPECT_EQ(d->GetSpeedCombo()->currentText(), "4000");
         // 4000 is one of the 33 listed speeds, so selecting it adds no entry. The next case
         // relies on this count: 4100 is not listed, is put in front, and the count becomes 34.
         EXPECT_EQ(d->GetSpeedCombo()->count(), 33);
         EXPECT_TRUE(d->GetSpeedCombo()->isEnabled());
       },
       true, [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; }},
      {"4100 becomes the first entry", [](MEMV_SETTINGS* s) { s->UseMaxSpeed = 0; s->Speed = 4100; },
       [](ConfigDialog* d) {
         EXPECT_EQ(d->GetSpeedCombo()->itemText(0), "4100");
         EXPECT_EQ(d->GetSpeedCombo()->currentIndex(), 0);
         EXPECT_EQ(d->GetSpeedCombo()->count(), 34);
       },
       true, [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; }},
      {"fixed 12000 chosen", nullptr,
       [](ConfigDialog* d) {
         // Base() asks for maximum speed, so the list starts disabled and the click on the fixed
         // button has to come before a speed is chosen.
         EXPECT_FALSE(d->GetSpeedCombo()->isEnabled());
         d->GetFixedButton()->click();
         d->GetSpeedCombo()->setCurrentIndex(d->GetSpeedCombo()->findText("12000"));
       },
       true, [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; o->UseMaxSpeed = 0; o->Speed = 12000; }},
      {"adaptive on JTAG", [](MEMV_SETTINGS* s) { s->TargetIF = MEMV_TIF_JTAG; },
       [](ConfigDialog* d) { d->GetAdaptiveButton()->click(); }, true,
       [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; o->UseAdaptive = 1; o->UseMaxSpeed = 0; }},
      {"position 3 gives IRPre 12", [](MEMV_SETTINGS* s) { s->TargetIF = MEMV_TIF_JTAG; },
       [](ConfigDialog* d) {
         EXPECT_TRUE(d->GetScanChainGroup()->isVisible());
         d->GetScanChainGroup()->setChecked(true);
         // Index 3 stands for DRPre 3, and the dialog fills in IRPre from it: 12, which is 3 * 4.
         // Checking the group in the line before is what sets MultipleTargets to 1 in the expected
         // record.
         d->GetPositionCombo()->setCurrentIndex(3);
         EXPECT_EQ(d->GetIRPreEdit()->text(), "12");
       },
       true, [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; o->MultipleTargets = 1; o->DRPre = 3; o->IRPre = 12; }},
      {"IRPre typed", [](MEMV_SETTINGS* s) { s->TargetIF = MEMV_TIF_JTAG; s->MultipleTargets = 1; },
       [](ConfigDialog* d) { Finish(d->GetIRPreEdit(), "9"); }, true,
       [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; o->IRPre = 9; }},
      {"JTAG to SWD hides the scan chain", [](MEMV_SETTINGS* s) { s->TargetIF = MEMV_TIF_JTAG; s->MultipleTargets = 1; },
       [](ConfigDialog* d) {
         EXPECT_TRUE(d->GetScanChainGroup()->isVisible());
         // Index 1 is SWD, index 0 JTAG. Hiding the group does not clear its values: the expected
         // record differs from the given one in TargetIF alone, so MultipleTargets stays 1.
         d->GetTIFCombo()->setCurrentIndex(1);
         EXPECT_FALSE(d->GetScanChainGroup()->isVisible());
       },
       true, [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; o->TargetIF = MEMV_TIF_SWD; }},
      {"nickname typed", [](MEMV_SETTINGS* s) { s->UseSerialNo = 1; },
       [](ConfigDialog* d) { Finish(d->GetSNEdit(), "Lab1"); }, true,
       [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; strcpy(o->acNickname, "Lab1"); o->USBSelectType = 2; }},
      {"serial number typed", [](MEMV_SETTINGS* s) { s->UseSerialNo = 1; },
       [](ConfigDialog* d) { Finish(d->GetSNEdit(), "123"); }, true,
       [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; o->USBSerialNo = 123; o->USBSelectType = 1; }},
      {"emptied field keeps the number",
       [](MEMV_SETTINGS* s) { s->UseSerialNo = 1; s->USBSerialNo = 555; s->USBSelectType = 1; },
       [](ConfigDialog* d) {
         EXPECT_EQ(d->GetSNEdit()->text(), "555");
         // An empty text is not taken as serial number 0 or as an empty nickname: the record keeps
         // 555 and selection type 1.
         Finish(d->GetSNEdit(), "");
       },
       true, [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; }},
      {"serial field off", [](MEMV_SETTINGS* s) { s->USBSerialNo = 555; s->USBSelectType = 1; },
       [](ConfigDialog* d) {
         // UseSerialNo is 0 here, so the stored 555 is not displayed, yet it must survive OK
         // unchanged.
         EXPECT_FALSE(d->GetSNEdit()->isEnabled());
         EXPECT_EQ(d->GetSNEdit()->text(), "");
       },
       true, [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; }},
      {"TCP/IP with a host", nullptr,
       [](ConfigDialog* d) {
         EXPECT_FALSE(d->GetHostEdit()->isVisible());
         d->GetTCPIPButton()->click();
         // The connection type swaps the fields: host and info button appear, the serial number
         // field goes. The host can only be typed in after the click on TCP/IP.
         EXPECT_TRUE(d->GetHostEdit()->isVisible());
         EXPECT_TRUE(d->GetInfoButton()->isVisible());
         EXPECT_FALSE(d->GetSNEdit()->isVisible());
         Finish(d->GetHostEdit(), "10.0.0.5");
       },
       true, [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; o->ConnectMode = 2; strcpy(o->acHostName, "10.0.0.5"); }},
      {"big endian", nullptr, [](ConfigDialog* d) { d->GetEndianCombo()->setCurrentIndex(1); }, true,
       [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; o->EndianMode = 1; }},
      {"values outside the tables keep the defaults",
       [](MEMV_SETTINGS* s) { s->TargetIF = 9; s->EndianMode = 5; s->DRPre = 12; s->ConnectMode = 7; },
       [](ConfigDialog* d) {
         // The defaults shown are also what OK writes back: TargetIF 9 becomes 1, EndianMode 5
         // becomes 0, DRPre 12 becomes 0 and ConnectMode 7 becomes 1.
         EXPECT_EQ(d->GetTIFCombo()->currentText(), "SWD");
         EXPECT_EQ(d->GetEndianCombo()->currentIndex(), 0);
         EXPECT_TRUE(d->GetUSBButton()->isChecked());
       },
       true,
       [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; o->TargetIF = 1; o->EndianMode = 0; o->DRPre = 0; o->ConnectMode = 1; }},
      {"cancel after changes",
       nullptr,
       [](ConfigDialog* d) {
         // These edits touch host, speed mode, connection type and interface, so a dialog that
         // wrote any of them straight into the record would fail the comparison after Cancel.
         d->GetTCPIPButton()->click();
         Finish(d->GetHostEdit(), "elsewhere");
         d->GetFixedButton()->click();
         d->GetTIFCombo()->setCurrentIndex(0);
       },
       false, [](const MEMV_SETTINGS& i, MEMV_SETTINGS* o) { *o = i; }},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    MEMV_SETTINGS In = Base();
    if (c.In) {
      c.In(&In);
    }
    // The dialog works on this copy; In stays untouched because Out needs the given values after
    // the dialog has closed.
    MEMV_SETTINGS Record = In;
    // This has to exist before exec(), which blocks until the dialog closes: the case's actions
    // and the final click run from inside that call.
    guitest::ModalAnswerer Answer(
        [&](QWidget* w) {
          ConfigDialog* d = qobject_cast<ConfigDialog*>(w);
          c.Do(d);
          (c.Ok ? d->GetOKButton() : d->GetCancelButton())->click();
        },
        guitest::ModalAnswerer::ByClass("ConfigDialog"));
    ConfigDialog Dlg(nullptr, "Kovren Dunmo V9.64", &Record, CONFIGDLG_SHOW_SCAN_CHAIN);
    EXPECT_EQ(Dlg.windowTitle(), "Kovren Dunmo V9.64 - Config");
    EXPECT_EQ(Dlg.exec(), c.Ok ? QDialog::Accepted : QDialog::Rejected);
    MEMV_SETTINGS Want;
    c.Out(In, &Want);
    EXPECT_TRUE(MEMV_SettingsEqual(&Record, &Want))
        << "TargetIF " << Record.TargetIF << " Speed " << Record.Speed << " MaxSpeed " << Record.UseMaxSpeed
        << " Adaptive " << Record.UseAdaptive << " Serial " << Record.USBSerialNo << " Type " << Record.USBSelectType
        << " Nick " << Record.acNickname << " Host " << Record.acHostName << " Mode " << Record.ConnectMode
        << " DRPre " << Record.DRPre << " IRPre " << Record.IRPre << " Multi " << Record.MultipleTargets;
  }
}

/* OK without a change: the caller's save stores nothing and posts nothing. */
TEST_F(DunmoConfigDialog, OkWithoutChangeStoresNothing) {
  Sim.Start();
  // The file must be written before MEMV_LoadSettings reads it. It selects probe 0x1E240, which is
  // 123456, at a fixed 4000 kHz.
  UseSerialFixed4000();
  MEMV_SETTINGS s;
  MEMV_LoadSettings(&s);
  std::string sBefore = TestReadFile(SettingsPath());
  // Trace() then covers only what follows, so library calls made while loading do not count
  // against the empty trace expected at the end.
  Sim.MarkTrace();
  guitest::ModalAnswerer Answer(guitest::ModalAnswerer::ClickButton("&OK"), guitest::ModalAnswerer::ByClass("ConfigDialog"));
  ConfigDialog Dlg(nullptr, APP_GetAppTitle(), &s, CONFIGDLG_SHOW_SCAN_CHAIN);
  ASSERT_EQ(Dlg.exec(), QDialog::Accepted);
  MEMV_SETTINGS Copy;
  MEMV_GetSettings(&Copy);
  // The dialog's record still equals the settings in memory, which is the condition under which
  // the save below has nothing to store.
  EXPECT_TRUE(MEMV_SettingsEqual(&s, &Copy));
  MEMV_SaveSettings(&s);
  EXPECT_EQ(TestReadFile(SettingsPath()), sBefore);
  EXPECT_TRUE(Sim.Trace().empty());
}

TEST_F(DunmoConfigDialog, OnlyTheScanChainGroupOfTheOptionalOnes) {
  Sim.Start();
  MEMV_SETTINGS s = Base();
  s.TargetIF = MEMV_TIF_JTAG;
  ConfigDialog Dlg(nullptr, "T", &s, CONFIGDLG_SHOW_SCAN_CHAIN);
  Dlg.show();
  // Visibility and height are checked only after pending events have run, since the layout is
  // settled by them.
  guitest::settle();
  EXPECT_TRUE(Dlg.GetScanChainGroup()->isVisible());
  EXPECT_FALSE(Dlg.GetMiscGroup()->isVisible());
  EXPECT_FALSE(Dlg.GetCmdLineGroup()->isVisible());
  EXPECT_EQ(Dlg.GetIRPreEdit()->text(), "0");
  EXPECT_EQ(Dlg.GetDeviceEdit()->text(), "SIM-CM4F");
  EXPECT_TRUE(Dlg.GetDeviceEdit()->isReadOnly());
  // The hidden groups must leave no gap: the dialog is exactly as high as its visible content
  // needs.
  EXPECT_EQ(Dlg.height(), Dlg.minimumSizeHint().height());
  // The flags replace the earlier set instead of adding to it, so the scan chain group disappears
  // although the interface is still JTAG.
  Dlg.SetDisplayFlags(CONFIGDLG_SHOW_MISC | CONFIGDLG_SHOW_CMDLINE);
  guitest::settle();
  EXPECT_FALSE(Dlg.GetScanChainGroup()->isVisible());
  EXPECT_TRUE(Dlg.GetCmdLineGroup()->isVisible());
  // The preview follows the record: UseMaxSpeed 1 gives "-speed auto", and the stored Speed of
  // 4000 does not appear. The comparison covers the order of the options too.
  EXPECT_EQ(Dlg.GetCmdLinePreview()->text(),
            "-select USB -device SIM-CM4F -endian little -if JTAG -speed auto -noir -noLocalhostOnly");
}

TEST_F(DunmoConfigDialog, InfoOpensTheIPInformation) {
  Sim.Start();
  MEMV_SETTINGS s = Base();
  // The info button is shown for TCP/IP only, so the record has to start in that mode.
  s.ConnectMode = MEMV_CONNECT_IP;
  ConfigDialog Dlg(nullptr, "T", &s, CONFIGDLG_SHOW_SCAN_CHAIN);
  Dlg.show();
  guitest::settle();
  ASSERT_TRUE(Dlg.GetInfoButton()->isVisible());
  // The label texts are copied while the information dialog is open, and checked after it has
  // closed.
  QStringList Texts;
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) {
          Texts << l->text();
        }
        guitest::clickButtonByText(w, QStringLiteral("OK"));
      },
      guitest::ModalAnswerer::ByTitle("IP information"));
  QTest::mouseClick(Dlg.GetInfoButton(), Qt::LeftButton);
  EXPECT_TRUE(Answer.answered());
  EXPECT_TRUE(Texts.contains("Blank:"));
  EXPECT_TRUE(Texts.contains("Example: 192.168.2.3"));
  EXPECT_TRUE(Texts.contains("Select by serial number of emulator."));
}

/* "..." lists the library's devices; the chosen one becomes the device
 * with little endian; cancelling changes nothing. */
TEST_F(DunmoConfigDialog, DeviceChooser) {
  Sim.Start();
  MEMV_SETTINGS s = Base();
  // Starting with big endian makes the change to little endian visible when a device is accepted.
  s.EndianMode = 1;
  ConfigDialog Dlg(nullptr, "T", &s, CONFIGDLG_SHOW_SCAN_CHAIN);
  Dlg.show();
  guitest::settle();
  // -1 means that no list was found, which keeps a missing view apart from an empty one with 0
  // rows.
  int NumRows = -1;
  {
    // The block ends this answerer's life before the second one is made; both wait for the same
    // dialog class but act differently.
    guitest::ModalAnswerer Answer(
        [&](QWidget* w) {
          CDeviceSelectionDialog* d = qobject_cast<CDeviceSelectionDialog*>(w);
          NumRows = d->findChildren<QAbstractItemView*>().isEmpty() ? -1
                                                                      : d->findChildren<QAbstractItemView*>()[0]->model()->rowCount();
          d->reject();
        },
        guitest::ModalAnswerer::ByClass("CDeviceSelectionDialog"));
    QTest::mouseClick(Dlg.GetSelTargetButton(), Qt::LeftButton);
  }
  EXPECT_EQ(NumRows, 2);
  EXPECT_EQ(Dlg.GetWork().EndianIndex, 1);
  {
    guitest::ModalAnswerer Answer(
        [&](QWidget* w) {
          CDeviceSelectionDialog* d = qobject_cast<CDeviceSelectionDialog*>(w);
          d->SelectDeviceByName("SIM-OTHER");
          d->accept();
        },
        guitest::ModalAnswerer::ByClass("CDeviceSelectionDialog"));
    QTest::mouseClick(Dlg.GetSelTargetButton(), Qt::LeftButton);
  }
  EXPECT_EQ(Dlg.GetDeviceEdit()->text(), "SIM-OTHER");
  // The endian index went from 1 to 0 with the accepted device, while the rejected dialog above
  // had left it at 1. It is read from the dialog's working state, without pressing OK.
  EXPECT_EQ(Dlg.GetWork().EndianIndex, 0);
}
