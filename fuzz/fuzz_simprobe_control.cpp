/* libFuzzer target: the simulated probe library's control file. The input
 * is the file's text; the library runs on a configuration that names it,
 * and each API call looks at the file again (a line it cannot read goes to
 * the error handler). */
#include "fuzz_simprobe_common.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  static const std::string sControl = FUZZ_ScratchDir() + "/control.txt";
  std::remove(sControl.c_str());
  FUZZ_RestartSimprobe("{\"library\": {\"control_file\": \"" + sControl + "\"}}");
  if (VEZOREVI_OpenEx(nullptr, nullptr) != nullptr) {
    std::abort();  // the built-in probe opens
  }
  ZELVO_HW_STATUS Status;
  VEZOREVI_GetHWStatus(&Status);
  /* written as a test writes it: a new file renamed over the old name */
  std::string sTemp = FUZZ_WriteScratch("control.tmp", pData, Size);
  std::rename(sTemp.c_str(), sControl.c_str());
  for (int i = 0; i < 2; ++i) {
    VEZOREVI_GetHWStatus(&Status);
    VEZOREVI_Connect();
  }
  VEZOREVI_Close();
  return 0;
}
