/* The Cortex-M register set by core id and by the FPU, security-extension
 * and PACBTI answers of the (simulated) probe: the features in order, and
 * GDB numbers, probe indexes and RTOS numbers of their registers. */
#include <gtest/gtest.h>

#include <vector>

#include "PROBE.h"
#include "REGTAB.h"
#include "REGTAB_TestOutput.h"
#include "TESTSUPPORT.h"

namespace {

// One expected register. GDBNo is the index the entry must have in T.paEntry; the other two
// numbers are compared with that entry's ProbeRegIndex and RTOSRegIndex.
struct ROW {
  const char* sName;
  uint32_t    GDBNo;
  uint32_t    ProbeIndex;
  uint32_t    RTOSIndex;
};

// One build of the register set. CoreId goes to REGTAB_BuildCortexM and sTargetKeys into the
// simulated probe's configuration; the rest is what must come out. Rows holds samples, often the
// first and last register of a feature, so a register missing from both Rows and Absent is not
// checked.
struct CASE {
  uint32_t CoreId;
  const char* sTargetKeys;
  // Compared as a whole vector, so the order and the absence of extra features count too.
  std::vector<std::string> Features;  /* after m-profile and m-system */
  std::vector<ROW> Rows;
  std::vector<const char*> Absent;
  uint32_t SecurityExt;
  const char* sSecurityLine;  /* null: the security extensions are not asked */
};

// Expected RTOSRegIndex of registers that have no RTOS number.
const uint32_t NO = REGTAB_NO_RTOS_REG;

// Numbers run on without gaps after the system registers, so an optional feature shifts all that
// follow it. With secext the numbers 40 to 47 are taken (msp_ns to psplim_ns) and d0 becomes 48;
// without it pac_key_p_0 gets 40. With vfp on 0x0E0100FF, fpscr ends at 54 and pac_key_p_0 gets
// 55.
const CASE kCases[] = {
    {0x010000FF, "\"fpu\": true", {}, {{"msp", 26, 17, 17}, {"iepsr", 37, 31, NO}}, {"msplim", "d0", "fpscr"}, 0,
     nullptr},
    {0x030000FF, "\"fpu\": true", {"vfp"}, {{"d0", 38, 33, 56}, {"d15", 53, 63, 71}, {"fpscr", 54, 32, 23}},
     {"msplim"}, 0, nullptr},
    {0x0E0100FF, "\"fpu\": true", {"vfp"}, {{"control", 31, 90, 22}, {"d1", 39, 35, 57}}, {"vpr"}, 0, nullptr},
    {0x0E0100FF, "\"fpu\": false", {}, {{"basepri", 29, 88, 20}}, {"d0", "fpscr"}, 0, nullptr},
    {0x0E0200FF, "\"fpu\": true, \"security_ext\": true", {"secext", "vfp"},
     {{"msplim", 38, 86, NO}, {"psplim", 39, 87, NO}, {"msp_ns", 40, 66, NO}, {"msplim_ns", 45, 72, NO},
      {"psplim_s", 46, 71, NO}, {"psplim_ns", 47, 73, NO}, {"d0", 48, 33, 56}},
     {"vpr"}, 1, "Core security extensions: Implemented"},
    {0x0E0200FF, "\"fpu\": false, \"security_ext\": false", {}, {{"psplim", 39, 87, NO}}, {"msp_ns", "d0"}, 0,
     "Core security extensions: Not implemented"},
    {0x0E0300FF, "\"fpu\": true", {"vfp", "m-profile-mve"}, {{"fpscr", 56, 32, 23}, {"vpr", 57, 92, NO}},
     {"msp_ns"}, 0, "Core security extensions: Not implemented"},
    {0x0E0300FF, "\"fpu\": false", {}, {{"psplim", 39, 87, NO}}, {"vpr", "d0"}, 0,
     "Core security extensions: Not implemented"},
    {0x0E0300FF, "\"fpu\": false, \"pacbti\": true, \"security_ext\": true", {"secext", "m-profile-pacbti"},
     {{"pac_key_p_0", 48, 93, NO}, {"pac_key_u_3", 55, 100, NO}, {"pac_key_p_0_s", 56, 101, NO},
      {"pac_key_u_3_ns", 71, 116, NO}},
     {"d0"}, 1, "Core security extensions: Implemented"},
    {0x0E0300FF, "\"fpu\": false, \"pacbti\": true", {"m-profile-pacbti"},
     {{"pac_key_p_0", 40, 93, NO}, {"pac_key_u_3", 47, 100, NO}}, {"pac_key_p_0_s", "msp_ns"}, 0,
     "Core security extensions: Not implemented"},
    {0x0E0100FF, "\"fpu\": true, \"pacbti\": true", {"vfp", "m-profile-pacbti"},
     {{"pac_key_p_0", 55, 93, NO}}, {"pac_key_p_0_s"}, 0, nullptr},
};

// Returns the feature names in document order, without the common prefix. A null XML counts as
// empty text, so the comparison with the wanted list fails instead of the string constructor being
// given null.
std::vector<std::string> FeatureNames(const char* sXML) {
  return RT_Matches(sXML != nullptr ? sXML : "", "<feature name=\"org\\.gnu\\.gdb\\.arm\\.([a-z-]+)\"");
}

TEST(RegtabCortexM, FeaturesAndNumbersFollowTheCoreIdAndTheProbesAnswers) {
  TestTempFolder Dir("regtab-cm-");
  for (const CASE& c : kCases) {
    // The trace shows the core id in decimal: 0x010000FF appears as 16777471.
    SCOPED_TRACE(std::to_string(c.CoreId) + " " + c.sTargetKeys);
    ASSERT_EQ(RT_StartProbe(Dir.Dir(), c.sTargetKeys), "");
    // Drops what starting the probe printed, so the output checks below see only text from the
    // build.
    RT_ClearOutput();
    REGTAB T;
    REGTAB_Init(&T);
    ASSERT_EQ(REGTAB_BuildCortexM(&T, c.CoreId), 0);
    std::vector<std::string> Want = {"m-profile", "m-system"};
    Want.insert(Want.end(), c.Features.begin(), c.Features.end());
    EXPECT_EQ(FeatureNames(T.sTargetXML), Want);
    /* m-profile: r0-r12, sp, lr, pc at their numbers, xpsr at 25 */
    for (uint32_t i = 0; i <= 15; ++i) {
      ASSERT_NE(T.paEntry[i].sName, nullptr) << i;
      EXPECT_EQ(T.paEntry[i].ProbeRegIndex, i);
      EXPECT_EQ(T.paEntry[i].RTOSRegIndex, i);
      EXPECT_EQ(T.paEntry[i].Size, 4u);
    }
    // xpsr is fixed at 25, so 16 to 24 stay in the table as empty entries, marked by a null sName.
    for (uint32_t i = 16; i < 25; ++i) {
      EXPECT_EQ(T.paEntry[i].sName, nullptr) << i;
    }
    EXPECT_STREQ(T.paEntry[13].sName, "sp");
    EXPECT_STREQ(T.paEntry[13].asAlias[0], "r13");
    EXPECT_STREQ(T.paEntry[25].sName, "xpsr");
    EXPECT_EQ(T.paEntry[25].ProbeRegIndex, 16u);
    EXPECT_EQ(T.PCIndex, 15u);
    EXPECT_EQ(T.StatusRegIndex, 25u);
    // Sixteen registers from r0 to pc plus xpsr; the empty numbers between them are not counted.
    EXPECT_EQ(T.NumGRegs, 17u);
    EXPECT_EQ(T.SecurityExt, c.SecurityExt);
    for (const ROW& r : c.Rows) {
      SCOPED_TRACE(r.sName);
      int i = RT_Find(T, r.sName);
      // Must be an ASSERT: RT_Find returns -1 for an unknown name, and i indexes paEntry right
      // below.
      ASSERT_EQ(i, (int)r.GDBNo);
      EXPECT_EQ(T.paEntry[i].ProbeRegIndex, r.ProbeIndex);
      EXPECT_EQ(T.paEntry[i].RTOSRegIndex, r.RTOSIndex);
      // The digit test keeps other names that start with d out. D registers need their own access
      // routine and 8 bytes; the other rows have no routine and 4 bytes.
      bool IsD = r.sName[0] == 'd' && r.sName[1] >= '0' && r.sName[1] <= '9';
      EXPECT_EQ(T.paEntry[i].pfAccess, IsD ? &REG_AccessDx : nullptr);
      EXPECT_EQ(T.paEntry[i].Size, IsD ? 8u : 4u);
    }
    for (const char* s : c.Absent) {
      EXPECT_EQ(RT_Find(T, s), -1) << s;
    }
    std::string sOut = RT_Output();
    if (c.sSecurityLine != nullptr) {
      EXPECT_NE(sOut.find(c.sSecurityLine), std::string::npos) << sOut;
    } else {
      EXPECT_EQ(sOut.find("Core security extensions"), std::string::npos) << sOut;
    }
    // The expectation follows from the word pacbti in the keys, not from its value, so a case with
    // the key set to false would still expect the line.
    EXPECT_EQ(sOut.find("PACBTI extension: Implemented") != std::string::npos,
              std::string(c.sTargetKeys).find("pacbti") != std::string::npos);
    REGTAB_Free(&T);
    VEZOREVI_Close();
  }
}

}  // namespace
