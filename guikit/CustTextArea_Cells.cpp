/*
 * CustTextArea: the cells of a line. Every character takes one cell of
 * CharWidth: a byte, or in local 8-bit mode a whole UTF-8 character (a
 * byte that begins no valid character is one of its own and shows
 * U+FFFD). Lines are cut into characters from their first byte, so a
 * line's cells never depend on where a colour run or a selection begins.
 * Columns of positions (selection, find, mouse) count cells; lines and
 * colour runs store bytes.
 */
#include "CustTextArea.h"

/* Length of the valid UTF-8 character at p (1 for ASCII), or 0. */
static uint32_t _Utf8Length(const uint8_t* p, uint32_t NumBytes) {
  uint8_t b = p[0];
  if (b < 0x80) {
    return 1;
  }
  uint32_t Len;
  uint32_t Min;
  uint32_t Value;
  if (b >= 0xC2 && b <= 0xDF) {
    Len = 2, Min = 0x80, Value = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    Len = 3, Min = 0x800, Value = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    Len = 4, Min = 0x10000, Value = b & 0x07u;
  } else {
    return 0;
  }
  if (Len > NumBytes) {
    return 0;
  }
  for (uint32_t i = 1; i < Len; i++) {
    if ((p[i] & 0xC0u) != 0x80u) {
      return 0;
    }
    Value = (Value << 6) | (p[i] & 0x3Fu);
  }
  if (Value < Min || Value > 0x10FFFF || (Value >= 0xD800 && Value <= 0xDFFF)) {
    return 0;
  }
  return Len;
}

uint32_t CustTextArea::_CharLen(const char* p, uint32_t NumBytes) const {
  if (!m_Local8Bit || NumBytes == 0) {
    return 1;
  }
  uint32_t Len = _Utf8Length((const uint8_t*)p, NumBytes);
  return Len != 0 ? Len : 1;
}

QString CustTextArea::_CharText(const char* p, uint32_t NumBytes) const {
  if (!m_Local8Bit) {
    return QString(QChar((ushort)(uint8_t)p[0]));
  }
  uint32_t Len = _Utf8Length((const uint8_t*)p, NumBytes);
  return Len != 0 ? QString::fromUtf8(p, (int)Len) : QString(QChar(0xFFFD));
}

uint32_t CustTextArea::CountCells(const char* p, uint32_t NumBytes) const {
  uint32_t Cells = 0;
  for (uint32_t i = 0; i < NumBytes; i += _CharLen(p + i, NumBytes - i)) {
    Cells++;
  }
  return Cells;
}

uint32_t CustTextArea::_NumCells(const LINE_CONTEXT* pLine) const {
  return pLine->IsAllocated ? CountCells(pLine->pBuf, pLine->NumBytes) : 0;
}

uint32_t CustTextArea::_CellToByte(const LINE_CONTEXT* pLine, uint32_t Cell) const {
  if (!pLine->IsAllocated) {
    return 0;
  }
  uint32_t i = 0;
  for (uint32_t c = 0; c < Cell && i < pLine->NumBytes; c++) {
    i += _CharLen(pLine->pBuf + i, pLine->NumBytes - i);
  }
  return i;
}

uint32_t CustTextArea::_ByteToCell(const LINE_CONTEXT* pLine, uint32_t Byte) const {
  if (!pLine->IsAllocated) {
    return 0;
  }
  uint32_t Cell = 0;
  for (uint32_t i = 0; i < Byte && i < pLine->NumBytes; i += _CharLen(pLine->pBuf + i, pLine->NumBytes - i)) {
    Cell++;
  }
  return Cell;
}
