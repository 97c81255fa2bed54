/* RAMCODE_LdrRead: reading target flash through the loader's
 * KOVREN_FL_Read, in chunks of the data buffer (whole multiples of 512
 * bytes when it holds at least 512): queued to the command loop in
 * double-buffer mode, one function call per chunk in single-buffer mode.
 * Loaders without the entry are read through the read handler. */
#include <string.h>

#include "RAMCODE_Internal.h"

namespace {

const uint32_t kReadType = RAMCODE_CMD_READ;

/* Keeps the status of the last collected read (after-callback data). */
struct READ_DONE {
  RAMCODE_RESULT* pResult;
};

int _ReadDone(RAMCODE_CMD* pCmd, void* pData) {
  RAMCODE_RESULT* p = static_cast<READ_DONE*>(pData)->pResult;
  *p = pCmd->Result;
  return pCmd->Result.Status < 0 ? -1 : 0;
}

void _ReportReadError(RAMCODE_LDR_CONTEXT* pCtx, int32_t Status) {
  RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                 "KOVREN_FL_Read(): Error while reading flash. (RAMCode reported error code %d)", Status);
}

}  // namespace


int RAMCODE_LdrRead(RAMCODE_LDR_CONTEXT* pCtx, uint32_t TimeoutMs, uint32_t Addr, uint32_t NumBytes, void* pDest) {
  if (NumBytes == 0) {
    return 0;
  }
  if (pCtx == nullptr) {
    return -1;
  }
  if (pCtx->Handlers.pfReadMem == nullptr) {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT, "Read call back not set");
    return -1;
  }
  if (RAMCODE_CheckLdrHolder(pCtx) < 0) {
    return -1;
  }
  uint8_t* pOut = static_cast<uint8_t*>(pDest);
  int32_t Read = RAMCODE_LdrEntry(pCtx, FLASH_LDR_KFL_READ);
  if (Read < 0) {
    RAMCODE_LdrWaitAll(pCtx);  /* the queue must be empty; its result does not matter here */
    return pCtx->Handlers.pfReadMem(Addr, NumBytes, pDest) == (int)NumBytes ? 0 : -1;
  }
  uint32_t Chunk = pCtx->BufSize >= 512 ? pCtx->BufSize & ~511u : pCtx->BufSize;
  if (Chunk == 0) {
    return -1;
  }
  if (pCtx->DoubleBuffer != 0) {
    RAMCODE_RESULT Last = {0, 0, 0, 0};
    READ_DONE Done = {&Last};
    for (uint32_t Off = 0; Off < NumBytes; Off += Chunk) {
      uint32_t n = NumBytes - Off < Chunk ? NumBytes - Off : Chunk;
      RAMCODE_CMD Req;
      memset(&Req, 0, sizeof(Req));
      Req.sMessage = "Reading memory from target";
      Req.Phase = -1;
      Req.Params.CmdType = kReadType;
      Req.Params.Offset = Addr + Off;
      Req.Params.Length = n;
      Req.ReadLen = n;
      Req.pData = pOut + Off;
      Req.TimeoutMs = TimeoutMs;
      Req.pfAfter = _ReadDone;
      Req.pAfterData = &Done;
      Req.AfterDataLen = sizeof(Done);
      if (RAMCODE_LdrExecDouble(pCtx, &Req) < 0) {
        if (Last.Status < 0) {  /* an earlier chunk reported an error while its slot was reused */
          _ReportReadError(pCtx, Last.Status);
        }
        return -1;
      }
    }
    int r = RAMCODE_LdrWaitAll(pCtx);
    if (Last.Status < 0) {
      _ReportReadError(pCtx, Last.Status);
      return -1;
    }
    return r < 0 ? -1 : 0;
  }
  uint32_t Buf = pCtx->RAMAddr + pCtx->Buf0Off;
  for (uint32_t Off = 0; Off < NumBytes; Off += Chunk) {
    uint32_t n = NumBytes - Off < Chunk ? NumBytes - Off : Chunk;
    RAMCODE_LdrSetArgReg(pCtx, 0, Addr + Off);
    RAMCODE_LdrSetArgReg(pCtx, 1, n);
    RAMCODE_LdrSetArgReg(pCtx, 2, Buf);
    if (RAMCODE_LdrRun(pCtx, (uint32_t)Read, TimeoutMs, "Reading data from flash") < 0 ||
        (int32_t)RAMCODE_LdrGetArgReg(pCtx, 0) < 0) {
      return -1;
    }
    memset(pOut + Off, 0, n);
    if (pCtx->Handlers.pfReadMem(Buf, n, pOut + Off) != (int)n) {
      return -1;
    }
  }
  return 0;
}
