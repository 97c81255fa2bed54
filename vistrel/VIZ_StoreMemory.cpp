/*
 * The store's memory: the time-stamp array and the nodes' rings are
 * anonymous mappings, so a page costs memory only once a record is written
 * into it, and clearing hands the pages back (they read as zero again)
 * instead of writing 64 MiB of zeros.
 */
#include <sys/mman.h>

#include <vector>

#include "VIZ_APP.h"
#include "VIZ_ENGINE.h"
#include "VIZ_GUI.h"
#include "VIZ_SAMPLING.h"
#include "VIZ_SELECTION.h"
#include "VIZ_STORE_Internal.h"

// Maps, clears and releases the time-stamp array and the nodes' rings, and brackets an import with
// them. VIZ_BeginImport prepares memory, positions and record layout, APP_ProcessRecords then
// fills the slots, and VIZ_EndImport restores the flags and layout. Rings belong to their nodes
// and go with VIZ_FreeRing.
VIZ_STORE_STATE VIZ_Store;

namespace {

const char* const _sNoMemory = "Insufficient memory!";

void* _Map(uint32_t Size) {
  void* p = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void _Clear(void* p, uint32_t Size) {
  if (p != nullptr && madvise(p, Size, MADV_DONTNEED) != 0) {
    /* cannot happen for a private anonymous mapping; zero it the long way */
    uint64_t* q = (uint64_t*)p;
    // Whole 8-byte stores, so a reader on another thread never meets a half-cleared slot.
    for (uint32_t i = 0; i < Size / 8; i++) __atomic_store_n(&q[i], 0, __ATOMIC_RELAXED);
  }
}

void _SetRing(VIZ_NODE* pNode, void* pRing) { __atomic_store_n(&pNode->pRing, pRing, __ATOMIC_RELEASE); }

void _ClearSampleState(VIZ_NODE* pNode) {
  __atomic_store_n(&pNode->pCurrentSample, nullptr, __ATOMIC_RELAXED);
  __atomic_store_n(&pNode->IsSampleValid, (uint8_t)0, __ATOMIC_RELAXED);
}

}  // namespace

void VIZ_ResetPositions(void) {
  // With the three ring positions at 0, _ProcessNodes takes the next record as the first of an
  // emptied ring and skips trigger and statistics.
  VIZ_Store.WritePos.store(0, std::memory_order_release);
  VIZ_Store.LastWritten.store(0, std::memory_order_release);
  VIZ_Store.WrapStart.store(0, std::memory_order_release);
  VIZ_Store.LastTimeStamp.store(0, std::memory_order_release);
}

void VIZ_ResetRings(void) {
  VIZ_ResetPositions();
  for (const VIZ_SEL_ITEM* p = VIZ_GetSelected(); p != nullptr; p = p->pNext) {
    _Clear(VIZ_RingOf(p->pNode), VIZ_RING_SIZE);
    _ClearSampleState(p->pNode);
  }
  VIZ_RequestUpdateGUI();
}

int VIZ_AllocRings(void) {
  std::vector<VIZ_NODE*> Mapped;
  Mapped.reserve(VIZ_GetSelectedCount());
  for (const VIZ_SEL_ITEM* p = VIZ_GetSelected(); p != nullptr; p = p->pNext) {
    void* pRing = VIZ_RingOf(p->pNode);
    // An existing ring is cleared but not noted in Mapped, so a later failure does not release it.
    if (pRing != nullptr) {
      _Clear(pRing, VIZ_RING_SIZE);
      continue;
    }
    pRing = _Map(VIZ_RING_SIZE);
    if (pRing == nullptr) {
      for (VIZ_NODE* pNode : Mapped) VIZ_FreeRing(pNode);
      VIZ_ErrorOut(_sNoMemory);
      return -1;
    }
    _SetRing(p->pNode, pRing);
    Mapped.push_back(p->pNode);
  }
  return 0;
}

int VIZ_ClearTimeStamps(void) {
  uint32_t* p = VIZ_Store.pTimeStamps.load(std::memory_order_acquire);
  if (p != nullptr) {
    _Clear(p, VIZ_TIMESTAMP_ARRAY_SIZE);
    return 0;
  }
  p = (uint32_t*)_Map(VIZ_TIMESTAMP_ARRAY_SIZE);
  if (p == nullptr) {
    VIZ_ErrorOut(_sNoMemory);
    return -1;
  }
  // Stored only after the mapping succeeded; fresh pages already read as zero and need no
  // clearing.
  VIZ_Store.pTimeStamps.store(p, std::memory_order_release);
  return 0;
}

void VIZ_FreeRing(VIZ_NODE* pNode) {
  if (pNode == nullptr) return;
  void* pRing = VIZ_RingOf(pNode);
  if (pRing == nullptr) return;
  // The ring pointer and pCurrentSample, which points into the ring, are cleared before the memory
  // is unmapped.
  _SetRing(pNode, nullptr);
  _ClearSampleState(pNode);
  munmap(pRing, VIZ_RING_SIZE);
}

int VIZ_BeginImport(void) {
  if (VIZ_ClearTimeStamps() != 0 || VIZ_AllocRings() != 0) return -1;
  VIZ_ResetRings();
  // Must precede the layout, which reserves 4 bytes for the time stamp: two 4-byte nodes get
  // offsets 4 and 8, and a record has 12 bytes.
  VIZ_SetForcedTimeStamp(1);
  VIZ_ComputeRecordLayout();
  VIZ_SetNotRecording(0);
  return 0;
}

void VIZ_EndImport(void) {
  VIZ_SetNotRecording(1);
  VIZ_SetForcedTimeStamp(0);
  // Computed again because the offsets depend on the flag just cleared.
  VIZ_ComputeRecordLayout();
}

int VIZ_ImportRecords(uint32_t NumBytes, const void* pData) {
  if (VIZ_BeginImport() != 0) return -1;
  // The result is kept so that VIZ_EndImport also runs when processing fails.
  int r = APP_ProcessRecords(NumBytes, pData);
  VIZ_EndImport();
  return r;
}
