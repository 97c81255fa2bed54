/*
 * The small formatting engine: width and precision digits without flags,
 * "ll" for 64-bit arguments, a result that points at the terminating NUL.
 * Characters that do not fit are dropped and no longer counted, so Count
 * always equals the characters stored.
 */
#include "PRINTF.h"

namespace {

const char _acLower[] = "0123456789abcdef";
const char _acUpper[] = "0123456789ABCDEF";

inline void _Put(PRINTF_BUF* pBuf, char c) {
  // Keeps one place free for the NUL that UTIL_Vsnprintf writes at the end; with Size 1 nothing is
  // stored.
  if (pBuf->Count + 1 < pBuf->Size) {
    pBuf->pBuffer[pBuf->Count++] = c;
  }
}

// A zero or negative n writes nothing, so callers can pass a computed padding without checking it.
// A huge width costs no more than filling the buffer.
inline void _PutRepeated(PRINTF_BUF* pBuf, char c, int32_t n) {
  while (n-- > 0 && pBuf->Count + 1 < pBuf->Size) {
    pBuf->pBuffer[pBuf->Count++] = c;
  }
}

// Digits of Value (least significant first, into acDigits); returns their count.
template <typename T>
inline int _Digits(char* acDigits, T Value, uint32_t Base, const char* acSet) {
  int n = 0;
  if (Base == 10) {
    // The body runs before the test, so the value 0 still yields one digit.
    do {
      acDigits[n++] = (char)('0' + (int)(Value % 10));
      Value /= 10;
    } while (Value != 0);
  } else if (Base == 16) {
    do {
      acDigits[n++] = acSet[Value & 0xF];
      Value >>= 4;
    } while (Value != 0);
  } else {
    // Base 0 would divide by zero, base 1 would never end, and a base above 16 would index past
    // the digit set.
    if (Base < 2 || Base > 16) {
      Base = 10;
    }
    do {
      acDigits[n++] = acSet[Value % Base];
      Value /= Base;
    } while (Value != 0);
  }
  return n;
}

template <typename T>
void _PrintUnsigned(PRINTF_BUF* pBuf, T Value, uint32_t Base, int32_t Width, int UpperCase, int32_t Precision) {
  // Base 2 needs the most room, 64 digits for a 64-bit value.
  char acDigits[72];
  int  NumDigits = _Digits(acDigits, Value, Base, UpperCase ? _acUpper : _acLower);
  int32_t NumZeros  = Precision > NumDigits ? Precision - NumDigits : 0;
  // Precision is the minimum digit count, filled with zeros; Width covers zeros and digits, filled
  // with blanks. Value 0x2A in hex with Width 8 and Precision 4 gives two zeros and four blanks
  // before "2a".
  int32_t NumBlanks = Width - NumZeros - NumDigits;
  _PutRepeated(pBuf, ' ', NumBlanks);
  _PutRepeated(pBuf, '0', NumZeros);
  if (pBuf->Count + NumDigits < pBuf->Size) {  // the common case: everything fits
    char* p = pBuf->pBuffer + pBuf->Count;
    for (int i = NumDigits - 1; i >= 0; i--) {
      *p++ = acDigits[i];
    }
    pBuf->Count += NumDigits;
  } else {
    // Stores the leading digits that fit and drops the rest: 12345 into an empty buffer of Size 4
    // becomes "123".
    for (int i = NumDigits - 1; i >= 0; i--) {
      _Put(pBuf, acDigits[i]);
    }
  }
}

// Returns 0 when no digit follows, and stays at 0x7FFFFFFF for larger numbers instead of
// overflowing.
int32_t _ParseDigits(const char** ps) {
  int32_t v = 0;
  while (**ps >= '0' && **ps <= '9') {
    int d = **ps - '0';
    v = (v > (0x7FFFFFFF - d) / 10) ? 0x7FFFFFFF : v * 10 + d;
    (*ps)++;
  }
  return v;
}

}  // namespace

void UTIL_PrintPutChar(PRINTF_BUF* pBuf, char c) {
  _Put(pBuf, c);
}

void UTIL_PrintU32(PRINTF_BUF* pBuf, uint32_t Value, uint32_t Base, int32_t Width, int UpperCase, int32_t Precision) {
  _PrintUnsigned<uint32_t>(pBuf, Value, Base, Width, UpperCase, Precision);
}

void UTIL_PrintU64(PRINTF_BUF* pBuf, uint64_t Value, uint32_t Base, int32_t Width, int UpperCase, int32_t Precision) {
  _PrintUnsigned<uint64_t>(pBuf, Value, Base, Width, UpperCase, Precision);
}

void UTIL_PrintI32(PRINTF_BUF* pBuf, int32_t Value, uint32_t Base, int32_t Width, int32_t Precision) {
  uint32_t Magnitude = (uint32_t)Value;
  if (Value < 0) {
    _Put(pBuf, '-');
    // Unsigned negation also works for the smallest value, whose magnitude 0x80000000 has no
    // int32_t form.
    Magnitude = 0u - Magnitude;
  }
  UTIL_PrintU32(pBuf, Magnitude, Base, Width, 0, Precision);
}

