/* SP_CortexMCore: an emulated Cortex-M core that executes Thumb code.
 *
 * RAM and flash arrays of the bus are mapped into the emulator as they are
 * (no copy), so host reads and writes between quanta see and change what
 * the code sees. Flash is mapped read/execute only: the code changes it
 * through the flash controller alone. Register windows are emulator MMIO
 * windows that call the bus, where peripheral models hang.
 *
 * A block hook counts the instructions of each translated block as it
 * starts (the virtual clock; a block cut short by a halt counts whole) and
 * ends a quantum at a block start. Code breakpoints are code hooks on their
 * address alone. A code hook over all addresses keeps the address of the
 * instruction about to run (the emulator reports faults per block) and
 * turns a watchpoint hit of the previous instruction into a halt.
 * BKPT halts on the BKPT; a fault (unmapped access, write to flash,
 * undefined instruction, any other exception) halts on the faulting
 * instruction with a log line. Interrupts and exception entry are not
 * modelled. Host changes of RAM or flash drop the translations of the
 * changed bytes, so new code in RAM runs as written. */
#include <unicorn/unicorn.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "SP.h"

namespace {

constexpr uint32_t kPage = 0x1000;
constexpr uint32_t kExcpBkpt = 7;  /* the emulator's exception number of BKPT */

enum HALT_CAUSE { CAUSE_NONE, CAUSE_QUANTUM, CAUSE_CODE_BP, CAUSE_WATCH, CAUSE_BKPT, CAUSE_FAULT };

class SP_CORTEXM_CORE : public SP_CORTEXM_REGS {
 public:
  SP_CORTEXM_CORE(SP_BUS* pBus, const SP_CORE_CONF& Conf) : m_pBus(pBus), m_Conf(Conf) {}
  ~SP_CORTEXM_CORE() override {
    m_pBus->SetChangeListener(nullptr, nullptr);
    if (m_uc != nullptr) {
      uc_close(m_uc);
    }
  }

  /* Opens the emulator and maps the bus; "" or the reason it failed. */
  std::string Init() {
    /* Thumb mode and an M-profile model; the M-class mode flag would fix
     * the model at Cortex-M33 whatever is asked for. */
    uc_err e = uc_open(UC_ARCH_ARM, UC_MODE_THUMB, &m_uc);
    if (e != UC_ERR_OK) {
      m_uc = nullptr;
      return std::string("cannot open the emulator: ") + uc_strerror(e);
    }
    uc_cpu_arm Model = _Model(m_Conf.CoreId);
    if (!m_Conf.FPU && Model == UC_CPU_ARM_CORTEX_M4) {
      Model = UC_CPU_ARM_CORTEX_M3;  /* the same instruction set without the floating-point unit */
    }
    uc_ctl_set_cpu_model(m_uc, Model);
    for (SP_BUS_REGION& r : m_pBus->Regions()) {
      e = _Map(r);
      if (e != UC_ERR_OK) {
        char ac[96];
        std::snprintf(ac, sizeof(ac), "cannot map the window at 0x%08X: ", r.Win.Base);
        return ac + std::string(uc_strerror(e));
      }
    }
    uc_hook h;
    uc_hook_add(m_uc, &h, UC_HOOK_BLOCK, (void*)&_OnBlock, this, 1, 0);
    uc_hook_add(m_uc, &m_PreciseHook, UC_HOOK_CODE, (void*)&_OnCode, this, 1, 0);
    uc_hook_add(m_uc, &h, UC_HOOK_INTR, (void*)&_OnIntr, this, 1, 0);
    m_pBus->SetChangeListener(&_OnChanged, this);
    return std::string();
  }

