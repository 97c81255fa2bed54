/*
 * SHOTS_RsrvGui: the main window of the GUI remote server on a running
 * server (the simulated probe; a LAN client, or the test tunnel server of
 * rsrvgui_peer.py), and the configuration dialog over crafted settings.
 * The window is closed after its shot, so the server and worker end first.
 */
#include <stdlib.h>
#include <string.h>

#include <QCheckBox>
#include <QLabel>

#include <memory>

#include "ConfigWindow.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "RSRVGUI.h"
#include "SHOTS_RSRVGUI.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_NET.h"

namespace {

// Holds what has to outlive the functions that set it up: the folder, the argument strings, the
// window and the peer process.
struct SERVER {
  std::unique_ptr<TestTempFolder> pDir;
  std::vector<std::string>        Args;
  // These pointers lead into the strings of Args, so Args must not change or grow once they are
  // taken.
  std::vector<char*>              Argv;
  MainWindow*                     pWindow = nullptr;
  std::unique_ptr<TestPeer>       pPeer;
};
// Shared by the helpers and the shot functions. _Start appends to Argv without clearing it, so it
// is meant to be called once per process.
SERVER _Server;

// Returns false in each case, so a shot can set its reason and give up in one statement.
bool _Fail(std::string* pError, const std::string& s) {
  *pError = s;
  return false;
}

// A new peer replaces the one held before. The arguments choose its role, "lan" with a port or
// "tunnel".
bool _StartPeer(const std::vector<std::string>& Args) {
  std::vector<std::string> v = {"python3", std::string(ZELVO_SOURCE_DIR) + "/remoteserver/gui/tests/window/rsrvgui_peer.py"};
  v.insert(v.end(), Args.begin(), Args.end());
  _Server.pPeer = std::make_unique<TestPeer>();
  return _Server.pPeer->Start(v);
}

// One line goes out and one comes back within ten seconds. Callers must keep to this pairing, or
// later answers would be matched with the wrong questions.
std::string _Ask(const std::string& sLine) {
  _Server.pPeer->Write(sLine + "\n");
  return _Server.pPeer->ReadLine(10000);
}

/* The window from the arguments, in its own folder with the simulated probe. */
void _Start(const std::vector<std::string>& Args) {
  _Server.pDir = std::make_unique<TestTempFolder>("rsrvgui-shots-");
  if (chdir(_Server.pDir->Dir().c_str()) != 0) {
    return;
  }
  // Both variables are set before the window is made, so that the probe description and the
  // registry store of this folder are in place when the server starts.
  setenv("SIMPROBE_CONFIG",
         _Server.pDir
             ->Write("simprobe.json", "{\"probes\": [{\"serial\": 123456}], \"devices\": [{\"name\": \"RAM1M\", "
                                      "\"ram\": [\"0x20000000\", \"0x100000\"]}]}")
             .c_str(),
         1);
  setenv("KOVREN_REGISTRY_DIR", _Server.pDir->Path("registry").c_str(), 1);
  _Server.Args = {"ZelvoRemoteServer"};
  _Server.Args.insert(_Server.Args.end(), Args.begin(), Args.end());
  // The pointers are taken only after all arguments are in, because inserting into the vector can
  // move the strings. &s[0] gives the writable char* that an argv needs.
  for (std::string& s : _Server.Args) {
    _Server.Argv.push_back(&s[0]);
  }
  // As in main, a null pointer follows the last argument; the count passed below comes from Args
  // and leaves it out.
  _Server.Argv.push_back(nullptr);
  _Server.pWindow = new MainWindow((int)_Server.Args.size(), _Server.Argv.data());
}

/* The window once it shows the status text, then closed (server and worker end). */
bool _Grab(const char* sStatus, QImage* pImage, QSize* pExpected, std::string* pError) {
  MainWindow* p = _Server.pWindow;
  // The status follows the server with a delay, so the wait needs both a picture that is set and
  // the exact text. On a timeout the text actually shown becomes the error.
  if (!guitest::tryUntil([&] { return p->GetPictureIndex() >= 0 && p->GetStatusLabel()->text() == sStatus; },
                         20000)) {
    return _Fail(pError, "the status shows \"" + p->GetStatusLabel()->text().toStdString() + "\"");
  }
  guitest::settle();
  p->activateWindow();
  guitest::waitUntilOnScreen(p);
  // The result is kept so that the window is closed whether the grab worked or not.
  bool Ok = SHOTS_ShowAndGrab(p, pImage, pExpected);
  p->close();
  return Ok;
}

// The settings are static because the dialog receives their address and is still in use after this
// function returns. Each call resets them to the defaults first, so nothing carries over from the
// shot before. Since the storage is shared, only one dialog should be in use at a time. A plain
// function pointer is enough for lambdas that capture nothing.
ConfigWindow* _Dialog(void (*pfChange)(RSRV_SETTINGS&)) {
  static RSRV_SETTINGS s;
  RSRV_SetDefaults(&s);
  pfChange(s);
  return new ConfigWindow(nullptr, &s);
}

}  // namespace

