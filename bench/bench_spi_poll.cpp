/* The SPI engine on the simulated library, headless, as ParviSPI runs it.
 *
 * 1. The raw ready poll of a chip erase that never ends (chip key
 *    never_ready C7), 5 s by the poll's own deadline: process CPU time over
 *    wall time, once without pauses (the engine's sleep replaced by nothing:
 *    the spin of a poll that never sleeps) and once with the pause rule
 *    (1 ms between reads after the first 100), side by side with the number
 *    of status reads.
 * 2. The connect (open, ID read, 4-byte entry, download set-up) of the
 *    16 MiB EF 40 18 chip and of the 32 MiB EF 40 19 chip in 4-byte mode:
 *    library calls (counted from the library's call log) and wall time,
 *    min and median of the runs.
 *
 *   bench_spi_poll [runs]     (default 5 connects per chip; the polls once each)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "APP.h"
#include "APP_SPIAPP.h"
#include "BENCH_Spi.h"
#include "FLASHDB.h"
#include "GUI_HEADLESS.h"
#include "PROBEDLL.h"
#include "PROJ_SPI.h"
#include "SETUP.h"
#include "SPI_ENGINE.h"
#include "SYS.h"
#include "TARGET_SPI.h"
#include "ZELVO_API.h"

namespace {

std::atomic<uint32_t> _NumCalls{0};
void _CountCall(const char* sLine) {
  if (strstr(sLine, "\"fn\":") != nullptr || strstr(sLine, "{\"entry\":") != nullptr) {
    ++_NumCalls;
  }
}
void _NoSleep(uint32_t) {}

std::string Config(const char* sId, uint32_t Size, bool EnterExit) {
  std::string s = std::string(R"({"probes": [{"serial": 123456, "interfaces": [1, 5, 14], "max_speed_khz": 50000, "target": "spi"}],
    "targets": {"spi": {"core": "virtual", "vtref_mv": 3300, "spi_flash": {"id": ")") + sId + R"(", "size": )" +
                  std::to_string(Size) + R"(, "never_ready": ["C7"])";
  if (EnterExit) {
    s += R"(, "addr4": "enter_exit")";
  }
  return s + "}}}}";
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 != 0 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int Runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  char acDir[] = "/tmp/bench_spi_poll_XXXXXX";
  if (mkdtemp(acDir) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  const std::string sDir = acDir;
  setenv("XDG_CONFIG_HOME", (sDir + "/config").c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", (sDir + "/registry").c_str(), 1);
  APP_UseParviSPIApp();
  GUI_HEADLESS Gui;
  Gui.Install();
  APP_ResetReporting();
  if (SETUP_Init() != 0 || FLASHDB_Init((BENCH_ExeDir() + "/ETC/ParviSPI/Flash.xml").c_str()) != 0) {
    fprintf(stderr, "settings file or device database: cannot start\n");
    return 1;
  }
  int Failed = 0;
  struct CHIP {
    const char* sName;
    const char* sId;
    uint8_t     Capacity;
    uint32_t    Size;
    bool        FourByte;
  };
  const CHIP aChip[] = {{"16 MiB EF 40 18", "EF 40 18", 0x18, 16u << 20, false},
                        {"32 MiB EF 40 19, 4-byte mode", "EF 40 19", 0x19, 32u << 20, true}};
  printf("Connect (open, ID read, 4-byte entry, download set-up), %d runs: library calls, wall ms min / median\n", Runs);
  for (const CHIP& c : aChip) {
    const std::string sConfig = sDir + "/simprobe.json";
    std::ofstream(sConfig) << Config(c.sId, c.Size, c.FourByte);
    setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
    if (!PROBEDLL_IsLoaded() && PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND) {
      fprintf(stderr, "simulated library not found\n");
      return 1;
    }
    reinterpret_cast<void (*)(void)>(PROBEDLL_GetFunc("SIMPROBE_Restart"))();
    PROJ_Init();
    if (!BENCH_SpiProject(sDir + "/bench.parvi", c.Capacity, c.FourByte)) {
      fprintf(stderr, "%s: no project\n", c.sName);
      return 1;
    }
    std::vector<double> vMs;
    uint32_t Calls = 0;
    SPI_TEST_SetSleepFunc(nullptr);
    for (int i = 0; i < Runs; ++i) {
      _NumCalls = 0;
      VEZOREVI_EnableLogCom(_CountCall);
      const double t0 = BENCH_Seconds(CLOCK_MONOTONIC);
      int r = TARGET_Connect();
      vMs.push_back((BENCH_Seconds(CLOCK_MONOTONIC) - t0) * 1000);
      VEZOREVI_EnableLogCom(nullptr);
      Calls = _NumCalls;
      if (r != 0 || SPI_IsDownloadMode() != 1) {
        fprintf(stderr, "%s: connect failed\n%s\n", c.sName, Gui.LogText().c_str());
        ++Failed;
        break;
      }
      TARGET_Disconnect();
    }
    printf("%-30s %5u calls  %7.2f / %7.2f ms (20 ms of it the two 10 ms pauses after driving reset)\n", c.sName,
           Calls, *std::min_element(vMs.begin(), vMs.end()), Median(vMs));
    if (&c == &aChip[0]) {
      printf("\nRaw ready poll of a never-ending chip erase, 5 s deadline\n%-22s %8s %8s %8s %10s\n", "", "wall s",
             "CPU s", "CPU %", "reads/s");
      for (bool Pause : {false, true}) {
        reinterpret_cast<void (*)(void)>(PROBEDLL_GetFunc("SIMPROBE_Restart"))();  /* a chip that is not busy */
        if (TARGET_Connect() != 0) {
          fprintf(stderr, "poll: connect failed\n%s\n", Gui.LogText().c_str());
          ++Failed;
          break;
        }
        std::unique_ptr<SPI_FLASH_PARAMS> f(new SPI_FLASH_PARAMS());
        PROJ_GetFlashParams(f.get());
        SPI_SendRawCmd(&f->CmdWriteEnable, 1);
        SPI_SendRawCmd(&f->CmdEraseBulk, 1);
        _NumCalls = 0;
        VEZOREVI_EnableLogCom(_CountCall);
        SPI_TEST_SetSleepFunc(Pause ? nullptr : _NoSleep);
        const double w0 = BENCH_Seconds(CLOCK_MONOTONIC), c0 = BENCH_Seconds(CLOCK_PROCESS_CPUTIME_ID);
        int r = SPI_PollReady(f.get(), 5000);
        const double Wall = BENCH_Seconds(CLOCK_MONOTONIC) - w0, Cpu = BENCH_Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
        VEZOREVI_EnableLogCom(nullptr);
        SPI_TEST_SetSleepFunc(nullptr);
        const double Reads = _NumCalls / 2.0;  /* two transfers a read */
        printf("%-22s %8.3f %8.3f %7.1f%% %10.0f%s\n", Pause ? "with the pause rule" : "without pauses", Wall, Cpu,
               100 * Cpu / Wall, Reads / Wall, r == -1 ? "" : "  (not timed out!)");
        Failed += r == -1 ? 0 : 1;
        TARGET_Disconnect();
      }
      printf("\n");
    }
    PROJ_SetModified(0);
    PROJ_Close();
  }
  FLASHDB_Free();
  SETUP_Exit();
  Gui.Uninstall();
  std::string sCmd = "rm -rf '" + sDir + "'";
  if (system(sCmd.c_str()) != 0) {
    fprintf(stderr, "could not remove %s\n", sDir.c_str());
  }
  return Failed != 0 ? 1 : 0;
}
