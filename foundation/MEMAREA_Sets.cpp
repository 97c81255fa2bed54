/*
 * MEMAREA set operations on whole images: merging, the overlap test,
 * intersecting with a mask and the coverage test.
 *
 * Locks are taken in the order: the image operated on, then the others in
 * argument order (the lock is recursive, so one image may be passed twice).
 */
#include "MEMAREA_Internal.h"

#include <vector>

namespace {

/* Any range of one list overlaps a range of the other (both sorted). */
bool _Overlap(const MEMAREA* pA, const MEMAREA* pB) {
  const MEMAREA_RANGE* a = pA->pFirst;
  const MEMAREA_RANGE* b = pB->pFirst;
  while (a != nullptr && b != nullptr) {
    if (MEMAREA__End(a) < b->Addr) {
      a = a->pNext;
    } else if (MEMAREA__End(b) < a->Addr) {
      b = b->pNext;
    } else {
      return true;
    }
  }
  return false;
}

/* 1 when Addr lies in a range of the image (either kind). */
bool _InRange(MEMAREA* pImg, uint64_t Addr) {
  const MEMAREA_RANGE* pRange = MEMAREA__FindFrom(pImg, Addr);
  return pRange != nullptr && pRange->Addr <= Addr;
}

/* 1 when Addr has an edit in the image. */
bool _HasEdit(const MEMAREA* pImg, uint64_t Addr) {
  for (uint64_t i = 0; i < pImg->NumEdits; i++) {
    if (pImg->paEdit[i].Addr == Addr) {
      return true;
    }
  }
  return false;
}

}  // namespace

int MEMAREA_Overlaps(MEMAREA* pImg, MEMAREA* pOther) {
  MEMAREA_LOCK_GUARD Lock1(pImg);
  MEMAREA_LOCK_GUARD Lock2(pOther);
  if (!Lock1.Ok() || !Lock2.Ok()) {
    return 0;
  }
  return _Overlap(pImg, pOther) ? 1 : 0;
}

int MEMAREA_Merge(MEMAREA* pImg, MEMAREA* pOther) {
  MEMAREA_LOCK_GUARD Lock1(pImg);
  MEMAREA_LOCK_GUARD Lock2(pOther);
  if (pImg == nullptr || pOther == nullptr) {
    return 0;
  }
  if (!Lock1.Ok() || !Lock2.Ok()) {
    return 1;
  }
  if (_Overlap(pImg, pOther)) {
    return 1;
  }
  // Reserve the edit room first, so that a merge never stops between the
  // ranges and the edits for want of memory.
  if (MEMAREA__ReserveEdits(pImg, pOther->NumEdits) != 0) {
    return 1;
  }
  for (const MEMAREA_RANGE* p = pOther->pFirst; p != nullptr; p = p->pNext) {
    int r = p->pData != nullptr ? MEMAREA__AddRange(pImg, p->Addr, p->NumBytes, MEMAREA_SRC_DATA, p->pData, 0)
                                : MEMAREA__AddRange(pImg, p->Addr, p->NumBytes, MEMAREA_SRC_FILL, nullptr, 0xFF);
    if (r != 0) {
      return 1;
    }
  }
  for (uint64_t i = 0; i < pOther->NumEdits; i++) {
    MEMAREA__PushEdit(pImg, pOther->paEdit[i].Addr, pOther->paEdit[i].Value);
  }
  if (pOther->NumEdits > 0) {
    MEMAREA__Touch(pImg);
  }
  return 0;
}

int64_t MEMAREA_Intersect(MEMAREA* pDest, MEMAREA* pSrc, MEMAREA* pMask) {
  MEMAREA_LOCK_GUARD Lock1(pDest);
  MEMAREA_LOCK_GUARD Lock2(pSrc);
  MEMAREA_LOCK_GUARD Lock3(pMask);
  if (pDest == nullptr || pSrc == nullptr || pMask == nullptr) {
    return 0;
  }
  if (!Lock1.Ok() || !Lock2.Ok() || !Lock3.Ok()) {
    return MEMAREA_ERR_GENERAL;
  }
  if (pSrc->pFirst == nullptr || pMask->pFirst == nullptr) {
    return 0;
  }
  //
  // Ranges: walk source and mask together in address order.
  //
  int64_t Added = 0;
  const MEMAREA_RANGE* s = pSrc->pFirst;
  const MEMAREA_RANGE* m = pMask->pFirst;
  while (s != nullptr && m != nullptr) {
    uint64_t sEnd = MEMAREA__End(s);
    uint64_t mEnd = MEMAREA__End(m);
    uint64_t From = s->Addr > m->Addr ? s->Addr : m->Addr;
    uint64_t To = sEnd < mEnd ? sEnd : mEnd;
    if (From <= To) {
      uint64_t n = To - From + 1;
      int r = s->pData != nullptr
                  ? MEMAREA__AddRange(pDest, From, n, MEMAREA_SRC_DATA, s->pData + (From - s->Addr), 0)
                  : MEMAREA__AddRange(pDest, From, n, MEMAREA_SRC_NONE, nullptr, 0);
      if (r != 0) {
        return MEMAREA_ERR_GENERAL;
      }
      Added += (int64_t)n;
    }
    if (sEnd < mEnd) {
      s = s->pNext;
    } else {
      m = m->pNext;
    }
  }
  //
  // Edits: source edits where the mask has a value, then mask edits where
  // the source has a value (carrying the source's value).
  //
  std::vector<MEMAREA_EDIT> New;
  for (uint64_t i = 0; i < pSrc->NumEdits; i++) {
    const MEMAREA_EDIT& e = pSrc->paEdit[i];
    if (_InRange(pMask, e.Addr) || _HasEdit(pMask, e.Addr)) {
      New.push_back(e);
    }
  }
  for (uint64_t i = 0; i < pMask->NumEdits; i++) {
    uint8_t v;
    int r = MEMAREA__ReadValue(pSrc, pMask->paEdit[i].Addr, &v);
    if (r == 0 || r == 1) {
      New.push_back(MEMAREA_EDIT{pMask->paEdit[i].Addr, v});
    }
  }
  if (!New.empty()) {
    if (MEMAREA__ReserveEdits(pDest, New.size()) != 0) {
      return MEMAREA_ERR_GENERAL;
    }
    for (const MEMAREA_EDIT& e : New) {
      MEMAREA__PushEdit(pDest, e.Addr, e.Value);
    }
    MEMAREA__Touch(pDest);
  }
  return Added;
}

int MEMAREA_FindUncoveredRange(MEMAREA* pImg, MEMAREA* pOther, uint64_t Offset) {
  if (pOther == nullptr) {
    return MEMAREA_ALL_COVERED;  // nothing to cover
  }
  if (pImg == nullptr) {
    return 0;  // a missing image covers nothing
  }
  MEMAREA_LOCK_GUARD Lock1(pImg);
  MEMAREA_LOCK_GUARD Lock2(pOther);
  if (!Lock1.Ok() || !Lock2.Ok()) {
    return 0;
  }
  int Index = 0;
  for (const MEMAREA_RANGE* p = pOther->pFirst; p != nullptr; p = p->pNext, Index++) {
    if (MEMAREA_ContainsRange(pImg, p->Addr + Offset, p->NumBytes) == 0) {
      return Index;
    }
  }
  return MEMAREA_ALL_COVERED;
}
