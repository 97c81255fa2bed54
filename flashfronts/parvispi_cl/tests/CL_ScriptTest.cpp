/* The command-line script run as a program, one table of argument lists:
 * every option form, table order, case, the value rules with their texts,
 * syntax errors that end the script, failures that only set the exit code,
 * the connection overrides reaching the library, and the probe opening. */
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "CL_TestSupport.h"

// Runs the command-line program as a child process and judges it by exit status, output lines and
// the library's trace. Each row of kScript becomes one test: Runs writes the data files, lets the
// row alter the simulated setup, and passes the row to RunAndCheck, with Expand filling in the
// paths. The plain tests after the table call Run themselves, for checks that need call counts,
// call order or several runs. Changes to Sim or the settings count only if made before Run, which
// writes Sim out each time. The class is declared this early because a row's hook takes a
// reference to it, while the class itself needs the row type.
class ClScript;

namespace {

struct SCRIPT_CASE {
  const char*              sName;
  std::vector<std::string> aArg;     /* "{prj}": a copy of the SPI project, "{dir}": the case's folder */
  int                      Exit;
  // Each expression must match a whole line, hence the ".*" where only part of a line is known.
  // Lines in between are skipped, and a matched line is used up, so a repeated expression needs a
  // second matching line.
  std::vector<std::string> aOut;     /* regular expressions, matched by lines of standard output in this order */
  // Plain substrings, looked for in no particular order; the path tokens are expanded here too.
  std::vector<std::string> aTrace;   /* texts the library's trace holds */
  std::vector<std::string> aNoTrace; /* texts it does not hold */
  // Gets the fixture itself, so a row can edit Sim before it is written out for the program.
  std::function<void(ClScript&)> Before;  /* may be empty */
};

// GoogleTest finds this through the namespace of the argument, so it must stay beside SCRIPT_CASE.
// Without it a row would be printed as raw bytes.
void PrintTo(const SCRIPT_CASE& c, std::ostream* pOut) { *pOut << c.sName; }

// Builds the start of a traced call and leaves the argument list open, so a row gives only the
// leading arguments and whatever follows them is accepted. String arguments must bring their own
// quotes, as in "\"SIM\"".
std::string Fn(const std::string& sName, const std::string& sArgs) {
  return "\"fn\":\"" + sName + "\",\"args\":[" + sArgs;
}

}  // namespace

// WithParamInterface adds just the parameter; TestWithParam would bring in a second Test base
// beside the one ClRunTest already has.
class ClScript : public ClRunTest, public ::testing::WithParamInterface<SCRIPT_CASE> {
public:
  // Path of this test's project copy, empty until a text first asks for it. GoogleTest builds a
  // new fixture for each row, so rows never share it.
  std::string m_sProject;
  // Replaces one token per pass until none is left, so a text may hold several; one without tokens
  // comes back unchanged. A replacement must not contain a token itself, or the loop would not
  // end.
  std::string Expand(std::string s) {
    for (;;) {
      size_t At;
      if ((At = s.find("{prj}")) != std::string::npos) {
        // Project() writes the file as well as returning its path, so it is called once and only
        // for rows that use it. RunAndCheck expands the arguments before it starts the program, so
        // the file is there in time. The 5 is the length of the token.
        s.replace(At, 5, m_sProject.empty() ? (m_sProject = Project()) : m_sProject);
      } else if ((At = s.find("{dir}")) != std::string::npos) {
        s.replace(At, 5, Dir);
      } else {
        return s;
      }
    }
  }
};

