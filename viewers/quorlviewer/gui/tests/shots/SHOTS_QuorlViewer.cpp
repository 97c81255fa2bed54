/*
 * SHOTS_QuorlViewer: the configuration dialog in its three connection
 * modes, the channel dialog with 70 up channels, and the main window with
 * three terminals of target text and its log. One worker per process: the
 * shots run in this order.
 */
#include <stdio.h>
#include <stdlib.h>

#include <QTabWidget>

#include "ConfigDialog.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "QVIEW.h"
#include "SHOTS.h"
#include "TESTSUPPORT.h"

namespace {

// Produces the viewer's pictures for the shot list at the end, each entry pairing a name and a
// description of what must be seen with a function that takes the shot. The configuration shots
// need only the settings that _Setup loads. The channel and main shots share one connected window,
// which _Window opens on first use. The main shot also tears down window, settings and folder, so
// it has to stay last.
TestTempFolder* _pDir = nullptr;
MainWindow* _pWin = nullptr;
// Lives outside _ConfigShot because the dialog gets its address and is not deleted there.
QVIEW_CONN_CONFIG _Copy;

// Returns false so that a caller can store the message and fail in one statement.
bool _Fail(std::string* pError, const std::string& s) {
  *pError = s;
  return false;
}

// Needs an open window: _pWin is used without a check.
std::string _LogText() {
  std::string s;
  CustTextArea* pArea = _pWin->LogView()->GetArea();
  for (uint32_t i = 0; i < pArea->GetLineCount(); ++i) {
    std::string l;
    pArea->GetLineForTest(i, &l, nullptr);
    s += l + "\n";
  }
  return s;
}

/* The library's configuration and the settings, once. */
void _Setup(void) {
  if (_pDir != nullptr) {
    return;
  }
  _pDir = new TestTempFolder("quorlviewer-shots-");
  // The two up channels listed and the up_count of 68 add up to the 70 that the expected warning
  // names, more than the 64 rows the channel dialog shows.
  _pDir->Write("sim.json",
               "{\"probes\": [{\"serial\": 123456}],\n"
               " \"targets\": {\"board1\": {\"core\": \"virtual\", \"activities\": [{\"kind\": \"quorl_terminal\",\n"
               "  \"ram\": [\"0x20000100\", 8192], \"period_us\": 1000, \"up_count\": 68,\n"
               "  \"up\": [{\"name\": \"Terminal\", \"size\": 512, \"chunks\": [\"426f6f7420524f4d2076312e32206f6b0d0a\",\n"
               "    \"ff3173656e736f723a2032312e3520432c20343820252072480d0a\", \"ff327461736b2069646c653a20393720250d0a\",\n"
               "    \"ff306d61696e206c6f6f702072756e6e696e670d0a\", \"ff3173656e736f723a2032312e3620432c20343720252072480d0a\"]},\n"
               "   {\"name\": \"Data\", \"size\": 1024, \"stream\": {\"bytes_per_period\": 50}}],\n"
               "  \"down\": [{\"name\": \"Terminal\", \"size\": 16}]}]}}}\n");
  // Both variables must be set before the settings are loaded and the window connects, so that the
  // run uses this folder and not the user's own configuration.
  setenv("SIMPROBE_CONFIG", _pDir->Path("sim.json").c_str(), 1);
  setenv("XDG_CONFIG_HOME", _pDir->Dir().c_str(), 1);
  QVIEW_InitVersionStrings();
  QVIEW_LoadSettings(&QVIEW_Settings);
}

// Mode 0 is USB, 1 is TCP/IP and 2 an existing session, as the shot list passes them.
bool _ConfigShot(int Mode, QImage* pImage, QSize* pExpected, std::string*) {
  _Setup();
  // Starts from the loaded settings each time and then sets every field the modes differ in, so
  // nothing is left from the shot before. Mode 2, for example, gives Attach 1, HostIF 1, no serial
  // number, an empty host and port 19033.
  _Copy = *QVIEW_Settings.pConn;
  _Copy.Attach = Mode == 2 ? 1 : 0;
  _Copy.HostIF = Mode == 1 ? 2 : 1;
  _Copy.SerialNo = Mode == 0 ? 123456 : 0;
  _Copy.SelectionGiven = Mode == 0 ? 1 : 0;
  snprintf(_Copy.acHost, sizeof(_Copy.acHost), "%s", Mode == 1 ? "192.168.10.40" : "");
  _Copy.LocalPort = Mode == 2 ? 19033 : 0;
  ConfigDialog* pDlg = new ConfigDialog(nullptr, &_Copy);
  guitest::settle();
  return SHOTS_ShowAndGrab(pDlg, pImage, pExpected) && guitest::waitUntilOnScreen(pDlg);
}

/* The window, connected directly, with its three terminals' tabs. */
bool _Window(std::string* pError) {
  _Setup();
  // A second call reuses the window, since a process can have only one worker.
  if (_pWin != nullptr) {
    return true;
  }
  // The 1 is the auto-connect flag: with 0 the window would open the configuration dialog first.
  _pWin = new MainWindow(1);
  _pWin->setProperty(SHOTS_KEEP_PROPERTY, true);
  _pWin->resize(900, 560);
  // Four tabs are "All Terminals" and terminals 0 to 2. The terminals' tabs come with the target's
  // output, hence the wait of up to 15 s; on a timeout the log goes into the error text.
  if (!guitest::tryUntil([] { return _pWin->Tabs()->count() == 4; }, 15000)) {
    return _Fail(pError, "the terminals' tabs did not open; log:\n" + _LogText());
  }
  return true;
}

bool _ChannelShot(QImage* pImage, QSize* pExpected, std::string* pError) {
  if (!_Window(pError)) {
    return false;
  }
  return SHOTS_ModalShot(
      [] {
        _pWin->_OnMenuChannelInfos();
        guitest::tryUntil([] { return _LogText().find("limited to max. 64") != std::string::npos; }, 10000);
        // The condition is never true, so this simply keeps events running for 1.5 s.
        guitest::tryUntil([] { return false; }, 1500);  /* the dialog's request follows the warning */
      },
      pImage, nullptr, pExpected, pError);
}

bool _MainShot(QImage* pImage, QSize* pExpected, std::string* pError) {
  if (!_Window(pError)) {
    return false;
  }
  _pWin->Tabs()->setCurrentIndex(0);
  guitest::settle();
  // The result is kept in a variable because the window must still exist for the grab, while the
  // clean-up below has to run whether or not it worked.
  const bool Taken = SHOTS_ShowAndGrab(_pWin, pImage, pExpected) && guitest::waitUntilOnScreen(_pWin);
  /* the last shot: the close ends the worker, then the folder can go */
  _pWin->close();
  delete _pWin;
  _pWin = nullptr;
  // The settings are closed while their folder still exists; deleting the folder comes after.
  QVIEW_ExitSettings();
  delete _pDir;
  _pDir = nullptr;
  return Taken;
}

}  // namespace

