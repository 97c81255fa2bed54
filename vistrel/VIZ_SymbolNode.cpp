/*
 * Symbol-tree nodes: creation, classification into sample types, dotted
 * paths, matching across rebuilds, the 1-2-5 scale steps and the
 * iterative free with a pointer stack.
 */
#include "VIZ_SYMBOLS.h"
#include "VIZ_STORE.h"

#include "SYS_MEM.h"
#include "UTIL.h"

#include <string.h>

// Creates, links, describes and frees the nodes of a tree joined by parent, first-child and
// next-sibling pointers. A node starts zeroed, with its minimum at the largest double and its
// maximum at the lowest, so the first sample can replace both. Children have to be attached before
// VIZ_NODE_Classify, which treats a node without them as sampleable, and parents have to be linked
// and named before VIZ_NODE_BuildPath. VIZ_NODE_Matches relies on the path stored in
// NameWithParents.
VIZ_NODE* VIZ_NewNode(void) {
  VIZ_NODE* p = (VIZ_NODE*)SYS_MEM_Alloc(sizeof(VIZ_NODE), "Node");
  if (p == nullptr) return nullptr;
  memset(p, 0, sizeof(*p));
  p->YResolution = 1;
  p->ShowInGraph = 1;
  p->YMaxSampled = -1.7976931348623157e308;
  p->YMinSampled = 1.7976931348623157e308;
  p->YAvgSampled = 0;
  return p;
}

// Appends at the end of the chain, whichever sibling is passed; passing the last one saves the
// walk. Nothing is linked when the allocation fails.
VIZ_NODE* VIZ_AddSibling(VIZ_NODE* pNode) {
  if (pNode == nullptr) return nullptr;
  VIZ_NODE* pLast = pNode;
  while (pLast->pNextSibling != nullptr) pLast = pLast->pNextSibling;
  VIZ_NODE* pNew = VIZ_NewNode();
  if (pNew == nullptr) return nullptr;
  pNew->pParent = pNode->pParent;
  pLast->pNextSibling = pNew;
  return pNew;
}

VIZ_NODE* VIZ_AddChild(VIZ_NODE* pNode) {
  if (pNode == nullptr) return nullptr;
  if (pNode->pFirstChild != nullptr) return VIZ_AddSibling(pNode->pFirstChild);
  VIZ_NODE* pNew = VIZ_NewNode();
  if (pNew == nullptr) return nullptr;
  pNew->pParent = pNode;
  pNode->pFirstChild = pNew;
  return pNew;
}

// Types without a fixed maximum, bit-fields among them, give 0. The 64-bit maxima are rounded to
// 2^64 and 2^63, since a double cannot hold 2^64 - 1 or 2^63 - 1.
double VIZ_MaxValueOfType(int TypeID) {
  switch (TypeID) {
    case VIZ_TYPE_F32:  return 3.4028234663852886e38;
    case VIZ_TYPE_F64:  return 1.7976931348623157e308;
    case VIZ_TYPE_BOOL: return 1;
    case VIZ_TYPE_U8:   return 255;
    case VIZ_TYPE_U16:  return 65535;
    case VIZ_TYPE_U32:  return 4294967295.0;
    case VIZ_TYPE_U64:  return 1.8446744073709552e19;
    case VIZ_TYPE_S8:   return 127;
    case VIZ_TYPE_S16:  return 32767;
    case VIZ_TYPE_S32:  return 2147483647.0;
    case VIZ_TYPE_S64:  return 9.223372036854776e18;
    default:            return 0;
  }
}

int VIZ_IntegerTypeOfSize(uint32_t Size, int IsSigned) {
  switch (Size) {
    case 1: return IsSigned ? VIZ_TYPE_S8 : VIZ_TYPE_U8;
    case 2: return IsSigned ? VIZ_TYPE_S16 : VIZ_TYPE_U16;
    case 4: return IsSigned ? VIZ_TYPE_S32 : VIZ_TYPE_U32;
    case 8: return IsSigned ? VIZ_TYPE_S64 : VIZ_TYPE_U64;
    default: return VIZ_TYPE_NONE;
  }
}

