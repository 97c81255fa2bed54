/*
 * Output primitives of the full formatting engine: characters, numbers with
 * the engine's padding rules, and the final NUL. Count goes on rising after
 * the buffer is full (the C99 result); it saturates instead of overflowing.
 * The reduced build (PRINTF_REDUCED) pads numbers to their width with blanks
 * only; zeros come only from the precision.
 */
#include "PRINTF.h"

#ifndef PRINTF_REDUCED
#define PRINTF_REDUCED 0  /* the full build */
#endif

#include <limits.h>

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

int PRINTF_PutUnsigned(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, uint32_t Value, uint32_t Base,
                       uint32_t Flags, int32_t Width, int32_t Precision) {
  char     acDigits[32];
  int      NumDigits = 0;
  int      NumOut    = 0;
  int32_t  w         = Width;
  int32_t  p         = Precision;
  char     Sign      = 0;

  if (Base < 2 || Base > 16) {
    Base = 10;
  }
  do {  // digits from the least significant one; at least one
    acDigits[NumDigits++] = _acDigits[Value % Base];
    Value /= Base;
  } while (Value != 0);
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
  if ((Flags & PRINTF_FLAG_LEFT) == 0) {
    char Fill = (!PRINTF_REDUCED && (Flags & PRINTF_FLAG_ZERO)) ? '0' : ' ';
    while (w > 1 && p < w) {
      PRINTF_PutChar(pBuf, pDesc, Fill);
      NumOut++;
      w--;
    }
  }
  if (Sign != 0) {
    PRINTF_PutChar(pBuf, pDesc, Sign);
    NumOut++;
  }
  for (int32_t i = 1; i < p; i++) {
    PRINTF_PutChar(pBuf, pDesc, '0');
    NumOut++;
  }
  while (NumDigits > 0) {
    PRINTF_PutChar(pBuf, pDesc, acDigits[--NumDigits]);
    NumOut++;
  }
  if (Flags & PRINTF_FLAG_LEFT) {
    for (int32_t i = 1; i < w; i++) {
      PRINTF_PutChar(pBuf, pDesc, ' ');
      NumOut++;
    }
  }
  return NumOut;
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
