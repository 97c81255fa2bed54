/* Parvi's command-line edition end to end, two tables.
 *
 * 1. build/bin/ParviCL -openprj <bench project> -open image.hex
 * -programverify -exit for a 4 MiB Intel HEX image (made once with
 * srec_cat -generate) on the benchmark device SIM-BENCH4 (one 4 MiB bank
 * of 64 x 64 KB, the library's "Normal" RAM code, busy_polls 1, 64 MHz),
 * against srec_cat converting the same file to binary alone. The third
 * figure is the emulated target time of the same programming, measured in
 * this process through the flash engine (TARGET_ProgramVerify on the same
 * configuration, project and image; the library's instruction count /
 * cpu_hz). Goal: Parvi's wall time at most srec_cat's plus the target time.
 *
 * 2. Parvi -auto (erase, program, verify) of a 64 KiB and a 256 KiB image
 * on the sample device SIM-CM4F with the sample project
 * (parvi/samples/sim-cm4f.parvi; the library's built-in device and its
 * flash algorithm, the flash controller's modelled busy time): the host
 * CPU time of the Parvi process (all of it, start-up included) beside the
 * emulated target time of the same -auto in this process
 * (TARGET_AutoProgram), whose own host CPU time is shown too. Goal: host
 * CPU at most the target time, and both linear in the size.
 *
 * Each Parvi run starts with an erased flash (a fresh state folder) and is
 * checked: exit code 0, the success text, the saved flash holding the
 * image.
 *
 *   bench_parvi_cli [runs]     (default 5; min and median per figure)
 */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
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
#include "BENCH_PARVI.h"
#include "GUI_HEADLESS.h"
#include "MCUDB.h"
#include "MEMAREA.h"
#include "MEMAREA_READ.h"
#include "PROBEDLL.h"
#include "PROJ.h"
#include "SETUP.h"
#include "TARGET.h"

