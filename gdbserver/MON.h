/*
 * MON: the monitor commands of the GDB server: the command tables, the
 * dispatch of a command text (from GDB's "monitor ..." or a line of a GDB
 * init script), the help text, the script reader and the argument parsers
 * that the command handlers share.
 *
 *   char acOut[1024];
 *   if (GDB_HandleMonitorCommand(pCtx, "MemU32 0x20000000", acOut, sizeof(acOut)) > 0) { ... }
 *   GDB_RunScriptFile(pCtx, "init.txt");
 *
 * Numbers in command texts are decimal unless "0x" (lower-case x) starts
 * them. A handler writes one reply text (possibly empty) into its buffer,
 * always terminated and within the buffer's size.
 */
#ifndef MON_H
#define MON_H

#include <stdint.h>

#include "GDB.h"
#include "MON_NUMBER.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Handler of a command row: the text after the matched name. */
typedef void GDB_MON_HANDLER(GDB_CONTEXT* pCtx, const char* sArgs, char* sOut, uint32_t OutSize);

#define GDB_MON_FLAG_QUIET 1u  /* echo and reply to the log only */

typedef struct GDB_MON_CMD {
  GDB_MON_HANDLER* pfHandler;  /* null: the command is not available */
  uint32_t    Flags;           /* GDB_MON_FLAG_* */
  const char* asName[4];       /* matched in order; empty slots null */
  const char* sHelp;           /* null: not listed by the help */
  const char* sSyntax;         /* null: none */
} GDB_MON_CMD;

/* The main table (75 rows) and the Xtensa table (6 rows), in lookup order. */
const GDB_MON_CMD* GDB_GetMonitorTable(uint32_t* pNumRows);
const GDB_MON_CMD* GDB_GetXtensaMonitorTable(uint32_t* pNumRows);

/* Runs a command text: -1 no such command (warning printed); 0 the help or
 * a quiet command; 1 any other command. */
int  GDB_HandleMonitorCommand(GDB_CONTEXT* pCtx, const char* sCmd, char* sOut, uint32_t OutSize);
/* The row whose name starts the text at the cursor (Xtensa rows first for
 * an xt-gdb client; rows without handler skipped): the cursor then stands
 * after the name and *pSlot tells which name matched. Null when none. */
const GDB_MON_CMD* GDB_FindMonitorCommand(GDB_CONTEXT* pCtx, const char** ppCursor, uint32_t* pSlot);
/* The help text: the list of commands, or the syntax and help of the
 * command named in sText. */
void GDB_MonitorHelp(GDB_CONTEXT* pCtx, const char* sText, char* sOut, uint32_t OutSize);
/* Runs every line of a script text as a command (lines of up to 511
 * characters). Commands of a script come from the local user: rows kept
 * from remote peers are allowed there. */
void GDB_RunScript(GDB_CONTEXT* pCtx, const char* sText);
/* Reads a script file whole and runs it; nothing for an empty path. */
void GDB_RunScriptFile(GDB_CONTEXT* pCtx, const char* sPath);

/* Script reader. */
void SCRIPT_SkipComments(const char** ppCursor);  /* blanks, line ends and comments */
void SCRIPT_SkipLine(const char** ppCursor);      /* to the next line feed (or the end) */
void SCRIPT_SkipBlockComment(const char** ppCursor);  /* past the next star-slash (or to the end) */
/* The next line (blanks and comments before it skipped), at most n - 1
 * characters: 1, or 0 at the end of the text. */
int  SCRIPT_ReadLine(const char** ppCursor, char* sBuffer, uint32_t BufferSize);
/* 1 when the text (after blanks, skipped in any case) starts with the
 * word, case ignored, and no letter, digit or "_" follows; the cursor then
 * stands after the word. */
int  SCRIPT_EatKeyword(const char** ppCursor, const char* sWord);

/* Argument parsers: MON_ParseNumber (MON_NUMBER.h, netbase/); MON_ParseString:
 * blanks, then a word or a double-quoted text, at most n - 1 characters;
 * then blanks and one "," are skipped. */
void MON_ParseString(const char** ppCursor, char* sBuffer, uint32_t BufferSize);
/* Appends n blanks to the text (within its buffer of BufferSize). */
void MON_PadBlanks(char* sText, uint32_t NumBlanks, uint32_t BufferSize);

/* The data watchpoint of "bd", "bdh", "bdb" (access size 4, 2, 1). */
void GDB_MonSetDataWatch(GDB_CONTEXT* pCtx, const char* sArgs, char* sOut, uint32_t OutSize, uint32_t Size);
/* "Resetting target", or with the library's name and text of the type. */
void GDB_FormatResetText(int32_t ResetType, char* sOut, uint32_t OutSize);
/* The mode of a CPSR / PSTATE value, in a buffer of the calling thread
 * (valid until that thread's next call). */
const char* GDB_ARMModeText(uint32_t CPSR);
const char* GDB_AArch64ModeText(uint64_t PState);

/* 1 when the connection's peer is a loopback address (127.0.0.0/8, ::1,
 * ::ffff:127.x.y.z). */
int  GDB_IsLoopbackPeer(const GDB_CONTEXT* pCtx);
/* 1 for a loopback address of either family (as GDB_IsLoopbackPeer). */
int  GDB_IsLoopbackAddr(const uint8_t* pAddr16, int IsIPv6);
/* The peer address as text ("10.0.0.1", "::1"). */
void GDB_FormatPeerAddr(const uint8_t* pAddr16, int IsIPv6, char* sBuf, uint32_t BufSize);

/* Test seam: while set, the rows whose action waits or reaches the host
 * ("sleep", "waithalt", "step", "loadbin") only parse their arguments. */
void MON_TEST_SetParseOnly(int OnOff);
int  MON_TEST_IsParseOnly(void);

#ifdef __cplusplus
}
#endif

#endif
