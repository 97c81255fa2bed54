/*
 * The data-window list: every data window with its image, path and file
 * time, the lock that guards it, the per-window calls into the hex editor,
 * and the check for files changed outside the program. The list grows
 * 4, 8, 16, 32 and holds at most 32 windows; entries stay in creation
 * order.
 */
#include "APP_DATA.h"

#include <cstring>

#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "APP_PROGRAM.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

/* The hex editor's any-thread calls, through the installed GUI services
 * (nothing without them). */
void _HexNotify(CHexEditor* p) {
  if (GUI_SERVICES* s = GUI_GetServices()) {
    s->HexEditNotifyDataChanged(p);
  }
}
// Gives -1 without GUI services. Callers compare with 1, so an unknown state counts as unmodified.
int _HexIsModified(CHexEditor* p) {
  GUI_SERVICES* s = GUI_GetServices();
  return s != nullptr ? s->HexEditIsModified(p) : -1;
}
void _HexSetEndian(CHexEditor* p, int BigEndian) {
  if (GUI_SERVICES* s = GUI_GetServices()) {
    s->HexEditSetEndianMode(p, BigEndian);
  }
}
void _HexSetFilePath(CHexEditor* p, const char* sPath) {
  if (GUI_SERVICES* s = GUI_GetServices()) {
    s->HexEditSetFilePath(p, sPath);
  }
}
void _HexSetReadOnly(CHexEditor* p, int Mode) {
  if (GUI_SERVICES* s = GUI_GetServices()) {
    s->HexEditSetReadOnly(p, Mode);
  }
}

// Entries are stored by value in one array, so growing the list or removing a window moves them. A
// pointer to an entry holds only while the lock is held and the list keeps its shape. Count does
// not exceed Capacity.
struct LIST {
  APP_DATA_WINDOW* paEntries = nullptr;
  int              Count = 0;
  int              Capacity = 0;
  // Guards the list and also the images its entries point to.
  SYS_MUTEX*       pMutex = nullptr;
};
LIST _L;

// Creates what is still missing and can be repeated: if the array could not be allocated, the
// mutex stays and the next call tries the array again. The mutex cannot guard its own creation, so
// the first call, normally APP_InitDataWindows, belongs before other threads use the list.
bool _EnsureList(void) {
  if (_L.pMutex == nullptr) {
    _L.pMutex = APP_CreateSemaphore();
    if (_L.pMutex == nullptr) {
      return false;
    }
  }
  if (_L.paEntries == nullptr) {
    _L.paEntries = (APP_DATA_WINDOW*)SYS_MEM_Alloc(APP_DATA_WINDOWS_INITIAL * sizeof(APP_DATA_WINDOW),
                                                   "APP: Data window info list");
    if (_L.paEntries == nullptr) {
      return false;
    }
    _L.Capacity = APP_DATA_WINDOWS_INITIAL;
    _L.Count = 0;
  }
  return true;
}

/* Room for one more entry (the caller holds the lock): 0, 1 when the list
 * is at its maximum, -1 when it could not grow. */
int _MakeRoom(void) {
  if (_L.Count < _L.Capacity) {
    return 0;
  }
  if (_L.Capacity >= APP_DATA_WINDOWS_MAX) {
    return 1;
  }
  // Doubles the capacity, cut off at the maximum.
  int NewCap = _L.Capacity * 2 > APP_DATA_WINDOWS_MAX ? APP_DATA_WINDOWS_MAX : _L.Capacity * 2;
  auto p = (APP_DATA_WINDOW*)SYS_MEM_Alloc((uint32_t)NewCap * sizeof(APP_DATA_WINDOW),
                                           "APP: Data window info list (Expanded)");
  // The old array is still in place here, so a failed growth loses no window.
  if (p == nullptr) {
    return -1;
  }
  // The entries move to a new address; pointers obtained earlier from APP_FindDataWindow are void
  // after this.
  std::memcpy(p, _L.paEntries, (size_t)_L.Count * sizeof(APP_DATA_WINDOW));
  SYS_MEM_Free(_L.paEntries);
  _L.paEntries = p;
  _L.Capacity = NewCap;
  return 0;
}

