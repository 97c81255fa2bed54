/* The command-line edition run as a program, one case per run: opening,
 * programming and verifying the test firmware on the simulated SIM-CM4F,
 * erasing, reading back and saving, the mended faults ("-program" after a
 * bare project name, "-save" with a range, "SuppressGUI = 0" after an
 * error, a first "-DisHD" argument, a hidden exit run without settings),
 * errors that end with 1, the connection and log overrides reaching the
 * library, and the help. Each case has its own folder, the library's saved
 * flash and trace as witnesses. */
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CMDLINE.h"
#include "CMDLINE_PARVI.h"
#include "PARVICL.h"
#include "PARVICL_TestSupport.h"

// Declared ahead because the two types need each other: RUN_CASE holds callbacks that take a
// ParviRun&, and ParviRun has RUN_CASE as its parameter type.
class ParviRun;

namespace {

// 16 KB; eight such sectors end at 0x20000, where the single 128 KB sector begins.
const uint32_t kSector = 0x4000;  /* the first sectors of SIM-CM4F */

// One row of the table below. The rows are filled by position, so a new field goes at the end or
// every row has to change. TEST_P uses a row in the order Before, the run with aArg, Exit, aOut,
// aTrace, Check.
struct RUN_CASE {
  const char*              sName;
  // Run quotes each element for the shell, so blanks and double quotes in it reach the program as
  // part of one argument; "\"{dir}/a b/p.parvi\"" arrives with its quotes still on.
  std::vector<std::string> aArg;    /* "{prj}": a copy of the sample project, "{fw}": the firmware's HEX file,
                                       "{dir}": the case's folder */
  int                      Exit;
  // Each text is searched for on its own, so order and repetition are not checked. Placeholders
  // are expanded here too, and standard error counts as well because Run merges it in.
  std::vector<std::string> aOut;    /* texts standard output holds */
  std::vector<std::string> aTrace;  /* texts the library's trace holds ("{dir}" as above) */
  // Called after SetUp and before the run, so it can still change Sim, Env and Program. A failed
  // ASSERT in a callback leaves that callback only; the case goes on.
  std::function<void(ParviRun&)> Before;  /* may be empty */
  std::function<void(ParviRun&)> Check;   /* may be empty */
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RUN_CASE. Without it a failing case would show the raw bytes of the row.
void PrintTo(const RUN_CASE& c, std::ostream* pOut) { *pOut << c.sName; }

/* The help as the program prints it: the box's title, the table's help
 * text with plain line feeds, the edition's own line. */
std::string _PrintedHelp() {
  // The first call has no buffer and serves for the length alone. One byte more is provided for
  // the terminating zero, which the resize below takes off again so that it does not get into the
  // text searched for.
  std::string s(CMDLINE_GetHelpText(nullptr, 0) + 1, '\0');
  CMDLINE_GetHelpText(&s[0], (uint32_t)s.size());
  s.resize(s.size() - 1);
  std::string Plain;
  for (size_t i = 0; i < s.size(); ++i) {
    // A carriage return is dropped only directly before a line feed, as the program's own line
    // output does: "a\r\nb" becomes "a\nb", while a lone one stays. The length test keeps the look
    // ahead inside the string.
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) {
      Plain += s[i];
    }
  }
  return "Commandline: " + Plain + PARVICL_HELP_NOTE + "\n";
}

}  // namespace

