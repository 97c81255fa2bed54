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
 * ends a quantum at a block start, before the block runs. Code breakpoints
 * are code hooks on their address alone. A code hook over all addresses
 * keeps the address of the instruction about to run (the emulator reports
 * faults per block), stops a step after one instruction and turns a
 * watchpoint hit of the previous instruction into a halt.
 * BKPT halts on the BKPT; a fault (unmapped access, write to flash,
 * undefined instruction, any other exception) halts on the faulting
 * instruction with a log line. Interrupts and exception entry are not
 * modelled. Host changes of RAM or flash drop the translations of the
 * changed bytes, so new code in RAM runs as written.
 *
 * Plain blocks run without the per-instruction hook: a block whose every
 * instruction is register arithmetic or a branch that cannot fault (see
 * _Plain16/_Plain32) has no instruction whose address a halt could need;
 * nor has one with a single load besides (a status poll loop): a load
 * that fails halts the emulator at once, and the block hook keeps the
 * load's address for the fault.
 * The emulator puts a code hook only into blocks translated while the hook
 * exists, so a plain block is translated again with the hook taken away
 * for that moment (_Replain), at its start before it runs, in the state it
 * runs in: the emulator keeps a translation for the processor state it was
 * made in. The run stops there (not counted) and goes on. That happens to
 * a plain block seen for the first time, to one whose translation was
 * dropped since, and to one whose plain translation the emulator does not
 * take (another state, or translated again by itself): its first
 * instruction meets the instruction hook (_PlainMissed).
 * A step needs the hook in the block it starts in, whose plain translation
 * it drops, and ends at the next block start where the next block runs
 * plain. A step-over lets its breakpoint's hook pass once and drops
 * nothing; setting or clearing a breakpoint drops the translations of its
 * own address. Watchpoints and
 * the instruction trace need every instruction: all translations are
 * dropped (_Precise), and while one is set no block runs plain. Quanta end
 * at the same block starts either way, so the virtual clock and the state
 * do not depend on it. */
#include <unicorn/unicorn.h>

#include <algorithm>
#include <map>
#include <set>

#include "SP.h"

namespace {

constexpr uint32_t kPage = 0x1000;
constexpr uint32_t kExcpBkpt = 7;  /* the emulator's exception number of BKPT */

enum HALT_CAUSE { CAUSE_NONE, CAUSE_QUANTUM, CAUSE_CODE_BP, CAUSE_WATCH, CAUSE_BKPT, CAUSE_FAULT, CAUSE_REPLAIN };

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
    m_Thumb2 = Model != UC_CPU_ARM_CORTEX_M0;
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
    _UnplainAt(PC);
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

  int SetInstTrace(SP_INST_RING* pRing) override {
    m_pTrace = pRing;
    m_TraceOpen = false;
    if (pRing != nullptr) {
      _Precise();  /* every instruction runs with the hook while tracing */
    } else {
      _ForgetAll();  /* plain blocks run plain again */
    }
    return 0;
  }

