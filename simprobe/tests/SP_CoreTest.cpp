/* The executing Cortex-M core: the test firmware written through the
 * library's flash download runs, halts on breakpoints, watchpoints, BKPT
 * and faults where a real core would, and runs reproducibly. */
#include "SP_TestBench.h"

namespace {

const char* const kCore = R"({"core": "cortex-m", "initial_state": "halted"})";

struct Core : public TargetBench {};

TEST_F(Core, ResetHaltsAtTheResetHandlerAndGoRunsTheFirmware) {
  Start(kCore);
  LoadFirmware();
  ASSERT_EQ(VEZOREVI_Reset(), 0);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  EXPECT_EQ(Reg(TB_PC), Fw("Fw_Reset"));
  EXPECT_EQ(Reg(TB_SP), Fw("__stack_top"));
  EXPECT_EQ(Reg(TB_MSP), Fw("__stack_top"));
  EXPECT_EQ(Reg(TB_XPSR) & 0x01000000u, 0x01000000u);

  uint64_t Before = m_pfInstCount();
  VEZOREVI_Go();
  EXPECT_EQ(VEZOREVI_IsHalted(), 0);  /* this call ran a quantum */
  uint32_t First = 0, Second = 0;
  ASSERT_EQ(VEZOREVI_ReadMemU32(Fw("Fw_Counter"), 1, &First, nullptr), 1);
  ASSERT_EQ(VEZOREVI_ReadMemU32(Fw("Fw_Counter"), 1, &Second, nullptr), 1);
  EXPECT_GT(First, 0u);
  EXPECT_GT(Second, First);
  EXPECT_EQ(VEZOREVI_Halt(), 0);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_DBGRQ);
  uint32_t Halted = U32(Fw("Fw_Counter"));
  EXPECT_GE(Halted, Second);
  EXPECT_GT(m_pfInstCount(), Before);
  /* a halted core stays put: memory calls do not run it */
  uint64_t Count = m_pfInstCount();
  for (int i = 0; i < 5; ++i) {
    VEZOREVI_ReadReg(TB_PC);
  }
  EXPECT_EQ(U32(Fw("Fw_Counter")), Halted);
  EXPECT_EQ(m_pfInstCount(), Count);

  /* ResetNoHalt: from the reset handler again, running */
  TB_FN(ResetNoHalt)();
  EXPECT_EQ(VEZOREVI_IsHalted(), 0);
  VEZOREVI_Halt();
  EXPECT_LT(U32(Fw("Fw_Counter")), Halted);  /* start-up code cleared it */
}

TEST_F(Core, BreakpointHaltsOnTheFunctionAndStepMovesOneInstruction) {
  Start(kCore);
  LoadFirmware();
  ASSERT_EQ(VEZOREVI_Reset(), 0);
  int h = TB_FN(SetBPEx)(Fw("Fw_Tick"), 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(TB_FN(FindBP)(Fw("Fw_Tick")), h);
  EXPECT_EQ(TB_FN(SetBPEx)(Fw("Fw_Tick"), 0), h);  /* the same address: the same breakpoint */
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(100));
  EXPECT_EQ(Reg(TB_PC), Fw("Fw_Tick"));
  ZELVO_MOE_INFO m = HaltInfo();
  EXPECT_EQ(m.HaltReason, ZELVO_HALT_REASON_CODE_BP);
  EXPECT_EQ(m.Index, h);
  uint32_t Counter = U32(Fw("Fw_Counter"));

  /* Step leaves the breakpoint on PC behind: one instruction, one tick of the clock */
  uint64_t Count = m_pfInstCount();
  ASSERT_EQ(TB_FN(Step)(), 0);
  uint32_t PC = Reg(TB_PC);
  EXPECT_TRUE(PC == Fw("Fw_Tick") + 2 || PC == Fw("Fw_Tick") + 4) << std::hex << PC;
  EXPECT_EQ(m_pfInstCount(), Count + 1);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);

  /* Go from there: one loop round later it is back on the breakpoint */
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(100));
  EXPECT_EQ(Reg(TB_PC), Fw("Fw_Tick"));
  EXPECT_EQ(U32(Fw("Fw_Counter")), Counter + 1);

  /* Go on the breakpoint itself steps over it */
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(100));
  EXPECT_EQ(U32(Fw("Fw_Counter")), Counter + 2);

  EXPECT_EQ(TB_FN(ClrBPEx)(h), 0);
  EXPECT_EQ(TB_FN(ClrBPEx)(h), ZELVO_ERR_GENERAL);
  EXPECT_EQ(TB_FN(FindBP)(Fw("Fw_Tick")), 0);
  VEZOREVI_Go();
  EXPECT_FALSE(WaitHalted(20));
  EXPECT_EQ(VEZOREVI_Halt(), 0);
  /* handles are not reused */
  EXPECT_GT(TB_FN(SetBPEx)(Fw("Fw_Tick"), 0), h);
}

TEST_F(Core, HardwareBreakpointUnitsLimitFlashBreakpoints) {
  Start(R"({"core": "cortex-m", "initial_state": "halted", "bp_units": 2})");
  EXPECT_GT(TB_FN(SetBPEx)(0x100, 0), 0);
  EXPECT_GT(TB_FN(SetBPEx)(0x200, 0), 0);
  EXPECT_EQ(TB_FN(SetBPEx)(0x300, 0), 0);           /* no third unit for flash */
  EXPECT_GT(TB_FN(SetBPEx)(TB_RAM + 0x100, 0), 0);  /* RAM: unlimited */
  char acReply[64];
  ASSERT_EQ(VEZOREVI_ExecCommand("EnableFlashBPs", acReply, sizeof(acReply)), 0);
  EXPECT_GT(TB_FN(SetBPEx)(0x300, 0), 0);
  ASSERT_EQ(VEZOREVI_ExecCommand("ClrAllBPs", acReply, sizeof(acReply)), 0);
  EXPECT_EQ(TB_FN(FindBP)(0x100), 0);
  EXPECT_EQ(TB_FN(FindBP)(TB_RAM + 0x100), 0);
}

