/* TOVAN_Semihost: the core halted while the application ran. The handler
 * recognises the trap (a DebugHalt breakpoint, the SVC vector, BKPT 0xAB,
 * the RISC-V sequence), serves the operation in R0 with the parameter in
 * R1, writes the result into R0, moves PC past the trap and lets the core
 * run on. A halt that is no trap and every host-side failure end the
 * program. The files live in TOVAN_SemihostFiles.cpp. */
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TOVAN_Internal.h"
#include "TOVAN_Semihost_Internal.h"
#include "TPRINTF.h"
#include "ZELVO_API.h"

namespace {

// Serves the requests of a halted application. SemihostHandleHalt compares PC and the code around
// it with the enabled traps and gives the first match to _Serve, together with the PC to resume
// at. The variable that carries the operation into SemihostDispatch also carries the result out,
// so a handler that leaves it alone leaves R0 unchanged. A handler's nonzero return makes _Serve
// end the program, while a failure meant for the application is stored as the result with return
// 0.
constexpr uint32_t kAppExit = 0x20026;  /* ADP_Stopped_ApplicationExit */
constexpr uint32_t kMaxArgs = 127;

/* The operations that are only logged leave R0 as it was. */
int _LogOnly(uint32_t, uint32_t*) { return 0; }

int _IsConnected(uint32_t, uint32_t* pResult) {
  *pResult = 0;
  return 0;
}

// Param is the address of the character, not the character itself.
int _WriteC(uint32_t Param, uint32_t*) {
  uint8_t c;
  if (VEZOREVI_ReadMemU8(Param, 1, &c, nullptr) < 0) {
    return -1;
  }
  TOVAN_HandleTargetText((const char*)&c, 1);
  return 0;
}

// Reads blocks of 32 bytes until one holds the terminator; what follows it in that block is
// ignored. If a later block cannot be read, R0 becomes 0xFFFFFFFF although the earlier text has
// already been passed on.
int _Write0(uint32_t Param, uint32_t* pResult) {
  uint8_t ab[32];
  for (uint32_t Addr = Param;; Addr += sizeof(ab)) {
    if (VEZOREVI_ReadMem(Addr, sizeof(ab), ab) < 0) {
      *pResult = (uint32_t)-1;
      return 0;
    }
    for (uint8_t c : ab) {
      if (c == 0) {
        *pResult = 0;
        return 0;
      }
      TOVAN_HandleTargetText((const char*)&c, 1);
    }
  }
}

// Pending "--send" bytes come before standard input, where read waits for a byte. A byte is 0 to
// 255, so 0xFF stays distinct from the 0xFFFFFFFF of end of file.
int _ReadC(uint32_t, uint32_t* pResult) {
  int c = TOVAN__TakeSendByte();
  if (c < 0) {
    uint8_t b;
    c = read(0, &b, 1) == 1 ? b : -1;  /* the C library's end of file */
  }
  *pResult = (uint32_t)c;
  return 0;
}

// The parameter block holds the buffer address and its size. The size word is replaced by the
// length without terminator: "abc" needs 4 bytes and reports 3. Without "--args" an empty string
// is written.
int _GetCmdline(uint32_t Param, uint32_t* pResult) {
  uint32_t ab[2];
  if (SH__ReadWords(Param, ab, 2) != 0) {
    return -1;
  }
  const char* s = TOVAN_Settings.sArgs != nullptr ? TOVAN_Settings.sArgs : "";
  uint32_t Len = (uint32_t)strlen(s);
  if (ab[1] < Len + 1) {
    *pResult = (uint32_t)-1;
    TOVAN_Exit(-1, "Argspace exeeded.");
    return 0;
  }
  if (VEZOREVI_WriteMem(ab[0], Len + 1, s) < 0 || VEZOREVI_WriteMem(Param + 4, 4, &Len) < 0) {
    TOVAN_Exit(-1, "Error writing argv.");
    return 0;
  }
  *pResult = 0;
  return 0;
}

/* The arguments of the args text: blanks separate, double quotes enclose. */
std::vector<std::string> _SplitArgs(const char* s) {
  std::vector<std::string> Args;
  const char* p = s;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
      p++;
    }
    if (*p == 0) {
      break;
    }
    char End = ' ';
    // A quote counts only as the first character of an argument: a "b c" d gives three arguments.
    // A pair of quotes with nothing between gives an empty one, and an unclosed quote runs to the
    // end of the text.
    if (*p == '"') {
      End = '"';
      p++;
    }
    const char* q = strchr(p, End);
    if (q == nullptr) {
      q = p + strlen(p);
    }
    Args.emplace_back(p, (size_t)(q - p));
    // Steps over the separator or closing quote, but stays on the terminator so that the next
    // round ends the loop.
    p = *q ? q + 1 : q;
  }
  return Args;
}

