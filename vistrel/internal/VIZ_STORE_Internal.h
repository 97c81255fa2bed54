/*
 * The sample store's own state, shared by its files. Not for callers
 * outside vistrel/.
 */
#ifndef VIZ_STORE_INTERNAL_H
#define VIZ_STORE_INTERNAL_H

#include <stdint.h>

#include <atomic>

#include "VIZ_STORE.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "slots hold their bytes in the host's order");

struct VIZ_STORE_STATE {
  std::atomic<uint32_t*> pTimeStamps{nullptr};
  std::atomic<uint32_t>  WritePos{0};
  std::atomic<uint32_t>  LastWritten{0};
  std::atomic<uint32_t>  WrapStart{0};
  std::atomic<uint32_t>  LastTimeStamp{0};
  std::atomic<uint32_t>  RecordsInLastChunk{0};
};

extern VIZ_STORE_STATE VIZ_Store;

/* The ring of a node, read whole (null when it has none). */
inline uint64_t* VIZ_RingOf(const VIZ_NODE* pNode) {
  return (uint64_t*)__atomic_load_n(&pNode->pRing, __ATOMIC_ACQUIRE);
}

/* A slot word as the number the trigger compares (f32, f64 and the
 * integers of 8 to 32 bits); false for the types that never fire. */
inline bool VIZ_TriggerValue(int TypeID, uint64_t w, double* pValue) {
  switch (TypeID) {
    case VIZ_TYPE_F32: {
      float f;
      const uint32_t u = (uint32_t)w;
      __builtin_memcpy(&f, &u, 4);
      *pValue = f;
      return true;
    }
    case VIZ_TYPE_F64: {
      double d;
      __builtin_memcpy(&d, &w, 8);
      *pValue = d;
      return true;
    }
    case VIZ_TYPE_U8:  *pValue = (uint8_t)w; return true;
    case VIZ_TYPE_U16: *pValue = (uint16_t)w; return true;
    case VIZ_TYPE_U32: *pValue = (uint32_t)w; return true;
    case VIZ_TYPE_S8:  *pValue = (int8_t)(uint8_t)w; return true;
    case VIZ_TYPE_S16: *pValue = (int16_t)(uint16_t)w; return true;
    case VIZ_TYPE_S32: *pValue = (int32_t)(uint32_t)w; return true;
    default: return false;  /* bool, 64-bit integers and bit-fields */
  }
}

inline uint64_t VIZ_BitFieldOf(uint64_t Word, const VIZ_NODE* pNode) {
  if (pNode->BitOffset >= 64 || pNode->BitSize == 0) return 0;
  const uint64_t Mask = pNode->BitSize >= 64 ? ~0ull : (1ull << pNode->BitSize) - 1;
  return (Word >> pNode->BitOffset) & Mask;
}

/* The statistics' value of a slot word: bool as u8, bit-fields extracted. */
inline bool VIZ_StatsValue(const VIZ_NODE* pNode, uint64_t w, double* pValue) {
  switch (pNode->TypeID) {
    case VIZ_TYPE_BOOL:     *pValue = (uint8_t)w; return true;
    case VIZ_TYPE_BITFIELD: *pValue = (double)VIZ_BitFieldOf(w, pNode); return true;
    default:                return VIZ_TriggerValue(pNode->TypeID, w, pValue);
  }
}

/* Minimum, maximum and (at write position n > 0) the running average; the
 * one writer reads its fields plainly and stores them whole. */
inline void VIZ_UpdateStatsAt(VIZ_NODE* pNode, uint64_t w, uint32_t n) {
  double v;
  if (!VIZ_StatsValue(pNode, w, &v)) return;
  if (v > pNode->YMaxSampled) __atomic_store(&pNode->YMaxSampled, &v, __ATOMIC_RELAXED);
  if (v < pNode->YMinSampled) __atomic_store(&pNode->YMinSampled, &v, __ATOMIC_RELAXED);
  if (n > 0) {
    double a = ((double)(n - 1) * pNode->YAvgSampled + v) / n;  /* not const: clang wants a plain pointer */
    __atomic_store(&pNode->YAvgSampled, &a, __ATOMIC_RELAXED);
  }
}

/* The trigger's decision on two slot words (VIZ_TRIGGER_*); firing sets
 * Fired and stores the trigger into the project. */
inline int VIZ_CheckTrigger(VIZ_TRIGGER* pTrigger, const VIZ_NODE* pNode, uint64_t Previous, uint64_t Current) {
  if (!pTrigger->On) return VIZ_TRIGGER_OFF;
  if (pTrigger->Fired) return VIZ_TRIGGER_DONE;
  if (pNode != pTrigger->pSymbol) return VIZ_TRIGGER_NONE;
  double Prev, Cur;
  if (!VIZ_TriggerValue(pNode->TypeID, Previous, &Prev) || !VIZ_TriggerValue(pNode->TypeID, Current, &Cur)) {
    return VIZ_TRIGGER_NONE;
  }
  const double Level = pTrigger->Level;
  const bool Fire = (pTrigger->Rise && Prev < Level && Level <= Cur) ||
                    (pTrigger->Fall && Prev > Level && Level >= Cur);
  if (!Fire) return VIZ_TRIGGER_NONE;
  pTrigger->Fired = 1;
  PROJ_SetTrigger(pTrigger);
  return VIZ_TRIGGER_FIRED;
}

/* Sets the positions and the last time stamp to 0. */
void VIZ_ResetPositions(void);
/* Records taken as carrying a time stamp whatever the settings say (an
 * import): 1 on, 0 off. */
void VIZ_SetForcedTimeStamp(int On);

#endif
