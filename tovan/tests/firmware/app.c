/* Test application of Tovan for the executing Cortex-M target: a Quorl
 * control block "_KOVREN_QUORL" with two up and two down channels, and one
 * behaviour chosen at build time (APP_MODE):
 *
 *   APP_STOP42   "hello" and "*STOP*42"          APP_STOP_BLANK "*STOP* 7"
 *   APP_STOP_MID "x *STOP*7"                     APP_PASS       "PASS" (and "FAIL" never)
 *   APP_FAIL     "FAIL"                          APP_ARGS       "*ARGS*", then "got: <args>"
 *   APP_READY    "READY", echo of one line of down channel 0, twice ("EARLY"
 *                when bytes came before a READY; "*STOP*9" when the second
 *                line never comes)
 *   APP_RELAY    "hello 1" on up channel 1, then down channel 1 echoed to up
 *                channel 1 until a byte 0x04, then "*STOP*0"
 *   APP_UNDEF    "before", then an undefined instruction
 *   APP_NOQUORL  no control block: an undefined instruction at once
 *
 * APP_TABLES adds ten tables in sections .tab1 .. .tab10 and APP_FAR one at
 * .far (their linker scripts place them); APP_DEBUGHALT adds the function
 * KOVREN_SEMIHOST_DebugHalt. */
#include <stdint.h>

#include "quorl.h"

#define APP_STOP42     1
#define APP_STOP_BLANK 2
#define APP_STOP_MID   3
#define APP_PASS       4
#define APP_FAIL       5
#define APP_ARGS       6
#define APP_READY      7
#define APP_RELAY      8
#define APP_UNDEF      9
#define APP_NOQUORL    10

#ifndef APP_MODE
#error "APP_MODE: the behaviour of this build"
#endif

#define UP0_SIZE   256u
#define UP1_SIZE   1024u
#define DOWN0_SIZE 64u
#define DOWN1_SIZE 64u   /* small: a relay of many bytes fills it often */

#include "vectors.h"

volatile uint32_t gDataWord = 0x12345678u;  /* .data: loaded into RAM by the loader */

#ifdef APP_TABLES
#define APP_TABLE(N) __attribute__((section(".tab" #N), used)) const uint32_t App_Table##N[4] = {N, N, N, N};
APP_TABLE(1) APP_TABLE(2) APP_TABLE(3) APP_TABLE(4) APP_TABLE(5)
APP_TABLE(6) APP_TABLE(7) APP_TABLE(8) APP_TABLE(9) APP_TABLE(10)
#endif
#ifdef APP_FAR
__attribute__((section(".far"), used)) const uint32_t App_Far[4] = {1, 2, 3, 4};
#endif
#ifdef APP_DEBUGHALT
__attribute__((noinline, used)) void KOVREN_SEMIHOST_DebugHalt(void) { __asm volatile("bkpt #0xAB"); }
#endif

__attribute__((noinline)) void App_Fault(void) {
  for (;;) {
    __asm volatile("bkpt #2");
  }
}

__attribute__((unused)) static void _Undefined(void) { __asm volatile(".short 0xDE00"); }  /* UDF #0 */

#if APP_MODE == APP_NOQUORL

void App_Reset(void) {
  for (;;) {
    _Undefined();
  }
}

#else

QUORL_BLOCK(2, 2) _KOVREN_QUORL;
static uint8_t _abUp0[UP0_SIZE], _abUp1[UP1_SIZE], _abDown0[DOWN0_SIZE], _abDown1[DOWN1_SIZE];
static char _acName[4][8];

static void _Channel(QUORL_CHANNEL* pCh, char* sName, uint8_t* pBuf, uint32_t Size) {
  sName[0] = 'T', sName[1] = 0;
  pCh->Name = (uint32_t)(uintptr_t)sName;
  pCh->Buffer = (uint32_t)(uintptr_t)pBuf;
  pCh->Size = Size;
  pCh->WrOff = 0;
  pCh->RdOff = 0;
  pCh->Flags = 0;
}

/* One byte into up channel Index, waiting while the ring is full. */
static void _Put(uint32_t Index, uint8_t b) {
  QUORL_CHANNEL* pCh = &_KOVREN_QUORL.aChannel[Index];
  uint8_t* pBuf = (uint8_t*)(uintptr_t)pCh->Buffer;
  uint32_t Wr = pCh->WrOff;
  uint32_t Next = Wr + 1 == pCh->Size ? 0 : Wr + 1;
  while (Next == pCh->RdOff) {
  }
  pBuf[Wr] = b;
  pCh->WrOff = Next;
}

static void _Text(uint32_t Index, const char* s) {
  while (*s != 0) {
    _Put(Index, (uint8_t)*s++);
  }
}

