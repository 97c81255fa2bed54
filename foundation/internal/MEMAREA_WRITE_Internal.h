/*
 * Internals shared by the data-file writers (not for other modules): the
 * common frame of a write (lock, commit, safe output file, error report,
 * change counter) and the hex formatting helpers.
 */
#ifndef MEMAREA_WRITE_INTERNAL_H
#define MEMAREA_WRITE_INTERNAL_H

#include "MEMAREA_Internal.h"
#include "MEMAREA_WRITE.h"

/* Writes the file body into pOut; a writer's own errors go to
 * OUTFILE_SetError. pArgs is the writer's argument record. */
typedef void MEMAREA_WRITE_BODY(MEMAREA* pImg, OUTFILE* pOut, const void* pArgs);

/* Runs one writer: locks the image, commits the edits, opens the output,
 * calls the body, closes (saving only when no error happened), reports a
 * failure at level 2 and puts the change counter back on failure, or sets
 * it to 0 on success. 0 or -1. */
int MEMAREA__RunWriter(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext,
                       MEMAREA_WRITE_BODY* pfBody, const void* pArgs);

/* Bytes from First to the last data byte at or below Last (0 when the
 * range holds no data): the length of a binary file of [First, Last]. */
uint64_t MEMAREA__DataSpan(const MEMAREA* pImg, uint64_t First, uint64_t Last);
/* Refuses, before anything is written, a file of (at least) Size bytes that
 * is longer than a file may be (SAFESAVE_MAX_SIZE): 0, or -1 with the error
 * text "Could not write file [<path>]: the file would be longer than <max>
 * bytes." set on pOut. */
int MEMAREA__CheckFileSize(OUTFILE* pOut, const char* sPath, uint64_t Size);

/* Upper-case hex digits of a byte (two characters, no terminator). */
extern const char MEMAREA__acHexPairs[513];  /* with the terminating NUL */

static inline char* MEMAREA__PutHex8(char* p, uint8_t Value) {
  p[0] = MEMAREA__acHexPairs[2 * Value];
  p[1] = MEMAREA__acHexPairs[2 * Value + 1];
  return p + 2;
}

/* The eight upper-case hex digits of four bytes (the first byte in the low
 * bits of Four), in memory order on this little-endian host: each byte
 * spread into a 16-bit lane as its two nibbles, high nibble first, then
 * '0' added, and 7 more for the digits 10 to 15. */
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "MEMAREA__Hex4 lays out digits for a little-endian host");
static inline uint64_t MEMAREA__Hex4(uint32_t Four) {
  uint64_t v = Four;
  v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
  v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
  uint64_t n = ((v >> 4) & 0x000F000F000F000Full) | ((v & 0x000F000F000F000Full) << 8);
  uint64_t AboveNine = ((n + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
  return n + 0x3030303030303030ull + AboveNine * 7;
}

/* The hex digits of NumBytes bytes at p (2 x NumBytes characters); the
 * 8-bit sum of the bytes is added to *pSum. Returns the end. */
static inline char* MEMAREA__PutHexBytes(char* p, const uint8_t* pData, uint32_t NumBytes, uint8_t* pSum) {
  uint32_t Sum = 0;
  for (uint32_t i = 0; i < NumBytes; i++) {
    Sum += pData[i];
  }
  uint32_t i = 0;
  for (; i + 4 <= NumBytes; i += 4) {
    uint32_t Four;
    __builtin_memcpy(&Four, pData + i, 4);
    uint64_t Digits = MEMAREA__Hex4(Four);
    __builtin_memcpy(p + 2 * i, &Digits, 8);
  }
  for (; i < NumBytes; i++) {
    MEMAREA__PutHex8(p + 2 * i, pData[i]);
  }
  *pSum = (uint8_t)(*pSum + Sum);
  return p + 2 * NumBytes;
}

#endif
