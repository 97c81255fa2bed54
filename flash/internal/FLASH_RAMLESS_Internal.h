/*
 * FLASH_RAMLESS_Internal: the instance of the "Internal (RAMLess)"
 * algorithm type (internal flash whose loader downloads no RAM code: the
 * loader's script functions, run by the probe library on the host, erase,
 * program and verify through the probe) and the rules its files share. The
 * operations table FLASH_RAMLESS_Ops (FLASH.h) is the way in.
 */
#ifndef FLASH_RAMLESS_INTERNAL_H
#define FLASH_RAMLESS_INTERNAL_H

#include <stdint.h>

#include "FLASH.h"
#include "FLASH_TYPE_Internal.h"

#define FLASH_RAMLESS_PREFIX "FLASH_RAMLESS"

typedef struct FLASH_RAMLESS_INST {
  FLASH_INSTANCE_HEAD        Head;
  FLASH_LOADER_SCRIPT*       pScript;
  uint32_t                   CPUClock;     /* Hz, 0 until measured or set by the script prepare */
  uint32_t                   MaxBlock;     /* largest script block (the description's ExtraRAM) */
  uint64_t                   aRegCache[FLASH_REG_CACHE_SIZE];
  uint8_t                    Prepared;
  uint32_t                   TargetFetched;
  uint32_t                   CoreId;
  uint32_t                   RAMAddr;
  uint32_t                   RAMSize;
  uint32_t                   AddMemAddr;
  uint32_t                   AddMemSize;
  FLASH_LIB_HOOK_FUNC*       pfEntry19;
  FLASH_LIB_HOOK_FUNC*       pfEntry20;
  uint32_t                   Created;
  uint32_t                   BaseAddr;
  const FLASH_SECTOR_REGION* paRegions;
  const ALGO_INFO*           pAlgoInfo;
} FLASH_RAMLESS_INST;

int   FLASH_RAMLESS_Create(FLASH_ALGO_CREATE_PARA* pPara, FLASH_TEXT_FUNC* pfError);
void* FLASH_RAMLESS_GetFunc(const FLASH_OP_CONTEXT* pCtx, uint32_t FuncId);
int   FLASH_RAMLESS_Program(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors, void* pData,
                            int* pStatus);
int   FLASH_RAMLESS_EraseSectors(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors);
int   FLASH_RAMLESS_EraseChip(const FLASH_OP_CONTEXT* pCtx);
int   FLASH_RAMLESS_GetSectorInfo(const FLASH_OP_CONTEXT* pCtx, uint32_t Sector, uint32_t* pAddr, uint32_t* pSize,
                                  int* pNumSectors);
int   FLASH_RAMLESS_Prepare(const FLASH_OP_CONTEXT* pCtx, uint32_t Hint, uint32_t* pBufferSize);
int   FLASH_RAMLESS_Restore(const FLASH_OP_CONTEXT* pCtx);
int   FLASH_RAMLESS_ProgramBlock(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock);
int   FLASH_RAMLESS_GetCPUClock(const FLASH_OP_CONTEXT* pCtx, uint32_t* pHz);
int   FLASH_RAMLESS_GetErasedValue(const FLASH_OP_CONTEXT* pCtx);
int   FLASH_RAMLESS_VerifyNative(const FLASH_OP_CONTEXT* pCtx, void* pPara);  /* FLASH_VERIFY_PARA */

/* First use (target information, library hooks) and the created flag: the instance or null. */
FLASH_RAMLESS_INST* FLASH_RAMLESS_Use(const FLASH_OP_CONTEXT* pCtx);
/* The script block of a transfer: Remaining bytes cut against the block
 * limit (0 = none) in units of 2^AlignShift bytes. */
uint32_t FLASH_RAMLESS_BlockSize(uint32_t Remaining, uint32_t Limit, uint32_t AlignShift);

#endif
