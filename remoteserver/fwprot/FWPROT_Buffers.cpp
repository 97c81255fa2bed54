/*
 * The parser's two buffers and the transfers in and out of them. Invariants:
 * a buffer only grows, and by at least doubling (so a merge block of many
 * small commands copies its bytes only a few times); no buffer is larger than
 * FWPROT_MAX_MERGE; a failed grow leaves the old buffer in place; the
 * counters move only after a transfer gave exactly the bytes asked for.
 */
#include "FWPROT_Internal.h"

#include "SYS_MEM.h"

#include <string.h>

#include <algorithm>

namespace {

const char _sExpandedDesc[] = "USB/IP Buf (Expanded)";

// Callers keep every count within the caps; this is the last line before a
// callback gets a 32-bit count or an allocation a 32-bit size.
bool _Fits(uint64_t n) {
  return n <= FWPROT_MAX_MERGE;
}

}  // namespace

int FWPROT_Init(FWPROT_CONTEXT* p) {
  uint8_t* pWr = (uint8_t*)SYS_MEM_Alloc(FWPROT_BUF_SIZE, "USB/IP WrBuf");
  if (pWr == nullptr) {
    return FWPROT_ERROR;
  }
  uint8_t* pRd = (uint8_t*)SYS_MEM_Alloc(FWPROT_BUF_SIZE, "USB/IP RdBuf");
  if (pRd == nullptr) {
    SYS_MEM_Free(pWr);
    return FWPROT_ERROR;
  }
  p->wrBuf = pWr;
  p->rdBuf = pRd;
  p->wrCap = FWPROT_BUF_SIZE;
  p->rdCap = FWPROT_BUF_SIZE;
  p->cmd = 0;
  p->resp = 0;
  return FWPROT_OK;
}

void FWPROT_Exit(FWPROT_CONTEXT* p) {
  SYS_MEM_Free(p->wrBuf);
  SYS_MEM_Free(p->rdBuf);
  p->wrBuf = nullptr;
  p->rdBuf = nullptr;
  p->wrCap = 0;
  p->rdCap = 0;
  p->cmd = 0;
  p->resp = 0;
  p->mergeLeft = 0;
  p->mergeWr = 0;
  p->mergeRd = 0;
  memset(p->mergeCounters, 0, sizeof(p->mergeCounters));
}

int FWPROT_GrowBuffer(FWPROT_CONTEXT* p, uint8_t** ppBuf, uint64_t* pCap, uint64_t Keep, uint64_t Need) {
  if (Need <= *pCap) {
    return FWPROT_OK;
  }
  if (*ppBuf == nullptr || !_Fits(Need)) {
    return FWPROT_ERROR;
  }
  uint64_t Limit = Need > FWPROT_MAX_TRANSFER ? FWPROT_MAX_MERGE : FWPROT_MAX_TRANSFER;
  uint64_t NewCap = std::max(Need, std::min(2 * *pCap, Limit));
  uint8_t* pNew = (uint8_t*)SYS_MEM_Alloc((uint32_t)NewCap, _sExpandedDesc);
  if (pNew == nullptr) {
    return FWPROT_ERROR;
  }
  memcpy(pNew, *ppBuf, (size_t)std::min(Keep, *pCap));
  SYS_MEM_Free(*ppBuf);
  *ppBuf = pNew;
  *pCap = NewCap;
  p->numGrows++;
  return FWPROT_OK;
}

int FWPROT_FetchClient(FWPROT_CONTEXT* p, uint64_t n) {
  if (n == 0) {
    return FWPROT_OK;
  }
  uint64_t End = p->cmd + p->fetched;
  if (!_Fits(n) || !_Fits(End + n) || FWPROT_GrowBuffer(p, &p->wrBuf, &p->wrCap, End, End + n) != 0) {
    return FWPROT_ERROR;
  }
  if (p->ops->RecvClient(p, p->wrBuf + End, (uint32_t)n) != 0) {
    return FWPROT_ERROR;
  }
  p->fetched += n;
  return FWPROT_OK;
}

int FWPROT_ProbeRead(FWPROT_CONTEXT* p, uint64_t n) {
  uint64_t End = p->resp + p->received;
  if (!_Fits(n) || !_Fits(End + n) || FWPROT_GrowBuffer(p, &p->rdBuf, &p->rdCap, End, End + n) != 0) {
    return FWPROT_ERROR;
  }
  if (p->ops->ProbeRead(p, p->rdBuf + End, (uint32_t)n) != (int)n) {
    return FWPROT_ERROR;
  }
  p->received += n;
  return FWPROT_OK;
}

int FWPROT_ProbeWrite(FWPROT_CONTEXT* p, uint64_t n, int First) {
  if (!_Fits(n) || p->sent + n > p->fetched) {
    return FWPROT_ERROR;
  }
  if (p->ops->ProbeWrite(p, p->wrBuf + p->cmd + p->sent, (uint32_t)n, First) != (int)n) {
    return FWPROT_ERROR;
  }
  p->sent += n;
  return FWPROT_OK;
}

int FWPROT_ProbeWriteRead(FWPROT_CONTEXT* p, uint64_t nWrite, uint64_t nRead, int First) {
  uint64_t End = p->resp + p->received;
  if (!_Fits(nWrite) || !_Fits(nRead) || p->sent + nWrite > p->fetched || !_Fits(End + nRead) ||
      FWPROT_GrowBuffer(p, &p->rdBuf, &p->rdCap, End, End + nRead) != 0) {
    return FWPROT_ERROR;
  }
  int r = p->ops->ProbeWriteRead(p, p->wrBuf + p->cmd + p->sent, (uint32_t)nWrite, p->rdBuf + End, (uint32_t)nRead, First);
  if (r != (int)nRead) {
    return FWPROT_ERROR;
  }
  p->sent += nWrite;
  p->received += nRead;
  return FWPROT_OK;
}
