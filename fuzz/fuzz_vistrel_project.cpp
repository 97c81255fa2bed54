/* libFuzzer target: Vistrel's project reader takes arbitrary input as a
 * project file (written to a scratch file, as the program reads files):
 * the XML parser, the reference decoder and the reader of the record and
 * the selected symbols. The list read is walked and freed. */
#include "VIZ_PROJECT.h"
#include "VIZ_PROJECTFILE.h"
#include "VIZ_SELECTION.h"
#include "fuzz_scratch.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

static volatile size_t s_Sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  std::string sPath = FUZZ_WriteScratch("p.vistrel", pData, Size);
  VIZ_PROJECT   Project;
  VIZ_SEL_ITEM* pList = nullptr;
  PROJ_ReadFile(sPath.c_str(), &Project, &pList);
  size_t n = 0;
  for (const VIZ_SEL_ITEM* p = pList; p != nullptr; p = p->pNext) {
    n += strlen(p->pNode->Name) + strlen(p->pNode->NameWithParents) + p->pNode->Size;
  }
  if (Project.Trigger.pSymbol != nullptr) n += strlen(Project.Trigger.pSymbol->Name);
  s_Sink = n;
  VIZ_FreeSymbols(nullptr, pList);
  return 0;
}
