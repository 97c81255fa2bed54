/*
 * PROGRESS: the progress record that a worker thread shares with the
 * progress dialog. The worker only changes the record through the
 * PROGRESS_* functions; each change asks the bound dialog to copy the record
 * on the GUI thread, and the dialog's Cancel sets a flag that the worker
 * polls between blocks.
 *
 *   PROGRESS_INST* p = PROGRESS_Create("Erase", "Bank 0", 0x10);
 *   ... (the GUI thread binds a ProgressDialog to p)
 *   PROGRESS_SetRange(p, 0, n); while (!PROGRESS_IsCanceled(p)) { ... }
 *
 * This header is free of Qt: worker code includes it. Two implementations
 * exist with the same declarations, the Qt one in guikit and a headless one;
 * a program links exactly one of them.
 */
#ifndef PROGRESS_H
#define PROGRESS_H

#include <stdint.h>

#include "SYS.h"

class QObject;
class ProgressDialog;

#define PROGRESS_FLAG_INFO_RIGHT     0x01  /* information line right-aligned ... */
#define PROGRESS_FLAG_INFO_CENTER    0x02  /* ... unless this is set too */
#define PROGRESS_FLAG_TEXT_RIGHT     0x04  /* status line right-aligned ... */
#define PROGRESS_FLAG_TEXT_CENTER    0x08  /* ... unless this is set too */
#define PROGRESS_FLAG_HIDDEN         0x20  /* dialog starts hidden */
#define PROGRESS_FLAG_MINIMIZED      0x40  /* dialog starts minimised (wins over HIDDEN) */

#define PROGRESS_TEXT_SIZE 256  /* size of each text field, NUL included */

typedef struct PROGRESS_INST {
  char            acTitle[PROGRESS_TEXT_SIZE];  /* window title, set at creation */
  char            acText[PROGRESS_TEXT_SIZE];   /* status line (row 1) */
  char            acInfo[PROGRESS_TEXT_SIZE];   /* information line (row 0) */
  SYS_MUTEX*      pMutex;         /* the record's own lock (unnamed, recursive) */
  ProgressDialog* pDialog;        /* bound dialog, null until it exists */
  int             Value;          /* current value (not clamped by PROGRESS_SetValue) */
  int             Min;            /* range start */
  int             Max;            /* range end, never below Min */
  int             Flags;          /* PROGRESS_FLAG_* (other bits are kept, no effect) */
  uint8_t         CloseRequest;   /* set by PROGRESS_Close */
  uint8_t         Canceled;       /* set by the dialog's Cancel; never cleared */
  uint8_t         UpdatePending;  /* an update is posted to the dialog and not yet taken */
} PROGRESS_INST;

/* New record with the title and information text (null: empty) and the
 * flags; not shown yet. Null when memory is short. Once a dialog is bound,
 * the dialog owns and frees the record. */
PROGRESS_INST* PROGRESS_Create(const char* sTitle, const char* sInfo, int Flags);
/* Every function below does nothing for a null record. */
void PROGRESS_SetRange(PROGRESS_INST* pInst, int Min, int Max);  /* Value = Min; Max at least Min */
void PROGRESS_SetValue(PROGRESS_INST* pInst, int Value);
void PROGRESS_Advance(PROGRESS_INST* pInst, int Step);          /* Value += Step */
void PROGRESS_SetText(PROGRESS_INST* pInst, const char* sText);  /* status line; null: unchanged */
void PROGRESS_SetInfo(PROGRESS_INST* pInst, const char* sText);  /* information line; null: unchanged */
/* 1 once the user cancelled, 0 before, -1 for a null record. */
int  PROGRESS_IsCanceled(PROGRESS_INST* pInst);
/* Asks the dialog to close at its next update. The caller must not use the
 * record after it has asked the GUI thread to delete the dialog. */
void PROGRESS_Close(PROGRESS_INST* pInst);
/* The bound dialog, or null (also for a null record). */
QObject* PROGRESS_GetDialog(PROGRESS_INST* pInst);

#endif
