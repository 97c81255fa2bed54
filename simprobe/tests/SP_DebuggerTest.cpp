/* What a debugger relies on of the library: watchpoint halts by unit, the
 * core's debug items, FPU registers shared with the code, big-endian
 * targets, stepping over a program's BKPT, the device command's parameter
 * text, slow calls and the check that no two threads call at once. */
#include <chrono>
#include <thread>

#include "SP_TestBench.h"

namespace {

// Drives the simulated library as a debugger would: a test starts a target from a JSON text,
// plants code or data through the exported calls, lets the core run or step, then reads back
// registers, memory and the halt reason. Library settings go into m_sLibrary before Start, which
// is when they take effect. Tests that loop over several configurations call TearDown at the end
// of each pass, so that the next Start begins anew.
const char* const kCore = R"({"core": "cortex-m", "initial_state": "halted"})";

struct Debugger : public TargetBench {};

TEST_F(Debugger, StepGoesPastABkptWhileGoStopsOnItAgain) {
  Start(kCore);
  /* bkpt 0x80; bx lr */
  const uint8_t abCode[] = {0x80, 0xBE, 0x70, 0x47};
  // Both instructions are one halfword, stored low byte first, so the BKPT sits at offset 0 and
  // the BX LR at offset 2. The PC checks below tell the two apart by these offsets.
  ASSERT_EQ(VEZOREVI_WriteMem(TB_RAM + 0x3000, sizeof(abCode), abCode), 0);
  VEZOREVI_WriteReg(TB_PC, TB_RAM + 0x3000);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(5));
  EXPECT_EQ(Reg(TB_PC), TB_RAM + 0x3000);
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_CODE_BP);
  VEZOREVI_Go();  /* hardware executes the BKPT again */
  ASSERT_TRUE(WaitHalted(5));
  EXPECT_EQ(Reg(TB_PC), TB_RAM + 0x3000);
  // Bit 0 is the Thumb bit that BX needs on a Cortex-M; it is not part of the address, so the PC
  // reads 0x3100 after the second step, not 0x3101.
  VEZOREVI_WriteReg(TB_LR, (TB_RAM + 0x3100) | 1u);
  // Unlike Go, the step moves on by the two bytes of the BKPT, and the halt counts as a debug
  // request instead of a breakpoint.
  EXPECT_EQ(TB_FN(Step)(), 0);
  EXPECT_EQ(Reg(TB_PC), TB_RAM + 0x3002);
  EXPECT_EQ(HaltInfo().HaltReason, ZELVO_HALT_REASON_DBGRQ);
  EXPECT_EQ(TB_FN(Step)(), 0);
  EXPECT_EQ(Reg(TB_PC), TB_RAM + 0x3100);
}

TEST_F(Debugger, SingleRegistersAreTheOnesTheCodeSees) {
  Start(kCore);
  /* vmov s0, r0; vmov r1, s1; bkpt */
  const uint8_t abCode[] = {0x00, 0xEE, 0x10, 0x0A, 0x10, 0xEE, 0x90, 0x1A, 0x00, 0xBE};
  ASSERT_EQ(VEZOREVI_WriteMem(TB_RAM + 0x3000, sizeof(abCode), abCode), 0);
  VEZOREVI_WriteReg(TB_R0, 0x11223344u);
  VEZOREVI_WriteReg(34, 0x55667788u);  /* S1: the high word of D0 */
  VEZOREVI_WriteReg(TB_PC, TB_RAM + 0x3000);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(5));
  // Each VMOV takes four bytes, so a PC at offset 8 shows that both ran before the BKPT stopped
  // the core.
  EXPECT_EQ(Reg(TB_PC), TB_RAM + 0x3008);
  EXPECT_EQ(Reg(1), 0x55667788u);   /* the code read what the debugger wrote */
  EXPECT_EQ(Reg(33), 0x11223344u);  /* S0: the debugger reads what the code wrote */
}

