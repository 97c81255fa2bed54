/*
 * The erase operations and the removal of block protection, against the
 * simulated chip: the log texts, the frames in the trace and the chip's
 * content and status registers through the back door.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SETUP_SPI.h"
#include "SPI_EngineTestSupport.h"

namespace {

// Shared fixture of the erase tests. The helpers are public because the tables' functions and the
// tests reach the fixture through a plain SpiErase reference.
class SpiErase : public SpiEngineTest {
protected:
  // Auto mode and auto disconnect are settings outside the fixture object, so they are reset here;
  // otherwise a test that turns one on would change those that run after it.
  void TearDown() override {
    SETUP_SetAutoMode(0);
    SETUP_SetAutoDisconnect(0);
    SpiEngineTest::TearDown();
  }
public:
  void SelectSim25Q128() {
    const uint8_t abId[3] = {0xEF, 0x40, 0x18};
    // The lookup gives a negative index for an unknown ID. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_GE(FLASHDB_SelectDevice(FLASHDB_FindById(0x1840EF, abId, 3), 0), 0);
  }
  // Counts whole frames that are equal to s, unlike TraceCount, which is used with fragments such
  // as the start of a d8 command.
  size_t FramesWith(const std::string& s) const {
    size_t n = 0;
    for (const std::string& f : SpiFrames()) {
      n += f == s ? 1 : 0;
    }
    return n;
  }
};

// Builds an image with one block of n equal bytes at Addr. The caller owns the result and hands
// out the raw pointer with get().
IMAGE ImageAt(uint64_t Addr, size_t n, uint8_t Value) {
  IMAGE p(MEMAREA_Create());
  std::vector<uint8_t> v(n, Value);
  MEMAREA_AddData(p.get(), Addr, n, v.data());
  return p;
}

}  // namespace

/* Every erase skips memories that are not NOR flash and touches nothing. */
TEST_F(SpiErase, NotNorSkipsAllThreeErases) {
  for (uint32_t Type : {SPI_FLASH_TYPE_FRAM, SPI_FLASH_TYPE_EEPROM}) {
    Start();
    Flash([&](SPI_FLASH_PARAMS& f) { f.FlashType = Type; });
    Clear();
    IMAGE pImg = ImageAt(0x1000, 16, 0x00);
    TARGET_EraseChip();
    TARGET_EraseSectors();
    TARGET_EraseAffectedSectors(pImg.get());
    EXPECT_EQ(Gui.LogText().find("Selected memory does not support erase. Skipped.") != std::string::npos, true);
    EXPECT_EQ(Errors(), std::vector<std::string>{}) << Type;
    EXPECT_TRUE(SpiFrames().empty()) << Type;
    TARGET_Disconnect();
  }
}

// One chip erase: how the chip and project are prepared, the single frame expected, the complete
// error list in order, and whether the content is gone afterwards.
struct CHIP_ERASE_CASE {
  const char* sName;
  std::function<void(SpiErase&)> pfChip;   /* before Start */
  std::function<void(SpiErase&)> pfProject;
  const char* sEraseFrame;                 /* expected in the trace */
  std::vector<std::string> aErrors;
  bool Erased;
};

class SpiChipErase : public SpiErase, public ::testing::WithParamInterface<CHIP_ERASE_CASE> {
protected:
  // Gives gtest's pure virtual TestBody a body so that this class is concrete; the class generated
  // by TEST_P overrides it with the real test.
  void TestBody() override {}
};

// Status register format 10 turns the one-byte C7 into a four-byte sequence sent as one 32-bit
// frame. NeverReady shortens the time-out to 200 so that the row ends quickly, and expects both
// the cause and the summary error.
static const CHIP_ERASE_CASE kChipErase[] = {
    {"Normal", nullptr, nullptr, "14/8/c7", {}, true},
    {"FourByteSequence", [](SpiErase& t) { t.Chip()["chip_erase_seq"] = "C7 94 80 9A"; },
     [](SpiErase& t) { t.Flash([](SPI_FLASH_PARAMS& f) { f.StatusRegFormat = 10; }); }, "14/32/c794809a", {}, true},
    {"NeverReady", [](SpiErase& t) { t.Chip()["never_ready"] = nlohmann::json::array({"C7"}); },
     [](SpiErase& t) {
       t.Production([](SPI_PROJ_PRODUCTION& p) {
         p.OverrideTimeouts = 1;
         p.TimeoutEraseChip = 200;
       });
     },
     "14/8/c7", {"Erasing chip failed (timeout occurred)", "Failed to erase chip."}, false},
};

