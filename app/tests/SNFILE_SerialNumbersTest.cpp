/* Production serial numbers: the data written at SNAddr with and without an
 * S/N list file, the list's refusals, the serial file read and advanced. */
#include "SNFILE.h"

#include <functional>

#include "APP_TestSupport.h"

namespace {

// Runs the production serial number code against an opened project and a small image, and checks
// what ends up in the image, the project settings and the serial file. SetUp opens the project,
// builds the image and begins an operation; Prod then adjusts the settings, a case writes the
// serial or list file, calls an SNFILE_ function and reads the result back with At or SNValue.
// pImg is the state they share: NewImage replaces it, and TearDown frees it after the operation
// has ended.
class SerialNumbers : public AppTest {
protected:
  MEMAREA* pImg = nullptr;

  void SetUp() override {
    AppTest::SetUp();
    StartSim();
    ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
    NewImage();
    APP_BeginOperation("Production");
  }
  /* 0x100 bytes of 0xAA at 0x1000. */
  void NewImage() {
    MEMAREA_Delete(pImg);
    pImg = MEMAREA_Create();
    std::vector<uint8_t> a(0x100, 0xAA);
    ASSERT_EQ(MEMAREA_AddData(pImg, 0x1000, (uint32_t)a.size(), a.data()), 0);
  }
  void TearDown() override {
    APP_EndOperationEx(nullptr);
    MEMAREA_Delete(pImg);
    AppTest::TearDown();
  }
  // Applies f on top of the project's current settings, so fields that neither f nor the three
  // defaults set keep their value from the previous call. f runs last and can override the
  // defaults.
  void Prod(const std::function<void(PROJ_PRODUCTION&)>& f) {
    std::unique_ptr<PROJ_PRODUCTION> p(new PROJ_PRODUCTION);
    PROJ_GetProductionSettings(p.get());
    p->ProgramSN = 1;
    p->SNAddr = 0x1010;
    p->SNInc = 1;
    f(*p);
    PROJ_SetProductionSettings(p.get());
  }
  std::string File(const char* sSuffix) {
    char ac[1024];
    EXPECT_EQ(PROJ_MakeSNFilePath(sSuffix, ac, sizeof(ac)), 0);
    return ac;
  }
  std::vector<uint8_t> At(uint32_t Addr, uint32_t n) {
    std::vector<uint8_t> v(n);
    uint8_t Valid[64];
    uint64_t BlockAddr = 0;
    EXPECT_EQ(MEMAREA_GetNextBlock(pImg, Addr, Addr + n - 1, 0, 0, v.data(), Valid, &BlockAddr, n, 0, 0), n);
    return v;
  }
  uint32_t SNValue() {
    std::unique_ptr<PROJ_PRODUCTION> p(new PROJ_PRODUCTION);
    PROJ_GetProductionSettings(p.get());
    return p->SNValue;
  }
};

}  // namespace

TEST_F(SerialNumbers, WithoutAListTheNumberAndItsComplementAreWritten) {
  struct Case {
    uint32_t             SNLen;
    std::vector<uint8_t> Want;  /* from SNAddr, then one 0xAA of the image */
  } const aCases[] = {
      {4, {0xE8, 0x03, 0x00, 0x00, 0xAA}},
      {8, {0xE8, 0x03, 0x00, 0x00, 0x17, 0xFC, 0xFF, 0xFF, 0xAA}},
  };
  // The image is not renewed between rows, so the 4-byte row has to come first: after the 8-byte
  // one, the byte at 0x1014 would be 0x17 instead of 0xAA. 1000 is 0x3E8, written low byte first,
  // and its complement 0xFFFFFC17 follows when SNLen is 8.
  for (const Case& c : aCases) {
    Prod([&](PROJ_PRODUCTION& p) { p.SNLen = c.SNLen; });
    TestWriteFile(File("_Serial"), "1000");
    EXPECT_EQ(SNFILE_PrepareSNData(pImg), 0);
    EXPECT_EQ(At(0x1010, (uint32_t)c.Want.size()), c.Want) << c.SNLen;
    EXPECT_TRUE(Logged("No SN list file detected."));
  }
  EXPECT_EQ(SNFILE_AdvanceSN(), 0);
  EXPECT_EQ(SNValue(), 1001u);
  EXPECT_EQ(TestReadFile(File("_Serial")), "1001");
}

