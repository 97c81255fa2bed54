/*
 * GDBGUI_Setting: the typed key helpers of the GUI programs' settings
 * files, over the settings store. The only rule of their own: an output is
 * written only after a successful read.
 */
#include "GDBGUI_SETTING.h"

#include <string.h>

#include "SETTINGS.h"
#include "SYS_MEM.h"

int GDBGUI_GetIntSetting(const char* sSection, const char* sKey, int32_t* pValue) {
  int32_t v = 0;
  int     r = SETTINGS_GetInt(sSection, sKey, &v);

  if (r == 0 && pValue != NULL) {
    *pValue = v;
  }
  return r;
}

int GDBGUI_GetHexSetting(const char* sSection, const char* sKey, uint32_t* pValue) {
  uint32_t v = 0;
  int      r = SETTINGS_GetHex(sSection, sKey, &v, 0);

  if (r == 0 && pValue != NULL) {
    *pValue = v;
  }
  return r;
}

int GDBGUI_GetStringSetting(const char* sSection, const char* sKey, char* sBuffer, uint32_t BufferSize) {
  char* pTemp;
  int   r;

  if (sBuffer == NULL || BufferSize == 0) {
    return -1;
  }
  // The store empties its buffer first: read into a copy, keep the old text
  // unless the read succeeded.
  pTemp = (char*)SYS_MEM_Alloc(BufferSize, "GDBGUI string setting");
  if (pTemp == NULL) {
    return -1;
  }
  memset(pTemp, 0, BufferSize);
  r = SETTINGS_GetString(sSection, sKey, pTemp, BufferSize);
  if (r == 0) {
    memcpy(sBuffer, pTemp, BufferSize);
  }
  SYS_MEM_Free(pTemp);
  return r;
}

int GDBGUI_SetIntSetting(const char* sSection, const char* sKey, int32_t Value) {
  return SETTINGS_SetInt(sSection, sKey, Value);
}

int GDBGUI_SetStringSetting(const char* sSection, const char* sKey, const char* sText) {
  if (sText == NULL) {
    return -1;
  }
  return SETTINGS_SetString(sSection, sKey, sText);
}

int GDBGUI_DeleteSection(const char* sSection) {
  return SETTINGS_DeleteSection(sSection);
}
