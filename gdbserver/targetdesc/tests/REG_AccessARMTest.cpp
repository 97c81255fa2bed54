/* The access routines of the ARM sets on the simulated probe: byte order
 * of the 128-bit V registers, the S and D views that change only their
 * part of a V register, the zero placeholders, the CP15 registers by
 * encoding, and each routine's text for a short buffer. */
#include <gtest/gtest.h>

#include <vector>

#include "PROBE.h"
#include "REGTAB.h"
#include "REGTAB_TestOutput.h"
#include "TESTSUPPORT.h"

namespace {

// Device list for RT_StartProbe; the target takes its first device, which gives the tests below a
// core with V and CP15 registers.
const char* const kARMv8 = R"([{"name": "SIM-A53", "core_id": "0x140000FF", "ram": ["0x20000000", "0x1000"]}])";

// Calls the access routines directly, with an entry and an access record made by hand, so no
// register table is built. Set64 and Get64 go straight to the probe, which lets a test check a
// routine's effect without relying on the routine itself. The probe is restarted with the same
// keys for each test, so register changes do not carry over.
struct AccessBench : public ::testing::Test {
  void SetUp() override { ASSERT_EQ(RT_StartProbe(m_Dir.Dir(), m_sKeys, kARMv8), ""); }
  void TearDown() override { VEZOREVI_Close(); }

  // An ASSERT returns only from this helper, not from the test that called it; it is allowed here
  // because the function returns void. Get64 returns a value and so has to use EXPECT.
  static void Set64(uint32_t Index, uint64_t v) { ASSERT_EQ(ZELVO_WriteRegs_64(&Index, &v, nullptr, 1), 0); }
  static uint64_t Get64(uint32_t Index) {
    uint64_t v = 0;
    EXPECT_EQ(ZELVO_ReadRegs_64(&Index, &v, nullptr, 1), 0);
    return v;
  }
  /* Reads through the routine into a buffer filled with 0xEE first. */
  static int Read(REGTAB_ACCESS_FUNC* pf, uint32_t ProbeIndex, std::vector<uint8_t>* pv, bool Big = false) {
    REGTAB_ENTRY e{};
    e.ProbeRegIndex = ProbeIndex;
    e.Size = (uint32_t)pv->size();
    std::fill(pv->begin(), pv->end(), 0xEE);
    REGTAB_ACCESS a{nullptr, &e, nullptr, pv->data(), 0, Big ? 1u : 0u};
    return pf(&a, "reg", (uint32_t)pv->size());
  }
  // Counterpart of Read: the data goes into the third member of the access record, the read buffer
  // is null, and the fifth member is 1 to select writing.
  static int Write(REGTAB_ACCESS_FUNC* pf, uint32_t ProbeIndex, const std::vector<uint8_t>& v, bool Big = false) {
    REGTAB_ENTRY e{};
    e.ProbeRegIndex = ProbeIndex;
    e.Size = (uint32_t)v.size();
    REGTAB_ACCESS a{nullptr, &e, v.data(), nullptr, 1, Big ? 1u : 0u};
    return pf(&a, "reg", (uint32_t)v.size());
  }

  TestTempFolder m_Dir{"regaccess-"};
  // The cp15 value and the system register are the starting contents that the CP15 test reads
  // back.
  std::string m_sKeys = R"("initial_state": "halted", "cp15": [[0, 0, 0, 0, "0x410FD034"]],
                           "system_regs": {"0x100000000FF0002": "0x1122334455667788"})";
};

std::vector<uint8_t> Bytes(std::initializer_list<int> l) { return std::vector<uint8_t>(l.begin(), l.end()); }

