/*
 * MEMAREA edits and edit-aware reads: pending byte writes (newest wins),
 * reading through them, bringing blocks in and committing the edits into
 * the range data.
 *
 * Invariants: the edit array holds NumEdits entries, oldest first, and grows
 * by 100 entries at a time; an edit that cannot be stored is refused with an
 * error, never dropped.
 */
#include "MEMAREA_Internal.h"

#include <cstdlib>
#include <cstring>

namespace {

const uint64_t _EditGrowth = 100;

void _Changed(MEMAREA* pImg) {
  MEMAREA__Touch(pImg);
  if (pImg->ChangeCnt == 0) {
    pImg->ChangeCnt = 1;
  }
}

/* Newest edit of Addr: 1 with the value, or 0. */
int _FindEdit(const MEMAREA* pImg, uint64_t Addr, uint8_t* pValue) {
  for (uint64_t i = pImg->NumEdits; i > 0; i--) {
    if (pImg->paEdit[i - 1].Addr == Addr) {
      *pValue = pImg->paEdit[i - 1].Value;
      return 1;
    }
  }
  return 0;
}

/* Stores an edit when Value differs from the current byte Cur, setting
 * *pChanged; false when the edit cannot be stored. */
bool _EditIfDifferent(MEMAREA* pImg, uint64_t Addr, uint8_t Cur, uint8_t Value, int* pChanged) {
  if (Cur == Value) {
    return true;
  }
  if (MEMAREA__AppendEdit(pImg, Addr, Value) != 0) {
    return false;
  }
  _Changed(pImg);
  *pChanged = 1;
  return true;
}

}  // namespace

int MEMAREA__ReserveEdits(MEMAREA* pImg, uint64_t NumMore) {
  if (pImg->EditCapacity - pImg->NumEdits >= NumMore) {
    return 0;
  }
  uint64_t NewCap = pImg->EditCapacity;
  while (NewCap - pImg->NumEdits < NumMore) {
    NewCap += _EditGrowth;
  }
  if (NewCap > UINT32_MAX / sizeof(MEMAREA_EDIT)) {
    return MEMAREA_ERR_GENERAL;
  }
  void* p = pImg->paEdit == nullptr
                ? SYS_MEM_Alloc((uint32_t)(NewCap * sizeof(MEMAREA_EDIT)), "MEMAREA: Edits")
                : SYS_MEM_Realloc(pImg->paEdit, (uint32_t)(NewCap * sizeof(MEMAREA_EDIT)));
  if (p == nullptr) {
    return MEMAREA_ERR_GENERAL;
  }
  pImg->paEdit = static_cast<MEMAREA_EDIT*>(p);
  pImg->EditCapacity = NewCap;
  return 0;
}

int MEMAREA__AppendEdit(MEMAREA* pImg, uint64_t Addr, uint8_t Value) {
  if (MEMAREA__ReserveEdits(pImg, 1) != 0) {
    return MEMAREA_ERR_GENERAL;
  }
  MEMAREA__PushEdit(pImg, Addr, Value);
  return 0;
}

int MEMAREA__ReadValue(MEMAREA* pImg, uint64_t Addr, uint8_t* pValue) {
  if (_FindEdit(pImg, Addr, pValue)) {
    return MEMAREA_VALUE_EDIT;
  }
  const MEMAREA_RANGE* pRange = MEMAREA__FindFrom(pImg, Addr);
  if (pRange == nullptr || pRange->Addr > Addr) {
    return MEMAREA_VALUE_NONE;
  }
  if (pRange->pData == nullptr) {
    return MEMAREA_VALUE_NO_DATA;
  }
  *pValue = pRange->pData[Addr - pRange->Addr];
  return MEMAREA_VALUE_DATA;
}

void MEMAREA__ReadBlock(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, uint8_t* pData, uint8_t* pValid,
                        uint8_t Fill) {
  if (NumBytes == 0 || (pData == nullptr && pValid == nullptr)) {
    return;
  }
  uint64_t End = Addr + (NumBytes - 1);  // callers keep the window below 2^64
  if (pData != nullptr) {
    std::memset(pData, Fill, (size_t)NumBytes);
  }
  if (pValid != nullptr) {
    std::memset(pValid, 0, (size_t)NumBytes);
  }
  MEMAREA_RANGE* pRange = MEMAREA__FindFrom(pImg, Addr);
  int64_t Index = pImg->CacheIndex;
  while (pRange != nullptr && pRange->Addr <= End) {
    uint64_t From = pRange->Addr > Addr ? pRange->Addr : Addr;
    uint64_t To = MEMAREA__End(pRange) < End ? MEMAREA__End(pRange) : End;
    if (pRange->pData != nullptr) {
      size_t n = (size_t)(To - From + 1);
      if (pData != nullptr) {
        std::memcpy(pData + (From - Addr), pRange->pData + (From - pRange->Addr), n);
      }
      if (pValid != nullptr) {
        std::memset(pValid + (From - Addr), 1, n);
      }
    }
    pImg->pCacheRange = pRange;
    pImg->CacheIndex = Index;
    if (To == End) {
      break;
    }
    pRange = pRange->pNext;
    Index++;
  }
  for (uint64_t i = 0; i < pImg->NumEdits; i++) {
    uint64_t a = pImg->paEdit[i].Addr;
    if (a >= Addr && a <= End) {
      if (pData != nullptr) {
        pData[a - Addr] = pImg->paEdit[i].Value;
      }
      if (pValid != nullptr) {
        pValid[a - Addr] = 1;
      }
    }
  }
}

