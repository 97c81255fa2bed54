/* STR9: the flash of an STR91x through its JTAG flash TAP (library str91x)
 * and the ZelvoSTR91x program built on it.
 *
 *   STR9_IRPre = 0; STR9_IRPost = 9; STR9_DRPre = 0; STR9_DRPost = 2;
 *   STR9_ReduceChain();                 // the ARM9 TAP leaves the chain
 *   if (STR9_IdentifySize() == 0) { ... STR9_GetLayout() ... }
 *
 * All JTAG goes through the probe library's raw calls (JTAG_StoreRaw,
 * JTAG_GetU8, JTAG_GetU32, JTAG_SyncBits); every primitive ends with a sync,
 * so it is one round trip to the probe.
 */
#ifndef STR9_H
#define STR9_H

#include <stdint.h>

#include "ZELVO_API.h"

/* Chain around the flash TAP: instruction bits and bypass bits of the
 * devices nearer TDO (Pre) and nearer TDI (Post). */
extern uint32_t STR9_IRPre, STR9_IRPost, STR9_DRPre, STR9_DRPost;
extern uint32_t STR9_SpeedKHz;  /* the JTAG clock, for the bounds of STR9_WaitReady */

/* Status byte of the flash TAP. */
#define STR9_STATUS_READY   0x04
#define STR9_STATUS_ERROR   0x10
#define STR9_STATUS_SECURED 0x40

/* Bounds of STR9_WaitReady in ms. */
#define STR9_WAIT_OPERATION_MS 2000   /* program, sector erase, blank check, OTP write */
#define STR9_WAIT_CHIP_ERASE_MS 60000 /* full chip erase */

/* Sector numbers beyond the banks. */
#define STR9_SECTOR_CONFIG 49
#define STR9_SECTOR_USER   50
#define STR9_SECTOR_OTP    51

/* One flash layout (bank 0 at 0, bank 1 after it). */
typedef struct STR9_LAYOUT {
  uint32_t Bank0Sectors, Bank0SectorSize, Bank0Start;
  uint32_t Bank1Sectors, Bank1SectorSize, Bank1Start;
  uint32_t SizeCode;
} STR9_LAYOUT;

#define STR9_NUM_LAYOUTS 4
const STR9_LAYOUT* STR9_GetLayout(void);     /* the current layout */
int  STR9_GetLayoutIndex(void);
void STR9_SetLayoutIndex(int Index);         /* 0 to 3 */
/* Sector number of an address (bank 1 sector k is 32 + k), or -1. */
int  STR9_SectorOf(uint32_t Addr);
uint32_t STR9_Bank1End(void);                /* end of bank 1 of the current layout */

/* Scans */
void STR9_IdleClocks(uint32_t n);
void STR9_IrScan(uint8_t Code, uint32_t Idle);
uint8_t  STR9_DrScan8(uint8_t Value, int Capture, uint32_t Idle);
uint32_t STR9_DrScan32(uint32_t Value, int Capture, uint32_t Idle);
void STR9_DrScan64(uint32_t Low, uint32_t High, uint32_t* pLow, uint32_t* pHigh, uint32_t Idle);
void STR9_ReduceChain(void);
void STR9_TapReset(void);                    /* 6 clocks TMS 1,1,1,1,1,0: all TAPs to Run-Test/Idle */

/* ISC sequences; results: 0 or the status, negative on failure */
void STR9_IscEnable(void);
void STR9_IscExit(void);
void STR9_Select(uint8_t Code);
int  STR9_ReadStatus(void);                  /* the status byte */
int  STR9_WaitReady(uint32_t LimitMs);       /* the last status; -1 after "Flash does not report ready" */
int  STR9_ClearError(void);
int  STR9_ReadConfig(uint32_t* pLow, uint32_t* pHigh);
int  STR9_WriteConfig(uint32_t LowMask, uint32_t HighMask, int Set);
int  STR9_Erase(uint32_t Low, uint32_t High);        /* full chip erase for all ones, else masked */
int  STR9_BlankCheck(int Sector);                    /* 1 not blank, 0 blank, <0 */
int  STR9_ReadMemory(uint32_t Addr, uint32_t NumBytes, uint8_t* pDest);
int  STR9_ReadOTP(uint8_t* pDest32);
int  STR9_WriteOTP(const uint32_t* paWords, uint32_t NumWords);  /* NumWords even */
int  STR9_Secure(void);
int  STR9_IdentifySize(void);                /* 0 and the layout set; <0: layout 0 */

/* Program settings (STR9_ParseOptions) */
#define STR9_SELECT_NONE 0
#define STR9_SELECT_USB  1
#define STR9_SELECT_IP   2
typedef struct STR9_SETTINGS {
  char     acScript[512];    /* script file path */
  int      HasScript;
  char     acHost[128];      /* IP host */
  int      SelectKind;       /* STR9_SELECT_* */
  uint32_t USBNumber;
  uint32_t NumChainOptions;  /* chain options given */
} STR9_SETTINGS;
extern STR9_SETTINGS STR9_Settings;
/* The command line: 0, or -1 after its message (the program then ends). */
int  STR9_ParseOptions(int argc, char** argv);

/* The program: always 0. */
int  STR9_Run(int argc, char** argv);

/* Commands */
extern int STR9_LastFailed;                  /* the last command failed (the script branches test it) */
/* Runs one command line: 1 to go on, 0 for "q". */
int  STR9_ExecCommand(const char* sLine);
/* The word at the start of s (ignoring case, followed by the end, a line
 * feed or a blank): the text after it, or null. */
const char* STR9_MatchWord(const char* s, const char* sWord);
/* A hexadecimal argument (blanks, one optional ",", blanks, optional "0x",
 * 1 to 8 digits): 0 with *ps after it, or -1. */
int  STR9_ParseHex(const char** ps, uint32_t* pValue);

#endif
