/* High-speed sampling: the results of HSS_Start, records that are
 * snapshots of their instants (values recomputed from the activities'
 * formulas, and the sampling firmware on the executing core), the queue
 * that drops the oldest whole records, and the partial-record fault. */
#include <cmath>

#include "SP_SamplerLib.h"

namespace {

constexpr char kVirtual[] = R"({"core": "virtual", "initial_state": "halted"})";

TEST(Hss, StartResultsFollowTheCapabilitiesAndTheBlocks) {
  SamplerLib L(R"({"core": "virtual", "hss": {"max_blocks": 3, "max_bytes_per_sample": 12, "min_period_us": 50}})");
  ZELVO_HSS_CAPS Caps;
  ASSERT_EQ(SIM_ZFN(L.Lib, HSS_GetCaps)(&Caps), 0);
  EXPECT_EQ(Caps.SizeOfStruct, 32u);
  EXPECT_EQ(Caps.MaxBlocks, 3u);
  EXPECT_EQ(Caps.MaxBytesPerSample, 12u);
  EXPECT_EQ(Caps.MinPeriod_us, 50u);
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_GetCaps)(nullptr), -1);
  using D = ZELVO_HSS_MEM_BLOCK_DESC;
  const D Ok = {SL_RAM, 4, 0, 0};
  struct CASE {
    const char* sWhat;
    std::vector<D> Blocks;
    int32_t n, Period;
    int Result;
  } aCase[] = {
      {"more blocks than the probe takes", {Ok, Ok, Ok, Ok}, 4, 100, -3},
      {"a count of 2^31 - 1 (the list is not read)", {Ok}, 0x7FFFFFFF, 100, -3},
      {"more bytes than a sample holds", {Ok, Ok, {SL_RAM, 5, 0, 0}}, 3, 100, -2},
      {"no block", {Ok}, 0, 100, -1},
      {"a negative count", {Ok}, -1, 100, -1},
      {"a block of size 0", {Ok, {SL_RAM, 0, 0, 0}}, 2, 100, -1},
      {"an unmapped block", {{0x60000000u, 4, 0, 0}}, 1, 100, -1},
      {"a block across the end of RAM", {{SL_RAM + 0xFFFE, 4, 0, 0}}, 1, 100, -1},
      {"a negative period", {Ok}, 1, -5, -1},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(L.HssStart(c.Blocks, c.n, c.Period), c.Result) << c.sWhat;
  }
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Start)(nullptr, 1, 100, 1), -1) << "a null list";
  /* a list with its closing entry of size 0 behind the count */
  ASSERT_EQ(L.HssStart({Ok, Ok, {0, 0, 0, 0}}, 2, 100), 0);
  EXPECT_EQ(L.HssStart({Ok}, 1, 100), -1) << "a second start";
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Stop)(), 0);
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Stop)(), 0);
  /* period 0 and half the minimum are raised to the minimum */
  for (int32_t Period : {0, 25}) {
    ASSERT_EQ(L.HssStart({Ok}, 1, Period, 7), 0) << Period;
    std::vector<uint8_t> v = L.HssRead(3 * 8);
    ASSERT_EQ(v.size(), 24u);
    EXPECT_EQ(SL_Get<uint32_t>(v, 8) - SL_Get<uint32_t>(v, 0), 50u) << Period;
    EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Stop)(), 0);
  }
  std::vector<uint8_t> ab(8);
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Read)(ab.data(), 8), -1) << "not started";
  ASSERT_EQ(L.HssStart({Ok}, 1, 100), 0);
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Read)(nullptr, 8), -1) << "into null";
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Read)(nullptr, 0), 0) << "nothing asked";
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Read)(ab.data(), 7), 0) << "room for no record";
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Stop)(), 0);
  /* the start's trace line: the blocks as counted, period and flags as given, the clock */
  std::vector<std::string> v = L.TraceWith("\"fn\":\"ZELVO_HSS_Start\"");
  ASSERT_GE(v.size(), 2u);
  const std::string& sLine = v[v.size() - 2];
  EXPECT_NE(sLine.find(",\"blocks\":[[536870912,4]],\"period_us\":25,\"flags\":7,\"t_us\":"), std::string::npos) << sLine;
}

TEST(Hss, AProbeWithoutTheCapabilityRefuses) {
  SamplerLib L(kVirtual, "{}");
  EXPECT_EQ(L.HssStart({{SL_RAM, 4, 0, 0}}, 1, 100), -4);
}

