/* Processes: arguments arrive one by one as given, exit codes and signals,
 * environment entries, a console of its own (session, /dev/null or the
 * output file), the working folder, and ending a process leaves nothing
 * behind (no process, no zombie). Children are /bin/sh and python3. */
#include "SYS.h"
#include "TESTSUPPORT.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Owns the arrays that Info points into, so it must stay alive and unchanged until the process has
// been started.
struct RUN {
  std::vector<const char*> aArg;
  std::vector<const char*> aEnv;
  SYS_PROCESS_START_INFO Info{};
};

/* Starts sPath with the arguments; with sOut a console of its own whose
 * output goes to that file. */
SYS_HANDLE _Start(RUN* r, const char* sPath, std::vector<const char*> aArg, const char* sOut = nullptr) {
  // The list holds only the arguments after the program name. Both lists are ended by a null
  // pointer, added here; environment entries must be in aEnv before the call.
  r->aArg = std::move(aArg);
  r->aArg.push_back(nullptr);
  r->aEnv.push_back(nullptr);
  r->Info.sPath = sPath;
  r->Info.papArgv = r->aArg.data();
  r->Info.papEnv = r->aEnv.data();
  if (sOut != nullptr) {
    r->Info.NewConsole1 = r->Info.NewConsole2 = 1;
    r->Info.sOutputFile = sOut;
  }
  return SYS_PROCESS_Start(&r->Info);
}

/* 'S' etc. of /proc/<pid>/stat, or 0 when there is no such process. */
char _State(uint32_t Pid) {
  std::string s = TestReadFile("/proc/" + std::to_string(Pid) + "/stat", "");
  size_t p = s.rfind(')');
  return p == std::string::npos || p + 2 >= s.size() ? 0 : s[p + 2];
}

/* Zombie children of this process. */
int _Zombies() {
  int n = 0;
  DIR* d = opendir("/proc");
  // If /proc cannot be opened, the loop does not run and the count is 0. Entries whose stat text
  // has no ')' are passed over.
  for (struct dirent* e = d != nullptr ? readdir(d) : nullptr; e != nullptr; e = readdir(d)) {
    std::string s = TestReadFile(std::string("/proc/") + e->d_name + "/stat", "");
    size_t p = s.rfind(')');
    // After the state letter and a space comes the parent's process id, so p + 4 is where that
    // number starts; only zombies of this process are counted.
    if (p != std::string::npos && p + 4 < s.size() && s[p + 2] == 'Z' &&
        atoi(s.c_str() + p + 4) == (int)getpid()) {
      ++n;
    }
  }
  if (d != nullptr) {
    closedir(d);
  }
  return n;
}

TEST(SYS_Process, ArgumentsArriveOneByOneAsGiven) {
  TestTempFolder Tmp("sysproc_");
  std::string sOut = Tmp.Path("out.txt");
  RUN r;
  // The script prints each argument in brackets. "sh" becomes $0, so the loop sees the four after
  // it. The empty one must arrive as [], and $HOME;ls must arrive unchanged, which shows that no
  // other shell parsed the line on the way.
  SYS_HANDLE h = _Start(&r, "/bin/sh", {"-c", "for a; do printf '[%s]' \"$a\"; done", "sh", "123 -IP evil",
                                        "\"q\" 'x'", "", "$HOME;ls"},
                        sOut.c_str());
  ASSERT_NE(h, nullptr);
  uint32_t Exit = 1;
  EXPECT_EQ(SYS_PROCESS_Wait(h, &Exit), 0);
  EXPECT_EQ(Exit, 0u);
  EXPECT_EQ(TestReadFile(sOut), "[123 -IP evil][\"q\" 'x'][][$HOME;ls]");
}

TEST(SYS_Process, ExitCodesAndSignals) {
  // A process ended by a signal reports 128 plus the signal number: 137 for signal 9, 143 for 15.
  struct CASE {
    const char* sScript;
    uint32_t    Exit;
  } aCase[] = {{"exit 0", 0}, {"exit 7", 7}, {"exit 255", 255}, {"kill -9 $$", 128 + 9}, {"kill -15 $$", 128 + 15}};
  for (const CASE& c : aCase) {
    RUN r;
    SYS_HANDLE h = _Start(&r, "/bin/sh", {"-c", c.sScript});
    ASSERT_NE(h, nullptr) << c.sScript;
    // A start value that no row expects, so a match means Wait has written the code.
    uint32_t Exit = 12345;
    EXPECT_EQ(SYS_PROCESS_Wait(h, &Exit), 0) << c.sScript;
    EXPECT_EQ(Exit, c.Exit) << c.sScript;
  }
}

TEST(SYS_Process, EnvironmentEntriesReplaceOrAddAndTheCallerKeepsItsOwn) {
  TestTempFolder Tmp("sysproc_");
  std::string sOut = Tmp.Path("out.txt");
  // Set in this process too, so the test can show that the child sees "new" while the caller still
  // has "old".
  setenv("SYSPROC_TEST_OLD", "old", 1);
  RUN r;
  // The entry without an equals sign must neither stop the start nor disturb the others.
  r.aEnv = {"SYSPROC_TEST_OLD=new", "SYSPROC_TEST_ADDED=a b", "NOEQUALSIGN"};
  SYS_HANDLE h = _Start(&r, "/bin/sh", {"-c", "printf '%s|%s' \"$SYSPROC_TEST_OLD\" \"$SYSPROC_TEST_ADDED\""},
                        sOut.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SYS_PROCESS_Wait(h, nullptr), 0);
  EXPECT_EQ(TestReadFile(sOut), "new|a b");
  EXPECT_STREQ(getenv("SYSPROC_TEST_OLD"), "old");
  EXPECT_EQ(getenv("SYSPROC_TEST_ADDED"), nullptr);
  unsetenv("SYSPROC_TEST_OLD");
}

