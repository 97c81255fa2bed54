/*
 * The configuration dialog over crafted settings records and the simulated
 * library's device data (sim-twobank.json: two devices with two banks and
 * the loaders "Default" and "LoaderB" on each): what it shows of the
 * record, the preview while the user edits, and what OK and Cancel leave in
 * the settings record and the settings file.
 */
#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>

#include "CFGDLG.h"
#include "ConfigDialog.h"
#include "CustComboBox.h"
#include "CustLineEdit.h"
#include "DIALOG_CustMsgBox.h"
#include "GDBGUI.h"
#include "GDBGUI_TestBench.h"
#include "IPInfoDialog.h"
#include "QTUTIL.h"
#include "OUT.h"
#include "SETTINGS.h"
#include "UTIL.h"

namespace {

// The tests share one pattern: fill the record behind GDBSRV_GetSettings(), open the dialog, act
// on it through Click, Find and TypeAndFinish, then compare the preview, the dialog's data or the
// record. The helpers all work on m_pDlg, so OpenDialog must come first. A test that opens the
// dialog in a loop deletes it at the end of each pass.
class GdbGuiConfig : public GdbGuiTest {
protected:
  // The device and ports are set after GDBGUI_InitSettings, so they are what the dialog finds
  // unless a test overwrites them. The three port numbers come back at the end of the full preview
  // in ThePreviewOfAFixtureConfiguration.
  void SetUp() override {
    GdbGuiTest::SetUp();
    GDBGUI_InitSettings(GDBSRV_GetSettings());
    GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
    UTIL_CopyString(S.acDeviceName, "SIM-TWOBANK", sizeof(S.acDeviceName));
    S.GDBPort = 2331;
    S.SWOPort = 2332;
    S.TerminalPort = 2333;
  }
  // TearDown also runs after a failed ASSERT has left the test body early, so the hook is reset
  // here and not at the end of the one test that sets it.
  void TearDown() override {
    QTUTIL_TEST_SetFileDialogHook(nullptr);
    GdbGuiTest::TearDown();
  }
  // sPatch is JSON that changes the simulated library for one test, such as the answer of its
  // selection dialog, a failing call or a hidden entry.
  void ConfigureTwoBank(const std::string& sPatch = "{}") { ConfigureFrom("sim-twobank.json", "SIM-TWOBANK", sPatch); }
  // The record must be filled before this call. A test that needs a patch calls ConfigureTwoBank
  // itself first; the default configuration is loaded only when there is none yet.
  ConfigDialog* OpenDialog() {
    if (!m_Configured) {
      ConfigureTwoBank();
    }
    m_pDlg = new ConfigDialog(nullptr);
    m_pDlg->show();
    guitest::settle();
    return m_pDlg;
  }
  std::string Preview() const { return m_pDlg->GetCommandLineView()->toPlainText().toStdString(); }
  template <class T>
  T* Find(const char* sText) {
    T* p = guitest::findChildByText<T>(m_pDlg, QString::fromLatin1(sText));
    EXPECT_NE(p, nullptr) << sText;
    return p;
  }
  /* click(): the mouse would miss a radio button whose cell is wider than its text */
  void Click(const char* sText) {
    for (QAbstractButton* p : m_pDlg->findChildren<QAbstractButton*>()) {
      // text() still contains the "&" that marks the shortcut letter, so callers write "&OK" and
      // not "OK". The visibility check passes over hidden buttons with the same text, and where
      // several visible ones match, as with "...", the first in child order is clicked.
      if (p->text() == QString::fromLatin1(sText) && p->isVisible()) {
        p->click();
        guitest::settle();
        return;
      }
    }
    ADD_FAILURE() << "no button " << sText;
  }
  void TypeAndFinish(QLineEdit* pEdit, const char* sText) {
    guitest::typeInto(pEdit, QString::fromLatin1(sText));
    // Qt emits editingFinished when Return is pressed or the field loses focus. Emitting it here
    // makes the dialog take over the text without depending on either.
    emit pEdit->editingFinished();
    guitest::settle();
  }

