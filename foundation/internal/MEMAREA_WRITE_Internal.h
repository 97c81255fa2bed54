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

#endif
