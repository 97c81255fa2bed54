/* libFuzzer target: the simulated library's script engine. Each input is
 * translated as a script file (entry 61) and, when it compiles, loaded and
 * its function "F" run with arguments and a data block on a connected
 * target (entries 62, 65, 73); the input is also handed to entry 62 as a
 * container of its own (SPC1 or PCV2). Every call must end with a status:
 * no crash, hang or unbounded recursion. */
#include "fuzz_simprobe_common.h"

#include <cstdint>
#include <vector>

namespace {

template <typename T>
T* _Entry(uint32_t n) {
  return reinterpret_cast<T*>(ZELVO_GetpFunc(n));
}

void* _Alloc(uint32_t n) { return std::malloc(n != 0 ? n : 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  FUZZ_RestartSimprobe("");
  if (VEZOREVI_OpenEx(nullptr, nullptr) != nullptr || VEZOREVI_Connect() != 0) {
    std::abort();  // the built-in configuration always opens and connects
  }
  auto pfTranslate = _Entry<ZELVO_ENTRY_SCRIPT_TRANSLATE>(61);
  auto pfLoad = _Entry<ZELVO_ENTRY_SCRIPT_LOAD>(62);
  auto pfRelease = _Entry<ZELVO_ENTRY_SCRIPT_RELEASE>(63);
  auto pfHas = _Entry<ZELVO_ENTRY_SCRIPT_HAS_FUNC>(64);
  auto pfExec = _Entry<ZELVO_ENTRY_SCRIPT_EXEC>(65);
  auto pfExecData = _Entry<ZELVO_ENTRY_SCRIPT_EXEC_DATA>(73);
  std::string sPath = FUZZ_WriteScratch("script.pcs", pData, Size);
  void* pCode = nullptr;
  uint32_t CodeSize = 0;
  ZELVO_SCRIPT_TRANSLATE_REQ Req = {sPath.c_str(), nullptr, _Alloc, &pCode, &CodeSize};
  if (pfTranslate(&Req) == 0) {
    int32_t h = pfLoad(pCode, CodeSize);
    if (h <= 0) {
      std::abort();  // what translated must load
    }
    if (pfHas(h, "F") == 1) {
      const uint32_t aArg[3] = {0x20000000u, 16, 0xFFFFFFFFu};
      int32_t r = 0;
      pfExec(h, "F", &r, aArg, 3);
      pfExecData(h, "F", &r, aArg, 2, pData, (uint32_t)(Size < 64 ? Size : 64));
    }
    pfRelease(h);
  }
  std::free(pCode);
  int32_t h = pfLoad(pData, (uint32_t)Size);
  if (h > 0) {
    pfRelease(h);
  }
  VEZOREVI_Close();
  return 0;
}
