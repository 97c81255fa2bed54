/*
 * Production programming and the speed test against the simulated chip:
 * which sectors are erased and programmed (the raw frames of the trace,
 * the chip through the back door), the serial number, the exit steps and
 * the texts; the clock is fixed, so every time is 0.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include "PROJ_SPI.h"
#include "SETUP_SPI.h"
#include "SPI_EngineTestSupport.h"
#include "SYS.h"

namespace {

class SpiAuto : public SpiEngineTest {
protected:
  void TearDown() override {
    SETUP_SetAutoMode(0);
    SpiEngineTest::TearDown();
  }
public:
  /* List mode (erases as raw D8 frames), connected, the clock fixed. */
  void StartList(const std::function<void(SPI_PROJ_PRODUCTION&)>& f) {
    Start();
    FLASHDB_SelectDevice(-1, 0);
    Production([&](SPI_PROJ_PRODUCTION& p) {
      p.AutoPerformsErase = p.AutoPerformsProgram = p.AutoPerformsVerify = 1;
      p.EraseType = 1;
      p.PerformCompare = 0;
      f(p);
    });
    ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
    const SYS_TIME t = {2026, 12, 28, 9, 0, 0, 0};
    SYS_TEST_SetFixedClock(&t, 1000);
    Clear();
  }
  static std::vector<uint8_t> Pattern(size_t n, uint8_t Seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
      v[i] = (uint8_t)(i * 13 + (i >> 9) + Seed);
    }
    return v;
  }
  static IMAGE Image(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& aRanges) {
    IMAGE p(MEMAREA_Create());
    for (const auto& r : aRanges) {
      MEMAREA_AddData(p.get(), r.first, r.second.size(), r.second.data());
    }
    return p;
  }
  /* The sector erase frames (D8 + 3 address bytes) as addresses. */
  std::vector<uint32_t> SectorErases() const {
    std::vector<uint32_t> v;
    for (const std::string& f : SpiFrames()) {
      if (f.rfind("14/32/d8", 0) == 0) {
        v.push_back((uint32_t)std::stoul(f.substr(8), nullptr, 16));
      }
    }
    return v;
  }
  size_t ChipErases() const {
    size_t n = 0;
    for (const std::string& f : SpiFrames()) {
      n += f == "14/8/c7" ? 1 : 0;
    }
    return n;
  }
};

}  // namespace

/* The chip already holds the data: nothing is erased, programmed or
 * verified, and the OK line shows the total only. */
TEST_F(SpiAuto, CompareOverEqualContentDoesNothing) {
  StartList([](SPI_PROJ_PRODUCTION& p) { p.PerformCompare = 1; });
  const std::vector<uint8_t> Data = Pattern(0x28000, 1);
  WriteSpi(0x30000, Data);
  IMAGE pImg = Image({{0x30000, Data}});
  Clear();
  TARGET_AutoProgram(pImg.get());
  EXPECT_EQ(Errors(), std::vector<std::string>{}) << Gui.LogText();
  EXPECT_EQ(SectorErases(), std::vector<uint32_t>{});
  EXPECT_TRUE(LoggedInOrder({"Auto programming target (163840 bytes, 1 range) ...", "Programming target (0 bytes, 0 ranges)",
                             "Verifying target (0 bytes, 0 ranges)", "Target erased, programmed and verified successfully.",
                             "OK (Total 0.000s)"}));
}

/* One byte differs in sector 5: sector 5 alone is erased and programmed,
 * all of it, 0xFF where the image has none (the old content there goes). */
TEST_F(SpiAuto, OneChangedByteReprogramsItsSector) {
  StartList([](SPI_PROJ_PRODUCTION& p) { p.PerformCompare = 1; });
  const std::vector<uint8_t> Low = Pattern(0x28000, 2), High = Pattern(0x30000, 3);
  WriteSpi(0x30000, Low);
  WriteSpi(0x58000, std::vector<uint8_t>(0x1000, 0x11));  /* not in the image */
  WriteSpi(0x59000, High);
  std::vector<uint8_t> Changed = Low;
  Changed[0x50123 - 0x30000] ^= 0x40;
  IMAGE pImg = Image({{0x30000, Changed}, {0x59000, High}});
  Clear();
  TARGET_AutoProgram(pImg.get());
  EXPECT_EQ(Errors(), std::vector<std::string>{}) << Gui.LogText();
  EXPECT_EQ(SectorErases(), std::vector<uint32_t>{0x50000});
  EXPECT_EQ(ReadSpi(0x50000, 0x8000), std::vector<uint8_t>(Changed.begin() + 0x20000, Changed.end()));
  EXPECT_EQ(ReadSpi(0x58000, 0x1000), std::vector<uint8_t>(0x1000, 0xFF));
  EXPECT_EQ(ReadSpi(0x59000, 0x7000), std::vector<uint8_t>(High.begin(), High.begin() + 0x7000));
  EXPECT_TRUE(Logged("Programming target (65536 bytes, 1 range)"));
  EXPECT_TRUE(Logged("Target erased, programmed and verified successfully."));
}