// The order matters: the three dialog shots need no window, the channel shot opens it and the main
// shot deletes it. The serial number, host and port in the descriptions repeat the values set in
// _ConfigShot, so change them together.
std::vector<SHOT> SHOTS_QuorlViewerGroup(void) {
  return {
      {"config-usb",
       "\"Zelvo Quorl Viewer V9.64 | Configuration\": \"&USB\" chosen with \"&SN / Nickname\" ticked and 123456 "
       "beside it, no host field; the groups \"Specify Target Device\" (\"unspecified\"), \"Script file "
       "(optional)\", \"Target Interface && Speed\" (SWD, 4000 kHz, no chain widget) enabled; \"Quorl Control "
       "Block\" with its three radio buttons (\"Auto &Detection\" hidden for the unknown device) and the help text; "
       "no text cut off.",
       [](QImage* p, QSize* e, std::string* s) { return _ConfigShot(0, p, e, s); }},
      {"config-tcpip",
       "The same dialog with \"&TCP/IP\" chosen: the host field shows 192.168.10.40, the SN box is gone.",
       [](QImage* p, QSize* e, std::string* s) { return _ConfigShot(1, p, e, s); }},
      {"config-session",
       "The same dialog with \"&Existing Session\": \"Auto &Reconnect\" and \"Use non-default &port\" (ticked, "
       "19033) show; the device, script and interface groups and \"Force go on connect\" are greyed out.",
       [](QImage* p, QSize* e, std::string* s) { return _ConfigShot(2, p, e, s); }},
      {"channels-70",
       "\"Zelvo Quorl Viewer V9.64 Channel Description\": \"Up channels:\" with 64 rows (#0 \"Terminal\" 512, #1 "
       "\"Data\" 1024, then \"Ch2\"...), columns Id, Name, Size, Mode; \"Down channels:\" with #0 \"Terminal\" 16.",
       _ChannelShot},
      {"main-three-terminals",
       "The main window \"Zelvo Quorl Viewer V9.64\": menus File, Terminals, Input, Logging, Help; tabs "
       "\"All Terminals\", \"Terminal 0\", \"Terminal 1\", \"Terminal 2\"; the All Terminals view with lines "
       "\"00> Boot ROM v1.2 ok\", \"01> sensor: ...\" (other colour), \"02> task idle: 97 %\", \"00> main loop "
       "running\"; the input line with \"Enter\" and \"Clear\"; the splitter grip; the Log view with green "
       "\"LOG: \" lines (\"Terminal 0 added.\" ..., \"Quorl Viewer connected.\") and the yellow warning "
       "\"70 up channels available but channel info dialog is limited to max. 64 channels.\"; the status bar "
       "with a status text, an empty activity and a byte count.",
       _MainShot},
  };
}
