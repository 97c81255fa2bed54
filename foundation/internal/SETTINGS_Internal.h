/*
 * Internal state of the settings store, shared by SETTINGS_Store.cpp (life
 * cycle and text buffer), SETTINGS_Find.cpp (sections and keys),
 * SETTINGS_Sections.cpp (whole sections and the file name),
 * SETTINGS_File.cpp (load and save) and SETTINGS_Values.cpp (getters and
 * setters). Not for callers outside the module.
 *
 * Invariants: pText holds TextLen characters followed by a NUL (pText is
 * null only while the text is empty and was never allocated); TextLen never
 * exceeds SETTINGS_MAX_TEXT. Everything but State changes only under pLock.
 * While LoadFailed is set no save writes the file. The file lock is taken
 * only with pLock held, so the lock of this process comes first, then the
 * one shared with other processes.
 */
#ifndef SETTINGS_INTERNAL_H
#define SETTINGS_INTERNAL_H

#include "SETTINGS.h"
#include "SYS.h"

#include <atomic>

struct SETTINGS_CONTEXT {
  SETTINGS_ERROR_FUNC* pfOnError;                         /* receives every message, may be null */
  SYS_MUTEX*           pLock;                             /* created at the first SETTINGS_Init */
  std::atomic<int>     State;                             /* 0 = not initialised */
  char                 acFileName[SETTINGS_MAX_FILE_NAME];  /* the file */
  char*                pText;                             /* the whole file, NUL-terminated (heap) */
  uint32_t             TextLen;                           /* characters in pText */
  uint32_t             TextCap;                           /* bytes allocated for pText */
  int                  LoadFailed;                        /* an existing file could not be loaded: no save */
  int                  RefusalReported;                   /* the refused save was reported since */
  int                  HaveFileId;                        /* FileId holds the file as last loaded or saved */
  SYS_FILE_ID          FileId;                            /* that version of the file */
  SYS_HANDLE           hFileLock;                         /* "<file>.lock" held, or SYS_INVALID_HANDLE */
  uint32_t             FileLockDepth;                     /* nested holders of it in this process */
  int                  Quiet;                             /* the store's own messages are not reported */
  uint32_t             BatchDepth;                        /* open SETTINGS_BeginChanges */
  int                  BatchDirty;                        /* a change of the batch awaits its save */
  uint32_t             FileLimit;                         /* SETTINGS_SetFileRules: largest file, 0 = none */
  int                  NoBracketKeys;                     /* a key followed by "[" does not match */
};

extern SETTINGS_CONTEXT SETTINGS_Context;

/* Text buffer (SETTINGS_Store.cpp). Offsets count from the start of the
 * text. Each returns 0, or -1 after a message when the text would grow
 * beyond SETTINGS_MAX_TEXT or memory runs out (the text is then unchanged). */
int  SETTINGS__Reserve(uint32_t NewLen);  /* room for NewLen characters, so later inserts cannot fail */
int  SETTINGS__Insert(uint32_t Off, const char* s, uint32_t NumChars);
int  SETTINGS__Append(const char* s);
void SETTINGS__Erase(uint32_t Off, uint32_t NumChars);
int  SETTINGS__Replace(const char* s, uint32_t NumChars);  /* the whole text */

/* Sections and keys (SETTINGS_Find.cpp); -1 when not found or not made. */
int64_t SETTINGS__FindSection(const char* sSection, int Make);  /* offset of its first key line */
int64_t SETTINGS__AddSection(const char* sSection);              /* offset behind the new header */
/* Offset of the "[" of the first header named sSection at or after the line
 * that starts at From (ASCII case ignored unless MatchCase), or -1. */
int64_t SETTINGS__FindHeader(const char* sSection, int MatchCase, uint32_t From);
uint32_t SETTINGS__NextLine(uint32_t Off);  /* start of the line behind the one holding Off */
/* Offset of the key's line; *pValueOff (may be null) gets the offset behind the key. */
int64_t SETTINGS__FindKey(const char* sSection, const char* sKey, uint32_t* pValueOff);
void    SETTINGS__DeleteKeyLine(uint32_t LineOff);

/* Loads the file into the text, also before the store is marked
 * initialised (SETTINGS_File.cpp); 0 or -1 after a message. A held file is
 * tried again for up to a second. A failed load of a file that exists sets
 * LoadFailed, a successful one clears it. Quiet: no message. */
int SETTINGS__Load(int Quiet);

/* The lock shared with other processes that use the same file, held from
 * reading the file to renaming its new version (SETTINGS_File.cpp). Nested
 * calls are counted; called with pLock held. With ForSave the file's
 * missing folders are made first. A lock that cannot be had is no error:
 * the load or save that follows reports the file's trouble. */
void SETTINGS__LockFile(int ForSave);
void SETTINGS__UnlockFile(void);
/* Before a change, with the file lock held: reloads the file when another
 * process (or program) replaced or changed it since it was last loaded or
 * saved, so that the change goes on top of the file as it is. 0, or -1 when
 * that load failed (after its message). */
int SETTINGS__Refresh(void);

/* The save after a change (SETTINGS_Sections.cpp): at once, or at the end
 * of the open batch (0 then). Called with the lock held. */
int SETTINGS__SaveChange(void);

/* Replaces the key's line by "<sKey><sMiddle><sValue><sEnd>\r\n" as the
 * first line of the section and saves, all under the file lock and on top of
 * the file as another process may have saved it (SETTINGS_Values.cpp).
 * Called without the lock. The save result (0 or -1); -1 without change for
 * a null or empty section or key and while not initialised. */
int SETTINGS__SetLine(const char* sSection, const char* sKey, const char* sMiddle, const char* sValue,
                      const char* sEnd);

/* Formats a message and hands it to the error handler unless Quiet is set
 * (SETTINGS_Store.cpp). */
void SETTINGS__Report(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));

#endif