  int Reset() override {
    uint32_t av[2] = {0, 0};
    int r = m_pBus->Read(m_Conf.VectorTable, 8, av) == 8 ? 0 : -1;
    static const int aZero[] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3, UC_ARM_REG_R4,
                                UC_ARM_REG_R5, UC_ARM_REG_R6, UC_ARM_REG_R7, UC_ARM_REG_R8, UC_ARM_REG_R9,
                                UC_ARM_REG_R10, UC_ARM_REG_R11, UC_ARM_REG_R12, UC_ARM_REG_PSP,
                                UC_ARM_REG_PRIMASK, UC_ARM_REG_BASEPRI, UC_ARM_REG_FAULTMASK};
    uint32_t Zero = 0;
    uc_reg_write(m_uc, UC_ARM_REG_CONTROL, &Zero);
    for (int Reg : aZero) {
      uc_reg_write(m_uc, Reg, &Zero);
    }
    _Write(UC_ARM_REG_MSP, av[0] & ~3u);
    _Write(UC_ARM_REG_LR, 0xFFFFFFFFu);
    _Write(UC_ARM_REG_XPSR, 0x01000000u);
    _Write(UC_ARM_REG_PC, (av[1] & ~1u) | 1u);
    m_Stored.clear();
    _SetHalt(ZELVO_HALT_REASON_DBGRQ, -1);
    return r;
  }

  void Go() override {
    if (m_Halted) {
      m_Halted = false;
      m_StepOver = true;
    }
  }

  int Halt() override {
    if (!m_Halted) {
      _SetHalt(ZELVO_HALT_REASON_DBGRQ, -1);
    }
    return 0;
  }

  int Step() override {
    if (!m_Halted) {
      return -1;
    }
    uint16_t Insn = 0;
    uint32_t PC = _Read(UC_ARM_REG_PC);
    if (m_pBus->Read(PC, 2, &Insn) == 2 && (Insn & 0xFF00u) == 0xBE00u) {
      /* a program's BKPT: the step goes past it, as the library does when
       * asked to step over one (Go keeps executing it) */
      _Write(UC_ARM_REG_PC, (PC + 2) | 1u);
      ++m_Count;
      _SetHalt(ZELVO_HALT_REASON_DBGRQ, -1);
      return 0;
    }
    m_StepOver = true;
    m_Halted = false;
    _Run(1, true);
    if (!m_Halted) {
      _SetHalt(ZELVO_HALT_REASON_DBGRQ, -1);  /* stepped: the reason stays a halt request */
    }
    return 0;
  }

  bool IsHalted() const override { return m_Halted; }

  void Advance(uint64_t NumInsts) override {
    if (!m_Halted && NumInsts > 0) {
      _Run(NumInsts);
    }
  }

  uint64_t InstCount() const override { return m_Count; }
  uint32_t HaltReason() const override { return m_Reason; }
  int32_t HaltIndex() const override { return m_Index; }
  const SP_CORE_CONF& Conf() const override { return m_Conf; }
  bool Executes() const override { return true; }

  int AddCodeBP(int32_t Handle, uint32_t Addr) override {
    Addr &= ~1u;
    BP b{Addr, 0};
    if (uc_hook_add(m_uc, &b.Hook, UC_HOOK_CODE, (void*)&_OnBP, this, Addr, Addr) != UC_ERR_OK) {
      return -1;
    }
    uc_ctl_remove_cache(m_uc, Addr, Addr + 4);  /* code translated before gets the hook too */
    m_CodeBPs[Handle] = b;
    _RebuildBPs();
    return 0;
  }
  void RemoveCodeBP(int32_t Handle) override {
    auto it = m_CodeBPs.find(Handle);
    if (it != m_CodeBPs.end()) {
      uc_hook_del(m_uc, it->second.Hook);
      uc_ctl_remove_cache(m_uc, it->second.Addr, it->second.Addr + 4);
      m_CodeBPs.erase(it);
      _RebuildBPs();
    }
  }

  int AddWatch(const SP_WATCH& W) override {
    uint32_t Lo = W.Addr & ~W.AddrMask;
    uint32_t Hi = W.Addr | W.AddrMask;
    WATCH w{W, 0};
    if (uc_hook_add(m_uc, &w.Hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, (void*)&_OnMem, this,
                    Lo >= 3 ? Lo - 3 : 0, Hi) != UC_ERR_OK) {
      return -1;
    }
    m_Watches[W.Handle] = w;
    _DropAllCode();  /* translated again with the new hooks */
    return 0;
  }
  void RemoveWatch(int32_t Handle) override {
    auto it = m_Watches.find(Handle);
    if (it != m_Watches.end()) {
      uc_hook_del(m_uc, it->second.Hook);
      m_Watches.erase(it);
      _DropAllCode();
    }
  }

