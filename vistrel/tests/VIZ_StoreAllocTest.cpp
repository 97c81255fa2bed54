/*
 * Processing a chunk allocates nothing once the rings exist: the test
 * binary is linked with the heap entry points wrapped (see CMakeLists.txt),
 * and the wrappers count the calls of the thread under watch.
 */
#include "VIZ_StoreSupport.h"

#include <stdlib.h>

#include <atomic>
#include <new>

namespace {
thread_local bool t_Watch = false;
std::atomic<uint32_t> _NumAllocs{0};
inline void _Count() {
  if (t_Watch) _NumAllocs++;
}
}  // namespace

extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t n, size_t m);
void* __real_realloc(void* p, size_t n);
void* __wrap_malloc(size_t n) { _Count(); return __real_malloc(n); }
void* __wrap_calloc(size_t n, size_t m) { _Count(); return __real_calloc(n, m); }
void* __wrap_realloc(void* p, size_t n) { _Count(); return __real_realloc(p, n); }
void* __real__Znwm(size_t n);
void* __real__Znam(size_t n);
void* __wrap__Znwm(size_t n) { _Count(); return __real__Znwm(n); }
void* __wrap__Znam(size_t n) { _Count(); return __real__Znam(n); }
}

TEST(VizStoreAlloc, TheCountersSeeAnAllocation) {
  t_Watch = true;
  void* volatile p = SYS_MEM_Alloc(16, "counted");
  int* volatile q = new int(1);  // kept, so that the optimiser cannot drop the pair
  t_Watch = false;
  SYS_MEM_Free(p);
  delete q;
  EXPECT_EQ(_NumAllocs.load(), 2u);
}

class VizStoreAllocation : public VizStoreTest {};

TEST_F(VizStoreAllocation, AChunkAllocatesNothing) {
  Start();
  OpenProject();
  VIZ_NODE* a = Select("a", VIZ_TYPE_U32, 4);
  Select("b", VIZ_TYPE_F32, 4);
  Select("c", VIZ_TYPE_BITFIELD, 2, 5, 3);
  Prepare();
  SetTrigger(a, 1e6, 1, 0);
  std::vector<uint8_t> Chunk(0x200000 / 14 * 14);
  for (size_t i = 0; i < Chunk.size(); i++) Chunk[i] = (uint8_t)(i * 7);
  Feed(Chunk);  // the first chunk after the reset
  uint32_t NumAllocs = 99;
  OnWorker([&] {
    _NumAllocs.store(0);
    t_Watch = true;
    APP_ProcessRecords((uint32_t)Chunk.size(), Chunk.data());
    APP_ProcessRecords((uint32_t)Chunk.size(), Chunk.data());
    t_Watch = false;
    NumAllocs = _NumAllocs.load();
  });
  EXPECT_EQ(NumAllocs, 0u);
  EXPECT_EQ(VIZ_GetRecordsInLastChunk(), Chunk.size() / 14);
}
