/* A preparation that fails leaves the target as it found it: with
 * registers and work RAM preserved by the type (KeepRegisters and KeepRAM
 * clear), a Prepare that fails after preserving them, before or after its
 * code ran, writes the registers back and has the library restore the RAM
 * it saved, so the library's work-area list is empty afterwards (a later
 * WA_Restore changes nothing). For both algorithm types. */
#include <gtest/gtest.h>

#include <functional>

#include "FLASH_AlgoHarness.h"

using namespace flashtest;

namespace {

/* The registers the types preserve on SIM-CM4F's core. */
const uint32_t kRegs[] = {16, 20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 17, 18};
const uint32_t kNumRegs = sizeof(kRegs) / sizeof(kRegs[0]);

std::vector<uint32_t> ReadRegs() {
  std::vector<uint32_t> v(kNumRegs);
  EXPECT_EQ(VEZOREVI_ReadRegs(kRegs, v.data(), nullptr, kNumRegs), 0);
  return v;
}

struct CASE {
  const char* sName;
  const char* sLoader;
  uint32_t    Type;                                  /* 0: the loader's own */
  std::function<void(AlgoHarness&)> Configure;       /* before the start */
  std::function<void(AlgoHarness&)> Edit;            /* the create parameters */
  const char* sText;
};

TEST(FailedPrepare, LeavesRegistersWorkRAMAndTheWorkAreaListAsBefore) {
  const nlohmann::json kReadBack = {{"readback_differs_at", {"0x20000005"}}};  /* a byte of the downloaded code */
  const CASE aCase[] = {
      {"CMSIS, read-back fault", "Default", 0, [&](AlgoHarness& h) { h.FlashCtrl() = kReadBack; },
       [](AlgoHarness&) {}, "Failed to prepare for programming.\nFailed to download RAMCode!"},
      {"CMSIS, the loader refuses after it ran", "KFL", 0, [](AlgoHarness&) {},
       [](AlgoHarness& h) { h.Para.u.Loader.ImageAddr -= 0x100; },  /* a static base 256 bytes off */
       "Failed to perform RAMCode-sided Prepare()"},
      {"Internal single, read-back fault", "Normal", 1, [&](AlgoHarness& h) { h.FlashCtrl() = kReadBack; },
       [](AlgoHarness&) {}, "Failed to prepare for programming.\nFailed to download RAMCode!"},
      {"Internal double, read-back fault", "Normal", 2, [&](AlgoHarness& h) { h.FlashCtrl() = kReadBack; },
       [](AlgoHarness&) {}, "Failed to prepare for programming.\nFailed to download RAMCode!"},
      {"Internal double, no clock after the code ran", "Normal", 2,
       [](AlgoHarness& h) { h.Config()["library"]["faults"] = {{{"call", "MeasureCPUSpeedEx"}, {"result", 0}}}; },
       [](AlgoHarness&) {}, "Algo requires CPU clock speed but CPU speed could not be determined."},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    AlgoHarness H;
    c.Configure(H);
    H.Start();
    ASSERT_EQ(H.Lookup("SIM-CM4F", 0, c.sLoader), 0);
    if (c.Type != 0) {
      H.Para.AlgoType = c.Type;
    }
    c.Edit(H);
    ASSERT_EQ(H.Create(), 0);
    /* a target with registers and RAM of its own */
    for (uint32_t i = 0; i <= 12; ++i) {
      VEZOREVI_WriteReg(i, 0x1000 + i);
    }
    VEZOREVI_WriteReg(14, 0x08000123);
    VEZOREVI_WriteReg(15, 0x00000200);
    VEZOREVI_WriteReg(17, 0x2000FF00);
    VEZOREVI_WriteReg(18, 0x2000FE00);
    const Bytes RAM = Pattern(kRAMSize, 0x77);
    H.Poke(kRAM, RAM);
    const std::vector<uint32_t> Regs = ReadRegs();
    H.Ctx.Kind = FLASH_KIND_PROGRAM;
    EXPECT_EQ(H.Ops->pfPrepare(&H.Ctx, 0, nullptr), -1);
    EXPECT_TRUE(HasText(Errors(), c.sText)) << Joined(Errors());
    EXPECT_EQ(ReadRegs(), Regs);
    EXPECT_EQ(H.Peek(kRAM, kRAMSize), RAM);
    /* the library keeps no saved RAM of the failed preparation */
    const Bytes Later = Pattern(kRAMSize, 0x13);
    H.Poke(kRAM, Later);
    VEZOREVI_WA_Restore();
    EXPECT_EQ(H.Peek(kRAM, kRAMSize), Later);
    /* and the engine's restore has nothing to undo */
    Errors().clear();
    EXPECT_EQ(H.Ops->pfRestore(&H.Ctx), 0);
    EXPECT_EQ(H.Peek(kRAM, kRAMSize), Later);
    EXPECT_TRUE(Errors().empty()) << Joined(Errors());
  }
}

}  // namespace
