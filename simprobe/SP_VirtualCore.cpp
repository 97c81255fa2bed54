/* SP_VirtualCore: cores that execute nothing. Go/Halt switch the run state,
 * Step counts one instruction and the virtual clock advances by the
 * quantum of every call while the core runs.
 *
 * The Cortex-M virtual core keeps its registers with the views and aliases
 * of the probe numbering and loads SP and PC from the vector table at
 * Reset. The plain virtual core of the other families keeps 64-bit
 * registers by number, without aliases, and takes its reset values from
 * the target's "regs"; it reads no vector table. */
#include <map>

#include "ZELVO_API.h"
#include "SP_Core.h"

namespace {

/* Run state, halt reasons and clock, shared by both virtual cores. */
template <typename BASE>
class SP_VIRTUAL_RUN : public BASE {
 public:
  explicit SP_VIRTUAL_RUN(const SP_CORE_CONF& Conf) : m_Conf(Conf) {}

  void Go() override { m_Halted = false; }
  int Halt() override {
    if (!m_Halted) {
      _Halted();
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

 protected:
  void _Halted() {  /* halted by request (Halt, Reset) */
    m_Halted = true;
    m_Reason = ZELVO_HALT_REASON_DBGRQ;
    m_Index = -1;
  }
  SP_CORE_CONF m_Conf;

 private:
  bool m_Halted = true;
  uint32_t m_Reason = ZELVO_HALT_REASON_DBGRQ;
  int32_t m_Index = -1;
  uint64_t m_Count = 0;
};

class SP_VIRTUAL_CORE : public SP_VIRTUAL_RUN<SP_CORTEXM_REGS> {
 public:
  SP_VIRTUAL_CORE(SP_BUS* pBus, const SP_CORE_CONF& Conf) : SP_VIRTUAL_RUN(Conf), m_pBus(pBus) {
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
    _Halted();
    return r;
  }

 private:
  /* SP follows CONTROL.SPSEL. */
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
  uint64_t m_aReg[SP_REG_NUM] = {};
  std::map<uint32_t, uint64_t> m_Extra;  /* registers beyond SP_REG_NUM */
};

class SP_PLAIN_CORE : public SP_VIRTUAL_RUN<SP_CORE> {
 public:
  explicit SP_PLAIN_CORE(const SP_CORE_CONF& Conf) : SP_VIRTUAL_RUN(Conf), m_Reg(Conf.ResetRegs) {}

  int Reset() override {
    m_Reg = m_Conf.ResetRegs;
    _Halted();
    return 0;
  }
  uint64_t ReadReg(uint32_t Index) override {
    auto it = m_Reg.find(Index);
    return it != m_Reg.end() ? it->second : 0;
  }
  int WriteReg(uint32_t Index, uint64_t Value) override {
    m_Reg[Index] = Value;
    return 0;
  }

 private:
  std::map<uint32_t, uint64_t> m_Reg;
};

}  // namespace

bool SP_IsCortexMFamily(uint32_t Family) { return Family == 1 || Family == 3 || Family == 6 || Family == 14; }

std::unique_ptr<SP_CORE> SP_CreateVirtualCore(SP_BUS* pBus, const SP_CORE_CONF& Conf) {
  if (!SP_IsCortexMFamily(Conf.Family)) {
    return std::unique_ptr<SP_CORE>(new SP_PLAIN_CORE(Conf));
  }
  return std::unique_ptr<SP_CORE>(new SP_VIRTUAL_CORE(pBus, Conf));
}
