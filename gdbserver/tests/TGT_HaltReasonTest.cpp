/* Halt reasons as the poll analyses them on the executing core running the
 * test firmware: halt requests, GDB's and the monitor's breakpoints, the
 * program's BKPT with and without exception-trap steps, a fault, and the
 * three kinds of watchpoint. */
#include "TGT_TestBench.h"

namespace {

struct TgtHalt : public TgtBench {};

// Returns the layer's view of the latest halt. The two 99s are fill values that TGT_GetStopInfo()
// has to replace, so a field it left alone does not look like a zero result. Call it only after
// the halt has been analysed.
TGT_STOP_INFO Stop() {
  TGT_STOP_INFO s = {99, 99, 0, 0};
  TGT_GetStopInfo(&s);
  return s;
}

TEST_F(TgtHalt, HaltPrintsTheFullPCAndAHaltRequestInThePollIsDBGRQ) {
  Connect();
  TGT_Continue();
  TGT_PollHalted();
  uint64_t PC = TGT_Halt();
  EXPECT_NE(PC, 0u);
  EXPECT_TRUE(HasLine("\\.\\.\\.Target halted \\(PC = 0x[0-9A-F]{16}\\)")) << TB_Output();
  EXPECT_EQ(TGT_GetRunState(), TGT_RUNSTATE_HALTED);
  TGT_Continue();
  VEZOREVI_Halt();  /* halted behind the layer's back: the poll finds a halt request */
  EXPECT_EQ(TGT_PollHalted(), 1);
  // The poll names the reason and prints eight PC digits, where TGT_Halt() gave no reason and
  // sixteen digits. Neither pattern can match the other's line, so the earlier output cannot
  // satisfy this check.
  EXPECT_TRUE(HasLine("\\.\\.\\.Target halted \\(DBGRQ, PC = 0x[0-9A-F]{8}\\)")) << TB_Output();
  EXPECT_EQ(Stop().Signal, TGT_SIGNAL_TRAP);
  EXPECT_EQ(Stop().Kind, TGT_KIND_HALT);
}

TEST_F(TgtHalt, ABreakpointIsGDBsOrUnknownByWhoSetIt) {
  struct CASE { uint32_t SetByMonitor; const char* sBy; uint32_t Kind; };
  // A monitor breakpoint stops at the same place but is reported as a plain halt of unknown
  // origin; only GDB's own gets TGT_KIND_GDB_BP.
  const CASE aCase[] = {{0, "GDB", TGT_KIND_GDB_BP}, {1, "unknown", TGT_KIND_HALT}};
  Connect();
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sBy);
    TB_ClearOutput();
    uint32_t h = TGT_SetBP(Sym("break_here"), 2, 0, c.SetByMonitor);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(ContinueUntilHalted());
    EXPECT_TRUE(HasLine(std::string("\\.\\.\\.Breakpoint \\(set by '") + c.sBy + "'\\) reached @ address 0x")) << TB_Output();
    EXPECT_EQ(Stop().Kind, c.Kind);
    EXPECT_EQ(Stop().Signal, TGT_SIGNAL_TRAP);
    // Both rounds use the same address, so the breakpoint must be gone before the next owner sets
    // one.
    EXPECT_EQ(TGT_ClrBPByHandle(h), 1);
  }
}

TEST_F(TgtHalt, AnExceptionTrapIsSteppedOverOnlyWithExcDbgSteps) {
  struct CASE { uint32_t Steps; uint32_t Signal; uint32_t Kind; size_t NumStepCalls; };
  // With two steps allowed the BKPT becomes signal 0x80 and exactly two VEZOREVI_Step calls are
  // traced; with none it stays a program breakpoint and nothing is stepped.
  for (const CASE& c : {CASE{2, 0x80, TGT_KIND_HALT, 2}, CASE{0, TGT_SIGNAL_TRAP, TGT_KIND_PROGRAM_BP, 0}}) {
    SCOPED_TRACE(c.Steps);
    EXPECT_TRUE(InChild([&] {
      Connect();
      TGT_GetSettings()->ExcDbgSteps = c.Steps;
      RunMode(8);
      bool Ok = Stop().Signal == c.Signal && Stop().Kind == c.Kind && Calls("VEZOREVI_Step").size() == c.NumStepCalls;
      if (c.Steps != 0) {
        Ok = Ok && HasLine("\\.\\.\\.Exception \\(#0x80\\) triggered @ address");
        /* the two steps went past the BKPT and returned from exc_trap */
        uint32_t PC = 0;
        Ok = Ok && TGT_ReadReg32ByIndex(TGT_GetPCIndex(), &PC) == 0 && (PC < Sym("exc_trap") || PC > Sym("exc_trap") + 4);
      }
      if (!Ok) {
        std::fprintf(stderr, "%s", TB_Output().c_str());
      }
      return Ok;
    })) << TB_Output();
  }
}

TEST_F(TgtHalt, AFaultingLoadIsAVectorCatch) {
  Connect();
  RunMode(5);
  EXPECT_TRUE(HasLine("\\.\\.\\.Target halted \\(Vector catch, PC = 0x")) << TB_Output();
  EXPECT_EQ(Stop().Kind, TGT_KIND_HALT);
}

TEST_F(TgtHalt, WatchpointHitsReportAddressAndKind) {
  struct CASE { uint32_t Type; uint32_t Kind; };
  const CASE aCase[] = {{TGT_WP_WRITE, TGT_KIND_WRITE_WP}, {TGT_WP_READ, TGT_KIND_READ_WP},
                        {TGT_WP_ACCESS, TGT_KIND_ACCESS_WP}};
  Connect();
  ASSERT_EQ(Sym("counter"), 0x20000000u);  /* the firmware's first RAM word */
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Type);
    TB_ClearOutput();
    // The watched range starts unaligned: 0x20000003 with size 4 is rounded down to 0x20000000.
    // The printed address, WatchAddr and the later clear all use the rounded value.
    uint32_t h = TGT_SetWP(0x20000003, 4, c.Type);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(ContinueUntilHalted());
    EXPECT_TRUE(HasLine("\\.\\.\\.Watchpoint \\(0x20000000\\) reached @ address 0x")) << TB_Output();
    EXPECT_EQ(Stop().Kind, c.Kind);
    EXPECT_EQ(Stop().WatchAddr, 0x20000000u);
    EXPECT_EQ(TGT_ClrWPByAddr(0x20000000, 4), 1);
  }
}

TEST_F(TgtHalt, AWatchpointHaltWithoutAMatchingUnitIsUnknown) {
  Start(R"({"library": {"faults": [{"call": "GetWPInfoEx", "result": 0}]}})");
  ASSERT_EQ(TGT_ConnectProbe(), TGT_PROBE_OPEN);
  ASSERT_EQ(TGT_Connect(), 0);
  // The fault does not affect setting the watchpoint, only the lookup after the halt, so the core
  // still stops but no unit explains why.
  ASSERT_NE(TGT_SetWP(0x20000000, 4, TGT_WP_WRITE), 0u);
  ASSERT_TRUE(ContinueUntilHalted());  /* the library counts no units */
  EXPECT_TRUE(HasLine("\\.\\.\\.Target halted \\(Unknown data BP / WP, PC = 0x")) << TB_Output();
  EXPECT_EQ(Stop().Kind, TGT_KIND_HALT);
}

}  // namespace