TEST_F(Core, NumberedBreakpointSlotsReplaceAndClear) {
  Start(R"({"core": "cortex-m", "initial_state": "halted"})");
  TB_FN(SetBP)(1, TB_RAM + 0x100);
  TB_FN(SetBP)(2, TB_RAM + 0x200);
  EXPECT_EQ(TB_FN(GetNumBPs)(), 2);
  TB_FN(SetBP)(1, TB_RAM + 0x300);  /* the slot's old breakpoint goes */
  EXPECT_EQ(TB_FN(FindBP)(TB_RAM + 0x100), 0);
  EXPECT_GT(TB_FN(FindBP)(TB_RAM + 0x300), 0);
  EXPECT_EQ(TB_FN(GetNumBPs)(), 2);
  TB_FN(ClrBP)(2);
  EXPECT_EQ(TB_FN(FindBP)(TB_RAM + 0x200), 0);
  TB_FN(ClrBP)(2);                  /* an empty slot: nothing to clear */
  EXPECT_EQ(TB_FN(ClrBPEx)(TB_FN(FindBP)(TB_RAM + 0x300)), 0);
  TB_FN(ClrBP)(1);                  /* cleared by handle: the slot is empty too */
  EXPECT_EQ(TB_FN(GetNumBPs)(), 0);
}

TEST_F(Core, WatchpointOnTheCounterHaltsAfterTheWrite) {
  Start(kCore);
  ASSERT_NO_FATAL_FAILURE(RunFirmwareThenHalt());
  uint32_t Before = U32(Fw("Fw_Counter"));
  ZELVO_DATA_EVENT Ev = {};
  Ev.SizeOfStruct = sizeof(Ev);
  Ev.Type = 1;
  Ev.Addr = Fw("Fw_Counter");
  Ev.DataMask = 0xFFFFFFFFu;
  Ev.Access = 9;  /* data write */
  Ev.AccessMask = 0xF6;
  uint32_t h = 0;
  ASSERT_EQ(TB_ZFN(SetDataEvent)(&Ev, &h), 0);
  ASSERT_GT(h, 0u);
  EXPECT_EQ(TB_FN(GetWPInfoEx)(-1, nullptr), 4);
  ZELVO_WP_INFO Info = {};
  Info.SizeOfStruct = sizeof(Info);
  ASSERT_EQ(TB_FN(GetWPInfoEx)(0, &Info), 0);
  EXPECT_EQ(Info.Handle, h);
  EXPECT_EQ(Info.Addr, Fw("Fw_Counter"));

  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(100));
  ZELVO_MOE_INFO m = HaltInfo();
  EXPECT_EQ(m.HaltReason, ZELVO_HALT_REASON_DATA_BP);
  EXPECT_EQ(m.Index, 0);  /* the comparator unit, whose record names the handle */
  EXPECT_EQ(Info.UnitMask, 1u);
  EXPECT_EQ(U32(Fw("Fw_Counter")), Before + 1);  /* the write is done */
  uint32_t PC = Reg(TB_PC);                     /* ... and PC is past the store, still in Fw_Tick */
  EXPECT_GT(PC, Fw("Fw_Tick"));
  EXPECT_LT(PC, Fw("Fw_Reset"));
  uint16_t Prev = 0;
  ASSERT_EQ(m_pfRead(PC - 2, 2, &Prev), 2);
  EXPECT_EQ(Prev & 0xF800u, 0x6000u) << std::hex << Prev;  /* STR (immediate) just before PC */

  /* reads do not hit a write watchpoint; after clearing it the core runs on */
  EXPECT_EQ(TB_ZFN(ClrDataEvent)(h), 0);
  EXPECT_EQ(TB_ZFN(ClrDataEvent)(h), ZELVO_ERR_GENERAL);
  VEZOREVI_Go();
  EXPECT_FALSE(WaitHalted(20));
  VEZOREVI_Halt();
}

TEST_F(Core, ReadWatchpointIgnoresWritesOfOtherAddresses) {
  Start(kCore);
  ASSERT_NO_FATAL_FAILURE(RunFirmwareThenHalt());  /* past the start-up code, which clears both variables */
  ZELVO_DATA_EVENT Ev = {};
  Ev.SizeOfStruct = sizeof(Ev);
  Ev.Type = 1;
  Ev.Addr = Fw("Fw_Last");  /* beside the counter; the loop never writes it */
  Ev.DataMask = 0xFFFFFFFFu;
  Ev.Access = 9;
  Ev.AccessMask = 0xF6;
  uint32_t h = 0;
  ASSERT_EQ(TB_ZFN(SetDataEvent)(&Ev, &h), 0);
  VEZOREVI_Go();
  EXPECT_FALSE(WaitHalted(20));
  VEZOREVI_Halt();
  Ev.Addr = Fw("Fw_Counter");
  Ev.Access = 8;  /* data read: the loop reads the counter before it writes it */
  uint32_t h2 = 0;
  ASSERT_EQ(TB_ZFN(SetDataEvent)(&Ev, &h2), 0);
  uint32_t Before = U32(Fw("Fw_Counter"));
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(100));
  EXPECT_EQ(HaltInfo().Index, 1);  /* the second unit: the first still holds h */
  EXPECT_EQ(U32(Fw("Fw_Counter")), Before);  /* halted after the read, before the write */
}

