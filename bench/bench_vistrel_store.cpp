// Vistrel's sample store: APP_ProcessRecords on one chunk of the largest
// read (0x200000 bytes) for 1, 4 and 40 selected u32 symbols, the rings
// mapped and written once, the trigger armed on the first symbol; beside
// it a memcpy of the same bytes into a ring-sized buffer as the bound.
// "stats": the trigger has fired in this run, so every record is checked
// and every node's statistics follow; "armed": it waits for a level no
// record reaches (the trigger symbol is compared, no statistics).
//
//   bench_vistrel_store --benchmark_repetitions=9
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "VIZ_PROJECT.h"
#include "VIZ_PROJECT_Internal.h"
#include "VIZ_SAMPLING.h"
#include "VIZ_SELECTION.h"
#include "VIZ_STORE.h"

namespace {

constexpr uint32_t _ChunkBytes = 0x200000;

std::vector<uint8_t> s_Chunk;

/* n selected u32 symbols, rings mapped and written once; the chunk's records. */
void _Setup(int n, int Fired) {
  static int s_n = -1, s_Fired = -1;  /* every run of a row reuses the rings it wrote */
  if (n == s_n && Fired == s_Fired) return;
  s_n = n;
  s_Fired = Fired;
  PROJ_SetState(1, 0);  /* the trigger is the open project's */
  VIZ_ClearSelected();
  std::vector<VIZ_NODE*> Nodes;
  for (int i = 0; i < n; i++) {
    VIZ_NODE* p = VIZ_NewNode();
    p->TypeID = VIZ_TYPE_U32;
    p->Size = 4;
    VIZ_AddSelected(p);
    Nodes.push_back(p);
  }
  VIZ_ClearTimeStamps();
  VIZ_AllocRings();
  VIZ_ResetRings();
  const uint32_t r = VIZ_ComputeRecordLayout();
  VIZ_SetNotRecording(0);
  s_Chunk.assign(_ChunkBytes / r * r, 0);
  uint32_t x = 1;
  for (size_t i = 0; i < s_Chunk.size(); i += 4) {
    x = x * 1103515245u + 12345u;
    memcpy(&s_Chunk[i], &x, 4);
  }
  VIZ_TRIGGER t = {};
  t.pSymbol = Nodes[0];
  t.Level = 1e12;  // above every u32
  t.On = 1;
  t.Rise = 1;
  t.Fired = (uint8_t)Fired;
  PROJ_SetTriggerQuiet(&t);
  for (uint64_t Done = 0; Done < (uint64_t)VIZ_RING_SIZE / 8 * r; Done += s_Chunk.size()) {
    APP_ProcessRecords((uint32_t)s_Chunk.size(), s_Chunk.data());
  }
}

void _Process(benchmark::State& State, int Fired) {
  const int n = (int)State.range(0);
  _Setup(n, Fired);
  const uint32_t Records = (uint32_t)s_Chunk.size() / VIZ_GetRecordSize();
  for (auto _ : State) {
    APP_ProcessRecords((uint32_t)s_Chunk.size(), s_Chunk.data());
  }
  State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)s_Chunk.size());
  State.counters["values/s"] =
      benchmark::Counter((double)Records * n, benchmark::Counter::kIsIterationInvariantRate);
}

void Store_stats(benchmark::State& State) { _Process(State, 1); }
void Store_armed(benchmark::State& State) { _Process(State, 0); }

void Memcpy_bound(benchmark::State& State) {
  static std::vector<uint8_t> Ring(VIZ_RING_SIZE, 1);
  std::vector<uint8_t> Chunk(_ChunkBytes, 2);
  size_t Offset = 0;
  for (auto _ : State) {
    memcpy(&Ring[Offset], Chunk.data(), Chunk.size());
    benchmark::ClobberMemory();
    Offset = (Offset + Chunk.size()) % Ring.size();
  }
  State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)Chunk.size());
}

double _Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(Memcpy_bound)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", _Min);
BENCHMARK(Store_stats)->Arg(1)->Arg(4)->Arg(40)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", _Min);
BENCHMARK(Store_armed)->Arg(1)->Arg(4)->Arg(40)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", _Min);
