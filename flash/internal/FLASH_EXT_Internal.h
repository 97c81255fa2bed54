/*
 * FLASH_EXT_Internal: the instance of the "External (Normal)" algorithm
 * type (parallel NOR flash on the external bus, programmed by the probe
 * library's RAM code for the chip's command set, run command by command
 * through the RAMCode engine's direct mode), its operations and the CFI
 * query of the chips. The operations table FLASH_EXT_Ops (FLASH.h) is the
 * way in; tests reach the instance and the rules here.
 */
#ifndef FLASH_EXT_INTERNAL_H
#define FLASH_EXT_INTERNAL_H

#include <stdint.h>

#include "FLASH.h"
#include "FLASH_TYPE_Internal.h"
#include "RAMCODE.h"

#define FLASH_EXT_PREFIX       "FLASH_INTERN"  /* the log prefix it shares with "Internal (Normal)" */
#define FLASH_EXT_MAX_ADD_MEM  2048
#define FLASH_EXT_QUERY_BYTES  256   /* query addresses read from 0x10 */
#define FLASH_EXT_CFI_BUFFER   1024

/* What the CFI query says of one chip (compared between chips as a whole). */
typedef struct FLASH_EXT_CFI_INFO {
  uint8_t             AlgoKind;        /* 1, 2, 10 or 16 (FLASH_GetExtAlgoInfo) */
  uint16_t            CommandSet;      /* the table's primary command set */
  uint8_t             ExtraCode;
  uint32_t            PageSizeShift;   /* 0 = the algorithm's */
  FLASH_SECTOR_REGION aRegions[FLASH_MAX_REGIONS];
} FLASH_EXT_CFI_INFO;

typedef struct FLASH_EXT_INST {
  FLASH_INSTANCE_HEAD  Head;
  FLASH_LOADER_SCRIPT* pScript;
  uint32_t             CPUClock;        /* Hz, 0 = unknown */
  uint32_t             RAMUsage;
  uint32_t             BufferAreaOff;
  uint32_t             BufferSize;
  uint32_t             NumPrepares;
  uint64_t             aRegCache[FLASH_REG_CACHE_SIZE];
  uint8_t              Prepared;
  uint32_t             ChipBase;
  uint8_t              AutoDetect;
  uint8_t              CheckId;
  uint8_t              OrgNumBits;
  uint8_t              OrgNumChips;
  uint8_t              ExtraCode;
  uint32_t             FirstUseDone;
  FLASH_TARGET_INFO    Target;
  RAMCODE_CONTEXT      RC;
  uint32_t             FlashBase;
  const FLASH_SECTOR_REGION* paRegions;   /* aRegions */
  const ALGO_INFO*     pAlgoInfo;         /* the algorithm in use */
  uint32_t             PageSizeShift;
  FLASH_SECTOR_REGION  aRegions[FLASH_MAX_REGIONS + 1];  /* ended by a zero region */
  uint8_t              OwnsAlgoInfo;      /* pAlgoInfo is this instance's copy */
  uint32_t             Valid;             /* an algorithm is known */
  uint8_t              Large;             /* type 6: the description's second image runs */
  ALGO_INFO            EngineInfo;        /* what the engine downloads: the algorithm, images chosen */
} FLASH_EXT_INST;

/* The operations of the table. */
void* FLASH_EXT_GetFunc(const FLASH_OP_CONTEXT* pCtx, uint32_t FuncId);
int   FLASH_EXT_Program(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors, void* pData,
                        int* pStatus);
int   FLASH_EXT_EraseSectors(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors);
int   FLASH_EXT_EraseChip(const FLASH_OP_CONTEXT* pCtx);
int   FLASH_EXT_GetSectorInfo(const FLASH_OP_CONTEXT* pCtx, uint32_t Sector, uint32_t* pAddr, uint32_t* pSize,
                              int* pNumSectors);
int   FLASH_EXT_Create(FLASH_ALGO_CREATE_PARA* pPara, FLASH_TEXT_FUNC* pfError);
int   FLASH_EXT_Destroy(const FLASH_OP_CONTEXT* pCtx);
int   FLASH_EXT_Prepare(const FLASH_OP_CONTEXT* pCtx, uint32_t Hint, uint32_t* pBufferSize);
int   FLASH_EXT_Restore(const FLASH_OP_CONTEXT* pCtx);
int   FLASH_EXT_ProgramBlock(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock);
int   FLASH_EXT_WriteRAMCodeBuffer(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock);
int   FLASH_EXT_GetCPUClock(const FLASH_OP_CONTEXT* pCtx, uint32_t* pHz);

/* Optional functions (GetFunc ids 2, 3, 6, 16). */
int FLASH_EXT_CalcCRC(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_EXT_QueueInfo(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_EXT_DetectCFI(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_EXT_BlankCheck(const FLASH_OP_CONTEXT* pCtx, void* pPara);

/* Shared inside the type. */
FLASH_EXT_INST* FLASH_EXT_Inst(const FLASH_OP_CONTEXT* pCtx);  /* null without an instance */
/* The first-use step: the instance, or null when it (or the handler) fails. */
FLASH_EXT_INST* FLASH_EXT_Use(const FLASH_OP_CONTEXT* pCtx);
/* First use and the valid flag: the instance or null. */
FLASH_EXT_INST* FLASH_EXT_UseValid(const FLASH_OP_CONTEXT* pCtx);
/* Makes pInfo the algorithm in use (the engine's copy with the images of
 * the form; owned: freed with the instance). */
void FLASH_EXT_SetAlgo(FLASH_EXT_INST* p, const ALGO_INFO* pInfo, int Owned);
/* Host-side prepare and restore (ALGO_API slots 0 and 1 of a description
 * the program built): 0, or -1 after the Part's text; a positive prepare
 * result is the new CPU clock. */
int FLASH_EXT_HostPrepare(FLASH_EXT_INST* p);
int FLASH_EXT_HostRestore(FLASH_EXT_INST* p);
/* The three parameter words of a command from its kinds for a sector. */
void FLASH_EXT_Params(const FLASH_EXT_INST* p, const uint32_t* paKind, uint32_t Sector, uint32_t* paOut);
int  FLASH_EXT_Canceled(FLASH_EXT_INST* p);
/* Runs one command in direct mode: 0 with its result, or -1 (run failed). */
int  FLASH_EXT_Exec(FLASH_EXT_INST* p, uint32_t Type, const char* sMessage, uint32_t TimeoutMs,
                    RAMCODE_PARAMS* pParams, RAMCODE_RESULT* pResult);

/* Rules (shown as tables in the tests). */
/* The work RAM the usage calculation may lay out for a hint. */
uint32_t FLASH_EXT_UsableRAM(const FLASH_TARGET_INFO* pT, uint32_t Hint);
/* Parses one chip's query table (FLASH_EXT_QUERY_BYTES bytes from query
 * address 0x10): 0, or -1 for a table without "QRY" or without a region
 * that fits. Logs the whole-flash line through the head. */
int  FLASH_EXT_ParseQuery(const FLASH_INSTANCE_HEAD* pHead, const uint8_t* pTable, uint32_t NumChips,
                          FLASH_EXT_CFI_INFO* pInfo);

#endif