struct AUTO_ERASE_CASE {
  const char*           sName;
  uint8_t               EraseType;
  uint8_t               PerformCompare;
  int                   AutoMode;
  bool                  ChipHoldsOther;  /* the affected sectors hold other data, else blank */
  size_t                ChipErases;
  std::vector<uint32_t> SectorErases;
  const char*           sLogged;         /* or null */
};

class SpiAutoErase : public SpiAuto, public ::testing::WithParamInterface<AUTO_ERASE_CASE> {};

TEST_P(SpiAutoErase, ErasesWhatTheSettingsSay) {
  const AUTO_ERASE_CASE& c = GetParam();
  StartList([&](SPI_PROJ_PRODUCTION& p) {
    p.EraseType = c.EraseType;
    p.PerformCompare = c.PerformCompare;
  });
  SETUP_SetAutoMode(c.AutoMode);
  const std::vector<uint8_t> Data = Pattern(0x20000, 4);
  if (c.ChipHoldsOther) {
    WriteSpi(0x10000, std::vector<uint8_t>(0x20000, 0x00));
  }
  IMAGE pImg = Image({{0x10000, Data}});
  Clear();
  TARGET_AutoProgram(pImg.get());
  EXPECT_EQ(Errors(), std::vector<std::string>{}) << Gui.LogText();
  EXPECT_EQ(ChipErases(), c.ChipErases);
  if (c.AutoMode == 0) {
    EXPECT_EQ(SectorErases(), c.SectorErases);
  } else {
    EXPECT_EQ(SectorErases().size(), 256u);
  }
  if (c.sLogged != nullptr) {
    EXPECT_TRUE(Logged(c.sLogged));
  }
  EXPECT_EQ(ReadSpi(0x10000, 0x20000), Data);
  EXPECT_TRUE(Logged("OK (Total 0.000s)"));
}

INSTANTIATE_TEST_SUITE_P(Table, SpiAutoErase,
                         ::testing::Values(
                             AUTO_ERASE_CASE{"ChipDespiteCompare", 3, 1, 0, true, 1, {}, nullptr},
                             AUTO_ERASE_CASE{"IfNotBlankOverBlank", 2, 0, 0, false, 0, {}, nullptr},
                             AUTO_ERASE_CASE{"IfNotBlankOverData", 2, 0, 0, true, 0, {0x10000, 0x20000}, nullptr},
                             AUTO_ERASE_CASE{"IfNotBlankCompared", 2, 1, 0, true, 0, {0x10000, 0x20000}, nullptr},
                             AUTO_ERASE_CASE{"Sectors", 1, 0, 0, false, 0, {0x10000, 0x20000}, nullptr},
                             /* every sector is erased: the whole image goes back, compared or not */
                             AUTO_ERASE_CASE{"AutoModeAllSectors", 1, 1, 1, true, 0, {},
                                             "Auto mode: all sectors are erased"}),
                         [](const ::testing::TestParamInfo<AUTO_ERASE_CASE>& i) { return std::string(i.param.sName); });

/* With AutoMode every sector is erased: the sectors the compare found equal
 * are programmed again too, so the chip ends holding the whole image. */
TEST_F(SpiAuto, AutoModeProgramsTheWholeImage) {
  StartList([](SPI_PROJ_PRODUCTION& p) { p.PerformCompare = 1; });
  SETUP_SetAutoMode(1);
  const std::vector<uint8_t> Data = Pattern(0x20000, 5);
  WriteSpi(0x10000, Data);
  WriteSpi(0x20000, {0x00});
  IMAGE pImg = Image({{0x10000, Data}});
  Clear();
  TARGET_AutoProgram(pImg.get());
  EXPECT_EQ(Errors(), std::vector<std::string>{}) << Gui.LogText();
  EXPECT_EQ(ReadSpi(0x10000, 0x20000), Data);
}

/* The serial number lands in the chip, not in the caller's image, and
 * advances after the run. */
