/*
 * Runs a real main window inside a test, with its probe description, trace, registry store and log
 * in a temporary folder. SetUp enters that folder and sets the environment, so it has to come
 * before Start, which builds the window from its arguments. Peers are separate Python processes
 * that answer one line for each line sent. The reading helpers take their text from the window,
 * from files in the folder or from /proc, and WaitStatus waits until the window shows a given
 * state.
 */
#include "RSRVGUI_Bench.h"

#include <dirent.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>

#include "CustLineEdit.h"
#include "CustTextView.h"
#include "TESTSUPPORT_NET.h"

namespace {

const char _sProbeConfig[] =
    "{\"probes\": [{\"serial\": 123456, \"firmware\": \"Zelvo SIM V11 compiled Mar 21 2024 14:05:33\"}],"
    " \"devices\": [{\"name\": \"RAM1M\", \"ram\": [\"0x20000000\", \"0x100000\"]}]}";

}  // namespace

void RsrvGuiTest::SetUp() {
  GuiTest::SetUp();
  char ac[4096];
  m_OldDir = getcwd(ac, sizeof(ac)) != nullptr ? ac : "/";
  ASSERT_EQ(0, chdir(m_Dir.Dir().c_str()));
  m_Dir.Write("simprobe.json", _sProbeConfig);
  setenv("SIMPROBE_CONFIG", m_Dir.Path("simprobe.json").c_str(), 1);
  setenv("SIMPROBE_TRACE", m_Dir.Path("trace.jsonl").c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", m_Dir.Path("registry").c_str(), 1);
}

// The window is closed and deleted while the folder is still the current one, and only then does
// the process go back to where it was.
void RsrvGuiTest::TearDown() {
  Close();
  delete m_pWindow;
  m_pWindow = nullptr;
  if (chdir(m_OldDir.c_str()) != 0) {
    ADD_FAILURE() << "back to " << m_OldDir;
  }
  GuiTest::TearDown();
}

MainWindow* RsrvGuiTest::Start(const std::vector<std::string>& Args) {
  m_Args = {"ZelvoRemoteServer"};
  m_Args.insert(m_Args.end(), Args.begin(), Args.end());
  // Pointers from an earlier Start lead into strings that were just replaced, so the list is
  // rebuilt from the beginning.
  m_Argv.clear();
  for (std::string& s : m_Args) {
    m_Argv.push_back(&s[0]);
  }
  m_Argv.push_back(nullptr);
  m_pWindow = new MainWindow((int)m_Args.size(), m_Argv.data());
  return m_pWindow;
}

// Can be called again or without a window: only a visible window is closed, and pending events are
// handled in either case.
void RsrvGuiTest::Close(void) {
  if (m_pWindow != nullptr && m_pWindow->isVisible()) {
    m_pWindow->close();
  }
  guitest::settle();
}

int RsrvGuiTest::FreePort(void) { return TestFreeTcpPort(); }

bool RsrvGuiTest::StartPeer(TestPeer* pPeer, const std::vector<std::string>& Args) {
  std::vector<std::string> v = {"python3", std::string(ZELVO_SOURCE_DIR) + "/remoteserver/gui/tests/window/rsrvgui_peer.py"};
  v.insert(v.end(), Args.begin(), Args.end());
  return pPeer->Start(v);
}

// A failed write returns a text of its own, so the comparison in the test shows it apart from a
// missing or wrong answer.
std::string RsrvGuiTest::Ask(TestPeer* pPeer, const std::string& sLine, int TimeoutMs) {
  if (!pPeer->Write(sLine + "\n")) {
    return "<write failed>";
  }
  return pPeer->ReadLine(TimeoutMs);
}

std::string RsrvGuiTest::LogView(void) const {
  CustTextArea* pArea = m_pWindow != nullptr ? m_pWindow->GetLogView()->GetArea() : nullptr;
  std::string   s;
  uint32_t      n = pArea != nullptr ? pArea->GetLineCount() : 0;
  for (uint32_t i = 0; i < n; ++i) {
    std::string sLine;
    if (pArea->GetLineForTest(i, &sLine, nullptr)) {
      s += sLine + "\n";
    }
  }
  return s;
}

std::string RsrvGuiTest::LogFile(void) const {
  return TestReadFile(m_Dir.Path("ZelvoRemoteServer.log"), "");
}

std::string RsrvGuiTest::Trace(void) const {
  return TestReadFile(m_Dir.Path("trace.jsonl"), "");
}

// The fallback differs from the other files: a test can tell a store that was never written from
// an empty one.
std::string RsrvGuiTest::RegistryFile(void) const {
  return TestReadFile(m_Dir.Path("registry/HKCU.reg"), "<missing>");
}

std::string RsrvGuiTest::Field(int Row) const {
  return m_pWindow->GetField(Row)->text().toStdString();
}

std::vector<std::string> RsrvGuiTest::ThreadNames(void) {
  std::vector<std::string> v;
  DIR* d = opendir("/proc/self/task");
  if (d == nullptr) {
    return v;
  }
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') {
      // The kernel ends the name with a newline, removed below, and keeps at most 15 characters of
      // it. A thread that ends during the walk gives an empty name.
      std::string s = TestReadFile(std::string("/proc/self/task/") + e->d_name + "/comm", "");
      while (!s.empty() && s.back() == '\n') {
        s.pop_back();
      }
      v.push_back(s);
    }
  }
  closedir(d);
  return v;
}

bool RsrvGuiTest::WaitStatus(const char* sText, int Ms) {
  bool Seen = guitest::tryUntil(
      [&] { return m_pWindow->GetPictureIndex() >= 0 && m_pWindow->GetStatusLabel()->text() == sText; }, Ms);
  // The failure is recorded here with the window's text, the server's own status and the log; the
  // result lets the caller stop as well.
  if (!Seen) {
    ADD_FAILURE() << "status " << m_pWindow->GetStatusLabel()->text().toStdString() << ", picture "
                  << m_pWindow->GetPictureIndex() << ", server status " << RSRV_GetStatus() << "\n" << LogView();
  }
  return Seen;
}
