/*
 * TGT_TestBench: the target control layer against the simulated probe
 * library, loaded through the real console binding. A case starts from the
 * configuration sim-m4f.json (beside the test firmware in bin/gdbserver-fw/)
 * with a JSON merge patch applied ("variants by field"; "devices" or
 * "probes" given as an object patch the first entry), the library's
 * trace switched on, and the console output of the layer captured.
 *
 *   TEST_F(TgtBench, X) { Start(R"({"targets": {"board": {"vtref_mv": 999}}})"); ... }
 *
 * Each case is its own process (the library reads its configuration when
 * it is loaded), so Start is called once per case.
 */
#ifndef TGT_TESTBENCH_H
#define TGT_TESTBENCH_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "PROBE.h"
#include "SP_BackDoor.h"
#include "TESTSUPPORT.h"
#include "TGT.h"

/* The layer's console text so far (every thread's), and a reset of it. */
std::string TB_Output();
void TB_ClearOutput();
/* Called with each piece of console text as it is written (null: none). */
void TB_SetOutputHook(void (*pfHook)(const char* sText));

class TgtBench : public ::testing::Test {
 protected:
  /* Writes sim-m4f.json with the patch applied into the case's folder as
   * sName (flash_image made absolute); its path. */
  std::string WriteConfig(const std::string& sPatch, const std::string& sName = "config.json");
  /* Writes the patched configuration, points the library at it and loads
   * the library; the back door is looked up. */
  void Start(const std::string& sPatch = "{}");
  /* Start, then probe and target connect over SWD (both must succeed). */
  void Connect(const std::string& sPatch = "{}");
  void TearDown() override;

  /* The trace so far, one JSON object per line. */
  std::vector<nlohmann::json> Trace() const;
  /* Trace lines of calls to the export sFn (e.g. "VEZOREVI_Step"). */
  std::vector<nlohmann::json> Calls(const std::string& sFn) const;
  /* The text commands in the order they were sent. */
  std::vector<std::string> Commands() const;
  /* Number of trace lines so far (a mark for Since). */
  size_t TraceMark() const { return Trace().size(); }

  /* An address of the test firmware's symbol (Thumb bit cleared). */
  uint32_t Sym(const std::string& sName);
  /* Whether the output holds a line matching the pattern. */
  static bool HasLine(const std::string& sPattern);
  /* Runs from the current state until the poll sees the halt (bounded). */
  static bool ContinueUntilHalted(int MaxPolls = 200);
  /* Runs Fn in a child process (a library load of its own, for a table of
   * configurations): true when Fn returned true there. */
  bool InChild(const std::function<bool()>& Fn);
  /* Halts the core and sets test_mode, then lets it run to the next halt. */
  void RunMode(int Mode);

  TestTempFolder m_Dir;
  std::string m_sTrace;
  std::map<std::string, uint32_t> m_Syms;
  SIMPROBE_PF_ReadMem* m_pfRead = nullptr;
  SIMPROBE_PF_WriteMem* m_pfWrite = nullptr;
  SIMPROBE_PF_GetViolationCount* m_pfViolations = nullptr;
};

#endif
