/* TGT_Memory: target memory for the packets, the monitor commands, the
 * RTOS plug-in and semihosting: block and item reads and writes, and the
 * download with its optional read-back verify. A refused write is never
 * reported as written. */
#include <cstring>

#include "OUT.h"
#include "PROBE.h"
#include "SYS_MEM.h"
#include "TGT_Internal.h"

namespace {

constexpr uint32_t kStackVerifyBytes = 2048;  /* verify buffers up to this size live on the stack */

/* Reads back NumBytes and prints the verify result (no line end). */
void _Verify(uint64_t Addr, const uint8_t* pData, uint32_t NumBytes) {
  uint8_t abStack[kStackVerifyBytes];
  uint8_t* pBuf = abStack;
  if (NumBytes > kStackVerifyBytes) {
    pBuf = static_cast<uint8_t*>(SYS_MEM_Alloc(NumBytes, "TGT: Download verify buffer"));
    if (pBuf == nullptr) {
      OUT_Printf(" - Could not allocate memory for data verification buffer");
      return;
    }
  }
  int r = ZELVO_ReadMemEx_64(Addr, NumBytes, pBuf, 0);
  uint32_t Got = r < 0 ? 0 : (uint32_t)r;
  if (Got > NumBytes) {
    Got = NumBytes;
  }
  uint32_t k = 0;
  while (k < Got && pBuf[k] == pData[k]) {
    ++k;
  }
  if (k == NumBytes) {
    OUT_Printf(" - Verified OK");
  } else {
    char acAddr[24];
    TGT_FormatAddr(acAddr, sizeof(acAddr), Addr + k);
    OUT_Printf(" - Verify failed (expected 0x%.2X read 0x%.2X @ %s)", pData[k], k < Got ? pBuf[k] : 0u, acAddr);
  }
  if (pBuf != abStack) {
    SYS_MEM_Free(pBuf);
  }
}

}  // namespace

uint32_t TGT_ReadMem(uint64_t Addr, void* pBuffer, uint32_t NumBytes) {
  if (NumBytes == 0) {
    return 0;
  }
  TGT_LOCK_GUARD Lock;
  int r = ZELVO_ReadMemEx_64(Addr, NumBytes, pBuffer, 0);
  if (r < 0) {
    char acAddr[24];
    TGT_FormatAddr(acAddr, sizeof(acAddr), Addr);
    OUT_Warning("Failed to read memory @ address %s", acAddr);
    return 0;
  }
  return (uint32_t)r < NumBytes ? (uint32_t)r : NumBytes;
}

namespace {

/* One item through the library's item function: 0 when exactly one was read. */
template <typename T>
int _ReadItem(int (*pfRead)(uint64_t, uint32_t, T*, uint8_t*), uint64_t Addr, T* pValue) {
  TGT_LOCK_GUARD Lock;
  return pfRead(Addr, 1, pValue, nullptr) == 1 ? 0 : -1;
}

template <typename T>
int _WriteItem(int (*pfWrite)(uint64_t, T), uint64_t Addr, T Value) {
  TGT_LOCK_GUARD Lock;
  return pfWrite(Addr, Value);
}

}  // namespace

int TGT_ReadU8(uint64_t Addr, uint8_t* pValue) { return _ReadItem(ZELVO_ReadMemU8_64, Addr, pValue); }
int TGT_ReadU16(uint64_t Addr, uint16_t* pValue) { return _ReadItem(ZELVO_ReadMemU16_64, Addr, pValue); }
int TGT_ReadU32(uint64_t Addr, uint32_t* pValue) { return _ReadItem(ZELVO_ReadMemU32_64, Addr, pValue); }
int TGT_ReadU64(uint64_t Addr, uint64_t* pValue) { return _ReadItem(ZELVO_ReadMemU64_64, Addr, pValue); }
int TGT_WriteU8(uint64_t Addr, uint8_t Value) { return _WriteItem(ZELVO_WriteU8_64, Addr, Value); }
int TGT_WriteU16(uint64_t Addr, uint16_t Value) { return _WriteItem(ZELVO_WriteU16_64, Addr, Value); }
int TGT_WriteU32(uint64_t Addr, uint32_t Value) { return _WriteItem(ZELVO_WriteU32_64, Addr, Value); }

uint32_t TGT_Download(uint64_t Addr, const void* pData, uint32_t NumBytes) {
  if (NumBytes == 0) {
    return 0;
  }
  TGT_LOCK_GUARD Lock;
  char acAddr[24];
  TGT_FormatAddr(acAddr, sizeof(acAddr), Addr);
  int r = ZELVO_WriteMemEx_64(Addr, NumBytes, pData, 0);
  uint32_t Written = r < 0 ? 0 : ((uint32_t)r < NumBytes ? (uint32_t)r : NumBytes);
  /* after the write: the library's flash progress and error lines come
   * first, so they never split this line */
  OUT_Printf("Downloading %d bytes @ address %s", (int)NumBytes, acAddr);
  if (__atomic_load_n(&TGT_GetSettings()->VerifyDownload, __ATOMIC_RELAXED) != 0) {  /* the GUI may switch it */
    _Verify(Addr, static_cast<const uint8_t*>(pData), NumBytes);
  }
  OUT_Printf("\n");
  return Written;
}