// Builds argv in the application's buffer: Argc + 1 pointers, then the packed strings. For "ab c"
// at base 0x20000000 the text starts 12 bytes in, the pointers are 0x2000000C and 0x2000000F, and
// 17 bytes are used.
int _GetArgs(uint32_t Param, uint32_t* pResult) {
  uint32_t ab[2];
  if (SH__ReadWords(Param, ab, 2) != 0) {
    return -1;
  }
  if (TOVAN_Settings.sArgs == nullptr) {
    *pResult = 0;
    return 0;
  }
  std::vector<std::string> Args = _SplitArgs(TOVAN_Settings.sArgs);
  if (Args.size() > kMaxArgs) {
    TOVAN_Exit(-1, "Argument count exceeds Tovan internal args space.");
    return 0;
  }
  uint32_t Base = ab[0];
  // Kept in 64 bits so that a buffer reaching the top of the address space does not wrap to a
  // small end address.
  uint64_t End = (uint64_t)Base + ab[1];
  uint32_t Argc = (uint32_t)Args.size();
  uint64_t Text = (uint64_t)Base + 4ull * (Argc + 1);
  for (uint32_t i = 0; i < Argc; i++) {
    uint32_t Addr = (uint32_t)Text;
    if (VEZOREVI_WriteMem(Base + 4 * i, 4, &Addr) < 0) {
      TOVAN_Exit(-1, "Error writing argv to target.");
      return 0;
    }
    uint32_t n = (uint32_t)Args[i].size() + 1;
    if (Text + n > End) {
      TOVAN_Exit(-1, "Args exceed argument space.");
      return 0;
    }
    if (VEZOREVI_WriteMem(Addr, n, Args[i].c_str()) < 0) {
      TOVAN_Exit(-1, "Error writing arg to target.");
      return 0;
    }
    Text += n;
  }
  // The null pointer that closes argv, in the slot reserved by Argc + 1 above.
  uint32_t Zero = 0;
  if (VEZOREVI_WriteMem(Base + 4 * Argc, 4, &Zero) < 0) {
    TOVAN_Exit(-1, "Error writing argv.");
    return 0;
  }
  *pResult = Argc;
  return 0;
}

// With verbosity 0 the two lines are not shown, but the code still goes to TOVAN_Exit.
void _Finish(const char* sName, int Code) {
  TOVAN_Print(1, TOVAN_SEPARATOR);
  TOVAN_Print(1, "Target %s status code %i.\n", sName, Code);
  TOVAN_Exit(Code, nullptr);
}

/* The 32-bit call carries the reason itself in R1 and no status. */
int _Exit(uint32_t Param, uint32_t*) {
  _Finish("SYS_EXIT", Param == kAppExit ? 0 : (int)Param);
  return 0;
}

int _ExitExtended(uint32_t Param, uint32_t*) {
  uint32_t ab[2];
  if (SH__ReadWords(Param, ab, 2) != 0) {
    return -1;
  }
  // A normal exit takes its code from the second word: {0x20026, 5} ends with 5. Any other reason
  // is itself the code.
  _Finish("SYS_EXIT_EXTENDED", ab[0] == kAppExit ? (int)ab[1] : (int)ab[0]);
  return 0;
}

int _WriteF(uint32_t Param, uint32_t*) { return SemihostWriteF(Param); }

struct SH_OP {
  uint32_t Number;
  const char* sName;
  int (*pf)(uint32_t Param, uint32_t* pResult);
};

