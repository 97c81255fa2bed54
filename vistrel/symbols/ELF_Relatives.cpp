/*
 * The relatives of a DIE: the DIE an attribute is inherited from
 * (namespace extension, declaration, abstract origin, definition), the
 * DIE a reference names (type-unit signatures included), parent, unit and
 * the bounded search through these links, and the name of a DIE.
 */
#include "ELF_DWARF_Internal.h"
#include "ELF_Internal.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Ends a chain of abstract origins in ELF_GetAttr, including one that loops without coming back to
// the starting DIE.
#define ELF_MAX_ORIGIN_LEVELS 5
// _Name can branch three ways at each level, so this also bounds its total work on damaged links.
#define ELF_MAX_NAME_LEVELS   4
#define ELF_MAX_RELATIVE_DEPTH 1000

// Shared by all calls of ELF_GetDieName: a returned name is valid until the next call, and two
// threads must not ask at once.
char _acName[ELF_TEXT_BUF_SIZE];

bool _IsInfo(ELF_DIE pDie) {
  return ELF_DW_IsInfo(pDie) != 0;
}

// Offset 0 serves as no DIE: a section begins with a unit header, so no DIE can lie there.
ELF_DIE _DieAt(ELF_FILE* pFile, uint64_t Offset, bool IsInfo) {
  return Offset ? ELF_GetDieByOffset(pFile, Offset, IsInfo ? 1 : 0) : nullptr;
}

/* The DIE a plain reference attribute of the DIE itself names. */
ELF_DIE _OwnReference(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  uint64_t Off;
  // The presence test comes first because it can usually be answered from the cached mask without
  // the reader.
  if (!ELF_DieHasAttr(pFile, pDie, Attr) || !ELF_DW_Reference(pFile, pDie, Attr, &Off)) {
    return nullptr;
  }
  ELF_DIE p = _DieAt(pFile, Off, _IsInfo(pDie));
  // A DIE that names itself counts as having no reference, which spares the callers an endless
  // step.
  return p == pDie ? nullptr : p;
}

/* A name-index answer is taken only when it is what was asked for: a
 * coinciding key of another name would give another type's layout. */
bool _SameNameAndTag(ELF_FILE* pFile, ELF_DIE a, ELF_DIE b) {
  // These strings do not pass through the shared name buffer, so both can be held at the same
  // time.
  const char* sa = ELF_DieOwnName(pFile, a);
  const char* sb = ELF_DieOwnName(pFile, b);
  return sa && sb && std::strcmp(sa, sb) == 0 && ELF_DW_Tag(pFile, a) == ELF_DW_Tag(pFile, b);
}

/* The first collected type of the DIE's name and tag that is no declaration. */
ELF_DIE _CollectedDefinition(ELF_FILE* pFile, ELF_DIE pDie) {
  const char* sName = ELF_DieOwnName(pFile, pDie);
  if (sName == nullptr) {
    return nullptr;
  }
  uint16_t Tag = ELF_DW_Tag(pFile, pDie);
  if (Tag != ELF_TAG_class && Tag != ELF_TAG_enumeration && Tag != ELF_TAG_structure && Tag != ELF_TAG_union &&
      Tag != ELF_TAG_typedef) {
    return nullptr;  // the only tags of the collected types that can be declared
  }
  const ELF_CHUNK_ARRAY* pTypes = &pFile->Dwarf.Types;
  // A linear search through every collected type, which is why ELF_CheckedDefinition keeps the
  // answer. The tag and declaration tests come before the name comparison, and the first match
  // wins if several units define the type.
  for (uint64_t i = 0; i < pTypes->Count; i++) {
    uint64_t Key = ELF_ChunkArrayGetU64(pTypes, i);
    ELF_DIE  p = ELF_GetCachedDie(pFile, Key);
    if (p == nullptr || p == pDie || ELF_DW_Tag(pFile, p) != Tag || ELF_DW_Flag(pFile, p, ELF_AT_declaration)) {
      continue;
    }
    const char* s = ELF_DieOwnName(pFile, p);
    if (s != nullptr && std::strcmp(s, sName) == 0) {
      return p;
    }
  }
  return nullptr;
}

