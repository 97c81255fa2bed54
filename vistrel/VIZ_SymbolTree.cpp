/*
 * Building the symbol tree from the symbol database: one file node per
 * run of variables of the same source file, one node per variable, member,
 * base class and array element below it, each with the address, size and
 * sample type that sampling uses.
 *
 * Bit-fields of little-endian files get the byte geometry of the field
 * itself: the absolute bit position P in the parent (8 x member offset +
 * bit offset) gives Address = parent + P / 8, bit offset P % 8 and the
 * bytes that hold the field (1 to 8; more is not sampleable). Big-endian
 * files keep the storage unit of the parent.
 */
#include "VIZ_SYMBOLS.h"

#include "ELF.h"
#include "SYS_MEM.h"
#include "UTIL.h"

#include <stdio.h>
#include <string.h>

namespace {

constexpr uint32_t kTagArray       = 0x01;
constexpr uint32_t kTagClass       = 0x02;
constexpr uint32_t kTagStructure   = 0x13;
constexpr uint32_t kTagUnion       = 0x17;
constexpr uint32_t kTagInheritance = 0x1c;
constexpr uint32_t kTagSubprogram  = 0x2e;
constexpr uint32_t kTagVariable    = 0x34;

struct BUILD {
  ELF_FILE*              pElf;
  int                    BigEndian;
  const VIZ_BUILD_HOOKS* pHooks;
  uint32_t               NumNodes;
  uint32_t               ArrayElements;  // of the variable being filled
  int                    ArrayWarned;
  int                    TreeFull;
  const char*            sVariable;
};

bool _IsComposite(uint32_t Tag) { return Tag == kTagClass || Tag == kTagStructure || Tag == kTagUnion; }

void _Warn(BUILD* b, const char* sText) {
  if (b->pHooks != nullptr && b->pHooks->pfWarning != nullptr) b->pHooks->pfWarning(b->pHooks->pContext, sText);
}

void _Copy(char* sDest, size_t Size, const char* sSrc) {
  UTIL_CopyString(sDest, sSrc != nullptr ? sSrc : "", (uint32_t)Size);  // cut to the field
}

// Counts a node about to be made; false once the tree is full (warned once).
bool _TakeNode(BUILD* b) {
  if (b->TreeFull) return false;
  if (b->NumNodes >= VIZ_MAX_TREE_NODES) {
    b->TreeFull = 1;
    char acText[512];
    snprintf(acText, sizeof(acText), "Symbol tree limit of %u nodes reached at %s; further symbols are not shown.",
             VIZ_MAX_TREE_NODES, b->sVariable != nullptr ? b->sVariable : "");
    _Warn(b, acText);
    return false;
  }
  b->NumNodes++;
  return true;
}

bool _TakeElement(BUILD* b) {
  if (b->ArrayElements >= VIZ_MAX_ARRAY_ELEMENTS) {
    if (!b->ArrayWarned) {
      b->ArrayWarned = 1;
      char acText[512];
      snprintf(acText, sizeof(acText), "Array %s: only the first %u elements are shown.",
               b->sVariable != nullptr ? b->sVariable : "", VIZ_MAX_ARRAY_ELEMENTS);
      _Warn(b, acText);
    }
    return false;
  }
  if (!_TakeNode(b)) return false;
  b->ArrayElements++;
  return true;
}

// A new last child; *ppLast (the last child made, null for the first)
// saves the walk along the siblings.
VIZ_NODE* _NewChild(BUILD* b, VIZ_NODE* pParent, bool IsElement, VIZ_NODE** ppLast) {
  if (IsElement ? !_TakeElement(b) : !_TakeNode(b)) return nullptr;
  VIZ_NODE* pNew = *ppLast != nullptr ? VIZ_AddSibling(*ppLast) : VIZ_AddChild(pParent);
  if (pNew != nullptr) *ppLast = pNew;
  return pNew;
}

// Offset of a member or base class inside its parent.
uint64_t _OffsetInParent(ELF_SYM_HANDLE h) {
  if (ELF_GetTag(h) == kTagInheritance) {
    ELF_LOCATION l = ELF_GetLocation(h, ~0ull);
    return l.NumPieces == 1 && l.aPiece[0].Kind == ELF_LOC_MEMBER_OFFSET && l.aPiece[0].Offset > 0
               ? (uint64_t)l.aPiece[0].Offset : 0;
  }
  return ELF_GetMemberOffset(h);
}

void _Finish(BUILD* b, VIZ_NODE* pNode) {
  VIZ_NODE_Classify(pNode);
  SYS_MEM_Free(pNode->NameWithParents);
  pNode->NameWithParents = VIZ_NODE_BuildPath(pNode);
  if (b->pHooks == nullptr || b->pHooks->ppRematch == nullptr) return;
  for (const VIZ_SEL_ITEM* p = b->pHooks->pSelected; p != nullptr; p = p->pNext) {
    if (VIZ_NODE_Matches(pNode, p->pNode)) {
      VIZ_SEL_Append(b->pHooks->ppRematch, pNode);
      return;
    }
  }
}

void _FillNode(BUILD* b, ELF_SYM_HANDLE h, VIZ_NODE* pNode, VIZ_NODE* pParent, int Depth, int KeepName);

// Dimension k of an array node: its elements, then the next dimension or
// the element type into each.
void _FillDimension(BUILD* b, VIZ_NODE* pNode, const ELF_ARRAY_SHAPE& Shape, uint32_t k, ELF_SYM_HANDLE hElement,
                    int Depth) {
  if (Depth > VIZ_MAX_DEPTH || k >= Shape.NumDimensions) return;
  uint64_t Stride = Shape.ElementSize;
  for (uint64_t j = k + 1; j < Shape.NumDimensions; j++) Stride *= Shape.aDimension[j];
  uint64_t Count = Shape.aDimension[k];
  if (Count > VIZ_MAX_ARRAY_ELEMENTS) Count = VIZ_MAX_ARRAY_ELEMENTS;
  const bool IsLast = k + 1 == Shape.NumDimensions;
  VIZ_NODE*  pPrev = nullptr;
  for (uint64_t i = 0; i < Count; i++) {
    VIZ_NODE* pChild = _NewChild(b, pNode, true, &pPrev);
    if (pChild == nullptr) break;
    // A name at the limit loses its end rather than overrunning.
    if (snprintf(pChild->Name, sizeof(pChild->Name), "%s[%u]", pNode->Name, (unsigned)i) >= (int)sizeof(pChild->Name)) {
      pChild->Name[sizeof(pChild->Name) - 1] = 0;
    }
    pChild->Address = (uint32_t)(pNode->Address + i * Stride);
    _Copy(pChild->File, sizeof(pChild->File), pNode->File);
    if (!IsLast) {
      pChild->IsArray = 1;
      pChild->Tag = kTagArray;
      _Copy(pChild->Type, sizeof(pChild->Type), pNode->Type);
      pChild->Size = (uint32_t)Stride;
      _FillDimension(b, pChild, Shape, k + 1, hElement, Depth + 1);
      _Finish(b, pChild);
    } else {
      _FillNode(b, hElement, pChild, pNode, Depth + 1, 1);
    }
  }
}

void _FillNode(BUILD* b, ELF_SYM_HANDLE h, VIZ_NODE* pNode, VIZ_NODE* pParent, int Depth, int KeepName) {
  pNode->pParent = pParent;
  if (h == 0 || Depth > VIZ_MAX_DEPTH) return;
  ELF_SYM_HANDLE t = ELF_GetTypeHandle(h, 1);
  uint32_t Tag = ELF_GetTag(t);
  if (Tag == kTagSubprogram) return;
  if (!KeepName) {
    _Copy(pNode->Name, sizeof(pNode->Name), ELF_GetName(h));
    ELF_LOCATION l = ELF_GetLocation(h, ~0ull);
    if (l.NumPieces > 0 && l.aPiece[0].Kind == ELF_LOC_ADDRESS) pNode->Address = (uint32_t)l.aPiece[0].Address;
    if (Tag == kTagArray && pNode->Name[0] == 0) return;
  }
  _Copy(pNode->Type, sizeof(pNode->Type), ELF_GetTypeName(h));
  _Copy(pNode->File, sizeof(pNode->File), ELF_GetSourceFile(h));
  uint64_t Size = ELF_GetSize(h);
  pNode->Size = Size > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)Size;
  pNode->Tag = Tag;
  pNode->IsSigned = ELF_IsSigned(h);
  if (pParent != nullptr && _IsComposite(pParent->Tag)) {
    uint64_t Offset = _OffsetInParent(h);
    uint64_t BitSize = ELF_GetBitSize(h);
    if (BitSize == 0) {
      pNode->Address = (uint32_t)(pParent->Address + Offset);
    } else if (b->BigEndian) {
      pNode->Address = (uint32_t)(pParent->Address + Offset);
      pNode->Size = pParent->Size;
      pNode->TypeID = VIZ_TYPE_BITFIELD;
      pNode->BitSize = (uint32_t)BitSize;
      pNode->BitOffset = (uint32_t)ELF_GetBitOffset(h);
    } else {
      int64_t Bits = ELF_GetBitOffset(h);
      uint64_t P = 8 * Offset + (uint64_t)(Bits > 0 ? Bits : 0);
      uint64_t Bytes = (P % 8 + BitSize + 7) / 8;
      pNode->Address = (uint32_t)(pParent->Address + P / 8);
      pNode->BitOffset = (uint32_t)(P % 8);
      pNode->BitSize = BitSize > 64 ? 64u : (uint32_t)BitSize;
      pNode->Size = Bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)Bytes;
      // A field spread over more than 8 bytes cannot be held by a sample.
      pNode->TypeID = Bytes <= 8 ? VIZ_TYPE_BITFIELD : VIZ_TYPE_NONE;
    }
    if (pNode->Name[0] == 0 && ELF_GetTag(h) == kTagInheritance) _Copy(pNode->Name, sizeof(pNode->Name), "<Inherited>");
  }
  if (pNode->Name[0] == 0 && _IsComposite(Tag)) _Copy(pNode->Name, sizeof(pNode->Name), "<Anonymous>");

  if (_IsComposite(Tag)) {
    VIZ_NODE* pPrev = nullptr;
    uint32_t  n = ELF_GetNumMembers(t);
    for (uint32_t i = 0; i < n; i++) {
      ELF_SYM_HANDLE hMember = ELF_GetMember(t, i);
      // a static member lives apart from the object (the tree has it as a variable of its own);
      // DWARF 5 producers may describe it as a variable inside the class
      if (ELF_IsStatic(hMember) || ELF_GetTag(hMember) == kTagVariable) continue;
      VIZ_NODE* pChild = _NewChild(b, pNode, false, &pPrev);
      if (pChild == nullptr) break;
      _FillNode(b, hMember, pChild, pNode, Depth + 1, 0);
    }
    n = ELF_GetNumBaseClasses(t);
    for (uint32_t i = 0; i < n; i++) {
      VIZ_NODE* pChild = _NewChild(b, pNode, false, &pPrev);
      if (pChild == nullptr) break;
      _FillNode(b, ELF_GetBaseClass(t, i), pChild, pNode, Depth + 1, 0);
    }
  } else if (Tag == kTagArray) {
    pNode->IsArray = 1;
    ELF_ARRAY_SHAPE Shape = ELF_GetArrayShape(t);
    VIZ_DIMENSION** ppDim = &pNode->pDimensions;
    for (uint64_t k = 0; k < Shape.NumDimensions && k < ELF_MAX_DIMENSIONS; k++) {
      VIZ_DIMENSION* pDim = (VIZ_DIMENSION*)SYS_MEM_Alloc(sizeof(VIZ_DIMENSION),
                                                          k == 0 ? "Node dimension size" : "Dimension size sibling");
      if (pDim == nullptr) break;
      pDim->Size = Shape.aDimension[k] > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)Shape.aDimension[k];
      pDim->pNext = nullptr;
      *ppDim = pDim;
      ppDim = &pDim->pNext;
      pNode->NumDimensions++;
    }
    if (Shape.NumElements > 0) _FillDimension(b, pNode, Shape, 0, ELF_GetTypeHandle(t, 0), Depth + 1);
  }
  _Finish(b, pNode);
}

}  // namespace