// The port is picked first and given to both sides: the window listens on it and the peer connects
// to it.
std::vector<SHOT> SHOTS_RsrvGuiLanGroup(void) {
  std::vector<SHOT> a;
  a.push_back({"main-lan", "title \"Zelvo Remote Server V9.64\", menus File and Help; the LAN picture with a green "
                           "link (client connected); \"Connection information\" with \"Connection string:\" "
                           "\"ip <address>:<port>\" and a Copy button, \"Connection type:\" LAN, no tunnel rows and "
                           "no \"Show password\" box; \"Stay on top\" and \"Show log\" unticked, no log view; the "
                           "status bar \"Connected to client\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 int Port = TestFreeTcpPort();
                 _Start({"-Port", std::to_string(Port)});
                 // The steps run in this order and stop at the first that fails: start the peer,
                 // wait for the LAN picture without a client, connect, then send one request.
                 // Connecting before the server is up would be refused, and the reply shows that
                 // the client is really being served.
                 if (!_StartPeer({"lan", std::to_string(Port)}) ||
                     !guitest::tryUntil([] { return _Server.pWindow->GetPictureIndex() == 1; }, 20000) ||
                     _Ask("connect a") != "connected 0" ||
                     _Ask("wr a f5010000002004000000 5").rfind("reply ", 0) != 0) {
                   return _Fail(pError, "the LAN client could not connect");
                 }
                 // The client's reply can arrive before the window has changed its text, so the
                 // grab still waits for the status.
                 return _Grab("Connected to client", pImage, pExpected, pError);
               }});
  return a;
}

// The order is the reverse of the LAN group: the peer is the tunnel server here and chooses the
// port, so it has to run before the window's arguments can be put together.
std::vector<SHOT> SHOTS_RsrvGuiTunnelGroup(void) {
  std::vector<SHOT> a;
  a.push_back({"main-tunnel-log", "the tunnel picture (grey link behind the blue cloud: waiting); connection "
                                  "string \"ip tunnel:lab:***:127.0.0.1:<port>\", \"Custom Tunnel (127.0.0.1)\", "
                                  "\"lab (Name)\", Password protected Yes, Encrypted No, \"Show password in "
                                  "plaintext\" unticked; \"Show log\" ticked and the log view (at least 200 px "
                                  "high) with time-stamped lines ending in the registration, no password "
                                  "anywhere; the status bar \"Waiting for client connection\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 if (!_StartPeer({"tunnel"})) {
                   return _Fail(pError, "no tunnel server");
                 }
                 std::string sPort = _Server.pPeer->ReadLine(10000);
                 // The peer's first line has the form "port 4000". The prefix is five characters
                 // long, so substr(5) leaves "4000" for -TunnelPort.
                 if (sPort.rfind("port ", 0) != 0) {
                   return _Fail(pError, "tunnel server: " + sPort);
                 }
                 _Start({"-TunnelServer", "127.0.0.1", "-TunnelPort", sPort.substr(5), "-TunnelByName", "lab",
                         "-TunnelPW", "shot-secret"});
                 // "go" has to be acknowledged before "wait" is sent; the answer "registered" then
                 // shows that the server has signed in and the window can reach its waiting
                 // status.
                 if (_Ask("go") != "ok" || _Ask("wait") != "registered") {
                   return _Fail(pError, "no registration");
                 }
                 // The log is opened only after the registration, and by a click on the box, so
                 // the box and the view agree in the picture.
                 _Server.pWindow->GetShowLogBox()->click();
                 return _Grab("Waiting for client connection", pImage, pExpected, pError);
               }});
  return a;
}

