/* TGT_Registers: registers by table index (GDB register number) and by
 * RTOS plug-in number. Register bytes travel in target byte order; the
 * 32- and 64-bit forms return host values. An index outside the table, an
 * empty entry or a short buffer is an error and touches nothing. */
#include <cstring>

#include "OUT.h"
#include "PROBE.h"
#include "TGT_Internal.h"

namespace {

// Tells _Access which of its two buffer pointers is in use; the other one is null.
enum ACCESS_DIR { DIR_READ, DIR_WRITE };

/* The entry for Index after the checks shared by reads and writes; null
 * after the error line. */
const REGTAB_ENTRY* _CheckedEntry(uint32_t Index, const void* pBuffer, uint32_t BufferSize) {
  const REGTAB* pTab = REGTAB_GetTable();
  // The order matters: the entry is looked at only once the table exists and the index is in
  // range. NumAlloc also counts empty slots, which have a null name.
  if (pTab->paEntry == nullptr || Index >= pTab->NumAlloc || pTab->paEntry[Index].sName == nullptr) {
    OUT_Error("Internal error: Trying to access non-existent register with index %u!", Index);
    return nullptr;
  }
  const REGTAB_ENTRY* e = &pTab->paEntry[Index];
  if (pBuffer == nullptr) {
    OUT_Error("Internal error: Trying to read register '%s' with pBuffer == NULL!", e->sName);
    return nullptr;
  }
  // Size is only the minimum; a longer buffer is accepted, and _PlainBytes then decides how much
  // of it is used.
  if (BufferSize < e->Size) {
    OUT_Error("Internal error: Trying to read register '%s' with too small buffer (%u given, %u bytes needed)!",
              e->sName, BufferSize, e->Size);
    return nullptr;
  }
  return e;
}

/* Bytes a plain register takes in the buffer: 4 or 8, or the register's
 * own size when the buffer is shorter than that. */
uint32_t _PlainBytes(const REGTAB_ENTRY* e, uint32_t BufferSize) {
  // A 1-byte register takes 4 bytes of a 4-byte buffer but 1 byte of a 1-byte buffer. The result
  // never exceeds BufferSize, since _CheckedEntry has made sure that Size fits.
  uint32_t n = e->Size <= 4 ? 4 : 8;
  return BufferSize < n ? e->Size : n;
}

/* Value <-> n bytes in target byte order. */
void _Store(uint8_t* p, uint64_t v, uint32_t n, bool BigEndian) {
  for (uint32_t i = 0; i < n; ++i) {
    // For v = 0x12345678 and n = 4, little endian stores 78 56 34 12 and big endian 12 34 56 78.
    p[BigEndian ? n - 1 - i : i] = (uint8_t)(v >> (8 * i));
  }
}
// The inverse of _Store. Bits above the n bytes stay zero, and n must not exceed 8 or the shift
// would leave the 64-bit range.
uint64_t _Load(const uint8_t* p, uint32_t n, bool BigEndian) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < n; ++i) {
    v |= (uint64_t)p[BigEndian ? n - 1 - i : i] << (8 * i);
  }
  return v;
}

// Every access by table index ends here, so the checks, the locking and the byte order are handled
// in one place. Returns 0 or -1, with an error line for each failure.
int _Access(uint32_t Index, uint8_t* pRead, const uint8_t* pWrite, uint32_t BufferSize, ACCESS_DIR Dir) {
  TGT_LOCK_GUARD Lock;
  const REGTAB_ENTRY* e = _CheckedEntry(Index, Dir == DIR_READ ? (const void*)pRead : pWrite, BufferSize);
  if (e == nullptr) {
    return -1;
  }
  bool BigEndian = TGT_IsBigEndian() != 0;
  // A register with its own routine gets the caller's buffer as it is, plus the byte order, and
  // skips the conversion below. This is the only way for registers wider than 8 bytes, so it has
  // to come before the size check.
  if (e->pfAccess != nullptr) {
    REGTAB_ACCESS A = {REGTAB_GetTable(), e, pWrite, pRead, Dir == DIR_WRITE ? 1u : 0u, BigEndian ? 1u : 0u};
    if (e->pfAccess(&A, e->sName, BufferSize) < 0) {
      OUT_Error("Error while reading register '%s'", e->sName);
      return -1;
    }
    return 0;
  }
  if (e->Size > 8) {
    OUT_Error("Internal error: Register '%s' is > 64-bit in size but does not specify a special access routine!",
              e->sName);
    return -1;
  }
  uint32_t n = _PlainBytes(e, BufferSize);
  uint32_t ProbeIndex = e->ProbeRegIndex;
  int r;
  if (Dir == DIR_READ) {
    if (e->Size <= 4) {
      uint32_t v = 0;
      r = ZELVO_ReadRegs(&ProbeIndex, &v, nullptr, 1);
      // The buffer is filled before r is tested, so callers must go by the return value and not by
      // the data.
      _Store(pRead, v, n, BigEndian);
    } else {
      uint64_t v = 0;
      r = ZELVO_ReadRegs_64(&ProbeIndex, &v, nullptr, 1);
      _Store(pRead, v, n, BigEndian);
    }
  } else {
    // Takes n bytes, not Size. For a 1-byte register in a 4-byte buffer, the value sits in byte 0
    // for little endian and in byte 3 for big endian.
    uint64_t v = _Load(pWrite, n, BigEndian);
    if (e->Size <= 4) {
      uint32_t v32 = (uint32_t)v;
      r = ZELVO_WriteRegs(&ProbeIndex, &v32, nullptr, 1);
    } else {
      r = ZELVO_WriteRegs_64(&ProbeIndex, &v, nullptr, 1);
    }
  }
  if (r < 0) {
    OUT_Error("Error while reading register '%s'", e->sName);
    return -1;
  }
  return 0;
}

