/*
 * Processing records on the worker: the time stamp and each selected
 * node's value go to the write position, the trigger may restart the
 * rings, the statistics follow, and the positions are published after the
 * slots of each record.
 */
#include <string.h>

#include "VIZ_SAMPLING.h"
#include "VIZ_SELECTION.h"
#include "VIZ_STORE_Internal.h"

namespace {

constexpr uint32_t _Mask = VIZ_NUM_SAMPLES - 1;
constexpr uint32_t _SynthStep = 100;  /* us between records without a time stamp */

VIZ_TRIGGER _Trigger;       /* the working copy, refreshed with every chunk */
int         _HasTimeStamp;  /* of the chunk being processed */

uint32_t _ReadU32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* Size bytes (at most 8) of the record into the slot; the rest keeps its bytes. */
inline void _Copy(uint64_t* pSlot, const uint8_t* pValue, uint32_t Size) {
  uint64_t v;
  if (Size >= 8) {
    memcpy(&v, pValue, 8);
  } else {
    uint64_t New = 0;
    memcpy(&New, pValue, Size);
    const uint64_t Keep = ~0ull << (Size * 8);
    v = (*pSlot & Keep) | New;  /* the one writer reads its own slot */
  }
  __atomic_store_n(pSlot, v, __ATOMIC_RELAXED);
}

inline void _SetCurrent(VIZ_NODE* pNode, uint64_t* pSlot, uint8_t Valid) {
  __atomic_store_n(&pNode->pCurrentSample, (void*)pSlot, __ATOMIC_RELAXED);
  __atomic_store_n(&pNode->IsSampleValid, Valid, __ATOMIC_RELAXED);
}

void _CopyAt(VIZ_NODE* pNode, const uint8_t* pRecord, uint32_t Slot) {
  uint64_t* pRing = VIZ_RingOf(pNode);
  if (pRing != nullptr) _Copy(&pRing[Slot], pRecord + pNode->Offset, pNode->Size);
}

/* The ring positions while a chunk is processed; published after each record. */
struct POS {
  uint32_t WritePos, LastWritten, WrapStart;
};

/* The trigger fired on this record: the rings restart with it in slot 0. */
void _Restart(POS* pPos, uint32_t* pStamps, const uint8_t* pRecord, uint32_t TimeStamp) {
  *pPos = {0, 0, 0};
  VIZ_Store.WritePos.store(0, std::memory_order_release);
  VIZ_Store.WrapStart.store(0, std::memory_order_release);
  VIZ_Store.LastWritten.store(0, std::memory_order_release);
  __atomic_store_n(&pStamps[0], TimeStamp, __ATOMIC_RELAXED);
  for (const VIZ_SEL_ITEM* p = VIZ_GetSelected(); p != nullptr; p = p->pNext) _CopyAt(p->pNode, pRecord, 0);
}

void _ProcessNodes(POS* pPos, uint32_t* pStamps, const uint8_t* pRecord, uint32_t TimeStamp) {
  for (const VIZ_SEL_ITEM* p = VIZ_GetSelected(); p != nullptr; p = p->pNext) {
    VIZ_NODE* pNode = p->pNode;
    uint64_t* pRing = VIZ_RingOf(pNode);
    if (pRing == nullptr) continue;
    const uint32_t w = pPos->WritePos;
    uint64_t* pCur = &pRing[w];
    _Copy(pCur, pRecord + pNode->Offset, pNode->Size);
    if (w == 0 && pPos->WrapStart == 0 && pPos->LastWritten == 0) {
      /* the first record of an emptied ring: no trigger test, no statistics */
      __atomic_store_n(&pNode->pCurrentSample, (void*)pCur, __ATOMIC_RELAXED);
      continue;
    }
    uint64_t* pPrev = &pRing[(w - 1) & _Mask];
    switch (VIZ_TRIGGER_Check(&_Trigger, pNode, pPrev, pCur)) {
      case VIZ_TRIGGER_NONE:
        if (pNode == _Trigger.pSymbol) __atomic_store_n(&pNode->pCurrentSample, (void*)pCur, __ATOMIC_RELAXED);
        __atomic_store_n(&pNode->IsSampleValid, (uint8_t)0, __ATOMIC_RELAXED);
        break;
      case VIZ_TRIGGER_FIRED:
        _Restart(pPos, pStamps, pRecord, TimeStamp);
        VIZ_NODE_UpdateStats(pNode, &pRing[0]);
        _SetCurrent(pNode, &pRing[0], 1);
        break;
      default:
        VIZ_NODE_UpdateStats(pNode, pCur);
        _SetCurrent(pNode, pCur, 1);
        break;
    }
  }
}

}  // namespace

