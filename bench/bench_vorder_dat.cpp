/* Opening a 16 MiB Intel HEX image (made by srec_cat -generate) into a data
 * window and building the stand-alone programmer's data file for a
 * one-bank project that covers it (not connected), against srec_cat
 * converting the same file to binary. The benchmark writes its own
 * simulated-library configuration: device SIM-BIG with one 16 MiB bank
 * (256 x 64 KB) and a RAM-code algorithm programming 1 KB pages.
 *
 * Per run: wall time of open + build, and of srec_cat's conversion; min
 * and median of each and the ratio of the medians (goal: at most 1.0).
 *
 *   bench_vorder_dat [runs]     (default 5)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "APP.h"
#include "APP_DATA.h"
#include "APP_PARVI.h"
#include "APP_VORDER_BUILD.h"
#include "GUI_HEADLESS.h"
#include "MCUDB.h"
#include "PROBEDLL.h"
#include "PROJ.h"
#include "SETUP.h"
#include "VORDER_PARVI.h"

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

bool WriteText(const std::string& sPath, const std::string& s) {
  FILE* f = fopen(sPath.c_str(), "wb");
  if (f == nullptr) {
    return false;
  }
  bool Ok = fwrite(s.data(), 1, s.size(), f) == s.size();
  return fclose(f) == 0 && Ok;
}

const char kConfig[] = R"({"devices": [{"name": "SIM-BIG", "manufacturer": "SimChip", "core_id": "0x0E0100FF",
  "ram": ["0x20000000", "0x20000"],
  "banks": [{"name": "Internal Flash", "base": 0, "regions": [[256, "0x10000", 0]],
    "loaders": [{"name": "Default", "type": 1,
      "algo": {"program_param": [1, 3, 4], "erase_param": [1, 3, 5], "page_shift": 10, "extra_ram": 256,
               "flags": "0x0018"}}]}]}]})";

const char kProject[] = R"(  AppVersion = 96400
  FileVersion = 2
[GENERAL]
  TargetIF = 1
[JTAG]
  Speed0 = 4000
  Speed1 = 4000
[CPU]
  RAMAddr = 0x20000000
  RAMSize = 0x00020000
  ChipName = "SimChip SIM-BIG"
[FLASH]
  BankName = "Internal Flash"
  BaseAddr = 0x00000000
  NumBanks = 1
)";

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int Runs = argc > 1 ? atoi(argv[1]) : 5;
  Runs = Runs > 0 ? Runs : 5;
  char acTmp[] = "/tmp/bench_vorder_XXXXXX";
  if (mkdtemp(acTmp) == nullptr) {
    return 1;
  }
  std::string sDir = acTmp;
  setenv("XDG_CONFIG_HOME", sDir.c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", (sDir + "/registry").c_str(), 1);
  if (!WriteText(sDir + "/sim.json", kConfig) || !WriteText(sDir + "/big.parvi", kProject)) {
    return 1;
  }
  setenv("SIMPROBE_CONFIG", (sDir + "/sim.json").c_str(), 1);
  std::string sHex = sDir + "/image.hex";
  std::string sGen = "srec_cat -generate 0 0x1000000 -repeat-string 'Kovren Parvi benchmark data ' -o " + sHex +
                     " -intel -obs=32";
  if (system(sGen.c_str()) != 0) {
    fprintf(stderr, "srec_cat -generate failed\n");
    return 1;
  }
  APP_UseParvi();  /* Parvi's project and its programmer files */
  GUI_HEADLESS Gui;
  Gui.Install();
  APP_SetCmdLinePass(1);
  if (SETUP_Init() != 0 || PROJ_Init() != 0 || PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND || MCUDB_Init() != 0 || APP_InitDataWindows() != 0 ||
      PROJ_Open((sDir + "/big.parvi").c_str()) != 0) {
    fprintf(stderr, "setting up the project failed\n");
    return 1;
  }
  std::vector<double> aOurs, aTheirs;
  uint32_t DatSize = 0;
  for (int i = 0; i < Runs; ++i) {
    double t0 = Now();
    MEMAREA* pImg = APP_LoadDataFile(Gui.Window(), sHex.c_str(), 0, 0);
    if (pImg != nullptr && APP_CreateDataWindow(sHex.c_str(), pImg, "image.hex") == nullptr) {
      MEMAREA_Delete(pImg);
      pImg = nullptr;
    }
    DYNBUFFER Buf;
    int r = pImg != nullptr && APP_InitVorderBuffer(&Buf, APP_VORDER_BUF_DATA) == 0 ? APP_WriteVorderDataFile(&Buf) : -1;
    double t1 = Now();
    if (r != 0) {
      fprintf(stderr, "building the data file failed:\n%s\n", Gui.LogText().c_str());
      return 1;
    }
    DatSize = VORDER_GetContentSize(&Buf);
    DYNBUFFER_Free(&Buf);
    APP_ExitDataWindows();
    APP_InitDataWindows();
    std::string sConv = "srec_cat " + sHex + " -intel -o " + sDir + "/image.bin -binary";
    double t2 = Now();
    if (system(sConv.c_str()) != 0) {
      return 1;
    }
    double t3 = Now();
    aOurs.push_back(t1 - t0);
    aTheirs.push_back(t3 - t2);
  }
  printf("Vorder.dat of %u bytes from a 16 MiB Intel HEX file, %d runs\n", DatSize, Runs);
  printf("  open + build Vorder.dat : min %.3f s, median %.3f s\n", *std::min_element(aOurs.begin(), aOurs.end()),
         Median(aOurs));
  printf("  srec_cat to binary      : min %.3f s, median %.3f s\n", *std::min_element(aTheirs.begin(), aTheirs.end()),
         Median(aTheirs));
  printf("  ratio of the medians    : %.2f (goal: at most 1.0)\n", Median(aOurs) / Median(aTheirs));
  PROJ_Close();
  std::string sClean = "rm -rf " + sDir;
  return system(sClean.c_str()) == 0 ? 0 : 1;
}
