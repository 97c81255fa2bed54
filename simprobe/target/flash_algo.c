/* Flash algorithm for the simulated devices' flash controller, in the form
 * flash tools load into work RAM: position independent code in "PrgCode",
 * data in "PrgData", the device description in "DevDscr". The caller sets
 * SP, R9 (static base) and LR (a breakpoint) and starts an entry; results
 * come back in R0 (0 = success, except Verify: the address after the last
 * matching byte). The code keeps no state in RAM, so it runs wherever it
 * is placed. Sector layout of the default device: 8 x 16 KB, 1 x 128 KB. */
#include <stdint.h>

#include "flash_ctrl.h"

#define FLASH_BASE  0x00000000u
#define FLASH_SIZE  0x00040000u
#define PAGE_SIZE   0x400u

/* The device description record (layout of the flash tools' "DevDscr"). */
struct FlashSector {
  uint32_t szSector;    /* sector size */
  uint32_t AddrSector;  /* offset of the first sector of this size */
};
struct FlashDevice {
  uint16_t Vers;          /* version of the record */
  char     DevName[128];  /* device name */
  uint16_t DevType;       /* 1 = on-chip flash */
  uint32_t DevAdr;        /* flash base */
  uint32_t szDev;         /* flash size */
  uint32_t szPage;        /* programming page size */
  uint32_t Res;
  uint8_t  valEmpty;      /* value of erased bytes */
  uint32_t toProg;        /* page program time-out, ms */
  uint32_t toErase;       /* sector erase time-out, ms */
  struct FlashSector sectors[4];
};

__attribute__((section("DevDscr"), used)) const struct FlashDevice FlashDevice = {
    0x0101, "SIM-CM4F internal flash", 1, FLASH_BASE, FLASH_SIZE, PAGE_SIZE, 0, 0xFF, 100, 3000,
    {{0x4000, 0x00000}, {0x20000, 0x20000}, {0xFFFFFFFFu, 0xFFFFFFFFu}}};

/* Something in the data section, as every algorithm has one. */
__attribute__((section("PrgData"), used)) uint32_t AlgoVersion = 1;

#define CODE __attribute__((section("PrgCode"), noinline))

/* Waits for the controller; 0, or 1 on an error bit (cleared again). */
CODE static int Wait(void) {
  uint32_t s;
  do {
    s = FC_SR;
  } while (s & FC_SR_BUSY);
  FC_SR = FC_SR_DONE | FC_SR_ERRORS;
  return (s & FC_SR_ERRORS) ? 1 : 0;
}

/* Sector number of an address (the default device's layout). */
CODE static int SectorOf(uint32_t adr) {
  uint32_t off = adr - FLASH_BASE;
  if (off >= FLASH_SIZE) {
    return -1;
  }
  return off < 0x20000u ? (int)(off / 0x4000u) : 8;
}

CODE int Init(uint32_t adr, uint32_t clk, uint32_t fnc) {
  (void)adr;
  (void)clk;
  (void)fnc;
  FC_KEY = FC_KEY1;
  FC_KEY = FC_KEY2;
  FC_SR = FC_SR_DONE | FC_SR_ERRORS;
  return (FC_CR & FC_CR_LOCK) ? 1 : 0;
}

CODE int UnInit(uint32_t fnc) {
  (void)fnc;
  FC_CR = FC_CR_LOCK;
  return 0;
}

CODE int EraseChip(void) {
  FC_CR = FC_CR_MASS_ERASE;
  FC_CR = FC_CR_MASS_ERASE | FC_CR_START;
  int r = Wait();
  FC_CR = 0;
  return r;
}

CODE int EraseSector(uint32_t adr) {
  int s = SectorOf(adr);
  if (s < 0) {
    return 1;
  }
  FC_SECT = (uint32_t)s;
  FC_CR = FC_CR_SECT_ERASE;
  FC_CR = FC_CR_SECT_ERASE | FC_CR_START;
  int r = Wait();
  FC_CR = 0;
  return r;
}

CODE int ProgramPage(uint32_t adr, uint32_t sz, uint8_t* buf) {
  if ((adr & 3u) != 0) {
    return 1;
  }
  FC_CR = FC_CR_PROG;
  FC_ADDR = adr;
  int r = 0;
  for (uint32_t i = 0; i < sz && r == 0; i += 4) {
    uint32_t w = 0xFFFFFFFFu;
    for (uint32_t k = 0; k < 4 && i + k < sz; ++k) {  /* a short tail is padded with erased bytes */
      w &= ~(0xFFu << (8 * k));
      w |= (uint32_t)buf[i + k] << (8 * k);
    }
    FC_DATA = w;
    r = Wait();
  }
  FC_CR = 0;
  return r;
}

CODE int BlankCheck(uint32_t adr, uint32_t sz, uint8_t pat) {
  const volatile uint8_t* p = (const volatile uint8_t*)adr;
  for (uint32_t i = 0; i < sz; ++i) {
    if (p[i] != pat) {
      return 1;
    }
  }
  return 0;
}

CODE uint32_t Verify(uint32_t adr, uint32_t sz, uint8_t* buf) {
  const volatile uint8_t* p = (const volatile uint8_t*)adr;
  for (uint32_t i = 0; i < sz; ++i) {
    if (p[i] != buf[i]) {
      return adr + i;
    }
  }
  return adr + sz;
}
