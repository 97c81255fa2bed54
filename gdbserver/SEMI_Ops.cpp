/* SEMI_Ops: the work of each ARM semihosting operation: console output and
 * input on the terminal channel, host files (relative to the server's
 * working folder: opening files for the target program is the job, for a
 * loopback client only, and never a write into the program's own or its
 * plug-in folders), and the File-I/O requests sent to GDB when the IOClient
 * setting has its GDB bit. An operation returns SEMI_OP_* and leaves R0's value in the call.
 * "With BreakOnError" below: the case fails (core stays halted) when
 * BreakOnError is set and lets the program go on with the failure result
 * otherwise. */
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "GDB.h"
#include "OUT.h"
#include "PRINTF.h"
#include "RTOS.h"
#include "SEMI_Internal.h"
#include "SYS.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kMaxPath = 260;
constexpr uint32_t kWrite0Size = 4096;
constexpr uint64_t kMaxWrite = 0x100000;
constexpr uint64_t kMaxRead = 0xFFFFF;
constexpr int64_t kFail = -1;

int _OnError() { return SEMI_GetState().BreakOnError ? SEMI_OP_FAILED : SEMI_OP_DONE; }

/* n parameter words from the block at the parameter: false when unreadable. */
bool _ReadParams(const SEMI_CALL* c, uint64_t* pa, uint32_t n) {
  uint32_t Size = SEMI_WordSize();
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t Addr = c->Param + (uint64_t)i * Size;
    if (Size == 8) {
      if (TGT_ReadU64(Addr, &pa[i]) != 0) {
        return false;
      }
    } else {
      uint32_t v = 0;
      if (TGT_ReadU32(Addr, &v) != 0) {
        return false;
      }
      pa[i] = v;
    }
  }
  return true;
}

bool _IsConsoleWrite(uint64_t h) { return h == SEMI_TT_HANDLE || h == 1 || h == 2; }
bool _IsConsoleRead(uint64_t h) { return h == SEMI_TT_HANDLE || h == 0; }

SEMI_FILE* _FindFile(uint64_t Handle) {
  for (SEMI_FILE* p = SEMI_GetState().pFiles; p != nullptr; p = p->pNext) {
    if (p->Handle == Handle) {
      return p;
    }
  }
  return nullptr;
}

void _Request(uint32_t Type, uint64_t Value, const char* sFormat, ...) __attribute__((format(printf, 3, 4)));
void _Request(uint32_t Type, uint64_t Value, const char* sFormat, ...) {
  char ac[64];
  va_list Args;
  va_start(Args, sFormat);
  UTIL_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  SEMI_SendRequest(Type, Value, ac);
}

