/*
 * Verify, read back and test data against the simulated chip: verify in
 * both modes (download jobs and the engine's own compare) must agree; the
 * reads are checked against the chip's back door and the read lists in the
 * trace.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SETUP_SPI.h"
#include "SPI_EngineTestSupport.h"

namespace {

// Checks verify and read-back against bytes planted on the chip with WriteSpi, and by counting
// calls in the trace. Chip settings go in before Start, and Clear empties the trace so that the
// counts belong to the call under test.
class SpiReadVerify : public SpiEngineTest {
protected:
  void TearDown() override {
    SETUP_SetSkipBlankAreas(0);
    SpiEngineTest::TearDown();
  }
public:
  /* Download mode with the database device, else the engine's own compare. */
  void StartMode(bool Download) {
    Start();
    const uint8_t abId[3] = {0xEF, 0x40, 0x18};
    // Index -1 picks no database device and with it no download mode. The last assertion keeps a
    // case from passing in the wrong mode unnoticed.
    FLASHDB_SelectDevice(Download ? FLASHDB_FindById(0x1840EF, abId, 3) : -1, 0);
    ASSERT_EQ(TARGET_Connect(), 0);
    ASSERT_EQ(SPI_IsDownloadMode(), Download ? 1 : 0);
  }
  static std::vector<uint8_t> Bytes(MEMAREA* p, uint64_t Addr, size_t n) {
    std::vector<uint8_t> v(n);
    MEMAREA_Read(p, Addr, n, v.data(), 0xEE);
    return v;
  }
  static std::vector<std::pair<uint64_t, uint64_t>> Ranges(MEMAREA* p) {
    std::vector<std::pair<uint64_t, uint64_t>> v;
    for (int i = 0; i < MEMAREA_GetNumRanges(p); ++i) {
      uint64_t a = 0, n = 0;
      MEMAREA_GetRange(p, i, &a, &n);
      v.push_back({a, n});
    }
    return v;
  }
};

struct VERIFY_CASE {
  const char* sName;
  std::function<void(SpiReadVerify&, MEMAREA*)> pfSetUp;  /* the chip and the image */
  std::vector<std::string> aErrors;
  size_t NumJobs;  /* verify jobs in download mode: one per run of the image's bytes */
};

class SpiVerify : public SpiReadVerify, public ::testing::WithParamInterface<std::tuple<VERIFY_CASE, bool>> {
protected:
  // TEST_P derives a class with the real body; this empty one only makes the fixture itself a
  // complete class.
  void TestBody() override {}
};

static const VERIFY_CASE kVerify[] = {
    {"MismatchAt1234",
     [](SpiReadVerify& t, MEMAREA* p) {
       // 64 matching bytes from 0x1220, then one spoiled at offset 0x14, whose address the error
       // must name.
       std::vector<uint8_t> v(0x40, 0x5A);
       MEMAREA_AddData(p, 0x1220, v.size(), v.data());
       t.WriteSpi(0x1220, v);
       t.WriteSpi(0x1234, {0x00});
     },
     {"Verification failed @ address 0x00001234 (Read: 0x00, Expected: 0x5A)", "Failed to verify target."}, 1},
    /* the gap's bytes are not 0xFF on the chip and are not compared */
    {"GapsOf1000BytesOverNonBlankFlash",
     [](SpiReadVerify& t, MEMAREA* p) {
       // The runs start at 0, 1256 and 2512, each 256 bytes long with 1000 bytes between them. A
       // gap compared as 0xFF would fail on the zeroed chip; three runs make three jobs.
       t.WriteSpi(0x0, std::vector<uint8_t>(0x3000, 0x00));
       std::vector<uint8_t> v(0x100, 0x00);
       MEMAREA_AddData(p, 0x0, v.size(), v.data());
       MEMAREA_AddData(p, 0x100 + 1000, v.size(), v.data());
       MEMAREA_AddData(p, 0x200 + 2000, v.size(), v.data());
     },
     {}, 3},
    /* only the 5 bytes: their neighbours on the chip differ */
    {"FiveBytesAt1001",
     [](SpiReadVerify& t, MEMAREA* p) {
       // A compare widened to whole words would take in the 0x11 at 0x1000 and the 0x22 at 0x1006
       // and fail.
       t.WriteSpi(0x1000, {0x11, 1, 2, 3, 4, 5, 0x22, 0x33});
       const uint8_t ab[5] = {1, 2, 3, 4, 5};
       MEMAREA_AddData(p, 0x1001, 5, ab);
     },
     {}, 1},
};

