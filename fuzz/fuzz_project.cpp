/* libFuzzer target: the project reader. Each input is a project file: the
 * text store reads it, PROJ_ReadProjectFile reads it into the project
 * record against the simulated library's device list (the Parvi simulator
 * configuration), and a record that was read is written back into the
 * store. Boxes answer their defaults (there is no main window). */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "APP.h"
#include "APP_PARVI.h"
#include "FLASHDEV.h"
#include "MCUDB.h"
#include "PROBEDLL.h"
#include "PROJ.h"
#include "PROJFILE.h"
#include "fuzz_project_common.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_UseScratchHome();
  setenv("SIMPROBE_CONFIG", ZELVO_SOURCE_DIR "/flash/tests/data/simparvi.json", 1);
  APP_UseParvi();  /* the reader's texts and questions are Parvi's */
  if (PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND || MCUDB_Init() != 0) {
    abort();  /* the simulated library belongs beside this program */
  }
  char acErr[256];
  std::string sList = std::string(ZELVO_BIN_DIR) + "/ETC/Parvi/Flash.csv";
  FLASHDEV_ReadFile(sList.c_str(), acErr, sizeof(acErr));
  PROJ_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  return FUZZ_ProjectRoundTrip(
      pData, Size, [] { return PROJ_ReadProjectFile() >= 0; }, [] { PROJ_WriteProjectFile(); });
}