TEST_F(SpiAuto, SerialNumberGoesIntoACopy) {
  StartList([](SPI_PROJ_PRODUCTION& p) {
    p.ProgramSN = 1;
    p.SNAddr = 0x1010;
    p.SNLen = 4;
    p.SNValue = 0x01020304;
    p.SNInc = 1;
  });
  const std::vector<uint8_t> Data(0x100, 0xA5);
  IMAGE pImg = Image({{0x1000, Data}});
  TARGET_AutoProgram(pImg.get());
  EXPECT_EQ(Errors(), std::vector<std::string>{}) << Gui.LogText();
  EXPECT_EQ(ReadSpi(0x1010, 4), (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(ReadSpi(0x1000, 0x10), std::vector<uint8_t>(0x10, 0xA5));
  EXPECT_EQ(std::vector<uint8_t>(MEMAREA_GetRange(pImg.get(), 0, nullptr, nullptr),
                                 MEMAREA_GetRange(pImg.get(), 0, nullptr, nullptr) + 0x100),
            Data);
  std::unique_ptr<SPI_PROJ_PRODUCTION> p(new SPI_PROJ_PRODUCTION());
  PROJ_GetProductionSettings(p.get());
  EXPECT_EQ(p->SNValue, 0x01020305u);
}

/* The serial file cannot be written: the chip is programmed, the run fails. */
TEST_F(SpiAuto, FailingSerialAdvanceAfterProgramming) {
  StartList([](SPI_PROJ_PRODUCTION& p) {
    p.ProgramSN = 1;
    p.SNAddr = 0x2000;
    p.SNLen = 4;
    p.SNInc = 1;
  });
  ASSERT_EQ(mkdir(P("nor16m_Serial.txt").c_str(), 0700), 0);  /* a folder where the file goes */
  IMAGE pImg = Image({{0x2000, std::vector<uint8_t>(0x100, 0x5A)}});
  TARGET_AutoProgram(pImg.get());
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors().back(), "Failed to increment S/N.");
  EXPECT_EQ(ReadSpi(0x2004, 4), std::vector<uint8_t>(4, 0x5A));
  EXPECT_TRUE(Logged("Executing exit sequence..."));
  EXPECT_FALSE(Logged("Target erased, programmed and verified successfully."));
}

/* The exit steps run after a clean run only. */
TEST_F(SpiAuto, ExitStepsOnlyWithoutError) {
  StartList([](SPI_PROJ_PRODUCTION&) {});
  IMAGE pFits = Image({{0x3000, std::vector<uint8_t>(0x10, 0x01)}});
  TARGET_AutoProgram(pFits.get());
  EXPECT_TRUE(LoggedInOrder({"Verifying target", "Executing exit sequence...", "OK (Total 0.000s)"}));
  Clear();
  IMAGE pBeyond = Image({{0xFFFFF0, std::vector<uint8_t>(0x20, 0x01)}});
  TARGET_AutoProgram(pBeyond.get());
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Program (0xFFFFF0 - 0x100000F) does not fit into flash chip.",
                                                "Failed to auto program target."}));
  EXPECT_FALSE(Logged("Executing exit sequence..."));
  Clear();
  TARGET_AutoProgram(nullptr);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Could not auto program target, no data file opened.",
                                                "Failed to auto program target."}));
}

/* 4 MiB of the 16 MiB chip; the project's speed and modified counter come
 * back; at 0 us every speed is computed as over 1 us, in 64 bits. */
TEST_F(SpiAuto, SpeedTestRestoresTheProject) {
  StartList([](SPI_PROJ_PRODUCTION&) {});
  Cpu([](SPI_PROJ_CPU& c) { c.Speed0 = 4000; });
  PROJ_SetModified(3);
  TARGET_TestSpeed();
  EXPECT_EQ(Errors(), std::vector<std::string>{}) << Gui.LogText();
  EXPECT_TRUE(Logged("Results:\nTest data size: 0x400000 B\nErase time: 0.00 s\nProgram time: 0.00 s\n"
                     "Verify time: 0.00 s\nErase + program + verify time: 0.00 s\n"
                     "Program speed: 4096000000.00 KB/s\nRead speed: 4096000000.00 KB/s"))
      << Gui.LogText();
  EXPECT_TRUE(Logged("Speed tested successfully"));
  std::unique_ptr<SPI_PROJ_CPU> c(new SPI_PROJ_CPU());
  PROJ_GetCpuSettings(c.get());
  EXPECT_EQ(c->Speed0, 4000u);
  EXPECT_EQ(PROJ_GetModified(), 3u);
  EXPECT_EQ(ReadSpi(0x3FFFFC, 4), (std::vector<uint8_t>{0xFC, 0xFD, 0xFE, 0xFF}));
  EXPECT_EQ(ReadSpi(0x400000, 1), std::vector<uint8_t>{0xFF});
}
