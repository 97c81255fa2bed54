/* GDBGUI_TestBench: the bench of GDBGUI_TestBench.h. */
#include "GDBGUI_TestBench.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "CustLineEdit.h"
#include "CustTextView.h"
#include "GDBGUI.h"
#include "GDBGUI_MAIN.h"
#include "SETTINGS.h"
#include "TESTSUPPORT_NET.h"

// Runs the GDB server GUI inside the test process and drives it over loopback sockets. A case
// writes a JSON configuration file and names it in the environment before the window is built;
// _Argv() writes the default one when the case has not, so both Open() and Run() go through it.
// The three ports drawn in SetUp() reach the server through Args(), and RawClient or gdb connects
// to the first of them. Log lines, panel fields and the trace file are read back for the checks.
int GdbGuiFreePort() { return TestFreeTcpPort(); }

RawClient::RawClient(int Port) {
  m_Socket = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A = {};
  A.sin_family = AF_INET;
  A.sin_port = htons((uint16_t)Port);
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connection leaves m_Socket at -1, so IsOpen() is false and later sends and receives
  // fail at once.
  if (m_Socket >= 0 && connect(m_Socket, (sockaddr*)&A, sizeof(A)) != 0) {
    Close();
  }
}

void RawClient::Close() {
  if (m_Socket >= 0) {
    close(m_Socket);
    m_Socket = -1;
  }
}

bool RawClient::SendRaw(const std::string& sBytes) {
  return m_Socket >= 0 && send(m_Socket, sBytes.data(), sBytes.size(), MSG_NOSIGNAL) == (ssize_t)sBytes.size();
}

// The checksum is the byte sum modulo 256 as two hex digits: "c" is 0x63 and goes out as "$c#63".
// The payload is not escaped, so it must not hold '$' or '#' itself.
bool RawClient::Send(const std::string& sPayload) {
  unsigned Sum = 0;
  for (char c : sPayload) {
    Sum += (unsigned char)c;
  }
  char acSum[4];
  snprintf(acSum, sizeof(acSum), "%02x", Sum & 0xFF);
  return SendRaw("$" + sPayload + "#" + acSum);
}

std::string RawClient::Request(const std::string& sPayload, int TimeoutMs) {
  return Send(sPayload) ? Receive(TimeoutMs) : "";
}

// Takes one packet from the front of m_sIn and reads from the socket only while none is complete.
// Bytes before the '$', such as a '+', are dropped with it; later packets stay for the next call,
// and so does a reply that comes after the time-out.
std::string RawClient::Receive(int TimeoutMs) {
  uint32_t Start = SYS_GetTickMs();
  while (m_Socket >= 0 && SYS_GetTickMs() - Start < (uint32_t)TimeoutMs) {
    size_t Dollar = m_sIn.find('$');
    size_t Hash = Dollar == std::string::npos ? std::string::npos : m_sIn.find('#', Dollar);
    // Both checksum digits must have arrived: for "+$OK#9a" Dollar is 1, Hash is 4 and 7 bytes are
    // needed, which gives "OK". The digits are skipped, not compared.
    if (Hash != std::string::npos && m_sIn.size() >= Hash + 3) {
      send(m_Socket, "+", 1, MSG_NOSIGNAL);
      std::string sPayload = m_sIn.substr(Dollar + 1, Hash - Dollar - 1);
      m_sIn.erase(0, Hash + 3);
      return sPayload;
    }
    pollfd P = {m_Socket, POLLIN, 0};
    // Slices of 50 ms let the loop look at the time-out again. A closed connection wakes poll too;
    // recv then returns 0 and ends the wait.
    if (poll(&P, 1, 50) == 1) {
      char ac[4096];
      ssize_t n = recv(m_Socket, ac, sizeof(ac), 0);
      if (n <= 0) {
        break;
      }
      m_sIn.append(ac, (size_t)n);
    }
  }
  return "";
}

