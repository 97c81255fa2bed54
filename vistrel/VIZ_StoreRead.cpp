/*
 * The store's read accessors, for any thread: positions loaded with
 * acquire order, slots and time stamps read whole, every index kept inside
 * the ring whatever mix of old and new positions a reader sees.
 */
#include "VIZ_ENGINE.h"
#include "VIZ_STORE_Internal.h"

namespace {

// Maps a sample index to a place in the ring and reads what is there. The indexed reads take one
// set of positions through _Pos and test IsWrapped: unwrapped, the index is the ring place itself,
// clamped for time stamps; wrapped, it counts from WritePos and is folded by _Mask. The fold works
// only while VIZ_NUM_SAMPLES is a power of two. Slot accessors return a pointer, which
// VIZ_LoadSlot can read atomically.
constexpr uint32_t _Mask = VIZ_NUM_SAMPLES - 1;

struct POS {
  uint32_t WritePos, LastWritten, WrapStart;
  bool IsWrapped() const { return LastWritten < WrapStart; }
};

// The three loads are separate, so a writer may move between them; callers must bound an index
// before using it.
POS _Pos() {
  POS p;
  p.WritePos = VIZ_Store.WritePos.load(std::memory_order_acquire);
  p.LastWritten = VIZ_Store.LastWritten.load(std::memory_order_acquire);
  p.WrapStart = VIZ_Store.WrapStart.load(std::memory_order_acquire);
  return p;
}

}  // namespace

uint32_t VIZ_GetSampleCount(void) {
  const POS p = _Pos();
  return p.IsWrapped() ? VIZ_NUM_SAMPLES : p.LastWritten;
}

uint32_t VIZ_GetTimeStamp(uint32_t i) {
  const uint32_t* pStamps = VIZ_GetTimeStampArray();
  if (i > VIZ_NUM_SAMPLES || pStamps == nullptr) return 0;
  const POS p = _Pos();
  uint32_t k;
  if (p.IsWrapped()) {
    k = i + p.WritePos;
  } else {
    // Clamps to WrapStart..LastWritten: with 10 and 50, i = 3 reads stamp 10 and i = 70 reads
    // stamp 50.
    k = i < p.WrapStart ? p.WrapStart : i;
    if (k > p.LastWritten) k = p.LastWritten;
  }
  return VIZ_LoadTimeStamp(&pStamps[k & _Mask]);
}

const uint64_t* VIZ_GetSampleSlot(const VIZ_NODE* pNode, uint32_t i) {
  if (i > VIZ_NUM_SAMPLES || pNode == nullptr) return nullptr;
  const uint64_t* pRing = VIZ_RingOf(pNode);
  if (pRing == nullptr) return nullptr;
  const POS p = _Pos();
  if (p.IsWrapped()) return &pRing[(i + p.WritePos) & _Mask];
  // An i equal to VIZ_NUM_SAMPLES passes the first test. It is refused here, but once wrapped it
  // folds to the same slot as i = 0.
  return i < VIZ_NUM_SAMPLES ? &pRing[i] : nullptr;
}

const uint64_t* VIZ_GetRingSlot(const VIZ_NODE* pNode, uint32_t k) {
  if (pNode == nullptr || k >= VIZ_NUM_SAMPLES) return nullptr;
  const uint64_t* pRing = VIZ_RingOf(pNode);
  return pRing != nullptr ? &pRing[k] : nullptr;
}

const uint32_t* VIZ_GetTimeStampArray(void) { return VIZ_Store.pTimeStamps.load(std::memory_order_acquire); }
uint32_t VIZ_GetWritePos(void) { return VIZ_Store.WritePos.load(std::memory_order_acquire); }
uint32_t VIZ_GetLastWritten(void) { return VIZ_Store.LastWritten.load(std::memory_order_acquire); }
uint32_t VIZ_GetWrapStart(void) { return VIZ_Store.WrapStart.load(std::memory_order_acquire); }
uint32_t VIZ_GetLastTimeStamp(void) { return VIZ_Store.LastTimeStamp.load(std::memory_order_acquire); }
uint32_t VIZ_GetRecordsInLastChunk(void) { return VIZ_Store.RecordsInLastChunk.load(std::memory_order_acquire); }

uint64_t VIZ_LoadSlot(const uint64_t* pSlot) { return pSlot != nullptr ? __atomic_load_n(pSlot, __ATOMIC_RELAXED) : 0; }

uint32_t VIZ_LoadTimeStamp(const uint32_t* pTimeStamp) {
  return pTimeStamp != nullptr ? __atomic_load_n(pTimeStamp, __ATOMIC_RELAXED) : 0;
}

double VIZ_GetBufferFillPercent(void) {
  const POS p = _Pos();
  return p.IsWrapped() ? 100.0 : p.LastWritten * 100.0 / (double)VIZ_NUM_SAMPLES;
}
