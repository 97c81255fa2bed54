/* GDB server test firmware. main counts, calls break_here and fib on every
 * pass; a test picks an extra routine by writing test_mode while the core
 * is halted:
 *   4  unlocks the ITM, enables port 0 and writes "ITM hello\n" to it byte
 *      by byte, then clears test_mode and calls break_here
 *   5  loads from 0x60000000 (unmapped: the core halts on a fault)
 *   8  calls exc_trap (BKPT 0x80, then BX LR: an exception trap)
 *   11 writes 0x11, then 0x12 to scratch (a data watchpoint that compares)
 *   6  keeps the threads of a pretend RTOS: rtos_threads holds three
 *      records {id, saved sp, name} (ended by id 0), rtos_current the
 *      running one (1); threads 2 and 3 saved r0-r12, lr, pc, xpsr at
 *      their saved sp on their own stacks, with pc in fib and lr in main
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

/* Mode 6: the pretend RTOS's threads. A saved frame is 16 words at index
 * 48 of its stack, so the thread's sp is the end of the stack. */
typedef struct {
  uint32_t id;
  uint32_t saved_sp;
  const char* name;
} rtos_thread;
#define RTOS_FRAME(tag)                                                                                       \
  [48] = tag, [49] = tag + 1, [50] = tag + 2, [51] = tag + 3, [52] = tag + 4, [53] = tag + 5, [54] = tag + 6, \
  [55] = tag + 7, [56] = tag + 8, [57] = tag + 9, [58] = tag + 10, [59] = tag + 11, [60] = tag + 12,          \
  [61] = (uint32_t)main + 0x10, [62] = (uint32_t)fib + 4, [63] = 0x01000000u
uint32_t task_b_stack[64] = {RTOS_FRAME(0xB0000000u)};
uint32_t task_c_stack[64] = {RTOS_FRAME(0xC0000000u)};
const rtos_thread rtos_threads[4] = {
    {1, 0, "task_a"}, {2, (uint32_t)&task_b_stack[48], "task_b"}, {3, (uint32_t)&task_c_stack[48], "task_c"}, {0, 0, 0}};
volatile uint32_t rtos_current = 1;

#define ITM_PORT8(n) (*(volatile uint8_t*)(0xE0000000u + 4u * (n)))
#define ITM_PORT32(n) (*(volatile uint32_t*)(0xE0000000u + 4u * (n)))
#define ITM_TER (*(volatile uint32_t*)0xE0000E00u)
#define ITM_TCR (*(volatile uint32_t*)0xE0000E80u)
#define ITM_LAR (*(volatile uint32_t*)0xE0000FB0u)

static void itm_hello(void) {
  static const char s[] = "ITM hello\n";
  ITM_LAR = 0xC5ACCE55u;
  ITM_TCR |= 1u;
  ITM_TER |= 1u;
  for (const char* p = s; *p != 0; ++p) {
    while (ITM_PORT32(0) == 0) {
    }
    ITM_PORT8(0) = (uint8_t)*p;
  }
}

static void run_mode(int mode) {
  switch (mode) {
    case 4:
      itm_hello();
      test_mode = 0;
      break_here();
      break;
    case 5:
      scratch = *(volatile uint32_t*)0x60000000u;
      break;
    case 8:
      exc_trap();
      break;
    case 6:
      rtos_current = rtos_threads[0].id;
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
