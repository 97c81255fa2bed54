/* SP_Clock: the probe clock of a target, time passing through the timed
 * sources, and the DWT cycle counter that firmware stamps its values with.
 *
 * The clock is the core's instruction count plus the cycles that passed
 * without executed instructions (IdleCycles): an executing core that runs
 * moves it by what it executes, a halted or virtual core by the span of
 * each call. Sources act in time order at their instants; within one
 * SP_PassTime the instants below Us(End) are served, later ones wait for
 * the next span. The executing core stops at the first translated-block
 * boundary at or after an instant, so what a source reads there lies
 * between two instructions. */
#include <chrono>
#include <cstring>

#include "SP.h"

namespace {

constexpr uint64_t kMaxRealtimeUs = 100000;  /* "realtime": a read moves the clock by at most 100 ms */

uint64_t _Hz(const SP_TARGET* pT) { return pT->pConf->CPUHz != 0 ? pT->pConf->CPUHz : 1; }

uint64_t _CyclesToUs(const SP_TARGET* pT, uint64_t Cycles) {
  return (uint64_t)((unsigned __int128)Cycles * 1000000u / _Hz(pT));
}

/* n cycles of time: the core runs them, or they pass idle (halted, or an
 * executing core that halts on the way); the cycles that passed (more than
 * n when the core ran on to a block boundary). */
uint64_t _Move(SP_TARGET* pT, uint64_t n, bool Executes) {
  SP_CORE& C = *pT->pCore;
  if (!Executes) {  /* the virtual core counts what it is given, running or not */
    if (C.IsHalted()) {
      pT->Time.IdleCycles += n;
    } else {
      C.Advance(n);
    }
    return n;
  }
  uint64_t Before = C.InstCount();
  if (!C.IsHalted()) {
    C.Advance(n);
  }
  uint64_t Ran = C.InstCount() - Before;
  if (Ran < n) {
    pT->Time.IdleCycles += n - Ran;
    return n;
  }
  return Ran;
}

void _Schedule(SP_TARGET* pT, SP_TIMED* p) {
  p->NextCycles = p->NextUs == UINT64_MAX ? UINT64_MAX : SP_UsToCycles(pT, p->NextUs);
}

/* DWT_CYCCNT and its enables: DEMCR.TRCENA (bit 24) and DWT_CTRL.CYCCNTENA
 * (bit 0). While both are set the count follows the probe clock; Held is
 * the count at cycle Since. */
struct SP_CYCCNT {
  SP_TARGET* pT;
  uint32_t DEMCR = 0, Ctrl = 0;
  uint32_t Held = 0;
  uint64_t Since = 0;
  bool Counting() const { return (DEMCR & (1u << 24)) != 0 && (Ctrl & 1u) != 0; }
  uint32_t Count() const { return Counting() ? Held + (uint32_t)(SP_ClockCycles(pT) - Since) : Held; }
  void Restart(uint32_t v) {
    Held = v;
    Since = SP_ClockCycles(pT);
  }
};

/* A register window in front of the counter: the SCS page (DEMCR at 0xDFC)
 * or the DWT page (CTRL at 0, CYCCNT at 4); its other registers are storage. */
class SP_CYCLE_WINDOW : public SP_MMIO {
 public:
  SP_CYCLE_WINDOW(std::shared_ptr<SP_CYCCNT> p, bool IsSCS) : m_p(std::move(p)), m_SCS(IsSCS), m_Mem(0x1000, 0) {}
  uint8_t Read8(uint32_t Off, uint8_t Stored) override {
    (void)Off;
    return Stored;  /* not used: whole accesses below */
  }
  void Write8(uint32_t Off, uint8_t Value) override {
    (void)Off;
    (void)Value;
  }
  bool ReadBlock(uint32_t Off, uint32_t n, uint8_t* pOut) override {
    _Refresh();
    std::memcpy(pOut, m_Mem.data() + Off, n);
    return true;
  }
  bool WriteBlock(uint32_t Off, uint32_t n, const uint8_t* pIn) override {
    _Refresh();
    std::memcpy(m_Mem.data() + Off, pIn, n);
    auto Touches = [&](uint32_t Reg) { return Off < Reg + 4 && Reg < Off + n; };
    SP_CYCCNT& c = *m_p;
    uint32_t Now = c.Count();
    if (m_SCS && Touches(kDEMCR)) {
      c.DEMCR = _Get(kDEMCR);
      c.Restart(Now);
    }
    if (!m_SCS && Touches(kCTRL)) {
      c.Ctrl = _Get(kCTRL);
      c.Restart(Now);
    }
    if (!m_SCS && Touches(kCYCCNT)) {
      c.Restart(_Get(kCYCCNT));
    }
    return true;
  }

 private:
  static constexpr uint32_t kDEMCR = 0xDFC, kCTRL = 0, kCYCCNT = 4;
  uint32_t _Get(uint32_t Off) const {
    uint32_t v;
    std::memcpy(&v, m_Mem.data() + Off, 4);
    return v;
  }
  void _Put(uint32_t Off, uint32_t v) { std::memcpy(m_Mem.data() + Off, &v, 4); }
  void _Refresh() {
    if (m_SCS) {
      _Put(kDEMCR, m_p->DEMCR);
    } else {
      _Put(kCTRL, m_p->Ctrl);
      _Put(kCYCCNT, m_p->Count());
    }
  }
  std::shared_ptr<SP_CYCCNT> m_p;
  bool m_SCS;
  std::vector<uint8_t> m_Mem;
};

}  // namespace

