/*
 * HEXEDIT_Line: line text and column arithmetic of the data windows.
 * Formatting writes only into the caller's buffers (no heap), never past
 * BufSize - 1 characters, and always terminates.
 */
#include "HEXEDIT_Line.h"

#include "HEXEDIT.h"
#include "UTIL.h"

static const char _acHex[] = "0123456789ABCDEF";

/* Bounded writer into the line buffer. */
typedef struct {
  char* s;
  int   Size;  /* buffer size, NUL included */
  // Characters written so far, which is also the column of the next one.
  int   Len;
} LINE_OUT;

static void _Put(LINE_OUT* p, char c) {
  // One place stays free for the NUL. Further characters are dropped and Len stops, so it remains
  // a valid index for the terminator.
  if (p->Len < p->Size - 1) {
    p->s[p->Len++] = c;
  }
}

// Writes the lowest NumDigits digits, highest first; bits above them are dropped.
static void _PutHex(LINE_OUT* p, uint32_t v, int NumDigits) {
  for (int i = NumDigits - 1; i >= 0; i--) {
    _Put(p, _acHex[(v >> (4 * i)) & 0xF]);
  }
}

static void _Put2(LINE_OUT* p, char c) {
  _Put(p, c);
  _Put(p, c);
}

// Two digits per byte, a blank between items and an extra blank between 8-byte groups. For N = 16
// and S = 1 this is 1 + 16 + 32 - 1 = 48. Lines shorter than 8 bytes would give -1 groups, hence
// the clamp to 0.
int HEXEDIT_GetHexWidth(const HEXEDIT_LINE_LAYOUT* pL) {
  int N = (int)pL->BytesPerLine;
  int Groups = N / 8 - 1;
  return (Groups > 0 ? Groups : 0) + N / (int)pL->ItemSize + 2 * N - 1;
}

// The 2 stands for the two blanks HEXEDIT_FormatLine puts between the areas: 11 + 48 + 2 = 61 for
// 16 single bytes.
int HEXEDIT_GetCharStart(const HEXEDIT_LINE_LAYOUT* pL) {
  return HEXEDIT_COL_HEX + HEXEDIT_GetHexWidth(pL) + 2;
}

// S = 1 gives 8 * 3 + 1 = 25 columns, S = 4 gives 2 * 9 + 1 = 19.
int HEXEDIT_GetGroupChars(const HEXEDIT_LINE_LAYOUT* pL) {
  int S = (int)pL->ItemSize;
  return (8 / S) * (2 * S + 1) + 1;
}

/* Position of the byte inside its item on screen (0 = leftmost). */
static int _ScreenPos(const HEXEDIT_LINE_LAYOUT* pL, uint32_t Offset) {
  uint32_t S = pL->ItemSize;
  return (int)(pL->BigEndian ? Offset % S : S - 1 - Offset % S);
}

int HEXEDIT_GetByteColumn(const HEXEDIT_LINE_LAYOUT* pL, uint32_t Offset, int Digit) {
  uint32_t S = pL->ItemSize;
  // Example for little-endian 4-byte items, offset 5, digit 0: 11 + 0 + 9 + 2 * 2 = 24.
  return HEXEDIT_COL_HEX + (int)(Offset / 8) + (int)(Offset / S) * (int)(2 * S + 1) + 2 * _ScreenPos(pL, Offset) + Digit;
}

int HEXEDIT_GetItemEdge(const HEXEDIT_LINE_LAYOUT* pL, uint32_t NumBytes) {
  return (int)(2 * NumBytes + NumBytes / pL->ItemSize + NumBytes / 8);
}

/* Item index and digit position of a hex-area column (Column >= 11). */
static void _SplitHexColumn(const HEXEDIT_LINE_LAYOUT* pL, int Column, int* pItem, int* pDigit) {
  int S = (int)pL->ItemSize;
  int d = Column - HEXEDIT_COL_HEX;
  // Takes out the extra group blanks so that plain division finds the item. With S = 1, column 36
  // gives d = 25, less 1 is 24: item 8, digit 0.
  d -= d / HEXEDIT_GetGroupChars(pL);
  *pItem = d / (2 * S + 1);
  *pDigit = d % (2 * S + 1);
}

