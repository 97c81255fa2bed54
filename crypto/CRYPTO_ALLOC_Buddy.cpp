/*
 * Buddy allocator over one region. A block of order i covers 2^i bytes,
 * starts at an offset from the base that is a multiple of 2^i, and begins
 * with a 32-bit header (bit 31: allocated; bits 0..30: order); the caller's
 * pointer follows the header. A free block keeps its {next, previous} links
 * right after the header and sits on the circular list of its order. Its
 * buddy lies at offset XOR 2^i. Links and headers are read with memcpy: a
 * block pointer is 4 bytes past an aligned boundary.
 */
#include "CRYPTO_ALLOC.h"
#include "CRYPTO_Internal.h"

namespace {

const uint32_t ALLOCATED = 0x80000000u;

CRYPTO_BUDDY_POOL* _Pool(void* p) { return static_cast<CRYPTO_BUDDY_POOL*>(p); }

/* Link access on a node: a list head or the link area of a free block. */
void* _Next(void* pNode) {
  void* p;
  memcpy(&p, pNode, sizeof(p));
  return p;
}
void* _Prev(void* pNode) {
  void* p;
  memcpy(&p, static_cast<uint8_t*>(pNode) + sizeof(void*), sizeof(p));
  return p;
}
void _SetNext(void* pNode, void* p) { memcpy(pNode, &p, sizeof(p)); }
void _SetPrev(void* pNode, void* p) { memcpy(static_cast<uint8_t*>(pNode) + sizeof(void*), &p, sizeof(p)); }

uint32_t _Header(const uint8_t* pBlock) {
  uint32_t h;
  memcpy(&h, pBlock, 4);
  return h;
}
void _SetHeader(uint8_t* pBlock, uint32_t h) { memcpy(pBlock, &h, 4); }

void _Unlink(void* pNode) {
  void* pNext = _Next(pNode);
  void* pPrev = _Prev(pNode);
  _SetNext(pPrev, pNext);
  _SetPrev(pNext, pPrev);
}

void _PushFront(CRYPTO_BUDDY_LIST* pHead, void* pNode) {
  void* pFirst = pHead->pNext;
  _SetNext(pNode, pFirst);
  _SetPrev(pNode, pHead);
  _SetPrev(pFirst, pNode);
  pHead->pNext = pNode;
}

/* Marks the block at pBlock free with the given order and lists it. */
void _AddFree(CRYPTO_BUDDY_POOL* pPool, uint8_t* pBlock, uint32_t Order) {
  _SetHeader(pBlock, Order);
  _PushFront(&pPool->aFree[Order], pBlock + 4);
}

}  // namespace

int CRYPTO_IsPowerOf2(uint32_t x) {
  return (x & (x - 1u)) == 0;
}

uint32_t CRYPTO_Log2Floor(uint32_t x) {
  uint32_t n = 0;
  while (x > 1u) {
    x >>= 1;
    n++;
  }
  return n;
}

int CRYPTO_BUDDY_InitPool(CRYPTO_BUDDY_POOL* pPool, void* pRegion, uint32_t RegionSize, uint32_t MaxOrder,
                          uint32_t MinOrder) {
  // The smallest block must hold the header and both links.
  if (MaxOrder >= CRYPTO_BUDDY_MAX_ORDERS || MinOrder > MaxOrder || (1u << MinOrder) < 4u + 2u * sizeof(void*) ||
      RegionSize < (1u << MaxOrder)) {
    return CRYPTO_ERROR_RANGE;
  }
  pPool->pBase = static_cast<uint8_t*>(pRegion);
  pPool->MaxOrder = MaxOrder;
  pPool->MinOrder = MinOrder;
  pPool->MinBlockSize = 1u << MinOrder;
  uint32_t NumBlocks = RegionSize >> MaxOrder;
  pPool->RegionSize = NumBlocks << MaxOrder;
  for (CRYPTO_BUDDY_LIST& h : pPool->aFree) {
    h.pNext = h.pPrev = &h;
  }
  // Listed from the top down, so the lowest block is handed out first.
  for (uint32_t i = NumBlocks; i-- > 0;) {
    _AddFree(pPool, pPool->pBase + ((size_t)i << MaxOrder), MaxOrder);
  }
  return 0;
}

