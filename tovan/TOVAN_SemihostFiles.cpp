/* TOVAN_SemihostFiles: the application's files. Target handle numbers start
 * at 3 and only grow; the table maps them to host files or to pseudo files
 * (console input, output, error output, the features file). With the
 * sandbox on, names are checked lexically and then opened, deleted and
 * renamed relative to the working folder so that no link leads outside it.
 * Data moves in chunks of SH_CHUNK bytes, so the host never holds more than
 * one chunk whatever count the target asks for. */
#include <string.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "TOVAN_Internal.h"
#include "TOVAN_Semihost_Internal.h"
#include "SYS.h"
#include "ZELVO_API.h"

namespace {

// Serves the file requests that a target makes through parameter blocks in its own memory. Each
// request function first fetches its words with SH__ReadWords, then looks a handle up in the
// shared table or works on a name, and leaves the target's answer in *pResult. A return of -1
// means that the block or a name could not be read; an operation that fails still returns 0 and
// shows up only in the answer. An entry holds either a host file or a pseudo file and is free when
// it holds neither.
struct SH_ENTRY {
  SYS_HANDLE hFile;             /* SYS_INVALID_HANDLE: none */
  PSEUDO_FILE_HANDLE* pPseudo;  /* null: none */
  int32_t Handle;
};

std::vector<SH_ENTRY> _Table;  /* "List to translate and keep track of filehandle opened by the target" */
// 0, 1 and 2 are not handed out: SH__Read takes 0, and SH__Write takes 1 and 2, as the console
// without a table entry.
int32_t _NextHandle = 3;

const uint8_t _abFeatures[5] = {'S', 'H', 'F', 'B', 0x03};

// Indexed by the opening mode, 0 to 11; SH__Open refuses larger modes before it looks here.
const uint32_t _aModeFlags[12] = {0x01, 0x01, 0x03, 0x03, 0x32, 0x32, 0x33, 0x33, 0x52, 0x52, 0x53, 0x53};

bool _IsFree(const SH_ENTRY& e) { return e.hFile == SYS_INVALID_HANDLE && e.pPseudo == nullptr; }

// A closed entry keeps its old number, so the free test is what stops a stale handle from
// matching. The pointer is good only until the table grows or is cleared.
SH_ENTRY* _Find(uint32_t Handle) {
  for (SH_ENTRY& e : _Table) {
    if (!_IsFree(e) && (uint32_t)e.Handle == Handle) {
      return &e;
    }
  }
  return nullptr;
}

/* A free entry, growing the table when none is left; null when memory runs out. */
SH_ENTRY* _FreeEntry(void) {
  try {
    if (_Table.empty()) {
      _Table.assign(32, SH_ENTRY{SYS_INVALID_HANDLE, nullptr, -1});
    }
    for (SH_ENTRY& e : _Table) {
      if (_IsFree(e)) {
        return &e;
      }
    }
    size_t n = _Table.size();
    // Growing may move the entries, so pointers from _Find must not be kept across this call. With
    // 32 entries in use the table becomes 64 long and entry 32 is returned.
    _Table.resize(n * 2, SH_ENTRY{SYS_INVALID_HANDLE, nullptr, -1});
    return &_Table[n];
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

/* Registers an open file or pseudo file: the new handle number, or -1. */
int32_t _Register(SYS_HANDLE hFile, PSEUDO_FILE_HANDLE* pPseudo) {
  SH_ENTRY* e = _FreeEntry();
  if (e == nullptr) {
    TOVAN_Print(2, "Could not allocate memory for filehandle.\n");
    return -1;
  }
  e->hFile = hFile;
  e->pPseudo = pPseudo;
  // The number comes from a counter and not from the entry's index, so when an entry is reused, a
  // handle closed earlier does not reach the new file.
  e->Handle = _NextHandle++;
  return e->Handle;
}

/* True when the given length of characters of sName equals the start of sPseudo. */
bool _Names(const std::string& Name, const char* sPseudo) {
  // A shortened name matches too: ":t" counts as ":tt" and ":semi" as ":semihosting-features".
  // Empty names need their own test, since comparing zero bytes would succeed.
  return !Name.empty() && Name.size() <= strlen(sPseudo) && memcmp(Name.data(), sPseudo, Name.size()) == 0;
}

bool _IsConsoleOut(uint32_t Kind) { return Kind == SH_PSEUDO_CONSOLE_OUT || Kind == SH_PSEUDO_CONSOLE_ERR; }

/* The name as the host opens it: backslashes are separators. */
std::string _HostName(const std::string& Name) {
  std::string s = Name;
  for (char& c : s) {
    if (c == '\\') {
      c = '/';
    }
  }
  return s;
}

// With the sandbox off no name counts as outside, whatever SemihostIsInSandbox would say.
bool _OutsideSandbox(const std::string& Name) {
  return TOVAN_Settings.Sandbox && SemihostIsInSandbox(Name.c_str()) < 0;
}

}  // namespace

// Returns the folder depth at which the path ends, or -1 when it is absolute, contains a colon or
// climbs above its start at some point. "a/../b" passes depths 1, 0, 1 and returns 1; "a/../../b"
// falls to -1 at the second ".." and is refused although it goes down again afterwards.
int SemihostIsInSandbox(const char* sPath) {
  std::string p = sPath;
  for (char& c : p) {
    if (c == '/') {
      c = '\\';
    }
  }
  if ((!p.empty() && p[0] == '\\') || p.find(':') != std::string::npos) {
    return -1;
  }
  int Depth = 0;
  int Last = 0;
  size_t i = 0;
  // The <= also handles the part after a trailing separator: there i equals the size, which substr
  // accepts, and the empty part leaves the depth alone. An empty path takes one such round and
  // returns 0.
  while (i <= p.size()) {
    size_t j = p.find('\\', i);
    if (j == std::string::npos) {
      j = p.size();
    }
    std::string c = p.substr(i, j - i);
    if (c == "..") {
      if (--Depth < 0) {
        return -1;
      }
    } else if (!c.empty() && c != ".") {
      Depth++;
    }
    Last = Depth;
    i = j + 1;
  }
  return Last;
}

// The words are the name's address, the mode and the name's length. On success the answer is the
// new handle, otherwise -1.
int SH__Open(uint32_t Param, uint32_t* pResult) {
  uint32_t ab[3];
  if (SH__ReadWords(Param, ab, 3) != 0) {
    return -1;
  }
  std::string Name;
  int r = SH__ReadName(ab[0], ab[2], &Name);
  if (r == SH_NAME_UNREADABLE) {
    return -1;
  }
  uint32_t Mode = ab[1];
  if (r != 0) {
    *pResult = (uint32_t)-1;
    return 0;
  }
  TOVAN_Print(2, "Target wants to open file %s (%i chars) with opening mode %i\n", Name.c_str(), (int)ab[2], (int)Mode);
  if (Mode > 11) {
    TOVAN_Print(2, "Invalid file opening mode.\n");
    *pResult = (uint32_t)-1;
    return 0;
  }
  bool Tt = _Names(Name, ":tt");
  // ":" alone begins both pseudo names; testing ":tt" first makes it open the console.
  bool Features = !Tt && _Names(Name, ":semihosting-features");
  if (Tt || Features) {
    int32_t h = -1;
    PSEUDO_FILE_HANDLE* p = nullptr;
    // Console names accept modes 0 to 11, the features file only 0 and 1. In the refused case h
    // stays -1 and nothing has been allocated.
    if (Tt || Mode <= 1) {
      p = new (std::nothrow) PSEUDO_FILE_HANDLE;
      if (p != nullptr) {
        // For the console the mode picks the direction: 0 to 3 input, 4 to 7 output, 8 to 11 error
        // output.
        p->Kind = Features ? SH_PSEUDO_FEATURES
                  : Mode <= 3 ? SH_PSEUDO_CONSOLE_IN
                  : Mode <= 7 ? SH_PSEUDO_CONSOLE_OUT
                              : SH_PSEUDO_CONSOLE_ERR;
        p->ReadPos = 0;
        p->Length = Features ? sizeof(_abFeatures) : 0;
        p->pData = Features ? _abFeatures : nullptr;
        h = _Register(SYS_INVALID_HANDLE, p);
        if (h < 0) {
          // The table did not take the object over, so it must be released here.
          delete p;
        }
      } else {
        TOVAN_Print(2, "Could not allocate memory for filehandle.\n");
      }
    }
    if (h < 0) {
      TOVAN_Print(2, "Opening pseudo file %s failed.\n", Name.c_str());
    } else {
      TOVAN_Print(2, "Opened pseudo file %s successfully.\n", Name.c_str());
    }
    *pResult = (uint32_t)h;
    return 0;
  }
  if (_OutsideSandbox(Name)) {
    TOVAN_Print(2, "File path is not in sandbox. Abort.\n");
    *pResult = (uint32_t)-1;
    return 0;
  }
  uint32_t Flags = _aModeFlags[Mode];
  SYS_HANDLE hFile = TOVAN_Settings.Sandbox ? SYS_FILE_OpenBeneath(".", _HostName(Name).c_str(), Flags)
                                            : SYS_FILE_Open(Name.c_str(), Flags);
  int32_t h = -1;
  if (hFile != SYS_INVALID_HANDLE) {
    h = _Register(hFile, nullptr);
    if (h < 0) {
      // Without a table entry no handle could ever close this file.
      SYS_FILE_Close(hFile);
    }
  }
  if (h < 0) {
    TOVAN_Print(2, "Opening file %s failed.\n", Name.c_str());
  } else {
    TOVAN_Print(2, "Opened file %s successfully.\n", Name.c_str());
  }
  *pResult = (uint32_t)h;
  return 0;
}

int SH__Close(uint32_t Param, uint32_t* pResult) {
  uint32_t Handle;
  if (SH__ReadWords(Param, &Handle, 1) != 0) {
    return -1;
  }
  // Handles 0 to 2 have no entry, so closing them answers -1.
  SH_ENTRY* e = _Find(Handle);
  if (e == nullptr) {
    TOVAN_Print(2, "File was not opened by target hence it cannot be closed.\n");
    *pResult = (uint32_t)-1;
    return 0;
  }
  if (e->pPseudo != nullptr) {
    delete e->pPseudo;
  } else {
    SYS_FILE_Close(e->hFile);
  }
  // Clearing both fields is what frees the entry for _FreeEntry, and it keeps SH__ResetFiles from
  // releasing the same object twice.
  e->pPseudo = nullptr;
  e->hFile = SYS_INVALID_HANDLE;
  *pResult = 0;
  return 0;
}

// The answer is the number of bytes not written: 0 is full success, Count means that nothing was
// written. Pseudo files other than console outputs and unknown handles answer Count.
int SH__Write(uint32_t Param, uint32_t* pResult) {
  uint32_t ab[3];
  if (SH__ReadWords(Param, ab, 3) != 0) {
    return -1;
  }
  uint32_t Handle = ab[0], Addr = ab[1], Count = ab[2];
  SH_ENTRY* e = (Handle == 1 || Handle == 2) ? nullptr : _Find(Handle);
  bool Console = Handle == 1 || Handle == 2 || (e != nullptr && e->pPseudo != nullptr && _IsConsoleOut(e->pPseudo->Kind));
  if (!Console && (e == nullptr || e->pPseudo != nullptr)) {
    *pResult = Count;
    return 0;
  }
  std::vector<uint8_t> Chunk;
  uint32_t Done = 0;
  while (Done < Count) {
    uint32_t n = Count - Done < SH_CHUNK ? Count - Done : SH_CHUNK;
    Chunk.resize(n);
    if (VEZOREVI_ReadMem(Addr + Done, n, Chunk.data()) < 0) {
      break;
    }
    if (Console) {
      TOVAN_HandleTargetText((const char*)Chunk.data(), n);
      Done += n;
      continue;
    }
    // Taken before the write, so that a failed write can be measured by how far the position
    // moved.
    uint32_t Before = SYS_FILE_Seek(e->hFile, 0, SYS_FILE_SEEK_CURRENT);
    int w = SYS_FILE_Write(e->hFile, Chunk.data(), n);
    if (w < 0 && Before != 0xFFFFFFFFu) {
      /* The file layer reports a write that stopped part-way as failed:
       * the file position tells how much of it is on disk. */
      uint32_t After = SYS_FILE_Seek(e->hFile, 0, SYS_FILE_SEEK_CURRENT);
      // With Before at 1000 and After at 1300, 300 bytes count as written. Since that is less than
      // the chunk, the loop then ends.
      w = After != 0xFFFFFFFFu && After > Before ? (int)(After - Before) : 0;
    }
    if (w > 0) {
      Done += (uint32_t)w;
    }
    if (w != (int)n) {
      break;  /* a full disk or a size limit: the rest is reported as not written */
    }
  }
  *pResult = Count - Done;
  return 0;
}

// Reads one byte at a time so that nothing after the line end is taken from the input; the next
// call finds it there. Returns the bytes stored, 0 at the end of input, and Size when the line is
// longer than the buffer. No terminator is added.
int SemihostReadLine(uint8_t* pBuf, uint32_t Size) {
  uint32_t n = 0;
  while (n < Size) {
    char c;
    ssize_t r = read(0, &c, 1);
    if (r <= 0) {
      break;  /* end of input: what was read so far */
    }
    pBuf[n++] = (uint8_t)c;
    if (c == '\n') {
      break;  /* kept: the C library needs it to end its line */
    }
  }
  return (int)n;
}

// Like SH__Write, the answer is what is missing: 0 when the whole buffer was filled, Count when
// nothing was read. A console read ends with its line, a file read with the first short chunk.
int SH__Read(uint32_t Param, uint32_t* pResult) {
  uint32_t ab[3];
  if (SH__ReadWords(Param, ab, 3) != 0) {
    return -1;
  }
  uint32_t Handle = ab[0], Addr = ab[1], Count = ab[2];
  SH_ENTRY* e = Handle == 0 ? nullptr : _Find(Handle);
  PSEUDO_FILE_HANDLE* p = e != nullptr ? e->pPseudo : nullptr;
  bool ConsoleIn = Handle == 0 || (p != nullptr && p->Kind == SH_PSEUDO_CONSOLE_IN);
  if (!ConsoleIn && (e == nullptr || (p != nullptr && p->Kind != SH_PSEUDO_FEATURES))) {
    *pResult = Count;
    return 0;
  }
  if (p != nullptr && p->Kind == SH_PSEUDO_FEATURES) {
    // Gives at most what is left: with 5 bytes, ReadPos 3 and Count 10, n is 2 and the answer is
    // 8. ReadPos moves only after the target's memory has been written.
    uint32_t n = p->Length - p->ReadPos < Count ? p->Length - p->ReadPos : Count;
    if (n && VEZOREVI_WriteMem(Addr, n, p->pData + p->ReadPos) < 0) {
      *pResult = Count;
      return 0;
    }
    p->ReadPos += n;
    *pResult = Count - n;
    return 0;
  }
  std::vector<uint8_t> Chunk;
  uint32_t Done = 0;
  while (Done < Count) {
    uint32_t Want = Count - Done < SH_CHUNK ? Count - Done : SH_CHUNK;
    Chunk.resize(Want);
    int n;
    bool LineEnd = false;
    if (ConsoleIn) {
      n = SemihostReadLine(Chunk.data(), Want);
      // A line that exactly fills the chunk shows no shortfall, so its last byte must be checked
      // as well. Without this the loop would wait for another line.
      LineEnd = (uint32_t)n < Want || (n > 0 && Chunk[(size_t)n - 1] == '\n');  /* the line or the input ended */
    } else {
      n = SYS_FILE_Read(e->hFile, Chunk.data(), Want);
    }
    if (n < 0) {
      break;
    }
    if (n > 0 && VEZOREVI_WriteMem(Addr + Done, (uint32_t)n, Chunk.data()) < 0) {
      break;
    }
    Done += (uint32_t)n;
    if ((uint32_t)n < Want || LineEnd) {
      break;
    }
  }
  *pResult = Count - Done;
  return 0;
}

int SH__Seek(uint32_t Param, uint32_t* pResult) {
  uint32_t ab[2];
  if (SH__ReadWords(Param, ab, 2) != 0) {
    return -1;
  }
  SH_ENTRY* e = _Find(ab[0]);
  *pResult = (uint32_t)-1;
  if (e == nullptr) {
    return 0;
  }
  if (e->pPseudo != nullptr) {
    // A console has length 0, so just position 0 is accepted there. Keeping ReadPos within Length
    // also stops the subtraction in SH__Read from wrapping.
    if (ab[1] <= e->pPseudo->Length) {
      e->pPseudo->ReadPos = ab[1];
      *pResult = 0;
    }
    return 0;
  }
  /* The convention's failure is negative; a positive error number would read as success. */
  if (ab[1] <= 0x7FFFFFFFu && SYS_FILE_Seek(e->hFile, (int32_t)ab[1], SYS_FILE_SEEK_BEGIN) != 0xFFFFFFFFu) {
    *pResult = 0;
  }
  return 0;
}

// Answers the length in bytes, which is 0 for a console and 5 for the features file.
int SH__Flen(uint32_t Param, uint32_t* pResult) {
  uint32_t Handle;
  if (SH__ReadWords(Param, &Handle, 1) != 0) {
    return -1;
  }
  SH_ENTRY* e = _Find(Handle);
  if (e == nullptr) {
    *pResult = (uint32_t)-1;
  } else if (e->pPseudo != nullptr) {
    *pResult = e->pPseudo->Length;
  } else {
    uint32_t Size = SYS_FILE_GetSize(e->hFile);
    *pResult = Size == 0xFFFFFFFFu ? (uint32_t)-1 : Size;
  }
  return 0;
}

// The preset answer of -1 stands for each refusal; only a deletion that was really tried answers 0
// or the host's error number.
int SH__Remove(uint32_t Param, uint32_t* pResult) {
  uint32_t ab[2];
  if (SH__ReadWords(Param, ab, 2) != 0) {
    return -1;
  }
  std::string Name;
  int r = SH__ReadName(ab[0], ab[1], &Name);
  if (r == SH_NAME_UNREADABLE) {
    return -1;
  }
  *pResult = (uint32_t)-1;
  if (r != 0) {
    return 0;
  }
  if (_OutsideSandbox(Name)) {
    TOVAN_Print(2, "File path is not in sandbox. Abort.\n");
    return 0;
  }
  if (TOVAN_Settings.NoDelete) {
    TOVAN_Print(2, "Target tried to delete '%s' but Tovan was called with --nodelete.\n", Name.c_str());
    return 0;
  }
  int d = TOVAN_Settings.Sandbox ? SYS_FILE_DeleteBeneath(".", _HostName(Name).c_str()) : SYS_FILE_Delete(Name.c_str());
  *pResult = d == 0 ? 0 : SYS_GetLastError();
  return 0;
}

int SH__Rename(uint32_t Param, uint32_t* pResult) {
  uint32_t ab[4];
  if (SH__ReadWords(Param, ab, 4) != 0) {
    return -1;
  }
  std::string Old, New;
  int r1 = SH__ReadName(ab[0], ab[1], &Old);
  // An unreadable old name is passed on without reading the new one, since the request fails as a
  // whole.
  int r2 = r1 == SH_NAME_UNREADABLE ? r1 : SH__ReadName(ab[2], ab[3], &New);
  if (r1 == SH_NAME_UNREADABLE || r2 == SH_NAME_UNREADABLE) {
    return -1;
  }
  *pResult = (uint32_t)-1;
  if (r1 != 0 || r2 != 0) {
    return 0;
  }
  // Both names must pass, or a file could be moved out of the working folder or into it from
  // elsewhere.
  if (_OutsideSandbox(Old) || _OutsideSandbox(New)) {
    TOVAN_Print(2, "File path is not in sandbox. Abort.\n");
    return 0;
  }
  if (TOVAN_Settings.NoRename) {
    TOVAN_Print(2, "Target tried to rename '%s' to '%s' but Tovan was called with --norename.\n", Old.c_str(),
                New.c_str());
    return 0;
  }
  int d = TOVAN_Settings.Sandbox ? SYS_FILE_RenameBeneath(".", _HostName(Old).c_str(), _HostName(New).c_str())
                                 : SYS_FILE_Rename(Old.c_str(), New.c_str());
  *pResult = d == 0 ? 0 : SYS_GetLastError();
  return 0;
}

// Entries do not release what they hold when the vector is cleared, so this loop must come first.
// A second call finds an empty table and does nothing, and the next open builds a new one.
void SH__ResetFiles(void) {
  for (SH_ENTRY& e : _Table) {
    if (e.pPseudo != nullptr) {
      delete e.pPseudo;
    } else if (e.hFile != SYS_INVALID_HANDLE) {
      SYS_FILE_Close(e.hFile);
    }
  }
  _Table.clear();
  _NextHandle = 3;
}
