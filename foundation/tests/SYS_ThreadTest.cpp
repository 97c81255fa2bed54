/* Threads: names as the kernel and SYS_THREAD_GetName see them, ids,
 * suspended start, the no-argument form and the cooperative stop. */
#include "SYS.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <atomic>
#include <string>

namespace {

// Starts short routines through the SYS thread calls and checks afterwards what they left behind.
// A routine reports through memory the test owns, either a struct or counter on the test's stack
// or the shared _Ran, so a test has to wait for the thread before it reads plain fields or leaves
// the scope. Tests that use _Ran set it to 0 first, because it keeps its value from one test to
// the next. The test with the missing library changes state of the whole process and puts it back
// at its end for the tests that follow.
struct NAME_PROBE {
  uint32_t    Tid;
  std::string KernelName;
};

// The kernel drops a thread's /proc entry when the thread ends, so this has to be called while Tid
// still lives; ProbeName calls it from the thread itself. "?" means the entry could not be opened.
std::string ReadComm(uint32_t Tid) {
  char acPath[64];
  snprintf(acPath, sizeof(acPath), "/proc/self/task/%u/comm", Tid);
  FILE* pFile = fopen(acPath, "r");
  if (pFile == nullptr) {
    return "?";
  }
  char acLine[64] = {0};
  if (fgets(acLine, sizeof(acLine), pFile) == nullptr) {
    acLine[0] = '\0';
  }
  fclose(pFile);
  // The kernel ends the name with a newline. Without one, strcspn gives the length and the write
  // only repeats the terminator.
  acLine[strcspn(acLine, "\n")] = '\0';
  return acLine;
}

// Runs in the new thread. The fields are plain, not atomic, so the creator reads them only after
// its wait on the thread has returned.
uint32_t ProbeName(void* p) {
  NAME_PROBE* pProbe = static_cast<NAME_PROBE*>(p);
  pProbe->Tid        = SYS_GetCurrentThreadId();
  pProbe->KernelName = ReadComm(pProbe->Tid);
  return 0;
}

// 1 is left by MarkRan and 2 by MarkRanNoArg, so a test also sees which routine ran. It is global
// because the no-argument form has no pointer to pass, and atomic because one test polls it while
// the thread may be running.
std::atomic<int> _Ran;

uint32_t MarkRan(void*) {
  _Ran = 1;
  return 0;
}

void MarkRanNoArg(void) {
  _Ran = 2;
}

// The sleep of 60 s is far longer than the 5 s the test waits, so the thread ends in time only if
// the stop request cuts the sleep short.
uint32_t SleepUntilStopped(void* p) {
  std::atomic<int>* pLoops = static_cast<std::atomic<int>*>(p);
  while (!SYS_THREAD_IsStopRequested()) {
    (*pLoops)++;
    SYS_Sleep(60000);
  }
  return 1;
}

struct LOCKED_WAIT {
  SYS_MUTEX* pMutex;
  SYS_HANDLE hEvent;
  int        WaitResult;
};

// Nothing here sets the event, so only the stop request can end the wait. The routine then goes on
// normally and releases the mutex itself.
uint32_t WaitHoldingLock(void* p) {
  LOCKED_WAIT* pWait = static_cast<LOCKED_WAIT*>(p);
  SYS_MUTEX_Lock(pWait->pMutex, SYS_INFINITE);
  pWait->WaitResult = SYS_EVENT_Wait(pWait->hEvent, SYS_INFINITE);
  SYS_MUTEX_Unlock(pWait->pMutex);
  return 0;
}

}  // namespace

// Linux keeps 15 characters of a thread name, so "GDBServerChildThread" (20) becomes
// "GDBServerChildT". SYS_THREAD_GetName gives more: of the 70 characters in the last case it
// returns the first 63.
TEST(SYS_Thread, LongNameIsKeptWholeAndCutForTheKernel) {
  struct {
    const char* sName;
    const char* sKernel;
    const char* sKept;
  } aCase[] = {
    {"GDBServerChildThread", "GDBServerChildT", "GDBServerChildThread"},
    {"WORKER", "WORKER", "WORKER"},
    {"A123456789B123456789C123456789D123456789E123456789F123456789G123456789",
     "A123456789B1234", "A123456789B123456789C123456789D123456789E123456789F123456789G12"},
  };
  for (auto& c : aCase) {
    NAME_PROBE Probe;
    uint64_t Id = 0;
    SYS_HANDLE hThread = SYS_THREAD_Create(ProbeName, &Probe, &Id, c.sName, 0);
    ASSERT_NE(nullptr, hThread);
    ASSERT_EQ(0, SYS_EVENT_Wait(hThread, 5000));
    EXPECT_EQ(c.sKernel, Probe.KernelName);
    EXPECT_EQ((uint64_t)Probe.Tid, Id);
    char acName[128];
    EXPECT_EQ(0, SYS_THREAD_GetName(hThread, acName, sizeof(acName)));
    EXPECT_STREQ(c.sKept, acName);
    SYS_CloseHandle(hThread);
  }
}

