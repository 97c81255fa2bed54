/*
 * Load-and-parse time of Vistrel's symbol database on one ELF file: runs
 * ELF_Open(path, 1) once, single-threaded as Vistrel's worker does, and
 * prints the five timed phases of the diagnostic lines, the time of two
 * passes of the symbol tree's questions over every global variable, the
 * wall time of the open, and the resident set before the open, after it
 * and after ELF_Close; then the symbol tree's build (job 4's) with its node
 * count, time and peak resident set, its free, and the save and the load
 * of a project with 1000 selected symbols.
 * bench/compare_vistrel_symbols.sh times it beside gdb with GNU time.
 *
 *   bench_vistrel_symbols FILE.elf
 */
#include "ELF.h"
#include "VIZ_PROJECT.h"
#include "VIZ_PROJECTFILE.h"
#include "VIZ_SELECTION.h"
#include "VIZ_SYMBOLS.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::vector<std::string> s_Lines;

void _OnLine(const char* s) {
  s_Lines.push_back(s);
}

long _RssKiB() {
  long  Pages = 0, Resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f != nullptr) {
    if (std::fscanf(f, "%ld %ld", &Pages, &Resident) != 2) {
      Resident = 0;
    }
    std::fclose(f);
  }
  return Resident * (sysconf(_SC_PAGESIZE) / 1024);
}

volatile uint64_t s_Sink;

/* The node model's questions about one symbol, its members and base classes. */
void _Ask(ELF_SYM_HANDLE h, int Depth) {
  const char* s = ELF_GetName(h);
  s_Sink += s ? s[0] : 0;
  ELF_SYM_HANDLE hType = ELF_GetTypeHandle(h, 1);
  s_Sink += ELF_GetTag(h) + ELF_GetTag(hType) + ELF_GetSize(h) + (uint64_t)ELF_IsSigned(h) + ELF_GetBitSize(h) +
            (uint64_t)ELF_GetBitOffset(h) + ELF_GetMemberOffset(h) + ELF_GetTypeName(h)[0] + ELF_GetSourceFile(h)[0];
  s_Sink += ELF_GetLocation(h, ~0ull).aPiece[0].Address + ELF_GetArrayShape(hType).TotalSize;
  if (Depth >= 3) {
    return;
  }
  for (uint32_t i = 0; i < ELF_GetNumMembers(hType); i++) {
    _Ask(ELF_GetMember(hType, i), Depth + 1);
  }
  for (uint32_t i = 0; i < ELF_GetNumBaseClasses(hType); i++) {
    _Ask(ELF_GetBaseClass(hType, i), Depth + 1);
  }
}

long _PeakRssKiB() {
  long  Peak = 0;
  char  ac[256];
  FILE* f = std::fopen("/proc/self/status", "r");
  while (f != nullptr && std::fgets(ac, sizeof(ac), f) != nullptr) {
    if (std::strncmp(ac, "VmHWM:", 6) == 0) Peak = std::atol(ac + 6);
  }
  if (f != nullptr) std::fclose(f);
  return Peak;
}

double _Ms(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The tree of job 4 and its free; then a project of 1000 of its leaves saved and read back.
void _Tree(ELF_FILE* pFile) {
  VIZ_NODE*       pRoot = nullptr;
  VIZ_BUILD_STATS Stats = {};
  auto            t = std::chrono::steady_clock::now();
  VIZ_BuildTree(pFile, &pRoot, &Stats, nullptr);
  double Build = _Ms(t);
  std::printf("tree nodes: %u\ntree build ms: %.0f\nrss KiB peak with tree: %ld\n", (unsigned)Stats.NumNodes, Build,
              _PeakRssKiB());
  VIZ_SEL_ITEM*          pList = nullptr;
  std::vector<VIZ_NODE*> Stack = {pRoot};
  uint32_t               n = 0;
  while (!Stack.empty() && n < 1000) {
    VIZ_NODE* p = Stack.back();
    Stack.pop_back();
    for (; p != nullptr && n < 1000; p = p->pNextSibling) {
      if (p->pFirstChild != nullptr) {
        Stack.push_back(p->pFirstChild);
      } else if (!p->IsFileNode) {
        p->GraphColor = 0xFF0000FF;
        VIZ_SEL_Append(&pList, p);
        n++;
      }
    }
  }
  VIZ_PROJECT Project = {};
  std::string sPath = "/tmp/bench_vistrel_" + std::to_string(getpid()) + ".vistrel";
  t = std::chrono::steady_clock::now();
  XML_DOC* pDoc = PROJ_BuildDocument(&Project, pList);
  char     acError[256];
  int      r = PROJ_WriteDocument(pDoc, sPath.c_str(), acError, sizeof(acError));
  XML_FreeDoc(pDoc);
  double Save = _Ms(t);
  VIZ_SEL_ITEM* pRead = nullptr;
  t = std::chrono::steady_clock::now();
  int Load = PROJ_ReadFile(sPath.c_str(), &Project, &pRead);
  double LoadMs = _Ms(t);
  std::printf("project of %u symbols: save ms %.1f (%d), load ms %.1f (%d, %u read)\n", (unsigned)n, Save, r, LoadMs,
              Load, (unsigned)VIZ_SEL_Count(pRead));
  VIZ_FreeSymbols(nullptr, pRead);
  VIZ_SEL_FreeList(pList);
  unlink(sPath.c_str());
  t = std::chrono::steady_clock::now();
  VIZ_FreeTree(pRoot);
  std::printf("tree free ms: %.0f\n", _Ms(t));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.elf\n", argv[0]);
    return 2;
  }
  ELF_SetDiagnosticHook(_OnLine);
  long      Before = _RssKiB();
  auto      t0 = std::chrono::steady_clock::now();
  ELF_FILE* pFile = ELF_Open(argv[1], 1);
  auto      t1 = std::chrono::steady_clock::now();
  if (pFile == nullptr) {
    std::fprintf(stderr, "%s: could not be opened\n", argv[1]);
    return 1;
  }
  long Open = _RssKiB();
  long OpenPeak = _PeakRssKiB();
  // Everything the symbol tree asks of every global variable, twice: the
  // second pass shows what the kept type texts and the frame cache save.
  double aPassMs[2];
  for (double& Ms : aPassMs) {
    auto t = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < ELF_GetNumGlobalVars(pFile); i++) {
      _Ask(ELF_GetGlobalVarHandle(pFile, i), 0);
    }
    Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
  }
  _Tree(pFile);
  ELF_Close(pFile);
  long After = _RssKiB();
  for (const std::string& s : s_Lines) {
    if (s.find(" in ms: ") != std::string::npos || s.find("Total init time") == 0 ||
        s.find("Global variables") != std::string::npos || s.find("DWARF symbols") != std::string::npos) {
      std::printf("%s\n", s.c_str());
    }
  }
  std::printf("questions ms, first pass: %.0f\nquestions ms, second pass: %.0f\n", aPassMs[0], aPassMs[1]);
  std::printf("wall ms: %.0f\nrss KiB before open: %ld\nrss KiB open: %ld\nrss KiB peak of open: %ld\n"
              "rss KiB after close: %ld\n",
              std::chrono::duration<double, std::milli>(t1 - t0).count(), Before, Open, OpenPeak, After);
  return 0;
}
