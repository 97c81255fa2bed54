/* The console binding against the simulated probe library beside the test
 * program: the entry-based functions, their -262 path when the library has
 * no entry, and console rows forwarding unchanged. Each case runs in a child
 * process, because the library is loaded once per process with the
 * configuration of that moment. */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "PROBE.h"
#include "TESTSUPPORT.h"

namespace {

/* Runs Fn in a child whose library reads sConfig; Fn's result is the exit code. */
int RunWithConfig(const std::string& sConfig, const std::function<int()>& Fn) {
  TestTempFolder Folder;
  if (!Folder.Make("probe-test-")) {
    return -1;
  }
  std::string sFile = Folder.Path("config.json");
  TestWriteFile(sFile, sConfig);
  pid_t Pid = fork();
  if (Pid < 0) {
    return -1;
  }
  if (Pid == 0) {
    setenv("SIMPROBE_CONFIG", sFile.c_str(), 1);
    unsetenv("SIMPROBE_TRACE");
    _exit(Fn());
  }
  int Status = 0;
  if (waitpid(Pid, &Status, 0) != Pid) {
    return -1;
  }
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 100;
}

TEST(ProbeBinding, ReadMemAPWithoutTheEntryGivesMinus262OnEveryCall) {
  int r = RunWithConfig(R"({"library": {"hide_entries": [57, 58]}})", [] {
    uint32_t a[2] = {0, 0};
    for (int i = 0; i < 3; ++i) {
      if (PROBE_ReadMemAP(0, 0x20000000, 2, 0, a) != ZELVO_ERR_NOT_SUPPORTED ||
          PROBE_ReadItemAPSpace(0, 0xFC, a) != ZELVO_ERR_NOT_SUPPORTED) {
        return 1;
      }
    }
    return 0;
  });
  EXPECT_EQ(r, 0);
}

TEST(ProbeBinding, ReadMemAPReadsTargetMemoryThroughTheEntry) {
  int r = RunWithConfig("{}", [] {
    if (VEZOREVI_OpenEx(nullptr, nullptr) != nullptr || VEZOREVI_Connect() != 0) {
      return 1;
    }
    const uint32_t aPut[2] = {0x11223344, 0x55667788};
    if (VEZOREVI_WriteMem(0x20000010, 8, aPut) != 0) {  /* program binding */
      return 2;
    }
    uint32_t aGot[2] = {0, 0};
    if (PROBE_ReadMemAP(0, 0x20000010, 2, 0, aGot) != 0 || aGot[1] != 0x55667788u) {
      return 3;
    }
    uint32_t Idr = 0;
    if (PROBE_ReadItemAPSpace(0, 0xFC, &Idr) != 0 || Idr == 0) {
      return 4;
    }
    uint64_t v = 0;
    if (ZELVO_WriteU64_64(0x20000020, 0x0102030405060708ull) != 0 ||  /* console rows */
        ZELVO_ReadMemU64_64(0x20000020, 1, &v, nullptr) != 1 || v != 0x0102030405060708ull) {
      return 5;
    }
    return ZELVO_IsHalted() >= 0 ? 0 : 6;
  });
  EXPECT_EQ(r, 0);
}

#define NAMES__(N)
#define NAMES_V(N) "VEZOREVI_" #N,
#define NAMES_Z(N) "ZELVO_" #N,
#define NAMES_VZ(N) "VEZOREVI_" #N, "ZELVO_" #N,
#define CONSOLE_ROW(N, R, P, A, M, Prog, Cons) NAMES_##Cons(N)
const char* const kConsoleRows[] = {ZELVO_API_FUNCS(CONSOLE_ROW)};

TEST(ProbeBinding, EveryConsoleRowResolvesInTheLibrary) {
  EXPECT_GT(sizeof(kConsoleRows) / sizeof(kConsoleRows[0]), 60u);
  int r = RunWithConfig("{}", [] {
    int Missing = 0;
    for (const char* s : kConsoleRows) {
      if (PROBEDLL_GetFunc(s) == nullptr) {
        ++Missing;
      }
    }
    return Missing;
  });
  EXPECT_EQ(r, 0);
}

TEST(ProbeBinding, RemoteServerRowsForwardToTheLibrary) {
  int r = RunWithConfig("{}", [] {
    if (VEZOREVI_Open() != nullptr) {  /* console row: null is success */
      return 1;
    }
    if (VEZOREVI_Lock() < 0 || VEZOREVI_Unlock() < 0) {
      return 2;
    }
    VEZOREVI_Close();
    return 0;
  });
  EXPECT_EQ(r, 0);
}

}  // namespace
