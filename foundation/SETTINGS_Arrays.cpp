/*
 * Settings store: integer arrays, one key line each:
 *
 *   SelectedFlashbanks[2] = 1, 0
 *
 * the key, "[", the number of values N, "]", "=" and the values separated
 * by ","; blanks may stand around every token. The reader takes N, then at
 * most the caller's maximum of values; N and each value are 0 to
 * 0x7FFFFFFF (larger ones are limited to it).
 */
#include "SETTINGS_Internal.h"
#include "PARSE.h"
#include "PRINTF.h"

#include <string.h>

#include <string>

#define ERROR_TEXT_SIZE 256

/* Blanks, then a number of 0 to 0x7FFFFFFF (a sign is malformed). */
static void _GetCount(char* acError, const char** ppCursor, int32_t* pValue) {
  if (acError[0] != 0) {
    return;
  }
  PARSE_SkipSpaces(ppCursor);
  if (**ppCursor == '-' || **ppCursor == '+') {
    PRINTF_Snprintf(acError, ERROR_TEXT_SIZE, "Expecting a number, got '%c'", **ppCursor);
    return;
  }
  PARSE_GetInt(acError, ERROR_TEXT_SIZE, ppCursor, pValue, 0, 0x7FFFFFFF);
}

int SETTINGS_GetIntArray(const char* sSection, const char* sKey, int32_t* paValues, uint32_t MaxValues) {
  char        acError[ERROR_TEXT_SIZE] = "";
  const char* pCursor;
  uint32_t    ValueOff;
  int32_t     NumValues = 0;
  int32_t     v;
  uint32_t    i;
  int         r = -1;

  if (SETTINGS_CheckInit() != 0 || (paValues == NULL && MaxValues > 0)) {
    return -1;
  }
  SETTINGS_Lock();
  if (SETTINGS__FindKey(sSection, sKey, &ValueOff) >= 0) {
    pCursor = SETTINGS_Context.pText + ValueOff;
    PARSE_SkipSpaces(&pCursor);
    PARSE_ExpectChar(acError, ERROR_TEXT_SIZE, &pCursor, '[');
    _GetCount(acError, &pCursor, &NumValues);
    if (acError[0] == 0) {
      PARSE_SkipSpaces(&pCursor);
    }
    PARSE_ExpectChar(acError, ERROR_TEXT_SIZE, &pCursor, ']');
    if (acError[0] == 0) {
      PARSE_SkipSpaces(&pCursor);
    }
    PARSE_ExpectChar(acError, ERROR_TEXT_SIZE, &pCursor, '=');
    for (i = 0; acError[0] == 0 && i < (uint32_t)NumValues && i < MaxValues; i++) {
      if (i > 0) {
        PARSE_SkipSpaces(&pCursor);
        PARSE_ExpectChar(acError, ERROR_TEXT_SIZE, &pCursor, ',');
      }
      v = 0;
      _GetCount(acError, &pCursor, &v);
      if (acError[0] == 0) {
        paValues[i] = v;  // what was read before an error stays
      }
    }
    if (acError[0] != 0) {
      SETTINGS__Report("Error while parsing subkey \"%s\" in settings file: %s", sKey, acError);
    } else {
      r = 0;
    }
  }
  SETTINGS_Unlock();
  return r;
}

int SETTINGS_SetIntArray(const char* sSection, const char* sKey, const int32_t* paValues, uint32_t NumValues) {
  std::string sValues;
  char        acNum[16];
  uint32_t    i;

  if (SETTINGS_CheckInit() != 0 || sKey == NULL || (paValues == NULL && NumValues > 0)) {
    return -1;
  }
  for (i = 0; i < NumValues; i++) {
    PRINTF_Snprintf(acNum, (int32_t)sizeof(acNum), i > 0 ? ", %d" : "%d", (int)paValues[i]);
    sValues += acNum;
  }
  PRINTF_Snprintf(acNum, (int32_t)sizeof(acNum), "[%u] = ", (unsigned)NumValues);
  // key, count, values and the line end; a longer line is refused whole
  // rather than cut inside a value.
  if (strlen(sKey) + strlen(acNum) + sValues.size() + 2 > SETTINGS_MAX_ARRAY_LINE) {
    SETTINGS__Report("Could not store subkey \"%s\" in settings file. The line would be longer than %u characters.",
                     sKey, (unsigned)SETTINGS_MAX_ARRAY_LINE);
    return -1;
  }
  return SETTINGS__SetLine(sSection, sKey, acNum, sValues.c_str(), "");
}
