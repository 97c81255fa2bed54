/*
 * Settings store: reading and writing integer, hexadecimal and string
 * values of key lines. Every setter replaces the key's line by a new first
 * line of its section and saves the whole file.
 *
 * String values are written between double quotes without escapes, so a
 * text holding a double quote, CR or LF is refused: written literally it
 * would cut the value short or start new keys and sections.
 */
#include "SETTINGS_Internal.h"
#include "PARSE.h"
#include "PRINTF.h"

#include <string.h>

#define ERROR_TEXT_SIZE 256

/* Finds the key and steps over the blanks and "=" behind it. 1 = found (the
 * cursor stands behind the "="), 0 = missing, -1 = malformed (message in
 * acError). Called with the lock held. */
static int _FindValue(const char* sSection, const char* sKey, const char** ppCursor, char* acError) {
  uint32_t ValueOff;

  if (SETTINGS__FindKey(sSection, sKey, &ValueOff) < 0) {
    return 0;
  }
  *ppCursor = SETTINGS_Context.pText + ValueOff;
  PARSE_SkipSpaces(ppCursor);
  PARSE_ExpectChar(acError, ERROR_TEXT_SIZE, ppCursor, '=');
  return acError[0] != 0 ? -1 : 1;
}

static void _ReportSyntaxError(const char* sKey) {
  if (sKey != NULL && sKey[0] != 0) {
    SETTINGS__Report("Error while parsing subkey \"%s\" in settings file. Syntax error.", sKey);
  } else {
    SETTINGS__Report("Error while parsing settings file. Syntax error.");
  }
}

int SETTINGS_GetInt(const char* sSection, const char* sKey, int32_t* pValue) {
  char        acError[ERROR_TEXT_SIZE] = "";
  const char* pCursor;
  int         Found;
  int         r = -1;

  if (SETTINGS_CheckInit() != 0 || pValue == NULL) {
    return -1;
  }
  SETTINGS_Lock();
  Found = _FindValue(sSection, sKey, &pCursor, acError);
  if (Found == 1) {
    PARSE_GetInt(acError, sizeof(acError), &pCursor, pValue, 0, 0x7FFFFFFF);
  }
  if (Found != 0) {
    if (acError[0] != 0) {
      SETTINGS_ReportError(acError);
    } else {
      r = 0;
    }
  }
  SETTINGS_Unlock();
  return r;
}

int SETTINGS_GetHex(const char* sSection, const char* sKey, uint32_t* pValue, int Quiet) {
  char        acError[ERROR_TEXT_SIZE] = "";
  const char* pCursor;
  uint32_t    v = 0;
  int         Found;
  int         r = -1;

  if (SETTINGS_CheckInit() != 0 || pValue == NULL) {
    return -1;
  }
  SETTINGS_Lock();
  Found = _FindValue(sSection, sKey, &pCursor, acError);
  if (Found == 1) {
    PARSE_SkipSpaces(&pCursor);
    PARSE_ExpectString(acError, sizeof(acError), &pCursor, "0x");
    PARSE_GetHex(acError, sizeof(acError), &pCursor, &v, 0, 0xFFFFFFFFu);
  }
  if (Found != 0) {
    if (acError[0] != 0) {
      if (!Quiet) {
        SETTINGS_ReportError(acError);
      }
    } else {
      *pValue = v;
      r       = 0;
    }
  }
  SETTINGS_Unlock();
  return r;
}

int SETTINGS_GetString(const char* sSection, const char* sKey, char* sBuffer, uint32_t BufferSize) {
  char        acError[ERROR_TEXT_SIZE] = "";
  const char* pCursor;
  int         Found;
  int         Failed = 0;
  int         r = -1;

  if (sBuffer != NULL && BufferSize > 0) {
    sBuffer[0] = 0;
  }
  if (SETTINGS_CheckInit() != 0 || sBuffer == NULL) {
    return -1;
  }
  SETTINGS_Lock();
  Found = _FindValue(sSection, sKey, &pCursor, acError);
  if (Found == 1) {
    PARSE_GetQuotedString(&Failed, &pCursor, sBuffer, BufferSize);
  }
  if (Found != 0) {
    if (Found < 0 || Failed) {
      _ReportSyntaxError(sKey);
    } else {
      r = 0;
    }
  }
  SETTINGS_Unlock();
  return r;
}

int SETTINGS_GetRawString(const char* sSection, const char* sKey, char* sBuffer, uint32_t BufferSize) {
  char        acError[ERROR_TEXT_SIZE] = "";
  const char* pCursor;
  int         Found;
  uint32_t    n = 0;

  if (sBuffer != NULL && BufferSize > 0) {
    sBuffer[0] = 0;
  }
  if (SETTINGS_CheckInit() != 0 || sBuffer == NULL || BufferSize == 0) {
    return -1;
  }
  SETTINGS_Lock();
  Found = _FindValue(sSection, sKey, &pCursor, acError);
  if (Found == 1) {
    while (*pCursor == ' ' || *pCursor == '\t') {
      pCursor++;
    }
    while (n + 1 < BufferSize && pCursor[n] != 0 && pCursor[n] != '\r' && pCursor[n] != '\n') {
      sBuffer[n] = pCursor[n];
      n++;
    }
    sBuffer[n] = 0;
  } else if (Found < 0) {
    _ReportSyntaxError(sKey);
  }
  SETTINGS_Unlock();
  return Found == 1 ? 0 : -1;
}

