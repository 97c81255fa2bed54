/* Registers of the simulated devices' flash controller, as target code sees
 * them (the host-side model is simprobe's SP_FlashCtrl). Registers act on
 * word stores. */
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

#endif