  ConfigDialog* m_pDlg = nullptr;
};

/*********************************************************************
 * Speed: load and store
 */
TEST_F(GdbGuiConfig, SpeedIsShownFromTheRecordAndStoredInTheServersEncoding) {
  struct CASE {
    uint32_t SpeedKHz;
    int32_t UseMaxSpeed, UseAdaptive;
    const char* sShownMode;   /* radio button checked */
    const char* sShownEntry;  /* speed combo's current text */
    const char* sFirstEntry;  /* the combo's first entry */
  };
  // The speeds 0 and 0xFFFF select a mode even with both flags at 0, while the combo falls back to
  // 4000. With an ordinary speed the flags decide: 1000 with UseMaxSpeed set shows automatic
  // selection, yet the combo keeps 1000.
  const CASE aCase[] = {
      {4000, 0, 0, "&Fixed", "4000", "1"},
      {3700, 0, 0, "&Fixed", "3700", "3700"},  /* not in the list: the custom entry */
      {0, 0, 0, "&Auto Selection", "4000", "1"},
      {0xFFFF, 0, 0, "A&daptive clocking", "4000", "1"},
      {1000, 1, 0, "&Auto Selection", "1000", "1"},
      {1000, 0, 1, "A&daptive clocking", "1000", "1"},
  };
  ConfigureTwoBank();
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.SpeedKHz);
    GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
    S.SpeedKHz = c.SpeedKHz;
    S.UseMaxSpeed = c.UseMaxSpeed;
    S.UseAdaptive = c.UseAdaptive;
    OpenDialog();
    EXPECT_TRUE(Find<QRadioButton>(c.sShownMode)->isChecked());
    EXPECT_EQ(m_pDlg->GetSpeedCombo()->currentText().toStdString(), c.sShownEntry);
    EXPECT_EQ(m_pDlg->GetSpeedCombo()->itemText(0).toStdString(), c.sFirstEntry);
    // The combo can be used in fixed mode only; in the other two modes it still shows an entry but
    // is disabled.
    EXPECT_EQ(m_pDlg->GetSpeedCombo()->isEnabled(), std::strcmp(c.sShownMode, "&Fixed") == 0);
    delete m_pDlg;
  }
}

TEST_F(GdbGuiConfig, InitialSpeedZeroInTheFileShowsAutoSelection) {
  ConfigureTwoBank();
  TestWriteFile(SettingsPath(), "[TARGET]\r\nInitialSpeed = 0\r\n[DIALOG]\r\nDeviceName=\"SIM-TWOBANK\"\r\n");
  // The value travels from the file to the record and from there to the dialog, so loading has to
  // come after the file is written and before the dialog opens. The result matches the record case
  // {0, 0, 0} of the test before.
  GDBGUI_LoadSettings();
  OpenDialog();
  EXPECT_TRUE(Find<QRadioButton>("&Auto Selection")->isChecked());
  EXPECT_EQ(m_pDlg->GetSpeedCombo()->currentText().toStdString(), "4000");
  EXPECT_FALSE(m_pDlg->GetSpeedCombo()->isEnabled());
}

TEST_F(GdbGuiConfig, SpeedModesGoIntoThePreviewAndOKStoresThem) {
  struct CASE {
    const char* sMode;
    const char* sEntry;  /* chosen in the combo first (fixed mode) */
    const char* sOption;
    uint32_t SpeedKHz;
    int32_t UseMaxSpeed, UseAdaptive;
  };
  // The options are searched with a space on both sides, so " -speed 12000 " would not be found in
  // "-speed 120000". The stored triples are ones the dialog reads back as the same mode: 0 with
  // UseMaxSpeed, 0xFFFF with UseAdaptive, or the plain number with both flags 0.
  const CASE aCase[] = {
      {"&Auto Selection", nullptr, " -speed auto ", 0, 1, 0},
      {"A&daptive clocking", nullptr, " -speed adaptive ", 0xFFFF, 0, 1},
      {"&Fixed", "12000", " -speed 12000 ", 12000, 0, 0},
  };
  ConfigureTwoBank();
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sMode);
    GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
    // OK in the previous pass has changed the record, for instance UseMaxSpeed to 1 after the
    // first case. Each pass therefore starts again from fixed 4000 kHz.
    S.SpeedKHz = 4000;
    S.UseMaxSpeed = 0;
    S.UseAdaptive = 0;
    OpenDialog();
    Click(c.sMode);
    if (c.sEntry != nullptr) {
      m_pDlg->GetSpeedCombo()->setCurrentText(QString::fromLatin1(c.sEntry));
    }
    EXPECT_NE(Preview().find(c.sOption), std::string::npos) << Preview();
    // A null sEntry marks the modes without a speed of their own, so it also tells whether the
    // combo should be enabled.
    EXPECT_EQ(m_pDlg->GetSpeedCombo()->isEnabled(), c.sEntry != nullptr);
    Click("&OK");
    EXPECT_EQ(S.SpeedKHz, c.SpeedKHz);
    EXPECT_EQ(S.UseMaxSpeed, c.UseMaxSpeed);
    EXPECT_EQ(S.UseAdaptive, c.UseAdaptive);
    EXPECT_FALSE(m_pDlg->isVisible());
    delete m_pDlg;
  }
}

