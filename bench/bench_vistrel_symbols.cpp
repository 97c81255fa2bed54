/*
 * Load-and-parse time of Vistrel's symbol database on one ELF file: runs
 * ELF_Open(path, 1) once, single-threaded as Vistrel's worker does, and
 * prints the five timed phases of the diagnostic lines, the time of two
 * passes of the symbol tree's questions over every global variable, the
 * wall time of the open, and the resident set before the open, after it
 * and after ELF_Close.
 * bench/compare_vistrel_symbols.sh times it beside gdb with GNU time.
 *
 *   bench_vistrel_symbols FILE.elf
 */
#include "ELF.h"

#include <chrono>
#include <cstdio>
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
  ELF_Close(pFile);
  long After = _RssKiB();
  for (const std::string& s : s_Lines) {
    if (s.find(" in ms: ") != std::string::npos || s.find("Total init time") == 0 ||
        s.find("Global variables") != std::string::npos || s.find("DWARF symbols") != std::string::npos) {
      std::printf("%s\n", s.c_str());
    }
  }
  std::printf("questions ms, first pass: %.0f\nquestions ms, second pass: %.0f\n", aPassMs[0], aPassMs[1]);
  std::printf("wall ms: %.0f\nrss KiB before open: %ld\nrss KiB open: %ld\nrss KiB after close: %ld\n",
              std::chrono::duration<double, std::milli>(t1 - t0).count(), Before, Open, After);
  return 0;
}
