/*
 * The real program build/bin/ParviSPI run as a child process in the case's
 * folder, offscreen, with its settings, registry, the simulated library's
 * configuration (the SPI fixture with a state folder, so the chip file
 * outlives the run) and its trace there, under a time-out. Witnesses: the
 * exit code, the program log ("-parvilog"), the files, the chip file and
 * flashrom reading it.
 */
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "TESTSUPPORT.h"

namespace {

// Each case runs the program through a shell and judges it from outside. SetUp() gives it a
// private folder and environment, Run() writes the simulator configuration, starts the program and
// returns its exit code, and Chip() and Log() read what it left behind. Log() sees something only
// if the arguments sent the program log to run.log in that folder. The command-line cases are a
// table whose rows hold the arguments, the exit code, and the texts that the log must or must not
// contain.
constexpr uint32_t kMiB16 = 16u * 1024 * 1024;

class SpiRunTest : public TempDirTest {
protected:
  // Written out anew by each Run(), like Env, so a case may change either one between runs.
  nlohmann::json Sim;
  std::map<std::string, std::string> Env;

  void SetUp() override {
    TempDirTest::SetUp();
    Sim = nlohmann::json::parse(TestReadFile(ZELVO_SOURCE_DIR "/spiflash/tests/data/simspi.json"));
    // The folder is made before the run; the simulated chip's content is later read from it.
    mkdir(P("state").c_str(), 0700);
    Sim["library"]["state_dir"] = P("state");
    Env["QT_QPA_PLATFORM"] = "offscreen";
    // Points the settings into the case's folder, so a run neither reads nor changes those of the
    // user.
    Env["XDG_CONFIG_HOME"] = P("config");
    Env["KOVREN_REGISTRY_DIR"] = P("registry");
    Env["SIMPROBE_CONFIG"] = P("simprobe.json");
    Env["SIMPROBE_TRACE"] = P("trace.jsonl");
  }
  // Wraps a text in single quotes for the shell. A quote inside closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
      q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
  }
  /* The exit code (124 or above: killed at the time-out) and the output. */
  int Run(const std::vector<std::string>& aArg, std::string* psOut = nullptr, int TimeoutS = 120) {
    TestWriteFile(P("simprobe.json"), Sim.dump(2));
    std::string sCmd = "cd " + Quote(Dir) + " && env";
    for (const auto& e : Env) {
      sCmd += " " + Quote(e.first + "=" + e.second);
    }
    // timeout sends a termination signal after TimeoutS seconds and a kill signal 5 seconds later
    // if the program still runs, so a hanging program cannot block the tests.
    sCmd += " timeout -k 5 " + std::to_string(TimeoutS) + " " + Quote(ZELVO_BIN_DIR "/ParviSPI");
    for (const std::string& a : aArg) {
      sCmd += " " + Quote(a);
    }
    std::string sOut;
    int r = TestRunCommand(sCmd + " 2>&1", &sOut);
    if (psOut != nullptr) {
      *psOut = sOut;
    }
    return r;
  }
  /* A copy of the NOR project aimed at the fixture's probe (S/N 123456). */
  std::string Project(const std::string& sName = "board.parvi") {
    std::string t = TestReadFile(ZELVO_SOURCE_DIR "/spiflash/tests/data/nor16m.parvi");
    size_t At = t.find("USBSerialNo = 0x075BCD15");
    EXPECT_NE(At, std::string::npos);
    // A missing serial line has already been recorded as a failure; the guard keeps replace() from
    // throwing on npos.
    if (At != std::string::npos) {
      // Both texts are 24 characters long. 0x0001E240 is 123456, the number of the simulated
      // probe.
      t.replace(At, 24, "USBSerialNo = 0x0001E240");
    }
    TestWriteFile(P(sName), t);
    return P(sName);
  }
  static std::vector<uint8_t> Random(size_t n, uint32_t Seed) {
    // The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on
    // every platform.
    std::mt19937 g(Seed);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i += 4) {
      const uint32_t w = g();
      // Each word is split low byte first. The second condition covers a length that is no
      // multiple of 4: for n = 6 the second word supplies only bytes 4 and 5.
      for (size_t k = 0; k < 4 && i + k < n; ++k) {
        v[i + k] = (uint8_t)(w >> (8 * k));
      }
    }
    return v;
  }
  std::string WriteBin(const std::string& sName, const std::vector<uint8_t>& v) {
    // The stream is closed when the function returns, so the file is complete before a caller
    // starts the program.
    std::ofstream f(P(sName), std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()), (std::streamsize)v.size());
    return P(sName);
  }
  std::vector<uint8_t> Chip() const {
    // A chip file that does not exist gives an empty vector, which then fails the comparison with
    // the data.
    std::ifstream f(P("state/spi_spi.bin"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  std::string Log() const { return TestReadFile(P("run.log"), ""); }
  bool Logged(const std::string& s) const { return Log().find(s) != std::string::npos; }
};

TEST_F(SpiRunTest, AProductionRunProgramsTheChipAndEndsWithZero) {
  const std::vector<uint8_t> Data = Random(kMiB16, 72);
  const std::string sData = WriteBin("fw.bin", Data);
  std::string sOut;
  EXPECT_EQ(Run({"-openprj", Project(), "-open", sData + ",0", "-auto", "-exit", "-hide", "-parvilog", P("run.log")},
                &sOut),
            0)
      << sOut << Log();
  EXPECT_TRUE(Logged("Target erased, programmed and verified successfully.")) << Log();
  EXPECT_TRUE(Logged("OK (Total ")) << Log();
  // Compared inside EXPECT_TRUE so that a mismatch prints the size and not 16 MiB of bytes.
  EXPECT_TRUE(Chip() == Data) << "chip file of " << Chip().size() << " bytes";
  // flashrom works on a copy, which keeps the chip file as the program left it.
  ASSERT_TRUE(TestCopyFile(P("state/spi_spi.bin"), P("copy.bin")));
  std::string sFlashrom;
  EXPECT_EQ(TestRunCommand("flashrom -p dummy:emulate=W25Q128FV,image=" + Quote(P("copy.bin")) + " -c W25Q128.V -v " +
                               Quote(sData) + " 2>&1",
                           &sFlashrom),
            0)
      << sFlashrom;
  EXPECT_NE(sFlashrom.find("VERIFIED"), std::string::npos) << sFlashrom;
}

TEST_F(SpiRunTest, AnUnknownOptionEndsWithOne) {
  std::string sOut;
  EXPECT_EQ(Run({"-foo", "-exit", "-hide"}, &sOut), 1) << sOut;
}

TEST_F(SpiRunTest, AHiddenExitRunWithoutItsSettingsEndsWithOne) {
  // A plain file stands where the settings folder should be, so nothing can be created below it.
  TestWriteFile(P("config"), "not a folder");
  std::string sOut;
  // A run that stopped to wait for an answer would end at the 60 second time-out with another
  // code, not with 1.
  EXPECT_EQ(Run({"-hide", "-exit"}, &sOut, 60), 1) << sOut;
}

struct LINE_CASE {
  const char*              sName;
  std::vector<std::string> aArg;        /* "@P" is the project, "@D" the data file, "@X" the folder */
  int                      Exit;
  std::vector<std::string> aLogged, aNotLogged;
};

// GoogleTest calls this to show the parameter in its messages; without it the structure would be
// printed as raw bytes.
void PrintTo(const LINE_CASE& c, std::ostream* pOut) { *pOut << c.sName; }

class SpiCommandLineTest : public SpiRunTest, public ::testing::WithParamInterface<LINE_CASE> {};

TEST_P(SpiCommandLineTest, TheOptionRuns) {
  const std::string sProject = Project();
  const std::string sData = WriteBin("small.bin", Random(4096, 5));
  std::vector<std::string> aArg;
  for (const std::string& a : GetParam().aArg) {
    std::string s = a;
    for (const auto& r : std::vector<std::pair<std::string, std::string>>{{"@P", sProject}, {"@D", sData}, {"@X", Dir}}) {
      // The search restarts at the beginning after each replacement, so the inserted path must not
      // contain the mark it replaces. "@D,0" becomes the data file's path followed by ",0".
      for (size_t At = s.find(r.first); At != std::string::npos; At = s.find(r.first)) {
        s.replace(At, r.first.size(), r.second);
      }
    }
    aArg.push_back(s);
  }
  // Added after the row's own options. In NothingRunsAfterExit they therefore follow its -exit,
  // and the log is still expected to be written.
  for (const std::string& s : {std::string("-hide"), std::string("-parvilog"), P("run.log"), std::string("-exit")}) {
    aArg.push_back(s);
  }
  const std::string sBefore = TestReadFile(sProject);
  std::string sOut;
  EXPECT_EQ(Run(aArg, &sOut), GetParam().Exit) << sOut << Log();
  for (const std::string& s : GetParam().aLogged) {
    EXPECT_TRUE(Logged(s)) << s << "\n" << Log();
  }
  for (const std::string& s : GetParam().aNotLogged) {
    EXPECT_FALSE(Logged(s)) << s << "\n" << Log();
  }
  // Tied to the row's name: renaming the row would silently drop these two checks.
  if (std::string(GetParam().sName) == "SaveProjectAs") {
    EXPECT_NE(TestReadFile(P("x.parvi"), ""), "");
    EXPECT_EQ(TestReadFile(sProject), sBefore) << "the named project is not overwritten";
  }
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SpiCommandLineTest,
    ::testing::Values(
        LINE_CASE{"ProgramVerify", {"-openprj", "@P", "-open", "@D,0", "-programverify"}, 0,
                  {"Target programmed and verified successfully."}, {}},
        LINE_CASE{"Program", {"-openprj", "@P", "-open", "@D,0", "-program"}, 0, {"Target programmed successfully"},
                  {"verified successfully"}},
        LINE_CASE{"SaveProjectAs", {"-openprj", "@P", "-saveprjas", "@X/x.parvi"}, 0, {"Project saved successfully"}, {}},
        LINE_CASE{"NothingRunsAfterExit", {"-openprj", "@P", "-exit", "-erasechip"}, 0, {"Project opened successfully"},
                  {"Erase operation"}},
        LINE_CASE{"ReadRangeWithoutItsEnd", {"-openprj", "@P", "-readrange1000"}, 1, {}, {"Target memory read successfully"}},
        LINE_CASE{"UpperCaseOption", {"-openprj", "@P", "-READCHIP"}, 0, {"Target memory read successfully"}, {}},
        LINE_CASE{"BareProjectName", {"@P", "-open", "@D,0", "-program"}, 0,
                  {"Project opened successfully", "Target programmed successfully"}, {}}),
    [](const ::testing::TestParamInfo<LINE_CASE>& i) { return std::string(i.param.sName); });

}  // namespace
