/* GDBSRV_Run: the program's course: banner, command line, start of the
 * server threads, the wait for a shutdown request (a thread's, or SIGINT /
 * SIGTERM), the shutdown sequence in its fixed order and the exit code.
 * A thread that does not end by its deadline is asked to stop
 * (SYS_THREAD_Terminate, cooperative), logged, and left to process exit. */
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>

#include "GDB.h"
#include "GDBSRV.h"
#include "GDBSRV_Internal.h"
#include "LOG.h"
#include "OUT.h"
#include "SEMI.h"
#include "SWO.h"
#include "SYS.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

SYS_HANDLE _hServerThread = nullptr;
SYS_HANDLE _hVoltageThread = nullptr;

void _OnSignal(int) { GDBSRV_RequestShutdown(); }

void _InstallSignals() {
  struct sigaction Sa;
  std::memset(&Sa, 0, sizeof(Sa));
  Sa.sa_handler = _OnSignal;
  Sa.sa_flags = SA_RESTART;
  sigemptyset(&Sa.sa_mask);
  sigaction(SIGINT, &Sa, nullptr);
  sigaction(SIGTERM, &Sa, nullptr);
}

/* Threads started while the signals are blocked keep them blocked: only
 * main's sleep is interrupted, never a thread's socket wait. */
void _BlockSignals(bool Block) {
  sigset_t Set;
  sigemptyset(&Set);
  sigaddset(&Set, SIGINT);
  sigaddset(&Set, SIGTERM);
  pthread_sigmask(Block ? SIG_BLOCK : SIG_UNBLOCK, &Set, nullptr);
}

void _LogOnly(const char* sLine) { LOG_Write(sLine, (int)std::strlen(sLine), LOG_TYPE_MESSAGE); }

/* Waits Steps x 10 ms for the thread's end; past that asks it to stop and
 * logs the line. The handle is closed either way. */
void _StopThread(SYS_HANDLE* phThread, int Steps, const char* sLine) {
  if (*phThread == nullptr) {
    return;
  }
  if (SYS_EVENT_Wait(*phThread, (uint32_t)Steps * 10u) != 0) {
    SYS_THREAD_Terminate(*phThread, 0);
    _LogOnly(sLine);
  }
  SYS_CloseHandle(*phThread);
  *phThread = nullptr;
}

void _PrintCommandLine(int argc, char** argv) {
  char ac[4096];
  UTIL_CopyString(ac, "Command line:", sizeof(ac) - 1);
  for (int i = 1; i < argc; ++i) {
    UTIL_AppendString(ac, " ", sizeof(ac) - 1);  /* a longer line is cut; its line feed stays */
    UTIL_AppendString(ac, argv[i], sizeof(ac) - 1);
  }
  UTIL_AppendString(ac, "\n", sizeof(ac));
  OUT_Printf("%s", ac);
}

}  // namespace

// The target's ITM stimulus text goes to the terminal port.
static void _ITMToTerminal(const uint8_t* pData, uint32_t NumBytes) { SEMI_TermWriteRaw(pData, NumBytes); }

int GDBSRV_Start(void) { return GDBSRV_StartWith(nullptr, GDB_TargetVoltageThread); }

int GDBSRV_StartWith(void (*pfPrintBanner)(void), uint32_t (*pfVoltageThread)(void*)) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  if (S.LogGiven) {
    LOG_Open(S.acLogFile);
  } else if (S.LogToFile) {
    LOG_Open(S.acDefaultLogPath);
  }
  if (pfPrintBanner != nullptr) {
    pfPrintBanner();
  }
  GDBSRV_ApplyTargetSettings();
  GDBSRV_PrintStartSettings();
  if (!S.LocalhostOnly) {
    OUT_Warning("Listening on all network interfaces: anyone who can reach TCP ports %d, %d and %d can control "
                "the target or read its output",
                (int)S.GDBPort, (int)S.SWOPort, (int)S.TerminalPort);
  }
  SEMI_Init();
  _BlockSignals(true);
  _hServerThread = SYS_THREAD_Create(GDB_ServerThread, nullptr, nullptr, "GDBParentThread", 0);
  _hVoltageThread = SYS_THREAD_Create(pfVoltageThread, nullptr, nullptr, "MainBGThread", 0);
  SWO_SetITMOutput(_ITMToTerminal);
  int SWOResult = SWO_StartThreads();
  SEMI_OpenTerminalPort();
  _BlockSignals(false);
  if (_hServerThread == nullptr || _hVoltageThread == nullptr || SWOResult != 0) {
    OUT_Error("Failed to create thread. GDBServer will be closed...");
    GDBSRV_SetExitCode(GDBSRV_EXIT_UNKNOWN);
    GDBSRV_RequestExit();
    return GDBSRV_EXIT_UNKNOWN;
  }
  return 0;
}

void GDBSRV_Shutdown(void) {
  GDBSRV_SetExiting();
  SWO_CloseSockets();
  SEMI_CloseTerminalListener();
  SEMI_CloseTerminalClient();
  GDB_CloseListeners();
  SWO_StopThreads();
  SEMI_StopTerminalThread();
  _StopThread(&_hVoltageThread, 30, "BG thread did not close itself correctly.\n");
  _StopThread(&_hServerThread, 3000, "Server thread did not close itself correctly.\n");
  SEMI_Free();
  LOG_Close();
}

int GDBSRV_Main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  GDBSRV_SetDefaults(GDBSRV_GetSettings());
  GDBSRV_SetExitCode(0);
  OUT_SetConsoleWriter(GDBSRV_ConsoleWrite);
  GDBSRV_PrintBanner();
  int r = GDBSRV_ParseCommandLine(argc, argv);
  if (r < 0) {
    GDBSRV_PrintExitMessage(GDBSRV_EXIT_CMDLINE);
    return GDBSRV_EXIT_CMDLINE;
  }
  if (r == GDBSRV_CMDLINE_DONE || GDBSRV_GetSettings()->ShowVersionOnly) {
    return 0;
  }
  if (argc > 1) {
    _PrintCommandLine(argc, argv);
  }
  _InstallSignals();
  GDBSRV_Start();
  while (!GDBSRV_WaitShutdownRequest(1000)) {
    /* a request ends the wait at once */
  }
  GDBSRV_Shutdown();
  int Code = GDBSRV_GetExitCode();
  if (Code != 0) {
    GDBSRV_PrintExitMessage(Code);
  }
  return Code;
}
