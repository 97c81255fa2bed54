/*
 * MEMAREA access table: the 20-slot table through which hex-editor data
 * windows read and edit a memory image. Every slot takes the image's lock.
 */
#include "MEMAREA_Internal.h"

namespace {

MEMAREA* _Img(void* hImg) {
  return static_cast<MEMAREA*>(hImg);
}

// Records one change for the caller, who holds the lock. If the counter still reads 0 after the
// touch it becomes 1, because 0 means "not modified" and would hide the change.
void _Changed(MEMAREA* pImg) {
  MEMAREA__Touch(pImg);
  if (pImg->ChangeCnt == 0) {
    pImg->ChangeCnt = 1;
  }
}

/* Reads NumBytes little-endian bytes: 1 when any came from an edit, 0, or
 * MEMAREA_VALUE_NONE when one has no value. */
int _ReadLE(void* hImg, uint64_t Addr, unsigned NumBytes, uint32_t* pValue) {
  MEMAREA* pImg = _Img(hImg);
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok()) {
    // A null image reads as 0 with *pValue untouched. A timed-out lock gives -1, the same number
    // as MEMAREA_VALUE_NONE.
    return pImg == nullptr ? 0 : MEMAREA_ERR_GENERAL;
  }
  uint32_t Value = 0;
  int FromEdit = 0;
  for (unsigned i = 0; i < NumBytes; i++) {
    uint8_t b;
    int r = MEMAREA__ReadValue(pImg, Addr + i, &b);
    // An address-only byte (MEMAREA_VALUE_NO_DATA) also ends up as MEMAREA_VALUE_NONE here.
    // Leaving before the store below means the caller never sees a half-built value.
    if (r < 0) {
      return MEMAREA_VALUE_NONE;
    }
    FromEdit |= r;
    // The byte at the lowest address is the lowest in the value: 0x34 at Addr and 0x12 at Addr + 1
    // give 0x1234.
    Value |= (uint32_t)b << (8 * i);
  }
  *pValue = Value;
  return FromEdit;
}

/* Appends NumBytes edits, lowest byte first: all or none. */
int _WriteLE(void* hImg, uint64_t Addr, unsigned NumBytes, uint32_t Value) {
  MEMAREA* pImg = _Img(hImg);
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (pImg == nullptr) {
    return 0;
  }
  // Room for all the edits is reserved before the first push, so the loop below cannot stop
  // halfway and leave part of a value behind.
  if (!Lock.Ok() || MEMAREA__ReserveEdits(pImg, NumBytes) != 0) {
    return MEMAREA_ERR_GENERAL;
  }
  for (unsigned i = 0; i < NumBytes; i++) {
    MEMAREA__PushEdit(pImg, Addr + i, (uint8_t)(Value >> (8 * i)));
  }
  _Changed(pImg);
  return 0;
}

// Callers reach the functions by position, so the order must match the fields of MEMAREA_API.
// Empty slots are null pointers.
const MEMAREA_API _API = {
  MEMAREA_API_GetFirstAddr,  // 0
  MEMAREA_API_GetLastAddr,   // 1
  MEMAREA_API_ReadU8,        // 2
  MEMAREA_API_ReadU16,       // 3
  MEMAREA_API_ReadU32,       // 4
  MEMAREA_API_WriteU8,       // 5
  MEMAREA_API_WriteU16,      // 6
  MEMAREA_API_WriteU32,      // 7
  MEMAREA_API_Undo,          // 8
  MEMAREA_API_RemoveEdits,   // 9
  nullptr,                   // 10
  nullptr,                   // 11
  nullptr,                   // 12
  MEMAREA_API_Delete,        // 13
  nullptr,                   // 14
  MEMAREA_API_GetState,      // 15
  nullptr,                   // 16
  nullptr,                   // 17
  nullptr,                   // 18
  nullptr,                   // 19
};

// Catches a slot added to or dropped from the struct, but not two slots that were swapped.
static_assert(sizeof(MEMAREA_API) == MEMAREA_API_NUM_SLOTS * sizeof(void (*)(void)), "20 slots");

}  // namespace

