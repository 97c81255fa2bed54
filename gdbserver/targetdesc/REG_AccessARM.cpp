/* REG_AccessARM: access routines of the ARM register sets beyond Cortex-M:
 * the 128-bit V registers of AArch64,
 * the S and D views on the V registers of AArch32, and the CP15 registers
 * through their encoding. Values travel in target byte order. */
#include <cstring>

#include "OUT.h"
#include "PROBE.h"
#include "REGTAB.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

const uint32_t kVBase = 157;  /* AArch32 V register k: 64-bit probe registers 157 + 2k (low), 158 + 2k (high) */

// Clears av before the probe call, so the callers have defined values to store even when the read
// fails.
int _ReadPair(uint32_t First, uint64_t (&av)[2]) {
  const uint32_t aIndex[2] = {First, First + 1};
  av[0] = av[1] = 0;
  return ZELVO_ReadRegs_64(aIndex, av, nullptr, 2) < 0 ? -1 : 0;
}

int _WritePair(uint32_t First, const uint64_t (&av)[2]) {
  const uint32_t aIndex[2] = {First, First + 1};
  return ZELVO_WriteRegs_64(aIndex, av, nullptr, 2) < 0 ? -1 : 0;
}

/* Reads or writes one part of a V register pair: the 32-bit word Word (0-3)
 * or, with Word < 0, the 64-bit half Half. */
int _AccessVPart(const REGTAB_ACCESS* pAccess, uint32_t First, int Word, uint32_t Half) {
  int Big = pAccess->IsBigEndian != 0 ? 1 : 0;
  uint64_t av[2];
  // Writes read the pair too: the probe takes whole 64-bit registers, so the bits outside the
  // addressed part must be carried over. When this read fails, nothing is written.
  if (_ReadPair(First, av) < 0) {
    return -1;
  }
  // The words run from the least significant: aw[0] is the low word of the low half, aw[3] the
  // high word of the high half.
  uint32_t aw[4] = {(uint32_t)av[0], (uint32_t)(av[0] >> 32), (uint32_t)av[1], (uint32_t)(av[1] >> 32)};
  if (!pAccess->IsWrite) {
    if (Word >= 0) {
      UTIL_StoreU32(pAccess->pReadBuffer, aw[Word], Big);
    } else {
      UTIL_StoreU64(pAccess->pReadBuffer, av[Half], Big);
    }
    return 0;
  }
  if (Word >= 0) {
    aw[Word] = UTIL_LoadU32(pAccess->pWriteData, Big);
    av[0] = (uint64_t)aw[1] << 32 | aw[0];
    av[1] = (uint64_t)aw[3] << 32 | aw[2];
  } else {
    uint64_t v = UTIL_LoadU64LE(pAccess->pWriteData);
    av[Half] = Big ? UTIL_SwapU64(v) : v;
  }
  return _WritePair(First, av);
}

// ProbeRegIndex is a row of paRow here, not a probe register. The row's abEnc holds CRn (or the
// 64-bit marker), opc1, CRm and opc2, in that order.
int _AccessCP15(const REGTAB_ACCESS* pAccess, uint32_t BufferSize, const REGTAB_CP15_ROW* paRow, uint32_t NumRows) {
  uint32_t Row = pAccess->pEntry->ProbeRegIndex;
  if (Row >= NumRows) {
    return -1;
  }
  const uint8_t* b = paRow[Row].abEnc;
  bool Is64 = b[0] == REGTAB_CP15_64BIT;
  uint32_t Need = Is64 ? 8 : 4;
  if (BufferSize < Need) {
    OUT_Error("Internal error: Buffer too small (%u bytes instead of %u bytes) when accessing CP15 register.",
              BufferSize, Need);
    return -1;
  }
  int Big = pAccess->IsBigEndian != 0 ? 1 : 0;
  if (pAccess->IsWrite) {
    int r;
    if (Is64) {
      uint64_t v = UTIL_LoadU64LE(pAccess->pWriteData);
      r = ZELVO_WriteSystemReg(REG_CP15SystemRegId(b), Big ? UTIL_SwapU64(v) : v);
    } else {
      // The call takes CRm before opc1, unlike the table, hence b[2] ahead of b[1]: {6, 4, 1, 1}
      // goes out as 6, 1, 4, 1.
      r = VEZOREVI_CP15_WriteEx(b[0], b[2], b[1], b[3], UTIL_LoadU32(pAccess->pWriteData, Big));
    }
    return r != 0 ? -1 : 0;
  }
  if (Is64) {
    uint64_t v = 0;
    int r = ZELVO_ReadSystemReg(REG_CP15SystemRegId(b), &v);
    // A failed read still fills the buffer, with zeros, and reports -1.
    UTIL_StoreU64(pAccess->pReadBuffer, r == 0 ? v : 0, Big);
    return r == 0 ? 0 : -1;
  }
  uint32_t v = 0;
  int r = VEZOREVI_CP15_ReadEx(b[0], b[2], b[1], b[3], &v);
  UTIL_StoreU32(pAccess->pReadBuffer, r == 0 ? v : 0, Big);
  return r == 0 ? 0 : -1;
}

}  // namespace

