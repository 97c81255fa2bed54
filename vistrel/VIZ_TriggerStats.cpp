/*
 * The trigger's decision, the statistics of a node and the value of a
 * slot by sample type (bit-fields in 64-bit arithmetic).
 */
#include <string.h>

#include "VIZ_STORE_Internal.h"

namespace {

float _F32(uint64_t w) {
  float f;
  const uint32_t u = (uint32_t)w;
  memcpy(&f, &u, 4);
  return f;
}

double _F64(uint64_t w) {
  double d;
  memcpy(&d, &w, 8);
  return d;
}

/* The value of the integer and floating-point types the trigger compares. */
inline bool _TriggerValue(int TypeID, uint64_t w, double* pValue) {
  switch (TypeID) {
    case VIZ_TYPE_F32: *pValue = _F32(w); return true;
    case VIZ_TYPE_F64: *pValue = _F64(w); return true;
    case VIZ_TYPE_U8:  *pValue = (uint8_t)w; return true;
    case VIZ_TYPE_U16: *pValue = (uint16_t)w; return true;
    case VIZ_TYPE_U32: *pValue = (uint32_t)w; return true;
    case VIZ_TYPE_S8:  *pValue = (int8_t)(uint8_t)w; return true;
    case VIZ_TYPE_S16: *pValue = (int16_t)(uint16_t)w; return true;
    case VIZ_TYPE_S32: *pValue = (int32_t)(uint32_t)w; return true;
    default: return false;  /* bool, 64-bit integers and bit-fields never fire */
  }
}

inline void _Store(double* p, double v) { __atomic_store(p, &v, __ATOMIC_RELAXED); }

inline double _Load(const double* p) {
  double v;
  __atomic_load(p, &v, __ATOMIC_RELAXED);
  return v;
}

}  // namespace

uint64_t VIZ_NODE_GetBitFieldValue(uint64_t Word, const VIZ_NODE* pNode) {
  if (pNode == nullptr || pNode->BitOffset >= 64 || pNode->BitSize == 0) return 0;
  const uint64_t Mask = pNode->BitSize >= 64 ? ~0ull : (1ull << pNode->BitSize) - 1;
  return (Word >> pNode->BitOffset) & Mask;
}

int VIZ_NODE_GetSlotValue(const VIZ_NODE* pNode, uint64_t Word, double* pValue) {
  if (pNode == nullptr) return -1;
  switch (pNode->TypeID) {
    case VIZ_TYPE_BOOL:     *pValue = (uint8_t)Word; return 0;
    case VIZ_TYPE_BITFIELD: *pValue = (double)VIZ_NODE_GetBitFieldValue(Word, pNode); return 0;
    default:                return _TriggerValue(pNode->TypeID, Word, pValue) ? 0 : -1;
  }
}

int VIZ_TRIGGER_Check(VIZ_TRIGGER* pTrigger, const VIZ_NODE* pNode, const uint64_t* pPrevious,
                      const uint64_t* pCurrent) {
  if (pPrevious == nullptr || pCurrent == nullptr) return VIZ_TRIGGER_NONE;
  if (!pTrigger->On) return VIZ_TRIGGER_OFF;
  if (pTrigger->Fired) return VIZ_TRIGGER_DONE;
  if (pNode != pTrigger->pSymbol) return VIZ_TRIGGER_NONE;
  double Prev, Cur;
  if (!_TriggerValue(pNode->TypeID, *pPrevious, &Prev) || !_TriggerValue(pNode->TypeID, *pCurrent, &Cur)) {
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

void VIZ_NODE_UpdateStats(VIZ_NODE* pNode, const uint64_t* pSlot) {
  double v;
  if (pNode == nullptr || pSlot == nullptr || VIZ_NODE_GetSlotValue(pNode, *pSlot, &v) != 0) return;
  /* the one writer reads its own fields plainly and stores them whole */
  if (v > pNode->YMaxSampled) _Store(&pNode->YMaxSampled, v);
  if (v < pNode->YMinSampled) _Store(&pNode->YMinSampled, v);
  const uint32_t n = VIZ_Store.WritePos.load(std::memory_order_relaxed);
  if (n > 0) _Store(&pNode->YAvgSampled, ((double)(n - 1) * pNode->YAvgSampled + v) / n);
}

void VIZ_NODE_GetStats(const VIZ_NODE* pNode, double* pMin, double* pMax, double* pAvg) {
  if (pMin != nullptr) *pMin = _Load(&pNode->YMinSampled);
  if (pMax != nullptr) *pMax = _Load(&pNode->YMaxSampled);
  if (pAvg != nullptr) *pAvg = _Load(&pNode->YAvgSampled);
}

const uint64_t* VIZ_NODE_GetCurrentSample(const VIZ_NODE* pNode) {
  return (const uint64_t*)__atomic_load_n(&pNode->pCurrentSample, __ATOMIC_RELAXED);
}

int VIZ_NODE_IsSampleValid(const VIZ_NODE* pNode) { return __atomic_load_n(&pNode->IsSampleValid, __ATOMIC_RELAXED); }
