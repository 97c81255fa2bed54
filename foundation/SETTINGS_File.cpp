/*
 * Settings store: loading the file into the text and saving the text to the
 * file, with the store's messages for every failure, and the lock that
 * processes sharing one settings file hold around each change.
 *
 * A save never writes the file in place: the text goes to a temporary file
 * beside it, which is renamed over the file only when it was written whole,
 * so a failed save keeps the old file. Before that the file itself is opened
 * exclusively once, so that a file another program holds is reported as a
 * sharing violation (after the retries) instead of being replaced under it.
 *
 * A file that exists but could not be loaded (held by another program past
 * the retries, unreadable, too large) is never overwritten: every save is
 * refused, reported once, until a load succeeds. Writing the near-empty text
 * of a failed load would destroy the user's settings.
 *
 * Every change holds an exclusive flock on "<file>.lock" from reading the
 * file to renaming its new version, and reloads the file first when another
 * process saved it since; so two processes changing different keys of one
 * file both keep theirs.
 */
#include "SETTINGS_Internal.h"
#include "SAFESAVE.h"
#include "SYS_Internal.h"

#include <string.h>

#define SHARE_RETRIES       5    /* further tries of a held file when saving */
#define LOAD_SHARE_WAIT_US  1000000  /* how long a load tries a held file: a failed load stops all saving */
#define SHARE_DELAY_MS      10   /* pause before each try of a held file */
#define LOCK_FILE_MODE      0666 /* less the umask */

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
  {SYS_ERROR_SHARING_VIOLATION, "Sharing violation!"},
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
  if (Error == SYS_ERROR_BAD_FILE_TYPE) {
    SETTINGS__Report("Could not %s file [%s]\n%s is not a regular file", sVerb, sName, sName);
    return;
  }
  SETTINGS__Report("Could not %s file [%s]\n%s", sVerb, sName, sText);
}

void SETTINGS__LockFile(int ForSave) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;
  char              acLock[SETTINGS_MAX_FILE_NAME + 8];

  if (p->FileLockDepth++ > 0 || p->acFileName[0] == 0) {
    return;
  }
  strcpy(acLock, p->acFileName);
  strcat(acLock, ".lock");
  if (ForSave) {
    char acDrive[3], acDir[SETTINGS_MAX_FILE_NAME];
    SYS_SplitPath(acLock, acDrive, sizeof(acDrive), acDir, sizeof(acDir), NULL, 0, NULL, 0);
    if (acDir[0] != 0 && !SYS_IsDir(acDir)) {
      SYS_DIR_Create(acDir);  // the save makes them anyway; the lock must exist before it
    }
  }
  p->hFileLock = SYS_FILE_OpenLock(acLock, 0, LOCK_FILE_MODE);
}

void SETTINGS__UnlockFile(void) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;

  if (p->FileLockDepth == 0 || --p->FileLockDepth > 0) {
    return;
  }
  if (p->hFileLock != SYS_INVALID_HANDLE && p->hFileLock != NULL) {
    SYS_FILE_Close(p->hFileLock);
  }
  p->hFileLock = SYS_INVALID_HANDLE;
}

