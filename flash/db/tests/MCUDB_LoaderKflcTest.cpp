/* KFLC containers made by the library's packer from the built flash
 * algorithm and from generated KFL loaders parse to what the ELF parser
 * reads from the same loaders; damaged containers are refused with a text
 * that names the field, without reading outside the container or leaving
 * anything allocated. */
#include <gtest/gtest.h>

#include <functional>

#include "FLASH_TestSupport.h"
#include "MCUDB.h"
#include "SYS_MEM.h"

using namespace flashtest;

namespace {

int ParseImage(const Bytes& Image, MCUDB_CMSIS_INFO* pInfo, Reports* pRep) {
  MCUDB_PARSE_PARA P = {};
  P.pInfo = pInfo;
  P.pImage = Image.data();
  P.ImageSize = (uint32_t)Image.size();
  P.AlgoType = FLASH_ALGO_TYPE_CMSIS_DLL;
  P.sScriptRef = "ref";
  P.pfReport = Reports::Fn;
  P.pReportContext = pRep;
  return MCUDB_ParseLoader(&P);
}

/* The container kflc_pack makes of an ELF file with the given options. */
Bytes Pack(const TempDir& Tmp, const std::string& sElf, const std::string& sOptions) {
  std::string sOut = Tmp.Path("out.kflc"), sLog;
  EXPECT_EQ(RunCommand("'" + Packer() + "' " + sOptions + " '" + sElf + "' '" + sOut + "'", &sLog), 0) << sLog;
  return ReadBytes(sOut);
}

/* Every field of two parsed loaders except the data address (and, when
 * asked, the image bytes). */
void ExpectSameLoader(const MCUDB_CMSIS_INFO& a, const MCUDB_CMSIS_INFO& b, bool SameImage, const std::string& sWhat) {
  EXPECT_EQ(a.PageSize, b.PageSize) << sWhat;
  EXPECT_EQ(a.IsAArch64, b.IsAArch64) << sWhat;
  EXPECT_EQ(a.GoIntEn, b.GoIntEn) << sWhat;
  EXPECT_EQ(a.Flags, b.Flags) << sWhat;
  EXPECT_EQ(a.MaxEraseBlock, b.MaxEraseBlock) << sWhat;
  EXPECT_EQ(a.ErasedValue, b.ErasedValue) << sWhat;
  EXPECT_EQ(std::vector<int32_t>(a.aEntryOff, a.aEntryOff + FLASH_NUM_LDR_ENTRIES),
            std::vector<int32_t>(b.aEntryOff, b.aEntryOff + FLASH_NUM_LDR_ENTRIES))
      << sWhat;
  EXPECT_EQ(a.ProgramTimeout, b.ProgramTimeout) << sWhat;
  EXPECT_EQ(a.EraseTimeout, b.EraseTimeout) << sWhat;
  ASSERT_EQ(a.ImageSize, b.ImageSize) << sWhat;
  if (SameImage) {
    EXPECT_EQ(Bytes(a.pImage, a.pImage + a.ImageSize), Bytes(b.pImage, b.pImage + b.ImageSize)) << sWhat;
  }
  EXPECT_STREQ(a.sScriptRef, b.sScriptRef) << sWhat;
  EXPECT_EQ(std::vector<FLASH_SECTOR_REGION>(a.aRegions, a.aRegions + FLASH_MAX_REGIONS),
            std::vector<FLASH_SECTOR_REGION>(b.aRegions, b.aRegions + FLASH_MAX_REGIONS))
      << sWhat;
}

TEST(McudbLoaderKflc, PackedFlashAlgorithmParsesLikeItsElf) {
  TempDir Tmp;
  const std::string sElf = TargetFile("flash_algo.elf");
  MCUDB_CMSIS_INFO Elf;
  Reports Rep;
  ASSERT_EQ(ParseImage(ReadBytes(sElf), &Elf, &Rep), 0) << Rep.Joined();
  struct Form {
    const char* sOptions;
    uint32_t    Load;
    bool        Swapped;
  } const aForm[] = {{"", 0, false}, {"--literal", 0, false}, {"--window 0", 0, false},
                     {"--swap", 0, true}, {"--load 0x20000000", 0x20000000, false}};
  size_t Greedy = 0, Literal = 0;
  for (const Form& f : aForm) {
    Bytes C = Pack(Tmp, sElf, f.sOptions);
    ASSERT_GT(C.size(), 32u) << f.sOptions;
    if (std::string(f.sOptions).empty()) {
      Greedy = C.size();
    } else if (std::string(f.sOptions) == "--literal") {
      Literal = C.size();
    }
    EXPECT_EQ(ReadBytes(TargetFile("flash_algo.kflc")) == C, std::string(f.sOptions).empty());
    MCUDB_CMSIS_INFO K;
    ASSERT_EQ(ParseImage(C, &K, &Rep), 0) << f.sOptions << ": " << Rep.Joined();
    ExpectSameLoader(K, Elf, !f.Swapped, f.sOptions);
    EXPECT_EQ(K.DataAddr, f.Load + Elf.DataAddr) << f.sOptions;  /* load address + data offset */
    if (f.Swapped) {
      const uint32_t Fd = GetU32(C, 16);
      EXPECT_EQ(C[6] & 2, 2);
      EXPECT_EQ(K.pImage[Fd + 140], 0x00);  /* page size 0x400 stored big endian */
      EXPECT_EQ(K.pImage[Fd + 142], 0x04);
      EXPECT_EQ(K.pImage[Fd + 152], 100);   /* the time-out stays little endian */
    }
    MCUDB_FreeCMSISInfo(&K);
  }
  EXPECT_LT(Greedy, Literal);
  MCUDB_FreeCMSISInfo(&Elf);
}

TEST(McudbLoaderKflc, KflEntriesAndVariablesTravelAsSymbolWords) {
  TempDir Tmp;
  LoaderSpec s;
  s.Is64 = true;
  s.Extra = {{"KOVREN_FL_Prepare", 0xE1, 8, 2, 1},  {"KOVREN_OPEN_GetFlashInfo", 0xF1, 4, 2, 1},
             {"KOVREN_FL_Verify", 0xF5, 4, 2, 1},   {"KOVREN_FL_EraseChip", 0xF9, 4, 2, 1},
             {"KOVREN_FL_GoIntEn", 0x100, 1, 1, 2}, {"KOVREN_FL_Flags", 0x100, 4, 1, 2},
             {"KOVREN_FL_MaxBlocksizeErase", 0x104 + 136, 4, 1, 3}};
  WriteBytes(Tmp.Path("kfl.elf"), BuildLoader(s));
  MCUDB_CMSIS_INFO Elf, K;
  Reports Rep;
  ASSERT_EQ(ParseImage(ReadBytes(Tmp.Path("kfl.elf")), &Elf, &Rep), 0) << Rep.Joined();
  ASSERT_EQ(ParseImage(Pack(Tmp, Tmp.Path("kfl.elf"), "--load 0x1000"), &K, &Rep), 0) << Rep.Joined();
  ExpectSameLoader(K, Elf, true, "KFL loader");
  EXPECT_EQ(K.IsAArch64, 1);
  EXPECT_EQ(K.GoIntEn, 1);
  EXPECT_EQ(K.Flags, 1u);
  EXPECT_EQ(K.MaxEraseBlock, 0x18000u);
  EXPECT_EQ(MCUDB_GetEntryOffset(&K, FLASH_LDR_KFL_GET_FLASH_INFO), 0xF1);
  EXPECT_EQ(MCUDB_GetEntryOffset(&K, FLASH_LDR_KFL_ERASE_CHIP), 0xF9);
  EXPECT_EQ(K.DataAddr, 0x1100u);
  MCUDB_FreeCMSISInfo(&Elf);
  MCUDB_FreeCMSISInfo(&K);
}

TEST(McudbLoaderKflc, DamagedContainersAreRefusedByField) {
  TempDir Tmp;
  const Bytes Good = Pack(Tmp, TargetFile("flash_algo.elf"), "");
  ASSERT_GT(Good.size(), 40u);
  const uint32_t ImageSize = GetU32(Good, 12), NumWords = GetU32(Good, 28);
  ASSERT_GT(NumWords, 0u);
  struct Case {
    const char* sWhat;
    std::function<void(Bytes&)> Damage;
    std::string sText;
  } const aCase[] = {
      {"cut inside the header", [](Bytes& c) { c.resize(20); }, "Algo error: The KFLC container is cut short (20 bytes)."},
      {"symbol words beyond the end", [](Bytes& c) { PutU32(c, 28, 0x40000000); },
       "Algo error: KFLC symbol table lies outside the container."},
      {"FlashDevice below its fixed part", [](Bytes& c) { PutU32(c, 20, 159); },
       "Algo error: FlashDevice.SectorInfo[] NumEntries = 536870911, max. allowed = 512"},
      {"image size 0", [](Bytes& c) { PutU32(c, 12, 0); }, "Specified flashloader exceeds max. size of 512 KB."},
      {"image size above 512 KB", [](Bytes& c) { PutU32(c, 12, 0x80001); },
       "Specified flashloader exceeds max. size of 512 KB."},
      {"image size one more than the stream", [=](Bytes& c) { PutU32(c, 12, ImageSize + 1); },
       "Error while decompressing RAMCode."},
      {"stream cut short", [](Bytes& c) { c.resize(c.size() - 3); }, "Error while decompressing RAMCode."},
      {"FlashDevice beyond the image", [=](Bytes& c) { PutU32(c, 16, ImageSize - 100); },
       "Algo error: FlashDevice lies outside the loader image."},
      {"FlashDevice offset wraps", [](Bytes& c) { PutU32(c, 16, 0xFFFFFF00u); },
       "Algo error: FlashDevice lies outside the loader image."},
      {"data segment beyond the image", [=](Bytes& c) { PutU32(c, 24, ImageSize + 1); },
       "Algo error: The data segment lies outside the loader image."},
      {"entry beyond the image", [](Bytes& c) { PutU32(c, 32, 0x00FFFFF0u); },
       "Algo error: Symbol word 0 (kind 0) points outside the loader image."},
      {"flags word beyond the image", [=](Bytes& c) { PutU32(c, 32, (25u << 24) | (ImageSize - 2)); },
       "Algo error: Symbol word 0 (kind 25) points outside the loader image."},
  };
  for (const Case& c : aCase) {
    Bytes C = Good;
    c.Damage(C);
    MCUDB_CMSIS_INFO I;
    Reports Rep;
    EXPECT_EQ(ParseImage(C, &I, &Rep), -1) << c.sWhat;
    ASSERT_EQ(Rep.Texts.size(), 1u) << c.sWhat << ": " << Rep.Joined();
    EXPECT_EQ(Rep.Texts[0], c.sText) << c.sWhat;
    EXPECT_EQ(I.pImage, nullptr) << c.sWhat;
  }
  /* Unknown kinds are skipped; kind 24 needs no offset. */
  Bytes C = Good;
  PutU32(C, 32, (27u << 24) | 0xFFFFFF);
  MCUDB_CMSIS_INFO I;
  Reports Rep;
  ASSERT_EQ(ParseImage(C, &I, &Rep), 0) << Rep.Joined();
  EXPECT_EQ(MCUDB_GetEntryOffset(&I, FLASH_LDR_INIT), -1);
  MCUDB_FreeCMSISInfo(&I);
  PutU32(C, 32, (24u << 24) | 0xFFFFFF);
  ASSERT_EQ(ParseImage(C, &I, &Rep), 0) << Rep.Joined();
  EXPECT_EQ(I.GoIntEn, 1);
  MCUDB_FreeCMSISInfo(&I);
}

TEST(McudbLoaderKflc, FailedDecompressionLeavesNoHeapBlocks) {
  TempDir Tmp;
  Bytes C = Pack(Tmp, TargetFile("flash_algo.elf"), "");
  ASSERT_EQ(SYS_TEST_SetDebugHeap(1), 0);
  uint32_t Before = 0, After = 0;
  SYS_TEST_GetHeapInfo(&Before, nullptr, nullptr);
  PutU32(C, 12, GetU32(C, 12) + 1);  /* the stream ends before the image does */
  MCUDB_CMSIS_INFO I;
  Reports Rep;
  EXPECT_EQ(ParseImage(C, &I, &Rep), -1);
  SYS_TEST_GetHeapInfo(&After, nullptr, nullptr);
  EXPECT_EQ(After, Before);
  EXPECT_EQ(SYS_TEST_SetDebugHeap(0), 0);
}

}  // namespace
