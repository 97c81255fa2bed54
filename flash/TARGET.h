/*
 * TARGET: the target connection of the flash programmer. Connecting opens
 * the probe (APP_CONNECT.h), tells the library the device, power, caches
 * and RX ID code, configures the JTAG chain, sets the interface speed,
 * connects, runs the project's init steps, determines the CPU clock and
 * checks the core id; a failure closes the probe and reports one error with
 * the troubleshooting lines. Also: disconnecting, starting the target
 * application, the project's power and VTref settings, the BUSY/OK
 * indicators of stand-alone programmers, and the project's script hooks.
 * Worker thread only.
 *
 *   if (TARGET_Connect() == 0) { ... }
 */
#ifndef TARGET_H
#define TARGET_H

#include <stdint.h>

#include "MEMAREA.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TARGET_RXID_MAX_LEN 32

int  TARGET_Connect(void);     /* 0 connected (also already), 1 failed */
int  TARGET_DoConnect(void);   /* the sequence itself: 0, 1 */
void TARGET_Disconnect(void);  /* only when connected */
int  TARGET_IsConnected(void);
void TARGET_StartApp(int StartType);  /* 0: reset through the device, else a pulse on the reset line */
void TARGET_SetRXIDCode(const char* sCode);  /* null forgets it; more than 32 characters are refused */
void TARGET_SetTargetPower(uint32_t Switch, uint32_t DelayMs);
void TARGET_SetFixedVTref(int On, uint32_t mV);
int  TARGET_SetCurBank(int Index);  /* the previous current bank */
void TARGET_ConfigJTAG(void);
void TARGET_SetInterfaceSpeed(int AfterInit);
uint32_t TARGET_DetermineCPUClock(void);
uint32_t TARGET_GetCPUClock(void);  /* Hz, what the last connect determined */
int  TARGET_CheckCoreId(void);      /* 1 when the core id is invalid */
int  TARGET_HasIndicators(void);
void TARGET_SetIndicator(uint16_t Indicator, uint16_t TakeOver, uint16_t Initial, uint16_t OnMs, uint16_t OffMs);
void TARGET_ActivateBusySignal(void);
void TARGET_DeactivateBusySignal(void);
void TARGET_ActivateOKSignal(void);
void TARGET_DeactivateOKSignal(void);

/* Project hooks: 0 "HandleBeforeFlashProg", 1 "HandleAfterFlashProg". */
#define TARGET_HOOK_BEFORE_PROG 0
#define TARGET_HOOK_AFTER_PROG  1
/* -1 when not connected or the function failed, 0 when no script has it,
 * else the run status. The project's script is asked before the device's. */
int  TARGET_RunProjectScriptFunc(int Hook);
int  TARGET_GetScriptHandle(int Ctx);  /* the context's handle, loading its code; 0 when none */
int  TARGET_ScriptHasFunc(int Handle, const char* sFunc);
int  TARGET_ExecScriptFunc(int Handle, const char* sFunc);

/* Test data and speed test */
/* A new image (the caller's) of 32-bit counter values over the selected
 * sectors from Start on, Size bytes at most, with the core's test program
 * at bank 0's base; null after an error or a cancel (reported). */
MEMAREA* TARGET_GenerateTestData(uint64_t Start, uint32_t Size);
/* Adds counter values from *pCounter on for [First, Last] (a cut last word
 * still counts) and writes the next counter value back. */
void TARGET_FillTestData(MEMAREA* pImg, uint32_t First, uint32_t Last, uint32_t* pCounter);
/* Writes the core's endless-loop program at Addr when Size holds it. */
void TARGET_AddTestProgram(MEMAREA* pImg, uint32_t Addr, uint32_t Size);
/* Writes, then reads [Addr, Addr + Size) Readings times each and reports
 * both speeds; a transfer error reports its address and fails the test. */
void TARGET_TestSpeed(uint32_t Addr, uint32_t Size, uint32_t Readings);

/* Target operations: each one logged operation; success is the collected
 * error state (APP_HasError) afterwards. Read results belong to the caller
 * (null on failure). */
typedef struct FLASH_ALGO FLASH_ALGO;
void     TARGET_CheckBlank(void);
void     TARGET_EraseChip(void);     /* every sector of every enabled bank */
void     TARGET_EraseSectors(void);  /* the selected sectors */
void     TARGET_Program(MEMAREA* pImg);
void     TARGET_ProgramVerify(MEMAREA* pImg);
void     TARGET_Verify(MEMAREA* pImg);
MEMAREA* TARGET_ReadChip(void);
MEMAREA* TARGET_ReadRange(uint32_t First, uint32_t Last);
MEMAREA* TARGET_ReadSectors(void);
void     TARGET_SecureChip(void);
void     TARGET_SecureChipIfSupported(void);
/* Loads the first auto-detected bank of device index 0: the load result;
 * the record (also after a failed load) goes to the caller, who unloads it. */
int      TARGET_ReadCFIInfo(FLASH_ALGO** ppAlgo);
/* Production: erase, program, verify by the PRODUCTION section, serial
 * number patched into a copy of the image. */
void     TARGET_AutoProgram(MEMAREA* pImg);

#ifdef __cplusplus
}
#endif

#endif
