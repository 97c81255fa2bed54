/* The plain virtual core of the families that are not Cortex-M: 64-bit
 * registers by number with the target's reset values, no vector table and
 * no Cortex-M aliases; the run state as on the Cortex-M virtual core; the
 * debug registers of an Xtensa core. */
#include "SP_TestBench.h"

namespace {

// RAM without any flash, so there is nowhere a vector table could be fetched from when the core
// resets.
const char* const kXtensaDevice =
    R"([{"name": "SIM-XT", "core_id": "0x16000000", "ram": ["0x3FFF0000", "0x10000"]}])";
// Keys in "regs" are register numbers written as strings, and values may be JSON numbers or hex
// strings. Register 353 gets a value wider than 32 bits, so storage that kept just one word would
// be noticed.
const char* const kXtensaTarget =
    R"({"device": "SIM-XT", "initial_state": "halted",
        "regs": {"0": "0x40000400", "1": 7, "353": "0x123456789ABCDEF0"}})";

struct PlainVirtualCore : public TargetBench {
  // Reads one register through the 64-bit list call, with a list of length 1. A failing call is
  // reported by EXPECT because gtest's fatal assertions need a void function; the test then goes
  // on with whatever is in v, which starts as 0.
  static uint64_t Reg64(uint32_t Index) {
    uint64_t v = 0;
    EXPECT_EQ(TB_FN(ReadRegs_64)(&Index, &v, nullptr, 1), 0);
    return v;
  }
};

TEST_F(PlainVirtualCore, ResetGivesTheConfiguredValuesAndRegistersAreStorageByNumber) {
  Start(kXtensaTarget, kXtensaDevice);
  EXPECT_EQ(Reg(0), 0x40000400u);
  EXPECT_EQ(Reg(1), 7u);
  EXPECT_EQ(Reg64(353), 0x123456789ABCDEF0ull);  /* 64 bits kept */
  // The 32-bit read returns the low word of the same storage: 0x123456789ABCDEF0 gives 0x9ABCDEF0.
  EXPECT_EQ(Reg(353), 0x9ABCDEF0u);
  EXPECT_EQ(Reg(2), 0u);
  /* no Cortex-M folding: 13, 17, 18 and the XPSR views are registers of their own */
  ASSERT_EQ(VEZOREVI_WriteReg(13, 0x1111), 0);
  // All bits set, so a masked view would read back short in 21, and storage shared with 16 would
  // make that one nonzero.
  ASSERT_EQ(VEZOREVI_WriteReg(21, 0xFFFFFFFF), 0);
  EXPECT_EQ(Reg(13), 0x1111u);
  EXPECT_EQ(Reg(17), 0u);
  EXPECT_EQ(Reg(16), 0u);
  EXPECT_EQ(Reg(21), 0xFFFFFFFFu);
  // 600 is not named in "regs"; such a number still has to take and return a full 64-bit value.
  uint32_t Index = 600;
  uint64_t Wide = 0xFEDCBA9876543210ull;
  ASSERT_EQ(TB_FN(WriteRegs_64)(&Index, &Wide, nullptr, 1), 0);
  EXPECT_EQ(Reg64(600), Wide);
  /* Reset: the configured values again, the vector table is not read (RAM only, no flash) */
  ASSERT_EQ(VEZOREVI_Reset(), 0);
  EXPECT_EQ(Reg(0), 0x40000400u);
  // 13 and 600 were written above but have no configured value, so the reset puts them back to 0
  // instead of keeping the writes.
  EXPECT_EQ(Reg(13), 0u);
  EXPECT_EQ(Reg64(600), 0u);
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_DBGRQ);
}

