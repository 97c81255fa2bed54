/* Building the stand-alone programmer's data file of an SPI project for a
 * 16 MiB random image with 256-byte pages (8192 blocks, not connected),
 * against srec_cat converting the same bytes from binary to Intel HEX.
 *
 * Per run: wall time of the fit check and the build, and of srec_cat's
 * conversion; min and median of each and the ratio of the medians (goal:
 * at most 1.0).
 *
 *   bench_vorder_spi [runs]     (default 5)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "APP.h"
#include "APP_SPIAPP.h"
#include "APP_VORDER_BUILD.h"
#include "BENCH_Files.h"
#include "BENCH_Spi.h"
#include "GUI_HEADLESS.h"
#include "PROJ_SPI.h"
#include "SETUP.h"
#include "VORDER.h"

namespace {

bool WriteBytes(const std::string& sPath, const void* p, size_t n) {
  FILE* f = fopen(sPath.c_str(), "wb");
  if (f == nullptr) {
    return false;
  }
  bool Ok = fwrite(p, 1, n, f) == n;
  return fclose(f) == 0 && Ok;
}

/* A 16 MiB NOR chip of 256-byte pages and 64 KiB sectors. */
const char kProject[] = "  AppVersion = 96400\r\n[FLASH]\r\n  AutoDetect = 0x00000000\r\n  FlashType = 0x00000001\r\n"
                        "  NumPages = 0x00010000\r\n  PageSizeShift = 0x00000008\r\n  SectorSizeShift = 0x00000010\r\n";

}  // namespace

int main(int argc, char** argv) {
  int Runs = argc > 1 ? atoi(argv[1]) : 5;
  Runs = Runs > 0 ? Runs : 5;
  char acTmp[] = "/tmp/bench_vorder_spi_XXXXXX";
  if (mkdtemp(acTmp) == nullptr) {
    return 1;
  }
  std::string sDir = acTmp;
  setenv("XDG_CONFIG_HOME", sDir.c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", (sDir + "/registry").c_str(), 1);
  const uint32_t kSize = 16u << 20;
  std::vector<uint8_t> Data(kSize);
  std::mt19937 Rng(1234);
  for (uint8_t& b : Data) {
    b = (uint8_t)Rng();
  }
  std::string sBin = sDir + "/image.bin";
  if (!WriteBytes(sBin, Data.data(), Data.size()) || !WriteBytes(sDir + "/chip.parvi", kProject, strlen(kProject))) {
    return 1;
  }
  APP_UseParviSPIApp();
  GUI_HEADLESS Gui;
  Gui.Install();
  APP_SetCmdLinePass(1);
  if (SETUP_Init() != 0 || PROJ_Init() != 0 || PROJ_Open((sDir + "/chip.parvi").c_str()) != 0) {
    fprintf(stderr, "setting up the project failed:\n%s\n", Gui.LogText().c_str());
    return 1;
  }
  MEMAREA* pImg = MEMAREA_Create();
  if (pImg == nullptr || MEMAREA_AddData(pImg, 0, Data.size(), Data.data()) != 0) {
    return 1;
  }
  std::vector<double> aOurs, aTheirs;
  uint32_t DatSize = 0;
  for (int i = 0; i < Runs; ++i) {
    DYNBUFFER Buf;
    double t0 = BENCH_Seconds(CLOCK_MONOTONIC);
    int r = APP_InitVorderBuffer(&Buf, APP_VORDER_BUF_DATA) == 0 ? APP_WriteVorderDataOf(&Buf, pImg) : -1;
    double t1 = BENCH_Seconds(CLOCK_MONOTONIC);
    if (r != 0) {
      fprintf(stderr, "building the data file failed:\n%s\n", Gui.LogText().c_str());
      return 1;
    }
    DatSize = VORDER_GetContentSize(&Buf);
    DYNBUFFER_Free(&Buf);
    Gui.ClearLog();
    std::string sConv = "srec_cat " + sBin + " -binary -o " + sDir + "/image.hex -intel";
    double t2 = BENCH_Seconds(CLOCK_MONOTONIC);
    if (system(sConv.c_str()) != 0) {
      return 1;
    }
    double t3 = BENCH_Seconds(CLOCK_MONOTONIC);
    aOurs.push_back(t1 - t0);
    aTheirs.push_back(t3 - t2);
  }
  printf("Vorder.dat of %u bytes from a 16 MiB image with 256-byte pages, %d runs\n", DatSize, Runs);
  printf("  check + build Vorder.dat : min %.3f s, median %.3f s\n", *std::min_element(aOurs.begin(), aOurs.end()),
         BENCH_Median(aOurs));
  printf("  srec_cat binary to HEX   : min %.3f s, median %.3f s\n",
         *std::min_element(aTheirs.begin(), aTheirs.end()), BENCH_Median(aTheirs));
  printf("  ratio of the medians     : %.2f (goal: at most 1.0)\n", BENCH_Median(aOurs) / BENCH_Median(aTheirs));
  MEMAREA_Delete(pImg);
  PROJ_SetModified(0);
  PROJ_Close();
  std::string sClean = "rm -rf " + sDir;
  return system(sClean.c_str()) == 0 ? 0 : 1;
}
