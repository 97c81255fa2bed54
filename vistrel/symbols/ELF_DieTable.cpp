/*
 * The DIEs the parse keeps: a sparse table from DIE key to the cached DIE
 * and its record (memory follows the collected DIEs, not the size of the
 * debug sections), the look-up of a DIE by section offset, and the name
 * index that resolves declarations to definitions. Keys are section offsets
 * with bit 48 set for .debug_info.
 */
#include "ELF_Internal.h"

#include "SYS_MEM.h"

#include <cstdio>
#include <cstring>

namespace {

#define ELF_AT_specification   0x47

// Offsets differ mostly in their low bits; the multiplication spreads them upward, and the last
// shift brings high bits back down to where the table mask looks.
inline uint64_t _Hash(uint64_t Key) {
  Key ^= Key >> 29;
  Key *= 0xBF58476D1CE4E5B9ull;
  Key ^= Key >> 32;
  return Key;
}

// Size must be a power of two, because the mask Size - 1 replaces a modulo. The old table is freed
// after the new one is complete, so a failure changes nothing; success makes every ELF_DIE_SLOT
// pointer held by a caller stale.
int _Resize(ELF_DIE_TABLE* pT, uint64_t Size) {
  if (Size * sizeof(ELF_DIE_SLOT) > 0xFFFFFFF0u) {
    return -1;
  }
  ELF_DIE_SLOT* paNew = (ELF_DIE_SLOT*)SYS_MEM_Alloc((uint32_t)(Size * sizeof(ELF_DIE_SLOT)), "ELF: DIE table");
  if (paNew == nullptr) {
    return -1;
  }
  std::memset(paNew, 0, Size * sizeof(ELF_DIE_SLOT));
  for (uint64_t i = 0; i < pT->Size; i++) {
    const ELF_DIE_SLOT& s = pT->paSlot[i];
    if (s.Key == 0) {
      continue;
    }
    uint64_t j = _Hash(s.Key) & (Size - 1);
    while (paNew[j].Key != 0) {
      j = (j + 1) & (Size - 1);
    }
    paNew[j] = s;
  }
  SYS_MEM_Free(pT->paSlot);
  pT->paSlot = paNew;
  pT->Size = Size;
  return 0;
}

bool _InOffsetSpace(const ELF_FILE* pFile, uint64_t Key) {
  uint64_t Off = ELF_KEY_OFFSET(Key);
  const ELF_DWARF_STATE& d = pFile->Dwarf;
  // Bit 48 chooses which section's size bounds the offset.
  return (Key & ELF_KEY_INFO_BIT) ? Off < d.InfoSize : Off < d.TypesSize;
}

}  // namespace

ELF_DIE_SLOT* ELF_DieTableFind(const ELF_DIE_TABLE* pT, uint64_t Key) {
  if (pT->Size == 0 || Key == 0) {
    return nullptr;
  }
  // Linear probing ends at the key or at an empty slot, and ELF_DieTableGet keeps a quarter of the
  // slots empty so that one is met. Emptying a single slot would cut the probe chains that run
  // through it.
  for (uint64_t j = _Hash(Key) & (pT->Size - 1);; j = (j + 1) & (pT->Size - 1)) {
    ELF_DIE_SLOT* s = &pT->paSlot[j];
    if (s->Key == Key) {
      return s;
    }
    if (s->Key == 0) {
      return nullptr;
    }
  }
}

ELF_DIE_SLOT* ELF_DieTableGet(ELF_DIE_TABLE* pT, uint64_t Key) {
  ELF_DIE_SLOT* s = ELF_DieTableFind(pT, Key);
  if (s != nullptr || Key == 0) {
    return s;
  }
  // Kept at most three quarters full: a linear probe stays short, and the
  // table of a million DIEs takes 2^21 slots rather than 2^22.
  if ((pT->Used + 1) * 4 > pT->Size * 3 && _Resize(pT, pT->Size ? pT->Size * 2 : 1024) != 0) {
    return nullptr;
  }
  uint64_t j = _Hash(Key) & (pT->Size - 1);
  while (pT->paSlot[j].Key != 0) {
    j = (j + 1) & (pT->Size - 1);
  }
  pT->paSlot[j].Key = Key;
  pT->Used++;
  return &pT->paSlot[j];
}

void ELF_DieTableFree(ELF_DIE_TABLE* pT) {
  SYS_MEM_Free(pT->paSlot);
  std::memset(pT, 0, sizeof(*pT));
}

uint64_t ELF_NameKey(const char* sName, uint64_t Tag, int IsDeclaration) {
  uint32_t h = 5381;
  for (const signed char* p = (const signed char*)sName; *p; p++) {
    // Characters count as signed: byte 0xE9 adds -23. Whoever fills the index must build its keys
    // with this function.
    h = h * 33 + (uint32_t)(int32_t)*p;
  }
  // The name "a" hashes to 5381 * 33 + 97 = 177670. With tag 0x34 the definition key is 171427675
  // and the declaration key one more. The constant at the end keeps the key from being 0.
  return (uint64_t)h * 961 + Tag * 31 + (IsDeclaration ? 1 : 0) + 685193;
}

