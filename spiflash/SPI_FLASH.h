/*
 * SPI_FLASH: the description of one SPI flash chip (command bytes, address
 * width, ready-bit rule, quad commands and quad-enable steps, memory type,
 * geometry, ID) and the geometry helpers that turn it into sectors and
 * address ranges. The chip is NumPages pages of 1 << PageSizeShift bytes,
 * cut into equal sectors of 1 << SectorSizeShift bytes from address 0.
 *
 *   uint64_t n = SPI_GetNumSectors();             // of the open project's chip
 *   uint64_t Addr = SPI_GetSectorInfo(3, NULL, &Size);
 *
 * Every geometry value is computed in 64 bits, and a shift is checked
 * before it is applied: a page or sector shift of 32 or more gives a chip
 * of no sectors (the reader of project files accepts shifts up to 32). The
 * queries read the open project's parameters afresh into a scratch copy of
 * their own; without an open project (after the project's "No project file
 * opened." box) every query reports 0. Worker thread only.
 */
#ifndef SPI_FLASH_H
#define SPI_FLASH_H

#include <stdint.h>

#include "MEMAREA.h"
#include "SPI_STEP.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SPI_FLASH_TYPE_NOR    1  /* erased, blank pages skipped, may use quad mode */
#define SPI_FLASH_TYPE_FRAM   2
#define SPI_FLASH_TYPE_EEPROM 3

#define SPI_NUM_COMMAND_BYTES 17  /* CmdWriteEnable .. CmdInitErase: one block of the device database */
#define SPI_MAX_SHIFT         31  /* the largest page or sector shift that gives a geometry */

typedef struct SPI_FLASH_PARAMS {
  uint8_t  CmdWriteEnable;       /* before every erase, program and status write */
  uint8_t  CmdWriteDisable;
  uint8_t  CmdReadID;            /* ID read when AutoDetect is 0 (detection sends 0x9F) */
  uint8_t  CmdReadStatus;        /* every ready poll */
  uint8_t  CmdWriteStatus;
  uint8_t  CmdReadData;          /* single lane; 0x0B adds 8 dummy bits after the address */
  uint8_t  CmdWritePage;
  uint8_t  CmdEraseSector;
  uint8_t  CmdEraseBulk;
  uint8_t  CmdEnter4ByteMode;
  uint8_t  CmdExit4ByteMode;
  uint8_t  NumAddrBytes;         /* address bytes after a command, most significant first */
  uint8_t  Dedicated4BAddrMode;  /* non-zero: switch the chip into 4-byte address mode */
  uint8_t  StatusIsReadyBit;     /* the ready bit's value when ready (0 or 1) */
  uint8_t  StatusBitPos;         /* the ready bit's number in the status register */
  uint8_t  CmdInitPageProg;      /* before every page program when SendInitCommands */
  uint8_t  CmdInitErase;         /* before every erase when SendInitCommands */
  uint8_t  CmdReadDataQuad;
  uint8_t  CmdWritePageQuad;
  uint8_t  NumDummyCyclesQuad;   /* between address and data of a quad read */
  SPI_STEP QuadEnableInitSteps[SPI_MAX_STEPS];  /* switch the chip into quad mode */
  uint32_t NumQuadEnableInitSteps;
  uint8_t  WrCmdTransferMode;    /* lanes of the program command: 2 four, other one */
  uint8_t  RdCmdTransferMode;
  uint8_t  WrAddrTransferMode;
  uint8_t  RdAddrTransferMode;   /* also of its dummy clocks */
  uint8_t  StatusRegFormat;      /* 0..15 (10: the four-byte chip-erase sequence) */
  uint8_t  SendInitCommands;
  uint8_t  aPad0[2];
  uint32_t DataTransferMode;     /* kept for the device selection */
  uint32_t AutoDetect;           /* non-zero: identify the chip at every connect instead of checking abID */
  uint32_t FlashType;            /* SPI_FLASH_TYPE_* */
  uint32_t NumPages;
  uint32_t PageSizeShift;
  uint32_t SectorSizeShift;
  int32_t  DeviceIndex;          /* FlashType 3: the device's index in the EEPROM list (-1 none) */
  uint8_t  CustomDevice;         /* FlashType 3: a custom device, not from the database */
  uint8_t  abID[3];              /* manufacturer, memory type, capacity */
  uint8_t  Ignore2ndIdByte;
  uint8_t  UseQuadMode;
  uint8_t  aPad1[2];
} SPI_FLASH_PARAMS;

/* The geometry of a parameter block: its number of sectors (0 for a shift
 * beyond SPI_MAX_SHIFT or a chip smaller than one sector). */
uint64_t SPI_CalcNumSectors(const SPI_FLASH_PARAMS* pParams);
/* Sector i of a block: its address (also the result) and size, both 0
 * (outputs cleared first; either may be null) when there is no such sector. */
uint64_t SPI_CalcSectorInfo(const SPI_FLASH_PARAMS* pParams, uint64_t Sector, uint64_t* pAddr, uint64_t* pSize);

/* The open project's chip. */
uint64_t SPI_GetNumSectors(void);
uint64_t SPI_GetSectorInfo(uint64_t Sector, uint64_t* pAddr, uint64_t* pSize);
uint64_t SPI_GetFlashSize(void);  /* the sum of the sector sizes */
/* A new address-only image of the sectors taken: every sector without an
 * image, else those the image's ranges touch; neighbouring sectors form one
 * range. *pNumSectors (may be null) gets the number taken. Null (and 0) when
 * the image cannot be made; the caller deletes it. */
MEMAREA* SPI_BuildSectorMemArea(MEMAREA* pImage, uint64_t* pNumSectors);
int      SPI_GetNumSectorRanges(void);
/* Range i of the all-sector image: 0, or -1 (both 0) when there is none. */
int      SPI_GetSectorRange(int Range, uint64_t* pStart, uint64_t* pLength);
/* The index of the first range of the image that, moved by Offset, does
 * not lie wholly inside the flash's sectors (one run of them); -1 when every
 * range does (also for an empty image). */
int      SPI_FindRangeOutsideFlash(MEMAREA* pImage, int64_t Offset);
/* 1 when the sector overlaps a range of the image, else 0. */
int      SPI_IsSectorAffected(uint64_t Sector, MEMAREA* pImage);

int SPI_IsPowerOfTwo(uint64_t Value);  /* 1 for a non-zero power of two */
/* The number of the set bit of a power of two (0..63), -2 for 0 and any
 * other value. */
int SPI_SizeToShift(uint64_t Value);

#ifdef __cplusplus
}
#endif

#endif
