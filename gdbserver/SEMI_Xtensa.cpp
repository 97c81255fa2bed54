/* SEMI_Xtensa: Xtensa semihosting (the XOCD_TARGET_SYSCALL calls): the
 * trap is the instruction BREAK 1, 14 at the halt PC; the call number is
 * a2, its arguments a3 to a6; the calls are served through GDB's File-I/O
 * only, except a WRITE to the console, which the terminal client serves
 * too. GDB's reply goes to a2 (return code) and a3 (error number) and the
 * core resumes behind the BREAK. Probe registers: pc 0, a<n> n + 1.
 * Everything runs under the probe lock. */
#include <memory>
#include <new>

#include "GDBSRV.h"
#include "OUT.h"
#include "SEMI_Internal.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kRegPC = 0;
constexpr uint32_t kRegA2 = 3;
constexpr uint32_t kRegA3 = 4;
constexpr uint32_t kMaxWrite = 0x100000;

/* What a call's handler gives the dispatcher. */
enum CALL_RESULT {
  CALL_FAILED = -1,      /* the core stays halted */
  CALL_NOT_SERVED = 0,   /* no GDB client: the core resumes without results */
  CALL_FORWARDED = 1,    /* a request waits for GDB */
  CALL_SERVED = 2,       /* a2 and a3 hold the results */
  CALL_UNSUPPORTED = 3,  /* a number outside the calls */
};

/* The calls forwarded as they come: console line and request text, both
 * with the same four arguments picked from a3..a6 (index 0..3). */
struct CALL {
  int32_t     Num;
  const char* sName;
  bool        Xtensa;    /* "(Xtensa)" in the texts */
  const char* sLine;     /* console line after "<prefix>: " */
  uint8_t     aArg[4];
  uint32_t    Type;      /* SEMI_REQ_* */
  const char* sRequest;
};

const CALL _aCall[] = {
    {-2, "OPEN", true, "AddrPath = 0x%.8X, Len = 0x%.8X, Flags = 0x%.8X, Mode = 0x%.8X\n", {0, 3, 1, 2},
     SEMI_REQ_OPEN, "Fopen,%x/%x,%x,%x"},
    {-3, "CLOSE", true, "hFile = 0x%.8X\n", {0, 0, 0, 0}, SEMI_REQ_CLOSE, "Fclose,%x"},
    {-4, "READ", false, "hFile = 0x%.8X, AddrBuf = 0x%.8X, NumBytes = 0x%.8X.\n", {0, 1, 2, 0}, SEMI_REQ_READ,
     "Fread,%x,%x,%x"},
    {-6, "LSEEK", false, "hFile = 0x%.8X, Off = 0x%.8X, Flag = 0x%.8X.\n", {0, 1, 2, 0}, SEMI_REQ_SEEK,
     "Flseek,%x,%x,%u"},
    {-7, "RENAME", true, "AddrPathOld = 0x%.8X, LenOld = 0x%.8X, AddrPathNew = 0x%.8X, LenNew = 0x%.8X\n",
     {0, 3, 1, 2}, SEMI_REQ_RENAME, "Frename,%x/%x,%x/%x"},
    {-8, "UNLINK", true, "AddrPath = 0x%.8X, Len = 0x%.8X\n", {0, 1, 0, 0}, SEMI_REQ_UNLINK, "Funlink,%x/%x"},
    {-9, "STAT", false, "AddrPath = 0x%.8X, Len = 0x%.8X, AddrBuf = 0x%.8X.\n", {0, 2, 1, 0}, SEMI_REQ_STAT,
     "Fstat,%x/%x,%x"},
    {-10, "FSTAT", false, "hFile = 0x%.8X, pBuf = 0x%.8X.\n", {0, 1, 0, 0}, SEMI_REQ_FSTAT, "Ffstat,%x,%x"},
    {-11, "GETTIMEOFDAY", false, "AddrStruct_tv = 0x%.8X, AddrStruct_tz = 0x%.8X.\n", {0, 1, 0, 0},
     SEMI_REQ_GETTIME, "Fgettimeofday,%x,%x"},
};

/* Calls no client serves. */
const struct {
  int32_t     Num;
  const char* sName;
} _aRefused[] = {{-12, "ISATTY"}, {-13, "SYSTEM"}, {-14, "DMREAD"}, {-15, "DMREAD"}};

