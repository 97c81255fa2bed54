/*
 * CHexEditor: geometry of the view and access to the memory it shows.
 * Addresses are 64-bit values confined to [0, 4 GiB): the end of the
 * shown memory is at most 2^32, and the first line is at most the end.
 * A failed read is narrowed down to lines, 4, 2 and 1 bytes, with a budget
 * of attempts per read so that an unreadable stretch cannot hold the GUI
 * thread for long. The commands' reads (ReadEveryByte) must not lose a
 * readable byte of a range of any size: an image tells exactly where its
 * gaps are, and a host's failed piece is halved down to single bytes.
 */
#include "CHexEditor.h"

#include <limits.h>
#include <string.h>

#include <QPlainTextEdit>

uint32_t CHexEditor::GetBytesPerLine(void) const {
  if (m_CharWidth <= 0 || m_ItemSize == 0) {
    return 0;
  }
  uint16_t Columns = (uint16_t)(m_pTextEditor->width() / m_CharWidth);
  if (Columns < 25) {
    return 0;
  }
  double r = (4.0 * Columns - 44.0) / (12.5 + (double)(4 / m_ItemSize));
  uint32_t Max = (uint32_t)r;
  if (Max >= 65536) {
    return Max;
  }
  uint32_t n = 1;
  while (n < 32768 && n * 2 <= Max) {
    n *= 2;
  }
  return n;
}

int CHexEditor::GetVisibleLines(void) const {
  if (!isVisible() || m_LineHeight <= 0) {
    return 0;
  }
  QRect r = m_pTextEditor->rect();
  int d = r.bottom() - r.top();
  return d <= 0 ? 0 : (d + m_LineHeight - 1) / m_LineHeight;
}

uint64_t CHexEditor::GetPageSize(void) const {
  return (uint64_t)GetBytesPerLine() * (uint64_t)GetVisibleLines();
}

/* An image without any range holds nothing to show: its end is 0. */
static bool _HasData(MEMAREA* pImg) {
  return MEMAREA_HasDataInRange(pImg, 0, UINT64_MAX) != 0;
}

uint64_t CHexEditor::GetEnd(void) const {
  if (m_pImg == nullptr) {
    return HEXEDIT_ADDR_LIMIT;
  }
  if (!_HasData(m_pImg)) {
    return 0;
  }
  uint64_t Last = MEMAREA_GetEndAddr(m_pImg);
  if (Last >= HEXEDIT_ADDR_LIMIT - 1) {
    return HEXEDIT_ADDR_LIMIT;
  }
  uint64_t End = Last + 1;
  uint32_t N = GetBytesPerLine();
  if (N != 0) {
    End = (End + N - 1) / N * N;
  }
  return End < HEXEDIT_ADDR_LIMIT ? End : HEXEDIT_ADDR_LIMIT;
}

uint64_t CHexEditor::GetFirstLine(void) const {
  if (m_pImg == nullptr || !_HasData(m_pImg)) {
    return 0;
  }
  uint64_t First = MEMAREA_GetStartAddr(m_pImg);
  uint32_t N = GetBytesPerLine();
  if (N != 0) {
    First -= First % N;
  }
  uint64_t End = GetEnd();
  return First < End ? First : End;
}

uint64_t CHexEditor::GetScrollLimit(void) const {
  return GetEnd() + GetBytesPerLine();
}

/* With a page larger than the scroll limit the whole image fits: the first
 * line is the only top. */
uint64_t CHexEditor::GetMaxTop(void) const {
  uint64_t Limit = GetScrollLimit();
  uint64_t Page = GetPageSize();
  uint64_t First = GetFirstLine();
  uint32_t N = GetBytesPerLine();
  if (Page > Limit || N == 0) {
    return First;
  }
  uint64_t Max = (Limit - Page) / N * N;
  return Max > First ? Max : First;
}

/*********************************************************************
 * Reading and writing
 */
/* One attempt on the image: the block is read whole or fails. */
int CHexEditor::_ReadFromImage(uint64_t Addr, uint64_t NumBytes, uint8_t* pData, uint8_t* pStatus) {
  if (Addr >= HEXEDIT_ADDR_LIMIT || !_HasData(m_pImg)) {
    memset(pStatus, HEXEDIT_STATUS_OUTSIDE, NumBytes);
    return -1;
  }
  uint64_t n = NumBytes < HEXEDIT_ADDR_LIMIT - Addr ? NumBytes : HEXEDIT_ADDR_LIMIT - Addr;
  if (n < NumBytes) {
    memset(pStatus + n, HEXEDIT_STATUS_OUTSIDE, NumBytes - n);
  }
  if (Addr < MEMAREA_GetStartAddr(m_pImg) || Addr > MEMAREA_GetEndAddr(m_pImg)) {
    memset(pStatus, HEXEDIT_STATUS_OUTSIDE, n);
    return -1;
  }
  if (MEMAREA_ContainsRange(m_pImg, Addr, n) == 0) {
    memset(pStatus, HEXEDIT_STATUS_UNREADABLE, n);
    return -1;
  }
  int r = MEMAREA_Read(m_pImg, Addr, n, pData, 0);
  memset(pStatus, r < 0 ? HEXEDIT_STATUS_UNREADABLE : HEXEDIT_STATUS_VALID, n);
  return 0;
}

