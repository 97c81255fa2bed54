/* The library's own RAM code for the simulated flash controller ("Internal
 * (Normal)" algorithms): the commands behind the entry table of
 * ramcode_entry.S in single-buffer mode, or the command loop of the
 * double-buffer image (RC_LOOP), which serves the same commands from two
 * control blocks (cmd_loop.h). Position independent, no data of its own.
 *
 * Parameter words the algorithm description gives the commands: erase
 * word 1 (R1, extra 1) is the sector address (kind 3), word 2 (R2, extra
 * 2) the total size of the bank's sectors (kind 10, for a chip erase);
 * program words are not needed. Sector numbers come from the controller
 * (SADDR).
 *
 * Statuses: 0 success (the loop image answers 0x40000000 after a program
 * and 0x40000001 after an erase), 4 program error, 5 a word would program
 * a 1 over a 0 (compared before it is written), 6 sector locked, 7 erase
 * error, -1 an address outside every bank.
 *
 * RC_DESC adds the device description: flags RC_DESC_FLAGS (bits 0-7
 * alignment, 8 multi-sector erase, 9 multi-sector program, 10 chip erase,
 * 11 erases by itself), the ranges RC_DESC_RANGES ("{offset, count, size},"
 * each, offsets from the bank base). */
#include <stdint.h>

#include "cmd_loop.h"
#include "flash_ctrl.h"

#define RC_PROGRAM_ERROR 4
#define RC_ONE_OVER_ZERO 5
#define RC_LOCKED        6
#define RC_ERASE_ERROR   7
#define RC_NO_BANK       (-1)

#ifdef RC_LOOP
#define RC_PROGRAM_OK 0x40000000
#define RC_ERASE_OK   0x40000001
#else
#define RC_PROGRAM_OK 0
#define RC_ERASE_OK   0
#endif

#ifdef RC_DESC
static const uint32_t s_aRange[][3] = {RC_DESC_RANGES {0xFFFFFFFFu, 0, 0}};  /* ended by the mark */
#endif

uint32_t Rc_Describe(uint32_t* pBuf, uint32_t Size);
uint64_t Rc_Program(uint32_t Addr, uint32_t NumBytes, const uint8_t* pData);
int32_t  Rc_Erase(uint32_t NumSectors, uint32_t SectorAddr, uint32_t TotalSize, uint32_t p3);
uint64_t Rc_BlankCheck(uint32_t Addr, uint32_t Words, uint32_t Pattern);
uint32_t Rc_Crc(uint32_t StartOrCount, uint32_t Addr, uint32_t Len, uint32_t Poly, uint32_t* pList);
int32_t  Rc_Prepare(void);
int32_t  Rc_Restore(void);
#ifdef RC_LOOP
void     Rc_Loop(volatile CL_BLOCK* b) __attribute__((noreturn));
#endif

static uint64_t _Pair(uint32_t Low, uint32_t High) { return (uint64_t)High << 32 | Low; }

/* The controller's error bits of a program or erase as a status. */
static int32_t _Status(uint32_t e, int32_t ProgError) {
  if (e == 0) {
    return 0;
  }
  if (e == FC_ONE_OVER_ZERO) {
    return RC_ONE_OVER_ZERO;
  }
  if (e & FC_SR_ERR_ALIGN) {
    return RC_NO_BANK;
  }
  return (e & FC_SR_ERR_WRITE_PROT) ? RC_LOCKED : ProgError;
}

uint32_t Rc_Describe(uint32_t* pBuf, uint32_t Size) {
#ifdef RC_DESC
  uint32_t n = 0;
  while (s_aRange[n][0] != 0xFFFFFFFFu) {
    ++n;
  }
  if (Size < 8 + 12 * n) {
    return 0;
  }
  pBuf[0] = RC_DESC_FLAGS;
  pBuf[1] = n;
  for (uint32_t r = 0; r < n; ++r) {
    pBuf[2 + 3 * r] = s_aRange[r][0];
    pBuf[3 + 3 * r] = s_aRange[r][1];
    pBuf[4 + 3 * r] = s_aRange[r][2];
  }
  return n;
#else
  (void)pBuf;
  (void)Size;
  return 0;  /* no description */
#endif
}

