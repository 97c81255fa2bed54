/* The run rules of the core families the emulator cannot run, against the
 * recording probe: the register set-up before the start (in order), how the
 * stop is judged, the failure and time-out texts with their dumps and
 * their lengths, the argument registers, the loader engine's set-ups and
 * breakpoint words, and the AArch32 breakpoint patch of a download. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "RAMCODE_FakeProbe.h"
#include "RAMCODE_TestSupport.h"

using namespace flashtest;

namespace {

typedef std::vector<std::string> Lines;
// Same type as the Regs and Stop members of FakeProbe, so a table column can be assigned to them
// directly. A register that is not listed reads as 0 unless the set-up wrote it.
typedef std::map<uint32_t, uint64_t> RegMap;

// Also the address at which the RAMCODE_Run tests expect a good stop: a PC of kA is accepted for
// every family listed in the stop table.
const uint32_t kA = 0x00100000u;  /* work RAM */
const uint32_t kS = 0x300;        /* stack-top offset */
// How far the start address lies above kA depends on the family: 8 bytes for the ARM cores, RX and
// PowerPC, 2 * 8 = 16 for RISC-V and the 8051, 4 * 8 = 32 for MIPS.
const uint32_t kE = 8;            /* entry offset */

const uint32_t kArm7 = 0x070000FFu, kRX = 0x0D0000FFu, kPPC = 0x100000FFu, kCortexR = 0x0C0000FFu,
               kCortexA = 0x080000FFu, kMIPS = 0x110000FFu, kArm11 = 0x0B0000FFu, kRISCV = 0x130000FFu,
               k8051 = 0x150000FFu, kArmV8 = 0x140000FFu;

// Must give exactly the line FakeProbe logs, because the tests compare strings: W(8, 0xFF) is
// "WriteReg(8,0xFF)", with upper-case digits and no leading zeros. The probe's value is 32 bits
// wide, so a larger v could not match any logged line.
std::string W(uint32_t r, uint64_t v) { return "WriteReg(" + std::to_string(r) + "," + FakeProbe::Hex(v) + ")"; }
// The third argument of the probe's WriteICEReg is not logged, so these lines check register,
// value and order only.
std::string I(uint32_t r, uint64_t v) { return "WriteICEReg(" + std::to_string(r) + "," + FakeProbe::Hex(v) + ")"; }

/* The ARM7/ARM9 watchpoints for work RAM at or above 32. */
Lines ArmWatch(uint32_t A) {
  // Only register 16 depends on A. Registers 20 and 12 receive 0x100 here, and these are the two
  // that must be back at 0 when a run has ended.
  return {I(19, 0xFFFFFFFF), I(17, 1),   I(16, A), I(20, 0x100), I(21, 0xF7),
          I(11, 0xFFFFFFFF), I(9, 0x1F), I(8, 0),  I(12, 0x100), I(13, 0xF7)};
}
// Takes a by value and extends that copy, so the caller's list stays unchanged.
Lines Cat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Bundles a context with the objects it points to. C holds the address of Info, and the handlers
// are given the address of Cancel, so an Engine has to stay where it was built: a copy would still
// refer to the first object. A FakeProbe must be alive before Run is called, since its constructor
// installs the probe table.
struct Engine {
  int Cancel = 0;
  ALGO_INFO Info;
  RAMCODE_CONTEXT C;
  // An ARMv8 core counts as AArch64 here unless AArch32 is passed; LdrEngine has the opposite
  // default. A must agree with the addresses in the expected lines, as stack and entry are
  // calculated from it.
  Engine(uint32_t CoreId, bool AArch32 = false, uint16_t Flags = 0, uint32_t A = kA) {
    Info = AlgoFor(Bytes(), 128, 2, Flags);
    RAMCODE_Init(&C);
    C.Handlers = Handlers(&Cancel);
    C.Handlers.pfReadMem = nullptr;  /* reads go to the recording probe too */
    C.pAlgoInfo = &Info;
    C.CoreId = CoreId;
    C.IsAArch32 = AArch32 ? 1 : 0;
    C.RAMAddr = A;
    C.StackTopOff = kS;
    // The error list is shared by all tests. Clearing it here lets each case count only its own
    // texts, provided the Engine is built before the call under test.
    Errors().clear();
  }
  // The default message appears in the expected texts as "after checking" or "while checking", so
  // changing it breaks the tables below.
  int Run(const char* sMsg = "checking", uint32_t TimeoutMs = 1000) { return RAMCODE_Run(&C, kE, TimeoutMs, sMsg); }
};

/*********************************************************************
 * Set-ups
 */
struct SetupCase {
  const char* sName;
  uint32_t    CoreId;
  bool        AArch32;
  uint16_t    Flags;
  uint32_t    A;
  RegMap      Before;  /* register values the set-up reads */
  // Expected result of FakeProbe::Setup(): only lines that begin with "Write", up to the start of
  // the core. Reads made in between are not part of it.
  Lines       Setup;
};