TEST_F(PlainVirtualCore, RunsHaltsAndStepsAsTheVirtualCoreDoes) {
  Start(kXtensaTarget, kXtensaDevice);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  // The counter is compared with this starting value, so the test does not depend on where it
  // begins.
  uint64_t Count = m_pfInstCount();
  ASSERT_EQ(TB_FN(Step)(), 0);
  EXPECT_EQ(m_pfInstCount(), Count + 1);
  VEZOREVI_Go();
  EXPECT_EQ(VEZOREVI_IsHalted(), 0);
  EXPECT_EQ(TB_FN(Step)(), 1);  /* a running core does not step */
  // Count + 1 was the value after the step, so anything larger was added while the core was
  // running, although no instruction is simulated.
  EXPECT_GT(m_pfInstCount(), Count + 1);
  EXPECT_EQ(VEZOREVI_Halt(), 0);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  ZELVO_MOE_INFO m = HaltInfo();
  EXPECT_EQ(m.HaltReason, ZELVO_HALT_REASON_DBGRQ);
  EXPECT_EQ(m.Index, -1);
  // Register 0 is this family's program counter, as the table in
  // TheScriptedPCIsTheFamilysProgramCounter shows, so neither the step nor the run has moved it.
  EXPECT_EQ(Reg(0), 0x40000400u);  /* nothing executed */
}

TEST_F(PlainVirtualCore, TheFamilyChoosesTheModel) {
  struct CASE {
    const char* sCoreId;
    bool Plain;
  };
  // The target description is the same for each row; the core id alone decides which model is
  // expected.
  const CASE aCase[] = {{"0x16000000", true}, {"0x070000FF", true}, {"0x0D0000FF", true},
                        {"0x010000FF", false}, {"0x030000FF", false}, {"0x060000FF", false}, {"0x0E0100FF", false}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sCoreId);
    // Each pass needs a fresh start with its own device table, so the previous target is taken
    // down first.
    TearDown();
    Start(R"({"device": "D", "core": "virtual", "initial_state": "halted", "regs": {"15": 64}})",
          std::string(R"([{"name": "D", "core_id": ")") + c.sCoreId + R"(", "ram": ["0x20000000", "0x1000"]}])");
    ASSERT_EQ(VEZOREVI_WriteReg(TB_SP, 0x20000800), 0);
    /* the Cortex-M model folds SP onto MSP and ignores "regs"; the plain one keeps them apart */
    EXPECT_EQ(Reg(TB_MSP) == 0x20000800u, !c.Plain);
    EXPECT_EQ(Reg(TB_PC) == 64u, c.Plain);
  }
}

TEST_F(PlainVirtualCore, XtensaDebugRegistersAreStoredAndOtherCoresRefuseThem) {
  Start(kXtensaTarget, kXtensaDevice);
  // Two registers get different values, so a single shared slot would fail the first read-back.
  ASSERT_EQ(TB_FN(WriteDebugReg)(2, 0x3FFF0000), 0);
  ASSERT_EQ(TB_FN(WriteDebugReg)(3, 0x100), 0);
  uint32_t v = 0;
  ASSERT_EQ(TB_FN(ReadDebugReg)(2, &v), 0);
  EXPECT_EQ(v, 0x3FFF0000u);
  ASSERT_EQ(TB_FN(ReadDebugReg)(3, &v), 0);
  EXPECT_EQ(v, 0x100u);
  EXPECT_EQ(TB_FN(SetResetType)(100), 0);
  char acReply[64] = "x";
  EXPECT_EQ(VEZOREVI_ExecCommand("XTENSA_SetIRAM0 0x40000000, 0x00001000", acReply, sizeof(acReply)), 0);
  TearDown();
  // An empty target description replaces the Xtensa one; on that core both calls must answer with
  // a negative code.
  Start("{}");
  EXPECT_LT(TB_FN(WriteDebugReg)(2, 1), 0);
  EXPECT_LT(TB_FN(ReadDebugReg)(2, &v), 0);
}

