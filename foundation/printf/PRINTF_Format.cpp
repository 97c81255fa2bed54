/*
 * The full formatting engine: parses flags, width, precision and length
 * characters, then one conversion. Every integer conversion takes one
 * argument slot and uses its low 32 bits; unknown conversions are looked up
 * in the custom list and otherwise print nothing and take no argument.
 *
 * Compiled twice (see CMakeLists.txt): with PRINTF_REDUCED set it is the
 * reduced build, which reads widths and precisions from digits only (a "*"
 * is a conversion character like any unknown one), has no "%o" (offered to
 * the custom conversions), prints "%s" as the bare characters (no width, no
 * precision, nothing for null) and pads numbers with blanks only
 * (PRINTF_Output.cpp). A program links exactly one of the two builds.
 */
#include "PRINTF.h"
#include "PRINTF_Internal.h"

#ifndef PRINTF_REDUCED
#define PRINTF_REDUCED 0  /* the full build */
#endif

#include <limits.h>
#include <string.h>

#include <atomic>

#if PRINTF_REDUCED
/* Marks a program that carries the reduced build (visible with nm). */
extern "C" const int PRINTF_ReducedBuild = 1;
#endif

namespace {

std::atomic<PRINTF_FORMATTER*> _pFormatters{nullptr};

const PRINTF_OUTPUT_API _OutputAPI = {PRINTF_PutChar, PRINTF_PutUnsigned, PRINTF_PutSigned};

void _Flush(PRINTF_FLUSH_DESC* pDesc) {
  if (pDesc != nullptr && pDesc->pfFlush != nullptr) {
    pDesc->pfFlush(pDesc);
  }
}

int32_t _ParseDecimal(const char** ps) {
  int32_t v = 0;
  while (**ps >= '0' && **ps <= '9') {
    int d = **ps - '0';
    v = (v > (INT32_MAX - d) / 10) ? INT32_MAX : v * 10 + d;  // saturates
    (*ps)++;
  }
  return v;
}

void _PutString(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, const char* s, uint32_t Flags, int32_t Width,
                int32_t Precision) {
#if PRINTF_REDUCED
  (void)Flags;
  (void)Width;
  (void)Precision;
  if (s != nullptr) {
    PRINTF_PutRun(pBuf, pDesc, s, (int32_t)strnlen(s, INT32_MAX));
  }
#else
  if (s == nullptr) {
    s = "(null)";
  }
  int32_t Len = 0;
  while (s[Len] != 0 && (Precision < 0 || Len < Precision)) {
    Len++;
  }
  if (Width < 0) {
    Width = Precision;  // without a width the precision serves as the width
  }
  int32_t NumPad = Width > Len ? Width - Len : 0;
  if ((Flags & PRINTF_FLAG_LEFT) == 0) {
    for (int32_t i = 0; i < NumPad; i++) {
      PRINTF_PutChar(pBuf, pDesc, ' ');
    }
  }
  PRINTF_PutRun(pBuf, pDesc, s, Len);
  if (Flags & PRINTF_FLAG_LEFT) {
    for (int32_t i = 0; i < NumPad; i++) {
      PRINTF_PutChar(pBuf, pDesc, ' ');
    }
  }
#endif
}

const PRINTF_FORMATTER* _FindFormatter(char c) {
  for (const PRINTF_FORMATTER* p = _pFormatters.load(std::memory_order_acquire); p != nullptr; p = p->pNext) {
    if (p->Conversion == c) {
      return p;
    }
  }
  return nullptr;
}

}  // namespace

void PRINTF_AddFormatter(PRINTF_FORMATTER* pFormatter) {
  if (pFormatter == nullptr) {
    return;
  }
  PRINTF_FORMATTER* pHead = _pFormatters.load();
  do {
    pFormatter->pNext = pHead;
  } while (!_pFormatters.compare_exchange_weak(pHead, pFormatter));
}

