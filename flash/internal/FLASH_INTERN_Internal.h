/*
 * FLASH_INTERN_Internal: the instance of the "Internal (Normal)" algorithm
 * type (the probe library's own RAM code, run by the RAMCode engine in
 * single- or double-buffer mode), its operations and the rules the files of
 * the type share. The operations table FLASH_INTERN_Ops (FLASH.h) is the
 * way in; tests reach the instance and the rules here.
 */
#ifndef FLASH_INTERN_INTERNAL_H
#define FLASH_INTERN_INTERNAL_H

#include <stdint.h>

#include "FLASH.h"
#include "FLASH_TYPE_Internal.h"
#include "RAMCODE.h"

#define FLASH_INTERN_PREFIX "FLASH_INTERN"
#define FLASH_INTERN_MAX_ADD_MEM   2048
#define FLASH_INTERN_MIN_EXTRA_RAM 256   /* stack of the types that describe their flash */
#define FLASH_INTERN_ERROR_TEXT    192   /* buffer of ALGO_API slot 0 */

typedef struct FLASH_INTERN_INST {
  FLASH_INSTANCE_HEAD        Head;
  uint32_t                   CPUClock;      /* Hz, 0 = unknown */
  uint32_t                   RAMUsage;
  uint32_t                   BufferSize;
  uint64_t                   aRegCache[FLASH_REG_CACHE_SIZE];
  uint8_t                    Prepared;      /* RAM code downloaded and initialised */
  uint32_t                   AlgoType;      /* 1 to 4 */
  uint32_t                   FirstUseDone;
  FLASH_TARGET_INFO          Target;
  RAMCODE_CONTEXT            RC;
  FLASH_LIB_HOOK_FUNC*       pfEntry19;
  FLASH_LIB_HOOK_FUNC*       pfEntry20;
  uint32_t                   Initialised;
  uint32_t                   BaseAddr;
  const FLASH_SECTOR_REGION* paRegions;     /* the table in use */
  const ALGO_INFO*           pAlgoInfo;     /* the description in use */
  uint32_t                   AlignShift;    /* log2 of the programming unit */
  FLASH_SECTOR_REGION        aRegions[FLASH_MAX_REGIONS + 1];  /* types 3 and 4 (ended by a zero region) */
  ALGO_INFO                  AlgoInfo;      /* types 3 and 4 */
} FLASH_INTERN_INST;

/* The operations of the table. */
void* FLASH_INTERN_GetFunc(const FLASH_OP_CONTEXT* pCtx, uint32_t FuncId);
int   FLASH_INTERN_Program(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors, void* pData,
                           int* pStatus);
int   FLASH_INTERN_EraseSectors(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors);
int   FLASH_INTERN_EraseChip(const FLASH_OP_CONTEXT* pCtx);
int   FLASH_INTERN_GetSectorInfo(const FLASH_OP_CONTEXT* pCtx, uint32_t Sector, uint32_t* pAddr, uint32_t* pSize,
                                 int* pNumSectors);
int   FLASH_INTERN_Create(FLASH_ALGO_CREATE_PARA* pPara, FLASH_TEXT_FUNC* pfError);
int   FLASH_INTERN_Prepare(const FLASH_OP_CONTEXT* pCtx, uint32_t Hint, uint32_t* pBufferSize);
int   FLASH_INTERN_Restore(const FLASH_OP_CONTEXT* pCtx);
int   FLASH_INTERN_ProgramBlock(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock);
int   FLASH_INTERN_WriteRAMCodeBuffer(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock);
int   FLASH_INTERN_GetCPUClock(const FLASH_OP_CONTEXT* pCtx, uint32_t* pHz);
int   FLASH_INTERN_GetErasedValue(const FLASH_OP_CONTEXT* pCtx);

/* Optional functions (GetFunc ids 2, 3, 6, 8, 9, 12, 16, 22). */
int FLASH_INTERN_CalcCRC(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_INTERN_QueueInfo(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_INTERN_GetDeviceInfo(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_INTERN_ConstOne(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_INTERN_CalcChecksum(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_INTERN_Wait(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_INTERN_BlankCheck(const FLASH_OP_CONTEXT* pCtx, void* pPara);
int FLASH_INTERN_GetVersion(const FLASH_OP_CONTEXT* pCtx, void* pPara);

/* Shared inside the type. */
FLASH_INTERN_INST* FLASH_INTERN_Inst(const FLASH_OP_CONTEXT* pCtx);  /* null without an instance */
/* The first-use step and the initialised flag: the instance or null. */
FLASH_INTERN_INST* FLASH_INTERN_Use(const FLASH_OP_CONTEXT* pCtx);
/* Prepares the target (the described alignment with UseDescribedAlign);
 * a failure leaves it as it was. 0 or -1. */
int  FLASH_INTERN_PrepareTarget(const FLASH_OP_CONTEXT* pCtx, uint32_t Hint, uint32_t* pBufferSize,
                                int UseDescribedAlign);
int  FLASH_INTERN_RestoreTarget(const FLASH_OP_CONTEXT* pCtx);
/* The RAM usage and buffer size for a hint; 0 or -1 (both 0). */
int  FLASH_INTERN_CalcRAMUsage(FLASH_INTERN_INST* p, uint32_t Hint, int UseDescribedAlign);
/* Programs a range inside the sectors from Sector (data may be null). */
int  FLASH_INTERN_ProgramRange(const FLASH_OP_CONTEXT* pCtx, FLASH_INTERN_INST* p, const uint8_t* pData,
                               uint32_t Addr, uint32_t NumBytes, uint32_t Sector);
/* The three parameter words of a command from its kinds for a sector. */
void FLASH_INTERN_Params(const FLASH_INTERN_INST* p, const uint32_t* paKind, uint32_t Sector, uint32_t* paOut);
/* ALGO_API slot 2 on an address (and its sector's address). */
uint32_t FLASH_INTERN_HookAddr(const FLASH_INTERN_INST* p, uint32_t Addr);
int  FLASH_INTERN_Canceled(FLASH_INTERN_INST* p);
int  FLASH_INTERN_IsDouble(const FLASH_INTERN_INST* p);
uint32_t FLASH_INTERN_CoreType(const FLASH_INTERN_INST* p);

/* What a failed status says (Program, chip erase, sector erase). */
typedef enum FLASH_INTERN_OP { FLASH_INTERN_OP_PROGRAM, FLASH_INTERN_OP_CHIP_ERASE, FLASH_INTERN_OP_SECTOR_ERASE } FLASH_INTERN_OP;
void FLASH_INTERN_StatusText(const ALGO_INFO* pInfo, FLASH_INTERN_OP Op, int32_t Status, uint32_t Addr,
                             uint32_t Sector, char* sBuf, uint32_t BufSize);

/* Rules (shown as tables in the tests). */
/* The block size m of the RAM-usage calculation before rounding. */
uint32_t FLASH_INTERN_BlockSize(uint32_t Hint, uint32_t BufferHint, int Double);
/* The piece limit of a range and the pieces of r bytes. */
uint32_t FLASH_INTERN_PieceLimit(uint32_t BufferSize, uint32_t AlignShift, uint32_t CPUClock, int HasData);
uint32_t FLASH_INTERN_PieceSize(uint32_t Remaining, uint32_t Limit, uint32_t AlignShift);
/* Sector erase time-out for NumSectors sectors. */
uint32_t FLASH_INTERN_EraseTimeout(uint32_t NumSectors, uint32_t CPUClock);

#endif