// Offset 0x2A in .debug_info becomes 0x100000000002A. The result 0 stands for an unreadable
// offset, but also for offset 0 of .debug_types.
uint64_t ELF_KeyOfDie(ELF_FILE* pFile, ELF_DIE pDie) {
  uint64_t Off = ELF_DW_Offset(pFile, pDie);
  if (Off == ~0ull) {
    return 0;
  }
  return Off | (ELF_DW_IsInfo(pDie) ? ELF_KEY_INFO_BIT : 0);
}

// Makes the record on first request, even for a DIE that has not been reached yet: such a slot has
// pInfo but no pDie. The shortcut remembers the arena record and not the slot, since slots move
// when the table grows.
ELF_DIE_INFO* ELF_GetDieInfo(ELF_FILE* pFile, uint64_t Key) {
  ELF_DWARF_STATE& d = pFile->Dwarf;
  if (Key == d.LastInfoKey && d.pLastInfo != nullptr) {
    return d.pLastInfo;  // the members of one type ask for its record in a row
  }
  if (!_InOffsetSpace(pFile, Key)) {
    return nullptr;
  }
  ELF_DIE_SLOT* s = ELF_DieTableGet(&pFile->Dwarf.Dies, Key);
  if (s == nullptr) {
    ELF_ReportError(ELF_ERR_NO_MEMORY);
    return nullptr;
  }
  if (s->pInfo == nullptr) {
    s->pInfo = (ELF_DIE_INFO*)ELF_ArenaAlloc(pFile->pArena, sizeof(ELF_DIE_INFO));
  }
  if (s->pInfo != nullptr) {
    d.LastInfoKey = Key;
    d.pLastInfo = s->pInfo;
  }
  return s->pInfo;
}

int ELF_CacheDie(ELF_FILE* pFile, ELF_DIE pDie) {
  uint64_t Key = ELF_KeyOfDie(pFile, pDie);
  // Tells the two meanings of key 0 apart: an unreadable DIE reports ~0 as its offset and is
  // refused here.
  if (Key == 0 && ELF_DW_Offset(pFile, pDie) != 0) {
    return 0;
  }
  return ELF_CacheDieAs(pFile, pDie, Key, ELF_DW_Tag(pFile, pDie));
}

// Returns 1 when the table has taken over the DIE. On 0, which includes a DIE already cached under
// this key, the caller still owns pDie and has to release it.
int ELF_CacheDieAs(ELF_FILE* pFile, ELF_DIE pDie, uint64_t Key, uint16_t Tag) {
  if (!_InOffsetSpace(pFile, Key)) {
    return 0;
  }
  ELF_DIE_SLOT* s = ELF_DieTableGet(&pFile->Dwarf.Dies, Key);
  if (s == nullptr || s->pDie != nullptr) {
    return 0;
  }
  if (s->pInfo == nullptr) {
    s->pInfo = (ELF_DIE_INFO*)ELF_ArenaAlloc(pFile->pArena, sizeof(ELF_DIE_INFO));
    if (s->pInfo == nullptr) {
      return 0;
    }
  }
  s->pDie = pDie;
  pFile->Dwarf.NumCachedDies++;
  // From here on the record is used and not s: ELF_GetDieInfo below may grow the table and leave s
  // pointing into freed memory.
  ELF_DIE_INFO* pInfo = s->pInfo;
  pInfo->Tag = Tag;
  uint64_t Target;
  // Links both ways: if the DIE at 0x200 specifies the one at 0x100, record 0x100 gets Definition
  // 0x200 and record 0x200 gets Declaration 0x100. The target is taken to lie in the same section,
  // so it inherits the section bit.
  if (ELF_DW_Reference(pFile, pDie, ELF_AT_specification, &Target)) {
    uint64_t      TargetKey = Target | (Key & ELF_KEY_INFO_BIT);
    ELF_DIE_INFO* pTarget = ELF_GetDieInfo(pFile, TargetKey);
    if (pTarget != nullptr) {
      pTarget->Definition = (int32_t)ELF_KEY_OFFSET(Key);
    }
    pInfo->Declaration = (int32_t)Target;
  }
  return 1;
}

ELF_DIE ELF_GetCachedDie(const ELF_FILE* pFile, uint64_t Key) {
  const ELF_DIE_SLOT* s = ELF_DieTableFind(&pFile->Dwarf.Dies, Key);
  return s ? s->pDie : nullptr;
}