 private:
  struct WATCH {
    SP_WATCH W;
    uc_hook  Hook;
  };
  struct BP {
    uint32_t Addr;
    uc_hook  Hook;
  };

  static uc_cpu_arm _Model(uint32_t CoreId) {
    switch (CoreId >> 24) {
      case 0x01:
        return UC_CPU_ARM_CORTEX_M0;
      case 0x03:
        return UC_CPU_ARM_CORTEX_M3;
      case 0x06:
        return UC_CPU_ARM_CORTEX_M33;
      case 0x0C:
        return UC_CPU_ARM_CORTEX_M7;
      case 0x0E:
        return ((CoreId >> 16) & 0xFFu) >= 2 ? UC_CPU_ARM_CORTEX_M33 : UC_CPU_ARM_CORTEX_M4;
      default:
        return UC_CPU_ARM_CORTEX_M4;
    }
  }

  /* Page-aligned RAM and flash are mapped directly; anything else goes
   * through MMIO callbacks into the bus (same bytes, slower). */
  uc_err _Map(SP_BUS_REGION& r) {
    bool Aligned = (r.Win.Base % kPage) == 0 && (r.Win.Size % kPage) == 0;
    if (Aligned && r.Win.Kind != SP_WIN_MMIO && !r.pMmio) {
      uint32_t Prot = r.Win.Kind == SP_WIN_FLASH ? (UC_PROT_READ | UC_PROT_EXEC) : UC_PROT_ALL;
      return uc_mem_map_ptr(m_uc, r.Win.Base, r.Win.Size, Prot, r.Data.data());
    }
    uint64_t Lo = r.Win.Base & ~(uint64_t)(kPage - 1);
    uint64_t Hi = ((uint64_t)r.Win.Base + r.Win.Size + kPage - 1) & ~(uint64_t)(kPage - 1);
    for (uint64_t a = Lo; a < Hi; a += kPage) {
      if (m_MmioPages.count(a) != 0) {
        continue;  /* shared with a neighbour window: already routed to the bus */
      }
      std::unique_ptr<MMIO_PAGE>& pg = m_MmioPages[a];
      pg.reset(new MMIO_PAGE{this, a});
      uc_err e = uc_mmio_map(m_uc, a, kPage, &_OnMmioRead, pg.get(), &_OnMmioWrite, pg.get());
      if (e != UC_ERR_OK) {
        return e;
      }
    }
    return UC_ERR_OK;
  }

  /* One MMIO page: the emulator passes offsets inside the mapping. */
  struct MMIO_PAGE {
    SP_CORTEXM_CORE* pCore;
    uint64_t Base;
  };

  static uint64_t _OnMmioRead(uc_engine*, uint64_t Off, unsigned Size, void* pUser) {
    MMIO_PAGE* pg = static_cast<MMIO_PAGE*>(pUser);
    uint64_t Addr = pg->Base + Off;
    uint64_t v = 0;
    if (Size > 8 || pg->pCore->m_pBus->Read(Addr, Size, &v) != Size) {
      pg->pCore->_Fault(Addr, "read from");
    }
    return v;
  }
  static void _OnMmioWrite(uc_engine*, uint64_t Off, unsigned Size, uint64_t Value, void* pUser) {
    MMIO_PAGE* pg = static_cast<MMIO_PAGE*>(pUser);
    uint64_t Addr = pg->Base + Off;
    SP_BUS* pBus = pg->pCore->m_pBus;
    SP_BUS_REGION* r = pBus->Find(Addr);
    bool Flash = r != nullptr && r->Win.Kind == SP_WIN_FLASH;
    if (Size > 8 || r == nullptr || Flash || pBus->Write(Addr, Size, &Value) != Size) {
      pg->pCore->_Fault(Addr, Flash ? "write to flash at" : "write to");
    }
  }

