/*
 * Shared parts of the data-file readers (not part of the module's
 * contract): the byte source (a file or a block of memory), the sliding
 * text buffer of the text readers, open-error texts and reporting. The
 * parsers take a source, so they can also be driven from memory (fuzzing).
 */
#ifndef MEMAREA_READ_INTERNAL_H
#define MEMAREA_READ_INTERNAL_H

#include <stdint.h>

#include "ELFFILE.h"
#include "MEMAREA.h"
#include "MEMAREA_READ.h"
#include "SYS.h"

typedef struct MEMAREA_SOURCE {
  SYS_HANDLE     hFile;  /* open file, or SYS_INVALID_HANDLE when reading memory */
  const uint8_t* pMem;   /* memory being read (hFile invalid) */
  uint64_t       Left;   /* bytes not yet read */
} MEMAREA_SOURCE;

#define MEMAREA_TEXT_SIZE  60000u  /* text held in the sliding buffer */
#define MEMAREA_ERROR_SIZE 129u    /* error text: at most 128 characters */

typedef struct MEMAREA_TEXT {
  MEMAREA_SOURCE* pSrc;    /* where the text comes from */
  char*           pBuf;    /* MEMAREA_TEXT_SIZE + 2 bytes; pBuf[Len] is always NUL */
  uint32_t        Len;     /* characters in the buffer */
  uint32_t        Pos;     /* read position, at most Len */
  int             Line;    /* line ends passed so far */
  int             ReadErr; /* 1 after a read error */
  int             ErrLine; /* line counter of the error when it is not Line (-1 = Line) */
  char            acError[MEMAREA_ERROR_SIZE];  /* first error, empty = none */
} MEMAREA_TEXT;

/* Data records collected before they go into the image in one add: the
 * image's lock is taken once per block instead of once per record. Each
 * record's place and line are kept, so a failing add is replayed record by
 * record and reported with the line of the record that failed, leaving the
 * image exactly as adding record by record would. */
#define MEMAREA_PENDING_SIZE    0x10000u  /* bytes collected at most */
#define MEMAREA_PENDING_RECORDS 4096u     /* records collected at most */

typedef struct MEMAREA_PENDING_REC {
  uint32_t Off;   /* offset of the record's first byte in the block */
  int      Line;  /* line counter when the record was read */
} MEMAREA_PENDING_REC;

typedef struct MEMAREA_PENDING {
  MEMAREA*             pImg;     /* image the data goes to */
  uint8_t*             pData;    /* MEMAREA_PENDING_SIZE bytes */
  MEMAREA_PENDING_REC* paRec;    /* MEMAREA_PENDING_RECORDS entries */
  uint64_t             Addr;     /* address of pData[0] */
  uint32_t             NumBytes; /* bytes collected */
  uint32_t             NumRecs;  /* records collected */
} MEMAREA_PENDING;

/* Allocates the buffers (null image allowed for tests): 0, or -1. */
int  MEMAREA__PendingInit(MEMAREA_PENDING* pPend, MEMAREA* pImg);
void MEMAREA__PendingFree(MEMAREA_PENDING* pPend);
/* Collects one record (added at once when it does not continue the block):
 * 0, or the add error with *pErrLine set to the failing record's line. */
int  MEMAREA__PendingAdd(MEMAREA_PENDING* pPend, uint64_t Addr, const uint8_t* pData, uint32_t NumBytes, int Line,
                         int* pErrLine);
/* Adds what was collected: 0, or the add error with *pErrLine set. */
int  MEMAREA__PendingFlush(MEMAREA_PENDING* pPend, int* pErrLine);

/* Opens sPath as source: 0, or -1 with the open-error text in acError. */
int  MEMAREA__OpenSource(MEMAREA_SOURCE* pSrc, const char* sPath, char* acError, uint32_t ErrorSize);
void MEMAREA__MemSource(MEMAREA_SOURCE* pSrc, const void* pData, uint64_t NumBytes);
void MEMAREA__CloseSource(MEMAREA_SOURCE* pSrc);
/* Reads up to NumBytes: the bytes read (0 at the end), -1 on a read error. */
int  MEMAREA__ReadSource(MEMAREA_SOURCE* pSrc, void* pDest, uint32_t NumBytes);

/* Moves the unread rest to the front and fills up to MEMAREA_TEXT_SIZE;
 * 0, or -1 after a read error (sets ReadErr). */
int  MEMAREA__Refill(MEMAREA_TEXT* pText);
/* True when the source has nothing left beyond the buffer. */
bool MEMAREA__SourceDone(const MEMAREA_TEXT* pText);
/* Skips blanks, tabs and line ends (a CR LF pair, a lone CR or a lone LF
 * each count one line), refilling while fewer than Keep characters remain. */
