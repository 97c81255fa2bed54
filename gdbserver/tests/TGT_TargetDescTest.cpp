/* The Cortex-M target descriptions that gdbtgt writes after a connect,
 * read by gdb-multiarch: no warning, and GDB's remote register numbers and
 * g-packet offsets are the table's. Every document passes xmllint. */
#include <sstream>

#include "TGT_TestBench.h"

namespace {

// Runs gdbtgt as a separate process for four core variants and has xmllint and gdb-multiarch read
// the description it writes. The bench serves only for its temporary folder and WriteConfig;
// nothing is connected in the test process itself. A second test gives the tool a bad
// configuration and expects a failing exit status with the reason in its output.
struct TgtTargetDesc : public TgtBench {};

struct CASE {
  const char* sName;
  const char* sPatch;                  /* core id and features of the probe */
  std::vector<std::string> Present;    /* patterns of "maint print remote-registers" rows */
  std::vector<std::string> Absent;     /* register names that must not be there */
};

TEST_F(TgtTargetDesc, GdbAcceptsEveryCortexMVariant) {
  // The number and the offset are separate columns: xpsr has number 25 but offset 64, since it
  // follows r0 to pc in the packet (16 registers of 4 bytes), and msp comes 4 bytes later at 68.
  const CASE aCase[] = {
      {"m4f", R"({})",
       {"^ xpsr .* 25 +64$", "^ msp .* 26 +68$", "^ iepsr .* 37 ", "^ d0 .* 38 ", "^ fpscr .* 54 "}, {"msplim"}},
      {"m0", R"({"devices": {"core_id": "0x010000FF", "family": 1}, "targets": {"board": {"core": "virtual"}}})",
       {"^ pc .* 15 +60$", "^ iepsr .* 37 "}, {"msplim", "d0"}},
      {"m33s",
       R"({"devices": {"core_id": "0x0E0200FF"}, "targets": {"board": {"core": "virtual", "security_ext": true}}})",
       {"^ msplim .* 38 ", "^ psplim .* 39 ", "^ msp_ns .* 40 ", "^ psplim_ns .* 47 ", "^ d0 .* 48 "}, {"vpr"}},
      {"m55f", R"({"devices": {"core_id": "0x0E0300FF"}, "targets": {"board": {"core": "virtual"}}})",
       {"^ fpscr .* 56 ", "^ vpr .* 57 "}, {"msp_ns", "pac_key_p_0"}},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    std::string sConfig = WriteConfig(c.sPatch, std::string(c.sName) + ".json");
    std::string sXML = m_Dir.Path(std::string(c.sName) + ".xml");
    std::string sOut;
    // A failure here ends the whole test, so the variants after it are not tried; the later steps
    // need the XML file this command writes.
    ASSERT_EQ(TestRunCommand(std::string(ZELVO_BIN_DIR) + "/gdbtgt --config '" + sConfig + "' --tdesc '" + sXML +
                                 "' 2>&1",
                             &sOut),
              0)
        << sOut;
    EXPECT_EQ(TestRunCommand("xmllint --noout '" + sXML + "' 2>&1", &sOut), 0) << sOut;
    // No target is connected, so the layout GDB prints comes from the file, and -nx keeps a user's
    // init files from changing it.
    ASSERT_EQ(TestRunCommand("gdb-multiarch -nx -batch -ex 'set tdesc filename " + sXML +
                                 "' -ex 'set architecture arm' -ex 'maint print remote-registers' 2>&1",
                             &sOut),
              0)
        << sOut;
    EXPECT_EQ(sOut.find("warning:"), std::string::npos) << sOut;
    for (const std::string& s : c.Present) {
      std::regex Re(s);
      bool Found = false;
      std::istringstream In(sOut);
      std::string sLine;
      // Matching row by row makes ^ and $ in the patterns stand for the ends of one row.
      while (std::getline(In, sLine) && !Found) {
        Found = std::regex_search(sLine, Re);
      }
      EXPECT_TRUE(Found) << s << "\n" << sOut;
    }
    for (const std::string& s : c.Absent) {
      // The spaces on both sides make this a whole-word search, so "d0" is not found inside a
      // longer name or number.
      EXPECT_EQ(sOut.find(" " + s + " "), std::string::npos) << s;
    }
  }
}

TEST_F(TgtTargetDesc, GdbtgtFailsWithTheReasonOnABadConfiguration) {
  std::string sConfig = m_Dir.Write("bad.json", R"({"targets": {"board": {"no_such_key": 1}}})");
  std::string sOut;
  EXPECT_NE(TestRunCommand(std::string(ZELVO_BIN_DIR) + "/gdbtgt --config '" + sConfig + "' --tdesc '" +
                               m_Dir.Path("x.xml") + "' 2>&1",
                           &sOut),
            0);
  EXPECT_NE(sOut.find("unknown key"), std::string::npos) << sOut;
  EXPECT_NE(sOut.find("gdbtgt: cannot open the probe"), std::string::npos) << sOut;
}

}  // namespace
