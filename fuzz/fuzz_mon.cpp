/* libFuzzer target of the monitor commands: the input is run as a GDB
 * init script (GDB_RunScript) on a connection context without a peer,
 * the target layer connected to the simulated probe's virtual core; the
 * rows that wait or reach the host only parse their arguments. The
 * connection's breakpoints and watchpoints and the fake-halt mode are
 * cleared after each input. */
#include <cstdint>
#include <string>

#include "GDB.h"
#include "fuzz_gdb_common.h"

namespace {

bool _Connected = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  _Connected = FUZZ_GdbConnect("fuzz_mon");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (!_Connected) {
    abort();
  }
  GDB_CONTEXT* pCtx = GDB_CreateContext(-1);
  if (pCtx == nullptr) {
    return 0;
  }
  std::string Text(reinterpret_cast<const char*>(pData), Size);  /* NUL-terminated; a NUL inside ends it */
  GDB_RunScript(pCtx, Text.c_str());
  GDB_EndSession(pCtx);
  GDB_SetFakeHalt(0);
  GDB_FreeContext(pCtx);
  return 0;
}
