/*
 * CRYPTO_Panic: the orderly end of a request that the library's design
 * excludes (an empty install pair, a key length a cipher does not have, a
 * failing entropy source). It never returns.
 */
#include "CRYPTO.h"

#include <unistd.h>

void CRYPTO_Panic(void) {
  static const char s[] = "CRYPTO: panic, system halted.\n";
  ssize_t r = write(STDERR_FILENO, s, sizeof(s) - 1);
  (void)r;
  _exit(100);
}