int _Open(SEMI_CALL* c) {
  uint64_t a[3];
  if (!_ReadParams(c, a, 3)) {
    return SEMI_OP_FAILED;
  }
  uint64_t Len = a[2];
  if (Len >= kMaxPath) {
    OUT_Error("Semi hosting error: SYS_OPEN: Max. File name size exceeded (%lluul > %d)", (unsigned long long)Len,
              (int)kMaxPath);
    SEMI_SetErrNo(SEMI_ERR_NAMETOOLONG);
    c->Result = kFail;
    return SEMI_OP_FAILED;
  }
  char acPath[kMaxPath + 1] = {};
  if (Len != 0 && TGT_ReadMem(a[0], acPath, (uint32_t)Len) != Len) {
    return SEMI_OP_FAILED;
  }
  acPath[Len] = '\0';
  if (Len == 3 && UTIL_CompareNoCase(acPath, ":tt") == 0) {
    c->Result = SEMI_TT_HANDLE;
    return SEMI_OP_DONE;
  }
  uint32_t GDBFlags = 0;
  uint32_t FileFlags = 0;
  if (SEMI_GetOpenFlags((uint32_t)a[1], &GDBFlags, &FileFlags) != 0) {
    OUT_Error("Semi hosting error: SYS_OPEN: unsupported open mode: 0x%X", (uint32_t)a[1]);
  }
  if (c->GDB) {
    /* GDB reads exactly the length given: the terminating NUL counts */
    _Request(SEMI_REQ_OPEN, 0, "Fopen,%llx/%x,%x,%x", (unsigned long long)a[0], (uint32_t)Len + 1u, GDBFlags, 0x1B4u);
    return SEMI_OP_FORWARDED;
  }
  /* host files only for the local user; the program's own folders never change */
  if (!GDB_SemihostHostFilesAllowed()) {
    SEMI_SetErrNo(SEMI_ERR_UNSUPPORTED);
    c->Result = kFail;
    return SEMI_OP_DONE;
  }
  if ((FileFlags & (SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_CREATE | SYS_FILE_FLAG_TRUNCATE)) != 0 &&
      RTOS_IsProtectedPath(acPath)) {
    OUT_Warning("Semihosting: SYS_OPEN of %s refused: semihosting does not change files in the program's folders",
                acPath);
    SEMI_SetErrNo(SEMI_ERR_UNSUPPORTED);
    c->Result = kFail;
    return SEMI_OP_DONE;
  }
  SYS_HANDLE h = SYS_FILE_Open(acPath, FileFlags);
  if (h == SYS_INVALID_HANDLE || h == nullptr) {
    c->Result = kFail;
    return SEMI_OP_DONE;
  }
  SEMI_FILE* p = new (std::nothrow) SEMI_FILE;
  if (p == nullptr) {
    SYS_FILE_Close(h);
    SEMI_SetErrNo(SEMI_ERR_NOMEM);
    c->Result = kFail;
    return SEMI_OP_DONE;
  }
  SEMI_STATE& S = SEMI_GetState();
  p->hFile = h;
  p->Handle = ++S.LastHandle;
  p->pNext = S.pFiles;
  S.pFiles = p;
  c->Result = (int64_t)p->Handle;
  return SEMI_OP_DONE;
}

int _Close(SEMI_CALL* c) {
  uint64_t h;
  if (!_ReadParams(c, &h, 1)) {
    return SEMI_OP_FAILED;
  }
  if (_IsConsoleWrite(h)) {
    c->Result = 0;
    return SEMI_OP_DONE;
  }
  /* handle 0 is GDB's standard input too: it is never sent to be closed */
  if (h == 0) {
    c->Result = kFail;
    SEMI_SetErrNo(SEMI_ERR_BADF);
    OUT_Warning("Semihosting command SYS_CLOSE failed. Handle is 0.");
    return _OnError();
  }
  if (c->GDB) {
    _Request(SEMI_REQ_CLOSE, 0, "Fclose,%llx", (unsigned long long)h);
    return SEMI_OP_FORWARDED;
  }
  SEMI_STATE& S = SEMI_GetState();
  for (SEMI_FILE** pp = &S.pFiles; *pp != nullptr; pp = &(*pp)->pNext) {
    if ((*pp)->Handle == h) {
      SEMI_FILE* p = *pp;
      *pp = p->pNext;
      SYS_FILE_Close(p->hFile);
      delete p;
      c->Result = 0;
      return SEMI_OP_DONE;
    }
  }
  c->Result = kFail;
  return SEMI_OP_DONE;
}

int _WriteC(SEMI_CALL* c) {
  SEMI_STATE& S = SEMI_GetState();
  c->Result = 0;
  if (c->Term) {
    uint8_t b = 0;
    if (TGT_ReadU8(c->Param, &b) != 0) {
      return SEMI_OP_FAILED;
    }
    if (b == '\n' && !S.LastWasCR) {
      SEMI_TermWriteRaw("\r", 1);
    }
    S.LastWasCR = b == '\r';
    SEMI_TermWriteRaw(&b, 1);
  }
  if (c->GDB) {
    _Request(SEMI_REQ_WRITEC, 1, "Fwrite,%llx,%llx,%x", 1ull, (unsigned long long)c->Param, 1u);
    return SEMI_OP_FORWARDED;
  }
  return SEMI_OP_DONE;
}

