/*
 * Dynamic buffer: grows by doubling up to its maximum, new space takes the
 * fill byte. A request that reaches the maximum is refused before anything
 * is reserved or written, and a failed growth keeps the old block, so a
 * failure never changes contents or size.
 */
#include "DYNBUFFER.h"
#include "PRINTF.h"
#include "SYS.h"

#include <string.h>

namespace {

// The text is built in a local array, so the callback must copy it if it needs the message after
// returning. Without a callback nothing is formatted.
void _Report(const DYNBUFFER* pBuf, const char* sFormat, uint32_t Value) {
  if (pBuf->pfOnError == nullptr) {
    return;
  }
  char ac[256];
  PRINTF_Snprintf(ac, (int32_t)sizeof(ac), sFormat, Value);
  pBuf->pfOnError(ac);
}

int _OutOfBounds(const DYNBUFFER* pBuf, uint32_t Offset) {
  _Report(pBuf, "Debugger accesses memory in dynamic buffer at offset 0x%08X which is out of array bounds.", Offset);
  return DYNBUFFER_ERR_OUT_OF_BOUNDS;
}

// Checks that [Offset, Offset + NumBytes) lies below the maximum, without
// letting the sum wrap; reports the last offset (or 0xFFFFFFFF) otherwise.
int _CheckRange(const DYNBUFFER* pBuf, uint32_t Offset, uint32_t NumBytes) {
  // Subtracting keeps the test within 32 bits. With MaxSize 0x1000 and Offset 0xFF0, 0x10 bytes
  // pass and 0x11 are refused, reporting offset 0x1000. NumBytes must not be 0 here; the callers
  // return early for it.
  if (Offset >= pBuf->MaxSize || NumBytes > pBuf->MaxSize - Offset) {
    uint64_t Last = (uint64_t)Offset + NumBytes - 1;
    return _OutOfBounds(pBuf, Last > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)Last);
  }
  return 0;
}

}  // namespace

int DYNBUFFER_Init(DYNBUFFER* pBuf, DYNBUFFER_ERROR_FUNC* pfOnError, uint32_t MaxSize, uint32_t InitialSize,
                   int Fill) {
  if (pBuf == nullptr) {
    return -1;
  }
  // Clearing first leaves pData null if the allocation fails, which makes later reserves and
  // writes return -1. A block the record still holds is not freed here.
  memset(pBuf, 0, sizeof(*pBuf));
  pBuf->MaxSize   = MaxSize;
  pBuf->Fill      = Fill;
  pBuf->pfOnError = pfOnError;
  pBuf->pData     = (uint8_t*)SYS_MEM_Alloc(InitialSize, "DYNBUFFER: dynamic buffer");
  if (pBuf->pData == nullptr) {
    _Report(pBuf, "Cannot allocate %d bytes of memory for dynamic buffer", InitialSize);
    return DYNBUFFER_ERR_NO_MEMORY;
  }
  pBuf->Size = InitialSize;
  if (Fill != -1) {
    memset(pBuf->pData, Fill, InitialSize);
  }
  return 0;
}

int DYNBUFFER_Reserve(DYNBUFFER* pBuf, uint32_t Offset) {
  if (pBuf == nullptr || pBuf->pData == nullptr) {
    return -1;
  }
  if (Offset < pBuf->Size) {
    return 0;
  }
  if (Offset >= pBuf->MaxSize) {
    return _OutOfBounds(pBuf, Offset);
  }
  // Computed in 64 bits, since doubling 0x80000000 would wrap to 0. From Size 4096, offset 5000
  // gives 8192 and offset 10000 gives 10001; a MaxSize of 6000 would cut the 8192 to 6000, which
  // still covers offset 5000.
  uint64_t NewSize = (uint64_t)pBuf->Size * 2;
  if (NewSize < (uint64_t)Offset + 1) {
    NewSize = (uint64_t)Offset + 1;
  }
  if (NewSize > pBuf->MaxSize) {
    NewSize = pBuf->MaxSize;
  }
  uint8_t* pNew = (uint8_t*)SYS_MEM_AllocNoDesc((uint32_t)NewSize);
  if (pNew == nullptr) {
    _Report(pBuf, "Cannot allocate %d bytes of memory for dynamic buffer", (uint32_t)NewSize);
    return DYNBUFFER_ERR_NO_MEMORY;
  }
  memcpy(pNew, pBuf->pData, pBuf->Size);
  if (pBuf->Fill != -1) {
    memset(pNew + pBuf->Size, pBuf->Fill, (size_t)NewSize - pBuf->Size);
  }
  // The old block goes only after its bytes are copied. Growth moves the data, so pointers taken
  // from pData earlier become invalid.
  SYS_MEM_Free(pBuf->pData);
  pBuf->pData = pNew;
  pBuf->Size  = (uint32_t)NewSize;
  return 0;
}

