/*
 * What the tests of the command-line edition share: a run of the real
 * program build/bin/ParviCL as a child process in the test's own folder, with
 * its settings, registry, the simulated library's configuration (the flash
 * programmer's simulator configuration with a state folder and the
 * emulated Cortex-M core), the library's trace and its saved flash all in
 * that folder, under a time-out. The witnesses are the exit code, standard
 * output, the files written, the saved flash and the trace. The cases in
 * the test's own process run as Parvi: its program and option tables are
 * installed before the first case.
 *
 *   RUN r = Run({"-openprj", Project(), "-open", Firmware(), "-auto", "-exit"});
 *   EXPECT_EQ(r.Exit, 0) << r.Out;
 */
#ifndef PARVICL_TESTSUPPORT_H
#define PARVICL_TESTSUPPORT_H

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "APP_PARVI.h"
#include "TESTSUPPORT.h"

class ParviEnvironment : public ::testing::Environment {
public:
  void SetUp() override { APP_UseParvi(); }
};
inline ::testing::Environment* const g_pParviEnvironment = ::testing::AddGlobalTestEnvironment(new ParviEnvironment);

class ParviRunTest : public TempDirTest {
public:
  /* open to the checks of a table of runs */
  using TempDirTest::Dir;
  using TempDirTest::P;

  struct RUN {
    int         Exit = -1;  /* 124 or above: killed at the time-out */
    std::string Out;        /* standard output and standard error */
  };

  nlohmann::json Sim;                        /* the simulated library's configuration of the next run */
  std::map<std::string, std::string> Env;    /* the next runs' environment beside the defaults */
  std::string Program = ZELVO_BIN_DIR "/ParviCL";

  void SetUp() override {
    TempDirTest::SetUp();
    Sim = nlohmann::json::parse(TestReadFile(ZELVO_SOURCE_DIR "/flash/tests/data/simparvi.json"));
    Sim["library"]["state_dir"] = P("state");
    Sim["targets"]["board1"] = {{"core", "cortex-m"}, {"initial_state", "halted"}};
    Env["XDG_CONFIG_HOME"] = P("config");
    Env["KOVREN_REGISTRY_DIR"] = P("registry");
    Env["SIMPROBE_CONFIG"] = P("simprobe.json");
    Env["SIMPROBE_TRACE"] = P("trace.jsonl");
  }

  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
      q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
  }
  /* One run of the program in the test's folder. */
  RUN Run(const std::vector<std::string>& aArg, int TimeoutS = 120) {
    TestWriteFile(P("simprobe.json"), Sim.dump(2));
    std::string sCmd = "cd " + Quote(Dir) + " && env";
    for (const auto& e : Env) {
      sCmd += " " + Quote(e.first + "=" + e.second);
    }
    sCmd += " timeout -k 5 " + std::to_string(TimeoutS) + " " + Quote(Program);
    for (const std::string& a : aArg) {
      sCmd += " " + Quote(a);
    }
    RUN r;
    r.Exit = TestRunCommand(sCmd + " 2>&1", &r.Out);
    return r;
  }

  /* A copy of the shipped sample project (SIM-CM4F, all sectors selected). */
  std::string Project(const std::string& sName = "sim-cm4f.parvi") {
    std::string s = P(sName);
    EXPECT_TRUE(TestCopyFile(ZELVO_SOURCE_DIR "/parvi/samples/sim-cm4f.parvi", s));
    return s;
  }
  static std::string Firmware() { return ZELVO_BIN_DIR "/simprobe-target/firmware.hex"; }
  static std::string FirmwareBin() { return TestReadFile(ZELVO_BIN_DIR "/simprobe-target/firmware.bin"); }

  /* The simulated flash as the library saved it when the program ended. */
  std::string Flash() const { return TestReadFile(P("state/board1_flash_00000000.bin"), ""); }
  std::string Trace() const { return TestReadFile(P("trace.jsonl"), ""); }
  bool Traced(const std::string& s) const { return Trace().find(s) != std::string::npos; }
};

#endif
