/*
 * Job 4: the symbol tree of an ELF file, built on the worker and handed to
 * the GUI thread whole (GUI_InstallSymbols), which frees the tree it
 * replaces. With re-matching, the selected nodes that match a node of the
 * new tree are selected again with their display fields; the others drop
 * out. The selection is read for matching from copies taken under the GUI
 * mutex, since the GUI owns the nodes.
 */
#include <string.h>

#include "ELF.h"
#include "SYS.h"
#include "SYS_MEM.h"
#include "UTIL.h"
#include "VIZ_APP.h"
#include "VIZ_JOBS_Internal.h"
#include "VIZ_SELECTION.h"

namespace {

struct PROGRESS {
  VIZ_PROGRESS* pDialog;
  uint64_t      Next;
  uint64_t      Step;
};

void _OnProgress(void* pContext, uint64_t Done, uint64_t Total) {
  PROGRESS* p = (PROGRESS*)pContext;
  if (p->pDialog == nullptr || Done < p->Next) return;
  p->Next = Done + p->Step;  // about a hundred steps whatever the file
  GUI_Progress(VIZ_GetMainWindow(), p->pDialog, "Parsing ELF file ...", (int)(Total > 0x7FFFFFFF ? 0x7FFFFFFF : Total),
               (int)(Done > 0x7FFFFFFF ? 0x7FFFFFFF : Done));
}

void _OnWarning(void* pContext, const char* sText) {
  (void)pContext;
  VIZ_ErrorOut(sText);
}

// Copies of what matching compares of the selected nodes.
VIZ_SEL_ITEM* _SnapshotSelection() {
  VIZ_SEL_ITEM* pList = nullptr;
  GUI_Lock();
  for (const VIZ_SEL_ITEM* i = VIZ_GetSelected(); i != nullptr; i = i->pNext) {
    VIZ_NODE* n = VIZ_NewNode();
    if (n == nullptr) break;
    const VIZ_NODE* o = i->pNode;
    memcpy(n->Name, o->Name, sizeof(n->Name));
    memcpy(n->Type, o->Type, sizeof(n->Type));
    memcpy(n->File, o->File, sizeof(n->File));
    if (o->NameWithParents != nullptr) {
      size_t Len = strlen(o->NameWithParents);
      n->NameWithParents = (char*)SYS_MEM_Alloc((uint32_t)Len + 1, "Node path");
      if (n->NameWithParents != nullptr) memcpy(n->NameWithParents, o->NameWithParents, Len + 1);
    }
    if (VIZ_SEL_Append(&pList, n) == nullptr) {
      VIZ_FreeNode(n);
      break;
    }
  }
  GUI_Unlock();
  return pList;
}

int _NoteElfTime(const char* sPath) {
  SYS_HANDLE h = SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
  if (h == SYS_INVALID_HANDLE) return -1;
  SYS_TIME t;
  memset(&t, 0, sizeof(t));
  int r = SYS_FILE_GetTime(h, nullptr, &t);
  SYS_FILE_Close(h);
  if (r != 0) return -1;
  VIZ_SetElfTime(&t);
  return 0;
}

}  // namespace

void APP_ParseELFFile(WORKER_JOB* pJob) {
  VIZ_JOB_RECORD* p = (VIZ_JOB_RECORD*)pJob->pPara;
  const int       Rematch = p->Value != 0;
  APP_BeginOperation("Parsing elf file");  // ended by the cleanup
  pJob->Result = (uint32_t)-1;
  VIZ_RequestReset();
  ELF_FILE* pElf = ELF_Open(p->acPath, 1);
  if (pElf == nullptr) {
    VIZ_ErrorOut("Could not open ELF file!");
    return;
  }
  uint64_t NumVars = ELF_GetNumGlobalVars(pElf);
  PROGRESS Progress = {nullptr, 0, NumVars / 100 + 1};
  Progress.pDialog = GUI_Progress(VIZ_GetMainWindow(), nullptr, "Parsing ELF file ...",
                                  (int)(NumVars > 0x7FFFFFFF ? 0x7FFFFFFF : NumVars), 0);
  VIZ_SEL_ITEM*   pSnapshot = Rematch ? _SnapshotSelection() : nullptr;
  VIZ_SEL_ITEM*   pRematch = nullptr;
  VIZ_BUILD_HOOKS Hooks = {_OnProgress, _OnWarning, &Progress, pSnapshot, Rematch ? &pRematch : nullptr};
  VIZ_NODE*       pRoot = nullptr;
  VIZ_BUILD_STATS Stats = {};
  int             r = VIZ_BuildTree(pElf, &pRoot, &Stats, &Hooks);
  if (Progress.pDialog != nullptr) GUI_Progress(VIZ_GetMainWindow(), Progress.pDialog, "", 0, -1);
  ELF_Close(pElf);
  VIZ_FreeSymbols(nullptr, pSnapshot);
  if (r < 0) VIZ_ErrorOut("Insufficient memory!");
  VIZ_Logf("%u symbol nodes of %u variables", (unsigned)Stats.NumNodes, (unsigned)Stats.NumVariables);
  if (_NoteElfTime(p->acPath) != 0 || !Rematch) {
    VIZ_SEL_FreeList(pRematch);  // its nodes belong to the tree
    GUI_InstallSymbols(VIZ_GetMainWindow(), pRoot, nullptr, VIZ_INSTALL_KEEP_LIST);
  } else {
    GUI_InstallSymbols(VIZ_GetMainWindow(), pRoot, pRematch, VIZ_INSTALL_REMATCH);
  }
  pJob->Result = 0;
}

void APP_OnParseELFDone(WORKER_JOB* pJob) {
  APP_EndOperation();
  VIZ_SetElfParsePending(0);
  VIZ_RequestUpdateGUI();
  VIZ_FreeJob(pJob);
}
