/*
 * The symbol tree and the selected-symbol list: what is sampled, plotted,
 * shown, triggered on and stored. Changed on the GUI thread, the list only
 * while no run is active.
 */
#include <string.h>

#include <atomic>
#include <mutex>

#include "VIZ_ENGINE.h"
#include "VIZ_GUI.h"
#include "VIZ_PROJECT.h"
#include "VIZ_SELECTION.h"

#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

// Keeps the installed symbol tree and the list of selected nodes, with a count and change flags
// beside it. Single picks go through VIZ_AddSelected and VIZ_RemoveSelected, which refuse during a
// run; a whole new tree or list comes in through VIZ_InstallSymbols, which hands the old ones out
// for VIZ_FreeSymbols. Ownership hangs on pParent: a selected node without a parent is taken as
// owned by the list, one with a parent by its tree.
std::atomic<VIZ_NODE*> _pRoot{nullptr};
std::mutex    _TimeLock;
SYS_TIME      _ElfTime;
VIZ_SEL_ITEM* _pSelected = nullptr;
uint32_t      _NumSelected = 0;
// Both flags are raised by the same changes but taken separately, so one reader does not swallow
// the other's notice.
int           _GuiChanged = 0;
int           _ConfigChanged = 0;

void _Changed() {
  _GuiChanged = 1;
  _ConfigChanged = 1;
}

// During a run the worker walks the list in APP_ProcessRecords without a lock, so no item may be
// linked or freed then.
bool _RunActive() { return VIZ_IsReading() || VIZ_IsHSSRunning(); }

// A node that left the selection: no longer the trigger, freed when no tree owns it.
void _Dropped(VIZ_NODE* pNode) {
  // The trigger lets go first, because the next line may free the node it points to.
  PROJ_ForgetTriggerSymbol(pNode);
  if (pNode->pParent == nullptr) VIZ_FreeNode(pNode);
}

// A re-match: each old selected node hands its display fields to its first
// match among the new ones, and the trigger follows its symbol.
void _CopyDisplayFields(const VIZ_SEL_ITEM* pOld, VIZ_SEL_ITEM* pNew) {
  VIZ_TRIGGER Trigger;
  PROJ_GetTrigger(&Trigger);
  for (const VIZ_SEL_ITEM* o = pOld; o != nullptr; o = o->pNext) {
    for (VIZ_SEL_ITEM* n = pNew; n != nullptr; n = n->pNext) {
      if (!VIZ_NODE_Matches(o->pNode, n->pNode)) continue;
      const VIZ_NODE* a = o->pNode;
      VIZ_NODE*       b = n->pNode;
      b->DrawStyle = a->DrawStyle;
      b->YOffset = a->YOffset;
      b->YResolution = a->YResolution;
      b->IsFixedScale = a->IsFixedScale;
      b->IsAutoConfig = a->IsAutoConfig;
      b->ShowInGraph = a->ShowInGraph;
      b->IsResolutionEdited = a->IsResolutionEdited;
      b->pTreeItem = a->pTreeItem;
      b->pTableItem = a->pTableItem;
      b->pColorButton = a->pColorButton;
      b->GraphColor = a->GraphColor;
      b->IsCurrent = a->IsCurrent;
      // The trigger moves to the new node here, before VIZ_InstallSymbols makes the project forget
      // the old nodes; in the other order it would be lost.
      if (Trigger.pSymbol == a) {
        Trigger.pSymbol = b;
        PROJ_SetTriggerQuiet(&Trigger);
      }
      // Only the first match inherits; the other new nodes that match keep their own fields.
      break;
    }
  }
}

}  // namespace

int VIZ_AddSelected(VIZ_NODE* pNode) {
  if (pNode == nullptr || _RunActive()) return -1;
  if (VIZ_SEL_Append(&_pSelected, pNode) == nullptr) return -1;
  _NumSelected++;
  _Changed();
  return 0;
}

int VIZ_RemoveSelected(VIZ_NODE* pNode) {
  if (pNode == nullptr || _RunActive()) return -1;
  // pp points at the link that leads to the item, so unlinking the head needs no special case.
  for (VIZ_SEL_ITEM** pp = &_pSelected; *pp != nullptr; pp = &(*pp)->pNext) {
    if ((*pp)->pNode == pNode) {
      VIZ_SEL_ITEM* pItem = *pp;
      *pp = pItem->pNext;
      SYS_MEM_Free(pItem);
      // These fields must be written before _Dropped, which may free the node.
      pNode->pTableItem = nullptr;
      pNode->IsCurrent = 0;
      _NumSelected--;
      _Changed();
      _Dropped(pNode);
      return 0;
    }
  }
  return -1;
}

void VIZ_ClearSelected(void) {
  for (VIZ_SEL_ITEM* p = _pSelected; p != nullptr; p = p->pNext) _Dropped(p->pNode);
  VIZ_SEL_FreeList(_pSelected);
  _pSelected = nullptr;
  _NumSelected = 0;
  _Changed();
}

// Ownership of the old list passes to the caller; neither its nodes nor the trigger are touched
// here.
VIZ_SEL_ITEM* VIZ_SwapSelected(VIZ_SEL_ITEM* pNew) {
  VIZ_SEL_ITEM* pOld = _pSelected;
  _pSelected = pNew;
  _NumSelected = VIZ_SEL_Count(pNew);
  _Changed();
  return pOld;
}

const VIZ_SEL_ITEM* VIZ_GetSelected(void) { return _pSelected; }