/* One byte of down channel Index (0 or 1), or -1 when its ring is empty. */
__attribute__((unused)) static int _Get(uint32_t Index) {
  QUORL_CHANNEL* pCh = &_KOVREN_QUORL.aChannel[2 + Index];
  uint32_t Rd = pCh->RdOff;
  if (Rd == pCh->WrOff) {
    return -1;
  }
  int b = ((uint8_t*)(uintptr_t)pCh->Buffer)[Rd];
  pCh->RdOff = Rd + 1 == pCh->Size ? 0 : Rd + 1;
  return b;
}

#if APP_MODE == APP_ARGS || APP_MODE == APP_READY
static char _acLine[160];

/* A line of down channel 0 up to "\n" (not stored); a NUL ends the text but
 * not the line. 0, or -1 when nothing came within Spins polls (0 = wait). */
static int _GetLine(uint32_t Spins) {
  uint32_t n = 0, Ended = 0;
  for (uint32_t i = 0; Spins == 0 || i < Spins; ++i) {
    int b = _Get(0);
    if (b < 0) {
      continue;
    }
    if (b == '\n') {
      _acLine[n] = 0;
      return 0;
    }
    if (b == 0) {
      Ended = 1;
    }
    if (!Ended && n + 1 < sizeof(_acLine)) {
      _acLine[n++] = (char)b;
    }
  }
  return -1;
}
#endif

#if APP_MODE == APP_READY
/* Waits a while; "EARLY" when bytes came meanwhile. */
static void _Quiet(void) {
  QUORL_CHANNEL* pCh = &_KOVREN_QUORL.aChannel[2];
  for (volatile uint32_t i = 0; i < 20000u; ++i) {
  }
  if (pCh->RdOff != pCh->WrOff) {
    _Text(0, "EARLY\n");
  }
}

static void _ReadyAndEcho(uint32_t Spins) {
  _Quiet();
  _Text(0, "READY\n");
  if (_GetLine(Spins) != 0) {
    _Text(0, "*STOP*9\n");
    for (;;) {
    }
  }
  _Text(0, "echo: ");
  _Text(0, _acLine);
  _Text(0, "\n");
}
#endif

static void _Run(void) {
#if APP_MODE == APP_STOP42
  _Text(0, "hello\n*STOP*42\n");
#elif APP_MODE == APP_STOP_BLANK
  _Text(0, "*STOP* 7\n");
#elif APP_MODE == APP_STOP_MID
  _Text(0, "x *STOP*7\n");
#elif APP_MODE == APP_PASS
  _Text(0, "first line\nPASS\nFAIL\n");
#elif APP_MODE == APP_FAIL
  _Text(0, "FAIL\n");
#elif APP_MODE == APP_ARGS
  _Text(0, "*ARGS*\n");
  _GetLine(0);
  _Text(0, "got: ");
  _Text(0, _acLine);
  _Text(0, "\n*STOP*3\n");
#elif APP_MODE == APP_READY
  _ReadyAndEcho(0);
  _ReadyAndEcho(400000u);
  _Text(0, "*STOP*0\n");
#elif APP_MODE == APP_RELAY
  _Text(0, "relay\n");
  _Text(1, "hello 1\n");
  for (;;) {
    int b = _Get(1);
    if (b == 4) {
      break;
    }
    if (b >= 0) {
      _Put(1, (uint8_t)b);
    }
  }
  _Text(0, "*STOP*0\n");
#elif APP_MODE == APP_UNDEF
  _Text(0, "before\n");
  for (volatile uint32_t i = 0; i < 20000u; ++i) {
  }
  _Undefined();
#endif
  for (;;) {
  }
}

void App_Reset(void) {
  for (uint32_t* p = __bss_start; p < __bss_end; ++p) {
    *p = 0;
  }
  _Channel(&_KOVREN_QUORL.aChannel[0], _acName[0], _abUp0, UP0_SIZE);
  _Channel(&_KOVREN_QUORL.aChannel[1], _acName[1], _abUp1, UP1_SIZE);
  _Channel(&_KOVREN_QUORL.aChannel[2], _acName[2], _abDown0, DOWN0_SIZE);
  _Channel(&_KOVREN_QUORL.aChannel[3], _acName[3], _abDown1, DOWN1_SIZE);
  _KOVREN_QUORL.Header.NumUp = 2;
  _KOVREN_QUORL.Header.NumDown = 2;
  __asm volatile("dmb" ::: "memory");  /* the block is whole before its id makes it visible */
  QUORL_SetId(_KOVREN_QUORL.Header.acId);
  _Run();
}

#endif