uint64_t SP_ClockCycles(SP_TARGET* pT) { return pT->pCore->InstCount() + pT->Time.IdleCycles; }

uint64_t SP_ClockUs(SP_TARGET* pT) { return _CyclesToUs(pT, SP_ClockCycles(pT)); }

uint64_t SP_UsToCycles(const SP_TARGET* pT, uint64_t Us) {
  uint64_t Hz = _Hz(pT);
  if (Hz % 1000000u == 0 && Us < (1ull << 50)) {
    return Us * (Hz / 1000000u);  /* whole MHz (at most 4295), the common case: no division per instant */
  }
  unsigned __int128 c = ((unsigned __int128)Us * Hz + 999999u) / 1000000u;
  return c > UINT64_MAX ? UINT64_MAX : (uint64_t)c;
}

void SP_PassTime(SP_TARGET* pT, uint64_t End) {
  std::vector<std::unique_ptr<SP_TIMED>>& Acts = SP_Activities(pT);
  SP_TIMED* pHss = SP_HssSource();
  uint64_t C = SP_ClockCycles(pT);
  if (Acts.empty() && pHss == nullptr) {
    if (End > C) {
      _Move(pT, End - C, pT->pCore->Executes());
    }
    return;
  }
  /* the sources in the order they act at one instant: activities, then the sample */
  SP_TIMED* apSource[64];
  std::vector<SP_TIMED*> vMore;
  SP_TIMED** ppSource = apSource;
  size_t n = Acts.size() + (pHss != nullptr ? 1 : 0);
  if (n > 64) {
    vMore.resize(n);
    ppSource = vMore.data();
  }
  for (size_t i = 0; i < Acts.size(); ++i) {
    ppSource[i] = Acts[i].get();
  }
  if (pHss != nullptr) {
    ppSource[n - 1] = pHss;
  }
  for (size_t i = 0; i < n; ++i) {
    ppSource[i]->BeginSpan(pT);
    _Schedule(pT, ppSource[i]);
  }
  uint64_t LimitUs = _CyclesToUs(pT, End);
  bool Executes = pT->pCore->Executes();
  for (;;) {
    /* the earliest instant of this span; without branches, as which
     * source comes next alternates */
    uint64_t Best = LimitUs;
    size_t iBest = n;
    for (size_t i = 0; i < n; ++i) {
      uint64_t Us = ppSource[i]->NextUs;
      bool Earlier = Us < Best;
      Best = Earlier ? Us : Best;
      iBest = Earlier ? i : iBest;
    }
    if (iBest == n) {  /* nothing more in this span */
      if (End > C) {
        _Move(pT, End - C, Executes);
      }
      break;
    }
    uint64_t At = ppSource[iBest]->NextCycles;
    if (At > C) {
      if (C >= End) {
        break;  /* the rest of the instants belong to the next span */
      }
      C += _Move(pT, std::min(End, At) - C, Executes);
      if (At > C) {
        continue;
      }
    }
    /* every source of that instant, in their order: iBest, then the later
     * ones of the same instant */
    ppSource[iBest]->Fire(pT);
    _Schedule(pT, ppSource[iBest]);
    for (size_t i = iBest + 1; i < n; ++i) {
      SP_TIMED* p = ppSource[i];
      if (p->NextUs == Best) {
        p->Fire(pT);
        _Schedule(pT, p);
      }
    }
  }
}

void SP_PassQuantum(SP_TARGET* pT) { SP_PassTime(pT, SP_ClockCycles(pT) + pT->pConf->Quantum); }

void SP_PassReadTime(SP_TARGET* pT) {
  SP_SAMPLING_STATE& St = SP_Session().Sampling;
  int64_t Now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch()).count();
  uint64_t Us = pT->pConf->Sampler.AdvancePerReadUs;
  if (pT->pConf->Sampler.Realtime) {
    Us = St.LastReadNs < 0 ? 0 : std::min<uint64_t>((uint64_t)(Now - St.LastReadNs) / 1000u, kMaxRealtimeUs);
  }
  St.LastReadNs = Now;
  SP_PassTime(pT, SP_UsToCycles(pT, SP_ClockUs(pT) + Us));
}

void SP_MarkSamplingStart() {
  SP_Session().Sampling.LastReadNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SP_AddCycleCounter(SP_TARGET* pT) {
  auto p = std::make_shared<SP_CYCCNT>();
  p->pT = pT;
  constexpr uint32_t kSCS = 0xE000E000u, kDWT = 0xE0001000u;
  if (pT->Bus.AddWindow({kSCS, 0x1000, SP_WIN_MMIO}) == 0) {
    pT->Bus.Find(kSCS)->pMmio = std::make_shared<SP_CYCLE_WINDOW>(p, true);
  }
  if (pT->Bus.AddWindow({kDWT, 0x1000, SP_WIN_MMIO}) == 0) {
    pT->Bus.Find(kDWT)->pMmio = std::make_shared<SP_CYCLE_WINDOW>(p, false);
  }
}