uint64_t Rc_Program(uint32_t Addr, uint32_t NumBytes, const uint8_t* pData) {
  if (NumBytes == 0) {
    return _Pair(RC_PROGRAM_OK, Addr);
  }
  if (FC_Select(Addr) != 0 || FC_Select(Addr + NumBytes - 1) != 0) {
    return _Pair((uint32_t)RC_NO_BANK, Addr);  /* never touch what is not flash */
  }
  uint32_t Stop;
  int32_t s = _Status(FC_Program(Addr, pData, NumBytes, 1, &Stop), RC_PROGRAM_ERROR);
  return _Pair(s == 0 ? (uint32_t)RC_PROGRAM_OK : (uint32_t)s, Stop);
}

/* NumSectors from the sector of SectorAddr; 0: every sector of the bank
 * (SectorAddr is its first sector, TotalSize its size). */
int32_t Rc_Erase(uint32_t NumSectors, uint32_t SectorAddr, uint32_t TotalSize, uint32_t p3) {
  (void)p3;
  uint32_t Last = 0;
  if (NumSectors == 0) {
    if (TotalSize == 0 || FC_Select(SectorAddr + TotalSize - 1) != 0) {
      return RC_NO_BANK;
    }
    Last = FC_SECT;
  }
  if (FC_Select(SectorAddr) != 0) {
    return RC_NO_BANK;
  }
  uint32_t First = FC_SECT;
  if (NumSectors != 0) {
    Last = First + NumSectors - 1;
  }
  int32_t s = _Status(FC_EraseSectors(First, Last), RC_ERASE_ERROR);
  return s == 0 ? RC_ERASE_OK : s;
}

uint64_t Rc_BlankCheck(uint32_t Addr, uint32_t Words, uint32_t Pattern) {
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

/* One range from the start value; items (bit 31 of Len): the CRC chained
 * over StartOrCount items, each item's CRC into the list. */
uint32_t Rc_Crc(uint32_t StartOrCount, uint32_t Addr, uint32_t Len, uint32_t Poly, uint32_t* pList) {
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

int32_t Rc_Prepare(void) {
  FC_Unlock();
  return 0;
}

int32_t Rc_Restore(void) {
  FC_Lock();
  return 0;
}

#ifdef RC_LOOP
/*********************************************************************
 * The command loop of the double-buffer image
 */
static void _Serve(volatile CL_BLOCK* b, uint32_t Type, CL_RESULT* r) {
  uint32_t A = b->BaseAddr + b->Offset, L = b->Length;
  uint8_t* pData = (uint8_t*)b->DataAddr;
  switch (Type) {
    case 2:  /* blank check: 1 and the first non-blank address */
      CL_BlankCheck(A, L, (uint8_t)b->Extra[0], r);
      break;
    case 3:  /* CRC: one range, or {state, CRC} pairs over the host's item list */
      if (L & 0x80000000u) {
        CL_CrcItems(A, L & 0x7FFFFFFFu, b->Extra[0], (uint32_t*)pData, b->Extra[1], (uint8_t)b->Extra[2]);
      } else {
        r->Word2 = CL_Crc(b->Extra[0], (const volatile uint8_t*)A, L, b->Extra[1]);
      }
      break;
    case 4:
      r->Status = (int32_t)Rc_Describe((uint32_t*)pData, b->DataSize);
      break;
    case 6: {
      uint64_t v = Rc_Program(A, L, pData);
      r->Status = (int32_t)(uint32_t)v;
      r->Word2 = (uint32_t)(v >> 32);
      break;
    }
    case 7:
      r->Status = Rc_Erase(L, b->Extra[0], b->Extra[1], b->Extra[2]);
      break;
    case 8:
      r->Status = Rc_Prepare();
      break;
    case 9:
      r->Status = Rc_Restore();
      break;
    case 10: {  /* checksum: the wrapping sum of the range's words */
      const volatile uint32_t* p = (const volatile uint32_t*)A;
      uint32_t Sum = 0;
      for (uint32_t i = 0; i < L / 4; ++i) {
        Sum += p[i];
      }
      r->Word2 = Sum;
      break;
    }
    default:
      r->Status = -1;
  }
}

void Rc_Loop(volatile CL_BLOCK* b) {
  for (;;) {
    uint32_t Type = CL_WaitCommand(b);
    CL_RESULT r = {0, Type, 0, 0};
    _Serve(b, Type, &r);
    b = CL_Complete(b, &r);
  }
}
#endif