void VIZ_StoreTimeStamp(const void* pRecord) {
  uint32_t* pStamps = VIZ_Store.pTimeStamps.load(std::memory_order_relaxed);
  if (pStamps == nullptr || pRecord == nullptr) return;
  const uint32_t w = VIZ_Store.WritePos.load(std::memory_order_relaxed);
  uint32_t t;
  if (_HasTimeStamp) {
    t = _ReadU32((const uint8_t*)pRecord);
  } else {
    const uint32_t Last = VIZ_Store.LastWritten.load(std::memory_order_relaxed);
    const uint32_t Prev = __atomic_load_n(&pStamps[Last & _Mask], __ATOMIC_RELAXED);
    if (w != 0 || VIZ_Store.WrapStart.load(std::memory_order_relaxed) < Last) {
      t = Prev + _SynthStep;
    } else {
      t = 0;
    }
  }
  __atomic_store_n(&pStamps[w], t, __ATOMIC_RELAXED);
  VIZ_Store.LastTimeStamp.store(t, std::memory_order_release);
}

void VIZ_NODE_CopySample(VIZ_NODE* pNode, const void* pRecord) {
  if (pNode == nullptr) return;
  _CopyAt(pNode, (const uint8_t*)pRecord, VIZ_Store.WritePos.load(std::memory_order_relaxed));
}

int APP_ProcessRecords(uint32_t NumBytes, const void* pRecords) {
  PROJ_GetTrigger(&_Trigger);
  const uint32_t RecordSize = VIZ_GetRecordSize();
  const uint32_t n = RecordSize != 0 ? NumBytes / RecordSize : 0;
  VIZ_Store.RecordsInLastChunk.store(n, std::memory_order_release);
  if (NumBytes == 0) return 0;
  uint32_t* pStamps = VIZ_Store.pTimeStamps.load(std::memory_order_relaxed);
  if (RecordSize == 0 || pStamps == nullptr) return -1;
  _HasTimeStamp = VIZ_RecordsHaveTimeStamp();
  const int Recording = !VIZ_IsNotRecording();
  POS Pos = {VIZ_Store.WritePos.load(std::memory_order_relaxed), VIZ_Store.LastWritten.load(std::memory_order_relaxed),
             VIZ_Store.WrapStart.load(std::memory_order_relaxed)};
  const uint8_t* pRecord = (const uint8_t*)pRecords;
  for (uint32_t i = 0; i < n; i++, pRecord += RecordSize) {
    VIZ_StoreTimeStamp(pRecord);
    if (Recording) _ProcessNodes(&Pos, pStamps, pRecord, VIZ_Store.LastTimeStamp.load(std::memory_order_relaxed));
    Pos.LastWritten = Pos.WritePos;
    if (Pos.LastWritten < Pos.WrapStart) Pos.WrapStart++;
    if (++Pos.WritePos == VIZ_NUM_SAMPLES) {
      Pos.WritePos = 0;
      Pos.WrapStart = 1;
    }
    /* the slots of this record are out: publish its positions */
    VIZ_Store.LastWritten.store(Pos.LastWritten, std::memory_order_release);
    VIZ_Store.WrapStart.store(Pos.WrapStart, std::memory_order_release);
    VIZ_Store.WritePos.store(Pos.WritePos, std::memory_order_release);
  }
  return 0;
}