TEST_F(SerialNumbers, AListLineGivesTheBytesAndABadOneWritesNothing) {
  TestWriteFile(File("_SNList"), "00112233\n44556677AABB\n4455\n8899AABB\n");
  struct Case {
    uint32_t             SNValue;
    uint32_t             SNLen;
    int                  Result;
    std::vector<uint8_t> Want;
  } const aCases[] = {
      {1, 4, 0, {0x44, 0x55, 0x66, 0x77, 0xAA}},
      {0, 2, 0, {0x00, 0x11, 0xAA}},
      {2, 4, -1, {0xAA, 0xAA, 0xAA, 0xAA}},  /* shorter than 2 x SNLen before its line end */
      {7, 4, -1, {0xAA, 0xAA, 0xAA, 0xAA}},  /* fewer lines than the number */
  };
  for (const Case& c : aCases) {
    Prod([&](PROJ_PRODUCTION& p) { p.SNLen = c.SNLen; });
    TestWriteFile(File("_Serial"), std::to_string(c.SNValue));
    NewImage();
    Gui.ClearLog();
    EXPECT_EQ(SNFILE_PrepareSNData(pImg), c.Result) << c.SNValue;
    EXPECT_EQ(At(0x1010, (uint32_t)c.Want.size()), c.Want) << c.SNValue;
    if (c.Result < 0) {
      EXPECT_TRUE(Logged("Could not read data for SN=" + std::to_string(c.SNValue) + " from file [" + File("_SNList") +
                         "]"))
          << Gui.LogText();
    }
  }
}

TEST_F(SerialNumbers, SNLenAbove32Programs32Bytes) {
  std::string sLine;
  for (int i = 0; i < 40; ++i) {
    char ac[3];
    std::snprintf(ac, sizeof(ac), "%02X", i + 1);
    sLine += ac;
  }
  TestWriteFile(File("_SNList"), sLine + "\n");
  Prod([](PROJ_PRODUCTION& p) {
    p.SNLen = 40;
    p.SNValue = 0;
  });
  TestWriteFile(File("_Serial"), "0");
  EXPECT_EQ(SNFILE_PrepareSNData(pImg), 0);
  // The line holds the bytes 1 to 40, so reading 33 shows both the last one written, 32, and the
  // first one left alone.
  std::vector<uint8_t> v = At(0x1010, 33);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[31], 32);
  EXPECT_EQ(v[32], 0xAA);
}

TEST_F(SerialNumbers, TheSerialFileIsReadAsNumberAndTheNumberWraps) {
  struct Case {
    const char* sText;
    uint32_t    Value;
  } const aCases[] = {{"0x10", 16}, {"1234", 1234}, {"none", 0}};
  for (const Case& c : aCases) {
    // 77 is in none of the rows, so text that is not a number is seen to give 0 and not to leave
    // the old value.
    Prod([](PROJ_PRODUCTION& p) { p.SNValue = 77; });
    TestWriteFile(File("_Serial"), c.sText);
    SNFILE_ReadSerialFile(nullptr);
    EXPECT_EQ(SNValue(), c.Value) << c.sText;
  }
  // Adding SNInc, which Prod sets to 1, overflows the 32-bit number to 0.
  Prod([](PROJ_PRODUCTION& p) { p.SNValue = 0xFFFFFFFFu; });
  EXPECT_EQ(SNFILE_AdvanceSN(), 0);
  EXPECT_EQ(SNValue(), 0u);
  EXPECT_EQ(TestReadFile(File("_Serial")), "0");
}

TEST_F(SerialNumbers, OpeningAProjectTakesTheNextNumberFromItsSerialFile) {
  Prod([](PROJ_PRODUCTION& p) { p.SNValue = 5; });
  TestWriteFile(File("_Serial"), "4242");
  PROJ_SetModified(0);
  ASSERT_EQ(PROJ_Close(), 0);
  ASSERT_EQ(PROJ_Open(P("sim-cm4f.parvi").c_str()), 0);
  EXPECT_EQ(SNValue(), 4242u);
  EXPECT_EQ(PROJ_IsModified(), 0) << "the number is the serial file's, not a change of the project";
}