/*********************************************************************
 * Connection and device
 */
TEST_F(GdbGuiConfig, SerialNumberFieldSelectsTheProbeByNumberOrNickname) {
  struct CASE {
    const char* sText;
    const char* sPreviewStart;
    int32_t SelectMode;
  };
  // Text made of digits alone is a serial number, up to the largest 32-bit value 4294967295, and
  // gives SelectMode 1. Anything else is a nickname and gives 2, even "12ab", which begins with
  // digits.
  const CASE aCase[] = {
      {"123456", "-USB 123456 -device SIM-TWOBANK", 1},
      {"4294967295", "-USB 4294967295 -device", 1},
      {"LabProbe", "-USB LabProbe -device", 2},
      {"12ab", "-USB 12ab -device", 2},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    OpenDialog();
    Find<QCheckBox>("&SN / Nickname")->setChecked(true);
    TypeAndFinish(m_pDlg->GetSNEdit(), c.sText);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // preview begins with the expected text. The other tests use the same idiom.
    EXPECT_EQ(Preview().rfind(c.sPreviewStart, 0), 0u) << Preview();
    Click("&OK");
    EXPECT_EQ(GDBSRV_GetSettings()->SelectMode, c.SelectMode);
    delete m_pDlg;
  }
  // The last two cases stored nicknames, so the number is still the one from the second case:
  // choosing by nickname does not clear it.
  EXPECT_EQ(GDBSRV_GetSettings()->SerialNumber, 4294967295u);
}

TEST_F(GdbGuiConfig, ASerialNumberAbove32BitsIsRefusedAndNothingChanges) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  S.SelectMode = 1;
  S.SerialNumber = 123456;
  OpenDialog();
  std::string sBox;
  // The answerer has to exist before the text is entered: the message box is modal, and the call
  // that raises it does not return until the box is closed.
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        sBox = static_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text().toStdString();
        guitest::clickButtonByText(w, QStringLiteral("O.K."));
      },
      guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  // 4294967296 is 2 to the power of 32, one more than the field can hold.
  TypeAndFinish(m_pDlg->GetSNEdit(), "4294967296");
  EXPECT_TRUE(Answer.answered());
  EXPECT_NE(sBox.find("Serial number 4294967296 is out of range (at most 4294967295)."), std::string::npos) << sBox;
  EXPECT_EQ(m_pDlg->GetSNEdit()->text().toStdString(), "123456");
  // CFGDLG_GetData() is the dialog's own working data, apart from the settings record. It is
  // checked before OK, so the refusal is seen to have kept the number out of both the field and
  // this data.
  EXPECT_EQ(CFGDLG_GetData()->SerialNumber, 123456u);
  EXPECT_EQ(Preview().rfind("-USB 123456 ", 0), 0u) << Preview();
  Click("&OK");
  EXPECT_EQ(S.SerialNumber, 123456u);
}

TEST_F(GdbGuiConfig, TcpIpWithoutHostStartsWithTheDeviceOption) {
  GDBSRV_GetSettings()->acIPHost[0] = '\0';
  OpenDialog();
  Click("&TCP/IP");
  // The expected text begins with a space: without a host the connection option is left out
  // entirely, and the space that separates it from "-device" remains.
  EXPECT_EQ(Preview().rfind(" -device SIM-TWOBANK -endian little", 0), 0u) << Preview();
  EXPECT_TRUE(m_pDlg->GetHostEdit()->isVisible());
  EXPECT_FALSE(m_pDlg->GetSNEdit()->isVisible());
  TypeAndFinish(m_pDlg->GetHostEdit(), "192.168.2.17");
  EXPECT_EQ(Preview().rfind("-IP 192.168.2.17 -device", 0), 0u) << Preview();
  Click("&OK");
  EXPECT_EQ(GDBSRV_GetSettings()->HostInterface, 2);
  EXPECT_STREQ(GDBSRV_GetSettings()->acIPHost, "192.168.2.17");
}