  /* Start of a translated block: the clock and the end of the quantum. */
  static void _OnBlock(uc_engine*, uint64_t Addr, uint32_t Size, void* pUser) {
    SP_CORTEXM_CORE* p = static_cast<SP_CORTEXM_CORE*>(pUser);
    if (p->m_Stepping || p->m_Cause != CAUSE_NONE) {
      return;
    }
    if (p->m_WatchHit >= 0) {  /* the block before ended with a hit */
      p->_Stop(CAUSE_WATCH, (uint32_t)Addr, ZELVO_HALT_REASON_DATA_BP, p->m_WatchHit);
      return;
    }
    if (p->m_Executed >= p->m_Budget) {
      p->m_StopBlockSize = Size;
      p->_Stop(CAUSE_QUANTUM, (uint32_t)Addr, 0, -1);
      return;
    }
    uint32_t n = p->_NumInsts((uint32_t)Addr, Size);
    p->m_Executed += n;
    p->m_Count += n;  /* the clock runs during the quantum: peripherals see time pass */
  }

  /* A code breakpoint's address is about to execute. */
  static void _OnBP(uc_engine*, uint64_t Addr, uint32_t, void* pUser) {
    SP_CORTEXM_CORE* p = static_cast<SP_CORTEXM_CORE*>(pUser);
    auto it = p->m_BPAddrs.find((uint32_t)Addr);
    if (it != p->m_BPAddrs.end()) {
      p->_Stop(CAUSE_CODE_BP, (uint32_t)Addr, ZELVO_HALT_REASON_CODE_BP, it->second);
    }
  }

  /* Every instruction: a watchpoint hit halts before the next one; the
   * address is kept for a fault, which the emulator reports per block. */
  static void _OnCode(uc_engine*, uint64_t Addr, uint32_t, void* pUser) {
    SP_CORTEXM_CORE* p = static_cast<SP_CORTEXM_CORE*>(pUser);
    if (p->m_Stepping && ++p->m_StepCalls > 1) {
      p->_Stop(CAUSE_QUANTUM, (uint32_t)Addr, 0, -1);  /* one instruction done */
      return;
    }
    if (p->m_WatchHit >= 0 && !p->m_Stepping) {
      p->_Stop(CAUSE_WATCH, (uint32_t)Addr, ZELVO_HALT_REASON_DATA_BP, p->m_WatchHit);
      return;
    }
    p->m_LastPC = (uint32_t)Addr;
  }

  /* Instructions of a block of Thumb code (16- and 32-bit encodings). */
  uint32_t _NumInsts(uint32_t Addr, uint32_t Size) {
    auto it = m_BlockInsts.find(Addr);
    if (it != m_BlockInsts.end() && it->second.first == Size) {
      return it->second.second;
    }
    std::vector<uint8_t> Code(Size + 2, 0);
    m_pBus->Read(Addr, Size, Code.data());
    uint32_t n = 0;
    for (uint32_t i = 0; i < Size; ++n) {
      uint32_t Hw = Code[i] | ((uint32_t)Code[i + 1] << 8);
      i += (Hw >> 11) >= 0x1Du ? 4 : 2;
    }
    m_BlockInsts[Addr] = {Size, n};
    return n;
  }

  /* Bytes changed behind the emulator's back: drop their translations. */
  static void _OnChanged(void* pUser, uint64_t Addr, uint32_t n) {
    SP_CORTEXM_CORE* p = static_cast<SP_CORTEXM_CORE*>(pUser);
    if (p->m_InRun) {
      p->m_Pending.push_back({Addr, n});  /* changed by the running code's peripherals: after the run */
    } else {
      p->_DropCode(Addr, n);
    }
  }
  void _DropAllCode() {
    for (const SP_BUS_REGION& r : m_pBus->Regions()) {
      if (r.Win.Kind != SP_WIN_MMIO) {
        uc_ctl_remove_cache(m_uc, r.Win.Base, (uint64_t)r.Win.Base + r.Win.Size);
      }
    }
  }
  void _DropCode(uint64_t Addr, uint32_t n) {
    uc_ctl_remove_cache(m_uc, Addr, Addr + n);
    m_BlockInsts.clear();
  }

