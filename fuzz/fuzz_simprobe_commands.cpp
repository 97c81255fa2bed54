/* libFuzzer target: the simulated probe library's text commands. Each input
 * restarts the library on its built-in configuration, opens it, connects
 * when the first byte says so, and sends each line of the input as a
 * command (Device, ScriptFile, flash banks, loaders, break points, power,
 * secure area, and unknown names), with reply buffers of every size from
 * 0 up; a reply must always end within its buffer. */
#include "fuzz_simprobe_common.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  FUZZ_RestartSimprobe("");
  if (VEZOREVI_OpenEx(nullptr, nullptr) != nullptr) {
    std::abort();  // the built-in configuration always opens
  }
  if (Size > 0 && (pData[0] & 1) != 0) {
    VEZOREVI_Connect();
  }
  size_t Start = Size > 0 ? 1 : 0;
  int NumLines = 0;
  for (size_t i = Start; i <= Size && NumLines < 64; i++) {
    if (i == Size || pData[i] == '\n' || pData[i] == 0) {
      std::string sLine(reinterpret_cast<const char*>(pData) + Start, i - Start);
      FUZZ_Command(sLine, (uint32_t)(NumLines * 7 % 300));
      Start = i + 1;
      NumLines++;
    }
  }
  VEZOREVI_Close();
  return 0;
}