const MEMAREA_API* MEMAREA_GetAccessAPI(void) {
  return &_API;
}

uint64_t MEMAREA_API_GetFirstAddr(void* hImg) {
  return MEMAREA_GetStartAddr(_Img(hImg));
}

uint64_t MEMAREA_API_GetLastAddr(void* hImg) {
  return MEMAREA_GetEndAddr(_Img(hImg));
}

int MEMAREA_API_ReadU8(void* hImg, uint64_t Addr, uint8_t* pValue) {
  MEMAREA* pImg = _Img(hImg);
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok() || pValue == nullptr) {
    return pImg == nullptr ? 0 : MEMAREA_ERR_GENERAL;
  }
  // Unlike the wider reads, this passes MEMAREA_VALUE_NO_DATA on unchanged.
  return MEMAREA__ReadValue(pImg, Addr, pValue);
}

int MEMAREA_API_ReadU16(void* hImg, uint64_t Addr, uint16_t* pValue) {
  uint32_t v = 0;
  if (pValue == nullptr) {
    return hImg == nullptr ? 0 : MEMAREA_ERR_GENERAL;
  }
  int r = _ReadLE(hImg, Addr, 2, &v);
  // For a null image _ReadLE returns 0 without a value, so the handle is tested too and *pValue
  // stays as it was.
  if (r >= 0 && hImg != nullptr) {
    *pValue = (uint16_t)v;
  }
  return r;
}

int MEMAREA_API_ReadU32(void* hImg, uint64_t Addr, uint32_t* pValue) {
  uint32_t v = 0;
  if (pValue == nullptr) {
    return hImg == nullptr ? 0 : MEMAREA_ERR_GENERAL;
  }
  int r = _ReadLE(hImg, Addr, 4, &v);
  if (r >= 0 && hImg != nullptr) {
    *pValue = v;
  }
  return r;
}

int MEMAREA_API_WriteU8(void* hImg, uint64_t Addr, uint8_t Value) {
  return _WriteLE(hImg, Addr, 1, Value);
}

int MEMAREA_API_WriteU16(void* hImg, uint64_t Addr, uint16_t Value) {
  return _WriteLE(hImg, Addr, 2, Value);
}

int MEMAREA_API_WriteU32(void* hImg, uint64_t Addr, uint32_t Value) {
  return _WriteLE(hImg, Addr, 4, Value);
}

// Works on single byte edits: taking back one MEMAREA_API_WriteU32 needs four calls. The image
// counts as modified afterwards, even when no edit is left.
void MEMAREA_API_Undo(void* hImg) {
  MEMAREA* pImg = _Img(hImg);
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (Lock.Ok() && pImg->NumEdits > 0) {
    pImg->NumEdits--;
    _Changed(pImg);
  }
}

void MEMAREA_API_RemoveEdits(void* hImg, uint64_t Addr) {
  MEMAREA* pImg = _Img(hImg);
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok()) {
    return;
  }
  // Compacts the list in place and keeps the order of the remaining edits, which decides which of
  // them wins. Removing address 10 from edits at 10, 20, 10 leaves Kept = 1 with the edit at 20 in
  // front.
  uint64_t Kept = 0;
  for (uint64_t i = 0; i < pImg->NumEdits; i++) {
    if (pImg->paEdit[i].Addr != Addr) {
      pImg->paEdit[Kept++] = pImg->paEdit[i];
    }
  }
  if (Kept != pImg->NumEdits) {
    pImg->NumEdits = Kept;
    _Changed(pImg);
  }
}

void MEMAREA_API_Delete(void* hImg) {
  MEMAREA_Delete(_Img(hImg));
}

int MEMAREA_API_GetState(void* hImg, uint8_t* pState) {
  MEMAREA* pImg = _Img(hImg);
  if (pState == nullptr) {
    return 0;
  }
  // Both bytes are set before the lock is tried, so a null image or a timed-out wait reports "not
  // modified".
  pState[0] = 0;
  pState[1] = 0;
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (Lock.Ok()) {
    pState[1] = pImg->ChangeCnt != 0 ? 1 : 0;
  }
  return 0;
}