// A V register is two 64-bit probe registers: the given index holds the low half and the next one
// the high half. Little endian puts byte 0 of the low half first; big endian reverses all 16
// bytes, so the halves change places as well.
TEST_F(AccessBench, TheVRegisterIsTheProbePairInTargetByteOrder) {
  Set64(51, 0x0706050403020100ull);
  Set64(52, 0x0F0E0D0C0B0A0908ull);
  std::vector<uint8_t> v(16);
  ASSERT_EQ(Read(REG_Access128, 51, &v), 0);
  EXPECT_EQ(v, Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  ASSERT_EQ(Read(REG_Access128, 51, &v, true), 0);
  EXPECT_EQ(v, Bytes({15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  ASSERT_EQ(Write(REG_Access128, 113, Bytes({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
                                             0x1C, 0x1D, 0x1E, 0x1F})),
            0);
  EXPECT_EQ(Get64(113), 0x1716151413121110ull);
  EXPECT_EQ(Get64(114), 0x1F1E1D1C1B1A1918ull);
  ASSERT_EQ(Write(REG_Access128, 113, Bytes({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
                                             0x1C, 0x1D, 0x1E, 0x1F}), true),
            0);
  // The first eight bytes, 0x10 to 0x17, land in the upper probe register 114 with 0x10 as the top
  // byte.
  EXPECT_EQ(Get64(114), 0x1011121314151617ull);  /* big endian: the high half first */
  EXPECT_EQ(Get64(113), 0x18191A1B1C1D1E1Full);
}

// The probe pair of Vn starts at 157 + 2n, so V1 is 159 and 160. Sn is word n % 4 of V(n / 4), and
// Dn is half n % 2 of V(n / 2). For s5 that is word 1 of V1, the upper 32 bits of 159:
// 0x1111111122222222 becomes 0xAABBCCDD22222222.
TEST_F(AccessBench, SAndDViewsChangeOnlyTheirPartOfTheVRegister) {
  struct CASE {
    const char* sWhat;
    REGTAB_ACCESS_FUNC* pf;
    uint32_t n;
    std::vector<uint8_t> Write;
    bool Big;
    uint64_t Low, High;  /* V register 1 afterwards */
  };
  const uint64_t L = 0x1111111122222222ull, H = 0x3333333344444444ull;
  const CASE aCase[] = {
      {"s5", REG_AccessVFPSingle, 5, Bytes({0xDD, 0xCC, 0xBB, 0xAA}), false, 0xAABBCCDD22222222ull, H},
      {"s4", REG_AccessVFPSingle, 4, Bytes({0xDD, 0xCC, 0xBB, 0xAA}), false, 0x11111111AABBCCDDull, H},
      {"s7 big", REG_AccessVFPSingle, 7, Bytes({0xAA, 0xBB, 0xCC, 0xDD}), true, L, 0xAABBCCDD44444444ull},
      {"d3", REG_AccessVFPDouble, 3, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), false, L, 0x0807060504030201ull},
      {"d2 big", REG_AccessVFPDouble, 2, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), true, 0x0102030405060708ull, H},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    // 157 and 158 belong to V0 and 161 to V2. Their distinct values would show a write that
    // reaches past V1. All five are set again for each case, so no case depends on the one before.
    Set64(157, 0x5555);
    Set64(158, 0x6666);
    Set64(159, L);
    Set64(160, H);
    Set64(161, 0x7777);
    ASSERT_EQ(Write(c.pf, c.n, c.Write, c.Big), 0);
    EXPECT_EQ(Get64(159), c.Low);
    EXPECT_EQ(Get64(160), c.High);
    EXPECT_EQ(Get64(157), 0x5555u);
    EXPECT_EQ(Get64(158), 0x6666u);
    EXPECT_EQ(Get64(161), 0x7777u);
    // Reading back through the same view must give the written bytes in the same byte order.
    std::vector<uint8_t> v(c.Write.size());
    ASSERT_EQ(Read(c.pf, c.n, &v, c.Big), 0);
    EXPECT_EQ(v, c.Write);
  }
  /* reads: s6 is word 2 of V1, d31 the high half of V15 */
  Set64(159, L);
  Set64(160, H);
  std::vector<uint8_t> w(4);
  // Word 2 is the lower half of 160, and its four bytes are equal, so this read checks the choice
  // of the word and not the byte order.
  ASSERT_EQ(Read(REG_AccessVFPSingle, 6, &w), 0);
  EXPECT_EQ(w, Bytes({0x44, 0x44, 0x44, 0x44}));
  // d31 is the upper half of V15: 157 + 2 * 15 + 1 = 188.
  Set64(188, 0x0123456789ABCDEFull);
  std::vector<uint8_t> d(8);
  ASSERT_EQ(Read(REG_AccessVFPDouble, 31, &d, true), 0);
  EXPECT_EQ(d, Bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
}

TEST_F(AccessBench, ThePlaceholdersReadZerosAndDropWrites) {
  std::vector<uint8_t> f(12), s(4);
  ASSERT_EQ(Read(REG_AccessFxZero, 0, &f), 0);
  EXPECT_EQ(f, std::vector<uint8_t>(12, 0));
  ASSERT_EQ(Read(REG_AccessFPSZero, 0, &s), 0);
  EXPECT_EQ(s, std::vector<uint8_t>(4, 0));
  // The placeholder entries carry the probe index 0, so a write that got through to the probe
  // would show up in this register.
  uint32_t Index = 0;
  uint64_t Before = Get64(Index);
  EXPECT_EQ(Write(REG_AccessFxZero, 0, std::vector<uint8_t>(12, 0x5A)), 0);
  EXPECT_EQ(Write(REG_AccessFPSZero, 0, std::vector<uint8_t>(4, 0x5A)), 0);
  ASSERT_EQ(Read(REG_AccessFxZero, 0, &f), 0);
  EXPECT_EQ(f, std::vector<uint8_t>(12, 0));
  EXPECT_EQ(Get64(Index), Before);
}

// Here ProbeRegIndex is not a probe register: it selects a CP15 register, whose encoding and width
// the routine finds itself. Numbers 0 and 33 are 32 bits wide, 53 and 55 are 64 bits wide. Writes
// are checked through the probe's own CP15 and system register calls.
TEST_F(AccessBench, CP15RegistersGoByTheirEncoding) {
  std::vector<uint8_t> v(4), w(8);
  ASSERT_EQ(Read(REG_AccessCP15Main, 0, &v), 0);  /* MIDR {0, 0, 0, 0} */
  // The configured 0x410FD034 with its lowest byte first; the big-endian read below gives the same
  // bytes reversed.
  EXPECT_EQ(v, Bytes({0x34, 0xD0, 0x0F, 0x41}));
  ASSERT_EQ(Read(REG_AccessCP15Main, 0, &v, true), 0);
  EXPECT_EQ(v, Bytes({0x41, 0x0F, 0xD0, 0x34}));
  ASSERT_EQ(Read(REG_AccessCP15Main, 53, &w), 0);  /* TTBR0_64: system register (1 << 56) | 0xFF << 16 | CRm 2 */
  EXPECT_EQ(w, Bytes({0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  ASSERT_EQ(Write(REG_AccessCP15Main, 33, Bytes({0x05, 0x10, 0xC5, 0x00})), 0);  /* SCTLR {1, 0, 0, 0} */
  uint32_t Sctlr = 0;
  ASSERT_EQ(VEZOREVI_CP15_ReadEx(1, 0, 0, 0, &Sctlr), 0);
  EXPECT_EQ(Sctlr, 0x00C51005u);
  ASSERT_EQ(Write(REG_AccessCP15Main, 55, Bytes({1, 2, 3, 4, 5, 6, 7, 8})), 0);  /* TTBR1_64: opc1 1 */
  uint64_t Ttbr1 = 0;
  // opc1 sits at bit 8 of the system register number, so opc1 1 with CRm 2 turns the low part
  // 0x0002 into 0x0102.
  ASSERT_EQ(ZELVO_ReadSystemReg(0x100000000FF0102ull, &Ttbr1), 0);
  EXPECT_EQ(Ttbr1, 0x0807060504030201ull);
  ASSERT_EQ(Write(REG_AccessCP15R52, 4, Bytes({0x3F, 0, 0, 0x20})), 0);  /* PRLAR0 {6, 0, 8, 1} */
  uint32_t Prlar = 0;
  // This call takes CRm before opc1, so the encoding {6, 0, 8, 1} is passed as 6, 8, 0, 1.
  ASSERT_EQ(VEZOREVI_CP15_ReadEx(6, 8, 0, 1, &Prlar), 0);
  EXPECT_EQ(Prlar, 0x2000003Fu);
}

// A buffer smaller than the register must give -1 and exactly one message, the same for reading
// and writing. The size needed depends on the register: 4 bytes are enough for CP15 number 0 but
// too few for number 53, which needs 8.
TEST_F(AccessBench, ShortBuffersGiveEachRoutinesText) {
  struct CASE {
    REGTAB_ACCESS_FUNC* pf;
    uint32_t n;
    uint32_t Size;
    const char* sText;
  };
  const CASE aCase[] = {
      {REG_AccessFPSZero, 0, 3,
       "ERROR: Internal error: Buffer too small (3 bytes instead of 4 bytes) when accessing an FPS FPU register.\n"},
      {REG_AccessFxZero, 0, 11,
       "ERROR: Internal error: Buffer too small (11 bytes instead of 12 bytes) when accessing an Fx FPU register.\n"},
      {REG_AccessDx, 40, 7,
       "ERROR: Internal error: Buffer too small (7 bytes instead of 8 bytes) when accessing a Dx FPU register.\n"},
      {REG_AccessCP15Main, 0, 3,
       "ERROR: Internal error: Buffer too small (3 bytes instead of 4 bytes) when accessing CP15 register.\n"},
      {REG_AccessCP15Main, 53, 4,
       "ERROR: Internal error: Buffer too small (4 bytes instead of 8 bytes) when accessing CP15 register.\n"},
      {REG_AccessCP15R52, 0, 2,
       "ERROR: Internal error: Buffer too small (2 bytes instead of 4 bytes) when accessing CP15 register.\n"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    RT_ClearOutput();
    std::vector<uint8_t> v(c.Size);
    EXPECT_EQ(Read(c.pf, c.n, &v), -1);
    EXPECT_EQ(RT_Output(), c.sText);
    // The comparison covers the whole output, so the message of the read has to go before the
    // write is tried.
    RT_ClearOutput();
    EXPECT_EQ(Write(c.pf, c.n, v), -1);
    EXPECT_EQ(RT_Output(), c.sText);
  }
}

// The configuration does contain a cp15 entry, yet the reads fail on this core. A failed read
// returns -1 and still clears as many bytes as the register is wide, so the caller's buffer does
// not keep old contents there.
TEST(RegAccessCortexM, CP15ReadsFailWithZeroBytesOnACoreWithoutCP15) {
  TestTempFolder Dir("regaccess-cm-");
  ASSERT_EQ(RT_StartProbe(Dir.Dir(), R"("cp15": [[0, 0, 0, 0, 7]])"), "");
  REGTAB_ENTRY e{};
  std::vector<uint8_t> v(8, 0xEE);
  REGTAB_ACCESS a{nullptr, &e, nullptr, v.data(), 0, 0};
  EXPECT_EQ(REG_AccessCP15Main(&a, "MIDR", 8), -1);
  // Only the 4 bytes of the 32-bit register are cleared, although the buffer size given is 8.
  EXPECT_EQ(v, Bytes({0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}));
  // The access record holds a pointer to e, so changing the entry is enough to select another
  // register for the next call.
  e.ProbeRegIndex = 53;
  // Fills the buffer again, so that the eight zeros expected next can only come from the 64-bit
  // read.
  std::fill(v.begin(), v.end(), 0xEE);
  EXPECT_EQ(REG_AccessCP15Main(&a, "TTBR0_64", 8), -1);
  EXPECT_EQ(v, std::vector<uint8_t>(8, 0));
  uint8_t ab[4] = {1, 2, 3, 4};
  REGTAB_ACCESS w{nullptr, &e, ab, nullptr, 1, 0};
  e.ProbeRegIndex = 33;
  EXPECT_EQ(REG_AccessCP15Main(&w, "SCTLR", 4), -1);
  VEZOREVI_Close();
}

}  // namespace
