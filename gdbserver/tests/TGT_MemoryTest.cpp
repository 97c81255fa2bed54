/* Memory and download: read failures, the read-back verify with its stack
 * and heap buffers, and a refused write that is not reported as written. */
#include "TGT_TestBench.h"

#include "SYS_MEM.h"

namespace {

struct TgtMemory : public TgtBench {};

constexpr uint32_t kFlashSpare = 0x3F000;  /* flash the firmware does not use */
constexpr uint32_t kTestArea = 0x2000C000; /* RAM the firmware never touches */

TEST_F(TgtMemory, AFailedReadGivesNoBytesAndAWarning) {
  Connect();
  uint8_t ab[8];
  EXPECT_EQ(TGT_ReadMem(0x60000000, ab, sizeof(ab)), 0u);
  EXPECT_TRUE(HasLine("^WARNING: Failed to read memory @ address 0x60000000$")) << TB_Output();
  EXPECT_EQ(TGT_ReadMem(kTestArea, ab, 0), 0u);
  uint32_t v = 0;
  EXPECT_EQ(TGT_WriteU32(kTestArea, 0xA1B2C3D4u), 0);
  EXPECT_EQ(TGT_ReadU32(kTestArea, &v), 0);
  EXPECT_EQ(v, 0xA1B2C3D4u);
  EXPECT_NE(TGT_ReadU32(0x60000000, &v), 0);
}

TEST_F(TgtMemory, AVerifyMismatchNamesTheFirstByteAndKeepsTheCount) {
  Connect(R"({"targets": {"board": {"flash_ctrl": {"readback_differs_at": [)" + std::to_string(kFlashSpare + 5) +
          "]}}}}");
  TGT_GetSettings()->VerifyDownload = 1;
  std::vector<uint8_t> Data(16, 0xCD);
  EXPECT_EQ(TGT_Download(kFlashSpare, Data.data(), (uint32_t)Data.size()), 16u);
  EXPECT_TRUE(HasLine("^Downloading 16 bytes @ address 0x0003F000 - Verify failed \\(expected 0xCD read 0x32 @ "
                      "0x0003F005\\)$"))
      << TB_Output();
  EXPECT_EQ(TGT_Download(kTestArea, Data.data(), (uint32_t)Data.size()), 16u);
  EXPECT_TRUE(HasLine("^Downloading 16 bytes @ address 0x2000C000 - Verified OK$"));
  EXPECT_EQ(TGT_Download(kTestArea, Data.data(), 0), 0u);
}

/* Live debug-heap blocks when the verify result is printed. */
uint32_t _BlocksAtDownload = 0, _BlocksAtVerify = 0;
void _CountBlocks(const char* sText) {
  uint32_t n = 0;
  SYS_TEST_GetHeapInfo(&n, nullptr, nullptr);
  if (std::strncmp(sText, "Downloading", 11) == 0) {
    _BlocksAtDownload = n;
  } else if (std::strncmp(sText, " - Verified OK", 14) == 0) {
    _BlocksAtVerify = n;
  }
}

TEST_F(TgtMemory, VerifyBuffersAbove2048BytesComeFromTheHeap) {
  ASSERT_EQ(SYS_TEST_SetDebugHeap(1), 0);  /* before the layer allocates anything */
  Connect();
  TGT_GetSettings()->VerifyDownload = 1;
  TB_SetOutputHook(_CountBlocks);
  std::vector<uint8_t> Data(2049, 0x5A);
  for (uint32_t n : {2048u, 2049u}) {
    SCOPED_TRACE(n);
    _BlocksAtDownload = _BlocksAtVerify = 0;
    EXPECT_EQ(TGT_Download(kTestArea, Data.data(), n), n);
    EXPECT_GT(_BlocksAtDownload, 0u);
    EXPECT_EQ(_BlocksAtVerify - _BlocksAtDownload, n > 2048 ? 1u : 0u);
  }
  TB_SetOutputHook(nullptr);
  SYS_TEST_FailAllocations(1);  /* no heap block for the buffer: the download still counts */
  EXPECT_EQ(TGT_Download(kTestArea, Data.data(), 2049), 2049u);
  SYS_TEST_FailAllocations(0);
  EXPECT_TRUE(HasLine(" - Could not allocate memory for data verification buffer$")) << TB_Output();
  TGT_Disconnect();  /* frees the layer's blocks in the mode they came from */
}

TEST_F(TgtMemory, ARefusedFlashDownloadIsNotReportedAsWritten) {
  Connect();
  uint8_t abBefore[64], abAfter[64];
  ASSERT_EQ(m_pfRead(kFlashSpare, sizeof(abBefore), abBefore), 64);
  ASSERT_EQ(VEZOREVI_ExecCommand("DisableFlashDL", nullptr, 0), 0);
  std::vector<uint8_t> Data(64, 0x00);
  EXPECT_EQ(TGT_Download(kFlashSpare, Data.data(), 64), 0u);
  ASSERT_EQ(m_pfRead(kFlashSpare, sizeof(abAfter), abAfter), 64);
  EXPECT_EQ(std::memcmp(abBefore, abAfter, 64), 0);
  EXPECT_TRUE(HasLine("^Downloading 64 bytes @ address 0x0003F000")) << TB_Output();
  EXPECT_EQ(TB_Output().back(), '\n');  /* the line is ended */
  EXPECT_EQ(TGT_Download(kTestArea, Data.data(), 64), 64u);
  EXPECT_EQ(TGT_Download(0x60000000, Data.data(), 64), 0u);  /* unmapped */
}

}  // namespace
