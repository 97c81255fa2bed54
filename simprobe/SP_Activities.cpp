/* SP_Activities: the target's activities and the memory activities among
 * them. A memory activity writes f(t) at t = start_us + j * period_us of
 * the probe clock (j = 0, 1, ...), whatever the core does: it stands for a
 * peripheral that runs on through halts and resets, so a test recomputes
 * every value from the formula alone. A copy activity moves bytes at the
 * same instants. Values are written in the target's byte order; a bit
 * field replaces its bits of the type-sized word and keeps the others. */
#include <cmath>
#include <cstring>

#include "SP.h"

namespace {

uint64_t _Mask(uint32_t Bits) { return Bits >= 64 ? ~0ull : (1ull << Bits) - 1; }

/* The bit pattern of v in the type (a field of Bits bits when 1..63). */
inline __attribute__((always_inline)) uint64_t _Raw(double v, const SP_VALUE_TYPE& T, uint32_t Bits) {
  if (T.Float) {
    if (T.Size == 4) {
      float f = (float)v;
      uint32_t u;
      std::memcpy(&u, &f, 4);
      return u;
    }
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return u;
  }
  if (T.Bool) {
    return !std::isnan(v) && v != 0 ? 1 : 0;
  }
  uint32_t n = Bits > 0 && Bits < 64 ? Bits : T.Size * 8u;
  if (std::isnan(v)) {
    return 0;
  }
  if (T.Signed) {
    double Lim = (double)(1ull << (n - 1));  /* 2^(n-1) */
    int64_t r = v >= Lim ? (int64_t)(_Mask(n - 1)) : v <= -Lim ? -(int64_t)(_Mask(n - 1)) - 1 : (int64_t)v;
    return (uint64_t)r & _Mask(n);
  }
  double Lim = n >= 64 ? 18446744073709551616.0 : (double)(1ull << n);  /* 2^n */
  return v <= 0 ? 0 : v >= Lim ? _Mask(n) : (uint64_t)v;
}

/* The formulas of SP_FormulaValue, for the activities' own use without a call. */
inline __attribute__((always_inline)) double _Value(const SP_FORMULA& F, uint64_t j, uint64_t dtUs) {
  switch (F.Kind) {
    case SP_FORMULA_COUNTER:
      return F.A + F.B * (double)j;
    case SP_FORMULA_RAMP:
      return F.A + (F.B - F.A) * (double)(dtUs % F.CycleUs) / (double)F.CycleUs;
    case SP_FORMULA_SINE:
      return F.A + F.B * std::sin(2.0 * M_PI * (double)dtUs / (double)F.CycleUs);
    case SP_FORMULA_SQUARE:
      return (double)(dtUs % F.CycleUs) < (double)F.CycleUs / 2.0 ? F.B : F.A;
    case SP_FORMULA_CONSTANT:
    default:
      return F.A;
  }
}

class SP_MEMORY_ACTIVITY : public SP_TIMED {
 public:
  explicit SP_MEMORY_ACTIVITY(const SP_ACTIVITY_CONF& Conf) : m_C(Conf) {
    NextUs = Conf.StartUs;
    if (Conf.Kind == SP_ACT_COPY) {
      m_Buf.resize(Conf.Size);
    }
  }

  void Fire(SP_TARGET* pT) override {
    bool Ok = m_C.Kind == SP_ACT_COPY ? _Copy(pT) : _Write(pT);
    if (!Ok && !m_Reported) {
      m_Reported = true;  /* once: the configuration names memory the target lacks */
      SP_ErrorOut("%s: cannot write at 0x%08X", m_C.sWhere.c_str(), m_C.Addr);
    }
    ++m_J;
    NextUs = m_C.StartUs + m_J * m_C.PeriodUs;
  }

