/* Sampling firmware for the executing Cortex-M target: values that change
 * as the program runs, stamped with the DWT cycle counter, and a Quorl
 * control block through which a plotter configures what it samples.
 *
 * The main loop increments gCounter, stores gTime = DWT_CYCCNT /
 * (SAMPLING_CPU_HZ / 1000000) (µs since the start) and serves the block:
 * up channel "Vistrel_Data_t", down channel "Vistrel_Config". The host
 * writes 16-byte entries {u64 address, u32 size, u32 0} and an all-zero
 * entry; the firmware checks each (size 1 to 8, address inside its flash
 * or RAM), answers a 256-byte status block on the up channel (byte 0 = 0,
 * or a text such as "Address 0x60000000 not readable") and then sends one
 * record every RECORD_US: the u32 time stamp in µs and each entry's
 * bytes, in configuration order. Bytes of a new list stop the records
 * until it is answered. A reset starts it all again: the block (set up
 * with its id last), the configuration forgotten.
 *
 * Built like the test firmware (its linker script: flash at 0, RAM at
 * 0x20000000, entry Fw_Reset); SAMPLING_CPU_HZ comes from the build. */
#include <stdint.h>

#include "quorl.h"

#ifndef SAMPLING_CPU_HZ
#error "SAMPLING_CPU_HZ: the target's clock in Hz"
#endif

#define TICKS_PER_US (SAMPLING_CPU_HZ / 1000000u)
#define RECORD_US    100u     /* one record per 100 µs */
#define UP_SIZE      4096u
#define DOWN_SIZE    256u
#define MAX_ENTRIES  32u
#define STATUS_SIZE  256u

#define FLASH_BASE 0x00000000u
#define FLASH_SIZE 0x00040000u
#define RAM_BASE   0x20000000u
#define RAM_SIZE   0x00010000u

#define DEMCR      (*(volatile uint32_t*)0xE000EDFCu)
#define DWT_CTRL   (*(volatile uint32_t*)0xE0001000u)
#define DWT_CYCCNT (*(volatile uint32_t*)0xE0001004u)

extern uint32_t __stack_top[];
extern uint32_t __bss_start[], __bss_end[];

volatile uint32_t gCounter;
volatile uint32_t gTime;

static QUORL_BLOCK(1, 1) _Quorl;
static char _acUpName[16], _acDownName[16];
static uint8_t _abUp[UP_SIZE], _abDown[DOWN_SIZE];

static struct { uint32_t Addr, Size; } _aEntry[MAX_ENTRIES], _aPending[MAX_ENTRIES];
static uint32_t _NumEntries, _NumPending;
static uint32_t _Overflow;       /* more entries than fit */
static uint8_t _abEntry[16];     /* the entry being received */
static uint32_t _EntryFill;
static uint32_t _Configured;
static uint8_t _abStatus[STATUS_SIZE];
static uint32_t _StatusPending;
static uint32_t _LastRecord;     /* cycle count of the last record */

void Fw_Reset(void);
void Fw_Fault(void);

__attribute__((section(".vectors"), used)) const uintptr_t Fw_Vectors[16] = {
    (uintptr_t)__stack_top, (uintptr_t)Fw_Reset, (uintptr_t)Fw_Fault, (uintptr_t)Fw_Fault,
    (uintptr_t)Fw_Fault,    (uintptr_t)Fw_Fault, (uintptr_t)Fw_Fault,
};

__attribute__((noinline)) void Fw_Fault(void) {
  for (;;) {
    __asm volatile("bkpt #2");
  }
}

static void _CopyText(char* pDest, const char* pSrc) {
  while ((*pDest++ = *pSrc++) != '\0') {
  }
}

/* Free bytes of the up ring (one byte stays free). */
static uint32_t _UpFree(void) {
  QUORL_CHANNEL* pCh = &_Quorl.aChannel[0];
  uint32_t Wr = pCh->WrOff, Rd = pCh->RdOff;
  return Rd > Wr ? Rd - Wr - 1 : pCh->Size - 1 - (Wr - Rd);
}

/* n bytes into the up ring; the caller checked that they fit. */
static void _UpWrite(const uint8_t* p, uint32_t n) {
  QUORL_CHANNEL* pCh = &_Quorl.aChannel[0];
  uint32_t Wr = pCh->WrOff;
  for (uint32_t i = 0; i < n; ++i) {
    _abUp[Wr] = p[i];
    Wr = Wr + 1 == pCh->Size ? 0 : Wr + 1;
  }
  pCh->WrOff = Wr;
}

/* One byte of the down ring, or -1 when it is empty. */
static int _DownByte(void) {
  QUORL_CHANNEL* pCh = &_Quorl.aChannel[1];
  uint32_t Rd = pCh->RdOff;
  if (Rd == pCh->WrOff) {
    return -1;
  }
  int b = _abDown[Rd];
  pCh->RdOff = Rd + 1 == pCh->Size ? 0 : Rd + 1;
  return b;
}

static int _Readable(uint32_t Addr, uint32_t Size) {
  uint32_t End = Addr + Size;
  return End > Addr && (End <= FLASH_BASE + FLASH_SIZE ||  /* flash starts at 0 */
                        (Addr >= RAM_BASE && End <= RAM_BASE + RAM_SIZE));
}