int _Write0(SEMI_CALL* c) {
  std::unique_ptr<char[]> p(new (std::nothrow) char[kWrite0Size]);
  if (!p) {
    OUT_Warning("Semihosting command SYS_WRITE0: Failed to allocate memory (%u bytes) for TELNET output of "
                "semihosting data",
                kWrite0Size);
    SEMI_SetErrNo(SEMI_ERR_NOMEM);
    return SEMI_OP_FAILED;
  }
  uint32_t Len = 0;
  uint64_t Addr = c->Param;
  for (;;) {
    uint32_t Piece = 256u - (uint32_t)(Addr & 0xFFu);
    if (Len + Piece > kWrite0Size - 1) {
      Piece = kWrite0Size - 1 - Len;
    }
    if (Piece == 0) {
      OUT_Error("Semihosting SYS_WRITE0 operation: String length exceeds GDB Server buffer size (%u).", kWrite0Size);
      return SEMI_OP_FAILED;
    }
    if (TGT_ReadMem(Addr, p.get() + Len, Piece) != Piece) {
      OUT_Error("Semihosting SYS_WRITE0 operation: Failed to read %u bytes @ 0x%.8X to determine string length.",
                Piece, (uint32_t)Addr);
      return SEMI_OP_FAILED;
    }
    void* pNul = std::memchr(p.get() + Len, 0, Piece);
    if (pNul != nullptr) {
      Len = (uint32_t)(static_cast<char*>(pNul) - p.get());
      break;
    }
    Len += Piece;
    Addr += Piece;
  }
  c->Result = 0;
  if (Len != 0) {
    SEMI_TermWrite(p.get(), Len);
    if (c->GDB) {
      _Request(SEMI_REQ_WRITE0, Len, "Fwrite,%llx,%llx,%x", 1ull, (unsigned long long)c->Param, Len);
      return SEMI_OP_FORWARDED;
    }
  }
  return SEMI_OP_DONE;
}

int _Write(SEMI_CALL* c) {
  uint64_t a[3];
  if (!_ReadParams(c, a, 3)) {
    OUT_Warning("Semihosting command SYS_WRITE: Failed to read memory @ 0x%.8X to determine semihosting operation "
                "parameters.",
                (uint32_t)c->Param);
    return SEMI_OP_FAILED;
  }
  uint64_t h = a[0];
  uint64_t Len = a[2];
  if (h == 0) {
    c->Result = kFail;
    SEMI_SetErrNo(SEMI_ERR_BADF);
    OUT_Warning("Semihosting command SYS_WRITE: Writing file failed because of invalid handle (0).");
    if (SEMI_GetState().BreakOnError) {
      return SEMI_OP_FAILED;
    }
  }
  if (Len >= kMaxWrite) {
    OUT_Warning("Semihosting command SYS_WRITE: Value for <NumBytes> (0x%.8llX) exceeds GDB Server buffer size "
                "(0x%.8X).",
                (unsigned long long)Len, (uint32_t)kMaxWrite);
    c->Result = kFail;
    return _OnError();
  }
  std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[Len + 1]);
  if (!p) {
    OUT_Warning("Semihosting command SYS_WRITE: Failed to allocate memory (%lluull bytes) for TELNET output of "
                "semihosting data",
                (unsigned long long)Len);
    SEMI_SetErrNo(SEMI_ERR_NOMEM);
    c->Result = kFail;
    return _OnError();
  }
  if (Len != 0 && TGT_ReadMem(a[1], p.get(), (uint32_t)Len) != Len) {
    OUT_Warning("Semihosting SYS_WRITE: Failed to read %u bytes file data @ 0x%.8X.", (uint32_t)Len, (uint32_t)a[1]);
    return SEMI_OP_FAILED;
  }
  if (_IsConsoleWrite(h)) {
    c->Result = 0;
    if (c->Term) {
      SEMI_TermWrite(p.get(), (uint32_t)Len);
    }
    if (c->GDB) {
      _Request(SEMI_REQ_WRITE, Len, "Fwrite,%llx,%llx,%x", 1ull, (unsigned long long)a[1], (uint32_t)Len);
      return SEMI_OP_FORWARDED;
    }
    return SEMI_OP_DONE;
  }
  if (c->GDB) {
    _Request(SEMI_REQ_WRITE, Len, "Fwrite,%llx,%llx,%x", (unsigned long long)h, (unsigned long long)a[1],
             (uint32_t)Len);
    return SEMI_OP_FORWARDED;
  }
  SEMI_FILE* pFile = _FindFile(h);
  if (pFile == nullptr) {
    OUT_Warning("Semihosting command SYS_WRITE: File handle %u not found / open for usage.", (uint32_t)h);
    c->Result = kFail;
    return _OnError();
  }
  int n = Len != 0 ? SYS_FILE_Write(pFile->hFile, p.get(), (uint32_t)Len) : 0;
  c->Result = (int64_t)Len - (n > 0 ? n : 0);
  return SEMI_OP_DONE;
}

