/* Program, verify and erase through the target operations on the external
 * and RAMLess banks: a NOR bank that detects its chip and runs the
 * library's NOR RAM code, a NOR bank taken from the flash-device list, the
 * NOR bank of a loader with its own script prepare and restore (two chips
 * side by side), and internal flash whose loader has only script
 * functions. Each case ends with the operation's success text, and the NOR
 * or the flash read through the back door holds the image, then is erased. */
#include "FLASHDEV.h"
#include "TARGET_OpsTestSupport.h"

namespace {

enum class Bank { FromDevice, AutoDetect, FromList };

struct Case {
  const char* sName;
  const char* sDevice;
  Bank        Extra;   /* the bank appended to the device's banks, if any */
  const char* sImage;  /* srec_cat arguments */
  uint32_t    Addr;    /* the sectors the image touches */
  uint32_t    Size;
  std::vector<std::string> aLogged;  /* lines the program and verify logs */
  std::vector<std::string> aOrder;   /* trace lines in this order */
  bool        NoQuery;               /* no CFI query written to the chip */
  int         VerifyType;            /* 1 CRC, 2 read back */
  const char* sEraseTrace;           /* a trace line of the chip erase, or null */
};
void PrintTo(const Case& c, std::ostream* pOut) { *pOut << c.sName; }  /* the CTest name shows the case's name */

const uint32_t kNor = 0x60000000;

const Case kCases[] = {
    {"AutoDetectedNor", "SIM-CM4-NOR", Bank::AutoDetect,
     "-generate 0x60001100 0x60005300 -repeat-string Parvi", kNor, 0x6000,
     {"Start of determining flash info (Bank 1 @ 0x60000000)", "8 * 8 KB @ 0x60000000"},
     {},
     false, 1, nullptr},
    {"ListNor", "SIM-CM4-NOR", Bank::FromList,
     "-generate 0x60001100 0x60005300 -repeat-data 0x11 0x22 0x33 0x44", kNor, 0x6000,
     {"15 * 64 KB @ 0x6000"},
     {},
     true, 1, nullptr},
    {"ScriptNorTwoChips", "SIM-CM4-EXT2", Bank::FromDevice,
     "-generate 0x60003F00 0x60004200 -repeat-string Parvi", kNor, 0x8000,
     {"External bus: NOR chip select enabled"},
     {"{\"script\":\"FLASH_Prepare\"", "{\"command\":\"DisableFlashDL\"}", "{\"script\":\"FLASH_Restore\"",
      "{\"command\":\"EnableFlashDL\"}"},
     false, 1, nullptr},
    {"RamlessFlash", "SIM-CM4-EXT", Bank::FromDevice,
     "-generate 0x4100 0x5300 -repeat-data 0x5A 0xA5 0x0F", 0x4000, 0x4000,
     /* the loader's own verify, a script that reads the flash back */
     {"Using the native verify function of the flash algorithm"},
     {"{\"script\":\"FLASH_Prepare\"", "{\"script\":\"FLASH_Program\",\"args\":[16384,768,",
      "{\"script\":\"FLASH_Verify\",\"args\":[16384,768,", "{\"script\":\"FLASH_Restore\""},
     false, 1, "{\"script\":\"FLASH_Erase\""},
};

class ExtProgramTest : public OpsTest, public ::testing::WithParamInterface<Case> {
protected:
  std::string DeviceName() const override { return GetParam().sDevice; }
  void Configure() override {
    /* the external bus controller the type-13 script sets up */
    Sim().Config["targets"]["board1"]["mmio"] = nlohmann::json::array({nlohmann::json::array({"0xA0000000", "0x1000"})});
  }
  void SetUp() override {
    OpsTest::SetUp();
    if (GetParam().Extra != Bank::FromDevice) {
      AddAutoDetectBank();
    }
    if (GetParam().Extra == Bank::FromList) {
      int Dev = FLASHDEV_FindDevice("SIM-NOR16-1M");
      ASSERT_GT(Dev, 0) << "the shipped list holds the simulated chip";
      Banks([&](PROJ_FLASH& f) {
        f.aBanks[f.NumBanks - 1].AutoDetect = 0;
        f.aBanks[f.NumBanks - 1].DeviceIndex = (uint32_t)Dev;
      });
    }
    NextCase();
  }
  /* The index of the first trace line since the mark containing s at or after From, or -1. */
  int TraceFrom(const std::string& s, int From) const {
    std::vector<std::string> v = pSim->Trace();
    for (int i = From < 0 ? 0 : From; i < (int)v.size(); ++i) {
      if (v[i].find(s) != std::string::npos) {
        return i;
      }
    }
    return -1;
  }
};

}  // namespace

TEST_P(ExtProgramTest, ProgramVerifyAndEraseChipLeaveTheMemoryAsReported) {
  const Case& c = GetParam();
  Performance([&](PROJ_PERFORMANCE& p) { p.VerifyType = (uint8_t)c.VerifyType; });
  MEMAREA* pImg = Generate(c.sImage);
  TARGET_ProgramVerify(pImg);
  EXPECT_TRUE(Errors().empty()) << Gui.LogText();
  char ac[128] = "Target programmed and verified successfully";
  if (c.VerifyType == 1) {
    std::snprintf(ac, sizeof(ac), "Target programmed and verified successfully (CRC = 0x%.8X)",
                  TestCrc32(Bytes(pImg, c.Addr, c.Size)));
  }
  EXPECT_TRUE(Completed(ac)) << ac << "\n" << Gui.LogText();
  for (const std::string& s : c.aLogged) {
    EXPECT_TRUE(Logged(s)) << s << "\n" << Gui.LogText();
  }
  int At = 0;
  for (const std::string& s : c.aOrder) {
    int i = TraceFrom(s, At);
    EXPECT_GE(i, At) << s << " after trace line " << At;
    At = i < 0 ? At : i + 1;
  }
  if (c.NoQuery) {
    EXPECT_EQ(Sim().CountTrace("{\"fn\":\"VEZOREVI_WriteU16\""), 0u) << "no CFI query";
  }
  EXPECT_EQ(Peek(c.Addr, c.Size), Bytes(pImg, c.Addr, c.Size)) << "untouched bytes of the sectors 0xFF";

  NextCase();
  TARGET_EraseChip();
  EXPECT_TRUE(Errors().empty()) << Gui.LogText();
  EXPECT_TRUE(Completed("Erase operation completed successfully")) << Gui.LogText();
  if (c.sEraseTrace != nullptr) {
    EXPECT_GE(TraceFrom(c.sEraseTrace, 0), 0) << c.sEraseTrace;
  }
  EXPECT_EQ(Peek(c.Addr, c.Size), std::vector<uint8_t>(c.Size, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(Banks, ExtProgramTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.sName); });