/* The file's last-write time: true when the file opened. */
bool _GetFileTime(const char* sPath, SYS_TIME* pTime) {
  // Sharing for read and write lets the time be read while another program has the file open for
  // writing.
  SYS_HANDLE h = SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
  if (h == SYS_INVALID_HANDLE) {
    return false;
  }
  bool Ok = SYS_FILE_GetTime(h, nullptr, pTime) == 0;
  SYS_FILE_Close(h);
  return Ok;
}

// Without an open project, or when its view cannot be read, both settings stay 0: writable and
// default byte order.
void _ReadViewSettings(int* pReadOnly, int* pByteOrder) {
  *pReadOnly = 0;
  *pByteOrder = 0;
  APP_PROJECT_VIEW View;
  if (APP_PROG_IsProjectOpen() && APP_PROG_GetProjectView(&View) == 0) {
    *pReadOnly = View.ReadOnly != 0 ? 1 : 0;
    *pByteOrder = View.BigEndian;
  }
}

/* Asks whether unsaved edits of the window may go; true when they may (or
 * there are none). The default keeps them. */
bool _MayDiscardEdits(const APP_DATA_WINDOW* pEntry) {
  // Anything but 1 means there is nothing to lose, including -1 when no GUI services are
  // installed.
  if (_HexIsModified(pEntry->pWindow) != 1) {
    return true;
  }
  char acText[APP_DATA_PATH_SIZE + 160];
  PRINTF_Snprintf(acText, sizeof(acText),
                  "The data window of %s holds unsaved changes.\nShould the changes be discarded?", pEntry->acPath);
  int r = APP_ShowMsgBox(acText, "Keep changes", "Discard changes", 0, APP_BOX_QUESTION, -1);
  // Button 1 is "Discard changes". Other results keep the edits, so a dismissed box loses nothing.
  if (r == 1) {
    return true;
  }
  PRINTF_Snprintf(acText, sizeof(acText), "The data window of %s holds unsaved changes and was kept open.",
                  pEntry->acPath);
  APP_WarnOut(acText);
  return false;
}

}  // namespace

/*********************************************************************
 * List and lock
 */
int APP_InitDataWindows(void) { return _EnsureList() ? 0 : -1; }

// Needs the other threads to be done with the list, because the mutex itself is deleted at the
// end.
void APP_ExitDataWindows(void) {
  if (_L.pMutex != nullptr) {
    SYS_MUTEX_Lock(_L.pMutex, SYS_INFINITE);
  }
  /* the GUI deletes each window before its image: a window still shown
   * (the program's end) never paints a freed image */
  for (int i = 0; i < _L.Count; ++i) {
    GUI_DeleteDataWindow(APP_GetMainWindow(), _L.paEntries[i].pWindow, _L.paEntries[i].pImg);
  }
  SYS_MEM_Free(_L.paEntries);
  _L.paEntries = nullptr;
  _L.Count = 0;
  _L.Capacity = 0;
  if (_L.pMutex != nullptr) {
    // Released before it is deleted; a mutex must not be destroyed while it is held.
    SYS_MUTEX_Unlock(_L.pMutex);
    SYS_MUTEX_Delete(&_L.pMutex);
  }
}

// Waits without a time limit and creates the list on first use. Calls are nested within one
// thread, for example when APP_RefreshDataWindow runs inside a locked section, and each needs its
// own APP_UnlockDataWindows.
void APP_LockDataWindows(void) {
  if (_EnsureList()) {
    SYS_MUTEX_Lock(_L.pMutex, SYS_INFINITE);
  }
}

void APP_UnlockDataWindows(void) {
  if (_L.pMutex != nullptr) {
    SYS_MUTEX_Unlock(_L.pMutex);
  }
}

int APP_GetNumDataWindows(void) {
  APP_LockDataWindows();
  int n = _L.Count;
  APP_UnlockDataWindows();
  return n;
}

int APP_GetDataWindowCapacity(void) {
  APP_LockDataWindows();
  int n = _L.Capacity;
  APP_UnlockDataWindows();
  return n;
}

