/* libFuzzer target: the ITM packet walk of the SWO capture
 * (SWO_ConsumeITMPackets) over input split at a fuzzed point into two
 * reads, the unused rest of the first carried to the front of the second
 * as the fetch thread does. Each read lies in a heap block of exactly its
 * size, so any read past it shows. The walk must never claim more bytes
 * than it was given, and the split must not change the output: the
 * stimulus payload equals that of one walk over the whole input. */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SWO.h"

namespace {

std::string g_Out;
void _Collect(const uint8_t* p, uint32_t n) { g_Out.append(reinterpret_cast<const char*>(p), n); }

/* One walk over a copy of exactly n bytes: the bytes used. */
uint32_t _Walk(const uint8_t* p, size_t n) {
  uint8_t* pCopy = static_cast<uint8_t*>(std::malloc(n == 0 ? 1 : n));
  std::memcpy(pCopy, p, n);
  uint32_t Used = SWO_ConsumeITMPackets(pCopy, (uint32_t)n);
  std::free(pCopy);
  if (Used > n) {
    std::abort();
  }
  return Used;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < 1) {
    return 0;
  }
  size_t Cut = pData[0] % Size;
  const uint8_t* p = pData + 1;
  size_t n = Size - 1;
  Cut = Cut > n ? n : Cut;
  SWO_SetITMOutput(_Collect);

  g_Out.clear();
  _Walk(p, n);
  std::string Whole = g_Out;

  g_Out.clear();
  uint32_t Used = _Walk(p, Cut);
  std::string Work(reinterpret_cast<const char*>(p) + Used, Cut - Used);
  Work.append(reinterpret_cast<const char*>(p) + Cut, n - Cut);
  _Walk(reinterpret_cast<const uint8_t*>(Work.data()), Work.size());
  if (g_Out != Whole) {
    std::abort();
  }
  SWO_SetITMOutput(nullptr);
  return 0;
}
