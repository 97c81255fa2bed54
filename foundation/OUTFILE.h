/*
 * OUTFILE: the buffered output file of the data-file writers. Bytes gather
 * in a 32 KB buffer and go out in 32 KB pieces (whole pieces of a large
 * write go out from the caller's memory); the first error is kept as
 * text in the caller's buffer and later writes do no harm. The file is
 * saved safely (SAFESAVE.h): it is written into a temporary file of its own
 * beside the target and renamed over the target by OUTFILE_Close only when
 * no error happened, so a failed write never destroys the old file.
 *
 *   OUTFILE* pOut = OUTFILE_Create(sPath, acErr, sizeof(acErr));
 *   if (pOut) { OUTFILE_Write(pOut, "Q\r\n", 3); OUTFILE_Close(pOut); }  // error: acErr[0] != 0
 */
#ifndef OUTFILE_H
#define OUTFILE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OUTFILE_BUFFER_SIZE 32768u  /* bytes gathered before a write */
#define OUTFILE_ERR_GENERAL (-1)    /* the -1 below: the file was not saved (the text is in the error buffer) */

typedef struct SAFESAVE SAFESAVE;

typedef struct OUTFILE {
  SAFESAVE* pSave;      /* the save in progress */
  uint8_t*  pBuffer;    /* OUTFILE_BUFFER_SIZE bytes */
  uint32_t  NumBytes;   /* bytes in the buffer */
  char*     sError;     /* caller's error-text buffer (first error only; empty = none) */
  uint32_t  ErrorSize;  /* its size */
  int       Failed;     /* 1 after the first error (also without an error buffer) */
} OUTFILE;

/* Clears the error buffer and opens sPath for writing (missing folders are
 * created; others may read it). Null on failure, with one of the texts:
 * "Could not write file. Invalid filename.",
 * "Could not write file. File has read only attribute.\n<path>",
 * "Could not write file. Access denied.\n<path>",
 * "Could not write file.\n<path>", "Could not write file. Out of memory.". */
OUTFILE* OUTFILE_Create(const char* sPath, char* sError, uint32_t ErrorSize);
/* Appends NumBytes bytes, or that many 0xFF bytes when pData is null. */
void OUTFILE_Write(OUTFILE* pOut, const void* pData, uint64_t NumBytes);
/* Writes the buffer to the file ("Error writing file." on a short write);
 * the buffer is emptied in any case. */
void OUTFILE_Flush(OUTFILE* pOut);
/* Records an error of the writer itself (first error wins); the file will
 * not replace the target. */
void OUTFILE_SetError(OUTFILE* pOut, const char* sText);
/* 1 when an error happened so far, else 0. */
int  OUTFILE_HasError(const OUTFILE* pOut);
/* Flushes, closes and frees. Without error the file replaces the target;
 * after an error it is removed and the target is untouched. Returns 0, or
 * -1 when the file was not saved. Null: -1. */
int  OUTFILE_Close(OUTFILE* pOut);

#ifdef __cplusplus
}
#endif

#endif
