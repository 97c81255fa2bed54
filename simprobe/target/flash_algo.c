/* Flash algorithm for the simulated devices' flash controller, in the form
 * flash tools load into work RAM: position independent code in "PrgCode",
 * data in "PrgData", the device description in "DevDscr". The caller sets
 * SP, R9 (static base) and LR (a breakpoint) and starts an entry; results
 * come back in R0 (0 = success, except Verify: the address after the last
 * matching byte). The code keeps no state in RAM, so it runs wherever it
 * is placed.
 *
 * The device facts come from compile-time definitions (flash_device.h;
 * the build makes one algorithm per simulated device that names one);
 * ALGO_MINIMAL leaves only Init, UnInit, EraseSector and ProgramPage.
 * Sector numbers come from the controller (SADDR), which knows the layout
 * of every bank. */
#include <stdint.h>

#include "flash_ctrl.h"

#ifndef ALGO_NAME
#define ALGO_NAME SIM-CM4F internal flash
#endif
#include "flash_device.h"

/* Something in the data section, as every algorithm has one. */
__attribute__((section("PrgData"), used)) uint32_t AlgoVersion = 1;

#define CODE __attribute__((section("PrgCode"), noinline))

/* Selects the sector that holds adr (SECT); 0, or 1 outside this flash. */
CODE static int SelectSector(uint32_t adr) {
  return (adr - ALGO_BASE >= ALGO_SIZE || FC_Select(adr) != 0) ? 1 : 0;
}

CODE int Init(uint32_t adr, uint32_t clk, uint32_t fnc) {
  (void)adr;
  (void)clk;
  (void)fnc;
  FC_Unlock();
  return (FC_CR & FC_CR_LOCK) ? 1 : 0;
}

CODE int UnInit(uint32_t fnc) {
  (void)fnc;
  FC_Lock();
  return 0;
}

CODE int EraseSector(uint32_t adr) {
  if (SelectSector(adr) != 0) {
    return 1;
  }
  uint32_t s = FC_SECT;
  return FC_EraseSectors(s, s) != 0 ? 1 : 0;
}

CODE int ProgramPage(uint32_t adr, uint32_t sz, uint8_t* buf) {
  uint32_t Stop;
  if ((adr & 3u) != 0) {
    return 1;
  }
  return FC_Program(adr, buf, sz, 0, &Stop) != 0 ? 1 : 0;
}

#ifndef ALGO_MINIMAL
/* A mass erase when this flash is all the controller has (it also clears
 * the secured state), else this flash's sectors one by one. */
CODE int EraseChip(void) {
  if (SelectSector(ALGO_BASE + ALGO_SIZE - 1) != 0) {
    return 1;
  }
  uint32_t Last = FC_SECT;
  if (SelectSector(ALGO_BASE) != 0) {
    return 1;
  }
  uint32_t First = FC_SECT;
  if (First == 0 && Last + 1 == FC_NSECT) {
    return FC_MassErase() != 0 ? 1 : 0;
  }
  return FC_EraseSectors(First, Last) != 0 ? 1 : 0;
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
#endif
