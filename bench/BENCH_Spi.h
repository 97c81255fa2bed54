/*
 * What the SPI engine's benchmarks share: clocks in seconds, the folder of
 * the running program (the device database lies beside it) and the open
 * project aimed at the simulated probe (serial 123456) with the chip's ID
 * checked and its database device selected.
 *
 *   if (!BENCH_SpiProject(sDir + "/bench.parvi", 0x18, false)) { ... }
 */
#ifndef BENCH_SPI_H
#define BENCH_SPI_H

#include <string.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "FLASHDB.h"
#include "PROJ_SPI.h"

inline double BENCH_Seconds(clockid_t Clock) {
  timespec t;
  clock_gettime(Clock, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

inline std::string BENCH_ExeDir(void) {
  char ac[4096];
  ssize_t n = readlink("/proc/self/exe", ac, sizeof(ac) - 1);
  std::string s(ac, n > 0 ? (size_t)n : 0);
  return s.substr(0, s.rfind('/'));
}

/* A new project for the chip EF 40 IdCapacity (3 or 4 address bytes). */
inline bool BENCH_SpiProject(const std::string& sPath, uint8_t IdCapacity, bool FourByte) {
  if (PROJ_Create(sPath.c_str()) != 0) {
    return false;
  }
  std::unique_ptr<SPI_PROJ_GENERAL> g(new SPI_PROJ_GENERAL());
  PROJ_GetGeneralSettings(g.get());
  g->ConnectMode = 1;
  g->USBSerialNo = 123456;
  PROJ_SetGeneralSettings(g.get());
  std::unique_ptr<SPI_FLASH_PARAMS> f(new SPI_FLASH_PARAMS());
  const uint8_t abId[3] = {0xEF, 0x40, IdCapacity};
  int Dev = FLASHDB_FindById((uint32_t)abId[0] | (uint32_t)abId[1] << 8 | (uint32_t)abId[2] << 16, abId, 3);
  if (Dev < 0 || FLASHDB_SelectDevice(Dev, 1) != 0) {
    return false;
  }
  PROJ_GetFlashParams(f.get());
  f->AutoDetect = 0;
  memcpy(f->abID, abId, 3);
  f->Dedicated4BAddrMode = FourByte ? 1 : 0;
  f->NumAddrBytes = FourByte ? 4 : 3;
  PROJ_SetFlashParams(f.get());
  return true;
}

#endif
