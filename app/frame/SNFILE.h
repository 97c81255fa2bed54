/*
 * SNFILE: production serial numbers. Before a production cycle the data of
 * the current serial number is written into the image to program: from the
 * S/N list file beside the project ("<name>_SNList.txt", line n = the bytes
 * of number n as hex pairs) or, without one, the number and its complement
 * little endian. After a successful cycle the number advances and the
 * serial file ("<name>_Serial.txt", the next number in decimal) is
 * rewritten, so the next session continues there. The fields come from
 * the program's production record and go back into it through the
 * program's table (APP_PROGRAM.h), as do the two files' paths. Worker
 * thread only.
 *
 *   if (SNFILE_PrepareSNData(pCopy) == 0) { ... program pCopy ...; SNFILE_AdvanceSN(); }
 */
#ifndef SNFILE_H
#define SNFILE_H

#include <stdint.h>

#include "MEMAREA.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SNFILE_MAX_LEN 32  /* bytes of serial-number data that are programmed at most */

/* The serial-number fields of the program's production record. */
typedef struct APP_SN_FIELDS {
  uint8_t  ProgramSN;  /* 0: no serial numbers are programmed */
  uint8_t  aPad[3];
  uint32_t SNAddr;     /* where the number's data are written */
  uint32_t SNLen;      /* bytes of data (at most SNFILE_MAX_LEN are programmed) */
  uint32_t SNValue;    /* the next serial number */
  uint32_t SNInc;      /* added after each successful cycle */
} APP_SN_FIELDS;

/* The path of a serial-number file beside a project file: the project's
 * name with the suffix and the extension ".txt", in its folder
 * ("/w/board.parvi", "_Serial" -> "/w/board_Serial.txt"). 0, or -1 with an
 * empty buffer for an empty project name (an unnamed project has no such
 * files) or a path that does not fit. */
int  SNFILE_MakePath(const char* sProjectFile, const char* sSuffix, char* sBuf, uint32_t BufSize);
/* Writes the current number's data at SNAddr (nothing with ProgramSN off): 0, or -1. */
int  SNFILE_PrepareSNData(MEMAREA* pImg);
/* SNValue += SNInc, stored and written to the serial file: 0, or -1. */
int  SNFILE_AdvanceSN(void);
/* The next number from the serial file into the record (null: the
 * project's) and stored; a missing file changes nothing. */
void SNFILE_ReadSerialFile(APP_SN_FIELDS* pProd);
/* The record's next number (null: the project's) into the serial file: 0, or -1. */
int  SNFILE_WriteSerialFile(const APP_SN_FIELDS* pProd);
/* Steps of SNFILE_PrepareSNData: the offset of line SNValue of the list
 * file (-1 without one), the data at it into a 32-byte buffer, and the
 * decoding of one line (0, or -1). */
int32_t SNFILE_LocateListLine(const APP_SN_FIELDS* pProd);
int  SNFILE_ReadListData(const APP_SN_FIELDS* pProd, int32_t Offset, uint8_t* pBuf);
int  SNFILE_ParseListLine(const char* pChunk, uint32_t Len, uint32_t SNLen, uint8_t* pBuf);

#ifdef __cplusplus
}

/* The serial-number fields of a program's production record (one with
 * members ProgramSN, SNAddr, SNLen, SNValue and SNInc), out and back in. */
template <typename FROM, typename TO>
void SNFILE_CopyFields(const FROM& From, TO* pTo) {
  pTo->ProgramSN = From.ProgramSN;
  pTo->SNAddr = From.SNAddr;
  pTo->SNLen = From.SNLen;
  pTo->SNValue = From.SNValue;
  pTo->SNInc = From.SNInc;
}
template <typename PRODUCTION>
void SNFILE_GetFields(const PRODUCTION& Prod, APP_SN_FIELDS* pFields) {
  SNFILE_CopyFields(Prod, pFields);
}
template <typename PRODUCTION>
void SNFILE_SetFields(const APP_SN_FIELDS& Fields, PRODUCTION* pProd) {
  SNFILE_CopyFields(Fields, pProd);
}
#endif

#endif
