/* SP_VirtualCore: cores that execute nothing. Go/Halt switch the run state,
 * Step counts one instruction and the virtual clock advances by the
 * quantum of every call while the core runs.
 *
 * The Cortex-M virtual core keeps its registers with the views and aliases
 * of the probe numbering and loads SP and PC from the vector table at
 * Reset. The plain virtual core of the other families keeps 64-bit
 * registers by number, without aliases, and takes its reset values from
 * the target's "regs"; it reads no vector table. Each resume of the plain
 * core takes the next event of the target's "halt_script" (bytes written,
 * registers set, halted at the event's PC); code breakpoints there are
 * bookkeeping. */
#include <map>

#include "ZELVO_API.h"
#include "SP.h"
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
  void _Halted() { _HaltedAt(ZELVO_HALT_REASON_DBGRQ, -1); }  /* halted by request (Halt, Reset) */
  void _HaltedAt(uint32_t Reason, int32_t Index) {
    m_Halted = true;
    m_Reason = Reason;
    m_Index = Index;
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

/* The program counter's register number of a family (scripted halts). */
uint32_t _PCRegister(uint32_t Family, const std::map<uint32_t, uint64_t>& Reg) {
  switch (Family) {
    case 19: return 0x1080u;  /* RISC-V */
    case 22: return 0;        /* Xtensa */
    case 13: return 19;       /* RX */
    case 17: return 54;       /* MIPS */
    case 20: {                /* ARMv8: PSTATE/CPSR (41) bit 4 set = AArch32 state */
      auto it = Reg.find(41);
      return it != Reg.end() && (it->second & 0x10u) != 0 ? 147u : 33u;
    }
    default: return 9;        /* classic ARM and Cortex-A/R */
  }
}

class SP_PLAIN_CORE : public SP_VIRTUAL_RUN<SP_CORE> {
 public:
  SP_PLAIN_CORE(SP_BUS* pBus, const SP_CORE_CONF& Conf) : SP_VIRTUAL_RUN(Conf), m_pBus(pBus), m_Reg(Conf.ResetRegs) {}

  /* A resume takes the next scripted halt, if any: its bytes and registers
   * are in place and the core has halted at its PC when the call returns. */
  void Go() override {
    SP_VIRTUAL_RUN::Go();
    if (m_NextEvent >= m_Conf.HaltScript.size()) {
      return;
    }
    const SP_HALT_EVENT& Ev = m_Conf.HaltScript[m_NextEvent++];
    for (const auto& m : Ev.Mem) {
      uint32_t n = (uint32_t)m.second.size();
      if (m_pBus->Write(m.first, n, m.second.data()) != n) {
        SP_ErrorOut("halt_script: cannot write %u bytes at 0x%llX (no RAM there)", n, (unsigned long long)m.first);
      }
    }
    for (const auto& r : Ev.Regs) {
      WriteReg(r.first, r.second);
    }
    WriteReg(_PCRegister(m_Conf.Family, m_Reg), Ev.PC);
    _HaltedAt(ZELVO_HALT_REASON_CODE_BP, -1);
  }
  /* Breakpoints are bookkeeping only: nothing executes, so none hits. */
  int AddCodeBP(int32_t Handle, uint32_t Addr) override {
    (void)Handle;
    (void)Addr;
    return 0;
  }

  int Reset() override {
    m_Reg = m_Conf.ResetRegs;
    _Halted();
    return 0;
  }
  uint64_t ReadReg(uint32_t Index) override {
    if (_IsZeroReg(Index)) {
      return 0;
    }
    auto it = m_Reg.find(Index);
    return it != m_Reg.end() ? it->second : 0;
  }
  int WriteReg(uint32_t Index, uint64_t Value) override {
    if (!_IsZeroReg(Index)) {
      m_Reg[Index] = Value;
    }
    return 0;
  }

 private:
  SP_BUS* m_pBus;
  size_t m_NextEvent = 0;  /* the scripted halt of the next resume (kept across resets) */
  /* RISC-V x0 (0x1000) reads 0 and ignores writes. */
  bool _IsZeroReg(uint32_t Index) const { return m_Conf.Family == 19 && Index == 0x1000u; }
  std::map<uint32_t, uint64_t> m_Reg;
};

}  // namespace

bool SP_IsCortexMFamily(uint32_t Family) { return Family == 1 || Family == 3 || Family == 6 || Family == 14; }

std::unique_ptr<SP_CORE> SP_CreateVirtualCore(SP_BUS* pBus, const SP_CORE_CONF& Conf) {
  if (!SP_IsCortexMFamily(Conf.Family)) {
    return std::unique_ptr<SP_CORE>(new SP_PLAIN_CORE(pBus, Conf));
  }
  return std::unique_ptr<SP_CORE>(new SP_VIRTUAL_CORE(pBus, Conf));
}
