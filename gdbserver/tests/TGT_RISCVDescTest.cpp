/* The RISC-V register sets: a core of family 19 (the simulated library's
 * plain virtual core) connects with the RV32 set whose FPU follows misa,
 * or with the RV64 set for core id 0x1300FFFF. GDB numbers, probe
 * registers, sizes and the feature order by case; the CSR entries of the
 * library against the same register storage; the halt for the FPU
 * detection; "-ir". Every document passes xmllint. */
#include <regex>

#include "REGTAB.h"
#include "TGT_TestBench.h"

namespace {

struct TgtRISCV : public TgtBench {};

/* A halted RISC-V core; Keys are more target keys, Regs its register values. */
std::string Patch(const std::string& sCoreId, const std::string& sRegs, const std::string& sKeys = "") {
  // sRegs is pasted between the braces of "regs", and sKeys gets its comma only when it is not
  // empty, which keeps the JSON valid. The text starts with the outer brace, so callers add a
  // top-level "library" key with insert(1, ...), and that inserted text must end in a comma.
  return R"({"devices": {"core_id": ")" + sCoreId +
         R"(", "family": 19, "ram": ["0x80000000", "0x10000"], "banks": null},
             "targets": {"board": {"core": "virtual", "flash_image": null, "initial_state": "halted", "regs": {)" +
         sRegs + "}" + (sKeys.empty() ? "" : ", " + sKeys) + "}}}";
}

// Collects the last part of each feature name in document order, so comparing the vector checks
// the order as well as the presence of the features.
std::vector<std::string> Features(const std::string& s) {
  std::vector<std::string> v;
  std::regex Re("<feature name=\"org\\.gnu\\.gdb\\.riscv\\.([a-z]+)\"");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), Re); it != std::sregex_iterator(); ++it) {
    v.push_back((*it)[1]);
  }
  return v;
}

size_t Count(const std::string& s, const std::string& sPattern) {
  std::regex Re(sPattern);
  return (size_t)std::distance(std::sregex_iterator(s.begin(), s.end(), Re), std::sregex_iterator());
}

// The start value lies beyond the table's entries. If the lookup leaves it unchanged, the number
// comparison fails and the caller's check against NumAlloc prevents an access outside the table.
uint32_t Index(const char* sName) {
  uint32_t i = 0xFFFFFFFFu;
  TGT_FindRegByName(sName, &i);
  return i;
}

