/*
 * flashrom as an independent witness of what the engine leaves on the
 * chip: the simulated chip's state file is a raw image of the format of
 * flashrom's dummy programmer, so a copy of it is handed to flashrom
 * (which writes its image back at exit), and flashrom's own runs on its
 * emulated chip are compared with the engine's. CTest label "flashrom".
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <set>

#include "PROJ_SPI.h"
#include "SPI_EngineTestSupport.h"

namespace {

constexpr uint32_t kMiB16 = 16u * 1024 * 1024;

class SpiFlashrom : public SpiEngineTest {
public:
  static std::vector<uint8_t> Random(size_t n, uint32_t Seed) {
    std::mt19937 g(Seed);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i += 4) {
      const uint32_t w = g();
      for (size_t k = 0; k < 4 && i + k < n; ++k) {
        v[i + k] = (uint8_t)(w >> (8 * k));
      }
    }
    return v;
  }
  static void WriteBin(const std::string& sPath, const std::vector<uint8_t>& v) {
    std::ofstream f(sPath, std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()), (std::streamsize)v.size());
  }
  static std::vector<uint8_t> ReadBin(const std::string& sPath) {
    std::ifstream f(sPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  /* flashrom's exit code and its output. */
  static int Flashrom(const std::string& sArgs, std::string* psOut) {
    FILE* p = popen(("flashrom " + sArgs + " 2>&1").c_str(), "r");
    if (p == nullptr) {
      return -1;
    }
    char ac[4096];
    size_t n;
    psOut->clear();
    while ((n = fread(ac, 1, sizeof(ac), p)) > 0) {
      psOut->append(ac, n);
    }
    return pclose(p);
  }
  /* The library keeps the chip in state_dir: the case's folder "state". */
  void UseStateDir() {
    mkdir(P("state").c_str(), 0700);
    Library()["state_dir"] = P("state");
  }
  /* A copy of the chip file, written now. */
  std::string CopyOfChipFile(const std::string& sName) {
    auto pfSave = reinterpret_cast<int (*)(void)>(PROBEDLL_GetFunc("SIMPROBE_SaveState"));
    EXPECT_EQ(pfSave(), 0);
    EXPECT_TRUE(TestCopyFile(P("state/spi_spi.bin"), P(sName)));
    return P(sName);
  }
};

struct MODE_CASE {
  const char* sName;
  bool        Download;
};

class SpiFlashromProgram : public SpiFlashrom, public ::testing::WithParamInterface<MODE_CASE> {};

}  // namespace

/* A random 16 MiB image into the erased chip, in download mode and through
 * page lists (entries 45 and 72 hidden); flashrom verifies the chip file. */
TEST_P(SpiFlashromProgram, RandomImageVerifiedByFlashrom) {
  UseStateDir();
  if (!GetParam().Download) {
    Library()["hide_entries"] = {45, 72};
  }
  Start();
  const uint8_t abId[3] = {0xEF, 0x40, 0x18};
  ASSERT_GE(FLASHDB_SelectDevice(FLASHDB_FindById(0x1840EF, abId, 3), 0), 0);
  ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
  ASSERT_EQ(SPI_IsDownloadMode(), GetParam().Download ? 1 : 0);
  const std::vector<uint8_t> Data = Random(kMiB16, 68);
  IMAGE p(MEMAREA_Create());
  ASSERT_EQ(MEMAREA_AddData(p.get(), 0, Data.size(), Data.data()), 0);
  WriteBin(P("image.bin"), Data);
  Clear();
  TARGET_Program(p.get(), 1);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_TRUE(Logged("Target programmed successfully"));
  EXPECT_TRUE(ReadSpi(0, kMiB16) == Data);
  std::string sOut;
  EXPECT_EQ(Flashrom("-p dummy:emulate=W25Q128FV,image=" + CopyOfChipFile("chip.bin") + " -c W25Q128.V -v " +
                         P("image.bin"),
                     &sOut),
            0)
      << sOut;
  EXPECT_NE(sOut.find("VERIFIED"), std::string::npos) << sOut;
}

INSTANTIATE_TEST_SUITE_P(Table, SpiFlashromProgram,
                         ::testing::Values(MODE_CASE{"Download", true}, MODE_CASE{"Lists", false}),
                         [](const ::testing::TestParamInfo<MODE_CASE>& i) { return std::string(i.param.sName); });

/* 4 KiB sectors, an old random image in the chip, a new one with 40 changed
 * blocks (each change sets a 0 bit to 1): auto programming with compare
 * erases exactly those blocks, as flashrom's own write of the same images
 * does; both end with the new image. */