TEST_F(GdbGuiConfig, LoadersOtherThanDefaultFollowTheDeviceName) {
  struct CASE {
    int32_t aIndex[2];
    const char* sDevicePart;
  };
  // Only banks with a loader other than the first add a pair to the device name. With {0, 1} bank
  // 0 adds nothing and bank 1 gives "?BankAddr=0x10000000&Loader=LoaderB"; with {1, 1} the first
  // pair follows "?" and the second follows "&". Index 7 does not exist among the two loaders and
  // counts as 0, so its text equals that of the first case.
  const CASE aCase[] = {
      {{0, 1}, " -device SIM-TWOBANK?BankAddr=0x10000000&Loader=LoaderB -endian"},
      {{1, 1}, " -device SIM-TWOBANK?BankAddr=0x0&Loader=LoaderB&BankAddr=0x10000000&Loader=LoaderB -endian"},
      {{0, 0}, " -device SIM-TWOBANK -endian"},
      {{7, 1}, " -device SIM-TWOBANK?BankAddr=0x10000000&Loader=LoaderB -endian"},  /* no loader 7: the first */
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sDevicePart);
    GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
    S.aFlashLoaderIndex[0] = c.aIndex[0];
    S.aFlashLoaderIndex[1] = c.aIndex[1];
    OpenDialog();
    ASSERT_EQ(m_pDlg->GetBankTable()->rowCount(), 2);
    EXPECT_TRUE(m_pDlg->GetBankTable()->isEnabled());
    EXPECT_EQ(m_pDlg->GetBankTable()->item(1, 0)->text().toStdString(), "0x10000000");
    EXPECT_EQ(m_pDlg->GetBankTable()->item(1, 1)->text().toStdString(), "Data Flash");
    EXPECT_NE(Preview().find(c.sDevicePart), std::string::npos) << Preview();
    Click("&OK");
    EXPECT_EQ(S.NumFlashBanks, 2);
    // The replaced index is written back on OK: a record that held 7 holds 0 afterwards, while a
    // valid index is stored as it was.
    EXPECT_EQ(S.aFlashLoaderIndex[0], c.aIndex[0] == 7 ? 0 : c.aIndex[0]);  /* what was shown is stored */
    delete m_pDlg;
  }
}

TEST_F(GdbGuiConfig, ChoosingALoaderInTheTableChangesThePreview) {
  OpenDialog();
  CustComboBox* pCombo = m_pDlg->GetLoaderCombo(1);
  ASSERT_NE(pCombo, nullptr);
  ASSERT_EQ(pCombo->count(), 2);
  EXPECT_EQ(pCombo->currentText().toStdString(), "Default");
  // The argument of GetLoaderCombo is the bank's row, and the index set here is the loader. The
  // preview has to follow at once, before OK is pressed.
  pCombo->setCurrentIndex(1);
  guitest::settle();
  EXPECT_NE(Preview().find("SIM-TWOBANK?BankAddr=0x10000000&Loader=LoaderB -endian"), std::string::npos) << Preview();
  Click("&OK");
  EXPECT_EQ(GDBSRV_GetSettings()->aFlashLoaderIndex[1], 1);
}

TEST_F(GdbGuiConfig, AnotherDeviceFromTheLibrarysDialogStartsWithTheFirstLoaders) {
  ConfigureTwoBank(R"({"library": {"select_dialog": "SIM-TWOBANK-B"}})");
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  // Both loaders and the byte order start at 1, so the zeros checked at the end can only come from
  // selecting the new device.
  S.aFlashLoaderIndex[0] = 1;
  S.aFlashLoaderIndex[1] = 1;
  S.Endian = 1;
  OpenDialog();
  EXPECT_EQ(m_pDlg->GetLoaderCombo(0)->currentText().toStdString(), "LoaderB");
  Click("...");  /* the first "...": the device's */
  EXPECT_EQ(m_pDlg->GetDeviceEdit()->text().toStdString(), "SIM-TWOBANK-B");
  ASSERT_EQ(m_pDlg->GetBankTable()->rowCount(), 2);
  EXPECT_EQ(m_pDlg->GetBankTable()->item(0, 0)->text().toStdString(), "0x08000000");
  EXPECT_EQ(m_pDlg->GetLoaderCombo(0)->currentText().toStdString(), "Default");
  EXPECT_EQ(m_pDlg->GetLoaderCombo(1)->currentText().toStdString(), "Default");
  EXPECT_NE(Preview().find(" -device SIM-TWOBANK-B -endian little "), std::string::npos) << Preview();
  Click("&OK");
  EXPECT_STREQ(S.acDeviceName, "SIM-TWOBANK-B");
  EXPECT_EQ(S.aFlashLoaderIndex[0], 0);
  EXPECT_EQ(S.aFlashLoaderIndex[1], 0);
  EXPECT_EQ(S.Endian, 0);
}