std::string RawClient::Monitor(const std::string& sText, int TimeoutMs) {
  std::string sHex;
  char ac[4];
  for (unsigned char c : sText) {
    snprintf(ac, sizeof(ac), "%02x", c);
    sHex += ac;
  }
  std::string sReply = Request("qRcmd," + sHex, TimeoutMs);
  // Replies of odd length, such as "E01", cannot be hex text and are returned as they came; "OK"
  // has an even length and needs its own test.
  if (sReply.empty() || sReply == "OK" || sReply.size() % 2 != 0) {
    return sReply;
  }
  std::string s;
  for (size_t i = 0; i + 1 < sReply.size(); i += 2) {
    s += (char)std::stoi(sReply.substr(i, 2), nullptr, 16);
  }
  return s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0 ? s.substr(0, s.size() - 2) : s;
}

void GdbGuiTest::SetUp() {
  GuiTest::SetUp();
  for (int& p : m_aPort) {
    p = GdbGuiFreePort();
  }
}

void GdbGuiTest::TearDown() {
  GuiTest::TearDown();  /* deletes the window: the server ends */
  // The variables are removed last, so they stay set for as long as the server runs.
  unsetenv("SIMPROBE_CONFIG");
  unsetenv("SIMPROBE_TRACE");
}

void GdbGuiTest::Configure(const std::string& sPatch) {
  std::string sFw = GDBSERVER_FW_DIR;
  nlohmann::json Patch = nlohmann::json::parse(sPatch);
  nlohmann::json Board = {{"flash_image", sFw + "/gdbtest.bin"}, {"core", "cortex-m"}};
  nlohmann::json Firmware = {{"targets", {{"board", Board}}}};
  // The case's patch goes over these defaults, so it can replace the image or the core, or remove
  // one with null; arrays are replaced whole.
  Firmware.merge_patch(Patch);
  ConfigureFrom("sim-m4f.json", "SIM-CM4F", Firmware.dump());
}

void GdbGuiTest::ConfigureFrom(const std::string& sBase, const std::string& sDevice, const std::string& sPatch) {
  std::ifstream f(std::string(GDBSERVER_FW_DIR) + "/" + sBase);
  // A failed assertion leaves only this method: the case itself goes on, without m_Configured
  // being set here.
  ASSERT_TRUE(f.good()) << sBase;
  nlohmann::json Config = nlohmann::json::parse(f);
  Config.merge_patch(nlohmann::json::parse(sPatch));
  setenv("SIMPROBE_CONFIG", m_Dir.Write("config.json", Config.dump(2)).c_str(), 1);
  m_sDevice = sDevice;
  m_Configured = true;
}

void GdbGuiTest::EnableTrace() { setenv("SIMPROBE_TRACE", m_Dir.Path("trace.jsonl").c_str(), 1); }

std::vector<std::string> GdbGuiTest::TracedCalls() const {
  std::vector<std::string> v;
  std::ifstream f(m_Dir.Path("trace.jsonl"));
  std::string sLine;
  while (std::getline(f, sLine)) {
    // Parsing without exceptions turns an incomplete line into a discarded value, which is no
    // object and is skipped.
    nlohmann::json r = nlohmann::json::parse(sLine, nullptr, false);
    if (r.is_object() && r.contains("fn") && r["fn"].is_string()) {
      v.push_back(r["fn"].get<std::string>());
    }
  }
  return v;
}

std::vector<std::string> GdbGuiTest::Args(const std::vector<std::string>& Extra, bool SingleRun) const {
  std::vector<std::string> v = {"ZelvoGDBServer", "-device", m_sDevice, "-if", "SWD",
                                "-port", std::to_string(m_aPort[0]), "-SWOPort", std::to_string(m_aPort[1]),
                                "-TelnetPort", std::to_string(m_aPort[2]), "-nogui"};
  if (SingleRun) {
    v.push_back("-singlerun");
  }
  v.insert(v.end(), Extra.begin(), Extra.end());
  return v;
}

