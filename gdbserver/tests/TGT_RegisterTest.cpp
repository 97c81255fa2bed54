/* Registers by table index, name and RTOS number: byte order both ways,
 * the d registers made of two probe registers, aliases, and the checks
 * that keep requests inside the table and the caller's buffer. */
#include "TGT_TestBench.h"

namespace {

// Checks register access through the TGT calls by setting and reading the same registers straight
// in the probe library with VEZOREVI_WriteReg and VEZOREVI_ReadReg. The byte order cases each run
// in a child process, because the library reads its configuration when it is loaded; the other
// tests connect once in the test process. Names are turned into table indexes first, and the error
// cases look at the return value, the caller's buffer and the captured console text.
struct TgtRegs : public TgtBench {};

uint32_t Index(const char* sName) {
  // Starts outside the table, so a failed lookup that leaves i alone does not pass for register 0.
  uint32_t i = 0xFFFFFFFFu;
  EXPECT_EQ(TGT_FindRegByName(sName, &i), 0) << sName;
  return i;
}

TEST_F(TgtRegs, RegisterBytesTravelInTargetByteOrder) {
  struct CASE {
    const char* sPatch;
    uint32_t Endian;
    uint8_t abR0[4];
    // Bytes of 0x5566778811223344: little endian begins with the low word (44 33 22 11), big
    // endian with the high word (55 66 77 88), so the order of the words changes as well as the
    // bytes in them.
    uint8_t abD0[8];
  };
  const CASE aCase[] = {
      {"{}", 0, {0x78, 0x56, 0x34, 0x12}, {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}},
      {R"({"devices": {"endian": 1}, "targets": {"board": {"core": "virtual"}}})", 1,
       {0x12, 0x34, 0x56, 0x78}, {0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33, 0x44}},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Endian);
    EXPECT_TRUE(InChild([&] {
      Connect(c.sPatch);
      TGT_GetSettings()->Endian = c.Endian;
      // The parent sees only the child's exit status, so an EXPECT failing in here would not fail
      // the test. Results are gathered in Ok instead, and && skips the later checks after the
      // first failure.
      bool Ok = VEZOREVI_WriteReg(0, 0x12345678u) == 0;
      uint32_t v = 0;
      uint8_t ab[8] = {0};
      Ok = Ok && TGT_ReadReg32ByIndex(0, &v) == 0 && v == 0x12345678u;
      Ok = Ok && TGT_ReadRegByIndex(0, ab, 4) == 0 && std::memcmp(ab, c.abR0, 4) == 0;
      Ok = Ok && TGT_RTOSReadReg(0) == 0x12345678u;
      /* d0 = probe registers 33 (low word) and 34 (high word) */
      Ok = Ok && VEZOREVI_WriteReg(33, 0x11223344u) == 0 && VEZOREVI_WriteReg(34, 0x55667788u) == 0;
      uint32_t d0 = Index("d0");
      Ok = Ok && TGT_ReadRegByIndex(d0, ab, 8) == 0 && std::memcmp(ab, c.abD0, 8) == 0;
      uint64_t v64 = 0;
      Ok = Ok && TGT_ReadReg64ByIndex(d0, &v64) == 0 && v64 == 0x5566778811223344ull;
      // The split by value does not depend on byte order: the low half 0x05060708 goes to probe
      // register 33 and the high half 0x01020304 to 34 in both cases.
      Ok = Ok && TGT_WriteReg64ByIndex(d0, 0x0102030405060708ull) == 0 && VEZOREVI_ReadReg(33) == 0x05060708u &&
           VEZOREVI_ReadReg(34) == 0x01020304u;
      Ok = Ok && TGT_WriteRegByIndex(0, c.abR0, 4) == 0 && VEZOREVI_ReadReg(0) == 0x12345678u;
      TGT_RTOSWriteReg(1, 0xCAFEF00Du);
      Ok = Ok && VEZOREVI_ReadReg(1) == 0xCAFEF00Du;
      if (!Ok) {
        std::fprintf(stderr, "%s", TB_Output().c_str());
      }
      return Ok;
    }));
  }
}

