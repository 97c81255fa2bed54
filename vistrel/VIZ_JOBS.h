/*
 * VIZ_JOBS: Vistrel's job table on the worker thread (foundation/worker/)
 * and its posters. Every probe, file and symbol operation is one job; the
 * GUI posts, the worker runs the handler and then the record's cleanup,
 * which frees it. Jobs reach the screen only through VIZ_GUI.h.
 *
 *   APP_PostInit(pWin, &StartOptions, VIZ_OnInitDone);   // installs the table, starts the worker, job 0
 *   if (APP_PostReadStart() < 0) { ... }                // -1: not posted (after an error box)
 *
 * Rows this build does not fill yet (5 to 7, sampling) end their operation
 * with the error "Not available in this build." (VIZ_JobsPending.cpp holds
 * them until their modules land).
 */
#ifndef VIZ_JOBS_H
#define VIZ_JOBS_H

#include <stdint.h>

#include "SYS.h"
#include "VIZ_GUI.h"
#include "WORKER.h"

enum {
  VIZ_JOB_INIT = 0,
  VIZ_JOB_EXIT,
  VIZ_JOB_CREATE_PROJECT,
  VIZ_JOB_INIT_PROJ_SETTINGS,
  VIZ_JOB_PARSE_ELF,
  VIZ_JOB_READ_START,
  VIZ_JOB_READ_PAUSE,
  VIZ_JOB_READ_STOP,
  VIZ_JOB_SAVE_PROJECT,
  VIZ_JOB_SAVE_PROJECT_AS,
  VIZ_JOB_OPEN_PROJ_FILE,
  VIZ_JOB_IMPORT_RAW,
  VIZ_JOB_CHECK_ELF,
  VIZ_JOB_UPDATE_PROJ_SETTINGS,
  VIZ_JOB_SET_START_ACTION,
  VIZ_JOB_END,
  VIZ_NUM_JOBS
};

#define VIZ_PATH_SIZE 260  /* paths in job records, NUL included */

/* The start options the main window hands to job 0. */
typedef struct VIZ_START_OPTIONS {
  char**  argv;
  int32_t argc;
  int32_t StartMode;             /* 2 when "-openprj" was given, else 0; then the welcome dialog's result */
  uint8_t ShowNewProjectDialog;  /* start action 2 */
  uint8_t ShowWelcomeDialog;     /* start action 0 (default) */
  uint8_t CloseRequested;        /* a command-line option asked to end the program */
  uint8_t InitFailed;            /* the settings file could not be opened */
} VIZ_START_OPTIONS;

typedef void VIZ_INIT_DONE_FUNC(MainWindow* pWin);           /* on the worker, after job 0 */
typedef void VIZ_OPEN_DONE_FUNC(void* pOwner, int Result);   /* on the worker, after job 10 */
struct VIZ_PROJECT;                                          /* the project record (its own module) */

/* The 16 rows: handler and description. */
extern const WORKER_JOB_DESC VIZ_aJobTable[VIZ_NUM_JOBS];

/* Installs the table (this starts the worker) and posts job 0. 0 or -1. */
int  APP_PostInit(MainWindow* pWin, VIZ_START_OPTIONS* pOptions, VIZ_INIT_DONE_FUNC* pfDone);
/* Job 0's completion of the program: emits the start-dialog request. */
void VIZ_OnInitDone(MainWindow* pWin);

/* Posters: 0 when posted; -1 when the record could not be allocated (after
 * the error box "Insufficient memory!"), for a path that does not fit, or
 * when the worker has shut down. None may be called with the GUI mutex
 * held by the caller (VIZ_AssertGuiUnlocked). */
int APP_PostExit(void);
int APP_PostCreateProject(const char* sPath);
int APP_PostInitProjSettings(const struct VIZ_PROJECT* pProject);
int APP_PostParseELFFile(const char* sPath, int Rematch);
int APP_PostReadStart(void);
int APP_PostReadPause(void);
int APP_PostReadStop(void);
int APP_SaveProject(void);
int APP_SaveProjectAs(void);
int APP_PostOpenProjFile(void* pOwner, const char* sPath, int32_t* pResult, VIZ_OPEN_DONE_FUNC* pfDone);
int APP_PostImportRaw(const char* sPath);
int APP_PostCheckELFModified(void);
int APP_PostUpdateProjSettings(const struct VIZ_PROJECT* pProject);
int APP_SetAppStartAction(int32_t Action);
/* The end job: the worker sets hDone when it has ended. 0 or -1. */
int APP_PostEnd(SYS_HANDLE hDone);

/* Exit state: 0 running, 1 closing (job 1 posted), 2 job 1 done. */
int  VIZ_GetExitState(void);
void VIZ_SetExitState(int State);

/* The ELF check timer (every second on the GUI thread): posts job 12 when
 * no run is active, no ELF parse is pending and no check is running, and
 * marks the check as running (cleared by job 12's end). 1 when posted. */
#define VIZ_ELF_CHECK_INTERVAL_MS 1000
int  VIZ_OnElfCheckTimer(void);
void VIZ_SetElfParsePending(int Pending);  /* set by the posters of job 4, cleared by its end */
int  VIZ_IsElfParsePending(void);
int  VIZ_IsElfCheckRunning(void);
int  VIZ_TEST_GetNumElfChecks(void);       /* job 12 runs so far */
/* What job 12 does with a project's ELF file: 1 when its last-write time
 * differs from pNoted, 0 when it is the same, -1 when it cannot be opened
 * (deleted or moved: "The elf file at\n%s\nwas deleted or moved to a
 * different location.\n" is logged once while *pReported is 0, which it
 * then sets). */
int  VIZ_CheckElfFile(const char* sPath, const SYS_TIME* pNoted, int* pReported);

#endif