/* The first entry in table order with that RTOS number, or null. */
const REGTAB_ENTRY* _RTOSEntry(uint32_t RTOSRegIndex, uint32_t* pIndex) {
  const REGTAB* pTab = REGTAB_GetTable();
  // Without a table the loop ends before its first access. When nothing matches, *pIndex keeps the
  // caller's value.
  for (uint32_t i = 0; pTab->paEntry != nullptr && i < pTab->NumAlloc; ++i) {
    const REGTAB_ENTRY& e = pTab->paEntry[i];
    if (e.sName != nullptr && e.RTOSRegIndex == RTOSRegIndex) {
      *pIndex = i;
      return &e;
    }
  }
  return nullptr;
}

}  // namespace

// Takes the library's register number, not a table index, so none of the table checks apply.
uint32_t TGT_ReadRegRaw(uint32_t ProbeRegIndex) {
  TGT_LOCK_GUARD Lock;
  return VEZOREVI_ReadReg(ProbeRegIndex);
}

int TGT_ReadRegByIndex(uint32_t Index, void* pBuffer, uint32_t BufferSize) {
  return _Access(Index, static_cast<uint8_t*>(pBuffer), nullptr, BufferSize, DIR_READ);
}

int TGT_WriteRegByIndex(uint32_t Index, const void* pData, uint32_t BufferSize) {
  return _Access(Index, nullptr, static_cast<const uint8_t*>(pData), BufferSize, DIR_WRITE);
}

// A register wider than 4 bytes fails the buffer check in _CheckedEntry instead of being cut off.
// On failure *pValue is left unchanged.
int TGT_ReadReg32ByIndex(uint32_t Index, uint32_t* pValue) {
  uint8_t ab[4] = {0, 0, 0, 0};
  if (TGT_ReadRegByIndex(Index, ab, sizeof(ab)) < 0) {
    return -1;
  }
  *pValue = (uint32_t)_Load(ab, 4, TGT_IsBigEndian() != 0);
  return 0;
}

int TGT_ReadReg64ByIndex(uint32_t Index, uint64_t* pValue) {
  uint8_t ab[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  if (TGT_ReadRegByIndex(Index, ab, sizeof(ab)) < 0) {
    return -1;
  }
  *pValue = _Load(ab, 8, TGT_IsBigEndian() != 0);
  return 0;
}

int TGT_WriteReg32ByIndex(uint32_t Index, uint32_t Value) {
  uint8_t ab[4];
  // The value is put into target order because _Access expects buffers that way; for a plain
  // register it converts the bytes back before the library call.
  _Store(ab, Value, 4, TGT_IsBigEndian() != 0);
  return TGT_WriteRegByIndex(Index, ab, sizeof(ab));
}

int TGT_WriteReg64ByIndex(uint32_t Index, uint64_t Value) {
  uint8_t ab[8];
  _Store(ab, Value, 8, TGT_IsBigEndian() != 0);
  return TGT_WriteRegByIndex(Index, ab, sizeof(ab));
}

// Bypasses _Access: the library takes the host value directly, so no byte order is applied.
int TGT_WritePC(uint64_t Value) {
  TGT_LOCK_GUARD Lock;
  const REGTAB* pTab = REGTAB_GetTable();
  // Not every table has a PC entry; this test keeps the missing-index marker from being used as a
  // subscript.
  if (pTab->PCIndex == REGTAB_NO_INDEX || pTab->PCIndex >= pTab->NumAlloc) {
    return -1;
  }
  uint32_t ProbeIndex = pTab->paEntry[pTab->PCIndex].ProbeRegIndex;
  return ZELVO_WriteRegs_64(&ProbeIndex, &Value, nullptr, 1);
}

// Errors also return 0, so a caller cannot tell them from a register that holds 0; only the error
// line shows the difference.
uint32_t TGT_RTOSReadReg(uint32_t RTOSRegIndex) {
  TGT_LOCK_GUARD Lock;
  uint32_t Index = 0;
  const REGTAB_ENTRY* e = _RTOSEntry(RTOSRegIndex, &Index);
  if (e == nullptr) {
    OUT_Error("RTOS plugin error: RTOS plugin reads unknown register with index %u.", RTOSRegIndex);
    return 0;
  }
  // Tested here so that the message names the plug-in's 32-bit API; the later buffer check would
  // refuse the register too. Size 8 is printed as 64-bit.
  if (e->Size > 4) {
    OUT_Error("RTOS plugin error: RTOS plugin reads register '%s' via 32-bit API while register is %u-bit in size.",
              e->sName, e->Size * 8);
    return 0;
  }
  uint32_t v = 0;
  return TGT_ReadReg32ByIndex(Index, &v) == 0 ? v : 0;
}

// Returns nothing, so an unknown or too wide register shows up only as an error line and nothing
// is written.
void TGT_RTOSWriteReg(uint32_t RTOSRegIndex, uint32_t Value) {
  TGT_LOCK_GUARD Lock;
  uint32_t Index = 0;
  const REGTAB_ENTRY* e = _RTOSEntry(RTOSRegIndex, &Index);
  if (e == nullptr) {
    OUT_Error("RTOS plugin error: RTOS plugin writes unknown register with index %u.", RTOSRegIndex);
    return;
  }
  if (e->Size > 4) {
    OUT_Error("RTOS plugin error: RTOS plugin writes register '%s' via 32-bit API while register is %u-bit in size.",
              e->sName, e->Size * 8);
    return;
  }
  TGT_WriteReg32ByIndex(Index, Value);
}