// A leaf gets its type from its size, the last word of its type name and IsSigned, so those must
// be filled in first.
void VIZ_NODE_Classify(VIZ_NODE* pNode) {
  if (pNode == nullptr) return;
  if (pNode->pFirstChild != nullptr) {
    // Structures, unions and arrays are not sampled and offer no check box.
    pNode->TypeID = VIZ_TYPE_NONE;
    pNode->MaxValue = 0;
    return;
  }
  pNode->IsClassified = 1;
  // The caller has already set this type; going on would replace it with a plain integer type of
  // the same size.
  if (pNode->TypeID == VIZ_TYPE_BITFIELD) return;
  // Qualifiers are skipped by taking the last word: "volatile float" is compared as "float".
  const char* sWord = strrchr(pNode->Type, ' ');
  sWord = sWord != nullptr ? sWord + 1 : pNode->Type;
  int TypeID;
  // The size must agree as well; a 4-byte type called "bool" falls through to the integer types.
  if (pNode->Size == 1 && (UTIL_CompareNoCase(sWord, "bool") == 0 || UTIL_CompareNoCase(sWord, "_Bool") == 0)) {
    TypeID = VIZ_TYPE_BOOL;
    pNode->IsSigned = 0;
  } else if (pNode->Size == 4 && UTIL_CompareNoCase(sWord, "float") == 0) {
    TypeID = VIZ_TYPE_F32;
    pNode->IsSigned = 1;
  } else if (pNode->Size == 8 && UTIL_CompareNoCase(sWord, "double") == 0) {
    TypeID = VIZ_TYPE_F64;
    pNode->IsSigned = 1;
  } else {
    TypeID = VIZ_IntegerTypeOfSize(pNode->Size, pNode->IsSigned);
  }
  pNode->TypeID = TypeID;
  pNode->MaxValue = VIZ_MaxValueOfType(TypeID);
}

// Measures the path first, then fills the buffer from its end while climbing to the root. Element
// "x[2]" of array "x" in "s" needs 4 + 2 characters and becomes "s.x[2]". The caller owns the
// result and releases it with SYS_MEM_Free.
char* VIZ_NODE_BuildPath(const VIZ_NODE* pNode) {
  if (pNode == nullptr) return nullptr;
  // Ancestors that are neither file nodes nor array nodes contribute
  // "name."; array elements already carry the array's name.
  size_t Len = strlen(pNode->Name);
  int Depth = 0;
  for (const VIZ_NODE* p = pNode->pParent; p != nullptr && Depth < 4 * VIZ_MAX_DEPTH; p = p->pParent, ++Depth) {
    if (!p->IsFileNode && !p->IsArray) Len += strlen(p->Name) + 1;
  }
  if (Len >= 0xFFFFFFFFu) return nullptr;
  char* s = (char*)SYS_MEM_Alloc((uint32_t)Len + 1, "Node path");
  if (s == nullptr) return nullptr;
  size_t Pos = Len;
  s[Pos] = 0;
  size_t n = strlen(pNode->Name);
  Pos -= n;
  memcpy(s + Pos, pNode->Name, n);
  Depth = 0;
  // This walk must skip and stop exactly as the measuring walk did, or Pos would not end at 0. The
  // depth bound also ends a looping parent chain.
  for (const VIZ_NODE* p = pNode->pParent; p != nullptr && Depth < 4 * VIZ_MAX_DEPTH; p = p->pParent, ++Depth) {
    if (p->IsFileNode || p->IsArray) continue;
    s[--Pos] = '.';
    n = strlen(p->Name);
    Pos -= n;
    memcpy(s + Pos, p->Name, n);
  }
  return s;
}

// Address and size are not compared, so a symbol still matches after a rebuild has moved or
// resized it.
int VIZ_NODE_Matches(const VIZ_NODE* pA, const VIZ_NODE* pB) {
  if (pA == nullptr || pB == nullptr) return 0;
  const char* sPathA = pA->NameWithParents != nullptr ? pA->NameWithParents : "";
  const char* sPathB = pB->NameWithParents != nullptr ? pB->NameWithParents : "";
  return UTIL_CompareNoCase(pA->File, pB->File) == 0 && UTIL_CompareNoCase(pA->Name, pB->Name) == 0 &&
         UTIL_CompareNoCase(sPathA, sPathB) == 0 && UTIL_CompareNoCase(pA->Type, pB->Type) == 0;
}

// Splits v into its first digit and the power of ten below it: 375 gives 3 with Power 100.
static uint32_t _LeadingDigit(uint32_t v, uint32_t* pPower) {
  uint32_t Power = 1;
  while (v / Power >= 10) Power *= 10;
  *pPower = Power;
  return v / Power;
}

// Climbs to the first step that is not below Limit, capped at VIZ_MAX_SCALE: from 1 with Limit 30
// it passes 2, 5, 10 and 20 and stores 50.
void VIZ_NODE_ScaleUp(VIZ_NODE* pNode, uint32_t Limit) {
  if (pNode == nullptr) return;
  uint32_t v = pNode->YResolution < 1 ? 1 : pNode->YResolution;
  while (v < Limit && v < VIZ_MAX_SCALE) {
    uint32_t Power;
    uint32_t Lead = _LeadingDigit(v, &Power);
    // 64 bits keep v * 5 from wrapping before the cap is applied. Leading digits 3, 4 and 6 to 9
    // go to the next power of ten, so 30 and 70 both become 100.
    uint64_t Next;
    if (Lead == 1 || Lead == 5) Next = (uint64_t)v * 2;
    else if (Lead == 2) Next = (uint64_t)v * 5 / 2;
    else Next = (uint64_t)Power * 10;
    v = Next > VIZ_MAX_SCALE ? VIZ_MAX_SCALE : (uint32_t)Next;
  }
  pNode->YResolution = v;
}

