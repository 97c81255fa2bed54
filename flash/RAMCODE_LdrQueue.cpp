/* RAMCODE_LdrQueue: commands of the loader engine. Single-buffer mode turns
 * each command into one call of a loader function; double-buffer mode
 * hands it to the loader's command loop (KOVREN_FL_Start) through control
 * block s % 2 with its data in buffer s % 2. A slot is reused only after
 * the command it holds completed; every failure that gives up the queue
 * empties both slots. */
#include <string.h>

#include <initializer_list>

#include "RAMCODE_Internal.h"

namespace {

// Carries out loader commands and hands back their results. RAMCODE_LdrExec takes the next
// sequence number and passes the request to _ExecSingle or _ExecDouble; both copy it into a slot
// through _QueueCmd, which first completes what the slot held. Single mode finishes the command
// before it returns, while double mode leaves it to a later command for the same slot,
// RAMCODE_LdrWaitAll or RAMCODE_LdrReadResult. They share the engine's SeqCounter and aSlot, and
// bit 0 of a sequence number selects the slot.
RAMCODE_LDR_ENGINE& _E() { return *RAMCODE_GetLdrEngine(); }

// Distance between the two control blocks. The RAMCODE_PARAMS image written by _ExecDouble must
// not be longer, or block 0 would run into block 1.
const uint32_t kCtrlSize = 56;

// The two data buffers lie back to back: with Buf0Off 0x400 and BufSize 0x200, s = 3 gives RAMAddr
// + 0x600.
uint32_t _BufAddr(const RAMCODE_LDR_CONTEXT* c, uint32_t s) { return c->RAMAddr + c->Buf0Off + (s & 1u) * c->BufSize; }
uint32_t _CtrlAddr(const RAMCODE_LDR_CONTEXT* c, uint32_t s) { return c->RAMAddr + c->Ctrl0Off + (s & 1u) * kCtrlSize; }

void _FreeBoth(RAMCODE_LDR_CONTEXT* pCtx) { RAMCODE_FreeCmdBuffers(pCtx); }

/* How a command type calls the loader in single-buffer mode. */
enum STATUS_RULE { STATUS_R0, STATUS_CRC, STATUS_INIT };
// One prepared call, filled by _Choose and run by _ExecSingle. Set does not check the count, so no
// command may list more than four arguments.
struct LDR_CALL {
  int32_t     Off;
  uint32_t    aArg[4];
  uint32_t    NumArgs;
  STATUS_RULE Rule;
};

/* The first present entry of two (Fallback may be -1 for none). */
int32_t _Pick(const RAMCODE_LDR_CONTEXT* c, uint32_t Entry, int Fallback) {
  int32_t Off = RAMCODE_LdrEntry(c, Entry);
  return (Off < 0 && Fallback >= 0) ? RAMCODE_LdrEntry(c, (uint32_t)Fallback) : Off;
}

// Returns false for a command type without a case and for one whose entries are absent (Off stays
// negative); _ExecSingle then sets status -1 and runs nothing.
bool _Choose(const RAMCODE_LDR_CONTEXT* c, const RAMCODE_PARAMS& p, LDR_CALL* k) {
  const uint32_t A = p.BaseAddr + p.Offset, L = p.Length, D = c->RAMAddr + c->Buf0Off;
  *k = LDR_CALL{-1, {0, 0, 0, 0}, 0, STATUS_R0};
  auto Set = [k](int32_t Off, std::initializer_list<uint32_t> Args, STATUS_RULE Rule) {
    k->Off = Off;
    k->NumArgs = 0;
    for (uint32_t a : Args) {
      k->aArg[k->NumArgs++] = a;
    }
    k->Rule = Rule;
  };
  switch (p.CmdType) {
    case RAMCODE_CMD_BLANK_CHECK:
      Set(_Pick(c, FLASH_LDR_KFL_CHECK_BLANK, FLASH_LDR_BLANK_CHECK), {A, L, p.aExtra[0] & 0xFFu}, STATUS_R0);
      break;
    case RAMCODE_CMD_CRC:
      Set(_Pick(c, FLASH_LDR_KFL_CALC_CRC, -1), {p.aExtra[0], A, L, p.aExtra[1]}, STATUS_CRC);
      break;
    case RAMCODE_CMD_DEVICE_INFO:
      Set(_Pick(c, FLASH_LDR_KFL_GET_FLASH_INFO, -1), {D, c->BufSize}, STATUS_R0);
      break;
    case RAMCODE_CMD_PROGRAM:
      Set(_Pick(c, FLASH_LDR_KFL_PROGRAM, FLASH_LDR_PROGRAM_PAGE), {A, L, D}, STATUS_R0);
      break;
    case RAMCODE_CMD_ERASE:
      if (L != 0) {
        Set(_Pick(c, FLASH_LDR_KFL_ERASE, FLASH_LDR_ERASE_SECTOR), {A, p.aExtra[0], L}, STATUS_R0);
      } else {
        Set(_Pick(c, FLASH_LDR_KFL_ERASE_CHIP, FLASH_LDR_ERASE_CHIP), {}, STATUS_R0);
      }
      break;
    case RAMCODE_CMD_PREPARE:
      // The two entries take different arguments and report success differently, so _Pick does not
      // fit here.
      if (RAMCODE_LdrEntry(c, FLASH_LDR_KFL_PREPARE) >= 0) {
        Set(RAMCODE_LdrEntry(c, FLASH_LDR_KFL_PREPARE), {0, 0, 0}, STATUS_R0);
      } else {
        Set(RAMCODE_LdrEntry(c, FLASH_LDR_INIT), {p.BaseAddr, c->CPUClock, c->InitType}, STATUS_INIT);
      }
      break;
    case RAMCODE_CMD_RESTORE:
      if (RAMCODE_LdrEntry(c, FLASH_LDR_KFL_RESTORE) >= 0) {
        Set(RAMCODE_LdrEntry(c, FLASH_LDR_KFL_RESTORE), {0, 0, 0}, STATUS_R0);
      } else {
        Set(RAMCODE_LdrEntry(c, FLASH_LDR_UNINIT), {c->InitType}, STATUS_INIT);
      }
      break;
    case RAMCODE_CMD_VERIFY:
      Set(_Pick(c, FLASH_LDR_KFL_VERIFY, FLASH_LDR_VERIFY), {A, L, D}, STATUS_R0);
      break;
    default:
      return false;
  }
  return k->Off >= 0;
}

// A CRC may have any value, so it goes to Word2 and the status is 0. After an init or uninit entry
// any nonzero R0 becomes -1. Otherwise R0 is taken as signed: 0xFFFFFFFE becomes -2.
void _ReadStatus(RAMCODE_LDR_CONTEXT* c, STATUS_RULE Rule, RAMCODE_RESULT* r) {
  uint32_t R0 = RAMCODE_LdrGetArgReg(c, 0);
  switch (Rule) {
    case STATUS_CRC:
      r->Status = 0;
      r->Word2 = R0;
      break;
    case STATUS_INIT:
      r->Status = R0 != 0 ? -1 : 0;
      break;
    default:
      r->Status = (int32_t)R0;
  }
}

void _ReportTimeout(RAMCODE_LDR_CONTEXT* pCtx, const RAMCODE_CMD* r) {
  const RAMCODE_PARAMS& p = r->Params;
  const char* sMsg = r->sMessage != nullptr ? r->sMessage : "";
  if (p.CmdType == RAMCODE_CMD_PROGRAM) {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                   "Timeout while %s @0x%08X 0x%08X bytes, RAMCode did not respond in time!", sMsg,
                   p.BaseAddr + p.Offset, p.Length);
  } else if (p.CmdType == RAMCODE_CMD_ERASE) {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT, "Timeout while %s  @0x%08X, RAMCode did not respond in time!",
                   sMsg, p.BaseAddr + p.Offset);
  } else {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT, "Timeout while %s, RAMCode did not respond in time!", sMsg);
  }
}