// Searched by number, so gaps are allowed. A number without a row fails the dispatch, whereas a
// _LogOnly row succeeds and lets the application run on.
const SH_OP _aOp[] = {
    {0x00, "SH_SYS_IS_CONNECTED", _IsConnected},
    {0x01, "SH_SYS_OPEN", SH__Open},
    {0x02, "SH_SYS_CLOSE", SH__Close},
    {0x03, "SH_SYS_WRITEC", _WriteC},
    {0x04, "SH_SYS_WRITE0", _Write0},
    {0x05, "SH_SYS_WRITE", SH__Write},
    {0x06, "SH_SYS_READ", SH__Read},
    {0x07, "SH_SYS_READC", _ReadC},
    {0x08, "SH_SYS_ISERROR", _LogOnly},
    {0x09, "SH_SYS_ISTTY", _LogOnly},
    {0x0A, "SH_SYS_SEEK", SH__Seek},
    {0x0C, "SH_SYS_FLEN", SH__Flen},
    {0x0D, "SH_SYS_TMPNAME", _LogOnly},
    {0x0E, "SH_SYS_REMOVE", SH__Remove},
    {0x0F, "SH_SYS_RENAME", SH__Rename},
    {0x10, "SH_SYS_CLOCK", _LogOnly},
    {0x11, "SH_SYS_TIME", _LogOnly},
    {0x12, "SH_SYS_SYSTEM", _LogOnly},
    {0x13, "SH_SYS_ERRNO", _LogOnly},
    {0x15, "SH_SYS_GET_CMDLINE", _GetCmdline},
    {0x16, "SH_SYS_HEAPINFO", _LogOnly},
    {0x18, "SH_SYS_EXIT", _Exit},
    {0x20, "SH_SYS_EXIT_EXTENDED", _ExitExtended},
    {0x30, "SH_SYS_ELAPSED", _LogOnly},
    {0x31, "SH_SYS_TICKFREQ", _LogOnly},
    {0x40, "SH_SYS_WRITEF", _WriteF},
    {0x54, "SH_SYS_GET_ARGS", _GetArgs},
};

/* Reads R0 and R1, serves the operation, writes R0 and the new PC, runs on. */
void _Serve(const TOVAN_CORE_INFO& Core, uint32_t NewPC) {
  uint32_t R0 = VEZOREVI_ReadReg((uint32_t)Core.R0);
  uint32_t R1 = VEZOREVI_ReadReg((uint32_t)Core.R1);
  if (SemihostDispatch(&R0, R1) != 0) {
    TOVAN_Exit(-1, "Failed to do semihosting");
    return;
  }
  // Both registers are written while the core is still halted; once it runs, the application would
  // use the old values.
  VEZOREVI_WriteReg((uint32_t)Core.R0, R0);
  VEZOREVI_WriteReg((uint32_t)Core.PC, NewPC);
  VEZOREVI_GoEx(0, 1);
}

/* Tovan's argument layout: 8-byte alignment for 64-bit types, 4 otherwise. */
void _Align(uint32_t* pAddr, int Type) {
  // The rounding below needs a power of two: with 8, 0x20000004 becomes 0x20000008, and an aligned
  // address stays as it is.
  uint32_t a = (Type == TPRINTF_TYPE_LONGLONG || Type == TPRINTF_TYPE_DOUBLE || Type == TPRINTF_TYPE_LONGDOUBLE) ? 8 : 4;
  *pAddr = (*pAddr + a - 1) & ~(a - 1);
}

int _ReadTarget(uint32_t Addr, void* pBuf, uint32_t NumBytes) {
  int r = VEZOREVI_ReadMem(Addr, NumBytes, pBuf);
  return r < 0 ? r : (int)NumBytes;
}

void _FlushText(TPRINTF_OUTPUT* pOut) { TOVAN_HandleTargetText(pOut->pBuffer, pOut->Cnt); }

}  // namespace

int SH__ReadWords(uint32_t Addr, uint32_t* pWords, uint32_t NumWords) {
  return VEZOREVI_ReadMemU32(Addr, NumWords, pWords, nullptr) < 0 ? -1 : 0;
}

int SH__ReadName(uint32_t Addr, uint32_t Len, std::string* pName) {
  // The length comes from the application, so it is limited before the string is sized by it.
  if (Len > SH_MAX_NAME) {
    return SH_NAME_REFUSED;
  }
  pName->assign(Len, '\0');
  if (Len && VEZOREVI_ReadMem(Addr, Len, &(*pName)[0]) < 0) {
    return SH_NAME_UNREADABLE;
  }
  if (pName->find('\0') != std::string::npos) {
    return SH_NAME_REFUSED;  /* another name than the one checked would be opened */
  }
  return 0;
}

