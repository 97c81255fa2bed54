/* A tool's library copy for the updater's tests: loading it runs its
 * initialiser, which leaves the file named by DLLUPD_RAN_FILE behind. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void _Ran(void) {
  const char* s = getenv("DLLUPD_RAN_FILE");
  if (s != NULL) {
    FILE* f = fopen(s, "w");
    if (f != NULL) fclose(f);
  }
}

int FakeLib_Answer(void) { return 42; }
