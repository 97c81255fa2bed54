/* TPRINTF_Format: TargetPrintf, the printf of a format string and an
 * argument list in target memory. Every target byte comes through the
 * memory descriptor's read callback; a failed read ends the formatting
 * with its result after flushing what was produced. The format is read in
 * 64-byte blocks and texts in blocks of up to 512 bytes; a block that cannot
 * be read whole is read again byte by byte, so a text that ends just before
 * unreadable memory is still found. */
#include <string.h>

#include <string>

#include "TPRINTF.h"

namespace {

constexpr uint32_t kFormatBlock = 64;
constexpr uint32_t kStringBlock = 512;

// State of one TargetPrintf run. Produced characters go through Put, and arguments through
// ReadArg, which moves ArgAddr forward, so conversions must run in format order. Arg is a copy of
// the caller's descriptor, so filling in default sizes leaves the caller's untouched. Methods that
// read return a negative result on failure, and callers pass it up unchanged.
struct Formatter {
  TPRINTF_OUTPUT* pOut;
  TPRINTF_ARG_DESC Arg;
  const TPRINTF_MEM_DESC* pMem;
  uint32_t ArgAddr;
  int Produced = 0;

  void Flush() {
    if (pOut->Cnt) {
      pOut->pfFlush(pOut);
      pOut->Cnt = 0;
    }
  }
  // Appends one character and flushes as soon as only one byte is free. Between calls Cnt is
  // therefore at most BufferSize - 2, which leaves room for the next character or the closing NUL.
  // With a BufferSize of 2, each character is flushed at once. Total keeps adding up over calls on
  // the same sink, while Produced counts this run only.
  void Put(char c) {
    pOut->pBuffer[pOut->Cnt++] = c;
    pOut->Total++;
    Produced++;
    if (pOut->Cnt >= pOut->BufferSize - 1) {
      Flush();
    }
  }
  void Put(const std::string& s) {
    for (char c : s) {
      Put(c);
    }
  }
  // A zero or negative n produces nothing, so callers pass Width minus length without checking it
  // first.
  void Pad(int n, char c) {
    for (; n > 0; n--) {
      Put(c);
    }
  }

  /* Up to Max bytes at Addr into pBuf: the bytes read, or a negative result
   * when not even the first byte can be read. */
  int ReadBlock(uint32_t Addr, uint8_t* pBuf, uint32_t Max) {
    int r = pMem->pfRead(Addr, pBuf, Max);
    if (r >= 0) {
      return r > (int)Max ? (int)Max : r;
    }
    if (Max == 1) {
      return r;
    }
    // The block may reach past the end of a text into unreadable memory. A single byte lets the
    // caller advance to the terminator; its next call tries a larger block again.
    return pMem->pfRead(Addr, pBuf, 1);
  }

  /* The next argument of the type into a 64-bit value (zero-extended). */
  int ReadArg(int Type, uint32_t Size, uint64_t* pValue) {
    // Alignment comes first because ArgAddr is left directly behind the previous argument, which
    // may have been smaller.
    Arg.pfAlign(&ArgAddr, Type);
    uint8_t ab[8] = {0};
    uint32_t Got = 0;
    // The callback may deliver fewer bytes than asked for, so reading goes on until Size bytes are
    // there. A result of 0 counts as a failure, since the loop would otherwise never end.
    while (Got < Size) {
      int r = pMem->pfRead(ArgAddr + Got, ab + Got, Size - Got);
      if (r < 0) {
        return r;
      }
      if (r == 0) {
        return -1;
      }
      Got += (uint32_t)r;
    }
    // The byte-order callback works on the raw bytes in place, before they are assembled as
    // little-endian: bytes 34 12 with Size 2 give 0x1234.
    if (Arg.pfByteOrder) {
      Arg.pfByteOrder(ab, Type);
    }
    uint64_t v = 0;
    for (uint32_t i = Size; i > 0; i--) {
      v = (v << 8) | ab[i - 1];
    }
    ArgAddr += Size;
    *pValue = v;
    return 0;
  }

  struct Conversion {
    bool Left = false, Plus = false, Space = false, Alt = false, Zero = false;
    int Width = 0;
    int Prec = -1;
    int Length = 0;  /* 0 none, 1 h/hh, 2 l, 3 ll */
  };