  static void _OnIntr(uc_engine*, uint32_t IntNo, void* pUser) {
    SP_CORTEXM_CORE* p = static_cast<SP_CORTEXM_CORE*>(pUser);
    uint32_t PC = p->m_LastPC;
    if (IntNo == kExcpBkpt) {
      p->_Stop(CAUSE_BKPT, PC, ZELVO_HALT_REASON_CODE_BP, -1);
    } else {
      SP_LogOut("Core halted: exception %u at PC = 0x%08X (not modelled)", IntNo, PC);
      p->_Stop(CAUSE_FAULT, PC, ZELVO_HALT_REASON_VCATCH, -1);
    }
  }

  static bool _OnMem(uc_engine*, uc_mem_type Type, uint64_t Addr, int Size, int64_t Value, void* pUser) {
    SP_CORTEXM_CORE* p = static_cast<SP_CORTEXM_CORE*>(pUser);
    bool Write = Type == UC_MEM_WRITE;
    uint8_t Acc = (uint8_t)((Write ? 1u : 0u) | ((Size == 4 ? 2u : Size == 2 ? 1u : 0u) << 1) | 8u);
    uint32_t Data = (uint32_t)Value;
    SP_BUS_REGION* r = p->m_pBus->Find(Addr);
    if (!Write && r != nullptr && r->Win.Kind != SP_WIN_MMIO) {
      p->m_pBus->Read(Addr, (uint32_t)std::min(Size, 4), &Data);  /* a register read is not repeated */
    }
    for (const auto& kv : p->m_Watches) {
      const SP_WATCH& W = kv.second.W;
      bool AddrHit = false;
      for (int i = 0; i < Size && !AddrHit; ++i) {
        AddrHit = (((uint32_t)Addr + (uint32_t)i) ^ W.Addr) & ~W.AddrMask ? false : true;
      }
      if (AddrHit && ((Acc ^ W.Access) & ~W.AccessMask) == 0 && ((Data ^ W.Data) & ~W.DataMask) == 0) {
        p->m_WatchHit = W.Handle;
        break;
      }
    }
    return true;
  }

  void _Stop(HALT_CAUSE Cause, uint32_t PC, uint32_t Reason, int32_t Index) {
    if (m_Cause != CAUSE_NONE) {
      return;
    }
    m_Cause = Cause;
    m_StopPC = PC;
    m_StopReason = Reason;
    m_StopIndex = Index;
    uc_emu_stop(m_uc);
  }

  void _Fault(uint64_t Addr, const char* sWhat) {
    uint32_t PC = m_LastPC;
    if (m_Cause == CAUSE_NONE) {
      SP_LogOut("Core halted: %s unmapped or protected address 0x%08X at PC = 0x%08X", sWhat, (uint32_t)Addr, PC);
    }
    _Stop(CAUSE_FAULT, PC, ZELVO_HALT_REASON_VCATCH, -1);
  }