// Runs each family once and compares the writes before the start as an ordered list, so a swapped,
// missing or additional write fails the case.
TEST(RamCodeFamilies, SetUpsInTheOrderOfTheirTables) {
  const uint32_t A8051 = 0x01100000u;  /* only the low 24 bits address the 8051's RAM */
  // Where a status register is read first, part of it survives. Cortex-R turns 0x1D3 into 0x7F:
  // bit 6 is kept, bits 7 and 8 are cleared and the low six bits become 0x3F. Cortex-A turns all
  // ones into 0x27F, so bit 9 is kept as well. RISC-V clears bits 0, 1 and 3 of register 768
  // (0x188F to 0x1884) and sets bits 0 and 1 of register 1968. For the 8051, 0x01100000 is reduced
  // to 0x100000, which gives stack 0x100300 and start 0x100010.
  const SetupCase aCase[] = {
      {"ARM7/9", kArm7, false, 0, kA, {}, Cat({W(8, 0xFF), W(15, kA + kS), W(9, kA + kE)}, ArmWatch(kA))},
      {"ARM7/9 watchpoint variant", kArm7, false, 0x0100, kA, {},
       {W(8, 0xFF), W(15, kA + kS), W(9, kA + kE), I(19, 0xFFFFFFFF), I(17, 0xFFF), I(16, kA), I(21, 0xF7), I(20, 0),
        I(11, 0xFFFFFFFF), I(9, 0xFFFFFFFF), I(13, 0x77), I(12, 0x100)}},
      {"ARM7/9 RAM below 32", kArm7, false, 0, 0x10, {},
       {W(8, 0xFF), W(15, 0x10 + kS), W(9, 0x10 + kE), I(19, 0xFFFFFFFF), I(17, 1), I(16, 0x10), I(20, 0x100),
        I(21, 0xF7), I(12, 0)}},
      {"ARM11", kArm11, false, 0, kA, {}, {W(8, 0xFF), W(15, kA + kS), W(9, kA + kE)}},
      {"Cortex-R", kCortexR, false, 0, kA, {{8, 0x1D3}}, {W(8, 0x7F), W(15, kA + kS), W(9, kA + kE)}},
      {"Cortex-A", kCortexA, false, 0, kA, {{8, 0xFFFFFFFF}}, {W(8, 0x27F), W(15, kA + kS), W(9, kA + kE)}},
      {"ARMv8-A AArch32", kArmV8, true, 0, kA, {{149, 0x1D3}}, {W(149, 0x7F), W(129, kA + kS), W(147, kA + kE)}},
      {"ARMv8-A AArch64", kArmV8, false, 0, kA, {}, {W(32, kA + kS), W(33, kA + kE)}},
      {"RX", kRX, false, 0, kA, {}, {W(20, 0x07020000), W(17, kA + kS), W(19, kA + kE)}},
      {"PowerPC", kPPC, false, 0, kA, {}, {W(1, kA + kS), W(36, kA + kE)}},
      {"MIPS", kMIPS, false, 0, kA, {}, {W(29, kA + kS), W(54, kA + 4 * kE)}},
      {"RISC-V", kRISCV, false, 0, kA, {{768, 0x188F}, {1968, 0x4000}},
       {W(768, 0x1884), W(1968, 0x4003), W(4098, kA + kS), W(4224, kA + 2 * kE)}},
      {"8051", k8051, false, 0, A8051, {},
       {W(37, 0), W(46, 0), W(35, 0x100000 + kS), W(32, 0x100000 + 2 * kE)}},
  };
  for (const SetupCase& c : aCase) {
    // One probe per case, destroyed at the end of the pass. Two must not be alive together: they
    // share one static pointer, and the destructor of either removes the probe table.
    FakeProbe F;
    F.Regs = c.Before;
    Engine e(c.CoreId, c.AArch32, c.Flags, c.A);
    // The result is ignored on purpose: no Stop values are given, so after the halt the PC still
    // holds the start address rather than kA. Only the set-up matters here.
    e.Run();
    EXPECT_EQ(F.Setup(), c.Setup) << c.sName;
    // Needed beside the comparison above, because Setup() returns all writes of the log when no
    // start line is found.
    EXPECT_TRUE(F.Logged("GoIntDis")) << c.sName;
  }
}

// Whatever way a run ends, the last two lines of the log must set registers 12 and 20 to 0, after
// any halt and any register reads for the texts.
TEST(RamCodeFamilies, ArmWatchpointsAreDisabledAfterEveryRun) {
  for (int How : {0, 1, 2}) {  /* a good stop, a time-out, a cancel */
    FakeProbe F;
    Engine e(kArm7);
    F.Stop = {{9, kA}, {8, 0xFF}};
    // With -1 the polls never see a halt. Case 1 then runs into the 5 ms time-out, while case 2
    // ends through Cancel, which the handlers see although it is set after construction because
    // they hold its address.
    F.HaltAfterPolls = How == 0 ? 1 : -1;
    e.Cancel = How == 2;
    EXPECT_EQ(e.Run("checking", 5), How == 0 ? 0 : RAMCODE_ERR_GENERAL) << How;
    // After() starts at the first matching line: the PC read that follows a good stop, or the
    // forced halt in the other two cases.
    Lines After = F.After(How == 0 ? "ReadReg(9)" : "Halt");
    // After() returns an empty list when its line was not logged, so this has to stop the test
    // before end() - 2 is formed.
    ASSERT_GE(After.size(), 2u) << How;
    EXPECT_EQ(Lines(After.end() - 2, After.end()), (Lines{I(12, 0), I(20, 0)})) << How;
  }
  FakeProbe F;  /* ARM11 has no watchpoints to clear */
  Engine e(kArm11);
  F.Stop = {{9, kA}, {8, 0xFF}};
  e.Run();
  for (const std::string& s : F.Log) {
    EXPECT_EQ(s.find("WriteICEReg"), std::string::npos) << s;
  }
}

// The flag in the algorithm description selects the probe's Go instead of GoIntDis; the set-up
// tables above cover runs without it.
TEST(RamCodeFamilies, InterruptsStayEnabledWithTheAlgorithmFlag) {
  FakeProbe F;
  Engine e(kArm11, false, FLASH_ALGO_FLAG_INT_ENABLED);
  F.Stop = {{9, kA}, {8, 0xFF}};
  EXPECT_EQ(e.Run(), 0);
  EXPECT_TRUE(F.Logged("Go"));
  EXPECT_FALSE(F.Logged("GoIntDis"));
}

/*********************************************************************
 * Stops
 */
struct StopCase {
  const char* sName;
  uint32_t    CoreId;
  bool        AArch32;
  // Copied over the register storage at the moment of the halt. Registers not named here keep what
  // the set-up wrote, or read as 0.
  RegMap      Stop;
  const char* sText;  /* null: success; else the start of the one text */
};

