/*
 * Output primitives of the full formatting engine: characters, numbers with
 * the engine's padding rules, and the final NUL. Count goes on rising after
 * the buffer is full (the C99 result); it saturates instead of overflowing.
 * The reduced build (PRINTF_REDUCED) pads numbers to their width with blanks
 * only; zeros come only from the precision. Without a flush function,
 * runs of characters go into the buffer as one copy; with one, character
 * by character so that the flush function sees every full buffer.
 */
#include "PRINTF.h"
#include "PRINTF_Internal.h"

#ifndef PRINTF_REDUCED
#define PRINTF_REDUCED 0  /* the full build */
#endif

#include <limits.h>
#include <string.h>

namespace {

const char _acDigits[] = "0123456789ABCDEF";

void _Flush(PRINTF_FLUSH_DESC* pDesc) {
  if (pDesc != nullptr && pDesc->pfFlush != nullptr) {
    pDesc->pfFlush(pDesc);
  }
}

}  // namespace

void PRINTF_PutChar(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, char c) {
  if (pBuf->Count + 1 < pBuf->Size) {
    pBuf->pBuffer[pBuf->Count++] = c;
    if (pBuf->Count + 1 == pBuf->Size) {
      _Flush(pDesc);
    }
  } else if (pBuf->Count < INT32_MAX) {
    pBuf->Count++;
  }
}

void PRINTF_PutRun(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, const char* s, int32_t n) {
  if (pDesc != nullptr && pDesc->pfFlush != nullptr) {
    for (int32_t i = 0; i < n; i++) {
      PRINTF_PutChar(pBuf, pDesc, s[i]);
    }
    return;
  }
  int32_t Room = pBuf->Size - 1 - pBuf->Count;
  if (Room > 0) {
    int32_t k = n < Room ? n : Room;
    memcpy(pBuf->pBuffer + pBuf->Count, s, (size_t)k);
  }
  pBuf->Count = pBuf->Count > INT32_MAX - n ? INT32_MAX : pBuf->Count + n;
}

void PRINTF_PutFill(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, char c, int64_t n) {
  if (n <= 0) {
    return;
  }
  if (pDesc != nullptr && pDesc->pfFlush != nullptr) {
    for (int64_t i = 0; i < n; i++) {
      PRINTF_PutChar(pBuf, pDesc, c);
    }
    return;
  }
  int64_t Room = (int64_t)pBuf->Size - 1 - pBuf->Count;
  if (Room > 0) {
    memset(pBuf->pBuffer + pBuf->Count, c, (size_t)(n < Room ? n : Room));
  }
  pBuf->Count = (int64_t)pBuf->Count + n > INT32_MAX ? INT32_MAX : (int32_t)(pBuf->Count + n);
}

int PRINTF_PutUnsigned(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, uint32_t Value, uint32_t Base,
                       uint32_t Flags, int32_t Width, int32_t Precision) {
  char     acDigits[32];
  char*    pEnd      = acDigits + sizeof(acDigits);
  char*    pDigit    = pEnd;  // digits from the least significant one, backwards; at least one
  int32_t  w         = Width;
  int32_t  p         = Precision;
  char     Sign      = 0;

  switch (Base) {
  case 10:  // constant divisors: no division instruction per digit
    do {
      *--pDigit = (char)('0' + Value % 10u);
      Value /= 10u;
    } while (Value != 0);
    break;
  case 16:
    do {
      *--pDigit = _acDigits[Value & 15u];
      Value >>= 4;
    } while (Value != 0);
    break;
  default:
    if (Base < 2 || Base > 16) {
      Base = 10;
    }
    do {
      *--pDigit = _acDigits[Value % Base];
      Value /= Base;
    } while (Value != 0);
    break;
  }
  int NumDigits = (int)(pEnd - pDigit);
  // Every digit after the first lowers width and precision by one. Widths
  // come from the format, so keep far away from the int range limits.
  if (w > INT32_MIN + 64) {
    w -= NumDigits - 1;
  }
  if (p > INT32_MIN + 64) {
    p -= NumDigits - 1;
  }
  if (Flags & PRINTF_FLAG_NEGATIVE) {
    Sign = '-';
  } else if (Flags & PRINTF_FLAG_PLUS) {
    Sign = '+';
  } else if (Flags & PRINTF_FLAG_BLANK) {
    Sign = ' ';
  }
  if (Sign != 0 && w > INT32_MIN + 64) {
    w--;
  }
  if ((Flags & PRINTF_FLAG_ZERO) && Precision == -1) {
    p = w;
    w = -1;
  }
  int64_t NumOut = 0;
  if ((Flags & PRINTF_FLAG_LEFT) == 0) {
    // fill while w > 1 and p < w, one place of w per character
    int64_t Floor = p > 1 ? p : 1;
    int64_t n = w > Floor ? (int64_t)w - Floor : 0;
    PRINTF_PutFill(pBuf, pDesc, (!PRINTF_REDUCED && (Flags & PRINTF_FLAG_ZERO)) ? '0' : ' ', n);
    NumOut += n;
    w = (int32_t)(w - n);
  }
  if (Sign != 0) {
    PRINTF_PutChar(pBuf, pDesc, Sign);
    NumOut++;
  }
  if (p > 1) {
    PRINTF_PutFill(pBuf, pDesc, '0', (int64_t)p - 1);
    NumOut += (int64_t)p - 1;
  }
  PRINTF_PutRun(pBuf, pDesc, pDigit, NumDigits);
  NumOut += NumDigits;
  if ((Flags & PRINTF_FLAG_LEFT) && w > 1) {
    PRINTF_PutFill(pBuf, pDesc, ' ', (int64_t)w - 1);
    NumOut += (int64_t)w - 1;
  }
  return NumOut > INT_MAX ? INT_MAX : (int)NumOut;
}

int PRINTF_PutSigned(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, int32_t Value, uint32_t Base,
                     uint32_t Flags, int32_t Width, int32_t Precision) {
  uint32_t Magnitude = (uint32_t)Value;
  if (Value < 0) {
    Magnitude = 0u - Magnitude;
    Flags |= PRINTF_FLAG_NEGATIVE;
  }
  return PRINTF_PutUnsigned(pBuf, pDesc, Magnitude, Base, Flags, Width, Precision);
}

void PRINTF_Finish(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc) {
  if (pBuf->Size <= 0) {
    return;
  }
  int32_t At = pBuf->Count < pBuf->Size - 1 ? pBuf->Count : pBuf->Size - 1;
  pBuf->pBuffer[At] = 0;
  if (At != 0 && At < pBuf->Size - 1) {
    _Flush(pDesc);
  }
}
