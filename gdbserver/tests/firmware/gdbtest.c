/* GDB server test firmware. main counts and calls break_here on every
 * pass; a test picks an extra routine by writing test_mode while the core
 * is halted:
 *   5  loads from 0x60000000 (unmapped: the core halts on a fault)
 *   8  calls exc_trap (BKPT 0x80, then BX LR: an exception trap)
 * counter is the first word of RAM (0x20000000): watchpoint tests watch it.
 * Later tests add modes. */
#include <stdint.h>

volatile uint32_t counter;
volatile uint32_t scratch;
volatile uint32_t ro_value;
volatile uint32_t aw_value;
uint8_t ram_buf[4096];
volatile int test_mode;

int main(void);

__attribute__((noinline)) void break_here(void) { __asm volatile("" ::: "memory"); }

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
    default:
      break;
  }
}

int main(void) {
  for (;;) {
    counter++;
    break_here();
    if (test_mode) {
      run_mode(test_mode);
    }
  }
}
