/*
 * SHOTS_GdbGui: the main window of the GDB server GUI on a running server
 * (the simulated probe, free loopback ports, raw RSP clients), the
 * target-lost box, the IP information dialog, the configuration dialog
 * over crafted settings records, and the questions of the server threads.
 * The main window is kept across the shots of a group and ended by the
 * last one.
 */
#include <stdlib.h>

#include <dlfcn.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QTest>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "CFGDLG.h"
#include "ConfigDialog.h"
#include "CustLineEdit.h"
#include "GDBGUI.h"
#include "GDBGUI_TestBench.h"
#include "GDBSRV.h"
#include "GUITEST.h"
#include "IPInfoDialog.h"
#include "MainWindow.h"
#include "OUT.h"
#include "SHOTS_GDBGUI.h"
#include "SP_BackDoor.h"
#include "TESTSUPPORT.h"
#include "UTIL.h"

namespace {

/* The server and its clients for the shots of one group. */
struct SERVER {
  // Holds config.json and, when "@LOG" is used, the log file, so it has to outlive the running
  // server.
  std::unique_ptr<TestTempFolder> pDir;
  // Owns the argument strings. Argv points into them, so they must not be changed or moved while
  // the window may use Argv.
  std::vector<std::string> Args;
  std::vector<char*> Argv;
  // Non-null while a group's server runs; _Start uses it to tell whether there is anything to
  // start.
  MainWindow* pWindow = nullptr;
  // Kept here rather than in a shot, so the connections stay open from one shot to the next and
  // the client count adds up.
  std::unique_ptr<RawClient> apClient[2];
};
// Shared by the shots of a group: _Start fills it, _Connect and _Grab work on it, and _End lets go
// of the window.
SERVER _Server;

// The result is always false, so a caller can store the message and leave with one return
// statement.
bool _Fail(std::string* pError, const std::string& s) {
  *pError = s;
  return false;
}

/* Starts the server once (the first shot of the group): the probe's
 * configuration, the main window from the arguments, ready for GDB. */
bool _Start(const std::vector<std::string>& Extra, std::string* pError) {
  // Extra has an effect only on the call that creates the window; later calls return at once and
  // keep the running server with its first arguments.
  if (_Server.pWindow != nullptr) {
    return true;
  }
  _Server.pDir = std::make_unique<TestTempFolder>("gdbgui-shots-");
  std::string sFw = GDBSERVER_FW_DIR;
  std::ifstream f(sFw + "/sim-m4f.json");
  if (!f.good()) {
    return _Fail(pError, "no " + sFw + "/sim-m4f.json");
  }
  nlohmann::json Config = nlohmann::json::parse(f);
  // Replaces the image path from the file with one under the firmware folder, so it does not
  // depend on the current directory.
  Config["targets"]["board"]["flash_image"] = sFw + "/gdbtest.bin";
  Config["targets"]["board"]["core"] = "cortex-m";
  // Has to happen before the window is created, as that starts the server which uses the simulated
  // probe.
  setenv("SIMPROBE_CONFIG", _Server.pDir->Write("config.json", Config.dump(2)).c_str(), 1);
  // The order matters: the GDB port is element 6 (0 is the program name, 5 is "-port"), and
  // _Connect reads it from there. Extra arguments are appended behind, so they do not shift it.
  _Server.Args = {"ZelvoGDBServer", "-device", "SIM-CM4F", "-if", "SWD", "-port", std::to_string(GdbGuiFreePort()),
                  "-SWOPort", std::to_string(GdbGuiFreePort()), "-TelnetPort", std::to_string(GdbGuiFreePort())};
  for (const std::string& s : Extra) {
    // "@LOG" stands for a path in the temporary folder, which the shot lists cannot know because
    // the folder is created only here.
    _Server.Args.push_back(s == "@LOG" ? _Server.pDir->Path("gdbserver.log") : s);
  }
  // A separate loop after the last push_back: growing Args could move its strings and leave
  // pointers taken earlier dangling.
  for (std::string& s : _Server.Args) {
    _Server.Argv.push_back(&s[0]);
  }
  // Ends the array with a null pointer as for main(); it is not counted, since the window gets
  // Args.size() as the number of arguments.
  _Server.Argv.push_back(nullptr);
  _Server.pWindow = new MainWindow((int)_Server.Args.size(), _Server.Argv.data());
  // Tells the screenshot frame not to delete the window after the shot, because the next shots of
  // the group use it again.
  _Server.pWindow->setProperty(SHOTS_KEEP_PROPERTY, true);
  // A fixed size keeps the shots of the group comparable.
  _Server.pWindow->resize(820, 560);
  // Clients can connect only once the server waits for GDB, so no shot goes on before this state.
  // After 30 seconds the shot fails with a message instead of hanging.
  if (!guitest::tryUntil([] { return GDBSRV_GetStatus()->ServerState.load() == GDBSRV_STATE_WAITING; }, 30000)) {
    return _Fail(pError, "the server did not get ready");
  }
  return true;
}

/* The window once its GDB field shows sText. */
bool _Grab(const char* sText, QImage* pImage, QSize* pExpected, std::string* pError) {
  MainWindow* p = _Server.pWindow;
  // The client count reaches the panel with a delay, so the field is polled for up to 10 seconds.
  // Grabbing at once could show the state of the previous shot.
  if (!guitest::tryUntil([&] { return p->GetField(MAINWINDOW_FIELD_GDB)->text() == QString::fromLatin1(sText); },
                         10000)) {
    return _Fail(pError, "the GDB field shows \"" + p->GetField(MAINWINDOW_FIELD_GDB)->text().toStdString() +
                             "\", not \"" + sText + "\"");
  }
  // Brings the window to the front and waits until it is really on screen, so the image shows it
  // active and painted.
  p->activateWindow();
  guitest::waitUntilOnScreen(p);
  return SHOTS_ShowAndGrab(p, pImage, pExpected);
}

bool _Connect(int i, std::string* pError) {
  // Storing the client in _Server keeps it connected after this function returns; i is 0 for the
  // first client and 1 for the second.
  _Server.apClient[i] = std::make_unique<RawClient>(std::stoi(_Server.Args[6]));
  // A completed request proves that the server is serving the connection, which an open socket
  // alone would not. S05 is the remote protocol's stop reply with signal 5.
  if (_Server.apClient[i]->Request("?") != "S05") {
    return _Fail(pError, "a raw client could not connect");
  }
  return true;
}

/* The last shot of a group ends the server (the frame deletes the window). */
void _End() {
  // Without the keep property the frame deletes the window after this shot. The pointer is dropped
  // as well, so nothing here uses the window afterwards.
  _Server.pWindow->setProperty(SHOTS_KEEP_PROPERTY, false);
  _Server.pWindow = nullptr;
}

}  // namespace