uint32_t HEXEDIT_GetColumnOffset(const HEXEDIT_LINE_LAYOUT* pL, int Column) {
  if (Column < HEXEDIT_COL_HEX) {
    return 0;
  }
  int S = (int)pL->ItemSize;
  int N = (int)pL->BytesPerLine;
  int Item;
  int e;
  _SplitHexColumn(pL, Column, &Item, &e);
  // Little-endian items are mirrored: with S = 4 the leftmost digit, e = 0, gives p = 7 and so
  // byte 3. The blank after the item gives -1, which counts as byte 0 of that item.
  int p = pL->BigEndian ? e : 2 * S - e - 1;
  int Offset = Item * S + (p > 0 ? p / 2 : 0);
  if (Offset >= N) {
    // With 16 single bytes the characters start at column 61, so column 63 is byte 2.
    Offset = Column - HEXEDIT_GetCharStart(pL);  /* right of the hex area */
  }
  return (uint32_t)(Offset < 0 ? 0 : (Offset >= N ? N - 1 : Offset));
}

int HEXEDIT_GetColumnNibble(const HEXEDIT_LINE_LAYOUT* pL, int Column) {
  if (Column < HEXEDIT_COL_HEX || Column >= HEXEDIT_GetCharStart(pL)) {
    return 1;
  }
  int Item;
  int e;
  _SplitHexColumn(pL, Column, &Item, &e);
  if (e == 2 * (int)pL->ItemSize) {
    return 1;  /* the blank after an item */
  }
  // Each byte has its high digit on an even position in either byte order.
  return e % 2;
}

// Control codes, both kinds of space (0x20, 0xA0) and the soft hyphen 0xAD become dots, so a blank
// in memory can't be mistaken for padding.
int HEXEDIT_IsShownChar(uint8_t b) {
  return !(b <= 0x20 || b == 0x7F || (b >= 0x80 && b <= 0xA0) || b == 0xAD);
}

// Callers pass only ages 1 to 3, so the last case means 3.
static uint32_t _AgeColor(uint8_t Age) {
  return Age == 1 ? HEXEDIT_COLOR_AGE1 : (Age == 2 ? HEXEDIT_COLOR_AGE2 : HEXEDIT_COLOR_AGE3);
}

/* Runs that would reach past the text (or column 2000) are dropped. */
static void _AddRun(HEXEDIT_COLOR_RUN* paRun, int MaxRuns, int* pNumRuns, int Limit, int Column, int Length,
                    uint8_t Age) {
  if (paRun == nullptr || *pNumRuns >= MaxRuns || Column + Length > Limit || Column + Length > HEXEDIT_LINE_SIZE) {
    return;
  }
  HEXEDIT_COLOR_RUN* p = &paRun[(*pNumRuns)++];
  p->Column = Column;
  p->Length = Length;
  p->TextColor = _AgeColor(Age);
  p->BackColor = HEXEDIT_COLOR_BASE;
}

