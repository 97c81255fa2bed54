/* SWO_Buffer: the SWO buffer (a ring over 1 MB + 1 bytes that drops its
 * oldest bytes when full) and the SWO lock. The fetch thread appends, the
 * raw port and the extension queries take; every access holds the lock,
 * because an overwriting append moves the read position too. */
#include <mutex>

#include "FIFO.h"
#include "SWO.h"
#include "SWO_Internal.h"
#include "SYS_MEM.h"

namespace {

std::recursive_mutex _Lock;
FIFO _Ring;
uint8_t* _pStorage = nullptr;  /* null until capture made the buffer */

}  // namespace

void SWO_Lock(void) { _Lock.lock(); }
void SWO_Unlock(void) { _Lock.unlock(); }

int SWO_GetNumBytes(void) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  return _pStorage != nullptr ? FIFO_GetNumBytes(&_Ring) : 0;
}

int SWO_Read(void* pBuffer, uint32_t NumBytes) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  if (_pStorage == nullptr || pBuffer == nullptr || NumBytes == 0) {
    return 0;
  }
  return FIFO_Read(&_Ring, pBuffer, (int)(NumBytes > SWO_BUFFER_BYTES ? SWO_BUFFER_BYTES : NumBytes));
}

bool SWO_EnsureBuffer(void) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  if (_pStorage == nullptr) {
    _pStorage = static_cast<uint8_t*>(SYS_MEM_Alloc(SWO_BUFFER_BYTES + 1, "SWO buffer"));
    if (_pStorage == nullptr) {
      return false;
    }
    FIFO_Init(&_Ring, _pStorage, (int32_t)(SWO_BUFFER_BYTES + 1));
  }
  return true;
}

void SWO_Append(const void* pData, uint32_t NumBytes) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  if (_pStorage != nullptr && NumBytes > 0) {
    FIFO_WriteOverwrite(&_Ring, pData, (int)NumBytes);
  }
}

void SWO_FreeBuffer(void) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  if (_pStorage != nullptr) {
    SYS_MEM_Free(_pStorage);
    _pStorage = nullptr;
  }
}

void SWO_TEST_Append(const void* pData, uint32_t NumBytes) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  if (SWO_EnsureBuffer()) {
    SWO_Append(pData, NumBytes);
  }
}

void SWO_TEST_Reset(void) { SWO_FreeBuffer(); }