// Each family accepts its own small window around kA. RX passes at A-2 and A+1 but not at A+2,
// PowerPC passes at A+2 but not at A+4, and MIPS fails already at A-2. ARM7/9 also accepts a
// prefetch abort, with the PC at 0xC or 0xFFFF000C, if register 30 is kA + 2; with kA + 6 the same
// stop is an error.
TEST(RamCodeFamilies, StopsJudgedByEachFamilysRules) {
  // The LR in the ARM7/9 texts comes from the bank of the mode in CPSR: 0xD3 (SVC) shows register
  // 27, 0xFF (System) register 16 and 0xD7 (Abort) register 30. In the stops accepted at A or A-2
  // that list a CPSR, its low six bits are 0x3F, so 0x1FF passes like 0xFF while 0x1F, with the
  // Thumb bit clear, fails.
  const StopCase aCase[] = {
      {"ARM7/9 at A", kArm7, false, {{9, kA}, {8, 0xFF}}, nullptr},
      {"ARM7/9 at A-2", kArm7, false, {{9, kA - 2}, {8, 0x1FF}}, nullptr},
      {"ARM7/9 prefetch abort", kArm7, false, {{9, 0xC}, {8, 0xD7}, {30, kA + 2}}, nullptr},
      {"ARM7/9 prefetch abort, high vectors", kArm7, false, {{9, 0xFFFF000C}, {8, 0xD7}, {30, kA + 2}}, nullptr},
      {"ARM7/9 prefetch abort elsewhere", kArm7, false, {{9, 0xC}, {8, 0xD7}, {30, kA + 6}},
       "PC of target system has unexpected value after checking. (PC = 0x0000000C, CPSR = 0x000000D7, LR = 0x00100006)!"},
      {"ARM7/9 data abort", kArm7, false, {{9, 0x10}, {8, 0xD7}}, "Data abort occurred while checking.\n"},
      {"ARM7/9 data abort, high vectors", kArm7, false, {{9, 0xFFFF0010}, {8, 0xD7}},
       "Data abort occurred while checking.\n"},
      {"ARM7/9 SVC mode at A", kArm7, false, {{9, kA}, {8, 0xD3}, {27, 0x1234}},
       "CPSR of target system has unexpected value after checking. (PC = 0x00100000, CPSR = 0x000000D3, LR = "
       "0x00001234)!"},
      {"ARM7/9 at A+2", kArm7, false, {{9, kA + 2}, {8, 0xFF}, {16, 0x99}},
       "PC of target system has unexpected value after checking. (PC = 0x00100002, CPSR = 0x000000FF, LR = "
       "0x00000099)!"},
      {"ARM11 at A", kArm11, false, {{9, kA}, {8, 0xFF}}, nullptr},
      {"ARM11 at A+4", kArm11, false, {{9, kA + 4}, {8, 0xFF}}, "PC of target system has unexpected value after"},
      {"Cortex-R at A-2", kCortexR, false, {{9, kA - 2}, {8, 0x13F}}, nullptr},
      {"Cortex-R in SVC mode", kCortexR, false, {{9, kA}, {8, 0x13}},
       "CPSR of target system has unexpected value after checking. (PC = 0x00100000, CPSR = 0x00000013)!"},
      {"Cortex-A elsewhere", kCortexA, false, {{9, kA + 8}, {8, 0x3F}},
       "PC of target system has unexpected value after checking. (PC = 0x00100008, CPSR = 0x0000003F)!"},
      {"AArch32 at A", kArmV8, true, {{147, kA}, {149, 0x3F}}, nullptr},
      {"AArch32 in ARM state", kArmV8, true, {{147, kA}, {149, 0x1F}},
       "CPSR of target system has unexpected value after checking. (PC = 0x00100000, CPSR = 0x0000001F)!"},
      {"AArch64 at A-2", kArmV8, false, {{33, kA - 2}}, nullptr},
      {"AArch64 at A+2", kArmV8, false, {{33, kA + 2}},
       "PC of target system has unexpected value after checking. (PC = 0x00100002)!"},
      {"RX at A+1", kRX, false, {{19, kA + 1}}, nullptr},
      {"RX at A-2", kRX, false, {{19, kA - 2}}, nullptr},
      {"RX at A+2", kRX, false, {{19, kA + 2}}, "PC of target system has unexpected value after checking. (PC = 0x00100002)!\n"},
      {"PowerPC at A+2", kPPC, false, {{36, kA + 2}}, nullptr},
      {"PowerPC at A+4", kPPC, false, {{36, kA + 4}, {37, 0x2000}},
       "PC of target system has unexpected value after checking. (PC = 0x00100004, MSR = 0x00002000)!"},
      {"MIPS at A", kMIPS, false, {{54, kA}}, nullptr},
      {"MIPS at A-2", kMIPS, false, {{54, kA - 2}, {29, 0x5000}, {40, 0x7C}},
       "PC of target system has unexpected value after checking. (PC = 0x000FFFFE)!\n---- Registers ----\nR2 = "},
      {"RISC-V at A", kRISCV, false, {{4224, kA}}, nullptr},
      {"RISC-V at A+2", kRISCV, false, {{4224, kA + 2}, {4098, 0x7000}, {4106, 1}},
       "PC of target system has unexpected value after checking. (PC = 0x00100002, SP/X2 = 00007000)!\n"
       "---- Registers ----\nX10 = 00000001, X11 = "},
      {"8051 at A", k8051, false, {{32, kA}}, nullptr},
      {"8051 elsewhere", k8051, false, {{32, kA + 2}, {35, 0x1234}},
       "PC of target system has unexpected value after checking. (PC = 0x00100002, DPTR = 00001234)!\n"
       "---- Registers ----\nR0 = "},
  };
  for (const StopCase& c : aCase) {
    FakeProbe F;
    F.Stop = c.Stop;
    Engine e(c.CoreId, c.AArch32);
    int r = e.Run();
    if (c.sText == nullptr) {
      EXPECT_EQ(r, 0) << c.sName;
      EXPECT_TRUE(Errors().empty()) << c.sName << ": " << (Errors().empty() ? "" : Errors()[0]);
      continue;
    }
    EXPECT_EQ(r, RAMCODE_ERR_GENERAL) << c.sName;
    // Ends the whole test rather than one case, because the next check reads element 0.
    ASSERT_EQ(Errors().size(), 1u) << c.sName;
    // Compares only the first strlen(sText) characters, since a register dump may follow the
    // sentence.
    EXPECT_EQ(Errors()[0].compare(0, strlen(c.sText), c.sText), 0) << c.sName << ": " << Errors()[0];
  }
}

