/*
 * Job 12, the check for a modified ELF file, and the timer that posts it.
 * Only one check runs at a time and none while sampling runs or a parse is
 * pending; the timer decides under the GUI mutex and posts after releasing
 * it. A deleted or moved ELF file is logged once per project and shows no
 * box (the check repeats every second).
 */
#include <string.h>

#include <atomic>

#include "PRINTF.h"
#include "SYS.h"
#include "UTIL.h"
#include "VIZ_APP.h"
#include "VIZ_ENGINE.h"
#include "VIZ_JOBS_Internal.h"
#include "VIZ_PROJECT.h"
#include "VIZ_SELECTION.h"

namespace {
std::atomic<int> _ParsePending{0};
std::atomic<int> _CheckRunning{0};
std::atomic<int> _NumChecks{0};
int              _Reported = 0;  /* the loss of the ELF file was logged (worker only) */
}  // namespace

void VIZ_SetElfParsePending(int Pending) { _ParsePending.store(Pending != 0); }
int  VIZ_IsElfParsePending(void) { return _ParsePending.load(); }
int  VIZ_IsElfCheckRunning(void) { return _CheckRunning.load(); }
int  VIZ_TEST_GetNumElfChecks(void) { return _NumChecks.load(); }
void VIZ_EndElfCheck(void) { _CheckRunning.store(0); }

int VIZ_OnElfCheckTimer(void) {
  if (GUI_IsLockedByCaller()) {
    /* a tick inside a box that a slot runs under the GUI mutex: posting
     * now would post with the mutex held; the next tick checks instead */
    return 0;
  }
  bool Post = false;
  GUI_Lock();
  if (!VIZ_IsRunActive() && !_ParsePending.load() && !_CheckRunning.load()) {
    _CheckRunning.store(1);
    Post = true;
  }
  GUI_Unlock();
  if (!Post) {
    return 0;
  }
  if (APP_PostCheckELFModified() != 0) {
    _CheckRunning.store(0);
    return 0;
  }
  return 1;
}

int VIZ_CheckElfFile(const char* sPath, const SYS_TIME* pNoted, int* pReported) {
  SYS_HANDLE hFile = sPath != nullptr ? SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ |
                                                                   SYS_FILE_FLAG_SHARE_WRITE)
                                      : SYS_INVALID_HANDLE;
  if (hFile == SYS_INVALID_HANDLE) {
    if (pReported != nullptr && *pReported == 0) {
      VIZ_Logf("The elf file at\n%s\nwas deleted or moved to a different location.\n", sPath != nullptr ? sPath : "");
      *pReported = 1;
    }
    return -1;
  }
  SYS_TIME LastWrite;
  memset(&LastWrite, 0, sizeof(LastWrite));
  int r = SYS_FILE_GetTime(hFile, nullptr, &LastWrite) == 0 && pNoted != nullptr &&
                  memcmp(&LastWrite, pNoted, sizeof(LastWrite)) != 0
              ? 1
              : 0;
  SYS_FILE_Close(hFile);
  return r;
}

void APP_CheckELFModified(WORKER_JOB* pJob) {
  (void)pJob;
  ++_NumChecks;
  /* The check needs an open project whose symbols come from its ELF file
   * and a symbol tree; without them there is nothing to compare. */
  VIZ_SETTINGS s;
  PROJ_GetSettings(&s);
  if (!VIZ_IsProjectOpen() || !VIZ_HasSymbolTree() || (s.IsQuorlSession && !s.IsQuorlPlus)) {
    return;
  }
  SYS_TIME Noted;
  VIZ_GetElfTime(&Noted);
  int r = VIZ_CheckElfFile(s.acElfFile, &Noted, &_Reported);
  if (r >= 0) {
    _Reported = 0;  // there again: a later loss is told again
  }
  if (r != 1) {
    return;
  }
  char ac[400];
  UTIL_Snprintf(ac, sizeof(ac),
                "The elf file at\n%s\nwas modified.\nShould Vistrel reparse the elf file and try to match the "
                "selected symbols?",
                s.acElfFile);
  if (APP_ShowMsgBox(ac, "Reparse & Match symbols", "Reparse & Clear symbols", 0, VIZ_BOX_ICON_QUESTION, -1) == 1) {
    VIZ_ClearSelection();
  }
  APP_PostParseELFFile(s.acElfFile, 1);
}

void APP_OnCheckELFDone(WORKER_JOB* pJob) {
  VIZ_EndElfCheck();
  VIZ_FreeJob(pJob);
}