// The shots build on each other and must run in this order: the first starts the server, the next
// two add one client each, and the last ends it.
std::vector<SHOT> SHOTS_GdbGuiMainGroup(void) {
  std::vector<SHOT> a;
  a.push_back({"waiting", "started with -device: GDB row \"Waiting for connection\" with a red light, Zelvo row "
                          "\"Connected\" green with SWD and 4000 kHz, device \"SIM-CM4F (Halted)\" green, 3.30V, "
                          "little endian, logfile \"(Not enabled)\"; the log shows the banner (\"GUI Version\"), the "
                          "start settings and \"Waiting for GDB connection...\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 // The && stops at the first failure, so pError keeps the message of the step that
                 // failed.
                 return _Start({}, pError) && _Grab("Waiting for connection", pImage, pExpected, pError);
               }});
  a.push_back({"one-client", "a raw client connected: GDB row \"127.0.0.1, 1 client connected\" with a green light; "
                             "the log ends with \"Connected to 127.0.0.1\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 return _Connect(0, pError) && _Grab("127.0.0.1, 1 client connected", pImage, pExpected, pError);
               }});
  a.push_back({"two-clients", "a second client: \"127.0.0.1, 2 clients connected\" (plural)",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 return _Connect(1, pError) && _Grab("127.0.0.1, 2 clients connected", pImage, pExpected, pError);
               }});
  a.push_back({"log-hidden", "\"Show log window\" unticked: the log view is gone below the \"Clear Log\" button, "
                             "the panel unchanged",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 // Hides the log for this shot only; the second click below shows it again for the
                 // next one. The result is held in Ok so that this click also happens when the
                 // grab failed.
                 QTest::mouseClick(_Server.pWindow->GetCheckBox(1), Qt::LeftButton);
                 bool Ok = _Grab("127.0.0.1, 2 clients connected", pImage, pExpected, pError);
                 QTest::mouseClick(_Server.pWindow->GetCheckBox(1), Qt::LeftButton);
                 return Ok;
               }});
  a.push_back({"target-lost", "the target's voltage gone: a warning box \"Kovren Zelvo GDB Server V9.64 Warning\" "
                              "with the warning icon, \"Target connection lost.\" and \"Make sure Zelvo and target "
                              "are connected.\" on two lines, one button \"O.K.\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 // Loading a library file that is already in the process yields the same instance,
                 // not a second copy. The voltage set through this pointer therefore reaches the
                 // simulated probe that the server loaded from this file.
                 void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
                 auto pfSetVTref = h != nullptr ? (SIMPROBE_PF_SetVTref*)dlsym(h, "SIMPROBE_SetVTref") : nullptr;
                 if (pfSetVTref == nullptr) {
                   return _Fail(pError, "no SIMPROBE_SetVTref");
                 }
                 bool Ok = SHOTS_ModalShot(
                     [&] {
                       // 900 mV is below the 1000 mV that the wait below compares with, so the
                       // target counts as lost.
                       pfSetVTref(900);
                       // Both conditions are needed: before the box opens there is no modal widget
                       // either, and only a VTarget under 1000 shows that the server has read the
                       // new voltage.
                       guitest::tryUntil([] { return QApplication::activeModalWidget() == nullptr &&
                                                     GDBSRV_GetStatus()->VTarget.load() < 1000; },
                                         10000);
                     },
                     pImage, nullptr, pExpected, pError);
                 // Comes after the modal shot, since the warning box needs the running window, and
                 // before the return, since this is the group's last shot.
                 _End();
                 return Ok;
               }});
  return a;
}