int _Read(SEMI_CALL* c) {
  uint64_t a[3];
  if (!_ReadParams(c, a, 3)) {
    return SEMI_OP_FAILED;
  }
  uint64_t h = a[0];
  uint64_t Len = a[2];
  if (Len > kMaxRead) {
    c->Result = kFail;
    return SEMI_OP_FAILED;
  }
  if (_IsConsoleRead(h)) {
    if (c->GDB) {
      _Request(SEMI_REQ_READ, Len, "Fread,%llx,%llx,%x", 0ull, (unsigned long long)a[1], (uint32_t)Len);
      return SEMI_OP_FORWARDED;
    }
    if (!c->Term) {
      c->Result = kFail;
      return SEMI_OP_FAILED;
    }
  } else if (c->GDB) {
    _Request(SEMI_REQ_READ, Len, "Fread,%llx,%llx,%x", (unsigned long long)h, (unsigned long long)a[1],
             (uint32_t)Len);
    return SEMI_OP_FORWARDED;
  }
  std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[Len + 1]);
  if (!p) {
    SEMI_SetErrNo(SEMI_ERR_NOMEM);
    c->Result = 0;
    return SEMI_OP_FAILED;
  }
  int n;
  if (_IsConsoleRead(h)) {
    n = SEMI_ReadInput(p.get(), (uint32_t)Len);
  } else {
    SEMI_FILE* pFile = _FindFile(h);
    if (pFile == nullptr) {
      c->Result = (int64_t)Len;
      return SEMI_OP_DONE;
    }
    n = Len != 0 ? SYS_FILE_Read(pFile->hFile, p.get(), (uint32_t)Len) : 0;
  }
  if (n < 0) {
    n = 0;
  }
  if (n > 0 && TGT_WriteMem(a[1], p.get(), (uint32_t)n) != (uint32_t)n) {
    return SEMI_OP_FAILED;
  }
  c->Result = (int64_t)Len - n;
  return SEMI_OP_DONE;
}

int _ReadC(SEMI_CALL* c) {
  if (c->GDB) {
    uint64_t Marker = TGT_Is64Bit() ? SEMI_READC_MARKER64 : SEMI_READC_MARKER;
    _Request(SEMI_REQ_READC, 0, "Fread,%llx,%llx,%x", 0ull, (unsigned long long)Marker, 1u);
    return SEMI_OP_FORWARDED;
  }
  c->Result = 0;
  if (c->Term) {
    uint8_t b;
    if (SEMI_ReadInput(&b, 1) != 1) {
      return SEMI_OP_WAIT_INPUT;
    }
    c->Result = b;
  }
  return SEMI_OP_DONE;
}

int _IsTTY(SEMI_CALL* c) {
  uint64_t h;
  if (!_ReadParams(c, &h, 1)) {
    return SEMI_OP_FAILED;
  }
  if (c->GDB) {
    _Request(SEMI_REQ_ISTTY, 0, "Fisatty,%llx", (unsigned long long)h);
    return SEMI_OP_FORWARDED;
  }
  c->Result = _IsConsoleWrite(h) || h == 0 ? 1 : 0;
  return SEMI_OP_DONE;
}

