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

/* One record of a 32-bit record format: NumBytes (1 to 32) stored bytes
 * at Start. pState is the writer's own state. */
typedef void MEMAREA_WRITE_RECORD(OUTFILE* pOut, uint32_t Start, const uint8_t* pData, uint32_t NumBytes,
                                  void* pState);

/* Record loop of the 32-bit record formats (Intel HEX, S-record): hands the
 * stored bytes in address order, at most 32 at a time and never across a
 * gap, to pfRecord; stops at the first output error. Data above 0xFFFFFFFF
 * cannot be expressed: it sets an output error naming the address and
 * sFormat ("Intel HEX") and nothing more is written. */
void MEMAREA__WriteRecords32(MEMAREA* pImg, OUTFILE* pOut, const char* sFormat, MEMAREA_WRITE_RECORD* pfRecord,
                             void* pState);

/* Upper-case hex digits of a byte (two characters, no terminator). */
extern const char MEMAREA__acHexPairs[513];  /* with the terminating NUL */

static inline char* MEMAREA__PutHex8(char* p, uint8_t Value) {
  p[0] = MEMAREA__acHexPairs[2 * Value];
  p[1] = MEMAREA__acHexPairs[2 * Value + 1];
  return p + 2;
}

#endif
