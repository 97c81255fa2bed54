/* A scratch folder of the fuzz target's own, made once per process and
 * removed with its files when the process ends, for the targets that drive
 * code which reads and writes files: on /dev/shm when there is one (flushes
 * to the disk cost nothing there). The working folder stays as it is:
 * libFuzzer keeps its corpus by relative paths. */
#ifndef FUZZ_SCRATCH_H
#define FUZZ_SCRATCH_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

static inline const std::string& FUZZ_ScratchDir() {
  static const std::string sDir = [] {
    char acTemplate[] = "/dev/shm/zelvo_fuzz_XXXXXX";
    char acFallback[] = "/tmp/zelvo_fuzz_XXXXXX";
    const char* s = mkdtemp(acTemplate);
    if (s == nullptr) {
      s = mkdtemp(acFallback);
    }
    if (s == nullptr) {
      std::perror("fuzz scratch folder");
      std::abort();
    }
    return std::string(s);
  }();
  static const int _Removal = std::atexit([] {
    std::error_code Err;
    std::filesystem::remove_all(sDir, Err);
  });
  (void)_Removal;
  return sDir;
}

/* Writes the bytes to a file of the scratch folder; its path. */
static inline std::string FUZZ_WriteScratch(const char* sName, const void* pData, size_t Size) {
  std::string sPath = FUZZ_ScratchDir() + "/" + sName;
  FILE* f = std::fopen(sPath.c_str(), "wb");
  if (f == nullptr || std::fwrite(pData, 1, Size, f) != Size || std::fclose(f) != 0) {
    std::abort();
  }
  return sPath;
}

/* Points the settings folder and the registry stand-in into the scratch
 * folder, so a run never touches the user's own. */
static inline void FUZZ_UseScratchHome() {
  const std::string& sDir = FUZZ_ScratchDir();
  setenv("XDG_CONFIG_HOME", (sDir + "/config").c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", (sDir + "/registry").c_str(), 1);
}

#endif
