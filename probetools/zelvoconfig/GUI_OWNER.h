/*
 * GUI_OWNER: what worker code of the configurator needs of its main window,
 * without any Qt type. The window embeds a GUI_OWNER, fills in the three
 * callbacks (each emits one queued signal, or appends to the log view) and
 * hands the record to every submitter as the job's owner. The worker writes
 * the status buffer and the message-box request under the GUI mutex and
 * calls the callbacks while holding it; the GUI slots take the same mutex,
 * read the fields and, for a message box, clear the pending flag
 * (GUI_AnswerMessageBox) once the user closed the box.
 *
 *   GUI_InitOwner(&m_Owner, &_Funcs, this);
 *   APP_GetList(&m_Owner, m_aLists, _OnListDone);
 *
 * Concurrency: the status buffer, the request fields and the pending flag
 * change only under the GUI mutex; the worker polls the pending flag
 * without it (atomic). The GUI thread may hold the mutex while a box is
 * open: a worker that wants it meanwhile waits.
 */
#ifndef GUI_OWNER_H
#define GUI_OWNER_H

#include <stdint.h>

#include <atomic>

#include "SYS.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GUI_STATUS_SIZE  512   /* status buffer (511 characters) */
#define GUI_MSGBOX_SIZE  2048  /* title and text of a message-box request (2047 characters each) */
#define GUI_MSGBOX_POLL_MS 100 /* the worker looks at the pending flag this often */

#define GUI_MSGBOX_INFO    0   /* message-box types */
#define GUI_MSGBOX_WARNING 1

typedef struct GUI_OWNER GUI_OWNER;

/* The window's side. Called on the worker thread. */
typedef struct GUI_OWNER_FUNCS {
  void (*pfUpdateGUI)(GUI_OWNER* pOwner);           /* the status buffer holds a new text; GUI mutex held */
  void (*pfShowMsgBox)(GUI_OWNER* pOwner);          /* a message-box request is pending; GUI mutex held */
  void (*pfLog)(GUI_OWNER* pOwner, const char* sText);  /* append the text (it carries its own "\r\n") */
} GUI_OWNER_FUNCS;

struct GUI_OWNER {
  const GUI_OWNER_FUNCS* pFuncs;     /* the window's callbacks (each may be null) */
  void*            pContext;         /* the window */
  SYS_MUTEX*       pGUIMutex;        /* the GUI mutex, a critical section */
  char             acStatus[GUI_STATUS_SIZE];    /* the latest status text; the GUI empties it */
  char             acMsgTitle[GUI_MSGBOX_SIZE];  /* the pending message box */
  char             acMsgText[GUI_MSGBOX_SIZE];
  int              MsgType;          /* GUI_MSGBOX_INFO or GUI_MSGBOX_WARNING */
  std::atomic<int> MsgPending;       /* 1 from the request until the GUI answered it */
};

/* Clears the record, keeps the callbacks and creates the GUI mutex. 0, or
 * -1 when the mutex cannot be made. */
int  GUI_InitOwner(GUI_OWNER* pOwner, const GUI_OWNER_FUNCS* pFuncs, void* pContext);
/* Deletes the GUI mutex (after APP_CloseWorker). */
void GUI_ExitOwner(GUI_OWNER* pOwner);
void GUI_Lock(GUI_OWNER* pOwner);    /* waits without limit; the holder may take it again */
void GUI_Unlock(GUI_OWNER* pOwner);

/* Worker side. Each does nothing for a null owner (or a null text). */
/* Copies the text (at most 511 characters) into the status buffer under the
 * GUI mutex and calls pfUpdateGUI. */
void GUI_SetStatusText(GUI_OWNER* pOwner, const char* sText);
/* Hands the text to pfLog. */
void GUI_Log(GUI_OWNER* pOwner, const char* sText);
/* Fills the request (title and text at most 2047 characters each, the type),
 * sets the pending flag and calls pfShowMsgBox under the GUI mutex, then
 * polls the flag every 100 ms until the GUI answered the box. Once the
 * worker is closing (APP_CloseWorker) it returns at once, without a box or
 * without waiting for one that is still open. */
void GUI_MessageBox(GUI_OWNER* pOwner, int Type, const char* sTitle, const char* sText);

/* GUI side: the user closed the requested box; call with the GUI mutex held. */
void GUI_AnswerMessageBox(GUI_OWNER* pOwner);

#ifdef __cplusplus
}
#endif

#endif
