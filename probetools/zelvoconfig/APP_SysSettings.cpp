/* APP_SysSettings: jobs 5 to 7, the two systemwide settings of the probe
 * software in the current user's "Software\Kovren\Zelvo" (REG_DWORD values;
 * a value of another type or size counts as missing) and the reset of the
 * library's "do not show again" choices. */
#include <string.h>

#include "APP_CFG.h"
#include "PROBEDLL.h"

namespace {

/* A REG_DWORD value: 0 and *pValue, else -1 (missing, or of another type
 * or size). */
int _ReadDword(SYS_HKEY hKey, const char* sName, uint32_t* pValue) {
  uint32_t Type = SYS_REG_NONE;
  uint8_t ab[8];
  uint32_t Size = sizeof(ab);
  if (SYS_REG_QueryValue(hKey, sName, &Type, ab, &Size) != 0 || Type != SYS_REG_DWORD || Size != 4) {
    return -1;
  }
  memcpy(pValue, ab, 4);
  return 0;
}

}  // namespace

SYS_HKEY APP_OpenRegKey(void) { return SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, APP_REG_KEY); }

void APP_JobGetSysSettings(CFG_JOB* pJob) {
  APP_SYS_SETTINGS* p = (APP_SYS_SETTINGS*)pJob->pData;
  APP_SetJobResult(pJob, APP_ERR_GENERAL);
  if (p == NULL) {
    return;
  }
  memset(p, 0, sizeof(*p));
  SYS_HKEY hKey = APP_OpenRegKey();
  if (hKey == NULL) {
    return;
  }
  uint32_t v = 0;
  if (_ReadDword(hKey, APP_REG_NOTIF_SEC, &v) == 0) {
    p->NotifyOnSecurityUpdate = (uint8_t)(v & 0xFF);
  }
  if (_ReadDword(hKey, APP_REG_NOTIF_MODE, &v) == 0) {
    p->UpdateNotificationMode = v;
  }
  APP_SetJobResult(pJob, 0);
  SYS_REG_CloseKey(hKey);
}

void APP_JobSetSysSettings(CFG_JOB* pJob) {
  APP_SYS_SETTINGS s = APP_GetJobSysSettings(pJob);
  APP_SetJobResult(pJob, APP_ERR_GENERAL);
  SYS_HKEY hKey = APP_OpenRegKey();
  if (hKey == NULL) {
    return;
  }
  uint32_t Flag = s.NotifyOnSecurityUpdate;
  if (SYS_REG_SetValue(hKey, APP_REG_NOTIF_SEC, SYS_REG_DWORD, &Flag, 4) == 0 &&
      SYS_REG_SetValue(hKey, APP_REG_NOTIF_MODE, SYS_REG_DWORD, &s.UpdateNotificationMode, 4) == 0) {
    APP_SetJobResult(pJob, 0);
  }
  SYS_REG_CloseKey(hKey);
}

void APP_JobResetDoNotShowAgain(CFG_JOB* pJob) {
  VEZOREVI_ExecCommand("ResetDontShowAgain", NULL, 0);
  APP_SetJobResult(pJob, 0);
}
