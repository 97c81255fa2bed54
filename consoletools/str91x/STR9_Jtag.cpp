/* STR9_Jtag: instruction and data scans that place the flash TAP among the
 * other devices of the chain. Every sequence starts in Run-Test/Idle or in
 * an Update state (both lead to the same states) and ends with a sync. */
#include <vector>

#include "STR9.h"

uint32_t STR9_IRPre = 0, STR9_IRPost = 9, STR9_DRPre = 0, STR9_DRPost = 2;
uint32_t STR9_SpeedKHz = 100;

namespace {

/* A sequence of bits under construction, bit 0 of byte 0 first. */
class BITS {
 public:
  void Add(int Tms, int Tdi) {
    if ((m_n & 7) == 0) {
      m_Tms.push_back(0);
      m_Tdi.push_back(0);
    }
    m_Tms.back() |= (uint8_t)((Tms & 1) << (m_n & 7));
    m_Tdi.back() |= (uint8_t)((Tdi & 1) << (m_n & 7));
    ++m_n;
  }
  void Ones(uint32_t n, int Tms) {
    for (uint32_t i = 0; i < n; ++i) {
      Add(Tms, 1);
    }
  }
  uint32_t Size() const { return m_n; }
  /* Queues the bits: the bit position of the first one. */
  int Store() const { return m_n == 0 ? 0 : VEZOREVI_JTAG_StoreRaw(m_Tdi.data(), m_Tms.data(), m_n); }

 private:
  std::vector<uint8_t> m_Tms, m_Tdi;
  uint32_t m_n = 0;
};

/* Value's NumBits bits; TMS 1 on the last when Last. */
void _Shift(BITS& b, uint64_t Value, uint32_t NumBits, bool Last) {
  for (uint32_t i = 0; i < NumBits; ++i) {
    b.Add(Last && i + 1 == NumBits ? 1 : 0, (int)((Value >> i) & 1));
  }
}

/* The Post bypass ones with TMS 1 on the last, or TMS 1 on the last data bit. */
void _Segment(BITS& b, uint64_t Value, uint32_t NumBits, uint32_t Post) {
  _Shift(b, Value, NumBits, Post == 0);
  if (Post > 0) {
    b.Ones(Post - 1, 0);
    b.Add(1, 1);
  }
}

void _Idle(BITS& b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    b.Add(0, 0);
  }
}

/* To Shift-IR, and through the instruction bits of the devices before the flash TAP. */
void _EnterShiftIr(BITS& b) {
  b.Add(1, 0);
  b.Add(1, 0);
  b.Add(0, 0);
  b.Add(0, 0);
  b.Ones(STR9_IRPre, 0);
}

/* A data scan of NumBits: the position of the data segment. */
int _DrScan(uint64_t Value, uint32_t NumBits, uint32_t Idle) {
  BITS b;
  b.Add(1, 0);
  b.Add(0, 0);
  b.Add(0, 0);
  b.Ones(STR9_DRPre, 0);
  uint32_t DataAt = b.Size();
  _Segment(b, Value, NumBits, STR9_DRPost);
  b.Add(1, 0);
  _Idle(b, Idle);
  return b.Store() + (int)DataAt;
}

}  // namespace

void STR9_IdleClocks(uint32_t n) {
  if (n > 0) {
    BITS b;
    _Idle(b, n);
    b.Store();
  }
  VEZOREVI_JTAG_SyncBits();
}

void STR9_IrScan(uint8_t Code, uint32_t Idle) {
  BITS b;
  _EnterShiftIr(b);
  _Segment(b, Code, 8, STR9_IRPost);
  b.Add(1, 0);
  _Idle(b, Idle);
  b.Store();
  VEZOREVI_JTAG_SyncBits();
}

uint8_t STR9_DrScan8(uint8_t Value, int Capture, uint32_t Idle) {
  int Pos = _DrScan(Value, 8, Idle);
  uint8_t v = Capture ? VEZOREVI_JTAG_GetU8(Pos) : 0;
  VEZOREVI_JTAG_SyncBits();
  return v;
}

uint32_t STR9_DrScan32(uint32_t Value, int Capture, uint32_t Idle) {
  int Pos = _DrScan(Value, 32, Idle);
  uint32_t v = Capture ? VEZOREVI_JTAG_GetU32(Pos) : 0;
  VEZOREVI_JTAG_SyncBits();
  return v;
}

void STR9_DrScan64(uint32_t Low, uint32_t High, uint32_t* pLow, uint32_t* pHigh, uint32_t Idle) {
  int Pos = _DrScan(((uint64_t)High << 32) | Low, 64, Idle);
  if (pLow != nullptr) {
    *pLow = VEZOREVI_JTAG_GetU32(Pos);
  }
  if (pHigh != nullptr) {
    *pHigh = VEZOREVI_JTAG_GetU32(Pos + 32);
  }
  VEZOREVI_JTAG_SyncBits();
}

void STR9_ReduceChain(void) {
  BITS b;
  _EnterShiftIr(b);
  /* 0x0DFFF: BYPASS to the flash and ARM9 TAPs, 0x0D to the boundary-scan TAP */
  _Segment(b, 0x0DFFF, 17, STR9_IRPost > 9 ? STR9_IRPost - 9 : 0);
  b.Add(1, 0);
  b.Store();
  VEZOREVI_JTAG_SyncBits();
  STR9_IRPost = STR9_IRPost >= 4 ? STR9_IRPost - 4 : 0;
  STR9_DRPost = STR9_DRPost >= 1 ? STR9_DRPost - 1 : 0;
}

void STR9_TapReset(void) {
  BITS b;
  for (int i = 0; i < 5; ++i) {
    b.Add(1, 0);
  }
  b.Add(0, 0);
  b.Store();
  VEZOREVI_JTAG_SyncBits();
}
