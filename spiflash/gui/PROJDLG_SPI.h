/*
 * PROJDLG_SPI: the step helpers of ParviSPI's project settings dialog,
 * without Qt: the sequence operations of the step tables (delete, get,
 * insert, move), the mending of a step that came from outside (a paste),
 * the text of the editor's byte-stream field in both directions and the
 * cell texts of a step table row.
 *
 *   PROJDLG_InsertStep(aSteps, &NumSteps, SPI_MAX_STEPS, Row, &Step);  // before Row
 *   if (PROJDLG_ParseByteStream("01, 0x2,ff", abData, &sError) != 0) { ...show sError... }
 *
 * Rows are those of the table: 0 is the first step; a row outside the
 * sequence (-1 for "none") changes nothing. Any thread.
 */
#ifndef PROJDLG_SPI_H
#define PROJDLG_SPI_H

#include <stdint.h>

#include "SPI_STEP.h"

#define PROJDLG_STEP_CLIPBOARD_FORMAT "ParviARM_CPU_InitStep"  /* one SPI_STEP, 284 bytes */
#define PROJDLG_BYTESTREAM_MAX_INPUT  127                      /* characters of the edit that are read */
#define PROJDLG_CELL_SIZE             80                       /* a cell text, NUL included */

/* The two messages of the byte-stream field (each with its syntax line). */
extern const char PROJDLG_sErrInvalidByte[];
extern const char PROJDLG_sErrExpectedComma[];

#ifdef __cplusplus
extern "C" {
#endif

/* Removes step Index; later steps move down. 0, or -1 (nothing changed). */
int  PROJDLG_DeleteStep(SPI_STEP* paStep, uint32_t* pNumSteps, int Index);
/* Copies step Index into *pStep; a row that is not a step leaves *pStep
 * as it is. 0, or -1. */
int  PROJDLG_GetStep(const SPI_STEP* paStep, uint32_t NumSteps, int Index, SPI_STEP* pStep);
/* Inserts *pStep before step Index (0 <= Index < count; later steps move
 * up) while the sequence holds fewer than MaxSteps. 0, or -1. */
int  PROJDLG_InsertStep(SPI_STEP* paStep, uint32_t* pNumSteps, uint32_t MaxSteps, int Index, const SPI_STEP* pStep);
/* Swaps step Index with the one above (Up 1) or below (Up 0): the row the
 * step moved to, or -1 when it has no neighbour there. */
int  PROJDLG_MoveStep(SPI_STEP* paStep, uint32_t NumSteps, int Index, int Up);
/* A step from outside: its comment is terminated at its last byte and a
 * "Write Data" step writes at most its 16 data bytes. The action is kept,
 * also one beyond the table (the interpreter skips it). */
void PROJDLG_MendStep(SPI_STEP* pStep);
/* Parses the first 127 characters of the byte-stream text into the 16 data
 * bytes (cleared first): hexadecimal bytes separated by commas, blanks
 * around them, one trailing comma; text after the 16th byte is not read.
 * 0, or -1 with *psError (may be null) set to one of the two messages. */
int  PROJDLG_ParseByteStream(const char* sText, uint8_t* pData, const char** psError);
/* The editor's text of a step's data: "0x01,0x02,...", NumBytes bytes (at
 * least 1, at most 16), cut to the buffer. */
void PROJDLG_FormatByteStream(const uint8_t* pData, uint32_t NumBytes, char* sBuf, uint32_t BufSize);
/* The texts of columns 1 to 3 of a step's table row (each
 * PROJDLG_CELL_SIZE bytes): the action's name and the two values as the
 * action shows them, the data bytes of a byte stream as "0x0A,0x0B";
 * "<invalid action>" and two empty texts for an action beyond the table. */
void PROJDLG_FormatStepCells(const SPI_STEP* pStep, char* sAction, char* sValue0, char* sValue1);

/* How the editor enters a parameter of an action. */
#define PROJDLG_PARAM_UNUSED     0
#define PROJDLG_PARAM_HEX        1  /* a 32-bit hexadecimal field */
#define PROJDLG_PARAM_BYTESTREAM 2  /* the byte-stream field */
#define PROJDLG_PARAM_DECIMAL    3  /* a spin box from Min to Max */
int  PROJDLG_GetParamKind(const SPI_STEP_PARAM* pParam);

#ifdef __cplusplus
}
#endif

#endif
