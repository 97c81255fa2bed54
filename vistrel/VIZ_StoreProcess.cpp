/*
 * Processing records on the worker: the time stamp and each selected
 * node's value go to the write position, the trigger may restart the
 * rings, the statistics follow, and the positions are published after the
 * slots of each record. The per-record work is inline and allocates
 * nothing.
 */
#include <string.h>

#include "VIZ_SAMPLING.h"
#include "VIZ_SELECTION.h"
#include "VIZ_STORE_Internal.h"

namespace {

constexpr uint32_t _Mask = VIZ_NUM_SAMPLES - 1;
constexpr uint32_t _SynthStep = 100;  /* us between records without a time stamp */

VIZ_TRIGGER _Trigger;  /* the working copy, refreshed with every chunk */

/* The ring positions while a chunk is processed; published after each record. */
struct POS {
  uint32_t WritePos, LastWritten, WrapStart;
};

POS _LoadPos() {
  return {VIZ_Store.WritePos.load(std::memory_order_relaxed), VIZ_Store.LastWritten.load(std::memory_order_relaxed),
          VIZ_Store.WrapStart.load(std::memory_order_relaxed)};
}

inline uint32_t _ReadU32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

/* Size bytes (at most 8) of the record into the slot; the rest keeps its bytes. */
inline uint64_t _Copy(uint64_t* pSlot, const uint8_t* pValue, uint32_t Size) {
  uint64_t v;
  if (Size >= 8) {
    memcpy(&v, pValue, 8);
  } else if (Size == 4) {
    v = (*pSlot & ~0xFFFFFFFFull) | _ReadU32(pValue);
  } else {
    uint64_t New = 0;
    memcpy(&New, pValue, Size);
    v = (*pSlot & (~0ull << (Size * 8))) | New;  /* the one writer reads its own slot */
  }
  __atomic_store_n(pSlot, v, __ATOMIC_RELAXED);
  return v;
}

inline void _SetCurrent(VIZ_NODE* pNode, uint64_t* pSlot, uint8_t Valid) {
  __atomic_store_n(&pNode->pCurrentSample, (void*)pSlot, __ATOMIC_RELAXED);
  __atomic_store_n(&pNode->IsSampleValid, Valid, __ATOMIC_RELAXED);
}

void _CopyAt(VIZ_NODE* pNode, const uint8_t* pRecord, uint32_t Slot) {
  uint64_t* pRing = VIZ_RingOf(pNode);
  if (pRing != nullptr) _Copy(&pRing[Slot], pRecord + pNode->Offset, pNode->Size);
}

/* The time stamp of the record at the write position. */
inline uint32_t _TimeStamp(const uint32_t* pStamps, const POS& Pos, const uint8_t* pRecord, int HasTimeStamp) {
  if (HasTimeStamp) return _ReadU32(pRecord);
  if (Pos.WritePos != 0 || Pos.WrapStart < Pos.LastWritten) return pStamps[Pos.LastWritten & _Mask] + _SynthStep;
  return 0;
}

inline void _PutTimeStamp(uint32_t* pStamps, uint32_t Slot, uint32_t t) {
  __atomic_store_n(&pStamps[Slot], t, __ATOMIC_RELAXED);
  VIZ_Store.LastTimeStamp.store(t, std::memory_order_release);
}

/* The trigger fired on this record: the rings restart with it in slot 0. */
void _Restart(POS* pPos, uint32_t* pStamps, const uint8_t* pRecord, uint32_t TimeStamp) {
  *pPos = {0, 0, 0};
  VIZ_Store.WritePos.store(0, std::memory_order_release);
  VIZ_Store.WrapStart.store(0, std::memory_order_release);
  VIZ_Store.LastWritten.store(0, std::memory_order_release);
  __atomic_store_n(&pStamps[0], TimeStamp, __ATOMIC_RELAXED);
  for (const VIZ_SEL_ITEM* p = VIZ_GetSelected(); p != nullptr; p = p->pNext) _CopyAt(p->pNode, pRecord, 0);
}

inline void _ProcessNodes(const VIZ_SEL_ITEM* pSelected, POS* pPos, uint32_t* pStamps, const uint8_t* pRecord,
                          uint32_t TimeStamp) {
  for (const VIZ_SEL_ITEM* p = pSelected; p != nullptr; p = p->pNext) {
    VIZ_NODE* pNode = p->pNode;
    uint64_t* pRing = VIZ_RingOf(pNode);
    if (pRing == nullptr) continue;
    const uint32_t w = pPos->WritePos;
    uint64_t* pCur = &pRing[w];
    const uint64_t Cur = _Copy(pCur, pRecord + pNode->Offset, pNode->Size);
    if (w == 0 && pPos->WrapStart == 0 && pPos->LastWritten == 0) {
      /* the first record of an emptied ring: no trigger test, no statistics */
      __atomic_store_n(&pNode->pCurrentSample, (void*)pCur, __ATOMIC_RELAXED);
      continue;
    }
    switch (VIZ_CheckTrigger(&_Trigger, pNode, pRing[(w - 1) & _Mask], Cur)) {
      case VIZ_TRIGGER_NONE:
        if (pNode == _Trigger.pSymbol) __atomic_store_n(&pNode->pCurrentSample, (void*)pCur, __ATOMIC_RELAXED);
        __atomic_store_n(&pNode->IsSampleValid, (uint8_t)0, __ATOMIC_RELAXED);
        break;
      case VIZ_TRIGGER_FIRED:
        _Restart(pPos, pStamps, pRecord, TimeStamp);
        VIZ_UpdateStatsAt(pNode, pRing[0], 0);
        _SetCurrent(pNode, &pRing[0], 1);
        break;
      default:
        VIZ_UpdateStatsAt(pNode, Cur, w);
        _SetCurrent(pNode, pCur, 1);
        break;
    }
  }
}

}  // namespace

void VIZ_StoreTimeStamp(const void* pRecord) {
  uint32_t* pStamps = VIZ_Store.pTimeStamps.load(std::memory_order_relaxed);
  if (pStamps == nullptr || pRecord == nullptr) return;
  const POS Pos = _LoadPos();
  _PutTimeStamp(pStamps, Pos.WritePos, _TimeStamp(pStamps, Pos, (const uint8_t*)pRecord, VIZ_RecordsHaveTimeStamp()));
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
  const int HasTimeStamp = VIZ_RecordsHaveTimeStamp();
  const VIZ_SEL_ITEM* pSelected = VIZ_IsNotRecording() ? nullptr : VIZ_GetSelected();
  POS Pos = _LoadPos();
  const uint8_t* pRecord = (const uint8_t*)pRecords;
  for (uint32_t i = 0; i < n; i++, pRecord += RecordSize) {
    const uint32_t t = _TimeStamp(pStamps, Pos, pRecord, HasTimeStamp);
    _PutTimeStamp(pStamps, Pos.WritePos, t);
    _ProcessNodes(pSelected, &Pos, pStamps, pRecord, t);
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