  /* Runs about n instructions from PC, to the end of a block (exactly one
   * instruction when stepping); a Go or Step arms the step-over. */
  void _Run(uint64_t n, bool Step = false) {
    m_Budget = n;
    m_Executed = 0;
    m_Cause = CAUSE_NONE;
    m_WatchHit = -1;
    m_Stepping = Step;
    m_StartPC = _Read(UC_ARM_REG_PC);
    uc_err e = UC_ERR_OK;
    auto itBP = m_StepOver ? m_BPAddrs.find(m_StartPC) : m_BPAddrs.end();
    m_StepOver = false;
    if (itBP != m_BPAddrs.end()) {
      /* resuming from a breakpoint: its instruction runs once without it, as a debugger steps over */
      BP& b = m_CodeBPs[itBP->second];
      uc_hook_del(m_uc, b.Hook);
      uc_ctl_remove_cache(m_uc, b.Addr, b.Addr + 4);
      m_InRun = true;
      m_Stepping = true;
      m_StepCalls = 0;
      e = uc_emu_start(m_uc, m_StartPC | 1u, 0xFFFFFFFFu, 0, 0);
      m_InRun = false;
      m_Stepping = Step;
      if (m_Cause == CAUSE_QUANTUM) {
        m_Cause = CAUSE_NONE;
      }
      uc_hook_add(m_uc, &b.Hook, UC_HOOK_CODE, (void*)&_OnBP, this, b.Addr, b.Addr);
      uc_ctl_remove_cache(m_uc, b.Addr, b.Addr + 4);
      if (m_Cause == CAUSE_NONE && e == UC_ERR_OK) {
        ++m_Count;
        ++m_Executed;
        if (!Step) {
          uc_reg_read(m_uc, UC_ARM_REG_PC, &m_StartPC);
          m_StartPC &= ~1u;
          m_InRun = true;
          e = uc_emu_start(m_uc, m_StartPC | 1u, 0xFFFFFFFFu, 0, 0);
          m_InRun = false;
        }
      }
      Step = false;  /* the stepped instruction is counted */
    } else {
      m_InRun = true;
      m_StepCalls = 0;
      e = uc_emu_start(m_uc, m_StartPC | 1u, 0xFFFFFFFFu, 0, 0);
      m_InRun = false;
      if (Step && m_Cause == CAUSE_QUANTUM) {
        m_Cause = CAUSE_NONE;
      }
    }
    if (e != UC_ERR_OK && m_Cause == CAUSE_NONE) {
      uint32_t PC = (e == UC_ERR_FETCH_UNMAPPED || e == UC_ERR_FETCH_PROT) ? _Read(UC_ARM_REG_PC) : m_LastPC;
      SP_LogOut("Core halted: %s at PC = 0x%08X", uc_strerror(e), PC);
      m_Cause = CAUSE_FAULT;
      m_StopPC = PC;
      m_StopReason = ZELVO_HALT_REASON_VCATCH;
      m_StopIndex = -1;
    }
    if (m_WatchHit >= 0 && m_Cause == CAUSE_NONE) {  /* hit by the last instruction of the run */
      m_Cause = CAUSE_WATCH;
      m_StopPC = _Read(UC_ARM_REG_PC);
      m_StopReason = ZELVO_HALT_REASON_DATA_BP;
      m_StopIndex = m_WatchHit;
    }
    if (Step && (m_Cause == CAUSE_NONE || m_Cause == CAUSE_WATCH)) {
      ++m_Count;  /* the stepped instruction */
    }
    if (m_Cause == CAUSE_QUANTUM) {
      if (_Read(UC_ARM_REG_PC) != m_StopPC) {  /* the block ran after all: count it */
        uint32_t k = _NumInsts(m_StopPC, m_StopBlockSize);
        m_Executed += k;
        m_Count += k;
      }
      m_Cause = CAUSE_NONE;
    } else if (m_Cause != CAUSE_NONE) {
      _Write(UC_ARM_REG_PC, m_StopPC | 1u);
      _SetHalt(m_StopReason, m_StopIndex);
    }
    for (const auto& c : m_Pending) {
      _DropCode(c.first, c.second);
    }
    m_Pending.clear();
  }

  void _SetHalt(uint32_t Reason, int32_t Index) {
    m_Halted = true;
    m_Reason = Reason;
    m_Index = Index;
  }

  void _RebuildBPs() {
    m_BPAddrs.clear();
    for (const auto& kv : m_CodeBPs) {
      m_BPAddrs.emplace(kv.second.Addr, kv.first);
    }
  }

  /* Registers the emulator holds go to it; the others are storage. S0 to
   * S31 (33 to 64) are the emulator's when the core has an FPU. */
  int _Reg(uint32_t Index) const {
    if (m_Conf.FPU && Index >= SP_REG_S0 && Index <= SP_REG_S31) {
      return UC_ARM_REG_S0 + (int)(Index - SP_REG_S0);
    }
    return _UcReg(Index);
  }
  uint64_t _ReadPlain(uint32_t Index) override {
    int Reg = _Reg(Index);
    if (Reg != UC_ARM_REG_INVALID) {
      return _Read(Reg);
    }
    auto it = m_Stored.find(Index);
    return it != m_Stored.end() ? it->second : 0;
  }
  void _WritePlain(uint32_t Index, uint64_t Value) override {
    uint32_t v = (uint32_t)Value;
    if (Index == SP_REG_PC) {
      v |= 1u;  /* the core always runs Thumb code */
    }
    int Reg = _Reg(Index);
    if (Reg != UC_ARM_REG_INVALID) {
      _Write(Reg, v);
    } else {
      m_Stored[Index] = Index < SP_REG_NUM ? (uint64_t)v : Value;  /* not modelled: storage */
    }
  }

