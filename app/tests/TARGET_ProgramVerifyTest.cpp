/* Program and verify on the simulated two-bank device: what is reported as
 * programmed is in the flash (back door), the reported CRC is the CRC-32
 * of the verified sectors, verify finds a flipped bit where it is, and a
 * failing program never ends in a success text. */
#include "TARGET_OpsTestSupport.h"

namespace {

/* An image over both banks: sector 1 of each. */
const char* const kTwoBankImage =
    "-generate 0x4100 0x4400 -repeat-data 0x11 0x22 0x33 0x44 "
    "-generate 0x10000900 0x10000A10 -repeat-string Parvi";

// Tests compare the image with the flash over the same two sectors, one per bank. The two helpers
// join these sectors in the same order, so their results can be compared directly or fed into one
// CRC.
class ProgramVerifyTest : public OpsTest {
protected:
  /* The touched sectors as the image wants them, in address order. */
  std::vector<uint8_t> WantedSectors(MEMAREA* p) {
    // Covers the whole sector and not just the image's 0x300 bytes: the gaps count as 0xFF, as
    // erased flash reads, and go into the CRC too.
    std::vector<uint8_t> v = Bytes(p, 0x4000, 0x4000);
    std::vector<uint8_t> b = Bytes(p, kData + 0x800, 0x800);
    v.insert(v.end(), b.begin(), b.end());
    return v;
  }
  // Must keep the ranges and the order of WantedSectors. Bank 0 fills the first 0x4000 bytes and
  // bank 1 the 0x800 bytes behind them.
  std::vector<uint8_t> FlashSectors() {
    std::vector<uint8_t> v = Peek(0x4000, 0x4000);
    std::vector<uint8_t> b = Peek(kData + 0x800, 0x800);
    v.insert(v.end(), b.begin(), b.end());
    return v;
  }
};

}  // namespace

TEST_F(ProgramVerifyTest, WhatIsReportedProgrammedIsInTheFlashWithItsCRC) {
  // Filled with 0x00 because an unwanted erase would turn it into 0xFF and show up in the check
  // below.
  Fill(0x8000, 0x100, 0x00);  /* sector 2: not touched */
  MEMAREA* pImg = Generate(kTwoBankImage);
  TARGET_ProgramVerify(pImg);
  EXPECT_TRUE(Errors().empty()) << Gui.LogText();
  EXPECT_EQ(Peek(0x4000, 0x4000), Bytes(pImg, 0x4000, 0x4000)) << "bank 0, untouched bytes 0xFF";
  EXPECT_EQ(Peek(kData + 0x800, 0x800), Bytes(pImg, kData + 0x800, 0x800)) << "bank 1";
  EXPECT_EQ(Peek(0x8000, 0x100), std::vector<uint8_t>(0x100, 0x00)) << "other sectors left alone";
  char ac[128];
  // One CRC runs over both sectors in address order; it does not start again at the second bank.
  std::snprintf(ac, sizeof(ac), "Target programmed and verified successfully (CRC = 0x%.8X)",
                TestCrc32(WantedSectors(pImg)));
  EXPECT_TRUE(Completed(ac)) << ac << "\n" << Gui.LogText();
  std::vector<std::string> Want = {"[0,1,0,300,300]", "[0,0,0,0,0]"};
  EXPECT_EQ(IndicatorStates(), Want);
}

TEST_F(ProgramVerifyTest, TheCRCAlsoCoversABankVerifiedByItsLoader) {
  // With this loader name bank 0 is checked by the flash algorithm's own verify, yet the expected
  // CRC still includes that bank's sector.
  Banks([](PROJ_FLASH& f) { std::strcpy(f.aBanks[0].LoaderName, "Default"); });
  MEMAREA* pImg = Generate(kTwoBankImage);
  TARGET_ProgramVerify(pImg);
  EXPECT_TRUE(Errors().empty()) << Gui.LogText();
  EXPECT_TRUE(Logged("Using the native verify function of the flash algorithm"));
  char ac[128];
  std::snprintf(ac, sizeof(ac), "Target programmed and verified successfully (CRC = 0x%.8X)",
                TestCrc32(WantedSectors(pImg)));
  EXPECT_TRUE(Completed(ac)) << ac << "\n" << Gui.LogText();
}

TEST_F(ProgramVerifyTest, ReadBackVerifyReportsNoCRC) {
  // Type 2 compares data read back and so has no CRC to report; the flash content is therefore
  // checked directly.
  Performance([](PROJ_PERFORMANCE& p) { p.VerifyType = 2; });
  MEMAREA* pImg = Generate(kTwoBankImage);
  TARGET_ProgramVerify(pImg);
  EXPECT_TRUE(Completed("Target programmed and verified successfully")) << Gui.LogText();
  EXPECT_FALSE(Logged("CRC = "));
  EXPECT_EQ(FlashSectors(), WantedSectors(pImg));
}

