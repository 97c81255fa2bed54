/*
 * One set of tables per polynomial, built once under a lock on first use
 * and published with release order; a slot is never reused, so any number
 * of threads may compute with any mix of polynomials at the same time.
 */
#include "CRC_Internal.h"

#include <atomic>
#include <mutex>

namespace {

constexpr int NUM_SLOTS = 8;

CRC_TABLES       _aSlot[NUM_SLOTS];
std::atomic<int> _aReady[NUM_SLOTS];  // 1 once the slot's record is complete
std::mutex       _BuildLock;

// x^n mod P in the reflected register form (bit 31 holds x^0).
uint32_t _XPowModP(uint32_t n, uint32_t Poly) {
  uint32_t r = 0x80000000u;
  while (n-- != 0) {
    r = (r >> 1) ^ ((r & 1u) ? Poly : 0u);
  }
  return r;
}

uint64_t _Reflect(uint64_t v, int NumBits) {
  uint64_t r = 0;
  for (int i = 0; i < NumBits; i++) {
    r = (r << 1) | ((v >> i) & 1u);
  }
  return r;
}

// floor(x^64 / P) with P = x^32 + the polynomial in normal bit order.
uint64_t _QuotientX64(uint32_t Poly) {
  unsigned __int128 a = (unsigned __int128)1 << 64;
  unsigned __int128 b = ((unsigned __int128)1 << 32) | _Reflect(Poly, 32);
  uint64_t          q = 0;
  for (int s = 32; s >= 0; s--) {
    if ((a >> (s + 32)) & 1u) {
      a ^= b << s;
      q |= (uint64_t)1 << s;
    }
  }
  return q;
}

void _Build(CRC_TABLES* pT, uint32_t Poly) {
  pT->Poly = Poly;
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t r = i;
    for (int k = 0; k < 8; k++) {
      r = (r >> 1) ^ ((r & 1u) ? Poly : 0u);
    }
    pT->aT[0][i] = r;
  }
  for (int k = 1; k < 16; k++) {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t r = pT->aT[k - 1][i];
      pT->aT[k][i] = (r >> 8) ^ pT->aT[0][r & 0xFF];
    }
  }
  CRC_FOLD& F = pT->Fold;
  F.R1    = (uint64_t)_XPowModP(4 * 128 + 32, Poly) << 1;
  F.R2    = (uint64_t)_XPowModP(4 * 128 - 32, Poly) << 1;
  F.R3    = (uint64_t)_XPowModP(128 + 32, Poly) << 1;
  F.R4    = (uint64_t)_XPowModP(128 - 32, Poly) << 1;
  F.R5    = (uint64_t)_XPowModP(64, Poly) << 1;
  F.PolyR = ((uint64_t)Poly << 1) | 1u;
  F.MuR   = _Reflect(_QuotientX64(Poly), 33);
  pT->UseClmul = 0;
  if (CRC__HaveClmul()) {
    // The folding path is only used once it agrees with the table on a
    // pattern long enough to pass every stage of it.
    uint8_t ab[16 * 13];
    for (uint32_t i = 0; i < sizeof(ab); i++) {
      ab[i] = (uint8_t)(i * 167u + 13u);
    }
    pT->UseClmul = CRC__CalcClmul(&F, ab, sizeof(ab), 0x12345678u) ==
                   CRC__CalcSliced(pT, ab, sizeof(ab), 0x12345678u);
  }
}

}  // namespace

const CRC_TABLES* CRC__GetTables(uint32_t Poly) {
  for (int i = 0; i < NUM_SLOTS; i++) {
    if (_aReady[i].load(std::memory_order_acquire) == 0) {
      break;  // slots fill in order: the rest is empty
    }
    if (_aSlot[i].Poly == Poly) {
      return &_aSlot[i];
    }
  }
  std::lock_guard<std::mutex> Guard(_BuildLock);
  for (int i = 0; i < NUM_SLOTS; i++) {
    if (_aReady[i].load(std::memory_order_acquire) == 0) {
      _Build(&_aSlot[i], Poly);
      _aReady[i].store(1, std::memory_order_release);
      return &_aSlot[i];
    }
    if (_aSlot[i].Poly == Poly) {
      return &_aSlot[i];  // built by another thread meanwhile
    }
  }
  return nullptr;
}
