/* The Renesas RX and MIPS register sets on the simulated library's plain
 * virtual core: GDB numbers against probe registers, the "g" lists, the RX
 * accumulator in both byte orders, the MIPS floating-point registers that
 * read 0, the access routines' buffer checks, and "-ir". Every document
 * passes xmllint. */
#include <regex>

#include "REGTAB.h"
#include "TGT_TestBench.h"

namespace {

struct TgtRXMIPS : public TgtBench {};

// Family and Endian go in as plain JSON numbers, while sRegs is pasted as it is and needs quoted
// register numbers as keys. An empty sRegs gives an empty "regs" object.
std::string Patch(const char* sCoreId, uint32_t Family, uint32_t Endian, const std::string& sRegs = "") {
  return std::string(R"({"devices": {"core_id": ")") + sCoreId + R"(", "family": )" + std::to_string(Family) +
         R"(, "endian": )" + std::to_string(Endian) +
         R"(, "ram": ["0x80000000", "0x10000"], "banks": null},
             "targets": {"board": {"core": "virtual", "flash_image": null, "initial_state": "halted", "regs": {)" +
         sRegs + "}}}}";
}
const char* const kRX = "0x0D0000FF";
const char* const kMIPS = "0x110000FF";

// One expected table entry. A null pfAccess means the register is read and written directly
// through its probe index.
struct ROW {
  uint32_t    GDBNo;
  const char* sName;
  uint32_t    Probe;
  uint32_t    Size;
  REGTAB_ACCESS_FUNC* pfAccess;
};

// The number is checked against NumAlloc and the name against null before either is used. A
// failing ASSERT leaves only this function: the remaining rows are skipped, but the calling test
// goes on.
void CheckRows(const std::vector<ROW>& Rows) {
  const REGTAB* pTab = REGTAB_GetTable();
  for (const ROW& r : Rows) {
    SCOPED_TRACE(r.sName);
    ASSERT_LT(r.GDBNo, pTab->NumAlloc);
    const REGTAB_ENTRY& e = pTab->paEntry[r.GDBNo];
    ASSERT_NE(e.sName, nullptr);
    EXPECT_STREQ(e.sName, r.sName);
    EXPECT_EQ(e.ProbeRegIndex, r.Probe);
    EXPECT_EQ(e.Size, r.Size);
    EXPECT_EQ(e.pfAccess, r.pfAccess);
    EXPECT_EQ(e.RTOSRegIndex, REGTAB_NO_RTOS_REG);
  }
}

// A missing document becomes an empty file, which xmllint rejects, so it shows up as a failure
// here rather than as a null pointer. The text is returned for further checks.
std::string XmlChecked(TestTempFolder& Dir, const char* sName) {
  std::string sXML = REGTAB_GetTargetXML() != nullptr ? REGTAB_GetTargetXML() : "";
  std::string sFile = Dir.Write(sName, sXML);
  std::string sOut;
  EXPECT_EQ(TestRunCommand("xmllint --noout '" + sFile + "' 2>&1", &sOut), 0) << sOut;
  return sXML;
}

TEST_F(TgtRXMIPS, RXNumbersFollowTheTableAndTheGPacketCarriesAll26) {
  Connect(Patch(kRX, 13, 0));
  // GDB and probe numbers differ from 16 on: USP and ISP are swapped, as are BPSW and BPC, and
  // INTB is 20 for GDB but 18 for the probe. Only ACC needs an access routine, because its 8 bytes
  // span two probe registers.
  CheckRows({{0, "R0", 0, 4, nullptr},
             {15, "R15", 15, 4, nullptr},
             {16, "USP", 17, 4, nullptr},
             {17, "ISP", 16, 4, nullptr},
             {18, "PSW", 20, 4, nullptr},
             {19, "PC", 19, 4, nullptr},
             {20, "INTB", 18, 4, nullptr},
             {21, "BPSW", 22, 4, nullptr},
             {22, "BPC", 21, 4, nullptr},
             {23, "FINTV", 23, 4, nullptr},
             {24, "FPSW", 24, 4, nullptr},
             {25, "ACC", 26, 8, REG_AccessACC}});
  EXPECT_EQ(TGT_GetPCIndex(), 19u);
  EXPECT_EQ(TGT_GetStatusRegIndex(), 18u);
  const REGTAB_GREG* pa = nullptr;
  ASSERT_EQ(TGT_GetGRegMap(&pa), 26u);
  uint32_t Bytes = 0;
  for (uint32_t i = 0; i < 26; ++i) {
    EXPECT_EQ(pa[i].Index, i);
    Bytes += pa[i].Size;
  }
  // 25 registers of 4 bytes and ACC with 8 make 108.
  EXPECT_EQ(Bytes, 108u);
  std::string sXML = XmlChecked(m_Dir, "rx.xml");
  EXPECT_EQ(sXML.find("<architecture"), std::string::npos);
  EXPECT_TRUE(std::regex_search(sXML, std::regex(R"(<feature name="com.kovren.renesas-rx.cpu">\s*<reg name="R0" bitsize="32"/>)")));
  EXPECT_TRUE(std::regex_search(sXML, std::regex(R"(<reg name="ACC" bitsize="64"/>\s*</feature>\s*</target>)")));
}

TEST_F(TgtRXMIPS, TheRXAccumulatorTravelsInTargetByteOrder) {
  struct CASE {
    uint32_t Endian;
    uint8_t  ab[8];  /* high word 0x11223344, low word 0x55667788 */
  };
  // As one 64-bit number the accumulator is 0x1122334455667788. Endian 0 sends its lowest byte
  // 0x88 first, Endian 1 its highest byte 0x11.
  const CASE aCase[] = {{0, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
                        {1, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Endian);
    EXPECT_TRUE(InChild([&] {
      Connect(Patch(kRX, 13, c.Endian));
      // The byte order is given twice, to the simulated device in the patch and to the layer in
      // its settings; the two have to agree.
      TGT_GetSettings()->Endian = c.Endian;
      uint8_t ab[8] = {};
      bool Ok = TGT_WriteRegByIndex(25, c.ab, 8) == 0;
      // The high word belongs in probe register 26 and the low word in 27, whatever the byte
      // order. Only the bytes exchanged with GDB are reordered.
      Ok = Ok && VEZOREVI_ReadReg(26) == 0x11223344u && VEZOREVI_ReadReg(27) == 0x55667788u;
      Ok = Ok && VEZOREVI_WriteReg(26, 0x01020304u) == 0 && VEZOREVI_WriteReg(27, 0x05060708u) == 0;
      uint64_t v = 0;
      // Read as a number the value is the same for both byte orders; the byte read that follows
      // shows the difference, with 0x01 or 0x08 first.
      Ok = Ok && TGT_ReadReg64ByIndex(25, &v) == 0 && v == 0x0102030405060708ull;
      Ok = Ok && TGT_ReadRegByIndex(25, ab, 8) == 0 && ab[0] == (c.Endian ? 0x01 : 0x08);
      return Ok;
    }));
  }
}

TEST_F(TgtRXMIPS, MIPSNumbersFollowTheTableAndItsFPURegistersReadZero) {
  Connect(Patch(kMIPS, 17, 0, R"("54": "0x80000400", "58": "0x58", "57": "0x57")"));
  // The 32 f registers take 38 to 69, then come fcsr and fir, so 71 is the last number and 72 must
  // be refused. Their probe index 0 is also that of r0: it is the access routine that keeps them
  // from reaching that register.
  CheckRows({{0, "r0", 0, 4, nullptr},
             {31, "r31", 31, 4, nullptr},
             {32, "lo", 58, 4, nullptr},
             {33, "hi", 57, 4, nullptr},
             {34, "pc", 54, 4, nullptr},
             {35, "status", 36, 4, nullptr},
             {36, "badvaddr", 33, 4, nullptr},
             {37, "cause", 40, 4, nullptr},
             {38, "f0", 0, 4, REG_AccessFx32Zero},
             {69, "f31", 0, 4, REG_AccessFx32Zero},
             {70, "fcsr", 0, 4, REG_AccessFx32Zero},
             {71, "fir", 0, 4, REG_AccessFx32Zero}});
  REGTAB_GREG Info;
  EXPECT_NE(TGT_GetRegInfo(72, &Info), 0);
  EXPECT_EQ(TGT_GetPCIndex(), 34u);
  const REGTAB_GREG* pa = nullptr;
  // The "g" list ends with pc: r0 to r31, lo, hi and pc make 35. status and the registers after it
  // are left out.
  ASSERT_EQ(TGT_GetGRegMap(&pa), 35u);
  EXPECT_EQ(pa[34].Index, 34u);
  uint32_t v = 1;
  EXPECT_EQ(TGT_ReadReg32ByIndex(32, &v), 0);
  EXPECT_EQ(v, 0x58u);
  size_t Mark = TraceMark();
  // 43 is f5, as f0 is 38. Writing 1.0 (0x3F800000) succeeds but is dropped, and v is set to 1
  // before the read so that the 0 must come from the routine.
  for (uint32_t i : {43u, 70u, 71u}) {
    EXPECT_EQ(TGT_WriteReg32ByIndex(i, 0x3F800000u), 0);
    v = 1;
    EXPECT_EQ(TGT_ReadReg32ByIndex(i, &v), 0);
    EXPECT_EQ(v, 0u) << i;
  }
  EXPECT_EQ(Trace().size(), Mark) << "the probe is not touched";
  std::string sXML = XmlChecked(m_Dir, "mips.xml");
  std::regex Feat("<feature name=\"org\\.gnu\\.gdb\\.mips\\.([a-z0-9]+)\"");
  std::vector<std::string> Order;
  for (auto it = std::sregex_iterator(sXML.begin(), sXML.end(), Feat); it != std::sregex_iterator(); ++it) {
    Order.push_back((*it)[1]);
  }
  EXPECT_EQ(Order, (std::vector<std::string>{"cpu", "cp0", "fpu"}));
  EXPECT_NE(sXML.find("<architecture>mips</architecture>"), std::string::npos);
  EXPECT_NE(sXML.find("<reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>"), std::string::npos);
  EXPECT_NE(sXML.find("<reg name=\"f5\" bitsize=\"32\" type=\"ieee_single\" group=\"float\"/>"), std::string::npos);
}

TEST_F(TgtRXMIPS, AccessRoutinesRefuseAShortBufferWithTheirText) {
  Connect(Patch(kRX, 13, 0));
  struct CASE {
    REGTAB_ACCESS_FUNC* pf;
    uint32_t Size;
    const char* sText;
  };
  const CASE aCase[] = {
      {REG_AccessACC, 7, "Internal error: Buffer too small (7 bytes instead of 8 bytes) when accessing ACC register."},
      {REG_AccessFx32Zero, 3,
       "Internal error: Buffer too small (3 bytes instead of 4 bytes) when accessing an Fx FPU register."},
  };
  // The ACC entry serves both routines, since the size check comes before any register access.
  const REGTAB_ENTRY* pEntry = &REGTAB_GetTable()->paEntry[25];
  for (const CASE& c : aCase) {
    // A write passes ab as the source and a read as the destination, with the other pointer null.
    // In both directions the call must return -1, and the 0xEE fill shows that a refused read
    // stored nothing in the first byte.
    for (uint32_t IsWrite : {0u, 1u}) {
      SCOPED_TRACE(c.sText);
      TB_ClearOutput();
      uint8_t ab[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
      REGTAB_ACCESS A = {REGTAB_GetTable(), pEntry, IsWrite ? ab : nullptr, IsWrite ? nullptr : ab, IsWrite, 0};
      EXPECT_EQ(c.pf(&A, "X", c.Size), -1);
      EXPECT_NE(TB_Output().find(c.sText), std::string::npos) << TB_Output();
      EXPECT_EQ(ab[0], 0xEE);
    }
  }
}

TEST_F(TgtRXMIPS, InitRegsWritesTheRXRegistersInOrderAndSkipsMIPS) {
  EXPECT_TRUE(InChild([&] {
    Start(Patch(kRX, 13, 0));
    TGT_GetSettings()->InitRegs = 1;
    if (TGT_ConnectProbe() != TGT_PROBE_OPEN || TGT_Connect() != 0) {
      return false;
    }
    // The expected order in probe numbers: R1 to R15, then PSW, BPC, BPSW and FINTV, all 0, then
    // FPSW with 0x100. ISP, USP and INTB follow, then the accumulator with its low word 27 before
    // 26, and PC last with 0xFFFC0000. R0 is not written: on RX it is the stack pointer, which ISP
    // and USP cover.
    std::vector<std::pair<uint32_t, uint32_t>> Want;
    for (uint32_t i = 1; i <= 15; ++i) {
      Want.emplace_back(i, 0);
    }
    for (uint32_t i : {20u, 21u, 22u, 23u}) {
      Want.emplace_back(i, 0);
    }
    Want.emplace_back(24, 0x100);
    for (uint32_t i : {16u, 17u, 18u, 27u, 26u}) {
      Want.emplace_back(i, 0);
    }
    Want.emplace_back(19, 0xFFFC0000u);
    std::vector<std::pair<uint32_t, uint32_t>> Got;
    for (const nlohmann::json& j : Calls("VEZOREVI_WriteReg")) {
      Got.emplace_back(j["args"][0].get<uint32_t>(), j["args"][1].get<uint32_t>());
    }
    EXPECT_EQ(Got, Want);
    return Got == Want && HasLine("^Initializing CPU registers\\.\\.\\.$");
  }));
  EXPECT_TRUE(InChild([&] {
    Start(Patch(kMIPS, 17, 0));
    TGT_GetSettings()->InitRegs = 1;
    bool Ok = TGT_ConnectProbe() == TGT_PROBE_OPEN && TGT_Connect() == 0;
    // A core without an init routine still connects: the option is skipped with a message and no
    // register is written.
    return Ok && Calls("VEZOREVI_WriteReg").empty() &&
           HasLine("^\"Init registers\" skipped: Option enabled but no InitRegs\\(\\) routine available for the "
                   "connected core\\.$");
  }));
}

}  // namespace
