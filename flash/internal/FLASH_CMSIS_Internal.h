/*
 * FLASH_CMSIS_Internal: the instance of the "CMSIS" algorithm type (a CMSIS
 * flash algorithm or a KFL loader run by the loader RAM-code engine), its
 * operations and the rules the files of the type share. The operations
 * table FLASH_CMSIS_Ops (FLASH.h) is the way in; tests reach the instance
 * and the rules here.
 */
#ifndef FLASH_CMSIS_INTERNAL_H
#define FLASH_CMSIS_INTERNAL_H

#include <stdint.h>

#include "FLASH.h"
#include "FLASH_TYPE_Internal.h"
#include "RAMCODE.h"

#define FLASH_CMSIS_PREFIX "FLASH_CMSIS"
#define FLASH_CMSIS_MAX_INFO_RANGES 7   /* ranges the flash organisation may report */
#define FLASH_CMSIS_INFO_SIZE       112 /* bytes of the loader's flash-organisation record */
#define FLASH_CMSIS_KFL_FLAGS_MAX   3
#define FLASH_CMSIS_MAX_ADD_MEM     2048

typedef struct FLASH_CMSIS_INST {
  FLASH_INSTANCE_HEAD  Head;
  FLASH_LOADER_SCRIPT* pScript;
  const void*          pImage;          /* the loader's RAM image (the caller's) */
  uint32_t             ImageSize;
  uint32_t             CPUClock;        /* Hz, 0 = unknown */
  uint32_t             RAMUsage;
  uint32_t             BufferOff;       /* the data buffer, from the work RAM */
  uint32_t             BufferSize;
  uint32_t             NestCount;       /* prepare nesting */
  uint32_t             InitType;        /* 0 none, 1 erase, 2 program, 3 verify */
  int32_t              aEntryOff[FLASH_NUM_LDR_ENTRIES];  /* FLASH_LDR_ORDER_CREATE, -1 = absent */
  uint32_t             DataSegOff;      /* the static base, from the image start */
  uint64_t             aRegCache[FLASH_REG_CACHE_SIZE];
  uint8_t              RAMUsageComputed;
  uint32_t             FirstUseDone;
  FLASH_TARGET_INFO    Target;
  RAMCODE_LDR_CONTEXT  Ldr;
  FLASH_LIB_HOOK_FUNC* pfEntry19;       /* after the download */
  FLASH_LIB_HOOK_FUNC* pfEntry20;       /* before the target is restored */
  uint8_t              IsAArch64State;  /* the core runs in AArch64 state */
  uint32_t             BaseAddr;
  FLASH_SECTOR_REGION* paRegions;       /* aRegions */
  ALGO_INFO*           pAlgoInfo;       /* &AlgoInfo */
  uint32_t             PageShift;
  FLASH_SECTOR_REGION  aRegions[FLASH_MAX_REGIONS + 1];  /* ended by a zero region */
  ALGO_INFO            AlgoInfo;        /* the loader as the engine sees it */
  ALGO_API             NullApi;         /* slots of a loader whose description has no ALGO_API */
  uint32_t             ErasedValue;
  uint32_t             ProgramTimeout;  /* ms */
  uint32_t             EraseTimeout;    /* ms */
  uint8_t              IsAArch64Loader;
  uint32_t             Valid;
} FLASH_CMSIS_INST;

/* The operations of the table. */
void* FLASH_CMSIS_GetFunc(const FLASH_OP_CONTEXT* pCtx, uint32_t FuncId);
int   FLASH_CMSIS_Program(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors, void* pData,
                          int* pStatus);
int   FLASH_CMSIS_EraseSectors(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors);
int   FLASH_CMSIS_EraseChip(const FLASH_OP_CONTEXT* pCtx);
int   FLASH_CMSIS_GetSectorInfo(const FLASH_OP_CONTEXT* pCtx, uint32_t Sector, uint32_t* pAddr, uint32_t* pSize,
                                int* pNumSectors);
int   FLASH_CMSIS_Create(FLASH_ALGO_CREATE_PARA* pPara, FLASH_TEXT_FUNC* pfError);
int   FLASH_CMSIS_Prepare(const FLASH_OP_CONTEXT* pCtx, uint32_t Hint, uint32_t* pBufferSize);
int   FLASH_CMSIS_Restore(const FLASH_OP_CONTEXT* pCtx);
int   FLASH_CMSIS_GetCPUClock(const FLASH_OP_CONTEXT* pCtx, uint32_t* pHz);
int   FLASH_CMSIS_GetErasedValue(const FLASH_OP_CONTEXT* pCtx);

/* Optional functions (GetFunc ids 2, 6, 12, 16, 17, 20). */
int FLASH_CMSIS_CalcCRC(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_CMSIS_GetFlashInfo(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_CMSIS_Wait(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_CMSIS_BlankCheck(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_CMSIS_Read(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_CMSIS_Verify(const FLASH_OP_CONTEXT* pCtx, void* pPara);

/* Shared inside the type. */
FLASH_CMSIS_INST* FLASH_CMSIS_Inst(const FLASH_OP_CONTEXT* pCtx);  /* null without an instance */
/* The first-use step (and the valid flag when NeedValid): the instance or null. */
FLASH_CMSIS_INST* FLASH_CMSIS_Use(const FLASH_OP_CONTEXT* pCtx, int NeedValid);
int  FLASH_CMSIS_Has(const FLASH_CMSIS_INST* p, FLASH_LDR_ENTRY Entry);
/* Queues one command and waits for all: 0 with its result, or -1. */
int  FLASH_CMSIS_RunCmd(FLASH_CMSIS_INST* p, RAMCODE_CMD* pReq, RAMCODE_RESULT* pResult, int* pSeqNo);
/* Erases NumSectors from FirstSector as a loop of commands (one for all
 * with the maker's Erase), honouring FLAG_SUPPORT_AUTO_ERASE. */
int  FLASH_CMSIS_EraseRange(const FLASH_OP_CONTEXT* pCtx, FLASH_CMSIS_INST* p, uint32_t FirstSector,
                            uint32_t NumSectors);

/* Rules (shown as tables in the tests). */
/* The bytes one program command covers for a data buffer of BufferSize. */
uint32_t FLASH_CMSIS_ChunkSize(uint32_t BufferSize, uint32_t PageShift, uint32_t CPUClock, int HasData);
/* The program command's time-out in ms, and whether the default replaced it
 * (1: too high, 2: none set). */
uint32_t FLASH_CMSIS_ProgramTimeout(uint32_t PageTimeoutMs, uint32_t Chunk, uint32_t PageShift, int* pDefault);
/* Erase time-outs: NumSectors sector erases, or the chip erase. */
uint32_t FLASH_CMSIS_EraseTimeout(uint32_t SectorTimeoutMs, uint32_t NumSectors, uint32_t CPUClock, int Chip);
/* The init type of an operation kind (0 for a kind that keeps the current one). */
uint32_t FLASH_CMSIS_InitTypeOfKind(uint32_t Kind);

#endif