char** GdbGuiTest::_Argv(const std::vector<std::string>& Args) {
  if (!m_Configured) {
    Configure("{}");
  }
  // The pointers in m_Argv lead into the strings of m_Args, so both are members and a further call
  // invalidates the earlier vector. The closing null is not part of argc, which the callers take
  // from Args.size().
  m_Args = Args;
  m_Argv.clear();
  for (std::string& s : m_Args) {
    m_Argv.push_back(&s[0]);
  }
  m_Argv.push_back(nullptr);
  return m_Argv.data();
}

MainWindow* GdbGuiTest::Open(const std::vector<std::string>& Args) {
  char** argv = _Argv(Args);
  m_pWindow = new MainWindow((int)Args.size(), argv);
  return m_pWindow;
}

// m_pWindow is not set here: after Run() alone, LogText() is empty and Field() has no window to
// read.
int GdbGuiTest::Run(const std::vector<std::string>& Args) {
  char** argv = _Argv(Args);
  return GDBGUI_Run((int)Args.size(), argv);
}

void GdbGuiTest::WaitReady(int Ms) {
  ASSERT_TRUE(guitest::tryUntil([] { return GDBSRV_GetStatus()->ServerState.load() == GDBSRV_STATE_WAITING; }, Ms))
      << LogText();
  // The state alone is not enough for cases that search the log: the line must have reached the
  // view as well.
  ASSERT_TRUE(guitest::tryUntil([this] { return LogText().find("Waiting for GDB connection...") != std::string::npos; },
                                5000))
      << LogText();
}

std::string GdbGuiTest::LogText() const {
  CustTextArea* pArea = m_pWindow != nullptr ? m_pWindow->GetLogView()->GetArea() : nullptr;
  std::string s;
  uint32_t n = pArea != nullptr ? pArea->GetLineCount() : 0;
  for (uint32_t i = 0; i < n; ++i) {
    std::string sLine;
    if (pArea->GetLineForTest(i, &sLine, nullptr)) {
      s += sLine + "\n";
    }
  }
  return s;
}

std::string GdbGuiTest::Field(int Index) const { return m_pWindow->GetField(Index)->text().toStdString(); }

SIMPROBE_PF_SetVTref* GdbGuiTest::SetVTref() {
  // Loading a library that is already in the process gives the same instance, so the function acts
  // on the state the server uses. The handle is never closed, which keeps the returned pointer
  // valid.
  void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  return h != nullptr ? reinterpret_cast<SIMPROBE_PF_SetVTref*>(dlsym(h, "SIMPROBE_SetVTref")) : nullptr;
}

bool GdbGuiTest::StartGdb(TestPeer* pGdb) {
  std::string sFlag = m_Dir.Path("release-gdb");
  // After connecting, the script looks for the flag file every 0.05 s, at most 1200 times (about
  // 60 s), then detaches. ReleaseGdb() creates that file, so the name must be the same in both.
  std::string sScript = m_Dir.Write(
      "hold.gdb", "set pagination off\nset confirm off\nset remotetimeout 10\ntarget remote 127.0.0.1:" +
                      std::to_string(Port()) + "\nshell for i in $(seq 1200); do [ -e '" + sFlag +
                      "' ] && break; sleep 0.05; done\ndetach\n");
  return pGdb->Start({"gdb-multiarch", "-nx", "-batch", "-x", sScript, std::string(GDBSERVER_FW_DIR) + "/gdbtest.elf"});
}

void GdbGuiTest::ReleaseGdb() { m_Dir.Write("release-gdb", ""); }

std::string GdbGuiTest::SettingsPath() const {
  char ac[SETTINGS_MAX_FILE_NAME];
  return GDBGUI_GetSettingsPath(ac, sizeof(ac)) == 0 ? ac : "";
}
