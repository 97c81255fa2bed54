/* libFuzzer target: the remote server's command line (the arguments joined
 * into one line as the program does, then parsed into the settings). */
#include "RSRV.h"
#include "fuzz_cmdline_common.h"
#include "fuzz_quiet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_QuietStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  FUZZ_ARGS Args(pData, Size, "ZelvoRemoteServerCL");
  RSRV_SetDefaults(&RSRV_Settings);
  RSRV_ParseArgs(Args.argc(), Args.argv());
  RSRV_WipePasswordArgs(Args.argc(), Args.argv());
  char acOptions[4096];
  RSRV_PrintOptions(acOptions, sizeof(acOptions));
  return 0;
}
