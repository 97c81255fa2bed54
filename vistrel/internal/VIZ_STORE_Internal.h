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

/* Sets the positions and the last time stamp to 0. */
void VIZ_ResetPositions(void);
/* Records taken as carrying a time stamp whatever the settings say (an
 * import): 1 on, 0 off. */
void VIZ_SetForcedTimeStamp(int On);

#endif
