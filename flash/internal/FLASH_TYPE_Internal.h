/*
 * FLASH_TYPE_Internal: what the algorithm types that run code on the
 * target ("CMSIS", "Internal (Normal)") share: texts to their handlers,
 * progress with elapsed times, size texts, the CPU registers and the work
 * RAM they preserve around their code, the clock-dependent time-outs.
 *
 *   FLASH_TypeLog(&p->Head, "RAM usage = %d Bytes", (int)p->RAMUsage);
 *   if (FLASH_SaveRegs(&p->Head, "FLASH_INTERN", CoreId, 0, p->aRegCache) < 0) { ... }
 */
#ifndef FLASH_TYPE_INTERNAL_H
#define FLASH_TYPE_INTERNAL_H

#include <stdint.h>

#include "FLASH.h"
#include "FLASH_ENGINE.h"
#include "RAMCODE.h"

/* Formatted text to the log-text or the error-text handler (a missing
 * handler drops it; texts longer than 511 characters are cut). */
void FLASH_TypeLog(const FLASH_INSTANCE_HEAD* pHead, const char* sFormat, ...);
void FLASH_TypeError(const FLASH_INSTANCE_HEAD* pHead, const char* sFormat, ...);

/* "%d Bytes" up to 1024 bytes, else "%d KB". */
void FLASH_SizeText(uint32_t NumBytes, char* sBuf, uint32_t BufSize);

/* What a command's progress callbacks need of the operation that queued
 * it (kept by value: the command may complete in a later call). */
typedef struct FLASH_TYPE_TIMING {
  const FLASH_INSTANCE_HEAD* pHead;
  uint64_t*                  paStartTicks;  /* the operation's stamps, or null */
  uint32_t                   Kind;
} FLASH_TYPE_TIMING;
FLASH_TYPE_TIMING FLASH_TypeTiming(const FLASH_OP_CONTEXT* pCtx);
/* Milliseconds since the start stamp of the kind; 0xFFFFFFFF without stamps. */
uint32_t FLASH_ElapsedMs(const FLASH_TYPE_TIMING* pT);
/* One progress call (stage, text or null, address, count). */
void FLASH_TypeProgress(const FLASH_TYPE_TIMING* pT, uint32_t Stage, const char* sText, uint32_t Addr,
                        uint32_t Count);
/* Closes the previous stage, then starts Stage with the text. */
void FLASH_TypeStartStage(const FLASH_TYPE_TIMING* pT, uint32_t CloseStage, uint32_t Stage, const char* sText,
                          uint32_t Addr);

/* A command request of the operation (cleared, phase and stamps of the
 * context, the instance as owner). */
RAMCODE_CMD FLASH_TypeRequest(const FLASH_OP_CONTEXT* pCtx, uint32_t Type, const char* sMessage, uint32_t TimeoutMs);

/* After-callback data that copies a command's result to the caller
 * (FLASH_CopyResult; the pointer must stay valid until the command completed). */
typedef struct FLASH_RESULT_COPY {
  RAMCODE_RESULT* pResult;
} FLASH_RESULT_COPY;
int FLASH_CopyResult(RAMCODE_CMD* pCmd, void* pData);

/* "Programming range 0x%08X - 0x%08X (%s)" as the start of the program
 * stage (the erase stage closed). */
void FLASH_TypeProgramStart(const FLASH_TYPE_TIMING* pT, uint32_t Addr, uint32_t NumBytes);
/* The CRC stage text: "Comparing range ..." as a progress line of a
 * compare (kind 2), else "Verifying range ..." as the start of the verify
 * stage (the program stage closed); FLASH_TypeCheckStage: the stage its
 * progress goes to. */
void FLASH_TypeCheckStart(const FLASH_TYPE_TIMING* pT, uint32_t Addr, uint32_t NumBytes);
uint32_t FLASH_TypeCheckStage(const FLASH_TYPE_TIMING* pT);
/* "Erasing chip/range 0x%08X - 0x%08X (%d sector%s, %s)". */
void FLASH_TypeEraseText(int Chip, uint32_t Addr, uint32_t NumBytes, uint32_t NumSectors, char* sBuf, uint32_t BufSize);

/* GetSectorInfo of a type over its regions: address, size and the bank's
 * sector count (each out pointer may be null); FLASH_GetSectorInfo's result. */
int FLASH_TypeSectorInfo(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t Sector, uint32_t* pAddr,
                         uint32_t* pSize, int* pNumSectors);

/* CRC items from the code's {state, CRC} pairs: target items as reported
 * (an erased item, state 1, gets the CRC of item-size erased bytes), host
 * items the CRC of their data from start 0. */