TEST(SYS_Thread, UnnamedThreadHasNoName) {
  NAME_PROBE Probe;
  SYS_HANDLE hThread = SYS_THREAD_Create(ProbeName, &Probe, nullptr, nullptr, 0);
  ASSERT_NE(nullptr, hThread);
  ASSERT_EQ(0, SYS_EVENT_Wait(hThread, 5000));
  char acName[32] = "x";
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_THREAD_GetName(hThread, acName, sizeof(acName)));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_THREAD_SetName(nullptr, "X"));
  SYS_CloseHandle(hThread);
}

TEST(SYS_Thread, SuspendedThreadRunsAfterResume) {
  _Ran = 0;
  SYS_HANDLE hThread = SYS_THREAD_Create(MarkRan, nullptr, nullptr, "Suspended", SYS_THREAD_FLAG_SUSPENDED);
  ASSERT_NE(nullptr, hThread);
  // Gives a thread that wrongly started at once the time to set _Ran.
  SYS_Sleep(50);
  EXPECT_EQ(0, _Ran.load());
  EXPECT_EQ((int)SYS_WAIT_TIMEOUT, SYS_EVENT_Wait(hThread, 0));
  EXPECT_EQ(0, SYS_THREAD_Resume(hThread));
  // A thread can be resumed once; the second call is refused whether or not the routine has
  // finished by then.
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_THREAD_Resume(hThread));
  EXPECT_EQ(0, SYS_EVENT_Wait(hThread, 5000));
  EXPECT_EQ(1, _Ran.load());
  SYS_CloseHandle(hThread);
}

TEST(SYS_Thread, NoArgRoutineRunsNamed) {
  _Ran = 0;
  uint64_t Id = 0;
  SYS_HANDLE hThread = SYS_THREAD_CreateNoArg(MarkRanNoArg, &Id, "MainBGThread");
  ASSERT_NE(nullptr, hThread);
  EXPECT_NE(0u, Id);
  EXPECT_EQ(0, SYS_EVENT_Wait(hThread, 5000));
  EXPECT_EQ(2, _Ran.load());
  char acName[32];
  EXPECT_EQ(0, SYS_THREAD_GetName(hThread, acName, sizeof(acName)));
  EXPECT_STREQ("MainBGThread", acName);
  SYS_CloseHandle(hThread);
}

TEST(SYS_Thread, HandleClosedWhileThreadRuns) {
  _Ran = 0;
  SYS_HANDLE hThread = SYS_THREAD_Create(MarkRan, nullptr, nullptr, nullptr, SYS_THREAD_FLAG_SUSPENDED);
  ASSERT_NE(nullptr, hThread);
  SYS_THREAD_Resume(hThread);
  SYS_CloseHandle(hThread);
  // With the handle closed there is nothing left to wait on, so the flag is polled, for about a
  // second at most (500 times 2 ms).
  for (int i = 0; i < 500 && _Ran == 0; i++) {
    SYS_Sleep(2);
  }
  EXPECT_EQ(1, _Ran.load());
}

