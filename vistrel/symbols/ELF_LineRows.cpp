/*
 * The rows of one unit's line program, counted straight from .debug_line:
 * the statistics want the number of rows only, so no row is materialised.
 * A row is what a special opcode, DW_LNS_copy or DW_LNE_end_sequence
 * appends to the line matrix. Every length and offset is checked against
 * the unit and the section; a program that leaves them is an error. The
 * bounded LEB128 reader here serves the abbreviation reader too.
 */
#include "ELF_Internal.h"

#include "UTIL.h"

bool ELF_ReadUleb(const uint8_t* p, uint64_t End, uint64_t* pPos, uint64_t* pValue) {
  uint64_t v = 0;
  for (unsigned Shift = 0; *pPos < End; Shift += 7) {
    uint8_t b = p[(*pPos)++];
    if (Shift < 64) {
      v |= (uint64_t)(b & 0x7F) << Shift;
    }
    if ((b & 0x80) == 0) {
      *pValue = v;
      return true;
    }
  }
  return false;
}

int64_t ELF_CountLineRows(const uint8_t* p, uint64_t Size, uint64_t Off, int BigEndian) {
  if (p == nullptr || !UTIL_IsInBounds(Off, 4, Size)) {
    return -1;
  }
  uint64_t Len = UTIL_LoadU32(p + Off, BigEndian);
  uint64_t Pos = Off + 4;
  unsigned OffSize = 4;
  if (Len == 0xFFFFFFFFu) {
    if (!UTIL_IsInBounds(Pos, 8, Size)) {
      return -1;
    }
    Len = UTIL_LoadU64(p + Pos, BigEndian);
    Pos += 8;
    OffSize = 8;
  } else if (Len >= 0xFFFFFFF0u) {
    return -1;
  }
  if (!UTIL_IsInBounds(Pos, Len, Size)) {
    return -1;
  }
  uint64_t End = Pos + Len;
  if (!UTIL_IsInBounds(Pos, 2, End)) {
    return -1;
  }
  unsigned Version = UTIL_LoadU16(p + Pos, BigEndian);
  Pos += 2;
  if (Version < 2 || Version > 5) {
    return -1;
  }
  if (Version >= 5) {
    Pos += 2;  // address size, segment selector size
  }
  if (!UTIL_IsInBounds(Pos, OffSize, End)) {
    return -1;
  }
  uint64_t HeaderLen = OffSize == 8 ? UTIL_LoadU64(p + Pos, BigEndian) : UTIL_LoadU32(p + Pos, BigEndian);
  Pos += OffSize;
  if (!UTIL_IsInBounds(Pos, HeaderLen, End)) {
    return -1;
  }
  uint64_t Program = Pos + HeaderLen;
  // minimum instruction length, [maximum operations per instruction],
  // default is_stmt, line base, line range, opcode base
  Pos += Version >= 4 ? 5 : 4;
  if (!UTIL_IsInBounds(Pos, 1, Program)) {
    return -1;
  }
  unsigned OpcodeBase = p[Pos++];
  if (OpcodeBase == 0 || !UTIL_IsInBounds(Pos, OpcodeBase - 1, Program)) {
    return -1;
  }
  const uint8_t* paArgs = p + Pos;  // operand counts of the standard opcodes 1 .. OpcodeBase - 1
  int64_t        Rows = 0;
  for (Pos = Program; Pos < End;) {
    unsigned Op = p[Pos++];
    if (Op >= OpcodeBase) {
      Rows++;  // special opcode
    } else if (Op == 0) {
      uint64_t n = 0;
      if (!ELF_ReadUleb(p, End, &Pos, &n) || !UTIL_IsInBounds(Pos, n, End)) {
        return -1;
      }
      if (n > 0 && p[Pos] == 1) {
        Rows++;  // DW_LNE_end_sequence
      }
      Pos += n;
    } else if (Op == 9) {
      Pos += 2;  // DW_LNS_fixed_advance_pc: a 2-byte operand, not LEB128
      if (Pos > End) {
        return -1;
      }
    } else {
      if (Op == 1) {
        Rows++;  // DW_LNS_copy
      }
      for (unsigned i = 0; i < paArgs[Op - 1]; i++) {
        uint64_t Ignored = 0;
        if (!ELF_ReadUleb(p, End, &Pos, &Ignored)) {
          return -1;
        }
      }
    }
  }
  return Rows;
}
