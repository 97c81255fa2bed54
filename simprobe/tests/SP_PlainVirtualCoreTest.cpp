/* The plain virtual core of the families that are not Cortex-M: 64-bit
 * registers by number with the target's reset values, no vector table and
 * no Cortex-M aliases; the run state as on the Cortex-M virtual core; the
 * debug registers of an Xtensa core. */
#include "SP_TestBench.h"

namespace {

const char* const kXtensaDevice =
    R"([{"name": "SIM-XT", "core_id": "0x16000000", "ram": ["0x3FFF0000", "0x10000"]}])";
const char* const kXtensaTarget =
    R"({"device": "SIM-XT", "initial_state": "halted",
        "regs": {"0": "0x40000400", "1": 7, "353": "0x123456789ABCDEF0"}})";

struct PlainVirtualCore : public TargetBench {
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
  EXPECT_EQ(Reg(353), 0x9ABCDEF0u);
  EXPECT_EQ(Reg(2), 0u);
  /* no Cortex-M folding: 13, 17, 18 and the XPSR views are registers of their own */
  ASSERT_EQ(VEZOREVI_WriteReg(13, 0x1111), 0);
  ASSERT_EQ(VEZOREVI_WriteReg(21, 0xFFFFFFFF), 0);
  EXPECT_EQ(Reg(13), 0x1111u);
  EXPECT_EQ(Reg(17), 0u);
  EXPECT_EQ(Reg(16), 0u);
  EXPECT_EQ(Reg(21), 0xFFFFFFFFu);
  uint32_t Index = 600;
  uint64_t Wide = 0xFEDCBA9876543210ull;
  ASSERT_EQ(TB_FN(WriteRegs_64)(&Index, &Wide, nullptr, 1), 0);
  EXPECT_EQ(Reg64(600), Wide);
  /* Reset: the configured values again, the vector table is not read (RAM only, no flash) */
  ASSERT_EQ(VEZOREVI_Reset(), 0);
  EXPECT_EQ(Reg(0), 0x40000400u);
  EXPECT_EQ(Reg(13), 0u);
  EXPECT_EQ(Reg64(600), 0u);
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_DBGRQ);
}

TEST_F(PlainVirtualCore, RunsHaltsAndStepsAsTheVirtualCoreDoes) {
  Start(kXtensaTarget, kXtensaDevice);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  uint64_t Count = m_pfInstCount();
  ASSERT_EQ(TB_FN(Step)(), 0);
  EXPECT_EQ(m_pfInstCount(), Count + 1);
  VEZOREVI_Go();
  EXPECT_EQ(VEZOREVI_IsHalted(), 0);
  EXPECT_EQ(TB_FN(Step)(), 1);  /* a running core does not step */
  EXPECT_GT(m_pfInstCount(), Count + 1);
  EXPECT_EQ(VEZOREVI_Halt(), 0);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  ZELVO_MOE_INFO m = HaltInfo();
  EXPECT_EQ(m.HaltReason, ZELVO_HALT_REASON_DBGRQ);
  EXPECT_EQ(m.Index, -1);
  EXPECT_EQ(Reg(0), 0x40000400u);  /* nothing executed */
}

TEST_F(PlainVirtualCore, TheFamilyChoosesTheModel) {
  struct CASE {
    const char* sCoreId;
    bool Plain;
  };
  const CASE aCase[] = {{"0x16000000", true}, {"0x070000FF", true}, {"0x0D0000FF", true},
                        {"0x010000FF", false}, {"0x030000FF", false}, {"0x060000FF", false}, {"0x0E0100FF", false}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sCoreId);
    TearDown();
    Start(R"({"device": "D", "initial_state": "halted", "regs": {"15": 64}})",
          std::string(R"([{"name": "D", "core_id": ")") + c.sCoreId + R"(", "ram": ["0x20000000", "0x1000"]}])");
    ASSERT_EQ(VEZOREVI_WriteReg(TB_SP, 0x20000800), 0);
    /* the Cortex-M model folds SP onto MSP and ignores "regs"; the plain one keeps them apart */
    EXPECT_EQ(Reg(TB_MSP) == 0x20000800u, !c.Plain);
    EXPECT_EQ(Reg(TB_PC) == 64u, c.Plain);
  }
}

TEST_F(PlainVirtualCore, XtensaDebugRegistersAreStoredAndOtherCoresRefuseThem) {
  Start(kXtensaTarget, kXtensaDevice);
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
  Start("{}");
  EXPECT_LT(TB_FN(WriteDebugReg)(2, 1), 0);
  EXPECT_LT(TB_FN(ReadDebugReg)(2, &v), 0);
}

TEST_F(PlainVirtualCore, BadRegsAreConfigErrors) {
  const char* const aBad[] = {R"({"regs": [1, 2]})", R"({"regs": {"pc": 1}})", R"({"regs": {"-1": 1}})",
                              R"({"regs": {"1": "x"}})", R"({"regs": {"4294967296": 1}})"};
  for (const char* s : aBad) {
    SCOPED_TRACE(s);
    std::string sErr = OpenError(std::string(R"({"targets": {"b": )") + s + "}}");
    EXPECT_NE(sErr.find("\"regs\""), std::string::npos) << sErr;
  }
}

}  // namespace
