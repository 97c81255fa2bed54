/*
 * Settings store: loading the file into the text and saving the text to the
 * file, with the store's messages for every failure.
 *
 * A save never writes the file in place: the text goes to a temporary file
 * beside it, which is renamed over the file only when it was written whole,
 * so a failed save keeps the old file. Before that the file itself is opened
 * exclusively once, so that a file another program holds is reported as a
 * sharing violation (after the retries) instead of being replaced under it.
 */
#include "SETTINGS_Internal.h"
#include "SAFESAVE.h"

#include <string.h>

#define SHARE_RETRIES  5   /* further tries of a held file */
#define SHARE_DELAY_MS 10  /* pause before each of them */

struct FILE_ERROR_TEXT {
  uint32_t    Error;  /* SYS_ERROR_* number */
  const char* sText;  /* second line of the message */
};

static const FILE_ERROR_TEXT _aErrorText[] = {
  {SYS_ERROR_FILE_NOT_FOUND, "File not found!"},
  {SYS_ERROR_PATH_NOT_FOUND, "Path not found!"},
  {SYS_ERROR_ACCESS_DENIED, "Access is denied!"},
  {SYS_ERROR_INVALID_DRIVE, "Invalid drive!"},
  {SYS_ERROR_INVALID_NAME, "Filename syntax is incorrect!"},
};

/* Reports "Could not <verb> file [<name>]\n<text for the error>". */
static void _ReportFileError(const char* sVerb, uint32_t Error) {
  const char* sText = "Invalid file handle!";
  const char* sName = SETTINGS_Context.acFileName;

  for (const FILE_ERROR_TEXT& e : _aErrorText) {
    if (e.Error == Error) {
      sText = e.sText;
    }
  }
  if (Error == SYS_ERROR_ACCESS_DENIED && strcmp(sVerb, "save") == 0) {
    uint32_t Attr = SYS_FILE_GetAttributes(sName);
    if (Attr != SYS_INVALID_FILE_ATTRIBUTES && (Attr & SYS_FILE_ATTR_READONLY) != 0) {
      sText = "File has read only attribute!";
    }
  }
  SETTINGS__Report("Could not %s file [%s]\n%s", sVerb, sName, sText);
}

/* Reads the whole file into a heap block of Size + 1 bytes; 0 or -1 after
 * a message. */
static int _ReadAll(SYS_HANDLE hFile, char** ppData, uint32_t* pSize) {
  const char* sName = SETTINGS_Context.acFileName;
  uint32_t    Size;
  uint32_t    Done = 0;
  char*       pData;
  int         n;

  Size = SYS_FILE_GetSize(hFile);
  if (Size == 0xFFFFFFFFu && SYS_GetLastError() != SYS_ERROR_FILE_TOO_LARGE) {
    SETTINGS__Report("Could not open file [%s]\nFailed to read data!", sName);
    return -1;
  }
  if (Size > SETTINGS_MAX_TEXT) {
    SETTINGS__Report("Could not open file [%s]\nFile is larger than %u bytes!", sName, (unsigned)SETTINGS_MAX_TEXT);
    return -1;
  }
  pData = (char*)SYS_MEM_Alloc(Size + 1, "SETTINGS file data");
  if (pData == NULL) {
    return -1;
  }
  while (Done < Size) {
    n = SYS_FILE_Read(hFile, pData + Done, Size - Done);
    if (n <= 0) {
      break;
    }
    Done += (uint32_t)n;
  }
  if (Done < Size) {
    SETTINGS__Report("Could not open file [%s]\nFailed to read data!", sName);
    SYS_MEM_Free(pData);
    return -1;
  }
  pData[Size] = 0;
  *ppData     = pData;
  *pSize      = Size;
  return 0;
}

int SETTINGS__Load(void) {
  SYS_HANDLE hFile;
  char*      pData = NULL;
  uint32_t   Size  = 0;
  int        r;

  SETTINGS_Lock();
  hFile = SYS_FILE_Open(SETTINGS_Context.acFileName,
                        SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
  if (hFile == SYS_INVALID_HANDLE) {
    _ReportFileError("open", SYS_GetLastError());
    SETTINGS_Unlock();
    return -1;
  }
  r = _ReadAll(hFile, &pData, &Size);
  SYS_FILE_Close(hFile);
  if (r == 0) {
    r = SETTINGS__Replace(pData, Size);
    SYS_MEM_Free(pData);
  }
  SETTINGS_Unlock();
  return r;
}

int SETTINGS_Load(void) {
  if (SETTINGS_CheckInit() != 0) {
    return -1;
  }
  return SETTINGS__Load();
}

/* Fails (after the retries) when another program holds the file; a
 * missing file is no obstacle. 0 or -1 after a message. */
static int _CheckNotHeld(void) {
  const char* sName = SETTINGS_Context.acFileName;
  SYS_HANDLE  hFile;
  uint32_t    Error;
  uint32_t    Try;

  if (!SYS_FILE_Exists(sName)) {
    return 0;
  }
  for (Try = 0;; Try++) {
    hFile = SYS_FILE_Open(sName, SYS_FILE_FLAG_WRITE);  // no sharing: fails while anyone holds it
    if (hFile != SYS_INVALID_HANDLE) {
      SYS_FILE_Close(hFile);
      return 0;
    }
    Error = SYS_GetLastError();
    if (Error != SYS_ERROR_SHARING_VIOLATION) {
      _ReportFileError("save", Error);
      return -1;
    }
    if (Try == SHARE_RETRIES) {
      SETTINGS__Report("Could not open file [%s]\nSharing violation!", sName);
      return -1;
    }
    SYS_Sleep(SHARE_DELAY_MS);
  }
}

/* Writes the text through a temporary file that replaces the file only
 * when it is complete; 0 or -1 after a message. */
static int _WriteSafely(const char* pText, uint32_t Len) {
  const char* sName = SETTINGS_Context.acFileName;
  char        acError[SETTINGS_MAX_FILE_NAME + 128];
  SAFESAVE*   pSave;

  if (sName[0] == 0) {
    _ReportFileError("save", SYS_ERROR_INVALID_NAME);
    return -1;
  }
  SYS_SetLastError(SYS_ERROR_GEN_FAILURE);  // so that a refusal without a system error is no stale one
  pSave = SAFESAVE_Begin(sName, acError, sizeof(acError));
  if (pSave == NULL) {
    _ReportFileError("save", SYS_GetLastError());
    return -1;
  }
  if (Len > 0 && SAFESAVE_Write(pSave, pText, Len) != 0) {
    SAFESAVE_Abort(pSave);
    SETTINGS__Report("Could not save file [%s]\nFailed to write data!", sName);
    return -1;
  }
  if (SAFESAVE_Commit(pSave) != 0) {
    SETTINGS__Report("Could not save file [%s]\nFailed to write data!", sName);
    return -1;
  }
  return 0;
}

int SETTINGS_Save(void) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;
  int               r;

  if (SETTINGS_CheckInit() != 0) {
    return -1;
  }
  SETTINGS_Lock();
  r = _CheckNotHeld();
  if (r == 0) {
    r = _WriteSafely(p->pText, p->TextLen);
  }
  SETTINGS_Unlock();
  return r;
}
