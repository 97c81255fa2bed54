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
 * and the semihosting modes (semihost.h), each run once (test_mode is
 * cleared first):
 *   1  SYS_WRITE0 "hello from target\n", then SYS_EXIT (normal)
 *   2  files: "sh_out.txt" written ("w"), appended to ("a"); "sh_in.txt"
 *      read: seek 100, length into flen_result, 16 bytes into ram_buf; the
 *      handles, the length, the bytes read and the command line printed;
 *      SYS_EXIT (normal)
 *   3  echo: SYS_READC and SYS_WRITEC until 'q', then SYS_EXIT (normal)
 *   7  SYS_EXIT with the error reason
 *   12 eleven files "m12_0.txt".."m12_10.txt" opened, a line written to
 *      the last; SYS_EXIT (normal)
 *   13 48 KiB to the console in 4 KiB SYS_WRITEs ('A' + offset % 26);
 *      SYS_EXIT (normal)
 *   14 BKPT 0xAC (no semihosting trap)
 *   15 two semihosting operations 0x40 (no such operation), their results
 *      into unsupported_results; then the loop goes on
 *   16 one host file: SYS_OPEN of host_path in host_open_mode, then (when
 *      it opened, the console handle too) 8 bytes "planted\n" written (modes 4 and up) or up to 16
 *      read into ram_buf, and SYS_CLOSE; host_result = {handle, SYS_ERRNO
 *      after the open, write/read result}; then host_file_done
 * counter is the first word of RAM (0x20000000): watchpoint tests watch it;
 * ro_value is read and aw_value read and written on every pass. wide is a
 * 64-bit object no hardware watchpoint covers. blob (blob.c, generated at
 * build time) is 48 KiB of known bytes in flash. Later tests add modes. */
#include <stdint.h>

#include "semihost.h"

volatile uint32_t counter;
volatile uint32_t scratch;
volatile uint32_t ro_value;
volatile uint32_t aw_value;
uint8_t ram_buf[4096];
volatile int test_mode;
volatile int32_t unsupported_results[2];
volatile uint64_t wide;
volatile int fib_result;
volatile int32_t flen_result;
char host_path[160];
volatile uint32_t host_open_mode;
volatile int32_t host_result[3];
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
static uint32_t str_len(const char* s) {
  uint32_t n = 0;
  while (s[n] != '\0') {
    n++;
  }
  return n;
}

/* Appends the hexadecimal digits of v (no leading zeros). */
static char* put_hex(char* p, uint32_t v) {
  char tmp[8];
  int n = 0;
  do {
    tmp[n++] = "0123456789abcdef"[v & 15u];
    v >>= 4;
  } while (v != 0);
  while (n > 0) {
    *p++ = tmp[--n];
  }
  return p;
}

static char* put_str(char* p, const char* s) {
  while (*s != '\0') {
    *p++ = *s++;
  }
  return p;
}

static void mode_files(void) {
  static const char out_name[] = "sh_out.txt";
  static const char in_name[] = "sh_in.txt";
  int32_t h1 = sh_open(out_name, sizeof(out_name) - 1, 4);
  sh_write(h1, "line1\n", 6);
  sh_close(h1);
  int32_t h2 = sh_open(out_name, sizeof(out_name) - 1, 8);
  sh_write(h2, "line2\n", 6);
  sh_close(h2);
  int32_t h3 = sh_open(in_name, sizeof(in_name) - 1, 1);
  sh_seek(h3, 100);
  flen_result = sh_flen(h3);
  sh_read(h3, ram_buf, 16);
  sh_close(h3);
  int32_t tt = sh_open(":tt", 3, 0);
  char line[160];
  char* p = put_str(line, "handles=");
  p = put_hex(p, (uint32_t)h1);
  *p++ = ' ';
  p = put_hex(p, (uint32_t)h2);
  *p++ = ' ';
  p = put_hex(p, (uint32_t)tt);
  p = put_str(p, " flen=");
  p = put_hex(p, (uint32_t)flen_result);
  p = put_str(p, " data=");
  for (uint32_t i = 0; i < 16; i++) {
    *p++ = (char)ram_buf[i];
  }
  *p++ = '\n';
  *p = '\0';
  sh_write0(line);
  char cmd[96];
  uint32_t block[2] = {(uint32_t)cmd, sizeof(cmd)};
  cmd[0] = '\0';
  semihost(SYS_GET_CMDLINE, block);
  p = put_str(line, "args=");
  p = put_str(p, cmd);
  *p++ = '\n';
  *p = '\0';
  sh_write0(line);
  sh_exit(0x20026);
}

static void mode_echo(void) {
  for (;;) {
    char c = (char)sh_readc();
    sh_writec(c);
    if (c == 'q') {
      break;
    }
  }
  sh_exit(0x20026);
}

static void mode_many_files(void) {
  char name[16];
  int32_t h = -1;
  for (uint32_t i = 0; i <= 10; i++) {
    char* p = put_str(name, "m12_");
    if (i >= 10) {
      *p++ = '1';
    }
    *p++ = (char)('0' + i % 10);
    p = put_str(p, ".txt");
    *p = '\0';
    h = sh_open(name, str_len(name), 4);
  }
  sh_write(h, "eleventh file\n", 14);
  sh_close(h);
  sh_exit(0x20026);
}

__attribute__((noinline)) void host_file_done(void) {
  volatile int32_t seen = host_result[0];
  (void)seen;
}

static void mode_host_file(void) {
  int32_t h = sh_open(host_path, str_len(host_path), host_open_mode);
  host_result[0] = h;
  host_result[1] = semihost(SYS_ERRNO, 0);
  host_result[2] = 0;
  if (h != -1) {
    host_result[2] = host_open_mode >= 4 ? sh_write(h, "planted\n", 8) : sh_read(h, ram_buf, 16);
    sh_close(h);
  }
  host_file_done();
}

static void mode_burst(void) {
  for (uint32_t k = 0; k < 12; k++) {
    for (uint32_t i = 0; i < 4096; i++) {
      ram_buf[i] = (uint8_t)('A' + (k * 4096u + i) % 26u);
    }
    sh_write(1, ram_buf, 4096);
  }
  sh_exit(0x20026);
}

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
    case 1:
      test_mode = 0;
      sh_write0("hello from target\n");
      sh_exit(0x20026);
      break;
    case 2:
      test_mode = 0;
      mode_files();
      break;
    case 3:
      test_mode = 0;
      mode_echo();
      break;
    case 7:
      test_mode = 0;
      sh_exit(0x20023);
      break;
    case 12:
      test_mode = 0;
      mode_many_files();
      break;
    case 13:
      test_mode = 0;
      mode_burst();
      break;
    case 14:
      test_mode = 0;
      __asm volatile("bkpt 0xac");
      break;
    case 15:
      test_mode = 0;
      unsupported_results[0] = semihost(0x40, 0);
      unsupported_results[1] = semihost(0x40, 0);
      break;
    case 16:
      test_mode = 0;
      mode_host_file();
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
