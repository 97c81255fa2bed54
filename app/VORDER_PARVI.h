/*
 * VORDER_PARVI: Parvi's blocks of the stand-alone programmer's files (the
 * container is VORDER.h): the configuration file's general, device, flash
 * and production blocks from copies of the project's sections, and the
 * data file's blocks, the image's bytes inside the sectors of each bank's
 * algorithm, cut into blocks of at most 2048 bytes aligned to the bank's
 * programming unit.
 *
 *   VORDER_CFG_INFO Info = {...};  DYNBUFFER Buf;  APP_InitVorderBuffer(&Buf, APP_VORDER_BUF_CONFIG);
 *   if (VORDER_CFG_Write(&Buf, &Info) == 0) { save Buf.pData, VORDER_GetContentSize(&Buf) bytes }
 */
#ifndef VORDER_PARVI_H
#define VORDER_PARVI_H

#include <stdint.h>

#include "FLASH.h"
#include "MCUDB.h"
#include "MEMAREA.h"
#include "PROJ.h"
#include "VORDER.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VORDER_DESC_SIZE      112u      /* block 301 */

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
/* Writes the data file into pInfo->pBuf: 0 or -1. */
int VORDER_DAT_Write(const VORDER_DAT_INFO* pInfo);

/* The configuration file of the open project into pBuf: 0 or -1 (reported). */
int APP_WriteVorderConfig(DYNBUFFER* pBuf);
/* The data file of pImage for the open project's banks into pBuf: 0 or -1
 * (reported; a null image: "No data file open. ..."). The banks' algorithms
 * ask the target for their layout only while it is connected. */
int APP_WriteVorderDataImage(DYNBUFFER* pBuf, MEMAREA* pImage);

#ifdef __cplusplus
}
#endif

#endif
