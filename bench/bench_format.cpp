// The two formatters against the C library's snprintf on integer, hex and
// string formats.
#include "PRINTF.h"

#include <benchmark/benchmark.h>

#include <stdio.h>

namespace {

// The count is cut to unsigned before the addition, so a large one wraps instead of overflowing a
// signed type.
unsigned _Value(benchmark::State& State) {
  return 0x1234567u + (unsigned)State.iterations();
}

// Call is pasted where ac and v are in scope, so it must use those names. DoNotOptimize and
// ClobberMemory keep the compiler from dropping the writes to ac.
#define BENCH_FORMAT(Name, Call)                 \
  void Name(benchmark::State& State) {           \
    char ac[64];                                 \
    for (auto _ : State) {                       \
      unsigned v = _Value(State);                \
      (void)v;                                   \
      Call;                                      \
      benchmark::DoNotOptimize(ac);              \
      benchmark::ClobberMemory();                \
    }                                            \
  }                                              \
  BENCHMARK(Name)

BENCH_FORMAT(Dec_glibc, snprintf(ac, sizeof(ac), "%u", v));
BENCH_FORMAT(Dec_PRINTF, PRINTF_Snprintf(ac, sizeof(ac), "%u", v));
BENCH_FORMAT(Dec_UTIL, UTIL_Snprintf(ac, sizeof(ac), "%u", v));

// The base value 0x1234567 has seven hex digits, so %08X also exercises zero padding: 01234567.
BENCH_FORMAT(Hex08_glibc, snprintf(ac, sizeof(ac), "%08X", v));
BENCH_FORMAT(Hex08_PRINTF, PRINTF_Snprintf(ac, sizeof(ac), "%08X", v));
BENCH_FORMAT(Hex08_UTIL, UTIL_Snprintf(ac, sizeof(ac), "%08X", v));

// At most 22 fixed characters, 11 for the int and the terminator, 34 bytes, so ac never truncates.
BENCH_FORMAT(Str_glibc, snprintf(ac, sizeof(ac), "Device %s at %d", "STM32F407VG", (int)v));
BENCH_FORMAT(Str_PRINTF, PRINTF_Snprintf(ac, sizeof(ac), "Device %s at %d", "STM32F407VG", (int)v));
BENCH_FORMAT(Str_UTIL, UTIL_Snprintf(ac, sizeof(ac), "Device %s at %d", "STM32F407VG", (int)v));

}  // namespace
