/* The configured Quorl target: the host sends the addresses to sample on
 * "Vistrel_Config", the target answers a status block and then records on
 * "Vistrel_Data_t". The activity form (vistrel_plus on the virtual core)
 * and the sampling firmware on the executing core speak the same
 * protocol; the client below does what the plotter does. */
#include "SP_SamplerLib.h"

namespace {

struct ENTRY {
  uint64_t Addr;
  uint32_t Size;
};

/* The plotter's side of the protocol. */
struct CLIENT {
  SamplerLib& L;
  uint32_t Up = 0, Down = 0;

  /* Starts the terminal and finds both channels by name; false when the
   * block does not come within n polls. */
  bool Find(int n = 2000) {
    if (L.Control(0, nullptr) != 0) {
      return false;
    }
    int r = -2;
    for (int i = 0; i < n && r == -2; ++i) {
      r = L.NumChannels(0);
    }
    return r == 1 && _Index(0, "Vistrel_Data_t", &Up) && _Index(1, "Vistrel_Config", &Down);
  }
  bool _Index(uint32_t Dir, const char* sName, uint32_t* pIndex) {
    int n = L.NumChannels(Dir);
    for (int i = 0; i < n; ++i) {
      ZELVO_QUORL_CHANNEL_DESC d = {i, Dir, "", 0, 0};
      if (L.Control(2, &d) == 0 && std::string(d.acName) == sName) {
        *pIndex = (uint32_t)i;
        return true;
      }
    }
    return false;
  }
  /* The list and its closing all-zero entry, in at most 100 writes; the bytes sent. */
  std::vector<uint8_t> Send(const std::vector<ENTRY>& v) {
    std::vector<uint8_t> b(16 * (v.size() + 1), 0);
    for (size_t i = 0; i < v.size(); ++i) {
      std::memcpy(&b[16 * i], &v[i].Addr, 8);
      std::memcpy(&b[16 * i + 8], &v[i].Size, 4);
    }
    size_t Done = 0;
    for (int i = 0; i < 100 && Done < b.size(); ++i) {
      int r = L.Write(Down, b.data() + Done, (uint32_t)(b.size() - Done));
      EXPECT_GE(r, 0);
      Done += r > 0 ? (size_t)r : 0;
    }
    EXPECT_EQ(Done, b.size());
    return b;
  }
  /* The 256-byte status block in at most 101 reads (empty when it does not come). */
  std::vector<uint8_t> Status() {
    std::vector<uint8_t> s;
    for (int i = 0; i < 101 && s.size() < 256; ++i) {
      std::vector<uint8_t> v = L.ReadBytes(Up, (uint32_t)(256 - s.size()));
      s.insert(s.end(), v.begin(), v.end());
    }
    return s.size() == 256 ? s : std::vector<uint8_t>();
  }
  /* What n reads of the data channel give, one after the other. */
  std::vector<uint8_t> Records(int n) {
    std::vector<uint8_t> Rec;
    for (int i = 0; i < n; ++i) {
      std::vector<uint8_t> v = L.ReadBytes(Up, 4096);
      Rec.insert(Rec.end(), v.begin(), v.end());
    }
    return Rec;
  }
  std::string StatusText() {
    std::vector<uint8_t> s = Status();
    return s.empty() ? "(none)" : std::string((const char*)s.data());
  }
};

std::string Hex(const std::vector<uint8_t>& v) {
  std::string s;
  for (uint8_t b : v) {
    char ac[4];
    std::snprintf(ac, sizeof(ac), "%02x", b);
    s += ac;
  }
  return s;
}

/* A plus target on the virtual core with two values to sample: a counter
 * (u32, +1 per ms) and a square wave (i16). */
std::string PlusTarget(const char* sAnswer, bool Forget = true) {
  return std::string(R"({"core": "virtual", "sampling": {"advance_per_read_us": 10000}, "activities": [
      {"kind": "counter", "addr": "0x20000100", "type": "u32", "period_us": 1000, "start": 0, "step": 1},
      {"kind": "square", "addr": "0x20000200", "type": "i16", "period_us": 1000, "low": -300, "high": 1200,
       "cycle_us": 4000},
      {"kind": "vistrel_plus", "ram": ["0x20004000", "0x3000"], "buffer_size": 2048, "period_us": 1000,
       "start_us": 2000, "answer": ")") + sAnswer + "\", \"forget_on_reset\": " + (Forget ? "true" : "false") + "}]}";
}

TEST(QuorlPlus, TheConfiguredTargetAnswersThenSendsTheValuesInOrder) {
  SamplerLib L(PlusTarget("ok"));
  CLIENT C{L};
  ASSERT_TRUE(C.Find());
  std::vector<uint8_t> Sent = C.Send({{0x20000100u, 4}, {0x20000200u, 2}});
  std::vector<std::string> Tr = L.TraceWith("\"fn\":\"ZELVO_QUORLTERMINAL_Write\"");
  std::string sTraced;
  for (const std::string& t : Tr) {
    size_t p = t.find("\"data\":\"");
    sTraced += t.substr(p + 8, t.find('"', p + 8) - (p + 8));
  }
  EXPECT_EQ(sTraced, Hex(Sent)) << "the list and its zero entry, byte for byte";
  std::vector<uint8_t> St = C.Status();
  ASSERT_EQ(St.size(), 256u);
  EXPECT_EQ(St[0], 0) << (const char*)St.data();
  std::vector<uint8_t> Rec = C.Records(3);
  ASSERT_EQ(Rec.size() % 10, 0u);
  ASSERT_GE(Rec.size(), 250u);
  for (size_t o = 0; o < Rec.size(); o += 10) {
    uint32_t Stamp = SL_Get<uint32_t>(Rec, o);
    if (o > 0) {
      ASSERT_EQ(Stamp, SL_Get<uint32_t>(Rec, o - 10) + 1000) << o;
    }
    /* the target started at 0, its block at 2 ms: t = 2000 + stamp */
    uint64_t t = 2000 + Stamp;
    EXPECT_EQ(SL_Get<uint32_t>(Rec, o + 4), t / 1000) << o;
    EXPECT_EQ(SL_Get<int16_t>(Rec, o + 8), (double)(t % 4000) < 2000.0 ? 1200 : -300) << o;
  }
}

TEST(QuorlPlus, AnUnreadableAddressIsNamedInTheStatus) {
  SamplerLib L(PlusTarget("ok"));
  CLIENT C{L};
  ASSERT_TRUE(C.Find());
  C.Send({{0x20000100u, 4}, {0x60000000u, 4}});
  EXPECT_EQ(C.StatusText(), "Address 0x60000000 not readable");
  EXPECT_EQ(L.ReadBytes(C.Up, 4096).size(), 0u) << "no records";
  C.Send({{0x20000100u, 9}});
  EXPECT_EQ(C.StatusText(), "Size 9 at address 0x20000100 not supported");
}

TEST(QuorlPlus, ATargetThatNeverAnswersStaysSilent) {
  SamplerLib L(PlusTarget("never"));
  CLIENT C{L};
  ASSERT_TRUE(C.Find());
  C.Send({{0x20000100u, 4}});
  EXPECT_EQ(C.Status().size(), 0u);
}

TEST(QuorlPlus, ErrorOnceFailsTheFirstConfigurationOnly) {
  SamplerLib L(PlusTarget("error_once"));
  CLIENT C{L};
  ASSERT_TRUE(C.Find());
  C.Send({{0x20000100u, 4}});
  std::string s = C.StatusText();
  EXPECT_TRUE(!s.empty() && s != "(none)") << s;
  /* the plotter's retry: reset, run, find, send again */
  ASSERT_EQ(SIM_FN(L.Lib, Reset)(), 0);
  SIM_FN(L.Lib, Go)();
  ASSERT_TRUE(C.Find());
  C.Send({{0x20000100u, 4}});
  EXPECT_EQ(C.StatusText(), "");
  EXPECT_GT(L.ReadBytes(C.Up, 4096).size(), 0u);
}

TEST(QuorlPlus, AResetForgetsTheConfigurationUnlessTheTargetKeepsIt) {
  for (bool Forget : {true, false}) {
    SamplerLib L(PlusTarget("ok", Forget));
    CLIENT C{L};
    ASSERT_TRUE(C.Find());
    C.Send({{0x20000100u, 4}});
    ASSERT_EQ(C.StatusText(), "");
    ASSERT_EQ(SIM_FN(L.Lib, Reset)(), 0);
    SIM_FN(L.Lib, Go)();
    ASSERT_TRUE(C.Find()) << Forget;
    L.ReadBytes(C.Up, 4096);  /* what was in the ring before */
    EXPECT_EQ(L.ReadBytes(C.Up, 4096).size(), Forget ? 0u : 80u) << Forget;  /* 8-byte records, 10 per read */
  }
}

TEST(QuorlPlus, TheSamplingFirmwareSpeaksTheSameProtocol) {
  std::map<std::string, uint32_t> Sym = SL_Symbols("sampling_fw.elf");
  SamplerLib L(R"({"core": "cortex-m", "flash_image": "@target/sampling_fw.bin", "initial_state": "running"})");
  CLIENT C{L};
  ASSERT_TRUE(C.Find());
  std::vector<uint8_t> Sent = C.Send({{Sym["gCounter"], 4}, {Sym["gTime"], 4}});
  std::vector<std::string> Tr = L.TraceWith("\"fn\":\"ZELVO_QUORLTERMINAL_Write\"");
  ASSERT_EQ(Tr.size(), 1u);
  EXPECT_NE(Tr[0].find("\"data\":\"" + Hex(Sent) + "\""), std::string::npos) << Tr[0];
  std::vector<uint8_t> St = C.Status();
  ASSERT_EQ(St.size(), 256u);
  EXPECT_EQ(St[0], 0) << (const char*)St.data();
  std::vector<uint8_t> Rec = C.Records(3);
  ASSERT_EQ(Rec.size() % 12, 0u);
  ASSERT_GE(Rec.size() / 12, 250u) << "a record per 100 µs";
  for (size_t o = 12; o < Rec.size(); o += 12) {
    uint32_t Stamp = SL_Get<uint32_t>(Rec, o), Time = SL_Get<uint32_t>(Rec, o + 8);
    ASSERT_GE(Stamp - SL_Get<uint32_t>(Rec, o - 12), 100u) << o;
    ASSERT_LE(Stamp - SL_Get<uint32_t>(Rec, o - 12), 102u) << o;
    ASSERT_GT(SL_Get<uint32_t>(Rec, o + 4), SL_Get<uint32_t>(Rec, o - 8)) << "gCounter runs on";
    ASSERT_LE(Stamp - Time, 1u) << "gTime of the same loop";
  }
  /* a reset starts the firmware again: the configuration is gone */
  ASSERT_EQ(SIM_FN(L.Lib, Reset)(), 0);
  SIM_FN(L.Lib, Go)();
  ASSERT_TRUE(C.Find());
  EXPECT_EQ(L.ReadBytes(C.Up, 4096).size(), 0u);
  C.Send({{0x60000000u, 4}});
  EXPECT_EQ(C.StatusText(), "Address 0x60000000 not readable");
  C.Send({{Sym["gCounter"], 4}});
  ASSERT_EQ(C.StatusText(), "");
  EXPECT_GT(L.ReadBytes(C.Up, 4096).size(), 0u);
}

}  // namespace
