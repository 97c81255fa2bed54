/*
 * HEXEDIT: the C interface of the data windows. The setters may be called
 * from any thread: they record the request under the window's lock and
 * ask for one queued GUI update, which applies all requests made until
 * it runs. The getters and HEXEDIT_SetMemArea belong to the GUI thread.
 */
#include "HEXEDIT.h"

#include "CHexEditor.h"
#include "UTIL.h"

void HEXEDIT_NotifyDataChanged(CHexEditor* pWindow) {
  if (pWindow == nullptr) {
    return;
  }
  SYS_MUTEX_Lock(pWindow->m_pMutex, SYS_INFINITE);
  pWindow->m_DataChanged = 1;
  pWindow->RequestGUIUpdate();
  SYS_MUTEX_Unlock(pWindow->m_pMutex);
}

int HEXEDIT_IsModified(CHexEditor* pWindow) {
  if (pWindow == nullptr) {
    return -1;
  }
  return pWindow->GetModifiedState();  /* takes the window's lock */
}

void HEXEDIT_SetEndianMode(CHexEditor* pWindow, int BigEndian) {
  if (pWindow == nullptr) {
    return;
  }
  SYS_MUTEX_Lock(pWindow->m_pMutex, SYS_INFINITE);
  pWindow->m_ByteOrderRequest = BigEndian;
  pWindow->RequestGUIUpdate();
  SYS_MUTEX_Unlock(pWindow->m_pMutex);
}

void HEXEDIT_SetFilePath(CHexEditor* pWindow, const char* sPath) {
  if (pWindow == nullptr) {
    return;
  }
  SYS_MUTEX_Lock(pWindow->m_pMutex, SYS_INFINITE);
  pWindow->SetFilePath(sPath);
  pWindow->RequestGUIUpdate();
  SYS_MUTEX_Unlock(pWindow->m_pMutex);
}

void HEXEDIT_SetReadOnly(CHexEditor* pWindow, int Mode) {
  if (pWindow == nullptr) {
    return;
  }
  SYS_MUTEX_Lock(pWindow->m_pMutex, SYS_INFINITE);
  pWindow->m_ReadOnlyRequest = Mode;
  pWindow->RequestGUIUpdate();
  SYS_MUTEX_Unlock(pWindow->m_pMutex);
}

/* The image and its table change under the lock, because HEXEDIT_IsModified
 * reads them from other threads. */
const MEMAREA_API* HEXEDIT_SetMemArea(CHexEditor* pWindow, MEMAREA* pImg) {
  if (pWindow == nullptr) {
    return nullptr;
  }
  const MEMAREA_API* pAPI = MEMAREA_GetAccessAPI();
  SYS_MUTEX_Lock(pWindow->m_pMutex, SYS_INFINITE);
  pWindow->m_pImg = pImg;
  pWindow->m_pAPI = pAPI;
  SYS_MUTEX_Unlock(pWindow->m_pMutex);
  return pAPI;
}

MEMAREA* HEXEDIT_GetMemArea(CHexEditor* pWindow) {
  return pWindow != nullptr ? pWindow->m_pImg : nullptr;
}

int HEXEDIT_GetFilePath(CHexEditor* pWindow, char* sBuffer, int BufferSize) {
  if (sBuffer != nullptr && BufferSize > 0) {
    sBuffer[0] = 0;
  }
  if (pWindow == nullptr) {
    return 0;
  }
  /* The lock keeps a setter on another thread from changing the path
   * while it is copied. */
  SYS_MUTEX_Lock(pWindow->m_pMutex, SYS_INFINITE);
  if (sBuffer != nullptr && BufferSize > 0) {
    UTIL_CopyString(sBuffer, pWindow->m_acFilePath, (uint32_t)BufferSize);
  }
  int Len = (int)UTIL_StrLen(pWindow->m_acFilePath);
  SYS_MUTEX_Unlock(pWindow->m_pMutex);
  return Len;
}
