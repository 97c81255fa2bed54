/*
 * What the tests of ParviSPI_CL share: a run of the real program
 * build/bin/ParviSPI_CL as a child process in the test's own folder, with
 * its settings ("config/Kovren/ParviSPI.ini"), registry, the simulated
 * library's configuration (the SPI fixture: probe S/N 123456 "SIM" with
 * interfaces 1, 5, 14 and a 16 MiB NOR chip, with a state folder) and the
 * library's trace in that folder, under a time-out. The witnesses are the
 * exit status, standard output line by line, the files written, the saved
 * chip and the trace.
 *
 *   RUN r = Run({"-openprj", Project(), "-connect"});
 *   EXPECT_EQ(r.Exit, 0) << r.Out;
 */
#ifndef CL_TESTSUPPORT_H
#define CL_TESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TESTSUPPORT.h"

class ClRunTest : public TempDirTest {
public:
  using TempDirTest::Dir;
  using TempDirTest::P;

  struct RUN {
    int         Exit = -1;  /* 124 or above: killed at the time-out */
    std::string Out;        /* standard output and standard error */
    std::vector<std::string> Lines() const {
      std::vector<std::string> v;
      std::istringstream s(Out);
      for (std::string l; std::getline(s, l);) {
        v.push_back(l);
      }
      return v;
    }
  };

  nlohmann::json Sim;
  std::map<std::string, std::string> Env;
  std::string Program = ZELVO_BIN_DIR "/ParviSPI_CL";

  void SetUp() override {
    TempDirTest::SetUp();
    Sim = nlohmann::json::parse(TestReadFile(ZELVO_SOURCE_DIR "/spiflash/tests/data/simspi.json"));
    Sim["library"]["state_dir"] = P("state");
    Sim["probes"][0]["nickname"] = "SIM";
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

  std::string IniPath() const { return P("config/Kovren/ParviSPI.ini"); }
  void WriteIni(const std::string& sText) {
    TestRunCommand("mkdir -p " + Quote(P("config/Kovren")));
    TestWriteFile(IniPath(), sText);
  }
  /* A copy of the SPI project aimed at the fixture's probe (S/N 123456). */
  std::string Project(const std::string& sName = "board.parvi") {
    std::string s = P(sName);
    std::string t = TestReadFile(ZELVO_SOURCE_DIR "/spiflash/tests/data/nor16m.parvi");
    size_t At = t.find("USBSerialNo = 0x075BCD15");
    EXPECT_NE(At, std::string::npos);
    if (At != std::string::npos) {
      t.replace(At, 24, "USBSerialNo = 0x0001E240");
    }
    TestWriteFile(s, t);
    return s;
  }
  /* sText with the value of the project key "  <sKey> = ..." replaced (the key must be there). */
  static std::string SetKey(std::string sText, const std::string& sKey, const std::string& sValue) {
    size_t At = sText.find("  " + sKey + " = ");
    EXPECT_NE(At, std::string::npos) << sKey;
    if (At != std::string::npos) {
      size_t End = sText.find('\n', At);
      sText.replace(At, End - At, "  " + sKey + " = " + sValue);
    }
    return sText;
  }
  /* Every regular expression matched by a line of sOut, in this order. */
  static void ExpectLinesInOrder(const std::vector<std::string>& aLine, const std::vector<std::string>& aRe,
                                 const std::string& sOut) {
    size_t At = 0;
    for (const std::string& sRe : aRe) {
      std::regex Re(sRe);
      while (At < aLine.size() && !std::regex_match(aLine[At], Re)) {
        ++At;
      }
      EXPECT_LT(At, aLine.size()) << "no line (in order) matches: " << sRe << "\n" << sOut;
      ++At;
    }
  }
  /* A run of aArg, each expanded by fExpand, checked against its exit status, the output lines matched in
   * order, and texts the library's trace holds and does not hold (expanded too). */
  RUN RunAndCheck(const std::vector<std::string>& aArg, int Exit, const std::vector<std::string>& aOut,
                  const std::vector<std::string>& aTrace, const std::vector<std::string>& aNoTrace,
                  const std::function<std::string(const std::string&)>& fExpand) {
    std::vector<std::string> aExpanded;
    for (const std::string& a : aArg) {
      aExpanded.push_back(fExpand(a));
    }
    RUN r = Run(aExpanded);
    EXPECT_EQ(r.Exit, Exit) << r.Out;
    ExpectLinesInOrder(r.Lines(), aOut, r.Out);
    std::string sTrace = Trace();
    for (const std::string& t : aTrace) {
      EXPECT_NE(sTrace.find(fExpand(t)), std::string::npos) << t << "\n" << r.Out;
    }
    for (const std::string& t : aNoTrace) {
      EXPECT_EQ(sTrace.find(fExpand(t)), std::string::npos) << t;
    }
    return r;
  }
  std::string Trace() const { return TestReadFile(P("trace.jsonl"), ""); }
  bool Traced(const std::string& s) const { return Trace().find(s) != std::string::npos; }
  size_t CountTraced(const std::string& s) const {
    std::string t = Trace();
    size_t n = 0;
    for (size_t at = t.find(s); at != std::string::npos; at = t.find(s, at + 1)) {
      ++n;
    }
    return n;
  }
};

#endif