struct FaultCase {
  const char* sName;
  const char* sEntry;    /* firmware routine, or null: start at Addr */
  uint32_t Addr;
  uint32_t R0;           /* first argument */
  int PCOffset;          /* expected PC - entry; -1: somewhere inside the routine */
};

TEST_F(Core, FaultingInstructionHaltsWithPCOnIt) {
  const FaultCase aCase[] = {
      {"load from unmapped memory", "Fw_Fault", 0, 0, -1},
      {"undefined instruction", "Fw_Undef", 0, 0, 0},
      {"store into flash", "Fw_Scribble", 0, 0x100, -1},
      {"fetch from unmapped memory", nullptr, 0x60000000u, 0, 0},
  };
  for (const FaultCase& c : aCase) {
    SCOPED_TRACE(c.sName);
    Start(kCore);
    LoadFirmware();
    ASSERT_EQ(VEZOREVI_Reset(), 0);
    uint32_t Entry = c.sEntry != nullptr ? Fw(c.sEntry) : c.Addr;
    VEZOREVI_WriteReg(TB_R0, c.R0);
    VEZOREVI_WriteReg(1, 16);
    VEZOREVI_WriteReg(TB_PC, Entry);
    VEZOREVI_Go();
    ASSERT_TRUE(WaitHalted(10));
    uint32_t PC = Reg(TB_PC);
    if (c.PCOffset >= 0) {
      EXPECT_EQ(PC, Entry + (uint32_t)c.PCOffset);
    } else {
      EXPECT_GE(PC, Entry) << std::hex << PC;
      EXPECT_LT(PC, Entry + 0x20) << std::hex << PC;
      uint16_t Op = 0;
      ASSERT_EQ(m_pfRead(PC, 2, &Op), 2);
      EXPECT_TRUE((Op & 0xE000u) == 0x6000u || (Op & 0xF000u) == 0x5000u) << std::hex << Op;  /* LDR/STR */
    }
    EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_VCATCH);
    bool Logged = false;
    for (const std::string& s : Log()) {
      Logged |= s.find("Core halted") != std::string::npos;
    }
    EXPECT_TRUE(Logged);
    /* the flash was not changed by the store */
    if (c.R0 == 0x100) {
      std::vector<uint8_t> Bin = ReadBinary(TargetFile("firmware.bin"));
      std::vector<uint8_t> Now = Bytes(0, (uint32_t)Bin.size());
      EXPECT_EQ(Now, Bin);
    }
    TearDown();
  }
}

TEST_F(Core, BkptHaltsOnTheBkpt) {
  Start(kCore);
  LoadFirmware();
  ASSERT_EQ(VEZOREVI_Reset(), 0);
  VEZOREVI_WriteReg(TB_R0, TB_RAM + 0x1000);
  VEZOREVI_WriteReg(1, 4);
  VEZOREVI_WriteReg(TB_PC, Fw("Fw_Scribble"));
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(10));
  uint16_t Op = 0;
  ASSERT_EQ(m_pfRead(Reg(TB_PC), 2, &Op), 2);
  EXPECT_EQ(Op, 0xBE01u);  /* bkpt #1 */
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_CODE_BP);
  EXPECT_EQ(U32(TB_RAM + 0x1000 + 12), 0xA5A50003u);
  /* Go on the BKPT stays on it; Step goes past it */
  uint32_t PC = Reg(TB_PC);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(10));
  EXPECT_EQ(Reg(TB_PC), PC);
  ASSERT_EQ(TB_FN(Step)(), 0);
  EXPECT_EQ(Reg(TB_PC), PC + 2);
}

TEST_F(Core, WorkAreaRestoreLeavesRAMIdentical) {
  Start(kCore);
  ASSERT_NO_FATAL_FAILURE(RunFirmwareThenHalt());
  std::vector<uint8_t> Before = Bytes(TB_RAM, TB_RAM_SIZE);
  ASSERT_EQ(VEZOREVI_WA_AddRange(TB_RAM, TB_RAM_SIZE), 0);
  VEZOREVI_WriteReg(TB_R0, TB_RAM + 0x100);
  VEZOREVI_WriteReg(1, 0x800);
  VEZOREVI_WriteReg(TB_SP, TB_RAM + 0x8000);
  VEZOREVI_WriteReg(TB_PC, Fw("Fw_Scribble"));
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(100));
  EXPECT_NE(Bytes(TB_RAM, TB_RAM_SIZE), Before);
  ASSERT_EQ(VEZOREVI_WA_Restore(), 0);
  EXPECT_EQ(Bytes(TB_RAM, TB_RAM_SIZE), Before);
}

/* One run: the same calls must give the same state. */
struct Snapshot {
  std::vector<uint32_t> Regs;
  std::vector<uint8_t> RAM;
  uint64_t InstCount;
  bool operator==(const Snapshot& o) const { return Regs == o.Regs && RAM == o.RAM && InstCount == o.InstCount; }
};

TEST_F(Core, SameCallsGiveTheSameStateAndVirtualTime) {
  auto Run = [this]() {
    Snapshot s;
    Start(kCore);
    LoadFirmware();
    EXPECT_EQ(VEZOREVI_Reset(), 0);
    int h = TB_FN(SetBPEx)(Fw("Fw_Tick"), 0);
    for (int Round = 0; Round < 3; ++Round) {
      VEZOREVI_Go();
      WaitHalted(50);
    }
    TB_FN(ClrBPEx)(h);
    VEZOREVI_Go();
    for (int i = 0; i < 7; ++i) {
      uint32_t v;
      VEZOREVI_ReadMemU32(Fw("Fw_Counter"), 1, &v, nullptr);
    }
    VEZOREVI_Halt();
    for (uint32_t r = 0; r <= 18; ++r) {
      s.Regs.push_back(Reg(r));
    }
    s.RAM = Bytes(TB_RAM, TB_RAM_SIZE);
    s.InstCount = m_pfInstCount();
    TearDown();
    return s;
  };
  Snapshot a = Run();
  Snapshot b = Run();
  EXPECT_GT(a.InstCount, 0u);
  EXPECT_TRUE(a == b) << a.InstCount << " vs " << b.InstCount;
}