TEST(SYS_Thread, TerminateWakesSleepAndLeavesNoLockHeld) {
  std::atomic<int> Loops{0};
  SYS_HANDLE hSleeper = SYS_THREAD_Create(SleepUntilStopped, &Loops, nullptr, "Sleeper", 0);
  ASSERT_NE(nullptr, hSleeper);
  // The stop must come after the first pass has begun; a request before the loop's first check
  // would leave Loops at 0 instead of the expected 1.
  while (Loops == 0) {
    SYS_Sleep(1);
  }
  SYS_THREAD_Terminate(hSleeper, 5);
  EXPECT_EQ(0, SYS_EVENT_Wait(hSleeper, 5000));
  EXPECT_EQ(1, Loops.load());
  SYS_CloseHandle(hSleeper);

  LOCKED_WAIT Wait = {SYS_MUTEX_Create(nullptr), SYS_EVENT_Create(0, 0), -1};
  SYS_HANDLE hWaiter = SYS_THREAD_Create(WaitHoldingLock, &Wait, nullptr, "Waiter", 0);
  ASSERT_NE(nullptr, hWaiter);
  // A successful try means the waiter does not have the mutex yet, so it is given back at once to
  // let the waiter take it.
  while (SYS_MUTEX_Lock(Wait.pMutex, 0) == 0) {  /* until the waiter holds it */
    SYS_MUTEX_Unlock(Wait.pMutex);
    SYS_Sleep(1);
  }
  SYS_THREAD_Terminate(hWaiter, 3);
  EXPECT_EQ(0, SYS_EVENT_Wait(hWaiter, 5000));
  EXPECT_EQ((int)SYS_WAIT_FAILED, Wait.WaitResult);
  // The try does not wait, so it succeeds only if the ended thread has released the mutex.
  EXPECT_EQ(0, SYS_MUTEX_Lock(Wait.pMutex, 0));
  SYS_MUTEX_Unlock(Wait.pMutex);
  SYS_THREAD_Terminate(hWaiter, 3);  /* already ended: nothing happens */
  SYS_THREAD_Terminate(nullptr, 3);
  SYS_CloseHandle(hWaiter);
  SYS_CloseHandle(Wait.hEvent);
  SYS_MUTEX_Delete(&Wait.pMutex);
  EXPECT_EQ(0, SYS_THREAD_IsStopRequested());
}

TEST(SYS_Thread, MissingNamingFunctionsSkipNames) {
  SYS_TEST_SetLibraryMissing("kernel32.DLL", 1);
  // Drops the function tables already loaded, so that the next load sees the library as missing.
  SYS_FreeLibraries();
  NAME_PROBE Probe;
  SYS_HANDLE hThread = SYS_THREAD_Create(ProbeName, &Probe, nullptr, "Named", 0);
  ASSERT_NE(nullptr, hThread);
  ASSERT_EQ(0, SYS_EVENT_Wait(hThread, 5000));
  EXPECT_NE("Named", Probe.KernelName);
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_THREAD_SetName(hThread, "Named"));
  char acName[16];
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_THREAD_GetName(hThread, acName, sizeof(acName)));
  EXPECT_EQ(nullptr, SYS_LoadKernel32Funcs()->hModule);
  SYS_CloseHandle(hThread);
  // Spelled in another case than above on purpose of the check: the final load succeeds only if
  // both spellings mean the same library.
  SYS_TEST_SetLibraryMissing("Kernel32.dll", 0);
  SYS_FreeLibraries();
  EXPECT_NE(nullptr, SYS_LoadKernel32Funcs()->hModule);
}

TEST(SYS_Thread, ProcessSnapshotListsThisProcess) {
  const SYS_KERNEL32_FUNCS* pK32 = SYS_LoadKernel32Funcs();
  SYS_HANDLE hSnap = pK32->pfCreateToolhelp32Snapshot(SYS_SNAPSHOT_PROCESS, 0);
  ASSERT_NE(SYS_INVALID_HANDLE, hSnap);
  SYS_PROCESS_ENTRY Entry;
  int Found = 0;
  for (int Ok = pK32->pfProcess32First(hSnap, &Entry); Ok; Ok = pK32->pfProcess32Next(hSnap, &Entry)) {
    if (Entry.ProcessId == (uint32_t)getpid()) {
      Found = 1;
      EXPECT_EQ((uint32_t)getppid(), Entry.ParentProcessId);
      EXPECT_GE(Entry.NumThreads, 1u);
      char acExe[4096];
      // readlink adds no terminator, so one byte is kept free for it.
      ssize_t Len = readlink("/proc/self/exe", acExe, sizeof(acExe) - 1);
      ASSERT_GT(Len, 0);
      acExe[Len] = '\0';
      EXPECT_STREQ(strrchr(acExe, '/') + 1, Entry.acExeFile);
    }
  }
  // Fails when the loop never met this process, in which case none of the checks inside it ran.
  EXPECT_EQ(1, Found);
  EXPECT_NE(0, SYS_CloseHandle(hSnap));
}
