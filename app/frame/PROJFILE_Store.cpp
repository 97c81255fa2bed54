/*
 * The project text store: its life cycle and its file I/O. The text is
 * read whole and written whole; a save goes through SAFESAVE (a temporary
 * file renamed over the project file), so the old file survives any
 * failure. The store is shut down once, at program exit; afterwards every
 * operation fails.
 */
#include "PROJFILE_Internal.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "APP.h"
#include "SAFESAVE.h"
#include "SYS.h"
#include "UTIL.h"

// The store keeps one project text in a single shared state and moves it between memory and disk.
// The public calls, apart from shutdown, build a PROJFILE_OP, which holds the store's lock for the
// length of the call, gives access to the state and collects message texts to show at its end.
// Open fills the text through _Load and Save writes it through _Write, while NumChanges tells Save
// whether there is anything to write. The first operation registers the shutdown with atexit, and
// InitState then runs from 0 over 1 to 2 and never back.
PROJFILE_STATE& PROJFILE__State(void) {
  static PROJFILE_STATE* p = new PROJFILE_STATE();  /* outlives every static destructor */
  return *p;
}

// The lock is held from here until the destructor, so a call sees and changes the state as one
// step. The mutex is recursive, so an operation may run inside another on the same thread.
PROJFILE_OP::PROJFILE_OP() : S(PROJFILE__State()), m_Lock(PROJFILE__State().Lock) {}

// The lock goes first and the boxes come after it, because a box waits for the user and other
// threads would otherwise be stuck on the store meanwhile. This is why operations hand their texts
// to Error and Warning instead of showing them on the spot.
PROJFILE_OP::~PROJFILE_OP() {
  m_Lock.unlock();
  if (!m_Warning.empty()) {
    APP_ShowWarningBox(m_Warning.c_str());
  }
  if (!m_Error.empty()) {
    APP_ShowErrorBox(m_Error.c_str());
  }
}

bool PROJFILE_OP::IsReady(void) {
  // Only state 0 leads to 1, so the exit handler is registered once, and state 2, set by the
  // shutdown, can never turn ready again.
  if (S.InitState == 0) {
    S.InitState = 1;
    std::atexit(PROJFILE_Shutdown);
  }
  return S.InitState == 1;
}

// After shutdown this fails silently; the warning is for a running program without an open
// project.
bool PROJFILE_OP::CheckOpen(void) {
  if (!IsReady()) {
    return false;
  }
  if (!S.IsOpen) {
    Warning("No project file opened.");
    return false;
  }
  return true;
}

// The first text wins: a later error in the same operation is dropped, so the user gets one box
// with the earliest cause.
void PROJFILE_OP::Error(const std::string& sText) {
  if (m_Error.empty()) {
    m_Error = sText;
  }
}

void PROJFILE_OP::Warning(const std::string& sText) {
  if (m_Warning.empty()) {
    m_Warning = sText;
  }
}

std::string PROJFILE__SaveError(const std::string& sName, const char* sReason) {
  return "Could not save project file [" + sName + "]\n" + sReason;
}