// Accepts null so that the result of a lookup can be passed in directly.
bool _HasOwn(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  return pDie != nullptr && ELF_DieHasAttr(pFile, pDie, Attr);
}

/* A flag of the DIE itself. */
bool _Flag(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  return ELF_DieHasAttr(pFile, pDie, Attr) && ELF_DW_Flag(pFile, pDie, Attr);
}

// Tries the DIE's own name, then the abstract origin, the specification and, for declarations, the
// definition. A nameless inlined function thus gets its name from the function it was inlined
// from.
const char* _Name(ELF_FILE* pFile, ELF_DIE pDie, int Level) {
  const char* s = ELF_DieOwnName(pFile, pDie);
  if (s != nullptr || Level >= ELF_MAX_NAME_LEVELS) {
    return s;
  }
  ELF_DIE aOther[3] = {_OwnReference(pFile, pDie, ELF_AT_abstract_origin),
                       _OwnReference(pFile, pDie, ELF_AT_specification), nullptr};
  // Restricted to declarations because finding a definition may search all collected types.
  if (_Flag(pFile, pDie, ELF_AT_declaration)) {
    aOther[2] = ELF_GetDefinition(pFile, pDie);
  }
  for (ELF_DIE p : aOther) {
    if (p != nullptr && p != pDie && (s = _Name(pFile, p, Level + 1)) != nullptr) {
      return s;
    }
  }
  return nullptr;
}

}  // namespace

ELF_DIE_INFO* ELF_InfoOfDie(ELF_FILE* pFile, ELF_DIE pDie) {
  if (pDie == nullptr) {
    return nullptr;
  }
  const ELF_DIE_SLOT* s = ELF_DieTableFind(&pFile->Dwarf.Dies, ELF_KeyOfDie(pFile, pDie));
  // The pointer must match as well as the key: a second object for the same DIE gets no info, and
  // callers then fall back to the reader.
  return s && s->pDie == pDie ? s->pInfo : nullptr;
}

int ELF_DieHasAttr(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  // The mask has two 64-bit words, so only attributes below 0x80 fit; higher ones go to the
  // reader.
  ELF_DIE_INFO* pInfo = Attr < 0x80 ? ELF_InfoOfDie(pFile, pDie) : nullptr;
  if (pInfo == nullptr) {
    return ELF_DW_HasAttr(pFile, pDie, Attr);
  }
  if (pInfo->AttrsKnown == 0) {
    pInfo->AttrsKnown = ELF_DW_AttrMask(pFile, pDie, pInfo->aAttrMask) ? 1 : 2;  // 2: ask the reader
  }
  if (pInfo->AttrsKnown == 2) {
    return ELF_DW_HasAttr(pFile, pDie, Attr);
  }
  // Attribute 0x49 is 73, so bit 9 of word 1 is tested.
  return (pInfo->aAttrMask[Attr / 64] >> (Attr % 64)) & 1;
}

const char* ELF_DieOwnName(ELF_FILE* pFile, ELF_DIE pDie) {
  ELF_DIE_INFO* pInfo = ELF_InfoOfDie(pFile, pDie);
  if (pInfo == nullptr) {
    return ELF_DW_Name(pFile, pDie);
  }
  // A flag of its own is needed because a null name is also an answer worth keeping.
  if (!pInfo->NameKnown) {
    pInfo->sName = ELF_DW_Name(pFile, pDie);  // the reader's string lives as long as the file
    pInfo->NameKnown = 1;
  }
  return pInfo->sName;
}

const char* ELF_GetDieName(ELF_FILE* pFile, ELF_DIE pDie) {
  const char* s = pDie ? _Name(pFile, pDie, 0) : nullptr;
  if (s == nullptr) {
    return nullptr;
  }
  // strncpy writes no terminator when the name fills the buffer, so the last byte is set by hand.
  // Longer names are cut.
  std::strncpy(_acName, s, sizeof(_acName) - 1);
  _acName[sizeof(_acName) - 1] = '\0';
  return _acName;
}

