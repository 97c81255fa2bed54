/*
 * The walk of one unit: every DIE in section order, without recursion (an
 * explicit path of DIEs still waiting for their siblings), with the
 * 64-level ancestor stack that gives each DIE its parent and enclosing
 * function. The collectors pick what Vistrel can offer; a DIE some
 * collector took is cached, every other one is released at once. The walk
 * only ever moves forward, so a cycle of sibling offsets cannot loop.
 */
#include "ELF_Internal.h"

#include <cstring>
#include <vector>

namespace {

enum : uint16_t {
  TAG_array = 0x01, TAG_class = 0x02, TAG_enumeration = 0x04, TAG_formal_parameter = 0x05, TAG_member = 0x0d,
  TAG_pointer = 0x0f, TAG_reference = 0x10, TAG_compile_unit = 0x11, TAG_structure = 0x13, TAG_subroutine_type = 0x15,
  TAG_typedef = 0x16, TAG_union = 0x17, TAG_inheritance = 0x1c, TAG_inlined_subroutine = 0x1d,
  TAG_ptr_to_member = 0x1f, TAG_base_type = 0x24, TAG_subrange = 0x21, TAG_enumerator = 0x28,
  TAG_subprogram = 0x2e, TAG_variable = 0x34, TAG_namespace = 0x39, TAG_unspecified = 0x3b, TAG_const = 0x27,
};
enum : uint16_t {
  AT_sibling = 0x01, AT_name = 0x03, AT_byte_size = 0x0b, AT_bit_size = 0x0d, AT_language = 0x13,
  AT_artificial = 0x34, AT_declaration = 0x3c, AT_extension = 0x54,
};

#define ELF_MAX_ANCESTORS 64

bool _IsComposite(uint64_t Tag) {
  return Tag == TAG_class || Tag == TAG_enumeration || Tag == TAG_structure || Tag == TAG_union;
}

bool _IsFunctionTag(uint64_t Tag) {
  return Tag == TAG_subroutine_type || Tag == TAG_inlined_subroutine || Tag == TAG_subprogram;
}

bool _IsIndexed(uint64_t Tag) {
  switch (Tag) {
    case 0x01: case 0x02: case 0x04: case 0x0f: case 0x10: case 0x13: case 0x15: case 0x17: case 0x1f: case 0x24:
    case 0x2e: case 0x3b: case 0x05: case 0x0d: case 0x27: case 0x34: case 0x1d:
      return true;
    default:
      return false;
  }
}

/* What the collectors need to know about one DIE, read once each. */
struct _DIE_VIEW {
  ELF_FILE* pFile;
  ELF_DIE   pDie;
  uint64_t  Key;
  uint64_t  Tag;
  int       Decl = -1;
  int       Artificial = -1;
  int       HasSize = -1;
  bool IsDecl() {
    if (Decl < 0) {
      Decl = ELF_DW_Flag(pFile, pDie, AT_declaration);
    }
    return Decl != 0;
  }
  bool IsArtificial() {
    if (Artificial < 0) {
      Artificial = ELF_DW_Flag(pFile, pDie, AT_artificial);
    }
    return Artificial != 0;
  }
  bool HasByteSize() {
    if (HasSize < 0) {
      uint64_t v = 0;
      HasSize = ELF_DW_Unsigned(pFile, pDie, AT_byte_size, &v) && v != 0;
      if (!HasSize && ELF_DW_Unsigned(pFile, pDie, AT_bit_size, &v)) {
        HasSize = v / 8 != 0;
      }
    }
    return HasSize != 0;
  }
};

struct _CONTEXT {
  uint64_t ParentOffset;
  uint64_t ParentTag;
  uint64_t FunctionOffset;  /* 0: not inside a function */
  int      IsInfo;
  bool     HasParent;
};

int _Append(ELF_CHUNK_ARRAY* pList, uint64_t Key) {
  if (ELF_ChunkArrayAppend(pList, &Key) != 0) {
    ELF_ReportError(ELF_ERR_NO_MEMORY);
    return 0;
  }
  return 1;
}

uint64_t _KeyOf(uint64_t Offset, int IsInfo) {
  return Offset | (IsInfo ? ELF_KEY_INFO_BIT : 0);
}

int _GlobalVars(_DIE_VIEW& v, const _CONTEXT& c) {
  if (v.Tag != TAG_variable || v.IsDecl() || v.IsArtificial()) {
    return 0;
  }
  if (c.FunctionOffset != 0 && !ELF_DW_HasStaticLocation(v.pFile, v.pDie)) {
    return 0;
  }
  return _Append(&v.pFile->Dwarf.GlobalVars, v.Key);
}

int _Functions(_DIE_VIEW& v, const _CONTEXT&) {
  if (v.Tag != TAG_subprogram || v.IsDecl() || v.IsArtificial()) {
    return 0;
  }
  return _Append(&v.pFile->Dwarf.Functions, v.Key);
}

int _InlinedFuncs(_DIE_VIEW& v, const _CONTEXT&) {
  if (v.Tag != TAG_inlined_subroutine || v.IsDecl() || v.IsArtificial()) {
    return 0;
  }
  return _Append(&v.pFile->Dwarf.InlinedFuncs, v.Key);
}

int _Types(_DIE_VIEW& v, const _CONTEXT&) {
  bool Take = v.Tag == TAG_typedef || v.Tag == TAG_enumerator ||
              (_IsComposite(v.Tag) && !v.IsDecl() && !v.IsArtificial() && v.HasByteSize());
  return Take ? _Append(&v.pFile->Dwarf.Types, v.Key) : 0;
}

int _Namespaces(_DIE_VIEW& v, const _CONTEXT&) {
  return v.Tag == TAG_namespace ? _Append(&v.pFile->Dwarf.Namespaces, v.Key) : 0;
}

int _NsExtensions(_DIE_VIEW& v, const _CONTEXT&) {
  if (v.Tag != TAG_namespace || !ELF_DW_HasAttr(v.pFile, v.pDie, AT_extension)) {
    return 0;
  }
  return _Append(&v.pFile->Dwarf.NsExtensions, v.Key);
}

int _Members(_DIE_VIEW& v, const _CONTEXT& c) {
  // DWARF 5 writes static data members as variables of the class.
  bool Member = v.Tag == TAG_member || v.Tag == TAG_enumerator || v.Tag == TAG_subprogram || v.Tag == TAG_variable;
  if (!Member || !c.HasParent ||
      !_IsComposite(c.ParentTag) || v.IsArtificial()) {
    return 0;
  }
  ELF_DIE_INFO* pParent = ELF_GetDieInfo(v.pFile, _KeyOf(c.ParentOffset, c.IsInfo));
  if (pParent == nullptr) {
    return 0;
  }
  const ELF_DIE_SLOT* s = ELF_DieTableFind(&v.pFile->Dwarf.Dies, v.Key);
  uint64_t            Key = v.Key;
  if (s != nullptr && s->pInfo != nullptr && s->pInfo->Definition != 0) {
    Key = _KeyOf((uint64_t)(uint32_t)s->pInfo->Definition, c.IsInfo);
  }
  if (ELF_U64ListAppend(&pParent->Members, Key) != 0) {
    return 0;
  }
  v.pFile->Dwarf.NumMembers++;
  return Key == v.Key ? 1 : 0;
}

int _Locals(_DIE_VIEW& v, const _CONTEXT& c) {
  if ((v.Tag != TAG_variable && v.Tag != TAG_formal_parameter) || c.FunctionOffset == 0 || v.IsDecl()) {
    return 0;
  }
  ELF_DIE_INFO* pFunc = ELF_GetDieInfo(v.pFile, _KeyOf(c.FunctionOffset, c.IsInfo));
  if (pFunc == nullptr || ELF_U64ListAppend(&pFunc->Locals, v.Key) != 0) {
    return 0;
  }
  v.pFile->Dwarf.NumLocals++;
  return 1;
}

int _BaseClasses(_DIE_VIEW& v, const _CONTEXT& c) {
  if (v.Tag != TAG_inheritance || !c.HasParent || v.IsArtificial()) {
    return 0;
  }
  ELF_DIE_INFO* pParent = ELF_GetDieInfo(v.pFile, _KeyOf(c.ParentOffset, c.IsInfo));
  if (pParent == nullptr || ELF_U64ListAppend(&pParent->BaseClasses, v.Key) != 0) {
    return 0;
  }
  return 1;
}

typedef int _COLLECTOR(_DIE_VIEW& v, const _CONTEXT& c);
_COLLECTOR* const _apInfoCollectors[] = {_GlobalVars, _Functions, _InlinedFuncs, _Types,      _Namespaces,
                                         _NsExtensions, _Members, _Locals,       _BaseClasses};
_COLLECTOR* const _apTypeCollectors[] = {_Types, _Members, _BaseClasses};

struct _ANCESTOR {
  uint64_t Offset;
  uint64_t Tag;
};

/* Collects one DIE: true when it is to be kept (cached). */
bool _Visit(ELF_FILE* pFile, ELF_DIE pDie, uint64_t Off, uint16_t Tag, int IsInfo, bool TypeUnit,
            const _ANCESTOR* paAnc, int NumAnc, int Depth) {
  _DIE_VIEW v;
  v.pFile = pFile;
  v.pDie = pDie;
  v.Key = Off == ~0ull ? 0 : _KeyOf(Off, IsInfo);
  v.Tag = Tag;
  _CONTEXT c = {};
  c.IsInfo = IsInfo;
  c.HasParent = NumAnc > 0;
  if (NumAnc > 0) {
    c.ParentOffset = paAnc[NumAnc - 1].Offset;
    c.ParentTag = paAnc[NumAnc - 1].Tag;
  }
  for (int i = NumAnc - 1; i >= 0; i--) {
    if (_IsFunctionTag(paAnc[i].Tag)) {
      c.FunctionOffset = paAnc[i].Offset;
      break;
    }
  }
  // The walk moves forward through each section, so a DIE above every
  // offset visited so far cannot have been processed yet: no look-up.
  uint64_t&           Visited = pFile->Dwarf.VisitedEnd[IsInfo ? 1 : 0];
  const ELF_DIE_SLOT* s = Off < Visited ? ELF_DieTableFind(&pFile->Dwarf.Dies, v.Key) : nullptr;
  if (Off != ~0ull && Off >= Visited) {
    Visited = Off + 1;
  }
  int Took = 0;
  if (s == nullptr || s->pInfo == nullptr || !s->pInfo->Processed) {
    if (TypeUnit) {
      for (_COLLECTOR* pf : _apTypeCollectors) {
        Took |= pf(v, c);
      }
    } else {
      for (_COLLECTOR* pf : _apInfoCollectors) {
        Took |= pf(v, c);
      }
    }
    if (Took) {
      ELF_DIE_INFO* pInfo = ELF_GetDieInfo(pFile, v.Key);
      if (pInfo != nullptr) {
        pInfo->Processed = 1;
        pInfo->Parent = NumAnc > 0 ? (int32_t)c.ParentOffset : 0;
      }
    }
  }
  if (_IsIndexed(v.Tag) && (!_IsComposite(v.Tag) || v.HasByteSize())) {
    const char* sName = ELF_DW_Name(pFile, pDie);
    if (sName != nullptr) {
      ELF_HashMapInsert(&pFile->Dwarf.NameIndex, ELF_NameKey(sName, v.Tag, v.IsDecl()), v.Key);
    }
  }
  return Took && Depth > 0 && ELF_CacheDieAs(pFile, pDie, v.Key, v.Tag) == 1;
}

struct _STEP {
  ELF_DIE pDie;
  bool    Kept;
};

}  // namespace

