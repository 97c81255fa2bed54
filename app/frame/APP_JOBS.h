/*
 * APP_JOBS: the jobs of a program on the framework. Every action that
 * touches the probe, the project or a file is a job: a submitter (called on
 * the GUI thread, or by a program's main) copies its arguments into a
 * parameter block, fills a job record and posts it; the worker runs the
 * handler of the job's row in the program's job table. This header has the
 * records, the one post helper, the exit job, and the handlers (with their
 * parameter blocks) of the jobs every program shares; the program numbers
 * its rows and has the submitters (Parvi: APP_JOBS_PARVI.h).
 *
 *   APP_PARA_PATH Para = {"a.hex"};
 *   return APP_SubmitJob(MY_JOB_MERGE, NULL, &Para, sizeof(Para), APP_JOB_TAGS("Merge data file"));
 *
 * Ownership: a posted job owns its record and its parameter block; its
 * cleanup (APP_FreeJob unless a submitter names another) frees both after
 * the handler returned. A submit that fails frees whatever it allocated:
 * nothing is left behind and nothing runs.
 */
#ifndef APP_JOBS_H
#define APP_JOBS_H

#include <stdint.h>

#include "APP.h"
#include "MEMAREA.h"
#include "WORKER.h"

class CHexEditor;  /* a data window; an opaque handle here */

