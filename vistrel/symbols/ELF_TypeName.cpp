/*
 * The C-style type text of a DIE, built from its type chain by putting
 * pieces in front of the text so far (at most 25 DIEs; every text is cut to
 * its 512-byte buffer).
 */
#include "ELF_DWARF_Internal.h"
#include "ELF_Internal.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

#define ELF_TYPE_TEXT_SIZE 512
#define ELF_MAX_TYPE_CHAIN 25
#define ELF_MAX_PARAM_NESTING 4  // function types inside parameter lists

// One byte is kept for the terminating zero, so a text holds at most 511 characters.
void _Cut(std::string& s) {
  if (s.size() > ELF_TYPE_TEXT_SIZE - 1) {
    s.resize(ELF_TYPE_TEXT_SIZE - 1);
  }
}

// The cut falls on the tail: the piece just put in front survives and the oldest text is lost.
void _Front(std::string& s, const std::string& sPiece) {
  s.insert(0, sPiece);
  _Cut(s);
}

// Declared early because parameter lists recurse: _Build walks the children with _OnParameter,
// which calls _Build for each parameter's type.
std::string _Build(ELF_FILE* pFile, ELF_DIE pDie, int Nesting);

struct _DIMS {
  ELF_FILE*   pFile;
  std::string s;
};

// Leaves the last bracket open for the caller to close: subranges of 3 and 4 give "[3][4", and
// _Build adds "]".
bool _OnDimension(ELF_DIE pChild, void* pUser) {
  _DIMS*   d = (_DIMS*)pUser;
  uint16_t Tag = ELF_DW_Tag(d->pFile, pChild);
  int      Times = 0;
  if (Tag == ELF_TAG_subrange) {
    Times = 1;
  } else if (Tag == ELF_TAG_generic_subrange) {
    int      Found = 0;
    uint64_t Rank = ELF_GetAttrValue(d->pFile, pChild, ELF_AT_rank, &Found, nullptr);
    // A generic subrange of rank 2 repeats its count twice; a missing or too large rank adds
    // nothing.
    Times = Found && Rank < ELF_MAX_DIMENSIONS ? (int)Rank : 0;
  }
  char ac[16];
  std::snprintf(ac, sizeof(ac), "%u", ELF_SubrangeCount(d->pFile, pChild));
  for (int i = 0; i < Times; i++) {
    d->s += d->s.empty() ? "[" : "][";
    d->s += ac;
  }
  _Cut(d->s);
  return true;
}

struct _PARAMS {
  ELF_FILE*   pFile;
  int         Nesting;
  std::string s;
  bool        First = true;
};

bool _OnParameter(ELF_DIE pChild, void* pUser) {
  _PARAMS* p = (_PARAMS*)pUser;
  if (ELF_DW_Tag(p->pFile, pChild) != ELF_TAG_formal_parameter || ELF_DW_Flag(p->pFile, pChild, ELF_AT_artificial)) {
    return true;
  }
  // A flag is used rather than a test for empty text, because a parameter may itself produce no
  // text and must still be followed by a comma.
  if (!p->First) {
    p->s += ", ";
  }
  p->First = false;
  // At the nesting limit a parameter keeps its place in the list but has no text, which bounds the
  // recursion for function types that take themselves as a parameter.
  p->s += p->Nesting < ELF_MAX_PARAM_NESTING ? _Build(p->pFile, pChild, p->Nesting + 1) : "";
  _Cut(p->s);
  return true;
}

std::string _OwnName(ELF_FILE* pFile, ELF_DIE pDie) {
  const char* s = ELF_DieOwnName(pFile, pDie);
  return s ? s : "";
}

