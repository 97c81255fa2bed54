/* SimLib: a fresh instance of the simulated probe library for one test.
 * The library is copied into a temporary folder (removed when the instance
 * ends) and loaded from there, so every instance starts with its own state,
 * reads the configuration given here and writes its own trace file.
 *
 *   SimLib Lib(R"({"probes": [{"serial": 5}]})");
 *   auto GetSN = SIM_FN(Lib, GetSN);
 */
#ifndef SP_TESTLIB_H
#define SP_TESTLIB_H

#include <dlfcn.h>
#include <stdlib.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TESTSUPPORT.h"
#include "ZELVO_API.h"

class SimLib {
 public:
  /* sConfig: JSON text, or empty for the built-in default. sVariant: a
   * sub-folder of bin/simprobe-variants, or null for the main library.
   * Trace false: the library runs without a trace file. */
  explicit SimLib(const std::string& sConfig, const char* sVariant = nullptr, bool Trace = true) {
    if (!m_Dir.Make("simlib-")) {
      throw std::runtime_error("cannot make a temporary folder");
    }
    std::string sSrc = std::string(ZELVO_BIN_DIR) +
                       (sVariant != nullptr ? std::string("/simprobe-variants/") + sVariant : std::string()) +
                       "/libZelvo_x64.so";
    std::string sLib = Path("libZelvo_x64.so");
    if (!TestCopyFile(sSrc, sLib)) {
      throw std::runtime_error("cannot copy " + sSrc);
    }
    if (!sConfig.empty()) {
      WriteFile("config.json", sConfig);
      setenv("SIMPROBE_CONFIG", Path("config.json").c_str(), 1);
    } else {
      unsetenv("SIMPROBE_CONFIG");
    }
    if (Trace) {
      setenv("SIMPROBE_TRACE", Path("trace.jsonl").c_str(), 1);
    } else {
      unsetenv("SIMPROBE_TRACE");
    }
    m_h = dlopen(sLib.c_str(), RTLD_NOW | RTLD_LOCAL);  /* kept loaded: its state stays reachable */
    unsetenv("SIMPROBE_CONFIG");
    unsetenv("SIMPROBE_TRACE");
    if (m_h == nullptr) {
      throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
    }
  }

  template <typename F>
  F* Fn(const char* sName) const {
    void* p = dlsym(m_h, sName);
    if (p == nullptr) {
      throw std::runtime_error(std::string("missing export ") + sName);
    }
    return reinterpret_cast<F*>(p);
  }
  void* Sym(const char* sName) const { return dlsym(m_h, sName); }
  /* Unloads the library (its unload handlers run); no function of it may
   * be called afterwards. */
  void Unload() {
    if (m_h != nullptr) {
      dlclose(m_h);
      m_h = nullptr;
    }
  }

  std::string Path(const std::string& sRel) const { return m_Dir.Path(sRel); }
  void WriteFile(const std::string& sRel, const std::string& sData) const { m_Dir.Write(sRel, sData); }
  /* A file of the instance's folder; empty when it does not exist. */
  std::string ReadFile(const std::string& sRel) const { return TestReadFile(Path(sRel), ""); }
  /* Lines of the trace file written so far. */
  std::vector<std::string> Trace() const {
    std::vector<std::string> v;
    std::istringstream s(ReadFile("trace.jsonl"));
    for (std::string sLine; std::getline(s, sLine);) {
      v.push_back(sLine);
    }
    return v;
  }

 private:
  TestTempFolder m_Dir;  /* removed with the library copy and its files */
  void* m_h = nullptr;
};

/* The function of a row under the VEZOREVI_ prefix (ZELVO_ with SIM_ZFN). */
#define SIM_FN(Lib, Name) (Lib).Fn<ZELVO_PF_##Name>("VEZOREVI_" #Name)
#define SIM_ZFN(Lib, Name) (Lib).Fn<ZELVO_PF_##Name>("ZELVO_" #Name)

#endif