TEST_F(GdbGuiConfig, ACancelledDeviceSelectionChangesNothing) {
  ConfigureTwoBank(R"({"library": {"select_dialog": "NO-SUCH-DEVICE"}})");
  OpenDialog();
  // The whole preview is kept and compared, which also covers the loaders, the byte order and the
  // other options that have no check of their own here.
  std::string sBefore = Preview();
  Click("...");
  EXPECT_EQ(m_pDlg->GetDeviceEdit()->text().toStdString(), "SIM-TWOBANK");
  EXPECT_EQ(Preview(), sBefore);
  EXPECT_EQ(m_pDlg->GetBankTable()->rowCount(), 2);
}

TEST_F(GdbGuiConfig, ARefusedLoaderLeavesTheBankTableEmptyAndOKStoresNoBanks) {
  // Here the library's entry 59 is present but its call returns -1.
  // WithoutTheLoaderCheckEntryTheBankTableIsEmpty hides the same entry instead, and both must end
  // with an empty, disabled table.
  ConfigureTwoBank(R"({"library": {"faults": [{"call": "entry 59", "result": -1}]}})");
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  // Starting from 2 shows that OK really writes the 0 and does not just leave an old count in
  // place.
  S.NumFlashBanks = 2;
  OpenDialog();
  EXPECT_EQ(m_pDlg->GetBankTable()->rowCount(), 0);
  EXPECT_FALSE(m_pDlg->GetBankTable()->isEnabled());
  Click("&OK");
  EXPECT_EQ(S.NumFlashBanks, 0);
}

TEST_F(GdbGuiConfig, AnUnknownOrEmptyDeviceHasNoBanks) {
  for (const char* sDevice : {"NO-SUCH-DEVICE", ""}) {
    SCOPED_TRACE(sDevice);
    GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
    UTIL_CopyString(S.acDeviceName, sDevice, sizeof(S.acDeviceName));
    S.NumFlashBanks = 2;
    OpenDialog();
    EXPECT_EQ(m_pDlg->GetBankTable()->rowCount(), 0);
    EXPECT_FALSE(m_pDlg->GetBankTable()->isEnabled());
    // An empty name still yields the option, so the text looked for then is " -device  -endian"
    // with two spaces in a row.
    EXPECT_NE(Preview().find(std::string(" -device ") + sDevice + " -endian"), std::string::npos) << Preview();
    Click("&OK");
    EXPECT_EQ(S.NumFlashBanks, 0);
    delete m_pDlg;
  }
}

TEST_F(GdbGuiConfig, WithoutTheLoaderCheckEntryTheBankTableIsEmpty) {
  ConfigureTwoBank(R"({"library": {"hide_entries": [59]}})");
  OpenDialog();
  EXPECT_EQ(m_pDlg->GetBankTable()->rowCount(), 0);
  EXPECT_FALSE(m_pDlg->GetBankTable()->isEnabled());
  EXPECT_NE(Preview().find(" -device SIM-TWOBANK -endian"), std::string::npos) << Preview();
}

TEST_F(GdbGuiConfig, TheIPInformationClosesWithTheDialog) {
  OpenDialog();
  Click("&TCP/IP");
  bool Shown = false;
  // A QPointer becomes null when its object is destroyed. The check after the click therefore
  // holds whether the information window was deleted or merely hidden.
  QPointer<QWidget> pInfo;
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        Shown = true;
        pInfo = w;
        // This runs while the click on "Info" is still inside the information dialog's modal loop,
        // so the outer dialog is closed underneath an open modal one. Click returns only when that
        // loop has ended.
        m_pDlg->close();  /* the configuration dialog closes: the information goes with it */
      },
      guitest::ModalAnswerer::ByClass("IPInfoDialog"));
  Click("Info");
  EXPECT_TRUE(Answer.answered());
  EXPECT_TRUE(Shown);
  EXPECT_TRUE(pInfo.isNull() || !pInfo->isVisible());
  EXPECT_FALSE(m_pDlg->isVisible());
}

