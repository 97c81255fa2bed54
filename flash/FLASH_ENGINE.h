/*
 * FLASH_ENGINE: the per-bank loop of the flash engine. Every flash
 * operation runs through FLASH_ProcessBanks: for each enabled bank of the
 * open project it cuts the bank's share out of the image, loads the bank's
 * algorithm into the one loaded-algorithm record, prepares the target, hands
 * bank, algorithm and slice to an operation callback, restores and unloads.
 * Worker thread only.
 *
 *   FLASH_ALGO Algo;
 *   if (FLASH_LoadAlgo(&Algo, 0, BankSize, 1) == 0) { ...; FLASH_UnloadAlgo(&Algo); }
 */
#ifndef FLASH_ENGINE_H
#define FLASH_ENGINE_H

#include <stdint.h>

#include "FLASH.h"
#include "MCUDB.h"
#include "MEMAREA.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PROGRESS_INST PROGRESS_INST;

/* One flash request, passed unchanged to every bank's callback. */
typedef struct FLASH_OP_PARAMS {
  MEMAREA* pImage;        /* data or sector selection cut into bank slices */
  MEMAREA* pData;         /* data to program or compare, null for erase */
  MEMAREA* pReadBack;     /* read-back destination */
  uint8_t  Erase;
  uint8_t  Program;
  uint8_t  Verify;
  uint8_t  EraseType;     /* 1 selected sectors, 3 whole chip */
  uint8_t  BlankCheckBeforeErase;
  uint8_t  VerifyType;    /* 1 CRC, 2 read back */
  int32_t  Mismatch;      /* -1 once a chunk's CRCs differ */
  uint32_t BytesDone;     /* bytes of the banks whose callback succeeded */
  uint32_t MismatchAddr;  /* first differing byte, 0xFFFFFFFF when none */
  uint32_t CRCTarget;     /* running CRCs across chunks and banks */
  uint32_t CRCExpected;
} FLASH_OP_PARAMS;

/* (context, algorithm, request, bank slice or null, bank info or null): negative on failure. */
typedef int FLASH_BANK_FUNC(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pSlice,
                            const MCUDB_BANK_INFO* pBankInfo);

/* Loads the algorithm of project bank Bank: 0, or negative with the record
 * empty (every failure reported with the bank and its base). */
int FLASH_LoadAlgo(FLASH_ALGO* pAlgo, int Bank, uint32_t BankSize, int DetermineInfo);
/* Destroys the instance and frees what loading built; safe on an empty record. 0. */
int FLASH_UnloadAlgo(FLASH_ALGO* pAlgo);
/* The loop over the project's banks; the last result (callers decide
 * success by the collected errors). */
int FLASH_ProcessBanks(FLASH_BANK_FUNC* pfBank, FLASH_OP_PARAMS* pReq, MEMAREA* pImage, uint32_t* pBytesDone,
                       int DetermineInfo, int Prepare);
int FLASH_PrepareBank(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, uint32_t NumBytes);  /* 0 or -1 */
int FLASH_RestoreBank(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo);                     /* 0 or -1 */
/* Installs progress, error, cancel, target-information and read handlers. */
void FLASH_InstallCallbacks(const FLASH_OP_CONTEXT* pCtx, const FLASH_ALGO* pAlgo);
void FLASH_LogBankInfo(const FLASH_ALGO* pAlgo);

/* Handlers installed into every instance. */
void FLASH_OnProgress(uint32_t Phase, const char* sText, uint32_t Addr, uint32_t NumBytes, uint32_t ElapsedMs);
int  FLASH_IsCanceled(void* pInst);
int  FLASH_GetTargetInfo(FLASH_TARGET_INFO* pInfo);
int  TARGET_ReadMemEx(uint32_t Addr, uint32_t NumBytes, void* pBuffer);

/* Progress of the running operation (module state). */
void FLASH_SetProgressInst(PROGRESS_INST* pProgress);  /* null: none */
PROGRESS_INST* FLASH_GetProgressInst(void);
void FLASH_StartProgress(const char* sText, int Flag, uint32_t Size);
void FLASH_SetPhaseRange(uint32_t Phase, int Min, int Max);
void FLASH_EndProgress(const char* sText);
/* 1 while the operation has collected no error and the progress was not cancelled. */
int  TARGET_CheckContinue(void);

#ifdef __cplusplus
}
#endif

#endif
