/*
 * The questions about a handle: DIE handles answer from DWARF, symbol
 * handles from the symbol table, invalid handles (wrong top bits, a slot
 * above 1, an empty slot, a closed file, a DIE the file does not keep) with
 * their empty values and no report.
 */
#include "ELF_DWARF_Internal.h"
#include "ELF_Internal.h"

#include <cstdio>
#include <cstring>

namespace {

// Answers each query by sorting the handle into symbol or DIE and then reading the matching
// tables. _Symbol and _Die do the sorting and hand back the file. Tag, size, range and location
// queries try the symbol side first; the others accept DIE handles only. Members and base classes
// come from lists of keys in the DIE records, which are turned back into handles on request. Some
// returned strings live in buffers that later calls overwrite, so a caller copies what it wants to
// keep.
#define ELF_SYM_NOTYPE 0
#define ELF_SYM_OBJECT 1

char _acSource[ELF_TEXT_BUF_SIZE];

/* The file and DIE of a DIE handle; false for any other handle. */
bool _Die(ELF_SYM_HANDLE h, ELF_FILE** ppFile, ELF_DIE* ppDie) {
  // Both outputs stay unset on this path, so callers may read them only after a true result.
  if ((h >> 50) & 1) {
    return false;
  }
  ELF_FILE* pFile = ELF_FileOfHandle(h);
  ELF_DIE   pDie = pFile && !ELF_IsSymbolHandle(h) ? ELF_GetDieOfHandle(h) : nullptr;
  *ppFile = pFile;
  *ppDie = pDie;
  return pDie != nullptr;
}

/* The symbol index of a symbol handle, -1 for any other handle. */
int64_t _Symbol(ELF_SYM_HANDLE h, ELF_FILE** ppFile) {
  if ((h >> 50) & 1) {
    return -1;
  }
  ELF_FILE* pFile = ELF_FileOfHandle(h);
  if (pFile == nullptr || !ELF_IsSymbolHandle(h)) {
    return -1;
  }
  // The index sits in bits 0 to 48; the bits above are masked off before it is compared with the
  // symbol count.
  uint64_t i = h & ((1ull << 49) - 1);
  *ppFile = pFile;
  return i < pFile->NumSymbols ? (int64_t)i : -1;
}

ELF_SYM_HANDLE _Handle(ELF_FILE* pFile, ELF_DIE pDie) {
  return pDie ? ELF_GetDieHandle(pFile, pDie) : 0;
}

/* The record whose list answers the members of a DIE: its own, its
 * definition's (at most 20 steps), else its declaration's. */
ELF_DIE_INFO* _MemberRecord(ELF_FILE* pFile, ELF_DIE pDie) {
  ELF_DIE p = pDie;
  // The limit ends a walk through definitions that refer to each other in a circle; a DIE that is
  // its own definition ends it at once.
  for (int n = 0; p != nullptr && n <= 20; n++) {
    ELF_DIE_INFO* pInfo = ELF_InfoOfDie(pFile, p);
    if (pInfo != nullptr && pInfo->Members.Count > 0) {
      return pInfo;
    }
    ELF_DIE pDef = ELF_GetDefinition(pFile, p);
    p = pDef == p ? nullptr : pDef;
  }
  // The declaration is looked up from the DIE that was asked for, not from the one where the walk
  // ended.
  ELF_DIE pSpec = ELF_GetSpecification(pFile, pDie);
  ELF_DIE_INFO* pInfo = pSpec && pSpec != pDie ? ELF_InfoOfDie(pFile, pSpec) : nullptr;
  return pInfo && pInfo->Members.Count > 0 ? pInfo : nullptr;
}

// A key packs the offset of a DIE and a flag bit into one number; if no DIE is found for it, the
// result is handle 0.
ELF_SYM_HANDLE _KeptHandle(ELF_FILE* pFile, uint64_t Key) {
  ELF_DIE p = ELF_GetDieByOffset(pFile, ELF_KEY_OFFSET(Key), (Key & ELF_KEY_INFO_BIT) != 0);
  return _Handle(pFile, p);
}

/* Relative when it starts with '.', or has no drive prefix and starts with
 * neither '\' nor '/'. */
bool _IsRelative(const char* s) {
  if (s[0] == '.') {
    return true;
  }
  const char* p = s;
  while (*p == ' ') {
    p++;
  }
  // "C:\src\a.c" has a drive prefix and "/src/a.c" a leading slash, so neither is relative, while
  // "src/a.c" is. An empty string fails the letter test before p[1] is read and counts as
  // relative.
  bool Drive = ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || *p == '_') && p[1] == ':';
  return !Drive && s[0] != '\\' && s[0] != '/';
}

}  // namespace

