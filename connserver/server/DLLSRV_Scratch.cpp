/*
 * The scratch buffer of a connection: one block that grows in 4096-byte
 * steps and is kept for the connection's life, so repeated calls of the
 * same size allocate nothing. Its contents are not kept when it grows.
 * A request for more than DLLSRV_MAX_SCRATCH bytes gets nothing.
 */
#include "DLLSRV.h"

void* DLLSRV_GetScratchBuffer(CONN_INFO* pConn, uint32_t Size) {
  if (Size <= pConn->ScratchCap) {
    return pConn->pScratch;  /* also Size 0: the buffer there is, null on a fresh connection */
  }
  if (Size > DLLSRV_MAX_SCRATCH) {
    return nullptr;
  }
  uint32_t Cap = (Size + 4095u) & ~4095u;
  SYS_MEM_Free(pConn->pScratch);
  pConn->pScratch = static_cast<uint8_t*>(SYS_MEM_Alloc(Cap, "DLLSRV scratch buffer"));
  pConn->ScratchCap = pConn->pScratch != nullptr ? Cap : 0;
  return pConn->pScratch;
}
