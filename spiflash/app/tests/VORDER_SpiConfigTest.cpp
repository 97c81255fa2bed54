/* The stand-alone programmer's configuration file of an SPI project, built
 * from the project fixture and read back by the framework's independent
 * reader (header, length, CRC, blocks in order); the step entries are
 * decoded here from the layout. */
#include "APP_SpiAppTestSupport.h"

#include <algorithm>
#include <functional>

#include "SYS_MEM.h"

namespace {

// Builds the configuration file from an open project and compares the blocks that the reader found
// in it. A test first changes the project through Flash, InitSteps or Production and then calls
// BuildConfig; Ids, BlocksOf and Checked describe the file built last, so they have to be asked
// after it. ContentSize recomputes the unpadded length from the same blocks, which lets a test aim
// at an exact file size.
class VorderSpiCfgTest : public SpiAppTest {
protected:
  /* nor16m.parvi with the case's init steps: "Write Data" AB CD, ten bytes,
   * a delay of 10 ms; its one exit step is a comment. */
  void Prepare() {
    StartOn(kVorder5);
    InitSteps({{SPI_STEP_WRITE_DATA, 2, 0, {0xAB, 0xCD}, nullptr},
               {SPI_STEP_WRITE_DATA, 10, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, nullptr},
               {SPI_STEP_DELAY, 10, 0, {}, nullptr}});
    Flash([](SPI_FLASH_PARAMS& f) {
      // Two values that are easy to find again: they are the last two bytes of block 216.
      f.CmdInitPageProg = 0x11;
      f.CmdInitErase = 0x22;
    });
  }
  /* The content's length before the padding: header and blocks. */
  uint32_t ContentSize() const {
    // 256 bytes of header, then 8 bytes in front of the data of each block. The end block with ID
    // 0 is in the list and counts too.
    uint32_t n = 256;
    for (const SPI_BLOCK& b : Blocks) {
      n += 8 + b.Size;
    }
    return n;
  }
};

TEST_F(VorderSpiCfgTest, TheFixtureProjectGivesItsBlocksInFileOrder) {
  Prepare();
  ASSERT_EQ(BuildConfig(), 0);
  EXPECT_EQ(Checked["header"], "Vorder Config File V1.0 - Generated 2026-12-27 10:05 with Parvi SPI V9.64");
  // Block 102 appears once for each of the three init steps and 104 once for the single exit step.
  // Blocks 208 to 215 and 219 are absent, because this project uses neither quad mode nor an
  // ignored ID byte.
  const std::vector<uint32_t> aWant = {100, 101, 102, 102, 102, 103, 104, 201, 201, 216, 202, 205, 206, 204, 207,
                                       217, 218, 300, 301, 302, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313,
                                       314, 315, 316, 317, 318, 319, 400, 0};
  EXPECT_EQ(Ids(), aWant);
  EXPECT_EQ(Checked["L"], 2048);
  /* the step entries, decoded from the layout */
  std::vector<SPI_BLOCK> aStep = BlocksOf(102);
  ASSERT_EQ(aStep.size(), 3u);
  // Action and count take 8 bytes and the data at least 4, so two data bytes are filled up with
  // zeros to 12. Ten data bytes are not rounded up: 8 + 10 = 18.
  EXPECT_EQ(aStep[0].Size, 12u);
  EXPECT_EQ(aStep[0].Hex, TestHex32(4) + TestHex32(2) + "abcd0000");
  EXPECT_EQ(aStep[1].Size, 18u);
  EXPECT_EQ(aStep[1].Hex, TestHex32(4) + TestHex32(10) + "0102030405060708090a");
  EXPECT_EQ(aStep[2].Size, 12u);
  EXPECT_EQ(aStep[2].Hex, TestHex32(1) + TestHex32(10) + TestHex32(0));
  // The exit step is a comment; it keeps its entry, with zeros in all three values.
  EXPECT_EQ(BlocksOf(104)[0].Hex, TestHex32(0) + TestHex32(0) + TestHex32(0));
  struct WANT {
    uint32_t    Id;
    std::string Hex;
  };
  const WANT aData[] = {
      {100, TestHex32(4000000)},  /* Speed0 4000 kHz in Hz */
      {101, TestHex32(3)},
      {103, TestHex32(1)},
      {216, "0604" "9f05" "0103" "02d8" "c7b7" "e903" "0000" "0011" "22"},
      {202, "ef4018"},
      {205, "08"},
      {206, "10"},
      {204, TestHex32(0x10000)},
      {207, "03"},
      {217, "00"},
      {218, "00"},
      {300, "00"},
      {301, TestHex32(0)},       /* target power off: no delay */
      {306, "02"},               /* EraseType, erase on */
      {312, TestHex32(5000)},
      {313, TestHex32(400000)},
      {314, TestHex32(1000)},
      {315, TestHex32(10000)},
      {319, TestHex32(0)},
      {400, "01"},               /* blank data is skipped */
      {0, TestHex32(0)},
  };
  for (const WANT& w : aData) {
    // Block 201 is the one in this list that is written twice; its two values, 0 and 1, are
    // checked after the loop.
    ASSERT_EQ(BlocksOf(w.Id).size(), w.Id == 201 ? 2u : 1u) << w.Id;
    EXPECT_EQ(BlocksOf(w.Id)[0].Hex, w.Hex) << w.Id;
  }
  EXPECT_EQ(BlocksOf(201)[0].Hex, TestHex32(0));
  EXPECT_EQ(BlocksOf(201)[1].Hex, TestHex32(1));
}

// The step blocks 211 come after 215, so the file is not in numeric order here. With 16 steps the
// list has 7 + 16 = 23 IDs.
std::vector<uint32_t> QuadIds(uint32_t NumSteps) {
  std::vector<uint32_t> v = {208, 209, 210, 212, 213, 214, 215};
  v.insert(v.end(), NumSteps, 211u);
  return v;
}

TEST_F(VorderSpiCfgTest, ProjectSwitchesChooseBlocksAndValues) {
  struct CASE {
    const char* sWhat;
    const char* sFixture;
    std::function<void(VorderSpiCfgTest&)> Change;
    // An empty list means that block 300 follows 218 directly.
    std::vector<uint32_t> aAfter218;  /* the flash blocks from 208 on, before 300 */
    std::vector<std::pair<uint32_t, std::string>> aData;
  };
  const CASE aCase[] = {
      {"quad NOR: the quad blocks and the quad-enable steps", "quad_gd25q128e.parvi",
       [](VorderSpiCfgTest& t) { t.Flash([](SPI_FLASH_PARAMS& f) { f.UseQuadMode = 1; }); },
       QuadIds(16),
       {{208, "01"}, {210, TestHex32(16)}}},
      {"quad on an FRAM: none of them", "fram.parvi",
       [](VorderSpiCfgTest& t) {
         t.Flash([](SPI_FLASH_PARAMS& f) {
           // Detection has to be off, since the build refuses an auto-detected chip. The quad flag
           // and the step count are both set, so the chip type alone keeps the quad blocks out.
           f.AutoDetect = 0;
           f.UseQuadMode = 1;
           f.NumQuadEnableInitSteps = 2;
         });
       },
       {},
       {{201, TestHex32(0)}}},
      {"production switches gate their values", "nor16m.parvi",
       [](VorderSpiCfgTest& t) {
         // Each switch is set against the fixture's state: with target power on, block 301 carries
         // its delay of 200 instead of 0, and 319 carries the fixed voltage only when that is
         // enabled.
         t.Production([](SPI_PROJ_PRODUCTION& p) {
           p.EnableTargetPower = 1;
           p.AutoPerformsErase = 0;
           p.EnableFixedVTref = 1;
           p.FixedVTref = 3300;
         });
         // The setting disables the skipping, so 1 here turns block 400 from 01 into 00.
         uint8_t Disable = 1;
         PROJ_SetPerformanceSettings(&Disable);
       },
       {},
       {{300, "01"}, {301, TestHex32(200)}, {306, "00"}, {319, TestHex32(3300)}, {400, "00"}}},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    StartOn(kVorder5, {}, c.sFixture);
    c.Change(*this);
    ASSERT_EQ(BuildConfig(), 0);
    std::vector<uint32_t> aIds = Ids();
    auto it218 = std::find(aIds.begin(), aIds.end(), 218u);
    auto it300 = std::find(aIds.begin(), aIds.end(), 300u);
    // Both IDs have to be found before the range between them is formed; an end iterator would
    // make it invalid.
    ASSERT_TRUE(it218 != aIds.end() && it300 != aIds.end());
    EXPECT_EQ(std::vector<uint32_t>(it218 + 1, it300), c.aAfter218);
    for (const auto& d : c.aData) {
      ASSERT_FALSE(BlocksOf(d.first).empty()) << d.first;
      EXPECT_EQ(BlocksOf(d.first)[0].Hex, d.second) << d.first;
    }
    // Each case opens its own fixture, so the changed project is marked unmodified and closed
    // first.
    PROJ_SetModified(0);
    PROJ_Close();
  }
}

TEST_F(VorderSpiCfgTest, TheSecondIdByteBlockIsWrittenOnlyWhenItIsIgnored) {
  Prepare();
  ASSERT_EQ(BuildConfig(), 0);
  EXPECT_TRUE(BlocksOf(219).empty());
  Flash([](SPI_FLASH_PARAMS& f) { f.Ignore2ndIdByte = 1; });
  ASSERT_EQ(BuildConfig(), 0);
  std::vector<uint32_t> aIds = Ids();
  auto it = std::find(aIds.begin(), aIds.end(), 219u);
  ASSERT_TRUE(it != aIds.end());
  // Block 219 has its place directly behind the ID block 202, not in numeric order.
  EXPECT_EQ(*(it - 1), 202u);
  EXPECT_EQ(BlocksOf(219)[0].Hex, "01");
}

TEST_F(VorderSpiCfgTest, AContentOfExactly2048BytesIsNotPaddedAndOneMoreIsPaddedTo4096) {
  Prepare();
  InitSteps({});
  ASSERT_EQ(BuildConfig(), 0);
  // The bytes still free up to 2048 when the project has no init steps.
  const uint32_t Gap = 2048 - ContentSize();
  /* plain steps add 20 bytes each, "Write Data" of n (5..16) bytes n + 16:
   * find steps that fill the gap exactly */
  std::vector<TEST_STEP> aSteps;
  // Tries k delay steps and fills the rest with one or two "Write Data" steps. For a gap of 75, k
  // = 0 leaves 75, too much for two steps. With k = 1 the rest is 55, split into 27 and 28, which
  // are steps of 11 and 12 data bytes: 20 + 27 + 28 = 75.
  for (uint32_t k = 0; k <= Gap / 20 && aSteps.empty(); ++k) {
    uint32_t Rest = Gap - 20 * k;
    std::vector<uint32_t> aData;
    if (Rest >= 21 && Rest <= 32) {
      aData = {Rest - 16};
    } else if (Rest >= 42 && Rest <= 64) {
      // Half of 42 to 64 lies between 21 and 32, so both steps stay within 5 to 16 data bytes.
      // Giving the second one Rest - Rest / 2 keeps the odd byte.
      aData = {Rest / 2 - 16, Rest - Rest / 2 - 16};
    } else if (Rest != 0) {
      continue;
    }
    aSteps.assign(k, TEST_STEP{SPI_STEP_DELAY, 1, 0, {}, nullptr});
    for (uint32_t n : aData) {
      aSteps.push_back({SPI_STEP_WRITE_DATA, n, 0, std::vector<uint8_t>(n, 0x5A), nullptr});
    }
  }
  ASSERT_FALSE(aSteps.empty());
  InitSteps(aSteps);
  ASSERT_EQ(BuildConfig(), 0);
  EXPECT_EQ(ContentSize(), 2048u);
  EXPECT_EQ(Checked["L"], 2048);
  EXPECT_EQ(ReadText(P("Vorder.cfg")).size(), 2048u);
  /* one byte more: a step becomes a "Write Data" step of one byte more */
  bool Grown = false;
  for (TEST_STEP& t : aSteps) {
    // Only a step below 16 data bytes can grow and stay within the range; Value0 is the data's
    // length and has to grow with it.
    if (!Grown && t.Action == SPI_STEP_WRITE_DATA && t.Value0 < 16) {
      t.Data.push_back(0x77);
      t.Value0 += 1;
      Grown = true;
    }
  }
  for (TEST_STEP& t : aSteps) {
    // Reached only if no "Write Data" step could grow.
    if (!Grown && t.Action == SPI_STEP_DELAY) {
      t = {SPI_STEP_WRITE_DATA, 5, 0, {1, 2, 3, 4, 5}, nullptr};  /* 21 bytes for 20 */
      Grown = true;
    }
  }
  ASSERT_TRUE(Grown);
  InitSteps(aSteps);
  ASSERT_EQ(BuildConfig(), 0);
  EXPECT_EQ(ContentSize(), 2049u);
  // The length is rounded up to a multiple of 2048, so 2049 bytes of content give 4096.
  EXPECT_EQ(Checked["L"], 4096);
  EXPECT_EQ(ReadText(P("Vorder.cfg")).size(), 4096u);
}

TEST_F(VorderSpiCfgTest, AnAutoDetectedChipIsRefusedWithItsText) {
  Prepare();
  // The same project builds without this flag, so the refusal comes from the flag alone.
  Flash([](SPI_FLASH_PARAMS& f) { f.AutoDetect = 1; });
  EXPECT_EQ(BuildConfig(), -1);
  EXPECT_TRUE(HasError("Auto detection of SPI Flash is not supported by Vorder. Please configure the SPI flash "
                       "information."))
      << Gui.LogText();
}

TEST_F(VorderSpiCfgTest, AWriteDataEntryWithoutMemoryFailsTheFileAndNothingIsSaved) {
  Prepare();
  const std::string sFile = P("out/Vorder.cfg");
  // The directory exists beforehand, so a missing file below cannot be due to a missing path.
  SYS_DIR_Create(P("out").c_str());
  bool Seen = false;
  /* fail each allocation of the save in turn until it is the step entry's */
  for (uint32_t k = 0; k < 12 && !Seen; ++k) {
    Clear();
    // Lets k allocations pass and fails the next one. Which number belongs to the step entry is
    // not fixed, so the loop moves on until its error text appears, for at most 12 tries.
    SYS_TEST_FailAllocationsAfter(k, 1);
    APP_SaveVorderConfigFile(sFile.c_str());
    SYS_TEST_FailAllocations(0);
    Seen = HasError("Insufficient memory.");
    // Checked in every round: whichever allocation fails, no file may be left behind.
    EXPECT_FALSE(TestExists(sFile)) << k;
  }
  ASSERT_TRUE(Seen);
  EXPECT_FALSE(BoxesWith("Insufficient memory.").empty()) << Gui.LogText();
  /* and with the memory there, the file is saved */
  Clear();
  // The same call succeeds with memory available, which ties the failures above to the
  // allocations.
  APP_SaveVorderConfigFile(sFile.c_str());
  EXPECT_TRUE(TestExists(sFile)) << Gui.LogText();
}

}  // namespace