uint32_t ELF_GetTag(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  int64_t   i = _Symbol(h, &pFile);
  if (i >= 0) {
    // This is the ELF symbol type, not a DWARF tag, and the two number ranges overlap: 2 is a
    // function for a symbol but DW_TAG_class_type for a DIE. The caller must know which kind of
    // handle it passed.
    return pFile->paSymbol[i].st_info & 0xF;
  }
  if (!_Die(h, &pFile, &pDie)) {
    return 0xFFFF;
  }
  uint16_t Tag = ELF_DW_Tag(pFile, pDie);
  // When the reader gives no tag, the one noted in the DIE's record stands in; without a record
  // the result is 0, which differs from the 0xFFFF of an invalid handle.
  if (Tag == 0) {
    ELF_DIE_INFO* pInfo = ELF_InfoOfDie(pFile, pDie);
    Tag = pInfo ? (uint16_t)pInfo->Tag : 0;
  }
  return Tag;
}

uint64_t ELF_GetSize(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  if (_Symbol(h, &pFile) >= 0) {
    return ELF_GetSymbolSize(h);
  }
  return _Die(h, &pFile, &pDie) ? ELF_GetDieSizeOfChain(pFile, pDie) : 0;
}

uint32_t ELF_GetAddrRanges(ELF_SYM_HANDLE h, uint32_t Max, ELF_ADDR_RANGE* paRange) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  int64_t   i = _Symbol(h, &pFile);
  if (i >= 0) {
    // The count is 1 even when nothing is written, so a caller can ask for it with Max 0. End is
    // exclusive: a symbol at 0x8000 of size 0x20 gives 0x8000 to 0x8020.
    if (Max > 0 && paRange != nullptr) {
      paRange[0].Start = pFile->paSymbol[i].st_value;
      paRange[0].End = paRange[0].Start + ELF_GetSymbolSize(h);
    }
    return 1;
  }
  return _Die(h, &pFile, &pDie) ? ELF_GetDieAddrRanges(pFile, pDie, Max, paRange) : 0;
}

ELF_LOCATION ELF_GetLocation(ELF_SYM_HANDLE h, uint64_t Pc) {
  ELF_LOCATION l = {};
  ELF_FILE*    pFile;
  ELF_DIE      pDie;
  int64_t      i = _Symbol(h, &pFile);
  if (i >= 0) {
    const ELF_SYMBOL& s = pFile->paSymbol[i];
    int               Type = s.st_info & 0xF;
    // An untyped symbol carries its value as a constant, a data object its address. Other types,
    // functions among them, leave NumPieces at 0. Pc matters for DIE handles only.
    if (Type == ELF_SYM_NOTYPE) {
      l.NumPieces = 1;
      l.aPiece[0].Kind = ELF_LOC_CONSTANT;
      l.aPiece[0].Constant = s.st_value;
    } else if (Type == ELF_SYM_OBJECT) {
      l.NumPieces = 1;
      l.aPiece[0].Kind = ELF_LOC_ADDRESS;
      l.aPiece[0].Address = s.st_value;
    }
    return l;
  }
  return _Die(h, &pFile, &pDie) ? ELF_GetDieLocation(pFile, pDie, Pc) : l;
}