// Descends to the first step not above Limit, but not below 1: from 50 with Limit 7 it passes 20
// and 10 and stores 5.
void VIZ_NODE_ScaleDown(VIZ_NODE* pNode, uint32_t Limit) {
  if (pNode == nullptr) return;
  uint32_t v = pNode->YResolution < 1 ? 1 : pNode->YResolution;
  while (v > Limit && v > 1) {
    uint32_t Power;
    uint32_t Lead = _LeadingDigit(v, &Power);
    if (Lead == 1 || Lead == 2) v /= 2;
    else if (Lead == 5) v = v / 5 * 2;
    else if (Lead >= 6) v = 5 * Power;
    else v = 2 * Power;  // 3 and 4 step down to 2, never up to 5
    if (v < 1) v = 1;
  }
  pNode->YResolution = v;
}

/* The pointer stack of the free: grows by a fixed step, count -1 once a
 * growth failed. */
typedef struct {
  void**   pData;
  int32_t  Count;
  uint32_t Capacity;  /* bytes */
  uint32_t ElementSize;
  uint32_t Step;      /* bytes */
} PTR_STACK;

static int _Push(PTR_STACK* pStack, void* p) {
  if (pStack->Count < 0) return -1;
  // With 8-byte pointers and a step of 800, the first push makes room for 100 entries and the
  // 101st (808 > 800) grows the block to 1600 bytes.
  if ((uint64_t)(pStack->Count + 1) * pStack->ElementSize > pStack->Capacity) {
    void** pNew = (void**)SYS_MEM_Realloc(pStack->pData, pStack->Capacity + pStack->Step);
    if (pNew == nullptr) {
      // The block is released here, so a caller whose push failed must not touch or free pData.
      SYS_MEM_Free(pStack->pData);
      pStack->pData = nullptr;
      pStack->Count = -1;
      return -1;
    }
    pStack->pData = pNew;
    pStack->Capacity += pStack->Step;
  }
  pStack->pData[pStack->Count++] = p;
  return 0;
}

// Frees what the node owns and the node itself, without unlinking it; children and siblings are
// left alone.
void VIZ_FreeNode(VIZ_NODE* pNode) {
  if (pNode == nullptr) return;
  VIZ_DIMENSION* pDim = pNode->pDimensions;
  while (pDim != nullptr) {
    VIZ_DIMENSION* pNext = pDim->pNext;
    SYS_MEM_Free(pDim);
    pDim = pNext;
  }
  VIZ_FreeRing(pNode);
  SYS_MEM_Free(pNode->NameWithParents);
  SYS_MEM_Free(pNode);
}

// Also frees the siblings that follow pRoot, not just what lies below it. The explicit stack keeps
// long sibling chains from using up the call stack.
int VIZ_FreeTree(VIZ_NODE* pRoot) {
  if (pRoot == nullptr) return 0;
  PTR_STACK Stack = {nullptr, 0, 0, sizeof(void*), 800};
  if (_Push(&Stack, pRoot) < 0) return -1;
  while (Stack.Count > 0) {
    VIZ_NODE* pNode = (VIZ_NODE*)Stack.pData[--Stack.Count];
    // Both links must be pushed before the node is freed, as they are read from it.
    if (pNode->pNextSibling != nullptr && _Push(&Stack, pNode->pNextSibling) < 0) return -1;
    if (pNode->pFirstChild != nullptr && _Push(&Stack, pNode->pFirstChild) < 0) return -1;
    VIZ_FreeNode(pNode);
  }
  SYS_MEM_Free(Stack.pData);
  return 0;
}

// Appends without looking for duplicates. pp ends on the head or on the last pNext, so an empty
// list needs no special case, but *ppHead must be null then.
VIZ_SEL_ITEM* VIZ_SEL_Append(VIZ_SEL_ITEM** ppHead, VIZ_NODE* pNode) {
  VIZ_SEL_ITEM* pItem = (VIZ_SEL_ITEM*)SYS_MEM_Alloc(sizeof(VIZ_SEL_ITEM), "Selected symbol");
  if (pItem == nullptr) return nullptr;
  pItem->pNode = pNode;
  pItem->pNext = nullptr;
  VIZ_SEL_ITEM** pp = ppHead;
  while (*pp != nullptr) pp = &(*pp)->pNext;
  *pp = pItem;
  return pItem;
}

// Frees the list items only; the nodes they point to stay with the tree.
void VIZ_SEL_FreeList(VIZ_SEL_ITEM* pHead) {
  while (pHead != nullptr) {
    VIZ_SEL_ITEM* pNext = pHead->pNext;
    SYS_MEM_Free(pHead);
    pHead = pNext;
  }
}

uint32_t VIZ_SEL_Count(const VIZ_SEL_ITEM* pHead) {
  uint32_t n = 0;
  for (; pHead != nullptr; pHead = pHead->pNext) ++n;
  return n;
}