TEST_F(Debugger, DataWatchpointHaltReportsTheComparatorUnit) {
  Start(kCore);
  // A fatal assertion inside a helper only leaves the helper; this wrapper makes the test stop
  // too, instead of going on with a target that is not ready.
  ASSERT_NO_FATAL_FAILURE(RunFirmwareThenHalt());
  /* two watchpoints: one on a word the loop never touches, one on the counter */
  uint32_t hUnused = 0, hCounter = 0;
  ZELVO_DATA_EVENT Ev = {};
  Ev.SizeOfStruct = sizeof(Ev);
  Ev.Type = 1;
  Ev.Addr = TB_RAM + 0x3000;
  Ev.DataMask = 0xFFFFFFFFu;
  Ev.Access = 9;
  Ev.AccessMask = 0xF6;
  // The watchpoint that never fires is set first, so the one that hits is expected at index 1. A
  // library that reported index 0 for every data halt would fail here.
  ASSERT_EQ(TB_ZFN(SetDataEvent)(&Ev, &hUnused), 0);
  // Only the address changes between the two events, so nothing else can explain which of them
  // halts the core.
  Ev.Addr = Fw("Fw_Counter");
  ASSERT_EQ(TB_ZFN(SetDataEvent)(&Ev, &hCounter), 0);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(100));
  ZELVO_MOE_INFO m = HaltInfo();
  EXPECT_EQ(m.HaltReason, ZELVO_HALT_REASON_DATA_BP);
  ASSERT_EQ(m.Index, 1);
  ZELVO_WP_INFO Info = {};
  Info.SizeOfStruct = sizeof(Info);
  ASSERT_EQ(TB_FN(GetWPInfoEx)(m.Index, &Info), 0);
  EXPECT_EQ(Info.Handle, hCounter);
  // Index 1 must show up as bit 1, value 2, in the unit mask. The modulo keeps the shift below the
  // width of a 32-bit value, beyond which it is undefined.
  EXPECT_NE(Info.UnitMask & (1u << (m.Index % 32)), 0u);
}

TEST_F(Debugger, DebugItemsTellFPUSecurityExtensionsAndPACBTI) {
  struct CASE { const char* sTarget; uint32_t FPU, Sec, PAC; };
  const CASE aCase[] = {
      {R"({"fpu": false})", 0, 0, 0},
      {R"({"fpu": true, "security_ext": true})", 1, 1, 0},
      {R"({"fpu": false, "pacbti": true, "security_ext": false})", 0, 0, 1},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sTarget);
    Start(c.sTarget);
    // 99 is no valid answer, so the first query passes only if the library really writes the
    // value.
    uint32_t v = 99;
    EXPECT_EQ(TB_FN(GetDebugInfo)(1, &v), 0);
    EXPECT_EQ(v, c.FPU);
    EXPECT_EQ(TB_FN(GetDebugInfo)(0x10F, &v), 0);
    EXPECT_EQ(v, c.Sec);
    EXPECT_EQ(TB_FN(GetDebugInfo)(0x111, &v), 0);
    EXPECT_EQ(v, c.PAC);
    // Item 0x110 is known but reads 0 in all three rows; in the last one it has to overwrite the 1
    // left by the query before.
    EXPECT_EQ(TB_FN(GetDebugInfo)(0x110, &v), 0);
    EXPECT_EQ(v, 0u);
    TearDown();
  }
}

// The two devices differ only in name and in "endian": 1 is fixed big-endian, 2 lets the debugger
// choose. Flash is mapped at 0, so the vector table can be written there.
const char* const kBigEndianDevices =
    R"([{"name": "SIM-BE", "core_id": "0x0E0100FF", "endian": 1, "ram": ["0x20000000", "0x10000"],
         "banks": [{"name": "Flash", "base": 0, "regions": [[4, "0x4000", 0]]}]},
        {"name": "SIM-EITHER", "core_id": "0x0E0100FF", "endian": 2, "ram": ["0x20000000", "0x10000"],
         "banks": [{"name": "Flash", "base": 0, "regions": [[4, "0x4000", 0]]}]}])";

