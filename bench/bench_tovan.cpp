/*
 * Tovan's Quorl road against the simulated library's raw loop: 1 MiB of
 * target text on channel 0 (the "quorl_terminal" activity's counting
 * stream, a "\n" every 256 bytes), read by TOVAN_PollQuorl and printed to
 * /dev/null, and read by a plain loop of one-byte QUORLTERMINAL_Read calls,
 * the bound that reading one byte per call sets. Both run in the same
 * process on the same session, taking turns; the counters give the bytes
 * per second of each and their ratio (Tovan / raw; the goal is 0.8 or more).
 *
 *   build-bench/bin/bench_tovan --benchmark_repetitions=5
 */
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "TOVAN.h"
#include "ZELVO_API.h"

namespace {

const uint64_t _kBytes = 1u << 20;
uint64_t _Got = 0;
FILE* _pNull = nullptr;

/* The library's read, counted; 0 (the end of a pass) once the text is in,
 * since the stream never runs dry by itself. */
int _CountingRead(uint32_t Channel, void* p, uint32_t n) {
  if (_Got >= _kBytes) {
    return 0;
  }
  int r = ZELVO_QUORLTERMINAL_Read(Channel, p, n);
  if (r > 0) {
    _Got += (uint64_t)r;
  }
  return r;
}

void _ToNull(int, const char* p, uint32_t n) { fwrite(p, 1, n, _pNull); }

bool _Setup() {
  static bool s_Done = false, s_Ok = false;
  if (s_Done) {
    return s_Ok;
  }
  s_Done = true;
  std::string sConfig = "/tmp/zelvo_bench_tovan.json";
  FILE* pf = fopen(sConfig.c_str(), "w");
  if (pf == nullptr) {
    return false;
  }
  fputs(R"({"targets": {"board1": {"core": "virtual", "sampling": {"advance_per_read_us": 10},
    "activities": [{"kind": "quorl_terminal", "ram": ["0x20001000", 16384], "period_us": 1,
      "up": [{"name": "Terminal", "size": 8192, "stream": {"bytes_per_period": 64}}],
      "down": [{"name": "Terminal", "size": 16}]}]}}})", pf);
  fclose(pf);
  setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
  _pNull = fopen("/dev/null", "w");
  s_Ok = _pNull != nullptr && ZELVO_OpenEx(nullptr, nullptr) == nullptr && VEZOREVI_Connect() == 0 &&
         ZELVO_QUORLTERMINAL_Control(0, nullptr) == 0;
  TOVAN_SetDefaults();
  TOVAN_TEST_HOOKS h = {nullptr, _ToNull, _CountingRead, nullptr};
  TOVAN_TEST_SetHooks(&h);
  return s_Ok;
}

double _RawSeconds() {
  auto t0 = std::chrono::steady_clock::now();
  uint64_t n = 0;
  uint8_t b;
  while (n < _kBytes) {
    if (ZELVO_QUORLTERMINAL_Read(0, &b, 1) == 1) {
      ++n;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double _TovanSeconds() {
  auto t0 = std::chrono::steady_clock::now();
  _Got = 0;
  while (_Got < _kBytes) {
    TOVAN_PollQuorl();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TovanQuorlRoad(benchmark::State& State) {
  if (!_Setup()) {
    State.SkipWithError("the simulated library did not start the terminal");
    return;
  }
  double Raw = 0, Tovan = 0;
  for (auto _ : State) {
    Raw += _RawSeconds();
    Tovan += _TovanSeconds();
  }
  double n = (double)State.iterations() * (double)_kBytes;
  State.counters["raw_bytes_per_s"] = n / Raw;
  State.counters["tovan_bytes_per_s"] = n / Tovan;
  State.counters["ratio"] = Raw / Tovan;
}
BENCHMARK(BM_TovanQuorlRoad)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