  void Number(const Conversion& f, uint64_t Mag, bool Neg, int Base, bool Upper, int MinDigits) {
    const char* Digits = Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string d;
    // Digits are taken from the lowest up and inserted in front. A magnitude of 0 yields no digits
    // here; the minimum of 1 below turns it into "0", while an explicit precision of 0 leaves it
    // empty.
    while (Mag) {
      d.insert(d.begin(), Digits[Mag % (uint64_t)Base]);
      Mag /= (uint64_t)Base;
    }
    int Prec = f.Prec >= 0 ? f.Prec : 1;
    if (Prec < MinDigits) {
      Prec = MinDigits;
    }
    // Precision pads with zeros in front of the digits: 7 with a precision of 3 becomes "007".
    if ((int)d.size() < Prec) {
      d.insert(0, (size_t)Prec - d.size(), '0');
    }
    std::string Prefix = Neg ? "-" : f.Plus ? "+" : f.Space ? " " : "";
    if (Base == 16 && !Prefix.empty()) {
      Prefix.clear();  /* signs belong to decimal conversions */
    }
    // The prefix is left out for a value of 0, so "%#x" prints 0 as "0" and 255 as "0xff".
    if (Base == 16 && f.Alt && !d.empty() && d.find_first_not_of('0') != std::string::npos) {
      Prefix += Upper ? "0X" : "0x";
    }
    int Fill = f.Width - (int)(Prefix.size() + d.size());
    if (f.Left) {
      Put(Prefix + d);
      Pad(Fill, ' ');
    } else if (f.Zero && f.Prec < 0) {
      Put(Prefix);
      Pad(Fill, '0');
      Put(d);
    } else {
      Pad(Fill, ' ');
      Put(Prefix + d);
    }
  }

  /* "%s": the text at Addr, bounded by the precision and TPRINTF_MAX_STRING. */
  int Text(const Conversion& f, uint32_t Addr) {
    if (Addr == 0) {
      std::string s = "(NULL)";
      int Fill = f.Width - (int)s.size();
      if (!f.Left) Pad(Fill, ' ');
      Put(s);
      if (f.Left) Pad(Fill, ' ');
      return 0;
    }
    uint32_t Max = f.Prec > 0 && (uint32_t)f.Prec < TPRINTF_MAX_STRING ? (uint32_t)f.Prec : TPRINTF_MAX_STRING;
    uint32_t Block = pMem->MaxStringRead ? pMem->MaxStringRead : kStringBlock;
    // Walk reads into a buffer of kStringBlock bytes, so a larger MaxStringRead must be cut down
    // here.
    if (Block > kStringBlock) {
      Block = kStringBlock;
    }
    uint32_t Len = 0;
    // Blanks on the left must go out before the text, so its length is needed first. Measuring
    // stops at the width because a longer text needs no fill: with width 10, a text of 4 bytes
    // gives a fill of 6 and one of 300 bytes gives 0. The text is then read a second time for
    // output.
    if (f.Width > 0) {  /* measure up to the width to place the blanks */
      uint32_t Measure = (uint32_t)f.Width < Max ? (uint32_t)f.Width : Max;
      int r = Walk(Addr, Measure, Block, false, &Len);
      if (r < 0) {
        return r;
      }
    }
    int Fill = f.Width - (int)Len;
    if (!f.Left) {
      Pad(Fill, ' ');
    }
    uint32_t Shown = 0;
    int r = Walk(Addr, Max, Block, true, &Shown);
    if (r < 0) {
      return r;
    }
    if (f.Left) {
      Pad(Fill, ' ');
    }
    return 0;
  }

  /* Walks the text at Addr up to its end or Max bytes; produces the bytes when Emit. */
  int Walk(uint32_t Addr, uint32_t Max, uint32_t Block, bool Emit, uint32_t* pLen) {
    uint8_t ab[kStringBlock];
    uint32_t n = 0;
    while (n < Max) {
      uint32_t Want = Max - n < Block ? Max - n : Block;
      int r = ReadBlock(Addr + n, ab, Want);
      if (r <= 0) {
        *pLen = n;
        return r < 0 ? r : -1;
      }
      for (int i = 0; i < r && n < Max; i++) {
        uint8_t c = ab[i];
        if (c == 0 || ((pMem->Flags & TPRINTF_FLAG_PRINTABLE) && (c < 0x20 || c > 0x7E))) {
          *pLen = n;
          return 0;
        }
        if (Emit) {
          Put((char)c);
        }
        n++;
      }
    }
    *pLen = n;
    return 0;
  }

  int IntSize(int Length, int* pType) const {
    switch (Length) {
      case 1: *pType = TPRINTF_TYPE_SHORT; return Arg.SizeShort;
      case 2: *pType = TPRINTF_TYPE_LONG; return Arg.SizeLong;
      case 3: *pType = TPRINTF_TYPE_LONGLONG; return Arg.SizeLongLong;
      default: *pType = TPRINTF_TYPE_INT; return Arg.SizeInt;
    }
  }