// Uses the data abort at 0x10 because it produces one text with the full ARM dump. Each listed
// register has a value of its own, so a dump line that takes its value from the wrong register is
// noticed.
TEST(RamCodeFamilies, DumpsNameTheRegistersOfTheStop) {
  FakeProbe F;
  F.Stop = {{9, 0x10}, {8, 0xD7}, {0, 0xA0}, {7, 0xA7}, {10, 0xB8}, {16, 0xBE}, {17, 0xF17}, {24, 0xF24},
            {25, 0x5C}, {26, 0x5D}, {27, 0x5E}, {34, 0x0D}, {36, 0x0F}};
  Engine e(kArm7);
  ASSERT_EQ(e.Run(), RAMCODE_ERR_GENERAL);
  ASSERT_EQ(Errors().size(), 1u);
  const std::string& s = Errors()[0];
  // The parts are searched for separately, so their order is not checked. R13 of UND is expected
  // as 0 because Stop has no value for it and the probe's storage starts at 0.
  for (const char* sPart : {"\n------------------- Registers -------------------\n", "PC      = 00000010\n",
                            "CPSR = 000000D7 (ABORT mode, ARM, FIQ dis., IRQ dis.)\n", "Current:\n  R0 = 000000A0,",
                            "R7 = 000000A7\n", "USR:\n  R8 = 000000B8,", "R14 = 000000BE\n", "FIQ:\n",
                            "R14 = 00000F24, SPSR = 00000F17\n", "SVC: R13 = 0000005D, R14 = 0000005E, SPSR = 0000005C\n",
                            "UND: R13 = 00000000, R14 = 0000000F, SPSR = 0000000D\n"}) {
    EXPECT_NE(s.find(sPart), std::string::npos) << sPart << " in\n" << s;
  }
  // The dump ends with its dashes and no line break after them.
  EXPECT_EQ(s.substr(s.size() - 10), "----------");
}

// The low five bits choose the mode name, bit 5 THUMB, bit 6 "FIQ dis." and bit 7 "IRQ dis.". 0x52
// is 0x40 + 0x12, hence IRQ mode, ARM, FIQ disabled. 0x0F lacks bit 4 and 0x1A is no listed mode,
// so both give "Unknown mode". The function works on the value alone, so no probe is needed.
TEST(RamCodeFamilies, ModeTexts) {
  const struct {
    uint32_t    CPSR;
    const char* sText;
  } aCase[] = {
      {0x10, "User mode, ARM"},          {0x31, "FIQ mode, THUMB"},      {0x52, "IRQ mode, ARM, FIQ dis."},
      {0xD3, "SVC mode, ARM, FIQ dis., IRQ dis."}, {0x17, "ABORT mode, ARM"}, {0x1B, "UNDEF mode, ARM"},
      {0x3F, "System mode, THUMB"},      {0x1A, "Unknown mode, ARM"},    {0x0F, "Unknown mode, ARM"},
      {0xFF, "System mode, THUMB, FIQ dis., IRQ dis."},
  };
  for (const auto& c : aCase) {
    // The longest text in the table has 38 characters and fits with its terminator.
    char ac[48];
    RAMCODE_GetModeText(c.CPSR, ac, sizeof(ac));
    EXPECT_STREQ(ac, c.sText) << std::hex << c.CPSR;
  }
}

/*********************************************************************
 * Time-outs
 */
struct TimeoutCase {
  const char* sName;
  uint32_t    CoreId;
  bool        AArch32;
  RegMap      Stop;  /* the registers once halted */
  // The complete list of error texts, compared whole: a changed character or an additional text
  // fails the case.
  Lines       Texts;
};

// The probe loads Stop only when the core halts, and here that happens only through the Halt call.
// The values in the texts therefore prove that the registers were read after halting. LR again
// follows the mode on ARM7/9 (0x13 uses register 27), while both ARMv8 states use register 195.
// RISC-V, MIPS and the 8051 report no registers, which leaves the bare "stop.!".
TEST(RamCodeFamilies, ACoreThatDoesNotStopIsHaltedAndReported) {
  const TimeoutCase aCase[] = {
      {"ARM7/9", kArm7, false, {{9, kA + 4}, {8, 0x13}, {27, 0x5555}},
       {"Timeout while checking, core does not stop. (PC = 0x00100004, CPSR = 0x00000013, LR = 0x00005555)!"}},
      {"Cortex-R", kCortexR, false, {{9, kA + 4}, {8, 0x1F}, {16, 0x66}},
       {"Timeout while checking, core does not stop. (PC = 0x00100004, CPSR = 0x0000001F, LR = 0x00000066)!"}},
      {"AArch64", kArmV8, false, {{33, kA + 4}, {41, 0x3C5}, {195, 0x77}},
       {"Timeout while checking, core does not stop. (PC = 0x00100004, CPSR = 0x000003C5, LR = 0x00000077)!"}},
      {"AArch32", kArmV8, true, {{147, kA + 6}, {149, 0x1F}, {195, 0x78}},
       {"Timeout while checking, core does not stop. (PC = 0x00100006, CPSR = 0x0000001F, LR = 0x00000078)!"}},
      {"PowerPC", kPPC, false, {{36, kA + 4}, {37, 0x8000}},
       {"Timeout while checking, core does not stop. (PC = 0x00100004, MSR = 0x00008000)!"}},
      {"RISC-V", kRISCV, false, {}, {"Timeout while checking, core does not stop.!"}},
      {"MIPS", kMIPS, false, {}, {"Timeout while checking, core does not stop.!"}},
      {"8051", k8051, false, {}, {"Timeout while checking, core does not stop.!"}},
  };
  for (const TimeoutCase& c : aCase) {
    FakeProbe F;
    F.HaltAfterPolls = -1;
    F.Stop = c.Stop;
    Engine e(c.CoreId, c.AArch32);
    EXPECT_EQ(e.Run("checking", 5), RAMCODE_ERR_GENERAL) << c.sName;
    EXPECT_EQ(Errors(), c.Texts) << c.sName;
    EXPECT_TRUE(F.Logged("Halt")) << c.sName;
    // Halt clears Running in the probe, so this shows that the target was not left running after
    // the error.
    EXPECT_FALSE(F.Running) << c.sName;
  }
}

// RX reports a time-out in two texts: first the sentence without registers, then the dump. R12 to
// R14 are not in Stop and therefore show 0.
TEST(RamCodeFamilies, RXAddsItsDumpAfterATimeOut) {
  FakeProbe F;
  F.HaltAfterPolls = -1;
  F.Stop = {{19, 0x4321}, {20, 0x10000}, {17, 0x800}, {16, 0x900}, {15, 0xF}};
  Engine e(kRX);
  EXPECT_EQ(e.Run("checking", 5), RAMCODE_ERR_GENERAL);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0], "Timeout while checking, core does not stop.!");
  const std::string& d = Errors()[1];
  for (const char* sPart : {"PC  = 00004321,\tPSW = 00010000\n", "USP = 00000800,\tISP = 00000900\n",
                            "R12 = 00000000, R13 = 00000000, R14 = 00000000, R15 = 0000000F\n"}) {
    EXPECT_NE(d.find(sPart), std::string::npos) << sPart << " in\n" << d;
  }
}

