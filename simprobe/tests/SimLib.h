/* SimLib: a fresh instance of the simulated probe library for one test.
 * The library is copied into a temporary folder and loaded from there, so
 * every instance starts with its own state, reads the configuration given
 * here and writes its own trace file.
 *
 *   SimLib Lib(R"({"probes": [{"serial": 5}]})");
 *   auto GetSN = SIM_FN(Lib, GetSN);
 */
#ifndef SIMLIB_H
#define SIMLIB_H

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZELVO_API.h"

class SimLib {
 public:
  /* sConfig: JSON text, or empty for the built-in default. sVariant: a
   * sub-folder of bin/simprobe-variants, or null for the main library. */
  explicit SimLib(const std::string& sConfig, const char* sVariant = nullptr) {
    char acTemplate[] = "/tmp/simlib-XXXXXX";
    if (mkdtemp(acTemplate) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    m_sDir = acTemplate;
    std::string sSrc = std::string(ZELVO_BIN_DIR) +
                       (sVariant != nullptr ? std::string("/simprobe-variants/") + sVariant : std::string()) +
                       "/libZelvo_x64.so";
    std::string sLib = m_sDir + "/libZelvo_x64.so";
    Copy(sSrc, sLib);
    if (!sConfig.empty()) {
      WriteFile("config.json", sConfig);
      setenv("SIMPROBE_CONFIG", Path("config.json").c_str(), 1);
    } else {
      unsetenv("SIMPROBE_CONFIG");
    }
    setenv("SIMPROBE_TRACE", Path("trace.jsonl").c_str(), 1);
    m_h = dlopen(sLib.c_str(), RTLD_NOW | RTLD_LOCAL);  /* kept loaded: its state stays reachable */
    unsetenv("SIMPROBE_CONFIG");
    unsetenv("SIMPROBE_TRACE");
    if (m_h == nullptr) {
      throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
    }
  }
  ~SimLib() {
    std::string sCmd = "rm -rf '" + m_sDir + "'";
    if (system(sCmd.c_str()) != 0) {
      /* a left-over temporary folder is harmless */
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

  std::string Path(const std::string& sRel) const { return m_sDir + "/" + sRel; }
  void WriteFile(const std::string& sRel, const std::string& sData) const {
    std::ofstream f(Path(sRel), std::ios::binary);
    f << sData;
  }
  std::string ReadFile(const std::string& sRel) const { return Slurp(Path(sRel)); }
  /* Lines of the trace file written so far. */
  std::vector<std::string> Trace() const {
    std::vector<std::string> v;
    std::istringstream s(ReadFile("trace.jsonl"));
    for (std::string sLine; std::getline(s, sLine);) {
      v.push_back(sLine);
    }
    return v;
  }

  static std::string Slurp(const std::string& sPath) {
    std::ifstream f(sPath, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void Copy(const std::string& sFrom, const std::string& sTo) {
    std::ifstream in(sFrom, std::ios::binary);
    if (!in) {
      throw std::runtime_error("cannot read " + sFrom);
    }
    std::ofstream out(sTo, std::ios::binary);
    out << in.rdbuf();
  }

 private:
  std::string m_sDir;
  void* m_h = nullptr;
};

/* The function of a row under the VEZOREVI_ prefix (ZELVO_ with SIM_ZFN). */
#define SIM_FN(Lib, Name) (Lib).Fn<ZELVO_PF_##Name>("VEZOREVI_" #Name)
#define SIM_ZFN(Lib, Name) (Lib).Fn<ZELVO_PF_##Name>("ZELVO_" #Name)

#endif