// The two RISC-V devices differ only in the low half of the core id: 0x00FF gives 32-bit registers
// and 0xFFFF 64-bit ones, which the CSR test relies on when it passes size 0.
const char* const kRV32Device = R"([{"name": "SIM-RV", "core_id": "0x130000FF", "ram": ["0x80000000", "0x1000"]}])";
const char* const kRV64Device = R"([{"name": "SIM-RV", "core_id": "0x1300FFFF", "ram": ["0x80000000", "0x1000"]}])";

TEST_F(PlainVirtualCore, EachResumeTakesTheNextScriptedHalt) {
  // An event can set the PC, registers and memory. Memory is given as an address and a hex string
  // whose byte pairs are stored in ascending order, so "1310f001..." puts 0x13 at 0x80000100 and
  // 0x10 at 0x80000101.
  Start(R"({"device": "SIM-RV", "initial_state": "halted", "regs": {"0x100B": 9},
            "halt_script": [{"pc": "0x80000104", "regs": {"0x100A": 4, "0x1000": 5},
                             "mem": {"0x80000100": "1310f00173001000", "0x80000200": "48690a00"}},
                            {"pc": "0x80000300"}]})",
        kRV32Device);
  ZELVO_MOE_INFO m = HaltInfo();
  EXPECT_EQ(m.HaltReason, ZELVO_HALT_REASON_DBGRQ);
  uint64_t Count = m_pfInstCount();
  ASSERT_EQ(TB_FN(Step)(), 0);  /* a step is no resume: the script stays where it is */
  EXPECT_EQ(m_pfInstCount(), Count + 1);
  VEZOREVI_Go();
  // Halt was not called: the first event stopped the core. It reports a code breakpoint with index
  // -1, as no breakpoint was set.
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  m = HaltInfo();
  EXPECT_EQ(m.HaltReason, ZELVO_HALT_REASON_CODE_BP);
  EXPECT_EQ(m.Index, -1);
  EXPECT_EQ(Reg(0x1080), 0x80000104u);
  EXPECT_EQ(Reg(0x100A), 4u);
  EXPECT_EQ(Reg(0x100B), 9u);  /* registers the event does not name keep their values */
  EXPECT_EQ(Reg(0x1000), 0u);  /* x0 stays 0 */
  uint8_t ab[12] = {};
  ASSERT_EQ(VEZOREVI_ReadMem(0x80000100, 8, ab), 0);
  const uint8_t abTrap[] = {0x13, 0x10, 0xF0, 0x01, 0x73, 0x00, 0x10, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(ab, ab + 8), std::vector<uint8_t>(abTrap, abTrap + 8));
  // The four bytes 48 69 0a 00 are "Hi", a newline and the NUL. That NUL must come from target
  // memory, because ab[4] still holds 0x73 from the read before.
  ASSERT_EQ(VEZOREVI_ReadMem(0x80000200, 4, ab), 0);
  EXPECT_EQ(std::string((const char*)ab), "Hi\n");
  // GoEx takes an event from the same list as Go. The second event has no "regs", so 0x100A keeps
  // the 4 set by the first.
  TB_FN(GoEx)(0, 1);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  EXPECT_EQ(Reg(0x1080), 0x80000300u);
  EXPECT_EQ(Reg(0x100A), 4u);
  /* the list used up: the core keeps running until halted */
  VEZOREVI_Go();
  EXPECT_EQ(VEZOREVI_IsHalted(), 0);
  EXPECT_EQ(VEZOREVI_Halt(), 0);
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_DBGRQ);
  /* a reset does not start the list again */
  ASSERT_EQ(VEZOREVI_Reset(), 0);
  VEZOREVI_Go();
  EXPECT_EQ(VEZOREVI_IsHalted(), 0);
}

TEST_F(PlainVirtualCore, ACoreThatStartsRunningMeetsTheFirstEvent) {
  Start(R"({"device": "SIM-RV", "initial_state": "running", "halt_script": [{"pc": "0x80000010"}]})", kRV32Device);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);  /* the run out of reset is the first resume */
  EXPECT_EQ(Reg(0x1080), 0x80000010u);
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_CODE_BP);
}

