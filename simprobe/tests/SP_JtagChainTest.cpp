/* The JTAG chain behind the raw JTAG calls: TAP controllers driven by TMS,
 * IDCODE, BYPASS and the scratch register read back through TDO, the stored
 * calls with their bit positions, the trace of the bit streams and the
 * configuration's checks. The bit sequences here follow the TAP state
 * diagram by hand; nothing of the library's own tables is used. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SP_TestLib.h"

namespace {

/* A bit stream under construction: TMS and TDI per bit, the first bit first. */
struct Stream {
  std::vector<int> Tms, Tdi;
  Stream& Bits(const std::string& sTms, int TdiLevel = 0) {
    for (char c : sTms) {
      Tms.push_back(c == '1');
      Tdi.push_back(TdiLevel);
    }
    return *this;
  }
  /* NumBits of Value (bit 0 first) through a shift state; TMS 1 on the last bit when Exit. */
  Stream& Shift(uint64_t Value, uint32_t NumBits, bool Exit = true) {
    for (uint32_t i = 0; i < NumBits; ++i) {
      Tms.push_back(Exit && i + 1 == NumBits);
      Tdi.push_back(i < 64 ? (int)((Value >> i) & 1) : 0);
    }
    return *this;
  }
  static std::vector<uint8_t> Pack(const std::vector<int>& v) {
    std::vector<uint8_t> b((v.size() + 7) / 8, 0);
    for (size_t i = 0; i < v.size(); ++i) {
      b[i / 8] |= (uint8_t)(v[i] << (i % 8));
    }
    return b;
  }
  /* Clocks the stream in one JTAG_StoreGetRaw: the TDO bits. */
  std::vector<int> Run(const SimLib& Lib) const {
    std::vector<uint8_t> aTms = Pack(Tms), aTdi = Pack(Tdi), aTdo(aTms.size() + 1, 0xEE);
    SIM_FN(Lib, JTAG_StoreGetRaw)(aTdi.data(), aTdo.data(), aTms.data(), (uint32_t)Tms.size());
    EXPECT_EQ(aTdo.back(), 0xEE) << "wrote past the TDO bytes";
    std::vector<int> Out(Tms.size());
    for (size_t i = 0; i < Out.size(); ++i) {
      Out[i] = (aTdo[i / 8] >> (i % 8)) & 1;
    }
    return Out;
  }
};

/* NumBits of the TDO bits from From, bit 0 first, as a number. */
uint64_t Value(const std::vector<int>& Tdo, size_t From, uint32_t NumBits) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < NumBits; ++i) {
    v |= (uint64_t)Tdo.at(From + i) << i;
  }
  return v;
}

/* Five ones (Reset), then Idle, Select-DR, Capture-DR, Shift-DR. */
const std::string sToShiftDR = "111110100";
/* From Exit1-xR through Update-xR to Idle, then to Shift-DR. */
const std::string sExitToShiftDR = "10100";

std::string Chain(const std::string& sTaps) {
  return R"({"targets": {"board": {"core": "virtual", "jtag_chain": [)" + sTaps + "]}}}";
}

void Open(const SimLib& Lib) {
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  ASSERT_EQ(SIM_FN(Lib, TIF_Select)(0), 0);
}

TEST(JtagChain, FiveOnesResetAndTheDataRegisterReadsTheIdcode) {
  SimLib Lib(Chain(R"({"name": "DAP", "irlen": 4, "idcode": "0x4BA00477"})"));
  Open(Lib);
  /* from any state: wander first, then five ones reach Test-Logic-Reset, whose instruction is IDCODE */
  Stream s;
  s.Bits("0100110", 1).Bits(sToShiftDR).Shift(0, 32);
  std::vector<int> Tdo = s.Run(Lib);
  EXPECT_EQ(Value(Tdo, 7 + sToShiftDR.size(), 32), 0x4BA00477u);
  /* an IR scan with the IDCODE instruction (all ones but bit 0), then a DR scan */
  Stream t;
  t.Bits("11111").Bits("0110").Bits("0").Shift(0xE, 4).Bits(sExitToShiftDR).Shift(0, 32);
  Tdo = t.Run(Lib);
  EXPECT_EQ(Value(Tdo, 10, 4), 0x1u) << "Capture-IR loads 0b0001";
  EXPECT_EQ(Value(Tdo, 14 + sExitToShiftDR.size(), 32), 0x4BA00477u);
}

