/* CP15 and system registers: storage by encoding with the target's
 * initial values on the ARM cores that have them, refused on Cortex-M. */
#include "SP_TestBench.h"

namespace {

// Drives register reads and writes through functions looked up by name in a simulated library that
// is configured from JSON text. Two tests open and connect through Start, and the fixture's
// TearDown closes them. The third uses OpenError, which returns the text of the failed open.
struct SystemRegs : public TargetBench {};

const char* const kARMv8Device = R"([{"name": "SIM-A53", "core_id": "0x140000FF", "ram": ["0x20000000", "0x1000"]}])";

TEST_F(SystemRegs, CP15AndSystemRegistersAreStorageByEncodingWithConfiguredStartValues) {
  // A cp15 entry is four selector fields followed by the value, given as a number or a hex string.
  Start(R"({"device": "SIM-A53", "initial_state": "halted",
            "cp15": [[0, 0, 0, 0, "0x410FD034"], [1, 0, 0, 0, 5]],
            "system_regs": {"0x10000000FF0002": "0x1122334455667788"}})",
        kARMv8Device);
  uint32_t v = 0xDEAD;
  ASSERT_EQ(TB_FN(CP15_ReadEx)(0, 0, 0, 0, &v), 0);
  EXPECT_EQ(v, 0x410FD034u);
  ASSERT_EQ(TB_FN(CP15_ReadEx)(1, 0, 0, 0, &v), 0);
  EXPECT_EQ(v, 5u);
  ASSERT_EQ(TB_FN(CP15_ReadEx)(2, 0, 0, 0, &v), 0);
  EXPECT_EQ(v, 0u);  /* never written */
  /* each of the four fields tells registers apart */
  ASSERT_EQ(TB_FN(CP15_WriteEx)(13, 0, 0, 1, 0xAB), 0);
  // Each row differs from the written 13, 0, 0, 1 in exactly one field, so a lookup ignoring that
  // field would return 0xAB instead of 0.
  const uint8_t aOther[][4] = {{13, 0, 0, 2}, {13, 1, 0, 1}, {13, 0, 1, 1}, {12, 0, 0, 1}};
  for (const auto& b : aOther) {
    ASSERT_EQ(TB_FN(CP15_ReadEx)(b[0], b[1], b[2], b[3], &v), 0);
    EXPECT_EQ(v, 0u);
  }
  ASSERT_EQ(TB_FN(CP15_ReadEx)(13, 0, 0, 1, &v), 0);
  EXPECT_EQ(v, 0xABu);
  uint64_t w = 0;
  ASSERT_EQ(TB_FN(ReadSystemReg)(0x10000000FF0002ull, &w), 0);
  EXPECT_EQ(w, 0x1122334455667788ull);
  // This key differs from the configured one only in bit 24; the final read checks that the write
  // left the configured register alone.
  ASSERT_EQ(TB_FN(WriteSystemReg)(0x10000001FF0002ull, 0xFEDCBA9876543210ull), 0);
  ASSERT_EQ(TB_FN(ReadSystemReg)(0x10000001FF0002ull, &w), 0);
  EXPECT_EQ(w, 0xFEDCBA9876543210ull);
  ASSERT_EQ(TB_FN(ReadSystemReg)(0x10000000FF0002ull, &w), 0);
  EXPECT_EQ(w, 0x1122334455667788ull);
}

TEST_F(SystemRegs, ACortexMCoreHasNeither) {
  Start(R"({"initial_state": "halted", "cp15": [[0, 0, 0, 0, 1]]})");
  // Nonzero markers show that a refused read leaves the caller's variable untouched.
  uint32_t v = 0x1234;
  uint64_t w = 0x5678;
  EXPECT_EQ(TB_FN(CP15_ReadEx)(0, 0, 0, 0, &v), -1);
  EXPECT_EQ(TB_FN(CP15_WriteEx)(0, 0, 0, 0, 1), -1);
  EXPECT_EQ(TB_FN(ReadSystemReg)(1, &w), -1);
  EXPECT_EQ(TB_FN(WriteSystemReg)(1, 1), -1);
  EXPECT_EQ(v, 0x1234u);
  EXPECT_EQ(w, 0x5678u);
}

TEST_F(SystemRegs, BadEntriesAreConfigurationErrors) {
  // In order: object instead of array, four elements instead of five, field above 255, value above
  // 32 bits, array instead of object, non-numeric key.
  const char* const aBad[] = {
      R"({"cp15": {"0": 1}})",
      R"({"cp15": [[0, 0, 0, 1]]})",
      R"({"cp15": [[256, 0, 0, 0, 1]]})",
      R"({"cp15": [[0, 0, 0, 0, "0x100000000"]]})",
      R"({"system_regs": [1]})",
      R"({"system_regs": {"x": 1}})",
  };
  for (const char* s : aBad) {
    SCOPED_TRACE(s);
    // OpenError takes the whole configuration, whereas Start wraps the target itself.
    std::string sConfig = std::string(R"({"devices": )") + kARMv8Device + R"(, "targets": {"board1": )" + s + "}}";
    std::string sErr = OpenError(sConfig);
    const char* sKey = std::string(s).find("cp15") != std::string::npos ? "\"cp15\"" : "\"system_regs\"";
    EXPECT_NE(sErr.find(sKey), std::string::npos) << sErr;
  }
}

}  // namespace