int CHexEditor::_ReadAttempt(uint64_t Addr, uint64_t NumBytes, uint8_t* pData, uint8_t* pStatus) {
  if (m_pImg != nullptr) {
    return _ReadFromImage(Addr, NumBytes, pData, pStatus);
  }
  return m_Callbacks.pfReadMem(Addr, NumBytes, m_AccessWidth, m_acZone, pData, pStatus);
}

int CHexEditor::ReadMemory(uint64_t Addr, uint64_t NumBytes, uint8_t* pData, uint8_t* pStatus) {
  if (NumBytes == 0) {
    return 0;
  }
  if (m_pImg == nullptr && m_Callbacks.pfReadMem == nullptr) {
    ReportError(QStringLiteral("Failed to read target memory"));
    return -1;
  }
  int r = _ReadAttempt(Addr, NumBytes, pData, pStatus);
  if (r >= 0) {
    return r;
  }
  uint32_t N = GetBytesPerLine();
  if (N == 0) {
    return 0;
  }
  /* Pieces are tried in address order; once the budget is spent, every
   * byte from the first piece not tried on counts as unreadable. */
  uint64_t NumLineBytes = NumBytes / N * N;
  int Budget = HEXEDIT_READ_BUDGET;
  uint64_t StopAt = NumLineBytes;
  int64_t Sum = 0;
  auto Try = [&](uint64_t Off, uint64_t n) -> bool {
    if (Budget == 0) {
      if (StopAt == NumLineBytes) {
        StopAt = Off;
      }
      return false;
    }
    Budget--;
    int Result = _ReadAttempt(Addr + Off, n, pData + Off, pStatus + Off);
    if (Result < 0) {
      return false;
    }
    Sum += Result;
    return true;
  };
  for (uint64_t Line = 0; Line < NumLineBytes && StopAt == NumLineBytes; Line += N) {
    if (Try(Line, N) || N < 4) {
      continue;
    }
    for (uint64_t g = Line; g < Line + N && StopAt == NumLineBytes; g += 4) {
      if (Try(g, 4)) {
        continue;
      }
      for (uint64_t h = g; h < g + 4 && StopAt == NumLineBytes; h += 2) {
        if (!Try(h, 2)) {
          Try(h, 1);
          Try(h + 1, 1);
        }
      }
    }
  }
  if (StopAt < NumLineBytes) {
    memset(pStatus + StopAt, HEXEDIT_STATUS_UNREADABLE, NumLineBytes - StopAt);
  }
  return Sum > INT_MAX ? INT_MAX : (int)Sum;
}

int CHexEditor::ReadEveryByte(uint64_t Addr, uint64_t NumBytes, uint8_t* pData, uint8_t* pStatus, int* pBudget) {
  if (NumBytes == 0) {
    return 0;
  }
  if (Addr >= HEXEDIT_ADDR_LIMIT || NumBytes > HEXEDIT_ADDR_LIMIT - Addr ||
      (m_pImg == nullptr && m_Callbacks.pfReadMem == nullptr)) {
    memset(pData, 0, NumBytes);
    memset(pStatus, HEXEDIT_STATUS_UNREADABLE, NumBytes);
    return m_pImg == nullptr && m_Callbacks.pfReadMem == nullptr ? -1 : 0;
  }
  if (m_pImg != nullptr) {
    if (MEMAREA_ContainsRange(m_pImg, Addr, NumBytes) != 0) {
      MEMAREA_Read(m_pImg, Addr, NumBytes, pData, 0);
      memset(pStatus, HEXEDIT_STATUS_VALID, NumBytes);
      return 0;
    }
    if (NumBytes == 1 || MEMAREA_HasDataInRange(m_pImg, Addr, Addr + NumBytes - 1) == 0) {
      memset(pData, 0, NumBytes);
      memset(pStatus, HEXEDIT_STATUS_UNREADABLE, NumBytes);
      return 0;
    }
  } else {
    memset(pStatus, HEXEDIT_STATUS_NOT_READ, NumBytes);
    if (m_Callbacks.pfReadMem(Addr, NumBytes, m_AccessWidth, m_acZone, pData, pStatus) >= 0) {
      return 0;
    }
    if (NumBytes == 1 || *pBudget <= 0) {
      memset(pStatus, HEXEDIT_STATUS_UNREADABLE, NumBytes);
      return NumBytes == 1 ? 0 : -1;  /* one byte: known to be unreadable */
    }
    (*pBudget)--;
  }
  uint64_t Half = NumBytes / 2;
  int r = ReadEveryByte(Addr, Half, pData, pStatus, pBudget);
  int r2 = ReadEveryByte(Addr + Half, NumBytes - Half, pData + Half, pStatus + Half, pBudget);
  return r < 0 || r2 < 0 ? -1 : 0;
}

int CHexEditor::WriteMemory(uint64_t Addr, uint64_t NumBytes, const uint8_t* pData) {
  if (NumBytes == 0) {
    return 0;
  }
  int r;
  if (m_pImg != nullptr) {
    r = MEMAREA_ContainsRange(m_pImg, Addr, NumBytes) != 0 ? MEMAREA_WriteData(m_pImg, Addr, NumBytes, pData) : -1;
  } else if (m_Callbacks.pfWriteMem != nullptr) {
    r = m_Callbacks.pfWriteMem(Addr, NumBytes, m_AccessWidth, m_acZone, pData);
  } else {
    r = -1;
  }
  if (r < 0) {
    ReportError(QStringLiteral("Failed to write target memory"));
  }
  return r;
}
