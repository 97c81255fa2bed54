/* RAMCODE_Queue: commands of the RAMCode engine. Single-buffer mode runs a
 * command at once through the registers; double-buffer mode places it in a
 * control block for the command loop and completes it later. The queue
 * holds at most one record per buffer, oldest first; every failure that
 * gives up the queue removes all records, so no half-finished command
 * survives an error. With one buffer (the layout's fallback) every command
 * uses buffer 0 and control block 0 and waits for the one before it. */
#include <string.h>

#include "RAMCODE_Internal.h"
#include "SYS_MEM.h"

namespace {

const uint32_t kLoopEntry = 2;

RAMCODE_ENGINE& _E() { return *RAMCODE_GetEngine(); }

/* The buffer of sequence number s: alternating with two buffers, 0 with one. */
uint32_t _Buf(uint32_t s) { return _E().NumBuffers >= 2 ? (s & 1u) : 0; }

uint32_t _Area(const RAMCODE_CONTEXT* pCtx) { return pCtx->RAMAddr + pCtx->BufferAreaOff; }

void _RemoveFirst(void) {
  RAMCODE_ENGINE& E = _E();
  RAMCODE_FreeCmd(&E.aQueue[0]);
  E.aQueue[0] = E.aQueue[1];
  memset(&E.aQueue[1], 0, sizeof(E.aQueue[1]));
  if (E.QueueCount > 0) {
    --E.QueueCount;
  }
}

void _ReportTimeout(RAMCODE_CONTEXT* pCtx, const char* sMessage) {
  const RAMCODE_PROBE_API* P = RAMCODE_Probe();
  const RAMCODE_HANDLERS* h = &pCtx->Handlers;
  switch (RAMCODE_GetFamily(pCtx->CoreId)) {
    case FLASH_FAMILY_ARM7_9: {
      uint32_t PC = P->pfReadReg(9), CPSR = P->pfReadReg(8);
      RAMCODE_Report(h, RAMCODE_LEN_TIMEOUT,
                     "Timeout while %s, RAMCode did not respond in time. (PC = 0x%08X, CPSR = 0x%08X, LR = 0x%08X)!",
                     sMessage, PC, CPSR, P->pfReadReg(RAMCODE_ModeLRReg(CPSR)));
      break;
    }
    case FLASH_FAMILY_CORTEX_M: {
      uint32_t PC = P->pfReadReg(RAMCODE_REG_CM_PC), XPSR = P->pfReadReg(RAMCODE_REG_CM_XPSR);
      RAMCODE_Report(h, RAMCODE_LEN_TIMEOUT,
                     "Timeout while %s, RAMCode did not respond in time (PC = 0x%08X, XPSR = 0x%08X, SP = 0x%08X)!",
                     sMessage, PC, XPSR, P->pfReadReg(RAMCODE_REG_CM_SP));
      break;
    }
    default:
      RAMCODE_Report(h, RAMCODE_LEN_TIMEOUT, "Timeout while %s, RAMCode did not respond in time!", sMessage);
  }
}

/* Completes one record (double-buffer mode; empty records are done). */
int _WaitCmd(RAMCODE_CONTEXT* pCtx, RAMCODE_CMD* pCmd) {
  if (pCmd->Params.CmdType == RAMCODE_CMD_NONE) {
    return 0;
  }
  RAMCODE_ENGINE& E = _E();
  uint32_t b = _Buf(pCmd->SeqNo);
  int After = 0;
  switch (RAMCODE_PollResult(&pCtx->Handlers, pCmd, _Area(pCtx) + E.aCtrlOff[b] + 40, _Area(pCtx) + E.aDataOff[b],
                             &After)) {
    case RAMCODE_POLL_DONE:
      return After;
    case RAMCODE_POLL_CANCELED:
      RAMCODE_Halt(pCtx);
      return -1;
    case RAMCODE_POLL_TIMEOUT:
      RAMCODE_Halt(pCtx);
      _ReportTimeout(pCtx, pCmd->sMessage);
      return -1;
    default:
      return -1;
  }
}

/* Completes and removes the oldest record when the queue is full. */
int _MakeRoom(RAMCODE_CONTEXT* pCtx) {
  RAMCODE_ENGINE& E = _E();
  if (E.QueueCount < E.NumBuffers) {
    return 0;
  }
  if (_WaitCmd(pCtx, &E.aQueue[0]) < 0) {
    RAMCODE_RemoveAll();
    return -1;
  }
  _RemoveFirst();
  return 0;
}

/* Size of the data buffer a command of sequence number s gets. */
uint32_t _BufSize(const RAMCODE_CONTEXT* pCtx, uint32_t s) {
  return pCtx->DoubleBuffer ? _E().aDataSize[_Buf(s)] : pCtx->BufferAreaSize;
}

int _QueueCmd(RAMCODE_CONTEXT* pCtx, const RAMCODE_CMD* pReq, RAMCODE_CMD** ppRec) {
  RAMCODE_ENGINE& E = _E();
  if (E.NumBuffers == 0 || E.QueueCount > E.NumBuffers) {
    return -1;
  }
  uint32_t s = E.SeqCounter;
  uint32_t Room = _BufSize(pCtx, s);
  if (pReq->WriteLen > Room || pReq->ReadLen > Room || ((pReq->WriteLen | pReq->ReadLen) != 0 && pReq->pData == nullptr)) {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                   "RAMCode command data (%u bytes) does not fit into the RAMCode buffer (%u bytes).",
                   pReq->WriteLen > pReq->ReadLen ? pReq->WriteLen : pReq->ReadLen, Room);
    return -1;
  }
  E.SeqCounter += pCtx->DoubleBuffer ? 1 : 2;
  if (_MakeRoom(pCtx) < 0) {
    return -1;
  }
  RAMCODE_CMD* r = &E.aQueue[E.QueueCount];
  if (RAMCODE_CopyCmd(r, pReq, s) < 0) {
    return -1;
  }
  ++E.QueueCount;
  uint32_t b = _Buf(s), W = _Area(pCtx);
  r->Params.DataAddr = W + E.aDataOff[b];
  r->Params.DataSize = E.aDataSize[b];
  r->Params.StatusAddr = W + E.aCtrlOff[b] + 40;
  r->Params.OtherBlockAddr = W + E.aCtrlOff[_Buf(s + 1)];
  *ppRec = r;
  return 0;
}

