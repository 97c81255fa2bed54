/*
 * MEMAREA data-file readers: fill a memory image (MEMAREA.h) from raw
 * binary, ELF, TI-TXT, Intel HEX and Motorola S-record files. Text files
 * are parsed from a sliding buffer of about 60 KB, so files of any size are
 * read without holding them whole.
 *
 *   if (MEMAREA_ReadHexFile(pImg, "app.hex", _Report, pCtx) != 0) { ... the text went to _Report }
 *
 * Every reader holds the image's lock for the whole read, adds data with
 * MEMAREA_AddData, stops at the first error (data added before it stays),
 * reports errors at level 2 (progress 0, warnings 1) when a callback is
 * given, and sets the image's change counter to 0 at the end, also after a
 * failure. A file that is not of the reader's format gives a non-zero
 * result, so callers can try the readers one after another. A null image
 * gives MEMAREA_READ_ERR_GENERAL.
 */
#ifndef MEMAREA_READ_H
#define MEMAREA_READ_H

#include <stdint.h>

#include "MEMAREA.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results besides 0. The values are each reader's own, so a value means
 * different things for different readers: test a result against the names
 * of the reader that gave it. */
#define MEMAREA_READ_ERR_GENERAL (-1)  /* binary and ELF: any failure; every reader: null image */
#define MEMAREA_READ_ERR_OPEN    (-1)  /* TI-TXT, Intel HEX, S-record: the file cannot be opened */
#define MEMAREA_TXT_ERR_NOMEM    (-2)  /* TI-TXT: out of memory */
#define MEMAREA_TXT_ERR_OTHER    (-4)  /* TI-TXT: any other error (syntax, read, add) */
#define MEMAREA_HEX_ERR_NOMEM    (-3)  /* Intel HEX: out of memory */
#define MEMAREA_HEX_ERR_NOT_HEX  (-4)  /* Intel HEX: the file does not start with ':' */
#define MEMAREA_HEX_ERR_OTHER    (-5)  /* Intel HEX: any other error (syntax, checksum, read, add) */
#define MEMAREA_MOT_ERR_NOMEM    (-3)  /* S-record: out of memory */
#define MEMAREA_MOT_ERR_NOT_MOT  (-4)  /* S-record: the file does not start with 'S' */
#define MEMAREA_MOT_ERR_OTHER    (-5)  /* S-record: any other error (syntax, checksum, read, add) */

/* Raw binary placed from StartAddr on: 0, or MEMAREA_READ_ERR_GENERAL. */
int MEMAREA_ReadBinFile(MEMAREA* pImg, const char* sPath, uint64_t StartAddr, MEMAREA_REPORT_FUNC* pfReport,
                        void* pContext);
/* The ELF file's application image at its load addresses: 0, or MEMAREA_READ_ERR_GENERAL. */
int MEMAREA_ReadElfFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext);
/* TI-TXT: 0, MEMAREA_READ_ERR_OPEN, MEMAREA_TXT_ERR_NOMEM or MEMAREA_TXT_ERR_OTHER. */
int MEMAREA_ReadTxtFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext);
/* Intel HEX: 0, MEMAREA_READ_ERR_OPEN or MEMAREA_HEX_ERR_*. */
int MEMAREA_ReadHexFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext);
/* Motorola S-record: 0, MEMAREA_READ_ERR_OPEN or MEMAREA_MOT_ERR_*. */
int MEMAREA_ReadMotFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext);

#ifdef __cplusplus
}

/* The same readers for callers that want the error text in a buffer
 * instead of a callback: the level-2 text is copied into sError (cut to
 * ErrorSize, always terminated; emptied first). Same results. */
int MEMAREA_ReadBinFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t StartAddr);
int MEMAREA_ReadHexFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize);
int MEMAREA_ReadMotFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize);
int MEMAREA_ReadTxtFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize);
#endif

#endif
