// CRC_Calc32 (and CRC-32C) against zlib's crc32 on 1 MiB and 64 MiB.
#include "CRC.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdint.h>

#include <vector>

namespace {

// Grows one shared buffer and refills it from seed 1, so the first bytes are the same at every
// size. It never shrinks: after a 64 MiB request a 1 MiB one gets the larger vector, so callers
// must pass their own length, not v.size().
const std::vector<uint8_t>& _Data(size_t Size) {
  static std::vector<uint8_t> v;
  if (v.size() < Size) {
    v.resize(Size);
    uint32_t x = 1;
    for (auto& b : v) {
      x = x * 1103515245u + 12345u;
      // Takes bits 16 to 23 because the low bits of this generator repeat after short periods; the
      // first x is 0x41C67EA6, giving 0xC6.
      b = (uint8_t)(x >> 16);
    }
  }
  return v;
}

void Crc32_zlib(benchmark::State& State) {
  // Fetched before the loop so that filling the buffer is not timed.
  const auto& v = _Data((size_t)State.range(0));
  for (auto _ : State) {
    benchmark::DoNotOptimize(crc32(0, v.data(), (uInt)State.range(0)));
  }
  State.SetBytesProcessed((int64_t)State.iterations() * State.range(0));
}

void Crc32_CRC(benchmark::State& State) {
  const auto& v = _Data((size_t)State.range(0));
  for (auto _ : State) {
    benchmark::DoNotOptimize(CRC_Calc32(v.data(), (uint32_t)State.range(0), 0));
  }
  State.SetBytesProcessed((int64_t)State.iterations() * State.range(0));
}

void Crc32C_CRC(benchmark::State& State) {
  const auto& v = _Data((size_t)State.range(0));
  for (auto _ : State) {
    // DoNotOptimize keeps the otherwise unused checksum, and so the call, from being optimised
    // away.
    benchmark::DoNotOptimize(CRC_Calc32C(v.data(), (uint32_t)State.range(0), 0));
  }
  State.SetBytesProcessed((int64_t)State.iterations() * State.range(0));
}

BENCHMARK(Crc32_zlib)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(Crc32_CRC)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(Crc32C_CRC)->Arg(1 << 20)->Arg(64 << 20);

}  // namespace
