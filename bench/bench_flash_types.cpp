/* Programming and verifying 1 MiB through each algorithm type that runs
 * code on the target, on the simulated library's emulated Cortex-M: "CMSIS"
 * with the device's flash algorithm (one ProgramPage per page), "CMSIS"
 * with the KFL loader's KOVREN_FL_Start command loop, "Internal (Normal)"
 * single buffer (type 1) and double buffer (type 2). The benchmark writes
 * its own configuration: device SIM-BENCH with one 1 MiB bank (16 x 64 KB)
 * and 128 KB of RAM, target at 64 MHz.
 *
 * Per type and run: host CPU time of the process (all threads) and
 * emulated target time (the library's instruction count / cpu_hz) for the
 * program and the verify of 1 MiB (the erase before it is not counted),
 * and their ratio; once with busy_polls 1 (one status read per flash
 * operation: the suite and the emulator alone) and once with the modelled
 * busy time (busy_us 10 per operation at the target clock). A ratio of 1.0
 * or less means the host keeps pace with the modelled target.
 *
 *   bench_flash_types [runs]     (default 5; min and median per figure)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "CRC.h"
#include "FLASH.h"
#include "FLASH_ENGINE.h"
#include "MCUDB.h"
#include "PROBEDLL.h"

namespace {

const uint32_t kBankSize = 0x100000, kSectorSize = 0x10000, kNumSectors = 16;
const uint32_t kCPUHz = 64000000;
const uint32_t kRAM = 0x20000000, kRAMSize = 0x20000;
const uint32_t kCoreId = 0x0E0100FF;

std::string BinDir() {
  char ac[4096];
  ssize_t n = readlink("/proc/self/exe", ac, sizeof(ac) - 1);
  std::string s(ac, n > 0 ? (size_t)n : 0);
  return s.substr(0, s.find_last_of('/'));
}

double CPUSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

std::string Config(bool BusyPolls1) {
  std::string s = R"({"devices": [{"name": "SIM-BENCH", "core_id": "0x0E0100FF", "ram": ["0x20000000", "0x20000"],
    "banks": [{"name": "Internal Flash", "base": 0, "regions": [[16, "0x10000", 0]], "loaders": [
      {"name": "Default", "type": 12, "elf": "@target/flash_algo_bench.elf"},
      {"name": "KFL", "type": 12, "kflc": "@target/kfl_loader_bench.kflc"},
      {"name": "Normal", "type": 1, "ramcode": "@target/ramcode.bin", "ramcode_large": "@target/ramcode_loop.bin",
       "algo": {"program_param": [1, 3, 4], "erase_param": [3, 10, 4], "page_shift": 2, "extra_ram": 256,
                "flags": "0x0018", "algo_id": [7, 0]}}]}]}],
    "targets": {"board1": {"device": "SIM-BENCH", "core": "cortex-m", "initial_state": "halted", "cpu_hz": 64000000)";
  if (BusyPolls1) {
    s += R"(, "flash_busy_polls": 1)";
  }
  return s + "}}}";
}

void OnText(const char* s) { fprintf(stderr, "  %s\n", s); }
void OnQuiet(const char*) {}
void OnProgress(uint32_t, const char*, uint32_t, uint32_t, uint32_t) {}
int OnIsCanceled(void*) { return 0; }
int OnRead(uint32_t Addr, uint32_t NumBytes, void* p) { return VEZOREVI_ReadMemEx(Addr, NumBytes, p, 0); }
int OnTargetInfo(FLASH_TARGET_INFO* p) {
  memset(p, 0, sizeof(*p));
  p->CoreId = kCoreId;
  p->RAMAddr = kRAM;
  p->RAMSize = kRAMSize;
  return 0;
}

struct TYPE_CASE {
  const char* sName;
  const char* sLoader;
  uint32_t    AlgoType;  /* 0: the loader's */
};

struct FIGURES {
  double HostS = 0, TargetS = 0;
};