TEST_F(Debugger, BigEndianItemsAndTheVectorTableInTargetByteOrder) {
  Start(R"({"device": "SIM-BE", "core": "virtual", "initial_state": "halted"})", kBigEndianDevices);
  const uint8_t abWord[] = {0x12, 0x34, 0x56, 0x78};
  ASSERT_EQ(m_pfWrite(TB_RAM, 4, abWord), 4);
  uint32_t v32 = 0;
  uint16_t v16 = 0;
  EXPECT_EQ(VEZOREVI_ReadMemU32(TB_RAM, 1, &v32, nullptr), 1);
  EXPECT_EQ(v32, 0x12345678u);
  EXPECT_EQ(VEZOREVI_ReadMemU16(TB_RAM + 2, 1, &v16, nullptr), 1);
  EXPECT_EQ(v16, 0x5678u);
  // The value is stored with its most significant byte first, so the raw bytes read AA BB CC DD in
  // address order.
  EXPECT_EQ(VEZOREVI_WriteU32(TB_RAM + 8, 0xAABBCCDDu), 0);
  EXPECT_EQ(Bytes(TB_RAM + 8, 4), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
  uint8_t abBlock[4] = {0, 0, 0, 0};  /* block reads stay bytes */
  EXPECT_EQ(VEZOREVI_ReadMem(TB_RAM, 4, abBlock), 0);
  EXPECT_EQ(abBlock[0], 0x12);
  const uint8_t abVec[] = {0x20, 0x00, 0x80, 0x00, 0x00, 0x00, 0x01, 0x01};  /* SP 0x20008000, PC 0x101 */
  ASSERT_EQ(m_pfWrite(0, sizeof(abVec), abVec), (int)sizeof(abVec));
  ASSERT_EQ(VEZOREVI_Reset(), 0);
  EXPECT_EQ(Reg(TB_SP), 0x20008000u);
  EXPECT_EQ(Reg(TB_PC), 0x100u);
  VEZOREVI_WriteReg(0, 0x12345678u);  /* register values stay numbers */
  EXPECT_EQ(Reg(0), 0x12345678u);
}

TEST_F(Debugger, EitherEndianDeviceFollowsSetEndian) {
  Start(R"({"device": "SIM-EITHER"})", kBigEndianDevices);
  const uint8_t abWord[] = {0x12, 0x34, 0x56, 0x78};
  ASSERT_EQ(m_pfWrite(TB_RAM, 4, abWord), 4);
  uint32_t v = 0;
  EXPECT_EQ(VEZOREVI_ReadMemU32(TB_RAM, 1, &v, nullptr), 1);
  EXPECT_EQ(v, 0x78563412u);
  // Memory is not touched here: the same four bytes read as 0x78563412 before the call and as
  // 0x12345678 after it.
  EXPECT_EQ(VEZOREVI_SetEndian(1), 0);
  EXPECT_EQ(VEZOREVI_ReadMemU32(TB_RAM, 1, &v, nullptr), 1);
  EXPECT_EQ(v, 0x12345678u);
}

TEST_F(Debugger, BigEndianDeviceWithTheExecutingCoreIsAConfigError) {
  std::string sErr = OpenError(std::string(R"({"devices": )") + kBigEndianDevices +
                               R"(, "targets": {"b": {"device": "SIM-BE", "core": "cortex-m"}}})");
  EXPECT_NE(sErr.find("a big-endian device needs the virtual core"), std::string::npos) << sErr;
}

TEST_F(Debugger, DeviceNameEndsAtTheParameterText) {
  Start("{}");
  char acReply[128] = "x";
  // The name ends at the question mark. The reply buffer starts as "x", so an empty reply proves
  // that the library wrote to it.
  EXPECT_EQ(VEZOREVI_ExecCommand("device = SIM-CM4F?opt=1", acReply, sizeof(acReply)), 0);
  EXPECT_STREQ(acReply, "");
  EXPECT_EQ(VEZOREVI_ExecCommand("device = NOSUCH?opt=1", acReply, sizeof(acReply)), -1);
}

TEST_F(Debugger, ADelayOnlyFaultSlowsTheCallThatStillRuns) {
  m_sLibrary = R"({"faults": [{"call": "GetSN", "delay_ms": 150}, {"call": "GetDLLVersion", "delay_ms": 50, "result": 7}]})";
  Start("{}");
  auto t0 = std::chrono::steady_clock::now();
  // This fault names no result, so the real serial number still comes back, only later; the
  // GetDLLVersion fault does name one, and 7 replaces the version.
  EXPECT_EQ(VEZOREVI_GetSN(), 123456);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
  EXPECT_EQ(VEZOREVI_GetDLLVersion(), 7u);
}

TEST_F(Debugger, OverlappingCallsFromTwoThreadsAreReportedWhenAsked) {
  for (bool Check : {false, true}) {
    SCOPED_TRACE(Check);
    m_sLibrary = std::string(R"({"assert_serialised": )") + (Check ? "true" : "false") +
                 R"(, "faults": [{"call": "GetSN", "delay_ms": 300, "once": true}]})";
    Start("{}");
    void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto pfCount = reinterpret_cast<SIMPROBE_PF_GetViolationCount*>(dlsym(h, "SIMPROBE_GetViolationCount"));
    ASSERT_NE(pfCount, nullptr);
    uint32_t Before = pfCount();
    // No ASSERT may stand between here and the join: its early return would destroy a joinable
    // std::thread, which ends the process.
    std::thread Slow([] { VEZOREVI_GetSN(); });  /* inside the library for 300 ms */
    // The pause lets the thread get inside first; about 200 ms of its 300 ms delay then remain for
    // the second call to overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    VEZOREVI_GetDLLVersion();  /* waits for the lock, but was called while the other was inside */
    Slow.join();
    // Counts are compared as differences, so earlier reports do not matter. One overlap gives one
    // report, and none when the check is off.
    EXPECT_EQ(pfCount() - Before, Check ? 1u : 0u);
    VEZOREVI_GetSN();  /* one thread alone: no report */
    EXPECT_EQ(pfCount() - Before, Check ? 1u : 0u);
    TearDown();
  }
}

}  // namespace
