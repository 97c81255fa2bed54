/*
 * TOVAN: the test-application runner. Tovan opens an application's ELF
 * file, connects a probe, has the probe library download the file, starts
 * the Quorl terminal, sets SP and PC, runs the target and shows what it
 * writes until the application reports its end; the program's exit code is
 * the application's result.
 *
 *   int main(int argc, char** argv) { return TOVAN_Main(argc, argv); }
 *
 * The settings record is one global (TOVAN_Settings); every way out of the
 * program is TOVAN_Exit, which closes what is open and ends the process.
 * Tests replace the ways the module reaches the outside (process exit,
 * console, the Quorl channel calls) with TOVAN_TEST_SetHooks.
 */
#ifndef TOVAN_H
#define TOVAN_H

#include <stdarg.h>
#include <stdint.h>

#include "ELFFILE.h"
#include "SYS_SOCKET.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOVAN_ADDR_NONE 0xFFFFFFFFu  /* an address that is not set */

/* Feature flags. */
#define TOVAN_FEAT_QUORL       (1u << 0)  /* Quorl terminal on */
#define TOVAN_FEAT_QUORL_MUST  (1u << 1)  /* a missing control block is an error */
#define TOVAN_FEAT_SEMIHOST    (1u << 2)  /* semihosting on */
#define TOVAN_FEAT_TRAP_BKPT   (1u << 3)
#define TOVAN_FEAT_TRAP_SVC    (1u << 4)
#define TOVAN_FEAT_DEBUGHALT   (1u << 5)
#define TOVAN_FEAT_TRAP_RISCV  (1u << 6)

/* PC and SP modes. */
#define TOVAN_INIT_VECTOR 0  /* from the vector table */
#define TOVAN_INIT_ENTRY  1  /* PC only: the ELF entry point */
#define TOVAN_INIT_FIXED  2  /* the given value */
#define TOVAN_INIT_NONE   3  /* not set */

/* Probe selection. */
#define TOVAN_SELECT_DEFAULT  0
#define TOVAN_SELECT_USB_SN   1
#define TOVAN_SELECT_NICKNAME 2
#define TOVAN_SELECT_IP       3

#define TOVAN_MAX_ARG_LEN 127  /* "--args" and "--send" texts */
#define TOVAN_LINE_BUF_SIZE 0x1000000u  /* 16 MB: a line buffer */
#define TOVAN_LINE_FULL     0xFFFFFEu   /* the position at which a line is complete anyway */
#define TOVAN_SEPARATOR "==============================================\n"

/* One relayed Quorl channel. The bytes of a socket receive that the
 * channel's down ring did not take yet wait in abRest. */
typedef struct TOVAN_REDIRECT {
  uint32_t   Channel;
  uint32_t   Port;
  SYS_SOCKET Socket;        /* -1 none */
  uint8_t    abRest[1023];
  uint32_t   RestOff;       /* next byte of abRest to write */
  uint32_t   RestLen;       /* end of the bytes in abRest */
} TOVAN_REDIRECT;

/* One text to give to the target, at once or after its trigger. */
typedef struct TOVAN_SEND {
  char*    sTrigger;      /* null: none */
  char*    sText;         /* the "--send" text with "\n" appended */
  uint32_t TextLen;
  uint32_t TriggerLen;
  uint16_t MatchPos;      /* trigger bytes matched so far */
  uint16_t Pending;       /* bytes of the text still to give; the next is at TextLen - Pending */
} TOVAN_SEND;

typedef struct TOVAN_SETTINGS {
  const char* sElfPath;
  const char* sWildExit;       /* "*STOP*" */
  const char* sWildArgs;       /* "*ARGS*" */
  const char* sWildPass;       /* null: none */
  const char* sWildFail;
  const char* sDevice;         /* "STM32F407IE" */
  uint32_t    Interface;       /* 1 SWD, 0 JTAG */
  uint32_t    SpeedKHz;        /* 4000 */
  int         Select;          /* TOVAN_SELECT_* */
  uint32_t    SerialNo;
  const char* sNickname;
  const char* sHost;
  uint32_t    Features;        /* TOVAN_FEAT_* */
  const char* sArgs;           /* null: none */
  const char* sSend;           /* as given, null: none */
  const char* sTrigger;
  int         NoDelete, NoRename, Sandbox;
  int         WaitKey;
  int         CopyToStderr;
  int         NoGui;
  int         DryRun;
  const char* sScriptFile;
  int         PCMode;
  uint32_t    PC;
  int         SPMode;
  uint32_t    SP;
  int         Verbosity;       /* 0 silent, 1 normal, 2 verbose */
  int         FileOnly;
  const char* sLogPath;
} TOVAN_SETTINGS;

extern TOVAN_SETTINGS TOVAN_Settings;

/* Register numbers of a core family (-1 none) and its traps. */
typedef struct TOVAN_CORE_INFO {
  int32_t PC, R0, R1, RetAddr, SP;
} TOVAN_CORE_INFO;

