/* vzsymdump --tree: the symbol tree Vistrel builds from the file (job 4's
 * build), one tab-separated line per node in tree order:
 *   file  NAME
 *   node  DEPTH PATH ADDRESS SIZE TYPEID BIT-OFFSET BIT-SIZE LEAF TYPE FILE
 * and "warning TEXT" for each warning of the build, then "nodes N". */
#include "VIZ_SYMBOLS.h"
#include "vzsymdump.h"

#include <cstdio>
#include <vector>

namespace {

void _Warning(void* pContext, const char* sText) {
  (void)pContext;
  std::printf("warning\t%s\n", sText);
}

}  // namespace

int VZSYMDUMP_Tree(ELF_FILE* pFile) {
  VIZ_BUILD_HOOKS Hooks = {};
  Hooks.pfWarning = _Warning;
  VIZ_NODE*       pRoot = nullptr;
  VIZ_BUILD_STATS Stats = {};
  int             r = VIZ_BuildTree(pFile, &pRoot, &Stats, &Hooks);
  struct ITEM {
    VIZ_NODE* p;
    int       Depth;
  };
  std::vector<ITEM> Stack;
  if (pRoot != nullptr) Stack.push_back({pRoot, 0});
  while (!Stack.empty()) {
    ITEM i = Stack.back();
    Stack.pop_back();
    const VIZ_NODE* n = i.p;
    if (n->pNextSibling != nullptr) Stack.push_back({n->pNextSibling, i.Depth});
    if (n->pFirstChild != nullptr) Stack.push_back({n->pFirstChild, i.Depth + 1});
    if (n->IsFileNode) {
      std::printf("file\t%s\n", n->File);
      continue;
    }
    std::printf("node\t%d\t%s\t0x%X\t%u\t%d\t%u\t%u\t%d\t%s\t%s\n", i.Depth, n->NameWithParents ? n->NameWithParents : "",
                (unsigned)n->Address, (unsigned)n->Size, (int)n->TypeID, (unsigned)n->BitOffset, (unsigned)n->BitSize,
                n->pFirstChild == nullptr ? 1 : 0, n->Type, n->File);
  }
  std::printf("nodes\t%u\n", (unsigned)Stats.NumNodes);
  VIZ_FreeTree(pRoot);
  return r < 0 ? 1 : 0;
}