  int AddCodeBP(int32_t Handle, uint32_t Addr) override {
    Addr &= ~1u;
    BP b{Addr, 0};
    if (uc_hook_add(m_uc, &b.Hook, UC_HOOK_CODE, (void*)&_OnBP, this, Addr, Addr) != UC_ERR_OK) {
      return -1;
    }
    _DropRange(Addr, Addr + 2);  /* code translated before gets the hook too */
    auto itOld = m_CodeBPs.find(Handle);
    if (itOld != m_CodeBPs.end()) {
      _UnindexBP(itOld->second.Addr, Handle);
    }
    m_CodeBPs[Handle] = b;
    _IndexBP(Addr, Handle);
    return 0;
  }
  void RemoveCodeBP(int32_t Handle) override {
    auto it = m_CodeBPs.find(Handle);
    if (it != m_CodeBPs.end()) {
      uint32_t Addr = it->second.Addr;
      uc_hook_del(m_uc, it->second.Hook);
      _DropRange(Addr, Addr + 2);
      m_CodeBPs.erase(it);
      _UnindexBP(Addr, Handle);
      _Forget(Addr);  /* a plain block without the breakpoint runs plain again */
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
  /* A translated block as the block hook saw it (address and size): its
   * instruction count, whether it is plain, and the address a fault in it
   * is reported at when it runs plain (its load; else its start). Key 0 is
   * no block. */
  struct BLOCK {
    uint64_t Key;
    uint32_t Count;
    bool     Plain;
    bool     Live;      /* its plain translation is in place (as in m_Fast) */
    uint32_t FaultPC;
  };
  /* A plain block: its size, whether its plain translation is in place,
   * and whether the emulator translated it to another size (it then runs
   * with the hook until its code changes). */
  struct FAST {
    uint32_t Size;
    bool     Live;
    bool     Refused;
  };
  static constexpr uint32_t kBlocks = 1024;  /* direct-mapped by address */
  static constexpr uint32_t kNoAddr = 1;     /* no instruction address (they are even) */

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

  /* Start of a translated block: the clock and the end of the quantum.
   * The common case (running, a block seen before, time left) stays short;
   * everything else is _OnBlockSlow. */
  static void _OnBlock(uc_engine*, uint64_t Addr, uint32_t Size, void* pUser) {
    SP_CORTEXM_CORE* p = static_cast<SP_CORTEXM_CORE*>(pUser);
    const BLOCK& b = p->m_aBlock[(Addr >> 1) & (kBlocks - 1)];
    uint64_t Count = p->m_Count;
    if (__builtin_expect(b.Key == (Addr | ((uint64_t)Size << 32)) && Count < p->m_FastEnd, 1)) {
      p->m_Count = Count + b.Count;  /* the clock runs during the quantum: peripherals see time pass */
      p->m_LastPC = b.FaultPC;       /* a hooked block's instructions name themselves */
      p->m_PlainAt = b.Live ? (uint32_t)Addr : kNoAddr;
      return;
    }
    p->_OnBlockSlow((uint32_t)Addr, Size);
  }
  __attribute__((noinline)) void _OnBlockSlow(uint32_t Addr, uint32_t Size) {
    m_TraceOpen = false;  /* a block starts: the instruction before completed */
    m_CodeLo = std::min(m_CodeLo, (uint64_t)Addr);  /* every translation passes here once at least */
    m_CodeHi = std::max(m_CodeHi, (uint64_t)Addr + Size);
    m_PlainAt = kNoAddr;
    if (m_Stepping && m_StepCalls > 0 && m_Cause == CAUSE_NONE) {
      m_StopAtBlock = true;  /* the stepped instruction ended its block: the next one may run plain */
      _Stop(CAUSE_QUANTUM, Addr, 0, -1);
      return;
    }
    if (m_Stepping || m_Cause != CAUSE_NONE) {
      return;
    }
    if (m_WatchHit >= 0) {  /* the block before ended with a hit */
      _Stop(CAUSE_WATCH, Addr, ZELVO_HALT_REASON_DATA_BP, m_WatchHit);
      return;
    }
    if (m_Count >= m_RunEnd) {
      _Stop(CAUSE_QUANTUM, Addr, 0, -1);  /* the block does not run */
      return;
    }
    BLOCK& b = m_aBlock[(Addr >> 1) & (kBlocks - 1)];
    if (b.Key != _Key(Addr, Size)) {
      _Learn(b, Addr, Size);
    }
    if (b.Plain && !b.Live && _MayRunPlain(Addr, Size)) {
      m_ReplainAt = Addr;
      _Stop(CAUSE_REPLAIN, Addr, 0, -1);  /* translated plain, then it starts again */
      return;
    }
    m_Count += b.Count;
    m_LastPC = b.FaultPC;
    m_PlainAt = b.Live ? Addr : kNoAddr;
  }
  bool _MayRunPlain(uint32_t Addr, uint32_t Size) const {
    auto it = m_Fast.find(Addr);
    return m_Watches.empty() && m_pTrace == nullptr && it != m_Fast.end() && it->second.Size == Size &&
           !it->second.Refused && !_HoldsBP(Addr, Size);
  }
  static uint64_t _Key(uint32_t Addr, uint32_t Size) { return ((uint64_t)Size << 32) | Addr; }
  /* The block hook's short way is open only while nothing but the clock is to watch. */
  void _Arm() { m_FastEnd = (m_Stepping || m_Cause != CAUSE_NONE || m_WatchHit >= 0) ? 0 : m_RunEnd; }

  /* A code breakpoint's address is about to execute (the one stepped over passes). */
  static void _OnBP(uc_engine*, uint64_t Addr, uint32_t, void* pUser) {
    SP_CORTEXM_CORE* p = static_cast<SP_CORTEXM_CORE*>(pUser);
    if ((uint32_t)Addr == p->m_StepOverAt) {
      p->m_StepOverAt = kNoAddr;
      return;
    }
    auto it = p->m_BPHandlesAt.find((uint32_t)Addr);
    if (it != p->m_BPHandlesAt.end()) {
      p->_Stop(CAUSE_CODE_BP, (uint32_t)Addr, ZELVO_HALT_REASON_CODE_BP, *it->second.begin());
    }
  }

  /* Every instruction: a watchpoint hit halts before the next one; the
   * address is kept for a fault, which the emulator reports per block. */
  static void _OnCode(uc_engine*, uint64_t Addr, uint32_t, void* pUser) {
    SP_CORTEXM_CORE* p = static_cast<SP_CORTEXM_CORE*>(pUser);
    if (__builtin_expect(p->m_PlainAt != kNoAddr, 0)) {
      p->_PlainMissed();
      return;
    }
    p->m_TraceOpen = false;  /* the instruction before (if any) completed */
    if (p->m_Stepping && ++p->m_StepCalls > 1) {
      p->_Stop(CAUSE_QUANTUM, (uint32_t)Addr, 0, -1);  /* one instruction done */
      return;
    }
    if (p->m_WatchHit >= 0 && !p->m_Stepping) {
      p->_Stop(CAUSE_WATCH, (uint32_t)Addr, ZELVO_HALT_REASON_DATA_BP, p->m_WatchHit);
      return;
    }
    p->m_LastPC = (uint32_t)Addr;
    if (p->m_pTrace != nullptr) {
      p->m_pTrace->Push((uint32_t)Addr);
      p->m_TraceOpen = true;
    }
  }

  /* Counts the instructions of a block of Thumb code (16- and 32-bit
   * encodings) and tells whether it is plain; a plain block seen for the
   * first time joins the list. */
  void _Learn(BLOCK& b, uint32_t Addr, uint32_t Size) {
    std::vector<uint8_t> Code(Size + 2, 0);
    m_pBus->Read(Addr, Size, Code.data());
    uint32_t n = 0;
    bool Plain = true;
    uint32_t LoadPC = 0, Loads = 0;
    for (uint32_t i = 0; i < Size; ++n) {
      uint32_t Hw = Code[i] | ((uint32_t)Code[i + 1] << 8);
      bool Load;
      if ((Hw >> 11) >= 0x1Du) {
        uint32_t Hw2 = i + 3 < Code.size() ? Code[i + 2] | ((uint32_t)Code[i + 3] << 8) : 0;
        Load = m_Thumb2 && _Load32(Hw, Hw2);
        Plain = Plain && (Load || _Plain32(Hw, Hw2, m_Thumb2));
        i += 4;
      } else {
        Load = _Load16(Hw);
        Plain = Plain && (Load || _Plain16(Hw, m_Thumb2));
        i += 2;
      }
      if (Load && Loads++ == 0) {
        LoadPC = Addr + i - ((Hw >> 11) >= 0x1Du ? 4 : 2);
      }
    }
    Plain = Plain && Loads <= 1;
    auto it = m_Fast.find(Addr);
    bool Live = Plain && it != m_Fast.end() && it->second.Live && it->second.Size == Size;
    b = BLOCK{_Key(Addr, Size), n, Plain, Live, Plain && Loads == 1 ? LoadPC : Addr};
    if (Plain && m_Watches.empty() && m_pTrace == nullptr) {
      m_Fast.emplace(Addr, FAST{Size, false, false});
    }
  }

  /* A 16-bit load of a low register that writes back nothing: LDR, LDRB,
   * LDRH, LDRSB, LDRSH with an immediate or register offset, from the
   * literal pool or SP-relative. It cannot change the flow; a fault in it
   * is a data fault at its own address. */
  static bool _Load16(uint32_t h) {
    switch (h >> 11) {
      case 0x09:                         /* LDR literal */
      case 0x0D: case 0x0F: case 0x11:   /* LDR, LDRB, LDRH immediate */
      case 0x13:                         /* LDR SP-relative */
        return true;
      case 0x0A: case 0x0B:
        return ((h >> 9) & 7u) >= 3u;    /* LDRSB, LDR, LDRH, LDRB, LDRSH register */
      default:
        return false;
    }
  }

  /* The same for 32-bit encodings: the 12-bit immediate and the register
   * forms, never into SP or PC (the other forms can write back). */
  static bool _Load32(uint32_t h1, uint32_t h2) {
    uint32_t Rt = h2 >> 12;
    if ((h1 & 0xFE10u) != 0xF810u || ((h1 >> 5) & 3u) == 3u || Rt == 13u || Rt == 15u) {
      return false;  /* not a load of a byte, halfword or word */
    }
    if ((h1 & 0x0100u) != 0 && ((h1 >> 5) & 3u) == 2u) {
      return false;  /* no signed word load */
    }
    if ((h1 & 0x0080u) != 0) {
      return true;   /* 12-bit immediate offset, literal included */
    }
    return (h1 & 0xFu) != 15u && (h2 & 0x0FC0u) == 0;  /* register offset */
  }

  /* A 16-bit Thumb instruction that cannot fault, halt or end up needing
   * its own address: register and immediate arithmetic that writes neither
   * SP nor PC, and branches that cannot change state or raise anything. */
  static bool _Plain16(uint32_t h, bool Thumb2) {
    switch (h >> 11) {
      case 0x00: case 0x01: case 0x02: case 0x03:  /* shifts, 3-bit add/sub */
      case 0x04: case 0x05: case 0x06: case 0x07:  /* mov/cmp/add/sub imm8 */
      case 0x14: case 0x15:                        /* ADR, ADD Rd, SP, #imm */
      case 0x1C:                                   /* B */
        return true;
      case 0x08: {
        if ((h & 0xFC00u) == 0x4000u) {
          return true;  /* AND .. MVN */
        }
        uint32_t Op = (h >> 8) & 3u;             /* ADD, CMP, MOV of high registers; BX/BLX */
        uint32_t Rd = ((h >> 4) & 8u) | (h & 7u);
        return Op == 1u || (Op != 3u && Rd != 13u && Rd != 15u);
      }
      case 0x16: case 0x17:
        if ((h & 0xFF00u) == 0xB200u) {
          return true;  /* SXTH, SXTB, UXTH, UXTB */
        }
        if ((h & 0xFF00u) == 0xBA00u) {
          return (h & 0xC0u) != 0x80u;  /* REV, REV16, REVSH */
        }
        if (!Thumb2) {
          return h == 0xBF00u;  /* NOP */
        }
        if ((h & 0xF500u) == 0xB100u) {
          return true;  /* CBZ, CBNZ */
        }
        return (h & 0xFF00u) == 0xBF00u && ((h & 0xFu) != 0 || h == 0xBF00u);  /* IT, NOP */
      case 0x1A: case 0x1B:
        return ((h >> 8) & 0xFu) < 0xEu;  /* B<cond>; not UDF or SVC */
      default:
        return false;
    }
  }

  /* The same for 32-bit encodings (only BL before Thumb-2). */
  static bool _Plain32(uint32_t h1, uint32_t h2, bool Thumb2) {
    if ((h1 & 0xF800u) == 0xF000u && (h2 & 0xD000u) == 0xD000u) {
      return true;  /* BL */
    }
    if (!Thumb2) {
      return false;
    }
    uint32_t Rd = (h2 >> 8) & 0xFu;
    bool Flags = (h1 & 0x10u) != 0;
    auto Writes = [Rd](bool CompareOnly) { return Rd != 13u && (Rd != 15u || CompareOnly); };
    if ((h1 & 0xF800u) == 0xF000u) {
      if ((h2 & 0x8000u) != 0) {
        if ((h2 & 0xD000u) == 0x9000u) {
          return true;  /* B.W */
        }
        return (h2 & 0xD000u) == 0x8000u && ((h1 >> 6) & 0xEu) != 0xEu;  /* B<c>.W, not misc control */
      }
      uint32_t Op = (h1 >> 5) & 0xFu;
      if ((h1 & 0x0200u) == 0) {  /* data processing, modified immediate */
        static const uint16_t kOps = 0x6D1Fu;  /* AND BIC ORR ORN EOR ADD ADC SBC SUB RSB */
        bool Compare = Flags && (Op == 0u || Op == 4u || Op == 8u || Op == 13u);
        return ((kOps >> Op) & 1u) != 0 && Writes(Compare);
      }
      uint32_t Op5 = (h1 >> 4) & 0x1Fu;  /* plain binary immediate: ADDW MOVW SUBW MOVT SBFX BFI UBFX */
      return (Op5 == 0u || Op5 == 4u || Op5 == 10u || Op5 == 12u || Op5 == 20u || Op5 == 22u || Op5 == 28u) &&
             Writes(false);
    }
    if ((h1 & 0xFE00u) == 0xEA00u) {  /* data processing, shifted register */
      uint32_t Op = (h1 >> 5) & 0xFu;
      static const uint16_t kOps = 0x6D1Fu;  /* AND BIC ORR ORN EOR ADD ADC SBC SUB RSB */
      bool Compare = Flags && (Op == 0u || Op == 4u || Op == 8u || Op == 13u);
      return ((kOps >> Op) & 1u) != 0 && Writes(Compare);
    }
    if ((h1 & 0xFF80u) == 0xFA00u && (h2 & 0xF0F0u) == 0xF000u) {
      return Writes(false);  /* LSL, LSR, ASR, ROR by a register */
    }
    if ((h1 & 0xFFF0u) == 0xFB00u && (h2 & 0x00E0u) == 0) {
      return Writes(false);  /* MUL, MLA, MLS */
    }
    if ((h1 & 0xFF90u) == 0xFB80u && (h2 & 0x00F0u) == 0) {
      uint32_t Lo = h2 >> 12;  /* SMULL, UMULL, SMLAL, UMLAL */
      return Writes(false) && Lo != 13u && Lo != 15u && Lo != Rd;
    }
    return false;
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
  /* Whether a plain block's plain translation is in place, in the list
   * and in the block hook's record; a block whose translation went is
   * forgotten by the block hook, whose long way then translates it plain
   * again when it next starts. */
  void _SetLive(uint32_t Addr, FAST& f, bool Live) {
    f.Live = Live;
    BLOCK& b = m_aBlock[(Addr >> 1) & (kBlocks - 1)];
    if (b.Key == _Key(Addr, f.Size)) {
      b.Live = Live;
      b.Key = Live ? b.Key : 0;
    }
  }
  /* The block that began, expected to run plain, meets the instruction
   * hook at its first instruction: the run stops before it (the block
   * uncounted) and the block is translated plain in this state. */
  __attribute__((noinline)) void _PlainMissed() {
    uint32_t Addr = m_PlainAt;
    m_PlainAt = kNoAddr;
    auto it = m_Fast.find(Addr);
    BLOCK& b = m_aBlock[(Addr >> 1) & (kBlocks - 1)];
    if (it == m_Fast.end() || b.Key != _Key(Addr, it->second.Size)) {
      return;
    }
    m_Count -= b.Count;
    _SetLive(Addr, it->second, false);
    m_ReplainAt = Addr;
    _Stop(CAUSE_REPLAIN, Addr, 0, -1);
  }
  /* Drops the translations over [Lo, Hi); a plain one among them is
   * translated plain again when it next starts. */
  void _DropRange(uint64_t Lo, uint64_t Hi) {
    uc_ctl_remove_cache(m_uc, Lo, Hi);
    for (auto& kv : m_Fast) {
      if (kv.second.Live && kv.first < Hi && (uint64_t)kv.first + kv.second.Size > Lo) {
        _SetLive(kv.first, kv.second, false);
      }
    }
  }
  /* Drops every translation (the emulator's own flush would clear its whole code buffer). */
  void _DropAllCode() {
    for (const SP_BUS_REGION& r : m_pBus->Regions()) {
      if (r.Win.Kind != SP_WIN_MMIO) {
        uc_ctl_remove_cache(m_uc, r.Win.Base, (uint64_t)r.Win.Base + r.Win.Size);
      }
    }
    for (auto& kv : m_Fast) {
      kv.second.Live = false;
    }
    _ForgetAll();
  }
  /* The block hook judges the blocks holding Addr again (counted again). */
  void _Forget(uint32_t Addr) {
    for (BLOCK& b : m_aBlock) {
      uint32_t Start = (uint32_t)b.Key, Size = (uint32_t)(b.Key >> 32);
      if (b.Key != 0 && Start <= Addr && Addr < (uint64_t)Start + Size) {
        b.Key = 0;
      }
    }
  }
  void _ForgetAll() { std::fill(std::begin(m_aBlock), std::end(m_aBlock), BLOCK{0, 0, false, false, 0}); }
  void _DropCode(uint64_t Addr, uint32_t n) {
    if (Addr >= m_CodeHi || Addr + n <= m_CodeLo) {
      return;  /* no code translated there (flash programmed beside the code that programs it) */
    }
    _DropRange(Addr, Addr + n);
    _ForgetAll();  /* counted and judged again */
    for (auto it = m_Fast.begin(); it != m_Fast.end();) {
      bool Overlaps = it->first < Addr + n && (uint64_t)it->first + it->second.Size > Addr;
      it = Overlaps ? m_Fast.erase(it) : std::next(it);
    }
  }
  /* A step from PC runs in the block translated at PC: with the hook. */
  void _UnplainAt(uint32_t PC) {
    auto it = m_Fast.find(PC);
    if (it != m_Fast.end() && it->second.Live) {
      _DropRange(PC, (uint64_t)PC + 2);
    }
  }
  bool _HoldsBP(uint32_t Addr, uint32_t Size) const {
    auto it = m_BPHandlesAt.lower_bound(Addr);
    return it != m_BPHandlesAt.end() && it->first < (uint64_t)Addr + Size;
  }

  /* Every instruction gets the hook again: all translations go. */
  void _Precise() {
    for (const auto& kv : m_Fast) {
      if (kv.second.Live) {
        _DropAllCode();
        return;
      }
    }
  }

  /* Translates the plain block at Addr again without the instruction hook,
   * in the processor state of now, and with it the plain blocks whose
   * translation this drops in turn (they overlap it). The emulator adds a
   * hook only to blocks translated while it exists, reuses a translation
   * it has, and a deleted hook leaves every block, so: the translations
   * over those blocks dropped, hooks off, the blocks translated, the hooks
   * back in their old order (instruction hook first, then the
   * breakpoints). A block translated to another size than before is
   * refused and keeps the hook. */
  void _Replain(uint32_t Addr) {
    auto itFirst = m_Fast.find(Addr);
    if (itFirst == m_Fast.end() || itFirst->second.Live) {
      return;  /* its code changed meanwhile */
    }
    std::vector<std::map<uint32_t, FAST>::iterator> Todo{itFirst};
    for (size_t k = 0; k < Todo.size(); ++k) {  /* grows while a drop takes a plain neighbour along */
      uint32_t Lo = Todo[k]->first, Size = Todo[k]->second.Size;
      uc_ctl_remove_cache(m_uc, Lo, (uint64_t)Lo + Size);
      for (auto it = m_Fast.begin(); it != m_Fast.end(); ++it) {
        if (it->second.Live && it->first < (uint64_t)Lo + Size && (uint64_t)it->first + it->second.Size > Lo) {
          _SetLive(it->first, it->second, false);
          Todo.push_back(it);
        }
      }
    }
    uc_hook_del(m_uc, m_PreciseHook);
    for (auto& kv : m_CodeBPs) {
      uc_hook_del(m_uc, kv.second.Hook);
    }
    for (auto it : Todo) {
      uc_tb Tb{};
      uc_err e = uc_ctl_request_cache(m_uc, it->first, &Tb);
      m_CodeHi = std::max(m_CodeHi, (uint64_t)it->first + Tb.size);
      if (e == UC_ERR_OK && Tb.size == it->second.Size) {
        _SetLive(it->first, it->second, true);
      } else {
        it->second.Refused = true;
        _DropRange(it->first, (uint64_t)it->first + std::max<uint32_t>(it->second.Size, Tb.size));
      }
    }
    uc_hook_add(m_uc, &m_PreciseHook, UC_HOOK_CODE, (void*)&_OnCode, this, 1, 0);
    for (auto& kv : m_CodeBPs) {
      uc_hook_add(m_uc, &kv.second.Hook, UC_HOOK_CODE, (void*)&_OnBP, this, kv.second.Addr, kv.second.Addr);
    }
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
        p->m_FastEnd = 0;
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
    if (m_TraceOpen && m_pTrace != nullptr && m_pTrace->Count > 0 && m_pTrace->Newest(0) == PC) {
      m_pTrace->PopNewest();  /* the instruction the core halts on did not complete */
    }
    m_TraceOpen = false;
    m_FastEnd = 0;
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
    m_RunEnd = m_Count + n;
    m_Cause = CAUSE_NONE;
    m_StopAtBlock = false;
    m_TraceOpen = false;
    m_WatchHit = -1;
    m_Stepping = Step;
    m_StartPC = _Read(UC_ARM_REG_PC);
    uc_err e = UC_ERR_OK;
    const bool AtBP = m_StepOver && m_BPHandlesAt.count(m_StartPC) != 0;
    m_StepOver = false;
    if (AtBP) {
      /* resuming from a breakpoint: its instruction runs once without it, as a debugger steps over */
      m_StepOverAt = m_StartPC;
      m_Stepping = true;
      m_StepCalls = 0;
      e = _Emulate(m_StartPC);
      m_Stepping = Step;
      m_StepOverAt = kNoAddr;
      if (m_Cause == CAUSE_QUANTUM) {
        _StoppedAtNext();
      }
      if (m_Cause == CAUSE_NONE && e == UC_ERR_OK) {
        ++m_Count;
        if (!Step) {
          uc_reg_read(m_uc, UC_ARM_REG_PC, &m_StartPC);
          m_StartPC &= ~1u;
          e = _Emulate(m_StartPC);
        }
      }
      Step = false;  /* the stepped instruction is counted */
    } else {
      m_StepCalls = 0;
      e = _Emulate(m_StartPC);
      if (Step && m_Cause == CAUSE_QUANTUM) {
        _StoppedAtNext();
      }
    }
    if (e != UC_ERR_OK && m_Cause == CAUSE_NONE) {
      uint32_t PC = (e == UC_ERR_FETCH_UNMAPPED || e == UC_ERR_FETCH_PROT) ? _Read(UC_ARM_REG_PC) : m_LastPC;
      SP_LogOut("Core halted: %s at PC = 0x%08X", uc_strerror(e), PC);
      if (m_TraceOpen && m_pTrace != nullptr && m_pTrace->Count > 0 && m_pTrace->Newest(0) == PC) {
        m_pTrace->PopNewest();
      }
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
      /* stopped at the start of a block that did not run; the emulator's
       * PC may still name the branch into it */
      _Write(UC_ARM_REG_PC, m_StopPC | 1u);
      m_Cause = CAUSE_NONE;
    } else if (m_Cause != CAUSE_NONE) {
      _Write(UC_ARM_REG_PC, m_StopPC | 1u);
      _SetHalt(m_StopReason, m_StopIndex);
    }
    _DropPending();
  }

  /* Runs the emulator from PC until it stops for a halt, the quantum or a
   * fault. A stop at a block to be translated plain translates it (after
   * the changes made so far) and goes on from that block's start. */
  uc_err _Emulate(uint32_t PC) {
    for (;;) {
      m_InRun = true;
      _Arm();
      uc_err e = uc_emu_start(m_uc, PC | 1u, 0xFFFFFFFFu, 0, 0);
      m_InRun = false;
      if (m_Cause != CAUSE_REPLAIN || e != UC_ERR_OK) {
        return e;
      }
      m_Cause = CAUSE_NONE;
      PC = m_StopPC;
      _DropPending();
      _Replain(m_ReplainAt);
    }
  }
  /* Code changed during the run by the running code's peripherals. */
  void _DropPending() {
    for (const auto& c : m_Pending) {
      _DropCode(c.first, c.second);
    }
    m_Pending.clear();
  }

  /* A step ended before the next instruction; stopped at a block start, the
   * emulator's PC may still name the branch into it. */
  void _StoppedAtNext() {
    if (m_StopAtBlock) {
      _Write(UC_ARM_REG_PC, m_StopPC | 1u);
      m_StopAtBlock = false;
    }
    m_Cause = CAUSE_NONE;
  }

  void _SetHalt(uint32_t Reason, int32_t Index) {
    m_Halted = true;
    m_Reason = Reason;
    m_Index = Index;
  }

  /* The address index follows each add and remove (a client may set tens
   * of thousands): an address stands for its lowest handle, the first of
   * its set. */
  void _IndexBP(uint32_t Addr, int32_t Handle) { m_BPHandlesAt[Addr].insert(Handle); }
  void _UnindexBP(uint32_t Addr, int32_t Handle) {
    auto it = m_BPHandlesAt.find(Addr);
    if (it != m_BPHandlesAt.end() && it->second.erase(Handle) != 0 && it->second.empty()) {
      m_BPHandlesAt.erase(it);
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
  std::map<uint32_t, std::set<int32_t>> m_BPHandlesAt;  /* address -> every handle set there (never empty) */
  std::map<int32_t, WATCH> m_Watches;           /* handle -> watch */
  uc_hook m_PreciseHook = 0;                    /* per-instruction hook */
  bool m_Thumb2 = true;                         /* the core has the 32-bit encodings */
  BLOCK m_aBlock[kBlocks] = {};                 /* blocks seen, by address */
  std::map<uint32_t, FAST> m_Fast;              /* plain blocks by address */
  uint64_t m_CodeLo = UINT64_MAX, m_CodeHi = 0; /* the bytes any translation ever held lie within */
  std::vector<std::pair<uint64_t, uint32_t>> m_Pending;  /* changes made during a run */
  bool m_Halted = true;
  uint32_t m_Reason = ZELVO_HALT_REASON_DBGRQ;
  int32_t m_Index = -1;
  uint64_t m_Count = 0;
  /* the current run */
  uint64_t m_RunEnd = 0;                        /* the clock at which the quantum ends */
  uint64_t m_FastEnd = 0;                       /* m_RunEnd, or 0 while stepping or halting (_Arm) */
  bool m_StepOver = false, m_Stepping = false, m_InRun = false;
  uint32_t m_StartPC = 0, m_LastPC = 0;
  uint32_t m_PlainAt = kNoAddr;                /* the block that began, when it is expected to run plain */
  uint32_t m_ReplainAt = 0;                     /* the block a stop for translating plain is for */
  uint32_t m_StepOverAt = kNoAddr;              /* the breakpoint a step-over passes once */
  uint32_t m_StepCalls = 0;                     /* instructions begun while stepping */
  int32_t m_WatchHit = -1;
  SP_INST_RING* m_pTrace = nullptr;             /* instruction trace, null = off */
  bool m_TraceOpen = false;                     /* the newest traced instruction has not completed */
  HALT_CAUSE m_Cause = CAUSE_NONE;
  uint32_t m_StopPC = 0, m_StopReason = 0;
  bool m_StopAtBlock = false;                   /* a step stopped at a block start */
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
