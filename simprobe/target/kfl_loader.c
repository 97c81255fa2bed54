/* KFL loader for the simulated devices' flash controller: the KOVREN_FL_
 * entry points (prepare and restore, erase and program of whole ranges,
 * chip erase, blank check, verify, read, CRC, the flash organisation) and
 * KOVREN_FL_Start, a command loop over two control blocks (cmd_loop.h).
 * It also has the CMSIS Init and UnInit.
 *
 * The loader keeps a little state in "PrgData" (a magic word, whether it is
 * prepared, the last init type, a call counter, the sectors it erased by
 * itself) and reaches it only through R9, the static base the host sets to
 * the start of "PrgData" in work RAM: with a wrong static base every entry
 * but Prepare and Init fails (the magic word is not there).
 *
 * Entry results: 0 success; KFL_ERR_* for a failure (Program and Erase),
 * a negative value (Read, Prepare), the address reached (Verify), the CRC
 * (CalcCRC), 0 = blank (CheckBlank).
 *
 * Compile-time definitions (besides the device facts of flash_algo.c):
 *   KFL_FLAGS        value of KOVREN_FL_Flags (bit 0: the loader erases by
 *                    itself while programming)
 *   KFL_GOINTEN      defines KOVREN_FL_GoIntEn
 *   KFL_MAX_ERASE    defines KOVREN_FL_MaxBlocksizeErase with this value
 *   KFL_RANGES       the ranges GetFlashInfo reports, "{off, count, size},"
 *                    each (default: the device's layout)
 *   KFL_NO_PREPARE   no KOVREN_FL_Prepare / KOVREN_FL_Restore (the CMSIS
 *                    flow with Init and UnInit) */
#include <stdint.h>

#include "cmd_loop.h"
#include "flash_ctrl.h"

#ifndef ALGO_NAME
#define ALGO_NAME SIM-CM4F KFL loader
#endif
#ifndef KFL_RANGES
#define KFL_RANGES {0, 8, 0x4000}, {0x20000, 1, 0x20000},
#endif
#ifndef KFL_FLAGS
#define KFL_FLAGS 0
#endif

#define KFL_ERR_PROGRAM   1  /* the controller reported a program or erase error */
#define KFL_ERR_PROTECTED 3  /* a locked sector or a secured device */
#define KFL_ERR_ADDRESS   4  /* an address outside this flash */
#define KFL_ERR_STATE     5  /* not prepared, or the static base is wrong */

#include "flash_device.h"

/* The loader's variables, read by the host from the image. */
__attribute__((used)) const uint32_t KOVREN_FL_Flags = KFL_FLAGS;
#ifdef KFL_GOINTEN
__attribute__((used)) const uint8_t KOVREN_FL_GoIntEn = 1;
#endif
#ifdef KFL_MAX_ERASE
__attribute__((used)) const uint32_t KOVREN_FL_MaxBlocksizeErase = KFL_MAX_ERASE;
#endif

#define KFL_MAGIC 0x4B464C21u

struct KFL_STATE {
  uint32_t Magic;        /* KFL_MAGIC when the static base is right */
  uint32_t Prepared;
  uint32_t InitType;     /* the last Init's function code */
  uint32_t Calls;        /* entries served */
  uint32_t aErased[2];   /* sectors 0..63 erased by the loader itself since the prepare */
};

__attribute__((section("PrgData"), used)) struct KFL_STATE KflState = {KFL_MAGIC, 0, 0, 0, {0, 0}};

register struct KFL_STATE* sb __asm__("r9");  /* the static base: KflState in work RAM */

static const uint32_t s_aRange[][3] = {KFL_RANGES {0xFFFFFFFFu, 0, 0}};  /* ended by the mark */

#define CODE __attribute__((noinline))

/*********************************************************************
 * Helpers
 */
static int _StateOk(void) {
  if (sb->Magic != KFL_MAGIC) {
    return 0;
  }
  sb->Calls++;
  return 1;
}

static int _Inside(uint32_t Addr, uint32_t n) {
  return Addr - ALGO_BASE < ALGO_SIZE && n <= ALGO_SIZE - (Addr - ALGO_BASE);
}

static int _Code(uint32_t e) {
  if (e == 0) {
    return 0;
  }
  if (e & FC_SR_ERR_ALIGN) {
    return KFL_ERR_ADDRESS;
  }
  return (e & FC_SR_ERR_WRITE_PROT) ? KFL_ERR_PROTECTED : KFL_ERR_PROGRAM;
}

/* The controller's sector number of Addr, or -1 outside this flash. */
static int32_t _Sector(uint32_t Addr) {
  if (!_Inside(Addr, 1) || FC_Select(Addr) != 0) {
    return -1;
  }
  return (int32_t)FC_SECT;
}

