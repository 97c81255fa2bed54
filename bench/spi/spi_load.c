/* spi_load: programs a random 16 MiB image into the simulated library's
 * erased SPI flash through descriptor lists and reads it back, timed; the
 * (a) side of bench/spi/run. The library and its configuration come from
 * the environment as for every program ($SIMPROBE_CONFIG; the library file
 * is the first argument).
 *   spi_load <libZelvo_x64.so>      prints "program_s read_s virtual_s" */
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

#include "spi_load.h"
#include "ZELVO_API.h"

static double _Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: spi_load <libZelvo_x64.so>\n");
    return 2;
  }
  void* h = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (h == NULL) {
    fprintf(stderr, "spi_load: %s\n", dlerror());
    return 2;
  }
  ZELVO_PF_OpenEx* pfOpen = (ZELVO_PF_OpenEx*)dlsym(h, "ZELVO_OpenEx");
  ZELVO_PF_TIF_Select* pfSelect = (ZELVO_PF_TIF_Select*)dlsym(h, "ZELVO_TIF_Select");
  ZELVO_PF_SetSpeed* pfSpeed = (ZELVO_PF_SetSpeed*)dlsym(h, "ZELVO_SetSpeed");
  ZELVO_PF_GetpFunc* pfEntry = (ZELVO_PF_GetpFunc*)dlsym(h, "ZELVO_GetpFunc");
  uint64_t (*pfTime)(void) = (uint64_t (*)(void))dlsym(h, "SIMPROBE_GetSpiTimeNs");
  if (pfOpen == NULL || pfSelect == NULL || pfSpeed == NULL || pfEntry == NULL || pfTime == NULL) {
    fprintf(stderr, "spi_load: the library lacks a function\n");
    return 2;
  }
  const char* sErr = pfOpen(NULL, NULL);
  if (sErr != NULL || pfSelect(5) != 0) {
    fprintf(stderr, "spi_load: cannot open the probe in SPI mode: %s\n", sErr != NULL ? sErr : "TIF_Select");
    return 2;
  }
  pfSpeed(50000);
  SPI_LOAD_FNS f = {(ZELVO_ENTRY_SPI_TRANSFER_MULTIPLE*)pfEntry(1)};
  const uint32_t Size = 16u << 20;
  uint8_t* pImage = (uint8_t*)malloc(Size);
  uint8_t* pBack = (uint8_t*)malloc(Size);
  if (f.pfList == NULL || pImage == NULL || pBack == NULL) {
    return 2;
  }
  uint32_t x = 12345;
  for (uint32_t i = 0; i < Size; ++i) {
    x = x * 1103515245u + 12345u;
    pImage[i] = (uint8_t)(x >> 16);
  }
  uint64_t V0 = pfTime();
  double t0 = _Now();
  int r = SPI_LoadProgram(&f, pImage, Size);
  double t1 = _Now();
  r = r != 0 ? r : SPI_LoadRead(&f, pBack, Size);
  double t2 = _Now();
  if (r != 0 || memcmp(pImage, pBack, Size) != 0) {
    fprintf(stderr, "spi_load: the image did not read back\n");
    return 1;
  }
  printf("%.3f %.3f %.3f\n", t1 - t0, t2 - t1, (double)(pfTime() - V0) / 1e9);
  free(pImage);
  free(pBack);
  return 0;
}
