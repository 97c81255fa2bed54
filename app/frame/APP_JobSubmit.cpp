/*
 * How every application job is posted: the post request, the one helper
 * that allocates, fills and posts a job record with its parameter block,
 * and the cleanup that frees both. A job either runs and is freed by its
 * cleanup, or is freed here: no path leaves a block behind.
 */
#include "APP_JOBS.h"

#include <string.h>

#include "APP.h"
#include "GUI_SERVICES.h"
#include "SYS_MEM.h"

static int _AbortPost(void* pContext) {
  (void)pContext;
  return GUI_PumpEvents();
}

void APP_InitJobRequest(WORKER_POST* pPost) {
  if (pPost == nullptr) {
    return;
  }
  pPost->pJob = nullptr;
  pPost->pfAbort = _AbortPost;
  pPost->pContext = nullptr;
  pPost->TimeoutMs = -1;
  pPost->PollIntervalMs = 1;
}

void APP_FreeJob(WORKER_JOB* pJob) {
  if (pJob == nullptr) {
    return;
  }
  SYS_MEM_Free(pJob->pPara);
  SYS_MEM_Free(pJob);
}

int APP_SubmitJobEx(uint32_t Id, void* pOwner, const void* pPara, uint32_t ParaSize, const char* sContextTag,
                    const char* sParamsTag, WORKER_CLEANUP_FUNC* pfCleanup) {
  return APP_SubmitJobWithin(Id, pOwner, pPara, ParaSize, sContextTag, sParamsTag, pfCleanup, -1);
}

int APP_SubmitJobWithin(uint32_t Id, void* pOwner, const void* pPara, uint32_t ParaSize, const char* sContextTag,
                        const char* sParamsTag, WORKER_CLEANUP_FUNC* pfCleanup, int32_t TimeoutMs) {
  WORKER_POST Post;
  APP_InitJobRequest(&Post);
  Post.TimeoutMs = TimeoutMs;
  APP_JOB* pJob = (APP_JOB*)SYS_MEM_Alloc(sizeof(APP_JOB), sContextTag);
  void* pBlock = nullptr;
  if (pJob != nullptr && ParaSize != 0) {
    pBlock = SYS_MEM_Alloc(ParaSize, sParamsTag);
  }
  if (pJob == nullptr || (ParaSize != 0 && pBlock == nullptr)) {
    SYS_MEM_Free(pJob);
    APP_ShowErrorBox("Insufficient memory!");
    return APP_JOB_ERR_MEMORY;
  }
  if (pBlock != nullptr) {
    if (pPara != nullptr) {
      memcpy(pBlock, pPara, ParaSize);
    } else {
      memset(pBlock, 0, ParaSize);
    }
  }
  memset(pJob, 0, sizeof(*pJob));
  pJob->pfCleanup = (pfCleanup != nullptr) ? pfCleanup : APP_FreeJob;
  pJob->pPara = pBlock;
  pJob->pOwner = pOwner;
  pJob->Id = Id;
  pJob->Result = 0;
  Post.pJob = pJob;
  int r = WORKER_PostJobEx(&Post);
  if (r != WORKER_POST_OK) {  /* never ran: the record is still ours */
    SYS_MEM_Free(pBlock);
    SYS_MEM_Free(pJob);
  }
  return r;
}

int APP_SubmitJob(uint32_t Id, void* pOwner, const void* pPara, uint32_t ParaSize, const char* sContextTag,
                  const char* sParamsTag) {
  return APP_SubmitJobEx(Id, pOwner, pPara, ParaSize, sContextTag, sParamsTag, nullptr);
}