/* Erases the sector of Addr once per prepare (FLAG_SUPPORT_AUTO_ERASE). */
static int _AutoErase(uint32_t Addr) {
  int32_t s = _Sector(Addr);
  if (s < 0) {
    return KFL_ERR_ADDRESS;
  }
  if (s < 64) {
    uint32_t Bit = 1u << (s & 31);
    if (sb->aErased[s >> 5] & Bit) {
      return 0;
    }
    sb->aErased[s >> 5] |= Bit;
  }
  return _Code(FC_EraseSectors((uint32_t)s, (uint32_t)s));
}

static void _Reset(uint32_t InitType) {
  sb->Prepared = 1;
  sb->InitType = InitType;
  sb->aErased[0] = 0;
  sb->aErased[1] = 0;
}

/*********************************************************************
 * Entries
 */
CODE int Init(uint32_t adr, uint32_t clk, uint32_t fnc) {
  (void)adr;
  (void)clk;
  if (!_StateOk()) {
    return 1;
  }
  FC_Unlock();
  _Reset(fnc);
  return (FC_CR & FC_CR_LOCK) ? 1 : 0;
}

CODE int UnInit(uint32_t fnc) {
  (void)fnc;
  if (!_StateOk()) {
    return 1;
  }
  FC_Lock();
  sb->Prepared = 0;
  return 0;
}

#ifndef KFL_NO_PREPARE
CODE int KOVREN_FL_Prepare(uint32_t a0, uint32_t a1, uint32_t a2) {
  (void)a0;
  (void)a1;
  (void)a2;
  if (!_StateOk()) {
    return -1;
  }
  FC_Unlock();
  _Reset(0);
  return 0;
}

CODE int KOVREN_FL_Restore(uint32_t a0, uint32_t a1, uint32_t a2) {
  (void)a0;
  (void)a1;
  (void)a2;
  if (!_StateOk()) {
    return -1;
  }
  FC_Lock();
  sb->Prepared = 0;
  return 0;
}
#endif

/* Count sectors from the one that holds Addr (Index is the host's number
 * of that sector in the bank; the controller's numbers count every bank). */
CODE int KOVREN_FL_Erase(uint32_t Addr, uint32_t Index, uint32_t Count) {
  (void)Index;
  if (!_StateOk() || !sb->Prepared) {
    return KFL_ERR_STATE;
  }
  int32_t First = _Sector(Addr), Last = _Sector(ALGO_BASE + ALGO_SIZE - 1);
  if (First < 0 || Count == 0 || Count - 1 > (uint32_t)(Last - First)) {
    return KFL_ERR_ADDRESS;
  }
  return _Code(FC_EraseSectors((uint32_t)First, (uint32_t)First + Count - 1));
}

CODE int KOVREN_FL_EraseChip(void) {
  if (!_StateOk() || !sb->Prepared) {
    return KFL_ERR_STATE;
  }
  int32_t First = _Sector(ALGO_BASE), Last = _Sector(ALGO_BASE + ALGO_SIZE - 1);
  if (First < 0 || Last < 0) {
    return KFL_ERR_ADDRESS;
  }
  return _Code(FC_EraseSectors((uint32_t)First, (uint32_t)Last));
}

CODE int KOVREN_FL_Program(uint32_t Addr, uint32_t Size, const uint8_t* pData) {
  if (!_StateOk() || !sb->Prepared) {
    return KFL_ERR_STATE;
  }
  if ((Addr & 3u) != 0 || !_Inside(Addr, Size)) {
    return KFL_ERR_ADDRESS;
  }
  uint32_t Done = 0;
  while (Done < Size) {
    uint32_t a = Addr + Done;
    uint32_t n = Size - Done;
    if (KFL_FLAGS & 1) {  /* erases each sector before its first word is written */
      int r = _AutoErase(a);
      if (r != 0) {
        return r;
      }
      int32_t s = (int32_t)FC_SECT;
      uint32_t Next = a;
      while (Next - a < n && _Sector(Next) == s) {
        Next += ALGO_PAGE;  /* sectors are whole pages */
      }
      n = Next - a < n ? Next - a : n;
    }
    uint32_t Stop;
    int r = _Code(FC_Program(a, pData + Done, n, 0, &Stop));
    if (r != 0) {
      return r;
    }
    Done += n;
  }
  return 0;
}

CODE int KOVREN_FL_CheckBlank(uint32_t Addr, uint32_t Size, uint8_t Erased) {
  if (!_StateOk()) {
    return KFL_ERR_STATE;
  }
  return CL_IsFilled((const volatile uint8_t*)Addr, Size, Erased) ? 0 : 1;
}

CODE uint32_t KOVREN_FL_Verify(uint32_t Addr, uint32_t Size, const uint8_t* pData) {
  if (!_StateOk()) {
    return Addr;
  }
  const volatile uint8_t* p = (const volatile uint8_t*)Addr;
  uint32_t i = 0;
  while (i < Size && p[i] == pData[i]) {
    ++i;
  }
  return Addr + i;
}

