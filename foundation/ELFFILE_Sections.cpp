/*
 * ELF reader: sections by index or name, section contents and symbols.
 * Everything read here was checked against the file at open; symbol names
 * are checked here, since the string table is only looked at by name.
 */
#include "ELFFILE_Internal.h"

#include <cstring>

namespace {

// The caller's SizeOfStruct must be set beforehand; it limits how much is written. The name is
// passed as a pointer and stays valid only while the instance is open.
void _FillSection(const ELFFILE_SECTION& s, ELFFILE_SECTION_INFO* pInfo) {
  ELFFILE_SECTION_INFO Whole = {};
  Whole.SizeOfStruct = sizeof(Whole);
  Whole.Addr = s.Addr;
  Whole.NumBytes = s.Size;
  Whole.Flags = s.Flags;
  Whole.sName = s.sName;
  ELFFILE_CopySized(pInfo, &Whole, sizeof(Whole));
}

// Takes the low four bits of an ELF symbol's info byte; values other than 1 and 2, such as section
// or file symbols, become OTHER.
uint32_t _MapType(unsigned t) {
  return t == 1 ? ELFFILE_SYM_TYPE_OBJECT : t == 2 ? ELFFILE_SYM_TYPE_FUNCTION : ELFFILE_SYM_TYPE_OTHER;
}

uint32_t _MapBinding(unsigned b) {
  return b == 0 ? ELFFILE_SYM_BIND_LOCAL : b == 1 ? ELFFILE_SYM_BIND_GLOBAL : b == 2 ? ELFFILE_SYM_BIND_WEAK
                                                                                   : ELFFILE_SYM_BIND_OTHER;
}

}  // namespace

// The count includes the NULL entry that ELF places at index 0. The output may be null when only
// the handle is to be tested.
int ELFFILE_GetNumSections(const ELFFILE_INST* pInst, uint64_t* pNumSections) {
  if (ELFFILE_CheckHandle(pInst) != 0) {
    return ELFFILE_ERR_HANDLE;
  }
  if (pNumSections != nullptr) {
    *pNumSections = pInst->aSection.size();
  }
  return 0;
}

int ELFFILE_GetSectionInfo(const ELFFILE_INST* pInst, uint64_t Index, ELFFILE_SECTION_INFO* pInfo) {
  if (ELFFILE_CheckHandle(pInst) != 0 || pInfo == nullptr) {
    return ELFFILE_ERR_HANDLE;
  }
  if (Index >= pInst->aSection.size()) {
    return ELFFILE_ERR_NOT_FOUND;
  }
  _FillSection(pInst->aSection[Index], pInfo);
  return 0;
}

int ELFFILE_GetSectionInfoByName(const ELFFILE_INST* pInst, const char* sName, ELFFILE_SECTION_INFO* pInfo) {
  if (ELFFILE_CheckHandle(pInst) != 0 || pInfo == nullptr) {
    return ELFFILE_ERR_HANDLE;
  }
  // An empty name is never searched for, so unnamed sections can be reached only by index.
  if (sName == nullptr || *sName == 0) {
    return ELFFILE_ERR_NOT_FOUND;
  }
  // Names need not be unique in ELF; the first match in table order is returned.
  for (const ELFFILE_SECTION& s : pInst->aSection) {
    if (std::strcmp(s.sName, sName) == 0) {
      _FillSection(s, pInfo);
      return 0;
    }
  }
  return ELFFILE_ERR_NOT_FOUND;
}

// Copies the full amount requested or nothing; unlike ELFFILE_ReadImageRange it does not shorten a
// request.
int ELFFILE_ReadSection(const ELFFILE_INST* pInst, uint64_t Index, void* pDest, uint64_t Offset, uint64_t NumBytes) {
  if (ELFFILE_CheckHandle(pInst) != 0) {
    return ELFFILE_ERR_HANDLE;
  }
  if (Index >= pInst->aSection.size()) {
    return ELFFILE_ERR_NOT_FOUND;
  }
  const ELFFILE_SECTION& s = pInst->aSection[Index];
  if (NumBytes != 0 && pDest == nullptr) {
    return ELFFILE_ERR_HANDLE;
  }
  // There are no file bytes to copy, so the content is supplied as zeros, and Offset and NumBytes
  // are not compared with the section size.
  if (s.Type == ELFFILE_SHT_NOBITS) {
    if (NumBytes != 0) {
      std::memset(pDest, 0, (size_t)NumBytes);
    }
    return 0;
  }
  // The first test keeps the subtraction from wrapping. In a section of 0x100 bytes, offset 0xF0
  // allows 0x10 bytes but not 0x11; an offset equal to the size fails even for 0 bytes.
  if (Offset >= s.Size || NumBytes > s.Size - Offset) {
    return ELFFILE_ERR_NOT_FOUND;
  }
  if (s.Offset > pInst->FileSize || s.Size > pInst->FileSize - s.Offset) {
    return ELFFILE_ERR_NOT_FOUND;  // only a NULL-type section can get here with data outside the file
  }
  if (NumBytes != 0) {
    std::memcpy(pDest, pInst->pFile + s.Offset + Offset, (size_t)NumBytes);
  }
  return 0;
}

// Linear search that returns the first symbol with the name. A null pInfo makes it a pure
// existence test; otherwise all fields are written, with no size field to limit them.
int ELFFILE_FindSymbol(const ELFFILE_INST* pInst, const char* sName, ELFFILE_SYMBOL_INFO* pInfo) {
  if (ELFFILE_CheckHandle(pInst) != 0) {
    return ELFFILE_ERR_HANDLE;
  }
  if (pInst->pSymTab == nullptr || pInst->pStrTab == nullptr || sName == nullptr) {
    return ELFFILE_ERR_NOT_FOUND;
  }
  size_t Len = std::strlen(sName) + 1;  // the NUL must be inside the table too
  bool   Is64 = (pInst->Flags & ELFFILE_FLAG_64BIT) != 0;
  for (uint64_t i = 0; i < pInst->NumSymbols; i++) {
    const uint8_t* pSym = pInst->pSymTab + i * pInst->SymEntSize;
    uint32_t       NameIdx = ELFFILE__U32(pSym);
    // A symbol whose name cannot fit is skipped and does not end the search. With a 0x20-byte
    // table and "main" (Len 5), index 0x1B still fits and 0x1C does not.
    if (NameIdx >= pInst->StrTabSize || Len > pInst->StrTabSize - NameIdx) {
      continue;
    }
    const char* sSym = pInst->pStrTab + NameIdx;
    // Comparing the terminator as well makes this an exact match: "main" does not match "main2".
    if (std::memcmp(sSym, sName, Len) != 0) {
      continue;
    }
    if (pInfo != nullptr) {
      uint8_t Info;
      // The info byte comes before the value in ELF64 entries (offset 4) and after the size in
      // ELF32 entries (offset 12).
      if (Is64) {
        Info = pSym[4];
        pInfo->Value = ELFFILE__U64(pSym + 8);
        pInfo->Size = ELFFILE__U64(pSym + 16);
      } else {
        pInfo->Value = ELFFILE__U32(pSym + 4);
        pInfo->Size = ELFFILE__U32(pSym + 8);
        Info = pSym[12];
      }
      pInfo->sName = sSym;
      // The info byte packs both properties: 0x12 has type 2, a function, and binding 1, global.
      pInfo->Type = _MapType(Info & 0xF);
      pInfo->Binding = _MapBinding(Info >> 4);
    }
    return 0;
  }
  return ELFFILE_ERR_NOT_FOUND;
}