std::vector<SHOT> SHOTS_GdbGuiLogFileGroup(void) {
  std::vector<SHOT> a;
  a.push_back({"log-file", "started with -log: \"Generate logfile\" ticked and greyed out, the Logfile row shows "
                           "the file (…/gdbserver.log)",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 // The result is kept in a variable because the window must still be held while it
                 // is grabbed and be released before returning.
                 bool Ok = _Start({"-log", "@LOG"}, pError) && _Grab("Waiting for connection", pImage, pExpected, pError);
                 _End();
                 return Ok;
               }});
  return a;
}

std::vector<SHOT> SHOTS_GdbGuiIPInfoGroup(void) {
  std::vector<SHOT> a;
  a.push_back({"ipinfo-plain", "\"IP information\": the introduction across both columns, then Blank, Name (with "
                               "its example), Serial number (example 28100001), IP address (example 192.168.2.3) "
                               "in two columns, an OK button below",
               [](QImage* pImage, QSize* pExpected, std::string*) {
                 // The second argument selects the form: 0 gives the table with examples, 1 the
                 // tunnel text. The dialog gets no keep property, so it lasts for this one shot.
                 return SHOTS_ShowAndGrab(new IPInfoDialog(nullptr, 0), pImage, pExpected);
               }});
  a.push_back({"ipinfo-tunnel", "the tunnel form: only \"Please specify the serial number of the emulator you wish "
                                "to connect via TCP/IP tunnel.\" above the OK button",
               [](QImage* pImage, QSize* pExpected, std::string*) {
                 return SHOTS_ShowAndGrab(new IPInfoDialog(nullptr, 1), pImage, pExpected);
               }});
  return a;
}