int _Seek(SEMI_CALL* c) {
  uint64_t a[2];
  if (!_ReadParams(c, a, 2)) {
    return SEMI_OP_FAILED;
  }
  if (a[0] == 0) {
    c->Result = kFail;
    SEMI_SetErrNo(SEMI_ERR_BADF);
    OUT_Warning("Semihosting command SYS_SEEK failed. Handle is 0.");
    return _OnError();
  }
  if (c->GDB) {
    _Request(SEMI_REQ_SEEK, 0, "Flseek,%llx,%llx,%u", (unsigned long long)a[0], (unsigned long long)a[1], 0u);
    return SEMI_OP_FORWARDED;
  }
  SEMI_FILE* p = _FindFile(a[0]);
  if (p == nullptr) {
    c->Result = kFail;
    return SEMI_OP_DONE;
  }
  uint32_t Pos = (uint32_t)a[1];
  bool Ok = Pos <= 0x7FFFFFFFu && SYS_FILE_Seek(p->hFile, (int32_t)Pos, SYS_FILE_SEEK_BEGIN) == Pos;
  c->Result = Ok ? 0 : kFail;
  return SEMI_OP_DONE;
}

int _FLen(SEMI_CALL* c) {
  uint64_t h;
  if (!_ReadParams(c, &h, 1)) {
    return SEMI_OP_FAILED;
  }
  if (h == 0) {
    c->Result = kFail;
    SEMI_SetErrNo(SEMI_ERR_BADF);
    OUT_Warning("Semihosting command SYS_FLEN failed. Handle is 0.");
    return _OnError();
  }
  if (_IsConsoleWrite(h)) {
    c->Result = 0;
    return SEMI_OP_DONE;
  }
  if (c->GDB) {
    /* the position, the end, then the position restored */
    _Request(SEMI_REQ_FLEN, h, "Flseek,%llx,%llx,%u", (unsigned long long)h, 0ull, 1u);
    SEMI_GetState().Req.Step = 1;
    return SEMI_OP_FORWARDED;
  }
  SEMI_FILE* p = _FindFile(h);
  if (p == nullptr) {
    c->Result = kFail;
    return SEMI_OP_FAILED;
  }
  uint32_t Size = SYS_FILE_GetSize(p->hFile);
  c->Result = Size == 0xFFFFFFFFu ? kFail : (int64_t)Size;
  return SEMI_OP_DONE;
}

int _GetCmdLine(SEMI_CALL* c) {
  uint64_t a[2];
  if (!_ReadParams(c, a, 2)) {
    return SEMI_OP_FAILED;
  }
  c->Result = 0;
  if (a[1] == 0) {
    return SEMI_OP_DONE;
  }
  char acText[520];
  uint32_t Len = (uint32_t)OUT_CopyArgText(acText, sizeof(acText));
  uint32_t n = Len < a[1] ? Len + 1 : (uint32_t)a[1];
  if (TGT_WriteMem(a[0], acText, n) != n || TGT_WriteU32(c->Param + SEMI_WordSize(), Len) < 0) {
    c->Result = kFail;
    return SEMI_OP_FAILED;
  }
  if (SEMI_WordSize() == 8) {
    TGT_WriteU32(c->Param + 12, 0);
  }
  return SEMI_OP_DONE;
}

/* On 64-bit targets the parameter points to the block {reason, subcode};
 * on 32-bit targets it is the reason itself. */
int _Exit(SEMI_CALL* c) {
  uint64_t Reason64 = c->Param;
  if (SEMI_WordSize() == 8 && !_ReadParams(c, &Reason64, 1)) {
    return SEMI_OP_FAILED;
  }
  TGT_STOP_INFO Stop;
  TGT_GetStopInfo(&Stop);
  uint32_t Reason = (uint32_t)Reason64;
  if (Reason == 0x20026u) {
    OUT_Printf("Target Application exited normally.\n");
    Stop.ExitCode = 0;
  } else if (Reason == 0x20023u) {
    OUT_Printf("Target Application exited with error.\n");
    Stop.ExitCode = 1;
  } else {
    OUT_Printf("Target Application exited with unknown status (0x%X).\n", Reason);
    Stop.ExitCode = Reason;
  }
  Stop.Signal = TGT_SIGNAL_EXIT;
  TGT_SetStopInfo(&Stop);
  c->Result = (int64_t)c->Param;
  return SEMI_OP_FAILED;
}

