/*
 * Waiting for a flag that another thread sets, by polling.
 */
#include "RSRV.h"
#include "SYS.h"

int RSRV_WaitFlag(const int32_t* pFlag, uint32_t TimeoutMs) {
  if (pFlag == nullptr) {
    return RSRV_ERR_TIMEOUT;
  }
  for (uint32_t i = 0;; i++) {
    if (__atomic_load_n(pFlag, __ATOMIC_ACQUIRE) != 0) {
      return 0;
    }
    if (i >= TimeoutMs / 2) {
      return RSRV_ERR_TIMEOUT;
    }
    SYS_Sleep(2);
  }
}
