/* REG_AccessZero: placeholders for registers a set declares but the probe
 * cannot reach: they read zeros and drop writes (the FPA status register
 * and FPA registers of classic ARM, the MIPS floating-point registers). */
#include <cstring>

#include "OUT.h"
#include "REGTAB.h"

namespace {

/* A placeholder of Size bytes: reads zeros, drops writes. */
int _AccessZero(const REGTAB_ACCESS* pAccess, uint32_t BufferSize, uint32_t Size, const char* sWhat) {
  if (BufferSize < Size) {
    OUT_Error("Internal error: Buffer too small (%u bytes instead of %u bytes) when accessing %s.", BufferSize, Size,
              sWhat);
    return -1;
  }
  if (!pAccess->IsWrite) {
    std::memset(pAccess->pReadBuffer, 0, Size);
  }
  return 0;
}

}  // namespace

int REG_AccessFPSZero(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize) {
  (void)sRegName;
  return _AccessZero(pAccess, BufferSize, 4, "an FPS FPU register");
}

int REG_AccessFxZero(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize) {
  (void)sRegName;
  return _AccessZero(pAccess, BufferSize, 12, "an Fx FPU register");
}

int REG_AccessFx32Zero(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize) {
  (void)sRegName;
  return _AccessZero(pAccess, BufferSize, 4, "an Fx FPU register");
}
