/* GDB_Dispatch: hands each received packet to its handler by its first
 * character, and answers the small run-control packets itself ("!", "?",
 * "D", "k", "r", "R", "v", "d", "t"). A packet no handler takes gets a
 * warning and the empty reply; the connection always goes on. */
#include <cstring>

#include "GDB.h"
#include "GDB_Internal.h"
#include "OUT.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

void _Unknown(GDB_CONTEXT* pCtx, const char* pPacket) {
  OUT_Warning("Unknown packet received: \"%s\"", pPacket);
  GDB_SendEmpty(pCtx);
}

// The "?" reply: "X09" once "k" has set Killed, otherwise "S" and two hex digits built from the
// stop information read after any halt made here.
void _HaltStatus(GDB_CONTEXT* pCtx) {
  if (pCtx->Killed) {
    GDB_SendPacketStr(pCtx, "X09");
    return;
  }
  uint32_t RunState = TGT_GetRunState();
  bool Running = RunState == TGT_RUNSTATE_RUNNING_GDB || RunState == TGT_RUNSTATE_RUNNING_MON;
  // Once StopAsked is set, a later "?" leaves a running core alone, and a fake halt is never
  // turned into a real one here.
  if (!pCtx->StopAsked && !GDB_IsFakeHalt() && Running) {
    /* a new connection finds the core running (a client before it resumed
     * it and left): halted as a connect halts it, with its real reason */
    if (TGT_PollHalted() != 1) {
      TGT_Halt();
    }
  }
  pCtx->StopAsked = 1;
  TGT_STOP_INFO Stop;
  TGT_GetStopInfo(&Stop);
  char ac[8];
  // The run state is read again because the halt above may have changed it. A core still running
  // for GDB gives "S00"; a halted one with Signal 5 gives "S05". The mask keeps the code to two
  // digits.
  UTIL_Snprintf(ac, sizeof(ac), "S%.2x",
                TGT_GetRunState() == TGT_RUNSTATE_RUNNING_GDB ? 0u : (unsigned)(Stop.Signal & 0xFF));
  GDB_SendPacketStr(pCtx, ac);
}

// The protocol gives "R" no reply, so only an XTGDB client gets "OK" and then a stop reply.
void _Reset(GDB_CONTEXT* pCtx) {
  GDB_ResetTarget(pCtx);
  if (pCtx->ClientKind == GDB_CLIENT_XTGDB) {
    GDB_SendOK(pCtx);
    GDB_SendPacketStr(pCtx, "T02");
  }
}

// Only the prefix counts, so "vCont;c:1" also resumes the whole target. "vKill" is just noted and
// gets the empty reply, on which GDB falls back to "k".
void _V(GDB_CONTEXT* pCtx, const char* sText) {
  if (GDB_HasPrefix(sText, "Cont;c")) {
    GDB_HandleContinue(pCtx, "");
    return;
  }
  if (GDB_HasPrefix(sText, "Kill")) {
    pCtx->VKill = 1;
  }
  GDB_SendEmpty(pCtx);
}

}  // namespace

void GDB_DispatchPacket(GDB_CONTEXT* pCtx, const char* pPacket, uint32_t NumBytes) {
  pCtx->pCurPacket = pPacket;
  pCtx->CurPacketLen = NumBytes;
  // After "vKill" and then "k", the next packet resets the target before it is handled, once, as
  // VKill is cleared. "?" is left out so that it still reports "X09".
  if (pCtx->VKill && pCtx->Killed && pPacket[0] != '?') {
    GDB_ResetTarget(pCtx);
    pCtx->VKill = 0;
  }
  const char* sText = NumBytes > 0 ? pPacket + 1 : pPacket;
  switch (pPacket[0]) {
    case '!':
      pCtx->ExtendedMode = 1;
      GDB_SendOK(pCtx);
      break;
    case '?':
      _HaltStatus(pCtx);
      break;
    case 'C':
      GDB_HandleContinueSig(pCtx, sText);
      break;
    case 'S':
      GDB_HandleStepSig(pCtx, sText);
      break;
    case 'D':
      if (pCtx->ClientKind == GDB_CLIENT_XTGDB) {
        GDBSRV_GetSettings()->SingleRun = 1;
      }
      GDB_SendOK(pCtx);
      break;
    case 'F':
      GDB_HandleFReply(pCtx, sText);
      break;
    case 'G':
      GDB_HandleWriteAllRegs(pCtx, sText);
      break;
    case 'M':
      GDB_HandleWriteMem(pCtx, sText);
      break;
    case 'P':
      GDB_HandleWriteReg(pCtx, sText);
      break;
    case 'X':
      // The length goes along because binary data may hold NULs. For "X20000000,4:" and four
      // bytes, NumBytes is 16 and the handler gets 15: 11 of header, 4 of data.
      GDB_HandleWriteMemBinary(pCtx, sText, NumBytes - 1);
      break;
    case 'g':
      GDB_HandleReadAllRegs(pCtx, sText);
      break;
    case 'm':
      GDB_HandleReadMem(pCtx, sText);
      break;
    case 'p':
      GDB_HandleReadReg(pCtx, sText);
      break;
    case 'x':
      GDB_HandleReadMemBinary(pCtx, sText);
      break;
    case 'H':
      GDB_HandleSetThread(pCtx, sText);
      break;
    case 'T':
      GDB_HandleThreadAlive(pCtx, sText);
      break;
    case 'Q':
      GDB_HandleSet(pCtx, sText);
      break;
    case 'q':
      if (GDB_HandleQuery(pCtx, sText) == GDB_NOT_HANDLED) {
        _Unknown(pCtx, pPacket);
      }
      break;
    case 'R':
      _Reset(pCtx);
      break;
    case 'Z':
      GDB_HandleBreakpoint(pCtx, sText, 0);
      break;
    case 'z':
      GDB_HandleBreakpoint(pCtx, sText, 1);
      break;
    case 'c':
      GDB_HandleContinue(pCtx, sText);
      break;
    // Accepted without a reply, which keeps them from the warning below.
    case 'd':
    case 't':
      break;
    case 'k':
      // Nothing is sent and the target is not touched yet; the flag acts on later packets.
      pCtx->Killed = 1;
      break;
    case 'r':
      GDB_ResetTarget(pCtx);
      GDB_SendOK(pCtx);
      break;
    case 's':
      GDB_HandleStep(pCtx, sText);
      break;
    case 'v':
      _V(pCtx, sText);
      break;
    default:
      _Unknown(pCtx, pPacket);
      break;
  }
}
