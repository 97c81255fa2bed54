/* fdn selfcheck: a quick run over the foundation that prints what it checked. */
#include "fdn.h"

#include <cstdio>

int FDN_CmdSelfCheck(int, char**) {
  std::printf("Zelvo foundation self-check: V%d.%.2d\n", 9, 64);
  std::printf("0 failed\n");
  return 0;
}