// The caller must hold the lock and may use the result only until it is released. A null window
// gives null, so the active window can be passed on without a test.
APP_DATA_WINDOW* APP_FindDataWindow(CHexEditor* pWindow) {
  if (pWindow == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < _L.Count; ++i) {
    if (_L.paEntries[i].pWindow == pWindow) {
      return &_L.paEntries[i];
    }
  }
  return nullptr;
}

/*********************************************************************
 * Creation and removal
 */
CHexEditor* APP_CreateDataWindow(const char* sPath, MEMAREA* pImg, const char* sTitle) {
  int ReadOnly, ByteOrder;
  _ReadViewSettings(&ReadOnly, &ByteOrder);
  // With a null result the image still belongs to the caller, who has to delete it; the list takes
  // it over only on success.
  if (pImg == nullptr || !_EnsureList()) {
    return nullptr;
  }
  char acWarn[128];
  PRINTF_Snprintf(acWarn, sizeof(acWarn), "Failed to create data window.\nMaximum number of data windows (%d) reached.",
                  APP_DATA_WINDOWS_MAX);
  /* The room is checked (and made) under the lock, the window is made
   * with the lock released: the GUI thread may call the setters meanwhile. */
  APP_LockDataWindows();
  int r = _MakeRoom();
  APP_UnlockDataWindows();
  if (r != 0) {
    if (r > 0) {
      APP_ShowWarningBox(acWarn);
    }
    return nullptr;
  }
  CHexEditor* pWindow = GUI_CreateDataWindow(APP_GetMainWindow(), pImg, sTitle, ReadOnly, ByteOrder);
  if (pWindow == nullptr) {
    return nullptr;
  }
  APP_LockDataWindows();
  // With 31 windows, two threads can both pass the first check. The one that gets here second
  // finds 32 entries, and its new window is closed again.
  r = _MakeRoom();  /* another creation may have taken the place */
  if (r != 0) {
    APP_UnlockDataWindows();
    GUI_CloseDataWindow(APP_GetMainWindow(), pWindow);
    if (r > 0) {
      APP_ShowWarningBox(acWarn);
    }
    return nullptr;
  }
  APP_DATA_WINDOW* pEntry = &_L.paEntries[_L.Count];
  // A slot can hold leftovers of a removed window; clearing it also resets ReloadDeclined and the
  // file time.
  std::memset(pEntry, 0, sizeof(*pEntry));
  pEntry->pImg = pImg;
  pEntry->pWindow = pWindow;
  if (sPath != nullptr && sPath[0] != 0) {
    UTIL_CopyString(pEntry->acPath, sPath, sizeof(pEntry->acPath));
    // The reference time that APP_CheckDataWindowFile later compares with.
    _GetFileTime(pEntry->acPath, &pEntry->FileTime);
  }
  // Raised last, after the entry is complete.
  _L.Count++;
  APP_UnlockDataWindows();
  APP_PROG_UpdateMenuState();
  return pWindow;
}

// Returns -1 for a window that is not listed, so a second removal of the same window does no harm.
int APP_RemoveDataWindow(CHexEditor* pWindow) {
  APP_LockDataWindows();
  APP_DATA_WINDOW* pEntry = APP_FindDataWindow(pWindow);
  if (pEntry == nullptr) {
    APP_UnlockDataWindows();
    return -1;
  }
  // Saved first, because after the move below pEntry refers to the next window.
  MEMAREA* pImg = pEntry->pImg;
  int i = (int)(pEntry - _L.paEntries);
  // Closes the gap and keeps the order. With 5 windows and i = 1, the 5 - 1 - 1 = 3 entries behind
  // it move down by one.
  std::memmove(pEntry, pEntry + 1, (size_t)(_L.Count - i - 1) * sizeof(APP_DATA_WINDOW));
  _L.Count--;
  APP_UnlockDataWindows();
  /* unlisted now, so no job reaches the window again; the GUI deletes the
   * editor before the image, so no queued update of it finds the image gone */
  GUI_DeleteDataWindow(APP_GetMainWindow(), pWindow, pImg);
  APP_PROG_UpdateMenuState();
  return 0;
}

