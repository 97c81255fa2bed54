/* One list refresh of 2048 USB probes (job 0 of the configurator: every
 * probe selected, opened, read and closed, then the lists' add, merge, copy
 * and sort) against a plain loop of the library calls it cannot do without
 * (per probe: select, open, 256-byte configuration read, firmware string,
 * close), in the same run on the simulated library. The list work must stay
 * small beside the probe accesses: goal refresh <= 1.5 x plain loop.
 *
 * The benchmark writes its own configuration: 2048 USB probes with 256
 * bytes of configuration memory, a target on the virtual core, no state
 * folder and no trace. Per run: the plain loop, the first refresh into
 * fresh lists, and a second refresh into the same lists (all probes found
 * again); CPU seconds of the process, median of the runs.
 *
 *   bench_zelvoconfig [runs]     (default 5)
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

#include "APP_CFG.h"
#include "EMULIST.h"
#include "GUI_OWNER.h"
#include "PROBEDLL.h"

namespace {

const uint32_t kNumProbes = 2048;

double Now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);  /* CPU time: the shared machine's load does not count */
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

std::string WriteConfig() {
  char acDir[] = "/tmp/bench_zelvoconfig_XXXXXX";
  if (mkdtemp(acDir) == nullptr) {
    perror("mkdtemp");
    exit(1);
  }
  std::string sPath = std::string(acDir) + "/config.json";
  std::ofstream f(sPath);
  f << "{\"probes\": [";
  for (uint32_t i = 0; i < kNumProbes; i++) {
    f << (i ? "," : "") << "{\"serial\": " << 10000 + i << ", \"config_mem\": {\"size\": 256}}";
  }
  f << "], \"targets\": {\"board\": {\"core\": \"virtual\"}}}";
  return sPath;
}

/* The plain loop: what any lister has to ask of each probe. */
double PlainLoop() {
  double t0 = Now();
  std::vector<ZELVO_EMU_CONNECT_INFO> aCI(kNumProbes);
  int n = VEZOREVI_EMU_GetList(1, aCI.data(), kNumProbes);
  for (int i = 0; i < n; i++) {
    VEZOREVI_EMU_SelectByUSBSN(aCI[i].SerialNumber);
    if (VEZOREVI_OpenEx(nullptr, nullptr) != nullptr) {
      fprintf(stderr, "probe %u does not open\n", aCI[i].SerialNumber);
      exit(1);
    }
    uint8_t ab[256];
    VEZOREVI_ReadEmuConfigMem(ab, 0, sizeof(ab));
    char ac[256];
    VEZOREVI_GetFirmwareString(ac, sizeof(ac));
    VEZOREVI_Close();
  }
  return Now() - t0;
}

/* Every library call the refresh makes for a probe, in a plain loop: what
 * the refresh costs without its list work. */
double RefreshCalls() {
  double t0 = Now();
  std::vector<ZELVO_EMU_CONNECT_INFO> aCI(kNumProbes);
  VEZOREVI_EMU_GetList(1, aCI.data(), 50);
  int n = VEZOREVI_EMU_GetList(1, aCI.data(), kNumProbes);
  for (int i = 0; i < n; i++) {
    const char* const asCmd[] = {"DisableAutoUpdateFW", "SuppressControlPanel", "SuppressBGThread",
                                 "SuppressEmuUSBDialog"};
    for (const char* s : asCmd) {
      VEZOREVI_ExecCommand(s, nullptr, 0);
    }
    VEZOREVI_EMU_SelectByUSBSN(aCI[i].SerialNumber);
    VEZOREVI_OpenEx(nullptr, nullptr);
    VEZOREVI_ClrError();
    VEZOREVI_EMU_HasCapEx(67);
    VEZOREVI_GetSN();
    uint8_t ab[256];
    VEZOREVI_ReadEmuConfigMem(ab, 0, sizeof(ab));
    VEZOREVI_EMU_HasCapEx(48);
    char ac[256];
    VEZOREVI_GetFirmwareString(ac, sizeof(ac));
    char acHost[256];
    VEZOREVI_GetEmbeddedFWString(ac, acHost, sizeof(acHost));
    VEZOREVI_GetHardwareVersion();
    VEZOREVI_EMU_HasCapEx(61);
    VEZOREVI_EMU_HasCapEx(77);
    VEZOREVI_HasError();
    VEZOREVI_Close();
  }
  VEZOREVI_EMU_GetList(2, aCI.data(), 50);
  return Now() - t0;
}

double Refresh(EMU_LIST_SET* paSet, GUI_OWNER* pOwner) {
  CFG_JOB Job;
  memset(&Job, 0, sizeof(Job));
  Job.Head.pOwner = pOwner;
  Job.Head.Id = APP_JOB_GET_LIST;
  Job.pData = paSet;
  double t0 = Now();
  APP_JobGetList(&Job);
  double t = Now() - t0;
  if (paSet[1].USB.Count != kNumProbes) {
    fprintf(stderr, "the refresh listed %u probes\n", paSet[1].USB.Count);
    exit(1);
  }
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int NumRuns = argc > 1 ? atoi(argv[1]) : 5;
  if (NumRuns < 1) {
    NumRuns = 1;
  }
  std::string sConfig = WriteConfig();
  setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
  unsetenv("SIMPROBE_TRACE");
  if (PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND) {
    fprintf(stderr, "no probe library beside the benchmark\n");
    return 1;
  }
  GUI_OWNER Owner;
  static const GUI_OWNER_FUNCS Funcs = {nullptr, nullptr, nullptr};
  GUI_InitOwner(&Owner, &Funcs, nullptr);
  std::vector<double> aPlain, aCalls, aFirst, aAgain;
  for (int r = 0; r < NumRuns; r++) {
    EMU_LIST_SET aSet[2];
    EMULIST_Init(&aSet[0]);
    EMULIST_Init(&aSet[1]);
    aPlain.push_back(PlainLoop());
    aCalls.push_back(RefreshCalls());
    aFirst.push_back(Refresh(aSet, &Owner));
    aAgain.push_back(Refresh(aSet, &Owner));
    EMULIST_Exit(&aSet[0]);
    EMULIST_Exit(&aSet[1]);
    printf("run %d: plain loop %.4f s, the refresh's calls alone %.4f s, first refresh %.4f s, second refresh %.4f s\n",
           r + 1, aPlain.back(), aCalls.back(), aFirst.back(), aAgain.back());
  }
  double Plain = Median(aPlain);
  double Calls = Median(aCalls);
  double First = Median(aFirst);
  double Again = Median(aAgain);
  double Ratio = std::max(First, Again) / Plain;
  printf("median of %d runs, %u USB probes: plain loop %.4f s; the refresh's calls alone %.4f s (%.2f x); "
         "first refresh %.4f s (%.2f x); second refresh %.4f s (%.2f x); goal refresh <= 1.5 x plain loop: %s\n",
         NumRuns, kNumProbes, Plain, Calls, Calls / Plain, First, First / Plain, Again, Again / Plain,
         Ratio <= 1.5 ? "met" : "NOT met");
  GUI_ExitOwner(&Owner);
  unlink(sConfig.c_str());  /* the library has read it; the folder goes too */
  rmdir(sConfig.substr(0, sConfig.rfind('/')).c_str());
  return 0;
}