ELF_SYM_HANDLE ELF_GetTypeHandle(ELF_SYM_HANDLE h, int Resolve) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  return _Die(h, &pFile, &pDie) ? _Handle(pFile, ELF_ResolveType(pFile, pDie, Resolve)) : 0;
}

const char* ELF_GetTypeName(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  if (!_Die(h, &pFile, &pDie)) {
    return "";
  }
  ELF_DIE_INFO* pInfo = ELF_InfoOfDie(pFile, pDie);
  // The name is built once per record and then reused.
  if (pInfo != nullptr && pInfo->sTypeName != nullptr) {
    return pInfo->sTypeName;
  }
  // This buffer is returned only when there is no record to hold the name or the arena has no
  // room; the next name built overwrites it. A copy in the arena lasts until the file closes.
  static char acText[512];
  ELF_BuildTypeName(pFile, pDie, acText, sizeof(acText));
  if (pInfo == nullptr) {
    return acText;
  }
  size_t n = std::strlen(acText) + 1;
  char*  s = (char*)ELF_ArenaAlloc(pFile->pArena, n);
  if (s == nullptr) {
    return acText;
  }
  std::memcpy(s, acText, n);
  pInfo->sTypeName = s;
  return s;
}

int ELF_IsSigned(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  return _Die(h, &pFile, &pDie) ? ELF_IsDieSigned(pFile, pDie) : 0;
}

uint32_t ELF_GetNumMembers(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  if (!_Die(h, &pFile, &pDie)) {
    return 0;
  }
  ELF_DIE_INFO* pInfo = _MemberRecord(pFile, pDie);
  return pInfo ? pInfo->Members.Count : 0;
}

ELF_SYM_HANDLE ELF_GetMember(ELF_SYM_HANDLE h, uint32_t i) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  if (!_Die(h, &pFile, &pDie)) {
    return 0;
  }
  // The same record lookup as in ELF_GetNumMembers keeps the index in step with that count.
  ELF_DIE_INFO* pInfo = _MemberRecord(pFile, pDie);
  return pInfo && i < pInfo->Members.Count ? _KeptHandle(pFile, pInfo->Members.paItem[i]) : 0;
}

uint32_t ELF_GetNumBaseClasses(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  // Base classes are read from the DIE's own record, without the walk to a definition that members
  // get.
  ELF_DIE_INFO* pInfo = _Die(h, &pFile, &pDie) ? ELF_InfoOfDie(pFile, pDie) : nullptr;
  return pInfo ? pInfo->BaseClasses.Count : 0;
}

ELF_SYM_HANDLE ELF_GetBaseClass(ELF_SYM_HANDLE h, uint32_t i) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  ELF_DIE_INFO* pInfo = _Die(h, &pFile, &pDie) ? ELF_InfoOfDie(pFile, pDie) : nullptr;
  return pInfo && i < pInfo->BaseClasses.Count ? _KeptHandle(pFile, pInfo->BaseClasses.paItem[i]) : 0;
}

ELF_ARRAY_SHAPE ELF_GetArrayShape(ELF_SYM_HANDLE h) {
  ELF_FILE*       pFile;
  ELF_DIE         pDie;
  ELF_ARRAY_SHAPE s = {};
  return _Die(h, &pFile, &pDie) ? ELF_GetDieArrayShape(pFile, pDie) : s;
}

uint64_t ELF_GetMemberOffset(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  if (!_Die(h, &pFile, &pDie)) {
    return 0;
  }
  uint16_t Tag = ELF_DW_Tag(pFile, pDie);
  if (Tag != ELF_TAG_member && Tag != ELF_TAG_enumerator && Tag != ELF_TAG_subprogram) {
    return 0;
  }
  ELF_LOCATION l = ELF_GetDieLocation(pFile, pDie, ~0ull);
  // A result of 0 is ambiguous: it stands for a first member at offset 0 as well as for a location
  // that is not a single positive member offset.
  return l.NumPieces == 1 && l.aPiece[0].Kind == ELF_LOC_MEMBER_OFFSET && l.aPiece[0].Offset > 0
             ? (uint64_t)l.aPiece[0].Offset : 0;
}

