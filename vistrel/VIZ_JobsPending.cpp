/*
 * The rows of the job table whose modules have not landed in this build:
 * project, symbols, sampling and import. Each ends its operation with the
 * error "Not available in this build." instead of reporting success; the
 * module that builds a job replaces its handler here.
 */
#include "VIZ_APP.h"
#include "VIZ_JOBS_Internal.h"

namespace {

const char* const _sNotAvailable = "Not available in this build.";

void _NotAvailable(WORKER_JOB* pJob, const char* sOperation) {
  APP_BeginOperation(sOperation);
  VIZ_ErrorOut(_sNotAvailable);
  APP_EndOperation();
  pJob->Result = (uint32_t)-1;
}

}  // namespace

void APP_CreateProject(WORKER_JOB* pJob) { _NotAvailable(pJob, "Create project"); }
void APP_InitProjSettings(WORKER_JOB* pJob) { _NotAvailable(pJob, "Initialize project settings"); }
void APP_OnInitProjDone(WORKER_JOB* pJob) { VIZ_FreeJob(pJob); }
void APP_ParseELFFile(WORKER_JOB* pJob) { _NotAvailable(pJob, "Parsing elf file"); }

void APP_OnParseELFDone(WORKER_JOB* pJob) {
  VIZ_SetElfParsePending(0);
  VIZ_FreeJob(pJob);
}

void APP_ReadStart(WORKER_JOB* pJob) { _NotAvailable(pJob, "Read start"); }
void APP_OnReadStartDone(WORKER_JOB* pJob) { VIZ_FreeJob(pJob); }
void APP_ReadPause(WORKER_JOB* pJob) { _NotAvailable(pJob, "Read pause"); }
void APP_ReadStop(WORKER_JOB* pJob) { _NotAvailable(pJob, "Read stop"); }
void APP_SaveProjectJob(WORKER_JOB* pJob) { _NotAvailable(pJob, "Save project"); }
void APP_SaveProjectAsJob(WORKER_JOB* pJob) { _NotAvailable(pJob, "Save project as"); }

void APP_OpenProjFile(WORKER_JOB* pJob) {
  VIZ_JOB_RECORD* p = (VIZ_JOB_RECORD*)pJob->pPara;
  _NotAvailable(pJob, "Open project file");
  if (p->pResult != nullptr) {
    *p->pResult = -1;
  }
  if (p->pfOpenDone != nullptr) {
    p->pfOpenDone(pJob->pOwner, -1);
  }
}

void APP_ImportRawJob(WORKER_JOB* pJob) { _NotAvailable(pJob, "Import raw"); }
void APP_UpdateProjSettings(WORKER_JOB* pJob) { _NotAvailable(pJob, "Update project settings"); }
