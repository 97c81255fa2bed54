/*
 * The project jobs: create (2), the settings of a new project (3), save
 * (8), save as (9), open (10) and update the settings (13). The work is the
 * project module's; a job adds the command line's connection to the first
 * project it opens and reports to its poster.
 */
#include <atomic>

#include "CMDLINE.h"
#include "UTIL.h"
#include "VIZ_APP.h"
#include "VIZ_JOBS_Internal.h"
#include "VIZ_PROJECT.h"
#include "VIZ_SELECTION.h"
#include "VIZ_STORE.h"

namespace {

std::atomic<int> _CmdLineApplied{0};

// The symbols come from the ELF file unless a plain Quorl session names them.
bool _SymbolsFromElf(const VIZ_SETTINGS& s) { return !s.IsQuorlSession || s.IsQuorlPlus; }

// "-USB" and "-IP" of the command line go into the project opened with it.
void _ApplyCommandLine() {
  const CMDLINE_STATE* pCmd = CMDLINE_GetState();
  if (pCmd->ConnKind == CMDLINE_CONN_NONE || _CmdLineApplied.exchange(1) != 0) return;
  VIZ_SETTINGS s;
  PROJ_GetSettings(&s);
  if (pCmd->ConnKind == CMDLINE_CONN_USB) {
    s.Connection = VIZ_CONN_USB;
    s.SerialNo = pCmd->SerialNo;
    UTIL_CopyString(s.acNickname, pCmd->acNickname, sizeof(s.acNickname));
  } else {
    s.Connection = VIZ_CONN_IP;
    UTIL_CopyString(s.acIP, pCmd->acHost, sizeof(s.acIP));
  }
  s.IsExistingSession = 0;
  PROJ_SetSettings(&s);
}

}  // namespace

void APP_CreateProject(WORKER_JOB* pJob) {
  VIZ_JOB_RECORD* p = (VIZ_JOB_RECORD*)pJob->pPara;
  pJob->Result = (uint32_t)PROJ_CreateProject(p->acPath);
}

void APP_InitProjSettings(WORKER_JOB* pJob) {
  VIZ_JOB_RECORD* p = (VIZ_JOB_RECORD*)pJob->pPara;
  APP_BeginOperation("Init project settings");
  VIZ_PROJECT Project;
  PROJ_GetProject(&Project);
  Project.Settings = p->Project.Settings;
  Project.ShowGraph = 1;
  Project.ShowWatch = 1;
  Project.TimeResolutionUs = 1000000;
  Project.Trigger = VIZ_TRIGGER{};
  PROJ_SetProject(&Project);
  VIZ_ClearSelection();
  if (_SymbolsFromElf(Project.Settings)) VIZ_RequestShowSymbolSelection();
  /* a plain Quorl session connects here once the connection lands */
  APP_EndOperation();
}

void APP_OnInitProjDone(WORKER_JOB* pJob) { VIZ_FreeJob(pJob); }

void APP_SaveProjectJob(WORKER_JOB* pJob) { pJob->Result = (uint32_t)PROJ_SaveProject(); }
void APP_SaveProjectAsJob(WORKER_JOB* pJob) { pJob->Result = (uint32_t)PROJ_SaveProjectAs(); }

void APP_OpenProjFile(WORKER_JOB* pJob) {
  VIZ_JOB_RECORD* p = (VIZ_JOB_RECORD*)pJob->pPara;
  int r = PROJ_OpenProject(p->acPath);
  if (r == 0) _ApplyCommandLine();
  pJob->Result = (uint32_t)r;
  if (p->pResult != nullptr) *p->pResult = r;
  if (p->pfOpenDone != nullptr) p->pfOpenDone(pJob->pOwner, r);
}

void APP_UpdateProjSettings(WORKER_JOB* pJob) {
  VIZ_JOB_RECORD* p = (VIZ_JOB_RECORD*)pJob->pPara;
  APP_BeginOperation("Update project");
  VIZ_PROJECT Old;
  PROJ_GetProject(&Old);
  /* another sampling mode: the samples of the old one are gone */
  if (Old.Settings.IsQuorlSession != p->Project.Settings.IsQuorlSession ||
      Old.Settings.IsQuorlPlus != p->Project.Settings.IsQuorlPlus) {
    VIZ_ResetRings();
  }
  if (_SymbolsFromElf(Old.Settings) != _SymbolsFromElf(p->Project.Settings)) VIZ_ClearSelection();
  PROJ_SetProject(&p->Project);
  APP_EndOperation();
}

void VIZ_TEST_ResetCommandLineProject(void) { _CmdLineApplied.store(0); }
