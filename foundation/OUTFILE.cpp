/*
 * OUTFILE: buffered output through a safe save. The buffer is written in
 * whole 32 KB pieces; data of at least a buffer's size that arrives while
 * the buffer is empty goes to the file straight from the caller's memory.
 * After the first error nothing more reaches the disk and the temporary
 * file is dropped at close.
 */
#include "OUTFILE.h"

#include "SAFESAVE.h"
#include "SYS.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void _SetText(OUTFILE* pOut, const char* sText) {
  if (pOut->Failed == 0) {
    pOut->Failed = 1;
    SAFESAVE_SetError(pOut->pSave, sText);  // fills the shared error buffer when still empty
  }
}

/* Writes n bytes to the file; an error is kept. */
void _WriteOut(OUTFILE* pOut, const void* pData, uint32_t n) {
  if (SAFESAVE_Write(pOut->pSave, pData, n) != 0) {
    _SetText(pOut, "Error writing file.");
  }
}

}  // namespace

OUTFILE* OUTFILE_Create(const char* sPath, char* sError, uint32_t ErrorSize) {
  if (sError != nullptr && ErrorSize > 0) {
    sError[0] = '\0';
  }
  OUTFILE* pOut = static_cast<OUTFILE*>(SYS_MEM_Alloc(sizeof(OUTFILE), "OUTFILE: Output file"));
  uint8_t* pBuffer = static_cast<uint8_t*>(SYS_MEM_Alloc(OUTFILE_BUFFER_SIZE, "OUTFILE: Output buffer"));
  if (pOut == nullptr || pBuffer == nullptr) {
    SYS_MEM_Free(pOut);
    SYS_MEM_Free(pBuffer);
    if (sError != nullptr && ErrorSize > 0) {
      std::snprintf(sError, ErrorSize, "%s", "Could not write file. Out of memory.");
    }
    return nullptr;
  }
  std::memset(pOut, 0, sizeof(*pOut));
  pOut->pSave = SAFESAVE_Begin(sPath, sError, ErrorSize);
  if (pOut->pSave == nullptr) {
    SYS_MEM_Free(pOut);
    SYS_MEM_Free(pBuffer);
    return nullptr;
  }
  pOut->pBuffer = pBuffer;
  pOut->sError = sError;
  pOut->ErrorSize = ErrorSize;
  return pOut;
}

void OUTFILE_Flush(OUTFILE* pOut) {
  if (pOut == nullptr) {
    return;
  }
  if (pOut->NumBytes > 0 && pOut->Failed == 0) {
    _WriteOut(pOut, pOut->pBuffer, pOut->NumBytes);
  }
  pOut->NumBytes = 0;
}

void OUTFILE_Write(OUTFILE* pOut, const void* pData, uint64_t NumBytes) {
  if (pOut == nullptr) {
    return;
  }
  const uint8_t* pSrc = static_cast<const uint8_t*>(pData);
  while (NumBytes > 0) {
    if (pOut->Failed) {
      return;  // the file is lost anyway; do not spend time on it
    }
    if (pSrc != nullptr && pOut->NumBytes == 0 && NumBytes >= OUTFILE_BUFFER_SIZE) {
      // whole buffers' worth: no copy, one write per gigabyte at most
      uint32_t n = NumBytes < 0x40000000u ? (uint32_t)NumBytes : 0x40000000u;
      n -= n % OUTFILE_BUFFER_SIZE;
      _WriteOut(pOut, pSrc, n);
      pSrc += n;
      NumBytes -= n;
      continue;
    }
    uint32_t Room = OUTFILE_BUFFER_SIZE - pOut->NumBytes;
    uint32_t n = NumBytes < Room ? (uint32_t)NumBytes : Room;
    if (pSrc != nullptr) {
      std::memcpy(pOut->pBuffer + pOut->NumBytes, pSrc, n);
      pSrc += n;
    } else {
      std::memset(pOut->pBuffer + pOut->NumBytes, 0xFF, n);
    }
    pOut->NumBytes += n;
    NumBytes -= n;
    if (pOut->NumBytes == OUTFILE_BUFFER_SIZE) {
      OUTFILE_Flush(pOut);
    }
  }
}

void OUTFILE_SetError(OUTFILE* pOut, const char* sText) {
  if (pOut != nullptr && sText != nullptr) {
    _SetText(pOut, sText);
  }
}

int OUTFILE_HasError(const OUTFILE* pOut) {
  return (pOut == nullptr || pOut->Failed) ? 1 : 0;
}

int OUTFILE_Close(OUTFILE* pOut) {
  if (pOut == nullptr) {
    return -1;
  }
  OUTFILE_Flush(pOut);
  int r;
  if (pOut->Failed) {
    SAFESAVE_Abort(pOut->pSave);
    r = -1;
  } else {
    r = SAFESAVE_Commit(pOut->pSave) == 0 ? 0 : -1;
  }
  SYS_MEM_Free(pOut->pBuffer);
  SYS_MEM_Free(pOut);
  return r;
}
