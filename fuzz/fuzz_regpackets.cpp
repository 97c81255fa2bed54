/* libFuzzer target: the register packets (g, G, p, P and the register
 * parts of the target description) of every core family the GDB server
 * builds a register set for, and xt-gdb's extension packets on the Xtensa
 * core, each family a virtual core of the simulated probe. Input: byte 0
 * picks the family (a row of the family table, modulo its size), the rest
 * is one no-ack connection's stream; the seeds start with the family's
 * target description read ("qXfer:features:read:target.xml"), and the
 * Xtensa ones with "qxtn", which makes the connection xt-gdb's. */
#include <stdlib.h>

#include <cstdint>

#include "SEMI.h"
#include "fuzz_gdb_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SEMI_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < 1) {
    return 0;
  }
  if (!FUZZ_GdbUseFamily(pData[0] % FUZZ_NUM_GDB_FAMILIES)) {
    abort();  /* the simulated library belongs beside this program */
  }
  FUZZ_GdbServeStream(pData + 1, Size - 1);
  return 0;
}
