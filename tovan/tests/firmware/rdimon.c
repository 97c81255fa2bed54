/* Tovan's test applications on the C library's semihosting road (newlib's
 * rdimon: every console, file, command-line and exit call of the library is
 * a BKPT 0xAB call), one behaviour per build (RD_MODE):
 *
 *   1 prints argc and each argument in brackets, returns 3
 *   2 writes, reads, appends, removes and renames files of the working folder
 *   3 reads one line from standard input with fgets and prints it
 *
 * The same ELF runs under Tovan and under QEMU's semihosting (mps2-an385:
 * code at 0, RAM at 0x20000000), whose results the tests compare. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#ifndef RD_MODE
#error "RD_MODE: the behaviour of this build"
#endif

extern uint32_t __stack[];
void _start(void);

static void _Fault(void) {
  for (;;) {
  }
}

/* Reset goes straight to the C library's start-up. */
__attribute__((section(".vectors"), used)) const uintptr_t RD_Vectors[16] = {
    (uintptr_t)__stack, (uintptr_t)_start, (uintptr_t)_Fault, (uintptr_t)_Fault,
    (uintptr_t)_Fault,  (uintptr_t)_Fault, (uintptr_t)_Fault,
};

#if RD_MODE == 2
/* The library's own rename() goes by link and unlink, which rdimon lacks;
 * its system call layer renames by semihosting. */
int _rename(const char* sOld, const char* sNew);

static void _WriteFile(const char* sName, const char* sMode, const char* sText) {
  FILE* f = fopen(sName, sMode);
  if (f == NULL) {
    printf("fopen %s %s failed\n", sName, sMode);
    return;
  }
  fputs(sText, f);
  printf("fclose %s=%d\n", sName, fclose(f));
}
#endif

int main(int argc, char** argv) {
#if RD_MODE == 1
  printf("hello argc=%d\n", argc);
  for (int i = 0; i < argc; i++) {
    printf("[%s]\n", argv[i]);
  }
  return 3;
#elif RD_MODE == 2
  (void)argc, (void)argv;
  _WriteFile("data.txt", "w", "hello file\n");
  FILE* f = fopen("data.txt", "r");
  if (f != NULL) {
    char ac[32] = {0};
    printf("fseek=%d\n", fseek(f, 6, SEEK_SET));
    printf("ftell=%ld\n", ftell(f));
    size_t n = fread(ac, 1, sizeof(ac) - 1, f);
    printf("fread=%u [%s]\n", (unsigned)n, ac);
    fclose(f);
  }
  _WriteFile("data.txt", "a", "more\n");
  _WriteFile("gone.txt", "w", "x");
  printf("remove=%d\n", remove("gone.txt"));
  _WriteFile("old.txt", "w", "renamed\n");
  printf("rename=%d\n", _rename("old.txt", "new.txt"));
  return 0;
#elif RD_MODE == 3
  (void)argc, (void)argv;
  char ac[64];
  if (fgets(ac, sizeof(ac), stdin) == NULL) {
    printf("no line\n");
    return 1;
  }
  printf("got [%s] %u\n", ac, (unsigned)strlen(ac));
  return 0;
#endif
}