void FLASH_TypeItemPairs(FLASH_CRC_PARA* pPara, const uint32_t* paList, const uint8_t* pData, uint32_t ItemSize,
                         uint32_t NumItems, uint8_t Erased);

/* The three parameter words of a command from its kinds for a sector of
 * the regions (kind 9 gives TypeValue). */
void FLASH_TypeParams(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t CPUClock, uint32_t TypeValue,
                      const uint32_t* paKind, uint32_t Sector, uint32_t* paOut);
/* Start address and byte count of NumSectors sectors from First. */
void FLASH_TypeSectorSpan(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t First,
                          uint32_t NumSectors, uint32_t* pAddr, uint32_t* pNumBytes);

/* The rules before a sector erase that the types share: 1 go on with the
 * count clamped to the table; 0 nothing to do (no sectors: restored; an
 * algorithm that erases while programming outside an explicit erase); -1
 * the prepare failed or the algorithm has no sector erase. */
int FLASH_TypeEraseGate(const FLASH_OP_CONTEXT* pCtx, const FLASH_ALGO_OPS* pOps, const FLASH_SECTOR_REGION* paRegions,
                        uint16_t Flags, uint32_t First, uint32_t* pNumSectors);

/* 1 when the clock is known and below 500 kHz (the slow-target time-outs). */
int FLASH_IsSlowClock(uint32_t CPUClock);

/*********************************************************************
 * Preserving the target around the code
 */
/* Reads the registers of the core id's list into the cache (64-bit reads
 * with Use64): 0, or -1 after the text "<prefix>: ..." of the Part
 * ("not supported", "exceeds internal register cache", "Failed to preserve
 * CPU registers"). */
int FLASH_SaveRegs(const FLASH_INSTANCE_HEAD* pHead, const char* sPrefix, uint32_t CoreId, int Use64,
                   uint64_t* paCache);
/* Writes the cache back over the same list: 0, or -1 (the list texts, or
 * the write failed). */
int FLASH_RestoreRegs(const FLASH_INSTANCE_HEAD* pHead, const char* sPrefix, uint32_t CoreId, int Use64,
                      const uint64_t* paCache);
/* VEZOREVI_WA_AddRange: 0 when the library saved the range, else -1. */
int FLASH_PreserveRAM(uint32_t Addr, uint32_t NumBytes);
int FLASH_RestoreRAM(void);  /* VEZOREVI_WA_Restore: 0 or -1 */
/* "Failed to preserve target RAM @ 0x%08X-0x%08X.\nFailed to prepare for programming." */
void FLASH_ReportPreserveRAM(const FLASH_INSTANCE_HEAD* pHead, uint32_t RAMAddr, uint32_t RAMSize);

/* What one preparation has preserved so far: a preparation that fails
 * undoes it (registers written back, the library's saved RAM restored), so
 * the target and the library's work-area list are as before the call. */
typedef struct FLASH_PREPARE_UNDO {
  uint8_t RegsSaved;
  uint8_t RAMSaved;
} FLASH_PREPARE_UNDO;
void FLASH_UndoPrepare(const FLASH_PREPARE_UNDO* pUndo, const FLASH_INSTANCE_HEAD* pHead, const char* sPrefix,
                       uint32_t CoreId, int Use64, const uint64_t* paCache);

/* Unless the context keeps RAM: preserves the work RAM the code uses and
 * the additional memory (with the log lines), marks it in the undo record;
 * 0, or -1 after the "Failed to preserve target RAM" text. */
int FLASH_PreserveWorkRAM(const FLASH_OP_CONTEXT* pCtx, const FLASH_INSTANCE_HEAD* pHead, const FLASH_TARGET_INFO* pT,
                          uint32_t RAMUsage, FLASH_PREPARE_UNDO* pUndo);

/* Unless the context keeps RAM: preserves the 64 bytes of work RAM the
 * clock measurement uses (marked in the undo record); 0, or -1 after the
 * "Failed to preserve target RAM" text. */
int FLASH_PreserveClockRAM(const FLASH_OP_CONTEXT* pCtx, const FLASH_INSTANCE_HEAD* pHead, const FLASH_TARGET_INFO* pT,
                           FLASH_PREPARE_UNDO* pUndo);

/* The probe library's entries 19 and 20 (null when absent). */
typedef int FLASH_LIB_HOOK_FUNC(void* pInst, void* pReserved);
FLASH_LIB_HOOK_FUNC* FLASH_GetLibHook(uint32_t Entry);

#endif