TEST_F(Core, CodeRewrittenByTheHostRunsAsWritten) {
  /* movs r0, #imm; bkpt #0 -- run, rewritten with another imm, run again */
  const uint32_t aAddr[] = {TB_RAM + 0x2000, 0x8000};  /* RAM, and flash through the library's download */
  for (uint32_t Addr : aAddr) {
    SCOPED_TRACE(Addr);
    Start(kCore);
    for (uint8_t Imm = 1; Imm <= 3; ++Imm) {
      const uint8_t abCode[] = {Imm, 0x20, 0x00, 0xBE};
      ASSERT_EQ(VEZOREVI_WriteMem(Addr, sizeof(abCode), abCode), 0);
      VEZOREVI_WriteReg(TB_PC, Addr);
      VEZOREVI_Go();
      ASSERT_TRUE(WaitHalted(5));
      EXPECT_EQ(Reg(TB_R0), Imm);
      EXPECT_EQ(Reg(TB_PC), Addr + 2);
    }
    TearDown();
  }
}

TEST_F(Core, FloatingPointInstructionsRunOnlyWithAnFPU) {
  const bool aFPU[] = {true, false};
  for (bool FPU : aFPU) {
    SCOPED_TRACE(FPU);
    Start(std::string(R"({"core": "cortex-m", "initial_state": "halted", "fpu": )") + (FPU ? "true" : "false") + "}");
    /* vmov s0, r0; vadd.f32 s1, s0, s0; vmov r1, s1; bkpt #0 */
    const uint8_t abCode[] = {0x00, 0xEE, 0x10, 0x0A, 0x70, 0xEE, 0x00, 0x0A, 0x10, 0xEE, 0x90, 0x1A, 0x00, 0xBE};
    ASSERT_EQ(VEZOREVI_WriteMem(TB_RAM + 0x3000, sizeof(abCode), abCode), 0);
    VEZOREVI_WriteReg(TB_R0, 0x3FC00000u);  /* 1.5f */
    VEZOREVI_WriteReg(TB_PC, TB_RAM + 0x3000);
    VEZOREVI_Go();
    ASSERT_TRUE(WaitHalted(5));
    if (FPU) {
      EXPECT_EQ(Reg(TB_PC), TB_RAM + 0x3000 + 12);
      EXPECT_EQ(Reg(1), 0x40400000u);  /* 3.0f */
    } else {
      EXPECT_EQ(Reg(TB_PC), TB_RAM + 0x3000);  /* the coprocessor is off: a fault on the first one */
      EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_VCATCH);
    }
    TearDown();
  }
}

TEST_F(Core, TheCoreModelFollowsTheDevicesCoreId) {
  struct CASE { const char* sCoreId; bool Thumb2; };
  const CASE aCase[] = {{"0x010000FF", false}, {"0x030000FF", true}, {"0x0E0100FF", true}, {"0x0E0200FF", true},
                        {"0x0C0000FF", true}};
  for (const CASE& c : aCase) {
    const char* sCoreId = c.sCoreId;
    SCOPED_TRACE(sCoreId);
    Start(kCore, std::string(R"([{"name": "DEV", "core_id": ")") + sCoreId +
                     R"(", "banks": [{"name": "Flash", "base": 0, "regions": [[16, "0x4000", 0]]}]}])");
    EXPECT_EQ(TB_FN(CORE_GetFound)(), std::stoul(sCoreId, nullptr, 16));
    LoadFirmware();
    ASSERT_EQ(VEZOREVI_Reset(), 0);
    ASSERT_GT(TB_FN(SetBPEx)(Fw("Fw_Tick"), 0), 0);
    for (uint32_t Round = 1; Round <= 3; ++Round) {
      VEZOREVI_Go();
      ASSERT_TRUE(WaitHalted(10));
      EXPECT_EQ(Reg(TB_PC), Fw("Fw_Tick"));
      EXPECT_EQ(U32(Fw("Fw_Counter")), Round - 1);
    }
    /* movw r0, #0x1234 (32-bit Thumb-2, not on ARMv6-M); bkpt #0 */
    const uint8_t abCode[] = {0x41, 0xF2, 0x34, 0x20, 0x00, 0xBE};
    ASSERT_EQ(VEZOREVI_WriteMem(TB_RAM + 0x3000, sizeof(abCode), abCode), 0);
    VEZOREVI_WriteReg(TB_PC, TB_RAM + 0x3000);
    VEZOREVI_Go();
    ASSERT_TRUE(WaitHalted(5));
    if (c.Thumb2) {
      EXPECT_EQ(Reg(TB_R0), 0x1234u);
      EXPECT_EQ(Reg(TB_PC), TB_RAM + 0x3004);
    } else {
      EXPECT_EQ(Reg(TB_PC), TB_RAM + 0x3000);  /* undefined on this core: halts on it */
      EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_VCATCH);
    }
    TearDown();
  }
}

TEST_F(Core, SetWPHaltsOnAMaskedRange) {
  Start(kCore);
  ASSERT_NO_FATAL_FAILURE(RunFirmwareThenHalt());
  /* any write to the 8 bytes at Fw_Last (the counter is the second word) */
  int h = TB_FN(SetWP)(Fw("Fw_Last"), 7, 0, 0xFFFFFFFFu, 9, 0xF6);
  ASSERT_GT(h, 0);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(100));
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_DATA_BP);
  EXPECT_EQ(HaltInfo().Index, 0);  /* unit 0 */
  TB_FN(ClrWP)(h);
  EXPECT_EQ(TB_FN(GetNumWPs)(), 0);
  VEZOREVI_Go();
  EXPECT_FALSE(WaitHalted(10));
  VEZOREVI_Halt();
}

