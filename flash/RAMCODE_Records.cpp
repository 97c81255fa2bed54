/* RAMCODE_Records: the command records both engines queue. A record owns
 * heap copies of its message and of both callback data blocks; the data
 * pointer is the caller's and is only forgotten, never freed. */
#include <string.h>

#include "RAMCODE_Internal.h"
#include "SYS.h"
#include "SYS_MEM.h"

namespace {

// Null means either empty input or a failed allocation. RAMCODE_CopyCmd therefore rules out empty
// input before each call and reads null as out of memory.
void* _Dup(const void* p, uint32_t n, const char* sDesc) {
  if (p == nullptr || n == 0) {
    return nullptr;
  }
  void* q = SYS_MEM_Alloc(n, sDesc);
  if (q != nullptr) {
    memcpy(q, p, n);
  }
  return q;
}

}  // namespace

// The first memset nulls the owned pointers, so a failure halfway leaves only finished copies for
// RAMCODE_FreeCmd to release. It also drops whatever pDest held: a record in use must be freed
// first, and pDest must not be pReq.
int RAMCODE_CopyCmd(RAMCODE_CMD* pDest, const RAMCODE_CMD* pReq, uint32_t SeqNo) {
  memset(pDest, 0, sizeof(*pDest));
  pDest->Params = pReq->Params;
  pDest->Result = pReq->Result;
  pDest->Phase = pReq->Phase;
  pDest->paStamps = pReq->paStamps;
  pDest->TimeoutMs = pReq->TimeoutMs;
  pDest->pOwner = pReq->pOwner;
  pDest->pData = pReq->pData;
  pDest->WriteLen = pReq->WriteLen;
  pDest->ReadLen = pReq->ReadLen;
  pDest->pfBefore = pReq->pfBefore;
  pDest->pfAfter = pReq->pfAfter;
  pDest->SeqNo = SeqNo;
  bool Ok = true;
  if (pReq->pBeforeData != nullptr && pReq->BeforeDataLen != 0) {
    pDest->pBeforeData = _Dup(pReq->pBeforeData, pReq->BeforeDataLen, "RAMCODE: Before-callback data");
    pDest->BeforeDataLen = pReq->BeforeDataLen;
    Ok = pDest->pBeforeData != nullptr;
  }
  if (Ok && pReq->pAfterData != nullptr && pReq->AfterDataLen != 0) {
    pDest->pAfterData = _Dup(pReq->pAfterData, pReq->AfterDataLen, "RAMCODE: After-callback data");
    pDest->AfterDataLen = pReq->AfterDataLen;
    Ok = pDest->pAfterData != nullptr;
  }
  if (Ok && pReq->sMessage != nullptr) {
    // The extra byte is the terminating NUL, so even an empty message gets its own one-byte copy.
    pDest->sMessage = (const char*)_Dup(pReq->sMessage, (uint32_t)strlen(pReq->sMessage) + 1, "RAMCODE: Message");
    Ok = pDest->sMessage != nullptr;
  }
  if (!Ok) {
    RAMCODE_FreeCmd(pDest);
    return -1;
  }
  return 0;
}

// Nulling the pointers and lengths keeps the record from referring to released blocks; CmdType
// marks it as empty. The remaining fields keep their old values.
void RAMCODE_FreeCmd(RAMCODE_CMD* pCmd) {
  SYS_MEM_Free(const_cast<char*>(pCmd->sMessage));
  SYS_MEM_Free(pCmd->pBeforeData);
  SYS_MEM_Free(pCmd->pAfterData);
  pCmd->sMessage = nullptr;
  pCmd->pBeforeData = nullptr;
  pCmd->pAfterData = nullptr;
  pCmd->BeforeDataLen = 0;
  pCmd->AfterDataLen = 0;
  pCmd->pData = nullptr;
  pCmd->Params.CmdType = RAMCODE_CMD_NONE;
}

// Every phase after the command's own gets the same time: Phase 5 stamps entries 6 and 7, Phase 7
// stamps none. paStamps must have room for 8 entries.
void RAMCODE_StampPhases(const RAMCODE_CMD* pCmd) {
  if (pCmd->paStamps == nullptr || pCmd->Phase < 0) {
    return;
  }
  uint64_t Now = (uint64_t)SYS_GetTicks();
  for (int32_t p = pCmd->Phase + 1; p < 8; ++p) {
    pCmd->paStamps[p] = Now;
  }
}

void RAMCODE_CallBefore(RAMCODE_CMD* pCmd) {
  if (pCmd->pfBefore != nullptr) {
    pCmd->pfBefore(pCmd, pCmd->pBeforeData);
  }
}

int RAMCODE_CallAfter(RAMCODE_CMD* pCmd) {
  return pCmd->pfAfter != nullptr ? pCmd->pfAfter(pCmd, pCmd->pAfterData) : 0;
}

// The comparison is signed; any value from RAMCODE_STATUS_PENDING upwards counts as still running.
int RAMCODE_IsDone(int32_t Status) { return Status < (int32_t)RAMCODE_STATUS_PENDING ? 1 : 0; }
