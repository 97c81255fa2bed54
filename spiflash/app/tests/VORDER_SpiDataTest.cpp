/* The stand-alone programmer's data file of an SPI project, read back by
 * the framework's independent reader (header length H, CRC, index records
 * with their running CRCs, data offsets) and compared with the image. */
#include "APP_SpiAppTestSupport.h"

#include "APP_DATA.h"
#include "SYS_MEM.h"

namespace {

// Runs the data file writer on small memory images and compares the result with values worked out
// by hand. Most tests go through BuildData, which builds the file into sFile, writes it to disk
// and lets the reader fill Checked and Records from there. One test calls VORDER_DAT_WriteSpi
// itself to control the buffer, and the last saves from a data window while allocations fail.
void _AppendText(void* p, const char* s, ...) { static_cast<std::string*>(p)->append(s); }

class VorderSpiDatTest : public SpiAppTest {
protected:
  void SetUp() override {
    SpiAppTest::SetUp();
    StartOn(kVorder5);
  }
  std::vector<std::vector<uint32_t>> Records;
  std::string sFile;
  /* Builds the data file of the image and reads it back. */
  int BuildData(MEMAREA* pImage) {
    // Emptied before the build, so a failed build leaves no records of an earlier one to be
    // compared.
    Records.clear();
    int r = Build(pImage, &sFile);
    if (r == 0) {
      TestWriteFile(P("Vorder.dat"), sFile);
      Checked = Check("dat", P("Vorder.dat"));
      for (const auto& rec : Checked["records"]) {
        Records.push_back(rec.get<std::vector<uint32_t>>());
      }
    }
    return r;
  }
};

TEST_F(VorderSpiDatTest, TwoRangesGiveAlignedBlocksOfAtMost2048Bytes) {
  std::vector<uint8_t> A = Pattern(0x1000, 1), B = Pattern(0x100, 2);
  IMAGE pImg(Image({{0x0, A}, {0x2000, B}}));
  ASSERT_EQ(BuildData(pImg.get()), 0) << Gui.LogText();
  EXPECT_EQ(Checked["header"], "Vorder Data File V1.0 - Generated 2026-12-27 10:05 with Parvi SPI V9.64");
  EXPECT_EQ(Checked["L"], 2048);
  ASSERT_EQ(Records.size(), 3u);
  // Columns are address, length and file offset. The first 2048 bytes hold the header, so data
  // starts at 2048; the 0x1000 bytes of A split into two blocks at 0x0000 and 0x0800, and B
  // follows at 2048 + 4096 = 6144, with no filler for the address gap.
  const uint32_t aWant[3][3] = {{0x0000, 2048, 2048}, {0x0800, 2048, 4096}, {0x2000, 256, 6144}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Records[i][0], aWant[i][0]) << i;
    EXPECT_EQ(Records[i][1], aWant[i][1]) << i;
    EXPECT_EQ(Records[i][2], aWant[i][2]) << i;
  }
  EXPECT_EQ(sFile.substr(2048, 0x1000), std::string(A.begin(), A.end()));
  EXPECT_EQ(sFile.substr(6144), std::string(B.begin(), B.end()));
  EXPECT_TRUE(Logged("Preparing DAT file range: 0x00002000 - 0x000020FF (256 bytes).")) << Gui.LogText();
}

TEST_F(VorderSpiDatTest, GapsInsideAPageAreFilledAndStartsRoundedDown) {
  IMAGE pImg(Image({{0x1010, {1, 2, 3}}, {0x10F0, {4}}}));
  ASSERT_EQ(BuildData(pImg.get()), 0);
  ASSERT_EQ(Records.size(), 1u);
  EXPECT_EQ(Records[0][0], 0x1000u);
  EXPECT_EQ(Records[0][1], 256u);
  // Both ranges lie in the 256-byte page 0x1000 - 0x10FF, so one record covers them; bytes the
  // image does not define are expected as 0xFF.
  std::string sWant(256, '\xFF');
  sWant[0x10] = 1, sWant[0x11] = 2, sWant[0x12] = 3, sWant[0xF0] = 4;
  EXPECT_EQ(sFile.substr(2048), sWant);
}

TEST_F(VorderSpiDatTest, AnEmptyImageGivesNoRecord) {
  IMAGE pImg(MEMAREA_Create());
  ASSERT_EQ(BuildData(pImg.get()), 0);
  EXPECT_TRUE(Records.empty());
  EXPECT_EQ(Checked["L"], 2048);
  EXPECT_EQ(sFile.size(), 2048u);
}

TEST_F(VorderSpiDatTest, APageAbove2048BytesIsRefused) {
  Flash([](SPI_FLASH_PARAMS& f) {
    // A shift of 12 means pages of 4096 bytes, twice the 0x800 limit.
    f.PageSizeShift = 12;
    f.NumPages = 4096;
  });
  IMAGE pImg(Image({{0x0, Pattern(16, 1)}}));
  EXPECT_EQ(BuildData(pImg.get()), -1);
  EXPECT_TRUE(HasError("Failed to prepare DAT file: Exceeded max. supported PageSize (0x800 bytes).")) << Gui.LogText();
}

TEST_F(VorderSpiDatTest, ABufferThatRefusesABlockFailsTheFile) {
  /* a buffer limited to the header and two blocks: the third is refused */
  IMAGE pImg(Image({{0x0, Pattern(0x1800, 3)}}));
  DYNBUFFER Buf;
  ASSERT_EQ(DYNBUFFER_Init(&Buf, nullptr, 2048 + 4096, 2048, 0), 0);
  VORDER_SPI_DAT Dat = {};
  Dat.MinAlignShift = 8;
  Dat.FillByte = 0xFF;
  Dat.pBuffer = &Buf;
  Dat.sProductText = "Parvi SPI V9.64";
  Dat.pImage = pImg.get();
  // _AppendText stores the format text and ignores its arguments, so sErrors is compared with the
  // bare message.
  Dat.pfError = _AppendText;
  std::string sErrors;
  Dat.pUserData = &sErrors;
  EXPECT_EQ(VORDER_DAT_WriteSpi(&Dat), -1);
  EXPECT_EQ(sErrors, "Failed to write DAT file contents to buffer.");
  DYNBUFFER_Free(&Buf);
}

TEST_F(VorderSpiDatTest, NoHalfDataFileIsEverSaved) {
  IMAGE pImg(Image({{0x0, Pattern(0x3000, 4)}}));
  // release() gives up the test's hold on the image, which is used by the window from here on.
  CHexEditor* pWin = APP_CreateDataWindow(nullptr, pImg.release(), "data");
  ASSERT_NE(pWin, nullptr);
  const std::string sPath = P("Vorder.dat");
  bool Saved = false;
  /* every allocation of the save fails in turn: either a whole file or none */
  for (uint32_t k = 0; k < 40 && !Saved; ++k) {
    Clear();
    SYS_TEST_FailAllocationsAfter(k, 1);
    APP_SaveVorderDataFile(sPath.c_str());
    SYS_TEST_FailAllocations(0);
    // The loop stops at the first file that appears, so a partial file left by a failed save would
    // end it too and be caught by the check below.
    Saved = TestExists(sPath);
  }
  ASSERT_TRUE(Saved);
  nlohmann::json j = Check("dat", sPath);
  // 0x3000 bytes are 12288, which makes six blocks of 2048.
  EXPECT_EQ(j["records"].size(), 6u);
}

}  // namespace