/* Completes the command slot i holds (an empty slot is done). */
int _WaitSlot(RAMCODE_LDR_CONTEXT* pCtx, uint32_t i) {
  RAMCODE_CMD* r = &_E().aSlot[i];
  if (r->Params.CmdType == RAMCODE_CMD_NONE) {
    return 0;
  }
  int After = 0;
  // The status is polled 40 bytes into the control block. After becomes the return value, so a
  // negative one makes the callers empty the queue.
  switch (RAMCODE_PollResult(&pCtx->Handlers, r, _CtrlAddr(pCtx, r->SeqNo) + 40, _BufAddr(pCtx, r->SeqNo), &After)) {
    case RAMCODE_POLL_DONE:
      return After;
    case RAMCODE_POLL_CANCELED:
      // The loop could still be working on this command and its buffer, so the core is stopped
      // first.
      RAMCODE_LdrHalt(pCtx);
      return -1;
    case RAMCODE_POLL_TIMEOUT:
      RAMCODE_LdrHalt(pCtx);
      _ReportTimeout(pCtx, r);
      return -1;
    default:
      return -1;
  }
}

int _QueueCmd(RAMCODE_LDR_CONTEXT* pCtx, const RAMCODE_CMD* pReq, uint32_t s, RAMCODE_CMD** ppRec) {
  // Tested before the wait, so a refused request leaves the queued commands alone.
  if (pReq->WriteLen > pCtx->BufSize || pReq->ReadLen > pCtx->BufSize ||
      ((pReq->WriteLen | pReq->ReadLen) != 0 && pReq->pData == nullptr)) {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                   "RAMCode command data (%u bytes) does not fit into the RAMCode buffer (%u bytes).",
                   pReq->WriteLen > pReq->ReadLen ? pReq->WriteLen : pReq->ReadLen, pCtx->BufSize);
    return -1;
  }
  uint32_t i = s & 1u;
  // The slot's previous command must finish before its buffer and control block are overwritten.
  // In double-buffer mode s = 5 waits for command 3, while command 4 may still be running.
  if (_WaitSlot(pCtx, i) < 0) {
    _FreeBoth(pCtx);
    return -1;
  }
  RAMCODE_CMD* r = &_E().aSlot[i];
  RAMCODE_FreeCmd(r);
  if (RAMCODE_CopyCmd(r, pReq, s) < 0) {
    return -1;
  }
  r->Params.DataAddr = _BufAddr(pCtx, s);
  r->Params.DataSize = pCtx->BufSize;
  if (r->Params.CmdType == RAMCODE_CMD_DEVICE_INFO) {
    r->Params.Length = pCtx->BufSize;
  }
  r->Params.StatusAddr = _CtrlAddr(pCtx, s) + 40;
  r->Params.OtherBlockAddr = _CtrlAddr(pCtx, s + 1);
  *ppRec = r;
  return 0;
}

