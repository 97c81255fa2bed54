/*
 * MEMV_Memory: the hex editor's access to target memory (GUI thread). A
 * result of -1 means the connection may be gone: it posts a check. The
 * status buffer gets one byte per requested byte, 0 read, 1 not read; a
 * library count above the request is kept within the buffer.
 */
#include <string.h>

#include "MEMV.h"
#include "ZELVO_API.h"

int MEMV_ReadMem(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone, uint8_t* pData,
                 uint8_t* pStatus) {
  (void)sZone;
  if (NumBytes > 0xFFFFFFFFu || Addr > 0xFFFFFFFFu) {
    memset(pStatus, MEMV_STATUS_NOT_READ, (size_t)NumBytes);
    return -2;
  }
  int rc = VEZOREVI_ReadMemEx((uint32_t)Addr, (uint32_t)NumBytes, pData, AccessWidth);
  uint64_t NumRead = 0;
  if (rc == -1) {
    MEMV_PostCheckConnection(MEMV_OnConnectionChecked);
  } else if (rc > 0) {
    NumRead = (uint64_t)rc < NumBytes ? (uint64_t)rc : NumBytes;
  }
  memset(pStatus, MEMV_STATUS_READ, (size_t)NumRead);
  if ((uint64_t)(int64_t)rc != NumBytes) {
    memset(pStatus + NumRead, MEMV_STATUS_NOT_READ, (size_t)(NumBytes - NumRead));
  }
  return rc;
}

int MEMV_WriteMem(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone, const uint8_t* pData) {
  (void)sZone;
  if (NumBytes > 0xFFFFFFFFu || Addr > 0xFFFFFFFFu) {
    return -2;
  }
  int rc = VEZOREVI_WriteMemEx((uint32_t)Addr, (uint32_t)NumBytes, pData, AccessWidth);
  if (rc == -1) {
    MEMV_PostCheckConnection(MEMV_OnConnectionChecked);
  }
  return rc;
}
