/* Semihosting test application of Tovan for the executing Cortex-M target:
 * hand-written calls through BKPT 0xAB, one behaviour per build (SH_MODE):
 *
 *   1 WRITE0 "hello sh", then SYS_EXIT_EXTENDED {0x20026, 3}
 *   2 SYS_EXIT with R1 = 0x20023 (a reason other than application exit)
 *   3 SYS_EXIT with R1 = 0x20026 (application exit)
 *   4 a BKPT with the immediate 0x01
 *   5 SYS_WRITEF of a format with ten conversions, then SYS_EXIT_EXTENDED {0x20026, 0}
 *   6 files: the first handle, handles after a close, READ of 10 from 4 bytes,
 *     FLEN, SEEK, each result written by WRITE0 as "name=value"
 *   8 a WRITE of 4096 bytes to "big.bin", then a READ of 0x40000000 bytes
 *     (or the count given as the first argument) from the 4-byte "four.bin"
 *     of the working folder
 *   9 opens each argument (GET_ARGS) in mode 0 and reports "open<i>=<handle>"
 *  10 WRITE0 "*STOP*9" and WRITEC "!", then waits
 *  11 an operation number outside the table
 *  12 GET_CMDLINE into 64 bytes shown as "<text>", then into 3 bytes
 *   7 REMOVE, RENAME (also to a name outside), GET_ARGS with each argument
 *     shown as "[text]", two READC, a logged-only call
 *  13 the calls of mode 1 through KOVREN_SEMIHOST_DebugHalt instead of BKPT
 *  14 GET_ARGS into 16 bytes (too little space for the texts)
 *  15 WRITEF of a text that ends with "*STOP*5" and no line end, then waits
 */
#include <stdint.h>

#define SH_MODE_HELLO  1
#define SH_MODE_EXIT   2
#define SH_MODE_EXIT0  3
#define SH_MODE_BKPT1  4
#define SH_MODE_WRITEF 5
#define SH_MODE_FILES  6
#define SH_MODE_OPS    7
#define SH_MODE_BIG    8
#define SH_MODE_OPENER 9
#define SH_MODE_STOP9  10
#define SH_MODE_BADOP  11
#define SH_MODE_CMDLINE 12
#define SH_MODE_DEBUGHALT 13
#define SH_MODE_ARGSPACE 14
#define SH_MODE_WRITEF_STOP 15

#ifndef SH_MODE
#error "SH_MODE: the behaviour of this build"
#endif

#include "vectors.h"

void App_Fault(void) {
  for (;;) {
  }
}

#if SH_MODE == SH_MODE_DEBUGHALT
/* The host's breakpoint sits on the first instruction: it serves the call
 * with PC unchanged, the probe steps over the breakpoint, and the function
 * returns R0, which holds the result by then. */
__attribute__((naked, noinline, used)) uint32_t KOVREN_SEMIHOST_DebugHalt(uint32_t Op __attribute__((unused)),
                                                                   uint32_t Param __attribute__((unused))) {
  __asm volatile("bx lr");
}

static uint32_t _Call(uint32_t Op, uint32_t Param) {
  __asm volatile("" ::: "memory");
  return KOVREN_SEMIHOST_DebugHalt(Op, Param);
}
#else
static uint32_t _Call(uint32_t Op, uint32_t Param) {
  register uint32_t r0 __asm("r0") = Op;
  register uint32_t r1 __asm("r1") = Param;
  __asm volatile("bkpt #0xAB" : "+r"(r0) : "r"(r1) : "memory");
  return r0;
}
#endif

__attribute__((unused)) static void _Print(const char* s) { _Call(0x04, (uint32_t)(uintptr_t)s); }

__attribute__((unused)) static void _Exit(uint32_t Reason, uint32_t Sub) {
  uint32_t ab[2] = {Reason, Sub};
  _Call(0x20, (uint32_t)(uintptr_t)ab);
}

/* "name=<decimal>\n" through WRITE0. */
__attribute__((unused)) static void _Report(const char* sName, int32_t v) {
  char ac[48];
  int n = 0;
  while (*sName) ac[n++] = *sName++;
  ac[n++] = '=';
  if (v < 0) {
    ac[n++] = '-';
    v = -v;
  }
  char d[12];
  int k = 0;
  do {
    d[k++] = (char)('0' + (uint32_t)v % 10u);
    v = (int32_t)((uint32_t)v / 10u);
  } while (v);
  while (k) ac[n++] = d[--k];
  ac[n++] = '\n';
  ac[n] = 0;
  _Print(ac);
}