// The time-out of 10 s is far longer than the test needs, so the run ends through Cancel. The
// empty error list tells the two apart, because a time-out would have left a text.
TEST(RamCodeFamilies, ACancelHaltsWithoutAText) {
  FakeProbe F;
  F.HaltAfterPolls = -1;
  Engine e(kPPC);
  e.Cancel = 1;
  EXPECT_EQ(e.Run("checking", 10000), RAMCODE_ERR_GENERAL);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(F.Logged("Halt"));
}

/*********************************************************************
 * Text lengths
 */
struct LengthCase {
  const char* sName;
  uint32_t    CoreId;
  bool        AArch32;
  RegMap      Stop;
  // True gives a stop at the first poll with a PC outside the accepted window, false a run into
  // the time-out; the two paths have different limits, such as 1535 and 255 for ARM7/9.
  bool        Halts;
  // Exact number of characters, without the terminating zero.
  size_t      Length;
};

// The message of 2000 characters is longer than every limit in the table, so the first text must
// fill its limit exactly. A smaller result would mean a cut made too early.
TEST(RamCodeFamilies, LongTextsAreCutToTheirFamilysLength) {
  const std::string sLong(2000, 'x');
  const LengthCase aCase[] = {
      {"ARM dump", kArm7, false, {{9, kA + 4}, {8, 0xFF}}, true, 1535},
      {"ARM dump, Cortex-R", kCortexR, false, {{9, kA + 4}}, true, 1535},
      {"RX dump", kRX, false, {{19, kA + 4}}, true, 1023},
      {"PowerPC", kPPC, false, {{36, kA + 4}}, true, 1023},
      {"MIPS", kMIPS, false, {{54, kA + 4}}, true, 1535},
      {"RISC-V", kRISCV, false, {{4224, kA + 4}}, true, 1535},
      {"AArch32", kArmV8, true, {{147, kA + 4}}, true, 159},
      {"AArch64", kArmV8, false, {{33, kA + 4}}, true, 159},
      {"8051", k8051, false, {{32, kA + 4}}, true, 159},
      {"time-out", kArm7, false, {}, false, 255},
      {"time-out, PowerPC", kPPC, false, {}, false, 255},
  };
  for (const LengthCase& c : aCase) {
    FakeProbe F;
    F.Stop = c.Stop;
    F.HaltAfterPolls = c.Halts ? 1 : -1;
    Engine e(c.CoreId, c.AArch32);
    EXPECT_EQ(e.Run(sLong.c_str(), 5), RAMCODE_ERR_GENERAL) << c.sName;
    ASSERT_FALSE(Errors().empty()) << c.sName;
    EXPECT_EQ(Errors()[0].size(), c.Length) << c.sName;
  }
  /* a dump is cut too: short first text, the whole dump does not fit into 159 */
  FakeProbe F;
  F.Stop = {{9, kA + 4}, {8, 0xFF}};
  Engine e(kArm7);
  // The 1400 characters and the fixed words of the sentence leave less than 135 of the 1535
  // characters for the dump. That is enough for its heading but not for all registers, so the text
  // reaches the limit and still contains "Registers".
  e.Run(sLong.substr(0, 1400).c_str());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].size(), 1535u);
  EXPECT_NE(Errors()[0].find("Registers"), std::string::npos);
}

/*********************************************************************
 * Arguments
 */
struct ArgCase {
  const char*           sName;
  uint32_t              CoreId;
  bool                  AArch32;
  std::vector<uint32_t> Regs;  /* register of argument n */
};

