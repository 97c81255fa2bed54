/*
 * The SPI engine's connection state, which its files share: one instance,
 * worker thread only, no lock. The working copies are the engine's own
 * copies of the project's records, refreshed by the operations that need
 * them (static storage, never on a stack).
 */
#ifndef SPI_ENGINE_INTERNAL_H
#define SPI_ENGINE_INTERNAL_H

#include "PROJ_SPI.h"
#include "SPI_ENGINE.h"

struct SPI_CONN_STATE {
  bool           Connected;
  bool           ProtectionRemoved;
  bool           DownloadMode;
  bool           LastCanceled;        /* the last operation's outcome was its cancel text */
  uint32_t       StatusWriteTimeout;  /* ms */
  uint32_t       SectorEraseTimeout;  /* ms */
  uint32_t       ChipEraseTimeout;    /* ms */
  PROGRESS_INST* pProgress;
  /* working copies */
  SPI_PROJ_CPU        Cpu;
  SPI_FLASH_PARAMS    Flash;
  SPI_PROJ_PRODUCTION Production;
  uint8_t             DisableSkipBlankDataOnProgram;
};

SPI_CONN_STATE& SPI__State(void);

/* Reloads the working copy of the flash parameters (cleared first; zeros
 * without a project, without its box). */
void SPI__LoadFlashParams(void);

/* Reads the status register (CmdReadStatus, one byte; 0 until read): 0, or
 * -1 after a failed transfer (reported). */
int SPI__ReadStatus(const SPI_FLASH_PARAMS& f, uint8_t* pStatus);

#endif
