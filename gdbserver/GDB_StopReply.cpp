/* GDB_StopReply: the stop reply GDB gets when the target halted, the
 * break-in, the reset of "r"/"R"/vKill, the File-I/O reply and the
 * fake-halt flag of the monitor command "fake-halt". Without a ready RTOS
 * plug-in the only thread is 0xDEAD; with one, each stop refreshes its
 * thread list and names its current thread. */
#include <atomic>
#include <cstring>

#include "GDB.h"
#include "GDB_Internal.h"
#include "OUT.h"
#include "SEMI.h"
#include "TGT.h"
#include "UTIL.h"

namespace {
// Holds only 0 or 1, since the setter folds every nonzero value into 1. It is one flag for the
// whole server, not one per connection.
std::atomic<int> _FakeHalt{0};
}  // namespace

int GDB_IsFakeHalt(void) { return _FakeHalt.load(); }
void GDB_SetFakeHalt(int OnOff) { _FakeHalt.store(OnOff != 0 ? 1 : 0); }

// StopReplyDue is cleared before a reply goes out, so a stop that was owed is answered once on
// every path. A fake halt returns before the plug-in or the stored stop information is touched.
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
  // Must come before the thread field is built below, because it sets RTOSThread to the plug-in's
  // current thread.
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
    // A watch address that fits 32 bits prints as 8 digits, a larger one as 16: 0x100000000
    // becomes 0000000100000000.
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
  // pEnd stands on the terminating NUL, where the thread field is appended. After "T05", 93 of the
  // 96 bytes are left.
  int32_t Left = (int32_t)(sizeof(ac) - (size_t)(pEnd - ac));
  if (pCtx->RTOSReady) {
    UTIL_Snprintf(pEnd, Left, "thread:%.8x;", pCtx->RTOSThread);
  } else if (!XtGDB) {
    UTIL_Snprintf(pEnd, Left, "thread:%.8x;", GDB_THREAD_ID);
  }
  GDB_SendPacketStr(pCtx, ac);
}

// Halts only a target in the running state of GDB. Otherwise the request waits in HaltPending,
// which the next step reports as signal 2 instead of stepping.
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
  // Passing 0 keeps the selected thread and only renews the plug-in's list.
  GDB_RefreshThreads(pCtx, 0);
  GDB_EndLongOperation(pCtx);
}

void GDB_HandleFReply(GDB_CONTEXT* pCtx, const char* sText) {
  if (!SEMI_IsRequestPending()) {
    return;  /* no request waits: ignored, unanswered */
  }
  const char* s = sText;
  bool Negative = *s == '-';
  if (Negative) {
    ++s;
  }
  uint64_t RetCode = 0;
  uint64_t ErrNo = 0;
  if (GDB_ParseHex64(&s, &RetCode) != 0 || (*s != '\0' && *s != ',' && *s != ';')) {
    OUT_Warning("FReply packet: Failed to parse the return code of \"F%s\". Reply ignored.", sText);
    return;
  }
  bool CtrlC = false;
  if (*s == ',') {
    ++s;
    // 'C' is tested before the error number because it is also a hex digit. "-1,4,C" gives the
    // value -1, error number 4 and a break-in.
    if (*s == 'C') {
      CtrlC = true;
      ++s;
    } else if (GDB_ParseHex64(&s, &ErrNo) == 0 && s[0] == ',' && s[1] == 'C') {
      CtrlC = true;
      s += 2;
    }
  }
  const char* pSemi = std::strchr(s, ';');
  if (pSemi != nullptr) {
    OUT_Warning("FReply packet: Ignored call specific data: %s", pSemi + 1);
  }
  SEMI_REPLY Reply = {0, (uint8_t)(CtrlC ? 1 : 0)};
  int64_t Value = Negative ? -(int64_t)RetCode : (int64_t)RetCode;
  int r = SEMI_OnFileIOReply(&Reply, Value, Negative ? 1 : 0, (uint32_t)ErrNo);
  // The stop information must be stored first, since GDB_SendStopReply reads it back; this kind of
  // halt goes out as a plain "T05".
  if (CtrlC) {
    TGT_STOP_INFO Stop;
    TGT_GetStopInfo(&Stop);
    Stop.Signal = TGT_SIGNAL_TRAP;
    Stop.Kind = TGT_KIND_HALT;
    TGT_SetStopInfo(&Stop);
    TGT_SetRunState(TGT_RUNSTATE_HALTED);
    SEMI_ClearRequest();
    GDB_SendStopReply(pCtx, 0);
    return;
  }
  if (r != 0) {
    return;  /* another request was sent, or the core stays halted */
  }
  SEMI_ClearRequest();
  TGT_ResumeAfterFileIO();
  // The core runs again, so its next halt owes GDB a reply.
  pCtx->StopReplyDue = 1;
}
