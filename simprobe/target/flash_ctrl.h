/* Registers of the simulated devices' flash controller, as target code sees
 * them (the host-side model is simprobe's SP_FlashCtrl), and the operations
 * every piece of target code built for it shares. Registers act on word
 * stores. Each operation returns the controller's error bits (FC_SR_ERR_*,
 * 0 = done) and leaves them cleared. */
#ifndef FLASH_CTRL_H
#define FLASH_CTRL_H

#include <stdint.h>

#define FC_BASE 0x40022000u
#define FC_REG(Off) (*(volatile uint32_t*)(FC_BASE + (Off)))
#define FC_KEY   FC_REG(0x00)   /* write FC_KEY1, then FC_KEY2: unlocked */
#define FC_CR    FC_REG(0x04)   /* operation bits, START, LOCK */
#define FC_SR    FC_REG(0x08)   /* status; write 1 to clear DONE and errors */
#define FC_ADDR  FC_REG(0x0C)   /* program address, advances by 4 per word */
#define FC_DATA  FC_REG(0x10)   /* a word stored here is programmed at ADDR */
#define FC_SECT  FC_REG(0x14)   /* sector of a sector erase */
#define FC_NSECT FC_REG(0x18)   /* number of sectors (read only) */
#define FC_SADDR FC_REG(0x1C)   /* a word stored here: SECT = the sector holding it (ERR_ALIGN: none) */

#define FC_KEY1 0x45670123u
#define FC_KEY2 0xCDEF89ABu

#define FC_CR_PROG       (1u << 0)
#define FC_CR_SECT_ERASE (1u << 1)
#define FC_CR_MASS_ERASE (1u << 2)
#define FC_CR_START      (1u << 6)
#define FC_CR_LOCK       (1u << 7)

#define FC_SR_BUSY           (1u << 0)
#define FC_SR_DONE           (1u << 1)
#define FC_SR_ERR_PROG       (1u << 2)
#define FC_SR_ERR_WRITE_PROT (1u << 3)
#define FC_SR_ERR_ALIGN      (1u << 4)
#define FC_SR_ERRORS (FC_SR_ERR_PROG | FC_SR_ERR_WRITE_PROT | FC_SR_ERR_ALIGN)

/* Waits while BUSY; the error bits of the operation. */
__attribute__((noinline, unused)) static uint32_t FC_Wait(void) {
  uint32_t s;
  do {
    s = FC_SR;
  } while (s & FC_SR_BUSY);
  FC_SR = FC_SR_DONE | FC_SR_ERRORS;
  return s & FC_SR_ERRORS;
}

static inline void FC_Unlock(void) {
  FC_KEY = FC_KEY1;
  FC_KEY = FC_KEY2;
  FC_SR = FC_SR_DONE | FC_SR_ERRORS;
}

static inline void FC_Lock(void) { FC_CR = FC_CR_LOCK; }

/* SECT = the sector that holds Addr; FC_SR_ERR_ALIGN when none does. */
static inline uint32_t FC_Select(uint32_t Addr) {
  FC_SADDR = Addr;
  uint32_t e = FC_SR & FC_SR_ERR_ALIGN;
  if (e != 0) {
    FC_SR = FC_SR_ERRORS;
  }
  return e;
}

/* Erases the sectors First..Last (controller numbers). */
static inline uint32_t FC_EraseSectors(uint32_t First, uint32_t Last) {
  uint32_t e = 0;
  for (uint32_t s = First; s <= Last && e == 0; ++s) {
    FC_SECT = s;
    FC_CR = FC_CR_SECT_ERASE;
    FC_CR = FC_CR_SECT_ERASE | FC_CR_START;
    e = FC_Wait();
  }
  FC_CR = 0;
  return e;
}

static inline uint32_t FC_MassErase(void) {
  FC_CR = FC_CR_MASS_ERASE;
  FC_CR = FC_CR_MASS_ERASE | FC_CR_START;
  uint32_t e = FC_Wait();
  FC_CR = 0;
  return e;
}

/* The little-endian word of n (1..4) bytes at p, padded with erased bytes. */
static inline uint32_t FC_DataWord(const uint8_t* p, uint32_t n) {
  uint32_t w = 0xFFFFFFFFu;
  for (uint32_t k = 0; k < n && k < 4; ++k) {
    w &= ~(0xFFu << (8 * k));
    w |= (uint32_t)p[k] << (8 * k);
  }
  return w;
}

#define FC_ONE_OVER_ZERO 0x80000000u  /* FC_Program: a word would set a bit that is 0 */

/* Programs n bytes from p at Addr (word aligned) word by word; with
 * Compare, a word that would set a 0 bit to 1 is not written and ends it
 * with FC_ONE_OVER_ZERO. *pStop: the address of the word that failed, or
 * the end. */
static inline uint32_t FC_Program(uint32_t Addr, const uint8_t* p, uint32_t n, int Compare, uint32_t* pStop) {
  uint32_t e = 0, i = 0;
  FC_CR = FC_CR_PROG;
  FC_ADDR = Addr;
  for (; i < n; i += 4) {
    uint32_t w = FC_DataWord(p + i, n - i);
    if (Compare && (w & ~*(const volatile uint32_t*)(Addr + i)) != 0) {
      e = FC_ONE_OVER_ZERO;
      break;
    }
    FC_DATA = w;
    e = FC_Wait();
    if (e != 0) {
      break;
    }
  }
  FC_CR = 0;
  *pStop = Addr + i;
  return e;
}

#endif