void* CRYPTO_BUDDY_Alloc(void* pPoolArg, uint32_t NumBytes) {
  CRYPTO_BUDDY_POOL* pPool = _Pool(pPoolArg);
  // Refuse what no block holds before forming size + 4, which could wrap.
  if (NumBytes == 0 || NumBytes > (1u << pPool->MaxOrder) - 4u) {
    return nullptr;
  }
  uint32_t Need = NumBytes + 4u;
  uint32_t Order;
  if (Need < pPool->MinBlockSize) {
    Order = pPool->MinOrder;
  } else {
    Order = CRYPTO_Log2Floor(Need) + (CRYPTO_IsPowerOf2(Need) ? 0u : 1u);
    if (Order < pPool->MinOrder) {
      Order = pPool->MinOrder;
    }
  }
  uint32_t Taken = Order;
  while (Taken <= pPool->MaxOrder && pPool->aFree[Taken].pNext == &pPool->aFree[Taken]) {
    Taken++;
  }
  if (Taken > pPool->MaxOrder) {
    return nullptr;
  }
  uint8_t* pLink = static_cast<uint8_t*>(pPool->aFree[Taken].pNext);
  _Unlink(pLink);
  uint8_t* pBlock = pLink - 4;
  _SetHeader(pBlock, ALLOCATED | Order);
  // Split: the upper halves become free blocks of the lower orders.
  while (Taken > Order) {
    Taken--;
    _AddFree(pPool, pBlock + ((size_t)1 << Taken), Taken);
  }
  return pLink;
}

void CRYPTO_BUDDY_Free(void* pPoolArg, void* p) {
  CRYPTO_BUDDY_POOL* pPool = _Pool(pPoolArg);
  uint8_t* pUser = static_cast<uint8_t*>(p);
  if (pUser == nullptr || pUser < pPool->pBase + 4 || pUser >= pPool->pBase + pPool->RegionSize) {
    return;
  }
  uint8_t* pBlock = pUser - 4;
  uint32_t h = _Header(pBlock);
  uint32_t Order = h & ~ALLOCATED;
  if ((h & ALLOCATED) == 0 || Order < pPool->MinOrder || Order > pPool->MaxOrder) {
    return;
  }
  // A pointer into the middle of a block is not one this pool handed out.
  uint32_t Offset = (uint32_t)(pBlock - pPool->pBase);
  if ((Offset & ((1u << Order) - 1u)) != 0) {
    return;
  }
  while (Order < pPool->MaxOrder) {
    uint32_t BuddyOffset = Offset ^ (1u << Order);
    if (BuddyOffset >= pPool->RegionSize) {
      break;
    }
    uint8_t* pBuddy = pPool->pBase + BuddyOffset;
    if (_Header(pBuddy) != Order) {
      break;  // allocated, or split into smaller blocks
    }
    _Unlink(pBuddy + 4);
    Offset &= BuddyOffset;
    Order++;
  }
  _AddFree(pPool, pPool->pBase + Offset, Order);
}

void* CRYPTO_BUDDY_Realloc(void* pPool, void* p, uint32_t NumBytes) {
  if (p == nullptr) {
    return CRYPTO_BUDDY_Alloc(pPool, NumBytes);
  }
  if (NumBytes == 0) {
    CRYPTO_BUDDY_Free(pPool, p);
  }
  return nullptr;  // blocks are not resized
}

const CRYPTO_MEM_API CRYPTO_MEM_BUDDY = {CRYPTO_BUDDY_Alloc, CRYPTO_BUDDY_Free, CRYPTO_BUDDY_Realloc, nullptr};