TEST_F(TgtRegs, TheGPacketCarriesR0ToPCAndXPSR) {
  Connect();
  const REGTAB_GREG* paG = nullptr;
  ASSERT_EQ(TGT_GetGRegMap(&paG), 17u);
  for (uint32_t i = 0; i < 17; ++i) {
    // xpsr breaks the run: it is 17th in the packet and has RTOS number 16, but its table index is
    // 25.
    EXPECT_EQ(paG[i].Index, i < 16 ? i : 25u) << i;
    EXPECT_EQ(paG[i].Size, 4u);
  }
  EXPECT_STREQ(paG[16].sName, "xpsr");
  EXPECT_EQ(paG[16].RTOSRegIndex, 16u);
}

TEST_F(TgtRegs, NamesAndAliasesIgnoreCase) {
  Connect();
  EXPECT_EQ(Index("R13"), 13u);  /* the alias of sp */
  EXPECT_EQ(Index("SP"), 13u);
  EXPECT_EQ(Index("xPSR"), 25u);
  EXPECT_EQ(TGT_GetPCIndex(), 15u);
  EXPECT_EQ(TGT_GetStatusRegIndex(), 25u);
  uint32_t i = 7;
  EXPECT_EQ(TGT_FindRegByName("r16", &i), -1);
  // A failed lookup must leave the caller's variable as it was.
  EXPECT_EQ(i, 7u);
  REGTAB_GREG Info;
  ASSERT_EQ(TGT_GetRegInfo(Index("d3"), &Info), 0);
  EXPECT_STREQ(Info.sName, "d3");
  EXPECT_EQ(Info.Size, 8u);
  // The d registers count up from RTOS number 56 for d0, so d3 is 56 + 3 = 59.
  EXPECT_EQ(Info.RTOSRegIndex, 59u);
}

TEST_F(TgtRegs, BadRequestsAreErrorsThatTouchNothing) {
  Connect();
  uint8_t ab[16];
  std::memset(ab, 0xEE, sizeof(ab));
  struct CASE { uint32_t Index; uint32_t Size; const char* sLine; };
  const CASE aCase[] = {
      {500, 4, "^ERROR: Internal error: Trying to access non-existent register with index 500!$"},
      {20, 4, "^ERROR: Internal error: Trying to access non-existent register with index 20!$"},  /* empty entry */
      {38, 4, "^ERROR: Internal error: Trying to read register 'd0' with too small buffer \\(4 given, 8 bytes needed\\)!$"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Index);
    TB_ClearOutput();
    EXPECT_EQ(TGT_ReadRegByIndex(c.Index, ab, c.Size), -1);
    EXPECT_EQ(TGT_WriteRegByIndex(c.Index, ab, c.Size), -1);
    EXPECT_TRUE(HasLine(c.sLine)) << TB_Output();
  }
  for (uint8_t b : ab) {
    EXPECT_EQ(b, 0xEE);
  }
  EXPECT_EQ(TGT_ReadRegByIndex(0, nullptr, 4), -1);
  EXPECT_TRUE(HasLine("^ERROR: Internal error: Trying to read register 'r0' with pBuffer == NULL!$"));
  REGTAB_GREG Info;
  EXPECT_EQ(TGT_GetRegInfo(500, &Info), -1);
  // This call has no error code: it returns 0, which a register may also hold, so only the console
  // line tells the two apart.
  EXPECT_EQ(TGT_RTOSReadReg(99), 0u);
  EXPECT_TRUE(HasLine("^ERROR: RTOS plugin error: RTOS plugin reads unknown register with index 99\\.$"));
  EXPECT_EQ(TGT_RTOSReadReg(56), 0u);  /* d0 */
  EXPECT_TRUE(HasLine("^ERROR: RTOS plugin error: RTOS plugin reads register 'd0' via 32-bit API while register is "
                      "64-bit in size\\.$"));
}

}  // namespace