/* The value an activity wrote last at or before t: its formula at that
 * instant (start s, period p), or nothing before its first instant. */
struct INSTANT {
  bool Any;
  uint64_t j, dt;
};
INSTANT _Latest(uint64_t t, uint64_t s, uint64_t p) {
  if (t < s) {
    return {false, 0, 0};
  }
  uint64_t j = (t - s) / p;
  return {true, j, j * p};
}

TEST(Hss, EveryValueIsTheFormulaAtItsLatestInstant) {
  /* a quantum of 1 ms: the samples fall on instants of three activities too */
  SamplerLib L(R"({"core": "virtual", "quantum": 64000, "sampling": {"advance_per_read_us": 10000}, "activities": [
      {"kind": "counter", "addr": "0x20000100", "type": "u32", "period_us": 30, "start": 5, "step": 3},
      {"kind": "sine", "addr": "0x20000104", "type": "f32", "period_us": 70, "start_us": 15,
       "offset": 1.5, "amplitude": 2.25, "cycle_us": 1000},
      {"kind": "ramp", "addr": "0x20000108", "type": "f64", "period_us": 50, "min": -1, "max": 3, "cycle_us": 777},
      {"kind": "square", "addr": "0x20000110", "type": "u32", "bit_offset": 3, "bit_size": 5, "period_us": 20,
       "start_us": 4000, "low": 4, "high": 27, "cycle_us": 300}]})",
               R"({"caps_ex": [53]})", "{}", false);
  L.PokeU32(0x20000110u, 0xFFFFFFFFu);  /* the field's neighbours stay */
  ASSERT_EQ(SIM_FN(L.Lib, Connect)(), 0);
  ASSERT_EQ(L.HssStart({{0x20000100u, 4, 0, 0}, {0x20000104u, 4, 0, 0}, {0x20000108u, 8, 0, 0}, {0x20000110u, 4, 0, 0}},
                       4, 100),
            0);
  uint64_t Start = L.ClockUs();
  ASSERT_EQ(Start, 1000u);
  uint32_t Expected = 0;
  for (int Read = 0; Read < 3; ++Read) {
    std::vector<uint8_t> v = L.HssRead(1 << 20);
    ASSERT_EQ(v.size(), 100u * 24u) << "read " << Read;
    for (size_t r = 0; r < 100; ++r, Expected += 100) {
      size_t o = r * 24;
      ASSERT_EQ(SL_Get<uint32_t>(v, o), Expected);
      uint64_t t = Start + Expected;
      INSTANT c = _Latest(t, 0, 30), s = _Latest(t, 15, 70), rp = _Latest(t, 0, 50), q = _Latest(t, 4000, 20);
      ASSERT_TRUE(c.Any && s.Any && rp.Any);
      EXPECT_EQ(SL_Get<uint32_t>(v, o + 4), (uint32_t)(5 + 3 * (double)c.j)) << t;
      float Sine = (float)(1.5 + 2.25 * std::sin(2.0 * M_PI * (double)s.dt / (double)1000));
      EXPECT_EQ(std::memcmp(v.data() + o + 8, &Sine, 4), 0) << t;
      double Ramp = -1.0 + (3.0 - -1.0) * (double)(rp.dt % 777) / (double)777;
      EXPECT_EQ(std::memcmp(v.data() + o + 12, &Ramp, 8), 0) << t;
      uint32_t Field = !q.Any ? 31u : (double)(q.dt % 300) < 300 / 2.0 ? 27u : 4u;
      EXPECT_EQ(SL_Get<uint32_t>(v, o + 20), (0xFFFFFFFFu & ~(31u << 3)) | Field << 3) << t;
    }
  }
}

