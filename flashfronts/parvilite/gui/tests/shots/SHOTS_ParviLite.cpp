/*
 * SHOTS_ParviLite: the configuration window with a two-bank device, the
 * error box of OK without a bank, and the main window with a ".bin" and
 * with a ".hex" file and its log. One worker per process: the shots run in
 * this order on windows kept across them.
 */
#include <stdlib.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "ConfigWindow.h"
#include "CustTextArea.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "LITE.h"
#include "MainWindow.h"
#include "QTUTIL.h"
#include "SHOTS.h"
#include "SYS.h"
#include "TESTSUPPORT.h"

namespace {

// Folder that XDG_CONFIG_HOME points to. _StartConfig creates it once, and _ChooseAndGrab also
// writes its data files there.
TestTempFolder* _pDir = nullptr;
ConfigWindow*   _pConfig = nullptr;
// Path that _FileDialog hands back. It has to be set before the file button is clicked.
std::string     _sChosen;

// Takes the place of the real file dialog: it ignores all its arguments and returns _sChosen, so a
// click on the file button picks a file without user input.
QString _FileDialog(int, QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) {
  return QString::fromLocal8Bit(_sChosen.c_str());
}

// Returns false in every case, so a caller can store the message and leave in one statement.
bool _Fail(std::string* pError, const std::string& s) {
  *pError = s;
  return false;
}

/* The configuration window once, on the fixture library and a settings
 * file that checks both banks. */
bool _StartConfig(std::string* pError) {
  // The pointer doubles as the "already started" flag. Later shots get the same window in the
  // state the earlier ones left it in.
  if (_pConfig != nullptr) {
    return true;
  }
  _pDir = new TestTempFolder("parvilite-shots-");
  // The environment, the folder and the settings file are prepared before the window is
  // constructed, so that it starts on them and not on the user's own configuration.
  setenv("SIMPROBE_CONFIG", LITE_SHOTS_DATA "/simlite.json", 1);
  setenv("XDG_CONFIG_HOME", _pDir->Dir().c_str(), 1);
  SYS_DIR_Create(_pDir->Path("Kovren").c_str());
  // Interface = 2 is the table row of SWD, not its interface number. The loader list 1, 0 holds
  // one index per bank: 1 is "LoaderB" for the first bank, 0 is "Default" for the second.
  _pDir->Write("Kovren/" LITE_SETTINGS_FILE, "[Device]\r\nName=\"SIM-LITE2\"\r\nInterface = 2\r\nSpeed = 4000\r\n"
                                             "NumBanks = 2\r\nSelectedFlashbanks[2] = 1, 1\r\n"
                                             "SelectedFlashloader[2] = 1, 0\r\n");
  QTUTIL_TEST_SetFileDialogHook(_FileDialog);
  // Has to exist before the constructor runs, because the info box is modal and is expected to
  // have been answered by the time the constructor returns.
  guitest::ModalAnswerer Info(guitest::ModalAnswerer::ClickButton("O.K."),
                              guitest::ModalAnswerer::ByTitle("Parvi Lite Info"));
  _pConfig = new ConfigWindow();
  _pConfig->setProperty(SHOTS_KEEP_PROPERTY, true);
  // The bank table may be filled after the constructor has returned, so the first fill is polled
  // for, up to 10 seconds.
  if (!Info.answered() || !guitest::tryUntil([] { return _pConfig->GetNumFills() >= 1; }, 10000)) {
    return _Fail(pError, "the configuration window did not fill its bank table");
  }
  return true;
}

/* The main window: OK in the configuration window with a bank checked. */
MainWindow* _StartMain(std::string* pError) {
  if (!_StartConfig(pError)) {
    return nullptr;
  }
  if (_pConfig->GetMainWindow() == nullptr) {
    // The error-box shot leaves both banks unchecked, and OK without a bank brings up the error
    // box instead of the main window. Checking bank 0 makes this step independent of the shots
    // before it.
    _pConfig->GetBankCheckBox(0)->setChecked(true);
    _pConfig->GetOKButton()->click();
  }
  MainWindow* p = _pConfig->GetMainWindow();
  if (p == nullptr) {
    // The result of _Fail is not needed here: the null pointer returned below tells the caller of
    // the failure.
    _Fail(pError, "OK opened no main window");
  } else {
    p->setProperty(SHOTS_KEEP_PROPERTY, true);  // both main-window shots show it
  }
  return p;
}

bool _ChooseAndGrab(const std::string& sName, const std::string& sContent, const std::string& sLastLine,
                    QImage* pImage, QSize* pExpected, std::string* pError) {
  MainWindow* p = _StartMain(pError);
  if (p == nullptr) {
    return false;
  }
  // Write returns the full path, which the dialog hook reads during the click on the next line.
  _sChosen = _pDir->Write(sName, sContent);
  p->GetSelFileButton()->click();
  if (!guitest::tryUntil([p] { return !p->IsBusy() && p->GetStatusLabel()->text() == "Ready"; }, 10000)) {
    return _Fail(pError, "the data-file information did not end");
  }
  CustTextArea* pArea = p->GetLogView()->GetArea();
  // Gives the text of the log's last line, or an empty string if the log is empty or the line
  // cannot be read. The polling below then just tries again.
  auto LastLine = [pArea] {
    std::string s;
    uint32_t n = pArea->GetLineCount();
    return n > 0 && pArea->GetLineForTest(n - 1, &s, nullptr) ? s : std::string();
  };
  // The log is polled separately from the status. For the second file it still holds the first
  // file's lines, so only the exact last line shows that the new output has arrived.
  if (!guitest::tryUntil([&] { return LastLine() == sLastLine; }, 10000)) {
    return _Fail(pError, "the log ends with \"" + LastLine() + "\", not \"" + sLastLine + "\"");
  }
  guitest::settle();
  return SHOTS_ShowAndGrab(p, pImage, pExpected) && guitest::waitUntilOnScreen(p);
}

}  // namespace