int _Refused(const char* sText, SEMI_CALL* c) {
  OUT_Error("%s", sText);
  c->Result = kFail;
  return SEMI_OP_UNSUPPORTED;
}

}  // namespace

uint32_t SEMI_WordSize(void) { return TGT_Is64Bit() ? 8u : 4u; }

int SEMI_GetOpenFlags(uint32_t Mode, uint32_t* pGDBFlags, uint32_t* pFileFlags) {
  /* the GDB flags are the values of GDB's File-I/O protocol (O_WRONLY 1,
   * O_RDWR 2, O_APPEND 8, O_CREAT 0x200, O_TRUNC 0x400) */
  static const uint32_t aGDB[6] = {0x0, 0x2, 0x601, 0x602, 0x209, 0x20A};
  static const uint32_t aFile[6] = {0x1, 0x3, 0x32, 0x33, 0x52, 0x13};
  if (Mode > 11) {
    *pGDBFlags = *pFileFlags = 0;
    return -1;
  }
  *pGDBFlags = aGDB[Mode / 2];
  *pFileFlags = aFile[Mode / 2];
  return 0;
}

void SEMI_FreeFiles(void) {
  SEMI_STATE& S = SEMI_GetState();
  while (S.pFiles != nullptr) {
    SEMI_FILE* p = S.pFiles;
    S.pFiles = p->pNext;
    SYS_FILE_Close(p->hFile);
    delete p;
  }
}

int SEMI_RunOperation(uint32_t Op, SEMI_CALL* c) {
  switch (Op) {
    case 0x00: c->Result = 1; return SEMI_OP_DONE;
    case 0x01: return _Open(c);
    case 0x02: return _Close(c);
    case 0x03: return _WriteC(c);
    case 0x04: return _Write0(c);
    case 0x05: return _Write(c);
    case 0x06: return _Read(c);
    case 0x07: return _ReadC(c);
    case 0x08: return SEMI_OP_UNSUPPORTED;
    case 0x09: return _IsTTY(c);
    case 0x0A: return _Seek(c);
    case 0x0C: return _FLen(c);
    case 0x0D: return _Refused("Semi hosting error: SYS_TMPNAM: Declined for security reasons.", c);
    case 0x0E:
      return _Refused("Semi hosting error: SYS_REMOVE: Target tries to remove file. Declined for security reasons.", c);
    case 0x0F:
      return _Refused("Semi hosting error: SYS_RENAME: Target tries to rename file. Declined for security reasons.", c);
    case 0x10: c->Result = (int64_t)((SYS_GetTickMs() - TGT_GetResumeTimeMs()) / 10u); return SEMI_OP_DONE;
    case 0x11: c->Result = (int64_t)std::time(nullptr); return SEMI_OP_DONE;
    case 0x12:
      return _Refused("Semi hosting error: SYS_SYSTEM: Target tries to pass a command to host command interpreter. "
                      "Declined for security reasons.",
                      c);
    case 0x13: c->Result = SEMI_GetErrNo(); return SEMI_OP_DONE;
    case 0x15: return _GetCmdLine(c);
    case 0x16: {
      uint64_t Block;
      if (!_ReadParams(c, &Block, 1)) {
        return SEMI_OP_FAILED;
      }
      static const uint8_t abZero[32] = {};
      c->Result = 0;
      return TGT_WriteMem(Block, abZero, 4 * SEMI_WordSize()) == 4 * SEMI_WordSize() ? SEMI_OP_DONE : SEMI_OP_FAILED;
    }
    case 0x17: return SEMI_OP_UNSUPPORTED;
    case 0x18: return _Exit(c);
    case 0x30: return _Refused("Semi hosting error: SYS_ELAPSED is not supported by GDB Server.", c);
    case 0x31: return _Refused("Semi hosting error: SYS_TICKFREQ is not supported by GDB Server.", c);
    default: return SEMI_OP_UNSUPPORTED;
  }
}
