/* SP_VirtualCore: a Cortex-M core that executes nothing. Registers are
 * storage (with the Cortex-M views and aliases of the probe numbering),
 * Reset loads SP and PC from the vector table, Go/Halt switch the run state
 * and the virtual clock advances by the quantum of every call while it runs. */
#include <map>

#include "ZELVO_API.h"
#include "SP_Core.h"

namespace {

class SP_VIRTUAL_CORE : public SP_CORTEXM_REGS {
 public:
  SP_VIRTUAL_CORE(SP_BUS* pBus, const SP_CORE_CONF& Conf) : m_pBus(pBus), m_Conf(Conf) {
    m_aReg[SP_REG_XPSR] = 0x01000000u;
  }

  int Reset() override {
    uint32_t av[2] = {0, 0};
    int r = m_pBus->Read(m_Conf.VectorTable, 8, av) == 8 ? 0 : -1;
    if (m_Conf.pfIsBigEndian != nullptr && m_Conf.pfIsBigEndian(m_Conf.pUser)) {
      av[0] = __builtin_bswap32(av[0]);  /* the vector words in target byte order */
      av[1] = __builtin_bswap32(av[1]);
    }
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

  uint64_t InstCount() const override { return m_Count; }
  uint32_t HaltReason() const override { return m_Reason; }
  int32_t HaltIndex() const override { return m_Index; }
  const SP_CORE_CONF& Conf() const override { return m_Conf; }

 private:
  /* SP follows CONTROL.SPSEL; numbers of other core families are storage. */
  uint64_t _ReadPlain(uint32_t Index) override {
    if (Index == SP_REG_SP) {
      Index = ((uint32_t)m_aReg[SP_REG_CONTROL] & 2u) ? SP_REG_PSP : SP_REG_MSP;
    }
    if (Index < SP_REG_NUM) {
      return m_aReg[Index];
    }
    auto it = m_Extra.find(Index);
    return it != m_Extra.end() ? it->second : 0;
  }
  void _WritePlain(uint32_t Index, uint64_t Value) override {
    if (Index >= SP_REG_NUM) {
      m_Extra[Index] = Value;
      return;
    }
    if (Index == SP_REG_SP) {
      Index = ((uint32_t)m_aReg[SP_REG_CONTROL] & 2u) ? SP_REG_PSP : SP_REG_MSP;
    }
    m_aReg[Index] = Value & 0xFFFFFFFFu;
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
