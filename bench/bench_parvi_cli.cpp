/* Parvi's command-line edition end to end: build/bin/Parvi -openprj
 * <bench project> -open image.hex -programverify -exit for a 4 MiB Intel
 * HEX image (made once with srec_cat -generate) on the benchmark device
 * SIM-BENCH4 (one 4 MiB bank of 64 x 64 KB, the library's "Normal" RAM
 * code, busy_polls 1, 64 MHz), against srec_cat converting the same file
 * to binary alone. The third figure is the emulated target time of the
 * same programming, measured in this process through the flash engine
 * (TARGET_ProgramVerify on the same configuration, project and image; the
 * library's instruction count / cpu_hz). Goal: Parvi's wall time at most
 * srec_cat's plus the target time.
 *
 * Each Parvi run starts with an erased flash (a fresh state folder) and is
 * checked: exit code 0, the success text, the saved flash equal to the
 * image.
 *
 *   bench_parvi_cli [runs]     (default 5; min and median per figure)
 */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_PARVI.h"
#include "BENCH_Files.h"
#include "GUI_HEADLESS.h"
#include "MCUDB.h"
#include "MEMAREA.h"
#include "MEMAREA_READ.h"
#include "PROBEDLL.h"
#include "PROJ.h"
#include "SETUP.h"
#include "TARGET.h"

namespace {

const uint32_t kImageSize = 0x400000;
const uint32_t kCPUHz = 64000000;

double WallSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

std::string ReadFile(const std::string& sPath) {
  std::ifstream f(sPath, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

const char kConfig[] = R"({"library": {"state_dir": "state"},
  "devices": [{"name": "SIM-BENCH4", "core_id": "0x0E0100FF", "ram": ["0x20000000", "0x20000"],
    "banks": [{"name": "Internal Flash", "base": 0, "regions": [[64, "0x10000", 0]], "loaders": [
      {"name": "Normal", "type": 1, "ramcode": "@target/ramcode.bin", "ramcode_large": "@target/ramcode_loop.bin",
       "algo": {"program_param": [1, 3, 4], "erase_param": [3, 10, 4], "page_shift": 2, "extra_ram": 256,
                "flags": "0x0018", "algo_id": [7, 0]}}]}]}],
  "targets": {"board1": {"device": "SIM-BENCH4", "core": "cortex-m", "initial_state": "halted",
                         "cpu_hz": 64000000, "flash_busy_polls": 1}}})";

const char kProject[] = R"(  AppVersion = 96400
  FileVersion = 2
[GENERAL]
  ConnectMode = 0
  TargetIF = 1
[JTAG]
  Speed0 = 4000
[CPU]
  NumInitSteps = 1
  InitStep0_Action = "Reset"
  InitStep0_Value0 = 0x00000000
  InitStep0_Value1 = 0x00000000
  InitStep0_Comment = "Reset and halt target"
  RAMAddr = 0x20000000
  RAMSize = 0x00020000
  UseAutoSpeed = 0x00000001
  ChipName = "SimChip SIM-BENCH4"
[FLASH]
  aRangeSel[1] = 0-63
  BankName = "Internal Flash"
  BankSelMode = 1
  BaseAddr = 0x00000000
  LoaderName = "Normal"
  NumBanks = 1
[PRODUCTION]
  VerifyType = 1
)";

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 != 0 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

/* One run of the program: its wall time, or a negative value after a failure. */
double RunParvi(const std::string& sDir, const std::string& sBin, const std::string& sImage,
                const std::string& sExpected) {
  std::string sCmd = "cd '" + sDir + "' && rm -rf state && XDG_CONFIG_HOME='" + sDir + "/config' KOVREN_REGISTRY_DIR='" +
                     sDir + "/registry' SIMPROBE_CONFIG='" + sDir + "/simprobe.json' '" + sBin +
                     "/Parvi' -openprj bench.parvi -open '" + sImage + "' -programverify -exit > parvi.out 2>&1";
  double t0 = WallSeconds();
  int r = system(sCmd.c_str());
  double t = WallSeconds() - t0;
  std::string sOut = ReadFile(sDir + "/parvi.out");
  if (r != 0 || sOut.find("Target programmed and verified successfully") == std::string::npos) {
    fprintf(stderr, "Parvi failed (%d):\n%s\n", r, sOut.c_str());
    return -1;
  }
  if (ReadFile(sDir + "/state/board1_flash_00000000.bin") != sExpected) {
    fprintf(stderr, "the saved flash differs from the image\n");
    return -1;
  }
  return t;
}

double RunSrecCat(const std::string& sDir, const std::string& sImage) {
  std::string sCmd = "srec_cat '" + sImage + "' -intel -o '" + sDir + "/image.bin' -binary";
  double t0 = WallSeconds();
  int r = system(sCmd.c_str());
  return r == 0 ? WallSeconds() - t0 : -1;
}