int _ExecSingle(RAMCODE_LDR_CONTEXT* pCtx, const RAMCODE_CMD* pReq, uint32_t s) {
  RAMCODE_CMD* r = nullptr;
  if (_QueueCmd(pCtx, pReq, s, &r) < 0) {
    return -1;
  }
  // Replaces the address chosen by s: _Choose passes buffer 0 to the loader, so the data must be
  // there even for an odd s.
  r->Params.DataAddr = pCtx->RAMAddr + pCtx->Buf0Off;
  r->Params.DataSize = pCtx->BufSize;
  bool Ok = r->WriteLen == 0 || RAMCODE_WriteAll(r->Params.DataAddr, r->WriteLen, r->pData);
  if (Ok) {
    RAMCODE_CallBefore(r);
    LDR_CALL k;
    Ok = _Choose(pCtx, r->Params, &k);
    if (Ok) {
      for (uint32_t n = 0; n < k.NumArgs; ++n) {
        RAMCODE_LdrSetArgReg(pCtx, n, k.aArg[n]);
      }
      if (!(r->Params.CmdType == RAMCODE_CMD_RESTORE && pCtx->SkipRestore != 0)) {
        Ok = RAMCODE_LdrRun(pCtx, (uint32_t)k.Off, r->TimeoutMs, r->sMessage) == 0;
      }
      // A step of 2 keeps the parity, so single mode stays on the same slot.
      _E().SeqCounter += 2;
    }
    if (Ok) {
      _ReadStatus(pCtx, k.Rule, &r->Result);
    }
  }
  if (!Ok) {
    r->Result.Status = -1;
  }
  RAMCODE_StampPhases(r);
  // From here on _WaitSlot takes the slot as empty, even while the after-callback runs.
  r->Params.CmdType = RAMCODE_CMD_NONE;
  int After = RAMCODE_CallAfter(r);  /* also after a failure: it reports the status */
  RAMCODE_FreeCmd(r);
  return (Ok && After >= 0) ? 0 : -1;
}

int _StartLoop(RAMCODE_LDR_CONTEXT* pCtx) {
  RAMCODE_LDR_ENGINE& E = _E();
  E.SeqCounter = 0;
  _FreeBoth(pCtx);
  // Both blocks are reset before the core starts, because the loop runs before the first command
  // is written.
  const uint32_t aFree[2] = {RAMCODE_STATUS_PENDING, 0};
  uint32_t W = pCtx->RAMAddr;
  if (!RAMCODE_WriteAll(W + pCtx->Status0Off, sizeof(aFree), aFree) ||
      !RAMCODE_WriteAll(W + pCtx->Status0Off + kCtrlSize, sizeof(aFree), aFree)) {
    return -1;
  }
  int32_t Start = RAMCODE_LdrEntry(pCtx, FLASH_LDR_KFL_START);
  if (RAMCODE_GetFamily(pCtx->CoreId) != FLASH_FAMILY_CORTEX_M || Start < 0) {
    return -1;
  }
  uint32_t S = W + pCtx->StackTopOff;
  const RAMCODE_REG_VALUE aRegs[] = {{RAMCODE_REG_CM_R9, W + pCtx->DataSegOff},
                                     {RAMCODE_REG_CM_SP, S},
                                     {RAMCODE_REG_CM_LR, S | 1u},
                                     {RAMCODE_REG_CM_PC, W + (uint32_t)Start}};
  RAMCODE_SetupCortexM(pCtx->CoreId, aRegs, 4);
  RAMCODE_LdrSetArgReg(pCtx, 0, W + pCtx->Ctrl0Off);
  RAMCODE_StartCore(pCtx->pAlgoInfo);
  pCtx->LoopRunning = 1;
  E.LoopRunning = 1;
  return 0;
}