uint64_t ELF_GetBitSize(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  return _Die(h, &pFile, &pDie) ? ELF_GetAttrValue(pFile, pDie, ELF_AT_bit_size, nullptr, nullptr) : 0;
}

int64_t ELF_GetBitOffset(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  if (!_Die(h, &pFile, &pDie)) {
    return 0;
  }
  int      HasData = 0, HasOld = 0;
  uint64_t Data = ELF_GetAttrValue(pFile, pDie, ELF_AT_data_bit_offset, &HasData, nullptr);
  // On little-endian files this attribute already counts from the low end and needs no conversion.
  if (HasData && !pFile->BigEndian) {
    return (int64_t)Data;
  }
  uint64_t Offset = HasData ? Data : ELF_GetAttrValue(pFile, pDie, ELF_AT_bit_offset, &HasOld, nullptr);
  if (!HasData && !HasOld) {
    return 0;
  }
  // From here the offset counts from the high end, so the width of the storage is needed to turn
  // it round; a field without its own byte size takes that of its parent.
  uint64_t Storage = 8 * ELF_GetByteSize(pFile, pDie);
  if (Storage == 0) {
    Storage = 8 * ELF_GetDieSize(pFile, ELF_GetParentDie(pFile, pDie));
  }
  uint64_t Bits = ELF_GetAttrValue(pFile, pDie, ELF_AT_bit_size, nullptr, nullptr);
  if (Storage < Offset + Bits) {
    Storage = 32;
  }
  // With 4 bytes of storage, a bit offset of 24 and 5 bits, the result is 32 - 5 - 24 = 3, counted
  // from the low end. Without a bit size the offset is returned unconverted.
  return Bits ? (int64_t)(Storage - Bits - Offset) : (int64_t)Offset;
}

const char* ELF_GetSourceFile(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  _acSource[0] = '\0';
  ELF_Module.acText[0] = '\0';
  if (!_Die(h, &pFile, &pDie)) {
    return _acSource;
  }
  ELF_DIE  pUnit = ELF_GetUnitDie(pFile, pDie);
  uint64_t File = 0;
  int      Class = 0;
  if (pUnit != nullptr && ELF_DW_AttrValue(pFile, pDie, ELF_AT_call_file, &File, &Class)) {
    bool Numbered = ELF_DW_Version(pDie) < 5;  // file 1 is the first entry below version 5
    // File number 3 becomes index 2 below version 5 and stays 3 from version 5 on. Number 0 names
    // no file in the older versions, and subtracting 1 would wrap around. If the lookup fails, the
    // unit's name is used instead.
    if ((!Numbered || File > 0) &&
        ELF_DW_SourceFile(pFile, pUnit, Numbered ? File - 1 : File, _acSource, sizeof(_acSource))) {
      return _acSource;
    }
  }
  const char* sName = pUnit ? ELF_DW_Name(pFile, pUnit) : nullptr;
  if (sName == nullptr) {
    return _acSource;
  }
  if (_IsRelative(sName)) {
    const char* sCompDir = ELF_DW_String(pFile, pUnit, ELF_AT_comp_dir);
    // Only an absolute directory is put in front: "/build" and "src/a.c" give "/build/src/a.c".
    // Otherwise the relative name is returned as it is.
    if (sCompDir != nullptr && !_IsRelative(sCompDir)) {
      std::snprintf(ELF_Module.acText, ELF_TEXT_BUF_SIZE - 1, "%s/%s", sCompDir, sName);
      return ELF_Module.acText;
    }
  }
  std::snprintf(_acSource, sizeof(_acSource), "%s", sName);
  return _acSource;
}

int ELF_IsStatic(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  return _Die(h, &pFile, &pDie) ? ELF_IsDieStatic(pFile, pDie) : 0;
}

int ELF_GetVirtuality(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  return _Die(h, &pFile, &pDie) ? ELF_GetDieVirtuality(pFile, pDie) : 0;
}