  /* One conversion; Conv is the character after the flags, width, precision and length. */
  int Convert(const Conversion& f, char Conv) {
    uint64_t v = 0;
    int r;
    switch (Conv) {
      case '%':
        Put('%');
        return 0;
      case 'd': case 'u': case 'x': case 'X': {
        int Type;
        int Size = IntSize(f.Length, &Type);
        if ((r = ReadArg(Type, (uint32_t)Size, &v)) < 0) {
          return r;
        }
        bool Neg = false;
        // Sign-extends a narrower argument: 0xFFFE with Size 2 has bit 15 set and becomes -2 in 64
        // bits. Size 8 is excluded because it needs no extension and a shift by 64 bits is
        // undefined.
        if (Conv == 'd' && Size < 8 && (v >> (Size * 8 - 1)) & 1) {
          v |= ~0ull << (Size * 8);
        }
        if (Conv == 'd' && (int64_t)v < 0) {
          Neg = true;
          // Unsigned negation also holds for the smallest 64-bit value, whose magnitude 2^63 does
          // not fit in int64_t.
          v = 0 - v;
        }
        Number(f, v, Neg, Conv == 'd' || Conv == 'u' ? 10 : 16, Conv == 'X', 0);
        return 0;
      }
      case 'p':
        if ((r = ReadArg(TPRINTF_TYPE_POINTER, Arg.SizePointer, &v)) < 0) {
          return r;
        }
        Number(f, v, false, 16, false, Arg.SizePointer);
        return 0;
      case 'c': {
        // ArgAddr moves on by one byte only; any further step to the next argument comes from that
        // argument's pfAlign call.
        if ((r = ReadArg(TPRINTF_TYPE_CHAR, 1, &v)) < 0) {
          return r;
        }
        int Fill = f.Width - 1;
        if (!f.Left) Pad(Fill, ' ');
        Put((char)v);
        if (f.Left) Pad(Fill, ' ');
        return 0;
      }
      case 's':
        if ((r = ReadArg(TPRINTF_TYPE_POINTER, Arg.SizePointer, &v)) < 0) {
          return r;
        }
        return Text(f, (uint32_t)v);
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': {
        bool Long = f.Length == 3;
        uint32_t Size = Long ? Arg.SizeLongDouble : Arg.SizeDouble;
        if ((r = ReadArg(Long ? TPRINTF_TYPE_LONGDOUBLE : TPRINTF_TYPE_DOUBLE, Size, &v)) < 0) {
          return r;
        }
        double d;
        if (Size == 4) {
          float x;
          uint32_t w = (uint32_t)v;
          memcpy(&x, &w, 4);
          d = x;
        } else {
          memcpy(&d, &v, 8);
        }
        std::string Fmt = "%";
        if (f.Left) Fmt += '-';
        if (f.Plus) Fmt += '+';
        if (f.Space) Fmt += ' ';
        if (f.Zero) Fmt += '0';
        if (f.Width > 0) Fmt += std::to_string(f.Width);
        if (f.Prec >= 0) Fmt += "." + std::to_string(f.Prec);
        Fmt += Conv;
        char s[64];
        if (TPRINTF_SnprintfFloat(s, sizeof(s), Fmt.c_str(), d) >= 0) {
          Put(std::string(s));
        }
        return 0;
      }
      // An unknown conversion is echoed without its flags and width and takes no argument: "%5k"
      // prints "%k".
      default:
        Put('%');
        Put(Conv);
        return 0;
    }
  }
};

// Replaces sizes of 0 by the defaults; aSize and aDefault must keep the same order. The limit of 8
// protects ReadArg, which collects an argument in 8 bytes.
bool SizesValid(TPRINTF_ARG_DESC* p) {
  uint8_t* aSize[] = {&p->SizeShort, &p->SizeInt, &p->SizeLong, &p->SizeLongLong,
                      &p->SizePointer, &p->SizeDouble, &p->SizeLongDouble};
  const uint8_t aDefault[] = {2, 4, 4, 8, 4, 8, 8};
  for (size_t i = 0; i < sizeof(aDefault); i++) {
    if (*aSize[i] > 8) {
      return false;
    }
    if (*aSize[i] == 0) {
      *aSize[i] = aDefault[i];
    }
  }
  return true;
}

}  // namespace

