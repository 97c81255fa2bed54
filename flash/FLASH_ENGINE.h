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

/* The operations tables of the algorithm types. */
extern const FLASH_ALGO_OPS FLASH_CMSIS_Ops;   /* "CMSIS": type codes 8 and 12 */
extern const FLASH_ALGO_OPS FLASH_INTERN_Ops;  /* "Internal (Normal)": type codes 1 to 4 */
extern const FLASH_ALGO_OPS FLASH_EXT_Ops;     /* "External (Normal)": type codes 5, 6 and 13 */
extern const FLASH_ALGO_OPS FLASH_RAMLESS_Ops; /* "Internal (RAMLess)": type code 11 */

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


/*********************************************************************
 * Steps of one bank whose algorithm is loaded
 */
/* A run of consecutive sectors of equal size. */
typedef struct FLASH_SECTOR_RUN {
  uint32_t FirstSector;
  uint32_t Addr;
  uint32_t SectorSize;
  uint32_t NumSectors;
  uint32_t Reserved;
} FLASH_SECTOR_RUN;

/* Runs sorted by start address; grows by 256 entries at a time. */
typedef struct FLASH_SECTOR_RUN_LIST {
  uint32_t          NumRuns;
  uint32_t          Capacity;
  FLASH_SECTOR_RUN* paRuns;
} FLASH_SECTOR_RUN_LIST;

void     FLASH_InitSectorRuns(FLASH_SECTOR_RUN_LIST* pList);
void     FLASH_FreeSectorRuns(FLASH_SECTOR_RUN_LIST* pList);
/* Adds a run, joining it to an entry of the same sector size that ends
 * where it starts: 0, or -1 when the list cannot grow (list unchanged). */
int      FLASH_AddSectorRun(FLASH_SECTOR_RUN_LIST* pList, const FLASH_SECTOR_RUN* pRun);
int      FLASH_CopySectorRuns(FLASH_SECTOR_RUN_LIST* pDest, const FLASH_SECTOR_RUN_LIST* pSrc);  /* 0, -1 */
uint32_t FLASH_GetSectorRunsSize(const FLASH_SECTOR_RUN_LIST* pList);  /* bytes; 0xFFFFFFFF for null */
/* The runs of the loaded sectors that hold data of the slice: 0, or -1. */
int FLASH_GetDirtySectors(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, MEMAREA* pSlice, FLASH_SECTOR_RUN_LIST* pList,
                          uint32_t* pTotal);

/* Erase type 1 (sector by sector) or 3 (chip): 0, -1, or -5 when the
 * algorithm failed. */
int FLASH_EraseRuns(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, MEMAREA* pData, FLASH_SECTOR_RUN_LIST* pList,
                    int EraseType, int BlankCheckFirst);
/* Whole sectors from the data (gaps erased value): 0, -1 (memory), -3 (the
 * algorithm failed or reported a negative status). */
int FLASH_ProgramRuns(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, MEMAREA* pData, FLASH_SECTOR_RUN_LIST* pList);
/* Verify type 1 CRC, 2 read back: 0, or -4 after the error was reported. */
int FLASH_VerifyRuns(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pData,
                     FLASH_SECTOR_RUN_LIST* pList, int VerifyType);
int FLASH_VerifyRange(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pData,
                      uint32_t Addr, uint32_t NumBytes, int VerifyType);
int FLASH_VerifyNative(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, MEMAREA* pData, uint32_t Addr, uint32_t NumBytes);
int FLASH_VerifyCRC(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pData,
                    uint32_t Addr, uint32_t NumBytes, int VerifyType);
/* Comparison modes of FLASH_CompareCRC. */
#define FLASH_CMP_ALGO_CRC  0x01  /* the algorithm's CRC function */
#define FLASH_CMP_READ_BACK 0x02  /* read the target and compute here */
#define FLASH_CMP_MULTI     0x04  /* several blocks in one call */
/* CRCs of the target and of the expected data continue from the items'
 * StartValue into CRC: 0, or -1 (allocation, read). */
int FLASH_CompareCRC(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_CRC_ITEM* pTarget, FLASH_CRC_ITEM* pExpected,
                     const void* pExpectedData, uint32_t Addr, uint32_t Size, uint32_t Count, int Mode,
                     uint32_t Polynomial);
/* 1 with the first differing address, 0 when equal, -1 on failure. */
int FLASH_FindMismatch(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, const void* pExpected, uint32_t Addr,
                       uint32_t NumBytes, uint32_t* pMismatchAddr);

/* Answers of FLASH_CheckBlank. */
#define FLASH_BLANK_YES       0  /* blank */
#define FLASH_BLANK_NO        1  /* not blank (or not checkable for an error, which was reported) */
#define FLASH_BLANK_SKIPPED   2  /* the algorithm cannot blank-check */
#define FLASH_BLANK_CANCELED  3  /* the progress was cancelled before the check began */
int FLASH_CheckBlank(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, uint32_t First, uint32_t Last, uint8_t Expected,
                     uint32_t* pNonBlankAddr, uint8_t* pValue, int Advance);
int FLASH_CheckBlankNative(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, uint32_t First, uint32_t Last,
                           uint8_t Expected, uint32_t* pNonBlankAddr, uint8_t* pValue, int Advance);
int FLASH_CheckBlankByRead(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, uint32_t First, uint32_t Last,
                           uint8_t Expected, uint32_t* pNonBlankAddr, uint8_t* pValue, int Advance);
/* 0, or the read's non-zero result. */
int FLASH_ReadTarget(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, uint32_t Addr, uint32_t NumBytes, void* pBuffer);
/* Reads [First, Last] (widened to words) into the image; blank parts become fills. */
void FLASH_ReadBackRange(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, MEMAREA* pDest, uint32_t First, uint32_t Last);
/* Asks the algorithm for the CPU clock and logs it; the engine clock. */
void     FLASH_LogCPUSpeed(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo);
void     FLASH_SetCPUClock(uint32_t Hz);  /* the connection's measurement */
uint32_t FLASH_GetCPUClock(void);         /* Hz, 0 = not measured */
/* Bytes per call of each step by the engine clock (a block never holds
 * less than one sector). */
uint32_t FLASH_GetEraseBlockLimit(const FLASH_ALGO* pAlgo);
uint32_t FLASH_GetProgramBlockSize(void);
uint32_t FLASH_GetVerifyBlockSize(void);
#define FLASH_CHECK_BLOCK_SIZE 0x20000u  /* blank checks and read back */

/*********************************************************************
 * Bank callbacks and the drivers of the target operations
 */
int FLASH_OnBankProgram(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pSlice,
                        const MCUDB_BANK_INFO* pBankInfo);
int FLASH_OnBankBlankCheck(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pSlice,
                           const MCUDB_BANK_INFO* pBankInfo);
int FLASH_OnBankReadBack(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pSlice,
                         const MCUDB_BANK_INFO* pBankInfo);
/* A non-zero answer of the secure function is reported and fails (-1). */
int FLASH_OnBankSecure(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pSlice,
                       const MCUDB_BANK_INFO* pBankInfo);
/* The loop with indicator 0 blinking (program 300/300, erase 80/80, read
 * back none); each asks the progress dialog to close at the end. */
int FLASH_RunProgram(FLASH_OP_PARAMS* pReq);
int FLASH_RunErase(FLASH_OP_PARAMS* pReq);
int FLASH_RunReadBack(FLASH_OP_PARAMS* pReq);

#ifdef __cplusplus
}
#endif

#endif
