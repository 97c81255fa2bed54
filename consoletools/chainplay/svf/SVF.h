/*
 * SVF: the reader of Serial Vector Format files. It reads a file into
 * memory and parses it command by command (ENDDR, ENDIR, FREQUENCY, HDR,
 * HIR, PIOMAP, PIO, RUNTEST, SDR, SIR, STATE, TDR, TIR, TRST), keeps the
 * state the commands leave behind (scan parameters, end states, the run
 * state, the PIOMAP columns) and hands every command that moves the chain
 * to an executor as soon as it parsed without error. The JTAG executor
 * (TAP.h) is the default; a test installs one of its own.
 *
 *   SVF_RUN_CONTEXT Ctx = {sPath, pfLog};   SVF_SetRunContext(&Ctx);
 *   int Class = SVF_RunFile(sPath);          // SVF_CLASS_NONE when the file played
 *
 * Errors: only the first error of a run is recorded and printed
 * (SVF_SetError); its class is the outcome. A syntax error is printed with
 * the file, line, column and the text of the line; the failing command and
 * every command after it are not carried out. One run at a time: the state
 * of this module is process-wide.
 */
#ifndef SVF_H
#define SVF_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error classes of a run (ChainPlay's exit codes). */
#define SVF_CLASS_NONE   0  /* the file played */
#define SVF_CLASS_MEMORY 1  /* no memory */
#define SVF_CLASS_FILE   2  /* the file could not be opened or read */
#define SVF_CLASS_SYNTAX 3  /* syntax or meaning of the SVF text */
#define SVF_CLASS_TDO    4  /* TDO read from the target did not match */

/*********************************************************************
 * Run context and errors (SVF_Error.cpp)
 */
/* Writes one trace line (format and arguments; no line end) to the log; a
 * log operation that has no file open returns at once, unformatted. */
typedef void SVF_LOG_FUNC(const char* sFormat, va_list Args);

typedef struct {
  const char*   sPath;   /* the SVF file being played */
  SVF_LOG_FUNC* pfLog;   /* the trace, or null for none */
} SVF_RUN_CONTEXT;

/* The context every SVF module traces through (kept, not copied; null = none). */
void SVF_SetRunContext(const SVF_RUN_CONTEXT* pContext);
const SVF_RUN_CONTEXT* SVF_GetRunContext(void);
/* One trace line through the context's log operation. */
void SVF_Log(const char* sFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* Records Class with "\nERROR:\n  <text>\n" on the console, unless an
 * error is recorded already (then nothing happens). */
void SVF_SetError(const char* sText, int Class);
/* "\nWARNING:\n  <text>\n" on the console; the outcome stays. */
void SVF_Warning(const char* sText);
int  SVF_GetErrorClass(void);   /* the class recorded, SVF_CLASS_NONE when none */
void SVF_ClearError(void);      /* a new run: nothing recorded */

/*********************************************************************
 * The lexer and its error sink
 */
typedef struct {
  const char* pText;       /* start of the text (terminated by NUL) */
  const char* pPos;        /* next character */
  const char* pLineStart;  /* start of the current line */
  int Line;                /* of pPos, from 0 */
  int Column;              /* of pPos, from 0 */
  int HasError;            /* a syntax error was reported: every lexer operation fails */
} SVF_LEXER;

/* Receives the text of a syntax error (once per run). */
typedef void SVF_ERROR_FUNC(void* pUser, const char* sText);
typedef struct {
  SVF_ERROR_FUNC* pfError;
  void*           pUser;
} SVF_ERROR_SINK;

/* What SVF_RunFile installs: the sink's user data, and the sink that
 * formats "<text>\n  Error in file [<path>], line <n>, column <n>:\n
 * \"<the line, at most 75 characters>\"\n" (at most 499 characters) and
 * records it with SVF_CLASS_SYNTAX. */
typedef struct {
  const SVF_LEXER* pLexer;
  const char*      sPath;
} SVF_FILE_SINK;
void SVF_FileErrorSink(void* pUser, const char* sText);

/* Sets a lexer to the start of a text. */
void SVF_InitLexer(SVF_LEXER* pLexer, const char* sText);

/*********************************************************************
 * Playing
 */
/* Reads the file whole and plays it with the file sink: the class of the
 * first error (SVF_CLASS_FILE when it cannot be opened or read,
 * SVF_CLASS_MEMORY without memory for it). */
int SVF_RunFile(const char* sPath);
/* Plays a text in memory: resets the SVF state, sets the default speed of
 * 1000 kHz, runs command after command until the end of the text or the
 * first error, then flushes the executor and resets the state again. */
void SVF_Run(SVF_LEXER* pLexer, const SVF_ERROR_SINK* pSink);

/*********************************************************************
 * The SVF state (SVF_State.cpp), as the executor reads it
 */
/* Scan kinds, one parameter set each. */
enum { SVF_SCAN_HDR, SVF_SCAN_HIR, SVF_SCAN_SDR, SVF_SCAN_SIR, SVF_SCAN_TDR, SVF_SCAN_TIR, SVF_NUM_SCANS };

/* One scan command kind's parameters. A buffer holds the bit string least
 * significant bit first (byte 0 holds the rightmost two hex digits, bit 0
 * of byte 0 is the first bit shifted) and has max(ceil(NumBits / 8), data
 * bytes) bytes, zero-filled beyond the data; null = not given. */
typedef struct ScanParams {
  uint32_t NumBits;
  uint8_t* pTDI;
  uint8_t* pTDO;
  uint8_t* pMASK;
  uint8_t* pSMASK;
} ScanParams;

const ScanParams* SVF_GetScanParams(int Kind);  /* SVF_SCAN_*; owned by the reader */
int SVF_GetEndDR(void);        /* TAP states of TAP.h */
int SVF_GetEndIR(void);
int SVF_GetRunState(void);
int SVF_GetRunEndState(void);

/* Logs "Resetting internal SVF data state", frees the six parameter sets,
 * sets the end states and the run states to Run-Test/Idle, makes the
 * executor's TAP state unknown and forgets the PIOMAP columns. */
void SVF_ResetState(void);

/*********************************************************************
 * The executor the reader drives
 */
typedef struct {
  void (*pfExecSDR)(void);   /* the SDR set with HDR and TDR */
  void (*pfExecSIR)(void);   /* the SIR set with HIR and TIR */
  /* clocks (0 = none given), SCK flag, times in microseconds (-1 = none) */
  void (*pfExecRUNTEST)(uint32_t NumClocks, int IsSCK, int64_t MinTimeUs, int64_t MaxTimeUs);
  void (*pfExecSTATE)(const int* paStates, int NumStates);
  void (*pfExecFREQUENCY)(uint64_t Hz);
  void (*pfSetSpeed)(uint32_t kHz);   /* the default speed of a run */
  void (*pfFlush)(void);              /* the end of a run: what is queued goes out */
  void (*pfForgetState)(void);        /* the TAP state becomes unknown */
} SVF_EXECUTOR;

/* The executor of the next runs (kept, not copied); null = the JTAG executor. */
void SVF_SetExecutor(const SVF_EXECUTOR* pExecutor);

#ifdef __cplusplus
}
#endif

#endif
