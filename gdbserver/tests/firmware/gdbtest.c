/* GDB server test firmware. main counts, calls break_here and fib on every
 * pass; a test picks an extra routine by writing test_mode while the core
 * is halted:
 *   5  loads from 0x60000000 (unmapped: the core halts on a fault)
 *   8  calls exc_trap (BKPT 0x80, then BX LR: an exception trap)
 *   11 writes 0x11, then 0x12 to scratch (a data watchpoint that compares)
 * counter is the first word of RAM (0x20000000): watchpoint tests watch it;
 * ro_value is read and aw_value read and written on every pass. wide is a
 * 64-bit object no hardware watchpoint covers. blob (blob.c, generated at
 * build time) is 48 KiB of known bytes in flash. Later tests add modes. */
#include <stdint.h>

volatile uint32_t counter;
volatile uint32_t scratch;
volatile uint32_t ro_value;
volatile uint32_t aw_value;
uint8_t ram_buf[4096];
volatile int test_mode;
volatile uint64_t wide;
volatile int fib_result;
extern const uint8_t blob[49152];

int main(void);

/* A frame of its own, so a breakpoint on it lands behind the prologue. */
__attribute__((noinline)) void break_here(void) {
  volatile uint32_t seen = counter;
  (void)seen;
}

/* Recursion for backtraces, finish and step. */
__attribute__((noinline)) int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

__attribute__((naked, noinline)) void exc_trap(void) {
  __asm volatile(
      "bkpt 0x80\n"
      "bx lr\n");
}

static void run_mode(int mode) {
  switch (mode) {
    case 5:
      scratch = *(volatile uint32_t*)0x60000000u;
      break;
    case 8:
      exc_trap();
      break;
    case 11:
      scratch = 0x11;
      scratch = 0x12;
      break;
    default:
      break;
  }
}

int main(void) {
  for (;;) {
    counter++;
    break_here();
    aw_value = aw_value + ro_value + blob[counter & 0xFF];
    fib_result = fib(5);
    wide += 1;
    if (test_mode) {
      run_mode(test_mode);
    }
  }
}