/* Fw_Spin counts R0 down, three instructions a round; once it has run a
 * quantum it runs without the per-instruction hook. The clock, PC and R0
 * always agree: a quantum ends on the loop's first instruction with every
 * executed instruction counted once. */
struct SpinState {
  uint32_t R0, PC;
  uint64_t Clock;
};

struct PlainCore : public Core {
  static constexpr uint32_t N = 1000000;  /* R0 at the start: longer than any test runs */
  uint64_t m_Base = 0;                     /* the clock at the start */

  /* Fw_Spin from its start with R0 = N, halted. */
  void StartSpin() {
    Start(kCore);
    LoadFirmware();
    ASSERT_EQ(VEZOREVI_Reset(), 0);
    VEZOREVI_WriteReg(TB_R0, N);
    VEZOREVI_WriteReg(TB_PC, Fw("Fw_Spin"));
    m_Base = m_pfInstCount();
  }
  /* Go, a few calls' quanta (the loop runs plain after the first), Halt. */
  void RunQuanta(int n) {
    VEZOREVI_Go();
    for (int i = 0; i < n; ++i) {
      VEZOREVI_IsHalted();
    }
    ASSERT_EQ(VEZOREVI_Halt(), 0);
  }
  SpinState Spin() {
    uint32_t aIndex[] = {TB_R0, TB_PC};
    uint32_t aData[2] = {};
    EXPECT_EQ(TB_ZFN(ReadRegs)(aIndex, aData, nullptr, 2), 0);  /* one call: one point in time */
    return SpinState{aData[0], aData[1], m_pfInstCount()};
  }
  /* A log line "Core halted: ... PC = <PC>" came since the log was cleared. */
  static bool LoggedHaltAt(uint32_t PC) {
    char acPC[32];
    std::snprintf(acPC, sizeof(acPC), "PC = 0x%08X", PC);
    for (const std::string& s : Log()) {
      if (s.find("Core halted") != std::string::npos && s.find(acPC) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  /* On the loop's start with every round counted. */
  void ExpectConsistent(const SpinState& s) {
    EXPECT_EQ(s.PC, Fw("Fw_Spin"));
    EXPECT_EQ(s.Clock - m_Base, 3ull * (N - s.R0));
  }
};

TEST_F(PlainCore, QuantaEndOnABlockStartWithEveryInstructionCountedOnce) {
  ASSERT_NO_FATAL_FAILURE(StartSpin());
  VEZOREVI_Go();
  for (int i = 0; i < 5; ++i) {
    SpinState s = Spin();  /* running: the state between two quanta */
    EXPECT_LT(s.R0, N);
    ExpectConsistent(s);
  }
  VEZOREVI_Halt();
  ExpectConsistent(Spin());
  ASSERT_TRUE(WaitHalted(1));
  /* on to the end: the BKPT after the loop halts with R0 at 0 */
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(200));
  EXPECT_EQ(Reg(TB_R0), 0u);
  EXPECT_EQ(Reg(TB_PC), Fw("Fw_Spin") + 6);
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_CODE_BP);
  EXPECT_GE(m_pfInstCount() - m_Base, 3ull * N);
}

TEST_F(PlainCore, StepAfterThePlainLoopRanMovesOneInstruction) {
  ASSERT_NO_FATAL_FAILURE(StartSpin());
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    ASSERT_NO_FATAL_FAILURE(RunQuanta(3));
    SpinState s = Spin();
    ExpectConsistent(s);
    const uint32_t aNext[] = {2, 4, 0, 2, 4, 0};  /* subs, cmp, bne: back to the loop's start */
    for (uint32_t Off : aNext) {
      uint64_t Clock = m_pfInstCount();
      ASSERT_EQ(TB_FN(Step)(), 0);
      EXPECT_EQ(Reg(TB_PC), Fw("Fw_Spin") + Off);
      EXPECT_EQ(m_pfInstCount(), Clock + 1);
      EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_DBGRQ);
    }
    EXPECT_EQ(Reg(TB_R0), s.R0 - 2);
    ExpectConsistent(Spin());
  }
}

TEST_F(PlainCore, BreakpointInsideThePlainLoopHaltsEveryRound) {
  ASSERT_NO_FATAL_FAILURE(StartSpin());
  ASSERT_NO_FATAL_FAILURE(RunQuanta(3));
  uint32_t R0 = Spin().R0;
  int h = TB_FN(SetBPEx)(Fw("Fw_Spin") + 2, 0);  /* on the cmp */
  ASSERT_GT(h, 0);
  for (uint32_t Round = 1; Round <= 3; ++Round) {
    VEZOREVI_Go();
    ASSERT_TRUE(WaitHalted(2));
    EXPECT_EQ(Reg(TB_PC), Fw("Fw_Spin") + 2);
    EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_CODE_BP);
    EXPECT_EQ(HaltInfo().Index, h);
    EXPECT_EQ(Reg(TB_R0), R0 - Round);
  }
  /* without the breakpoint the loop runs on, plain again */
  EXPECT_EQ(TB_FN(ClrBPEx)(h), 0);
  ASSERT_NO_FATAL_FAILURE(RunQuanta(5));
  SpinState s = Spin();
  EXPECT_LT(s.R0, R0 - 3);
  EXPECT_EQ(s.PC, Fw("Fw_Spin"));
  /* each halt on the cmp counted its block whole: the cmp and the bne twice */
  EXPECT_EQ(s.Clock - m_Base, 3ull * (N - s.R0) + 2 * 3);
}

