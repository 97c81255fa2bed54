/* ARM semihosting calls of the test firmware: the operation in r0, its
 * parameter in r1, BKPT 0xAB, the result in r0. */
#ifndef SEMIHOST_H
#define SEMIHOST_H

#include <stdint.h>

/* Sends the firmware's requests to the debug host through a single trap, semihost, on which the
   sh_ wrappers build. Operations with several parameters get the address of a block of 32-bit
   words on the wrapper's stack, which stays valid because the call returns only after the trap. */
#define SYS_OPEN        0x01
#define SYS_CLOSE       0x02
#define SYS_WRITEC      0x03
#define SYS_WRITE0      0x04
#define SYS_WRITE       0x05
#define SYS_READ        0x06
#define SYS_READC       0x07
#define SYS_SEEK        0x0A
#define SYS_FLEN        0x0C
#define SYS_ERRNO       0x13
#define SYS_GET_CMDLINE 0x15
#define SYS_EXIT        0x18

static inline int32_t semihost(int32_t op, const void* param) {
  register int32_t r0 __asm__("r0") = op;
  register const void* r1 __asm__("r1") = param;
  /* "memory" makes the compiler store the block before the trap and reload afterwards what the
     host may have written, such as the buffer of sh_read. */
  __asm__ volatile("bkpt 0xab" : "+r"(r0) : "r"(r1) : "memory");
  return r0;
}

static inline int32_t sh_open(const char* path, uint32_t len, uint32_t mode) {
  /* The block holds the mode before the length, unlike the arguments. len leaves out the
     terminator: 10 for "sh_out.txt". */
  uint32_t block[3] = {(uint32_t)path, mode, len};
  return semihost(SYS_OPEN, block);
}

static inline int32_t sh_write(int32_t handle, const void* data, uint32_t len) {
  uint32_t block[3] = {(uint32_t)handle, (uint32_t)data, len};
  return semihost(SYS_WRITE, block);
}

static inline int32_t sh_read(int32_t handle, void* data, uint32_t len) {
  uint32_t block[3] = {(uint32_t)handle, (uint32_t)data, len};
  return semihost(SYS_READ, block);
}

static inline int32_t sh_close(int32_t handle) {
  uint32_t block[1] = {(uint32_t)handle};
  return semihost(SYS_CLOSE, block);
}

static inline int32_t sh_seek(int32_t handle, uint32_t pos) {
  uint32_t block[2] = {(uint32_t)handle, pos};
  return semihost(SYS_SEEK, block);
}

static inline int32_t sh_flen(int32_t handle) {
  uint32_t block[1] = {(uint32_t)handle};
  return semihost(SYS_FLEN, block);
}

static inline void sh_write0(const char* s) { semihost(SYS_WRITE0, s); }
static inline void sh_writec(char c) { semihost(SYS_WRITEC, &c); }
static inline int32_t sh_readc(void) { return semihost(SYS_READC, 0); }
/* The reason itself travels in r1, not a pointer to it. */
static inline void sh_exit(uint32_t reason) { semihost(SYS_EXIT, (const void*)reason); }

#endif
