/* REG_Access: register access routines that builders attach to registers
 * the probe cannot reach as one plain 32- or 64-bit register. They run
 * inside the target layer's register read and write, under the probe
 * lock, and call the probe library directly. Values travel in target byte
 * order. */
#include "OUT.h"
#include "PROBE.h"
#include "REGTAB.h"
#include "UTIL_NET.h"

namespace {

/* A 64-bit value from two 32-bit probe registers, in target byte order. */
int _AccessWordPair(const REGTAB_ACCESS* pAccess, uint32_t LowReg, uint32_t HighReg) {
  bool BigEndian = pAccess->IsBigEndian != 0;
  if (pAccess->IsWrite) {
    uint64_t v = UTIL_LoadU64LE(pAccess->pWriteData);
    if (BigEndian) {
      v = UTIL_SwapU64(v);
    }
    int rLow = VEZOREVI_WriteReg(LowReg, (uint32_t)v);
    int rHigh = VEZOREVI_WriteReg(HighReg, (uint32_t)(v >> 32));
    return rLow == 0 && rHigh == 0 ? 0 : -1;
  }
  uint64_t Low = VEZOREVI_ReadReg(LowReg);
  uint64_t High = VEZOREVI_ReadReg(HighReg);
  UTIL_StoreU64(pAccess->pReadBuffer, (High << 32) | Low, BigEndian ? 1 : 0);
  return 0;
}

}  // namespace

int REG_AccessDx(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize) {
  (void)sRegName;
  if (BufferSize < 8) {
    OUT_Error("Internal error: Buffer too small (%u bytes instead of 8 bytes) when accessing a Dx FPU register.",
              BufferSize);
    return -1;
  }
  uint32_t n = pAccess->pEntry->ProbeRegIndex;
  return _AccessWordPair(pAccess, n, n + 1);
}

int REG_AccessACC(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize) {
  (void)sRegName;
  if (BufferSize < 8) {
    OUT_Error("Internal error: Buffer too small (%u bytes instead of 8 bytes) when accessing ACC register.",
              BufferSize);
    return -1;
  }
  return _AccessWordPair(pAccess, 27, 26);
}