uint32_t _Reg(uint32_t Index) {
  uint64_t v = 0;
  TGT_ReadProbeReg64(Index, &v);
  return (uint32_t)v;
}

void _SetResults(uint32_t A2, uint32_t A3) {
  TGT_WriteProbeReg32(kRegA2, A2);
  TGT_WriteProbeReg32(kRegA3, A3);
}

/* A failure the program may see: -1 and the error number in a2/a3, or the
 * core stays halted with BreakOnError. */
CALL_RESULT _LocalFailure(uint32_t ErrNo) {
  SEMI_SetErrNo(ErrNo);
  if (SEMI_GetState().BreakOnError) {
    return CALL_FAILED;
  }
  _SetResults(0xFFFFFFFFu, ErrNo);
  return CALL_SERVED;
}

/* Sends the request; a2 and a3 are 0 until GDB's reply. */
CALL_RESULT _Forward(uint32_t Type, uint64_t Value, const char* sText) {
  SEMI_SendRequest(Type, Value, sText);
  _SetResults(0, 0);
  return CALL_FORWARDED;
}

CALL_RESULT _Write(const uint32_t a[4], bool Term, bool GDB) {
  uint32_t h = a[0], Buf = a[1], n = a[2];
  OUT_Printf("Semihosting (Xtensa) XOCD_TARGET_SYSCALL_WRITE: hFile = 0x%.8X, pBuf = 0x%.8X, NumBytes = 0x%.8X\n", h,
             Buf, n);
  if (h == 0) {
    OUT_Warning("Semihosting write file (hFile = %u): Invalid handle.", h);
    return _LocalFailure(SEMI_ERR_BADF);
  }
  if (n >= kMaxWrite) {
    OUT_Warning("Semihosting write file (hFile = %u): <NumBytes> (0x%.8X) exceeds GDB Server buffer size (0x%.8X).", h,
                n, kMaxWrite);
    return _LocalFailure(SEMI_ERR_BADF);
  }
  char ac[64];
  bool Console = h == SEMI_TT_HANDLE || h == 1 || h == 2;
  if (!Console) {
    if (GDB) {
      UTIL_Snprintf(ac, sizeof(ac), "Fwrite,%x,%x,%x", h, Buf, n);
      return _Forward(SEMI_REQ_WRITE, n, ac);
    }
    OUT_Warning("Semihosting write file (hFile = %u): File handle not found / open for usage.", h);
    return _LocalFailure(SEMI_ERR_BADF);
  }
  if (Term && n > 0) {
    std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[n]);
    if (!p) {
      OUT_Warning("Semihosting write file (hFile = %u): Failed to allocate memory (%u bytes) for TELNET output of "
                  "semihosting data",
                  h, n);
      return _LocalFailure(SEMI_ERR_NOMEM);
    }
    if (TGT_ReadMem(Buf, p.get(), n) != n) {
      char acAt[24];
      SEMI_FormatAddr(acAt, sizeof(acAt), Buf);
      OUT_Warning("Semihosting write file (hFile = %u): Failed to get %u bytes file data from target memory @ %s.", h,
                  n, acAt);
      return CALL_FAILED;
    }
    SEMI_TermWrite(p.get(), n);
  }
  if (GDB) {
    UTIL_Snprintf(ac, sizeof(ac), "Fwrite,%x,%x,%x", 1u, Buf, n);
    return _Forward(SEMI_REQ_WRITE, n, ac);
  }
  /* the terminal client alone: served, the count written */
  _SetResults(n, 0);
  return CALL_SERVED;
}

