/*
 * Settings store: life cycle (init, exit, lock), the error handler and the
 * growable text buffer that holds the whole settings file.
 *
 * The text has no fixed size: it grows as the file or the changes need, up
 * to SETTINGS_MAX_TEXT, and a change that does not fit is refused whole, so
 * no change is ever cut off and the rest of the text stays intact.
 */
#include "SETTINGS_Internal.h"
#include "PRINTF.h"

#include <stdarg.h>
#include <string.h>

SETTINGS_CONTEXT SETTINGS_Context;

void SETTINGS__Report(const char* sFormat, ...) {
  char    acText[SETTINGS_MAX_FILE_NAME + 256];
  va_list Args;

  if (SETTINGS_Context.pfOnError == NULL || SETTINGS_Context.Quiet) {
    return;
  }
  va_start(Args, sFormat);
  PRINTF_Vsnprintf(acText, (int32_t)sizeof(acText), sFormat, Args);
  va_end(Args);
  SETTINGS_Context.pfOnError(acText);
}

void SETTINGS_ReportError(const char* sText) {
  if (sText != NULL && SETTINGS_Context.pfOnError != NULL) {
    SETTINGS_Context.pfOnError(sText);
  }
}

int SETTINGS_CheckInit(void) {
  return SETTINGS_Context.State.load() != 0 ? 0 : -1;
}

void SETTINGS_Lock(void) {
  SYS_MUTEX_Lock(SETTINGS_Context.pLock, SYS_INFINITE);
}

void SETTINGS_Unlock(void) {
  SYS_MUTEX_Unlock(SETTINGS_Context.pLock);
}

int SETTINGS_SetFileRules(uint32_t MaxFileSize, int NoBracketKeys) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;

  if (p->pLock != NULL) {
    SETTINGS_Lock();
  }
  p->FileLimit     = MaxFileSize;
  p->NoBracketKeys = NoBracketKeys != 0;
  if (p->pLock != NULL) {
    SETTINGS_Unlock();
  }
  return 0;
}

int SETTINGS_Init(const char* sFileName, SETTINGS_ERROR_FUNC* pfOnError) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;
  int               r = 0;

  if (sFileName == NULL) {
    sFileName = "";
  }
  if (p->pLock == NULL) {
    p->pLock = SYS_MUTEX_Create(NULL);
    if (p->pLock == NULL) {
      return -1;
    }
  }
  SETTINGS_Lock();
  p->pfOnError = pfOnError;
  if (strlen(sFileName) >= sizeof(p->acFileName)) {
    // A shortened name would be another file: refuse it.
    SETTINGS__Report("Could not open file [%.*s...]\nFilename is too long!", 200, sFileName);
    SETTINGS_Unlock();
    return -1;
  }
  strcpy(p->acFileName, sFileName);
  p->LoadFailed      = 0;
  p->RefusalReported = 0;
  p->HaveFileId      = 0;
  if (p->acFileName[0] != 0 && SYS_FILE_Exists(p->acFileName)) {
    r = SETTINGS__Load(0);
  }
  p->State.store(1);
  SETTINGS_Unlock();
  return r;
}

void SETTINGS_Exit(void) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;
  SYS_MUTEX*        pLock = p->pLock;

  if (pLock == NULL) {
    return;
  }
  SYS_MUTEX_Lock(pLock, SYS_INFINITE);
  if (p->BatchDepth > 0) {  // an open batch ends without its save
    SETTINGS__UnlockFile();
  }
  p->BatchDepth = 0;
  p->BatchDirty = 0;
  p->State.store(0);
  SYS_MEM_Free(p->pText);
  p->pText     = NULL;
  p->TextLen   = 0;
  p->TextCap   = 0;
  p->pfOnError = NULL;
  memset(p->acFileName, 0, sizeof(p->acFileName));
  p->LoadFailed      = 0;
  p->RefusalReported = 0;
  p->HaveFileId      = 0;
  p->FileLimit       = 0;
  p->NoBracketKeys   = 0;
  p->pLock = NULL;
  SYS_MUTEX_Unlock(pLock);
  SYS_MUTEX_Delete(&pLock);
}

/* Makes room for NewLen characters and the NUL. */
int SETTINGS__Reserve(uint32_t NewLen) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;
  uint32_t          Cap;
  char*             pNew;

  if (NewLen > SETTINGS_MAX_TEXT) {
    SETTINGS__Report("Could not save file [%s]\nSettings would exceed %u bytes!", p->acFileName,
                     (unsigned)SETTINGS_MAX_TEXT);
    return -1;
  }
  if (p->pText != NULL && NewLen < p->TextCap) {
    return 0;
  }
  Cap = p->TextCap < 1024 ? 1024 : p->TextCap;
  while (Cap <= NewLen) {
    Cap *= 2;
  }
  pNew = (char*)SYS_MEM_Realloc(p->pText, Cap);
  if (pNew == NULL) {
    SETTINGS__Report("Could not save file [%s]\nNot enough memory!", p->acFileName);
    return -1;
  }
  if (p->pText == NULL) {
    pNew[0] = 0;
  }
  p->pText   = pNew;
  p->TextCap = Cap;
  return 0;
}

int SETTINGS__Insert(uint32_t Off, const char* s, uint32_t NumChars) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;

  if (Off > p->TextLen || NumChars > SETTINGS_MAX_TEXT) {
    return -1;
  }
  if (SETTINGS__Reserve(p->TextLen + NumChars) != 0) {
    return -1;
  }
  memmove(p->pText + Off + NumChars, p->pText + Off, p->TextLen - Off + 1);  // with the NUL
  memcpy(p->pText + Off, s, NumChars);
  p->TextLen += NumChars;
  return 0;
}

int SETTINGS__Append(const char* s) {
  return SETTINGS__Insert(SETTINGS_Context.TextLen, s, (uint32_t)strlen(s));
}

void SETTINGS__Erase(uint32_t Off, uint32_t NumChars) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;

  if (Off >= p->TextLen || NumChars == 0) {
    return;
  }
  if (NumChars > p->TextLen - Off) {
    NumChars = p->TextLen - Off;
  }
  memmove(p->pText + Off, p->pText + Off + NumChars, p->TextLen - Off - NumChars + 1);
  p->TextLen -= NumChars;
}

int SETTINGS__Replace(const char* s, uint32_t NumChars) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;

  if (SETTINGS__Reserve(NumChars) != 0) {
    return -1;
  }
  memcpy(p->pText, s, NumChars);
  p->pText[NumChars] = 0;
  p->TextLen         = NumChars;
  return 0;
}
