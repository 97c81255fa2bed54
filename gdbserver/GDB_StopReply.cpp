/* GDB_StopReply: the stop reply GDB gets when the target halted, the
 * break-in, the reset of "r"/"R"/vKill, the File-I/O reply and the
 * fake-halt flag of the monitor command "fake-halt". Without a ready RTOS
 * plug-in the only thread is 0xDEAD; with one, each stop refreshes its
 * thread list and names its current thread. */
#include <atomic>

#include "GDB.h"
#include "GDB_Internal.h"
#include "OUT.h"
#include "TGT.h"
#include "UTIL.h"

namespace {
std::atomic<int> _FakeHalt{0};
}  // namespace

int GDB_IsFakeHalt(void) { return _FakeHalt.load(); }
void GDB_SetFakeHalt(int OnOff) { _FakeHalt.store(OnOff != 0 ? 1 : 0); }

void GDB_SendStopReply(GDB_CONTEXT* pCtx, int Fake) {
  char ac[96];
  bool XtGDB = pCtx->ClientKind == GDB_CLIENT_XTGDB;
  pCtx->StopReplyDue = 0;
  if (Fake) {
    if (XtGDB) {
      UTIL_Snprintf(ac, sizeof(ac), "T05");
    } else {
      UTIL_Snprintf(ac, sizeof(ac), "T05thread:%.8x;", GDB_THREAD_ID);
    }
    GDB_SendPacketStr(pCtx, ac);
    return;
  }
  GDB_RefreshThreads(pCtx, 1);
  TGT_STOP_INFO Stop;
  TGT_GetStopInfo(&Stop);
  if (Stop.Signal == TGT_SIGNAL_EXIT) {
    UTIL_Snprintf(ac, sizeof(ac), "W%.2x", Stop.ExitCode & 0xFF);
    GDB_SendPacketStr(pCtx, ac);
    return;
  }
  char* pEnd;
  if (Stop.Signal == TGT_SIGNAL_TRAP) {
    char acWatch[24];
    UTIL_Snprintf(acWatch, sizeof(acWatch), Stop.WatchAddr > 0xFFFFFFFFu ? "%.16llx" : "%.8llx",
                  (unsigned long long)Stop.WatchAddr);
    switch (Stop.Kind) {
      case TGT_KIND_GDB_BP: pEnd = UTIL_Snprintf(ac, sizeof(ac), "%s", pCtx->HwBreak ? "T05hwbreak:;" : "T05"); break;
      case TGT_KIND_WRITE_WP: pEnd = UTIL_Snprintf(ac, sizeof(ac), "T05watch:%s;", acWatch); break;
      case TGT_KIND_READ_WP: pEnd = UTIL_Snprintf(ac, sizeof(ac), "T05rwatch:%s;", acWatch); break;
      case TGT_KIND_ACCESS_WP: pEnd = UTIL_Snprintf(ac, sizeof(ac), "T05awatch:%s;", acWatch); break;
      default: pEnd = UTIL_Snprintf(ac, sizeof(ac), "T05"); break;
    }
  } else {
    pEnd = UTIL_Snprintf(ac, sizeof(ac), "T%.2x", Stop.Signal & 0xFF);
  }
  int32_t Left = (int32_t)(sizeof(ac) - (size_t)(pEnd - ac));
  if (pCtx->RTOSReady) {
    UTIL_Snprintf(pEnd, Left, "thread:%.8x;", pCtx->RTOSThread);
  } else if (!XtGDB) {
    UTIL_Snprintf(pEnd, Left, "thread:%.8x;", GDB_THREAD_ID);
  }
  GDB_SendPacketStr(pCtx, ac);
}

void GDB_HandleBreakIn(GDB_CONTEXT* pCtx) {
  if (TGT_GetRunState() == TGT_RUNSTATE_RUNNING_GDB) {
    TGT_Halt();
    GDB_SendStopReply(pCtx, 0);
  } else {
    pCtx->HaltPending = 1;
  }
}

void GDB_ResetTarget(GDB_CONTEXT* pCtx) {
  OUT_Printf("Reset target CPU...\n");
  GDB_BeginLongOperation(pCtx);
  TGT_Reset(-1, -1);
  GDB_RefreshThreads(pCtx, 0);
  GDB_EndLongOperation(pCtx);
}

void GDB_HandleFReply(GDB_CONTEXT*, const char*) {
  /* a File-I/O reply answers a semihosting request that waits for GDB;
   * none can wait until semihosting is served, so it is ignored unanswered */
}
