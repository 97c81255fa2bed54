/* The Xtensa register set: a core of family 22 (the simulated library's
 * plain virtual core) connects with the fixed set of 593 registers, GDB
 * numbers map onto probe registers by runs, the description is checked
 * structurally (Debian's gdb-multiarch has no Xtensa target) and by
 * xmllint, and "g" has no registers. */
#include <regex>

#include "REGTAB.h"
#include "TGT_TestBench.h"

namespace {

// Checks how GDB's register numbers, which have gaps, are laid over the probe's unbroken numbers 0
// to 608, and then the XML description of the same registers. Both tests connect with kXtensa,
// which gives some probe registers distinct reset values, so that a wrong mapping shows up as a
// wrong value. The description is checked by counting and searching its text.
struct TgtXtensa : public TgtBench {};

// null in a merge patch deletes the key, so "banks" and "flash_image" of the base configuration go
// away. The keys under "regs" are probe register numbers: 353 is s0.
const char* const kXtensa =
    R"({"devices": {"core_id": "0x16000000", "family": 22, "ram": ["0x3FFF0000", "0x10000"], "banks": null},
        "targets": {"board": {"core": "virtual", "flash_image": null, "initial_state": "halted",
                              "regs": {"0": "0x40000400", "1": "0xA0", "17": "0xA17", "353": "0x5353", "97": "0x9797"}}}})";

size_t _Count(const std::string& s, const std::string& sPattern) {
  std::regex Re(sPattern);
  return (size_t)std::distance(std::sregex_iterator(s.begin(), s.end(), Re), std::sregex_iterator());
}

TEST_F(TgtXtensa, TheFixedSetMapsGdbNumbersOntoProbeRegistersByRuns) {
  Connect(kXtensa);
  const REGTAB* pTab = REGTAB_GetTable();
  struct CASE {
    uint32_t GDB;
    const char* sName;
    uint32_t Probe;
    uint32_t Value;  /* from the target's reset values */
  };
  // The cases take both ends of each run, where an offset error would show: ar63 is 17 + 63 = 80,
  // and s255 is 353 + 255 = 608.
  const CASE aCase[] = {{0, "a0", 1, 0xA0},       {15, "a15", 16, 0},     {32, "pc", 0, 0x40000400},
                        {256, "ar0", 17, 0xA17},  {319, "ar63", 80, 0},   {512, "s0", 353, 0x5353},
                        {767, "s255", 608, 0},    {768, "u0", 97, 0x9797}, {1023, "u255", 352, 0}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    REGTAB_GREG Info;
    ASSERT_EQ(TGT_GetRegInfo(c.GDB, &Info), 0);
    EXPECT_STREQ(Info.sName, c.sName);
    EXPECT_EQ(Info.Size, 4u);
    EXPECT_EQ(Info.RTOSRegIndex, REGTAB_NO_RTOS_REG);
    EXPECT_EQ(pTab->paEntry[c.GDB].ProbeRegIndex, c.Probe);
    uint32_t v = 0;
    ASSERT_EQ(TGT_ReadReg32ByIndex(c.GDB, &v), 0);
    EXPECT_EQ(v, c.Value);
  }
  // Numbers in the gaps, many right beside a run, and 1024 just past the last register.
  for (uint32_t Missing : {16u, 31u, 33u, 100u, 255u, 320u, 400u, 511u, 1024u}) {
    REGTAB_GREG Info;
    EXPECT_NE(TGT_GetRegInfo(Missing, &Info), 0) << Missing;
  }
  EXPECT_EQ(TGT_GetPCIndex(), 32u);
  const REGTAB_GREG* pa = nullptr;
  EXPECT_EQ(TGT_GetGRegMap(&pa), 0u);
}

TEST_F(TgtXtensa, TheDescriptionHasOneFeatureAndRegnumOnEachRunsFirstRegister) {
  Connect(kXtensa);
  std::string sXML = REGTAB_GetTargetXML() != nullptr ? REGTAB_GetTargetXML() : "";
  EXPECT_EQ(sXML.find("<architecture"), std::string::npos);
  EXPECT_EQ(_Count(sXML, "<feature "), 1u);
  EXPECT_NE(sXML.find("name=\"com.kovren.xtensa-lx.cpu\""), std::string::npos);
  // 16 a, 1 pc, 64 ar, 256 s and 256 u registers make 593.
  EXPECT_EQ(_Count(sXML, "<reg "), 593u);
  EXPECT_EQ(_Count(sXML, "bitsize=\"32\""), 593u);
  // GDB numbers a register without regnum one above the one before it, starting at 0, so the run
  // from a0 needs none and the other four runs have one each.
  EXPECT_EQ(_Count(sXML, "regnum="), 4u);
  EXPECT_EQ(_Count(sXML, "type=|group="), 0u);
  for (const char* s : {"name=\"pc\" bitsize=\"32\" regnum=\"32\"", "name=\"ar0\" bitsize=\"32\" regnum=\"256\"",
                        "name=\"s0\" bitsize=\"32\" regnum=\"512\"", "name=\"u0\" bitsize=\"32\" regnum=\"768\""}) {
    EXPECT_NE(sXML.find(s), std::string::npos) << s;
  }
  std::string sFile = m_Dir.Write("xtensa.xml", sXML);
  std::string sOut;
  EXPECT_EQ(TestRunCommand("xmllint --noout '" + sFile + "' 2>&1", &sOut), 0) << sOut;
}

}  // namespace