namespace {

/* The configuration dialog's data: the two-bank devices, once per process. */
std::unique_ptr<TestTempFolder> _pConfigDir;

// The folder pointer doubles as the "already done" mark. It is held at file level so that the
// paths put into the environment stay valid after the shot that created them.
void _UseTwoBankDevices() {
  if (_pConfigDir != nullptr) {
    return;
  }
  _pConfigDir = std::make_unique<TestTempFolder>("gdbgui-shots-");
  std::ifstream f(std::string(GDBSERVER_FW_DIR) + "/sim-twobank.json");
  nlohmann::json Config = nlohmann::json::parse(f);
  // The environment belongs to the whole process, so this setting outlives the shot and replaces
  // the one made by an earlier _Start.
  setenv("SIMPROBE_CONFIG", _pConfigDir->Write("config.json", Config.dump(2)).c_str(), 1);
  setenv("XDG_CONFIG_HOME", _pConfigDir->Path("config").c_str(), 1);  /* no settings file of the user */
}

/* Settings from the defaults with the shot's changes, then the dialog. */
ConfigDialog* _Dialog(const std::function<void(GDBSRV_SETTINGS&)>& Change) {
  _UseTwoBankDevices();
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  GDBGUI_InitSettings(&S);
  UTIL_CopyString(S.acDeviceName, "SIM-TWOBANK", sizeof(S.acDeviceName));
  // Fixed numbers will do because no server is started for these dialogs, and they keep the
  // preview text the same on each run.
  S.GDBPort = 2331;
  S.SWOPort = 2332;
  S.TerminalPort = 2333;
  Change(S);
  return new ConfigDialog(nullptr);
}

/* A shot of the dialog on the defaults with the shot's changes. */
SHOT _ConfigShot(const char* sName, const char* sCheck, std::function<void(GDBSRV_SETTINGS&)> Change) {
  // Change is captured by value, since the lambda runs long after this function has returned.
  // Settings and dialog are made only when the shot is taken, so building the list leaves the
  // global record alone.
  return {sName, sCheck, [Change](QImage* pImage, QSize* pExpected, std::string*) {
            return SHOTS_ShowAndGrab(_Dialog(Change), pImage, pExpected);
          }};
}

// Returns the first visible button whose text matches exactly, or null. A button in a dialog that
// has not been shown yet is not visible, so the dialog must be shown before the search.
QAbstractButton* _Button(QWidget* pRoot, const char* sText) {
  for (QAbstractButton* p : pRoot->findChildren<QAbstractButton*>()) {
    if (p->text() == QString::fromLatin1(sText) && p->isVisible()) {
      return p;
    }
  }
  return nullptr;
}

/* A question of a server thread, asked through the window's bridge. */
bool _QuestionShot(const std::function<void()>& Ask, QImage* pImage, QSize* pExpected, std::string* pError) {
  if (!_Start({}, pError)) {
    return false;
  }
  // Declared outside the lambda so that the thread object lives until the modal shot has returned.
  std::unique_ptr<guitest::TestThread> pThread;
  bool Ok = SHOTS_ModalShot(
      [&] {
        // Asks from a thread of its own, as the server does, so the question takes the way across
        // threads to the window. The join gives up after 20 seconds.
        pThread = std::make_unique<guitest::TestThread>(Ask, "Asker");
        pThread->Join(20000);  /* the box closed: the question answered with its cancel value */
      },
      pImage, nullptr, pExpected, pError);
  return Ok;
}

}  // namespace

