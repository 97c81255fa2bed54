/*
 * VIZ_SYMBOLS: the symbol tree and the selected-symbol list.
 *
 * The tree holds one node per global variable, structure member, base
 * class and array element, grouped below one node per source file (the
 * root is the first file node, further file nodes are its siblings). The
 * picked nodes form the selected list: what is sampled, plotted, shown,
 * triggered on, exported and stored in the project.
 *
 *   VIZ_NODE* pRoot = nullptr;
 *   VIZ_BUILD_STATS Stats = {};
 *   VIZ_BuildTree(pElf, &pRoot, &Stats, nullptr);  // worker
 *   ...
 *   VIZ_FreeTree(pRoot);
 *
 * Trees are built on the worker and handed to the GUI thread whole; the
 * GUI thread reads them without a lock and frees the old one itself.
 */
#ifndef VIZ_SYMBOLS_H
#define VIZ_SYMBOLS_H

#include <stdint.h>

typedef struct ELF_FILE ELF_FILE;

/* Sample type codes (TypeID). 3 and 4 are not used. */
#define VIZ_TYPE_NONE     0
#define VIZ_TYPE_F32      1
#define VIZ_TYPE_F64      2
#define VIZ_TYPE_BOOL     5
#define VIZ_TYPE_U8       6
#define VIZ_TYPE_U16      7
#define VIZ_TYPE_U32      8
#define VIZ_TYPE_U64      9
#define VIZ_TYPE_S8       10
#define VIZ_TYPE_S16      11
#define VIZ_TYPE_S32      12
#define VIZ_TYPE_S64      13
#define VIZ_TYPE_BITFIELD 14
#define VIZ_TYPE_MAX      14

/* Node budget: element nodes of one array variable over all its
 * dimensions, nodes of one tree, and the nesting depth. */
#define VIZ_MAX_ARRAY_ELEMENTS 30000u
#define VIZ_MAX_TREE_NODES     1000000u
#define VIZ_MAX_DEPTH          32

#define VIZ_MAX_SCALE 2000000000u

typedef struct VIZ_DIMENSION {
  uint32_t              Size;
  struct VIZ_DIMENSION* pNext;
} VIZ_DIMENSION;

typedef struct VIZ_NODE {
  uint32_t       Tag;              /* DWARF tag of the resolved type */
  char           Name[256];
  char*          NameWithParents;  /* heap */
  char           Type[256];
  char           File[260];
  int32_t        TypeID;
  uint32_t       Address;
  uint32_t       Size;
  uint32_t       NumDimensions;
  VIZ_DIMENSION* pDimensions;
  int32_t        IsSigned;
  uint32_t       IsArray;
  uint32_t       BitSize;
  uint32_t       BitOffset;        /* from the least significant bit */
  uint8_t        IsFileNode;
  uint32_t       DrawStyle;
  double         YOffset;
  uint32_t       YResolution;
  uint8_t        IsFixedScale;     /* not stored in the project */
  uint8_t        IsAutoConfig;
  uint8_t        ShowInGraph;
  uint8_t        IsClassified;
  void*          pTreeItem;        /* selection dialog item */
  void*          pTableItem;       /* watch-table row item */
  void*          pColorButton;     /* watch-table colour button */
  uint32_t       GraphColor;       /* 0xAARRGGBB; 0 until a colour is assigned */
  uint8_t        IsCurrent;
  uint8_t        IsResolutionEdited;
  uint8_t        IsSampleValid;
  uint32_t       Offset;           /* of the value in a record */
  double         YMaxSampled;
  double         YMinSampled;
  double         YAvgSampled;
  double         MaxValue;
  union {
    double  Float;
    int64_t Signed;
  } CursorDiff;
  uint32_t       CursorDiffKind;   /* 2 f64, 13 s64 */
  uint8_t        IsCursorDiffValid;
  void*          pCurrentSample;
  void*          pRing;
  struct VIZ_NODE* pFirstChild;
  struct VIZ_NODE* pNextSibling;
  struct VIZ_NODE* pParent;
} VIZ_NODE;

typedef struct VIZ_SEL_ITEM {
  VIZ_NODE*            pNode;
  struct VIZ_SEL_ITEM* pNext;
} VIZ_SEL_ITEM;

/* Nodes. */
VIZ_NODE* VIZ_NewNode(void);                 /* null when memory runs out */
VIZ_NODE* VIZ_AddChild(VIZ_NODE* pNode);     /* appended as the last child */
VIZ_NODE* VIZ_AddSibling(VIZ_NODE* pNode);   /* appended after the last sibling */
void      VIZ_NODE_Classify(VIZ_NODE* pNode);
char*     VIZ_NODE_BuildPath(const VIZ_NODE* pNode);  /* heap; null when memory runs out */
int       VIZ_NODE_Matches(const VIZ_NODE* pA, const VIZ_NODE* pB);
double    VIZ_MaxValueOfType(int TypeID);
/* The sample type of a size and a signedness (bool and floating point
 * aside): 6..9 or 10..13 for sizes 1, 2, 4, 8; 0 for other sizes. */
int       VIZ_IntegerTypeOfSize(uint32_t Size, int IsSigned);
void      VIZ_NODE_ScaleUp(VIZ_NODE* pNode, uint32_t Limit);
void      VIZ_NODE_ScaleDown(VIZ_NODE* pNode, uint32_t Limit);
/* Frees a node, its siblings after it and all their subtrees, iteratively.
 * -1 when the pointer stack could not grow (the rest is then leaked
 * rather than touched again). */
int       VIZ_FreeTree(VIZ_NODE* pRoot);
/* Frees one node that belongs to no tree (a channel symbol). */
void      VIZ_FreeNode(VIZ_NODE* pNode);

/* Fills a node and its subtree from a symbol-database handle (a global
 * variable, member, base class, or with KeepName an element type). */
void VIZ_FillNode(ELF_FILE* pElf, uint64_t Handle, VIZ_NODE* pNode, VIZ_NODE* pParent, int Depth, int KeepName);

/* Building a tree from an open symbol database. */
typedef struct VIZ_BUILD_STATS {
  uint32_t NumNodes;
  uint32_t NumVariables;
} VIZ_BUILD_STATS;
/* Called once per global variable (for progress), and with each warning. */
typedef struct VIZ_BUILD_HOOKS {
  void (*pfProgress)(void* pContext, uint64_t Done, uint64_t Total);
  void (*pfWarning)(void* pContext, const char* sText);
  void* pContext;
  /* Nodes that match one of these join *ppRematch (in tree order). */
  const VIZ_SEL_ITEM* pSelected;
  VIZ_SEL_ITEM**      ppRematch;
} VIZ_BUILD_HOOKS;
int VIZ_BuildTree(ELF_FILE* pElf, VIZ_NODE** ppRoot, VIZ_BUILD_STATS* pStats, const VIZ_BUILD_HOOKS* pHooks);

/* Selected-item lists. */
VIZ_SEL_ITEM* VIZ_SEL_Append(VIZ_SEL_ITEM** ppHead, VIZ_NODE* pNode);  /* null when memory runs out */
void          VIZ_SEL_FreeList(VIZ_SEL_ITEM* pHead);
uint32_t      VIZ_SEL_Count(const VIZ_SEL_ITEM* pHead);

#endif
