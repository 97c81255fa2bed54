/* ParviSPI's program-and-verify on the simulated library, headless, as the
 * program runs it: TARGET_ProgramVerify of a raw image (bench/spi/run
 * passes a random 16 MiB one) into the erased 16 MiB EF 40 18 chip
 * (busy_reads 1, no call log), through download jobs or, with entries 45
 * and 72 hidden, through descriptor lists. Prints one line per run:
 * wall seconds, process CPU seconds and the chip's SPI virtual seconds.
 *
 *   bench_spi_engine download|lists IMAGE [runs]     (default 1 run)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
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
#include "TARGET_SPI.h"

// Sets up once, then repeats a measured run. A private temporary folder and the environment
// variables that point into it come first, because the settings, the device database and the
// simulated library are started after them. Each run restarts the library, builds a new project,
// times only the program-and-verify call and closes the project again. The first failed run ends
// the loop, and the common clean-up still follows it. The exit code is 2 for wrong arguments, 1
// for a failed start or run, otherwise 0.
int main(int argc, char** argv) {
  if (argc < 3 || (strcmp(argv[1], "download") != 0 && strcmp(argv[1], "lists") != 0)) {
    fprintf(stderr, "usage: bench_spi_engine download|lists IMAGE [runs]\n");
    return 2;
  }
  const bool Download = strcmp(argv[1], "download") == 0;
  const int Runs = argc > 3 ? atoi(argv[3]) : 1;
  // A file that cannot be opened gives an empty vector too, so the check below covers both cases.
  std::ifstream In(argv[2], std::ios::binary);
  const std::vector<char> Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (Data.empty()) {
    fprintf(stderr, "%s: no data\n", argv[2]);
    return 1;
  }
  char acDir[] = "/tmp/bench_spi_engine_XXXXXX";
  if (mkdtemp(acDir) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  const std::string sDir = acDir;
  setenv("XDG_CONFIG_HOME", (sDir + "/config").c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", (sDir + "/registry").c_str(), 1);
  unsetenv("SIMPROBE_TRACE");
  const std::string sConfig = sDir + "/simprobe.json";
  // The unnamed stream closes at the end of this statement, so the JSON is complete on disk before
  // the library is loaded. The first literal leaves the outermost brace open: the lists mode adds
  // its "library" member there, and the last "}" closes it in both modes.
  std::ofstream(sConfig) << R"({"probes": [{"serial": 123456, "interfaces": [1, 5, 14], "max_speed_khz": 50000, "target": "spi"}],
    "targets": {"spi": {"core": "virtual", "vtref_mv": 3300, "spi_flash": {"id": "EF 40 18", "size": 16777216,
        "busy_reads": {"page": 1, "sector": 1, "block": 1, "chip": 1, "status": 1}}}})"
                         << (Download ? "" : R"(, "library": {"hide_entries": [45, 72]})") << "}";
  setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
  APP_UseParviSPIApp();
  GUI_HEADLESS Gui;
  Gui.Install();
  APP_ResetReporting();
  if (SETUP_Init() != 0 || FLASHDB_Init((BENCH_ExeDir() + "/ETC/ParviSPI/Flash.xml").c_str()) != 0 ||
      PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND) {
    fprintf(stderr, "settings file, device database or simulated library: cannot start\n");
    return 1;
  }
  auto pfRestart = reinterpret_cast<void (*)(void)>(PROBEDLL_GetFunc("SIMPROBE_Restart"));
  auto pfTimeNs = reinterpret_cast<uint64_t (*)(void)>(PROBEDLL_GetFunc("SIMPROBE_GetSpiTimeNs"));
  MEMAREA* pImg = MEMAREA_Create();
  MEMAREA_AddData(pImg, 0, Data.size(), Data.data());
  int Failed = 0;
  for (int i = 0; i < Runs && Failed == 0; ++i) {
    pfRestart();  /* an erased chip */
    PROJ_Init();
    if (!BENCH_SpiProject(sDir + "/bench.parvi", 0x18, false)) {
      fprintf(stderr, "no project\n");
      return 1;
    }
    // The verdict below searches the log text, so a success line left from the run before would
    // pass a failed one.
    Gui.ClearLog();
    APP_ResetReporting();
    // The CPU clock sums all threads of the process, so it can exceed the wall time.
    const double w0 = BENCH_Seconds(CLOCK_MONOTONIC), c0 = BENCH_Seconds(CLOCK_PROCESS_CPUTIME_ID);
    TARGET_ProgramVerify(pImg);
    const double Wall = BENCH_Seconds(CLOCK_MONOTONIC) - w0, Cpu = BENCH_Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
    // The mode must match as well: a lists run that went through download jobs counts as failed,
    // even when it verified.
    const bool Ok = Gui.LogText().find("Target programmed and verified successfully.") != std::string::npos &&
                    SPI_IsDownloadMode() == (Download ? 1 : 0);
    // Printed before the verdict is acted on, so a failed run leaves its line too. 2500000000 ns
    // prints as 2.500.
    printf("%.3f %.3f %.3f\n", Wall, Cpu, pfTimeNs != nullptr ? (double)pfTimeNs() * 1e-9 : 0.0);
    if (!Ok) {
      fprintf(stderr, "%s\n", Gui.LogText().c_str());
      ++Failed;
    }
    TARGET_Disconnect();
    PROJ_SetModified(0);
    PROJ_Close();
  }
  MEMAREA_Delete(pImg);
  FLASHDB_Free();
  SETUP_Exit();
  Gui.Uninstall();
  // A folder that cannot be removed gives a message but leaves the exit code alone.
  std::string sCmd = "rm -rf '" + sDir + "'";
  if (system(sCmd.c_str()) != 0) {
    fprintf(stderr, "could not remove %s\n", sDir.c_str());
  }
  return Failed != 0 ? 1 : 0;
}