// Unlike the main group, these shots need no server and no order, because _Dialog resets the
// settings for each of them.
std::vector<SHOT> SHOTS_GdbGuiConfigGroup(void) {
  std::vector<SHOT> a;
  a.push_back(_ConfigShot("config-usb-serial",
                          "title \"Kovren Zelvo GDB Server V9.64 Config\": USB checked, \"SN / Nickname\" "
                          "ticked with 123456; device SIM-TWOBANK, Little Endian; the bank table with "
                          "0x00000000 Code Flash and 0x10000000 Data Flash, each with a \"Default\" loader "
                          "combo; SWD, \"Auto Selection\" checked and the kHz list greyed; script empty; "
                          "Localhost only ticked; ports 2331/2332/2333 each with a \"?\" link; the preview "
                          "\"-USB 123456 -device SIM-TWOBANK -endian little -if SWD -speed auto ...\"; OK "
                          "and Cancel at the right",
                          [](GDBSRV_SETTINGS& S) {
                            // SelectMode 1 together with the serial number gives "-USB 123456" in
                            // the preview, TargetInterface 1 gives "-if SWD" and UseMaxSpeed 1
                            // gives "-speed auto".
                            S.SelectMode = 1;
                            S.SerialNumber = 123456;
                            S.TargetInterface = 1;
                            S.UseMaxSpeed = 1;
                          }));
  a.push_back(_ConfigShot("config-banks-adaptive",
                          "two banks with \"LoaderB\" in both loader combos; the preview reads "
                          "\"-device SIM-TWOBANK?BankAddr=0x0&Loader=LoaderB&BankAddr=0x10000000&"
                          "Loader=LoaderB\"; \"Adaptive clocking\" checked, the kHz list greyed; "
                          "Generate logfile ticked with its path and \"...\" shown",
                          [](GDBSRV_SETTINGS& S) {
                            // One index per flash bank. Index 1 is LoaderB, while the untouched
                            // defaults of the previous shot show "Default". Each bank adds its own
                            // BankAddr and Loader pair to the device name, the first at 0x0 and
                            // the second at 0x10000000.
                            S.aFlashLoaderIndex[0] = 1;
                            S.aFlashLoaderIndex[1] = 1;
                            S.UseAdaptive = 1;
                            S.LogToFile = 1;
                            UTIL_CopyString(S.acDefaultLogPath, "/tmp/gdbserver.log", sizeof(S.acDefaultLogPath));
                          }));
  a.push_back(_ConfigShot("config-fixed-custom",
                          "\"Fixed\" checked with the kHz list enabled showing 3700 (a speed the list "
                          "lacks, its first entry); JTAG; Big Endian; a script path; the preview ends "
                          "\"-speed 3700 ... -scriptfile \\\"/opt/board.ZelvoScript\\\" -port 2331 ...\"",
                          [](GDBSRV_SETTINGS& S) {
                            // 3700 is deliberately a speed the list lacks, so the dialog has to
                            // add it as the first entry. Both automatic modes are switched off
                            // below because either one would grey the list.
                            S.SpeedKHz = 3700;
                            S.UseMaxSpeed = 0;
                            S.UseAdaptive = 0;
                            // Here 0 means JTAG, against 1 for SWD in the first shot; likewise
                            // Endian 1 means big endian.
                            S.TargetInterface = 0;
                            S.Endian = 1;
                            UTIL_CopyString(S.acProbeScriptFile, "/opt/board.ZelvoScript", sizeof(S.acProbeScriptFile));
                          }));
  a.push_back(_ConfigShot("config-tcpip",
                          "TCP/IP checked: the host line edit with 192.168.2.17 and the \"Info\" button "
                          "instead of the serial-number row; the preview starts \"-IP 192.168.2.17 -device\"",
                          [](GDBSRV_SETTINGS& S) {
                            // The value 2 selects TCP/IP, which replaces the serial-number row by
                            // the host field and makes the preview start with "-IP".
                            S.HostInterface = 2;
                            UTIL_CopyString(S.acIPHost, "192.168.2.17", sizeof(S.acIPHost));
                          }));
  a.push_back({"config-ipinfo", "\"Info\" pressed in the TCP/IP form: the IP information dialog (Blank, Name, "
                                "Serial number, IP address with examples, OK)",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 ConfigDialog* pDlg = _Dialog([](GDBSRV_SETTINGS& S) { S.HostInterface = 2; });
                 // The dialog is shown and its events are handled first, because _Button finds
                 // visible buttons only.
                 pDlg->show();
                 guitest::settle();
                 QAbstractButton* pInfo = _Button(pDlg, "Info");
                 if (pInfo == nullptr) {
                   return _Fail(pError, "no Info button");
                 }
                 // The click opens a modal dialog and returns only when that is closed, so it is
                 // passed as the action during which SHOTS_ModalShot takes the image.
                 return SHOTS_ModalShot([&] { pInfo->click(); }, pImage, nullptr, pExpected, pError);
               }});
  return a;
}

// The first question starts the server, and the second finds it running and ends it, so their
// order must stay.
std::vector<SHOT> SHOTS_GdbGuiQuestionsGroup(void) {
  std::vector<SHOT> a;
  a.push_back({"swi-question", "\"Kovren Zelvo GDB Server V9.64 Warning\" with the warning icon: \"Software "
                               "interrupt (SWI) 0x12 occured in THUMB mode @ address 0x00200110.\", the explanation "
                               "and NOTE lines, the closing line about the ARM ADS debug target guide; buttons "
                               "\"Yes\" and \"No\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 // The arguments reappear in the text to check: 0x12 is the SWI number, 1 gives
                 // "THUMB mode" and 0x00200110 is the address.
                 return _QuestionShot([] { GDBGUI_AskSWIRestart(0x12, 1, 0x00200110, 8); }, pImage, pExpected,
                                      pError);
               }});
  a.push_back({"semihosting-question", "the same caption and icon: \"Unsupported semihosting functionality (R0 = "
                                       "0x40).\", a blank line, \"Do you want to suppress this warning next time "
                                       "when this happens?\"; buttons \"Yes\" and \"No\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 // "R0" and 0x40 must appear in the box as "(R0 = 0x40)".
                 bool Ok = _QuestionShot([] { GDBGUI_AskUnsupportedSemihosting("R0", 0x40); }, pImage, pExpected,
                                         pError);
                 _End();
                 return Ok;
               }});
  return a;
}
