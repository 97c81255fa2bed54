/* Erase, blank check and read back on the simulated two-bank device, with
 * the simulated flash (back door) and the trace as witnesses. */
#include "TARGET_OpsTestSupport.h"

namespace {

// Erases, blank-checks and reads the simulated flash, and compares the outcome with the flash
// contents themselves, which Fill, Poke and Peek reach directly. A case prepares the flash, calls
// NextCase, runs a TARGET_ function and then looks at the log, the error list, the progress or the
// trace. FlashReads counts reads in the trace and ExpectEqualsFlash compares an image with the
// flash, so a read back can be judged by its bytes and by the way it got them.
class EraseBlankReadTest : public OpsTest {
protected:
  /* Reads of the probe library in [First, Last] since the mark. */
  size_t FlashReads(uint32_t First, uint32_t Last) const {
    size_t n = 0;
    for (const std::string& l : pSim->Trace()) {
      // The name is matched without its closing quote, so read calls whose names go on after
      // ReadMem count too.
      if (l.find("\"fn\":\"VEZOREVI_ReadMem") == std::string::npos) {
        continue;
      }
      size_t At = l.find("\"args\":[");
      // The 8 skips the key and its opening bracket, and the conversion stops after the first
      // argument, the start address. A read that begins before First and runs into the range is
      // not counted.
      uint64_t a = std::strtoull(l.c_str() + At + 8, nullptr, 10);
      n += (a >= First && a <= Last) ? 1 : 0;
    }
    return n;
  }
  /* Every range of the image equals the flash there. */
  void ExpectEqualsFlash(MEMAREA* p) {
    // ASSERT_NE leaves this helper but not the test, so callers check the pointer themselves
    // first.
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < MEMAREA_GetNumRanges(p); ++i) {
      uint64_t a = 0, n = 0;
      MEMAREA_GetRange(p, i, &a, &n);
      EXPECT_EQ(Bytes(p, (uint32_t)a, (uint32_t)n), Peek((uint32_t)a, (uint32_t)n)) << std::hex << a;
    }
  }
};

/* The data flash's RAM code cannot blank-check (ALGO_INFO flag 0x8000). */
class NoBlankCheckTest : public EraseBlankReadTest {
protected:
  // Bank index 1 is the data flash; bank 0 keeps its flags, so one check meets both kinds of bank.
  void Configure() override { Sim().Device("SIM-DUAL")["banks"][1]["loaders"][0]["algo"]["flags"] = "0x8018"; }
};

}  // namespace

TEST_F(EraseBlankReadTest, EraseSectorsErasesExactlyTheSelectedOnes) {
  // Zeros in sectors 0 to 4 make an erase that reaches into a neighbour of 1 or 3 visible.
  for (uint32_t s = 0; s < 5; ++s) {
    Fill(s * 0x4000, 0x4000, 0x00);
  }
  SelectBank0({1, 3});
  NextCase();
  TARGET_EraseSectors();
  EXPECT_TRUE(Completed("Erase operation completed successfully")) << Gui.LogText();
  for (uint32_t s = 0; s < 5; ++s) {
    uint8_t v = (s == 1 || s == 3) ? 0xFF : 0x00;
    EXPECT_EQ(Peek(s * 0x4000, 0x4000), std::vector<uint8_t>(0x4000, v)) << "sector " << s;
  }
}

TEST_F(EraseBlankReadTest, ABlankSectorGetsNoEraseButCountsInTheProgress) {
  Fill(0xC000, 0x10, 0x00);  /* sector 3 not blank, sector 1 blank */
  SelectBank0({1, 3});
  Performance([](PROJ_PERFORMANCE& p) { p.PerfromBlankCheckPriorEraseSelectedSectors = 1; });
  NextCase();
  TARGET_EraseSectors();
  EXPECT_TRUE(Completed("Erase operation completed successfully")) << Gui.LogText();
  EXPECT_FALSE(Logged("Erasing range 0x00004000")) << Gui.LogText();
  EXPECT_TRUE(Logged("Erasing range 0x0000C000 - 0x0000FFFF (  1 Sector, 16 KB)")) << Gui.LogText();
  EXPECT_EQ(Peek(0xC000, 0x10), std::vector<uint8_t>(0x10, 0xFF));
  std::vector<GUI_HEADLESS::PROGRESS> v = Gui.Progress();
  ASSERT_FALSE(v.empty());
  // Two sectors of 0x4000 bytes make 0x8000; were the blank one left out, the value would stop at
  // half.
  EXPECT_EQ(v.back().Max, 0x8000);
  EXPECT_EQ(v.back().Value, 0x8000) << "the blank sector counted";
}

TEST_F(EraseBlankReadTest, ChipEraseWithoutSupportErasesEverySectorOfTheBank) {
  Fill(0x0000, 0x10, 0x00);
  Fill(0x20000, 0x10, 0x00);   /* the 128 KB sector */
  Fill(kData + 0x7F0, 0x10, 0x00);
  // Sector 1 is selected but holds none of the filled bytes; their being erased shows that the
  // selection does not limit a chip erase.
  SelectBank0({1});
  NextCase();
  TARGET_EraseChip();
  EXPECT_TRUE(Logged("Chip erase not supported for flash bank @ 0x00000000. Switched to sector erase"))
      << Gui.LogText();
  EXPECT_FALSE(Logged("Chip erase not supported for flash bank @ 0x10000000"));
  EXPECT_TRUE(Completed("Erase operation completed successfully")) << Gui.LogText();
  EXPECT_EQ(Peek(0x0000, 0x10), std::vector<uint8_t>(0x10, 0xFF));
  EXPECT_EQ(Peek(0x20000, 0x10), std::vector<uint8_t>(0x10, 0xFF));
  EXPECT_EQ(Peek(kData + 0x7F0, 0x10), std::vector<uint8_t>(0x10, 0xFF));
}