// The order matters: the first shot shows the check marks as loaded from the settings, the second
// clears them, and _StartMain sets bank 0 again for the third. The last one reuses the main
// window.
std::vector<SHOT> SHOTS_ParviLiteGroup(void) {
  return {
      {"config-two-banks",
       "The configuration window: \"SIM-LITE2\" in \"Target device\" with \"...\", \"SWD\" and 4000 kHz, and two "
       "rows in \"Flash banks\" (both checked, 0x00000000 \"Code Flash\" with loader \"LoaderB\", 0x10000000 "
       "\"Data Flash\" with \"Default\"); the OK button below.",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         return _StartConfig(pError) && SHOTS_ShowAndGrab(_pConfig, pImage, pExpected);
       }},
      {"config-no-bank-error",
       "The box \"Parvi Lite Error\" with \"Error: No flash bank selected. Select a flash bank for Parvi Lite to "
       "work with.\" and the button \"O.K.\", after OK with both banks unchecked.",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         if (!_StartConfig(pError)) {
           return false;
         }
         _pConfig->GetBankCheckBox(0)->setChecked(false);
         _pConfig->GetBankCheckBox(1)->setChecked(false);
         // The click is passed as a function because it opens a modal box: the picture has to be
         // taken while the click is still being handled.
         return SHOTS_ModalShot([] { _pConfig->GetOKButton()->click(); }, pImage, nullptr, pExpected, pError);
       }},
      {"main-bin",
       "The main window after choosing \"app.bin\": the target groups (\"SIM-LITE2\", \"SWD\", \"4000 kHz\"), the "
       "file's path, the group \"Prog. addr.\" with 0x00000000 beside it, \"Erase Chip\", \"Program Device\", and "
       "the log with \"Selected file: ...\" and \"Data file contains 4 KB of data.\"; the status bar says "
       "\"Ready\".",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         return _ChooseAndGrab("app.bin", std::string(4096, '\x5A'), "Data file contains 4 KB of data.", pImage,
                               pExpected, pError);
       }},
      {"main-hex",
       "The main window after choosing \"two.hex\": no \"Prog. addr.\" group, and the log ends with \"Data file "
       "contains 2 memory ranges:\" and the lines \"#0: 0x08000000 - 0x08000003 (4 Bytes)\" and \"#1: 0x08010010 "
       "- 0x08010013 (4 Bytes)\".",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         // The type 04 records set the upper address half to 0x0800 and then 0x0801. With the
         // record offsets 0x0000 and 0x0010, the four-byte data records land at 0x08000000 and
         // 0x08010010, hence two ranges.
         return _ChooseAndGrab("two.hex",
                               ":020000040800F2\n:04000000DEADBEEFC4\n:020000040801F1\n:0400100001020304E2\n"
                               ":00000001FF\n",
                               "  #1: 0x08010010 - 0x08010013 (4 Bytes)", pImage, pExpected, pError);
       }},
  };
}