int _ExecSingle(RAMCODE_CONTEXT* pCtx, const RAMCODE_CMD* pReq) {
  RAMCODE_CMD* r = nullptr;
  if (_QueueCmd(pCtx, pReq, &r) < 0) {
    return -1;
  }
  uint32_t W = _Area(pCtx);
  r->Params.DataAddr = W;
  r->Params.DataSize = pCtx->BufferAreaSize;
  bool WriteOk = r->WriteLen == 0 || RAMCODE_WriteAll(W, r->WriteLen, r->pData);
  if (WriteOk) {
    RAMCODE_CallBefore(r);
    uint32_t Entry = 0;
    uint32_t Type = r->Params.CmdType;
    bool Skip = Type == RAMCODE_CMD_RESTORE && pCtx->SkipRestore != 0;
    if (RAMCODE_SetArgs(pCtx, &r->Params, &Entry) < 0 ||
        (!Skip && RAMCODE_Run(pCtx, Entry, r->TimeoutMs, r->sMessage) < 0)) {
      RAMCODE_FreeCmd(r);  /* released without the after-callback */
      return -1;
    }
    RAMCODE_GetResults(pCtx, Type, &r->Result);
  }
  RAMCODE_StampPhases(r);
  r->Params.CmdType = RAMCODE_CMD_NONE;
  int After = RAMCODE_CallAfter(r);
  RAMCODE_FreeCmd(r);  /* the empty record stays until the next queueing or wait */
  return (!WriteOk || After < 0) ? -1 : 0;
}

/* Clears the stack and the word area and marks both control blocks free. */
int _InitLoop(RAMCODE_CONTEXT* pCtx) {
  RAMCODE_ENGINE& E = _E();
  RAMCODE_RemoveAll();  /* records of a loop that no longer runs can never complete */
  E.SeqCounter = 0;
  uint32_t n = pCtx->StackSize + 36;
  uint8_t* p = (uint8_t*)SYS_MEM_Alloc(n, "RAMCODE: Loop stack");
  if (p == nullptr) {
    return -1;
  }
  memset(p, 0, n);
  uint32_t Ctrl0 = _Area(pCtx) + E.aCtrlOff[0];
  memcpy(p + pCtx->StackSize, &Ctrl0, 4);
  bool Ok = RAMCODE_WriteAll(pCtx->RAMAddr + pCtx->StackTopOff - pCtx->StackSize, n, p);
  SYS_MEM_Free(p);
  const uint32_t aFree[4] = {RAMCODE_STATUS_PENDING, 0, 0, 0};
  for (uint32_t b = 0; Ok && b < E.NumBuffers; ++b) {
    Ok = RAMCODE_WriteAll(_Area(pCtx) + E.aCtrlOff[b] + 40, sizeof(aFree), aFree);
  }
  return Ok ? 0 : -1;
}

