/* Program and verify of a 1 MiB image through the whole flash engine
 * (TARGET_ProgramVerify: the operation frame, the data-fit check, the
 * per-bank loop, erase, program and CRC verify) on the simulated library's
 * emulated Cortex-M, headless, as the program runs it. The benchmark writes
 * its own configuration (device SIM-BENCH: one 1 MiB bank of 16 x 64 KB,
 * 128 KB of RAM, target at 64 MHz) and its own project, once with the
 * bank's CMSIS loader ("Default") and once with the library's "Normal" RAM
 * code.
 *
 * Per loader and run (fresh library, so the flash starts erased; connected
 * before the clock starts): host CPU time of the whole process and emulated
 * target time (the library's instruction count / cpu_hz) of the operation,
 * per MiB, and their ratio; once with busy_polls 1 (one status read per
 * flash operation: the suite and the emulator alone) and once with the
 * modelled busy time. A ratio of 1.0 or less means the host keeps pace
 * with the modelled target. Every run checks the success text and the
 * flash (back door) against the image.
 *
 *   bench_flash_engine [runs]     (default 5; min and median per figure)
 *   BENCH_LOG=1 bench_flash_engine 1   (also every operation's log on stderr)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_PARVI.h"
#include "GUI_HEADLESS.h"
#include "MCUDB.h"
#include "MEMAREA.h"
#include "PROBEDLL.h"
#include "PROJ.h"
#include "SETUP.h"
#include "TARGET.h"

namespace {

const uint32_t kImageSize = 0x100000;
const uint32_t kCPUHz = 64000000;

double CPUSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

std::string Config(bool BusyPolls1) {
  std::string s = R"({"devices": [{"name": "SIM-BENCH", "core_id": "0x0E0100FF", "ram": ["0x20000000", "0x20000"],
    "banks": [{"name": "Internal Flash", "base": 0, "regions": [[16, "0x10000", 0]], "loaders": [
      {"name": "Default", "type": 12, "elf": "@target/flash_algo_bench.elf"},
      {"name": "Normal", "type": 1, "ramcode": "@target/ramcode.bin", "ramcode_large": "@target/ramcode_loop.bin",
       "algo": {"program_param": [1, 3, 4], "erase_param": [3, 10, 4], "page_shift": 2, "extra_ram": 256,
                "flags": "0x0018", "algo_id": [7, 0]}}]}]}],
    "targets": {"board1": {"device": "SIM-BENCH", "core": "cortex-m", "initial_state": "halted", "cpu_hz": 64000000)";
  if (BusyPolls1) {
    s += R"(, "flash_busy_polls": 1)";
  }
  return s + "}}}";
}

/* The project: SIM-BENCH, every sector selected, CRC verify. */
std::string Project(const char* sLoader) {
  return std::string(R"(  AppVersion = 96400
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
  ChipName = "SimChip SIM-BENCH"
[FLASH]
  aRangeSel[1] = 0-15
  BankName = "Internal Flash"
  BankSelMode = 1
  BaseAddr = 0x00000000
  LoaderName = ")") +
         sLoader + R"("
  NumBanks = 1
[PRODUCTION]
  VerifyType = 1
)";
}

struct FIGURES {
  double HostS = 0, TargetS = 0;
};

typedef uint64_t INST_COUNT_FUNC(void);
typedef void RESTART_FUNC(void);
typedef int READ_FUNC(uint32_t, uint32_t, void*);

struct BENCH {
  GUI_HEADLESS     Gui;
  std::string      sDir;
  INST_COUNT_FUNC* pfInstCount = nullptr;
  RESTART_FUNC*    pfRestart = nullptr;
  READ_FUNC*       pfPeek = nullptr;
};