namespace {

// Reserves [Offset, Offset + NumBytes) and marks it written; 0 or the error.
int _Prepare(DYNBUFFER* pBuf, uint32_t Offset, uint32_t NumBytes) {
  if (pBuf == nullptr || pBuf->pData == nullptr) {
    return -1;
  }
  int r = _CheckRange(pBuf, Offset, NumBytes);
  // The range check has to come first: it guarantees that the end offset computed here cannot
  // wrap.
  if (r == 0) {
    r = DYNBUFFER_Reserve(pBuf, Offset + NumBytes - 1);
  }
  if (r == 0) {
    uint32_t Last = Offset + NumBytes - 1;
    if (pBuf->Written == 0 || Last > pBuf->Highest) {
      pBuf->Highest = Last;
    }
    // Highest is 0 both for an empty buffer and after one byte at offset 0; this flag tells them
    // apart for DYNBUFFER_Append.
    pBuf->Written = 1;
  }
  return r;
}

}  // namespace

int DYNBUFFER_Write(DYNBUFFER* pBuf, uint32_t Offset, const void* pSource, uint32_t NumBytes) {
  if (NumBytes == 0) {
    return 0;
  }
  if (pSource == nullptr) {
    return -1;
  }
  int r = _Prepare(pBuf, Offset, NumBytes);
  if (r == 0) {
    // pSource must not point into this buffer, because _Prepare may just have freed the block it
    // pointed to.
    memcpy(pBuf->pData + Offset, pSource, NumBytes);
  } else if (pBuf != nullptr) {
    // A later successful write does not clear this; DYNBUFFER_Reset does.
    pBuf->LastError = r;
  }
  return r;
}

int DYNBUFFER_Fill(DYNBUFFER* pBuf, uint32_t Offset, uint8_t Value, uint32_t NumBytes) {
  if (NumBytes == 0) {
    return 0;
  }
  int r = _Prepare(pBuf, Offset, NumBytes);
  if (r == 0) {
    memset(pBuf->pData + Offset, Value, NumBytes);
  }
  return r;
}

int DYNBUFFER_Append(DYNBUFFER* pBuf, const void* pSource, uint32_t NumBytes) {
  if (pBuf == nullptr) {
    return -1;
  }
  uint32_t Offset = 0;
  if (pBuf->Written) {
    if (pBuf->Highest == 0xFFFFFFFFu) {
      return pBuf->LastError = _OutOfBounds(pBuf, 0xFFFFFFFFu);
    }
    // Appending follows the highest offset, not the latest write: after 10 bytes at 100 and then 4
    // at 0, it continues at 110.
    Offset = pBuf->Highest + 1;
  }
  return DYNBUFFER_Write(pBuf, Offset, pSource, NumBytes);
}

// Old bytes are not refilled with Fill, so a gap left by later writes can still show them.
void DYNBUFFER_Reset(DYNBUFFER* pBuf) {
  if (pBuf != nullptr) {
    pBuf->Highest   = 0;
    pBuf->Written   = 0;
    pBuf->LastError = 0;
  }
}

int DYNBUFFER_Free(DYNBUFFER* pBuf) {
  if (pBuf != nullptr && pBuf->pData != nullptr) {
    SYS_MEM_Free(pBuf->pData);
    // Zeroing makes a second call harmless, but also drops the maximum and the callback, so
    // DYNBUFFER_Init is needed before reuse.
    memset(pBuf, 0, sizeof(*pBuf));
  }
  return 0;
}