/* Program (TOVAN_Main.cpp, TOVAN_Options.cpp, TOVAN_Start.cpp). */
int  TOVAN_Main(int argc, char** argv);           /* never returns: the program ends through TOVAN_Exit */
void TOVAN_SetDefaults(void);                     /* clears the settings and sets the defaults */
void TOVAN_ParseArgs(int argc, char** argv);      /* errors end the program */
void TOVAN_PrintHelp(void);
void TOVAN_PrintBanner(void);
void TOVAN_PrintDLLVersion(void);
/* "V%d.%.2d<letters>" of a probe-library version number into sBuf. */
void TOVAN_FormatDLLVersion(uint32_t Version, char* sBuf, int BufSize);
const char* TOVAN_GetProductText(void);           /* "Kovren Tovan V9.64 Command Line Version" */
void TOVAN_InitAppAddresses(void);
void TOVAN_FindVectorTable(uint32_t* pAddr);
void TOVAN_WriteStartRegisters(void);
void TOVAN_RunOutputLoop(void);
void TOVAN_OnDLLError(const char* sText);
void TOVAN_Exit(int Code, const char* sFormat, ...) __attribute__((format(printf, 2, 3)));

/* Core table (TOVAN_Core.cpp): 0 and the numbers, or -1 for a family that
 * is not in the table. */
int TOVAN_GetCoreInfo(uint32_t Family, TOVAN_CORE_INFO* pInfo);
int TOVAN_HasSVCTrap(uint32_t Family);
int TOVAN_HasBKPTTrap(uint32_t Family);
int TOVAN_HasRISCVTrap(uint32_t Family);
uint32_t TOVAN_GetCoreFamily(void);               /* the connected device's, 0 before */

/* Target output, wildcards and Quorl channels (TOVAN_Quorl.cpp, TOVAN_Text.cpp). */
int  TOVAN_AddSend(const char* sText, const char* sTrigger);
void TOVAN_MatchTriggers(const uint8_t* pData, uint32_t NumBytes);
void TOVAN_PollQuorl(void);
void TOVAN_HandleTargetText(const char* pText, uint32_t NumBytes);
void TOVAN_PrintTarget(const char* pText, uint32_t NumBytes);
const char* TOVAN_FindWildcard(const char* sWildcard, const char* sLine);
int  TOVAN_AddRedirect(uint32_t Channel, uint32_t Port);
void TOVAN_ConnectRedirects(void);
void TOVAN_FreeLists(void);                       /* closes the sockets (last first), frees the lists */
int  TOVAN_GetNumSends(void);
const TOVAN_SEND* TOVAN_GetSend(int Index);

/* Semihosting (TOVAN_Semihost.cpp, TOVAN_SemihostFiles.cpp). The trap
 * handler serves the operation the halted core asks for and lets it run
 * on; a halt that is no trap, and every host-side failure, ends the program. */
int SemihostHandleHalt(void);
/* One operation: *pOpAndResult holds the number on entry and the result on
 * return. 0, or -1 for a number outside the table or a host-side failure. */
int SemihostDispatch(uint32_t* pOpAndResult, uint32_t Param);
/* The depth of the path below the working folder, or -1 when it lies outside. */
int SemihostIsInSandbox(const char* sPath);
/* SH_SYS_WRITEF: the format and argument list of the block at Param,
 * formatted on the host into the target-text road. */
int SemihostWriteF(uint32_t Param);

/* Console output and log file (TOVAN_Output.cpp, TOVAN_Log.cpp). */
void TOVAN_Print(int Level, const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
void TOVAN_Write(const char* sText);
void TOVAN_Error(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
void TOVAN_ErrorV(const char* sFormat, va_list Args);
void TOVAN_Warning(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
void TOVAN_OpenLog(const char* sPath);
void TOVAN_LogRecord(const char* pText, uint32_t NumBytes, int Type);  /* Type 1: "*TOVAN" tag, 0 none */
void TOVAN_OnDLLLog(const char* sText);
void TOVAN_LogBufferText(const char* pText, uint32_t NumBytes);
void TOVAN_LogFlushText(void);

/* Test seams: each null entry keeps the real function. */
typedef struct TOVAN_TEST_HOOKS {
  void (*pfExit)(int Code);                                   /* ends the process */
  void (*pfConsole)(int Fd, const char* pText, uint32_t n);   /* fd 1 or 2 */
  int  (*pfQuorlRead)(uint32_t Channel, void* pBuf, uint32_t Size);
  int  (*pfQuorlWrite)(uint32_t Channel, const void* pData, uint32_t NumBytes);
} TOVAN_TEST_HOOKS;
void TOVAN_TEST_SetHooks(const TOVAN_TEST_HOOKS* pHooks);
const TOVAN_TEST_HOOKS* TOVAN_TEST_GetHooks(void);
void TOVAN_TEST_Reset(void);  /* line positions, lists and the log buffer as at start */

#ifdef __cplusplus
}
#endif

#endif