namespace {

const uint32_t kImageSize = BENCH_PARVI_IMAGE_SIZE;
const uint32_t kCPUHz = 64000000;

double WallSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* CPU time (user and system) of this process, or of its children waited for. */
double CPUSeconds(int Who) {
  rusage u;
  getrusage(Who, &u);
  return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

/* One kind of run: the folder (its simprobe.json, its state folder), the
 * project in it, Parvi's operation and success text, the same operation
 * through the flash engine, and the target clock. */
struct RUN_KIND {
  std::string sDir;
  const char* sProject;
  const char* sOption;
  const char* sSuccess;
  void (*pfOperation)(MEMAREA* pImg);
  uint32_t CPUHz;
};

/* One run of the program: its wall time (and *pCPU, its CPU time), or a
 * negative value after a failure. */
double RunParvi(const RUN_KIND& k, const std::string& sBin, const std::string& sImage, const std::string& sExpected,
                double* pCPU) {
  std::string sCmd = "cd '" + k.sDir + "' && rm -rf state && XDG_CONFIG_HOME='" + k.sDir + "/config' KOVREN_REGISTRY_DIR='" +
                     k.sDir + "/registry' SIMPROBE_CONFIG='" + k.sDir + "/simprobe.json' '" + sBin + "/ParviCL' -openprj " +
                     k.sProject + " -open '" + sImage + "' " + k.sOption + " -exit > parvi.out 2>&1";
  double c0 = CPUSeconds(RUSAGE_CHILDREN);
  double t0 = WallSeconds();
  int r = system(sCmd.c_str());
  double t = WallSeconds() - t0;
  *pCPU = CPUSeconds(RUSAGE_CHILDREN) - c0;
  std::string sOut = BENCH_ReadFile(k.sDir + "/parvi.out");
  if (r != 0 || sOut.find(k.sSuccess) == std::string::npos) {
    fprintf(stderr, "ParviCL failed (%d):\n%s\n", r, sOut.c_str());
    return -1;
  }
  if (BENCH_ReadFile(k.sDir + "/state/board1_flash_00000000.bin").compare(0, sExpected.size(), sExpected) != 0) {
    fprintf(stderr, "the saved flash does not hold the image\n");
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

/* The emulated target time of the same operation, in this process (and
 * *pCPU, this process's CPU time for it). */
double TargetSeconds(const RUN_KIND& k, MEMAREA* pImg, double* pCPU) {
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
  if (system(("rm -rf '" + k.sDir + "/state'").c_str()) != 0) {
    return -1;
  }
  setenv("SIMPROBE_CONFIG", (k.sDir + "/simprobe.json").c_str(), 1);
  pfRestart();
  double t = -1;
  PROJ_Init();
  if (MCUDB_Init() != 0 || PROJ_Open((k.sDir + "/" + k.sProject).c_str()) != 0 || TARGET_Connect() != 0) {
    fprintf(stderr, "in-process run: cannot open the project or connect: %s\n", APP_GetCollection());
  } else {
    APP_ResetReporting();
    uint64_t Inst0 = pfInstCount();
    double c0 = CPUSeconds(RUSAGE_SELF);
    k.pfOperation(pImg);
    *pCPU = CPUSeconds(RUSAGE_SELF) - c0;
    if (APP_HasError() == 0) {
      t = (double)(pfInstCount() - Inst0) / k.CPUHz;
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

/* An Intel HEX image of Size bytes at 0 made once in sDir, read into a new image. */
MEMAREA* MakeImage(const std::string& sDir, const std::string& sName, uint32_t Size, const char* sText,
                   std::string* psPath, std::string* psExpected) {
  char acCmd[256];
  snprintf(acCmd, sizeof(acCmd), "srec_cat -generate 0 0x%X -repeat-string '%s' -o %s -intel -obs=32", Size, sText,
           sName.c_str());
  *psPath = BENCH_Make(sDir, sName, acCmd);
  MEMAREA* pImg = MEMAREA_Create();
  char acErr[256] = "";
  if (MEMAREA_ReadHexFile(pImg, psPath->c_str(), acErr, sizeof(acErr)) != 0 || MEMAREA_GetNumBytes(pImg) != Size) {
    fprintf(stderr, "%s: %s\n", psPath->c_str(), acErr);
    MEMAREA_Delete(pImg);
    return nullptr;
  }
  psExpected->assign(Size, '\0');
  MEMAREA_Read(pImg, 0, Size, &(*psExpected)[0], 0xFF);
  return pImg;
}

void PrintRow(const char* sLabel, const std::vector<double>& v, const char* sFormat = "%-34s %7.3f / %7.3f\n") {
  printf(sFormat, sLabel, *std::min_element(v.begin(), v.end()), BENCH_Median(v));
}

/* Table 2: -auto of each size on the sample device. */
int RunAutoTable(const std::string& sBase, const std::string& sBin, int Runs) {
  RUN_KIND k{sBase + "/auto", "sim-cm4f.parvi", "-auto", "Target erased, programmed and verified successfully",
             TARGET_AutoProgram, 64000000};
  if (system(("mkdir -p '" + k.sDir + "' && cp '" ZELVO_SAMPLE_PROJECT "' '" + k.sDir + "/'").c_str()) != 0) {
    fprintf(stderr, "cannot copy the sample project\n");
    return 1;
  }
  std::ofstream(k.sDir + "/simprobe.json")
      << R"({"library": {"state_dir": "state"}, "targets": {"board1": {"core": "cortex-m", "initial_state": "halted"}}})";
  printf("\nParvi -auto on the sample device SIM-CM4F (sample project), %d runs; seconds: min / median\n", Runs);
  for (uint32_t KiB : {64u, 256u}) {
    std::string sImage, sExpected;
    MEMAREA* pImg = MakeImage(k.sDir, "auto" + std::to_string(KiB) + ".hex", KiB << 10, "Parvi sample image. ", &sImage,
                              &sExpected);
    if (pImg == nullptr) {
      return 1;
    }
    std::vector<double> vHost, vTarget, vInHost, vRatio;
    for (int i = 0; i < Runs; ++i) {
      double Host = 0, InHost = 0;
      double p = RunParvi(k, sBin, sImage, sExpected, &Host);
      double t = TargetSeconds(k, pImg, &InHost);
      if (p < 0 || t < 0) {
        MEMAREA_Delete(pImg);
        return 1;
      }
      vHost.push_back(Host);
      vTarget.push_back(t);
      vInHost.push_back(InHost);
      vRatio.push_back(Host / t);
    }
    printf("%u KiB\n", KiB);
    PrintRow("  Parvi process host CPU", vHost);
    PrintRow("  emulated target time", vTarget);
    PrintRow("  the same -auto in process, host CPU", vInHost);
    PrintRow("  host CPU / target time", vRatio, "%-34s %7.2f / %7.2f   (goal: 1.00 or less)\n");
    MEMAREA_Delete(pImg);
  }
  return 0;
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
  const std::string sBase = BENCH_Dir("/tmp/zelvo_bench_parvi_cli");
  RUN_KIND k{sBase, "bench.parvi", "-programverify", "Target programmed and verified successfully",
             TARGET_ProgramVerify, kCPUHz};
  std::ofstream(k.sDir + "/simprobe.json") << BENCH_PARVI_SIM_CONFIG;
  std::ofstream(k.sDir + "/bench.parvi") << BENCH_PARVI_PROJECT;
  std::string sImage, sExpected;
  MEMAREA* pImg = MakeImage(k.sDir, "image.hex", kImageSize, "Parvi 4 MiB image. ", &sImage, &sExpected);
  if (pImg == nullptr) {
    return 1;
  }

  setenv("XDG_CONFIG_HOME", (sBase + "/config").c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", (sBase + "/registry").c_str(), 1);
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
    double Host = 0, InHost = 0;
    double p = RunParvi(k, sBin, sImage, sExpected, &Host);
    double s = RunSrecCat(k.sDir, sImage);
    double t = TargetSeconds(k, pImg, &InHost);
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
  PrintRow("Parvi wall time", vParvi);
  PrintRow("srec_cat conversion wall time", vSrec);
  PrintRow("emulated target time", vTarget);
  PrintRow("Parvi / srec_cat", vRatio, "%-34s %7.2f / %7.2f\n");
  PrintRow("Parvi / (srec_cat + target)", vGoal, "%-34s %7.2f / %7.2f   (goal: 1.00 or less)\n");
  int r = RunAutoTable(sBase, sBin, Runs);
  MEMAREA_Delete(pImg);
  SETUP_Exit();
  Gui.Uninstall();
  return r;
}