/* The simulated library's back door (beside its exports). */
typedef uint64_t INST_COUNT_FUNC(void);
typedef void RESTART_FUNC(void);
INST_COUNT_FUNC* _pfInstCount = nullptr;

/* One run: fresh library, erase, then program and verify timed. */
bool Run(const TYPE_CASE& c, const std::vector<uint8_t>& Data, FIGURES* pOut) {
  auto pfRestart = reinterpret_cast<RESTART_FUNC*>(PROBEDLL_GetFunc("SIMPROBE_Restart"));
  pfRestart();
  if (VEZOREVI_OpenEx(nullptr, nullptr) != nullptr || VEZOREVI_Connect() != 0 || MCUDB_Init() != 0) {
    fprintf(stderr, "cannot open the simulated library\n");
    return false;
  }
  bool Ok = false;
  int Dev = MCUDB_FindDevice("SIM-BENCH");
  MCUDB_LOADER_INFO Loader;
  MCUDB_CMSIS_INFO Cmsis;
  memset(&Loader, 0, sizeof(Loader));
  memset(&Cmsis, 0, sizeof(Cmsis));
  FLASH_ALGO_CREATE_PARA Para;
  memset(&Para, 0, sizeof(Para));
  FLASH_OP_CONTEXT Ctx;
  memset(&Ctx, 0, sizeof(Ctx));
  const FLASH_ALGO_OPS* Ops = nullptr;
  if (Dev >= 0 && MCUDB_GetAlgoInfo(Dev, 0, c.sLoader, &Loader, &Cmsis, nullptr, nullptr) == 0) {
    Para.AlgoType = c.AlgoType != 0 ? c.AlgoType : Loader.AlgoType;
    Para.paRegions = Loader.paRegions;
    Para.pAlgoInfo = Loader.pAlgoInfo;
    Para.BaseAddr = 0;
    Para.BankSize = kBankSize;
    if (Para.AlgoType == FLASH_ALGO_TYPE_CMSIS_FILE || Para.AlgoType == FLASH_ALGO_TYPE_CMSIS_DLL) {
      MCUDB_GetLoaderPara(&Cmsis, &Para);
      Ops = &FLASH_CMSIS_Ops;
    } else {
      Ops = &FLASH_INTERN_Ops;
    }
  }
  if (Ops != nullptr && Ops->pfCreate(&Para, OnText) == 0) {
    Ctx.pInst = Para.pInst;
    Ops->pfSetProgressHandler(&Ctx, OnProgress);
    Ops->pfSetErrorHandler(&Ctx, OnText);
    Ops->pfSetLogHandler(&Ctx, OnQuiet);
    Ops->pfSetIsCanceledHandler(&Ctx, OnIsCanceled);
    Ops->pfSetReadMemHandler(&Ctx, OnRead);
    Ops->pfSetGetTargetInfoHandler(&Ctx, OnTargetInfo);
    Ctx.Kind = FLASH_KIND_ERASE;
    Ctx.EraseOnly = 1;
    if (Ops->pfEraseSectors(&Ctx, 0, kNumSectors) == 0) {
      Ctx.EraseOnly = 0;
      std::vector<uint8_t> Copy = Data;
      const double Host0 = CPUSeconds();
      const uint64_t Inst0 = _pfInstCount();
      int Status = -1;
      Ctx.Kind = FLASH_KIND_PROGRAM;
      int r = Ops->pfProgram(&Ctx, 0, kNumSectors, Copy.data(), &Status);
      Ctx.Kind = FLASH_KIND_VERIFY;
      typedef int OPT(const FLASH_OP_CONTEXT*, void*);
      OPT* pfCRC = reinterpret_cast<OPT*>(Ops->pfGetFunc(&Ctx, FLASH_FUNC_CRC));
      OPT* pfVerify = reinterpret_cast<OPT*>(Ops->pfGetFunc(&Ctx, FLASH_FUNC_VERIFY));
      int v = -1;
      if (r == 0 && pfCRC != nullptr) {
        /* items of a sector each, as the engine's verify asks */
        std::vector<FLASH_CRC_ITEM> aT(kNumSectors), aH(kNumSectors);
        FLASH_CRC_PARA q = {aT.data(), aH.data(), Data.data(), 0, FLASH_CRC_SIZE_ITEMS | kSectorSize, kNumSectors,
                            CRC_POLY_CRC32};
        v = pfCRC(&Ctx, &q);
        for (uint32_t i = 0; v == 0 && i < kNumSectors; ++i) {
          v = aT[i].CRC == aH[i].CRC ? 0 : 1;
        }
      } else if (r == 0 && pfVerify != nullptr) {
        FLASH_VERIFY_PARA q = {Data.data(), 0, kBankSize};
        v = pfVerify(&Ctx, &q);
      }
      Ops->pfRestore(&Ctx);
      pOut->HostS = CPUSeconds() - Host0;
      pOut->TargetS = (double)(_pfInstCount() - Inst0) / kCPUHz;
      Ok = r == 0 && Status == 0 && v == 0;
      if (!Ok) {
        fprintf(stderr, "%s: program %d (status %d), verify %d\n", c.sName, r, Status, v);
      }
    }
    Ops->pfDestroy(&Ctx);
  }
  MCUDB_FreeCMSISInfo(&Cmsis);
  MCUDB_Exit();
  VEZOREVI_Close();
  return Ok;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 != 0 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int Runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  std::vector<uint8_t> Data(kBankSize);
  for (uint32_t i = 0; i < kBankSize; ++i) {
    Data[i] = (uint8_t)((i * 7 + (i >> 8) + 1) % 0xFF);  /* never a whole erased word */
  }
  const TYPE_CASE aCase[] = {{"12 ProgramPage", "Default", 0},
                             {"12 KFL Start loop", "KFL", 0},
                             {"1 single buffer", "Normal", FLASH_ALGO_TYPE_INTERN},
                             {"2 double buffer", "Normal", FLASH_ALGO_TYPE_INTERN_LARGE}};
  const std::string sConfig = "/tmp/bench_flash_types_" + std::to_string(getpid()) + ".json";
  int Failed = 0;
  printf("Program and verify 1 MiB, %d runs each; figures per MiB: min / median\n", Runs);
  for (bool Polls1 : {true, false}) {
    std::ofstream(sConfig) << Config(Polls1);
    setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
    if (!PROBEDLL_IsLoaded() && PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND) {
      fprintf(stderr, "simulated library not found next to %s\n", BinDir().c_str());
      return 1;
    }
    _pfInstCount = reinterpret_cast<INST_COUNT_FUNC*>(PROBEDLL_GetFunc("SIMPROBE_GetInstCount"));
    if (_pfInstCount == nullptr || PROBEDLL_GetFunc("SIMPROBE_Restart") == nullptr) {
      fprintf(stderr, "the library has no back door\n");
      return 1;
    }
    printf("\n%s\n%-20s %17s %17s %15s\n", Polls1 ? "busy_polls 1" : "default busy time (busy_us 10)", "type",
           "host CPU s", "target s", "ratio");
    for (const TYPE_CASE& c : aCase) {
      std::vector<double> vHost, vTarget, vRatio;
      for (int i = 0; i < Runs; ++i) {
        FIGURES f;
        if (!Run(c, Data, &f)) {
          ++Failed;
          break;
        }
        vHost.push_back(f.HostS);
        vTarget.push_back(f.TargetS);
        vRatio.push_back(f.TargetS > 0 ? f.HostS / f.TargetS : 0);
      }
      if (vHost.empty()) {
        printf("%-20s failed\n", c.sName);
        continue;
      }
      printf("%-20s %7.3f / %7.3f %7.3f / %7.3f %6.2f / %6.2f\n", c.sName, *std::min_element(vHost.begin(), vHost.end()),
             Median(vHost), *std::min_element(vTarget.begin(), vTarget.end()), Median(vTarget),
             *std::min_element(vRatio.begin(), vRatio.end()), Median(vRatio));
    }
  }
  unlink(sConfig.c_str());
  return Failed != 0 ? 1 : 0;
}
