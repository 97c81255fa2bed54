/*
 * Types of DIEs: the resolved type, byte sizes along the type chain,
 * signedness, array shapes (with overflow checks: a damaged shape has no
 * elements), static members and virtuality.
 */
#include "ELF_DWARF_Internal.h"
#include "ELF_Internal.h"

namespace {

/* Type chains are short; a longer one is damaged or cyclic and ends here. */
#define ELF_MAX_CHAIN 64

// Tags at which resolving stops. Typedefs (0x16) are not among them, so they are looked through to
// the type behind.
bool _IsTypeLike(uint16_t Tag) {
  switch (Tag) {
    case 0x01: case 0x02: case 0x04: case 0x0f: case 0x10: case 0x13: case 0x15: case 0x17: case 0x1f: case 0x24:
    case 0x2e: case 0x3b:
      return true;
    default:
      return false;
  }
}

/* Visits the children of a DIE (released after the call, unless cached). */
template <typename F>
void _ForEachChild(ELF_FILE* pFile, ELF_DIE pDie, F&& f) {
  ELF_DIE pChild = nullptr;
  if (ELF_DW_Child(pFile, pDie, &pChild) != 1) {
    return;
  }
  int IsInfo = ELF_DW_IsInfo(pDie);
  for (int n = 0; pChild != nullptr && n < 100000; n++) {
    // The callback returns false to end the walk. The sibling is fetched before the child is
    // released, since the child is needed to find it, and is not fetched at all when the walk
    // ends.
    bool    More = f(pChild);
    ELF_DIE pNext = nullptr;
    int     r = More ? ELF_DW_Sibling(pFile, pChild, IsInfo, &pNext) : 0;
    if (r == 1 && ELF_DW_Offset(pFile, pNext) <= ELF_DW_Offset(pFile, pChild)) {
      ELF_DW_Release(pNext);  // never walk backwards
      r = 0;
    }
    // A child with an info record is cached and stays valid; a callback must not keep any other
    // child beyond its call.
    if (ELF_InfoOfDie(pFile, pChild) == nullptr) {
      ELF_DW_Release(pChild);
    }
    pChild = r == 1 ? pNext : nullptr;
  }
}

}  // namespace

// With Resolve set, a DIE that is already a type stands for itself; otherwise its type attribute
// is followed to the first real type. A declaration, or a type of size 0, is then swapped for its
// definition if one is found, and kept if not.
ELF_DIE ELF_ResolveType(ELF_FILE* pFile, ELF_DIE pDie, int Resolve) {
  if (pDie == nullptr) {
    return nullptr;
  }
  ELF_DIE p = pDie;
  if (!Resolve || !_IsTypeLike(ELF_DW_Tag(pFile, pDie))) {
    p = ELF_GetAttrDie(pFile, pDie, ELF_AT_type);
    for (int n = 0; p != nullptr && !_IsTypeLike(ELF_DW_Tag(pFile, p)); n++) {
      p = n < ELF_MAX_CHAIN ? ELF_GetAttrDie(pFile, p, ELF_AT_type) : nullptr;
    }
  }
  if (p != nullptr && ELF_DW_Flag(pFile, p, ELF_AT_declaration)) {
    ELF_DIE pDef = ELF_GetDefinition(pFile, p);
    if (pDef != nullptr) {
      p = pDef;
    }
  }
  if (p != nullptr && ELF_GetDieSize(pFile, p) == 0) {
    ELF_DIE pDef = ELF_CheckedDefinition(pFile, p);
    if (pDef != nullptr) {
      p = pDef;
    }
  }
  return p;
}

// The size in bits counts only when no byte size is present, and is rounded down: 12 bits give 1,
// 7 bits give 0.
uint64_t ELF_GetByteSize(ELF_FILE* pFile, ELF_DIE pDie) {
  int      Found = 0;
  uint64_t v = ELF_GetAttrValue(pFile, pDie, ELF_AT_byte_size, &Found, nullptr);
  if (Found) {
    return v;
  }
  v = ELF_GetAttrValue(pFile, pDie, ELF_AT_bit_size, &Found, nullptr);
  return Found ? v / 8 : 0;
}

