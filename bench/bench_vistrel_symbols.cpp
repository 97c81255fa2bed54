/*
 * Load-and-parse time of Vistrel's symbol database on one ELF file: runs
 * ELF_Open(path, 1) once, single-threaded as Vistrel's worker does, and
 * prints the five timed phases of the diagnostic lines, the wall time, and
 * the resident set before the open, after it and after ELF_Close.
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
  ELF_Close(pFile);
  long After = _RssKiB();
  for (const std::string& s : s_Lines) {
    if (s.find(" in ms: ") != std::string::npos || s.find("Total init time") == 0 ||
        s.find("Global variables") != std::string::npos || s.find("DWARF symbols") != std::string::npos) {
      std::printf("%s\n", s.c_str());
    }
  }
  std::printf("wall ms: %.0f\nrss KiB before open: %ld\nrss KiB open: %ld\nrss KiB after close: %ld\n",
              std::chrono::duration<double, std::milli>(t1 - t0).count(), Before, Open, After);
  return 0;
}