TEST_F(EraseBlankReadTest, BlankCheckNamesTheFirstNonBlankByte) {
  struct Case {
    uint32_t Addr;  /* 0: all blank */
    uint8_t  Value;
  };
  const Case aCases[] = {{0, 0}, {0x4123, 0x5A}, {kData + 0x801, 0x00}};
  for (const Case& c : aCases) {
    TARGET_EraseChip();
    NextCase();
    if (c.Addr != 0) {
      Poke(c.Addr, {c.Value});
      // A second non-blank byte further on must not appear in the errors, which name the first
      // alone.
      Poke(c.Addr + 0x10, {0x12});
    }
    TARGET_CheckBlank();
    if (c.Addr == 0) {
      EXPECT_TRUE(Completed("Target is blank")) << Gui.LogText();
      EXPECT_TRUE(Errors().empty());
      continue;
    }
    char ac[96];
    std::snprintf(ac, sizeof(ac), "Blank check failed @ addr 0x%.8X (Read: 0x%.2X, Expected: 0xFFFFFFFF)", c.Addr,
                  c.Value);
    std::vector<std::string> Want = {ac, "Failed to check blank target"};
    EXPECT_EQ(Errors(), Want) << Gui.LogText();
    EXPECT_FALSE(Logged("Target is blank"));
  }
}

TEST_F(NoBlankCheckTest, ABankThatCannotBlankCheckIsSkippedWithTheWarning) {
  // Bank 1 is made non-blank, so the blank result below is possible only if it was really skipped.
  Fill(kData, 0x10, 0x00);
  NextCase();
  TARGET_CheckBlank();
  EXPECT_TRUE(Logged("WARNING: Blank check not supported for this flash bank, skipped")) << Gui.LogText();
  EXPECT_TRUE(Completed("Target is blank")) << "bank 0 is blank and bank 1 was skipped\n" << Gui.LogText();
}

TEST_F(EraseBlankReadTest, ReadBackGivesWhatTheFlashHolds) {
  MEMAREA* pImg = Generate("-generate 0x4100 0x4400 -repeat-string Zelvo -generate 0x10000900 0x10000A10 -constant 3");
  TARGET_EraseChip();
  TARGET_Program(pImg);
  ASSERT_TRUE(Errors().empty()) << Gui.LogText();
  NextCase();
  // Both ends are inclusive: 0x4203 - 0x40F0 + 1 is 0x114, the 276 bytes in the log. The range
  // starts 16 blank bytes before the data, and these come back joined to it as one range.
  MEMAREA* pRange = Own(TARGET_ReadRange(0x40F0, 0x4203));
  ASSERT_NE(pRange, nullptr) << Gui.LogText();
  EXPECT_EQ(MEMAREA_GetStartAddr(pRange), 0x40F0u);
  EXPECT_EQ(MEMAREA_GetEndAddr(pRange), 0x4203u);
  ExpectEqualsFlash(pRange);
  EXPECT_TRUE(Completed("Target memory read successfully. (276 bytes, 1 range)")) << Gui.LogText();
  NextCase();
  MEMAREA* pChip = Own(TARGET_ReadChip());
  ASSERT_NE(pChip, nullptr) << Gui.LogText();
  EXPECT_EQ(MEMAREA_GetNumBytes(pChip), 0x40000u + 0x8000u);
  ExpectEqualsFlash(pChip);
  EXPECT_EQ(Bytes(pChip, 0x4100, 0x300), Bytes(pImg, 0x4100, 0x300));
}

TEST_F(EraseBlankReadTest, AFullyBlankRangeIsOneFillAndNoRead) {
  TARGET_EraseChip();
  NextCase();
  MEMAREA* p = Own(TARGET_ReadRange(kData + 0x800, kData + 0x17FF));
  ASSERT_NE(p, nullptr) << Gui.LogText();
  EXPECT_EQ(MEMAREA_GetNumRanges(p), 1);
  EXPECT_EQ(Bytes(p, kData + 0x800, 0x1000), std::vector<uint8_t>(0x1000, 0xFF));
  // The 0xFF bytes come without a memory read. A count of 0 could also mean that reads go
  // unnoticed, which the second half rules out by poking one byte and reading again.
  EXPECT_EQ(FlashReads(kData, kData + 0x7FFF), 0u);
  Poke(kData + 0x1000, {0x00});
  NextCase();
  p = Own(TARGET_ReadRange(kData + 0x800, kData + 0x17FF));
  ASSERT_NE(p, nullptr);
  EXPECT_GT(FlashReads(kData, kData + 0x7FFF), 0u) << "the witness sees reads where data is";
  ExpectEqualsFlash(p);
}