CODE int KOVREN_FL_Read(uint32_t Addr, uint32_t Size, uint8_t* pDest) {
  if (!_StateOk()) {
    return -KFL_ERR_STATE;
  }
  if (!_Inside(Addr, Size)) {
    return -KFL_ERR_ADDRESS;
  }
  const volatile uint8_t* p = (const volatile uint8_t*)Addr;
  for (uint32_t i = 0; i < Size; ++i) {
    pDest[i] = p[i];
  }
  return 0;
}

/* One range: the CRC from the start value. Items (bit 31 of Len): the CRC
 * chained over Count items of (Len & 0x7FFFFFFF) bytes. */
CODE uint32_t KOVREN_FL_CalcCRC(uint32_t StartOrCount, uint32_t Addr, uint32_t Len, uint32_t Poly) {
  if (!_StateOk()) {
    return 0;
  }
  if ((Len & 0x80000000u) == 0) {
    return CL_Crc(StartOrCount, (const volatile uint8_t*)Addr, Len, Poly);
  }
  uint32_t Size = Len & 0x7FFFFFFFu, Crc = 0;
  for (uint32_t i = 0; i < StartOrCount; ++i) {
    Crc = CL_Crc(Crc, (const volatile uint8_t*)(Addr + i * Size), Size, Poly);
  }
  return Crc;
}

/* The 112-byte flash organisation: the range count at 12, the ranges
 * {offset, count, size} from 16. */
CODE int KOVREN_FL_GetFlashInfo(uint32_t* pBuf, uint32_t Size) {
  if (!_StateOk()) {
    return -KFL_ERR_STATE;
  }
  if (Size < 112) {
    return -1;
  }
  for (uint32_t i = 0; i < 28; ++i) {
    pBuf[i] = 0;
  }
  pBuf[0] = 1;                 /* version of the record */
  pBuf[1] = ALGO_BASE;
  pBuf[2] = ALGO_PAGE;
  uint32_t r = 0;
  for (; s_aRange[r][0] != 0xFFFFFFFFu && r < 8; ++r) {
    pBuf[4 + 3 * r] = s_aRange[r][0];
    pBuf[5 + 3 * r] = s_aRange[r][1];
    pBuf[6 + 3 * r] = s_aRange[r][2];
  }
  pBuf[3] = r;
  return 0;
}

/*********************************************************************
 * The command loop
 */
static void _Serve(volatile CL_BLOCK* b, uint32_t Type, CL_RESULT* r) {
  uint32_t A = b->BaseAddr + b->Offset, L = b->Length;
  uint8_t* pData = (uint8_t*)b->DataAddr;
  switch (Type) {
    case 2:  /* blank check: 1 and the first non-blank address and its value */
      CL_BlankCheck(A, L, (uint8_t)b->Extra[0], r);
      break;
    case 3:  /* CRC: one range, or {state, CRC} pairs over the host's item list */
      if (L & 0x80000000u) {
        CL_CrcItems(A, L & 0x7FFFFFFFu, b->Extra[0], (uint32_t*)pData, b->Extra[1], (uint8_t)b->Extra[2]);
      } else {
        r->Word2 = KOVREN_FL_CalcCRC(b->Extra[0], A, L, b->Extra[1]);
      }
      break;
    case 4:
      r->Status = KOVREN_FL_GetFlashInfo((uint32_t*)pData, L);
      break;
    case 5:  /* read: offset = the address */
      r->Status = KOVREN_FL_Read(b->Offset, L, pData);
      break;
    case 6:
      r->Status = KOVREN_FL_Program(A, L, pData);
      break;
    case 7:
      r->Status = L != 0 ? KOVREN_FL_Erase(A, b->Extra[0], L) : KOVREN_FL_EraseChip();
      break;
#ifdef KFL_NO_PREPARE
    case 8:
      r->Status = Init(b->Extra[0], b->Extra[1], b->Extra[2]) != 0 ? -1 : 0;
      break;
    case 9:
      r->Status = UnInit(b->Extra[0]) != 0 ? -1 : 0;
      break;
#else
    case 8:
      r->Status = KOVREN_FL_Prepare(0, 0, 0);
      break;
    case 9:
      r->Status = KOVREN_FL_Restore(0, 0, 0);
      break;
#endif
    case 11:
      r->Status = (int32_t)KOVREN_FL_Verify(A, L, pData);
      break;
    default:
      r->Status = -1;
  }
}

CODE void KOVREN_FL_Start(volatile CL_BLOCK* b) {
  for (;;) {
    uint32_t Type = CL_WaitCommand(b);
    CL_RESULT r = {0, Type, 0, 0};
    _Serve(b, Type, &r);
    b = CL_Complete(b, &r);
  }
}