TEST_F(PlainVirtualCore, TheScriptedPCIsTheFamilysProgramCounter) {
  struct CASE {
    const char* sCoreId;
    const char* sRegs;
    uint32_t    PCReg;
  };
  // The two rows for 0x140000FF differ only in register 41, yet the PC lands in 33 or in 147: for
  // this family the number depends on a register value as well as on the core id.
  const CASE aCase[] = {
      {"0x16000000", "{}", 0},          {"0x0D0000FF", "{}", 19},          {"0x110000FF", "{}", 54},
      {"0x070000FF", "{}", 9},          {"0x080000FF", "{}", 9},           {"0x130000FF", "{}", 0x1080},
      {"0x140000FF", R"({"41": "0x3C5"})", 33}, {"0x140000FF", R"({"41": "0x1D3"})", 147},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sCoreId + std::string(" ") + c.sRegs);
    TearDown();
    Start(std::string(R"({"device": "D", "initial_state": "halted", "regs": )") + c.sRegs +
              R"(, "halt_script": [{"pc": "0x1234"}]})",
          std::string(R"([{"name": "D", "core_id": ")") + c.sCoreId + R"(", "ram": ["0x20000000", "0x1000"]}])");
    VEZOREVI_Go();
    EXPECT_EQ(VEZOREVI_IsHalted(), 1);
    EXPECT_EQ(Reg(c.PCReg), 0x1234u);
  }
}

TEST_F(PlainVirtualCore, CodeBreakpointsAreBookkeepingThatNeverHits) {
  Start(R"({"device": "SIM-RV", "initial_state": "halted"})", kRV32Device);
  // Handles are positive, which leaves 0 free for FindBP to say that no breakpoint is at the
  // address.
  int h = TB_FN(SetBPEx)(0x80000100, 1);
  ASSERT_GT(h, 0);
  EXPECT_EQ(TB_FN(SetBPEx)(0x80000100, 1), h);  /* the same address: the same breakpoint */
  EXPECT_EQ(TB_FN(FindBP)(0x80000100), h);
  int h2 = TB_FN(SetBPEx)(0x80000200, 1);
  EXPECT_GT(h2, h);
  VEZOREVI_Go();
  EXPECT_EQ(VEZOREVI_IsHalted(), 0);  /* nothing executes */
  EXPECT_EQ(VEZOREVI_Halt(), 0);
  EXPECT_EQ(TB_FN(ClrBPEx)(h), 0);
  // Clearing the first breakpoint must leave the handle of the second as it was.
  EXPECT_EQ(TB_FN(FindBP)(0x80000100), 0);
  EXPECT_EQ(TB_FN(FindBP)(0x80000200), h2);
}

