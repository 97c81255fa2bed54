/*
 * Identification at connect against the simulated chip: the ID read list,
 * the lookup in the built-in database (continuation codes, the partner rule
 * of 34 2B 19), the check of a project's own ID, and buses on which no chip
 * answers, which never identify or verify.
 */
#include "SPI_EngineTestSupport.h"

namespace {

struct ID_CASE {
  const char*              sName;
  const char*              sChipId;   /* the chip's answer to 9F ("" with a bus) */
  const char*              sBus;      /* "chip", "open", "grounded" */
  uint32_t                 AutoDetect;
  std::vector<uint8_t>     abProjectId;
  uint8_t                  Ignore2nd;
  int                      Result;
  std::vector<std::string> aLines;    /* logged, in this order */
  std::vector<uint8_t>     abIdAfter; /* the project's abID after the connect */
};

const ID_CASE kIdCases[] = {
    {"AutoDetectFindsTheBuiltInDevice", "EF 40 18", "chip", 1, {0, 0, 0}, 0, 0,
     {"Read SPI Flash Id = 0xEF 40 18", "Found SPI Flash: Simulated SIM25Q128", "Connected successfully"},
     {0xEF, 0x40, 0x18}},
    {"ContinuationCodesAreLeftOut", "7F 7F C2 20 17", "chip", 1, {0, 0, 0}, 0, 0,
     {"Read SPI Flash Id = 0xC2 20 17", "Found SPI Flash: Simulated SIM25L64"}, {0xC2, 0x20, 0x17}},
    {"PartnerWithFifthByte08", "34 2B 19 00 08", "chip", 1, {0, 0, 0}, 0, 0,
     {"Found SPI Flash: Simulated SIM34Q256B"}, {0x34, 0x2B, 0x19}},
    {"PartnerWithFifthByte07IsTheMatch", "34 2B 19 00 07", "chip", 1, {0, 0, 0}, 0, 0,
     {"Found SPI Flash: Simulated SIM34Q256"}, {0x34, 0x2B, 0x19}},
    {"UnknownChip", "12 34 56", "chip", 1, {0xEF, 0x40, 0x18}, 0, -1,
     {"Read SPI Flash Id = 0x12 34 56", "Failed to auto-detect SPI Flash."}, {0x12, 0x34, 0x56}},
    {"VerifyMatches", "EF 40 18", "chip", 0, {0xEF, 0x40, 0x18}, 0, 0,
     {"Verifying Flash Id = 0xEF, 0x40, 0x18...", "O.K."}, {0xEF, 0x40, 0x18}},
    {"VerifyIgnoresTheSecondByte", "EF 60 18", "chip", 0, {0xEF, 0x40, 0x18}, 1, 0, {"O.K."}, {0xEF, 0x40, 0x18}},
    {"VerifyMismatch", "EF 60 18", "chip", 0, {0xEF, 0x40, 0x18}, 0, -1,
     {"ERROR, read: 0xEF, 0x60, 0x18, 0xFF", "Failed to verify Flash Id"}, {0xEF, 0x40, 0x18}},
    /* no chip on the bus: nothing identifies, nothing verifies, the project keeps its ID */
    {"OpenBusAutoDetect", "", "open", 1, {0xEF, 0x40, 0x18}, 0, -1,
     {"Read SPI Flash Id = 0xFF FF FF", "No SPI flash answered the ID read.", "Failed to auto-detect SPI Flash."},
     {0xEF, 0x40, 0x18}},
    {"GroundedBusAutoDetect", "", "grounded", 1, {0xEF, 0x40, 0x18}, 0, -1,
     {"No SPI flash answered the ID read.", "Failed to auto-detect SPI Flash."}, {0xEF, 0x40, 0x18}},
    {"OpenBusAgainstFFFFFF", "", "open", 0, {0xFF, 0xFF, 0xFF}, 0, -1,
     {"No SPI flash answered the ID read.", "Failed to verify Flash Id"}, {0xFF, 0xFF, 0xFF}},
    {"OpenBusAgainstFFFFFFIgnoringSecond", "", "open", 0, {0xFF, 0xFF, 0xFF}, 1, -1,
     {"No SPI flash answered the ID read.", "Failed to verify Flash Id"}, {0xFF, 0xFF, 0xFF}},
    {"GroundedBusAgainst000000", "", "grounded", 0, {0, 0, 0}, 0, -1,
     {"No SPI flash answered the ID read.", "Failed to verify Flash Id"}, {0, 0, 0}},
};

class SpiIdentify : public SpiEngineTest, public ::testing::WithParamInterface<ID_CASE> {};

}  // namespace

