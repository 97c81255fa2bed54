/*
 * The one handle type of the system layer: validation by magic and kind, and
 * SYS_CloseHandle, which hands the object to the destroy function of its kind.
 */
#include "SYS_Internal.h"

SYS_HANDLE_OBJ* SYS__GetHandle(SYS_HANDLE h, uint32_t Kind) {
  if (h == nullptr || h == SYS_INVALID_HANDLE || h->Magic != SYS_HANDLE_MAGIC || (Kind != 0 && h->Kind != Kind)) {
    SYS_SetLastError(SYS_ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return h;
}

int SYS_CloseHandle(SYS_HANDLE hObject) {
  if (hObject == nullptr || hObject == SYS_INVALID_HANDLE) {
    return 0;
  }
  SYS_HANDLE_OBJ* pObj = SYS__GetHandle(hObject, 0);
  if (pObj == nullptr) {
    return 0;
  }
  pObj->Magic = 0;
  pObj->pfDestroy(pObj);
  return 1;
}