/* The emulated target time of the same programming, in this process. */
double TargetSeconds(const std::string& sDir, MEMAREA* pImg) {
  typedef uint64_t INST_COUNT_FUNC(void);
  typedef void RESTART_FUNC(void);
  if (!PROBEDLL_IsLoaded() && PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND) {
    fprintf(stderr, "simulated library not found\n");
    return -1;
  }
  auto pfInstCount = reinterpret_cast<INST_COUNT_FUNC*>(PROBEDLL_GetFunc("SIMPROBE_GetInstCount"));
  auto pfRestart = reinterpret_cast<RESTART_FUNC*>(PROBEDLL_GetFunc("SIMPROBE_Restart"));
  if (pfInstCount == nullptr || pfRestart == nullptr) {
    fprintf(stderr, "the library has no back door\n");
    return -1;
  }
  TARGET_Disconnect();
  APP_CloseProbe();
  if (system(("rm -rf '" + sDir + "/state'").c_str()) != 0) {
    return -1;
  }
  pfRestart();
  double t = -1;
  PROJ_Init();
  if (MCUDB_Init() != 0 || PROJ_Open((sDir + "/bench.parvi").c_str()) != 0 || TARGET_Connect() != 0) {
    fprintf(stderr, "in-process run: cannot open the project or connect: %s\n", APP_GetCollection());
  } else {
    APP_ResetReporting();
    uint64_t Inst0 = pfInstCount();
    TARGET_ProgramVerify(pImg);
    if (APP_HasError() == 0) {
      t = (double)(pfInstCount() - Inst0) / kCPUHz;
    } else {
      fprintf(stderr, "in-process run failed: %s\n", APP_GetCollection());
    }
  }
  TARGET_Disconnect();
  APP_CloseProbe();
  PROJ_SetModified(0);
  PROJ_Close();
  MCUDB_Exit();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int Runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  char acExe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", acExe, sizeof(acExe) - 1);
  if (n <= 0) {
    perror("readlink");
    return 1;
  }
  acExe[n] = 0;
  std::string sBin(acExe);
  sBin = sBin.substr(0, sBin.rfind('/'));
  const std::string sDir = BENCH_Dir("/tmp/zelvo_bench_parvi_cli");
  const std::string sImage = BENCH_Make(
      sDir, "image.hex", "srec_cat -generate 0 0x400000 -repeat-string 'Parvi 4 MiB image. ' -o image.hex -intel -obs=32");
  std::ofstream(sDir + "/simprobe.json") << kConfig;
  std::ofstream(sDir + "/bench.parvi") << kProject;

  MEMAREA* pImg = MEMAREA_Create();
  char acErr[256] = "";
  if (MEMAREA_ReadHexFile(pImg, sImage.c_str(), acErr, sizeof(acErr)) != 0 ||
      MEMAREA_GetNumBytes(pImg) != kImageSize) {
    fprintf(stderr, "%s: %s\n", sImage.c_str(), acErr);
    return 1;
  }
  std::string sExpected(kImageSize, '\0');
  MEMAREA_Read(pImg, 0, kImageSize, &sExpected[0], 0xFF);

  setenv("XDG_CONFIG_HOME", (sDir + "/config").c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", (sDir + "/registry").c_str(), 1);
  setenv("SIMPROBE_CONFIG", (sDir + "/simprobe.json").c_str(), 1);
  APP_UseParvi();  /* the in-process run is Parvi's */
  GUI_HEADLESS Gui;
  Gui.Install();
  APP_ResetReporting();
  if (SETUP_Init() != 0) {
    fprintf(stderr, "settings file: cannot start\n");
    return 1;
  }

  std::vector<double> vParvi, vSrec, vTarget, vRatio, vGoal;
  for (int i = 0; i < Runs; ++i) {
    double p = RunParvi(sDir, sBin, sImage, sExpected);
    double s = RunSrecCat(sDir, sImage);
    double t = TargetSeconds(sDir, pImg);
    if (p < 0 || s < 0 || t < 0) {
      return 1;
    }
    vParvi.push_back(p);
    vSrec.push_back(s);
    vTarget.push_back(t);
    vRatio.push_back(p / s);
    vGoal.push_back(p / (s + t));
  }
  printf("Parvi -programverify of a 4 MiB Intel HEX file, %d runs; seconds: min / median\n", Runs);
  printf("%-34s %7.3f / %7.3f\n", "Parvi wall time", *std::min_element(vParvi.begin(), vParvi.end()), Median(vParvi));
  printf("%-34s %7.3f / %7.3f\n", "srec_cat conversion wall time", *std::min_element(vSrec.begin(), vSrec.end()),
         Median(vSrec));
  printf("%-34s %7.3f / %7.3f\n", "emulated target time", *std::min_element(vTarget.begin(), vTarget.end()),
         Median(vTarget));
  printf("%-34s %7.2f / %7.2f\n", "Parvi / srec_cat", *std::min_element(vRatio.begin(), vRatio.end()),
         Median(vRatio));
  printf("%-34s %7.2f / %7.2f   (goal: 1.00 or less)\n", "Parvi / (srec_cat + target)",
         *std::min_element(vGoal.begin(), vGoal.end()), Median(vGoal));
  MEMAREA_Delete(pImg);
  SETUP_Exit();
  Gui.Uninstall();
  return 0;
}