TEST_P(SpiIdentify, AtConnect) {
  const ID_CASE& c = GetParam();
  Chip()["id"] = c.sChipId;
  Chip()["bus"] = c.sBus;
  if (std::string(c.sChipId).find("34 2B") == 0) {
    Chip()["size"] = 33554432;
  }
  Start();
  Flash([&](SPI_FLASH_PARAMS& f) {
    f.AutoDetect = c.AutoDetect;
    f.Ignore2ndIdByte = c.Ignore2nd;
    std::memcpy(f.abID, c.abProjectId.data(), 3);
  });
  PROJ_SetModified(0);
  Clear();
  EXPECT_EQ(TARGET_Connect(), c.Result) << Gui.LogText();
  EXPECT_EQ(TARGET_IsConnected(), c.Result == 0 ? 1 : 0);
  EXPECT_TRUE(LoggedInOrder(c.aLines));
  std::unique_ptr<SPI_FLASH_PARAMS> p(new SPI_FLASH_PARAMS());
  PROJ_GetFlashParams(p.get());
  EXPECT_EQ(std::vector<uint8_t>(p->abID, p->abID + 3), c.abIdAfter);
  EXPECT_EQ(PROJ_IsModified(), (c.abIdAfter != c.abProjectId || (c.Result == 0 && c.AutoDetect != 0)) ? 1 : 0);
  /* the ID read: 9F (AutoDetect) or CmdReadID with flags 2, then 42 or 13 bytes with flags 12 */
  std::vector<std::string> v = TraceWith("{\"entry\":1,");
  /* a found device that takes 4-byte addresses after the switch: a second list enters that mode */
  const bool Enters = c.Result == 0 && c.AutoDetect != 0 && p->Dedicated4BAddrMode != 0 && p->NumAddrBytes == 4;
  ASSERT_EQ(v.size(), Enters ? 2u : 1u);
  if (Enters) {
    nlohmann::json e = nlohmann::json::parse(v[1])["descs"];
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]["out"], "06");
    EXPECT_EQ(e[1]["out"], "b7");
  }
  nlohmann::json d = nlohmann::json::parse(v[0])["descs"];
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0]["flags"], 2);
  EXPECT_EQ(d[0]["bits"], 8);
  EXPECT_EQ(d[0]["out"], "9f");
  EXPECT_EQ(d[1]["flags"], 12);
  EXPECT_EQ(d[1]["bits"], c.AutoDetect ? 42 * 8 : 13 * 8);
  if (c.Result != 0) {
    EXPECT_EQ(APP_IsProbeOpen(), 0);
    EXPECT_GE(TraceIndex("\"fn\":\"VEZOREVI_Close\""), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SpiIdentify, ::testing::ValuesIn(kIdCases),
                         [](const ::testing::TestParamInfo<ID_CASE>& i) { return std::string(i.param.sName); });

/* AutoDetect 0 sends the project's CmdReadID, whatever it is. */
TEST_F(SpiEngineTest, VerifySendsTheProjectsReadIdCommand) {
  Start();
  Flash([](SPI_FLASH_PARAMS& f) { f.CmdReadID = 0x90; });
  EXPECT_EQ(TARGET_Connect(), -1);
  std::vector<std::string> v = TraceWith("{\"entry\":1,");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(v[0])["descs"][0]["out"], "90");
  EXPECT_TRUE(HasError("Failed to verify Flash Id"));
}

TEST(SpiIdWords, CompactAndWord) {
  const uint8_t abRaw[] = {0x7F, 0xEF, 0x7F, 0x40, 0x18, 0x08, 0x7F, 0x11};
  uint8_t ab[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(SPI_CompactId(abRaw, sizeof(abRaw), ab, sizeof(ab)), 4u);  /* stops at the out size */
  EXPECT_EQ(std::vector<uint8_t>(ab, ab + 4), (std::vector<uint8_t>{0xEF, 0x40, 0x18, 0x08}));
  uint8_t abShort[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(SPI_CompactId(abRaw, 3, abShort, sizeof(abShort)), 1u);   /* the rest cleared */
  EXPECT_EQ(std::vector<uint8_t>(abShort, abShort + 6), (std::vector<uint8_t>{0xEF, 0, 0, 0, 0, 0}));
  const uint8_t abId[9] = {0xEF, 0x40, 0x18, 0x08, 0x34, 0x00};  /* room for the 4 or 5 bytes read */
  EXPECT_EQ(SPI_GetIdWord(abId, 0), 0x081840EFu);
  EXPECT_EQ(SPI_GetIdWord(abId, 32) & 0xFF, 0x34u);
  EXPECT_EQ(SPI_GetIdWord(abId, 4), 0x4081840Eu);
}