/* A fault right after plain blocks ran: the halt and the log name the
 * faulting instruction in the middle of its block. */
TEST_F(PlainCore, FaultAfterPlainBlocksNamesTheFaultingInstruction) {
  struct CASE {
    const char* sName;
    uint16_t Base, Fault;  /* r3 = Base << 24 (a movs and a lsls), then the faulting instruction */
  };
  const CASE aCase[] = {
      {"load from unmapped memory", 0x60, 0x681A},  /* ldr r2, [r3] */
      {"store into flash", 0x00, 0x601A},           /* str r2, [r3] */
      {"undefined instruction", 0x00, 0xDE00},      /* udf #0 */
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    Start(kCore);
    Log().clear();
    const uint32_t Entry = TB_RAM + 0x2000;
    /* subs r0, #1; bne Entry; movs r3, #Base; lsls r3, r3, #24; adds r1, #1; <fault>; bkpt #0 */
    const uint16_t aCode[] = {0x3801, 0xD1FD, (uint16_t)(0x2300 | c.Base), 0x061B, 0x3101, c.Fault, 0xBE00};
    ASSERT_EQ(VEZOREVI_WriteMem(Entry, sizeof(aCode), aCode), 0);
    VEZOREVI_WriteReg(TB_R0, 100000);  /* many quanta of the plain loop first */
    VEZOREVI_WriteReg(1, 0);
    VEZOREVI_WriteReg(TB_PC, Entry);
    VEZOREVI_Go();
    ASSERT_TRUE(WaitHalted(50));
    EXPECT_EQ(Reg(TB_PC), Entry + 10);
    EXPECT_EQ(Reg(1), 1u);  /* the instruction before the fault ran */
    EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_VCATCH);
    EXPECT_TRUE(LoggedHaltAt(Entry + 10));
    TearDown();
  }
}

/* A plain loop in RAM, rewritten by the host after it ran plain: its old
 * translation goes, steps and runs see the new code, and a faulting
 * instruction written into it halts on itself, also when a breakpoint set
 * and cleared in the block has it translated again before the run. */
TEST_F(PlainCore, PlainLoopRewrittenByTheHostRunsAsWritten) {
  Start(kCore);
  const uint32_t Entry = TB_RAM + 0x2000;
  const uint16_t aLoop[] = {0x3801, 0xD1FD, 0xBE00};  /* subs r0, #1; bne Entry; bkpt #0 */
  ASSERT_EQ(VEZOREVI_WriteMem(Entry, sizeof(aLoop), aLoop), 0);
  VEZOREVI_WriteReg(TB_R0, N);
  VEZOREVI_WriteReg(TB_PC, Entry);
  ASSERT_NO_FATAL_FAILURE(RunQuanta(3));
  SpinState s = Spin();
  ASSERT_EQ(s.PC, Entry);
  ASSERT_LT(s.R0, N);

  const uint16_t Subs2 = 0x3802;  /* subs r0, #2 */
  ASSERT_EQ(VEZOREVI_WriteMem(Entry, 2, &Subs2), 0);
  const uint32_t aNext[] = {2, 0};
  for (uint32_t Off : aNext) {
    uint64_t Clock = m_pfInstCount();
    ASSERT_EQ(TB_FN(Step)(), 0);
    EXPECT_EQ(Reg(TB_PC), Entry + Off);
    EXPECT_EQ(m_pfInstCount(), Clock + 1);
  }
  EXPECT_EQ(Reg(TB_R0), s.R0 - 2);
  s = Spin();
  ASSERT_NO_FATAL_FAILURE(RunQuanta(3));  /* plain again, two instructions a round of two */
  SpinState t = Spin();
  EXPECT_EQ(t.PC, Entry);
  EXPECT_LT(t.R0, s.R0);
  EXPECT_EQ(t.Clock - s.Clock, (uint64_t)(s.R0 - t.R0));

  const uint16_t Store = 0x601A;  /* str r2, [r3] with r3 = 0: a store into flash */
  VEZOREVI_WriteReg(3, 0);
  Log().clear();
  ASSERT_EQ(VEZOREVI_WriteMem(Entry, 2, &Store), 0);
  int h = TB_FN(SetBPEx)(Entry + 2, 0);  /* set and cleared: the block is translated again */
  ASSERT_GT(h, 0);
  EXPECT_EQ(TB_FN(ClrBPEx)(h), 0);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(5));
  EXPECT_EQ(Reg(TB_PC), Entry);
  EXPECT_EQ(Reg(TB_R0), t.R0);
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_VCATCH);
  EXPECT_TRUE(LoggedHaltAt(Entry));
}

/* Two plain blocks in RAM, A = {subs r0, #1; b B} and B = {adds r1, #1;
 * cmp r0, #0; bne A}, five instructions a round. After they ran plain:
 * every step moves one instruction, also the branch out of a block into the
 * plain one after it; a breakpoint set in B halts there every round; a step
 * and a run from it step over it once; cleared, both blocks run plain again
 * with every instruction counted once. */
