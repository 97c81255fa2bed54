/*
 * MEMAREA data-file writers: a memory image written as binary or C-array
 * source (for a given address range), or as Intel HEX, TI-TXT or Motorola
 * S-record (all data). Every text line ends with CR LF; hex digits are upper
 * case except in the TI-TXT address line.
 *
 *   if (MEMAREA_WriteHexFile(pImg, "out.hex", _Report, pCtx) != 0) { ... the text went to _Report }
 *
 * Each writer holds the image's lock for the whole call, commits the
 * pending edits, writes through OUTFILE (a temporary file renamed over the
 * target only when everything was written) and sets the change counter to
 * 0 on success. On failure the old file stays as it was, the counter is put
 * back (the image still counts as modified) and the error text is reported
 * at level 2. Writer results: 0, or MEMAREA_WRITE_ERR_GENERAL (also for a
 * null image).
 *
 * Intel HEX and S-record files cannot hold addresses above 0xFFFFFFFF:
 * images with such data are refused with an error text.
 */
#ifndef MEMAREA_WRITE_H
#define MEMAREA_WRITE_H

#include <stdint.h>

#include "MEMAREA.h"
#include "OUTFILE.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MEMAREA_WRITE_ERR_GENERAL (-1)  /* the file was not written (the text went to the report) */

/* Binary of [First, Last]: from First up to the last data byte at or below
 * Last, every missing byte 0xFF; no data in the range gives an empty file. */
int MEMAREA_WriteBinFile(MEMAREA* pImg, const char* sPath, uint64_t First, uint64_t Last,
                         MEMAREA_REPORT_FUNC* pfReport, void* pContext);
/* C source with one array "_ac<base name>" of every byte of [First, Last]
 * (missing bytes 0xFF). */
int MEMAREA_WriteCFile(MEMAREA* pImg, const char* sPath, uint64_t First, uint64_t Last,
                       MEMAREA_REPORT_FUNC* pfReport, void* pContext);
/* Intel HEX: data records of up to 32 bytes, extended linear address
 * records, end record ":00000001FF". */
int MEMAREA_WriteHexFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext);
/* TI-TXT: "@addr" lines, lines of up to 16 bytes, closing "Q". */
int MEMAREA_WriteTxtFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext);
/* Motorola S-record: S1/S2/S3 records of up to 32 bytes by the record's
 * last address, end record "S9030000FC". */
int MEMAREA_WriteMotFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext);

/* The same writers delivering a level-2 text into sError (cut to its size;
 * emptied first) instead of a callback. */
int MEMAREA_SaveBinFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t First,
                        uint64_t Last);
int MEMAREA_SaveCFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t First,
                      uint64_t Last);
int MEMAREA_SaveHexFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize);
int MEMAREA_SaveMotFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize);

/* Writes one S-record line of type 1, 2, 3 (16-, 24-, 32-bit address with
 * data) or 9 (16-bit address, end record): "S", the type digit, the byte
 * count (address, data and checksum bytes), the address, the data, the
 * one's-complement checksum, CR LF. Returns the number of characters
 * written, or MEMAREA_WRITE_ERR_GENERAL (nothing written) for another type,
 * a count that does not fit one record (more than 255 - address bytes - 1),
 * an address too wide for the type, or a null file or data. */
int MEMAREA_WriteMotRecord(OUTFILE* pOut, int Type, uint32_t Addr, uint32_t NumBytes, const uint8_t* pData);

/* The S-record data type for NumBytes (at least 1) bytes at Start: 1 when
 * the last byte lies at or below 0xFFFF, 2 at or below 0xFFFFFF, else 3. */
int MEMAREA_GetMotDataType(uint32_t Start, uint32_t NumBytes);

/* One record of a 32-bit record format: NumBytes (1 to 32) stored bytes
 * at Start. pState is the writer's own state. */
typedef void MEMAREA_WRITE_RECORD(OUTFILE* pOut, uint32_t Start, const uint8_t* pData, uint32_t NumBytes,
                                  void* pState);

/* Record loop of the 32-bit record formats (Intel HEX, S-record, and the
 * converters that lay such records out in their own way): hands the stored
 * bytes in address order, at most 32 at a time, cut from each range start
 * and never across a gap, to pfRecord; stops at the first output error
 * (also one that pfRecord sets). Data above 0xFFFFFFFF cannot be expressed:
 * it sets an output error naming the address and sFormat ("Intel HEX") and
 * nothing more is written. The caller holds the image's lock. */
void MEMAREA_WriteRecords32(MEMAREA* pImg, OUTFILE* pOut, const char* sFormat, MEMAREA_WRITE_RECORD* pfRecord,
                            void* pState);

#ifdef __cplusplus
}
#endif

#endif