#if SH_MODE == SH_MODE_FILES || SH_MODE == SH_MODE_OPS || SH_MODE == SH_MODE_BIG || SH_MODE == SH_MODE_OPENER
static int32_t _Open(const char* s, uint32_t Len, uint32_t Mode) {
  uint32_t ab[3] = {(uint32_t)(uintptr_t)s, Mode, Len};
  return (int32_t)_Call(0x01, (uint32_t)(uintptr_t)ab);
}
__attribute__((unused)) static int32_t _Op1(uint32_t Op, uint32_t a) {
  uint32_t ab[1] = {a};
  return (int32_t)_Call(Op, (uint32_t)(uintptr_t)ab);
}
__attribute__((unused)) static int32_t _Op2(uint32_t Op, uint32_t a, uint32_t b) {
  uint32_t ab[2] = {a, b};
  return (int32_t)_Call(Op, (uint32_t)(uintptr_t)ab);
}
__attribute__((unused)) static int32_t _Op3(uint32_t Op, uint32_t a, uint32_t b, uint32_t c) {
  uint32_t ab[3] = {a, b, c};
  return (int32_t)_Call(Op, (uint32_t)(uintptr_t)ab);
}
__attribute__((unused)) static uint8_t _abBuf[16];
#endif

#if SH_MODE == SH_MODE_WRITEF
static const char _sFormat[] = "[%5d][%-5d][%05d][%08x][%#X][%s][%.3s][%f][%g][%q]\n";
static uint32_t _aArgs[16] __attribute__((aligned(8)));
#endif