TEST(Hss, RecordsOfTheRunningFirmwareAreSnapshots) {
  std::map<std::string, uint32_t> Sym = SL_Symbols("sampling_fw.elf");
  ASSERT_TRUE(Sym.count("gCounter") && Sym.count("gTime"));
  SamplerLib L(R"({"core": "cortex-m", "flash_image": "@target/sampling_fw.bin", "initial_state": "running"})");
  ASSERT_EQ(L.HssStart({{Sym["gCounter"], 4, 0, 0}, {Sym["gTime"], 4, 0, 0}}, 2, 10), 0);
  std::vector<std::string> v = L.TraceWith("\"fn\":\"ZELVO_HSS_Start\"");
  ASSERT_EQ(v.size(), 1u);
  uint64_t Start = std::strtoull(v[0].substr(v[0].find("\"t_us\":") + 7).c_str(), nullptr, 10);
  uint32_t Last = 0;
  size_t n = 0;
  for (int Read = 0; Read < 3; ++Read) {
    std::vector<uint8_t> Rec = L.HssRead(1 << 20);
    ASSERT_EQ(Rec.size(), 1000u * 12u);  /* 10 ms of 10 µs */
    for (size_t o = 0; o < Rec.size(); o += 12, ++n) {
      uint32_t Stamp = SL_Get<uint32_t>(Rec, o), Counter = SL_Get<uint32_t>(Rec, o + 4), Time = SL_Get<uint32_t>(Rec, o + 8);
      ASSERT_EQ(Stamp, 10u * n);
      ASSERT_GE(Counter, Last) << "record " << n;
      Last = Counter;
      /* gTime is the firmware's last look at the clock: at most one loop
       * iteration (well under 2 µs at 64 MHz) behind the sample instant */
      int64_t Lag = (int64_t)(Start + Stamp) - (int64_t)Time;
      ASSERT_GE(Lag, -1) << "record " << n;
      ASSERT_LE(Lag, 2) << "record " << n;
    }
  }
  EXPECT_GT(Last, 1000u);  /* the loop ran many times between samples */
}

TEST(Hss, AFullQueueDropsTheOldestWholeRecords) {
  SamplerLib L(R"({"core": "virtual", "hss": {"queue_bytes": 1000}, "sampling": {"advance_per_read_us": 2000},
                  "activities": [{"kind": "counter", "addr": "0x20000000", "type": "u32", "period_us": 10,
                                  "start": 0, "step": 1}]})");
  ASSERT_EQ(L.HssStart({{SL_RAM, 4, 0, 0}}, 1, 10), 0);
  uint64_t Start = L.ClockUs();
  EXPECT_EQ(L.HssRead(0).size(), 0u);  /* 200 records of 8 bytes due, 125 fit */
  EXPECT_EQ(L.Dropped(), 75u);
  std::vector<std::string> v = L.TraceWith("\"hss\":\"dropped\"");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], "{\"hss\":\"dropped\",\"records\":75}");
  std::vector<uint8_t> Rec = L.HssRead(1 << 16);  /* the kept ones, and 200 more of which 75 go again */
  ASSERT_EQ(Rec.size(), 1000u);
  uint32_t First = SL_Get<uint32_t>(Rec, 0);
  EXPECT_EQ(First, 10u * 275);  /* the newest 125 of 400 */
  for (size_t o = 0; o < Rec.size(); o += 8) {
    ASSERT_EQ(SL_Get<uint32_t>(Rec, o), First + 10u * (uint32_t)(o / 8)) << o;
    ASSERT_EQ(SL_Get<uint32_t>(Rec, o + 4), (Start + SL_Get<uint32_t>(Rec, o)) / 10) << o;  /* the counter of its instant */
  }
  EXPECT_EQ(L.Dropped(), 275u);
  EXPECT_EQ(L.TraceWith("\"hss\":\"dropped\"").size(), 2u);
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Stop)(), 0);
  EXPECT_EQ(L.Dropped(), 275u);  /* kept after the stop */
}

TEST(Hss, ACutFaultDeliversPartialRecordsEveryTime) {
  SamplerLib L(R"({"core": "virtual", "sampling": {"advance_per_read_us": 50}})", R"({"caps_ex": [53]})",
               R"({"faults": [{"call": "HSS_Read", "cut": 3}]})");
  ASSERT_EQ(L.HssStart({{SL_RAM, 4, 0, 0}, {SL_RAM + 8, 2, 0, 0}}, 2, 10), 0);
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> Rec = L.HssRead(1 << 10);
    EXPECT_EQ(Rec.size(), 5u * 10u - 3u) << i;  /* five records of 10 bytes, minus 3 */
    EXPECT_EQ(SL_Get<uint32_t>(Rec, 40), 50u * i + 40u) << i;  /* the last record is there in part */
  }
  EXPECT_EQ(L.HssRead(5).size(), 0u);  /* no whole record fits: nothing to cut */
}

}  // namespace