CALL_RESULT _Call(int32_t Num, const uint32_t a[4], bool Term, bool GDB) {
  if (Num == -5) {
    return _Write(a, Term, GDB);
  }
  for (const auto& r : _aRefused) {
    if (r.Num == Num) {
      OUT_Warning("Semihosting XOCD_TARGET_SYSCALL_%s: This operation is not supported.", r.sName);
      return CALL_FAILED;
    }
  }
  for (const CALL& c : _aCall) {
    if (c.Num != Num) {
      continue;
    }
    char acPrefix[64];
    UTIL_Snprintf(acPrefix, sizeof(acPrefix), "Semihosting %sXOCD_TARGET_SYSCALL_%s", c.Xtensa ? "(Xtensa) " : "",
                  c.sName);
    char acLine[160];
    UTIL_Snprintf(acLine, sizeof(acLine), c.sLine, a[c.aArg[0]], a[c.aArg[1]], a[c.aArg[2]], a[c.aArg[3]]);
    OUT_Printf("%s: %s", acPrefix, acLine);
    if (Term) {
      OUT_Warning("%s: IOclient == TELNET not supported for this operation.\n", acPrefix);
    }
    if (!GDB) {
      return CALL_NOT_SERVED;
    }
    char ac[64];
    UTIL_Snprintf(ac, sizeof(ac), c.sRequest, a[c.aArg[0]], a[c.aArg[1]], a[c.aArg[2]], a[c.aArg[3]]);
    return _Forward(c.Type, c.Type == SEMI_REQ_READ ? a[2] : 0, ac);
  }
  GDBSRV_OnUnsupportedSemihosting(nullptr, (uint32_t)Num & 0xFFu);
  return CALL_UNSUPPORTED;
}

/* The dispatcher, in the result terms of SEMI_ServeTrap. */
int _HandleXtensa() {
  int32_t Num = (int32_t)_Reg(kRegA2);
  const uint32_t a[4] = {_Reg(4), _Reg(5), _Reg(6), _Reg(7)};
  uint32_t IOClient = (uint32_t)GDBSRV_GetSettings()->SemiTermIOClientMode;
  if (IOClient == 0) {
    SEMI_StopHalted();
    return SEMI_OP_FAILED;
  }
  switch (_Call(Num, a, (IOClient & 1u) != 0, (IOClient & 2u) != 0)) {
    case CALL_SERVED: return SEMI_OP_DONE;
    case CALL_FORWARDED: return SEMI_OP_FORWARDED;
    case CALL_NOT_SERVED:
      OUT_Error("Xtensa: Semihosting via GDB Server not supported yet");
      return SEMI_OP_UNSUPPORTED;  /* resumes without results */
    default: SEMI_StopHalted(); return SEMI_OP_FAILED;
  }
}

/* BREAK 1, 14 at PC. */
bool _IsTrapAt(uint64_t PC) {
  uint8_t ab[3];
  if (TGT_GetFamily() != 22 || TGT_ReadMem(PC, ab, sizeof(ab)) != sizeof(ab)) {
    return false;
  }
  uint32_t h = (uint32_t)ab[0] | (uint32_t)ab[1] << 8;
  uint32_t v = h | (uint32_t)ab[2] << 16;
  return (h & 0xF00Fu) == 0x4000u && ab[2] == 0 && (v & 0xF00u) == 0x100u && (v & 0xF0u) == 0xE0u;
}

void _Enable(const char* sArgs, char* sOut, uint32_t OutSize) {
  if (SEMI_EnableByArg(sArgs, sOut, OutSize)) {
    return;
  }
  TGT_EnableSemihosting(1);
  TGT_SetSemihostVector(0);
  TGT_UpdateSemihostTrap();
  UTIL_Snprintf(sOut, OutSize, "Semi-hosting enabled (Handle on breakpoint instruction hit)");
}

int _OnHalt(uint32_t PCRegIndex, uint64_t PC) {
  if (!_IsTrapAt(PC)) {
    return 1;
  }
  return SEMI_ServeTrap(PCRegIndex, PC, PC + 3, 0, 0, _HandleXtensa);
}

/* GDB's reply as it came: a2 = the (signed) return code, a3 = the error
 * number. */
int _OnFileIOReply(const SEMI_REPLY*, int64_t RetCode, int, uint32_t ErrNo) {
  _SetResults((uint32_t)RetCode, ErrNo);
  TGT_WriteProbeReg64(kRegPC, SEMI_GetState().ResumeAddr);
  return 0;
}

}  // namespace

const SEMI_TABLE SEMI_XtensaTable = {_Enable, nullptr, _OnHalt, _OnFileIOReply};

void SEMI_InstallXtensaTable(void) {
  TGT_AcquireLock();
  SEMI_GetState().pTable = &SEMI_XtensaTable;
  TGT_ReleaseLock();
}