/*********************************************************************
 * OK and Cancel
 */
TEST_F(GdbGuiConfig, CancelAfterEditingLeavesTheRecordAsItWas) {
  // The copy is taken before the dialog is created, so a write made while opening would be noticed
  // as well as one made by an edit. Comparing the whole record also covers fields that the edits
  // below do not touch.
  GDBSRV_SETTINGS Before = *GDBSRV_GetSettings();
  OpenDialog();
  Click("&TCP/IP");
  TypeAndFinish(m_pDlg->GetHostEdit(), "probe.example");
  Click("A&daptive clocking");
  Find<QCheckBox>("Localhost only")->setChecked(false);
  m_pDlg->GetLoaderCombo(0)->setCurrentIndex(1);
  TypeAndFinish(m_pDlg->GetScriptEdit(), "/tmp/x.ZelvoScript");
  Click("&Cancel");
  EXPECT_FALSE(m_pDlg->isVisible());
  EXPECT_EQ(std::memcmp(&Before, GDBSRV_GetSettings(), sizeof(Before)), 0);
}

TEST_F(GdbGuiConfig, OKStoresTheSwitchesAsOneAndTheFileHoldsOne) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  S.LocalhostOnly = 0;
  S.InitRegs = 0;
  S.LogToFile = 0;
  UTIL_CopyString(S.acDefaultLogPath, m_Dir.Path("server.log").c_str(), sizeof(S.acDefaultLogPath));
  OpenDialog();
  Find<QCheckBox>("Init registers")->setChecked(true);
  Find<QCheckBox>("Localhost only")->setChecked(true);
  Find<QCheckBox>("Generate logfile")->setChecked(true);
  guitest::settle();
  // The options are expected side by side in one string, so their order and the quotes around the
  // log path are checked too.
  EXPECT_NE(Preview().find(" -ir -LocalhostOnly -logtofile -log \"" + m_Dir.Path("server.log") + "\""),
            std::string::npos)
      << Preview();
  Click("&OK");
  EXPECT_EQ(S.InitRegs, 1);
  EXPECT_EQ(S.LocalhostOnly, 1u);
  EXPECT_EQ(S.LogToFile, 1);
  // The record is written to the file by this separate call. Each value is searched together with
  // its line end, so "InitRegs = 10" would not pass for 1.
  GDBGUI_SaveSettings();
  std::string sFile = TestReadFile(SettingsPath());
  EXPECT_NE(sFile.find("Localhost = 1\r\n"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("InitRegs = 1\r\n"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("LogFileEnabled = 1\r\n"), std::string::npos) << sFile;
}

// The hook function has no parameter for the test's own data, so the path to return and the
// caption and filter it was given pass through these globals.
QString g_sChosenScript;
QString g_sAskedCaption, g_sAskedFilter;
QString _ChooseScript(int, QWidget*, const QString& Caption, const QString&, const QString& Filter, QString*,
                      QFileDialog::Options) {
  g_sAskedCaption = Caption;
  g_sAskedFilter = Filter;
  // An empty string means that the user cancelled, as with Qt's own file dialog functions.
  return g_sChosenScript;
}

TEST_F(GdbGuiConfig, TheScriptChosenInTheFileDialogIsStored) {
  OpenDialog();
  QTUTIL_TEST_SetFileDialogHook(_ChooseScript);
  g_sChosenScript.clear();  /* cancelled: nothing changes */
  QList<QAbstractButton*> aDots;
  for (QAbstractButton* p : m_pDlg->findChildren<QAbstractButton*>()) {
    if (p->text() == QStringLiteral("...") && p->isVisible()) {
      aDots.push_back(p);
    }
  }
  ASSERT_EQ(aDots.size(), 2);  /* device, script (the log path's is hidden) */
  // Child order need not be the order on screen, so the script's button is found as the lower of
  // the two. mapTo turns both positions into the dialog's coordinates, since y values relative to
  // different parents could not be compared.
  QAbstractButton* pScript = aDots[1]->mapTo(m_pDlg, QPoint()).y() > aDots[0]->mapTo(m_pDlg, QPoint()).y()
                                 ? aDots[1]
                                 : aDots[0];
  pScript->click();
  EXPECT_EQ(g_sAskedCaption.toStdString(), "Select Zelvo script file");
  EXPECT_EQ(g_sAskedFilter.toStdString().rfind("Zelvo Script files (*.ZelvoScript);;All files (*", 0), 0u);
  EXPECT_TRUE(m_pDlg->GetScriptEdit()->text().isEmpty());
  g_sChosenScript = QString::fromStdString(m_Dir.Path("board.ZelvoScript"));
  pScript->click();
  EXPECT_EQ(m_pDlg->GetScriptEdit()->text(), g_sChosenScript);
  Click("&OK");
  EXPECT_EQ(std::string(GDBSRV_GetSettings()->acProbeScriptFile), g_sChosenScript.toStdString());
}

TEST_F(GdbGuiConfig, ThePreviewOfAFixtureConfiguration) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  S.HostInterface = 1;
  S.SelectMode = 2;
  UTIL_CopyString(S.acNickname, "Bench-7", sizeof(S.acNickname));
  S.Endian = 1;
  S.TargetInterface = 1;  /* SWD */
  S.SpeedKHz = 2667;
  S.UseMaxSpeed = 0;
  S.UseAdaptive = 0;
  // Bank 0 gets the second loader and bank 1 the default one, so only bank 0, at address 0x0,
  // shows up behind the device name.
  S.aFlashLoaderIndex[0] = 1;
  S.aFlashLoaderIndex[1] = 0;
  S.InitRegs = 1;
  S.LocalhostOnly = 0;
  S.LogToFile = 1;
  UTIL_CopyString(S.acDefaultLogPath, "/var/log/gdb server.log", sizeof(S.acDefaultLogPath));
  UTIL_CopyString(S.acProbeScriptFile, "/opt/board.ZelvoScript", sizeof(S.acProbeScriptFile));
  OpenDialog();
  // This is the one test that compares the complete line, so it fixes the order of all options.
  // Switching off LocalhostOnly is written out as "-noLocalhostOnly" rather than omitted, and both
  // paths are quoted although only the log path contains a space.
  EXPECT_EQ(Preview(),
            "-USB Bench-7 -device SIM-TWOBANK?BankAddr=0x0&Loader=LoaderB -endian big -if SWD -speed 2667 -ir "
            "-noLocalhostOnly -logtofile -log \"/var/log/gdb server.log\" -scriptfile \"/opt/board.ZelvoScript\" "
            "-port 2331 -SWOPort 2332 -TelnetPort 2333");
  EXPECT_EQ(m_pDlg->windowTitle().toStdString(), std::string(PROGINFO_GetFullName()) + " Config");
}

