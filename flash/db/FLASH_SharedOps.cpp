/* FLASH_SharedOps: the operations every algorithm type shares: the six
 * handler setters, which write the instance head (FLASH_INSTANCE_HEAD) all
 * instances begin with, the common Destroy and the GetErasedValue of a type
 * whose flash always reads 255 when erased. */
#include "FLASH.h"
#include "SYS_MEM.h"

namespace {

FLASH_INSTANCE_HEAD* _Head(const FLASH_OP_CONTEXT* pCtx) {
  return pCtx != nullptr ? static_cast<FLASH_INSTANCE_HEAD*>(pCtx->pInst) : nullptr;
}

template <typename F>
int _Set(const FLASH_OP_CONTEXT* pCtx, F* FLASH_INSTANCE_HEAD::*pField, F* pf) {
  FLASH_INSTANCE_HEAD* p = _Head(pCtx);
  if (p == nullptr) {
    return -1;
  }
  p->*pField = pf;
  return 0;
}

}  // namespace

int FLASH_SetProgressHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_PROGRESS_FUNC* pf) {
  return _Set(pCtx, &FLASH_INSTANCE_HEAD::pfProgress, pf);
}

int FLASH_SetLogHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_TEXT_FUNC* pf) {
  return _Set(pCtx, &FLASH_INSTANCE_HEAD::pfLog, pf);
}

int FLASH_SetErrorHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_TEXT_FUNC* pf) {
  return _Set(pCtx, &FLASH_INSTANCE_HEAD::pfError, pf);
}

int FLASH_SetIsCanceledHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_IS_CANCELED_FUNC* pf) {
  return _Set(pCtx, &FLASH_INSTANCE_HEAD::pfIsCanceled, pf);
}

int FLASH_SetReadMemHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_READ_MEM_FUNC* pf) {
  return _Set(pCtx, &FLASH_INSTANCE_HEAD::pfReadMem, pf);
}

int FLASH_SetGetTargetInfoHandler(const FLASH_OP_CONTEXT* pCtx, FLASH_GET_TARGET_INFO_FUNC* pf) {
  return _Set(pCtx, &FLASH_INSTANCE_HEAD::pfGetTargetInfo, pf);
}

int FLASH_Destroy(const FLASH_OP_CONTEXT* pCtx) {
  if (pCtx != nullptr) {
    SYS_MEM_Free(pCtx->pInst);
  }
  return 0;
}

int FLASH_GetErasedValue255(const FLASH_OP_CONTEXT* pCtx) {
  (void)pCtx;
  return FLASH_ERASED_VALUE_DEFAULT;
}