// googletest makes a new object for each row, so what a Before changes in Sim, Env or Program, and
// the remembered project path, end with that row.
class ParviRun : public ParviRunTest, public ::testing::WithParamInterface<RUN_CASE> {
public:
  // Replaces one placeholder per pass and starts again until none is left, so a text may hold
  // several. Inserted text is scanned again and must therefore not contain a placeholder itself.
  // The argument is a copy, which leaves the constant table untouched.
  std::string Expand(std::string s) {
    for (;;) {
      size_t At;
      if ((At = s.find("{prj}")) != std::string::npos) {
        // The sample is copied at the first "{prj}" only. Expected texts are expanded after the
        // run, and a second copy at that point would overwrite the file the program worked on and
        // hide from Check whether it had been saved.
        s.replace(At, 5, m_sProject.empty() ? (m_sProject = Project()) : m_sProject);
      } else if ((At = s.find("{fw}")) != std::string::npos) {
        s.replace(At, 4, Firmware());
      } else if ((At = s.find("{dir}")) != std::string::npos) {
        s.replace(At, 5, Dir);
      } else {
        return s;
      }
    }
  }
  // Also called from Before to prepare a target. Such a run shares the case's folder, so the flash
  // it leaves in the state folder is what the main run starts with.
  RUN RunCase(const std::vector<std::string>& aArg) {
    std::vector<std::string> v;
    for (const std::string& a : aArg) {
      v.push_back(Expand(a));
    }
    return Run(v);
  }
  /* The firmware at the start of the flash, erased bytes in the rest of its sector. */
  void ExpectFirmwareInFlash() {
    std::string sFlash = Flash();
    std::string sFw = FirmwareBin();
    // Flash gives an empty string if nothing was saved; the check stops here then, before the
    // offsets below are used.
    ASSERT_GE(sFlash.size(), (size_t)kSector);
    // An empty image would compare equal to the start of any flash.
    ASSERT_FALSE(sFw.empty());
    EXPECT_TRUE(sFlash.compare(0, sFw.size(), sFw) == 0) << "the flash does not begin with firmware.bin";
    // The image has to be no longer than one sector, as the unsigned subtraction would wrap
    // otherwise. With an image of 0x1000 bytes, the remaining 0x3000 have to read 0xFF.
    EXPECT_EQ(sFlash.substr(sFw.size(), kSector - sFw.size()), std::string(kSector - sFw.size(), '\xFF'));
  }

private:
  std::string m_sProject;
};

TEST_P(ParviRun, Case) {
  const RUN_CASE& c = GetParam();
  // A row's {} leaves the function empty, and calling an empty std::function throws.
  if (c.Before) {
    c.Before(*this);
  }
  RUN r = RunCase(c.aArg);
  // Not fatal, so that a wrong exit code does not keep the missing texts and the row's own check
  // from being reported.
  EXPECT_EQ(r.Exit, c.Exit) << r.Out;
  for (const std::string& s : c.aOut) {
    EXPECT_NE(r.Out.find(Expand(s)), std::string::npos) << "missing: " << Expand(s) << "\n" << r.Out;
  }
  for (const std::string& s : c.aTrace) {
    EXPECT_TRUE(Traced(Expand(s))) << "not traced: " << Expand(s);
  }
  if (c.Check) {
    c.Check(*this);
  }
  // Checked for every row, including those with errors and warnings, whose lines carry colours on
  // a terminal.
  EXPECT_EQ(r.Out.find("\x1B["), std::string::npos) << "colour sequences on a pipe";
}

