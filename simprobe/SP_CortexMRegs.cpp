/* SP_CortexMRegs: the Cortex-M register numbering shared by the core
 * models. Register numbers that name the same register are folded onto one,
 * the XPSR views mask the one XPSR the core holds, and CFBP packs CONTROL,
 * FAULTMASK, BASEPRI and PRIMASK one byte each. */
#include "SP_Core.h"

namespace {

/* Register numbers that name the same register. */
uint32_t _Alias(uint32_t Index) {
  switch (Index) {
    case SP_REG_BASEPRI_MAX:
    case SP_REG_BASEPRI_ALT:
      return SP_REG_BASEPRI;
    case SP_REG_FAULTMASK_ALT:
      return SP_REG_FAULTMASK;
    case SP_REG_CONTROL_ALT:
      return SP_REG_CONTROL;
    case SP_REG_MSPLIM:
      return SP_REG_MSPLIM_S;
    case SP_REG_PSPLIM:
      return SP_REG_PSPLIM_S;
    default:
      return Index;
  }
}

/* The XPSR bits a view shows, 0 when Index is no view. Only the single
 * views (APSR, EPSR, IPSR) are written through. */
uint32_t _PsrMask(uint32_t Index, bool Write) {
  switch (Index) {
    case SP_REG_APSR:
      return 0xF80F0000u;
    case SP_REG_EPSR:
      return 0x0700FC00u;
    case SP_REG_IPSR:
      return 0x1FFu;
    case SP_REG_IAPSR:
      return Write ? 0 : 0xF80F01FFu;
    case SP_REG_EAPSR:
      return Write ? 0 : 0xFF0FFC00u;
    case SP_REG_IEPSR:
      return Write ? 0 : 0x0700FDFFu;
    default:
      return 0;
  }
}

}  // namespace

uint64_t SP_CORTEXM_REGS::ReadReg(uint32_t Index) {
  Index = _Alias(Index);
  if (Index == SP_REG_RAZ) {
    return 0;
  }
  if (Index == SP_REG_CFBP) {
    return ((_ReadPlain(SP_REG_CONTROL) & 0xFFu) << 24) | ((_ReadPlain(SP_REG_FAULTMASK) & 0xFFu) << 16) |
           ((_ReadPlain(SP_REG_BASEPRI) & 0xFFu) << 8) | (_ReadPlain(SP_REG_PRIMASK) & 0xFFu);
  }
  uint32_t Mask = _PsrMask(Index, false);
  if (Mask != 0) {
    return _ReadPlain(SP_REG_XPSR) & Mask;
  }
  return _ReadPlain(Index);
}

int SP_CORTEXM_REGS::WriteReg(uint32_t Index, uint64_t Value) {
  Index = _Alias(Index);
  if (Index == SP_REG_RAZ) {
    return 0;
  }
  if (Index == SP_REG_CFBP) {
    _WritePlain(SP_REG_PRIMASK, Value & 0xFFu);
    _WritePlain(SP_REG_BASEPRI, (Value >> 8) & 0xFFu);
    _WritePlain(SP_REG_FAULTMASK, (Value >> 16) & 0xFFu);
    _WritePlain(SP_REG_CONTROL, (Value >> 24) & 0xFFu);
    return 0;
  }
  uint64_t Mask = _PsrMask(Index, true);
  if (Mask != 0) {
    _WritePlain(SP_REG_XPSR, (_ReadPlain(SP_REG_XPSR) & ~Mask) | (Value & Mask));
    return 0;
  }
  _WritePlain(Index, Value);
  return 0;
}
