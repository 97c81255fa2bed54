/*
 * The job table and its posters. A poster allocates the record with its
 * job's description, fills it and posts it without time-out; a record that
 * cannot be allocated is reported and the post fails (-1), so no caller
 * mistakes it for a posted job.
 */
#include <string.h>

#include <atomic>

#include "SYS_MEM.h"
#include "UTIL.h"
#include "VIZ_APP.h"
#include "VIZ_JOBS_Internal.h"

// Turns requests into jobs for the worker thread. A poster has _Alloc or _AllocPath build a heap
// record with the job embedded in it, adds its parameters and passes it to _Post, which queues it;
// the record's cleanup frees it once the job is done. This table, the descriptions and the
// cleanups are indexed by the same job Id, so a new job needs its entry at the same place in each.
// APP_PostInit has to come first, since it sets the main window and registers the table.
const WORKER_JOB_DESC VIZ_aJobTable[VIZ_NUM_JOBS] = {
    {APP_Init, "Initialize application"},
    {APP_Exit, "Exit application"},
    {APP_CreateProject, "Create project"},
    {APP_InitProjSettings, "Initialize Project Settings"},
    {APP_ParseELFFile, "Parse ELF File"},
    {APP_ReadStart, "Start reading data"},
    {APP_ReadPause, "Pause reading data"},
    {APP_ReadStop, "Stop reading data"},
    {APP_SaveProjectJob, "Save project"},
    {APP_SaveProjectAsJob, "Save project as"},
    {APP_OpenProjFile, "Open project file"},
    {APP_ImportRawJob, "Import Raw"},
    {APP_CheckELFModified, "Check modified ELF"},
    {APP_UpdateProjSettings, "Update project settings"},
    {APP_SetAppStartActionJob, "Set AppStart action"},
    {nullptr, "End"},
};

namespace {

// Has no entry for the End row: an Id of VIZ_JOB_END or more would read past the array. Entry 4,
// for example, describes the record that APP_ParseELFFile receives.
const char* const _asRecordDesc[VIZ_JOB_END] = {
    "APP: <Init> Job",          "APP: <Exit>",          "APP: <CreateProject> Job",
    "APP: <InitProjSettings>",  "APP: <ParseELFFile>",  "APP: <ReadStart>",
    "APP: <ReadPause>",         "APP: <ReadStop>",      "APP: <SaveProject>",
    "APP: <SaveProjectAs>",     "APP: <OpenProjFile> Job", "APP: <ImportRaw>",
    "APP: <CheckELFModifications> Job", "APP: <UpdateProjSettings> Job", "APP: <SetAppStartAction> Job",
};

// A cleanup other than VIZ_FreeJob takes over the freeing too, as APP_OnParseELFDone does with its
// last call.
WORKER_CLEANUP_FUNC* const _apfCleanup[VIZ_JOB_END] = {
    VIZ_FreeJob, APP_OnExitDone, VIZ_FreeJob, APP_OnInitProjDone, APP_OnParseELFDone,
    APP_OnReadStartDone, VIZ_FreeJob, VIZ_FreeJob, VIZ_FreeJob, VIZ_FreeJob,
    VIZ_FreeJob, VIZ_FreeJob, APP_OnCheckELFDone, VIZ_FreeJob, VIZ_FreeJob,
};

std::atomic<int> _ExitState{0};

/* A zeroed record of the job, or null after the error box. */
VIZ_JOB_RECORD* _Alloc(uint32_t Id) {
  VIZ_JOB_RECORD* p = (VIZ_JOB_RECORD*)SYS_MEM_Alloc(sizeof(VIZ_JOB_RECORD), _asRecordDesc[Id]);
  if (p == nullptr) {
    APP_ShowErrorBox("Insufficient memory!");
    return nullptr;
  }
  // Parameters a poster leaves out thus read as null or 0; APP_OpenProjFile relies on it when it
  // tests pResult and pfOpenDone.
  memset(p, 0, sizeof(*p));
  p->Job.pfCleanup = _apfCleanup[Id];
  p->Job.pPara = p;
  p->Job.pOwner = VIZ_GetMainWindow();
  p->Job.Id = Id;
  return p;
}

// Takes ownership of the record in every case. Once queued it may be run and freed before this
// returns, so no poster may touch it afterwards; if queuing fails no cleanup runs and it is freed
// here. Null stands for a failed allocation that was already reported.
int _Post(VIZ_JOB_RECORD* p) {
  if (p == nullptr) {
    return -1;
  }
  VIZ_AssertGuiUnlocked("posting a job");
  if (WORKER_PostJob(&p->Job) != WORKER_POST_OK) {
    SYS_MEM_Free(p);
    return -1;
  }
  return 0;
}

int _PostPlain(uint32_t Id) { return _Post(_Alloc(Id)); }

/* A record with a path, or null (after its box) when the path does not fit. */
VIZ_JOB_RECORD* _AllocPath(uint32_t Id, const char* sPath) {
  if (sPath == nullptr) {
    sPath = "";
  }
  // The terminator needs a place too, so VIZ_PATH_SIZE - 1 characters is the longest path
  // accepted; a longer one is refused, not cut.
  if (strlen(sPath) >= VIZ_PATH_SIZE) {
    char ac[400];
    UTIL_Snprintf(ac, sizeof(ac), "Path too long (at most %d characters):\n%.300s", VIZ_PATH_SIZE - 1, sPath);
    APP_ShowErrorBox(ac);
    return nullptr;
  }
  VIZ_JOB_RECORD* p = _Alloc(Id);
  if (p != nullptr) {
    UTIL_CopyString(p->acPath, sPath, sizeof(p->acPath));
  }
  return p;
}

}  // namespace