namespace {

/* Reads the whole file into the text: 0, or -1 with the text and name
 * dropped and the reason in the operation's error box. */
int _Load(PROJFILE_OP& Op, const char* sFileName) {
  PROJFILE_STATE& S = Op.S;
  // A null name means the name the store already holds, which lets a caller read the same file
  // again.
  if (sFileName != nullptr) {
    S.FileName = sFileName;
  }
  auto Fail = [&](const std::string& sText) {
    S.Text.clear();
    S.FileName.clear();
    Op.Error(sText);
    return PROJFILE_ERR_GENERAL;
  };
  if (S.FileName.empty()) {
    return Fail("Unable to open project file. No filename specified.");
  }
  const std::string sName = S.FileName;
  SYS_HANDLE h = SYS_FILE_Open(sName.c_str(), SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
  // When the open fails, the directory test is not run, so it cannot disturb the last error. A
  // directory that did open has no failure of its own to report, so its handle is closed and the
  // last error set by hand before the text is made.
  if (h == SYS_INVALID_HANDLE || SYS_IsDir(sName.c_str())) {
    if (h != SYS_INVALID_HANDLE) {
      SYS_FILE_Close(h);
      SYS_SetLastError(SYS_ERROR_ACCESS_DENIED);
    }
    char acErr[768];
    UTIL_GetFileErrorText(sName.c_str(), "open", acErr, sizeof(acErr));
    return Fail(acErr);
  }
  uint32_t Size = SYS_FILE_GetSize(h);
  std::string Text;
  // The size is checked before the allocation, so an oversized file and a lack of memory end in
  // the same message.
  bool Allocated = Size <= PROJFILE_MAX_FILE_SIZE;
  if (Allocated) {
    try {
      Text.resize(Size);
    } catch (const std::bad_alloc&) {
      Allocated = false;
    }
  }
  if (!Allocated) {
    SYS_FILE_Close(h);
    return Fail("Could not open project file [" + sName + "]\nUnable to create file buffer!");
  }
  uint32_t Done = 0;
  // One read may deliver less than asked: a file of 10 bytes may come as 6 and then 4. A result of
  // 0 or less ends the loop early, and the comparison after the close turns the shortfall into an
  // error.
  while (Done < Size) {
    int n = SYS_FILE_Read(h, &Text[Done], Size - Done);
    if (n <= 0) {
      break;
    }
    Done += (uint32_t)n;
  }
  SYS_FILE_Close(h);
  if (Done < Size) {
    return Fail("Could not open project file [" + sName + "]\nFailed to read data!");
  }
  Text.resize(strnlen(Text.c_str(), Text.size()));  /* the text ends at its first NUL */
  S.Text.swap(Text);
  return 0;
}

/* Writes the text under the store's name: 0, -1, PROJFILE_ERR_READ_ONLY. */
int _Write(PROJFILE_OP& Op, const char* sFileName) {
  PROJFILE_STATE& S = Op.S;
  // The new name goes into the store before anything is written, so a caller that wants the old
  // one back after a failure must have kept a copy, as PROJFILE_Save does.
  if (sFileName != nullptr) {
    S.FileName = sFileName;
  }
  if (S.FileName.empty()) {
    Op.Error("Unable to save project file. No filename specified.");
    return PROJFILE_ERR_GENERAL;
  }
  const char* sName = S.FileName.c_str();
  uint32_t Attr = SYS_FILE_GetAttributes(sName);
  // A read-only file gets its own result, so that callers can tell it from other failures.
  // Directories are left out of this test.
  if (Attr != SYS_INVALID_FILE_ATTRIBUTES && (Attr & SYS_FILE_ATTR_READONLY) != 0 &&
      (Attr & SYS_FILE_ATTR_DIRECTORY) == 0) {
    char acErr[768];
    SYS_SetLastError(SYS_ERROR_ACCESS_DENIED);
    UTIL_GetFileErrorText(sName, "save", acErr, sizeof(acErr));
    Op.Error(acErr);
    return PROJFILE_ERR_READ_ONLY;
  }
  // An empty text is never written: saving straight after PROJFILE_New or PROJFILE_Clear ends
  // here, and the file on disk stays as it was.
  if (S.Text.empty()) {
    Op.Error(PROJFILE__SaveError(S.FileName, "Invalid file content buffer!"));
    return PROJFILE_ERR_GENERAL;
  }
  char acErr[768];
  SAFESAVE* pSave = SAFESAVE_Begin(sName, acErr, sizeof(acErr));
  if (pSave == nullptr) {
    Op.Error(acErr);
    return PROJFILE_ERR_GENERAL;
  }
  SAFESAVE_Write(pSave, S.Text.data(), (uint32_t)S.Text.size());
  // The result of the write above is not tested because a failed write makes the commit fail.
  if (SAFESAVE_Commit(pSave) != 0) {
    Op.Error(PROJFILE__SaveError(S.FileName, "Failed to write data!\n") + acErr);
    return PROJFILE_ERR_GENERAL;
  }
  return 0;
}

}  // namespace

int PROJFILE_Init(void) {
  PROJFILE_OP Op;
  return Op.IsReady() ? 0 : PROJFILE_ERR_GENERAL;
}

// It locks the mutex directly instead of building a PROJFILE_OP. It can run at program exit
// because the state is never destroyed, and a second run changes nothing.
void PROJFILE_Shutdown(void) {
  PROJFILE_STATE& S = PROJFILE__State();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  S.InitState = 2;
  S.IsOpen = false;
  S.Text.clear();
  // Clearing alone may keep the string's memory, so this asks for its release.
  S.Text.shrink_to_fit();
  S.FileName.clear();
}

int PROJFILE_New(const char* sFileName) {
  PROJFILE_OP Op;
  if (!Op.IsReady() || sFileName == nullptr) {
    return PROJFILE_ERR_GENERAL;
  }
  // From here the previous project is gone: if a check below fails, the store stays closed.
  Op.S.Text.clear();
  Op.S.IsOpen = false;
  // The count stops at the limit, so reaching it means that the name and its terminator do not
  // fit.
  if (UTIL_StrNLen(sFileName, PROJFILE_NAME_SIZE) >= PROJFILE_NAME_SIZE) {
    Op.Error("Insufficient memory for filename.");
    return PROJFILE_ERR_GENERAL;
  }
  // An empty name skips this test and makes an unnamed project, which can be saved only once a
  // name is given.
  if (sFileName[0] != 0 && (SYS_FILE_Exists(sFileName) || SYS_IsDir(sFileName))) {
    Op.Error(std::string("File already exist:\n") + sFileName);
    return PROJFILE_ERR_GENERAL;
  }
  Op.S.FileName = sFileName;
  Op.S.IsOpen = true;
  // A new project counts as changed, or its first save would be skipped as having nothing to
  // write.
  Op.S.NumChanges = 1;
  Op.S.WriteRefused = false;
  return 0;
}

int PROJFILE_Open(const char* sFileName) {
  PROJFILE_OP Op;
  if (!Op.IsReady()) {
    return PROJFILE_ERR_GENERAL;
  }
  Op.S.Text.clear();
  Op.S.IsOpen = false;
  if (sFileName != nullptr && UTIL_StrNLen(sFileName, PROJFILE_NAME_SIZE) >= PROJFILE_NAME_SIZE) {
    Op.Error("Insufficient memory for filename.");
    return PROJFILE_ERR_GENERAL;
  }
  // The project is marked open only after a complete load, so a failed one leaves the store
  // closed.
  if (_Load(Op, sFileName) != 0) {
    return PROJFILE_ERR_GENERAL;
  }
  Op.S.IsOpen = true;
  Op.S.NumChanges = 0;
  Op.S.WriteRefused = false;
  return 0;
}

int PROJFILE_Close(void) {
  PROJFILE_OP Op;
  if (!Op.CheckOpen()) {
    return PROJFILE_ERR_GENERAL;
  }
  Op.S.Text.clear();
  Op.S.FileName.clear();
  Op.S.IsOpen = false;
  Op.S.NumChanges = 0;
  Op.S.WriteRefused = false;
  return 0;
}

// There are three results, since -1 comes back after shutdown; a caller must test for 1, not for
// nonzero.
int PROJFILE_IsOpen(void) {
  PROJFILE_OP Op;
  if (!Op.IsReady()) {
    return PROJFILE_ERR_GENERAL;
  }
  return Op.S.IsOpen ? 1 : 0;
}

int PROJFILE_GetFileName(char* sBuf, uint32_t BufSize) {
  // The buffer is emptied before any check, so a caller that ignores the result still reads a
  // valid string.
  if (sBuf != nullptr && BufSize > 0) {
    sBuf[0] = 0;
  }
  PROJFILE_OP Op;
  if (!Op.IsReady() || !Op.S.IsOpen) {
    return PROJFILE_ERR_GENERAL;
  }
  if (sBuf != nullptr && BufSize > 0) {
    UTIL_CopyString(sBuf, Op.S.FileName.c_str(), BufSize);  /* a copy made under the lock */
  }
  return 0;
}

int PROJFILE_Clear(void) {
  PROJFILE_OP Op;
  if (!Op.CheckOpen()) {
    return PROJFILE_ERR_GENERAL;
  }
  Op.S.Text.clear();
  // The text that lacked a refused value is gone, so saving is allowed again. The name stays and
  // the project remains open.
  Op.S.WriteRefused = false;
  ++Op.S.NumChanges;
  return 0;
}

int PROJFILE_Save(const char* sFileName) {
  PROJFILE_OP Op;
  if (!Op.CheckOpen()) {
    return PROJFILE_ERR_GENERAL;
  }
  if (Op.S.WriteRefused) {
    return PROJFILE_ERR_GENERAL;  /* the text misses a refused value: the file stays as it is */
  }
  if (Op.S.NumChanges == 0) {
    return 0;
  }
  std::string sOldName = Op.S.FileName;
  // After success the store keeps the new name, so later saves with a null name go to that file.
  int r = _Write(Op, sFileName);
  if (r == 0) {
    Op.S.NumChanges = 0;
  } else if (sFileName != nullptr) {
    Op.S.FileName = sOldName;  /* a failed "save as" keeps the file the project belongs to */
  }
  return r;
}

uint32_t PROJFILE_GetModifiedCount(void) {
  PROJFILE_OP Op;
  return Op.IsReady() && Op.S.IsOpen ? Op.S.NumChanges : 0;
}

// A text "a\nb" gives 1, "a\nb\n" gives 0, and an empty text counts as complete.
int PROJFILE_IsCut(void) {
  PROJFILE_OP Op;
  if (!Op.IsReady() || !Op.S.IsOpen || Op.S.Text.empty()) {
    return 0;
  }
  return Op.S.Text.back() != '\n' ? 1 : 0;  /* every line written ends in a line end */
}

int PROJFILE_GetText(char* sBuf, uint32_t BufSize) {
  PROJFILE_OP Op;
  if (!Op.IsReady() || !Op.S.IsOpen) {
    return PROJFILE_ERR_GENERAL;
  }
  if (sBuf != nullptr && BufSize > 0) {
    UTIL_CopyString(sBuf, Op.S.Text.c_str(), BufSize);
  }
  // This is the length of the whole text, whatever BufSize was. A caller can ask with a null
  // buffer first and then needs one byte more for the terminator.
  return (int)Op.S.Text.size();
}