  /* The emulator register of a probe register number, or INVALID. */
  static int _UcReg(uint32_t Index) {
    if (Index <= 12) {
      return UC_ARM_REG_R0 + (int)Index;
    }
    switch (Index) {
      case SP_REG_SP:
        return UC_ARM_REG_SP;
      case SP_REG_LR:
        return UC_ARM_REG_LR;
      case SP_REG_PC:
        return UC_ARM_REG_PC;
      case SP_REG_XPSR:
        return UC_ARM_REG_XPSR;
      case SP_REG_MSP:
        return UC_ARM_REG_MSP;
      case SP_REG_PSP:
        return UC_ARM_REG_PSP;
      case SP_REG_PRIMASK:
        return UC_ARM_REG_PRIMASK;
      case SP_REG_BASEPRI:
        return UC_ARM_REG_BASEPRI;
      case SP_REG_FAULTMASK:
        return UC_ARM_REG_FAULTMASK;
      case SP_REG_CONTROL:
        return UC_ARM_REG_CONTROL;
      case SP_REG_FPSCR:
        return UC_ARM_REG_FPSCR;
      default:
        return UC_ARM_REG_INVALID;
    }
  }

  uint32_t _Read(int Reg) const {
    uint32_t v = 0;
    uc_reg_read(m_uc, Reg, &v);
    if (Reg == UC_ARM_REG_PC) {
      v &= ~1u;
    }
    return v;
  }
  void _Write(int Reg, uint32_t v) { uc_reg_write(m_uc, Reg, &v); }

  SP_BUS* m_pBus;
  SP_CORE_CONF m_Conf;
  uc_engine* m_uc = nullptr;
  std::map<uint64_t, std::unique_ptr<MMIO_PAGE>> m_MmioPages;
  std::map<uint32_t, uint64_t> m_Stored;        /* registers the emulator lacks */
  std::map<int32_t, BP> m_CodeBPs;              /* handle -> address and hook */
  std::map<uint32_t, int32_t> m_BPAddrs;        /* address -> handle */
  std::map<int32_t, WATCH> m_Watches;           /* handle -> watch */
  uc_hook m_PreciseHook = 0;                    /* per-instruction hook */
  std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> m_BlockInsts;  /* block -> size, count */
  std::vector<std::pair<uint64_t, uint32_t>> m_Pending;  /* changes made during a run */
  bool m_Halted = true;
  uint32_t m_Reason = ZELVO_HALT_REASON_DBGRQ;
  int32_t m_Index = -1;
  uint64_t m_Count = 0;
  /* the current run */
  uint64_t m_Budget = 0, m_Executed = 0;
  bool m_StepOver = false, m_Stepping = false, m_InRun = false;
  uint32_t m_StartPC = 0, m_StopBlockSize = 0, m_LastPC = 0;
  uint32_t m_StepCalls = 0;                     /* instructions begun while stepping */
  int32_t m_WatchHit = -1;
  HALT_CAUSE m_Cause = CAUSE_NONE;
  uint32_t m_StopPC = 0, m_StopReason = 0;
  int32_t m_StopIndex = -1;
};

}  // namespace

std::unique_ptr<SP_CORE> SP_CreateCortexMCore(SP_BUS* pBus, const SP_CORE_CONF& Conf, std::string* psError) {
  std::unique_ptr<SP_CORTEXM_CORE> p(new SP_CORTEXM_CORE(pBus, Conf));
  std::string sErr = p->Init();
  if (!sErr.empty()) {
    if (psError != nullptr) {
      *psError = sErr;
    }
    return nullptr;
  }
  return std::unique_ptr<SP_CORE>(p.release());
}