int _ExecDouble(RAMCODE_CONTEXT* pCtx, const RAMCODE_CMD* pReq) {
  if (pCtx->LoopRunning == 0 && _InitLoop(pCtx) < 0) {
    RAMCODE_RemoveAll();
    return -1;
  }
  if (pReq->Params.CmdType == RAMCODE_CMD_RESTORE && pCtx->SkipRestore != 0) {
    return 0;
  }
  RAMCODE_CMD* r = nullptr;
  bool Ok = _QueueCmd(pCtx, pReq, &r) == 0;
  if (Ok && r->WriteLen != 0) {
    Ok = RAMCODE_WriteAll(r->Params.DataAddr, r->WriteLen, r->pData) != 0;
  }
  if (Ok) {
    r->Params.Status = (int32_t)RAMCODE_STATUS_PENDING;
    Ok = RAMCODE_WriteAll(r->Params.StatusAddr - 40, sizeof(RAMCODE_PARAMS), &r->Params) != 0;
  }
  if (Ok && pCtx->LoopRunning == 0) {
    Ok = RAMCODE_GetFamily(pCtx->CoreId) == FLASH_FAMILY_CORTEX_M && RAMCODE_StartCortexM(pCtx, kLoopEntry) == 0;
    if (Ok) {
      RAMCODE_SetLoopRunning(pCtx);
    }
  }
  if (!Ok) {
    RAMCODE_RemoveAll();
    return -1;
  }
  return 0;
}

}  // namespace

int RAMCODE_Exec(RAMCODE_CONTEXT* pCtx, const RAMCODE_CMD* pReq) {
  if (RAMCODE_CheckHolder(pCtx) < 0 || pReq == nullptr) {
    return -1;
  }
  return pCtx->DoubleBuffer ? _ExecDouble(pCtx, pReq) : _ExecSingle(pCtx, pReq);
}

int RAMCODE_WaitAll(RAMCODE_CONTEXT* pCtx) {
  if (RAMCODE_CheckHolder(pCtx) < 0) {
    return -1;
  }
  RAMCODE_ENGINE& E = _E();
  while (E.QueueCount > 0) {
    if (_WaitCmd(pCtx, &E.aQueue[0]) < 0) {
      RAMCODE_RemoveAll();
      return -1;
    }
    _RemoveFirst();
  }
  return 0;
}

int RAMCODE_WriteBuffer(RAMCODE_CONTEXT* pCtx, uint32_t Off, uint32_t NumBytes, const void* pData) {
  if (RAMCODE_CheckHolder(pCtx) < 0 || _E().NumBuffers == 0 || _MakeRoom(pCtx) < 0) {
    return -1;
  }
  uint32_t s = _E().SeqCounter;  /* the next command's buffer */
  if ((uint64_t)Off + NumBytes > _BufSize(pCtx, s)) {
    return -1;
  }
  uint32_t Addr = _Area(pCtx) + Off + (pCtx->DoubleBuffer ? _E().aDataOff[_Buf(s)] : 0);
  return RAMCODE_Probe()->pfWriteMemEx(Addr, NumBytes, pData, 0);
}

int RAMCODE_ReadBuffer(RAMCODE_CONTEXT* pCtx, uint32_t Off, uint32_t NumBytes, void* pDest) {
  if (RAMCODE_WaitAll(pCtx) < 0 || _E().NumBuffers == 0) {
    return -1;
  }
  uint32_t s = _E().SeqCounter - 1;  /* the last command's buffer */
  if ((uint64_t)Off + NumBytes > _BufSize(pCtx, s)) {
    return -1;
  }
  uint32_t Addr = _Area(pCtx) + Off + (pCtx->DoubleBuffer ? _E().aDataOff[_Buf(s)] : 0);
  return RAMCODE_Probe()->pfReadMemEx(Addr, NumBytes, pDest, 0);
}

int RAMCODE_ExecDirect(RAMCODE_CONTEXT* pCtx, uint32_t TimeoutMs, const char* sMessage, RAMCODE_PARAMS* pParams,
                       RAMCODE_RESULT* pResult) {
  if (RAMCODE_CheckHolder(pCtx) < 0 || pParams == nullptr) {
    return -1;
  }
  pParams->DataAddr = _Area(pCtx);
  pParams->DataSize = pCtx->BufferAreaSize;
  uint32_t Entry = 0;
  if (RAMCODE_SetArgs(pCtx, pParams, &Entry) < 0) {
    return -1;
  }
  if (!(pParams->CmdType == RAMCODE_CMD_RESTORE && pCtx->SkipRestore != 0) &&
      RAMCODE_Run(pCtx, Entry, TimeoutMs, sMessage) < 0) {
    return -1;
  }
  RAMCODE_RESULT Scratch = {0, 0, 0, 0};
  RAMCODE_GetResults(pCtx, pParams->CmdType, pResult != nullptr ? pResult : &Scratch);
  return 0;
}