 private:
  bool _Copy(SP_TARGET* pT) {
    return pT->Bus.Read(m_C.Src, m_C.Size, m_Buf.data()) == m_C.Size &&
           pT->Bus.Write(m_C.Addr, m_C.Size, m_Buf.data()) == m_C.Size;
  }
  bool _Write(SP_TARGET* pT) {
    bool BE = SP_TargetIsBigEndian(pT);
    double v = _Value(m_C.Formula, m_J, NextUs - m_C.StartUs);
    uint32_t Size = m_C.Type.Size;
    uint8_t ab[8];
    uint8_t* pDirect = _Direct(pT);
    if (m_C.BitSize == 0 && !BE && pDirect != nullptr) {  /* the common case, without a call */
      uint64_t Raw = _Raw(v, m_C.Type, 0);
      switch (Size) {
        case 1: *pDirect = (uint8_t)Raw; break;
        case 2: { uint16_t w = (uint16_t)Raw; std::memcpy(pDirect, &w, 2); break; }
        case 4: { uint32_t w = (uint32_t)Raw; std::memcpy(pDirect, &w, 4); break; }
        default: std::memcpy(pDirect, &Raw, 8); break;
      }
      pT->Bus.Changed(m_C.Addr, Size);
      return true;
    }
    if (m_C.BitSize == 0) {
      SP_StoreBytes(_Raw(v, m_C.Type, 0), Size, BE, ab);
    } else {
      if (pT->Bus.Read(m_C.Addr, Size, ab) != Size) {
        return false;
      }
      uint64_t Field = _Mask(m_C.BitSize) << m_C.BitOffset;
      uint64_t Word = SP_LoadBytes(ab, Size, BE) & ~Field;
      Word |= (_Raw(v, m_C.Type, m_C.BitSize) << m_C.BitOffset) & Field;
      SP_StoreBytes(Word, Size, BE, ab);
    }
    if (pDirect == nullptr) {
      return pT->Bus.Write(m_C.Addr, Size, ab) == Size;
    }
    std::memcpy(pDirect, ab, Size);
    pT->Bus.Changed(m_C.Addr, Size);  /* as a write through the bus tells it */
    return true;
  }
  /* The bytes of a value wholly in plain RAM, found once; null otherwise. */
  uint8_t* _Direct(SP_TARGET* pT) {
    if (!m_Resolved) {
      m_Resolved = true;
      SP_BUS_REGION* r = pT->Bus.Find(m_C.Addr);
      bool Plain = r != nullptr && r->Win.Kind == SP_WIN_RAM &&
                   (uint64_t)m_C.Addr + m_C.Type.Size <= (uint64_t)r->Win.Base + r->Win.Size;
      m_pDirect = Plain ? r->Data.data() + (m_C.Addr - r->Win.Base) : nullptr;
    }
    return m_pDirect;
  }

  const SP_ACTIVITY_CONF& m_C;
  uint64_t m_J = 0;              /* index of the next instant */
  std::vector<uint8_t> m_Buf;    /* copy: the bytes in flight */
  bool m_Reported = false;
  bool m_Resolved = false;       /* m_pDirect looked up */
  uint8_t* m_pDirect = nullptr;
};

}  // namespace

double SP_FormulaValue(const SP_FORMULA& F, uint64_t j, uint64_t dtUs) { return _Value(F, j, dtUs); }

void SP_StoreBytes(uint64_t v, uint32_t n, bool BigEndian, uint8_t* p) {
  for (uint32_t i = 0; i < n; ++i) {
    p[BigEndian ? n - 1 - i : i] = (uint8_t)(v >> (8 * i));
  }
}

uint64_t SP_LoadBytes(const uint8_t* p, uint32_t n, bool BigEndian) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < n; ++i) {
    v |= (uint64_t)p[BigEndian ? n - 1 - i : i] << (8 * i);
  }
  return v;
}

void SP_EncodeValue(double v, const SP_VALUE_TYPE& Type, uint32_t Bits, bool BigEndian, uint8_t* pOut) {
  SP_StoreBytes(_Raw(v, Type, Bits), Type.Size, BigEndian, pOut);
}

std::unique_ptr<SP_TIMED> SP_CreateMemoryActivity(const SP_ACTIVITY_CONF& Conf) {
  return std::unique_ptr<SP_TIMED>(new SP_MEMORY_ACTIVITY(Conf));
}

std::vector<std::unique_ptr<SP_TIMED>>& SP_Activities(SP_TARGET* pT) {
  SP_TIMELINE& T = pT->Time;
  if (!T.Built) {
    T.Built = true;
    for (const SP_ACTIVITY_CONF& a : pT->pConf->Sampler.Activities) {
      T.Activities.push_back(a.Kind == SP_ACT_QUORL_TERMINAL ? SP_CreateQuorlTerminal(a)
                             : SP_IsQuorlFirmware(a.Kind)    ? SP_CreateProducer(a)
                                                             : SP_CreateMemoryActivity(a));
    }
  }
  return T.Activities;
}

void SP_ActivitiesReset(SP_TARGET* pT) {
  for (std::unique_ptr<SP_TIMED>& a : SP_Activities(pT)) {
    a->Reset(pT);
  }
}
