/* The simulated library's executing core, through the suite's binding:
 * emulated instructions per second of host time for a tight loop of the
 * test firmware (Fw_Spin: subs/bne in registers; Go, n polls, Halt; each
 * poll runs one quantum), the same for its main loop (a call, loads and a
 * store per round), and the round trip of one API call (ReadMemU32 of one
 * word, core halted). */
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PROBEDLL.h"

namespace {

constexpr uint32_t kQuantum = 100000;
constexpr int kPolls = 10;

std::string BinDir() {
  char ac[4096];
  ssize_t n = readlink("/proc/self/exe", ac, sizeof(ac) - 1);
  std::string s(ac, n > 0 ? (size_t)n : 0);
  return s.substr(0, s.find_last_of('/'));
}

/* Opens the library with an executing core and the test firmware in flash; false on failure. */
bool Setup(benchmark::State& State) {
  static int Ready = 0;
  if (Ready == 0) {
    Ready = -1;
    std::string sConfig = "/tmp/bench_simprobe_" + std::to_string(getpid()) + ".json";
    std::ofstream(sConfig) << R"({"targets": {"board1": {"core": "cortex-m", "initial_state": "halted", "quantum": )"
                           << kQuantum << "}}}";
    setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
    std::ifstream f(BinDir() + "/simprobe-target/firmware.bin", std::ios::binary);
    std::vector<uint8_t> Fw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (PROBEDLL_Load(0) != PROBEDLL_LOAD_NOT_FOUND && !Fw.empty() && VEZOREVI_OpenEx(nullptr, nullptr) == nullptr &&
        VEZOREVI_Connect() == 0 && VEZOREVI_WriteMem(0, (uint32_t)Fw.size(), Fw.data()) == 0 &&
        VEZOREVI_Reset() == 0) {
      Ready = 1;
    }
    unlink(sConfig.c_str());
  }
  if (Ready != 1) {
    State.SkipWithError("cannot open the simulated library with the test firmware");
  }
  return Ready == 1;
}

/* Instructions per second of the loop that starts at PC (0 = the reset handler's). */
void RunLoop(benchmark::State& State, uint32_t PC) {
  if (!Setup(State)) {
    return;
  }
  VEZOREVI_Halt();
  if (PC != 0) {
    VEZOREVI_WriteReg(0, 0xFFFFFFFFu);  /* counts down for longer than the benchmark runs */
    VEZOREVI_WriteReg(15, PC);
  } else {
    VEZOREVI_Reset();
  }
  for (auto _ : State) {
    VEZOREVI_Go();
    for (int i = 0; i < kPolls; ++i) {
      benchmark::DoNotOptimize(VEZOREVI_IsHalted());
    }
    VEZOREVI_Halt();
  }
  /* the loop never halts by itself: every poll ran a whole quantum */
  State.SetItemsProcessed((int64_t)State.iterations() * kPolls * kQuantum);
}

/* Fw_Spin's address: the firmware's symbol table (arm-none-eabi-nm). */
uint32_t SpinAddr() {
  std::string sCmd = "arm-none-eabi-nm '" + BinDir() + "/simprobe-target/firmware.elf'";
  FILE* p = popen(sCmd.c_str(), "r");
  unsigned Addr = 0;
  char acLine[256];
  while (p != nullptr && fgets(acLine, sizeof(acLine), p) != nullptr) {
    unsigned a;
    char c, acName[200];
    if (sscanf(acLine, "%x %c %199s", &a, &c, acName) == 3 && std::string(acName) == "Fw_Spin") {
      Addr = a & ~1u;
    }
  }
  if (p != nullptr) {
    pclose(p);
  }
  return Addr;
}

void BM_TightLoop(benchmark::State& State) {
  uint32_t PC = SpinAddr();
  if (PC == 0) {
    State.SkipWithError("no Fw_Spin in the firmware");
    return;
  }
  RunLoop(State, PC);
}
BENCHMARK(BM_TightLoop)->Unit(benchmark::kMillisecond);

void BM_FirmwareMainLoop(benchmark::State& State) { RunLoop(State, 0); }
BENCHMARK(BM_FirmwareMainLoop)->Unit(benchmark::kMillisecond);

void BM_ReadMemU32RoundTrip(benchmark::State& State) {
  if (!Setup(State)) {
    return;
  }
  VEZOREVI_Halt();
  uint32_t v = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(VEZOREVI_ReadMemU32(0x20000004u, 1, &v, nullptr));
  }
  State.SetItemsProcessed((int64_t)State.iterations());
}
BENCHMARK(BM_ReadMemU32RoundTrip);

}  // namespace