TEST(SYS_Process, AConsoleOfItsOwnIsASessionOnDevNullOrTheOutputFile) {
  TestTempFolder Tmp("sysproc_");
  std::string sOut = Tmp.Path("out.txt");
  // Existing text shows whether the output file is appended to or emptied.
  TestWriteFile(sOut, "before\n");
  RUN r;
  // Python compares its session id with its process id, which are equal only for a session leader,
  // and prints where its standard input leads.
  SYS_HANDLE h = _Start(&r, "/usr/bin/python3",
                        {"-c", "import os,sys; print(os.getsid(0) == os.getpid(), os.readlink('/proc/self/fd/0')); "
                               "sys.stderr.write('err\\n')"},
                        sOut.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SYS_PROCESS_Wait(h, nullptr), 0);
  EXPECT_EQ(TestReadFile(sOut), "before\nTrue /dev/null\nerr\n") << "appended, output and error";

  RUN Quiet;  /* without an output file everything goes to /dev/null */
  // Set by hand, because _Start sets these only when it gets an output file.
  Quiet.Info.NewConsole1 = Quiet.Info.NewConsole2 = 1;
  // Exit code 3 is reached only if standard output is /dev/null; with no file to read, the exit
  // code has to carry the answer.
  h = _Start(&Quiet, "/bin/sh", {"-c", "[ \"$(readlink /proc/$$/fd/1)\" = /dev/null ] && exit 3"});
  ASSERT_NE(h, nullptr);
  uint32_t Exit = 0;
  EXPECT_EQ(SYS_PROCESS_Wait(h, &Exit), 0);
  EXPECT_EQ(Exit, 3u);
}

TEST(SYS_Process, WorkingFolder) {
  TestTempFolder Tmp("sysproc_");
  std::string sOut = Tmp.Path("out.txt");
  RUN r;
  r.Info.sWorkDir = Tmp.Dir().c_str();
  SYS_HANDLE h = _Start(&r, "/bin/sh", {"-c", "pwd"}, sOut.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SYS_PROCESS_Wait(h, nullptr), 0);
  char acReal[4096];
  // The temporary folder may be reached through a symbolic link, so the expected path is resolved
  // before it is compared.
  ASSERT_NE(realpath(Tmp.Dir().c_str(), acReal), nullptr);
  EXPECT_EQ(TestReadFile(sOut), std::string(acReal) + "\n");
}

TEST(SYS_Process, KillLeavesNoProcessAndNoZombie) {
  RUN r;
  SYS_HANDLE h = _Start(&r, "/bin/sleep", {"30"});
  ASSERT_NE(h, nullptr);
  uint32_t Pid = SYS_PROCESS_GetId(h);
  ASSERT_NE(Pid, 0u);
  EXPECT_NE(_State(Pid), 0);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(SYS_PROCESS_Kill(h), 0);
  // Far below the 30 seconds of the sleep, so Kill cannot just have waited for the child to end on
  // its own.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  // Nothing waits for the child after Kill, so Kill itself must have collected its exit status;
  // otherwise the state would be 'Z'.
  EXPECT_EQ(_State(Pid), 0) << "reaped, so not even a zombie is left";
}

TEST(SYS_Process, AClosedHandleProcessIsReapedByItself) {
  RUN r;
  r.Info.CloseHandle = 1;
  // A successful start without a handle returns SYS_INVALID_HANDLE, which differs from the null of
  // a failed start.
  EXPECT_EQ(_Start(&r, "/bin/true", {}), SYS_INVALID_HANDLE);
  int n = 1;
  // The child is collected at some later moment, so this polls for up to 500 times 10 ms, about 5
  // seconds. Zombies left by other tests in this process would count too.
  for (int i = 0; i < 500 && (n = _Zombies()) != 0; ++i) {
    usleep(10000);
  }
  EXPECT_EQ(n, 0);
}

TEST(SYS_Process, FailuresAndHandlesThatAreNone) {
  RUN r;
  // A program that does not exist is reported by the start itself, not later through an exit code.
  EXPECT_EQ(_Start(&r, "/nonexistent/program", {}), nullptr);
  EXPECT_EQ(SYS_GetLastError(), SYS_ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(SYS_PROCESS_Start(nullptr), nullptr);
  uint32_t Exit = 0;
  EXPECT_EQ(SYS_PROCESS_Wait(nullptr, &Exit), -1);
  // The exit value is written even when the wait fails, so the 0 set above does not pass for a
  // clean exit.
  EXPECT_EQ(Exit, SYS_PROCESS_STILL_ACTIVE);
  EXPECT_EQ(SYS_PROCESS_Kill(nullptr), -1);
  // A valid handle of another kind: the process calls must check what a handle stands for, not
  // only whether it is null.
  SYS_HANDLE hEvent = SYS_EVENT_Create(0, 0);
  EXPECT_EQ(SYS_PROCESS_Wait(hEvent, &Exit), -1) << "no process handle";
  EXPECT_EQ(SYS_PROCESS_GetId(hEvent), 0u);
  SYS_CloseHandle(hEvent);
}

}  // namespace
