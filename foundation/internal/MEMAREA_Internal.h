/*
 * Internals shared by the files of the memory image (not for other
 * modules): the lock guard, the range list primitives that run without
 * taking the lock, and the edit look-ups.
 *
 * Every function here expects the caller to hold the image's lock and a
 * non-null image.
 */
#ifndef MEMAREA_INTERNAL_H
#define MEMAREA_INTERNAL_H

#include "MEMAREA.h"

#include <stddef.h>

/* Holds the image's lock for a scope; Ok() tells whether it was taken (a
 * null image or a timed-out wait leave it unlocked). */
class MEMAREA_LOCK_GUARD {
public:
  explicit MEMAREA_LOCK_GUARD(MEMAREA* pImg) : _pImg(pImg), _Locked(pImg != nullptr && MEMAREA_Lock(pImg) == 0) {}
  ~MEMAREA_LOCK_GUARD() {
    if (_Locked) {
      MEMAREA_Unlock(_pImg);
    }
  }
  bool Ok() const { return _Locked; }
  MEMAREA_LOCK_GUARD(const MEMAREA_LOCK_GUARD&) = delete;
  MEMAREA_LOCK_GUARD& operator=(const MEMAREA_LOCK_GUARD&) = delete;

private:
  MEMAREA* _pImg;
  bool     _Locked;
};

/* A caller's buffer for the error text of a read or write (the entry forms
 * that take a buffer instead of a report callback). */
typedef struct MEMAREA_ERROR_BUF {
  char*    sText;  /* caller's buffer (may be null) */
  uint32_t Size;   /* its size */
} MEMAREA_ERROR_BUF;

/* Empties the caller's buffer (if any) and returns its record. */
MEMAREA_ERROR_BUF MEMAREA__ErrorBuf(char* sError, uint32_t ErrorSize);
/* Report callback (pContext: a MEMAREA_ERROR_BUF) that copies error texts
 * into the buffer, cut to its size; other levels are dropped. */
void MEMAREA__CopyError(void* pContext, int Level, const char* sText);

/* Last address of a range. */
static inline uint64_t MEMAREA__End(const MEMAREA_RANGE* pRange) {
  return pRange->Addr + (pRange->NumBytes - 1);
}

/* Marks the range cache invalid (after every change of the list). */
static inline void MEMAREA__InvalidateCache(MEMAREA* pImg) {
  pImg->CacheIndex = -1;
  pImg->pCacheRange = nullptr;
}

/* Increments the change counter. */
static inline void MEMAREA__Touch(MEMAREA* pImg) {
  pImg->ChangeCnt++;
}

/* Source kinds of MEMAREA__AddRange */
#define MEMAREA_SRC_NONE 0  /* address-only range */
#define MEMAREA_SRC_DATA 1  /* copy pSrc */
#define MEMAREA_SRC_FILL 2  /* every byte = Fill */
#define MEMAREA_SRC_TAKE 3  /* pSrc: a malloc buffer of NumBytes; on success a new range keeps it, a join
                               copies and frees it; on failure it is untouched (still the caller's) */

/* Adds [Addr, Addr+NumBytes) (the add algorithm; no lock). 0 or a
 * MEMAREA_ERR_* value; the list is unchanged on failure. */
int MEMAREA__AddRange(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, int SrcKind, const uint8_t* pSrc,
                      uint8_t Fill);
/* Removes [First, Last] (no lock). 0 or MEMAREA_ERR_NOMEM. */
int MEMAREA__DelRange(MEMAREA* pImg, uint64_t First, uint64_t Last);
/* Walks to the last range and refreshes the tail cache; null when empty. */
MEMAREA_RANGE* MEMAREA__GetLast(MEMAREA* pImg);

/* The first range whose last address is at or above Addr, starting from the
 * range cache when it lies at or below Addr; the found range becomes the
 * cached one. Null when every range lies below Addr. */
MEMAREA_RANGE* MEMAREA__FindFrom(MEMAREA* pImg, uint64_t Addr);

/* Walks [Addr, Addr + NumBytes - 1] (the caller has checked that it does
 * not wrap) in pieces: each lies inside one range (pRange set) or in a hole
 * up to the next range (pRange null). fPiece(pRange, Pos, n, Done) gets the
 * piece's first address, its length and the bytes walked before it; it may
 * add ranges in the hole. A non-zero result of fPiece ends the walk with
 * that result; else 0. */
template <typename F>
int MEMAREA__WalkPieces(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, F&& fPiece) {
  uint64_t Done = 0;
  while (Done < NumBytes) {
    uint64_t Pos = Addr + Done;
    uint64_t Left = NumBytes - Done;
    MEMAREA_RANGE* pRange = MEMAREA__FindFrom(pImg, Pos);
    uint64_t Room;
    if (pRange != nullptr && pRange->Addr <= Pos) {
      Room = MEMAREA__End(pRange) - Pos + 1;
    } else {
      Room = pRange != nullptr ? pRange->Addr - Pos : Left;
      pRange = nullptr;
    }
    uint64_t n = Left < Room ? Left : Room;
    int r = fPiece(pRange, Pos, n, Done);
    if (r != 0) {
      return r;
    }
    Done += n;
  }
  return 0;
}

/* FindData with a 64-bit count: the first address in [Start, End] in a
 * range and the bytes from there within that range and End; 0 when none. */
uint64_t MEMAREA__FindData(MEMAREA* pImg, uint64_t Start, uint64_t End, uint64_t* pPos);

/* Value of one address: MEMAREA_VALUE_EDIT, _DATA, _NONE or _NO_DATA. */
int MEMAREA__ReadValue(MEMAREA* pImg, uint64_t Addr, uint8_t* pValue);

/* Makes room for NumMore edits (growing by 100 entries at a time as
 * needed); 0, or -1 when out of memory (nothing changed). */
int MEMAREA__ReserveEdits(MEMAREA* pImg, uint64_t NumMore);
/* Appends one edit into reserved room. */
static inline void MEMAREA__PushEdit(MEMAREA* pImg, uint64_t Addr, uint8_t Value) {
  pImg->paEdit[pImg->NumEdits].Addr = Addr;
  pImg->paEdit[pImg->NumEdits].Value = Value;
  pImg->NumEdits++;
}
/* Appends one edit, growing the array; 0 or -1 (nothing changed). */
int MEMAREA__AppendEdit(MEMAREA* pImg, uint64_t Addr, uint8_t Value);

/* Fills [Addr, Addr+NumBytes) of pData/pValid (either may be null) with the
 * edit-aware values; bytes without value get Fill and validity 0. */
void MEMAREA__ReadBlock(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, uint8_t* pData, uint8_t* pValid,
                        uint8_t Fill);

#endif
