/*
 * HEXEDIT_Line: the text of one line of a hex-editor data window and the
 * column arithmetic that painting, the cursor, the selection and the copy
 * formats share. Plain functions without Qt.
 *
 *   2000_0100  00 11 22 33 44 55 66 77  88 99 AA BB CC DD EE FF  .."3DUfw..ª»ÌÝîÿ
 *   ^ address  ^ column 11: the hex area                          ^ character area
 *
 *   HEXEDIT_LINE_LAYOUT L = {16, 1, 0};
 *   int n = HEXEDIT_FormatLine(ac, sizeof(ac), 0x20000100, &L, abData, abStatus, NULL, NULL, 0, NULL);
 *
 * Items of 2 and 4 bytes show their bytes in the window's byte order: in
 * little-endian order the byte with the highest address is leftmost.
 */
#ifndef HEXEDIT_LINE_H
#define HEXEDIT_LINE_H

#include <stdint.h>

#define HEXEDIT_LINE_SIZE      2000  /* line text buffer, NUL included */
#define HEXEDIT_MAX_COLOR_RUNS 256   /* colour runs kept per line */
#define HEXEDIT_COL_HEX        11    /* first column of the hex area */

/* Text colours of changed bytes by age (ARGB); ages 4 and 5 are not coloured. */
#define HEXEDIT_COLOR_AGE1 0xFFFF0000u
#define HEXEDIT_COLOR_AGE2 0xFFAA0000u
#define HEXEDIT_COLOR_AGE3 0xFF770000u
#define HEXEDIT_COLOR_BASE 0u  /* background of a run: the palette's Base colour */

typedef struct HEXEDIT_LINE_LAYOUT {
  uint32_t BytesPerLine;  /* N: a power of two, at least the item size */
  uint32_t ItemSize;      /* S: 1, 2 or 4 */
  int      BigEndian;     /* non-zero: the item's lowest address is leftmost */
} HEXEDIT_LINE_LAYOUT;

/* Characters drawn in other colours: Length columns from Column. */
typedef struct HEXEDIT_COLOR_RUN {
  int      Column;
  int      Length;
  uint32_t TextColor;  /* ARGB */
  uint32_t BackColor;  /* ARGB, or HEXEDIT_COLOR_BASE */
} HEXEDIT_COLOR_RUN;

/* Width of the hex area in columns, and the first column of the character area. */
int HEXEDIT_GetHexWidth(const HEXEDIT_LINE_LAYOUT* pL);
int HEXEDIT_GetCharStart(const HEXEDIT_LINE_LAYOUT* pL);
/* Columns of one 8-byte group of the hex area, its extra blank included. */
int HEXEDIT_GetGroupChars(const HEXEDIT_LINE_LAYOUT* pL);
/* Column of digit Digit (0 high, 1 low) of the byte at Offset (0..N-1) of a line. */
int HEXEDIT_GetByteColumn(const HEXEDIT_LINE_LAYOUT* pL, uint32_t Offset, int Digit);
/* Column distance covered by NumBytes whole bytes of the hex area (an
 * item's left edge for NumBytes counted from the line start). */
int HEXEDIT_GetItemEdge(const HEXEDIT_LINE_LAYOUT* pL, uint32_t NumBytes);
/* Byte offset (0..N-1) shown at a column: 0 left of the hex area, the
 * byte's character in the character area; columns between or beyond the
 * areas give the nearest byte. */
uint32_t HEXEDIT_GetColumnOffset(const HEXEDIT_LINE_LAYOUT* pL, int Column);
/* 0 on the high digit of a byte, 1 on its low digit and everywhere else
 * (address columns, blanks after items, the character area). */
int HEXEDIT_GetColumnNibble(const HEXEDIT_LINE_LAYOUT* pL, int Column);
/* 1 when the byte is shown as its own Latin-1 character, 0 when as ".". */
int HEXEDIT_IsShownChar(uint8_t Byte);

/* Writes the text of the line at Addr into sBuf (always terminated; a
 * line feed ends it when at least 3 characters of the buffer remain) and
 * returns its length. pData/pStatus hold the line's N bytes; a null pStatus
 * means the window holds nothing for the line. pAge (may be null) holds the
 * change-mark age of each byte (0 none); paRun (may be null) receives up to
 * MaxRuns colour runs, their count in *pNumRuns. */
int HEXEDIT_FormatLine(char* sBuf, int BufSize, uint64_t Addr, const HEXEDIT_LINE_LAYOUT* pL, const uint8_t* pData,
                       const uint8_t* pStatus, const uint8_t* pAge, HEXEDIT_COLOR_RUN* paRun, int MaxRuns,
                       int* pNumRuns);

#endif
