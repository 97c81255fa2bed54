/* The probe clock: how calls, sampling reads and the executing core move
 * it, the DWT cycle counter that follows it, "realtime" reads, runs that
 * repeat byte for byte, and the calls a plotter attached to another
 * program's connection relies on. */
#include <chrono>
#include <thread>

#include "SP_SamplerLib.h"

namespace {

constexpr uint32_t kDEMCR = 0xE000EDFCu, kDWTCtrl = 0xE0001000u, kCYCCNT = 0xE0001004u;

uint32_t HostU32(SamplerLib& L, uint32_t Addr) {
  uint32_t v = 0;
  EXPECT_EQ(SIM_FN(L.Lib, ReadMemU32)(Addr, 1, &v, nullptr), 1);
  return v;
}

TEST(Clock, CallsMoveItByTheirQuantumAndReadsByTheirAdvance) {
  /* 20000 cycles at 64 MHz: 312.5 µs per call, halted or running */
  SamplerLib L(R"({"core": "virtual", "initial_state": "halted", "sampling": {"advance_per_read_us": 7000}})");
  uint64_t t0 = L.ClockUs();
  for (int i = 0; i < 8; ++i) {
    SIM_FN(L.Lib, IsHalted)();
  }
  EXPECT_EQ(L.ClockUs() - t0, 2500u);
  EXPECT_EQ(L.InstCount(), 0u) << "nothing executed";
  SIM_FN(L.Lib, Go)();
  uint64_t t1 = L.ClockUs();
  SIM_FN(L.Lib, IsHalted)();
  EXPECT_EQ(L.ClockUs() - t1, 313u) << "from 2812.5 µs to 3125 µs";
  EXPECT_EQ(L.InstCount(), 20000u) << "the virtual core counts its quantum";
  ASSERT_EQ(L.HssStart({{SL_RAM, 4, 0, 0}}, 1, 1000), 0);
  uint64_t t2 = L.ClockUs();
  EXPECT_EQ(L.HssRead(4096).size(), 7u * 8u);
  EXPECT_EQ(L.ClockUs() - t2, 7000u) << "a sampling read moves it by its advance alone";
}

TEST(Clock, TheExecutingCoreMovesItWithItsInstructions) {
  SamplerLib L(R"({"core": "cortex-m", "flash_image": "@target/sampling_fw.bin", "initial_state": "halted",
                  "quantum": 6400})");
  uint64_t c0 = L.ClockUs();
  SIM_FN(L.Lib, IsHalted)();
  EXPECT_EQ(L.ClockUs() - c0, 100u) << "halted: the quantum";
  SIM_FN(L.Lib, Go)();
  uint64_t i0 = L.InstCount(), t0 = L.ClockUs();
  for (int i = 0; i < 10; ++i) {
    SIM_FN(L.Lib, IsHalted)();
  }
  uint64_t Ran = L.InstCount() - i0;
  EXPECT_GE(Ran, 64000u);
  EXPECT_LT(Ran, 64000u + 10 * 64u) << "each quantum ends at the next block start";
  EXPECT_EQ(L.ClockUs() - t0, Ran / 64) << "running: what it executed";
}

TEST(Clock, TheCycleCounterFollowsTheClockWhileBothEnablesAreSet) {
  SamplerLib L(R"({"core": "virtual", "initial_state": "halted"})");
  uint32_t a = HostU32(L, kCYCCNT);
  EXPECT_EQ(HostU32(L, kCYCCNT), a) << "off after reset";
  ASSERT_EQ(SIM_FN(L.Lib, WriteU32)(kDWTCtrl, 1), 0);
  EXPECT_EQ(HostU32(L, kCYCCNT), a) << "CYCCNTENA alone";
  ASSERT_EQ(SIM_FN(L.Lib, WriteU32)(kDEMCR, 1u << 24), 0);
  uint32_t b = HostU32(L, kCYCCNT);
  EXPECT_EQ(HostU32(L, kCYCCNT) - b, 20000u) << "one quantum of cycles";
  ASSERT_EQ(SIM_FN(L.Lib, WriteU32)(kCYCCNT, 0xFFFFF000u), 0);
  EXPECT_EQ(HostU32(L, kCYCCNT), 0xFFFFF000u + 20000u) << "written, and it wraps";
  ASSERT_EQ(SIM_FN(L.Lib, WriteU32)(kDWTCtrl, 0), 0);
  uint32_t c = HostU32(L, kCYCCNT);
  EXPECT_EQ(HostU32(L, kCYCCNT), c) << "stopped";
  EXPECT_EQ(HostU32(L, kDEMCR), 1u << 24);
  EXPECT_EQ(HostU32(L, kDWTCtrl), 0u);
}

TEST(Clock, TheFirmwaresTimeIsTheProbeClock) {
  std::map<std::string, uint32_t> Sym = SL_Symbols("sampling_fw.elf");
  SamplerLib L(R"({"core": "cortex-m", "flash_image": "@target/sampling_fw.bin", "initial_state": "running"})");
  for (int i = 0; i < 50; ++i) {
    SIM_FN(L.Lib, IsHalted)();
  }
  uint64_t Now = L.ClockUs();
  EXPECT_GT(Now, 15000u);
  EXPECT_LE(Now - L.U32(Sym["gTime"]), 2u) << "firmware: DWT_CYCCNT / 64";
  SIM_FN(L.Lib, Halt)();
  uint32_t Host = HostU32(L, kCYCCNT);
  EXPECT_LE(L.ClockUs() - Host / 64, 1u) << "host: the same counter";
  uint32_t Time = L.U32(Sym["gTime"]);
  HostU32(L, kCYCCNT);
  EXPECT_EQ(L.U32(Sym["gTime"]), Time) << "halted: the firmware does not run";
  EXPECT_GT(HostU32(L, kCYCCNT), Host) << "the counter does";
}

