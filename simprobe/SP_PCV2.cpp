/* SP_PCV2: the "PCV2" parameter container the library hands out for a
 * loader described by "pcv2" instead of an algorithm record. Layout
 * (little endian): magic "PCV2" at 0, entry count at 12, offset of the data
 * area at 16, the entry table at 32 ({u32 name offset, u32 data offset}
 * each), then each entry's name (NUL-terminated) followed by ULEB128
 * attributes {tag, length, bytes} ended by tag 0 (tag 6 = data size), then
 * the data area. Entries: "FLASH_AlgoParams" and, with "cfi",
 * "FLASH_CFIConfig", with "pcode" "PCODE" (an "SPC1" script container). */
#include <cstring>

#include "SP.h"

namespace {

const uint32_t kMagic = 0x32564350u;  /* "PCV2" */
const uint32_t kTagDataSize = 6;

void _PutU32(std::vector<uint8_t>& v, size_t At, uint32_t x) {
  if (v.size() < At + 4) {
    v.resize(At + 4, 0);
  }
  for (int i = 0; i < 4; ++i) {
    v[At + i] = (uint8_t)(x >> (8 * i));
  }
}

void _PutULEB(std::vector<uint8_t>& v, uint64_t x) {
  do {
    uint8_t b = (uint8_t)(x & 0x7F);
    x >>= 7;
    v.push_back(x != 0 ? (uint8_t)(b | 0x80) : b);
  } while (x != 0);
}

struct ENTRY {
  const char* sName;
  std::vector<uint8_t> Data;
};

}  // namespace

std::vector<uint8_t> SP_BuildPCV2(const SP_ALGO_CONF& A) {
  std::vector<ENTRY> Entries;
  std::vector<uint8_t> Params(std::max<uint32_t>(A.ParamsSize, 40), 0);
  for (int i = 0; i < 3; ++i) {
    _PutU32(Params, 4 + 4 * i, A.ProgramParam[i]);
    _PutU32(Params, 16 + 4 * i, A.EraseParam[i]);
  }
  _PutU32(Params, 28, A.PageShift);
  _PutU32(Params, 32, A.ExtraRAM);
  Params[36] = (uint8_t)A.Flags;
  Params[37] = (uint8_t)(A.Flags >> 8);
  Params.resize(A.ParamsSize);  /* a short entry keeps only its first bytes */
  Entries.push_back({"FLASH_AlgoParams", Params});
  if (A.HasCFI) {
    std::vector<uint8_t> Cfi(20, 0);
    _PutU32(Cfi, 8, A.CFIWord);
    Cfi[12] = (uint8_t)A.CFIChips;
    Cfi[16] = (uint8_t)A.CFIBits;
    Entries.push_back({"FLASH_CFIConfig", Cfi});
  }
  if (!A.PCode.empty()) {
    Entries.push_back({"PCODE", A.PCode});
  }

  std::vector<uint8_t> v(32 + 8 * Entries.size(), 0);
  _PutU32(v, 0, kMagic);
  _PutU32(v, 12, (uint32_t)Entries.size());
  std::vector<uint32_t> DataOff;
  uint32_t NextData = 0;
  for (size_t i = 0; i < Entries.size(); ++i) {
    _PutU32(v, 32 + 8 * i, (uint32_t)v.size());
    v.insert(v.end(), Entries[i].sName, Entries[i].sName + std::strlen(Entries[i].sName) + 1);
    _PutULEB(v, kTagDataSize);
    _PutULEB(v, A.DataSizeBytes);
    uint64_t Size = Entries[i].Data.size();
    for (uint32_t k = 0; k < A.DataSizeBytes; ++k) {
      v.push_back(k < 8 ? (uint8_t)(Size >> (8 * k)) : 0);
    }
    v.push_back(0);  /* end of the attributes */
    DataOff.push_back(NextData);
    NextData += (uint32_t)((Entries[i].Data.size() + 3) & ~size_t(3));
  }
  v.resize((v.size() + 3) & ~size_t(3), 0);
  uint32_t DataArea = (uint32_t)v.size();
  _PutU32(v, 16, DataArea);
  for (size_t i = 0; i < Entries.size(); ++i) {
    _PutU32(v, 32 + 8 * i + 4, DataOff[i]);
    v.resize(DataArea + DataOff[i], 0);
    v.insert(v.end(), Entries[i].Data.begin(), Entries[i].Data.end());
  }
  v.resize((v.size() + 3) & ~size_t(3), 0);
  return v;
}

namespace {

bool _ReadULEB(const uint8_t* p, uint32_t n, uint32_t* pAt, uint64_t* pValue) {
  uint64_t v = 0;
  for (int Shift = 0; Shift < 64; Shift += 7) {
    if (*pAt >= n) {
      return false;
    }
    uint8_t b = p[(*pAt)++];
    v |= (uint64_t)(b & 0x7F) << Shift;
    if ((b & 0x80) == 0) {
      *pValue = v;
      return true;
    }
  }
  return false;
}

uint32_t _GetU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

bool SP_PCV2FindEntry(const void* pContainer, uint32_t Size, const char* sName, const void** ppData,
                      uint32_t* pDataSize) {
  const uint8_t* p = static_cast<const uint8_t*>(pContainer);
  if (p == nullptr || Size < 32 || _GetU32(p) != kMagic) {
    return false;
  }
  uint32_t NumEntries = _GetU32(p + 12), DataArea = _GetU32(p + 16);
  if (NumEntries > (Size - 32) / 8 || DataArea > Size) {
    return false;
  }
  for (uint32_t i = 0; i < NumEntries; ++i) {
    uint32_t NameOff = _GetU32(p + 32 + 8 * i), DataOff = _GetU32(p + 36 + 8 * i);
    if (NameOff >= Size) {
      return false;
    }
    const void* pEnd = std::memchr(p + NameOff, 0, Size - NameOff);
    if (pEnd == nullptr) {
      return false;
    }
    uint32_t At = (uint32_t)(static_cast<const uint8_t*>(pEnd) - p) + 1;
    uint64_t DataSize = 0;
    for (;;) {
      uint64_t Tag = 0, Len = 0;
      if (!_ReadULEB(p, Size, &At, &Tag)) {
        return false;
      }
      if (Tag == 0) {
        break;
      }
      if (!_ReadULEB(p, Size, &At, &Len) || Len > Size - At) {
        return false;
      }
      if (Tag == kTagDataSize) {
        DataSize = 0;
        for (uint64_t k = 0; k < Len && k < 8; ++k) {
          DataSize |= (uint64_t)p[At + k] << (8 * k);
        }
      }
      At += (uint32_t)Len;
    }
    if (std::strcmp(reinterpret_cast<const char*>(p + NameOff), sName) != 0) {
      continue;
    }
    if ((uint64_t)DataArea + DataOff + DataSize > Size) {
      return false;
    }
    *ppData = p + DataArea + DataOff;
    *pDataSize = (uint32_t)DataSize;
    return true;
  }
  return false;
}