// Walks from the DIE towards its base type, so the innermost type ends up leftmost. For pointer,
// const, char the text grows from "*" to "char*", and the qualifier, held back until the end,
// makes it "const char*".
std::string _Build(ELF_FILE* pFile, ELF_DIE pDie, int Nesting) {
  std::string sResult, sQualifier, sRestrict, sTypedef;
  ELF_DIE     p = pDie;
  for (int n = 0; p != nullptr && n < ELF_MAX_TYPE_CHAIN; n++) {
    uint16_t Tag = ELF_DW_Tag(pFile, p);
    bool     End = false;
    switch (Tag) {
      case ELF_TAG_array: {
        _DIMS d{pFile, ""};
        ELF_ForEachChild(pFile, p, _OnDimension, &d);
        if (!d.s.empty()) {
          _Front(sResult, d.s + "]");
        }
        break;
      }
      case ELF_TAG_class: case ELF_TAG_enumeration: case ELF_TAG_structure: case ELF_TAG_union: {
        std::string sName = _OwnName(pFile, p);
        // An unnamed type borrows the name of the last typedef passed on the way: a pointer to
        // typedef Foo of an unnamed struct gives "struct Foo*".
        _Front(sResult, sName.empty() ? sTypedef : sName);
        const char* sKey = Tag == ELF_TAG_class ? "class" : Tag == ELF_TAG_enumeration ? "enum"
                         : Tag == ELF_TAG_structure ? "struct" : "union";
        _Front(sResult, std::string(sKey) + (sResult.empty() ? "" : " "));
        // An enumeration may have a type attribute for its underlying integer; following it would
        // put that name in front as well.
        End = Tag == ELF_TAG_enumeration;
        break;
      }
      case ELF_TAG_pointer:
        _Front(sResult, "*");
        break;
      case ELF_TAG_reference:
        _Front(sResult, "&");
        break;
      case ELF_TAG_subroutine_type: case ELF_TAG_inlined_subroutine: case ELF_TAG_subprogram: {
        _PARAMS Params{pFile, Nesting, ""};
        ELF_ForEachChild(pFile, p, _OnParameter, &Params);
        _Front(sResult, "(" + Params.s + ")");
        // With a type attribute the walk goes on and puts the return type in front; without one
        // the chain ends here, giving for example "void(int, char)".
        if (ELF_GetAttr(pFile, p, ELF_AT_type) == nullptr) {
          _Front(sResult, "void");
        }
        break;
      }
      case ELF_TAG_typedef:
        sTypedef = _OwnName(pFile, p);
        break;
      case ELF_TAG_base_type: case ELF_TAG_unspecified:
        _Front(sResult, _OwnName(pFile, p));
        break;
      case ELF_TAG_const:
        sQualifier = "const ";
        break;
      case ELF_TAG_volatile:
        sQualifier = "volatile ";
        break;
      case ELF_TAG_restrict:
        sRestrict = "restrict";
        break;
      default:
        break;
    }
    if (End) {
      break;
    }
    p = ELF_GetAttrDie(pFile, p, ELF_AT_type);
  }
  // Nothing was put in front of the pointer, so its target has no type: "*" becomes "void*", or
  // "const void*" with a qualifier.
  if (!sResult.empty() && sResult[0] == '*') {
    sQualifier += "void";
  }
  if (!sQualifier.empty()) {
    _Front(sResult, sQualifier);
  }
  // Static and virtual are asked of the starting DIE, not of the types along its chain.
  if (ELF_IsDieStatic(pFile, pDie)) {
    _Front(sResult, "static ");
  }
  if (ELF_GetDieVirtuality(pFile, pDie) != 0) {
    _Front(sResult, "virtual ");
  }
  if (!sRestrict.empty()) {
    sResult += " " + sRestrict;
    _Cut(sResult);
  }
  return sResult;
}

}  // namespace

void ELF_BuildTypeName(ELF_FILE* pFile, ELF_DIE pDie, char* acText, size_t Size) {
  if (Size == 0) {
    return;
  }
  std::string s = pDie ? _Build(pFile, pDie, 0) : "";
  std::snprintf(acText, Size, "%s", s.c_str());
}