int REG_Access128(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize) {
  (void)sRegName;
  (void)BufferSize;
  uint32_t n = pAccess->pEntry->ProbeRegIndex;
  bool Big = pAccess->IsBigEndian != 0;
  uint64_t av[2];
  if (pAccess->IsWrite) {
    const uint8_t* p = pAccess->pWriteData;
    if (Big) {
      // In big-endian order the most significant half comes first, so the first 8 bytes belong to
      // av[1], the higher probe register.
      av[1] = UTIL_SwapU64(UTIL_LoadU64LE(p));
      av[0] = UTIL_SwapU64(UTIL_LoadU64LE(p + 8));
    } else {
      av[0] = UTIL_LoadU64LE(p);
      av[1] = UTIL_LoadU64LE(p + 8);
    }
    return _WritePair(n, av);
  }
  int r = _ReadPair(n, av);
  uint8_t* p = pAccess->pReadBuffer;
  if (Big) {
    UTIL_StoreU64BE(p, av[1]);
    UTIL_StoreU64BE(p + 8, av[0]);
  } else {
    UTIL_StoreU64LE(p, av[0]);
    UTIL_StoreU64LE(p + 8, av[1]);
  }
  return r;
}

// Four S registers share one V register. For s31, 31 / 4 = 7 gives first probe register 157 + 14 =
// 171, and 31 & 3 = 3 picks the top word.
int REG_AccessVFPSingle(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize) {
  (void)sRegName;
  (void)BufferSize;
  uint32_t n = pAccess->pEntry->ProbeRegIndex;
  return _AccessVPart(pAccess, kVBase + 2 * (n / 4), (int)(n & 3), 0);
}

// Two D registers share one V register. For d31, 31 & ~1 = 30 gives first probe register 187, and
// the odd number picks the high half.
int REG_AccessVFPDouble(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize) {
  (void)sRegName;
  (void)BufferSize;
  uint32_t n = pAccess->pEntry->ProbeRegIndex;
  return _AccessVPart(pAccess, kVBase + (n & ~1u), -1, n & 1);
}

// Packs opc2, the constant 0xFF, opc1 and CRm into one byte each below bit 56. abEnc[0] is not
// used. For {255, 1, 2, 0} the low bytes are FF 01 02.
uint64_t REG_CP15SystemRegId(const uint8_t abEnc[4]) {
  return 1ull << 56 | (uint64_t)abEnc[3] << 24 | 0xFFull << 16 | (uint64_t)abEnc[1] << 8 | abEnc[2];
}

// Must be paired with registers whose index counts rows of the main table: row 0 is MIDR here but
// PRSELR in the Cortex-R52 table.
int REG_AccessCP15Main(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize) {
  (void)sRegName;
  uint32_t NumRows = 0;
  const REGTAB_CP15_ROW* pa = REGTAB_GetCP15Main(&NumRows);
  return _AccessCP15(pAccess, BufferSize, pa, NumRows);
}

int REG_AccessCP15R52(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize) {
  (void)sRegName;
  uint32_t NumRows = 0;
  const REGTAB_CP15_ROW* pa = REGTAB_GetCP15R52(&NumRows);
  return _AccessCP15(pAccess, BufferSize, pa, NumRows);
}
