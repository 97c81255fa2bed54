/* Job 1: replaces the library copies of the selected installations by the
 * files beside the updater, keeping each tool's first copy under a backup
 * name, and reports what failed. */
#include "internal/DLLUPD_Internal.h"
#include "internal/DLLUPD_SafeFile_Internal.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// Walks the job's list, copies the source libraries over those of each selected installation,
// writes a reference file naming the source folder and, for three kinds of tool, swaps a set of
// server files too. A target moves to its backup name only while that name is free, so repeated
// runs keep the first copy. A missing mandatory source ends the whole job through
// pJob->MissingFile, while other failures only mark the installation and the loop goes on. The
// report is built from these same fields, so it must come after the update.
static std::string _SourceDir() {
  char ac[SYS_MAX_PATH];
  if (DLLUPD_GetSourceDir(ac, sizeof(ac)) != 0) return std::string();
  return ac;
}

int DLLUPD_CheckSource(const char* sSource, DLLUPD_JOB* pJob) {
  if (SYS_FILE_Exists(sSource)) return 0;
  pJob->MissingFile = 1;
  DLLUPD__Set(pJob->acMissing, sSource, sizeof(pJob->acMissing));
  return -1;
}

/* Replaces sTarget by sSource, first moving it to sBackup when there is no
 * backup yet; when the copy fails, a backup made here goes back. */
