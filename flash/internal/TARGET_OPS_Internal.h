/*
 * TARGET_OPS_Internal: the pieces of the target operations' frame that the
 * production run shares with the others: the project's script hooks with
 * their failure texts, the progress dialog that becomes the engine's
 * current one, and the check that every byte of the image was programmed.
 */
#ifndef TARGET_OPS_INTERNAL_H
#define TARGET_OPS_INTERNAL_H

#include "FLASH_ENGINE.h"

/* "HandleBeforeFlashProg": 0, or -1 after "Failed to execute %s() function". */
int  TARGET_OPS_RunBeforeScript(void);
/* "HandleAfterFlashProg"; a failure is reported. */
void TARGET_OPS_RunAfterScript(void);
/* The dialog (title null: the program title), also the engine's progress. */
PROGRESS_INST* TARGET_OPS_OpenProgress(const char* sTitle, const char* sText);
void TARGET_OPS_CloseProgress(PROGRESS_INST** ppProgress);
int  TARGET_OPS_IsCanceled(PROGRESS_INST* pProgress);  /* 1 when cancelled */
/* With no error collected and no cancel: the image's bytes the request did
 * not program are reported as an error (-1); else 0. */
int  TARGET_OPS_CheckBytesDone(MEMAREA* pImg, const FLASH_OP_PARAMS* pReq, PROGRESS_INST* pProgress);

#endif