int PRINTF_Format(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, const char* sFormat, va_list Args) {
  va_list ap;
  va_copy(ap, Args);
  const char* s = sFormat != nullptr ? sFormat : "";

  if (pDesc != nullptr && pDesc->pfFlush != nullptr && pBuf->Count + 1 >= pBuf->Size) {
    _Flush(pDesc);
  }
  while (*s != 0) {
    if (*s != '%') {
      const char* pRun = s;
      while (*s != 0 && *s != '%') {
        s++;
      }
      PRINTF_PutRun(pBuf, pDesc, pRun, (int32_t)(s - pRun));
      continue;
    }
    s++;
    uint32_t Flags = 0;
    for (;; s++) {
      if (*s == '-') {
        Flags |= PRINTF_FLAG_LEFT;
      } else if (*s == '+') {
        Flags |= PRINTF_FLAG_PLUS;
      } else if (*s == ' ') {
        Flags |= PRINTF_FLAG_BLANK;
      } else if (*s == '#') {
        Flags |= PRINTF_FLAG_ALT;
      } else if (*s == '0') {
        Flags |= PRINTF_FLAG_ZERO;
      } else {
        break;
      }
    }
    int32_t Width = -1;
    if (!PRINTF_REDUCED && *s == '*') {
      s++;
      int v = va_arg(ap, int);
      if (v < 0) {
        Flags |= PRINTF_FLAG_LEFT;
        Width = (v == INT_MIN) ? INT32_MAX : -v;
      } else {
        Width = v;
      }
    } else if (*s >= '1' && *s <= '9') {
      Width = _ParseDecimal(&s);
    }
    int32_t Precision = -1;
    if (*s == '.') {
      s++;
      if (!PRINTF_REDUCED && *s == '*') {
        s++;
        int v = va_arg(ap, int);
        Precision = v < 0 ? -1 : v;
      } else {
        Precision = _ParseDecimal(&s);  // "." without digits gives 0
      }
    }
    while (*s == 'h' || *s == 'l') {
      s++;
    }
    char c = *s;
    if (c == 0) {
      break;  // the format ends inside a conversion: nothing more to print
    }
    s++;
    switch (c) {
    case '%':
      PRINTF_PutChar(pBuf, pDesc, '%');
      break;
    case 'c':
      PRINTF_PutChar(pBuf, pDesc, (char)(unsigned char)va_arg(ap, unsigned int));
      break;
    case 'd':
      PRINTF_PutSigned(pBuf, pDesc, (int32_t)va_arg(ap, unsigned int), 10, Flags, Width, Precision);
      break;
    case 'u':
      PRINTF_PutUnsigned(pBuf, pDesc, va_arg(ap, unsigned int), 10, Flags, Width, Precision);
      break;
#if !PRINTF_REDUCED
    case 'o':
      PRINTF_PutUnsigned(pBuf, pDesc, va_arg(ap, unsigned int), 8, Flags, Width, Precision);
      break;
#endif
    case 'x':
    case 'X':
      PRINTF_PutUnsigned(pBuf, pDesc, va_arg(ap, unsigned int), 16, Flags, Width, Precision);
      break;
    case 'p':
      PRINTF_PutUnsigned(pBuf, pDesc, (uint32_t)(uintptr_t)va_arg(ap, void*), 16, 0, -1, 8);
      break;
    case 's':
      _PutString(pBuf, pDesc, va_arg(ap, const char*), Flags, Width, Precision);
      break;
    default: {
      if (c == '_') {
        c = *s;
        if (c == 0) {
          break;
        }
        s++;
      }
      const PRINTF_FORMATTER* pFormatter = _FindFormatter(c);
      if (pFormatter != nullptr && pFormatter->pfHandler != nullptr) {
        pFormatter->pfHandler(pBuf, pDesc, &_OutputAPI, &ap, Flags, Width, Precision);
      }
      break;
    }
    }
  }
  PRINTF_Finish(pBuf, pDesc);
  va_end(ap);
  return pBuf->Count;
}

int PRINTF_Vsnprintf(char* sBuffer, int32_t Size, const char* sFormat, va_list Args) {
  PRINTF_BUF Buf = {sBuffer, Size, 0};
  return PRINTF_Format(&Buf, nullptr, sFormat, Args);
}

int PRINTF_Snprintf(char* sBuffer, int32_t Size, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  int r = PRINTF_Vsnprintf(sBuffer, Size, sFormat, Args);
  va_end(Args);
  return r;
}
