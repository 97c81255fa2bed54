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
 * gives -1.
 */
#ifndef MEMAREA_READ_H
#define MEMAREA_READ_H

#include <stdint.h>

#include "MEMAREA.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Raw binary placed from StartAddr on: 0, or -1. */
int MEMAREA_ReadBinFile(MEMAREA* pImg, const char* sPath, uint64_t StartAddr, MEMAREA_REPORT_FUNC* pfReport,
                        void* pContext);
/* The ELF file's application image at its load addresses: 0, or -1. */
int MEMAREA_ReadElfFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext);
/* TI-TXT: 0; -1 cannot open; -2 out of memory; -4 any other error. */
int MEMAREA_ReadTxtFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext);
/* Intel HEX: 0; -1 cannot open; -3 out of memory; -4 not a HEX file; -5 any other error. */
int MEMAREA_ReadHexFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext);
/* Motorola S-record: 0; -1 cannot open; -3 out of memory; -4 not an S-record file; -5 any other error. */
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
