/* MCUDB_PCV2: the reader of "PCV2" parameter containers, in which the probe
 * library describes its own RAM-code loaders. Layout (little endian): magic
 * 0x32564350 @0, number of entries @12, offset of the data area @16, the
 * entry table @32 ({u32 name offset, u32 data offset} per entry). Each name
 * (NUL-terminated) is followed by ULEB128 attributes {tag, length, bytes},
 * ended by tag 0; tag 6 holds the size of the entry's data, which lies at
 * data area + data offset. Every offset and length is checked against the
 * container's size. */
#include <cstring>

#include "MCUDB_Internal.h"
#include "UTIL.h"

namespace {

const uint32_t kMagic = 0x32564350u;
const uint32_t kHeaderSize = 32;
const uint32_t kTagDataSize = 6;
const uint32_t kMaxSizeBytes = 4;

/* The data size of the attributes from p to pEnd: 0, or MCUDB_ERR_TOO_SHORT
 * for an attribute that overruns the container or a size of more than 4
 * bytes (the entry then counts as too short). */
/* One ULEB128 number; false when the container ends before or inside it. */
bool _ULEB(const uint8_t** pp, const uint8_t* pEnd, uint32_t* pValue) {
  if (*pp >= pEnd) {
    return false;
  }
  *pValue = UTIL_DecodeULEB128(pp, pEnd);
  return ((*pp)[-1] & 0x80u) == 0;
}

int _ReadDataSize(const uint8_t* p, const uint8_t* pEnd, uint32_t* pSize) {
  *pSize = 0;
  while (p < pEnd) {
    uint32_t Tag = 0, Len = 0;
    if (!_ULEB(&p, pEnd, &Tag)) {
      return MCUDB_ERR_TOO_SHORT;
    }
    if (Tag == 0) {
      return 0;
    }
    if (!_ULEB(&p, pEnd, &Len) || Len > (uint32_t)(pEnd - p)) {
      return MCUDB_ERR_TOO_SHORT;
    }
    if (Tag == kTagDataSize) {
      if (Len > kMaxSizeBytes) {
        return MCUDB_ERR_TOO_SHORT;
      }
      uint32_t v = 0;
      for (uint32_t i = 0; i < Len; ++i) {
        v |= (uint32_t)p[i] << (8 * i);
      }
      *pSize = v;
    }
    p += Len;
  }
  return 0;
}

}  // namespace

int MCUDB_FindPCV2Entry(const void* pContainer, uint32_t Size, const char* sName, uint32_t MinSize,
                        const uint8_t** ppData, uint32_t* pDataSize) {
  const uint8_t* p = static_cast<const uint8_t*>(pContainer);
  if (p == nullptr || Size < kHeaderSize || UTIL_LoadU32LE(p) != kMagic) {
    return MCUDB_ERR_NO_CONTAINER;
  }
  uint32_t NumEntries = UTIL_LoadU32LE(p + 12);
  uint32_t DataArea = UTIL_LoadU32LE(p + 16);
  if (NumEntries == 0) {
    return MCUDB_ERR_NO_ENTRIES;
  }
  if (NumEntries > (Size - kHeaderSize) / 8) {
    return MCUDB_ERR_NO_CONTAINER;  /* the entry table overruns the container */
  }
  const uint8_t* pEnd = p + Size;
  size_t NameLen = std::strlen(sName);
  for (uint32_t i = 0; i < NumEntries; ++i) {
    uint32_t NameOff = UTIL_LoadU32LE(p + kHeaderSize + 8 * i);
    uint32_t DataOff = UTIL_LoadU32LE(p + kHeaderSize + 8 * i + 4);
    if (NameOff >= Size || Size - NameOff <= NameLen || std::memcmp(p + NameOff, sName, NameLen + 1) != 0) {
      continue;
    }
    uint32_t DataSize = 0;
    if (_ReadDataSize(p + NameOff + NameLen + 1, pEnd, &DataSize) != 0) {
      return MCUDB_ERR_TOO_SHORT;
    }
    uint64_t Start = (uint64_t)DataArea + DataOff;
    if (DataSize < MinSize || Start > Size || Size - Start < DataSize) {
      return MCUDB_ERR_TOO_SHORT;
    }
    if (ppData != nullptr) {
      *ppData = p + Start;
    }
    if (pDataSize != nullptr) {
      *pDataSize = DataSize;
    }
    return 0;
  }
  return MCUDB_ERR_NO_ENTRY;
}