int TargetPrintf(TPRINTF_OUTPUT* pOut, const TPRINTF_ARG_DESC* pArgDesc, const TPRINTF_MEM_DESC* pMemDesc,
                 uint32_t FormatAddr, uint32_t ArgAddr) {
  if (!pOut || !pOut->pBuffer || pOut->BufferSize < 2 || !pOut->pfFlush) {
    return TPRINTF_ERR_SINK;
  }
  if (!pArgDesc || !pArgDesc->pfAlign) {
    return TPRINTF_ERR_ARG_DESC;
  }
  if (!pMemDesc || !pMemDesc->pfRead) {
    return TPRINTF_ERR_MEM_DESC;
  }
  Formatter F{pOut, *pArgDesc, pMemDesc, ArgAddr};
  if (!SizesValid(&F.Arg)) {
    return TPRINTF_ERR_ARG_DESC;
  }
  // The sink may arrive with characters from earlier use. Flushing a full buffer here sets up the
  // free space that Put and the closing NUL rely on.
  if (pOut->Cnt >= pOut->BufferSize - 1) {
    F.Flush();
  }
  /* The format, read ahead block by block. */
  uint8_t ab[kFormatBlock];
  uint32_t Pos = 0, Have = 0, Next = 0;
  // Hands out the next format byte, reading a new block only when the last one is used up. Pos
  // counts bytes read, not consumed. At TPRINTF_MAX_FORMAT it delivers a NUL, so an unterminated
  // format ends like a normal one.
  auto NextChar = [&](int* pc) -> int {
    if (Next == Have) {
      if (Pos >= TPRINTF_MAX_FORMAT) {
        *pc = 0;
        return 0;
      }
      uint32_t Want = TPRINTF_MAX_FORMAT - Pos < kFormatBlock ? TPRINTF_MAX_FORMAT - Pos : kFormatBlock;
      int r = F.ReadBlock(FormatAddr + Pos, ab, Want);
      if (r <= 0) {
        return r < 0 ? r : -1;
      }
      Have = (uint32_t)r;
      Next = 0;
      Pos += Have;
    }
    *pc = ab[Next++];
    return 0;
  };
  int Result = 0;
  int c;
  while ((Result = NextChar(&c)) == 0 && c) {
    if (c != '%') {
      F.Put((char)c);
      continue;
    }
    Formatter::Conversion f;
    // A '0' counts as a flag only before the width: in "%010d" the first 0 sets Zero, the 1 ends
    // this loop, and the width becomes 10.
    for (;;) {
      if ((Result = NextChar(&c)) < 0) break;
      if (c == '-') f.Left = true;
      else if (c == '+') f.Plus = true;
      else if (c == ' ') f.Space = true;
      else if (c == '#') f.Alt = true;
      else if (c == '0') f.Zero = true;
      else break;
    }
    if (Result < 0) break;
    uint64_t Star = 0;
    if (c == '*') {
      if ((Result = F.ReadArg(TPRINTF_TYPE_INT, F.Arg.SizeInt, &Star)) < 0) break;
      int w = (int32_t)(uint32_t)Star;
      if (w < 0) {
        f.Left = true;
        // INT32_MIN has no positive counterpart in int, so negating it would overflow; it counts
        // as width 0.
        w = w == INT32_MIN ? 0 : -w;
      }
      f.Width = w;
      if ((Result = NextChar(&c)) < 0) break;
    } else {
      while (c >= '0' && c <= '9') {
        // Checking before multiplying keeps the value at 999999 or less, so it cannot overflow.
        // Surplus digits are still consumed, so they do not show up as text.
        if (f.Width < 100000) f.Width = f.Width * 10 + (c - '0');
        if ((Result = NextChar(&c)) < 0) break;
      }
      if (Result < 0) break;
    }
    if (c == '.') {
      f.Prec = 0;
      if ((Result = NextChar(&c)) < 0) break;
      if (c == '*') {
        if ((Result = F.ReadArg(TPRINTF_TYPE_INT, F.Arg.SizeInt, &Star)) < 0) break;
        int p = (int32_t)(uint32_t)Star;
        // A negative precision from the argument list counts as none given, so the conversion's
        // default applies.
        f.Prec = p < 0 ? -1 : p;
        if ((Result = NextChar(&c)) < 0) break;
      } else {
        while (c >= '0' && c <= '9') {
          if (f.Prec < 100000) f.Prec = f.Prec * 10 + (c - '0');
          if ((Result = NextChar(&c)) < 0) break;
        }
        if (Result < 0) break;
      }
    }
    if (f.Width > 4096) f.Width = 4096;
    if (f.Prec > 4096 && c != 's') f.Prec = 4096;
    if (c == 'h' || c == 'l') {
      char L = (char)c;
      f.Length = L == 'h' ? 1 : 2;
      if ((Result = NextChar(&c)) < 0) break;
      if (c == L) {
        f.Length = L == 'h' ? 1 : 3;
        if ((Result = NextChar(&c)) < 0) break;
      }
    }
    // The format ended inside a conversion: "abc%5" prints "abc%". Result is 0 here, so this ends
    // as a normal run.
    if (c == 0) {
      F.Put('%');
      break;
    }
    if ((Result = F.Convert(f, (char)c)) < 0) break;
  }
  if (Result < 0) {
    F.Flush();
    return Result;
  }
  // Stored directly instead of through Put, so neither Total nor Produced counts it. The flush
  // that follows sees it included in Cnt, and even an empty format reaches the sink as one NUL.
  // After a failed read no NUL is added.
  pOut->pBuffer[pOut->Cnt++] = 0;
  F.Flush();
  return F.Produced;
}