TEST_F(SpiFlashrom, CompareErasesWhatFlashromErases) {
  UseStateDir();
  const std::vector<uint8_t> Old = Random(kMiB16, 9);
  WriteBin(P("state/spi_spi.bin"), Old);
  WriteBin(P("old.bin"), Old);
  Start();
  FLASHDB_SelectDevice(-1, 0);
  Flash([](SPI_FLASH_PARAMS& f) {
    f.CmdEraseSector = 0x20;
    f.SectorSizeShift = 12;
  });
  Production([](SPI_PROJ_PRODUCTION& r) {
    r.AutoPerformsErase = r.AutoPerformsProgram = r.AutoPerformsVerify = 1;
    r.EraseType = 1;
    r.PerformCompare = 1;
  });
  std::vector<uint8_t> New = Old;
  std::mt19937 g(40);
  std::set<uint32_t> Blocks;
  while (Blocks.size() < 40) {
    Blocks.insert((uint32_t)(g() % (kMiB16 / 4096)) * 4096);
  }
  for (uint32_t b : Blocks) {
    uint32_t At = b + (uint32_t)(g() % 4096);
    while (New[At] == 0xFF) {
      ++At;
    }
    New[At] |= (uint8_t)(~New[At] & (New[At] + 1));  /* its lowest 0 bit set */
  }
  WriteBin(P("new.bin"), New);
  IMAGE p(MEMAREA_Create());
  ASSERT_EQ(MEMAREA_AddData(p.get(), 0, New.size(), New.data()), 0);
  ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
  Clear();
  TARGET_AutoProgram(p.get());
  EXPECT_EQ(Errors(), std::vector<std::string>{}) << Gui.LogText();
  std::set<uint32_t> Erased;
  for (const std::string& f : SpiFrames()) {
    if (f.rfind("14/32/20", 0) == 0) {
      Erased.insert((uint32_t)std::stoul(f.substr(8), nullptr, 16));
    }
  }
  EXPECT_EQ(Erased, Blocks);
  EXPECT_TRUE(ReadSpi(0, kMiB16) == New);

  std::string sOut;
  ASSERT_EQ(Flashrom("-p dummy:emulate=W25Q128FV,image=" + P("old.bin") + " -c W25Q128.V -V -w " + P("new.bin"), &sOut),
            0)
      << sOut.substr(sOut.size() > 4000 ? sOut.size() - 4000 : 0);
  std::set<uint32_t> FlashromErased;
  const std::regex Mark("0x([0-9a-f]+)-0x([0-9a-f]+):([A-Z]+)");
  for (std::sregex_iterator i(sOut.begin(), sOut.end(), Mark), e; i != e; ++i) {
    if ((*i)[3].str().find('E') != std::string::npos) {
      FlashromErased.insert((uint32_t)std::stoul((*i)[1].str(), nullptr, 16));
    }
  }
  EXPECT_EQ(FlashromErased, Blocks);
  EXPECT_TRUE(ReadBin(P("old.bin")) == New);
}

/* From SR1 0x1C and SR2 0x02 the engine's protection removal leaves what
 * flashrom's own unprotect of its emulated chip leaves: the BP bits clear,
 * QE kept (the last 05 and 35 answers of flashrom's one run). */
TEST_F(SpiFlashrom, UnprotectLeavesWhatFlashromLeaves) {
  Chip()["sr1"] = 0x1C;
  Chip()["sr2"] = 0x02;
  Start();
  FLASHDB_SelectDevice(-1, 0);
  WriteSpi(0x10000, {0x00});
  IMAGE p(MEMAREA_Create());
  const uint8_t b = 0x00;
  MEMAREA_AddData(p.get(), 0x10000, 1, &b);
  TARGET_EraseAffectedSectors(p.get());
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  const std::vector<uint8_t> Ours = SpiStatus();

  WriteBin(P("erased.bin"), std::vector<uint8_t>(kMiB16, 0xFF));
  std::string sOut;
  ASSERT_EQ(Flashrom("-p dummy:emulate=W25Q128FV,image=" + P("erased.bin") + ",spi_status=0x021C -c W25Q128.V -VVV "
                     "--wp-range=0,0",
                     &sOut),
            0)
      << sOut.substr(sOut.size() > 4000 ? sOut.size() - 4000 : 0);
  int Sr1 = -1, Sr2 = -1;
  const std::regex Answer("writing 1 bytes: 0x(05|35) reading \\d+ bytes: 0x([0-9a-f]{2})");
  for (std::sregex_iterator i(sOut.begin(), sOut.end(), Answer), e; i != e; ++i) {
    ((*i)[1].str() == "05" ? Sr1 : Sr2) = (int)std::stoul((*i)[2].str(), nullptr, 16);
  }
  EXPECT_EQ(Sr1, 0x00);
  EXPECT_EQ(Sr2, 0x02);
  EXPECT_EQ(Ours[0], Sr1);
  EXPECT_EQ(Ours[1], Sr2);
}
