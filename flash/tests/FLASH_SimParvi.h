/*
 * The flash tests' simulated probe library: the Parvi simulator
 * configuration (tests/data/simparvi.json) as a JSON value a test extends,
 * written into the test's folder and loaded through the program binding
 * (the library beside the test program, restarted on every Start so each
 * case sees its own configuration), and the library's call trace.
 *
 *   SimParvi Sim;  Sim.Config["library"]["report_devices"] = 4;  Sim.Start();
 */
#ifndef FLASH_SIMPARVI_H
#define FLASH_SIMPARVI_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "FLASH_TestSupport.h"
#include "PROBEDLL.h"

namespace flashtest {

class SimParvi {
 public:
  nlohmann::json Config;

  SimParvi() {
    Config = nlohmann::json::parse(TestReadFile(std::string(ZELVO_SOURCE_DIR) + "/flash/tests/data/simparvi.json"));
  }
  /* The index of a device of the configuration. */
  nlohmann::json& Device(const std::string& sName) {
    for (nlohmann::json& d : Config["devices"]) {
      if (d["name"] == sName) {
        return d;
      }
    }
    throw std::runtime_error("no device " + sName);
  }
  /* Writes the configuration and (re)starts the library with it. */
  void Start() {
    WriteText(m_Tmp.Path("config.json"), Config.dump(2));
    setenv("SIMPROBE_CONFIG", m_Tmp.Path("config.json").c_str(), 1);
    if (!PROBEDLL_IsLoaded()) {
      setenv("SIMPROBE_TRACE", TracePath().c_str(), 1);  /* read when the library is loaded */
    }
    ASSERT_NE(PROBEDLL_Load(0), PROBEDLL_LOAD_NOT_FOUND);
    /* the simulated library's test control: drop every state, read the configuration again */
    auto pfRestart = reinterpret_cast<void (*)(void)>(PROBEDLL_GetFunc("SIMPROBE_Restart"));
    ASSERT_NE(pfRestart, nullptr);
    pfRestart();
    MarkTrace();
  }
  /* Trace lines written since the last mark. */
  std::vector<std::string> Trace() const {
    std::vector<std::string> v;
    std::istringstream s(ReadText());
    size_t n = 0;
    for (std::string sLine; std::getline(s, sLine); ++n) {
      if (n >= m_Mark) {
        v.push_back(sLine);
      }
    }
    return v;
  }
  /* Trace lines since the mark that begin with sPrefix. */
  size_t CountTrace(const std::string& sPrefix) const {
    size_t n = 0;
    for (const std::string& s : Trace()) {
      n += s.compare(0, sPrefix.size(), sPrefix) == 0 ? 1 : 0;
    }
    return n;
  }
  void MarkTrace() {
    std::istringstream s(ReadText());
    m_Mark = 0;
    for (std::string sLine; std::getline(s, sLine);) {
      ++m_Mark;
    }
  }

 private:
  static const std::string& TracePath() {
    static TempDir* pDir = new TempDir();  /* one trace per process; the folder outlives every test */
    static std::string s = pDir->Path("trace.jsonl");
    return s;
  }
  static std::string ReadText() {
    Bytes v = ReadBytes(TracePath());
    return std::string(v.begin(), v.end());
  }
  TempDir m_Tmp;
  size_t m_Mark = 0;
};

}  // namespace flashtest

#endif
