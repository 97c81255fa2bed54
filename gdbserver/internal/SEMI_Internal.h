/* SEMI_Internal: the state shared by the semihosting files. Everything is
 * touched under the probe lock (the halt hook, the File-I/O reply, the
 * monitor rows), except the input ring, which has its own lock. */
#ifndef SEMI_INTERNAL_H
#define SEMI_INTERNAL_H

#include <cstdint>
#include <initializer_list>

#include "SEMI.h"
#include "SYS.h"

/* Request types of File-I/O forwarded to GDB. */
#define SEMI_REQ_NONE      0u
#define SEMI_REQ_OPEN      1u
#define SEMI_REQ_CLOSE     2u
#define SEMI_REQ_WRITEC    3u
#define SEMI_REQ_WRITE0    4u
#define SEMI_REQ_WRITE     5u
#define SEMI_REQ_READ      6u
#define SEMI_REQ_READC     7u
#define SEMI_REQ_ISTTY     9u
#define SEMI_REQ_SEEK      10u
#define SEMI_REQ_FLEN      12u
#define SEMI_REQ_RENAME    15u  /* Xtensa only, as are the four below */
#define SEMI_REQ_STAT      25u
#define SEMI_REQ_FSTAT     26u
#define SEMI_REQ_UNLINK    27u
#define SEMI_REQ_GETTIME   28u

/* Operation results. */
#define SEMI_OP_DONE        0
#define SEMI_OP_FORWARDED   1
#define SEMI_OP_UNSUPPORTED 2
#define SEMI_OP_WAIT_INPUT  3
#define SEMI_OP_FAILED      (-1)

#define SEMI_TT_HANDLE 0xFFFFFF00u  /* the console handle SYS_OPEN gives for ":tt" */

#define SEMI_ERR_BADF        9
#define SEMI_ERR_NOMEM       12
#define SEMI_ERR_NAMETOOLONG 38
#define SEMI_ERR_UNSUPPORTED 129

struct SEMI_REQUEST {
  uint32_t Type;    /* SEMI_REQ_*; 0 = none */
  uint32_t Step;
  uint64_t Value;   /* requested length (write, read), handle (file length) */
  uint64_t Value2;  /* kept position, then length (file length) */
};

/* A host file the target opened (newest first). */
struct SEMI_FILE {
  SEMI_FILE* pNext;
  SYS_HANDLE hFile;
  uint64_t   Handle;
};

/* One architecture's operations. */
struct SEMI_TABLE {
  void (*pfEnable)(const char* sArgs, char* sOut, uint32_t OutSize);
  void (*pfDisable)(void);
  int  (*pfOnHalt)(uint32_t PCRegIndex, uint64_t PC);
  int  (*pfOnFileIOReply)(const SEMI_REPLY* pReply, int64_t RetCode, int IsError, uint32_t ErrNo);
};

struct SEMI_STATE {
  const SEMI_TABLE* pTable = nullptr;
  SEMI_FILE* pFiles = nullptr;
  uint64_t   LastHandle = 3;     /* incremented before use: the first file gets 4 */
  SEMI_REQUEST Req = {};
  uint64_t   ResumeAddr = 0;
  uint64_t   SavedStatus = 0;
  uint32_t   SVCVectorMode = 0;
  uint32_t   BreakOnError = 0;
  uint8_t    LastWasCR = 0;      /* SYS_WRITEC: the last character was a CR */
  uint64_t   WaitInputPC = ~0ull;  /* SYS_READC waits for input at this PC (printed once) */
};

SEMI_STATE& SEMI_GetState();

/* Whether the core family is one of the list. */
inline bool SEMI_FamilyIn(uint32_t Family, std::initializer_list<uint32_t> List) {
  for (uint32_t f : List) {
    if (f == Family) {
      return true;
    }
  }
  return false;
}
extern const SEMI_TABLE SEMI_DisabledTable;
extern const SEMI_TABLE SEMI_ARMTable;
extern const SEMI_TABLE SEMI_RISCVTable;
extern const SEMI_TABLE SEMI_XtensaTable;

/* The process-wide error number read back by SYS_ERRNO. */
void     SEMI_SetErrNo(uint32_t ErrNo);
uint32_t SEMI_GetErrNo(void);

/* An operation's view of the call. */
struct SEMI_CALL {
  uint64_t Param;   /* R1 */
  int64_t  Result;  /* for R0 */
  bool     Term;    /* IOClient bit 0 */
  bool     GDB;     /* IOClient bit 1 */
};

/* Runs ARM semihosting operation Op: SEMI_OP_*. */
int  SEMI_RunOperation(uint32_t Op, SEMI_CALL* pCall);
/* Sends a File-I/O request and keeps it pending. */
void SEMI_SendRequest(uint32_t Type, uint64_t Value, const char* sText);
/* Turns a reply into the result of the pending request: 1 final (result
 * in *pResult), 0 not final (the next request was sent). */
int  SEMI_ConvertReply(const SEMI_REPLY* pReply, int64_t RetCode, int IsError, int64_t* pResult);
/* The host flags of a SYS_OPEN mode: 0 and the GDB and file-layer flags,
 * or -1 (flags 0) for a mode outside the table. */
int  SEMI_GetOpenFlags(uint32_t Mode, uint32_t* pGDBFlags, uint32_t* pFileFlags);
/* Closes every host file (shutdown). */
void SEMI_FreeFiles(void);
/* 4 or 8: the width of parameter words. */
uint32_t SEMI_WordSize(void);

/* Dispatchers of the ARM operation numbers (SEMI_Dispatch.cpp). Runs
 * operation Op with parameter Param by the I/O client setting: IOClient 0
 * gives Op back as the result; an unsupported operation warns with the
 * operation register's name sOpReg ("R0", "a0"). Results go through
 * pfWriteResult. 0 done, 1 forwarded, 2 unsupported, 3 waiting for input,
 * -1 failed (stop record set, the core stays halted). */
int  SEMI_DispatchOperation(uint64_t Op, uint64_t Param, const char* sOpReg, void (*pfWriteResult)(uint64_t Value));
/* The argument of "semihosting enable" (blanks and an optional "="
 * skipped): "soft" switches semihosting on without a vector ("Handle on
 * BKPT"), a 64-bit address with the trap breakpoint there ("Break on
 * <address>"); text that does not parse leaves it off ("Could not parse
 * parameter <VectorAddr>"). Each of these writes its reply and gives 1;
 * without an argument nothing happens and the result is 0 (the enable
 * handler then does its own default). */
int  SEMI_EnableByArg(const char* sArgs, char* sOut, uint32_t OutSize);
/* The stop record of a core that stays halted (trap, unless it exited). */
void SEMI_StopHalted(void);
/* "0x" and 8 hex digits, or 16 above 4 GB. */
void SEMI_FormatAddr(char* s, uint32_t n, uint64_t Addr);
/* A recognised trap at PC: "...Target halted for semihosting operation @
 * PC" (once while a read waits for input at PC), the resume address and
 * the saved status word (0: none) stored, the dispatcher run; then by its
 * result: failed -> 1 (the halt is reported); forwarded -> run state
 * "waiting for File-I/O", 0; waiting for input -> 0, retried at the next
 * poll; done -> the status word (when not 0) to StatusRegIndex and the
 * resume address to the PC (probe register PCRegIndex); unsupported -> the
 * PC only without a saved status word; in both the core runs, 0. */
int  SEMI_ServeTrap(uint32_t PCRegIndex, uint64_t PC, uint64_t ResumeAddr, uint64_t SavedStatus,
                    uint32_t StatusRegIndex, int (*pfDispatch)(void));

#endif
