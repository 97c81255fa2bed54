/* MON_Internal: the handlers of the monitor command rows. */
#ifndef MON_INTERNAL_H
#define MON_INTERNAL_H

#include <cstdarg>
#include <cstdio>

#include "GDB_Internal.h"
#include "MON.h"
#include "UTIL.h"

/* The reply text (bounded, always terminated). */
void MON_Reply(char* sOut, uint32_t OutSize, const char* sFormat, ...) __attribute__((format(printf, 3, 4)));
/* Past blanks, then past one optional separator c (0: none) and blanks. */
const char* MON_SkipSep(const char* s, char c);
/* A number whose failure leaves the parser's text as the reply: true when
 * it was read. */
bool MON_Number(const char** ps, uint64_t* pValue, char* sOut, uint32_t OutSize);
/* The same for a field that holds at most Max: a larger value is refused
 * ("ERROR: Value out of range"), never cut. */
/* The refusal of a value that is not one of the row's choices: "Syntax:",
 * the command's name and its syntax text. */
void MON_SyntaxReply(const char* sName, char* sOut, uint32_t OutSize);
bool MON_NumberUpTo(const char** ps, uint64_t Max, uint64_t* pValue, char* sOut, uint32_t OutSize);
/* Rows that reach host files or library scripts: true for a script's
 * command or a loopback peer; otherwise the refusal is the reply and a
 * warning names the peer. */
bool MON_AllowedForPeer(GDB_CONTEXT* pCtx, const char* sRow, char* sOut, uint32_t OutSize);

/* Handlers of the rows. */
GDB_MON_HANDLER MON_AllowRemoteRead;
GDB_MON_HANDLER MON_AllowRemoteWrite;
GDB_MON_HANDLER MON_AllowSimulation;
GDB_MON_HANDLER MON_CP15;
GDB_MON_HANDLER MON_ClrBP;
GDB_MON_HANDLER MON_ClrWP;
GDB_MON_HANDLER MON_DataWatch16;
GDB_MON_HANDLER MON_DataWatch32;
GDB_MON_HANDLER MON_DataWatch8;
GDB_MON_HANDLER MON_Device;
GDB_MON_HANDLER MON_DisableChecks;
GDB_MON_HANDLER MON_EnableChecks;
GDB_MON_HANDLER MON_Endian;
GDB_MON_HANDLER MON_ExcludeFlashCacheRange;
GDB_MON_HANDLER MON_Exec;
GDB_MON_HANDLER MON_FakeHalt;
GDB_MON_HANDLER MON_FlashBreakpoints;
GDB_MON_HANDLER MON_FlashCFI;
GDB_MON_HANDLER MON_FlashCPUClock;
GDB_MON_HANDLER MON_FlashDownload;
GDB_MON_HANDLER MON_FlashErase;
GDB_MON_HANDLER MON_GetArgs;
GDB_MON_HANDLER MON_Go;
GDB_MON_HANDLER MON_Halt;
GDB_MON_HANDLER MON_Interface;
GDB_MON_HANDLER MON_IsHalted;
GDB_MON_HANDLER MON_JTAGConf;
GDB_MON_HANDLER MON_LoadBin;
GDB_MON_HANDLER MON_MemU16;
GDB_MON_HANDLER MON_MemU32;
GDB_MON_HANDLER MON_MemU8;
GDB_MON_HANDLER MON_ReadAP;
GDB_MON_HANDLER MON_ReadAPEx;
GDB_MON_HANDLER MON_ReadCSR;
GDB_MON_HANDLER MON_ReadClocks;
GDB_MON_HANDLER MON_ReadDP;
GDB_MON_HANDLER MON_ReadMemAP;
GDB_MON_HANDLER MON_Reg;
GDB_MON_HANDLER MON_Regs;
GDB_MON_HANDLER MON_RemotePort;
GDB_MON_HANDLER MON_Reset;
GDB_MON_HANDLER MON_RTOS;
GDB_MON_HANDLER MON_RTOSConf;
GDB_MON_HANDLER MON_Select;
GDB_MON_HANDLER MON_SetArgs;
GDB_MON_HANDLER MON_SetBP;
GDB_MON_HANDLER MON_Sleep;
GDB_MON_HANDLER MON_Speed;
GDB_MON_HANDLER MON_Step;
GDB_MON_HANDLER MON_STRACEConfig;
GDB_MON_HANDLER MON_STRACERead;
GDB_MON_HANDLER MON_STRACEStart;
GDB_MON_HANDLER MON_STRACEStop;
GDB_MON_HANDLER MON_SWODisableTarget;
GDB_MON_HANDLER MON_SWOEnableTarget;
GDB_MON_HANDLER MON_SWOGetMaxSpeed;
GDB_MON_HANDLER MON_SWOGetSpeedInfo;
GDB_MON_HANDLER MON_SWOStart;
GDB_MON_HANDLER MON_SWOStop;
GDB_MON_HANDLER MON_VerifyDownload;
GDB_MON_HANDLER MON_WICE;
GDB_MON_HANDLER MON_WaitHalt;
GDB_MON_HANDLER MON_WorkRAM;
GDB_MON_HANDLER MON_WriteAP;
GDB_MON_HANDLER MON_WriteCSR;
GDB_MON_HANDLER MON_WriteClocks;
GDB_MON_HANDLER MON_WriteDP;
GDB_MON_HANDLER MON_XtBreakIn;
GDB_MON_HANDLER MON_XtBreakOut;
GDB_MON_HANDLER MON_XtDefaultReset;
GDB_MON_HANDLER MON_XtNotImplemented;
GDB_MON_HANDLER MON_XtReset;

/* Semihosting rows (GDB_MonSemihosting.cpp). */
GDB_MON_HANDLER MON_SemiEnable;
GDB_MON_HANDLER MON_SemiDisable;
GDB_MON_HANDLER MON_SemiIOClient;
GDB_MON_HANDLER MON_SemiBreakOnError;
GDB_MON_HANDLER MON_SemiARMSWI;
GDB_MON_HANDLER MON_SemiThumbSWI;
GDB_MON_HANDLER MON_SemiAArch64SWI;

#endif
