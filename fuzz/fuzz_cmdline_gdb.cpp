/* libFuzzer target: the GDB server's command line into its settings, on the
 * simulated library loaded at run time from beside the program (the option
 * that lists probes asks it). */
#include <cstdlib>

#include "GDBSRV.h"
#include "fuzz_cmdline_common.h"
#include "fuzz_quiet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_QuietStdout();
  setenv("SIMPROBE_CONFIG", ZELVO_SOURCE_DIR "/gdbserver/tests/configs/sim-m4f.json", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  FUZZ_ARGS Args(pData, Size, "ZelvoGDBServerCL");
  GDBSRV_SetDefaults(GDBSRV_GetSettings());
  int r = GDBSRV_ParseCommandLine(Args.argc(), Args.argv());
  if (r != GDBSRV_CMDLINE_START && r != GDBSRV_CMDLINE_DONE && r != GDBSRV_CMDLINE_ERROR) {
    std::abort();
  }
  return 0;
}