void UTIL_PrintI64(PRINTF_BUF* pBuf, int64_t Value, uint32_t Base, int32_t Width, int32_t Precision) {
  uint64_t Magnitude = (uint64_t)Value;
  if (Value < 0) {
    _Put(pBuf, '-');
    Magnitude = 0u - Magnitude;
  }
  UTIL_PrintU64(pBuf, Magnitude, Base, Width, 0, Precision);
}

char* UTIL_Vsnprintf(char* sBuffer, int32_t Size, const char* sFormat, va_list Args) {
  va_list ap;
  PRINTF_BUF Buf = {sBuffer, Size, 0};
  const char* s = sFormat != nullptr ? sFormat : "";

  // Leaves before va_copy, so no va_end is owed; nothing is written.
  if (sBuffer == nullptr || Size <= 0) {
    return sBuffer;
  }
  // Works on a copy, so the caller's list is not advanced and remains the caller's to end.
  va_copy(ap, Args);
  while (*s != 0) {
    if (*s != '%') {
      _Put(&Buf, *s++);
      continue;
    }
    s++;
    // There are no flags, so a leading 0 is just part of the width: "%08X" pads with blanks, and
    // zeros need "%.8X".
    int32_t Width     = _ParseDigits(&s);
    int32_t Precision = 0;
    if (*s == '.') {
      s++;
      Precision = _ParseDigits(&s);
    }
    int NumL = 0;
    // Two or more l's select a 64-bit argument; a single one is read like none.
    while (*s == 'l') {
      NumL++;
      s++;
    }
    char c = *s;
    // A format that ends inside a conversion, such as "100%", stops here so that s never moves
    // past the NUL.
    if (c == 0) {
      break;
    }
    s++;
    switch (c) {
    case '%':
      _Put(&Buf, '%');
      break;
    case 'c':
      _Put(&Buf, (char)(unsigned char)va_arg(ap, unsigned int));
      break;
    case 'd':
    case 'i':
      if (NumL >= 2) {
        int64_t v = va_arg(ap, long long);
        // Values that fit 32 bits give the same text through the 32-bit printer; the rest,
        // including -0x80000000, take the 64-bit one.
        if (v > -0x80000000LL && v < 0x80000000LL) {
          UTIL_PrintI32(&Buf, (int32_t)v, 10, Width, Precision);
        } else {
          UTIL_PrintI64(&Buf, v, 10, Width, Precision);
        }
      } else {
        UTIL_PrintI32(&Buf, (int32_t)va_arg(ap, unsigned int), 10, Width, Precision);
      }
      break;
    case 'u':
    case 'x':
    case 'X': {
      uint32_t Base  = c == 'u' ? 10 : 16;
      int      Upper = c == 'X';
      if (NumL >= 2) {
        uint64_t v = va_arg(ap, unsigned long long);
        if (v <= 0xFFFFFFFFu) {
          UTIL_PrintU32(&Buf, (uint32_t)v, Base, Width, Upper, Precision);
        } else {
          UTIL_PrintU64(&Buf, v, Base, Width, Upper, Precision);
        }
      } else {
        UTIL_PrintU32(&Buf, va_arg(ap, unsigned int), Base, Width, Upper, Precision);
      }
      break;
    }
    case 'p': {
      uint64_t v = (uint64_t)(uintptr_t)va_arg(ap, void*);
      // Pointers print as lowercase hex without "0x"; up to 32 bits they are blank-padded to 8
      // places whatever Width says.
      if (v <= 0xFFFFFFFFu) {
        UTIL_PrintU32(&Buf, (uint32_t)v, 16, 8, 0, Precision);
      } else {
        UTIL_PrintU64(&Buf, v, 16, Width, 0, Precision);
      }
      break;
    }
    case 's': {
      const char* t = va_arg(ap, const char*);
      if (t == nullptr) {
        t = "(null)";
      }
      // Width and Precision are not applied to text; only the buffer size limits it.
      while (*t != 0 && Buf.Count + 1 < Buf.Size) {
        Buf.pBuffer[Buf.Count++] = *t++;
      }
      break;
    }
    default:
      break;  // unknown conversion: no output, no argument
    }
  }
  va_end(ap);
  // Count is at most Size - 1 here, because every store checks for a spare place first.
  sBuffer[Buf.Count] = 0;
  return sBuffer + Buf.Count;
}

// The result points at the NUL, so a caller can append by writing there with the size that
// remains.
char* UTIL_Snprintf(char* sBuffer, int32_t Size, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  char* p = UTIL_Vsnprintf(sBuffer, Size, sFormat, Args);
  va_end(Args);
  return p;
}