TEST_P(SpiChipErase, TextsFramesAndChip) {
  const CHIP_ERASE_CASE& c = GetParam();
  if (c.pfChip) {
    c.pfChip(*this);
  }
  Start();
  // Without a selected device the connect does not enter download mode, so the erase is sent as
  // plain frames that the trace can show.
  FLASHDB_SelectDevice(-1, 0);
  if (c.pfProject) {
    c.pfProject(*this);
  }
  // Marks two bytes in the middle of the chip: FF FF afterwards proves the erase, and 12 34 proves
  // that the failed one changed nothing.
  WriteSpi(0x345678, {0x12, 0x34});
  Clear();
  TARGET_EraseChip();
  EXPECT_EQ(FramesWith(c.sEraseFrame), 1u) << Gui.LogText();
  EXPECT_EQ(Errors(), c.aErrors);
  const std::vector<uint8_t> Expected = c.Erased ? std::vector<uint8_t>({0xFF, 0xFF}) : std::vector<uint8_t>({0x12, 0x34});
  EXPECT_EQ(ReadSpi(0x345678, 2), Expected);
  // 256 sectors of 64 KiB make 16 MiB, hence the last address 0xFFFFFF. The line is expected in
  // the failing row as well, so it is logged regardless of the outcome.
  EXPECT_TRUE(Logged("Erasing 256 sectors, 1 range, 0x0 - 0xFFFFFF"));
  if (c.Erased) {
    EXPECT_TRUE(Logged("Erase operation completed successfully."));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SpiChipErase, ::testing::ValuesIn(kChipErase),
                         [](const ::testing::TestParamInfo<CHIP_ERASE_CASE>& i) { return std::string(i.param.sName); });

// Erases sector by sector with d8 instead of one chip erase. The mark sits in the last sector, 255
// * 0x10000 = 0xFF0000, to catch a loop that stops one short.
TEST_F(SpiErase, EverySectorByRawCommands) {
  Start();
  FLASHDB_SelectDevice(-1, 0);
  WriteSpi(0xFF0000, {0x00});
  Clear();
  TARGET_EraseSectors();
  EXPECT_TRUE(LoggedInOrder({"256 of 256 sectors selected, 1 range, 0x0 - 0xFFFFFF",
                             "Erase operation completed successfully"}));
  EXPECT_EQ(TraceCount("\"out\":\"d8"), 256u);
  // 32 bits are the d8 command plus three address bytes, highest byte first.
  EXPECT_EQ(FramesWith("14/32/d8ff0000"), 1u);
  EXPECT_EQ(ReadSpi(0xFF0000, 1), std::vector<uint8_t>{0xFF});
}

TEST_F(SpiErase, AffectedSectorsAndTheirRuns) {
  Start();
  FLASHDB_SelectDevice(-1, 0);
  WriteSpi(0x20000, {0x00});
  WriteSpi(0x60000, {0x00});
  // The block ends at 0x1FFFF + 0x20001 - 1 = 0x3FFFF. It touches sector 1 with its last byte
  // only, so rounding the start up would miss that sector.
  IMAGE pImg = ImageAt(0x1FFFF, 0x20001, 0x00);  /* sectors 1 to 3 */
  // A single byte in sector 9 makes a second range, which gives 3 + 1 = 4 sectors in 2 ranges.
  MEMAREA_AddData(pImg.get(), 0x90000, 1, "\x00");
  Clear();
  TARGET_EraseAffectedSectors(pImg.get());
  EXPECT_TRUE(LoggedInOrder({"4 of 256 sectors affected, 2 ranges", "Affected sectors 1 to 3 (0x10000 - 0x3FFFF)",
                             "Affected sector 9 (0x90000 - 0x9FFFF)", "Erase operation completed successfully"}));
  EXPECT_EQ(TraceCount("\"out\":\"d8"), 4u);
  EXPECT_EQ(ReadSpi(0x20000, 1), std::vector<uint8_t>{0xFF});
  // Sector 6 lies in the gap between the ranges and must keep its content.
  EXPECT_EQ(ReadSpi(0x60000, 1), std::vector<uint8_t>{0x00});
}

/* In download mode the sectors go to erase jobs (entry 48) and one wait. */
TEST_F(SpiErase, DownloadModeSchedulesEraseJobs) {
  Start();
  SelectSim25Q128();
  // 0x20000 bytes from 0x40000 cover sectors 4 and 5, so two jobs are expected.
  IMAGE pImg = ImageAt(0x40000, 0x20000, 0x00);
  WriteSpi(0x50000, {0x00});
  ASSERT_EQ(SPI_IsDownloadMode(), 1);
  Clear();
  TARGET_EraseAffectedSectors(pImg.get());
  EXPECT_EQ(TraceCount("{\"entry\":48,\"job\":\"erase\""), 2u);
  // 327680 is 0x50000, the second sector. Its job has to be scheduled before the wait, entry 43,
  // so that one wait covers both.
  EXPECT_LT(TraceIndex("\"addr\":327680,\"n\":65536,\"result\":0"), TraceIndex("{\"entry\":43,"));
  EXPECT_EQ(TraceCount("\"out\":\"d8"), 0u);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_TRUE(Logged("Erase operation completed successfully"));
  EXPECT_EQ(ReadSpi(0x50000, 1), std::vector<uint8_t>{0xFF});
}

/* A sector whose erase never ends fails its download job: the sector's
 * address, and the affected sectors after it are not erased. */
TEST_F(SpiErase, DownloadJobOfAStuckSectorFails) {
  Chip()["never_ready"] = nlohmann::json::array({"D8"});
  Start();
  SelectSim25Q128();
  // The same two sectors as in the test above. The first one gets stuck, so the error names
  // 0x40000 and the mark at 0x50000 must survive.
  IMAGE pImg = ImageAt(0x40000, 0x20000, 0x00);
  WriteSpi(0x50000, {0x00});
  ASSERT_EQ(SPI_IsDownloadMode(), 1);
  Clear();
  TARGET_EraseAffectedSectors(pImg.get());
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Erase failed @ address 0x00040000", "Failed to erase affected sectors."}))
      << Gui.LogText();
  EXPECT_EQ(ReadSpi(0x50000, 1), std::vector<uint8_t>{0x00});
}

/* Three address bytes reach 16 MiB of a 32 MiB chip: every-sector erase stops there. */
TEST_F(SpiErase, EverySectorCoversOnlyWhatTheAddressReaches) {
  Chip()["size"] = 33554432;
  Start();
  FLASHDB_SelectDevice(-1, 0);
  // 0x20000 pages of 256 bytes are 32 MiB, but three address bytes reach only 2^24 bytes = 16 MiB.
  // That leaves 256 sectors of 64 KiB to erase instead of 512.
  Flash([](SPI_FLASH_PARAMS& f) { f.NumPages = 0x20000; });
  WriteSpi(0x0, {0x00});
  Clear();
  TARGET_EraseSectors();
  EXPECT_TRUE(LoggedInOrder({"Usable flash size is 0x1000000 bytes (3 address bytes).",
                             "256 of 256 sectors selected, 1 range, 0x0 - 0xFFFFFF"}));
  EXPECT_EQ(TraceCount("\"out\":\"d8"), 256u);
  EXPECT_EQ(ReadSpi(0x0, 1), std::vector<uint8_t>{0xFF});
}

// The image touches a single sector, so the 256 selected sectors can only come from auto mode.
TEST_F(SpiErase, AutoModeErasesEverySector) {
  Start();
  FLASHDB_SelectDevice(-1, 0);
  SETUP_SetAutoMode(1);
  IMAGE pImg = ImageAt(0x0, 1, 0x00);
  Clear();
  SPI_EraseForProgram(pImg.get());
  EXPECT_TRUE(LoggedInOrder({"Auto mode: all sectors are erased", "256 of 256 sectors selected"}));
}

// One protection state and what removing it should send and leave behind. The errors decide
// further checks too: an empty list means the sector is erased and the protection counts as
// removed.
struct PROTECT_CASE {
  const char* sName;
  std::function<void(SpiErase&)> pfChip;
  int Format;
  // Holds only the unprotect frames. The test cuts off the status re-read and the erase's own
  // write enable.
  std::vector<std::string> aAfterStatusRead;  /* the frames after the first 05 read, up to the first d8 */
  std::vector<uint8_t> aStatus;               /* SR1, SR2 afterwards */
  std::vector<std::string> aErrors;
};

class SpiProtection : public SpiErase, public ::testing::WithParamInterface<PROTECT_CASE> {
protected:
  void TestBody() override {}
};

// In the format 3 rows the block protection bits are 0x1C and the rest of SR1 is written back:
// 0x1C gives 00, 0x5C gives 40, 0x9C gives 80. In the WP row the chip ignores that write and SR1
// stays 0x9C, so the erase must fail instead of going on.
static const PROTECT_CASE kProtect[] = {
    /* BP bits cleared, QE in SR2 kept, one status byte written, read again */
    {"BpClearedQeKept", [](SpiErase& t) { t.Chip()["sr1"] = 0x1C; t.Chip()["sr2"] = 0x02; }, 3,
     {"14/8/06", "14/16/0100"}, {0x00, 0x02}, {}},
    /* quad enable in SR1 bit 6 survives a mask that leaves it out */
    {"QeInSr1Kept", [](SpiErase& t) { t.Chip()["qe"] = "sr1:6"; t.Chip()["sr1"] = 0x5C; }, 3,
     {"14/8/06", "14/16/0140"}, {0x40, 0x00}, {}},
    {"NothingProtected", nullptr, 0, {}, {0x00, 0x00}, {}},
    {"WpLowWithSrwd", [](SpiErase& t) { t.Chip()["sr1"] = 0x9C; t.Chip()["wp_pin"] = "low"; }, 3,
     {"14/8/06", "14/16/0180"}, {0x9C, 0x00},
     {"Removing block protection bits failed.", "Failed to erase affected sectors."}},
    /* the AT45-style chip: D7 answers bit 1 while protected, the sequence clears it */
    {"UnprotectSequence", [](SpiErase& t) {
       // This chip answers status reads on D7 and needs no write enable, so its unprotect sequence
       // is expected with no 06 frame before it.
       t.Chip()["status_cmds"] = nlohmann::json::array({"D7"});
       t.Chip()["sr1"] = 0x1C;
       t.Chip()["unprotect_seq"] = "3D 2A 7F 9A";
       t.Chip()["needs_wren"] = false;
     }, 10, {"14/32/3d2a7f9a"}, {0x00, 0x00}, {}},
};

TEST_P(SpiProtection, BeforeTheFirstErase) {
  const PROTECT_CASE& c = GetParam();
  if (c.pfChip) {
    c.pfChip(*this);
  }
  Start();
  FLASHDB_SelectDevice(-1, 0);
  // Format 10 also needs the matching status command and ready bit, bit 7 reading 1 when ready;
  // otherwise waiting for the chip would look at the wrong register.
  Flash([&](SPI_FLASH_PARAMS& f) {
    f.StatusRegFormat = (uint8_t)c.Format;
    if (c.Format == 10) {
      f.CmdReadStatus = 0xD7;
      f.StatusBitPos = 7;
      f.StatusIsReadyBit = 1;
    }
  });
  WriteSpi(0x10000, {0x00});
  IMAGE pImg = ImageAt(0x10000, 1, 0x00);
  // Connecting ahead of Clear keeps the connect's frames out of the trace, so v[0] is the status
  // read that starts the unprotect.
  ASSERT_EQ(TARGET_Connect(), 0);
  Clear();
  TARGET_EraseAffectedSectors(pImg.get());
  std::vector<std::string> v = SpiFrames();
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v[0], c.Format == 10 ? "2/8/d7" : "2/8/05");
  std::vector<std::string> After;  /* up to the re-read or the erase's own write enable */
  // Starts at 2 to pass over the status command and its answer, and stops at the next status read
  // or the first sector erase.
  for (size_t k = 2; k < v.size() && v[k] != v[0] && v[k].rfind("14/32/d8", 0) != 0; ++k) {
    After.push_back(v[k]);
  }
  // If the loop stopped at a d8 frame, the last frame collected belongs to the erase. With nothing
  // protected the frames are 05, answer, 06, d8: After holds 06, which is dropped, leaving the
  // empty list the row expects.
  if (!After.empty() && After.size() < v.size() - 2 && v[2 + After.size()].rfind("14/32/d8", 0) == 0) {
    After.pop_back();  /* the erase's write enable */
  }
  EXPECT_EQ(After, c.aAfterStatusRead) << ::testing::PrintToString(v);
  std::vector<uint8_t> Sr = SpiStatus();
  EXPECT_EQ(Sr[0], c.aStatus[0]);
  EXPECT_EQ(Sr[1], c.aStatus[1]);
  EXPECT_EQ(Errors(), c.aErrors);
  // The mark byte reads FF after a successful row and keeps its 00 when removing the protection
  // failed.
  EXPECT_EQ(ReadSpi(0x10000, 1), std::vector<uint8_t>{(uint8_t)(c.aErrors.empty() ? 0xFF : 0x00)});
  EXPECT_EQ(SPI_IsProtectionRemoved(), c.aErrors.empty() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SpiProtection, ::testing::ValuesIn(kProtect),
                         [](const ::testing::TestParamInfo<PROTECT_CASE>& i) { return std::string(i.param.sName); });

/* Format 9: the global unlock before every erase of a connection, no status read. */
TEST_F(SpiErase, GlobalUnlockBeforeEveryErase) {
  Chip()["global_unlock"] = true;
  Start();
  FLASHDB_SelectDevice(-1, 0);
  Flash([](SPI_FLASH_PARAMS& f) { f.StatusRegFormat = 9; });
  WriteSpi(0x10000, {0x00});
  IMAGE pImg = ImageAt(0x10000, 1, 0x00);
  // Both erases run on this one connection, so the two unlock frames show that the unlock is
  // repeated and not remembered from the first erase.
  ASSERT_EQ(TARGET_Connect(), 0);
  Clear();
  TARGET_EraseAffectedSectors(pImg.get());
  TARGET_EraseAffectedSectors(pImg.get());
  EXPECT_EQ(FramesWith("14/8/98"), 2u);
  std::vector<std::string> v = SpiFrames();
  ASSERT_GE(v.size(), 2u);
  // The first frame is a write enable rather than 05, which shows that no status read precedes the
  // unlock.
  EXPECT_EQ(v[0], "14/8/06");
  EXPECT_EQ(v[1], "14/8/98");
  EXPECT_EQ(ReadSpi(0x10000, 1), std::vector<uint8_t>{0xFF});
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

/* AutoDisconnect closes the probe when the outermost operation ends, not an inner one. */
TEST_F(SpiErase, AutoDisconnectOnlyAtTheOutermostEnd) {
  Start();
  FLASHDB_SelectDevice(-1, 0);
  SETUP_SetAutoDisconnect(1);
  IMAGE pImg = ImageAt(0x0, 1, 0x00);
  Clear();
  APP_BeginOperation("Outer ...");
  TARGET_EraseAffectedSectors(pImg.get());
  EXPECT_EQ(TARGET_IsConnected(), 1);
  APP_EndOperation();
  TARGET_EraseAffectedSectors(pImg.get());
  EXPECT_EQ(TARGET_IsConnected(), 0);
  // Counted over the whole test: a close by the nested erase would raise this above one.
  EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_Close\""), 1u);
}