int ELF_WalkUnit(ELF_FILE* pFile, ELF_DIE pUnitDie, int IsInfo, int TypeUnit) {
  std::vector<_STEP> Path;  // the DIEs above the current one, waiting for their siblings
  _ANCESTOR          aAnc[ELF_MAX_ANCESTORS];
  int                NumAnc = 0;
  int                Depth = 0;
  int                PrevDepth = 0;
  ELF_DIE            pCur = pUnitDie;
  uint64_t           PrevOffset = 0;
  uint64_t           PrevTag = 0;
  bool               First = true;
  int                Result = 0;
  for (;;) {
    uint64_t Off = ELF_DW_Offset(pFile, pCur);
    uint16_t Tag = ELF_DW_Tag(pFile, pCur);
    if (NumAnc > Depth) {
      NumAnc = Depth;
    }
    if (!First && Depth == PrevDepth + 1 && NumAnc < ELF_MAX_ANCESTORS) {
      aAnc[NumAnc].Offset = PrevOffset;
      aAnc[NumAnc].Tag = PrevTag;
      NumAnc++;
    }
    bool Kept = _Visit(pFile, pCur, Off, Tag, IsInfo, TypeUnit != 0, aAnc, NumAnc, Depth) || Depth == 0;
    First = false;
    PrevOffset = Off;
    PrevTag = Tag;
    PrevDepth = Depth;
    // Down into the children, unless a DIE this deep can jump over them.
    bool    Skip = Depth > ELF_MAX_ANCESTORS && ELF_DW_HasAttr(pFile, pCur, AT_sibling);
    ELF_DIE pNext = nullptr;
    int     r = Skip ? 0 : ELF_DW_Child(pFile, pCur, &pNext);
    if (r < 0) {
      Result = -1;
    }
    if (r == 1) {
      Path.push_back({pCur, Kept});
      Depth++;
      pCur = pNext;
      continue;
    }
    // On to the next sibling, climbing up as the levels end.
    bool Done = false;
    for (;;) {
      if (Depth == 0) {
        Done = true;
        break;
      }
      r = ELF_DW_Sibling(pFile, pCur, IsInfo, &pNext);
      if (!Kept) {
        ELF_DW_Release(pCur);
      }
      if (r == 1 && ELF_DW_Offset(pFile, pNext) <= Off) {
        ELF_DW_Release(pNext);  // a sibling behind us: never walk backwards
        r = -1;
      }
      if (r < 0) {
        Result = -1;
        r = 0;
      }
      if (r == 1) {
        pCur = pNext;
        break;
      }
      _STEP Up = Path.back();
      Path.pop_back();
      pCur = Up.pDie;
      Kept = Up.Kept;
      Depth--;
      if (Result < 0) {
        // After an error the rest of this level cannot be trusted: release the path.
        continue;
      }
    }
    if (Done) {
      break;
    }
  }
  return Result;
}
