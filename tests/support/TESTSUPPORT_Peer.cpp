/*
 * Outside programs run by the tests: a shell command read to its end,
 * children forked from the test program, and a peer with pipes to its
 * standard input and output. A peer is always reaped:
 * Stop waits a bounded time, then kills it.
 */
#include "TESTSUPPORT.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// Runs other processes for the tests and collects their output and exit status. A TestPeer goes
// from Start through ReadLine and Write to Stop, sharing the pid, two pipe ends and the text read
// but not yet returned. Stop closes the peer's input first, then waits, and kills only a peer that
// is still running at the deadline. Children from TestForkChildren are left for the caller to
// reap.
extern char** environ;

int TestRunCommand(const std::string& sCmd, std::string* pOutput) {
  FILE* p = popen(sCmd.c_str(), "r");
  if (p == nullptr) {
    return -1;
  }
  std::string Out;
  char acBuf[4096];
  size_t n;
  while ((n = fread(acBuf, 1, sizeof(acBuf), p)) > 0) {
    Out.append(acBuf, n);
  }
  int Status = pclose(p);
  if (pOutput != nullptr) {
    *pOutput = Out;
  }
  // "exit 3" gives 3; a shell ended by a signal gives -1.
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

std::vector<pid_t> TestForkChildren(int NumChildren, const std::function<int(int)>& Body) {
  std::vector<pid_t> Pids;
  fflush(nullptr);  // nothing buffered is written twice
  for (int w = 0; w < NumChildren; w++) {
    pid_t Pid = fork();
    if (Pid == 0) {
      // _exit also skips the stdio flush, so output that Body leaves buffered is lost.
      _exit(Body(w));
    }
    EXPECT_GT(Pid, 0) << "fork";
    if (Pid > 0) {
      Pids.push_back(Pid);
    }
  }
  return Pids;
}

bool TestPeer::Start(const std::vector<std::string>& Args, const std::vector<std::string>& Env) {
  int aIn[2], aOut[2];
  // Close-on-exec keeps the test's pipe ends out of the peer; holding the write end of its own
  // input, it would never see the end of it. The dup2 copies at 0 and 1 stay open.
  if (Args.empty() || pipe2(aIn, O_CLOEXEC) != 0) {
    return false;
  }
  if (pipe2(aOut, O_CLOEXEC) != 0) {
    close(aIn[0]);
    close(aIn[1]);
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
  // Pointers are taken only once EnvStore is complete, as a later push_back could move the
  // strings.
  std::vector<char*> Envp;
  for (std::string& s : EnvStore) {
    Envp.push_back(&s[0]);
  }
  Envp.push_back(nullptr);
  int r = posix_spawnp(&m_Pid, Argv[0], &Fa, nullptr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Fa);
  close(aIn[0]);
  // With this write end still open here, ReadLine would never see the end of output.
  close(aOut[1]);
  m_InFd = aIn[1];
  m_OutFd = aOut[0];
  if (r != 0) {
    // The pipe ends are already stored, so Stop still closes them, but it has no process to wait
    // for.
    m_Pid = -1;
    return false;
  }
  return true;
}

bool TestPeer::StartPython(const std::string& sScript, const std::vector<std::string>& Args) {
  // -u stops Python from holding back its output, which it would otherwise buffer on a pipe.
  std::vector<std::string> All = {access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3", "-u", "-c",
                                  sScript};
  All.insert(All.end(), Args.begin(), Args.end());
  return Start(All);
}

std::string TestPeer::ReadLine(int TimeoutMs) {
  auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    // Buffered lines come first, even with a time-out of 0: after a read of "a\nb\n" this call
    // returns "a" and the next one "b".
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
      // A time-out or an interrupted poll goes round again, and the deadline test above ends the
      // loop.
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

bool TestPeer::Write(const std::string& s) {
  return m_InFd >= 0 && write(m_InFd, s.data(), s.size()) == (ssize_t)s.size();
}

void TestPeer::CloseInput() {
  if (m_InFd >= 0) {
    close(m_InFd);
    m_InFd = -1;
  }
}

int TestPeer::Stop(int TimeoutMs) {
  CloseInput();
  int Code = -1;
  if (m_Pid > 0) {
    int Status = 0;
    auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    pid_t r;
    while ((r = waitpid(m_Pid, &Status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < End) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (r == 0) {
      kill(m_Pid, SIGKILL);
      // Blocks until the killed peer is reaped; SIGKILL is 9, so Code becomes 137.
      waitpid(m_Pid, &Status, 0);
    }
    Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    // A second Stop then returns -1 and cannot signal a reused pid.
    m_Pid = -1;
  }
  if (m_OutFd >= 0) {
    close(m_OutFd);
    m_OutFd = -1;
  }
  return Code;
}