ELF_DIE ELF_GetDieByOffset(ELF_FILE* pFile, uint64_t Offset, int IsInfo) {
  if (pFile == nullptr || pFile->Dwarf.pDbg == nullptr) {
    return nullptr;
  }
  uint64_t Key = Offset | (IsInfo ? ELF_KEY_INFO_BIT : 0);
  if (!_InOffsetSpace(pFile, Key)) {
    return nullptr;
  }
  ELF_DIE pDie = ELF_GetCachedDie(pFile, Key);
  if (pDie != nullptr) {
    return pDie;
  }
  int r = ELF_DW_OffDie(pFile, Offset, IsInfo, &pDie);
  if (r < 0) {
    char acOff[32];
    std::snprintf(acOff, sizeof(acOff), "0x%llX", (unsigned long long)Offset);
    ELF_ReportErrorArgs(ELF_ERR_DIE, acOff, IsInfo ? "debug.info" : "debug.types");
    return nullptr;
  }
  if (r == 0) {
    return nullptr;
  }
  // A DIE that the reader reports at another offset, or that the cache does not accept, is
  // released, so a non-null result is always one the table owns.
  if (ELF_DW_Offset(pFile, pDie) != Offset || ELF_CacheDie(pFile, pDie) != 1) {
    ELF_DW_Release(pDie);
    return nullptr;
  }
  return pDie;
}

namespace {

ELF_DIE _Lookup(ELF_FILE* pFile, ELF_DIE pDie, int IsDeclaration) {
  if (!ELF_IsValid(pFile) || pDie == nullptr) {
    return nullptr;
  }
  const char* sName = ELF_DieOwnName(pFile, pDie);
  if (sName == nullptr) {
    return nullptr;
  }
  // The index maps the name key to a DIE key, with 0 for no match; the DIE itself is then loaded
  // through the cache.
  uint64_t Key = ELF_HashMapLookup(&pFile->Dwarf.NameIndex, ELF_NameKey(sName, ELF_DW_Tag(pFile, pDie), IsDeclaration));
  if (Key == 0) {
    return nullptr;
  }
  return ELF_GetDieByOffset(pFile, ELF_KEY_OFFSET(Key), (Key & ELF_KEY_INFO_BIT) != 0);
}

ELF_DIE_INFO* _InfoOfHandle(ELF_SYM_HANDLE h, ELF_FILE** ppFile) {
  ELF_FILE* pFile = ELF_FileOfHandle(h);
  if (pFile == nullptr || ELF_IsSymbolHandle(h)) {
    return nullptr;
  }
  const ELF_DIE_SLOT* s = ELF_DieTableFind(&pFile->Dwarf.Dies, h & ((1ull << 49) - 1));
  if (ppFile) {
    *ppFile = pFile;
  }
  // A slot made ahead of its DIE by ELF_GetDieInfo counts as absent, so a half-known type shows no
  // members.
  return s && s->pDie ? s->pInfo : nullptr;
}

}  // namespace

ELF_DIE ELF_FindDefinition(ELF_FILE* pFile, ELF_DIE pDie) {
  return _Lookup(pFile, pDie, 0);
}

ELF_DIE ELF_FindDeclaration(ELF_FILE* pFile, ELF_DIE pDie) {
  return _Lookup(pFile, pDie, 1);
}

ELF_DIE ELF_GetDieOfHandle(ELF_SYM_HANDLE h) {
  ELF_FILE* pFile = ELF_FileOfHandle(h);
  if (pFile == nullptr || ELF_IsSymbolHandle(h)) {
    return nullptr;
  }
  return ELF_GetCachedDie(pFile, h & ((1ull << 49) - 1));
}

ELF_SYM_HANDLE ELF_GetDieHandle(const ELF_FILE* pFile, ELF_DIE pDie) {
  if (!ELF_IsValid(pFile) || pDie == nullptr) {
    return 0;
  }
  return ELF_MakeDieHandle(pFile, ELF_KeyOfDie((ELF_FILE*)pFile, pDie));
}

uint32_t ELF_GetNumDieMembers(ELF_SYM_HANDLE h) {
  ELF_DIE_INFO* p = _InfoOfHandle(h, nullptr);
  return p ? p->Members.Count : 0;
}

ELF_SYM_HANDLE ELF_GetDieMember(ELF_SYM_HANDLE h, uint32_t i) {
  ELF_FILE*     pFile = nullptr;
  ELF_DIE_INFO* p = _InfoOfHandle(h, &pFile);
  // Member lists hold DIE keys, section bit included, so an item turns into a handle without
  // loading the DIE.
  return p && i < p->Members.Count ? ELF_MakeDieHandle(pFile, p->Members.paItem[i]) : 0;
}

uint32_t ELF_GetNumDieLocals(ELF_SYM_HANDLE h) {
  ELF_DIE_INFO* p = _InfoOfHandle(h, nullptr);
  return p ? p->Locals.Count : 0;
}

uint32_t ELF_GetNumDieBaseClasses(ELF_SYM_HANDLE h) {
  ELF_DIE_INFO* p = _InfoOfHandle(h, nullptr);
  return p ? p->BaseClasses.Count : 0;
}