TEST_F(PlainVirtualCore, CSREntriesReachTheRISCVRegisterStorage) {
  Start(R"({"device": "SIM-RV", "initial_state": "halted", "regs": {"0x301": "0x40001128"}})", kRV32Device);
  // The entry points are fetched again after each Start in this test, so no pointer is carried
  // over a TearDown.
  auto pfRead = reinterpret_cast<ZELVO_ENTRY_READ_CSR*>(TB_ZFN(GetpFunc)(37));
  auto pfWrite = reinterpret_cast<ZELVO_ENTRY_WRITE_CSR*>(TB_ZFN(GetpFunc)(38));
  ASSERT_NE(pfRead, nullptr);
  ASSERT_NE(pfWrite, nullptr);
  uint64_t v = 0;
  ASSERT_EQ(pfRead(0x301, &v, 0), 0);
  EXPECT_EQ(v, 0x40001128u);
  ASSERT_EQ(pfWrite(0x340, 0x1122334455667788ull, 0), 0);  /* XLEN 32: the low word */
  EXPECT_EQ(Reg64(0x340), 0x55667788u);
  // The last argument is the size in bytes. An explicit 8 stores the full value even on the 32-bit
  // core, where 0 kept just the low word.
  ASSERT_EQ(pfWrite(0x341, 0x1122334455667788ull, 8), 0);
  EXPECT_EQ(Reg64(0x341), 0x1122334455667788ull);
  ASSERT_EQ(pfRead(0x341, &v, 4), 0);
  EXPECT_EQ(v, 0x55667788u);
  EXPECT_EQ(pfRead(0x341, &v, 2), -1);    /* no such size */
  EXPECT_EQ(pfRead(0x1000, &v, 4), -1);   /* no CSR address */
  EXPECT_EQ(pfWrite(0x1000, 1, 4), -1);
  EXPECT_EQ(pfRead(0x341, nullptr, 4), -1);
  TearDown();
  Start(R"({"device": "SIM-RV", "initial_state": "halted"})", kRV64Device);
  pfRead = reinterpret_cast<ZELVO_ENTRY_READ_CSR*>(TB_ZFN(GetpFunc)(37));
  pfWrite = reinterpret_cast<ZELVO_ENTRY_WRITE_CSR*>(TB_ZFN(GetpFunc)(38));
  ASSERT_EQ(pfWrite(0x340, 0x1122334455667788ull, 0), 0);  /* XLEN 64 */
  ASSERT_EQ(pfRead(0x340, &v, 0), 0);
  EXPECT_EQ(v, 0x1122334455667788ull);
  TearDown();
  Start(kXtensaTarget, kXtensaDevice);  /* no CSRs on other families */
  pfRead = reinterpret_cast<ZELVO_ENTRY_READ_CSR*>(TB_ZFN(GetpFunc)(37));
  pfWrite = reinterpret_cast<ZELVO_ENTRY_WRITE_CSR*>(TB_ZFN(GetpFunc)(38));
  // The entries can be called on this family too and refuse by returning -1, even for 0x301, which
  // is a valid address on RISC-V.
  EXPECT_EQ(pfRead(0x301, &v, 4), -1);
  EXPECT_EQ(pfWrite(0x301, 1, 4), -1);
}

TEST_F(PlainVirtualCore, BadHaltScriptsAreConfigErrors) {
  // Each text breaks one rule: an object in place of the list, no "pc", an unknown key, a register
  // name instead of a number, memory as a list, a digit that is not hex, and a "pc" that is no
  // number.
  const char* const aBad[] = {
      R"({"halt_script": {"pc": 1}})",
      R"({"halt_script": [{"regs": {"1": 2}}]})",
      R"({"halt_script": [{"pc": 1, "when": 2}]})",
      R"({"halt_script": [{"pc": 1, "regs": {"pc": 2}}]})",
      R"({"halt_script": [{"pc": 1, "mem": ["00"]}]})",
      R"({"halt_script": [{"pc": 1, "mem": {"0x100": "0g"}}]})",
      R"({"halt_script": [{"pc": "x"}]})",
  };
  for (const char* s : aBad) {
    SCOPED_TRACE(s);
    std::string sErr = OpenError(std::string(R"({"targets": {"b": )") + s + "}}");
    EXPECT_NE(sErr.find("halt_script"), std::string::npos) << sErr;
  }
}

TEST_F(PlainVirtualCore, BadRegsAreConfigErrors) {
  // 4294967296 is 2^32, one more than a 32-bit register number can hold.
  const char* const aBad[] = {R"({"regs": [1, 2]})", R"({"regs": {"pc": 1}})", R"({"regs": {"-1": 1}})",
                              R"({"regs": {"1": "x"}})", R"({"regs": {"4294967296": 1}})"};
  for (const char* s : aBad) {
    SCOPED_TRACE(s);
    std::string sErr = OpenError(std::string(R"({"targets": {"b": )") + s + "}}");
    // The quotes belong to the search text, so the message has to name the key in quoted form.
    EXPECT_NE(sErr.find("\"regs\""), std::string::npos) << sErr;
  }
}

}  // namespace