TEST(Clock, RealtimeReadsMoveItByTheWallTimeUpTo100Ms) {
  SamplerLib L(R"({"core": "virtual", "sampling": {"time_mode": "realtime"}})");
  ASSERT_EQ(L.HssStart({{SL_RAM, 4, 0, 0}}, 1, 100), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  uint64_t t0 = L.ClockUs();
  size_t n = L.HssRead(1 << 20).size() / 8;
  uint64_t Moved = L.ClockUs() - t0;
  EXPECT_GE(Moved, 30000u);
  EXPECT_LT(Moved, 100001u);
  EXPECT_GE(n, Moved / 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  t0 = L.ClockUs();
  L.HssRead(1 << 20);
  EXPECT_EQ(L.ClockUs() - t0, 100000u) << "at most 100 ms per read";
}

/* One run of HSS and a Quorl producer; what it delivered and its trace. */
std::vector<std::string> SampleOnce(std::vector<uint8_t>* pHss, std::vector<uint8_t>* pQuorl) {
  SamplerLib L(R"({"core": "virtual", "sampling": {"advance_per_read_us": 3000}, "activities": [
      {"kind": "sine", "addr": "0x20000100", "type": "f64", "period_us": 7, "offset": 0, "amplitude": 1, "cycle_us": 999},
      {"kind": "copy", "addr": "0x20000200", "src": "0x20000100", "size": 8, "period_us": 13},
      {"kind": "quorl_producer", "ram": ["0x20001000", 1024], "channel": "Vistrel_t4f8i2", "buffer_size": 512,
       "period_us": 250, "chunk_bytes": 5, "values": [{"kind": "ramp", "min": -5, "max": 5, "cycle_us": 3000},
                                                     {"kind": "counter", "start": -100, "step": 1}]}]})");
  static uint8_t ab[1 << 16];
  static const ZELVO_HSS_MEM_BLOCK_DESC aDesc[] = {{0x20000100u, 8, 0, 0}, {0x20000200u, 8, 0, 0}};
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Start)(const_cast<ZELVO_HSS_MEM_BLOCK_DESC*>(aDesc), 2, 3, 1), 0);
  EXPECT_EQ(L.Control(0, nullptr), 0);
  static uint32_t Dir = 0;
  for (int i = 0; i < 30; ++i) {
    int r = SIM_ZFN(L.Lib, HSS_Read)(ab, sizeof(ab));
    pHss->insert(pHss->end(), ab, ab + (r > 0 ? r : 0));
    if (L.Control(3, &Dir) == 1) {
      r = L.Read(0, ab, 100);
      pQuorl->insert(pQuorl->end(), ab, ab + (r > 0 ? r : 0));
    }
  }
  return L.Lib.Trace();
}

TEST(Clock, TwoRunsOfOneConfigurationRepeatByteForByte) {
  std::vector<uint8_t> Hss1, Quorl1, Hss2, Quorl2;
  std::vector<std::string> Trace1 = SampleOnce(&Hss1, &Quorl1);
  std::vector<std::string> Trace2 = SampleOnce(&Hss2, &Quorl2);
  EXPECT_GT(Hss1.size(), 20000u);
  EXPECT_GT(Quorl1.size(), 300u);
  EXPECT_TRUE(Hss1 == Hss2);
  EXPECT_TRUE(Quorl1 == Quorl2);
  EXPECT_GT(Trace1.size(), 60u);
  EXPECT_TRUE(Trace1 == Trace2);
}

TEST(Clock, ASecondOpenKeepsTheConnectionItsStateAndItsSampling) {
  SamplerLib L(R"({"core": "virtual", "initial_state": "halted"})");
  ASSERT_EQ(L.HssStart({{SL_RAM, 4, 0, 0}}, 1, 1000), 0);
  EXPECT_EQ(SIM_ZFN(L.Lib, IsHalted)(), 1);
  SIM_ZFN(L.Lib, Go)();
  EXPECT_EQ(SIM_FN(L.Lib, IsHalted)(), 0) << "ZELVO_Go is VEZOREVI_Go";
  EXPECT_EQ(SIM_ZFN(L.Lib, IsHalted)(), 0);
  ASSERT_EQ(SIM_FN(L.Lib, OpenEx)(nullptr, nullptr), nullptr) << "another program's connection: success";
  EXPECT_EQ(SIM_FN(L.Lib, IsConnected)(), 1);
  EXPECT_EQ(SIM_ZFN(L.Lib, IsHalted)(), 0) << "still running";
  EXPECT_GT(L.HssRead(4096).size(), 0u) << "still sampling";
  SIM_FN(L.Lib, Close)();
  EXPECT_EQ(SIM_FN(L.Lib, IsOpen)(), 0);
  std::vector<uint8_t> ab(8);
  EXPECT_EQ(SIM_ZFN(L.Lib, HSS_Read)(ab.data(), 8), -1) << "Close stops sampling";
}

TEST(Clock, TheVariantWithoutQuorlReadsLacksOnlyThem) {
  SimLib Lib(R"({"targets": {"board1": {"core": "virtual"}}})", "noquorlread");
  EXPECT_EQ(Lib.Sym("VEZOREVI_QUORLTERMINAL_Read"), nullptr);
  EXPECT_EQ(Lib.Sym("ZELVO_QUORLTERMINAL_Read"), nullptr);
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  EXPECT_EQ(SIM_ZFN(Lib, QUORLTERMINAL_Control)(0, nullptr), 0);
  uint8_t ab[4] = {};
  EXPECT_EQ(SIM_ZFN(Lib, QUORLTERMINAL_Write)(0, ab, 4), 0) << "no block yet: nothing taken";
}

}  // namespace