TEST_F(GdbGuiConfig, LongTextsAreCutToTheirFieldsAndThePreviewTo1023) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  std::string sLong(300, 'p');
  UTIL_CopyString(S.acProbeScriptFile, sLong.c_str(), sizeof(S.acProbeScriptFile));
  UTIL_CopyString(S.acDefaultLogPath, sLong.c_str(), sizeof(S.acDefaultLogPath));
  S.LogToFile = 1;
  S.HostInterface = 2;
  // 127 characters fill the record's host, but the dialog's field keeps 63 of them. The nickname
  // is cut from 40 to 31 in the same way, although the preview uses the host and not the nickname.
  UTIL_CopyString(S.acIPHost, std::string(127, 'h').c_str(), sizeof(S.acIPHost));
  S.SelectMode = 2;
  UTIL_CopyString(S.acNickname, std::string(40, 'n').c_str(), sizeof(S.acNickname));
  OpenDialog();
  const CFGDLG_DATA* p = CFGDLG_GetData();
  EXPECT_EQ(std::strlen(p->acHost), 63u);
  EXPECT_EQ(std::strlen(p->acNickname), 31u);
  EXPECT_EQ(std::strlen(p->acScriptPath), 259u);
  EXPECT_LE(Preview().size(), 1023u);
  // Calling the formatter with a small buffer forces a cut at a known place: 40 bytes hold 39
  // characters and the terminating zero, which is "-IP " with 4 characters and then 35 of the
  // host's 63.
  char acSmall[40];
  CFGDLG_FormatCommandLine(p, acSmall, sizeof(acSmall));
  EXPECT_EQ(std::strlen(acSmall), 39u);
  EXPECT_EQ(std::string(acSmall), std::string("-IP ") + std::string(35, 'h'));
}

}  // namespace
