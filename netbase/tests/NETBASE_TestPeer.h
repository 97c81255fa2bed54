/*
 * Test support for the netbase tests: runs an outside program (python3,
 * nc, socat, or this test binary again) as a peer with pipes to its stdin
 * and stdout, reads its lines with a time-out, and always reaps it (killed
 * after a bounded wait), so no test can hang on a peer.
 */
#ifndef NETBASE_TESTPEER_H
#define NETBASE_TESTPEER_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class TestPeer {
public:
  TestPeer() = default;
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;
  ~TestPeer() { Stop(2000); }

  /* Starts argv[0] (searched in PATH) with extra "NAME=value" environment
   * entries. True when it started. */
  bool Start(const std::vector<std::string>& Args, const std::vector<std::string>& Env = {}) {
    int aIn[2], aOut[2];
    if (pipe2(aIn, O_CLOEXEC) != 0 || pipe2(aOut, O_CLOEXEC) != 0) {
      return false;
    }
    posix_spawn_file_actions_t Fa;
    posix_spawn_file_actions_init(&Fa);
    posix_spawn_file_actions_adddup2(&Fa, aIn[0], 0);
    posix_spawn_file_actions_adddup2(&Fa, aOut[1], 1);
    std::vector<char*> Argv;
    for (const std::string& s : Args) {
      Argv.push_back(const_cast<char*>(s.c_str()));
    }
    Argv.push_back(nullptr);
    std::vector<std::string> EnvStore;
    for (char** e = environ; *e; e++) {
      EnvStore.push_back(*e);
    }
    for (const std::string& s : Env) {
      EnvStore.push_back(s);
    }
    std::vector<char*> Envp;
    for (std::string& s : EnvStore) {
      Envp.push_back(&s[0]);
    }
    Envp.push_back(nullptr);
    int r = posix_spawnp(&m_Pid, Argv[0], &Fa, nullptr, Argv.data(), Envp.data());
    posix_spawn_file_actions_destroy(&Fa);
    close(aIn[0]);
    close(aOut[1]);
    m_InFd  = aIn[1];
    m_OutFd = aOut[0];
    if (r != 0) {
      m_Pid = -1;
      return false;
    }
    return true;
  }

  /* Runs a python3 script given as text with extra arguments. */
  bool StartPython(const std::string& Script, const std::vector<std::string>& Args = {}) {
    std::vector<std::string> All = {access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3", "-u",
                                    "-c", Script};
    All.insert(All.end(), Args.begin(), Args.end());
    return Start(All);
  }

  /* One line of the peer's output without its line feed; empty on time-out
   * or end of output. */
  std::string ReadLine(int TimeoutMs = 5000) {
    auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
      size_t Pos = m_Pending.find('\n');
      if (Pos != std::string::npos) {
        std::string Line = m_Pending.substr(0, Pos);
        m_Pending.erase(0, Pos + 1);
        return Line;
      }
      int Left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(End - std::chrono::steady_clock::now()).count();
      if (Left <= 0 || m_OutFd < 0) {
        return std::string();
      }
      struct pollfd P = {m_OutFd, POLLIN, 0};
      if (poll(&P, 1, Left) <= 0) {
        continue;
      }
      char ac[512];
      ssize_t n = read(m_OutFd, ac, sizeof(ac));
      if (n <= 0) {
        return std::string();
      }
      m_Pending.append(ac, (size_t)n);
    }
  }

  /* Writes to the peer's stdin. */
  bool Write(const std::string& s) {
    return m_InFd >= 0 && write(m_InFd, s.data(), s.size()) == (ssize_t)s.size();
  }

  void CloseInput() {
    if (m_InFd >= 0) {
      close(m_InFd);
      m_InFd = -1;
    }
  }

  /* Waits up to TimeoutMs for the peer to end, then kills it; its exit code
   * (128 + signal when killed by one, -1 when none ran). */
  int Stop(int TimeoutMs) {
    CloseInput();
    int Code = -1;
    if (m_Pid > 0) {
      int  Status = 0;
      auto End    = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
      pid_t r;
      while ((r = waitpid(m_Pid, &Status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < End) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (r == 0) {
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, &Status, 0);
      }
      Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
      m_Pid = -1;
    }
    if (m_OutFd >= 0) {
      close(m_OutFd);
      m_OutFd = -1;
    }
    return Code;
  }

private:
  pid_t       m_Pid   = -1;
  int         m_InFd  = -1;
  int         m_OutFd = -1;
  std::string m_Pending;
};

#endif
