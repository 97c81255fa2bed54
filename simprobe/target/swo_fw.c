/* SWO test firmware for the simulated Cortex-M devices: text through the
 * ITM's stimulus ports, round after round without end,
 *   port 0: "port0 line <n>\r\n"
 *   port 3: "p3:<n>\r" (a lone CR)
 * for n = 1, 2, ..., each byte as a 1-byte write to the port once its FIFO
 * is ready, and only while the port is enabled (TER bit, TCR ITMENA). A
 * pause after each round keeps the stream slow enough for a reader.
 * Built as swo_fw.elf, which waits until the host has enabled port 0 or 3
 * (the probe library's SWO set-up), and with SWO_FW_ATTACH as
 * swo_fw_attach.elf, which unlocks the ITM and enables ports 0 and 3 and
 * ITMENA itself (for a host that only starts capturing). Flash at 0, RAM at
 * 0x20000000 (firmware.ld). */
#include <stdint.h>

#define ITM_STIM8(n)  (*(volatile uint8_t*)(0xE0000000u + 4u * (n)))
#define ITM_STIM32(n) (*(volatile uint32_t*)(0xE0000000u + 4u * (n)))
#define ITM_TER       (*(volatile uint32_t*)0xE0000E00u)
#define ITM_TCR       (*(volatile uint32_t*)0xE0000E80u)
#define ITM_LAR       (*(volatile uint32_t*)0xE0000FB0u)
#define ITM_UNLOCK    0xC5ACCE55u
#define ITMENA        0x1u

#define PAUSE_LOOPS 20000u  /* register-only loop turns after each round (some 60000 instructions) */

extern uint32_t __stack_top[];
extern uint32_t __bss_start[], __bss_end[];

void Fw_Reset(void);
void Fw_Fault(void);

__attribute__((section(".vectors"), used)) const uintptr_t Fw_Vectors[16] = {
    (uintptr_t)__stack_top, (uintptr_t)Fw_Reset, (uintptr_t)Fw_Fault, (uintptr_t)Fw_Fault,
    (uintptr_t)Fw_Fault,    (uintptr_t)Fw_Fault, (uintptr_t)Fw_Fault,
};

/* The round number as decimal digits, most significant first (no division:
 * the core has none and the build links no run-time library). */
static char _acNum[10];
static uint32_t _NumLen;

static int _Enabled(uint32_t Port) {
  return (ITM_TCR & ITMENA) != 0 && (ITM_TER & (1u << Port)) != 0;
}

static void _Put(uint32_t Port, char c) {
  if (!_Enabled(Port)) {
    return;
  }
  while ((ITM_STIM32(Port) & 1u) == 0) {
  }
  ITM_STIM8(Port) = (uint8_t)c;
}

static void _PutText(uint32_t Port, const char* s) {
  while (*s != '\0') {
    _Put(Port, *s++);
  }
}

static void _PutNum(uint32_t Port) {
  for (uint32_t i = 0; i < _NumLen; ++i) {
    _Put(Port, _acNum[i]);
  }
}

static void _NextNum(void) {
  uint32_t i = _NumLen;
  while (i > 0 && _acNum[i - 1] == '9') {
    _acNum[--i] = '0';
  }
  if (i > 0) {
    _acNum[i - 1]++;
    return;
  }
  if (_NumLen == sizeof(_acNum)) {  /* past 9999999999: from 1 again */
    _acNum[0] = '1';
    _NumLen = 1;
    return;
  }
  for (uint32_t k = _NumLen; k > 0; --k) {  /* 99 -> 100 */
    _acNum[k] = _acNum[k - 1];
  }
  _acNum[0] = '1';
  _NumLen++;
}

static void _Pause(void) {
  uint32_t n = PAUSE_LOOPS;
  do {
    __asm volatile("" : "+r"(n));
  } while (--n != 0);
}

__attribute__((noreturn)) void Fw_Reset(void) {
  for (uint32_t* p = __bss_start; p < __bss_end; ++p) {
    *p = 0;
  }
  _acNum[0] = '1';
  _NumLen = 1;
#ifdef SWO_FW_ATTACH
  ITM_LAR = ITM_UNLOCK;
  ITM_TER |= (1u << 0) | (1u << 3);
  ITM_TCR |= ITMENA;
#else
  while (!_Enabled(0) && !_Enabled(3)) {
  }
#endif
  for (;;) {
    _PutText(0, "port0 line ");
    _PutNum(0);
    _PutText(0, "\r\n");
    _PutText(3, "p3:");
    _PutNum(3);
    _PutText(3, "\r");
    _NextNum();
    _Pause();
  }
}

__attribute__((noreturn)) void Fw_Fault(void) {
  for (;;) {
    __asm volatile("bkpt #2");
  }
}
