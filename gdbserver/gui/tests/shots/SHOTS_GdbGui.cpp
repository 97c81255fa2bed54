/*
 * SHOTS_GdbGui: the main window of the GDB server GUI on a running server
 * (the simulated probe, free loopback ports, raw RSP clients), the
 * target-lost box, and the IP information dialog. The main window is kept
 * across the shots of a group and ended by the last one.
 */
#include <stdlib.h>

#include <dlfcn.h>

#include <QCheckBox>
#include <QTest>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "CustLineEdit.h"
#include "GDBGUI_TestBench.h"
#include "GDBSRV.h"
#include "GUITEST.h"
#include "IPInfoDialog.h"
#include "MainWindow.h"
#include "OUT.h"
#include "SHOTS_GDBGUI.h"
#include "SP_BackDoor.h"
#include "TESTSUPPORT.h"

namespace {

/* The server and its clients for the shots of one group. */
struct SERVER {
  std::unique_ptr<TestTempFolder> pDir;
  std::vector<std::string> Args;
  std::vector<char*> Argv;
  MainWindow* pWindow = nullptr;
  std::unique_ptr<RawClient> apClient[2];
};
SERVER _Server;

bool _Fail(std::string* pError, const std::string& s) {
  *pError = s;
  return false;
}

/* Starts the server once (the first shot of the group): the probe's
 * configuration, the main window from the arguments, ready for GDB. */
bool _Start(const std::vector<std::string>& Extra, std::string* pError) {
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
  Config["targets"]["board"]["flash_image"] = sFw + "/gdbtest.bin";
  Config["targets"]["board"]["core"] = "cortex-m";
  setenv("SIMPROBE_CONFIG", _Server.pDir->Write("config.json", Config.dump(2)).c_str(), 1);
  _Server.Args = {"ZelvoGDBServer", "-device", "SIM-CM4F", "-if", "SWD", "-port", std::to_string(GdbGuiFreePort()),
                  "-SWOPort", std::to_string(GdbGuiFreePort()), "-TelnetPort", std::to_string(GdbGuiFreePort())};
  for (const std::string& s : Extra) {
    _Server.Args.push_back(s == "@LOG" ? _Server.pDir->Path("gdbserver.log") : s);
  }
  for (std::string& s : _Server.Args) {
    _Server.Argv.push_back(&s[0]);
  }
  _Server.Argv.push_back(nullptr);
  _Server.pWindow = new MainWindow((int)_Server.Args.size(), _Server.Argv.data());
  _Server.pWindow->setProperty(SHOTS_KEEP_PROPERTY, true);
  _Server.pWindow->resize(820, 560);
  if (!guitest::tryUntil([] { return GDBSRV_GetStatus()->ServerState.load() == GDBSRV_STATE_WAITING; }, 30000)) {
    return _Fail(pError, "the server did not get ready");
  }
  return true;
}

/* The window once its GDB field shows sText. */
bool _Grab(const char* sText, QImage* pImage, QSize* pExpected, std::string* pError) {
  MainWindow* p = _Server.pWindow;
  if (!guitest::tryUntil([&] { return p->GetField(MAINWINDOW_FIELD_GDB)->text() == QString::fromLatin1(sText); },
                         10000)) {
    return _Fail(pError, "the GDB field shows \"" + p->GetField(MAINWINDOW_FIELD_GDB)->text().toStdString() +
                             "\", not \"" + sText + "\"");
  }
  p->activateWindow();
  guitest::waitUntilOnScreen(p);
  return SHOTS_ShowAndGrab(p, pImage, pExpected);
}

bool _Connect(int i, std::string* pError) {
  _Server.apClient[i] = std::make_unique<RawClient>(std::stoi(_Server.Args[6]));
  if (_Server.apClient[i]->Request("?") != "S05") {
    return _Fail(pError, "a raw client could not connect");
  }
  return true;
}

/* The last shot of a group ends the server (the frame deletes the window). */
void _End() {
  _Server.pWindow->setProperty(SHOTS_KEEP_PROPERTY, false);
  _Server.pWindow = nullptr;
}

}  // namespace

std::vector<SHOT> SHOTS_GdbGuiMainGroup(void) {
  std::vector<SHOT> a;
  a.push_back({"waiting", "started with -device: GDB row \"Waiting for connection\" with a red light, Zelvo row "
                          "\"Connected\" green with SWD and 4000 kHz, device \"SIM-CM4F (Halted)\" green, 3.30V, "
                          "little endian, logfile \"(Not enabled)\"; the log shows the banner (\"GUI Version\"), the "
                          "start settings and \"Waiting for GDB connection...\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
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
                 QTest::mouseClick(_Server.pWindow->GetCheckBox(1), Qt::LeftButton);
                 bool Ok = _Grab("127.0.0.1, 2 clients connected", pImage, pExpected, pError);
                 QTest::mouseClick(_Server.pWindow->GetCheckBox(1), Qt::LeftButton);
                 return Ok;
               }});
  a.push_back({"target-lost", "the target's voltage gone: a warning box \"Kovren Zelvo GDB Server V9.64 Warning\" "
                              "with the warning icon, \"Target connection lost.\" and \"Make sure Zelvo and target "
                              "are connected.\" on two lines, one button \"O.K.\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
                 auto pfSetVTref = h != nullptr ? (SIMPROBE_PF_SetVTref*)dlsym(h, "SIMPROBE_SetVTref") : nullptr;
                 if (pfSetVTref == nullptr) {
                   return _Fail(pError, "no SIMPROBE_SetVTref");
                 }
                 bool Ok = SHOTS_ModalShot(
                     [&] {
                       pfSetVTref(900);
                       guitest::tryUntil([] { return QApplication::activeModalWidget() == nullptr &&
                                                     GDBSRV_GetStatus()->VTarget.load() < 1000; },
                                         10000);
                     },
                     pImage, nullptr, pExpected, pError);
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
                 return SHOTS_ShowAndGrab(new IPInfoDialog(nullptr, 0), pImage, pExpected);
               }});
  a.push_back({"ipinfo-tunnel", "the tunnel form: only \"Please specify the serial number of the emulator you wish "
                                "to connect via TCP/IP tunnel.\" above the OK button",
               [](QImage* pImage, QSize* pExpected, std::string*) {
                 return SHOTS_ShowAndGrab(new IPInfoDialog(nullptr, 1), pImage, pExpected);
               }});
  return a;
}