#ifdef __cplusplus
extern "C" {
#endif

typedef WORKER_JOB      APP_JOB;        /* a job record (heap, owned by the job once posted) */
typedef WORKER_JOB_DESC APP_JOB_ENTRY;  /* a row of the job table: {handler, description} */

/* The two rows every program's job table starts with; the program numbers
 * the others. */
enum {
  APP_JOB_INIT_APP = 0,  /* "Initialize application" */
  APP_JOB_EXIT_APP = 1   /* "Exit application" */
};

/* Results of the submitters besides those of WORKER_PostJobEx. */
#define APP_JOB_ERR_ARGUMENT (-4)  /* a required pointer argument was null: nothing posted */
#define APP_JOB_ERR_MEMORY   (-5)  /* "Insufficient memory!" was shown: nothing posted */

/* The two heap tags of a submitter's blocks, named by its action word:
 * APP_JOB_TAGS("Program") is the pair "APP: <Program> Job context" (the
 * record), "APP: <Program> Job params" (the parameter block). */
#define APP_JOB_TAGS(Action) "APP: <" Action "> Job context", "APP: <" Action "> Job params"

/* A job's completion: called by the handler on the worker thread, as its
 * last step, with the job's owner. A caller's completion only hands the
 * news to its own thread (a queued signal). */
typedef void APP_COMPLETION_FUNC(void* pOwner);

/* The start-up record: owned by the main window (zero-filled when it is
 * built), handed to job 0 by APP_StartInit and read by the window when job
 * 0 completed. */
typedef struct APP_START_INFO {
  char**  argv;            /* the program's argument vector */
  int32_t ShowMode;        /* 0 hidden, 1 normal, 2 minimised, 3 maximised */
  int32_t argc;
  int32_t StartChoice;     /* 0 open the last project, 1 a new unnamed one, other: nothing; job 0 may set 2 */
  uint8_t ShowNewProjDlg;  /* job 0 asks for the new-project dialog */
  uint8_t ShowWelcomeDlg;  /* job 0 asks for the welcome dialog */
  uint8_t CloseAtOnce;     /* start-up failed, or the command line failed while asking to exit */
  uint8_t aPad[1];
} APP_START_INFO;

/* Job 0's shared steps. The program log (when the settings enable it),
 * "Application log started" with the version lines, and each argument from
 * 1 as "[i]: text". Then the start action: with more than one argument no
 * dialog for a named project or a hidden window (StartChoice 2), else the
 * welcome dialog; otherwise the stored action (1 the last project, 2 the
 * new-project dialog, any other the welcome dialog); without a dialog the
 * project StartChoice asks for is created or opened. */
void APP_StartLogs(const APP_START_INFO* pInfo);
void APP_ChooseStartAction(APP_START_INFO* pInfo, int ProjectNamed);

/* Exit state: 1 while an exit is pending, 2 when job 1 closed the project
 * and the program may end, 0 when the exit was refused. */
#define APP_EXIT_REFUSED 0
#define APP_EXIT_PENDING 1
#define APP_EXIT_ALLOWED 2
int  APP_GetExitState(void);
void APP_SetExitState(int State);

/* Fills a post request the way every submitter posts: no job yet, abort
 * callback GUI_PumpEvents (keeps the GUI alive and never gives up), no
 * context, no time-out, polling every 1 ms. */
void APP_InitJobRequest(WORKER_POST* pPost);

/* The cleanup of every job but job 1: frees the parameter block when there
 * is one, then the record. Null: nothing. */
void APP_FreeJob(WORKER_JOB* pJob);

/* What every submitter does once it checked its arguments: allocates the
 * record (tag sContextTag) and, when ParaSize is not 0, the parameter block
 * (tag sParamsTag) filled with a copy of the ParaSize bytes at pPara (zeros
 * when pPara is null); sets the id, the owner, the result 0 and the cleanup
 * (pfCleanup, APP_FreeJob when null) and posts it with WORKER_PostJobEx.
 * Returns the post's result (WORKER_POST_OK: the job owns both blocks now),
 * or APP_JOB_ERR_MEMORY after "Insufficient memory!" in an error box. On
 * every failure both blocks are freed and nothing runs. The tags must live
 * for the whole run (string literals). */
int APP_SubmitJobEx(uint32_t Id, void* pOwner, const void* pPara, uint32_t ParaSize, const char* sContextTag,
                    const char* sParamsTag, WORKER_CLEANUP_FUNC* pfCleanup);
/* APP_SubmitJobEx that waits at most TimeoutMs for a ring slot (-1 without
 * limit, 0 not at all: a full ring gives WORKER_POST_TIMEOUT at once). For
 * posts from the worker itself, which must never wait for a slot. */
int APP_SubmitJobWithin(uint32_t Id, void* pOwner, const void* pPara, uint32_t ParaSize, const char* sContextTag,
                        const char* sParamsTag, WORKER_CLEANUP_FUNC* pfCleanup, int32_t TimeoutMs);
/* APP_SubmitJobEx with the cleanup APP_FreeJob. */
int APP_SubmitJob(uint32_t Id, void* pOwner, const void* pPara, uint32_t ParaSize, const char* sContextTag,
                  const char* sParamsTag);

/* Job 1 (owner: the main window) with the exit completion, which sets the
 * exit state from its result; then asks the main window to close. The
 * program's table handles job 1. */
int  APP_Exit(void);
void APP_OnExitDone(WORKER_JOB* pJob);  /* job 1's cleanup */

/*********************************************************************
 * The jobs every program shares: their parameter blocks (the program's
 * submitter fills one, the handler below reads it) and their handlers,
 * for the program's job table.
 */
#define APP_JOB_PATH_SIZE 512

typedef struct APP_PARA_PATH {       /* create project, merge data file */
  char acPath[APP_JOB_PATH_SIZE];
} APP_PARA_PATH;

typedef struct APP_PARA_OPEN_DATA {  /* open data file */
  char     acPath[APP_JOB_PATH_SIZE];
  uint64_t StartAddr;
  int32_t  Flag;
  uint8_t  aPad[4];
} APP_PARA_OPEN_DATA;

typedef struct APP_PARA_OPEN_PROJ {  /* open project file */
  char                 acPath[APP_JOB_PATH_SIZE];
  APP_COMPLETION_FUNC* pfDone;
  int32_t*             pResult;
} APP_PARA_OPEN_PROJ;

typedef struct APP_PARA_GET_SETTINGS {  /* get global settings */
  APP_GLOBAL_SETTINGS* pSettings;
  APP_COMPLETION_FUNC* pfDone;
} APP_PARA_GET_SETTINGS;

typedef struct APP_PARA_DATA_WINDOW {  /* check data file, data window close */
  CHexEditor* pData;
} APP_PARA_DATA_WINDOW;

typedef struct APP_PARA_SAVE_DATA {  /* save data file */
  CHexEditor* pData;
  char        acPath[APP_JOB_PATH_SIZE];  /* not read by the handler */
  int32_t     SaveAs;
  uint8_t     aPad[4];
} APP_PARA_SAVE_DATA;

/* Files, projects, settings (APP_FileJobs.cpp); the block or its first
 * byte as named. */
void APP_OnCreateProject(WORKER_JOB* pJob);          /* APP_PARA_PATH, "" or none: unnamed */
void APP_OnOpenDataFile(WORKER_JOB* pJob);           /* APP_PARA_OPEN_DATA */
void APP_OnMergeDataFile(WORKER_JOB* pJob);          /* APP_PARA_PATH */
void APP_OnOpenProjFile(WORKER_JOB* pJob);           /* APP_PARA_OPEN_PROJ */
void APP_OnGetGlobalSettings(WORKER_JOB* pJob);      /* APP_PARA_GET_SETTINGS */
void APP_OnSetGlobalSettings(WORKER_JOB* pJob);      /* APP_GLOBAL_SETTINGS */
void APP_OnUpdateMenuBar(WORKER_JOB* pJob);          /* none */
void APP_OnCheckFileModifications(WORKER_JOB* pJob); /* APP_PARA_DATA_WINDOW (null window: all) */
void APP_OnSaveDataFile(WORKER_JOB* pJob);           /* APP_PARA_SAVE_DATA */
void APP_OnSaveProjFile(WORKER_JOB* pJob);           /* uint8_t SaveAs */
void APP_OnCloseProject(WORKER_JOB* pJob);           /* none */
void APP_OnSetAppStartAction(WORKER_JOB* pJob);      /* int32_t */
void APP_OnDataWindowCloseJob(WORKER_JOB* pJob);     /* APP_PARA_DATA_WINDOW */
void APP_OnFileDrop(WORKER_JOB* pJob);               /* uint8_t begin (1) or end (0); owner: the main window */
void APP_OnRelocateData(WORKER_JOB* pJob);           /* none: the offset is asked */
void APP_OnDeleteDataRange(WORKER_JOB* pJob);        /* none: the range is asked */
void APP_OnEliminateBlankData(WORKER_JOB* pJob);     /* none */

/* The stand-alone programmer (APP_VorderJobs.cpp) */
void APP_OnSaveVorderConfigFile(WORKER_JOB* pJob);   /* none: the path is asked */
void APP_OnSaveVorderDataFile(WORKER_JOB* pJob);     /* none: the path is asked */
void APP_OnDownloadVorderFiles(WORKER_JOB* pJob);    /* none */
void APP_OnDownloadVorderSNData(WORKER_JOB* pJob);   /* none */
void APP_OnVorderFileAction(WORKER_JOB* pJob);       /* owner: the APP_VORDER_FILE_REQ */

#ifdef __cplusplus
}
#endif

#endif