uint64_t ELF_GetDieSize(ELF_FILE* pFile, ELF_DIE pDie) {
  if (pDie == nullptr) {
    return 0;
  }
  uint16_t Tag = ELF_DW_Tag(pFile, pDie);
  // Pointers and references take the address size, whatever size they state themselves, or 4 if
  // the address size is 0.
  if (Tag == ELF_TAG_pointer || Tag == ELF_TAG_reference) {
    uint32_t n = ELF_DW_AddressSize(pFile);
    return n ? n : 4;
  }
  if (Tag == ELF_TAG_array) {
    return ELF_GetDieArrayShape(pFile, pDie).TotalSize;
  }
  return ELF_GetByteSize(pFile, pDie);
}

// The first non-zero size along the chain wins, so a variable gets the size of its type. If the
// chain gives none, the length of the starting DIE's own code range is used, which serves
// functions.
uint64_t ELF_GetDieSizeOfChain(ELF_FILE* pFile, ELF_DIE pDie) {
  ELF_DIE p = pDie;
  for (int n = 0; p != nullptr && n < ELF_MAX_CHAIN; n++) {
    uint64_t Size = ELF_GetDieSize(pFile, p);
    if (Size != 0 || ELF_DW_Tag(pFile, p) == ELF_TAG_array) {
      return Size;  // an array without elements is not as large as its element
    }
    p = ELF_GetAttrDie(pFile, p, ELF_AT_type);
  }
  if (pDie == nullptr) {
    return 0;
  }
  ELF_ADDR_RANGE r;
  if (ELF_GetDieAddrRanges(pFile, pDie, 1, &r) == 0) {
    return 0;
  }
  uint64_t Size = r.End - r.Start;
  // Compile units are exempt from the limit.
  if (Size > 10000000 && ELF_DW_Tag(pFile, pDie) != ELF_TAG_compile_unit) {
    ELF_Diagnostic("Symbol at address %llX: did not pass allocation size sanity check", (unsigned long long)r.Start);
    return 0;
  }
  return Size;
}

// An explicit count wins over the bounds. Bounds are inclusive: 0 to 9 gives 10, and an upper
// bound of all ones with lower bound 0 wraps round to 0.
uint32_t ELF_SubrangeCount(ELF_FILE* pFile, ELF_DIE pDie) {
  int      Found = 0;
  uint64_t Count = ELF_GetAttrValue(pFile, pDie, ELF_AT_count, &Found, nullptr);
  if (Found) {
    return (uint32_t)Count;
  }
  uint64_t Upper = ELF_GetAttrValue(pFile, pDie, ELF_AT_upper_bound, nullptr, nullptr);
  uint64_t Lower = ELF_GetAttrValue(pFile, pDie, ELF_AT_lower_bound, nullptr, nullptr);
  return (uint32_t)(Upper - Lower + 1);
}

ELF_ARRAY_SHAPE ELF_GetDieArrayShape(ELF_FILE* pFile, ELF_DIE pDie) {
  // Starts all zero, which is also the answer for null, for a DIE that is no array and for an
  // array without dimensions.
  ELF_ARRAY_SHAPE s = {};
  if (pDie == nullptr || ELF_DW_Tag(pFile, pDie) != ELF_TAG_array) {
    return s;
  }
  _ForEachChild(pFile, pDie, [&](ELF_DIE pChild) {
    uint16_t Tag = ELF_DW_Tag(pFile, pChild);
    if (Tag == ELF_TAG_subrange && s.NumDimensions < ELF_MAX_DIMENSIONS) {
      s.aDimension[s.NumDimensions++] = ELF_SubrangeCount(pFile, pChild);
    } else if (Tag == ELF_TAG_generic_subrange) {
      int      Found = 0;
      uint64_t Rank = ELF_GetAttrValue(pFile, pChild, ELF_AT_rank, &Found, nullptr);
      if (Found && Rank < ELF_MAX_DIMENSIONS) {
        uint32_t Count = ELF_SubrangeCount(pFile, pChild);
        // Replaces dimensions gathered so far: rank 3 with count 5 gives {5, 5, 5}. The rank check
        // keeps the writes inside aDimension.
        s.NumDimensions = Rank;
        for (uint64_t i = 0; i < Rank; i++) {
          s.aDimension[i] = Count;
        }
      }
    }
    return s.NumDimensions < ELF_MAX_DIMENSIONS;
  });
  if (s.NumDimensions == 0) {
    return s;
  }
  // A hostile shape overflows 64 bits: such an array has no elements.
  uint64_t Count = 1;
  bool     Overflow = false;
  // Dimensions 3 and 4 with 2-byte elements give 12 elements and 24 bytes. If either product
  // overflows, both totals become 0, while the dimensions and the element size stay as read.
  for (uint64_t i = 0; i < s.NumDimensions && !Overflow; i++) {
    Overflow = __builtin_mul_overflow(Count, s.aDimension[i], &Count);
  }
  // Resolve must be 0 here: an array is itself a type, and with 1 the call would stop at the array
  // instead of reaching its element.
  ELF_DIE pElement = ELF_ResolveType(pFile, pDie, 0);
  s.ElementSize = pElement ? ELF_GetDieSizeOfChain(pFile, pElement) : 0;
  uint64_t Total = 0;
  if (Overflow || __builtin_mul_overflow(Count, s.ElementSize, &Total)) {
    Count = 0;
    Total = 0;
  }
  s.NumElements = Count;
  s.TotalSize = Total;
  return s;
}