/* One run: fresh library and project, connect, then the operation timed. */
bool Run(BENCH& b, const char* sLoader, MEMAREA* pImg, const std::vector<uint8_t>& Data, FIGURES* pOut) {
  TARGET_Disconnect();
  APP_CloseProbe();
  b.pfRestart();
  if (MCUDB_Init() != 0) {
    fprintf(stderr, "MCU database: cannot start\n");
    return false;
  }
  std::string sProject = b.sDir + "/bench.parvi";
  std::ofstream(sProject) << Project(sLoader);
  PROJ_Init();
  bool Ok = false;
  if (PROJ_Open(sProject.c_str()) != 0) {
    fprintf(stderr, "%s: project cannot be opened\n", sLoader);
  } else if (TARGET_Connect() != 0) {
    fprintf(stderr, "%s: cannot connect: %s\n", sLoader, APP_GetCollection());
  } else {
    APP_ResetReporting();
    b.Gui.ClearLog();
    b.Gui.ClearBoxes();
    const double Host0 = CPUSeconds();
    const uint64_t Inst0 = b.pfInstCount();
    TARGET_ProgramVerify(pImg);
    pOut->HostS = CPUSeconds() - Host0;
    pOut->TargetS = (double)(b.pfInstCount() - Inst0) / kCPUHz;
    std::string sLog = b.Gui.LogText();
    Ok = APP_HasError() == 0 && sLog.find("Target programmed and verified successfully (CRC = 0x") != std::string::npos;
    if (Ok) {
      std::vector<uint8_t> Flash(kImageSize);
      Ok = TARGET_IsConnected() == 1 && b.pfPeek(0, kImageSize, Flash.data()) == (int)kImageSize && Flash == Data;
    }
    if (!Ok) {
      fprintf(stderr, "%s: failed\n%s\n", sLoader, sLog.c_str());
    } else if (getenv("BENCH_LOG") != nullptr) {
      fprintf(stderr, "%s\n", sLog.c_str());
    }
  }
  TARGET_Disconnect();
  APP_CloseProbe();
  PROJ_SetModified(0);
  PROJ_Close();
  MCUDB_Exit();
  return Ok;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 != 0 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int Runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  char acDir[] = "/tmp/bench_flash_engine_XXXXXX";
  if (mkdtemp(acDir) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  BENCH b;
  b.sDir = acDir;
  setenv("XDG_CONFIG_HOME", (b.sDir + "/config").c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", (b.sDir + "/registry").c_str(), 1);
  APP_UseParvi();  /* the engine runs on Parvi's project and settings */
  b.Gui.Install();
  APP_ResetReporting();
  if (SETUP_Init() != 0) {
    fprintf(stderr, "settings file: cannot start\n");
    return 1;
  }
  std::vector<uint8_t> Data(kImageSize);
  for (uint32_t i = 0; i < kImageSize; ++i) {
    Data[i] = (uint8_t)((i * 7 + (i >> 8) + 1) % 0xFF);  /* never a whole erased word */
  }
  MEMAREA* pImg = MEMAREA_Create();
  MEMAREA_AddData(pImg, 0, kImageSize, Data.data());
  const std::string sConfig = b.sDir + "/simprobe.json";
  const char* aLoader[] = {"Default", "Normal"};
  const char* aName[] = {"CMSIS (Default)", "RAM code (Normal)"};
  int Failed = 0;
  printf("TARGET_ProgramVerify of 1 MiB, %d runs each; figures per MiB: min / median\n", Runs);
  for (bool Polls1 : {true, false}) {
    std::ofstream(sConfig) << Config(Polls1);
    setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
    if (!PROBEDLL_IsLoaded() && PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND) {
      fprintf(stderr, "simulated library not found\n");
      return 1;
    }
    b.pfInstCount = reinterpret_cast<INST_COUNT_FUNC*>(PROBEDLL_GetFunc("SIMPROBE_GetInstCount"));
    b.pfRestart = reinterpret_cast<RESTART_FUNC*>(PROBEDLL_GetFunc("SIMPROBE_Restart"));
    b.pfPeek = reinterpret_cast<READ_FUNC*>(PROBEDLL_GetFunc("SIMPROBE_ReadMem"));
    if (b.pfInstCount == nullptr || b.pfRestart == nullptr || b.pfPeek == nullptr) {
      fprintf(stderr, "the library has no back door\n");
      return 1;
    }
    printf("\n%s\n%-20s %17s %17s %15s\n", Polls1 ? "busy_polls 1" : "default busy time", "loader", "host CPU s",
           "target s", "ratio");
    for (size_t k = 0; k < 2; ++k) {
      std::vector<double> vHost, vTarget, vRatio;
      for (int i = 0; i < Runs; ++i) {
        FIGURES f;
        if (!Run(b, aLoader[k], pImg, Data, &f)) {
          ++Failed;
          break;
        }
        vHost.push_back(f.HostS);
        vTarget.push_back(f.TargetS);
        vRatio.push_back(f.TargetS > 0 ? f.HostS / f.TargetS : 0);
      }
      if (vHost.empty()) {
        printf("%-20s failed\n", aName[k]);
        continue;
      }
      printf("%-20s %7.3f / %7.3f %7.3f / %7.3f %6.2f / %6.2f\n", aName[k],
             *std::min_element(vHost.begin(), vHost.end()), Median(vHost),
             *std::min_element(vTarget.begin(), vTarget.end()), Median(vTarget),
             *std::min_element(vRatio.begin(), vRatio.end()), Median(vRatio));
    }
  }
  MEMAREA_Delete(pImg);
  SETUP_Exit();
  b.Gui.Uninstall();
  std::string sCmd = "rm -rf '" + b.sDir + "'";
  if (system(sCmd.c_str()) != 0) {
    fprintf(stderr, "could not remove %s\n", b.sDir.c_str());
  }
  return Failed != 0 ? 1 : 0;
}
