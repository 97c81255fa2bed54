/* For the targets that drive a program's console code: its lines go
 * nowhere, as a run prints millions of them. */
#ifndef FUZZ_QUIET_H
#define FUZZ_QUIET_H

#include <cstdio>
#include <cstdlib>

static inline void FUZZ_QuietStdout() {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) {
    std::abort();
  }
}

#endif
