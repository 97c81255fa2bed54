// Memory-image writers and block search on a 64 MiB image at 0x08000000,
// side by side with srec_cat and objcopy doing the same conversion of the
// same bytes (binary file -> Intel HEX / S-record). All times are wall-clock
// times (the outside tools run as child processes). The "Load+" cases
// include reading the binary file into the image, as the tools must.
#include "MEMAREA.h"
#include "MEMAREA_WRITE.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The srec_cat and objcopy commands below spell this address out as a literal, so a change here
// must be made there too, or the outputs no longer describe the same image.
const uint64_t _Base = 0x08000000;
const size_t _Size = 64u << 20;

/* The work folder with "in.bin" (the image's bytes), made once per run. */
const std::string& _Dir() {
  // An empty string means the folder is not made yet, so the first call does all the work and
  // later calls return the same path.
  static std::string Dir;
  if (Dir.empty()) {
    char acTemplate[] = "/tmp/bench_memarea_XXXXXX";
    if (mkdtemp(acTemplate) == nullptr) {
      abort();
    }
    Dir = acTemplate;
    std::vector<uint8_t> v(_Size);
    // The fixed seed gives the same bytes in every run. The first step makes x 0x41C67EA6, and
    // bits 16 to 23 give the byte 0xC6.
    uint32_t x = 1;
    for (auto& b : v) {
      x = x * 1103515245u + 12345u;
      b = (uint8_t)(x >> 16);
    }
    FILE* f = fopen((Dir + "/in.bin").c_str(), "wb");
    if (f == nullptr || fwrite(v.data(), 1, v.size(), f) != v.size()) {
      abort();
    }
    fclose(f);
    // Registered after Dir is constructed, so the handler runs before Dir is destroyed and can
    // still read the path.
    atexit([] { (void)!system(("rm -rf '" + Dir + "'").c_str()); });
  }
  return Dir;
}

/* Reads in.bin into a new image at _Base. */
MEMAREA* _Load() {
  MEMAREA* pImg = MEMAREA_Create();
  FILE* f = fopen((_Dir() + "/in.bin").c_str(), "rb");
  std::vector<uint8_t> Chunk(1 << 20);
  uint64_t Addr = _Base;
  size_t n;
  // Reads up to 1 MiB at a time and advances by the count really read, so a short last chunk lands
  // at the right address. The caller owns the returned image.
  while (f != nullptr && (n = fread(Chunk.data(), 1, Chunk.size(), f)) > 0) {
    MEMAREA_AddData(pImg, Addr, n, Chunk.data());
    Addr += n;
  }
  if (f != nullptr) {
    fclose(f);
  }
  return pImg;
}

// Loaded on the first call and then shared, so callers must not delete or change it. _Write and
// BlockSearch fetch it before their timed loops, which keeps the load out of their figures.
MEMAREA* _Image() {
  static MEMAREA* pImg = _Load();
  return pImg;
}

void _Run(benchmark::State& State, const std::string& Cmd) {
  // The text up to the first space is the program name, for example "srec_cat". A tool that is not
  // installed marks the case as skipped instead of ending the run.
  if (system(("command -v " + Cmd.substr(0, Cmd.find(' ')) + " >/dev/null").c_str()) != 0) {
    State.SkipWithError("tool not installed");
    return;
  }
  // Input and output names in Cmd are relative, so they resolve only after this cd.
  std::string Full = "cd '" + _Dir() + "' && " + Cmd + " >/dev/null 2>&1";
  for (auto _ : State) {
    if (system(Full.c_str()) != 0) {
      State.SkipWithError(("failed: " + Cmd).c_str());
      break;
    }
  }
  State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)_Size);
}

typedef int WRITER(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext);

void _Write(benchmark::State& State, WRITER* pfWrite, const char* sName, bool Load) {
  std::string Path = _Dir() + "/" + sName;
  MEMAREA* pImg = _Image();
  for (auto _ : State) {
    if (Load) {
      // With Load set, reading, writing and deleting a fresh image all count towards the time.
      MEMAREA* pFresh = _Load();
      pfWrite(pFresh, Path.c_str(), nullptr, nullptr);
      MEMAREA_Delete(pFresh);
    } else if (pfWrite(pImg, Path.c_str(), nullptr, nullptr) != 0) {
      State.SkipWithError("write failed");
      break;
    }
  }
  State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)_Size);
}

void Hex_Ours(benchmark::State& State) { _Write(State, MEMAREA_WriteHexFile, "ours.hex", false); }
void Hex_OursLoad(benchmark::State& State) { _Write(State, MEMAREA_WriteHexFile, "ours.hex", true); }
void Hex_SrecCat(benchmark::State& State) {
  _Run(State, "srec_cat in.bin -binary -offset 0x08000000 -o sc.hex -intel -obs=32");
}
void Hex_Objcopy(benchmark::State& State) {
  _Run(State, "objcopy -I binary -O ihex --change-addresses 0x08000000 in.bin oc.hex");
}

void Mot_Ours(benchmark::State& State) { _Write(State, MEMAREA_WriteMotFile, "ours.mot", false); }
void Mot_OursLoad(benchmark::State& State) { _Write(State, MEMAREA_WriteMotFile, "ours.mot", true); }
void Mot_SrecCat(benchmark::State& State) {
  _Run(State, "srec_cat in.bin -binary -offset 0x08000000 -o sc.mot -motorola -obs=32");
}
void Mot_Objcopy(benchmark::State& State) {
  _Run(State, "objcopy -I binary -O srec --srec-len=32 --srec-forceS3 --change-addresses 0x08000000 in.bin oc.mot");
}

/* The writers' block search alone: the whole image in blocks of Arg bytes. */
void BlockSearch(benchmark::State& State) {
  MEMAREA* pImg = _Image();
  std::vector<uint8_t> Buf((size_t)State.range(0));
  for (auto _ : State) {
    uint64_t Addr = 0, Start = 0, Total = 0, n;
    // The lock is taken once per pass because the search function called in the loop does not
    // lock. It must be held until the last block is read.
    MEMAREA_Lock(pImg);
    while ((n = MEMAREA_GetNextBlockNoLock(pImg, Addr, UINT64_MAX, 0, 0xFF, Buf.data(), nullptr, &Start,
                                          (uint64_t)State.range(0), 0, 0)) != 0) {
      Total += n;
      // Continues just past the block found, skipping any gap before Start. A full 32-byte block
      // at 0x08000000 makes the next search begin at 0x08000020, and a length of 0 ends the pass.
      Addr = Start + n;
    }
    MEMAREA_Unlock(pImg);
    benchmark::DoNotOptimize(Total);
  }
  State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)_Size);
}

}  // namespace

// Real time is needed because the CPU time of child processes would not show in this process's own
// CPU figure.
BENCHMARK(Hex_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Hex_OursLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Hex_SrecCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Hex_Objcopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Mot_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Mot_OursLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Mot_SrecCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Mot_Objcopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// No iteration count is fixed here, so the library chooses one for each block size.
BENCHMARK(BlockSearch)->Arg(32)->Arg(0x10000)->Unit(benchmark::kMillisecond)->UseRealTime();