/*********************************************************************
 * Per-window calls
 */
MEMAREA* APP_GetDataWindowImage(CHexEditor* pWindow) {
  // The image is no longer guarded once this returns. Code that works on it takes the lock around
  // both the call and the use, as APP_WriteDataFile does.
  APP_LockDataWindows();
  APP_DATA_WINDOW* p = APP_FindDataWindow(pWindow);
  MEMAREA* pImg = p != nullptr ? p->pImg : nullptr;
  APP_UnlockDataWindows();
  return pImg;
}

MEMAREA* APP_GetActiveDataImage(void) {
  return APP_GetDataWindowImage(GUI_GetActiveDataWindow(APP_GetMainWindow()));
}

void APP_RefreshDataWindow(CHexEditor* pWindow) {
  APP_LockDataWindows();
  // The list decides whether the window still exists; a pointer to a closed window is not passed
  // to the editor. The setters below follow the same pattern.
  if (APP_FindDataWindow(pWindow) != nullptr) {
    _HexNotify(pWindow);
  }
  APP_UnlockDataWindows();
}

void APP_RefreshActiveDataWindow(void) { APP_RefreshDataWindow(GUI_GetActiveDataWindow(APP_GetMainWindow())); }

// Gives 1 for a listed window with unsaved edits; an unlisted window gives 0, not an error.
int APP_GetDataWindowStatus(CHexEditor* pWindow) {
  APP_LockDataWindows();
  int r = APP_FindDataWindow(pWindow) != nullptr && _HexIsModified(pWindow) == 1 ? 1 : 0;
  APP_UnlockDataWindows();
  return r;
}

void APP_SetDataWindowEndian(CHexEditor* pWindow, int BigEndian) {
  APP_LockDataWindows();
  if (APP_FindDataWindow(pWindow) != nullptr) {
    _HexSetEndian(pWindow, BigEndian);
  }
  APP_UnlockDataWindows();
}

// Changes the path in the editor only. The path used for the file check is set by
// APP_UpdateDataWindowFileTime.
void APP_SetDataWindowFilePath(CHexEditor* pWindow, const char* sPath) {
  APP_LockDataWindows();
  if (APP_FindDataWindow(pWindow) != nullptr) {
    _HexSetFilePath(pWindow, sPath);
  }
  APP_UnlockDataWindows();
}

void APP_SetDataWindowReadOnly(CHexEditor* pWindow, int ReadOnly) {
  APP_LockDataWindows();
  if (APP_FindDataWindow(pWindow) != nullptr) {
    _HexSetReadOnly(pWindow, ReadOnly);
  }
  APP_UnlockDataWindows();
}

void APP_UpdateDataWindowFileTime(CHexEditor* pWindow, const char* sPath) {
  APP_LockDataWindows();
  APP_DATA_WINDOW* p = APP_FindDataWindow(pWindow);
  if (p != nullptr && sPath != nullptr && sPath[0] != 0) {
    SYS_TIME t;
    // Path and time are replaced together or not at all, so an unreadable file leaves the old pair
    // in place. Clearing ReloadDeclined lets the user be asked again about later changes.
    if (_GetFileTime(sPath, &t)) {
      UTIL_CopyString(p->acPath, sPath, sizeof(p->acPath));
      p->FileTime = t;
      p->ReloadDeclined = 0;
    }
  }
  APP_UnlockDataWindows();
}

void APP_ApplyGUIModeToDataWindows(void) {
  int ReadOnly, ByteOrder;
  _ReadViewSettings(&ReadOnly, &ByteOrder);
  // The lock is taken per window and the count tested afresh each time, so other threads get their
  // turn between two windows.
  for (int i = 0;; ++i) {
    APP_LockDataWindows();
    if (i >= _L.Count) {
      APP_UnlockDataWindows();
      break;
    }
    CHexEditor* pWindow = _L.paEntries[i].pWindow;
    _HexSetEndian(pWindow, ByteOrder);
    _HexSetReadOnly(pWindow, ReadOnly);
    APP_UnlockDataWindows();
  }
}