void VIZ_SetCurrentSymbol(VIZ_NODE* pNode) {
  // A null node passes this test and leaves no symbol current.
  if (pNode != nullptr && pNode->IsCurrent) return;
  for (VIZ_SEL_ITEM* p = _pSelected; p != nullptr; p = p->pNext) p->pNode->IsCurrent = 0;
  if (pNode != nullptr) pNode->IsCurrent = 1;
}

int VIZ_TakeSelectionChanged(void) {
  int r = _GuiChanged;
  _GuiChanged = 0;
  return r;
}

int VIZ_TakeSelectionConfigChanged(void) {
  int r = _ConfigChanged;
  _ConfigChanged = 0;
  return r;
}

uint32_t VIZ_GetSelectedCount(void) { return _NumSelected; }

VIZ_NODE* VIZ_GetSymbolTree(void) { return _pRoot.load(); }
int       VIZ_HasSymbolTree(void) { return _pRoot.load() != nullptr; }

void VIZ_InstallSymbols(VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected, int Flags, VIZ_NODE** ppOldRoot,
                        VIZ_SEL_ITEM** ppOldSelected) {
  VIZ_SEL_ITEM* pOld = nullptr;
  // With VIZ_INSTALL_KEEP_LIST pSelected is ignored, and if the root is also the same the list
  // stays untouched.
  if ((Flags & VIZ_INSTALL_KEEP_LIST) != 0 && pRoot != _pRoot.load()) {
    // selected nodes of the tree being replaced go with it
    VIZ_SEL_ITEM** ppTail = &pOld;
    // Parentless channel symbols stay, nodes with a parent move to pOld in their old order. For a
    // list A, C, B with only C parentless, C remains, pOld becomes A, B and the count goes from 3
    // to 1.
    for (VIZ_SEL_ITEM** pp = &_pSelected; *pp != nullptr;) {
      VIZ_SEL_ITEM* pItem = *pp;
      if (pItem->pNode->pParent == nullptr) {
        pp = &pItem->pNext;
        continue;
      }
      *pp = pItem->pNext;
      pItem->pNext = nullptr;
      *ppTail = pItem;
      ppTail = &pItem->pNext;
      PROJ_ForgetTriggerSymbol(pItem->pNode);
      _NumSelected--;
      _Changed();
    }
  } else if ((Flags & VIZ_INSTALL_KEEP_LIST) == 0) {
    // Must run while _pSelected still is the old list, since the fields and the trigger are taken
    // from its nodes.
    if (Flags & VIZ_INSTALL_REMATCH) _CopyDisplayFields(_pSelected, pSelected);
    pOld = VIZ_SwapSelected(pSelected);
    for (VIZ_SEL_ITEM* p = pOld; p != nullptr; p = p->pNext) PROJ_ForgetTriggerSymbol(p->pNode);
  }
  VIZ_NODE* pOldRoot = _pRoot.exchange(pRoot);
  if (pOldRoot == pRoot) pOldRoot = nullptr;  // the tree stays: only the list changed
  if (ppOldRoot != nullptr) *ppOldRoot = pOldRoot;
  if (ppOldSelected != nullptr) *ppOldSelected = pOld;
}

void VIZ_FreeSymbols(VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected) {
  // The list goes before the tree because pParent is read from nodes the tree may own. File nodes
  // have no parent either, but VIZ_FreeTree frees them, hence the IsFileNode test.
  for (VIZ_SEL_ITEM* p = pSelected; p != nullptr; p = p->pNext) {
    if (p->pNode != nullptr && p->pNode->pParent == nullptr && !p->pNode->IsFileNode) VIZ_FreeNode(p->pNode);
  }
  VIZ_SEL_FreeList(pSelected);
  VIZ_FreeTree(pRoot);
}

void VIZ_ClearSymbols(void) { GUI_InstallSymbols(VIZ_GetMainWindow(), nullptr, nullptr, 0); }

// Passing the current root keeps the tree: VIZ_InstallSymbols does not hand out a root that is
// unchanged.
void VIZ_ClearSelection(void) { GUI_InstallSymbols(VIZ_GetMainWindow(), _pRoot.load(), nullptr, 0); }

VIZ_NODE* VIZ_AddChannelSymbol(VIZ_SEL_ITEM** ppList, uint32_t Size, int TypeID, int IsSigned, const char* sName) {
  if (ppList == nullptr || TypeID < VIZ_TYPE_NONE || TypeID > VIZ_TYPE_MAX || sName == nullptr) return nullptr;
  VIZ_NODE* n = VIZ_NewNode();
  if (n == nullptr) return nullptr;
  UTIL_CopyString(n->Name, sName, sizeof(n->Name));
  // The path is built from Name, so the name has to be copied first.
  n->NameWithParents = VIZ_NODE_BuildPath(n);
  n->Size = Size;
  n->TypeID = TypeID;
  n->IsSigned = IsSigned;
  n->MaxValue = VIZ_MaxValueOfType(TypeID);
  n->IsClassified = 1;
  // Until the append succeeds no list owns the node, so either failure frees it here.
  if (n->NameWithParents == nullptr || VIZ_SEL_Append(ppList, n) == nullptr) {
    VIZ_FreeNode(n);
    return nullptr;
  }
  return n;
}

void VIZ_SetElfTime(const SYS_TIME* pTime) {
  std::lock_guard<std::mutex> g(_TimeLock);
  if (pTime != nullptr) _ElfTime = *pTime; else memset(&_ElfTime, 0, sizeof(_ElfTime));
}

void VIZ_GetElfTime(SYS_TIME* pTime) {
  std::lock_guard<std::mutex> g(_TimeLock);
  if (pTime != nullptr) *pTime = _ElfTime;
}