int _ExecDouble(RAMCODE_LDR_CONTEXT* pCtx, const RAMCODE_CMD* pReq) {
  if (pCtx->LoopRunning == 0 && _StartLoop(pCtx) < 0) {
    _FreeBoth(pCtx);
    return -1;
  }
  if (pReq->Params.CmdType == RAMCODE_CMD_RESTORE && pCtx->SkipRestore != 0) {
    return 0;
  }
  // Read after _StartLoop, which sets the counter back to 0.
  uint32_t s = _E().SeqCounter;
  RAMCODE_CMD* r = nullptr;
  if (_QueueCmd(pCtx, pReq, s, &r) < 0) {
    return -1;
  }
  // The data goes out before the control block: the loop is already running and may act on the
  // block as soon as it is written.
  bool Ok = r->WriteLen == 0 || RAMCODE_WriteAll(r->Params.DataAddr, r->WriteLen, r->pData);
  r->Params.Status = (int32_t)RAMCODE_STATUS_PENDING;
  Ok = Ok && RAMCODE_WriteAll(_CtrlAddr(pCtx, s), sizeof(RAMCODE_PARAMS), &r->Params);
  if (!Ok) {
    _FreeBoth(pCtx);
    return -1;
  }
  _E().SeqCounter += 1;
  return 0;
}

}  // namespace

int RAMCODE_LdrExec(RAMCODE_LDR_CONTEXT* pCtx, const RAMCODE_CMD* pReq) {
  if (RAMCODE_CheckLdrHolder(pCtx) < 0 || pReq == nullptr) {
    return -1;
  }
  uint32_t s = _E().SeqCounter;
  if (pCtx->DoubleBuffer != 0) {
    if (_ExecDouble(pCtx, pReq) < 0) {
      return -1;
    }
    // The mask keeps the number apart from the -1 of a failure and preserves bit 0, so
    // RAMCODE_LdrReadResult still finds the slot: 0x80000001 is returned as 1.
    return (int)(s & 0x7FFFFFFFu);
  }
  return _ExecSingle(pCtx, pReq, s) < 0 ? -1 : (int)(s & 0x7FFFFFFFu);
}

int RAMCODE_LdrWaitAll(RAMCODE_LDR_CONTEXT* pCtx) {
  if (RAMCODE_CheckLdrHolder(pCtx) < 0) {
    return -1;
  }
  uint32_t First = _E().SeqCounter & 1u;  /* the slot of the oldest command */
  // Completes the commands in the order of issue: at counter 5, slot 1 holds command 3 and slot 0
  // command 4.
  for (uint32_t i : {First, First ^ 1u}) {
    if (_WaitSlot(pCtx, i) < 0) {
      _FreeBoth(pCtx);
      return -1;
    }
    RAMCODE_FreeCmd(&_E().aSlot[i]);
  }
  return 0;
}

// SeqNo is not compared with the number in the slot, so in double-buffer mode the result must be
// read before command SeqNo + 2 is queued, which reuses the buffer.
int RAMCODE_LdrReadResult(RAMCODE_LDR_CONTEXT* pCtx, uint32_t SeqNo, uint32_t Off, uint32_t NumBytes, void* pDest) {
  if (RAMCODE_CheckLdrHolder(pCtx) < 0) {
    return -1;
  }
  uint32_t i = SeqNo & 1u;
  if (_WaitSlot(pCtx, i) < 0) {
    _FreeBoth(pCtx);
    return -1;
  }
  RAMCODE_FreeCmd(&_E().aSlot[i]);
  // The 64-bit sum cannot wrap: Off 0xFFFFFFF0 with 0x20 bytes is refused.
  if ((uint64_t)Off + NumBytes > pCtx->BufSize) {
    return -1;
  }
  return RAMCODE_ReadMem(&pCtx->Handlers, _BufAddr(pCtx, SeqNo) + Off, NumBytes, pDest);
}

// Leaves out the checks of RAMCODE_LdrExec, so the caller must have made them; returns 0 on
// success, not a sequence number.
int RAMCODE_LdrExecDouble(RAMCODE_LDR_CONTEXT* pCtx, const RAMCODE_CMD* pReq) { return _ExecDouble(pCtx, pReq); }