ELF_DIE ELF_GetParentDie(ELF_FILE* pFile, ELF_DIE pDie) {
  ELF_DIE_INFO* pInfo = ELF_InfoOfDie(pFile, pDie);
  // Parent is an offset in the DIE's own section; 0 or less means none is recorded.
  return pInfo && pInfo->Parent > 0 ? _DieAt(pFile, (uint32_t)pInfo->Parent, _IsInfo(pDie)) : nullptr;
}

// Looks first at the link recorded for the DIE, then at the answer of an earlier search, and only
// then searches. A DIE without info is searched for again on each call.
ELF_DIE ELF_GetSpecification(ELF_FILE* pFile, ELF_DIE pDie) {
  if (pDie == nullptr) {
    return nullptr;
  }
  ELF_DIE_INFO* pInfo = ELF_InfoOfDie(pFile, pDie);
  if (pInfo != nullptr && pInfo->Declaration > 0) {
    return _DieAt(pFile, (uint32_t)pInfo->Declaration, _IsInfo(pDie));
  }
  // Tells a search that found nothing, kept as key 0, from one not yet made. The key also carries
  // the section, so the answer may lie in the other one.
  if (pInfo != nullptr && pInfo->DeclarationSought) {
    uint64_t Key = pInfo->CheckedDeclaration;
    return Key ? _DieAt(pFile, ELF_KEY_OFFSET(Key), (Key & ELF_KEY_INFO_BIT) != 0) : nullptr;
  }
  ELF_DIE p = ELF_FindDeclaration(pFile, pDie);
  if (p != nullptr && !_SameNameAndTag(pFile, p, pDie)) {
    p = nullptr;
  }
  if (pInfo != nullptr) {
    pInfo->DeclarationSought = 1;
    pInfo->CheckedDeclaration = p ? ELF_KeyOfDie(pFile, p) : 0;
  }
  return p;
}

ELF_DIE ELF_GetDefinition(ELF_FILE* pFile, ELF_DIE pDie) {
  if (pDie == nullptr) {
    return nullptr;
  }
  ELF_DIE_INFO* pInfo = ELF_InfoOfDie(pFile, pDie);
  if (pInfo != nullptr && pInfo->Definition > 0) {
    return _DieAt(pFile, (uint32_t)pInfo->Definition, _IsInfo(pDie));
  }
  // Without a recorded link, only a declaration is worth a search; a DIE that is complete itself
  // gets null.
  if (!_Flag(pFile, pDie, ELF_AT_declaration)) {
    return nullptr;
  }
  return ELF_CheckedDefinition(pFile, pDie);
}

ELF_DIE ELF_CheckedDefinition(ELF_FILE* pFile, ELF_DIE pDie) {
  // Asked again and again for the same declarations: the answer is kept.
  ELF_DIE_INFO* pInfo = ELF_InfoOfDie(pFile, pDie);
  if (pInfo != nullptr && pInfo->DefinitionSought) {
    uint64_t Key = pInfo->CheckedDefinition;
    return Key ? _DieAt(pFile, ELF_KEY_OFFSET(Key), (Key & ELF_KEY_INFO_BIT) != 0) : nullptr;
  }
  ELF_DIE p = ELF_FindDefinition(pFile, pDie);
  // The index answer is dropped if it is missing, is the DIE itself or differs in name or tag; the
  // slow search then decides.
  if (p == nullptr || p == pDie || !_SameNameAndTag(pFile, p, pDie)) {
    p = _CollectedDefinition(pFile, pDie);
  }
  if (pInfo != nullptr) {
    // A null result is kept as well, so a type that is never defined costs one full search and not
    // one for each question.
    pInfo->DefinitionSought = 1;
    pInfo->CheckedDefinition = p ? ELF_KeyOfDie(pFile, p) : 0;
  }
  return p;
}