// Needs no run: without a start line, Setup() returns every write and leaves out the reads made by
// RAMCODE_GetArgReg. Reading back alone would not find a wrong register used by both functions, so
// the logged register numbers are compared as well.
TEST(RamCodeFamilies, ArgumentRegisters) {
  const ArgCase aCase[] = {
      {"ARM", kArm7, false, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"RX", kRX, false, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"PowerPC", kPPC, false, {3, 4, 5, 6, 7, 8, 9, 10}},
      {"MIPS", kMIPS, false, {4, 5, 6, 7, 2, 3, 16, 17}},
      {"RISC-V", kRISCV, false, {4106, 4107, 4108, 4109, 4110, 4111, 4101, 4102}},
      {"AArch32", kArmV8, true, {116, 117, 118, 119, 120, 121, 122, 123}},
      {"AArch64", kArmV8, false, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const ArgCase& c : aCase) {
    FakeProbe F;
    Engine e(c.CoreId, c.AArch32);
    for (uint32_t n = 0; n < 8; ++n) {
      RAMCODE_SetArgReg(&e.C, n, 0x1000 + n);
    }
    Lines Want;
    for (uint32_t n = 0; n < 8; ++n) {
      Want.push_back(W(c.Regs[n], 0x1000 + n));
      EXPECT_EQ(RAMCODE_GetArgReg(&e.C, n), 0x1000 + n) << c.sName << " " << n;
    }
    EXPECT_EQ(F.Setup(), Want) << c.sName;
  }
  /* 8051: four byte registers per argument, lowest byte first */
  FakeProbe F;
  Engine e(k8051);
  // Argument n begins at register 4 * n: argument 2 uses registers 8 to 11, and argument 3 below
  // uses 12 to 15.
  RAMCODE_SetArgReg(&e.C, 2, 0x11223344);
  EXPECT_EQ(F.Setup(), (Lines{W(8, 0x44), W(9, 0x33), W(10, 0x22), W(11, 0x11)}));
  F.Regs[12] = 0x78, F.Regs[13] = 0x56, F.Regs[14] = 0x34, F.Regs[15] = 0x12;
  EXPECT_EQ(RAMCODE_GetArgReg(&e.C, 3), 0x12345678u);
}

// The same command of the same description starts at kA + 4 in AArch32 state and at kA + 8 in
// AArch64 state.
TEST(RamCodeFamilies, AArch64EntriesTakeTwiceTheOffset) {
  for (bool AArch32 : {false, true}) {
    FakeProbe F;
    F.Stop = AArch32 ? RegMap{{147, kA}, {149, 0x3F}} : RegMap{{33, kA}};
    Engine e(kArmV8, AArch32);
    ASSERT_EQ(RAMCODE_CalcLayout(&e.C, 0x1000, nullptr, nullptr, nullptr, nullptr, 0), 0);
    // Read after RAMCODE_CalcLayout, so that the expected stack pointer follows the layout and not
    // the kS set by the constructor.
    uint32_t S = e.C.StackTopOff;
    RAMCODE_PARAMS p = {};
    p.CmdType = RAMCODE_CMD_PROGRAM;
    ASSERT_EQ(RAMCODE_ExecDirect(&e.C, 100, "programming", &p, nullptr), 0);
    // The registers of arguments 3 to 7 are written first, then the state, the stack and the
    // entry; in AArch32 state these arguments are registers 119 to 123. Register 149 starts at 0
    // in the probe, so its new value is just 0x3F.
    EXPECT_EQ(F.Setup(), AArch32 ? (Lines{W(119, 0), W(120, 0), W(121, 0), W(122, 0), W(123, 0), W(149, 0x3F),
                                          W(129, kA + S), W(147, kA + 4)})
                                 : (Lines{W(3, 0), W(4, 0), W(5, 0), W(6, 0), W(7, 0), W(32, kA + S), W(33, kA + 8)}));
    // Both fields went in as 0: the call itself fills them with the address and size of the buffer
    // area found by the layout.
    EXPECT_EQ(p.DataAddr, kA + e.C.BufferAreaOff);
    EXPECT_EQ(p.DataSize, e.C.BufferAreaSize);
  }
}

/*********************************************************************
 * 8051: the byte at 0x020000A8
 */
TEST(RamCodeFamilies, The8051ByteLosesBit7WhileTheRAMCodeRuns) {
  const uint32_t kByte = 0x020000A8u;
  // Must match the probe's format, which has no leading zeros: 0x020000A8 is logged as 0x20000A8.
  const std::string sRead = "ReadMemEx(0x20000A8,1)", sWrite = "WriteMemEx(0x20000A8,1)";
  struct {
    uint8_t Before;
    bool    Halts;
    int     Writes;    /* writes of the byte */
    uint8_t After;
  } aCase[] = {
      {0x85, true, 2, 0x85},   /* cleared for the run, then written back */
      {0x85, false, 1, 0x05},  /* a run that fails leaves it cleared */
      {0x05, true, 0, 0x05},   /* bit 7 clear: neither written before nor after */
  };
  for (const auto& c : aCase) {
    FakeProbe F;
    // 0x85 without bit 7 is 0x05. A good run therefore writes twice, 0x05 before and 0x85 after; a
    // time-out stops after the first write and leaves 0x05 in memory.
    F.Mem[kByte] = c.Before;
    F.Stop = {{32, kA}};
    F.HaltAfterPolls = c.Halts ? 1 : -1;
    Engine e(k8051);
    EXPECT_EQ(e.Run("checking", 5), c.Halts ? 0 : RAMCODE_ERR_GENERAL);
    int Writes = 0;
    for (const std::string& s : F.Log) {
      Writes += s == sWrite;
    }
    EXPECT_TRUE(F.Logged(sRead));
    EXPECT_EQ(Writes, c.Writes) << (int)c.Before;
    EXPECT_EQ(F.Mem[kByte], c.After) << (int)c.Before;
  }
  /* during the run the byte had bit 7 clear: it is written before the start */
  FakeProbe F;
  F.Mem[kByte] = 0x80;
  Engine e(k8051);
  e.Run();
  auto itWrite = std::find(F.Log.begin(), F.Log.end(), sWrite);
  auto itGo = std::find(F.Log.begin(), F.Log.end(), "GoIntDis");
  // The logged line does not show the byte written, so the order is judged by position. If the
  // write is missing, std::find returns end() and the comparison fails.
  EXPECT_TRUE(itWrite < itGo);
}

/*********************************************************************
 * Loader engine
 */
struct LdrEngine {
  int Cancel = 0;
  ALGO_INFO Info;
  RAMCODE_LDR_CONTEXT L;
  // kF is odd, which shows how each family treats bit 0 of an entry: the ARM families, AArch64
  // included, start at kA + 0x40, RISC-V at kA + 0x41.
  static const uint32_t kD = 0x200, kF = 0x41;
  // The flag has the opposite sense to that of Engine: an ARMv8 core built without it runs as
  // AArch32 here.
  LdrEngine(uint32_t CoreId, bool AArch64 = false) {
    Info = AlgoFor(Bytes());
    RAMCODE_LdrReset(&L);
    L.Handlers = Handlers(&Cancel);
    L.Handlers.pfReadMem = nullptr;
    L.pAlgoInfo = &Info;
    L.CoreId = CoreId;
    L.IsAArch64 = AArch64 ? 1 : 0;
    L.RAMAddr = kA;
    // Serves as both stack top and return address. A good stop is therefore at kA + 0x400 and not
    // at kA as with Engine.
    L.StackTopOff = 0x400;
    L.DataSegOff = kD;
    Errors().clear();
  }
  int Run(const char* sMsg = "reading", uint32_t TimeoutMs = 1000) { return RAMCODE_LdrRun(&L, kF, TimeoutMs, sMsg); }
};

struct LdrCase {
  const char* sName;
  uint32_t    CoreId;
  bool        AArch64;
  RegMap      Before;
  Lines       Setup;
  RegMap      Stop;  /* a good stop */
};

// A loader function is entered like a call: the set-up writes a return address, and the run
// succeeds when the core halts there.
TEST(RamCodeFamilies, LoaderSetUpsAndReturns) {
  // B is the stack top and return address, D the data segment and PC the entry with bit 0 cleared.
  // The AArch32-type cores get B | 1 as return address, so that the function returns in Thumb
  // state, while RISC-V and AArch64 get plain B.
  const uint32_t B = kA + 0x400, D = kA + 0x200, PC = kA + 0x40;
  // On ARM7/9 0x2D3 becomes 0x23F: bit 9 stays, bits 6 and 7 are cleared and the low six bits are
  // 0x3F. Cortex-R keeps bit 6, so 0x1D3 becomes 0x7F. AArch64 differs in form too: return
  // address, stack and entry go out in a single WriteRegs64 call.
  const LdrCase aCase[] = {
      {"ARM7/9", kArm7, false, {{8, 0x2D3}},
       {W(8, 0x23F), W(11, D), W(15, B), W(78, B | 1), W(9, PC), I(19, 0xFFFFFFFF), I(17, 1), I(16, B), I(20, 0x100),
        I(21, 0xF7), I(11, 0xFFFFFFFF), I(9, 0x1F), I(8, 0), I(12, 0x100), I(13, 0xF7)},
       {{9, B}}},
      {"Cortex-R", kCortexR, false, {{8, 0x1D3}}, {W(8, 0x7F), W(75, D), W(15, B), W(16, B | 1), W(9, PC)}, {{9, B}}},
      {"Cortex-A", kCortexA, false, {{8, 0x0}}, {W(8, 0x3F), W(75, D), W(15, B), W(16, B | 1), W(9, PC)}, {{9, B}}},
      {"RISC-V", kRISCV, false, {{768, 0xF}, {1968, 0}},
       {W(768, 0x4), W(1968, 0x3), W(4098, B), W(4097, B), W(4224, kA + 0x41)}, {{4224, B}}},
      {"AArch32", kArmV8, false, {{149, 0x1D3}},
       {W(149, 0x7F), W(125, D), W(129, B), W(130, B | 1), W(147, PC)}, {{147, B}}},
      {"AArch64", kArmV8, true, {},
       {"WriteRegs64(30=" + FakeProbe::Hex(B) + ",32=" + FakeProbe::Hex(B) + ",33=" + FakeProbe::Hex(PC) + ")"},
       {{33, B}}},
  };
  for (const LdrCase& c : aCase) {
    FakeProbe F;
    F.Regs = c.Before;
    F.Stop = c.Stop;
    LdrEngine e(c.CoreId, c.AArch64);
    // The empty() test guards the index, since a run can fail without leaving a text, as the
    // families in the second loop do.
    EXPECT_EQ(e.Run(), 0) << c.sName << ": " << (Errors().empty() ? "" : Errors()[0]);
    EXPECT_EQ(F.Setup(), c.Setup) << c.sName;
    if (c.CoreId == kArm7) {
      EXPECT_EQ(Lines(F.Log.end() - 2, F.Log.end()), (Lines{I(12, 0), I(20, 0)}));
    }
  }
  // The refusal has to come before any access to the probe, which is why the whole log must be
  // empty, reads included.
  for (uint32_t CoreId : {kRX, kPPC, kMIPS, kArm11, k8051}) {  /* no loader run sequence */
    FakeProbe F;
    LdrEngine e(CoreId);
    EXPECT_EQ(e.Run(), RAMCODE_ERR_GENERAL) << std::hex << CoreId;
    EXPECT_TRUE(F.Log.empty()) << std::hex << CoreId;
    EXPECT_TRUE(Errors().empty());
  }
}

struct LdrTextCase {
  const char* sName;
  uint32_t    CoreId;
  bool        AArch64;
  RegMap      Stop;
  bool        Halts;
  std::string sText;  /* whole, before the cut */
  // Largest number of characters the text may have; sText is shortened to it before the
  // comparison.
  size_t      Cap;
};

// Checks the wording and the limit together. On a time-out the registers shown depend on the
// family: RISC-V adds X1 and X2, and ARM7/9 with CPSR 0x12 (IRQ mode) takes LR from register 33.
TEST(RamCodeFamilies, LoaderFailureAndTimeOutTexts) {
  // The PC is wider than 32 bits and must not be shortened to its low half. The text has 70
  // characters and the limit is 63, so what remains ends in "(PC = 0x12345".
  const std::string sA64 = "PC of target system has unexpected value after x. (PC = 0x1234567800)!";
  const LdrTextCase aCase[] = {
      {"AArch64 stop", kArmV8, true, {{33, 0x1234567800ull}}, true, sA64, 63},
      {"AArch32 stop", kArmV8, false, {{147, 0x10}}, true,
       "PC of target system has unexpected value after x. (PC = 0x00000010)!", 63},
      {"RISC-V stop", kRISCV, false, {{4224, 0x10}}, true,
       "PC of target system has unexpected value after x. (PC = 0x00000010)!", 159},
      {"Cortex-A stop", kCortexA, false, {{9, 0x10}}, true,
       "PC of target system has unexpected value after x. (PC = 0x00000010)!\n---------", 1535},
      {"AArch64 time-out", kArmV8, true, {{33, 0x100000004ull}, {41, 0x3C5}}, false,
       "Timeout while x, core does not stop. (PC = 0x100000004, CPSR = 0x000003C5)!", 255},
      {"AArch32 time-out", kArmV8, false, {{147, 0x104}, {149, 0x1F}}, false,
       "Timeout while x, core does not stop. (PC = 0x00000104, CPSR = 0x0000001F)!", 255},
      {"RISC-V time-out", kRISCV, false, {{4224, 0x104}, {4097, 0x11}, {4098, 0x22}}, false,
       "Timeout while x, core does not stop. (PC = 0x00000104, X1 = 0x00000011, X2 = 0x00000022)!", 255},
      {"ARM7/9 time-out", kArm7, false, {{9, 0x104}, {8, 0x12}, {33, 0x33}}, false,
       "Timeout while x, core does not stop. (PC = 0x00000104, CPSR = 0x00000012, LR = 0x00000033)!", 255},
  };
  for (const LdrTextCase& c : aCase) {
    FakeProbe F;
    F.Stop = c.Stop;
    F.HaltAfterPolls = c.Halts ? 1 : -1;
    LdrEngine e(c.CoreId, c.AArch64);
    EXPECT_EQ(e.Run("x", 5), RAMCODE_ERR_GENERAL) << c.sName;
    ASSERT_EQ(Errors().size(), 1u) << c.sName;
    std::string sWant = c.sText.substr(0, c.Cap);
    // A prefix comparison, because the Cortex-A text goes on with its dump; the length check below
    // covers the end.
    EXPECT_EQ(Errors()[0].substr(0, sWant.size()), sWant) << c.sName;
    EXPECT_LE(Errors()[0].size(), c.Cap) << c.sName;
  }
  const std::string sLong(300, 'y');
  FakeProbe F;
  F.Stop = {{147, 0x10}};
  LdrEngine e(kArmV8);
  EXPECT_EQ(e.Run(sLong.c_str()), RAMCODE_ERR_GENERAL);
  EXPECT_EQ(Errors()[0].size(), 63u);
}

// RX and MIPS take register n for argument n here, whereas RAMCODE_SetArgReg starts at register 1
// for RX and 4 for MIPS. The two tables must not be merged.
TEST(RamCodeFamilies, LoaderArgumentRegisters) {
  struct {
    const char*           sName;
    uint32_t              CoreId;
    bool                  AArch64;
    std::vector<uint32_t> Regs;
  } aCase[] = {
      {"RISC-V", kRISCV, false, {4106, 4107, 4108, 4109, 4110, 4111, 4101, 4102}},
      {"AArch32", kArmV8, false, {116, 117, 118, 119, 120, 121, 122, 123}},
      {"RX (register n)", kRX, false, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"MIPS (register n)", kMIPS, false, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : aCase) {
    FakeProbe F;
    LdrEngine e(c.CoreId, c.AArch64);
    Lines Want;
    for (uint32_t n = 0; n < 8; ++n) {
      RAMCODE_LdrSetArgReg(&e.L, n, 0x2000 + n);
      Want.push_back(W(c.Regs[n], 0x2000 + n));
      EXPECT_EQ(RAMCODE_LdrGetArgReg(&e.L, n), 0x2000 + n) << c.sName;
    }
    EXPECT_EQ(F.Setup(), Want) << c.sName;
  }
  FakeProbe F;  /* AArch64: 64-bit register access */
  LdrEngine e(kArmV8, true);
  RAMCODE_LdrSetArgReg(&e.L, 1, 0xFFFFFFFFu);
  // The value must go out zero-extended, not as 0xFFFFFFFFFFFFFFFF, and as the only access in the
  // log.
  EXPECT_EQ(F.Log, (Lines{"WriteRegs64(1=0xFFFFFFFF)"}));
  F.Regs[2] = 0x500000007ull;
  // Only the low 32 bits are returned: 0x500000007 gives 7.
  EXPECT_EQ(RAMCODE_LdrGetArgReg(&e.L, 2), 7u);
  EXPECT_TRUE(F.Logged("ReadRegs64(2)"));
}

/*********************************************************************
 * Downloads
 */
TEST(RamCodeFamilies, AArch32ImagesGetTheHaltPatch) {
  // The first halfword 0xBE00 is replaced by 0xBA80 in the byte order in which it was found, and
  // only for AArch32. Bytes 01 BE do not match and stay, as does the rest of the image.
  struct {
    const char* sName;
    uint32_t    CoreId;
    bool        AArch32;
    uint8_t     In0, In1;
    uint8_t     Out0, Out1;
  } aCase[] = {
      {"little-endian BKPT", kArmV8, true, 0x00, 0xBE, 0x80, 0xBA},
      {"big-endian BKPT", kArmV8, true, 0xBE, 0x00, 0xBA, 0x80},
      {"no BKPT", kArmV8, true, 0x01, 0xBE, 0x01, 0xBE},
      {"AArch64", kArmV8, false, 0x00, 0xBE, 0x00, 0xBE},
      {"Cortex-A", kCortexA, false, 0x00, 0xBE, 0x00, 0xBE},
  };
  for (const auto& c : aCase) {
    FakeProbe F;
    Bytes Img(64, 0x11);
    Img[0] = c.In0, Img[1] = c.In1;
    Engine e(c.CoreId, c.AArch32);
    // Replaces the empty image of the constructor. The context points to e.Info and so sees the
    // new description, but this must happen before the layout is calculated.
    e.Info = AlgoFor(Img);
    ASSERT_EQ(RAMCODE_CalcLayout(&e.C, 0x1000, nullptr, nullptr, nullptr, nullptr, 0), 0) << c.sName;
    ASSERT_EQ(RAMCODE_Download(&e.C, kA), 0) << c.sName << ": " << (Errors().empty() ? "" : Errors()[0]);
    EXPECT_EQ(F.Mem[kA], c.Out0) << c.sName;
    EXPECT_EQ(F.Mem[kA + 1], c.Out1) << c.sName;
    EXPECT_EQ(F.Mem[kA + 2], 0x11) << c.sName;
    EXPECT_EQ(Img[0], c.In0) << c.sName;  /* the description's image stays as it was */
  }
}

TEST(RamCodeFamilies, LoaderBreakpointWords) {
  struct {
    uint32_t CoreId;
    bool     AArch64;
    // Written at the stack top, where the loader functions return to. Families without an entry of
    // their own, here RX and MIPS, still get a write, with the value 0.
    uint32_t Word;
  } aCase[] = {
      {kArm7, false, 0xFEE7FEE7u}, {0x0E0100FFu, false, 0xBE00BE00u}, {kCortexR, false, 0xBE00BE00u},
      {kCortexA, false, 0xBE00BE00u}, {kRISCV, false, 0x00100073u}, {kArmV8, true, 0xD4400000u},
      {kArmV8, false, 0x0000BA80u}, {kRX, false, 0}, {kMIPS, false, 0},
  };
  for (const auto& c : aCase) {
    FakeProbe F;
    Bytes Img(100, 0x22);
    LdrEngine e(c.CoreId, c.AArch64);
    e.Info = AlgoFor(Img, 0, 8);
    int Used = RAMCODE_LdrCalcLayout(&e.L, 0x2000, 0, nullptr, nullptr, 0);
    ASSERT_GT(Used, 0);
    // For AArch64 this is 624, so the word goes to 0x100270; for the others it is 616, giving
    // 0x100268.
    uint32_t S = c.AArch64 ? 112 + 512 : 104 + 512;  /* the image padded to 16 (AArch64) or 8 bytes */
    EXPECT_EQ(e.L.StackTopOff, S);
    ASSERT_EQ(RAMCODE_LdrDownload(&e.L, kA), 0);
    // Checks the last log line, so the word must be written after the image.
    EXPECT_EQ(F.Log.back(), "WriteU32(" + FakeProbe::Hex(kA + S) + "," + FakeProbe::Hex(c.Word) + ")")
        << std::hex << c.CoreId;
  }
}

}  // namespace
