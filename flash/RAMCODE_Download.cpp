/* RAMCODE_Download: bringing a RAMCode into work RAM (written, read back
 * and compared), the breakpoint patch of ARMv8-A cores in AArch32 state,
 * and the identification word an image may carry. */
#include <string.h>

#include "RAMCODE_Internal.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

/* Heap buffer freed on every path. */
class HEAPBUF {
 public:
  HEAPBUF(uint32_t n, const char* sDesc) : m_p((uint8_t*)SYS_MEM_Alloc(n != 0 ? n : 1, sDesc)) {}
  ~HEAPBUF() { SYS_MEM_Free(m_p); }
  HEAPBUF(const HEAPBUF&) = delete;
  HEAPBUF& operator=(const HEAPBUF&) = delete;
  uint8_t* Get() const { return m_p; }

 private:
  uint8_t* m_p;
};

/* The word at Off of a buffer of Size bytes; bytes past the end read as 0. */
uint32_t _WordAt(const uint8_t* p, uint32_t Size, uint32_t Off) {
  uint8_t ab[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < 4; ++i) {
    if (Off + i < Size) {
      ab[i] = p[Off + i];
    }
  }
  return UTIL_LoadU32LE(ab);
}

const uint32_t kIdMarker = 0x11223344u;
const uint32_t kIdMarkerSwapped = 0x44332211u;
const uint32_t kIdScanEnd = 64;  /* markers at offsets 0, 4, ... 60 */

}  // namespace

int RAMCODE_WriteVerify(const RAMCODE_HANDLERS* pH, uint32_t RAMAddr, const void* pImage, uint32_t Size) {
  const RAMCODE_PROBE_API* P = RAMCODE_Probe();
  if (P->pfWriteMemEx(RAMAddr, Size, pImage, 0) != (int)Size) {
    RAMCODE_Report(pH, RAMCODE_LEN_TIMEOUT, "Failed to download RAMCode.");
    return -1;
  }
  HEAPBUF Back(Size, "RAMCODE: Read-back buffer");
  if (Back.Get() == nullptr) {
    return -1;
  }
  memset(Back.Get(), 0, Size);
  if (RAMCODE_ReadMem(pH, RAMAddr, Size, Back.Get()) != (int)Size) {
    RAMCODE_Report(pH, RAMCODE_LEN_TIMEOUT, "Failed to read back RAMCode for verification.");
    return -1;
  }
  int i = UTIL_FindMismatch(pImage, Back.Get(), Size);
  if (i >= 0) {
    uint32_t j = (uint32_t)i & ~3u;
    const uint8_t* pImg = static_cast<const uint8_t*>(pImage);
    RAMCODE_Report(pH, 127, "Verification of RAMCode failed @ address 0x%08X.\nWrite: 0x%08X %08X\nRead: 0x%08X %08X",
                   RAMAddr + j, _WordAt(pImg, Size, j), _WordAt(pImg, Size, j + 4), _WordAt(Back.Get(), Size, j),
                   _WordAt(Back.Get(), Size, j + 4));
    return -1;
  }
  return 0;
}

int RAMCODE_Download(RAMCODE_CONTEXT* pCtx, uint32_t RAMAddr) {
  if (pCtx == nullptr) {
    return -1;
  }
  RAMCODE_Halt(pCtx);
  RAMCODE_TakeEngine(pCtx);
  RAMCODE_RemoveAll();  /* commands of a halted loop can never complete */
  pCtx->RAMAddr = RAMAddr;
  uint32_t Size = 0;
  const void* pImage = RAMCODE_GetImage(pCtx, &Size);
  if (pImage == nullptr || Size == 0) {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT, "No matching RAMCode found");
    return -1;
  }
  if (RAMCODE_GetEngine()->NumBuffers == 0 || pCtx->StackTopOff < Size) {
    return -1;  /* no layout for this image: the stack would overlap it */
  }
  HEAPBUF Copy(Size, "RAMCODE: Image");
  if (Copy.Get() == nullptr) {
    return -1;
  }
  memcpy(Copy.Get(), pImage, Size);
  if (RAMCODE_GetFamily(pCtx->CoreId) == FLASH_FAMILY_ARMV8A && pCtx->IsAArch32 != 0 && Size >= 2) {
    uint8_t* p = Copy.Get();  /* a leading Thumb BKPT becomes a Thumb HLT, in either byte order */
    if (p[0] == 0x00 && p[1] == 0xBE) {
      p[0] = 0x80;
      p[1] = 0xBA;
    } else if (p[0] == 0xBE && p[1] == 0x00) {
      p[0] = 0xBA;
      p[1] = 0x80;
    }
  }
  if (RAMCODE_WriteVerify(&pCtx->Handlers, RAMAddr, Copy.Get(), Size) != 0) {
    return -1;
  }
  uint8_t aZero[32] = {0};
  if (!RAMCODE_WriteAll(RAMAddr + pCtx->StackTopOff, sizeof(aZero), aZero)) {
    RAMCODE_Report(&pCtx->Handlers, RAMCODE_LEN_TIMEOUT, "Failed to download RAMCode.");
    return -1;
  }
  return 0;
}

uint32_t RAMCODE_GetIdWord(RAMCODE_CONTEXT* pCtx) {
  if (pCtx == nullptr) {
    return 0;
  }
  if (pCtx->IdWordCached != 0) {
    return pCtx->IdWord;
  }
  uint32_t Size = 0;
  const uint8_t* p = static_cast<const uint8_t*>(RAMCODE_GetImage(pCtx, &Size));
  uint32_t Id = 0;
  for (uint32_t Off = 0; p != nullptr && Off < kIdScanEnd && Off + 8 <= Size; Off += 4) {
    uint32_t w = UTIL_LoadU32LE(p + Off);
    if (w == kIdMarker) {
      Id = UTIL_LoadU32LE(p + Off + 4);
      break;
    }
    if (w == kIdMarkerSwapped) {
      Id = UTIL_LoadU32BE(p + Off + 4);
      break;
    }
  }
  pCtx->IdWord = Id;
  pCtx->IdWordCached = 1;
  return Id;
}
