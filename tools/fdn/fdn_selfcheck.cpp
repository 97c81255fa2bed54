/*
 * fdn selfcheck: a quick run over the foundation (both formatters, CRC,
 * size and version texts, the heap) that prints one line per check and
 * "N passed, M failed"; the exit code is 1 when anything failed.
 */
#include "fdn.h"

#include "CRC.h"
#include "PRINTF.h"
#include "SYS.h"
#include "UTIL.h"

#include <cstdio>
#include <cstring>

namespace {

// Runs a table of checks, each a function that writes its result as text into a buffer of the
// caller. FDN_CmdSelfCheck compares that text with the expected one, counts both outcomes and
// derives the exit code from the failures. The checks share no state, so their order is free and a
// new one needs only a function and a row.
struct CHECK {
  const char* sName;      /* what is checked */
  const char* sExpected;  /* the text it must give */
  void (*pfRun)(char* sOut, int Size);
};

void _FullPadding(char* s, int n) {
  PRINTF_Snprintf(s, n, "%5d|%-5d|%05d|%.5u|%08X|%+u", 42, 42, -42, 42, 0x1234, 7);
}
// Five bytes hold "1234" and the terminator, yet the return value must be the uncut length, 9.
void _FullCut(char* s, int n) {
  char ac[5];
  int  r = PRINTF_Snprintf(ac, sizeof(ac), "%s", "123456789");
  PRINTF_Snprintf(s, n, "%s %d", ac, r);
}
// A null string must print as "(null)", and %x is expected to give capital digits.
void _FullNull(char* s, int n) {
  PRINTF_Snprintf(s, n, "%s %x", (const char*)nullptr, 255);
}
// The value 4294967301 does not fit 32 bits. The expected text also pins that this formatter pads
// %08X with blanks, where the full one gives 00001234.
void _Small64(char* s, int n) {
  UTIL_Snprintf(s, n, "%llu %08X", (1ULL << 32) + 5, 0x1234);
}
// UTIL_Snprintf returns a pointer to the end of the stored text, not a length: three characters
// fit, so p - ac is 3.
void _SmallEnd(char* s, int n) {
  char  ac[4];
  char* p = UTIL_Snprintf(ac, sizeof(ac), "%s", "123456789");
  PRINTF_Snprintf(s, n, "%s %d", ac, (int)(p - ac));
}
void _Crc(char* s, int n) {
  PRINTF_Snprintf(s, n, "%08X %08X", CRC_Calc32("123456789", 9, 0), CRC_Calc32C("123456789", 9, 0));
}
// The CRC of "1234" is the start value for "56789", so the first result must equal the one _Crc
// expects for "123456789".
void _CrcChain(char* s, int n) {
  PRINTF_Snprintf(s, n, "%08X %08X", CRC_Calc32("56789", 5, CRC_Calc32("1234", 4, 0)),
                  CRC_CalcFill(0xFF, 4, 0, CRC_POLY_CRC32));
}
// 1536 is 1.5 * 1024; 0x40100000 is exactly 1025 MB and must not be rounded to GB; 5000000001 fits
// no larger unit exactly and stays in bytes.
void _Sizes(char* s, int n) {
  char a[16], b[16], c[24];
  UTIL_FormatSize(1536, a, sizeof(a));
  UTIL_FormatSize(0x40100000, b, sizeof(b));
  UTIL_FormatSize(5000000001ull, c, sizeof(c));
  PRINTF_Snprintf(s, n, "%s|%s|%s", a, b, c);
}
// 96427 splits into 9, 64 and 27, and the remainder 27 must come out as the revision "z01".
void _Version(char* s, int n) {
  UTIL_VERSION_INFO v;
  UTIL_DecodeVersion(&v, 96427);
  PRINTF_Snprintf(s, n, "V%d.%.2d%s", v.Major, v.Minor, v.acRevision);
}
// Either allocation failing gives "no memory"; the content of the block is not compared.
void _Heap(char* s, int n) {
  char* p = (char*)SYS_MEM_Alloc(64, "fdn: self-check block");
  p = p ? (char*)SYS_MEM_Realloc(p, 4096) : nullptr;
  PRINTF_Snprintf(s, n, "%s", p != nullptr ? "ok" : "no memory");
  SYS_MEM_Free(p);
}

const CHECK _aCheck[] = {
  {"full formatter padding", "   42|42   |-0042|00042|00001234|+7", _FullPadding},
  {"full formatter cut", "1234 9", _FullCut},
  {"full formatter null and hex", "(null) FF", _FullNull},
  {"small formatter 64-bit", "4294967301     1234", _Small64},
  {"small formatter end pointer", "123 3", _SmallEnd},
  {"CRC-32 and CRC-32C", "2DFD2D88 58E3FA20", _Crc},
  {"CRC chaining and fill", "2DFD2D88 DEBB20E3", _CrcChain},
  {"size texts", "1.5 KB|1025 MB|5000000001 Bytes", _Sizes},
  {"version text", "V9.64z01", _Version},
  {"heap", "ok", _Heap},
};

}  // namespace

int FDN_CmdSelfCheck(int, char**) {
  int NumPassed = 0;
  int NumFailed = 0;
  std::printf("Zelvo foundation self-check: V%d.%.2d\n", 9, 64);
  for (const CHECK& c : _aCheck) {
    char ac[128];
    c.pfRun(ac, (int)sizeof(ac));
    if (std::strcmp(ac, c.sExpected) == 0) {
      NumPassed++;
      std::printf("  ok      %s: %s\n", c.sName, ac);
    } else {
      NumFailed++;
      std::printf("  FAILED  %s: got \"%s\", expected \"%s\"\n", c.sName, ac, c.sExpected);
    }
  }
  std::printf("%d passed, %d failed\n", NumPassed, NumFailed);
  return NumFailed == 0 ? 0 : 1;
}
