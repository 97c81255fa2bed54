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

int GdbGuiFreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A = {};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof(A);
  int Port = 0;
  if (s >= 0 && bind(s, (sockaddr*)&A, sizeof(A)) == 0 && getsockname(s, (sockaddr*)&A, &n) == 0) {
    Port = ntohs(A.sin_port);
  }
  close(s);
  return Port;
}

RawClient::RawClient(int Port) {
  m_Socket = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A = {};
  A.sin_family = AF_INET;
  A.sin_port = htons((uint16_t)Port);
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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

std::string RawClient::Request(const std::string& sPayload, int TimeoutMs) {
  unsigned Sum = 0;
  for (char c : sPayload) {
    Sum += (unsigned char)c;
  }
  char acSum[4];
  snprintf(acSum, sizeof(acSum), "%02x", Sum & 0xFF);
  std::string sFrame = "$" + sPayload + "#" + acSum;
  if (m_Socket < 0 || send(m_Socket, sFrame.data(), sFrame.size(), MSG_NOSIGNAL) != (ssize_t)sFrame.size()) {
    return "";
  }
  std::string sIn;
  uint32_t Start = SYS_GetTickMs();
  while (SYS_GetTickMs() - Start < (uint32_t)TimeoutMs) {
    size_t Dollar = sIn.find('$');
    size_t Hash = Dollar == std::string::npos ? std::string::npos : sIn.find('#', Dollar);
    if (Hash != std::string::npos && sIn.size() >= Hash + 3) {
      send(m_Socket, "+", 1, MSG_NOSIGNAL);
      return sIn.substr(Dollar + 1, Hash - Dollar - 1);
    }
    pollfd P = {m_Socket, POLLIN, 0};
    if (poll(&P, 1, 50) == 1) {
      char ac[4096];
      ssize_t n = recv(m_Socket, ac, sizeof(ac), 0);
      if (n <= 0) {
        break;
      }
      sIn.append(ac, (size_t)n);
    }
  }
  return "";
}

void GdbGuiTest::SetUp() {
  GuiTest::SetUp();
  for (int& p : m_aPort) {
    p = GdbGuiFreePort();
  }
}

void GdbGuiTest::TearDown() {
  GuiTest::TearDown();  /* deletes the window: the server ends */
  unsetenv("SIMPROBE_CONFIG");
}

void GdbGuiTest::Configure(const std::string& sPatch) {
  std::string sFw = GDBSERVER_FW_DIR;
  std::ifstream f(sFw + "/sim-m4f.json");
  ASSERT_TRUE(f.good()) << sFw;
  nlohmann::json Config = nlohmann::json::parse(f);
  Config["targets"]["board"]["flash_image"] = sFw + "/gdbtest.bin";
  Config["targets"]["board"]["core"] = "cortex-m";
  nlohmann::json Patch = nlohmann::json::parse(sPatch);
  Config.merge_patch(Patch);
  setenv("SIMPROBE_CONFIG", m_Dir.Write("config.json", Config.dump(2)).c_str(), 1);
  m_Configured = true;
}

std::vector<std::string> GdbGuiTest::Args(const std::vector<std::string>& Extra, bool SingleRun) const {
  std::vector<std::string> v = {"ZelvoGDBServer", "-device", "SIM-CM4F", "-if", "SWD",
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

int GdbGuiTest::Run(const std::vector<std::string>& Args) {
  char** argv = _Argv(Args);
  return GDBGUI_Run((int)Args.size(), argv);
}

void GdbGuiTest::WaitReady(int Ms) {
  ASSERT_TRUE(guitest::tryUntil([] { return GDBSRV_GetStatus()->ServerState.load() == GDBSRV_STATE_WAITING; }, Ms))
      << LogText();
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
  void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  return h != nullptr ? reinterpret_cast<SIMPROBE_PF_SetVTref*>(dlsym(h, "SIMPROBE_SetVTref")) : nullptr;
}

bool GdbGuiTest::StartGdb(TestPeer* pGdb) {
  std::string sFlag = m_Dir.Path("release-gdb");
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