// The block holds the format's address and the address of a pointer to the arguments, hence the
// second read to get ArgPtr.
int SemihostWriteF(uint32_t Param) {
  uint32_t ab[2];
  if (SH__ReadWords(Param, ab, 2) != 0) {
    return -1;
  }
  uint32_t ArgPtr;
  if (SH__ReadWords(ab[1], &ArgPtr, 1) != 0) {
    return -1;
  }
  char acBuf[32];
  TPRINTF_OUTPUT Out = {acBuf, sizeof(acBuf), 0, 0, _FlushText};
  const TPRINTF_ARG_DESC Args = {_Align, nullptr, 2, 4, 4, 8, 4, 8, 8};
  const TPRINTF_MEM_DESC Mem = {_ReadTarget, 0, 0};
  TargetPrintf(&Out, &Args, &Mem, ab[0], ArgPtr);  /* the application does not see the result */
  return 0;
}

int SemihostDispatch(uint32_t* pOpAndResult, uint32_t Param) {
  uint32_t Op = *pOpAndResult;
  for (const SH_OP& o : _aOp) {
    if (o.Number == Op) {
      TOVAN_Print(2, "Operation: %s, R0: %u, R1: %u\n", o.sName, Op, Param);
      return o.pf(Param, pOpAndResult);
    }
  }
  TOVAN_Print(2, "Invalid Operation: R0: %u, R1: %u\n", Op, Param);
  return -1;
}

int SemihostHandleHalt(void) {
  TOVAN_CORE_INFO Core;
  if (TOVAN_GetCoreInfo(TOVAN__State.CoreFamily, &Core) != 0) {
    return -1;
  }
  uint32_t f = TOVAN_Settings.Features;
  uint32_t PC = VEZOREVI_ReadReg((uint32_t)Core.PC);
  if ((f & TOVAN_FEAT_DEBUGHALT) && PC == TOVAN__State.DebugHaltAddr) {
    TOVAN_Print(2, "Target halted on DebugHalt().\n");
    // Resumes at the same PC, unlike the other traps.
    _Serve(Core, PC);
    return 0;
  }
  // Address 8 is the SVC entry of the Arm vector table. The exception has already been taken, so
  // the core resumes at the return address register.
  if ((f & TOVAN_FEAT_TRAP_SVC) && PC == 8) {
    TOVAN_Print(2, "Target halted on semihosting SVC.\n");
    _Serve(Core, VEZOREVI_ReadReg((uint32_t)Core.RetAddr));
    return 0;
  }
  if (f & TOVAN_FEAT_TRAP_BKPT) {
    uint16_t w = 0;
    // A Thumb BKPT is 0xBE with the immediate in the low byte: 0xBEAB is served, 0xBE00 ends the
    // program. The instruction is two bytes long, hence PC + 2. If the read fails, the next trap
    // is tried.
    if (VEZOREVI_ReadMemU16(PC, 1, &w, nullptr) >= 0 && (w >> 8) == 0xBE) {
      if ((w & 0xFF) != 0xAB) {
        TOVAN_Exit(-1, "Target halted on unknown BKPT.");
        return -1;
      }
      TOVAN_Print(2, "Target halted on semihosting breakpoint 0x%.8X.\n", PC);
      _Serve(Core, PC + 2);
      return 0;
    }
  }
  // The three words start one before PC; the limits keep PC - 4 from wrapping below zero and, for
  // an aligned PC, the 12 bytes from running past the top of memory.
  if ((f & TOVAN_FEAT_TRAP_RISCV) && PC >= 4 && PC - 4 < 0xFFFFFFF8u) {
    uint32_t aw[3];
    // The words are slli x0,x0,31, then ebreak, where PC stands, then srai x0,x0,7. A plain ebreak
    // without its neighbours is no request. Resuming at PC + 4 executes the srai, which has no
    // effect because it writes x0.
    if (SH__ReadWords(PC - 4, aw, 3) == 0 && aw[0] == 0x01F01013u && aw[1] == 0x00100073u && aw[2] == 0x40705013u) {
      TOVAN_Print(2, "Target halted on semihosting breakpoint 0x%.8X.\n", PC);
      _Serve(Core, PC + 4);
      return 0;
    }
  }
  TOVAN_Print(2, "Target halted at PC 0x%.8X.\n", PC);
  TOVAN_Exit(-1, "Target halted without semihosting request.");
  return -1;
}