void App_Reset(void) {
  for (uint32_t* p = __bss_start; p < __bss_end; ++p) {
    *p = 0;
  }
#if SH_MODE == SH_MODE_HELLO || SH_MODE == SH_MODE_DEBUGHALT
  _Print("hello sh\n");
  _Exit(0x20026, 3);
#elif SH_MODE == SH_MODE_EXIT
  _Call(0x18, 0x20023);
#elif SH_MODE == SH_MODE_EXIT0
  _Call(0x18, 0x20026);
#elif SH_MODE == SH_MODE_BKPT1
  __asm volatile("bkpt #0x01");
#elif SH_MODE == SH_MODE_WRITEF
  /* The argument list as the C compiler lays out a va_list: ints in words,
   * doubles 8-aligned. */
  static const char sText[] = "abcdef";
  double a = 1.5, b = 0.00001;
  _aArgs[0] = 42, _aArgs[1] = 42, _aArgs[2] = 42, _aArgs[3] = 255, _aArgs[4] = 255;
  _aArgs[5] = 0;
  _aArgs[6] = (uint32_t)(uintptr_t)sText;
  __builtin_memcpy(&_aArgs[8], &a, 8);
  __builtin_memcpy(&_aArgs[10], &b, 8);
  uint32_t ArgPtr = (uint32_t)(uintptr_t)_aArgs;
  uint32_t ab[2] = {(uint32_t)(uintptr_t)_sFormat, (uint32_t)(uintptr_t)&ArgPtr};
  _Call(0x40, (uint32_t)(uintptr_t)ab);
  _Exit(0x20026, 0);
#elif SH_MODE == SH_MODE_FILES
  int32_t h = _Open("four.bin", 8, 4);
  _Report("first", h);
  _Report("write", _Op3(0x05, (uint32_t)h, (uint32_t)(uintptr_t)"abcd", 4));
  _Report("close", _Op1(0x02, (uint32_t)h));
  _Report("close_again", _Op1(0x02, (uint32_t)h));
  int32_t r = _Open("four.bin", 8, 0);
  _Report("second", r);
  _Report("flen", _Op1(0x0C, (uint32_t)r));
  _Report("read10", _Op3(0x06, (uint32_t)r, (uint32_t)(uintptr_t)_abBuf, 10));
  _Report("seek2", _Op2(0x0A, (uint32_t)r, 2));
  _Report("read1", _Op3(0x06, (uint32_t)r, (uint32_t)(uintptr_t)_abBuf, 1));
  _Report("byte", _abBuf[0]);
  int32_t f = _Open(":semihosting-features", 21, 0);
  _Report("features", f);
  _Report("features_flen", _Op1(0x0C, (uint32_t)f));
  _Report("features_read", _Op3(0x06, (uint32_t)f, (uint32_t)(uintptr_t)_abBuf, 5));
  _Report("features_byte4", _abBuf[4]);
  _Report("features_seek9", _Op2(0x0A, (uint32_t)f, 9));
  _Report("features_w", _Open(":semihosting-features", 21, 4));
  int32_t t = _Open(":tt", 3, 4);
  _Report("tt", t);
  _Report("tt_flen", _Op1(0x0C, (uint32_t)t));
  _Op3(0x05, (uint32_t)t, (uint32_t)(uintptr_t)"via tt\n", 7);
  _Report("outside", _Open("../x", 4, 4));
  _Report("nul", _Open("a\0b", 3, 4));
  _Report("long", _Open("x", 5000, 0));
  _Report("flen_bad", _Op1(0x0C, 99));
  _Exit(0x20026, 0);
#elif SH_MODE == SH_MODE_BIG
  static uint8_t abBig[4096];
  int32_t h = _Open("big.bin", 7, 4);
  _Report("write4096", _Op3(0x05, (uint32_t)h, (uint32_t)(uintptr_t)abBig, sizeof(abBig)));
  static uint32_t aArgs[8];
  uint32_t Count = 0x40000000u;
  if ((int32_t)_Op2(0x54, (uint32_t)(uintptr_t)aArgs, sizeof(aArgs)) > 0) {
    Count = 0;
    for (const char* p = (const char*)(uintptr_t)aArgs[0]; *p; p++) Count = Count * 10u + (uint32_t)(*p - '0');
  }
  int32_t r = _Open("four.bin", 8, 0);
  _Report("read_huge", _Op3(0x06, (uint32_t)r, (uint32_t)(uintptr_t)abBig, Count));
  _Exit(0x20026, 0);
#elif SH_MODE == SH_MODE_OPENER
  static uint32_t aArgs[64];
  int32_t Argc = _Op2(0x54, (uint32_t)(uintptr_t)aArgs, sizeof(aArgs));
  for (int32_t i = 0; i < Argc; i++) {
    const char* s = (const char*)(uintptr_t)aArgs[i];
    uint32_t n = 0;
    while (s[n]) n++;
    char acName[8] = {'o', 'p', 'e', 'n', (char)('0' + i / 10), (char)('0' + i % 10), 0};
    _Report(acName, _Open(s, n, 0));
  }
  _Exit(0x20026, 0);
#elif SH_MODE == SH_MODE_STOP9
  _Call(0x03, (uint32_t)(uintptr_t)"!");
  _Print("*STOP*9\n");
#elif SH_MODE == SH_MODE_ARGSPACE
  static uint32_t aArgs[4];
  _Report("argc", (int32_t)_Call(0x54, (uint32_t)(uintptr_t)(uint32_t[]){(uint32_t)(uintptr_t)aArgs, sizeof(aArgs)}));
#elif SH_MODE == SH_MODE_WRITEF_STOP
  static const char sFormat[] = "%s*STOP*%d";
  static uint32_t aArgs[2];
  aArgs[0] = (uint32_t)(uintptr_t)"done ";
  aArgs[1] = 5;
  uint32_t ArgPtr = (uint32_t)(uintptr_t)aArgs;
  uint32_t ab[2] = {(uint32_t)(uintptr_t)sFormat, (uint32_t)(uintptr_t)&ArgPtr};
  _Call(0x40, (uint32_t)(uintptr_t)ab);
#elif SH_MODE == SH_MODE_BADOP
  _Call(0x99, 7);
#elif SH_MODE == SH_MODE_CMDLINE
  static char acLine[64];
  uint32_t ab[2] = {(uint32_t)(uintptr_t)acLine, sizeof(acLine)};
  _Report("cmdline", (int32_t)_Call(0x15, (uint32_t)(uintptr_t)ab));
  _Report("cmdline_len", (int32_t)ab[1]);
  _Print("<");
  _Print(acLine);
  _Print(">\n");
  ab[1] = 3;
  _Call(0x15, (uint32_t)(uintptr_t)ab);
#elif SH_MODE == SH_MODE_OPS
  static uint32_t aArgs[64];
  int32_t h = _Open("a.txt", 5, 4);
  _Op3(0x05, (uint32_t)h, (uint32_t)(uintptr_t)"A", 1);
  _Op1(0x02, (uint32_t)h);
  _Report("remove", _Op2(0x0E, (uint32_t)(uintptr_t)"a.txt", 5));
  h = _Open("b.txt", 5, 4);
  _Op1(0x02, (uint32_t)h);
  uint32_t abRen[4] = {(uint32_t)(uintptr_t)"b.txt", 5, (uint32_t)(uintptr_t)"c.txt", 5};
  _Report("rename", (int32_t)_Call(0x0F, (uint32_t)(uintptr_t)abRen));
  uint32_t abOut[4] = {(uint32_t)(uintptr_t)"c.txt", 5, (uint32_t)(uintptr_t)"../c.txt", 8};
  _Report("rename_out", (int32_t)_Call(0x0F, (uint32_t)(uintptr_t)abOut));
  int32_t Argc = _Op2(0x54, (uint32_t)(uintptr_t)aArgs, sizeof(aArgs));
  _Report("argc", Argc);
  for (int32_t i = 0; i < Argc; i++) {
    _Print("[");
    _Print((const char*)(uintptr_t)aArgs[i]);
    _Print("]\n");
  }
  _Report("argv_end", (int32_t)aArgs[Argc]);
  _Report("readc1", (int32_t)_Call(0x07, 0));
  _Report("readc2", (int32_t)_Call(0x07, 0));
  _Report("clock", (int32_t)_Call(0x10, 0));
  _Exit(0x20026, 0);
#endif
  for (;;) {
  }
}
