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

/* Upper-case hex digits of a byte (two characters, no terminator). */
extern const char MEMAREA__acHexPairs[513];  /* with the terminating NUL */

static inline char* MEMAREA__PutHex8(char* p, uint8_t Value) {
  p[0] = MEMAREA__acHexPairs[2 * Value];
  p[1] = MEMAREA__acHexPairs[2 * Value + 1];
  return p + 2;
}

#endif