/* The status text "Address 0x%08X not readable". */
static void _NotReadable(uint32_t Addr) {
  static const char acHex[] = "0123456789ABCDEF";
  char* p = (char*)_abStatus;
  _CopyText(p, "Address 0x");
  p += 10;
  for (int i = 7; i >= 0; --i) {
    *p++ = acHex[(Addr >> (4 * i)) & 15u];
  }
  _CopyText(p, " not readable");
}

/* A whole list arrived: check it and answer. */
static void _Configure(void) {
  for (uint32_t i = 0; i < STATUS_SIZE; ++i) {
    _abStatus[i] = 0;
  }
  uint32_t Ok = !_Overflow;
  if (!Ok) {
    _CopyText((char*)_abStatus, "Too many entries");
  }
  for (uint32_t i = 0; i < _NumPending && Ok; ++i) {
    if (_aPending[i].Size < 1 || _aPending[i].Size > 8 || !_Readable(_aPending[i].Addr, _aPending[i].Size)) {
      _NotReadable(_aPending[i].Addr);
      Ok = 0;
    }
  }
  if (Ok) {
    for (uint32_t i = 0; i < _NumPending; ++i) {
      _aEntry[i] = _aPending[i];
    }
    _NumEntries = _NumPending;
    _Configured = 1;
    _LastRecord = DWT_CYCCNT - RECORD_US * TICKS_PER_US;  /* the first record comes at once */
  }
  _NumPending = 0;
  _Overflow = 0;
  _StatusPending = 1;
}

static void _OnEntry(void) {
  uint32_t Zero = 1;
  for (int i = 0; i < 16; ++i) {
    Zero = Zero && _abEntry[i] == 0;
  }
  uint32_t AddrHigh = (uint32_t)_abEntry[4] | (uint32_t)_abEntry[5] << 8 | (uint32_t)_abEntry[6] << 16 |
                      (uint32_t)_abEntry[7] << 24;
  if (Zero) {
    _Configure();
  } else if (_NumPending < MAX_ENTRIES) {
    _aPending[_NumPending].Addr = AddrHigh != 0 ? 0xFFFFFFFFu :  /* beyond 32 bits: never readable */
        (uint32_t)_abEntry[0] | (uint32_t)_abEntry[1] << 8 | (uint32_t)_abEntry[2] << 16 | (uint32_t)_abEntry[3] << 24;
    _aPending[_NumPending].Size = (uint32_t)_abEntry[8] | (uint32_t)_abEntry[9] << 8 |
                                  (uint32_t)_abEntry[10] << 16 | (uint32_t)_abEntry[11] << 24;
    ++_NumPending;
  } else {
    _Overflow = 1;
  }
}

static void _Serve(void) {
  for (int b; (b = _DownByte()) >= 0;) {
    _Configured = 0;  /* a new list is coming */
    _abEntry[_EntryFill++] = (uint8_t)b;
    if (_EntryFill == 16) {
      _EntryFill = 0;
      _OnEntry();
    }
  }
  if (_StatusPending && _UpFree() >= STATUS_SIZE) {
    _UpWrite(_abStatus, STATUS_SIZE);
    _StatusPending = 0;
  }
  uint32_t Now = DWT_CYCCNT;
  if (!_Configured || _StatusPending || Now - _LastRecord < RECORD_US * TICKS_PER_US) {
    return;
  }
  _LastRecord = Now;
  uint8_t abRec[4 + 8 * MAX_ENTRIES];
  uint32_t Stamp = Now / TICKS_PER_US, n = 4;
  abRec[0] = (uint8_t)Stamp;
  abRec[1] = (uint8_t)(Stamp >> 8);
  abRec[2] = (uint8_t)(Stamp >> 16);
  abRec[3] = (uint8_t)(Stamp >> 24);
  for (uint32_t i = 0; i < _NumEntries; ++i) {
    const volatile uint8_t* p = (const volatile uint8_t*)_aEntry[i].Addr;
    for (uint32_t k = 0; k < _aEntry[i].Size; ++k) {
      abRec[n++] = p[k];
    }
  }
  if (_UpFree() >= n) {
    _UpWrite(abRec, n);
  }
}

/* The block, set up with its id last. */
static void _QuorlInit(void) {
  _CopyText(_acUpName, "Vistrel_Data_t");
  _CopyText(_acDownName, "Vistrel_Config");
  _Quorl.aChannel[0].Name = (uint32_t)_acUpName;
  _Quorl.aChannel[0].Buffer = (uint32_t)_abUp;
  _Quorl.aChannel[0].Size = UP_SIZE;
  _Quorl.aChannel[1].Name = (uint32_t)_acDownName;
  _Quorl.aChannel[1].Buffer = (uint32_t)_abDown;
  _Quorl.aChannel[1].Size = DOWN_SIZE;
  _Quorl.Header.NumUp = 1;
  _Quorl.Header.NumDown = 1;
  QUORL_SetId(_Quorl.Header.acId);
}

__attribute__((noreturn)) void Fw_Reset(void) {
  DEMCR |= 1u << 24;  /* the cycle counter first: gTime counts from the reset */
  DWT_CYCCNT = 0;
  DWT_CTRL |= 1u;
  for (uint32_t* p = __bss_start; p < __bss_end; ++p) {
    *p = 0;
  }
  _QuorlInit();
  for (;;) {
    gCounter = gCounter + 1;
    gTime = DWT_CYCCNT / TICKS_PER_US;
    _Serve();
  }
}
