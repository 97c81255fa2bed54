/* libFuzzer target: Parvi's command line: the arguments regrouped as the
 * command-line edition gets them, then the start-up pass of the option
 * handlers (overrides, connection, window state, help) on the simulated
 * library. The options that name a file to write (the two logs, the device
 * description path) are left out: a fuzzer must not write where its input
 * says. Boxes answer their defaults (there is no main window). */
#include <cstdlib>
#include <string>
#include <vector>

#include "APP.h"
#include "APP_PARVI.h"
#include "CMDLINE.h"
#include "PARVICL.h"
#include "PROBEDLL.h"
#include "fuzz_cmdline_common.h"
#include "fuzz_scratch.h"

namespace {

bool _WritesAFile(const char* sOption) {
  for (const char* s : {"-parvilog", "-zelvolog", "-zelvodevicesxmlpath"}) {
    if (std::string(sOption) == s) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_UseScratchHome();
  setenv("SIMPROBE_CONFIG", ZELVO_SOURCE_DIR "/flash/tests/data/simparvi.json", 1);
  APP_UseParvi();
  if (PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND) {
    abort();  /* the simulated library belongs beside this program */
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  FUZZ_ARGS Args(pData, Size, "Parvi");
  std::vector<std::string> aGroup = PARVICL_GetArguments(Args.argc(), Args.argv());
  std::vector<char*> apGroup;
  for (size_t i = 0; i < aGroup.size(); ++i) {
    std::string& s = aGroup[i];
    if (i > 1 && (s.empty() || s[0] != '-')) {
      return 0;  /* the parser would join it to the group before: not this target's concern */
    }
    const char* sOption = CMDLINE_GetOptionText(CMDLINE_FindOption(s.c_str()));
    if (sOption != nullptr && _WritesAFile(sOption)) {
      continue;
    }
    apGroup.push_back(&s[0]);
  }
  int NumGroups = (int)apGroup.size();
  apGroup.push_back(nullptr);
  APP_ResetReporting();
  CMDLINE_Reset();
  APP_SetCmdLineError(0);
  CMDLINE_Parse(NumGroups, apGroup.data(), CMDLINE_PASS_PRE);
  return 0;
}