TEST_F(ProgramVerifyTest, ProgrammingOverContentWithoutEraseFails) {
  struct Case {
    uint32_t    Addr;   /* a sector of each bank, filled with 0x00 */
    uint32_t    Size;
    std::string Error;  /* what the bank's algorithm reports of the controller */
  };
  // Both texts name an address 0x100 below the first data byte: the image starts at 0x4100 but the
  // failing block at 0x4000, and likewise 0x10000900 and 0x10000800.
  const Case aCases[] = {
      {0x4000, 0x4000, "Programming failed (error code = 1) for block @ address 0x00004000 (1024)"},
      {kData + 0x800, 0x800, "Programming failed @ address 0x10000800 (program 1 over 0)"},
  };
  for (const Case& c : aCases) {
    NextCase();
    Fill(c.Addr, c.Size, 0x00);
    // std::to_string gives decimal numbers, so 0x4100 is passed as 16640, while other tests pass
    // hexadecimal ones.
    MEMAREA* pImg = Generate("-generate " + std::to_string(c.Addr + 0x100) + " " + std::to_string(c.Addr + 0x200) +
                             " -constant 0xA5");
    TARGET_Program(pImg);
    std::vector<std::string> e = Errors();
    ASSERT_FALSE(e.empty()) << Gui.LogText();
    // The first error holds the cause from the bank's algorithm, the last one the summary of the
    // operation.
    EXPECT_EQ(e.front(), c.Error) << Gui.LogText();
    EXPECT_EQ(e.back(), "Failed to program target");
    EXPECT_FALSE(Logged("Target programmed successfully"));
    // 0xA5 over 0x00 sets no bit, so the range still reads as zero.
    EXPECT_EQ(Peek(c.Addr + 0x100, 0x100), std::vector<uint8_t>(0x100, 0x00));
  }
}

TEST_F(ProgramVerifyTest, VerifyFindsAFlippedBitWhereItIs) {
  struct Case {
    int      VerifyType;
    uint32_t Addr;
  };
  // Each verify type is tried in each bank, at addresses within the image's data. The flash is
  // programmed once, so every case has to leave it as it found it.
  const Case aCases[] = {{1, 0x4123}, {2, 0x4123}, {1, kData + 0x9F0}, {2, kData + 0x9F0}};
  MEMAREA* pImg = Generate(kTwoBankImage);
  TARGET_ProgramVerify(pImg);
  ASSERT_TRUE(Errors().empty()) << Gui.LogText();
  for (const Case& c : aCases) {
    Performance([&](PROJ_PERFORMANCE& p) { p.VerifyType = (uint8_t)c.VerifyType; });
    std::vector<uint8_t> b = Peek(c.Addr, 1);
    // Flips bit 3 only. The back door can also turn a 0 into a 1, which makes the restore at the
    // end of the loop possible without an erase.
    b[0] ^= 0x08;
    Poke(c.Addr, b);
    NextCase();
    TARGET_Verify(pImg);
    char ac[128];
    if (c.VerifyType == 1) {
      /* the loop ends with the bank that failed: the CRCs run up to there */
      size_t n = c.Addr < kData ? 0x4000 : 0x4800;
      // Read after the flip, so the first CRC includes the wrong byte.
      std::vector<uint8_t> Is = FlashSectors(), Want = WantedSectors(pImg);
      // Cuts both to the banks the verify got through: 0x4000 bytes if bank 0 fails, 0x4800 if
      // bank 1 does.
      Is.resize(n);
      Want.resize(n);
      std::snprintf(ac, sizeof(ac), "Verification failed @ address 0x%.8X (CRC: 0x%.8X, Expected: 0x%.8X)", c.Addr,
                    TestCrc32(Is), TestCrc32(Want));
    } else {
      std::snprintf(ac, sizeof(ac), "Verification failed @ address 0x%.8X", c.Addr);
    }
    EXPECT_TRUE(HasError(ac)) << ac << "\n" << Gui.LogText();
    EXPECT_TRUE(HasError("Failed to verify target"));
    EXPECT_FALSE(Logged("Target verified successfully"));
    // The same XOR a second time gives the original byte back; without it the next case would stop
    // at this address.
    b[0] ^= 0x08;
    Poke(c.Addr, b);
  }
}

TEST_F(ProgramVerifyTest, TheLoadersOwnVerifyFindsADifference) {
  Banks([](PROJ_FLASH& f) { std::strcpy(f.aBanks[0].LoaderName, "Default"); });
  MEMAREA* pImg = Generate("-generate 0x4100 0x4200 -constant 0x5A");
  TARGET_ProgramVerify(pImg);
  ASSERT_TRUE(Errors().empty()) << Gui.LogText();
  EXPECT_TRUE(Logged("Using the native verify function of the flash algorithm"));
  // The image has 0x5A here. The loader's verify must name exactly this byte, and it does so in a
  // text of its own, unlike the other verify types.
  Poke(0x4180, {0x00});
  NextCase();
  TARGET_Verify(pImg);
  EXPECT_TRUE(HasError("Failed to verify @ address 0x00004180")) << Gui.LogText();
  EXPECT_TRUE(HasError("Failed to verify target"));
}
