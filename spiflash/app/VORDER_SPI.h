/*
 * VORDER_SPI: the two files a stand-alone programmer runs an SPI project
 * from, built on the framework's container (VORDER.h). The configuration
 * file carries the project as numbered parameter blocks (speed, steps,
 * the chip and its commands, production options, blank skipping), padded
 * to a multiple of 2048 and exactly that long; the data file carries one
 * image in page-aligned blocks of at most 2048 bytes with its index.
 *
 *   VORDER_SPI_CFG* p = ...heap, cleared, filled...;  p->Kind = VORDER_SPI_KIND;
 *   if (VORDER_CFG_WriteSpi(&Buf, p) == 0) { save Buf.pData, VORDER_GetContentSize(&Buf) bytes }
 *
 * The writers keep no state between calls; records and buffers are the
 * caller's. Numbers are little-endian in both files.
 */
#ifndef VORDER_SPI_H
#define VORDER_SPI_H

#include <stdint.h>

#include "DYNBUFFER.h"
#include "MEMAREA.h"
#include "SPI_STEP.h"
#include "VORDER.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VORDER_SPI_KIND       1   /* the one kind of configuration the writer knows */
#define VORDER_SPI_NUM_CMDS   17  /* CmdWriteEnable .. CmdInitErase */

/* The configuration writer's input, filled from the project. */
typedef struct VORDER_SPI_CFG {
  SPI_STEP InitSteps[SPI_MAX_STEPS];
  SPI_STEP ExitSteps[SPI_MAX_STEPS];
  uint32_t NumInitSteps;
  uint32_t NumExitSteps;
  uint32_t Speed0;                      /* interface speed in kHz */
  uint8_t  Cmd[VORDER_SPI_NUM_CMDS];    /* in the order of SPI_FLASH_PARAMS */
  uint8_t  QuadCmd[3];                  /* CmdReadDataQuad, CmdWritePageQuad, NumDummyCyclesQuad */
  SPI_STEP QuadEnableInitSteps[SPI_MAX_STEPS];
  uint32_t NumQuadEnableInitSteps;
  uint8_t  WrCmdTransferMode;
  uint8_t  RdCmdTransferMode;
  uint8_t  WrAddrTransferMode;
  uint8_t  RdAddrTransferMode;
  uint8_t  StatusRegFormat;
  uint8_t  SendInitCommands;
  uint32_t AutoDetect;
  uint32_t FlashType;
  uint32_t NumPages;
  uint32_t PageSizeShift;
  uint32_t SectorSizeShift;
  uint8_t  abID[3];
  uint8_t  UseQuadMode;
  uint8_t  Ignore2ndIdByte;
  uint32_t TargetPowerDelay;
  uint32_t TimeoutVerify;
  uint32_t MonitorVTrefMin;
  uint32_t MonitorVTrefMax;
  uint32_t FixedVTref;
  uint32_t SNAddr;
  uint32_t SNLen;
  uint32_t SNInc;
  uint32_t TimeoutEraseSect;
  uint32_t TimeoutEraseChip;
  uint32_t TimeoutProgPage;
  uint8_t  PerformCompare;
  uint8_t  EnableFixedVTref;
  uint8_t  EraseType;
  uint8_t  AutoPerformsErase;
  uint8_t  AutoPerformsProgram;
  uint8_t  AutoPerformsVerify;
  uint8_t  EnableTargetPower;
  uint8_t  ProgramSN;
  uint8_t  MonitorVTref;
  uint8_t  OverrideTimeouts;
  uint8_t  DisableSkipBlankDataOnProgram;
  VORDER_TEXT_FUNC* pfMessage;          /* errors; null: dropped */
  void*       pUserData;
  const char* sProductText;             /* "Parvi SPI V9.64" */
  uint32_t    Kind;                     /* VORDER_SPI_KIND */
} VORDER_SPI_CFG;

/* The data-file writer's input. */
typedef struct VORDER_SPI_DAT {
  uint32_t          MinAlignShift;  /* log2 of the block alignment: the page size */
  uint8_t           FillByte;       /* gap bytes inside a block */
  VORDER_TEXT_FUNC* pfInfo;         /* progress lines; null: dropped */
  VORDER_TEXT_FUNC* pfError;        /* null: dropped */
  void*             pUserData;
  DYNBUFFER*        pBuffer;        /* receives the file */
  const char*       sProductText;
  MEMAREA*          pImage;
} VORDER_SPI_DAT;

/* Builds the configuration file into pBuf (reset first). 0, or -1: another
 * kind, an auto-detected chip, a step entry, block or padding that could
 * not be stored (reported through pfMessage where there is a text). */
int VORDER_CFG_WriteSpi(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg);
/* The block groups, in file order: 0 or -1. */
int VORDER_CFG_AddSpiSteps(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg);        /* 100 .. 104 */
int VORDER_CFG_AddSpiFlash(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg);        /* 201 .. 219, 211 */
int VORDER_CFG_AddSpiProduction(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg);   /* 300 .. 319 */
int VORDER_CFG_AddSpiPerformance(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg);  /* 400 */
/* One step entry under Id: {Action, Value0, Value1}, or for "Write Data"
 * {Action, n, the n bytes} (padded with zeros to 4 when n is at most 4). 0,
 * or -1 ("Insufficient memory." when the entry's block cannot be taken). */
int VORDER_CFG_AddSpiStep(DYNBUFFER* pBuf, const VORDER_SPI_CFG* pCfg, const SPI_STEP* pStep, uint32_t Id);

/* Builds the data file into its buffer (reset first): 0, or -1 after the
 * failure was reported (a page above 2048 bytes, no memory, a buffer that
 * refused a block: nothing of such a file may be stored). */
int VORDER_DAT_WriteSpi(const VORDER_SPI_DAT* pDat);
/* One pass over the image: blocks from its lowest to its highest address,
 * gaps shorter than a page bridged with FillByte, start and length whole
 * pages, at most 2048 bytes each; the writing pass reports each range
 * through pfInfo. 0 or -1 (reported through the pass). */
int VORDER_DAT_AddSpiBlocks(VORDER_DAT_PASS* pPass, MEMAREA* pImage, uint32_t AlignShift, uint8_t FillByte,
                            VORDER_TEXT_FUNC* pfInfo);

#ifdef __cplusplus
}
#endif

#endif
