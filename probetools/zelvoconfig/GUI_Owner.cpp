/* GUI_Owner: the three ways worker code reaches the main window (status
 * text, log text, message box) and the GUI mutex they share. Fields of the
 * owner change only under the mutex; the window's callbacks are called
 * while it is held, as the window's signals are emitted under it. */
#include <string.h>

#include "APP_CFG.h"
#include "GUI_OWNER.h"
#include "UTIL.h"

int GUI_InitOwner(GUI_OWNER* pOwner, const GUI_OWNER_FUNCS* pFuncs, void* pContext) {
  pOwner->pFuncs = pFuncs;
  pOwner->pContext = pContext;
  pOwner->acStatus[0] = '\0';
  pOwner->acMsgTitle[0] = '\0';
  pOwner->acMsgText[0] = '\0';
  pOwner->MsgType = GUI_MSGBOX_INFO;
  pOwner->MsgPending.store(0);
  pOwner->pGUIMutex = SYS_MUTEX_Create(NULL);
  return pOwner->pGUIMutex != NULL ? 0 : -1;
}

void GUI_ExitOwner(GUI_OWNER* pOwner) { SYS_MUTEX_Delete(&pOwner->pGUIMutex); }

void GUI_Lock(GUI_OWNER* pOwner) { SYS_MUTEX_Lock(pOwner->pGUIMutex, SYS_INFINITE); }

void GUI_Unlock(GUI_OWNER* pOwner) { SYS_MUTEX_Unlock(pOwner->pGUIMutex); }

void GUI_SetStatusText(GUI_OWNER* pOwner, const char* sText) {
  if (pOwner == NULL || sText == NULL) {
    return;
  }
  GUI_Lock(pOwner);
  UTIL_CopyString(pOwner->acStatus, sText, sizeof(pOwner->acStatus));
  if (pOwner->pFuncs != NULL && pOwner->pFuncs->pfUpdateGUI != NULL) {
    pOwner->pFuncs->pfUpdateGUI(pOwner);
  }
  GUI_Unlock(pOwner);
}

void GUI_Log(GUI_OWNER* pOwner, const char* sText) {
  if (pOwner == NULL || sText == NULL || pOwner->pFuncs == NULL || pOwner->pFuncs->pfLog == NULL) {
    return;
  }
  pOwner->pFuncs->pfLog(pOwner, sText);
}

/* The worker waits for the GUI to answer. While the window is closing the
 * GUI thread waits for the worker instead, so no box is asked for then and
 * one still open is not waited for: the caller goes on as after the answer. */
void GUI_MessageBox(GUI_OWNER* pOwner, int Type, const char* sTitle, const char* sText) {
  if (pOwner == NULL || sText == NULL || APP_IsClosing() || pOwner->pFuncs == NULL ||
      pOwner->pFuncs->pfShowMsgBox == NULL) {
    return;  /* nobody could answer */
  }
  GUI_Lock(pOwner);
  UTIL_CopyString(pOwner->acMsgText, sText, sizeof(pOwner->acMsgText));
  UTIL_CopyString(pOwner->acMsgTitle, sTitle != NULL ? sTitle : "", sizeof(pOwner->acMsgTitle));
  pOwner->MsgType = Type;
  pOwner->MsgPending.store(1);
  pOwner->pFuncs->pfShowMsgBox(pOwner);
  GUI_Unlock(pOwner);
  while (pOwner->MsgPending.load() != 0 && !APP_IsClosing()) {
    SYS_Sleep(GUI_MSGBOX_POLL_MS);
  }
}

void GUI_AnswerMessageBox(GUI_OWNER* pOwner) { pOwner->MsgPending.store(0); }
