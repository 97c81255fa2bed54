/* The export table: every row of the function list under both prefixes,
 * nothing else exported, and build-time variants that lack named functions. */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "SP_TestLib.h"

namespace {

// Compares the symbols of the built library with the function list, then calls through both
// prefixes to show that they lead to one shared state, trace and fault table. The names come from
// expanding ZELVO_API_FUNCS with a macro that keeps only the first column, so a row added to the
// list is tested without a change here. Symbol checks read the output of nm, while the behaviour
// checks load the library through SimLib with a small JSON configuration.
const char* const kRows[] = {
#define ROW_NAME(Name, Ret, Params, Args, M, P, C) #Name,
    ZELVO_API_FUNCS(ROW_NAME)
#undef ROW_NAME
};

// A failing nm is recorded but does not stop the test; the caller then gets an empty or partial
// set and has to notice that itself.
std::set<std::string> DefinedDynamicSymbols(const std::string& sLib) {
  std::set<std::string> Names;
  std::string sOut;
  EXPECT_EQ(TestRunCommand("nm -D --defined-only '" + sLib + "'", &sOut), 0);
  std::istringstream s(sOut);
  for (std::string sLine; std::getline(s, sLine);) {
    char acAddr[64], acType[8], acName[400];
    // A defined symbol prints as address, type and name; lines without all three are skipped. Each
    // width is one less than its buffer, leaving room for the terminator.
    if (std::sscanf(sLine.c_str(), "%63s %7s %399s", acAddr, acType, acName) == 3) {
      Names.insert(acName);
    }
  }
  return Names;
}

TEST(SimprobeExports, EveryRowResolvesUnderBothPrefixes) {
  SimLib Lib("");
  for (const char* sRow : kRows) {
    EXPECT_NE(Lib.Sym((std::string("VEZOREVI_") + sRow).c_str()), nullptr) << sRow;
    EXPECT_NE(Lib.Sym((std::string("ZELVO_") + sRow).c_str()), nullptr) << sRow;
  }
}

TEST(SimprobeExports, OnlyPrefixedNamesAreExportedEachUnderBothPrefixes) {
  std::set<std::string> Names = DefinedDynamicSymbols(std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so");
  ASSERT_FALSE(Names.empty());
  /* the test bench's back door: these and no other names of its own */
  const std::set<std::string> BackDoor = {"SIMPROBE_ReadMem",      "SIMPROBE_WriteMem",
                                          "SIMPROBE_Restart",      "SIMPROBE_GetInstCount",
                                          "SIMPROBE_SetVTref",     "SIMPROBE_GetViolationCount",
                                          "SIMPROBE_ReadSpi",      "SIMPROBE_WriteSpi",
                                          "SIMPROBE_GetSpiStatus", "SIMPROBE_SetSpiStatus",
                                          "SIMPROBE_GetSpiTimeNs", "SIMPROBE_SaveState",
                                          "SIMPROBE_GetClockUs",   "SIMPROBE_GetHSSDropped",
                                          "SIMPROBE_SetProbePresent", "SIMPROBE_SetTargetConnected"};
  for (const std::string& s : BackDoor) {
    // erase returns the number of names removed, so one step demands the name and takes it out
    // before the prefix check, which would reject it.
    EXPECT_EQ(Names.erase(s), 1u) << s;
  }
  for (const std::string& s : Names) {
    bool V = s.rfind("VEZOREVI_", 0) == 0;
    bool Z = s.rfind("ZELVO_", 0) == 0;
    ASSERT_TRUE(V || Z) << "unexpected export " << s;
    // 9 and 6 are the lengths of "VEZOREVI_" and "ZELVO_". Changing a prefix means changing these
    // too.
    std::string sOther = V ? "ZELVO_" + s.substr(9) : "VEZOREVI_" + s.substr(6);
    EXPECT_EQ(Names.count(sOther), 1u) << s << " lacks its twin " << sOther;
  }
  // The twin check alone would accept an extra function exported under both prefixes; the total
  // rules that out.
  EXPECT_EQ(Names.size(), 2 * (sizeof(kRows) / sizeof(kRows[0])));
}

TEST(SimprobeExports, VariantLacksOnlyTheNamedFunctions) {
  std::set<std::string> Names =
      DefinedDynamicSymbols(std::string(ZELVO_BIN_DIR) + "/simprobe-variants/nosn/libZelvo_x64.so");
  const std::set<std::string> Omitted = {"GetSN", "GetCompileDateTime", "HSS_GetCaps"};
  for (const char* sRow : kRows) {
    // A set counts a name as 0 or 1, so this one comparison tests both that the omitted functions
    // are gone and that the remaining rows are still there.
    size_t Expected = Omitted.count(sRow) != 0 ? 0u : 1u;
    EXPECT_EQ(Names.count(std::string("VEZOREVI_") + sRow), Expected) << sRow;
    EXPECT_EQ(Names.count(std::string("ZELVO_") + sRow), Expected) << sRow;
  }
}

TEST(SimprobeExports, BothPrefixesShareOneState) {
  SimLib Lib(R"({"probes": [{"serial": 4242}]})");
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  EXPECT_EQ(SIM_FN(Lib, GetSN)(), 4242);
  EXPECT_EQ(SIM_ZFN(Lib, GetSN)(), 4242);
  // Opened through one prefix and closed through the other, so the IsOpen result below depends on
  // shared state.
  SIM_ZFN(Lib, Close)();
  EXPECT_EQ(SIM_FN(Lib, IsOpen)(), 0);
}

TEST(SimprobeExports, VersionAndCompileDateComeFromTheConfig) {
  SimLib Lib(R"({"library": {"dll_version": 80426, "compile_date": "Jan 02 2025 08:09:10"}})");
  EXPECT_EQ(SIM_FN(Lib, GetDLLVersion)(), 80426u);
  EXPECT_STREQ(SIM_FN(Lib, GetCompileDateTime)(), "Jan 02 2025 08:09:10");
  // A second instance with another configuration is created while the first still exists, and must
  // report the default version rather than the first one's.
  SimLib Default("");
  EXPECT_EQ(SIM_FN(Default, GetDLLVersion)(), 10203u);
}

TEST(SimprobeExports, TraceNamesTheCalledExportWithArgumentsAndResult) {
  SimLib Lib(R"({"probes": [{"serial": 77}]})");
  SIM_FN(Lib, OpenEx)(nullptr, nullptr);
  SIM_ZFN(Lib, EMU_SelectByUSBSN)(99);
  char acReply[64];
  SIM_FN(Lib, ExecCommand)("SetIsParvi", acReply, sizeof(acReply));
  std::vector<std::string> v = Lib.Trace();
  // Guards the fixed indices below. ExecCommand accounts for two lines: the command itself at
  // v[2], then the call at v[3].
  ASSERT_GE(v.size(), 4u);
  EXPECT_NE(v[0].find("\"fn\":\"VEZOREVI_OpenEx\",\"args\":[null,null],\"result\":null"), std::string::npos) << v[0];
  EXPECT_NE(v[1].find("\"fn\":\"ZELVO_EMU_SelectByUSBSN\",\"args\":[99],\"result\":-1"), std::string::npos) << v[1];
  EXPECT_EQ(v[2], "{\"command\":\"SetIsParvi\"}");
  EXPECT_NE(v[3].find("\"fn\":\"VEZOREVI_ExecCommand\",\"args\":[\"SetIsParvi\","), std::string::npos) << v[3];
}

TEST(SimprobeExports, ConfiguredFaultsOverrideResults) {
  // A fault may name an export with its prefix or the bare function. The bare GetHWStatus applies
  // to both prefixes and they share its count: the VEZOREVI_ call uses up "after": 1, and the
  // ZELVO_ call then fails with -7.
  SimLib Lib(R"({"library": {"faults": [
      {"call": "VEZOREVI_Connect", "result": -5, "once": true},
      {"call": "GetHWStatus", "result": -7, "after": 1, "has_error": true}]}})");
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  EXPECT_EQ(SIM_FN(Lib, Connect)(), -5);
  EXPECT_EQ(SIM_FN(Lib, Connect)(), 0);
  ZELVO_HW_STATUS St;
  EXPECT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(SIM_FN(Lib, HasError)(), 0);
  EXPECT_EQ(SIM_ZFN(Lib, GetHWStatus)(&St), -7);
  EXPECT_NE(SIM_FN(Lib, HasError)(), 0);
  // The error state set by "has_error" stays until it is cleared here.
  SIM_FN(Lib, ClrError)();
  EXPECT_EQ(SIM_FN(Lib, HasError)(), 0);
}

/* A fault on the open answers an error text and opens nothing. */
TEST(SimprobeExports, AFaultOnTheOpenFailsItWithAText) {
  SimLib Lib(R"({"library": {"faults": [{"call": "OpenEx", "once": true}]}})");
  const char* sError = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
  ASSERT_NE(sError, nullptr);
  // The fault is configured without a prefix, but the text names the export that was actually
  // called.
  EXPECT_STREQ(sError, "Simulated fault of VEZOREVI_OpenEx");
  EXPECT_EQ(SIM_FN(Lib, IsOpen)(), 0);
  // "once" has used up the fault, so the same call now opens the probe.
  EXPECT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  EXPECT_NE(SIM_FN(Lib, IsOpen)(), 0);
}

}  // namespace