namespace {

// Stops before the elapsed time, which differs from run to run.
const char kAutoDone[] = "Target erased, programmed and verified successfully - Completed after ";

// The table is built before any case has its folder, hence the placeholders instead of paths. In
// ExitIsImplied the five given arguments are logged as [1] to [5], so "[6]: -exit" can only be the
// added one.
const RUN_CASE _aRun[] = {
    {"OpenAutoProgramVerify",
     {"-openprj", "{prj}", "-open", "{fw}", "-auto", "-exit"},
     0,
     {kAutoDone, "Application log started", "[1]: -openprj", "List of flash devices read successfully (",
      "Flash bank info:\n - 8 * 16 KB @ 0x00000000\n - 1 * 128 KB @ 0x00020000\n",
      "List of MCU devices read successfully (15 Devices)", "Opening project file [{prj}] ...",
      "Data file opened successfully"},
     {},
     {},
     [](ParviRun& t) {
       t.ExpectFirmwareInFlash();
       // Read by its path and not through Project(), which would copy the sample over the file and
       // make the comparison hold in any case.
       EXPECT_EQ(TestReadFile(t.P("sim-cm4f.parvi")), TestReadFile(ZELVO_SOURCE_DIR "/parvi/samples/sim-cm4f.parvi"))
           << "the project is not saved unless an option says so";
     }},
    {"ExitIsImplied",
     {"-openprj", "{prj}", "-open", "{fw}", "-programverify"},
     0,
     {"Target programmed and verified successfully", "[6]: -exit"},
     {},
     {},
     [](ParviRun& t) { t.ExpectFirmwareInFlash(); }},
    {"ProgramAfterABareProjectName",
     {"{prj}", "-open", "{fw}", "-program", "-exit"},
     0,
     {"Opening project file [{prj}] ...", "Target programmed successfully - Completed after "},
     {},
     {},
     [](ParviRun& t) { t.ExpectFirmwareInFlash(); }},
    {"AQuotedPathWithABlankOpensTheFile",
     {"-openprj", "{prj}", "-open", "\"{dir}/with blank/fw copy.hex\"", "-program", "-exit"},
     0,
     {"Opening data file [{dir}/with blank/fw copy.hex] ...", "Target programmed successfully"},
     {},
     [](ParviRun& t) {
       ASSERT_EQ(mkdir(t.P("with blank").c_str(), 0700), 0);
       ASSERT_TRUE(TestCopyFile(ParviRunTest::Firmware(), t.P("with blank/fw copy.hex")));
     },
     [](ParviRun& t) { t.ExpectFirmwareInFlash(); }},
    {"ReadBackAndSaveARangeAsBinary",
     {"-openprj", "{prj}", "-open", "{fw}", "-programverify", "-readrange", "0x0,0x3FFFF", "-saveas",
      "{dir}/out.bin,0x0,0x1FFFF", "-exit"},
     0,
     {"Reading target memory (0x00000000 - 0x0003FFFF) ..."},
     {},
     {},
     [](ParviRun& t) {
       std::string sOut = TestReadFile(t.P("out.bin"));
       // The end address is included: 0x0 to 0x1FFFF makes 0x20000 bytes, although 0x40000 were
       // read back.
       ASSERT_EQ(sOut.size(), 0x20000u);
       EXPECT_TRUE(sOut == t.Flash().substr(0, 0x20000)) << "out.bin differs from the saved flash";
       t.ExpectFirmwareInFlash();
     }},
    {"ReadBackAndSaveAsIntelHex",
     {"-openprj", "{prj}", "-open", "{fw}", "-program", "-readrange", "0x0,0x3FFF", "-saveas", "{dir}/out.hex",
      "-exit"},
     0,
     {},
     {},
     {},
     [](ParviRun& t) {
       std::string sOut;
       // srec_cat turns the file back into binary, so the Intel HEX output is judged by a tool
       // independent of the program. It has to be installed where the tests run.
       ASSERT_EQ(TestRunCommand("srec_cat " + ParviRunTest::Quote(t.P("out.hex")) + " -intel -o " +
                                    ParviRunTest::Quote(t.P("out.bin")) + " -binary 2>&1",
                                &sOut),
                 0)
           << sOut;
       EXPECT_TRUE(TestReadFile(t.P("out.bin")) == t.Flash().substr(0, kSector));
     }},
    {"ProgramTheSectorAfterTheSmallOnes",
     {"-openprj", "{prj}", "-open", "{dir}/high.bin,0x20010", "-auto", "-exit"},
     0,
     {"1 * 128 KB @ 0x00020000", "Programming range 0x00020000 - 0x0003FFFF (  1 Sector, 128 KB)", kAutoDone},
     {},
     [](ParviRun& t) { TestWriteFile(t.P("high.bin"), std::string(64, '\x5A')); },
     [](ParviRun& t) {
       std::string sFlash = t.Flash();
       // Eight sectors of 16 KB and one of 128 KB make 256 KB, 0x40000 bytes.
       ASSERT_EQ(sFlash.size(), 0x40000u);
       // The data begins 0x10 bytes into the sector, so the bytes before it have to be left
       // erased.
       EXPECT_EQ(sFlash.substr(0x20000, 0x10), std::string(0x10, '\xFF'));
       EXPECT_EQ(sFlash.substr(0x20010, 64), std::string(64, '\x5A'));
       EXPECT_EQ(sFlash.substr(0, 0x20000), std::string(0x20000, '\xFF')) << "the small sectors stay erased";
     }},
    {"SaveARangeUnderTheFilesOwnName",
     {"-open", "{dir}/data.bin,0", "-save0x10,0x1F", "-exit"},
     0,
     {},
     {},
     [](ParviRun& t) {
       std::string s;
       for (int i = 0; i < 64; ++i) {
         // The values run from 1 to 190 without repeating, so a range saved from a wrong offset
         // shows up.
         s += (char)(i * 3 + 1);
       }
       TestWriteFile(t.P("data.bin"), s);
     },
     [](ParviRun& t) {
       std::string s = TestReadFile(t.P("data.bin"));
       // 0x10 to 0x1F with the end included; the first byte saved is 16 * 3 + 1 = 49, the last 31
       // * 3 + 1 = 94.
       ASSERT_EQ(s.size(), 16u);
       for (int i = 0; i < 16; ++i) {
         EXPECT_EQ((uint8_t)s[i], (uint8_t)((0x10 + i) * 3 + 1)) << i;
       }
     }},
    {"EraseChipOfAProgrammedTarget",
     {"-openprj", "{prj}", "-erasechip", "-exit"},
     0,
     {"Erasing chip ..."},
     {},
     [](ParviRun& t) {
       // The flash is filled first, since on a blank target the check for 0xFF would prove
       // nothing.
       auto r = t.RunCase({"-openprj", "{prj}", "-open", "{fw}", "-program", "-exit"});
       ASSERT_EQ(r.Exit, 0) << r.Out;
       t.ExpectFirmwareInFlash();
     },
     [](ParviRun& t) {
       std::string sFlash = t.Flash();
       ASSERT_EQ(sFlash.size(), 0x40000u);
       EXPECT_TRUE(sFlash == std::string(0x40000, '\xFF')) << "the flash is not erased";
     }},
    {"AnIncorrectOptionEndsWithOne",
     {"-foo", "-exit"},
     1,
     {"CMDLINE: Incorrect command line option [-foo] detected!"},
     {"{\"command\":\"SuppressGUI = 1\"}", "{\"command\":\"SuppressGUI = 0\"}"},
     {},
     {}},
    {"AModuleBeyondTwentyFourEndsWithOne",
     {"-usb", "1:25", "-exit"},
     1,
     {"-usb 1:25: the modules must be numbers 1 to 24 separated by ','"},
     {},
     {},
     {}},
    {"ARefusedConnectionEndsWithOne",
     {"-openprj", "{prj}", "-open", "{fw}", "-program", "-exit"},
     1,
     {},
     {},
     [](ParviRun& t) { t.Sim["library"]["faults"] = {{{"call", "Connect"}, {"result", -1}}}; },
     [](ParviRun& t) {
       // Holds as well if the run left no saved flash, because Flash then gives an empty string.
       EXPECT_EQ(t.Flash().find(ParviRunTest::FirmwareBin()), std::string::npos) << "nothing was programmed";
     }},
    {"AMissingSettingsFileEndsAHiddenRunWithOne",
     {"-hide", "-exit"},
     1,
     {"Failed to initialize Parvi"},
     {},
     [](ParviRun& t) {
       // A regular file stands where the settings folder should be, so nothing can be opened or
       // created below it, whatever rights the user has.
       TestWriteFile(t.P("notadir"), "x");
       t.Env["XDG_CONFIG_HOME"] = t.P("notadir");
     },
     {}},
    {"AMissingFlashDeviceListEndsWithOne",
     {"-exit"},
     1,
     {"Reading flash device list [{dir}/bin/ETC/Parvi/Flash.csv] ..."},
     {},
     [](ParviRun& t) {
       /* the program and the library without the list beside them */
       ASSERT_EQ(mkdir(t.P("bin").c_str(), 0700), 0);
       // The list is looked for beside the program, as the expected path shows. Only the program
       // and its library are copied, and ETC is left out on purpose.
       ASSERT_TRUE(TestCopyFile(ZELVO_BIN_DIR "/ParviCL", t.P("bin/ParviCL")));
       ASSERT_TRUE(TestCopyFile(ZELVO_BIN_DIR "/libZelvo_x64.so", t.P("bin/libZelvo_x64.so")));
       // The copy has to be executable, whatever mode the copying gave it.
       ASSERT_EQ(chmod(t.P("bin/ParviCL").c_str(), 0700), 0);
       t.Program = t.P("bin/ParviCL");
     },
     {}},
    {"ALibraryCommandFirstIsSentAndSkipped",
     {"-DisHDTest", "-exit"},
     0,
     {},
     {"{\"command\":\"DisHDTest\"}"},
     {},
     {}},
    {"UsbNicknameReachesTheLibrary",
     {"-usb", "SIM", "-openprj", "{prj}", "-connect", "-exit"},
     0,
     {"Connected successfully"},
     {"\"fn\":\"ZELVO_EMU_SelectByUSBNickname\",\"args\":[\"SIM\"]"},
     {},
     {}},
    {"UsbPortReachesTheLibrary",
     {"-usb", "3", "-openprj", "{prj}", "-connect", "-exit"},
     0,
     {},
     {"\"fn\":\"VEZOREVI_SelectUSB\",\"args\":[3]"},
     {},
     {}},
    {"UsbSerialNumberReachesTheLibrary",
     {"-usb", "123456", "-openprj", "{prj}", "-connect", "-exit"},
     0,
     {},
     {"\"fn\":\"VEZOREVI_EMU_SelectByUSBSN\",\"args\":[123456]"},
     {},
     {}},
    {"IpHostReachesTheLibrary",
     {"-ip", "127.0.0.1", "-openprj", "{prj}", "-connect", "-exit"},
     0,
     {},
     {"\"fn\":\"VEZOREVI_SelectIP\",\"args\":[\"127.0.0.1\",0]"},
     {},
     {}},
    {"VorderFilesPassTheChecker",
     {"-openprj", "{prj}", "-open", "{fw}", "-savecfg", "{dir}/v.cfg", "-savedat", "{dir}/v.dat", "-exit"},
     0,
     {},
     {},
     {},
     [](ParviRun& t) {
       // Both files are handed to a separate Python script, whose output is shown if it refuses
       // one.
       for (const char* sKind : {"cfg", "dat"}) {
         SCOPED_TRACE(sKind);
         std::string sOut;
         EXPECT_EQ(TestRunCommand("python3 " ZELVO_SOURCE_DIR "/app/tests/vorder_check.py " + std::string(sKind) +
                                      " " + ParviRunTest::Quote(t.P(std::string("v.") + sKind)) + " 2>&1",
                                  &sOut),
                   0)
             << sOut;
       }
     }},
    {"DownloadToTheGangModulesNamed",
     {"-usb", "270027:1,2", "-openprj", "{prj}", "-open", "{fw}", "-download", "-exit"},
     0,
     {},
     {},
     [](ParviRun& t) {
       for (auto& p : t.Sim["probes"]) {
         // Each simulated probe gets a file root named after its serial number, so the probe
         // 270027 chosen by "-usb" writes below fs_270027.
         p["fs_root"] = t.P("fs_" + std::to_string(p["serial"].get<uint32_t>()));
       }
     },
     [](ParviRun& t) {
       struct stat St;
       for (const char* m : {"module1", "module2"}) {
         for (const char* f : {"Vorder.cfg", "Vorder.dat"}) {
           EXPECT_EQ(stat(t.P(std::string("fs_270027/") + m + "/" + f).c_str(), &St), 0) << m << "/" << f;
         }
       }
       EXPECT_NE(stat(t.P("fs_270027/module3").c_str(), &St), 0) << "module 3 was not named";
     }},
    {"LogOverridesWriteTheirFiles",
     {"-parvilog", "{dir}/run.log", "-zelvolog", "{dir}/zelvo.log", "-openprj", "{prj}", "-connect", "-exit"},
     0,
     {},
     {"SetLogFile\",\"args\":[\"{dir}/zelvo.log\"]"},
     {},
     [](ParviRun& t) {
       EXPECT_NE(TestReadFile(t.P("run.log"), "").find("Opening project file ["), std::string::npos);
       std::string sIni = TestReadFile(t.P("config/Kovren/ParviSettings.ini"));
       // Makes sure that the settings were written at all; the search below would also succeed on
       // a missing file.
       EXPECT_NE(sIni, "<missing>");
       EXPECT_EQ(sIni.find("run.log"), std::string::npos) << "the settings keep their own log path";
     }},
    {"ADamagedEraseTypeErasesTheDataSectorsNotTheChip",
     {"-openprj", "{dir}/damaged.parvi", "-open", "{fw}", "-auto", "-exit"},
     0,
     {"WARNING: Invalid value 99 for PRODUCTION/EraseType, using the default", kAutoDone},
     {},
     [](ParviRun& t) {
       // The marker goes to 0x20000, in the large sector and outside the firmware's data. An erase
       // limited to the data's sectors keeps it, while a chip erase would turn it into 0xFF.
       TestWriteFile(t.P("marker.bin"), std::string(16, '\x5A'));
       auto r = t.RunCase({"-openprj", "{prj}", "-open", "{dir}/marker.bin,0x20000", "-program", "-exit"});
       ASSERT_EQ(r.Exit, 0) << r.Out;
       std::string sPrj = TestReadFile(t.Project());
       size_t At = sPrj.find("EraseType = 1");
       ASSERT_NE(At, std::string::npos);
       // 13 is the length of "EraseType = 1"; the rest of the project stays as in the sample.
       TestWriteFile(t.P("damaged.parvi"), sPrj.replace(At, 13, "EraseType = 99"));
     },
     [](ParviRun& t) {
       t.ExpectFirmwareInFlash();
       EXPECT_EQ(t.Flash().substr(0x20000, 16), std::string(16, '\x5A')) << "a sector outside the data was erased";
     }},
    {"QuotedPathsLoseTheirQuotes",
     {"-openprj", "\"{dir}/a b/p.parvi\"", "-saveprjas", "\"{dir}/a b/q.parvi\"", "-parvilog", "\"{dir}/a b/run.log\"",
      "-exit"},
     0,
     {"Opening project file [{dir}/a b/p.parvi] ..."},
     {},
     [](ParviRun& t) {
       ASSERT_EQ(mkdir(t.P("a b").c_str(), 0700), 0);
       ASSERT_TRUE(TestCopyFile(t.Project(), t.P("a b/p.parvi")));
     },
     [](ParviRun& t) {
       struct stat St;
       EXPECT_EQ(stat(t.P("a b/q.parvi").c_str(), &St), 0) << "-saveprjas";
       EXPECT_NE(TestReadFile(t.P("a b/run.log"), "").find("Opening project file ["), std::string::npos) << "-parvilog";
       // The program runs in the case's folder. A path that kept its leading quote would be a
       // relative one whose first folder is named by the quote alone.
       EXPECT_NE(stat(t.P("\"").c_str(), &St), 0) << "a folder named like the quote";
     }},
    {"AnErrorLineEndsWithOne",
     {"-open", "{dir}/data.bin,0xFFFFFF00", "-relocate0xFFFFFFF0", "-exit"},
     1,
     {"ERROR: Relocating by 0xFFFFFFF0 moves data out of the 32-bit address space."},
     {},
     [](ParviRun& t) { TestWriteFile(t.P("data.bin"), std::string(64, '\x11')); },
     {}},
    {"AnInvertedSaveRangeWritesNothing",
     {"-open", "{dir}/data.bin,0", "-saveas", "{dir}/o.bin,0x100,0x0", "-exit"},
     1,
     {"End address (0x00000000) has to be greater than start address (0x00000100)"},
     {},
     [](ParviRun& t) { TestWriteFile(t.P("data.bin"), std::string(0x200, '\x22')); },
     [](ParviRun& t) {
       struct stat St;
       EXPECT_NE(stat(t.P("o.bin").c_str(), &St), 0) << "o.bin was written";
     }},
    {"AnImageWithoutDataIsNotProgrammed",
     {"-openprj", "{prj}", "-open", "{dir}/end.hex", "-program", "-exit"},
     1,
     {"WARNING: Data file contains no data", "ERROR: Could not program target, no data in data file."},
     {},
     [](ParviRun& t) { TestWriteFile(t.P("end.hex"), ":00000001FF\r\n"); },
     [](ParviRun& t) { EXPECT_EQ(t.Flash().find(ParviRunTest::FirmwareBin()), std::string::npos); }},
    {"AFifoAsProjectIsRefusedNotWaitedOn",
     {"-openprj", "{dir}/p.parvi", "-exit"},
     1,
     {"{dir}/p.parvi is not a regular file"},
     {},
     [](ParviRun& t) { ASSERT_EQ(mkfifo(t.P("p.parvi").c_str(), 0600), 0); },
     {}},
    {"AFifoAsDataFileIsRefusedNotWaitedOn",
     {"-open", "{dir}/d.hex", "-exit"},
     1,
     {"{dir}/d.hex is not a regular file"},
     {},
     [](ParviRun& t) { ASSERT_EQ(mkfifo(t.P("d.hex").c_str(), 0600), 0); },
     {}},
    {"AFifoAsSaveTargetIsRefused",
     {"-open", "{fw}", "-saveas", "{dir}/out.hex", "-exit"},
     1,
     {"{dir}/out.hex is not a regular file"},
     {},
     [](ParviRun& t) { ASSERT_EQ(mkfifo(t.P("out.hex").c_str(), 0600), 0); },
     {}},
    {"ALogFileThatCannotBeOpenedIsNamed",
     {"-parvilog", "\"{dir}/afile/run.log\"", "-exit"},
     0,
     {"Warning: Could not open file [{dir}/afile/run.log]"},
     {},
     [](ParviRun& t) { TestWriteFile(t.P("afile"), "x"); },
     {}},
};

// googletest appends this to the case's name, so each sName has to be unique and made of letters,
// digits and underscores only.
std::string _CaseName(const ::testing::TestParamInfo<RUN_CASE>& Info) { return Info.param.sName; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(Runs, ParviRun, ::testing::ValuesIn(_aRun), _CaseName);

/* The help, whole: with "-help" and without any argument. */
TEST_F(ParviRunTest, HelpIsPrintedWholeWithAndWithoutArguments) {
  // Built in the test's own process, where ParviEnvironment has installed Parvi's option tables
  // before the first case.
  const std::string sHelp = _PrintedHelp();
  for (const std::vector<std::string>& aArg : {std::vector<std::string>{"-help"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(aArg.empty() ? "no arguments" : aArg[0]);
    RUN r = Run(aArg);
    EXPECT_EQ(r.Exit, 0) << r.Out;
    // Searched for and not compared, since other log lines may stand around the help.
    EXPECT_NE(r.Out.find(sHelp), std::string::npos) << r.Out;
    for (int i = 0; i < CMDLINE_NUM_OPTIONS; ++i) {
      // The line feed in front requires each option's text to begin a line of its own.
      EXPECT_NE(r.Out.find(std::string("\n") + CMDLINE_GetOptionText(i)), std::string::npos) << i;
    }
  }
}
