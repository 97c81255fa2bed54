/*
 * VORDER: the two files a stand-alone programmer runs from, built into a
 * dynamic buffer: the configuration file (a 256-byte header, then parameter
 * blocks {u32 size, u32 id, data}, padded to a multiple of 2048) and the
 * data file (header, block table with running CRC-32s, then the data in
 * aligned blocks of at most 2048 bytes). Numbers are little-endian.
 *
 *   VORDER_CFG_INFO* p = ...;  DYNBUFFER Buf;  APP_InitVorderBuffer(&Buf, 0);
 *   if (VORDER_CFG_Write(&Buf, p) == 0) { save Buf.pData, Buf.Highest + 1 bytes }
 */
#ifndef VORDER_H
#define VORDER_H

#include <stdint.h>

#include "DYNBUFFER.h"
#include "FLASH.h"
#include "MCUDB.h"
#include "MEMAREA.h"
#include "PROJ.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VORDER_CFG_MAX_SIZE   2048000u  /* limit of the configuration buffer */
#define VORDER_BLOCK_SIZE     2048u     /* largest data block; the header areas are multiples of it */
#define VORDER_HEADER_SIZE    256u
#define VORDER_OFF_LENGTH     248u      /* u32 L, then u32 CRC-32 */
#define VORDER_DESC_SIZE      112u      /* block 301 */

typedef void VORDER_TEXT_FUNC(void* pContext, const char* sFormat, ...);
typedef int  VORDER_CONTINUE_FUNC(void);  /* 0 = stop */

/* What the configuration file is made of (copies of the project's sections). */
typedef struct VORDER_CFG_INFO {
  const PROJ_JTAG*         pJtag;
  const MCUDB_DEVICE_INFO* pDevice;      /* the project's device (MCU database) */
  const PROJ_CPU*          pCpu;
  uint32_t                 CoreFamily;   /* FLASH_FAMILY_* of the device */
  const PROJ_FLASH*        pFlash;
  uint32_t                 aBankFirst[PROJ_MAX_BANKS];  /* the project's bank ranges */
  uint32_t                 aBankLast[PROJ_MAX_BANKS];
  const PROJ_PRODUCTION*   pProduction;
  const PROJ_PERFORMANCE*  pPerformance;
  VORDER_TEXT_FUNC*        pfError;      /* refusals and failures */
  void*                    pContext;
  const char*              sVersion;     /* product version text of the header */
  const char*              sProjectFile; /* for the script file path, or empty */
} VORDER_CFG_INFO;

/* One bank of the data file. */
typedef struct VORDER_DAT_BANK {
  const FLASH_ALGO* pAlgo;   /* the loaded algorithm (its sectors and erased value) */
  uint32_t          First;
  uint32_t          Last;
  uint8_t           Disabled;
  uint8_t           abPad[3];
  uint32_t          MinAlignPageSize;  /* page size of the bank's loader description (kinds 8, 12), 0 = none */
} VORDER_DAT_BANK;

typedef struct VORDER_DAT_INFO {
  VORDER_DAT_BANK       aBank[PROJ_MAX_BANKS];
  uint32_t              NumBanks;
  uint8_t               DisableSkipBlankDataOnProgram;
  uint8_t               ProgramSN;
  uint8_t               abPad[2];
  uint32_t              DeviceIndex;
  uint32_t              SNAddr;
  uint32_t              SNLen;
  VORDER_CONTINUE_FUNC* pfContinue;
  VORDER_TEXT_FUNC*     pfInfo;
  VORDER_TEXT_FUNC*     pfError;
  void*                 pContext;
  DYNBUFFER*            pBuf;
  const char*           sVersion;
  MEMAREA*              pImage;
} VORDER_DAT_INFO;

/* Writes the configuration file into pBuf (which is reset first): 0 or -1. */
int VORDER_CFG_Write(DYNBUFFER* pBuf, const VORDER_CFG_INFO* pInfo);
/* Appends {Size, Id, data} (null data: Size zero bytes): 0 or -1. */
int VORDER_CFG_AddPara(DYNBUFFER* pBuf, const void* pData, uint32_t Size, uint32_t Id);
/* Writes the data file into pInfo->pBuf: 0 or -1. */
int VORDER_DAT_Write(const VORDER_DAT_INFO* pInfo);
/* Translates a script file through the probe library: 0 with the code
 * (SYS_MEM, the caller frees it), or -1. */
int VORDER_TranslateScript(const char* sPath, void** ppCode, uint32_t* pSize);
/* The same with an error callback for the translator's texts (null: none). */
int VORDER_TranslateScriptEx(const char* sPath, ZELVO_SCRIPT_ERROR_FUNC* pfError, void** ppCode, uint32_t* pSize);

/* The content length of a buffer: up to its highest written offset. */
uint32_t VORDER_GetContentSize(const DYNBUFFER* pBuf);

#ifdef __cplusplus
}
#endif

#endif
