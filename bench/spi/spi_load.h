/*
 * spi_load: the SPI benchmark's work against the probe library, in plain C
 * over the library's own entry points (no suite code): program an image
 * into an erased chip through descriptor lists of 32 pages each (write
 * enable, program, status command, poll), then read it back through lists
 * of 128 KiB. Used by bench/spi/spi_load.c (the program bench/spi/run
 * times beside flashrom) and by bench_simprobe's SPI rows.
 *
 *   SPI_LOAD_FNS f = {pfTransferMultiple};
 *   if (SPI_LoadProgram(&f, pImage, Size) != 0) { ... }
 */
#ifndef SPI_LOAD_H
#define SPI_LOAD_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "ZELVO_API_TYPES.h"

typedef struct SPI_LOAD_FNS {
  ZELVO_ENTRY_SPI_TRANSFER_MULTIPLE* pfList;  /* entry 1 */
} SPI_LOAD_FNS;

#define SPI_LOAD_PAGE      256u
#define SPI_LOAD_PAGES     32u        /* pages per list */
#define SPI_LOAD_READ      0x20000u   /* bytes per read list */

static inline ZELVO_SPI_CMD_DESC SPI_LoadDesc(int32_t Type, const void* pOut, void* pIn, uint32_t NumBits,
                                              uint32_t Flags, const void* pParams) {
  ZELVO_SPI_CMD_DESC d;
  memset(&d, 0, sizeof(d));
  d.Type = Type;
  d.pOut = pOut;
  d.pIn = pIn;
  d.NumBits = NumBits;
  d.Flags = Flags;
  d.pParams = pParams;
  d.ParamsSize = pParams != NULL ? (uint32_t)sizeof(ZELVO_SPI_POLL_PARAMS) : 0;
  d.Result = -1;
  return d;
}

/* 0 when every page was programmed and polled ready, else -1. */
static inline int SPI_LoadProgram(const SPI_LOAD_FNS* f, const uint8_t* pImage, uint32_t Size) {
  static const uint8_t bWren = 0x06, bRdsr = 0x05;
  static ZELVO_SPI_POLL_PARAMS Poll = {0, 1, 0, 100000};
  uint8_t abPage[SPI_LOAD_PAGES][4 + SPI_LOAD_PAGE];
  uint8_t abStatus[SPI_LOAD_PAGES];
  ZELVO_SPI_CMD_DESC aDesc[SPI_LOAD_PAGES * 4];
  for (uint32_t Addr = 0; Addr < Size; Addr += SPI_LOAD_PAGES * SPI_LOAD_PAGE) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < SPI_LOAD_PAGES && Addr + i * SPI_LOAD_PAGE < Size; ++i) {
      uint32_t a = Addr + i * SPI_LOAD_PAGE;
      abPage[i][0] = 0x02;
      abPage[i][1] = (uint8_t)(a >> 16);
      abPage[i][2] = (uint8_t)(a >> 8);
      abPage[i][3] = (uint8_t)a;
      memcpy(&abPage[i][4], pImage + a, SPI_LOAD_PAGE);
      aDesc[n++] = SPI_LoadDesc(1, &bWren, NULL, 8, 0x10E, NULL);
      aDesc[n++] = SPI_LoadDesc(1, abPage[i], NULL, 8 * (4 + SPI_LOAD_PAGE), 0x10E, NULL);
      aDesc[n++] = SPI_LoadDesc(1, &bRdsr, NULL, 8, 0x102, NULL);
      aDesc[n++] = SPI_LoadDesc(2, NULL, &abStatus[i], 8, 0x0C, &Poll);
    }
    if (f->pfList(aDesc, n) != 0) {
      return -1;
    }
    for (uint32_t k = 0; k < n; ++k) {
      if (aDesc[k].Result < (k % 4 == 1 ? (int32_t)(4 + SPI_LOAD_PAGE) : 1)) {
        return -1;
      }
    }
  }
  return 0;
}

/* Reads Size bytes from address 0 into pOut: 0, or -1. */
static inline int SPI_LoadRead(const SPI_LOAD_FNS* f, uint8_t* pOut, uint32_t Size) {
  static const uint8_t bRead = 0x03;
  for (uint32_t Addr = 0; Addr < Size; Addr += SPI_LOAD_READ) {
    uint8_t abAddr[3] = {(uint8_t)(Addr >> 16), (uint8_t)(Addr >> 8), (uint8_t)Addr};
    uint32_t n = Size - Addr < SPI_LOAD_READ ? Size - Addr : SPI_LOAD_READ;
    ZELVO_SPI_CMD_DESC aDesc[3] = {SPI_LoadDesc(1, &bRead, NULL, 8, 0x102, NULL),
                                   SPI_LoadDesc(1, abAddr, NULL, 24, 0, NULL),
                                   SPI_LoadDesc(1, NULL, pOut + Addr, 8 * n, 0x0C, NULL)};
    if (f->pfList(aDesc, 3) != 0 || aDesc[0].Result != 1) {
      return -1;
    }
  }
  return 0;
}

#endif