// Frees the whole record through its embedded job, which works only while Job is the first member
// of VIZ_JOB_RECORD.
void VIZ_FreeJob(WORKER_JOB* pJob) { SYS_MEM_Free(pJob); }

int APP_PostInit(MainWindow* pWin, VIZ_START_OPTIONS* pOptions, VIZ_INIT_DONE_FUNC* pfDone) {
  // Must precede _Alloc, which takes the job's owner from it.
  VIZ_SetMainWindow(pWin);
  APP_InitVersionStrings();
  if (WORKER_SetJobTable(VIZ_aJobTable, VIZ_NUM_JOBS) != 0) {
    APP_ShowErrorBox("Could not start the worker thread!");
    return -1;
  }
  VIZ_JOB_RECORD* p = _Alloc(VIZ_JOB_INIT);
  if (p != nullptr) {
    p->pOptions = pOptions;
    p->pfInitDone = pfDone;
  }
  return _Post(p);
}

void VIZ_OnInitDone(MainWindow* pWin) {
  (void)pWin;
  VIZ_RequestFinAsyncAppInit();
}

int APP_PostExit(void) { return _PostPlain(VIZ_JOB_EXIT); }
int APP_PostCreateProject(const char* sPath) { return _Post(_AllocPath(VIZ_JOB_CREATE_PROJECT, sPath)); }

int APP_PostInitProjSettings(const struct VIZ_PROJECT* pProject) {
  VIZ_JOB_RECORD* p = _Alloc(VIZ_JOB_INIT_PROJ_SETTINGS);
  if (p != nullptr && pProject != nullptr) {
    p->Project = *pProject;
  }
  return _Post(p);
}

int APP_PostParseELFFile(const char* sPath, int Rematch) {
  VIZ_JOB_RECORD* p = _AllocPath(VIZ_JOB_PARSE_ELF, sPath);
  if (p != nullptr) {
    p->Value = Rematch;
  }
  // Set before posting: the worker may finish and APP_OnParseELFDone clear the flag before _Post
  // returns, and setting it later would leave it at 1 for good. A failed post runs no cleanup, so
  // the flag is cleared below.
  VIZ_SetElfParsePending(1);
  int r = _Post(p);
  if (r != 0) {
    VIZ_SetElfParsePending(0);
  }
  return r;
}

int APP_PostReadStart(void) { return _PostPlain(VIZ_JOB_READ_START); }
int APP_PostReadPause(void) { return _PostPlain(VIZ_JOB_READ_PAUSE); }
int APP_PostReadStop(void) { return _PostPlain(VIZ_JOB_READ_STOP); }
int APP_SaveProject(void) { return _PostPlain(VIZ_JOB_SAVE_PROJECT); }
int APP_SaveProjectAs(void) { return _PostPlain(VIZ_JOB_SAVE_PROJECT_AS); }

// pResult is written and pfDone called by the handler on the worker, so both must stay valid until
// then. If the post fails, neither is used and the return value alone tells.
int APP_PostOpenProjFile(void* pOwner, const char* sPath, int32_t* pResult, VIZ_OPEN_DONE_FUNC* pfDone) {
  VIZ_JOB_RECORD* p = _AllocPath(VIZ_JOB_OPEN_PROJ_FILE, sPath);
  if (p != nullptr) {
    p->Job.pOwner = pOwner;
    p->pResult = pResult;
    p->pfOpenDone = pfDone;
  }
  return _Post(p);
}

int APP_PostImportRaw(const char* sPath) { return _Post(_AllocPath(VIZ_JOB_IMPORT_RAW, sPath)); }
int APP_PostCheckELFModified(void) { return _PostPlain(VIZ_JOB_CHECK_ELF); }

int APP_PostUpdateProjSettings(const struct VIZ_PROJECT* pProject) {
  VIZ_JOB_RECORD* p = _Alloc(VIZ_JOB_UPDATE_PROJ_SETTINGS);
  if (p != nullptr && pProject != nullptr) {
    p->Project = *pProject;
  }
  return _Post(p);
}

int APP_SetAppStartAction(int32_t Action) {
  VIZ_JOB_RECORD* p = _Alloc(VIZ_JOB_SET_START_ACTION);
  if (p != nullptr) {
    p->Value = Action;
  }
  return _Post(p);
}

int APP_PostEnd(SYS_HANDLE hDone) {
  /* never cleaned up by the worker: it lives for the rest of the process */
  static WORKER_JOB _EndJob;
  VIZ_AssertGuiUnlocked("posting the end job");
  // No pfCleanup is set, and pPara carries the handle instead of a record.
  _EndJob = {};
  _EndJob.pPara = hDone;
  _EndJob.Id = VIZ_JOB_END;
  return WORKER_PostJob(&_EndJob) == WORKER_POST_OK ? 0 : -1;
}

int  VIZ_GetExitState(void) { return _ExitState.load(); }
void VIZ_SetExitState(int State) { _ExitState.store(State); }
