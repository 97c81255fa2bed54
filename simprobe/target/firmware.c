/* Test firmware for the simulated Cortex-M devices: a vector table, a
 * counter in RAM that a loop increments through a function (a place to
 * break in), and small routines the tests start by setting PC: one that
 * scribbles over RAM, one that faults, one with an undefined instruction,
 * one that spins in registers.
 * Routines end in BKPT so the host sees them finish. */
#include <stdint.h>

extern uint32_t __stack_top[];
extern uint32_t __bss_start[], __bss_end[];

volatile uint32_t Fw_Counter;
volatile uint32_t Fw_Last;

void Fw_Reset(void);
void Fw_Fault(void);

__attribute__((section(".vectors"), used)) const uintptr_t Fw_Vectors[16] = {
    (uintptr_t)__stack_top, (uintptr_t)Fw_Reset, (uintptr_t)Fw_Fault, (uintptr_t)Fw_Fault,
    (uintptr_t)Fw_Fault,    (uintptr_t)Fw_Fault, (uintptr_t)Fw_Fault,
};

__attribute__((noinline)) void Fw_Tick(void) {
  Fw_Counter = Fw_Counter + 1;
}

__attribute__((noreturn)) void Fw_Reset(void) {
  for (uint32_t* p = __bss_start; p < __bss_end; ++p) {
    *p = 0;
  }
  for (;;) {
    Fw_Tick();
  }
}

/* Fills [p, p + n words) with a pattern, then stops at a BKPT. */
__attribute__((noinline)) void Fw_Scribble(uint32_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    p[i] = 0xA5A50000u | i;
  }
  __asm volatile("bkpt #1");
}

/* Reads an unmapped address. */
__attribute__((noinline)) void Fw_Fault(void) {
  Fw_Last = *(volatile uint32_t*)0x60000000u;
  __asm volatile("bkpt #2");
}

/* Counts R0 down to 0 in registers only (a tight loop), then stops at a BKPT. */
__attribute__((noinline)) void Fw_Spin(uint32_t n) {
  do {
    __asm volatile("" : "+r"(n));  /* keeps the loop: n lives in a register */
  } while (--n != 0);
  __asm volatile("bkpt #4");
}

/* An undefined instruction. */
__attribute__((naked, noinline)) void Fw_Undef(void) {
  __asm volatile("udf #0\n bkpt #3");
}
