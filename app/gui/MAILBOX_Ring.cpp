/*
 * The lock-free ring of one producer and one consumer.
 */
#include "MAILBOX.h"

#include <cstring>

// Hands fixed-size items from one thread to another by copying them through a ring, with the read
// and write index each advanced by one side. MAILBOX_Init resets both indexes, so it must be
// finished before either side starts.
int MAILBOX_Init(MAILBOX* pBox, void* pBuffer, uint32_t ItemSize, uint32_t NumItems) {
  if (pBox == nullptr || pBuffer == nullptr || ItemSize == 0 || NumItems < 2) {
    return -1;
  }
  pBox->pBuffer = static_cast<uint8_t*>(pBuffer);
  pBox->ItemSize = ItemSize;
  pBox->NumItems = NumItems;
  pBox->ReadIdx.store(0, std::memory_order_relaxed);
  pBox->WriteIdx.store(0, std::memory_order_release);
  return 0;
}

int MAILBOX_Put(MAILBOX* pBox, const void* pItem) {
  uint32_t w = pBox->WriteIdx.load(std::memory_order_relaxed);
  uint32_t Next = w + 1 == pBox->NumItems ? 0 : w + 1;
  // With 4 slots, ReadIdx 0 and WriteIdx 3, Next wraps to 0 and meets ReadIdx, so a fourth item is
  // refused.
  if (Next == pBox->ReadIdx.load(std::memory_order_acquire)) {
    return -1;  /* full: the slot at ReadIdx - 1 stays empty */
  }
  std::memcpy(pBox->pBuffer + (size_t)w * pBox->ItemSize, pItem, pBox->ItemSize);
  pBox->WriteIdx.store(Next, std::memory_order_release);
  return 0;
}

int MAILBOX_Get(MAILBOX* pBox, void* pItem) {
  uint32_t r = pBox->ReadIdx.load(std::memory_order_relaxed);
  if (r == pBox->WriteIdx.load(std::memory_order_acquire)) {
    return -1;
  }
  std::memcpy(pItem, pBox->pBuffer + (size_t)r * pBox->ItemSize, pBox->ItemSize);
  // Moving the index gives the slot back to the producer, which may overwrite it at once; the copy
  // must be complete by then.
  pBox->ReadIdx.store(r + 1 == pBox->NumItems ? 0 : r + 1, std::memory_order_release);
  return 0;
}