int SETTINGS__SetLine(const char* sSection, const char* sKey, const char* sMiddle, const char* sValue,
                      const char* sEnd) {
  char*    pLine;
  uint32_t Len;
  int64_t  LineOff;
  int64_t  First;
  int      r = -1;

  if (SETTINGS_CheckInit() != 0) {
    return -1;
  }
  if (sSection == NULL || sSection[0] == 0 || sKey == NULL || sKey[0] == 0) {
    return -1;
  }
  Len   = (uint32_t)(strlen(sKey) + strlen(sMiddle) + strlen(sValue) + strlen(sEnd) + 2);
  pLine = (char*)SYS_MEM_Alloc(Len + 1, "SETTINGS line");
  if (pLine == NULL) {
    return -1;
  }
  pLine[0] = 0;
  strcat(pLine, sKey);  // the block is exactly as long as the pieces
  strcat(pLine, sMiddle);
  strcat(pLine, sValue);
  strcat(pLine, sEnd);
  strcat(pLine, "\r\n");
  SETTINGS_Lock();
  // Other processes keep off the file from here to the rename of its new
  // version; the change goes on top of what they saved.
  SETTINGS__LockFile(1);
  SETTINGS__Refresh();  // a failed load makes the save below refuse (and say so)
  // Room for the line and a new header first: once the old line is gone,
  // nothing may fail any more.
  if (SETTINGS__Reserve(SETTINGS_Context.TextLen + Len + (uint32_t)strlen(sSection) + 6) == 0) {
    // With a file-size rule the text before the change comes back whole
    // when the change would make the file too large.
    char* pBefore = NULL;
    uint32_t LenBefore = SETTINGS_Context.TextLen;
    if (SETTINGS_Context.FileLimit != 0) {
      pBefore = (char*)SYS_MEM_Alloc(LenBefore + 1, "SETTINGS text before a change");
    }
    if (SETTINGS_Context.FileLimit == 0 || pBefore != NULL) {
      if (pBefore != NULL) {
        memcpy(pBefore, SETTINGS_Context.pText != NULL ? SETTINGS_Context.pText : "", LenBefore);
      }
      LineOff = SETTINGS__FindKey(sSection, sKey, NULL);
      if (LineOff >= 0) {
        SETTINGS__DeleteKeyLine((uint32_t)LineOff);
      }
      First = SETTINGS__FindSection(sSection, 1);
      if (First >= 0 && SETTINGS__Insert((uint32_t)First, pLine, Len) == 0) {
        if (pBefore != NULL && SETTINGS_Context.TextLen > SETTINGS_Context.FileLimit) {
          SETTINGS__Replace(pBefore, LenBefore);  // fits: the buffer held it a moment ago
          SETTINGS__Report("Could not save file [%s]\nFile too large - maximum file size (%d bytes) exceeded!",
                           SETTINGS_Context.acFileName, (int)SETTINGS_Context.FileLimit);
        } else {
          r = SETTINGS__SaveChange();
        }
      }
      SYS_MEM_Free(pBefore);
    }
  }
  SETTINGS__UnlockFile();
  SETTINGS_Unlock();
  SYS_MEM_Free(pLine);
  return r;
}

int SETTINGS_SetInt(const char* sSection, const char* sKey, int32_t Value) {
  char acValue[16];

  PRINTF_Snprintf(acValue, (int32_t)sizeof(acValue), "%d", (int)Value);
  return SETTINGS__SetLine(sSection, sKey, " = ", acValue, "");
}

int SETTINGS_SetHex(const char* sSection, const char* sKey, uint32_t Value) {
  char acValue[16];

  PRINTF_Snprintf(acValue, (int32_t)sizeof(acValue), "0x%02X", (unsigned)Value);
  return SETTINGS__SetLine(sSection, sKey, " = ", acValue, "");
}

int SETTINGS_SetString(const char* sSection, const char* sKey, const char* sText) {
  if (SETTINGS_CheckInit() != 0 || sText == NULL) {
    return -1;
  }
  if (strpbrk(sText, "\"\r\n") != NULL) {
    SETTINGS__Report("Could not store subkey \"%s\" in settings file. A text must not hold a double quote or a line break.",
                     sKey != NULL ? sKey : "");
    return -1;
  }
  return SETTINGS__SetLine(sSection, sKey, "=\"", sText, "\"");
}