/* Notes the file's version just loaded or saved (none when it is gone). */
static void _NoteFileId(SYS_HANDLE hFile) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;

  if (hFile != SYS_INVALID_HANDLE) {
    p->HaveFileId = SYS_FILE_GetIdOfHandle(hFile, &p->FileId) == 0;
  } else {
    p->HaveFileId = SYS_FILE_GetId(p->acFileName, &p->FileId) == 0;
  }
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
  if (SETTINGS_Context.FileLimit != 0 && Size > SETTINGS_Context.FileLimit) {
    SETTINGS__Report("Could not open file [%s]\nFile too large - maximum file size (%d bytes) exceeded!", sName,
                     (int)SETTINGS_Context.FileLimit);
    return -1;
  }
  if (Size > SETTINGS_MAX_TEXT) {
    SETTINGS__Report("Could not open file [%s]\nFile is larger than %u bytes!", sName, (unsigned)SETTINGS_MAX_TEXT);
    return -1;
  }
  pData = (char*)SYS_MEM_Alloc(Size + 1, "SETTINGS file data");
  if (pData == NULL) {
    SETTINGS__Report("Could not open file [%s]\nNot enough memory!", sName);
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

/* Opens the file for reading, trying a held one again for a while. */
static SYS_HANDLE _OpenForLoad(void) {
  int64_t    Start = SYS_GetTicks();
  SYS_HANDLE hFile;

  for (;;) {
    hFile = SYS_FILE_Open(SETTINGS_Context.acFileName,
                          SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
    if (hFile != SYS_INVALID_HANDLE || SYS_GetLastError() != SYS_ERROR_SHARING_VIOLATION ||
        SYS_GetElapsedUs(Start) >= LOAD_SHARE_WAIT_US) {
      return hFile;
    }
    SYS_Sleep(SHARE_DELAY_MS);
  }
}

int SETTINGS__Load(int Quiet) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;
  SYS_HANDLE        hFile;
  char*             pData = NULL;
  uint32_t          Size  = 0;
  int               r;

  SETTINGS_Lock();
  p->Quiet = Quiet;
  SETTINGS__LockFile(0);
  hFile = _OpenForLoad();
  if (hFile == SYS_INVALID_HANDLE) {
    _ReportFileError("open", SYS_GetLastError());
    r = -1;
  } else {
    r = _ReadAll(hFile, &pData, &Size);
    if (r == 0) {
      r = SETTINGS__Replace(pData, Size);
      SYS_MEM_Free(pData);
    }
    if (r == 0) {
      _NoteFileId(hFile);
    }
    SYS_FILE_Close(hFile);
  }
  if (r == 0) {
    p->LoadFailed      = 0;
    p->RefusalReported = 0;
  } else {
    // Only a file that is there has anything to lose.
    p->LoadFailed = SYS_FILE_Exists(p->acFileName);
    if (!p->LoadFailed) {
      p->HaveFileId = 0;
    }
  }
  p->Quiet = 0;
  SETTINGS__UnlockFile();
  SETTINGS_Unlock();
  return r;
}

int SETTINGS_Load(void) {
  if (SETTINGS_CheckInit() != 0) {
    return -1;
  }
  return SETTINGS__Load(0);
}

int SETTINGS__Refresh(void) {
  SETTINGS_CONTEXT* p = &SETTINGS_Context;
  SYS_FILE_ID       Now;

  if (p->acFileName[0] == 0) {
    return 0;
  }
  if (SYS_FILE_GetId(p->acFileName, &Now) != 0) {
    // No file (any more): the text in memory is all there is.
    p->HaveFileId = 0;
    p->LoadFailed = 0;
    return 0;
  }
  if (p->HaveFileId && !p->LoadFailed && SYS_FILE_IsSameId(&p->FileId, &Now)) {
    return 0;
  }
  // Tried again after a failed load, quietly: that failure was told already.
  return SETTINGS__Load(p->LoadFailed);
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
      _ReportFileError("open", Error);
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
  SETTINGS__LockFile(1);
  if (p->LoadFailed) {
    if (!p->RefusalReported) {
      p->RefusalReported = 1;
      SETTINGS__Report("Could not save file [%s]\nThe file could not be loaded, so it is kept unchanged!",
                       p->acFileName);
    }
    r = -1;
  } else {
    r = _CheckNotHeld();
    if (r == 0) {
      r = _WriteSafely(p->pText, p->TextLen);
    }
    if (r == 0) {
      _NoteFileId(SYS_INVALID_HANDLE);
    }
  }
  SETTINGS__UnlockFile();
  SETTINGS_Unlock();
  return r;
}