TEST_F(PlainCore, StepsAndBreakpointsInBlocksThatRanPlain) {
  Start(kCore);
  const uint32_t A = TB_RAM + 0x2000, B = A + 6;
  const uint16_t aCode[] = {0x3801, 0xE000, 0xBF00, 0x3101, 0x2800, 0xD1F9, 0xBE00};
  ASSERT_EQ(VEZOREVI_WriteMem(A, sizeof(aCode), aCode), 0);
  VEZOREVI_WriteReg(TB_R0, N);
  VEZOREVI_WriteReg(1, 0);
  VEZOREVI_WriteReg(TB_PC, A);
  m_Base = m_pfInstCount();
  ASSERT_NO_FATAL_FAILURE(RunQuanta(3));
  /* the state between two rounds: on a block start, the rounds counted */
  auto Consistent = [&](uint64_t Extra) {
    uint32_t R0 = Reg(TB_R0), R1 = Reg(1), PC = Reg(TB_PC);
    uint32_t Rounds = N - R0;
    if (PC == A) {
      EXPECT_EQ(R1, Rounds);
    } else {
      EXPECT_EQ(PC, B);
      EXPECT_EQ(R1 + 1, Rounds);  /* A of this round ran */
    }
    EXPECT_EQ(m_pfInstCount() - m_Base, 5ull * R1 + 2ull * (Rounds - R1) + Extra);
  };
  Consistent(0);

  /* steps: subs, b, adds, cmp, bne, back to A */
  const uint32_t aPath[] = {A, A + 2, B, B + 2, B + 4};
  uint32_t At = Reg(TB_PC) == A ? 0 : 2;
  uint32_t R0 = Reg(TB_R0), R1 = Reg(1);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Reg(TB_PC), aPath[At]);
    uint64_t Clock = m_pfInstCount();
    ASSERT_EQ(TB_FN(Step)(), 0);
    EXPECT_EQ(m_pfInstCount(), Clock + 1);
    R0 -= At == 0 ? 1 : 0;
    R1 += At == 2 ? 1 : 0;
    At = (At + 1) % 5;
    EXPECT_EQ(Reg(TB_PC), aPath[At]);
    EXPECT_EQ(Reg(TB_R0), R0);
    EXPECT_EQ(Reg(1), R1);
  }
  while (At != 0) {  /* on to A's start */
    ASSERT_EQ(TB_FN(Step)(), 0);
    At = (At + 1) % 5;
  }
  Consistent(0);

  int h = TB_FN(SetBPEx)(B + 2, 0);  /* on the cmp of B, which ran plain */
  ASSERT_GT(h, 0);
  R0 = Reg(TB_R0);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(2));
  EXPECT_EQ(Reg(TB_PC), B + 2);
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_CODE_BP);
  EXPECT_EQ(HaltInfo().Index, h);
  EXPECT_EQ(Reg(TB_R0), R0 - 1);
  uint64_t Clock = m_pfInstCount();
  ASSERT_EQ(TB_FN(Step)(), 0);  /* over the breakpoint: one instruction */
  EXPECT_EQ(Reg(TB_PC), B + 4);
  EXPECT_EQ(m_pfInstCount(), Clock + 1);
  for (uint32_t Round = 2; Round <= 4; ++Round) {
    VEZOREVI_Go();
    ASSERT_TRUE(WaitHalted(2));
    EXPECT_EQ(Reg(TB_PC), B + 2);
    EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_CODE_BP);
    EXPECT_EQ(Reg(TB_R0), R0 - Round);
  }
  EXPECT_EQ(TB_FN(ClrBPEx)(h), 0);
  /* run to a block start, take the clock's lead of the halts on the cmp, run plain */
  while (Reg(TB_PC) != A) {
    ASSERT_EQ(TB_FN(Step)(), 0);
  }
  R1 = Reg(1);
  uint64_t Extra = m_pfInstCount() - m_Base - (5ull * R1 + 2ull * (N - Reg(TB_R0) - R1));
  ASSERT_NO_FATAL_FAILURE(RunQuanta(5));
  EXPECT_GT(Reg(1), R1 + 1000);
  Consistent(Extra);
}

/* A poll loop {adds r1, #1; ldr r2, [r3]; subs r0, #1; bne} runs plain,
 * counts like any block and, once its load fails, halts on the load with
 * the instruction before it run and those after it not: from unmapped
 * memory, and from the gap beside a register window smaller than a page
 * (the emulator passes that read to the bus). */
TEST_F(PlainCore, PollLoopHaltsOnItsFailingLoad) {
  struct CASE {
    const char* sName;
    const char* sTarget;
    uint32_t FaultAddr;
  };
  const CASE aCase[] = {
      {"unmapped memory", kCore, 0x60000000u},
      {"beside a small register window",
       R"({"core": "cortex-m", "initial_state": "halted", "mmio": [["0x40000000", "0x100"]]})", 0x40000200u},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    Start(c.sTarget);
    const uint32_t Entry = TB_RAM + 0x2000;
    const uint16_t aLoop[] = {0x3101, 0x681A, 0x3801, 0xD1FB, 0xBE00};  /* adds; ldr; subs; bne Entry; bkpt */
    ASSERT_EQ(VEZOREVI_WriteMem(Entry, sizeof(aLoop), aLoop), 0);
    VEZOREVI_WriteReg(TB_R0, N);
    VEZOREVI_WriteReg(3, TB_RAM);
    VEZOREVI_WriteReg(TB_PC, Entry);
    m_Base = m_pfInstCount();
    ASSERT_NO_FATAL_FAILURE(RunQuanta(3));
    SpinState s = Spin();
    EXPECT_EQ(s.PC, Entry);
    EXPECT_LT(s.R0, N);
    EXPECT_EQ(s.Clock - m_Base, 4ull * (N - s.R0));
    VEZOREVI_WriteReg(3, c.FaultAddr);
    uint32_t R1 = Reg(1);
    Log().clear();
    VEZOREVI_Go();
    ASSERT_TRUE(WaitHalted(5));
    EXPECT_EQ(Reg(TB_PC), Entry + 2);
    EXPECT_EQ(Reg(1), R1 + 1);
    EXPECT_EQ(Reg(TB_R0), s.R0);  /* the subs after the load did not run */
    EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_VCATCH);
    EXPECT_TRUE(LoggedHaltAt(Entry + 2));
    TearDown();
  }
}

