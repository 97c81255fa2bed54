/* The operation log, in the test's own process with the clock fixed:
 * golden standard output written by hand for a successful and a failed
 * "-open" at log levels 1, 3 and 9, the program log file (the same text
 * with CR LF), "-parvilog" twice, without its value, and switched off; and,
 * as a program, "-verbose" in front of LOG/LogLevel. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CL.h"
#include "CL_TestSupport.h"
#include "SYS.h"

namespace {

// Version and date are the values RunHere puts into the simulated library: 10203 is shown as
// V1.02c.
const char kBanner[] =
    "Kovren Parvi SPI V9.64 Command Line Version\n"
    "VezorEVI.dll V1.02c (DLL compiled Jul 29 2026 12:00:00)\n"
    "\n"
    "Creating new project file [Default.parvi] ...\n";
const char kEnd[] = "Close project\n";

// The time is 0.000 because the clock stands still during the run.
const char kOpenOk[] =
    "Opening data file [{dir}/d.hex] ...\n"
    "- Data file opened successfully (20 bytes, 2 ranges)\n"
    "- Completed after 0.000 seconds.\n";

// The error appears twice: indented where it happens, and again without indent when the operation
// ends.
const char kOpenFailed[] =
    "Opening data file [{dir}/d.xyz] ...\n"
    "- ERROR: Unsupported file type (*.xyz)\n"
    "- Failed to open data file\n"
    "ERROR: Unsupported file type (*.xyz)\n";

}  // namespace

class ClLog : public ClRunTest {
public:
  /* CL_Main in this process, standard output captured. */
  std::string RunHere(const std::vector<std::string>& aArg, int* pExit) {
    // CL_Main runs in this process, so the folders and the simulator's files must be set in the
    // test's own environment before the call.
    setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    setenv("KOVREN_REGISTRY_DIR", P("registry").c_str(), 1);
    setenv("SIMPROBE_TRACE", P("trace.jsonl").c_str(), 1);
    setenv("SIMPROBE_CONFIG", P("simprobe.json").c_str(), 1);
    Sim["library"]["dll_version"] = 10203;
    Sim["library"]["compile_date"] = "Jul 29 2026 12:00:00";
    // Written after the library values were changed and before CL_Main, so the run sees them.
    TestWriteFile(P("simprobe.json"), Sim.dump(2));
    SYS_TIME t{};
    t.Year = 2026, t.Month = 7, t.Day = 29, t.Hour = 12;
    SYS_TEST_SetFixedClock(&t, 5000);
    // The first entry stands for the program name, which the option scan skips. The argv pointers
    // refer into these strings, so the vector must not change once they are taken.
    std::vector<std::string> aCopy = {"ParviSPI_CL"};
    aCopy.insert(aCopy.end(), aArg.begin(), aArg.end());
    std::vector<char*> argv;
    for (std::string& s : aCopy) {
      argv.push_back(&s[0]);
    }
    argv.push_back(nullptr);
    // Text still buffered would otherwise be written into the captured file after descriptor 1 is
    // redirected.
    std::fflush(stdout);
    int Saved = dup(1);
    int fd = open(P("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
    *pExit = CL_Main((int)aCopy.size(), argv.data());
    // Flushed before descriptor 1 is put back, or the rest of the run's output would miss the
    // file.
    std::fflush(stdout);
    dup2(Saved, 1);
    close(Saved);
    return TestReadFile(P("stdout.txt"));
  }
  std::string Expand(std::string s) const {
    for (size_t At; (At = s.find("{dir}")) != std::string::npos;) {
      s.replace(At, 5, Dir);
    }
    return s;
  }
  void Fixtures(int Level) {
    WriteIni("[LOG]\r\nLogLevel = " + std::to_string(Level) + "\r\n");
    // Sixteen bytes at 0x0000 and four at 0x0020, with a gap between them: the 20 bytes in 2
    // ranges of the golden text.
    TestWriteFile(P("d.hex"), ":10000000000102030405060708090A0B0C0D0E0F78\n:040020001122334432\n:00000001FF\n");
  }
};

class ClLogLevel : public ClLog, public ::testing::WithParamInterface<int> {};

// The same text is expected at every level, so these lines must not depend on LogLevel. The
// successful open comes first and the failure second; the exit status 1 comes from the second.
TEST_P(ClLogLevel, OpenSucceedsAndFails) {
  Fixtures(GetParam());
  int Exit = -1;
  std::string Out = RunHere({"-open", P("d.hex"), "-open", P("d.xyz")}, &Exit);
  EXPECT_EQ(Exit, 1);
  EXPECT_EQ(Out, Expand(std::string(kBanner) + kOpenOk + kOpenFailed + kEnd));
}

INSTANTIATE_TEST_SUITE_P(Levels, ClLogLevel, ::testing::Values(1, 3, 9));

TEST_F(ClLog, TheLogFileHoldsTheSameTextWithCrLf) {
  Fixtures(3);
  TestWriteFile(P("run.log"), "older text\n");
  int Exit = -1;
  // The option is given twice, the second time attached and after "-open". The file still holds
  // the banner and the whole run, since the pre-scan reads all arguments before the first output.
  std::string Out = RunHere({"-parvilog", P("first.log"), "-open", P("d.hex"), "-parvilog" + P("run.log")}, &Exit);
  EXPECT_EQ(Exit, 0);
  std::string Want = Expand(std::string(kBanner) + kOpenOk + kEnd);
  EXPECT_EQ(Out, Want);
  std::string CrLf;
  for (char c : Want) {
    CrLf += c == '\n' ? "\r\n" : std::string(1, c);
  }
  EXPECT_EQ(TestReadFile(P("run.log")), CrLf);            /* made anew: the older text is gone */
  // The log file is created only after the whole scan, so the first path is never opened.
  EXPECT_EQ(TestReadFile(P("first.log")), "<missing>");  /* the second path wins */
}

TEST_F(ClLog, ParviLogWithoutItsValueEndsBeforeAnythingRuns) {
  Fixtures(3);
  // Starts at 0 so that the -1 expected below can only come from CL_Main.
  int Exit = 0;
  std::string Out = RunHere({"-open", P("d.hex"), "-parvilog"}, &Exit);
  EXPECT_EQ(Exit, -1);
  EXPECT_NE(Out.find("ERROR: Missing command line parameter after option \"-parvilog\"."), std::string::npos) << Out;
  // "-open" stands before the faulty option, yet it must not run: the pre-scan fails before the
  // script starts.
  EXPECT_EQ(Out.find("Opening data file"), std::string::npos) << Out;
  RUN r = Run({"-parvilog"});
  EXPECT_EQ(r.Exit, 255) << r.Out;  /* -1 as the process status */
}

// The second run, with only the switch changed, is the control: it shows that the path is usable
// and that the missing file was due to the switch.
TEST_F(ClLog, NoFileWhileProgramLoggingIsOff) {
  WriteIni("[LOG]\r\nEnableParviLog = 0\r\nParviLogFile = \"" + P("p.log") + "\"\r\n");
  TestWriteFile(P("d.hex"), ":00000001FF\n");
  int Exit = -1;
  RunHere({"-open", P("d.hex")}, &Exit);
  EXPECT_EQ(TestReadFile(P("p.log")), "<missing>");
  WriteIni("[LOG]\r\nEnableParviLog = 1\r\nParviLogFile = \"" + P("p.log") + "\"\r\n");
  RUN r = Run({"-open", P("d.hex")});
  EXPECT_NE(TestReadFile(P("p.log")).find("Opening data file"), std::string::npos) << r.Out;
}

/* "-verbose9" shows the step lines of the connection at LogLevel 1, which
 * LogLevel 1 alone hides; the settings file keeps its value. */
TEST_F(ClRunTest, VerboseRaisesTheLevelOfThisRunOnly) {
  WriteIni("[LOG]\r\nLogLevel = 1\r\n");
  std::string sIni = TestReadFile(IniPath());
  std::string sPrj = Project();
  RUN Quiet = Run({"-openprj", sPrj, "-connect"});
  RUN Loud = Run({"-verbose9", "-openprj", sPrj, "-connect"});
  EXPECT_EQ(Quiet.Exit, 0) << Quiet.Out;
  EXPECT_EQ(Loud.Exit, 0) << Loud.Out;
  auto Count = [](const RUN& r, const std::string& sPrefix) {
    size_t n = 0;
    for (const std::string& l : r.Lines()) {
      // rfind from position 0 can match only at the start of the line, so this is a prefix test.
      n += l.rfind(sPrefix, 0) == 0 ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(Count(Quiet, "- Connecting via USB"), 0u) << Quiet.Out;
  EXPECT_EQ(Count(Loud, "- Connecting via USB to probe/ programmer with SN 123456"), 1u) << Loud.Out;
  // The margin of four asks for several extra step lines, not just the one checked above.
  EXPECT_GT(Count(Loud, "- "), Count(Quiet, "- ") + 4);
  // Only the start of the file is compared, which leaves room for entries added behind the
  // original text, such as the last project.
  EXPECT_EQ(TestReadFile(IniPath()).rfind(sIni, 0), 0u) << "never stored";
}
