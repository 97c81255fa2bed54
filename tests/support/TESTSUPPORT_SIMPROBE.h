/*
 * The simulated probe library for tests of the programs' libraries: a
 * configuration file (SIMPROBE_CONFIG) read as JSON that the test extends,
 * written into the test's own folder and loaded through the program binding
 * (the library beside the test program, restarted on every Start so each
 * case sees its own configuration), and the library's call trace.
 * Header-only: the including tests link foundation and nlohmann_json.
 *
 *   TestSimProbe Sim(sConfigPath);  Sim.Device("SIM-CM4F")["ram"][1] = "0x8000";  Sim.Start();
 */
#ifndef TESTSUPPORT_SIMPROBE_H
#define TESTSUPPORT_SIMPROBE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PROBEDLL.h"
#include "TESTSUPPORT.h"

class TestSimProbe {
public:
  nlohmann::json Config;

  explicit TestSimProbe(const std::string& sConfigPath) : m_Tmp("simprobe_") {
    Config = nlohmann::json::parse(TestReadFile(sConfigPath));
  }
  /* A device of the configuration, by name. */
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
    TestWriteFile(m_Tmp.Path("config.json"), Config.dump(2));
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
    std::istringstream s(TestReadFile(TracePath(), ""));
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
    std::istringstream s(TestReadFile(TracePath(), ""));
    m_Mark = 0;
    for (std::string sLine; std::getline(s, sLine);) {
      ++m_Mark;
    }
  }

private:
  static const std::string& TracePath() {
    static TestTempFolder* pDir = new TestTempFolder("simtrace_");  /* one trace per process; outlives every test */
    static std::string s = pDir->Path("trace.jsonl");
    return s;
  }
  TestTempFolder m_Tmp;
  size_t m_Mark = 0;
};

#endif