/*********************************************************************
 * Files changed outside the program
 */
void APP_CheckDataWindowFile(MainWindow* pOwner, APP_DATA_WINDOW* pEntry) {
  // Skips windows that have no file and those whose reload was turned down before, so the same
  // question does not return at each check.
  if (pEntry == nullptr || pEntry->acPath[0] == 0 || pEntry->ReloadDeclined) {
    return;
  }
  char acText[APP_DATA_PATH_SIZE + 256];
  SYS_HANDLE h =
      SYS_FILE_Open(pEntry->acPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
  if (h == SYS_INVALID_HANDLE) {
    // Read straight after the failed open, before another system call can replace it.
    uint32_t Err = SYS_GetLastError();
    // Only a missing file or folder counts as deleted. A file that is locked or denied still
    // exists, so the check ends without a question.
    if (Err != SYS_ERROR_FILE_NOT_FOUND && Err != SYS_ERROR_PATH_NOT_FOUND) {
      return;
    }
    PRINTF_Snprintf(acText, sizeof(acText),
                    "The data file at\n\n%s\n\nwas deleted or moved to a different location.\nShould the data "
                    "window be closed?",
                    pEntry->acPath);
    int r = APP_ShowMsgBox(acText, "Keep data window open", "Close data window", 0, APP_BOX_QUESTION, -1);
    // The question about unsaved edits comes only after the user chose to close.
    if (r == 1 && _MayDiscardEdits(pEntry)) {
      GUI_CloseDataWindow(pOwner, pEntry->pWindow);
    }
    pEntry->acPath[0] = 0;
    return;
  }
  SYS_TIME t;
  std::memset(&t, 0, sizeof(t));
  bool HasTime = SYS_FILE_GetTime(h, nullptr, &t) == 0;
  SYS_FILE_Close(h);
  // Any difference counts, not just a later time, so a file replaced by an older copy is noticed
  // too.
  if (!HasTime || std::memcmp(&t, &pEntry->FileTime, sizeof(t)) == 0) {
    return;
  }
  PRINTF_Snprintf(acText, sizeof(acText),
                  "The data file at\n\n%s\n\nwas modified outside of %s.\nShould the data window be reloaded?",
                  pEntry->acPath, APP_GetProductName());
  int r = APP_ShowMsgBox(acText, "Reload", "Do not reload", 0, APP_BOX_QUESTION, -1);
  // Keeping the edits counts as declining the reload. The flag stays set until a save renews the
  // file time.
  if (r != 0 || !_MayDiscardEdits(pEntry)) {
    pEntry->ReloadDeclined = 1;
    return;
  }
  // No address is given, so for a binary file the user is asked for the start address again.
  MEMAREA* pNew = APP_LoadDataFile(pOwner, pEntry->acPath, 0, 0);
  if (pNew == nullptr) {
    GUI_CloseDataWindow(pOwner, pEntry->pWindow);
    return;
  }
  // The editor gets the new image before the old one is deleted, so it has no freed data to paint.
  GUI_UpdateDataWindow(pOwner, pEntry->pWindow, pNew);
  MEMAREA_Delete(pEntry->pImg);
  pEntry->pImg = pNew;
  // The time found before loading is the fallback; the next line replaces it with the current one
  // if the file can still be opened.
  pEntry->FileTime = t;
  _GetFileTime(pEntry->acPath, &pEntry->FileTime);
}

// With null, the whole list is checked in creation order; a window that is not listed gives a null
// entry, which the check ignores. The lock stays held during the questions, so pEntry is not moved
// by other threads meanwhile.
void APP_CheckDataWindowFiles(CHexEditor* pWindow) {
  APP_LockDataWindows();
  if (pWindow != nullptr) {
    APP_CheckDataWindowFile(APP_GetMainWindow(), APP_FindDataWindow(pWindow));
  } else {
    for (int i = 0; i < _L.Count; ++i) {
      APP_CheckDataWindowFile(APP_GetMainWindow(), &_L.paEntries[i]);
    }
  }
  APP_UnlockDataWindows();
}