void VIZ_FillNode(ELF_FILE* pElf, ELF_SYM_HANDLE h, VIZ_NODE* pNode, VIZ_NODE* pParent, int Depth, int KeepName) {
  if (pNode == nullptr) return;
  BUILD b = {};
  b.pElf = pElf;
  b.BigEndian = pElf != nullptr && ELF_GetDataEncoding(pElf) == 1;
  b.sVariable = ELF_GetName(h);
  _FillNode(&b, h, pNode, pParent, Depth, KeepName);
}

int VIZ_BuildTree(ELF_FILE* pElf, VIZ_NODE** ppRoot, VIZ_BUILD_STATS* pStats, const VIZ_BUILD_HOOKS* pHooks) {
  *ppRoot = nullptr;
  if (pElf == nullptr) return -1;
  BUILD b = {};
  b.pElf = pElf;
  b.BigEndian = ELF_GetDataEncoding(pElf) == 1;
  b.pHooks = pHooks;
  VIZ_NODE* pRoot = nullptr;
  VIZ_NODE* pFileNode = nullptr;
  VIZ_NODE* pLast = nullptr;
  uint32_t  NumVars = 0;
  int       r = 0;
  uint64_t  n = ELF_GetNumGlobalVars(pElf);
  for (uint64_t i = 0; i < n && !b.TreeFull; i++) {
    if (pHooks != nullptr && pHooks->pfProgress != nullptr) pHooks->pfProgress(pHooks->pContext, i, n);
    ELF_SYM_HANDLE h = ELF_GetGlobalVarHandle(pElf, i);
    if (h == 0) continue;
    ELF_LOCATION l = ELF_GetLocation(h, ~0ull);
    if (l.NumPieces == 0 || l.aPiece[0].Kind != ELF_LOC_ADDRESS || l.aPiece[0].Address == 0) continue;
    char acFile[260];
    _Copy(acFile, sizeof(acFile), ELF_GetSourceFile(h));
    b.sVariable = ELF_GetName(h);
    b.ArrayElements = 0;
    b.ArrayWarned = 0;
    VIZ_NODE* pNode;
    if (pFileNode == nullptr || UTIL_CompareNoCase(pFileNode->File, acFile) != 0) {
      if (!_TakeNode(&b) || !_TakeNode(&b)) break;
      VIZ_NODE* pNewFile = pRoot == nullptr ? VIZ_NewNode() : VIZ_AddSibling(pFileNode);
      if (pNewFile == nullptr) {
        r = -1;
        break;
      }
      if (pRoot == nullptr) pRoot = pNewFile;
      _Copy(pNewFile->File, sizeof(pNewFile->File), acFile);
      _Copy(pNewFile->Name, sizeof(pNewFile->Name), acFile);
      pNewFile->IsFileNode = 1;
      pFileNode = pNewFile;
      pNode = VIZ_AddChild(pFileNode);
    } else {
      if (!_TakeNode(&b)) break;
      pNode = VIZ_AddSibling(pLast);
    }
    if (pNode == nullptr) {
      r = -1;
      break;
    }
    pLast = pNode;
    _FillNode(&b, h, pNode, pFileNode, 0, 0);
    NumVars++;
  }
  *ppRoot = pRoot;
  if (pStats != nullptr) {
    pStats->NumNodes = b.NumNodes;
    pStats->NumVariables = NumVars;
  }
  return r;
}