TEST_F(TgtRISCV, TheSetFollowsTheCoreIdAndMisa) {
  struct ROW {
    const char* sName;
    uint32_t    GDBNo;
    uint32_t    Probe;
    uint32_t    Size;
  };
  struct CASE {
    const char* sWhat;
    std::string sPatch;
    const char* sLine;                  /* the builder's FPU or RV64 line */
    std::vector<std::string> Features;
    uint32_t NumRegs;                   /* named entries */
    uint32_t LastNo;                    /* the last register's number */
    std::vector<ROW> Rows;
    const char* sFPUType;               /* the documents' ft0 type, null without FPU */
  };
  // In misa, bit 5 (0x20) stands for F and bit 3 (0x08) for D. 0x40001100 has neither, so no FPU
  // set is built, while 0x28 has both and gives 8-byte ft registers. The unreadable case also
  // holds 0x28, but the failing ReadRegs makes the layer fall back to no FPU. Without FPU there
  // are 33 core registers and 240 CSR entries, numbered 0 to 272. With FPU, 32 ft registers and 3
  // status registers are added and number 65 stays empty, so 308 names end at number 308.
  const CASE aCase[] = {
      {"rv32 misa 0", Patch("0x130000FF", R"("0x301": "0x40001100")"), "^Core implements no FPU$", {"cpu", "csr"},
       273, 272,
       {{"zero", 0, 0x1000, 4}, {"t6", 31, 0x101F, 4}, {"pc", 32, 0x1080, 4}, {"ustatus", 33, 0x000, 4},
        {"fflags", 41, 0x001, 4}, {"hpmcounter5", 49, 0xB05, 4}, {"misa", 125, 0x301, 4},
        {"mhpmcounter5", 160, 0xB05, 4}, {"dscratch", 253, 0x7B2, 4}, {"hbadaddr", 262, 0x1000, 4},
        {"mhcounteren", 272, 0x1000, 4}},
       nullptr},
      {"rv32 misa unreadable", Patch("0x130000FF", R"("0x301": "0x28")").insert(1, R"("library": {"faults": [{"call": "ReadRegs", "result": -1}]}, )"), "^Core implements no FPU$", {"cpu", "csr"},
       273, 272, {{"ustatus", 33, 0x000, 4}}, nullptr},
      {"rv32 F", Patch("0x130000FF", R"("0x301": "0x20")"), "^Core implements single precision FPU$",
       {"cpu", "fpu", "csr"}, 308, 308,
       {{"ft0", 33, 0x1020, 4}, {"ft11", 64, 0x103F, 4}, {"fflags", 66, 0x001, 4}, {"frm", 67, 0x002, 4},
        {"fcsr", 68, 0x003, 4}, {"ustatus", 69, 0x000, 4}, {"mhcounteren", 308, 0x1000, 4}},
       "ieee_single"},
      {"rv32 D+F", Patch("0x130000FF", R"("0x301": "0x28")"), "^Core implements double precision FPU$",
       {"cpu", "fpu", "csr"}, 308, 308,
       {{"ft0", 33, 0x1020, 8}, {"fa0", 43, 0x102A, 8}, {"fflags", 66, 0x001, 4}, {"ustatus", 69, 0x000, 4},
        {"pc", 32, 0x1080, 4}},
       "riscv_double"},
      {"rv64", Patch("0x1300FFFF", R"("0x301": "0")"),
       "^RISC-V RV64 detected\\. Using RV64 register set for communication with GDB$", {"cpu", "fpu", "csr"}, 308,
       308,
       {{"ra", 1, 0x1001, 8}, {"pc", 32, 0x1080, 8}, {"ft0", 33, 0x1020, 8}, {"fflags", 66, 0x001, 4},
        {"fcsr", 68, 0x003, 4}, {"ustatus", 69, 0x000, 8}, {"mstatus", 160, 0x300, 8}, {"mhcounteren", 308, 0x1000, 8}},
       "riscv_double"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    EXPECT_TRUE(InChild([&] {
      Connect(c.sPatch);
      bool Ok = HasLine(c.sLine);
      EXPECT_TRUE(Ok) << TB_Output();
      const REGTAB* pTab = REGTAB_GetTable();
      std::string sXML = REGTAB_GetTargetXML() != nullptr ? REGTAB_GetTargetXML() : "";
      EXPECT_EQ(Features(sXML), c.Features);
      uint32_t Named = 0;
      uint32_t Last = 0;
      // Walks the whole allocation because empty slots are allowed between named ones; the count
      // and the last number therefore have to be checked separately.
      for (uint32_t i = 0; i < pTab->NumAlloc; ++i) {
        if (pTab->paEntry[i].sName != nullptr) {
          ++Named;
          Last = i;
          // These registers need no access routine: they are reached through ProbeRegIndex alone.
          EXPECT_EQ(pTab->paEntry[i].pfAccess, nullptr) << i;
          EXPECT_EQ(pTab->paEntry[i].RTOSRegIndex, REGTAB_NO_RTOS_REG) << i;
        }
      }
      EXPECT_EQ(Named, c.NumRegs);
      EXPECT_EQ(Last, c.LastNo);
      EXPECT_EQ(Count(sXML, "<reg "), c.NumRegs);
      if (c.sFPUType != nullptr) {
        EXPECT_EQ(pTab->paEntry[65].sName, nullptr);  /* the gap between ft11 and fflags */
      }
      for (const ROW& r : c.Rows) {
        SCOPED_TRACE(r.sName);
        uint32_t i = Index(r.sName);
        EXPECT_EQ(i, r.GDBNo);
        // EXPECT_EQ does not stop the test, so a wrong number gets here and must not index past
        // the table.
        if (i < pTab->NumAlloc) {
          EXPECT_EQ(pTab->paEntry[i].ProbeRegIndex, r.Probe);
          EXPECT_EQ(pTab->paEntry[i].Size, r.Size);
        }
      }
      EXPECT_EQ(TGT_GetPCIndex(), 32u);
      const REGTAB_GREG* pa = nullptr;
      // The "g" packet holds x0 to x31 and pc, 33 registers, whether or not an FPU is present.
      EXPECT_EQ(TGT_GetGRegMap(&pa), 33u);
      if (pa != nullptr) {
        EXPECT_EQ(pa[32].Index, 32u);
      }
      // The union has to stand directly before ft0, since an XML type must be defined before a
      // register refers to it. It may appear only in the double precision documents; the single
      // precision one uses the built-in ieee_single.
      std::regex Union(R"(<union id="riscv_double">\s*<field name="float" type="ieee_single"/>\s*)"
                       R"(<field name="double" type="ieee_double"/>\s*</union>\s*<reg name="ft0")");
      EXPECT_EQ(std::regex_search(sXML, Union), c.sFPUType != nullptr && std::string(c.sFPUType) == "riscv_double");
      if (c.sFPUType != nullptr) {
        // The declared width must agree with the table: an Size of 8 for ft0 needs bitsize 64 and
        // riscv_double, a Size of 4 needs 32 and ieee_single.
        EXPECT_NE(sXML.find(std::string("name=\"ft0\" bitsize=\"") + (pTab->paEntry[33].Size == 8 ? "64" : "32") +
                            "\" type=\"" + c.sFPUType + "\""),
                  std::string::npos);
      }
      std::string sFile = m_Dir.Write("riscv.xml", sXML);
      std::string sOut;
      EXPECT_EQ(TestRunCommand("xmllint --noout '" + sFile + "' 2>&1", &sOut), 0) << sOut;
      // Failed EXPECTs do not change Ok, so HasFailure() is folded into the result that the outer
      // EXPECT_TRUE sees.
      return Ok && !::testing::Test::HasFailure();
    }));
  }
}

TEST_F(TgtRISCV, RegistersShareTheProbeStorageWithTheCSREntries) {
  // This misa value includes bit 5, so the set with FPU is used. The check of the empty number 65
  // at the end depends on that.
  Connect(Patch("0x130000FF", R"("0x301": "0x40001120", "0xB05": "0x5555", "0x340": "0x1234")"));
  uint32_t v = 0;
  ASSERT_EQ(TGT_ReadReg32ByIndex(Index("hpmcounter5"), &v), 0);
  EXPECT_EQ(v, 0x5555u);
  // Both counter names map to probe register 0xB05, so they must show the same value.
  ASSERT_EQ(TGT_ReadReg32ByIndex(Index("mhpmcounter5"), &v), 0);
  EXPECT_EQ(v, 0x5555u);
  ASSERT_EQ(TGT_WriteReg32ByIndex(Index("hbadaddr"), 0x77), 0);  /* x0: no effect */
  ASSERT_EQ(TGT_ReadReg32ByIndex(Index("hbadaddr"), &v), 0);
  EXPECT_EQ(v, 0u);
  uint64_t w = 0;
  // Size 0 is accepted here, unlike the 3 tried below.
  EXPECT_EQ(TGT_ReadCSR(0x340, &w, 0), 0);
  EXPECT_EQ(w, 0x1234u);
  EXPECT_EQ(TGT_WriteCSR(0x340, 0xABCDEF01u, 4), 0);
  // mscratch is CSR 0x340: a value written through the CSR entry must be visible through the
  // register table.
  ASSERT_EQ(TGT_ReadReg32ByIndex(Index("mscratch"), &v), 0);
  EXPECT_EQ(v, 0xABCDEF01u);
  EXPECT_EQ(TGT_ReadCSR(0x340, &w, 3), -1);  /* neither 4 nor 8 bytes */
  uint8_t ab[8];
  EXPECT_EQ(TGT_ReadRegByIndex(65, ab, sizeof(ab)), -1);
  EXPECT_TRUE(HasLine("Trying to access non-existent register with index 65!"));
}

TEST_F(TgtRISCV, CSREntriesAnswerOnlyOnRISCVAndTheirAbsenceIsNotImplemented) {
  EXPECT_TRUE(InChild([&] {
    Connect();  /* the Cortex-M board */
    uint64_t v = 0;
    return TGT_ReadCSR(0x301, &v, 4) == -1 && TGT_WriteCSR(0x340, 1, 4) == -1;
  }));
  EXPECT_TRUE(InChild([&] {
    // With the library's entries hidden, the calls return -262 instead of the -1 given on the
    // Cortex-M board, so a caller can tell a missing library function from the wrong kind of core.
    Connect(Patch("0x130000FF", R"("0x301": "1")", R"("quantum": 100)").insert(1, R"("library": {"hide_entries": [37, 38]}, )"));
    uint64_t v = 0;
    return TGT_ReadCSR(0x301, &v, 4) == -262 && TGT_WriteCSR(0x340, 1, 4) == -262;
  }));
}

TEST_F(TgtRISCV, ARunningRV32CoreIsHaltedForTheDetectionAndStaysHalted) {
  EXPECT_TRUE(InChild([&] {
    Start(Patch("0x130000FF", R"("0x301": "0x20")", R"("initial_state": "running")"));
    // Even with HaltOnConnect off the core has to be halted, because the register set cannot be
    // chosen before misa is read. The setting must be changed between Start() and TGT_Connect().
    TGT_GetSettings()->HaltOnConnect = 0;
    bool Ok = TGT_ConnectProbe() == TGT_PROBE_OPEN && TGT_Connect() == 0;
    return Ok && HasLine("^Halting core for FPU detection\\.$") && HasLine("single precision FPU") &&
           VEZOREVI_IsHalted() == 1;
  }));
  EXPECT_TRUE(InChild([&] {
    // When the halt fails, the connect fails too and PCIndex stays REGTAB_NO_INDEX, so no register
    // set is left in place.
    Start(Patch("0x130000FF", R"("0x301": "0x20")", R"("initial_state": "running")")
              .insert(1, R"("library": {"faults": [{"call": "Halt", "result": 1}]}, )"));
    TGT_GetSettings()->HaltOnConnect = 0;
    bool Ok = TGT_ConnectProbe() == TGT_PROBE_OPEN && TGT_Connect() != 0;
    return Ok && HasLine("Failed to halt core\\.") && HasLine("Could not connect to target\\.") &&
           REGTAB_GetTable()->PCIndex == REGTAB_NO_INDEX;
  }));
}

TEST_F(TgtRISCV, InitRegsClearsXAndPC) {
  // Register 0x1005 starts at 5 so that the final read proves the clearing took effect, not just
  // that a write was traced.
  Start(Patch("0x130000FF", R"("0x1005": "5", "0x1080": "0x80000000")"));
  TGT_GetSettings()->InitRegs = 1;
  ASSERT_EQ(TGT_ConnectProbe(), TGT_PROBE_OPEN);
  ASSERT_EQ(TGT_Connect(), 0);
  std::vector<std::pair<uint32_t, uint32_t>> Written;
  for (const nlohmann::json& j : Calls("VEZOREVI_WriteReg")) {
    Written.emplace_back(j["args"][0].get<uint32_t>(), j["args"][1].get<uint32_t>());
  }
  // 32 x registers, x0 included, followed by pc as the last write. CSRs and FPU registers are not
  // touched.
  ASSERT_EQ(Written.size(), 33u);
  for (uint32_t i = 0; i < 32; ++i) {
    EXPECT_EQ(Written[i], std::make_pair(0x1000u + i, 0u));
  }
  EXPECT_EQ(Written[32], std::make_pair(0x1080u, 0u));
  EXPECT_EQ(VEZOREVI_ReadReg(0x1005), 0u);
}

}  // namespace