void MEMAREA__SkipWhite(MEMAREA_TEXT* pText, uint32_t Keep);
/* Consumes one line end at Pos (CR LF, CR or LF) and counts it. */
void MEMAREA__TakeLineEnd(MEMAREA_TEXT* pText);
/* At a NUL or 0x1A before the end of the text: true when nothing but white
 * space, NULs and 0x1A follow (an end-of-file mark), else false. Consumes. */
bool MEMAREA__OnlyTrailerLeft(MEMAREA_TEXT* pText);
/* Sets the error text once (the first error wins). */
void MEMAREA__SetError(MEMAREA_TEXT* pText, const char* sFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
/* Hex value of a character, -1 for a non-hex one. */
extern const int8_t MEMAREA__aHexValue[256];

/* One hex pair at Pos into *pValue, Pos moved past it: true, or false with
 * the error set. Never reads past pBuf[Len] (the NUL there is no hex digit). */
static inline bool MEMAREA__TakeHexByte(MEMAREA_TEXT* p, uint8_t* pValue) {
  int Hi = MEMAREA__aHexValue[(uint8_t)p->pBuf[p->Pos]];
  int Lo = Hi >= 0 ? MEMAREA__aHexValue[(uint8_t)p->pBuf[p->Pos + 1]] : -1;
  if (Lo < 0) {
    MEMAREA__SetError(p, "Expected Hex character : 0..9, A..F");
    return false;
  }
  *pValue = (uint8_t)((Hi << 4) | Lo);
  p->Pos += 2;
  return true;
}

/* Results of the record-file frame, the same for both formats. */
#define MEMAREA_RECORD_ERR_NOMEM MEMAREA_HEX_ERR_NOMEM
#define MEMAREA_RECORD_ERR_NOT_FORMAT MEMAREA_HEX_ERR_NOT_HEX
#define MEMAREA_RECORD_ERR_OTHER MEMAREA_HEX_ERR_OTHER
static_assert(MEMAREA_HEX_ERR_NOMEM == MEMAREA_MOT_ERR_NOMEM && MEMAREA_HEX_ERR_NOT_HEX == MEMAREA_MOT_ERR_NOT_MOT &&
                  MEMAREA_HEX_ERR_OTHER == MEMAREA_MOT_ERR_OTHER,
              "Intel HEX and S-record share the record-file frame's results");

/* Record files (Intel HEX, S-record): every record starts with one lead
 * character. Steps over white space to the next record: 1 with Pos behind
 * the lead character, 0 at the end of the text or at an end-of-file mark
 * with nothing but white space after it, MEMAREA_RECORD_ERR_OTHER with the error set (read error,
 * a NUL or 0x1A with more records behind it, any other character). */
int MEMAREA__NextRecord(MEMAREA_TEXT* pText, char Lead, uint32_t Keep);

/* Parses all records of a record file into the collector: 0, or
 * MEMAREA_RECORD_ERR_OTHER with the error set. */
typedef int MEMAREA_PARSE_RECORDS(MEMAREA_PENDING* pPend, MEMAREA_TEXT* pText);

typedef struct MEMAREA_RECORD_FORMAT {
  char                   Lead;            /* first character of every record (and of the file) */
  const char*            sNotThisFormat;  /* reported when the file does not start with Lead */
  const char*            sNoMemory;       /* reported when a buffer cannot be allocated */
  const char*            sBufferName;     /* debug-heap name of the text buffer */
  MEMAREA_PARSE_RECORDS* pfParse;         /* the format's record loop */
} MEMAREA_RECORD_FORMAT;

/* Reads a record file: allocates the text buffer and the collector, checks
 * the first character, runs the format's record loop, adds what it
 * collected and reports the first error with its line. 0, or
 * MEMAREA_RECORD_ERR_NOMEM, _NOT_FORMAT, _OTHER (a read, format or add error). */
int MEMAREA__ParseRecordFile(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext,
                             const MEMAREA_RECORD_FORMAT* pFormat);

/* Formats a text (1024 bytes at most) and hands it to the callback, if any. */
void MEMAREA__Report(MEMAREA_REPORT_FUNC* pfReport, void* pContext, int Level, const char* sFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;
/* Text of a failed MEMAREA_AddData ("Areas overlap", "Insufficient memory"). */
const char* MEMAREA__AddErrorText(int r);

/* Parsers behind the file readers; the caller holds the image's lock.
 * Results as the file readers of the same format. */
int MEMAREA__ParseHex(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext);
int MEMAREA__ParseMot(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext);
int MEMAREA__ParseTxt(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext);
/* Adds the application image of an open ELF file: 0, or -1 after reporting. */
int MEMAREA__LoadElf(MEMAREA* pImg, ELFFILE_INST* pElf, MEMAREA_REPORT_FUNC* pfReport, void* pContext);

#endif