// Returns the DIE that holds the attribute, not its value; the caller must read from that DIE. The
// order is the DIE itself, its declaration, its abstract origins and finally its definition, with
// the search that may be slow left to the end.
ELF_DIE ELF_GetAttr(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  if (pDie == nullptr) {
    return nullptr;
  }
  if (ELF_DieHasAttr(pFile, pDie, Attr)) {
    return pDie;
  }
  // These describe the DIE itself or are links to follow. Inherited, they would for instance make
  // a definition look like a declaration.
  if (Attr == ELF_AT_abstract_origin || Attr == ELF_AT_declaration || Attr == ELF_AT_specification ||
      Attr == ELF_AT_extension) {
    return nullptr;
  }
  // Namespaces are searched the other way round: an extension points back at the original, so
  // every extension is checked for a reference to this offset.
  if (ELF_DW_Tag(pFile, pDie) == ELF_TAG_namespace) {
    uint64_t Off = ELF_DW_Offset(pFile, pDie);
    const ELF_CHUNK_ARRAY* pExt = &pFile->Dwarf.NsExtensions;
    for (uint64_t i = 0; i < pExt->Count; i++) {
      ELF_DIE  p = ELF_GetCachedDie(pFile, ELF_ChunkArrayGetU64(pExt, i));
      uint64_t Target;
      if (p != nullptr && p != pDie && ELF_DW_Reference(pFile, p, ELF_AT_extension, &Target) && Target == Off &&
          _HasOwn(pFile, p, Attr)) {
        return p;
      }
    }
    return nullptr;
  }
  ELF_DIE p = ELF_GetSpecification(pFile, pDie);
  if (p != pDie && _HasOwn(pFile, p, Attr)) {
    return p;
  }
  p = pDie;
  for (int Level = 0; Level < ELF_MAX_ORIGIN_LEVELS; Level++) {
    p = _OwnReference(pFile, p, ELF_AT_abstract_origin);
    // Coming back to the start means the origins form a loop.
    if (p == nullptr || p == pDie) {
      break;
    }
    if (_HasOwn(pFile, p, Attr)) {
      return p;
    }
  }
  p = ELF_GetDefinition(pFile, pDie);
  return p != pDie && _HasOwn(pFile, p, Attr) ? p : nullptr;
}

// Both output pointers may be null. The return value is 0 for a missing attribute as well as for a
// stored 0, so pFound is needed to tell them apart.
uint64_t ELF_GetAttrValue(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr, int* pFound, int* pClass) {
  uint64_t Value = 0;
  int      Class = 0;
  ELF_DIE  pOwner = ELF_GetAttr(pFile, pDie, Attr);
  int      Found = pOwner ? ELF_DW_AttrValue(pFile, pOwner, Attr, &Value, &Class) : 0;
  if (pFound) {
    *pFound = Found;
  }
  if (pClass) {
    *pClass = Found ? Class : 0;
  }
  return Found ? Value : 0;
}

ELF_DIE ELF_GetAttrDie(ELF_FILE* pFile, ELF_DIE pDie, uint16_t Attr) {
  ELF_DIE pOwner = ELF_GetAttr(pFile, pDie, Attr);
  if (pOwner == nullptr) {
    return nullptr;
  }
  uint64_t Off = 0;
  int      IsInfo = 0;
  // 1 is a resolved signature, 0 means the attribute is no signature and is read as a plain
  // reference, and any other result leaves p null.
  int      r = ELF_DW_SignatureTarget(pFile, pOwner, Attr, &Off, &IsInfo);
  ELF_DIE  p = nullptr;
  if (r == 1) {
    p = _DieAt(pFile, Off, IsInfo != 0);
  } else if (r == 0) {
    uint64_t Value = 0;
    int      Class = 0;
    if (ELF_DW_AttrValue(pFile, pOwner, Attr, &Value, &Class) && Class == ELF_DW_CLASS_REFERENCE) {
      // The offset belongs to the section of the owner, the DIE it was read from.
      p = _DieAt(pFile, Value, _IsInfo(pOwner));
    }
  }
  // A request for the signature itself is left out, since its target has been resolved already.
  if (p != nullptr && Attr != ELF_AT_signature && ELF_DieHasAttr(pFile, p, ELF_AT_signature)) {
    // A type-unit skeleton (DW_AT_signature alone): the type is in the unit.
    uint64_t Off = 0;
    int      IsInfo = 0;
    ELF_DIE  pTarget = nullptr;
    if (ELF_DW_SignatureTarget(pFile, p, ELF_AT_signature, &Off, &IsInfo) == 1) {
      pTarget = _DieAt(pFile, Off, IsInfo != 0);
    }
    // If the type unit cannot be found, the skeleton is still returned.
    if (pTarget != nullptr) {
      p = pTarget;
    }
  }
  return p == pDie ? nullptr : p;
}

