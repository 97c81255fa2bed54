/*
 * The rows of the job table whose modules have not landed in this build:
 * sampling. Each ends its operation with the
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

void APP_ReadStart(WORKER_JOB* pJob) { _NotAvailable(pJob, "Read start"); }
void APP_OnReadStartDone(WORKER_JOB* pJob) { VIZ_FreeJob(pJob); }
void APP_ReadPause(WORKER_JOB* pJob) { _NotAvailable(pJob, "Read pause"); }
void APP_ReadStop(WORKER_JOB* pJob) { _NotAvailable(pJob, "Read stop"); }