// No server or peer runs for these shots. Each dialog gets its appearance from the settings alone,
// so a row described as absent follows from a field left at its default.
std::vector<SHOT> SHOTS_RsrvGuiConfigGroup(void) {
  std::vector<SHOT> a;
  a.push_back({"config-lan", "title \"Kovren Zelvo Remote Server V9.64\"; \"Zelvo connection\": USB checked, "
                             "\"Serial No.\" unticked with its field greyed; \"Server settings\": \"Use LAN\" "
                             "checked, a line, \"Listening port (default = 19020):\" 19020; no tunnel rows; OK "
                             "(default) and Abort at the right",
               [](QImage* pImage, QSize* pExpected, std::string*) {
                 // With no change made, this is the dialog over plain defaults. The error argument
                 // is unnamed because nothing here sets one.
                 return SHOTS_ShowAndGrab(_Dialog([](RSRV_SETTINGS&) {}), pImage, pExpected);
               }});
  a.push_back({"config-kovren", "TCP/IP checked with host \"probe.lab\" and an Info button; \"Use Kovren tunnel "
                                "server\" checked; \"Server:\" list on its first entry; \"Register by S/N\" "
                                "checked, no name field; \"Password:\" ticked with an empty field and \"Encrypt "
                                "transferred data\" ticked; no port rows",
               [](QImage* pImage, QSize* pExpected, std::string*) {
                 // UsePassword is set without a password text, which gives the ticked box with an
                 // empty field. IdentifyByName stays at its default, hence registration by serial
                 // number.
                 return SHOTS_ShowAndGrab(_Dialog([](RSRV_SETTINGS& s) {
                                            s.TunnelMode     = RSRV_TUNNEL_DEFAULT;
                                            s.ConnectionType = RSRV_CONN_IP;
                                            strcpy(s.acIPHost, "probe.lab");
                                            s.UsePassword   = 1;
                                            s.UseEncryption = 1;
                                          }),
                                          pImage, pExpected);
               }});
  a.push_back({"config-custom", "USB with \"Serial No.\" ticked and 123456; \"Use custom tunnel server\" checked; "
                                "\"Server name:\" relay.example.test and \"Port:\" 4000; no \"Server:\" list; "
                                "\"Register by Name\" checked with \"lab\"; \"Password:\" unticked, no password "
                                "field and no encrypt box",
               [](QImage* pImage, QSize* pExpected, std::string*) {
                 // UsePassword is left alone, so the password field and the encrypt box stay
                 // hidden. SelectBySN and SerialNumber are set together, because the picture needs
                 // both the tick and the number.
                 return SHOTS_ShowAndGrab(_Dialog([](RSRV_SETTINGS& s) {
                                            s.TunnelMode     = RSRV_TUNNEL_NAMED;
                                            s.SelectBySN     = 1;
                                            s.SerialNumber   = 123456;
                                            s.IdentifyByName = 1;
                                            s.TunnelPort     = 4000;
                                            strcpy(s.acTunnelServer, "relay.example.test");
                                            strcpy(s.acTunnelName, "lab");
                                          }),
                                          pImage, pExpected);
               }});
  return a;
}