ELF_DIE ELF_GetUnitDie(ELF_FILE* pFile, ELF_DIE pDie) {
  if (pDie == nullptr) {
    return nullptr;
  }
  uint64_t Off;
  if (ELF_DW_UnitOffset(pFile, pDie, &Off)) {
    ELF_DIE p = ELF_GetDieByOffset(pFile, Off, ELF_DW_IsInfo(pDie));
    if (p != nullptr) {
      return p;
    }
  }
  // Reached when the unit's offset or its DIE is not available; the links are then climbed to a
  // compile unit.
  static const uint16_t aUnit[] = {ELF_TAG_compile_unit};
  return ELF_FindRelative(pFile, pDie, aUnit, 1);
}

// The DIE itself is tested first, then everything reachable through its parent before the
// specification and the abstract origin. Null means no match, or a cycle or excessive depth that
// was reported.
ELF_DIE ELF_FindRelative(ELF_FILE* pFile, ELF_DIE pDie, const uint16_t* paTag, int NumTags) {
  // Depth first without recursion; a DIE met again while it is still on the
  // path is a cycle of links (a damaged file) and ends the search.
  struct _FRAME {
    ELF_DIE pDie;
    int     Next;  // next link to follow: 0 parent, 1 declaration, 2 abstract origin
  };
  if (pDie == nullptr) {
    return nullptr;
  }
  std::vector<_FRAME>                 Path;
  std::unordered_map<ELF_DIE, bool>   Seen;  // true while on the path
  Path.push_back({pDie, 0});
  Seen[pDie] = true;
  while (!Path.empty()) {
    // This reference is invalid after the push_back at the end of the pass, so nothing may use it
    // from there on.
    _FRAME& f = Path.back();
    if (f.Next == 0) {
      uint16_t Tag = ELF_DW_Tag(pFile, f.pDie);
      for (int i = 0; i < NumTags; i++) {
        if (paTag[i] == Tag) {
          return f.pDie;
        }
      }
    }
    if (f.Next > 2) {
      // False marks a DIE as finished: meeting it again by another link is harmless and is not
      // taken for a cycle.
      Seen[f.pDie] = false;
      Path.pop_back();
      continue;
    }
    // Advanced before the descent, so the search resumes with the following link when it returns
    // to this DIE.
    int     Link = f.Next++;
    ELF_DIE p = Link == 0 ? ELF_GetParentDie(pFile, f.pDie)
              : Link == 1 ? _OwnReference(pFile, f.pDie, ELF_AT_specification)
                          : _OwnReference(pFile, f.pDie, ELF_AT_abstract_origin);
    if (p == nullptr) {
      continue;
    }
    auto it = Seen.find(p);
    if (it != Seen.end()) {
      if (it->second) {
        ELF_ReportError(ELF_ERR_RELATIVE_DEPTH);
        return nullptr;
      }
      continue;  // reached before on another way
    }
    if (Path.size() >= ELF_MAX_RELATIVE_DEPTH) {
      ELF_ReportError(ELF_ERR_RELATIVE_DEPTH);
      return nullptr;
    }
    Seen[p] = true;
    Path.push_back({p, 0});
  }
  return nullptr;
}

// The DIE itself counts, so a structure answers 1. So does a method defined outside its class,
// through its specification, and whatever is nested inside a method.
int ELF_IsClassMember(ELF_FILE* pFile, ELF_DIE pDie) {
  static const uint16_t aClass[] = {ELF_TAG_structure, ELF_TAG_class};
  return ELF_FindRelative(pFile, pDie, aClass, 2) != nullptr;
}
