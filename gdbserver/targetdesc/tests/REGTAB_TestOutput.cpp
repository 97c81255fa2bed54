/* REGTAB_TestOutput: see the header. */
#include "REGTAB_TestOutput.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <mutex>
#include <regex>

#include "OUT.h"
#include "PROBE.h"
#include "TESTSUPPORT.h"

namespace {
// Guards _sOut; the writer, RT_Output and RT_ClearOutput each hold it just for their own access.
std::mutex _Lock;
// Has to stand before _Install, as objects in one source file are constructed in order and the
// writer appends to this string.
std::string _sOut;

/* The console writer of the tests: keeps the text. */
void _Record(const char* sText, const char* sColor) {
  (void)sColor;
  std::lock_guard<std::mutex> Guard(_Lock);
  _sOut += sText != nullptr ? sText : "";
}

/* Installed before any test runs. */
struct INSTALL {
  INSTALL() { OUT_SetConsoleWriter(_Record); }
} _Install;
}  // namespace

// Returns a copy made under the lock, so later console text does not change it.
std::string RT_Output() {
  std::lock_guard<std::mutex> Guard(_Lock);
  return _sOut;
}

void RT_ClearOutput() {
  std::lock_guard<std::mutex> Guard(_Lock);
  _sOut.clear();
}

std::string RT_StartProbe(const std::string& sDir, const std::string& sTargetKeys) {
  return RT_StartProbe(sDir, sTargetKeys, "");
}

// Stops at the first step that fails and returns its reason. With no devices and the key "fpu":
// true, the file holds {"targets": {"board": {"core": "virtual", "fpu": true}}}.
std::string RT_StartProbe(const std::string& sDir, const std::string& sTargetKeys, const std::string& sDevices) {
  std::string sConfig = sDir + "/config.json";
  TestWriteFile(sConfig, "{" + (sDevices.empty() ? "" : "\"devices\": " + sDevices + ", ") +
                             R"("targets": {"board": {"core": "virtual")" +
                             (sTargetKeys.empty() ? "" : ", " + sTargetKeys) + "}}}");
  // Must be set before the library is loaded or restarted, because the configuration is read then.
  setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
  if (PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND) {
    return "no probe library";
  }
  // If the process already has this library loaded, dlopen returns that same instance. The handle
  // is not closed, so the library stays loaded between tests.
  void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void* pfRestart = h != nullptr ? dlsym(h, "SIMPROBE_Restart") : nullptr;
  if (pfRestart == nullptr) {
    return "no back door";
  }
  reinterpret_cast<void (*)(void)>(pfRestart)();  /* the configuration is read again */
  const char* sErr = VEZOREVI_OpenEx(nullptr, nullptr);
  if (sErr != nullptr) {
    return sErr;
  }
  return VEZOREVI_Connect() == 0 ? std::string() : std::string("connect failed");
}

// Walks all allocated entries, since numbers can have gaps, and skips those without a name. Case
// matters, and the lowest number wins.
int RT_Find(const REGTAB& Table, const char* sName) {
  for (uint32_t i = 0; i < Table.NumAlloc; ++i) {
    if (Table.paEntry[i].sName != nullptr && std::string(Table.paEntry[i].sName) == sName) {
      return (int)i;
    }
  }
  return -1;
}

// sPattern needs a capturing group; without one each match would add an empty string.
std::vector<std::string> RT_Matches(const std::string& s, const char* sPattern) {
  std::vector<std::string> v;
  std::regex Re(sPattern);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), Re); it != std::sregex_iterator(); ++it) {
    v.push_back((*it)[1]);
  }
  return v;
}