/* One item cell of S bytes (pStatus null: no data). */
static void _PutCell(LINE_OUT* pOut, const HEXEDIT_LINE_LAYOUT* pL, const uint8_t* pData, const uint8_t* pStatus) {
  uint32_t S = pL->ItemSize;
  int NumValid = 0;
  for (uint32_t i = 0; pStatus != nullptr && i < S; i++) {
    NumValid += pStatus[i] == HEXEDIT_STATUS_VALID;
  }
  // A fully read item prints as one number; otherwise each byte is judged separately. Every path
  // writes 2 * S characters, which the column arithmetic relies on.
  if (NumValid == (int)S) {
    uint32_t v = S == 1 ? pData[0] : (S == 2 ? UTIL_LoadU16(pData, pL->BigEndian) : UTIL_LoadU32(pData, pL->BigEndian));
    _PutHex(pOut, v, 2 * (int)S);
    return;
  }
  for (uint32_t q = 0; q < S; q++) {
    // q counts from the left on screen, i in memory, the same mirroring as in _ScreenPos.
    uint32_t i = pL->BigEndian ? q : S - 1 - q;
    uint8_t Status = pStatus != nullptr ? pStatus[i] : HEXEDIT_STATUS_NOT_READ;
    if (Status == HEXEDIT_STATUS_VALID) {
      _PutHex(pOut, pData[i], 2);
    } else if (Status == HEXEDIT_STATUS_NOT_READ) {
      _Put2(pOut, '.');
    } else if (Status == HEXEDIT_STATUS_UNREADABLE || NumValid > 0) {
      // An outside byte gets dashes only if another byte of its item was read; otherwise it stays
      // blank.
      _Put2(pOut, '-');
    } else {
      _Put2(pOut, ' ');
    }
  }
}

int HEXEDIT_FormatLine(char* sBuf, int BufSize, uint64_t Addr, const HEXEDIT_LINE_LAYOUT* pL, const uint8_t* pData,
                       const uint8_t* pStatus, const uint8_t* pAge, HEXEDIT_COLOR_RUN* paRun, int MaxRuns,
                       int* pNumRuns) {
  int NumRuns = 0;
  if (sBuf == nullptr || BufSize <= 0) {
    return 0;
  }
  LINE_OUT Out = {sBuf, BufSize, 0};
  uint32_t N = pL->BytesPerLine;
  uint32_t S = pL->ItemSize;
  // Only the low 32 address bits appear. The 4 + 1 + 4 digits and separator plus two blanks make
  // up HEXEDIT_COL_HEX.
  _PutHex(&Out, (uint32_t)(Addr >> 16), 4);
  _Put(&Out, '_');
  _PutHex(&Out, (uint32_t)(Addr & 0xFFFF), 4);
  _Put2(&Out, ' ');
  for (uint32_t Offset = 0; Offset < N; Offset += S) {
    int Column = Out.Len;
    _PutCell(&Out, pL, pStatus != nullptr ? pData + Offset : nullptr, pStatus != nullptr ? pStatus + Offset : nullptr);
    uint8_t Age = 0;
    for (uint32_t i = 0; pAge != nullptr && i < S; i++) {
      uint8_t a = pAge[Offset + i];
      // The lowest age in the item colours the whole cell: ages 3 and 1 give 1.
      if (a >= 1 && a <= 3 && (Age == 0 || a < Age)) {
        Age = a;
      }
    }
    if (Age != 0) {
      _AddRun(paRun, MaxRuns, &NumRuns, BufSize - 1, Column, 2 * (int)S, Age);
    }
    _Put(&Out, ' ');
    // No group blank follows the last item, so a 16-byte line has just one.
    if ((Offset + S) % 8 == 0 && Offset + S < N) {
      _Put(&Out, ' ');
    }
  }
  // With the blank after the last item this makes the two that HEXEDIT_GetCharStart counts.
  _Put(&Out, ' ');
  for (uint32_t i = 0; i < N; i++) {
    bool Shown = pStatus != nullptr && pStatus[i] == HEXEDIT_STATUS_VALID && HEXEDIT_IsShownChar(pData[i]);
    if (pAge != nullptr && pAge[i] >= 1 && pAge[i] <= 3) {
      _AddRun(paRun, MaxRuns, &NumRuns, BufSize - 1, Out.Len, 1, pAge[i]);
    }
    _Put(&Out, Shown ? (char)pData[i] : '.');
  }
  // A line of 16 single bytes has 61 + 16 = 77 characters, so it gets its line feed from a buffer
  // size of 80 upwards.
  if (BufSize - Out.Len >= 3) {
    _Put(&Out, '\n');
  }
  sBuf[Out.Len] = 0;
  if (pNumRuns != nullptr) {
    *pNumRuns = NumRuns;
  }
  return Out.Len;
}