static int _ReplaceKeeping(const char* sSource, const char* sTarget, const char* sBackup) {
  // Opening the source proves that it can be read before the target is touched.
  SYS_HANDLE h = SYS_FILE_Open(sSource, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
  if (h == SYS_INVALID_HANDLE) return -1;
  SYS_FILE_Close(h);
  // A negative mode means that no regular file stands at the target, so there is nothing to back
  // up or restore.
  int OldMode = DLLUPD__ClearReadOnly(sTarget);
  bool Moved = false;
  /* Only a regular file is saved: anything else in the target's place
   * stays, and the replacement then fails. */
  if (sBackup != nullptr && OldMode >= 0 && !SYS_FILE_Exists(sBackup)) {
    Moved = DLLUPD__MoveNoReplace(sTarget, sBackup) == 0;
  }
  if (DLLUPD__CopyOver(sSource, sTarget, OldMode) == 0) return 0;
  // Only a backup made by this call goes back; an older one stays where it is.
  if (Moved) DLLUPD__MoveNoReplace(sBackup, sTarget);
  if (OldMode >= 0) chmod(sTarget, (mode_t)OldMode);
  return -1;
}

int DLLUPD_ReplaceDll(DLLUPD_INSTALL* pInst, const char* sSource, const char* sFolder, const char* sTargetName) {
  (void)pInst;
  std::string sTarget = DLLUPD__Join(sFolder, sTargetName);
  std::string sBase = sTargetName;
  // Cuts the four characters of the extension: "abc.dll" becomes "abc" and its backup
  // "abc_org.dll".
  sBase.resize(sBase.size() >= 4 ? sBase.size() - 4 : 0);
  std::string sBackup = DLLUPD__Join(sFolder, sBase + "_org.dll");
  return _ReplaceKeeping(sSource, sTarget.c_str(), sBackup.c_str());
}

int DLLUPD_ReplaceDlls(DLLUPD_INSTALL* pInst, DLLUPD_JOB* pJob) {
  std::string sDir = _SourceDir();
  int r = 0;
  for (int v = 0; v < DLLUPD_NUM_VARIANTS; ++v) {
    if (!pInst->aReplace[v]) continue;
    std::string sSource = sDir + DLLUPD__VariantSource(v);
    // A missing source ends the job, but a failed copy below only sets r, so the other variant
    // still gets its turn.
    if (DLLUPD_CheckSource(sSource.c_str(), pJob) != 0) return -1;
    if (DLLUPD_ReplaceDll(pInst, sSource.c_str(), pInst->aacDllDir[v], pInst->aacTargetName[v]) != 0) r = -1;
  }
  return r;
}

int DLLUPD_WriteDeviceRef(DLLUPD_INSTALL* pInst) {
  std::string sDir = _SourceDir();
  static const int aVariants[2] = {DLLUPD_V32, DLLUPD_V64};
  for (int v : aVariants) {
    if (!pInst->aReplace[v]) continue;
    std::string sRef = DLLUPD__Join(pInst->aacDllDir[v], "ZelvoDevices.ref");
    DLLUPD__ClearReadOnly(sRef.c_str());
    // The file holds the source folder's path alone, without a terminating NUL.
    if (DLLUPD__WriteOver(sDir.data(), sDir.size(), sRef.c_str()) != 0) return -1;
  }
  return 0;
}

/* The GDB server set: the name in the tool's folder, its backup, and the
 * file beside the updater (null: not part of this build, left alone). */
struct GDB_FILE {
  const char* sTarget;
  const char* sBackup;
  const char* sSource;
};
static const GDB_FILE _aGdb[] = {
  {"ZelvoGDBServer.exe",             "ZelvoGDBServer_Backup.exe",             "ZelvoGDBServer"},
  {"ZelvoGDBServerCL.exe",           "ZelvoGDBServerCL_Backup.exe",           "ZelvoGDBServerCL"},
  {"GDBServer/RTOSPlugin_Nimbo.dll",    "GDBServer/RTOSPlugin_Nimbo_Backup.dll",    "GDBServer/RTOSPlugin_Nimbo.dll"},
  {"GDBServer/RTOSPlugin_FreeRTOS.dll", "GDBServer/RTOSPlugin_FreeRTOS_Backup.dll", "GDBServer/RTOSPlugin_FreeRTOS.dll"},
};

int DLLUPD_ReplaceGdbServer(DLLUPD_INSTALL* pInst, DLLUPD_JOB* pJob) {
  std::string sSrc = _SourceDir();
  std::string sDir = pInst->aacDllDir[DLLUPD_V32];
  std::string aTarget[4], aBackup[4], aSource[4];
  for (int i = 0; i < 4; ++i) {
    aTarget[i] = DLLUPD__Join(sDir, _aGdb[i].sTarget);
    aBackup[i] = DLLUPD__Join(sDir, _aGdb[i].sBackup);
    aSource[i] = sSrc + _aGdb[i].sSource;
  }
  int r0 = DLLUPD_CheckSource(aSource[0].c_str(), pJob);
  int r1 = DLLUPD_CheckSource(aSource[1].c_str(), pJob);
  // Both server programs are checked before anything moves; when both are missing, acMissing holds
  // the second.
  if (r0 != 0 || r1 != 0) return -1;
  int aMode[4];
  // The modes must be read before the moves below take the targets away.
  for (int i = 0; i < 4; ++i) aMode[i] = DLLUPD__ClearReadOnly(aTarget[i].c_str());
  bool aMoved[4] = {false, false, false, false};
  // The first file decides for the set: if its backup exists or its move fails, none of the others
  // is moved.
  if (!SYS_FILE_Exists(aBackup[0].c_str())) aMoved[0] = DLLUPD__MoveNoReplace(aTarget[0].c_str(), aBackup[0].c_str()) == 0;
  if (aMoved[0]) {
    for (int i = 1; i < 4; ++i) aMoved[i] = DLLUPD__MoveNoReplace(aTarget[i].c_str(), aBackup[i].c_str()) == 0;
  }
  auto Copy = [&](int i) {
    if (DLLUPD__CopyOver(aSource[i].c_str(), aTarget[i].c_str(), aMode[i]) == 0) return 0;
    if (aMoved[i]) DLLUPD__MoveNoReplace(aBackup[i].c_str(), aTarget[i].c_str());  /* the tool keeps its old file */
    return -1;
  };
  if (Copy(0) != 0) {
    // Copy(0) has already put back its own file, so only the other three remain.
    for (int i = 1; i < 4; ++i) if (aMoved[i]) DLLUPD__MoveNoReplace(aBackup[i].c_str(), aTarget[i].c_str());
    return -1;
  }
  // From here a failed copy puts back its own moved file but leaves the result at 0.
  Copy(1);
  SYS_DIR_Create(DLLUPD__Join(sDir, "GDBServer/").c_str());
  Copy(2);
  Copy(3);
  return 0;
}

void DLLUPD_UpdateSelected(DLLUPD_JOB* pJob) {
  // Cleared on each run, so that a retry does not report the previous run's missing file.
  pJob->MissingFile = 0;
  pJob->acMissing[0] = 0;
  for (DLLUPD_INSTALL* p = pJob->pFirst; p != nullptr; p = p->pNext) {
    if (!p->Selected) continue;
    int r = DLLUPD_ReplaceDlls(p, pJob);
    if (pJob->MissingFile) return;
    if (DLLUPD_WriteDeviceRef(p) != 0) r = -1;
    if (p->Kind == DLLUPD_KIND_KDS || p->Kind == DLLUPD_KIND_TRUESTUDIO || p->Kind == DLLUPD_KIND_S32DS) {
      int g = DLLUPD_ReplaceGdbServer(p, pJob);
      if (pJob->MissingFile) return;
      if (g != 0) r = -1;
    }
    // Written on success too, which clears the mark left by an earlier attempt.
    p->Failed = r < 0;
  }
}

static bool _Append(char* sBuf, uint32_t BufSize, const char* sText) {
  size_t n = strlen(sBuf), m = strlen(sText);
  // Appends the whole text or nothing; the 1 is for the NUL that memcpy takes along.
  if (n + m + 1 > BufSize) return false;
  memcpy(sBuf + n, sText, m + 1);
  return true;
}

int DLLUPD_BuildUpdateReport(const DLLUPD_JOB* pJob, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) return 0;
  sBuf[0] = 0;
  if (pJob->MissingFile) {
    snprintf(sBuf, BufSize,
             "A mandatory file is missing:\n- %s\n\nPlease reinstall the Zelvo Software Pack and try again.",
             pJob->acMissing);
    return 1;
  }
  static const char sTail[] = "\nPlease close all processes using Zelvo.\nUpdates can be done at any point using the Zelvo Updater.";
  _Append(sBuf, BufSize, "Failed to update Zelvo dependencies of the following applications:\n");
  int NumFailed = 0;
  for (const DLLUPD_INSTALL* p = pJob->pFirst; p != nullptr; p = p->pNext) {
    if (!p->Selected || !p->Failed) continue;
    ++NumFailed;
    std::string sLine = std::string("- ") + p->acName + "\n";
    // sizeof(sTail) counts the tail and its NUL, so a line is added only if the closing advice
    // still fits after it.
    if (strlen(sBuf) + sLine.size() + sizeof(sTail) <= BufSize) _Append(sBuf, BufSize, sLine.c_str());  /* names that do not fit are left out */
  }
  if (NumFailed == 0) {
    // The heading was written before failures were known, so it is wiped again.
    sBuf[0] = 0;
    return 0;
  }
  _Append(sBuf, BufSize, sTail);
  return 1;
}