TEST(JtagChain, ThreeTapsGiveTheirIdcodesNearestTdoFirst) {
  SimLib Lib(Chain(R"({"name": "A", "irlen": 4, "idcode": "0x4BA00477"},
                     {"name": "B", "irlen": 5, "idcode": "0x06413041"},
                     {"name": "C", "irlen": 8, "idcode": "0x1234567F"})"));
  Open(Lib);
  Stream s;
  s.Bits(sToShiftDR).Shift(0, 96);
  std::vector<int> Tdo = s.Run(Lib);
  size_t n = sToShiftDR.size();
  EXPECT_EQ(Value(Tdo, n, 32), 0x4BA00477u);
  EXPECT_EQ(Value(Tdo, n + 32, 32), 0x06413041u);
  EXPECT_EQ(Value(Tdo, n + 64, 32), 0x1234567Fu);
}

TEST(JtagChain, AllOnesAndUnknownInstructionsSelectOneBitBypassPerTap) {
  SimLib Lib(Chain(R"({"name": "A", "irlen": 4, "idcode": "0x4BA00477"},
                     {"name": "B", "irlen": 5, "idcode": "0x06413041"},
                     {"name": "C", "irlen": 3})"));
  Open(Lib);
  struct CASE { uint64_t Ir; const char* sWhat; };
  /* IR bits nearest TDO first: A (4), B (5), C (3) */
  for (const CASE& c : {CASE{0xFFF, "all ones"}, CASE{0x5u | 0x3u << 4 | 0x2u << 9, "instructions nobody knows"}}) {
    Stream s;
    s.Bits("11111").Bits("0110").Bits("0").Shift(c.Ir, 12).Bits(sExitToShiftDR).Shift(0xB5, 3 + 8);
    std::vector<int> Tdo = s.Run(Lib);
    size_t From = 10 + 12 + sExitToShiftDR.size();
    EXPECT_EQ(Value(Tdo, From, 3), 0u) << c.sWhat << ": each BYPASS captures 0";
    EXPECT_EQ(Value(Tdo, From + 3, 8), 0xB5u) << c.sWhat << ": three 1-bit registers delay the pattern by 3";
  }
}

TEST(JtagChain, TheScratchRegisterCapturesItsLastUpdate) {
  SimLib Lib(Chain(R"({"name": "A", "irlen": 4, "idcode": "0x4BA00477", "scratch_ir": 2, "scratch_bits": 40},
                     {"name": "B", "irlen": 4, "idcode": "0x06413041"})"));
  Open(Lib);
  /* IR: A scratch (nearest TDO), B BYPASS; then write 40 bits (plus B's bypass bit in front) */
  const uint64_t Pattern = 0xA5C3E10F96ull;
  Stream w;
  w.Bits("11111").Bits("0110").Bits("0").Shift(0x2u | 0xFu << 4, 8).Bits(sExitToShiftDR).Shift(Pattern, 41);
  w.Run(Lib);
  /* the next capture gives it back (shifting the same value in again); it stays across a reset of the TAP */
  Stream r;
  r.Bits("10100").Shift(Pattern, 41).Bits("11111").Bits("0110").Bits("0").Shift(0x2u | 0xFu << 4, 8).Bits(sExitToShiftDR)
      .Shift(0, 41);
  std::vector<int> Tdo = r.Run(Lib);
  EXPECT_EQ(Value(Tdo, 5, 40), Pattern);
  EXPECT_EQ(Value(Tdo, 5 + 41 + 5 + 4 + 1 + 8 + sExitToShiftDR.size(), 40), Pattern);
}

TEST(JtagChain, StoredBitsReadByPositionEqualOneShiftNow) {
  const std::string sConf = Chain(R"({"name": "A", "irlen": 4, "idcode": "0x4BA00477"},
                                    {"name": "B", "irlen": 5, "idcode": "0x06413041"})");
  Stream s;
  s.Bits(sToShiftDR).Shift(0, 64);
  std::vector<int> Whole;
  {
    SimLib Lib(sConf);
    Open(Lib);
    Whole = s.Run(Lib);
  }
  SimLib Lib(sConf);
  Open(Lib);
  /* the same stream in three stored pieces of 9, 40 and 24 bits */
  std::vector<uint8_t> Tms = Stream::Pack(s.Tms), Tdi = Stream::Pack(s.Tdi);
  auto Piece = [&](size_t From, size_t n) {
    std::vector<int> a(s.Tms.begin() + From, s.Tms.begin() + From + n), b(s.Tdi.begin() + From, s.Tdi.begin() + From + n);
    return SIM_FN(Lib, JTAG_StoreRaw)(Stream::Pack(b).data(), Stream::Pack(a).data(), (uint32_t)n);
  };
  EXPECT_EQ(Piece(0, 9), 0);
  EXPECT_EQ(Piece(9, 40), 9);
  EXPECT_EQ(Piece(49, 24), 49);
  EXPECT_EQ(SIM_FN(Lib, JTAG_GetU32)(9), (uint32_t)Value(Whole, 9, 32));
  EXPECT_EQ(SIM_FN(Lib, JTAG_GetU32)(41), (uint32_t)Value(Whole, 41, 32));
  EXPECT_EQ(SIM_FN(Lib, JTAG_GetU16)(9), (uint16_t)Value(Whole, 9, 16));
  EXPECT_EQ(SIM_FN(Lib, JTAG_GetU8)(13), (uint8_t)Value(Whole, 13, 8));
  uint8_t ab[10] = {};
  SIM_FN(Lib, JTAG_GetData)(ab, 0, 73);
  for (size_t i = 0; i < 73; ++i) {
    ASSERT_EQ((ab[i / 8] >> (i % 8)) & 1, Whole[i]) << "bit " << i;
  }
  EXPECT_EQ(SIM_FN(Lib, JTAG_GetU32)(70), (uint32_t)Value(Whole, 70, 3)) << "bits beyond the stored ones read 0";
  /* a sync starts the positions again */
  SIM_FN(Lib, JTAG_SyncBits)();
  EXPECT_EQ(SIM_FN(Lib, JTAG_GetU32)(9), 0u);
  uint8_t Zero = 0;
  EXPECT_EQ(SIM_FN(Lib, JTAG_StoreRaw)(&Zero, &Zero, 3), 0);
  SIM_FN(Lib, WriteBits)();
  EXPECT_EQ(SIM_FN(Lib, JTAG_StoreRaw)(&Zero, &Zero, 1), 0);
}

TEST(JtagChain, TheTraceShowsTheBitStreamAndMergesRepeats) {
  SimLib Lib(Chain(R"({"name": "A", "irlen": 4, "idcode": "0x4BA00477"})"));
  Open(Lib);
  uint8_t Tdi[2] = {0xFF, 0xFF}, Tms[2] = {0x1F, 0xF0}, Tdo[2] = {};
  SIM_FN(Lib, JTAG_StoreGetRaw)(Tdi, nullptr, Tms, 5);
  uint8_t Zero = 0;
  for (int i = 0; i < 1000; ++i) {
    SIM_FN(Lib, JTAG_StoreGetRaw)(&Zero, nullptr, &Zero, 8);
  }
  SIM_FN(Lib, JTAG_StoreGetRaw)(&Zero, nullptr, &Zero, 2);
  Tms[0] = 0x02;
  SIM_FN(Lib, JTAG_StoreGetRaw)(Tdi, Tdo, Tms, 3);  /* Idle, Select-DR, Capture-DR: nothing shifts */
  SIM_FN(Lib, GetSpeed)();
  std::vector<std::string> v;
  for (const std::string& s : Lib.Trace()) {
    if (s.find("\"jtag\"") != std::string::npos) {
      v.push_back(s);
    }
  }
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], R"({"jtag":{"bits":5,"tms":"1f","tdi":"1f"}})");
  EXPECT_EQ(v[1], R"({"jtag":{"bits":8,"tms":"00","tdi":"00","repeat":1000}})");
  EXPECT_EQ(v[2], R"({"jtag":{"bits":2,"tms":"00","tdi":"00"}})");
  EXPECT_EQ(v[3], R"({"jtag":{"bits":3,"tms":"02","tdi":"07","tdo":"07"}})");
  for (const std::string& s : Lib.Trace()) {
    EXPECT_EQ(s.find("JTAG_StoreGetRaw"), std::string::npos) << "no call line: " << s;
  }
}

TEST(JtagChain, TheTdoLineFollowsTheShiftingTap) {
  SimLib Lib(Chain(R"({"name": "A", "irlen": 4, "idcode": "0x00000476"})"));
  Open(Lib);
  ZELVO_HW_STATUS St{};
  ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(St.TDO, 1) << "nothing shifts: the pull-up";
  Stream s;
  s.Bits(sToShiftDR);
  s.Run(Lib);
  ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(St.TDO, 0) << "bit 0 of the IDCODE";
  Stream t;
  t.Shift(0, 1, false);
  t.Run(Lib);
  ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(St.TDO, 1) << "bit 1 of the IDCODE";
}

TEST(JtagChain, RawCallsNeedAnOpenProbeOnJtag) {
  SimLib Lib(Chain(R"({"name": "A", "irlen": 4, "idcode": "0x4BA00477"})"));
  uint8_t b = 0x1F, Tdo = 0x5A;
  SIM_FN(Lib, JTAG_StoreGetRaw)(&b, &Tdo, &b, 5);
  EXPECT_EQ(Tdo, 0x5A) << "nothing clocked";
  EXPECT_EQ(SIM_FN(Lib, JTAG_StoreRaw)(&b, &b, 5), -1);
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  ASSERT_EQ(SIM_FN(Lib, TIF_Select)(1), 0);
  EXPECT_EQ(SIM_FN(Lib, JTAG_StoreRaw)(&b, &b, 5), -1) << "SWD selected";
  ASSERT_EQ(SIM_FN(Lib, TIF_Select)(0), 0);
  EXPECT_EQ(SIM_FN(Lib, JTAG_StoreRaw)(&b, &b, 5), 0);
  bool Said = false;
  for (const std::string& s : Lib.Trace()) {
    Said |= s.find("JTAG_StoreRaw: the JTAG interface is not selected") != std::string::npos;
  }
  EXPECT_TRUE(Said);
}

TEST(JtagChain, FaultyTapsAreConfigurationErrors) {
  struct CASE { const char* sTap; const char* sError; };
  const CASE aCase[] = {
      {R"({"irlen": 4, "idcode": 1, "idcode_ir": 15})", "\"idcode_ir\" 0xF is BYPASS or does not fit 4 IR bits"},
      {R"({"irlen": 4, "idcode": 1, "scratch_ir": 16})", "\"scratch_ir\" 0x10 is BYPASS or does not fit 4 IR bits"},
      {R"({"irlen": 4, "idcode": 1, "scratch_ir": 14})", "\"scratch_ir\" is the IDCODE instruction"},
      {R"({"irlen": 4, "idcode_ir": 2})", "\"idcode_ir\" without an \"idcode\""},
      {R"({"irlen": 1})", "\"irlen\" must be 2 to 64"},
      {R"({"irlen": 4, "scratch_ir": 1, "scratch_bits": 0})", "\"scratch_bits\" must be 1 to 65536"},
      {R"({"irlen": 4, "model": "nosuchdevice"})", "no TAP model \"nosuchdevice\""},
      {R"({"irlen": 4, "idcodes": 1})", "unknown key \"idcodes\""},
  };
  for (const CASE& c : aCase) {
    SimLib Lib(Chain(std::string(R"({"name": "X", "irlen": 4}, )") + c.sTap));
    const char* sError = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
    ASSERT_NE(sError, nullptr) << c.sTap;
    EXPECT_NE(std::string(sError).find(c.sError), std::string::npos) << sError;
    EXPECT_NE(std::string(sError).find("TAP 1"), std::string::npos) << sError;
  }
}

}  // namespace
