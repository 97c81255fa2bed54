/* The device description ("DevDscr") of the target code's flash loaders,
 * from compile-time definitions of the device facts (the build makes one
 * loader per simulated device that names one); without them the default
 * device's flash (8 x 16 KB, 1 x 128 KB at 0):
 *   ALGO_NAME     device name text of the description (tokens; the
 *                 including file gives its own default)
 *   ALGO_BASE, ALGO_SIZE, ALGO_PAGE   flash base, size, page size
 *   ALGO_SECTORS  {size, offset} pairs of the description's sector list
 * Included once per loader: it defines the record. */
#ifndef FLASH_DEVICE_H
#define FLASH_DEVICE_H

#include <stdint.h>

#ifndef ALGO_BASE
#define ALGO_BASE 0x00000000u
#endif
#ifndef ALGO_SIZE
#define ALGO_SIZE 0x00040000u
#endif
#ifndef ALGO_PAGE
#define ALGO_PAGE 0x400u
#endif
#ifndef ALGO_SECTORS
#define ALGO_SECTORS {0x4000, 0x00000}, {0x20000, 0x20000}
#endif

#define ALGO_TEXT_(...) #__VA_ARGS__
#define ALGO_TEXT(...) ALGO_TEXT_(__VA_ARGS__)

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
  struct FlashSector sectors[9];
};

__attribute__((section("DevDscr"), used)) const struct FlashDevice FlashDevice = {
    0x0101, ALGO_TEXT(ALGO_NAME), 1, ALGO_BASE, ALGO_SIZE, ALGO_PAGE, 0, 0xFF, 100, 3000,
    {ALGO_SECTORS, {0xFFFFFFFFu, 0xFFFFFFFFu}}};

#endif
