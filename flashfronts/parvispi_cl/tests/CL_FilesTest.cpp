/* Data files, the project at the end of a run and the log overrides, as a
 * program: every extension opened (the inputs made by srec_cat from one
 * binary), saved ranges and files compared with srec_cat and srec_cmp, the
 * C array, the project saved only with AutoSaveProject, "-zelvolog" and
 * "-parvilog" leaving "ParviSPI.ini" as it was. */
#include <string>
#include <vector>

#include "CL_TestSupport.h"

namespace {

// Byte i is i * 7 + Seed, cut to eight bits: seed 3 gives 03 0A 11 18. The step is odd, so the
// pattern repeats only after 256 bytes and a shifted range shows up in a comparison.
std::string Counting(size_t n, unsigned Seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    s[i] = (char)((i * 7 + Seed) & 0xFF);
  }
  return s;
}

}  // namespace

class ClFiles : public ClRunTest {
public:
  /* in.bin (300 bytes at 0x100 as in.hex) in every form srec_cat writes. */
  void MakeInputs() {
    // 300 bytes are 0x12C, so with the offset the data covers 0x100 to 0x22B.
    TestWriteFile(P("in.bin"), Counting(300, 3));
    struct FORM { const char* sFile; const char* sFormat; };
    const FORM aForm[] = {{"in.hex", "-Intel"}, {"in.mot", "-Motorola"}, {"in.srec", "-Motorola"},
                          {"in.s19", "-Motorola"}, {"in.s37", "-Motorola"}, {"in.s", "-Motorola"},
                          {"in.txt", "-Texas_Instruments_TeXT"}};
    for (const FORM& f : aForm) {
      ASSERT_EQ(TestRunCommand("srec_cat " + Quote(P("in.bin")) + " -binary -offset 0x100 -o " + Quote(P(f.sFile)) +
                               " " + f.sFormat),
                0);
    }
  }
};

// Opens eight files with the path attached to "-open", then the binary with path and address as
// separate arguments, and last a project through the same option. All of it is one run, so a
// single failure shows in the exit status.
TEST_F(ClFiles, EveryExtensionOpens) {
  MakeInputs();
  TestWriteFile(P("in.raw"), Counting(300, 3));
  std::vector<std::string> aArg;
  const char* aFile[] = {"in.mot", "in.srec", "in.s19", "in.s37", "in.s", "in.hex", "in.txt", "in.raw"};
  for (const char* s : aFile) {
    aArg.push_back("-open" + P(s));
  }
  aArg.push_back("-open");
  aArg.push_back(P("in.bin"));
  aArg.push_back("0x100");
  std::string sPrj = Project();
  aArg.push_back("-open" + sPrj);
  RUN r = Run(aArg);
  EXPECT_EQ(r.Exit, 0) << r.Out;
  size_t n = 0;
  for (const std::string& l : r.Lines()) {
    n += l == "- Data file opened successfully (300 bytes, 1 range)" ? 1 : 0;
  }
  // Eight attached files and in.bin make nine. The whole line is compared, so a wrong byte or
  // range count is missed from the sum as well.
  EXPECT_EQ(n, 9u) << r.Out;
  EXPECT_EQ(r.Out.find("Opening data file [" + sPrj), std::string::npos) << "a project is no data file";
  EXPECT_NE(r.Out.find("Opening project file [" + sPrj + "] ..."), std::string::npos) << r.Out;
}

