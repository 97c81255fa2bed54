/* The library's RAM code for parallel NOR flash with the AMD standard
 * command set ("External (Normal)" algorithms): one chip of 16 bits, or two
 * side by side on a 32-bit bus (NOR_CHIPS=2), at the chip base the host
 * passes as parameter word 1 (kind 1). Commands go to the bus-unit
 * addresses 0x555 and 0x2AA; an embedded operation is polled until DQ6
 * stops toggling on every chip, and DQ5 on a chip that still toggles is a
 * failure (the chip is reset with 0xF0). NOR_LARGE builds the second image
 * of the description, which programs with an unrolled loop.
 *
 * Statuses: 0 success, 1 the word read back differs, 4 program error, 7
 * erase error. */
#include <stdint.h>

#include "cmd_loop.h"

#ifndef NOR_CHIPS
#define NOR_CHIPS 1
#endif

#if NOR_CHIPS == 2
typedef uint32_t BUS;
#define NOR_STEP 4
#define NOR_CMD(x) ((uint32_t)(x) * 0x00010001u)
#else
typedef uint16_t BUS;
#define NOR_STEP 2
#define NOR_CMD(x) ((uint16_t)(x))
#endif

#define NOR_VERIFY_ERROR  1
#define NOR_PROGRAM_ERROR 4
#define NOR_ERASE_ERROR   7

uint64_t Nor_Program(uint32_t Addr, uint32_t NumBytes, const uint8_t* pData, uint32_t Base);
int32_t  Nor_Erase(uint32_t NumSectors, uint32_t Base, uint32_t SectorAddr, uint32_t p3);
uint64_t Nor_BlankCheck(uint32_t Addr, uint32_t Words, uint32_t Pattern);
uint32_t Nor_Crc(uint32_t StartOrCount, uint32_t Addr, uint32_t Len, uint32_t Poly, uint32_t* pList);

static uint64_t _Pair(uint32_t Low, uint32_t High) { return (uint64_t)High << 32 | Low; }

static void _Cmd(uint32_t Base, uint32_t Unit, uint32_t Value) {
  *(volatile BUS*)(Base + Unit * NOR_STEP) = (BUS)NOR_CMD(Value);
}

static void _Unlock(uint32_t Base) {
  _Cmd(Base, 0x555, 0xAA);
  _Cmd(Base, 0x2AA, 0x55);
}

/* Waits for the embedded operation: 0 done, -1 failed. */
static int _Wait(volatile BUS* p) {
  for (;;) {
    BUS a = *p, b = *p;
    if (((a ^ b) & (BUS)NOR_CMD(0x40)) == 0) {
      return 0;
    }
    if ((b & (BUS)NOR_CMD(0x20)) != 0) {
      a = *p;
      b = *p;
      if (((a ^ b) & (BUS)NOR_CMD(0x40)) == 0) {
        return 0;
      }
      *p = (BUS)NOR_CMD(0xF0);
      return -1;
    }
  }
}

static BUS _Get(const uint8_t* p) {
  BUS v = 0;
  for (uint32_t i = 0; i < sizeof(BUS); ++i) {
    v |= (BUS)((BUS)p[i] << (8 * i));
  }
  return v;
}

/* Programs one bus unit: 0 or a status. */
static int32_t _ProgramUnit(uint32_t Base, volatile BUS* p, BUS v) {
  if (v == (BUS)~(BUS)0) {
    return 0;  /* erased cells stay as they are */
  }
  _Unlock(Base);
  _Cmd(Base, 0x555, 0xA0);
  *p = v;
  if (_Wait(p) < 0) {
    return NOR_PROGRAM_ERROR;
  }
  return *p == v ? 0 : NOR_VERIFY_ERROR;
}

uint64_t Nor_Program(uint32_t Addr, uint32_t NumBytes, const uint8_t* pData, uint32_t Base) {
  _Cmd(Base, 0, 0xF0);
  uint32_t i = 0;
#ifdef NOR_LARGE
  for (; i + 2 * sizeof(BUS) <= NumBytes; i += 2 * sizeof(BUS)) {
    int32_t s = _ProgramUnit(Base, (volatile BUS*)(Addr + i), _Get(pData + i));
    if (s == 0) {
      s = _ProgramUnit(Base, (volatile BUS*)(Addr + i + sizeof(BUS)), _Get(pData + i + sizeof(BUS)));
      if (s != 0) {
        return _Pair((uint32_t)s, Addr + i + sizeof(BUS));
      }
    } else {
      return _Pair((uint32_t)s, Addr + i);
    }
  }
#endif
  for (; i + sizeof(BUS) <= NumBytes; i += sizeof(BUS)) {
    int32_t s = _ProgramUnit(Base, (volatile BUS*)(Addr + i), _Get(pData + i));
    if (s != 0) {
      return _Pair((uint32_t)s, Addr + i);
    }
  }
  return _Pair(0, Addr + NumBytes);
}

/* One sector at SectorAddr, or (NumSectors 0) the whole chip. */
int32_t Nor_Erase(uint32_t NumSectors, uint32_t Base, uint32_t SectorAddr, uint32_t p3) {
  (void)p3;
  _Cmd(Base, 0, 0xF0);
  _Unlock(Base);
  _Cmd(Base, 0x555, 0x80);
  _Unlock(Base);
  volatile BUS* p = (volatile BUS*)(NumSectors == 0 ? Base : SectorAddr);
  if (NumSectors == 0) {
    _Cmd(Base, 0x555, 0x10);
  } else {
    *p = (BUS)NOR_CMD(0x30);
  }
  if (_Wait(p) < 0 || *p != (BUS)~(BUS)0) {
    return NOR_ERASE_ERROR;
  }
  return 0;
}

uint64_t Nor_BlankCheck(uint32_t Addr, uint32_t Words, uint32_t Pattern) {
  const volatile uint32_t* p = (const volatile uint32_t*)Addr;
  uint32_t n = Words & 0x7FFFFFFFu;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t v = p[i];
    if (v != Pattern) {
      return _Pair(v, n - i);
    }
  }
  return _Pair(Pattern, 0);
}

uint32_t Nor_Crc(uint32_t StartOrCount, uint32_t Addr, uint32_t Len, uint32_t Poly, uint32_t* pList) {
  if ((Len & 0x80000000u) == 0) {
    return CL_Crc(StartOrCount, (const volatile uint8_t*)Addr, Len, Poly);
  }
  uint32_t Size = Len & 0x7FFFFFFFu, Crc = 0;
  for (uint32_t i = 0; i < StartOrCount; ++i) {
    Crc = CL_Crc(Crc, (const volatile uint8_t*)(Addr + i * Size), Size, Poly);
    pList[i] = Crc;
  }
  return Crc;
}
