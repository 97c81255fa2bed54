/* Job 0: the system folders, the list of installations and the presence
 * check of a record's library copies. */
#include "internal/DLLUPD_Internal.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "PROBEDLL.h"

// Both buffers are cut to the same BufSize, so they need the same size. An empty KOVREN_SYSTEM_DIR
// counts as unset.
void DLLUPD_GetSystemDirs(char* s64, char* s32, uint32_t BufSize) {
  const char* sRoot = getenv("KOVREN_SYSTEM_DIR");
  std::string a = "/usr/lib/x86_64-linux-gnu", b = "/usr/lib/i386-linux-gnu";
  if (sRoot != nullptr && *sRoot != 0) {
    a = DLLUPD__Join(sRoot, "System32");
    b = DLLUPD__Join(sRoot, "SysWOW64");
  }
  DLLUPD__Set(s64, a, BufSize);
  DLLUPD__Set(s32, b, BufSize);
}

int DLLUPD_GetSourceDir(char* sBuf, uint32_t BufSize) { return SYS_GetExeDir(sBuf, BufSize); }

const char* DLLUPD__VariantSource(int Variant) {
  switch (Variant) {
    case DLLUPD_V32: return "VezorEVI.dll";
    case DLLUPD_V64: return PROBEDLL_LIB_NAME;
    default:         return "Zelvo_arm64.dll";
  }
}

// The search stops at the first variant that opens, so at most one flag is set. The other flags
// are not written, so callers must zero them beforehand. A return of 0 does not promise a version:
// DllVersion stays 0 for a copy without a marker.
int DLLUPD_CheckDllPresent(DLLUPD_INSTALL* pInst, int* pFound32, int* pFound64, int* pFoundArm) {
  int* apFound[DLLUPD_NUM_VARIANTS] = {pFound32, pFound64, pFoundArm};
  for (int v = 0; v < DLLUPD_NUM_VARIANTS; ++v) {
    if (!pInst->aReplace[v] || pInst->aacDllDir[v][0] == 0) continue;
    std::string sFile = DLLUPD__Join(pInst->aacDllDir[v], pInst->aacTargetName[v]);
    if (!SYS_FILE_Exists(sFile.c_str())) continue;
    SYS_HANDLE h = SYS_FILE_Open(sFile.c_str(), SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
    if (h == SYS_INVALID_HANDLE) continue;
    SYS_FILE_Close(h);
    pInst->DllVersion = DLLUPD_GetDllVersion(sFile.c_str());
    if (apFound[v] != nullptr) *apFound[v] = 1;
    return 0;
  }
  return 1;
}

/* The folder that tells installations apart: the installation folder, or
 * for a tool that names none (uC-Probe) the folder of its library. */
static const char* _Identity(const DLLUPD_INSTALL* p) {
  if (p->acInstallDir[0] != 0) return p->acInstallDir;
  for (int v = 0; v < DLLUPD_NUM_VARIANTS; ++v) if (p->aacDllDir[v][0] != 0) return p->aacDllDir[v];
  return "";
}

int DLLUPD_AddInstallation(DLLUPD_JOB* pJob, const DLLUPD_INSTALL* pInst) {
  DLLUPD_INSTALL** pp = &pJob->pFirst;
  // pp walks the links rather than the records. At the end it points at the null link to fill,
  // which is pFirst for an empty list, so appending needs no special case.
  for (; *pp != nullptr; pp = &(*pp)->pNext) {
    if (strcasecmp(_Identity(*pp), _Identity(pInst)) == 0) return 1;
  }
  DLLUPD_INSTALL* p = (DLLUPD_INSTALL*)malloc(sizeof(DLLUPD_INSTALL));
  if (p == nullptr) return -1;
  *p = *pInst;
  // The copy took over the caller's Selected and pNext, so both are set anew; a stale pNext would
  // corrupt the list.
  p->Selected = 1;
  p->pNext = nullptr;
  *pp = p;
  return 0;
}

void DLLUPD_FreeInstallations(DLLUPD_JOB* pJob) {
  DLLUPD_INSTALL* p = pJob->pFirst;
  // The head is cleared first, so the job holds no pointer to freed records and a second call does
  // nothing.
  pJob->pFirst = nullptr;
  while (p != nullptr) {
    DLLUPD_INSTALL* pNext = p->pNext;
    free(p);
    p = pNext;
  }
}

void DLLUPD_FindInstallations(DLLUPD_JOB* pJob) {
  char ac64[DLLUPD_TEXT_LEN], ac32[DLLUPD_TEXT_LEN];
  DLLUPD_GetSystemDirs(ac64, ac32, sizeof(ac64));
  DLLUPD__RunFinders(pJob, ac64, ac32);
}
