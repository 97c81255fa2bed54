/*
 * Settings store: whole sections (finding one without adding it, deleting
 * one with all its keys), the store's file name, and batches of changes
 * saved once.
 *
 * A section runs from its header line to the next line that starts with
 * "[" or to the end of the text; deleting it removes exactly those lines,
 * so the text before and after it stays as it was.
 */
#include "SETTINGS_Internal.h"
#include "UTIL.h"

#include <string.h>

int SETTINGS_GetFileName(char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == NULL || BufferSize == 0) {
    return -1;
  }
  sBuffer[0] = 0;
  if (SETTINGS_CheckInit() != 0) {
    return -1;
  }
  SETTINGS_Lock();
  UTIL_CopyString(sBuffer, SETTINGS_Context.acFileName, BufferSize);
  SETTINGS_Unlock();
  return 0;
}

char* SETTINGS_FindSectionOnly(const char* sSection) {
  const SETTINGS_CONTEXT* p = &SETTINGS_Context;
  char*                   pPos = NULL;
  int64_t                 Header;
  uint32_t                Off;

  if (sSection == NULL || sSection[0] == 0 || SETTINGS_CheckInit() != 0) {
    return NULL;
  }
  SETTINGS_Lock();
  Header = SETTINGS__FindHeader(sSection, 1, 0);
  if (Header >= 0) {
    Off = (uint32_t)Header + 1 + (uint32_t)strlen(sSection) + 1;  // behind the "]"
    while (Off < p->TextLen && (p->pText[Off] == ' ' || p->pText[Off] == '\t' || p->pText[Off] == '\r' ||
                                p->pText[Off] == '\n')) {
      Off++;
    }
    pPos = p->pText + Off;
  }
  SETTINGS_Unlock();
  return pPos;
}

/* Removes every section of that name (the first one is what the getters
 * see; a later one of the same name would come to light otherwise). The
 * number removed. Called with the lock held. */
static int _EraseSections(const char* sSection) {
  const SETTINGS_CONTEXT* p = &SETTINGS_Context;
  int                     NumErased = 0;
  int64_t                 Header;
  uint32_t                End;

  while ((Header = SETTINGS__FindHeader(sSection, 0, 0)) >= 0) {
    End = SETTINGS__NextLine((uint32_t)Header);
    while (End < p->TextLen && p->pText[End] != '[') {
      End = SETTINGS__NextLine(End);
    }
    SETTINGS__Erase((uint32_t)Header, End - (uint32_t)Header);
    NumErased++;
  }
  return NumErased;
}

int SETTINGS_DeleteSection(const char* sSection) {
  int r = -1;

  if (sSection == NULL || sSection[0] == 0 || SETTINGS_CheckInit() != 0) {
    return -1;
  }
  SETTINGS_Lock();
  // As every change: on top of the file as another process may have saved it.
  SETTINGS__LockFile(1);
  SETTINGS__Refresh();
  if (_EraseSections(sSection) > 0) {
    r = SETTINGS__SaveChange();
  }
  SETTINGS__UnlockFile();
  SETTINGS_Unlock();
  return r;
}

int SETTINGS__SaveChange(void) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;

  if (p->BatchDepth > 0) {
    p->BatchDirty = 1;
    return 0;
  }
  return SETTINGS_Save();
}

int SETTINGS_BeginChanges(void) {
  if (SETTINGS_CheckInit() != 0) {
    return -1;
  }
  SETTINGS_Lock();  /* held until the batch ends */
  if (SETTINGS_Context.BatchDepth++ == 0) {
    SETTINGS_Context.BatchDirty = 0;
    // Other processes keep off the file for the whole batch, which goes on
    // top of the file as they left it.
    SETTINGS__LockFile(1);
    SETTINGS__Refresh();
  }
  return 0;
}

int SETTINGS_EndChanges(void) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;
  int               r = 0;

  if (SETTINGS_CheckInit() != 0 || p->BatchDepth == 0) {
    return -1;
  }
  if (--p->BatchDepth == 0) {
    if (p->BatchDirty) {
      r = SETTINGS_Save();
      p->BatchDirty = 0;
    }
    SETTINGS__UnlockFile();
  }
  SETTINGS_Unlock();
  return r;
}