int64_t MEMAREA_WriteU8(MEMAREA* pImg, uint64_t Addr, uint8_t Value) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (pImg == nullptr) {
    return 0;
  }
  if (!Lock.Ok()) {
    return MEMAREA_ERR_GENERAL;
  }
  uint64_t Before = pImg->NumEdits;
  if (MEMAREA__AppendEdit(pImg, Addr, Value) != 0) {
    return MEMAREA_ERR_GENERAL;
  }
  _Changed(pImg);
  return (int64_t)Before;
}

int MEMAREA_Read(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, void* pBuffer, uint8_t Fill) {
  if (pBuffer == nullptr || NumBytes == 0) {
    return 0;
  }
  MEMAREA_LOCK_GUARD Lock(pImg);
  uint8_t* pOut = static_cast<uint8_t*>(pBuffer);
  if (!Lock.Ok()) {
    if (pImg != nullptr) {
      std::memset(pOut, Fill, (size_t)NumBytes);  // never hand out undefined bytes
    }
    return 0;
  }
  // A window that reaches past the top of the address space reads the
  // addresses up to the top; the rest is fill.
  uint64_t InSpace = NumBytes;
  if (Addr + (NumBytes - 1) < Addr) {
    InSpace = (UINT64_MAX - Addr) + 1;
    std::memset(pOut + InSpace, Fill, (size_t)(NumBytes - InSpace));
  }
  MEMAREA__ReadBlock(pImg, Addr, InSpace, pOut, nullptr, Fill);
  return 0;
}

int MEMAREA_UpdateData(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, const void* pData) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (pImg == nullptr || NumBytes == 0 || pData == nullptr) {
    return 0;
  }
  if (!Lock.Ok()) {
    return MEMAREA_ERR_GENERAL;
  }
  if (Addr + (NumBytes - 1) < Addr) {
    return MEMAREA_ERR_RANGE;
  }
  const uint8_t* pSrc = static_cast<const uint8_t*>(pData);
  int Changed = 0;
  auto fPiece = [&](MEMAREA_RANGE* pRange, uint64_t Pos, uint64_t n, uint64_t Done) {
    const uint8_t* p = pSrc + Done;
    if (pRange == nullptr && pImg->NumEdits == 0) {
      Changed = 1;
      return MEMAREA__AddRange(pImg, Pos, n, MEMAREA_SRC_DATA, p, 0);
    }
    for (uint64_t i = 0; i < n; i++) {
      uint8_t Cur;
      if (pRange != nullptr) {
        if (MEMAREA__ReadValue(pImg, Pos + i, &Cur) == MEMAREA_VALUE_NO_DATA) {
          return MEMAREA_ERR_OVERLAP;  // an address set takes no data
        }
      } else if (!_FindEdit(pImg, Pos + i, &Cur)) {
        // A hole address without an edit: new data. (Edits may give some
        // hole addresses a value already.)
        int rAdd = MEMAREA__AddRange(pImg, Pos + i, 1, MEMAREA_SRC_DATA, p + i, 0);
        if (rAdd != 0) {
          return rAdd;
        }
        Changed = 1;
        continue;
      }
      if (!_EditIfDifferent(pImg, Pos + i, Cur, p[i], &Changed)) {
        return MEMAREA_ERR_NOMEM;
      }
    }
    return 0;
  };
  int r = MEMAREA__WalkPieces(pImg, Addr, NumBytes, fPiece);
  return r != 0 ? r : Changed;
}

int MEMAREA_CommitEdits(MEMAREA* pImg) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (pImg == nullptr) {
    return 0;
  }
  if (!Lock.Ok()) {
    return MEMAREA_ERR_GENERAL;
  }
  uint64_t Kept = 0;
  for (uint64_t i = 0; i < pImg->NumEdits; i++) {
    MEMAREA_EDIT Edit = pImg->paEdit[i];
    MEMAREA_RANGE* pRange = MEMAREA__FindFrom(pImg, Edit.Addr);
    bool Done = false;
    if (pRange != nullptr && pRange->Addr <= Edit.Addr) {
      if (pRange->pData != nullptr) {
        pRange->pData[Edit.Addr - pRange->Addr] = Edit.Value;
        Done = true;
      }
    } else {
      Done = MEMAREA__AddRange(pImg, Edit.Addr, 1, MEMAREA_SRC_DATA, &Edit.Value, 0) == 0;
    }
    if (!Done) {
      pImg->paEdit[Kept++] = Edit;  // stays pending: the image keeps showing it
    }
  }
  if (Kept != 0) {
    pImg->NumEdits = Kept;
    _Changed(pImg);
    return MEMAREA_ERR_GENERAL;
  }
  SYS_MEM_Free(pImg->paEdit);
  pImg->paEdit = nullptr;
  pImg->NumEdits = 0;
  pImg->EditCapacity = 0;
  pImg->ChangeCnt = 0;
  return 0;
}
