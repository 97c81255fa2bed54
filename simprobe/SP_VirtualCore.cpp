/* SP_VirtualCore: a Cortex-M core that executes nothing. Registers are
 * storage (with the Cortex-M views and aliases of the probe numbering),
 * Reset loads SP and PC from the vector table, Go/Halt switch the run state
 * and the virtual clock advances by the quantum of every call while it runs. */
#include <map>

#include "ZELVO_API.h"
#include "SP_Core.h"

namespace {

class SP_VIRTUAL_CORE : public SP_CORE {
 public:
  SP_VIRTUAL_CORE(SP_BUS* pBus, const SP_CORE_CONF& Conf) : m_pBus(pBus), m_Conf(Conf) {
    m_aReg[SP_REG_XPSR] = 0x01000000u;
  }

  int Reset() override {
    uint32_t av[2] = {0, 0};
    int r = m_pBus->Read(m_Conf.VectorTable, 8, av) == 8 ? 0 : -1;
    for (uint64_t& v : m_aReg) {
      v = 0;
    }
    m_Extra.clear();
    m_aReg[SP_REG_MSP] = av[0] & ~3u;
    m_aReg[SP_REG_PC] = av[1] & ~1u;
    m_aReg[SP_REG_LR] = 0xFFFFFFFFu;
    m_aReg[SP_REG_XPSR] = 0x01000000u;
    m_Halted = true;
    m_Reason = ZELVO_HALT_REASON_DBGRQ;
    m_Index = -1;
    return r;
  }
  void Go() override { m_Halted = false; }
  int Halt() override {
    if (!m_Halted) {
      m_Halted = true;
      m_Reason = ZELVO_HALT_REASON_DBGRQ;
      m_Index = -1;
    }
    return 0;
  }
  int Step() override {
    if (!m_Halted) {
      return -1;
    }
    m_Count += 1;
    return 0;
  }
  bool IsHalted() const override { return m_Halted; }
  void Advance(uint64_t NumInsts) override {
    if (!m_Halted) {
      m_Count += NumInsts;
    }
  }

  uint64_t ReadReg(uint32_t Index) override {
    Index = _Alias(Index);
    uint32_t Control = (uint32_t)m_aReg[SP_REG_CONTROL];
    switch (Index) {
      case SP_REG_SP:
        return (Control & 2u) ? m_aReg[SP_REG_PSP] : m_aReg[SP_REG_MSP];
      case SP_REG_RAZ:
        return 0;
      case SP_REG_CFBP:
        return ((Control & 0xFFu) << 24) | ((m_aReg[SP_REG_FAULTMASK] & 0xFFu) << 16) |
               ((m_aReg[SP_REG_BASEPRI] & 0xFFu) << 8) | (m_aReg[SP_REG_PRIMASK] & 0xFFu);
      case SP_REG_APSR:
        return m_aReg[SP_REG_XPSR] & 0xF80F0000u;
      case SP_REG_EPSR:
        return m_aReg[SP_REG_XPSR] & 0x0700FC00u;
      case SP_REG_IPSR:
        return m_aReg[SP_REG_XPSR] & 0x1FFu;
      case SP_REG_IAPSR:
        return m_aReg[SP_REG_XPSR] & 0xF80F01FFu;
      case SP_REG_EAPSR:
        return m_aReg[SP_REG_XPSR] & 0xFF0FFC00u;
      case SP_REG_IEPSR:
        return m_aReg[SP_REG_XPSR] & 0x0700FDFFu;
      default:
        if (Index < SP_REG_NUM) {
          return m_aReg[Index];
        } else {
          auto it = m_Extra.find(Index);
          return it != m_Extra.end() ? it->second : 0;
        }
    }
  }

  int WriteReg(uint32_t Index, uint64_t Value) override {
    Index = _Alias(Index);
    if (Index >= SP_REG_NUM) {
      m_Extra[Index] = Value;  /* numbers of other core families: storage */
      return 0;
    }
    Value &= 0xFFFFFFFFu;
    switch (Index) {
      case SP_REG_SP:
        m_aReg[((uint32_t)m_aReg[SP_REG_CONTROL] & 2u) ? SP_REG_PSP : SP_REG_MSP] = Value;
        return 0;
      case SP_REG_RAZ:
        return 0;
      case SP_REG_CFBP:
        m_aReg[SP_REG_PRIMASK] = Value & 0xFFu;
        m_aReg[SP_REG_BASEPRI] = (Value >> 8) & 0xFFu;
        m_aReg[SP_REG_FAULTMASK] = (Value >> 16) & 0xFFu;
        m_aReg[SP_REG_CONTROL] = (Value >> 24) & 0xFFu;
        return 0;
      case SP_REG_APSR:
        m_aReg[SP_REG_XPSR] = (m_aReg[SP_REG_XPSR] & ~0xF80F0000ull) | (Value & 0xF80F0000u);
        return 0;
      case SP_REG_EPSR:
        m_aReg[SP_REG_XPSR] = (m_aReg[SP_REG_XPSR] & ~0x0700FC00ull) | (Value & 0x0700FC00u);
        return 0;
      case SP_REG_IPSR:
        m_aReg[SP_REG_XPSR] = (m_aReg[SP_REG_XPSR] & ~0x1FFull) | (Value & 0x1FFu);
        return 0;
      default:
        m_aReg[Index] = Value;
        return 0;
    }
  }

  uint64_t InstCount() const override { return m_Count; }
  uint32_t HaltReason() const override { return m_Reason; }
  int32_t HaltIndex() const override { return m_Index; }
  const SP_CORE_CONF& Conf() const override { return m_Conf; }

 private:
  /* Register numbers that name the same register. */
  static uint32_t _Alias(uint32_t Index) {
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

  SP_BUS* m_pBus;
  SP_CORE_CONF m_Conf;
  uint64_t m_aReg[SP_REG_NUM] = {};
  std::map<uint32_t, uint64_t> m_Extra;  /* registers beyond SP_REG_NUM */
  bool m_Halted = true;
  uint32_t m_Reason = ZELVO_HALT_REASON_DBGRQ;
  int32_t m_Index = -1;
  uint64_t m_Count = 0;
};

}  // namespace

std::unique_ptr<SP_CORE> SP_CreateVirtualCore(SP_BUS* pBus, const SP_CORE_CONF& Conf) {
  return std::unique_ptr<SP_CORE>(new SP_VIRTUAL_CORE(pBus, Conf));
}
