/* The program itself: started offscreen against simhost it attaches, and
 * SIGTERM ends it like "&Exit" (status 0, settings saved). */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "QVIEW.h"
#include "QVIEW_TestHost.h"
#include "TESTSUPPORT.h"

// Runs the built viewer as a child process and judges it from outside. The simulated host starts
// first, because its port goes into the child's arguments. The test then polls the host's trace
// until the connection shows, sends SIGTERM, collects the exit status and reads the settings file
// the child left in the temporary folder.
extern char** environ;

namespace {

class QvProgram : public TempDirTest {};

/* Waits up to Ms for the child: its exit status, or -1 (then killed). */
int WaitFor(pid_t Pid, int Ms) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  for (;;) {
    int Status = 0;
    if (waitpid(Pid, &Status, WNOHANG) == Pid) {
      // A child ended by a signal gives 128 plus its number, e.g. 143 for SIGTERM (15), so it
      // can't pass for the expected 0.
      return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    }
    if (std::chrono::steady_clock::now() > End) {
      kill(Pid, SIGKILL);
      waitpid(Pid, &Status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST_F(QvProgram, AttachesToSimhostAndEndsCleanlyOnSigterm) {
  SimHost Host;
  ASSERT_TRUE(Host.Start());
  const std::string Exe = std::string(ZELVO_BIN_DIR) + "/ZelvoQuorlViewer";
  const std::string Port = std::to_string(Host.Port);
  std::vector<std::string> Args = {Exe, "-a", "-ct", "sess", "-ct", "localport", Port};
  std::vector<std::string> Env = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + Dir};
  // Inherited values of the two variables are dropped, else the child's environment would hold
  // each twice.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string s = *e;
    if (s.rfind("QT_QPA_PLATFORM=", 0) != 0 && s.rfind("XDG_CONFIG_HOME=", 0) != 0) {
      Env.push_back(s);
    }
  }
  std::vector<char*> Argv, Envp;
  // The pointers lead into the strings of Args and Env, so neither vector may change from here
  // until the spawn.
  for (std::string& s : Args) Argv.push_back(&s[0]);
  for (std::string& s : Env) Envp.push_back(&s[0]);
  Argv.push_back(nullptr);
  Envp.push_back(nullptr);
  pid_t Pid = -1;
  ASSERT_EQ(posix_spawn(&Pid, Exe.c_str(), nullptr, nullptr, Argv.data(), Envp.data()), 0);
  bool Attached = false;
  const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!Attached && std::chrono::steady_clock::now() < End) {
    Attached = !Host.TraceWith("{\"telnet\":\"config\"").empty();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(Attached);
  EXPECT_FALSE(Host.TraceWith("{\"telnet\":\"accept\"").empty());
  kill(Pid, SIGTERM);
  EXPECT_EQ(WaitFor(Pid, 15000), 0);
  const std::string s = TestReadFile(Dir + "/Kovren/" QVIEW_SETTINGS_FILE_NAME, "");
  EXPECT_NE(s.find("IsQt = 1"), std::string::npos) << s;
}

}  // namespace
