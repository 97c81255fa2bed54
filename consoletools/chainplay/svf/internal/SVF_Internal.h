/*
 * SVF_Internal: what the reader's files share. The lexer operations work on
 * the lexer and sink of the run in progress (SVF_BeginParse); each fails at
 * once after a syntax error, so a handler in progress ends without effect.
 * Results: 0, or -1 after the error was reported.
 */
#ifndef SVF_INTERNAL_H
#define SVF_INTERNAL_H

#include <stdint.h>

#include "SVF.h"

/* The run's lexer and sink for the operations below. */
void SVF_BeginParse(SVF_LEXER* pLexer, const SVF_ERROR_SINK* pSink);
SVF_LEXER* SVF_Lexer(void);

/* A syntax error at the current position: reported through the sink while
 * the lexer's error flag is clear, then the flag is set. Always -1. */
int SVF_SyntaxError(const char* sFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
/* True once a syntax error was reported or any error class is recorded:
 * handlers then store and execute nothing. */
int SVF_Failed(void);

/* The value of a hex digit (either case), -1 for another character. */
inline int SVF_HexDigit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

char SVF_Peek(void);                 /* the next character (NUL at the end) */
char SVF_PeekAt(uint32_t Offset);    /* a character ahead of it (NUL beyond the end) */
void SVF_Advance(uint32_t NumChars); /* past characters of one line */
void SVF_SkipWhite(void);            /* blank, tab, LF, CR */
/* White space and comments before a keyword; -1 on a nested or unterminated block comment. */
int  SVF_SkipWhiteAndComments(void);
/* After white space, the word (case ignored, as a prefix of the text): 1 and
 * past it, or 0 with nothing moved. */
int  SVF_MatchWord(const char* sWord);
/* After white space, the character, else "Expected '<c>', Found ...". */
int  SVF_ExpectChar(char c);
/* After white space, a decimal or "0x" hexadecimal integer that fits 32 bits. */
int  SVF_ReadInteger(uint32_t* pValue);
/* After white space, a real number times 10^Scale, exact and truncated
 * towards 0; fails when it does not fit 63 bits. */
int  SVF_ReadReal(int Scale, int64_t* pValue);
/* After white space, letters, digits and "_" into sBuf (terminated); every
 * one is consumed, *pTooLong set when more came than fit. */
int  SVF_ReadIdentifier(char* sBuf, uint32_t BufSize, int* pTooLong);
/* After "(": the hex digits up to ")" (white space between them allowed,
 * ")" not consumed) decoded from the right into a new buffer of
 * max(ceil(NumBits / 8), data bytes) bytes, which must hold no set bit at
 * or above NumBits. *ppData owned by the caller (SYS_MEM_Free). A failed
 * allocation is recorded as SVF_CLASS_MEMORY. */
int  SVF_ReadHexData(const char* sParam, const char* sCommand, uint32_t NumBits, uint8_t** ppData);

/* A TAP state name (RESET, IDLE, DRSELECT ... IRUPDATE in this order), and
 * one that must be stable. */
int  SVF_ReadState(int* pState);
int  SVF_ReadStableState(int* pState);

/* The keyword of the next command: an ASCII letter, then the first table
 * keyword the text begins with (case ignored); 0 with its handler. */
typedef void SVF_HANDLER(void);
int  SVF_LookUpKeyword(SVF_HANDLER** ppfHandler);

/* The keyword table's handlers (SVF_Commands.cpp, SVF_RunTest.cpp, SVF_Pio.cpp). */
typedef struct {
  const char*  sKeyword;
  SVF_HANDLER* pfHandler;
} SVF_KEYWORD;
/* The table in its search order (PIOMAP before PIO), ended by a null keyword. */
const SVF_KEYWORD* SVF_GetKeywordTable(void);
void SVF_HandleRUNTEST(void);
void SVF_HandlePIOMAP(void);
void SVF_HandlePIO(void);

/* Scan parameters (SVF_ScanParams.cpp). */
int  SVF_ParseScanParams(const char* sCommand, ScanParams* pNew);
void HandleScanParams(ScanParams* pStored, uint32_t NumBits, uint8_t* pTDI, uint8_t* pTDO, uint8_t* pMASK,
                      uint8_t* pSMASK, const char* sCommand);
void SVF_FreeScanParams(ScanParams* p);   /* logs "FreeScanParams()"; 0 bits, no buffers */

/* The state (SVF_State.cpp). */
ScanParams* SVF_ScanSet(int Kind);
void SVF_SetEndDR(int State);
void SVF_SetEndIR(int State);
void SVF_SetRunStates(int RunState, int EndState);
/* PIOMAP columns: 0 = no PIOMAP seen. */
#define SVF_MAX_PIO_COLUMNS 128
#define SVF_MAX_COLUMN_NAME 31
enum { SVF_PIO_IN = 0, SVF_PIO_OUT = 1, SVF_PIO_INOUT = 2 };
int  SVF_GetPioColumns(void);
int  SVF_GetPioDirection(int Column);   /* from 0 */
void SVF_SetPioColumns(int NumColumns, const int* paDirection, const char (*paName)[SVF_MAX_COLUMN_NAME + 1]);

/* The executor of the run (SVF_SetExecutor's, or the JTAG executor). */
const SVF_EXECUTOR* SVF_Executor(void);

#endif