/* A breakpoint on a store after a plain block, a write watchpoint on the
 * stored word: the run from the breakpoint steps over it into the watch
 * hit (halt after the store); the next run halts on the breakpoint before
 * the store; with the watchpoint gone the rounds go on. */
TEST_F(PlainCore, WatchpointHitRightAfterAStepOver) {
  Start(kCore);
  const uint32_t A = TB_RAM + 0x2000, S = A + 6, Data = TB_RAM + 0x100;
  /* adds r1, #1; b S; nop; S: str r1, [r2]; subs r0, #1; bne A; bkpt */
  const uint16_t aCode[] = {0x3101, 0xE000, 0xBF00, 0x6011, 0x3801, 0xD1F9, 0xBE00};
  ASSERT_EQ(VEZOREVI_WriteMem(A, sizeof(aCode), aCode), 0);
  VEZOREVI_WriteReg(TB_R0, N);
  VEZOREVI_WriteReg(1, 0);
  VEZOREVI_WriteReg(2, Data);
  VEZOREVI_WriteReg(TB_PC, A);
  ASSERT_NO_FATAL_FAILURE(RunQuanta(3));
  int h = TB_FN(SetBPEx)(S, 0);
  ASSERT_GT(h, 0);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(2));
  ASSERT_EQ(Reg(TB_PC), S);
  uint32_t R1 = Reg(1);
  ZELVO_DATA_EVENT Ev = {};
  Ev.SizeOfStruct = sizeof(Ev);
  Ev.Type = 1;
  Ev.Addr = Data;
  Ev.DataMask = 0xFFFFFFFFu;
  Ev.Access = 9;  /* data write */
  Ev.AccessMask = 0xF6;
  uint32_t hWatch = 0;
  ASSERT_EQ(TB_ZFN(SetDataEvent)(&Ev, &hWatch), 0);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(2));
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_DATA_BP);
  EXPECT_EQ(Reg(TB_PC), S + 2);
  EXPECT_EQ(U32(Data), R1);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(2));
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_CODE_BP);
  EXPECT_EQ(Reg(TB_PC), S);
  EXPECT_EQ(Reg(1), R1 + 1);
  EXPECT_EQ(U32(Data), R1);
  EXPECT_EQ(TB_ZFN(ClrDataEvent)(hWatch), 0);
  for (uint32_t Round = 1; Round <= 3; ++Round) {
    VEZOREVI_Go();
    ASSERT_TRUE(WaitHalted(2));
    EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_CODE_BP);
    EXPECT_EQ(Reg(TB_PC), S);
    EXPECT_EQ(Reg(1), R1 + 1 + Round);
    EXPECT_EQ(U32(Data), R1 + Round);
  }
}

TEST_F(Core, RegisterViewsAndAliases) {
  Start(kCore);
  ASSERT_EQ(VEZOREVI_WriteReg(24, 1), 0);     /* PRIMASK */
  ASSERT_EQ(VEZOREVI_WriteReg(88, 0x40), 0);  /* BASEPRI by its other number */
  EXPECT_EQ(Reg(25), 0x40u);
  EXPECT_EQ(Reg(20) & 0x0000FFFFu, 0x4001u);  /* CFBP packs BASEPRI and PRIMASK */
  ASSERT_EQ(VEZOREVI_WriteReg(TB_XPSR, 0x81000000u), 0);
  EXPECT_EQ(Reg(21), 0x80000000u);            /* APSR view */
  ASSERT_EQ(VEZOREVI_WriteReg(70, 0x20000100u), 0);
  EXPECT_EQ(Reg(86), 0x20000100u);            /* MSPLIM alias */
  uint32_t aIndex[] = {0, 1, TB_PC};
  uint32_t aData[] = {11, 22, 0x100};
  ASSERT_EQ(TB_ZFN(WriteRegs)(aIndex, aData, nullptr, 3), 0);
  uint64_t aBack[3] = {};
  ASSERT_EQ(TB_ZFN(ReadRegs_64)(aIndex, aBack, nullptr, 3), 0);
  EXPECT_EQ(aBack[0], 11u);
  EXPECT_EQ(aBack[1], 22u);
  EXPECT_EQ(aBack[2], 0x100u);
}

TEST(CoreConfig, BadTargetKeysAreConfigErrors) {
  struct CASE { const char* sTarget; const char* sText; };
  const CASE aCase[] = {
      {R"({"core": "arm"})", "\"core\" must be"},
      {R"({"quantum": 0})", "\"quantum\" must be at least 1"},
      {R"({"flash_ctrl": {"lock": [1]}})", "lock"},
      {R"({"flash_ctrl": {"busy_us": "soon"}})", "busy_us"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sTarget);
    TestTempFolder Tmp("simcfg-");
    std::string sFile = Tmp.Write("config.json", std::string("{\"targets\": {\"board1\": ") + c.sTarget + "}}");
    setenv("SIMPROBE_CONFIG", sFile.c_str(), 1);
    ASSERT_NE(PROBEDLL_Load(0), PROBEDLL_LOAD_NOT_FOUND);
    void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr);
    reinterpret_cast<SIMPROBE_PF_Restart*>(dlsym(h, "SIMPROBE_Restart"))();
    const char* sErr = VEZOREVI_OpenEx(nullptr, nullptr);
    ASSERT_NE(sErr, nullptr);
    EXPECT_NE(std::string(sErr).find(sFile), std::string::npos) << sErr;
    EXPECT_NE(std::string(sErr).find(c.sText), std::string::npos) << sErr;
    VEZOREVI_Close();
    unsetenv("SIMPROBE_CONFIG");
    EXPECT_TRUE(Tmp.Remove());
  }
}

}  // namespace
