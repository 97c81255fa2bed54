/*
 * CustTextArea: the search behind the find bar. Lines are visited by line
 * number from the given position, forward or backward, wrapping around;
 * ASCII letters match in either case. Going on from a hit starts one
 * character after it, so repeated searches walk every occurrence and come
 * back to the first; a scan of n + 1 lines visits the start line again
 * whole at its end. Positions count cells; the search compares bytes.
 */
#include "CustTextArea.h"

static char _Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

/* Text (already lower case) at p[0..Len) in either case. */
static int _MatchesAt(const char* p, const char* sLower, unsigned Len) {
  for (unsigned i = 0; i < Len; i++) {
    if (_Lower(p[i]) != sLower[i]) {
      return 0;
    }
  }
  return 1;
}

int CustTextArea::FindNextString(const char* sText, unsigned Len, int Backward, CUSTTEXTVIEW_POS* pPos, int Continue) {
  if (!IsUsable() || sText == nullptr || Len == 0) {
    return -1;
  }
  char acLower[256];
  Len = Len < sizeof(acLower) - 1 ? Len : (unsigned)sizeof(acLower) - 1;
  for (unsigned i = 0; i < Len; i++) {
    acLower[i] = _Lower(sText[i]);
  }
  _Lock();
  uint32_t NumLines = _NumLines();
  if (NumLines == 0) {
    _Unlock();
    return -1;
  }
  CUSTTEXTVIEW_POS Pos = *pPos;
  if (Pos.Line >= NumLines) {
    Pos.Line = 0;
    Pos.Col = 0;
  }
  uint32_t NumScan = Backward ? NumLines + 1 : NumLines;
  if (Continue && !Backward) {
    uint32_t LineLen = _NumCells(_Line(Pos.Line));
    if (LineLen != 0 && Pos.Col == LineLen - 1) {
      Pos.Line = Pos.Line + 1 < NumLines ? Pos.Line + 1 : 0;
      Pos.Col = 0;
    } else {
      Pos.Col++;
    }
    NumScan = NumLines + 1;
  }
  Pos.Col = _CellToByte(_Line(Pos.Line), Pos.Col);
  uint32_t Line = Pos.Line;
  for (uint32_t k = 0; k < NumScan; k++) {
    const LINE_CONTEXT* pLine = _Line(Line);
    uint32_t LineLen = pLine->NumBytes;
    uint32_t From = 0;
    uint32_t To = LineLen;  /* the searched part */
    int Skip = LineLen < Len;
    if (k == 0 && !Skip) {
      Skip = Pos.Col >= LineLen;
      if (Backward) {
        To = Pos.Col;
      } else {
        From = Pos.Col;
      }
    }
    if (!Skip && To >= From + Len) {
      uint32_t Last = To - Len;  /* last start whose match ends within the part */
      for (uint32_t i = 0; i <= Last - From; i++) {
        uint32_t Col = Backward ? Last - i : From + i;
        if (_MatchesAt(pLine->pBuf + Col, acLower, Len)) {
          pPos->Line = Line;
          pPos->Col = _ByteToCell(pLine, Col);
          _Unlock();
          return 0;
        }
      }
    }
    if (Backward) {
      Line = Line != 0 ? Line - 1 : NumLines - 1;
    } else {
      Line = Line + 1 < NumLines ? Line + 1 : 0;
    }
  }
  _Unlock();
  return -1;
}
