/* The simulated probe library linked into a fuzz target: a fresh session per
 * input (the library restarted on the configuration the input gives, or the
 * built-in one), run in a scratch folder of the target's own. */
#ifndef FUZZ_SIMPROBE_COMMON_H
#define FUZZ_SIMPROBE_COMMON_H

#include "ZELVO_API.h"

#include "fuzz_scratch.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" void SIMPROBE_Restart(void);

/* Restarts the library on sConfig (JSON text), or on the built-in
 * configuration for an empty text. A configuration that names a state
 * folder loses it: the library would write its files there at Close. */
static inline void FUZZ_RestartSimprobe(const std::string& sConfig) {
  unsetenv("SIMPROBE_TRACE");
  if (sConfig.empty()) {
    unsetenv("SIMPROBE_CONFIG");
  } else {
    std::string sText = sConfig;
    nlohmann::json Root = nlohmann::json::parse(sConfig, nullptr, false);
    if (!Root.is_discarded() && Root.is_object() && Root.contains("library") && Root["library"].is_object() &&
        Root["library"].contains("state_dir")) {
      Root["library"].erase("state_dir");
      sText = Root.dump();
    }
    setenv("SIMPROBE_CONFIG", FUZZ_WriteScratch("config.json", sText.data(), sText.size()).c_str(), 1);
  }
  SIMPROBE_Restart();
}

/* Sends one text command; the reply must be terminated within its buffer. */
static inline int FUZZ_Command(const std::string& sCmd, uint32_t ReplySize = 256) {
  char acReply[256];
  if (ReplySize > sizeof(acReply)) {
    ReplySize = sizeof(acReply);
  }
  std::memset(acReply, 'x', sizeof(acReply));
  int r = VEZOREVI_ExecCommand(sCmd.c_str(), acReply, (int32_t)ReplySize);
  if (ReplySize > 0 && std::memchr(acReply, 0, ReplySize) == nullptr) {
    std::abort();
  }
  return r;
}

#endif
