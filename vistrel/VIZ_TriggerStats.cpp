/*
 * The trigger's decision, the statistics of a node and the value of a
 * slot by sample type (bit-fields in 64-bit arithmetic).
 */
#include <string.h>

#include "VIZ_STORE_Internal.h"

namespace {

// Gives callers null-checked access to the value, trigger and statistics helpers of the store, and
// reads a node's sampled fields with relaxed atomic loads. Each load is whole by itself, but
// nothing ties several of them to the same sample.
inline double _Load(const double* p) {
  double v;
  __atomic_load(p, &v, __ATOMIC_RELAXED);
  return v;
}

}  // namespace

uint64_t VIZ_NODE_GetBitFieldValue(uint64_t Word, const VIZ_NODE* pNode) {
  return pNode != nullptr ? VIZ_BitFieldOf(Word, pNode) : 0;
}

// Returns 0 when VIZ_StatsValue yields a value and -1 otherwise, also for a null node.
int VIZ_NODE_GetSlotValue(const VIZ_NODE* pNode, uint64_t Word, double* pValue) {
  return pNode != nullptr && VIZ_StatsValue(pNode, Word, pValue) ? 0 : -1;
}

int VIZ_TRIGGER_Check(VIZ_TRIGGER* pTrigger, const VIZ_NODE* pNode, const uint64_t* pPrevious,
                      const uint64_t* pCurrent) {
  if (pPrevious == nullptr || pCurrent == nullptr) return VIZ_TRIGGER_NONE;
  return VIZ_CheckTrigger(pTrigger, pNode, *pPrevious, *pCurrent);
}

void VIZ_NODE_UpdateStats(VIZ_NODE* pNode, const uint64_t* pSlot) {
  if (pNode == nullptr || pSlot == nullptr) return;
  VIZ_UpdateStatsAt(pNode, *pSlot, VIZ_Store.WritePos.load(std::memory_order_relaxed));
}

// Outputs may be null, the node may not. Until statistics arrive, a node from VIZ_NewNode reports
// a minimum above its maximum.
void VIZ_NODE_GetStats(const VIZ_NODE* pNode, double* pMin, double* pMax, double* pAvg) {
  if (pMin != nullptr) *pMin = _Load(&pNode->YMinSampled);
  if (pMax != nullptr) *pMax = _Load(&pNode->YMaxSampled);
  if (pAvg != nullptr) *pAvg = _Load(&pNode->YAvgSampled);
}

const uint64_t* VIZ_NODE_GetCurrentSample(const VIZ_NODE* pNode) {
  return (const uint64_t*)__atomic_load_n(&pNode->pCurrentSample, __ATOMIC_RELAXED);
}

int VIZ_NODE_IsSampleValid(const VIZ_NODE* pNode) { return __atomic_load_n(&pNode->IsSampleValid, __ATOMIC_RELAXED); }