TEST_P(ClScript, Runs) {
  const SCRIPT_CASE& c = GetParam();
  // One record of 16 bytes at address 0 and an end record, which is where the "16 bytes, 1 range"
  // in the table comes from. The checksum is 0x78 because 0x10 plus the data sum 0x78 is 0x88, and
  // 0x88 + 0x78 = 0x100.
  TestWriteFile(P("d.hex"), ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n");
  // Same content under a name with a comma, for the rows on quoted and unquoted values.
  TestWriteFile(P("a,b.hex"), TestReadFile(P("d.hex")));
  // Calling an empty std::function throws, and most rows have none. The hook has to come before
  // RunAndCheck, where Sim is saved.
  if (c.Before) {
    c.Before(*this);
  }
  // Expand reaches the arguments and trace texts but not the output expressions, so those write
  // ".*" in place of the folder.
  RunAndCheck(c.aArg, c.Exit, c.aOut, c.aTrace, c.aNoTrace, [this](const std::string& s) { return Expand(s); });
}

// Rows are independent and may stand in any order. An empty list checks nothing, so some rows rest
// on the exit status alone. Close pairs pin down one rule: "-open{dir}/a,b.hex" is cut to the path
// ending in "a", which has no extension and fails, while the quoted form opens the whole name.
// Likewise "-usb" with 2 selects by index, with 123456 by serial number and with SIM by nickname;
// "IP" passes an empty host, but "IP=" passes "localhost".
const SCRIPT_CASE kScript[] = {
    {"AttachedValue", {"-openprj{prj}", "-speed12000", "-connect"}, 0, {"Connecting to probe/ programmer\\.\\.\\.", "Verifying Flash Id = 0xEF, 0x40, 0x18\\.\\.\\."},
     {Fn("VEZOREVI_SetSpeed", "12000")}, {}, {}},
    {"ValueInTheNextArgument", {"-openprj", "{prj}", "-speed", "12000", "-connect"}, 0, {},
     {Fn("VEZOREVI_SetSpeed", "12000"), Fn("VEZOREVI_EMU_SelectByUSBSN", "123456")}, {}, {}},
    {"NamesIgnoreCase", {"-OpenPrj", "{prj}", "-SPEED", "12000", "-CONNECT"}, 0, {},
     {Fn("VEZOREVI_SetSpeed", "12000")}, {}, {}},
    {"OpenPrjIsFoundBeforeOpen", {"-openprj{prj}"}, 0, {}, {}, {}, {}},
    {"SaveAsIsFoundBeforeSave", {"-open{dir}/d.hex", "-saveas{dir}/o.hex"}, 0,
     {"Saving data file \\[.*/o.hex\\] \\.\\.\\.", "- Data file saved successfully \\(16 bytes, 1 range\\)"}, {}, {},
     {}},
    {"QuotedAttachedValueMayHoldAComma", {"-open\"{dir}/a,b.hex\""}, 0,
     {"Opening data file \\[.*/a,b.hex\\] \\.\\.\\.", "- Data file opened successfully \\(16 bytes, 1 range\\)"},
     {}, {}, {}},
    {"UnquotedAttachedValueEndsAtTheComma", {"-open{dir}/a,b.hex"}, 1,
     {"Opening data file \\[.*/a\\] \\.\\.\\.", "- ERROR: Unsupported file type \\(\\*\\)"}, {}, {}, {}},
    {"OpenPrjWithAnotherExtensionEndsTheScript", {"-openprj", "x.txt", "-open", "{dir}/d.hex"}, 1,
     {"ERROR: Wrong file extension after option \"-openprj\"\\."}, {}, {}, {}},
    {"BinWithoutItsAddress", {"-open", "d.bin"}, 1,
     {"ERROR: Missing command line parameter after data file path\\."}, {}, {}, {}},
    {"AttachedBinWithoutItsAddress", {"-opend.bin"}, 1,
     {"ERROR: Missing command line parameter after data file path\\."}, {}, {}, {}},
    {"BinAddressThatIsNoNumber", {"-open", "d.bin", "x"}, 1,
     {"ERROR: Expected an decimal digit \\(0-9\\) after option \"-open\"\\."}, {}, {}, {}},
    {"UnwritableLogFileLeavesTheRunAlone", {"-parvilog{dir}/none/run.log", "-open{dir}/d.hex"}, 0,
     {"- Data file opened successfully \\(16 bytes, 1 range\\)"}, {}, {}, {}},
    {"ProgramWithoutADataFile", {"-program"}, 1, {"ERROR: Could not program target, no data file opened\\."}, {},
     {}, {}},
    {"WholeMatchWithExtraLettersIsOnlyWarned", {"-programX"}, 0,
     {"WARNING: Unknown command line parameter -programX found\\."}, {}, {}, {}},
    {"MissingValueNamesTheOption", {"-speed"}, 1,
     {"ERROR: Missing command line parameter after option \"-speed\"\\."}, {}, {}, {}},
    {"MissingUsbValue", {"-usb"}, 1, {"ERROR: Missing command line parameter after option \"-USB\"\\."}, {}, {}, {}},
    {"MissingIpValue", {"-ip"}, 1, {"ERROR: Missing command line parameter after option \"-IP\"\\."}, {}, {}, {}},
    {"SpeedThatIsNoNumber", {"-speedfast"}, 1,
     {"ERROR: Expected an decimal digit \\(0-9\\) after option \"-speed\"\\."}, {}, {}, {}},
    {"HexWithoutDigits", {"-speed0xZ"}, 1,
     {"ERROR: Expected a hexadecimal digit \\(0-9, A-F\\) after hex specified \"0x\" after option \"-speed\"\\."}, {},
     {}, {}},
    {"TestDataTakesOneValue", {"-generatetestdata0x100,4"}, 1,
     {"ERROR: Too many command line parameters after option \"-generatetestdata\"\\."}, {}, {}, {}},
    {"SaveWithoutARememberedPath", {"-save"}, 1, {"ERROR: No data file opened to save to\\."}, {}, {}, {}},
    {"SaveAsBinWithoutSecondComma", {"-open{dir}/d.hex", "-saveas{dir}/o.bin,0x0"}, 1,
     {"ERROR: Missing second ',' after SADDR\\."}, {}, {}, {}},
    {"SelectNeedsUsbOrIp", {"-select", "USBX"}, 1, {"ERROR: Invalid value for option \"-select\" found\\."}, {}, {},
     {}},
    {"UsbIndex", {"-openprj{prj}", "-usb", "2", "-connect"}, 1, {}, {Fn("VEZOREVI_SelectUSB", "2")}, {}, {}},
    {"UsbSerialNumber", {"-openprj{prj}", "-usb", "123456", "-connect"}, 0, {},
     {Fn("VEZOREVI_EMU_SelectByUSBSN", "123456")}, {}, {}},
    {"UsbNickname", {"-openprj{prj}", "-usbSIM", "-connect"}, 0, {},
     {Fn("ZELVO_EMU_SelectByUSBNickname", "\"SIM\"")}, {}, {}},
    {"IpHost", {"-openprj{prj}", "-ip", "127.0.0.1", "-connect"}, 1, {},
     {Fn("VEZOREVI_SelectIP", "\"127.0.0.1\"")}, {}, {}},
    {"SelectUsbIsTheFirstUsbProbe", {"-openprj{prj}", "-select", "USB", "-connect"}, 0, {},
     {Fn("VEZOREVI_SelectUSB", "0")}, {"VEZOREVI_EMU_SelectByUSBSN"}, {}},
    {"SelectUsbSerialNumber", {"-openprj{prj}", "-select", "usb=4870", "-connect"}, 1,
     {".*Probe/ Programmer with SN 4870 not found\\..*"}, {Fn("VEZOREVI_EMU_SelectByUSBSN", "4870")}, {}, {}},
    {"SelectIpWithoutHost", {"-openprj{prj}", "-select", "IP", "-connect"}, 1, {}, {Fn("VEZOREVI_SelectIP", "\"\"")},
     {}, {}},
    {"SelectIpWithEmptyHost", {"-openprj{prj}", "-select", "IP=", "-connect"}, 1, {},
     {Fn("VEZOREVI_SelectIP", "\"localhost\"")}, {}, {}},
    {"InvertedReadRangeIsRefused", {"-openprj{prj}", "-readrange0x200,0x100"}, 1,
     {"ERROR: End address \\(0x00000100\\) has to be greater than start address \\(0x00000200\\)"}, {},
     {"VEZOREVI_OpenEx"}, {}},
    {"InvertedSaveRangeIsRefused", {"-open{dir}/d.hex", "-saveas", "{dir}/o.bin", "0x10,0x0"}, 1,
     {"ERROR: End address \\(0x00000000\\) has to be greater than start address \\(0x00000010\\)"}, {}, {}, {}},
    {"FailedOperationDoesNotEndTheScript", {"-openprj{prj}", "-connect", "-program", "-disconnect", "-connect"}, 1,
     {"ERROR: Could not program target, no data file opened\\."}, {}, {}, {}},
    {"ProbeWithoutSpi", {"-openprj{prj}", "-connect"}, 1,
     {".*The connected probe/ programmer \\(S/N 123456\\) does not support the SPI interface"},
     {"\"fn\":\"VEZOREVI_Close\""}, {"VEZOREVI_TIF_Select"},
     [](ClScript& t) { t.Sim["probes"][0]["interfaces"] = {1}; }},
    {"StandAloneProgrammerSkipsTheInterface", {"-openprj{prj}", "-usb123456", "-connect"}, 1, {},
     {"VEZOREVI_OpenEx"}, {"VEZOREVI_TIF_Select"}, [](ClScript& t) { t.Sim["probes"][0]["product_id"] = 41; }},
    {"UnknownSerialNumber", {"-openprj{prj}", "-usb", "999999", "-connect"}, 1,
     {".*ERROR: Probe/ Programmer with SN 999999 not found\\.", "Check the project settings and your connected probe/ "
                                                               "programmer\\."},
     {}, {"VEZOREVI_OpenEx"}, {}},
};

// The row name becomes the end of the test name, so it must be unique and hold only letters,
// digits or underscores. Default names would be indexes, which shift when a row is inserted.
INSTANTIATE_TEST_SUITE_P(Table, ClScript, ::testing::ValuesIn(kScript),
                         [](const ::testing::TestParamInfo<SCRIPT_CASE>& i) { return std::string(i.param.sName); });

TEST_F(ClRunTest, NoArgumentPrintsTheHelp) {
  RUN r = Run({});
  EXPECT_EQ(r.Exit, 0) << r.Out;
  std::string sWant = TestReadFile(ZELVO_SOURCE_DIR "/flashfronts/parvispi_cl/tests/data/help.txt");
  size_t At = r.Out.find("Available commands:");
  // Must stop the test here, since substr throws when given npos.
  ASSERT_NE(At, std::string::npos) << r.Out;
  // Compares only as many characters as help.txt holds, so the banner before the list and any
  // output after it do not matter.
  EXPECT_EQ(r.Out.substr(At, sWant.size()), sWant);
}

TEST_F(ClRunTest, TheProbeOpensOncePerRun) {
  std::string sPrj = Project();
  // Several operations on one connection, which together must cause a single open.
  RUN r = Run({"-openprj", sPrj, "-connect", "-erasesectors", "-readrange0x0,0xFF", "-disconnect"});
  EXPECT_EQ(r.Exit, 0) << r.Out;
  EXPECT_EQ(CountTraced("\"fn\":\"VEZOREVI_OpenEx\""), 1u) << r.Out;
  /* a failed operation and a disconnect in the middle: opened again after it */
  r = Run({"-openprj", sPrj, "-connect", "-program", "-disconnect", "-connect"});
  EXPECT_EQ(r.Exit, 1) << r.Out;
  // Run leaves trace.jsonl in place, so the count carries on from the first run. In the second run
  // each -connect opens once, as the -disconnect lies between them.
  EXPECT_EQ(CountTraced("\"fn\":\"VEZOREVI_OpenEx\""), 3u) << r.Out;  /* the first run's one and two more */
}

TEST_F(ClRunTest, ProbeLogPathIsSetBeforeTheOpen) {
  // The settings must exist before the program starts. The log path lies in the test's own folder,
  // which makes it a distinctive text to find in the trace.
  WriteIni("[LOG]\r\nEnableZelvoLog = 1\r\nZelvoLogFile = \"" + P("lib.log") + "\"\r\n");
  RUN r = Run({"-openprj", Project(), "-connect"});
  EXPECT_EQ(r.Exit, 0) << r.Out;
  std::string t = Trace();
  size_t Log = t.find(P("lib.log"));
  size_t Open = t.find("\"fn\":\"VEZOREVI_OpenEx\"");
  ASSERT_NE(Log, std::string::npos) << t;
  // Needed for the comparison below: npos is the largest size_t, so a missing open would otherwise
  // pass as a later one.
  ASSERT_NE(Open, std::string::npos);
  // Position in the trace stands for call order.
  EXPECT_LT(Log, Open);
}

TEST_F(ClRunTest, BannerNamesTheProgramAndTheLibraryVersion) {
  struct CASE { int Version; const char* sWant; };
  // The last two digits choose the suffix: 03 gives "c", 26 gives "z", 30 gives "z04" (four past
  // 26), and 00 gives none.
  const CASE aCase[] = {{10203, "V1.02c"}, {10226, "V1.02z"}, {10230, "V1.02z04"}, {10200, "V1.02"}};
  for (const CASE& c : aCase) {
    Sim["library"]["dll_version"] = c.Version;
    Sim["library"]["compile_date"] = "Jul 29 2026 12:00:00";
    // An unknown option only draws a warning, so the banner is printed without a project, data
    // file or probe selection.
    RUN r = Run({"-programX"});
    std::vector<std::string> v = r.Lines();
    // Guards the two indexed reads below; a failure here ends the test, including the remaining
    // versions.
    ASSERT_GE(v.size(), 2u) << r.Out;
    EXPECT_EQ(v[0], "Kovren Parvi SPI V9.64 Command Line Version");
    EXPECT_EQ(v[1], std::string("VezorEVI.dll ") + c.sWant + " (DLL compiled Jul 29 2026 12:00:00)")
        << c.Version;
  }
}
