/*
 * LITE_Settings: the settings record, its file "ParviLite.ini" (section
 * "Device") and the two jobs that load and save it, and the message boxes
 * the jobs show through the registered owner.
 *
 * The store reports through a callback without context; the job that opens
 * it names the message's frame (loading or saving) in _sErrorFormat, and
 * the callback shows the box and waits for it, so the job waits too.
 */
#include "LITE.h"

#include <stdio.h>
#include <string.h>

#include <atomic>

#include "PRINTF.h"
#include "SETTINGS.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

LITE_SETTINGS                   _Settings;
std::atomic<LITE_MSGBOX_OWNER*> _pOwner{nullptr};
const char*                     _sErrorFormat = "%s";  /* worker thread, while the store is open */

void _OnStoreError(const char* sText) {
  char acText[128];  // the box shows at most 127 characters of the store's text

  PRINTF_Snprintf(acText, (int32_t)sizeof(acText), _sErrorFormat, sText);
  LITE_ShowMsgBox(_pOwner.load(), LITE_GetAppTitle(), acText, "O.K.");
}

/* Opens the store on the settings file; 0 when it may be read or written. */
int _OpenStore(const char* sErrorFormat) {
  char acPath[SETTINGS_MAX_FILE_NAME];

  _sErrorFormat = sErrorFormat;
  if (LITE_GetSettingsPath(acPath, sizeof(acPath)) != 0) {
    _OnStoreError("The application-data folder cannot be found or created.");
    return -1;
  }
  SETTINGS_Init(acPath, _OnStoreError);  // a failed load is reported and refuses saves
  return SETTINGS_CheckInit();
}

}  // namespace

LITE_SETTINGS* LITE_GetSettings(void) {
  return &_Settings;
}

int LITE_GetSettingsPath(char* sBuffer, uint32_t BufferSize) {
  char acDir[LITE_MAX_PATH];

  if (sBuffer == NULL || BufferSize == 0) {
    return -1;
  }
  sBuffer[0] = 0;
  if (SYS_GetAppDataDir(acDir, sizeof(acDir)) != 0) {
    return -1;
  }
  return SYS_MakeAbsPath(acDir, LITE_SETTINGS_FILE, sBuffer, BufferSize) == 0 ? 0 : -1;
}

const char* LITE_GetAppTitle(void) {
  return "Kovren " LITE_PRODUCT_NAME " " LITE_VERSION_TEXT;
}

void LITE_SetMsgBoxOwner(LITE_MSGBOX_OWNER* pOwner) {
  _pOwner.store(pOwner);
}

LITE_MSGBOX_OWNER* LITE_GetMsgBoxOwner(void) {
  return _pOwner.load();
}

int LITE_ShowMsgBox(LITE_MSGBOX_OWNER* pOwner, const char* sTitle, const char* sText, const char* sBtn0) {
  if (pOwner == NULL || pOwner->pfShowMsgBox == NULL) {
    fprintf(stderr, "%s: %s\n", sTitle != NULL ? sTitle : "", sText != NULL ? sText : "");
    return 0;
  }
  return pOwner->pfShowMsgBox(pOwner, sTitle, sText, sBtn0);
}

void LITE_LoadSettingsJob(LITE_JOB* pJob) {
  LITE_SETTINGS* p = pJob->pSettings;
  int32_t        v;
  int32_t        aEnabled[LITE_MAX_BANKS];
  int32_t        aLoader[LITE_MAX_BANKS];
  uint32_t       i;

  if (p == NULL || _OpenStore("Error while loading settings: %s") != 0) {
    pJob->Result = LITE_ERR_GENERAL;
    SETTINGS_Exit();
    return;
  }
  if (SETTINGS_GetString(LITE_SETTINGS_SECTION, "Name", p->acDevice, sizeof(p->acDevice)) != 0) {
    p->acDevice[0] = 0;  // missing or malformed: chosen later
  }
  if (SETTINGS_GetInt(LITE_SETTINGS_SECTION, "Interface", &v) == 0 && LITE_GetInterfaceName(v) != NULL) {
    p->InterfaceRow = v;
  }
  if (SETTINGS_GetInt(LITE_SETTINGS_SECTION, "Speed", &v) == 0 && v >= 0) {
    p->SpeedKHz = (uint32_t)v;
  }
  if (SETTINGS_GetInt(LITE_SETTINGS_SECTION, "NumBanks", &v) == 0 && v >= 0) {
    p->NumBanks = v > LITE_MAX_BANKS ? LITE_MAX_BANKS : (uint32_t)v;
  }
  for (i = 0; i < LITE_MAX_BANKS; i++) {
    aEnabled[i] = p->aBank[i].Enabled;
    aLoader[i] = (int32_t)p->aBank[i].LoaderIndex;
  }
  SETTINGS_GetIntArray(LITE_SETTINGS_SECTION, "SelectedFlashbanks", aEnabled, p->NumBanks);
  SETTINGS_GetIntArray(LITE_SETTINGS_SECTION, "SelectedFlashloader", aLoader, p->NumBanks);
  for (i = 0; i < p->NumBanks; i++) {
    p->aBank[i].Enabled = (uint8_t)(aEnabled[i] & 0xFF);
    p->aBank[i].LoaderIndex = (uint32_t)aLoader[i];
  }
  SETTINGS_Exit();
}

void LITE_SaveSettingsJob(LITE_JOB* pJob) {
  const LITE_SETTINGS* p = pJob->pSettings;
  int32_t              aEnabled[LITE_MAX_BANKS];
  int32_t              aLoader[LITE_MAX_BANKS];
  uint32_t             NumBanks;
  uint32_t             i;

  if (p == NULL || _OpenStore("Error while saving settings: %s") != 0) {
    pJob->Result = LITE_ERR_GENERAL;
    SETTINGS_Exit();
    return;
  }
  NumBanks = p->NumBanks > LITE_MAX_BANKS ? LITE_MAX_BANKS : p->NumBanks;
  for (i = 0; i < NumBanks; i++) {
    aEnabled[i] = p->aBank[i].Enabled;
    aLoader[i] = (int32_t)p->aBank[i].LoaderIndex;
  }
  // One save at the end; a refused value (a name holding a double quote or a
  // line break) is reported and the other keys are written all the same.
  SETTINGS_BeginChanges();
  SETTINGS_SetString(LITE_SETTINGS_SECTION, "Name", p->acDevice);
  SETTINGS_SetInt(LITE_SETTINGS_SECTION, "Interface", p->InterfaceRow);
  SETTINGS_SetInt(LITE_SETTINGS_SECTION, "Speed", (int32_t)p->SpeedKHz);
  SETTINGS_SetInt(LITE_SETTINGS_SECTION, "NumBanks", (int32_t)NumBanks);
  SETTINGS_SetIntArray(LITE_SETTINGS_SECTION, "SelectedFlashbanks", aEnabled, NumBanks);
  SETTINGS_SetIntArray(LITE_SETTINGS_SECTION, "SelectedFlashloader", aLoader, NumBanks);
  pJob->Result = SETTINGS_EndChanges() == 0 ? 0 : LITE_ERR_GENERAL;
  SETTINGS_Exit();
}