// Class members are judged by declaration and location; DIEs outside a class by their tag. There,
// a function counts as static when it has no object pointer, a member or enumerator when it is
// external.
int ELF_IsDieStatic(ELF_FILE* pFile, ELF_DIE pDie) {
  if (pDie == nullptr) {
    return 0;
  }
  if (ELF_IsClassMember(pFile, pDie)) {
    // A data member declared without an offset is static even where its
    // definition cannot be reached (classes in type units).
    uint16_t Tag = ELF_DW_Tag(pFile, pDie);
    bool     Declared = (Tag == ELF_TAG_member || Tag == ELF_TAG_variable) &&
                    ELF_DW_Flag(pFile, pDie, ELF_AT_declaration) &&
                    !ELF_DW_HasAttr(pFile, pDie, ELF_AT_data_member_location);
    return Declared || ELF_HasStaticLocation(pFile, pDie);
  }
  uint16_t Tag = ELF_DW_Tag(pFile, pDie);
  if (Tag == ELF_TAG_subprogram || Tag == ELF_TAG_inlined_subroutine) {
    return ELF_GetAttr(pFile, pDie, ELF_AT_object_pointer) == nullptr;
  }
  if (Tag == ELF_TAG_member || Tag == ELF_TAG_enumerator) {
    return ELF_GetAttrValue(pFile, pDie, ELF_AT_external, nullptr, nullptr) != 0;
  }
  return 0;
}

// DWARF uses 1 for virtual and 2 for pure virtual; any other value is reported as 0.
int ELF_GetDieVirtuality(ELF_FILE* pFile, ELF_DIE pDie) {
  uint64_t v = ELF_GetAttrValue(pFile, pDie, ELF_AT_virtuality, nullptr, nullptr);
  return v == 1 || v == 2 ? (int)v : 0;
}

/* Is a pointer anywhere in the chain? Is the first base type signed? */
int ELF_IsDieSigned(ELF_FILE* pFile, ELF_DIE pDie) {
  ELF_DIE p = pDie;
  // The first pointer or base type met decides; a chain that ends without either counts as
  // unsigned.
  for (int n = 0; p != nullptr && n < ELF_MAX_CHAIN; n++) {
    uint16_t Tag = ELF_DW_Tag(pFile, p);
    if (Tag == ELF_TAG_pointer) {
      return 0;
    }
    if (Tag == ELF_TAG_base_type) {
      uint64_t e = ELF_GetAttrValue(pFile, p, ELF_AT_encoding, nullptr, nullptr);
      // The DWARF encodings for signed, signed char and signed fixed point; floating-point types
      // therefore report 0.
      return e == 0x05 || e == 0x06 || e == 0x0d;
    }
    p = ELF_GetAttrDie(pFile, p, ELF_AT_type);
  }
  return 0;
}

/* Expose the child walk to the type-text builder. */
void ELF_ForEachChild(ELF_FILE* pFile, ELF_DIE pDie, bool (*pf)(ELF_DIE, void*), void* pUser) {
  // Wraps the plain function pointer for the template; a false from pf ends the walk.
  _ForEachChild(pFile, pDie, [&](ELF_DIE c) { return pf(c, pUser); });
}