TEST_P(SpiVerify, SameVerdictInBothModes) {
  const VERIFY_CASE& c = std::get<0>(GetParam());
  StartMode(std::get<1>(GetParam()));
  IMAGE pImg(MEMAREA_Create());
  c.pfSetUp(*this, pImg.get());
  Clear();
  TARGET_Verify(pImg.get());
  EXPECT_EQ(Errors(), c.aErrors) << Gui.LogText();
  if (c.aErrors.empty()) {
    EXPECT_TRUE(Logged("All loaded bytes verified OK!"));
  }
  // A count of zero in the other mode shows that no job did the compare there, so the two verdicts
  // are reached separately.
  EXPECT_EQ(TraceCount("{\"entry\":47,"), std::get<1>(GetParam()) ? c.NumJobs : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, SpiVerify, ::testing::Combine(::testing::ValuesIn(kVerify), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<VERIFY_CASE, bool>>& i) {
                           return std::string(std::get<0>(i.param).sName) +
                                  (std::get<1>(i.param) ? "_Download" : "_Compare");
                         });

TEST_F(SpiReadVerify, ReadChipEqualsTheChip) {
  Chip()["size"] = 1048576;
  Start();
  Flash([](SPI_FLASH_PARAMS& f) { f.NumPages = 4096; });
  std::vector<uint8_t> v(0x30000);
  for (size_t i = 0; i < v.size(); ++i) {
    // i * 13 repeats after 256 bytes; the shifted term adds 1 every 512 bytes, so swapped or
    // repeated blocks show. The 192 KiB from 0x50000 also cross the border between two read lists
    // at 0x60000.
    v[i] = (uint8_t)(i * 13 + (i >> 9));
  }
  WriteSpi(0x50000, v);
  Clear();
  IMAGE p(TARGET_ReadChip());
  ASSERT_TRUE(p != nullptr) << Gui.LogText();
  EXPECT_EQ(MEMAREA_GetNumBytes(p.get()), 1048576u);
  EXPECT_EQ(Bytes(p.get(), 0, 1048576), ReadSpi(0, 1048576));
  EXPECT_EQ(TraceCount("{\"entry\":1,"), 8u);  /* 128 KiB per list */
  EXPECT_TRUE(Logged("Target memory read successfully. (1048576 bytes, 1 range)"));
}

TEST_F(SpiReadVerify, ReadRangeIsWidenedToWords) {
  Start();
  WriteSpi(0x1000, {1, 2, 3, 4, 5});
  Clear();
  // Both ends are inclusive: 0x1001 goes down to 0x1000 and 0x1002 up to 0x1003, which gives 4
  // bytes.
  IMAGE p(TARGET_ReadRange(0x1001, 0x1002));
  ASSERT_TRUE(p != nullptr);
  EXPECT_EQ(Ranges(p.get()), (std::vector<std::pair<uint64_t, uint64_t>>{{0x1000, 4}}));
  EXPECT_EQ(Bytes(p.get(), 0x1000, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(SpiReadVerify, SkipBlankAreasLeavesLongRunsOut) {
  struct ROW {
    uint32_t NumBlank;
    std::vector<std::pair<uint64_t, uint64_t>> aRanges;
  };
  // 100 blank bytes split the read, with the second range at 0x2000 + 32 + 100 = 0x2084; 40 stay
  // inside one range of 32 + 40 + 16 = 88 bytes. The blank bytes before and behind the data are
  // dropped in both rows.
  for (const ROW& r : {ROW{100, {{0x2000, 0x20}, {0x2000 + 0x20 + 100, 0x10}}},
                       ROW{40, {{0x2000, 0x20 + 40 + 0x10}}}}) {
    // The second row relies on an erased chip: the first row's 0x22 bytes at 0x2084 would change
    // its ranges.
    Start();
    SETUP_SetSkipBlankAreas(1);
    std::vector<uint8_t> v(0x20, 0x11);
    v.insert(v.end(), r.NumBlank, 0xFF);
    v.insert(v.end(), 0x10, 0x22);
    WriteSpi(0x2000, v);
    IMAGE p(TARGET_ReadRange(0x1F00, 0x2FFF));
    ASSERT_TRUE(p != nullptr);
    EXPECT_EQ(Ranges(p.get()), r.aRanges) << r.NumBlank;
    TARGET_Disconnect();
  }
}

struct QUAD_READ_CASE {
  const char* sName;
  uint8_t Cmd;
  uint8_t AddrMode;
  uint32_t DummyBits;
  uint32_t DummyFlags;
};

class SpiQuadRead : public SpiReadVerify, public ::testing::WithParamInterface<QUAD_READ_CASE> {
protected:
  void TestBody() override {}
};

// Eight dummy cycles are 32 bits when the address goes out on four lanes (8 * 4) and 8 bits on one
// lane. The expected flags differ as well.
static const QUAD_READ_CASE kQuadRead[] = {
    {"FourLaneAddress", 0xEB, 2, 32, 0xA00},
    {"OneLaneAddress", 0x6B, 1, 8, 0x900},
};

TEST_P(SpiQuadRead, DummyBitsAndData) {
  const QUAD_READ_CASE& c = GetParam();
  Chip()["qe"] = "none";
  // The chip's dummy count for EB has to agree with NumDummyCyclesQuad below, or the data would
  // come shifted.
  Chip()["read_cmds"] = {{"EB", {{"dummy", 8}}}};
  Start();
  FLASHDB_SelectDevice(-1, 0);
  Flash([&](SPI_FLASH_PARAMS& f) {
    f.UseQuadMode = 1;
    f.CmdReadDataQuad = c.Cmd;
    f.CmdWritePageQuad = 0x32;
    f.NumDummyCyclesQuad = 8;
    f.RdAddrTransferMode = c.AddrMode;
  });
  WriteSpi(0x4000, {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18});
  Clear();
  IMAGE p(TARGET_ReadRange(0x4000, 0x4007));
  ASSERT_TRUE(p != nullptr) << Gui.LogText();
  EXPECT_EQ(Bytes(p.get(), 0x4000, 8), ReadSpi(0x4000, 8));
  std::vector<std::string> v = TraceWith("{\"entry\":1,");
  ASSERT_EQ(v.size(), 1u);
  nlohmann::json d = nlohmann::json::parse(v[0])["descs"];
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[2]["bits"], c.DummyBits);
  EXPECT_EQ(d[2]["flags"], c.DummyFlags);
}

INSTANTIATE_TEST_SUITE_P(Table, SpiQuadRead, ::testing::ValuesIn(kQuadRead),
                         [](const ::testing::TestParamInfo<QUAD_READ_CASE>& i) { return std::string(i.param.sName); });

/* The 4-byte fast read clocks 8 dummy bits too, or every byte comes shifted. */
TEST_F(SpiReadVerify, FourByteFastReadAbove16MiB) {
  Chip()["size"] = 33554432;
  Chip()["addr4"] = "extra_cmds";
  Start();
  FLASHDB_SelectDevice(-1, 0);
  Flash([](SPI_FLASH_PARAMS& f) {
    f.NumPages = 0x20000;
    f.NumAddrBytes = 4;
    f.CmdReadData = 0x0C;
  });
  // This is 24 MiB in, beyond three address bytes: cut to 24 bits the address would be 0x800000,
  // where nothing was written.
  WriteSpi(0x1800000, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
  Clear();
  IMAGE p(TARGET_ReadRange(0x1800000, 0x1800007));
  ASSERT_TRUE(p != nullptr) << Gui.LogText();
  EXPECT_EQ(Bytes(p.get(), 0x1800000, 8), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}));
}

TEST_F(SpiReadVerify, TestData) {
  Start();
  IMAGE p(TARGET_GenerateTestData(0x10));
  ASSERT_TRUE(p != nullptr);
  // The data is a 32-bit counter, low byte first: 16 bytes hold 0, 1, 2 and 3.
  EXPECT_EQ(Bytes(p.get(), 0, 0x10), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_TRUE(Logged("Test data generated successfully. (16 bytes, 1 range)"));
  // Size 0 still returns an image, just without bytes, and neither call leaves a connection open.
  IMAGE pEmpty(TARGET_GenerateTestData(0));
  ASSERT_TRUE(pEmpty != nullptr);
  EXPECT_EQ(MEMAREA_GetNumBytes(pEmpty.get()), 0u);
  EXPECT_EQ(TARGET_IsConnected(), 0);
}

}  // namespace