// One run mixes the spellings: a range joined by a comma, an attached path, a range as its own
// argument, no range at all, and "-save" after "-saveas". The end address is inclusive, so
// 0x100,0x1FF saves 256 bytes.
TEST_F(ClFiles, SavedFilesMatchSrecord) {
  MakeInputs();
  RUN r = Run({"-open", P("in.hex"), "-saveas", P("out.bin") + ",0x100,0x1FF", "-saveas" + P("out.hex"),
               "-saveas", P("out.c"), "0x100,0x103", "-saveas", P("all.bin"), "-saveas", P("part.bin"),
               "-save0x110,0x11F"});
  EXPECT_EQ(r.Exit, 0) << r.Out;
  // The expected bytes come from srec_cat, not from the program under test. Its crop end is
  // exclusive, hence 0x200 for a range ending at 0x1FF, and the negative offset moves the data to
  // 0 so that the binary has no leading gap.
  auto Crop = [&](const char* sFrom, const char* sTo, const char* sOffset) {
    std::string s;
    EXPECT_EQ(TestRunCommand("srec_cat " + Quote(P("in.hex")) + " -Intel -crop " + sFrom + " " + sTo + " -offset " +
                             sOffset + " -o - -binary", &s), 0);
    return s;
  };
  std::string sWant = Crop("0x100", "0x200", "-0x100");
  EXPECT_EQ(sWant.size(), 256u);
  EXPECT_EQ(TestReadFile(P("out.bin")), sWant);
  // srec_cmp compares addresses and data, so the record length chosen by the writer does not
  // matter.
  EXPECT_EQ(TestRunCommand("srec_cmp " + Quote(P("in.hex")) + " -Intel " + Quote(P("out.hex")) + " -Intel"), 0);
  std::string sC = TestReadFile(P("out.c"));
  // 0x100 to 0x103 are four bytes, the first four of Counting with seed 3, and the lines end with
  // CR LF.
  EXPECT_NE(sC.find("[0x4] = {\r\n  0x03, 0x0A, 0x11, 0x18\r\n"), std::string::npos) << sC;
  /* without a range the whole image; "-save" writes the remembered path with its own range */
  EXPECT_EQ(TestReadFile(P("all.bin")), Crop("0x100", "0x22C", "-0x100"));
  EXPECT_EQ(TestReadFile(P("part.bin")), Crop("0x110", "0x120", "-0x110"));
}

// The first open fails on digits that are not hexadecimal, so the save has no image to write. The
// third option still reports its own error, which shows that the script goes on after a failed
// step.
TEST_F(ClFiles, ReaderErrorsLeaveNoImage) {
  TestWriteFile(P("bad.hex"), ":10000000zz\n");
  RUN r = Run({"-open", P("bad.hex"), "-saveas", P("o.hex"), "-open", P("x.elf")});
  EXPECT_EQ(r.Exit, 1) << r.Out;
  EXPECT_NE(r.Out.find("- Failed to open data file"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("ERROR: Failed to save data file."), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Unsupported file type (*.elf)"), std::string::npos) << r.Out;
  EXPECT_EQ(TestReadFile(P("o.hex")), "<missing>");
}

// "-programX" is a probe for the end of the script: it would be reported as unknown if parsing
// went on after the refused name.
TEST_F(ClFiles, FileNamesLongerThan511AreRefused) {
  std::string sLong = P(std::string(520, 'a') + ".hex");
  RUN r = Run({"-open" + sLong, "-programX"});
  EXPECT_EQ(r.Exit, 1) << r.Out;
  EXPECT_NE(r.Out.find("ERROR: CMDLINE_GetString: String to long"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("Unknown command line parameter"), std::string::npos) << "the script ended";
}

TEST_F(ClFiles, TheProjectIsSavedOnlyWithAutoSave) {
  std::string sPrj = Project();
  std::string sBefore = TestReadFile(sPrj);
  RUN r = Run({"-openprj", sPrj, "-speed", "12000"});
  EXPECT_EQ(r.Exit, 0) << r.Out;
  // The new speed was used in this run only; without the setting the file must stay equal byte for
  // byte.
  EXPECT_EQ(TestReadFile(sPrj), sBefore);
  WriteIni("[PROJECT]\r\nAutoSaveProject = 1\r\n");
  r = Run({"-openprj", sPrj, "-speed", "12000"});
  EXPECT_EQ(r.Exit, 0) << r.Out;
  EXPECT_NE(TestReadFile(sPrj).find("Speed0 = 12000"), std::string::npos) << TestReadFile(sPrj);
}

// The settings file is compared whole, so even a rewritten line or changed order would fail.
TEST_F(ClFiles, LogOverridesNeverReachTheSettingsFile) {
  /* the project layer records the last project: already there, so the file can stay byte-equal */
  WriteIni("[LOG]\r\nLogLevel = 3\r\nZelvoLogFile = \"" + P("kept.log") + "\"\r\n[PROJECT]\r\nCurrent=\"Default.parvi\"\r\n");
  std::string sIni = TestReadFile(IniPath());
  RUN r = Run({"-zelvolog", P("z.log"), "-parvilog", P("run.log"), "-usb123456", "-connect"});
  // Shows that the override reached the library; otherwise an ignored option would pass the
  // comparison below too.
  EXPECT_TRUE(Traced(P("z.log"))) << Trace();
  EXPECT_EQ(TestReadFile(IniPath()), sIni);
  // The banner is the first output of a run, so finding it here proves the path was taken before
  // anything was printed.
  EXPECT_NE(TestReadFile(P("run.log")).find("Command Line Version"), std::string::npos);
}
