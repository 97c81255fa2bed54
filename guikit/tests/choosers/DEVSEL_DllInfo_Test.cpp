/*
 * A chooser row from the probe library's device information: records built
 * here (with every limit of the record tried: 16 banks without an end mark,
 * region lists longer than the reader takes), and every device of the
 * simulated library, default database and a configured one, read back
 * through the program binding.
 */
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DEVSEL.h"
#include "PROBEDLL.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "ZELVO_API.h"

namespace {

struct FORMAT_CASE {
  std::vector<std::vector<ZELVO_FLASH_SECTOR_REGION>> aBanks;  // each list ends with its zero entry here
  const char* sText;
  uint64_t    Total;
};

TEST(DEVSEL_FormatFlashSizes, BankSizesJoinedAndTheirSum) {
  const FORMAT_CASE aCases[] = {
    {{}, "-", 0},
    {{{{8, 0x10000, 0}, {0, 0, 0}}, {{16, 0x1000, 0}, {0, 0, 0}}}, "512 KB + 64 KB", 589824},
    {{{{8, 0x4000, 0}, {1, 0x20000, 0x20000}, {0, 0, 0}}}, "256 KB", 262144},
    {{{{0, 0, 0}}, {{2, 0x800, 0}, {0, 0, 0}}}, "0 Bytes + 4 KB", 4096},      // a bank without sectors
    {{{{0x10000, 0x10000, 0}, {0, 0, 0}}, {{1, 0x400, 0}, {0, 0, 0}}}, "4 GB + 1 KB", 0x100000400ull},  // beyond 32 bits
  };
  for (const FORMAT_CASE& c : aCases) {
    std::vector<const ZELVO_FLASH_SECTOR_REGION*> ap;
    for (const auto& v : c.aBanks) {
      ap.push_back(v.data());
    }
    char ac[DEVSEL_FLASH_TEXT_SIZE] = "junk";
    EXPECT_EQ(c.Total, DEVSEL_FormatFlashSizes(ap.data(), (uint32_t)ap.size(), ac, sizeof(ac))) << c.sText;
    EXPECT_STREQ(c.sText, ac);
  }
}

TEST(DEVSEL_FormatFlashSizes, TheTextIsBoundedAndTheTotalStillCounts) {
  const ZELVO_FLASH_SECTOR_REGION a512[] = {{8, 0x10000, 0}, {0, 0, 0}};
  const ZELVO_FLASH_SECTOR_REGION a64[] = {{16, 0x1000, 0}, {0, 0, 0}};
  const ZELVO_FLASH_SECTOR_REGION* ap[] = {a512, a64};
  char ac[10];
  memset(ac, 'x', sizeof(ac));
  EXPECT_EQ(589824u, DEVSEL_FormatFlashSizes(ap, 2, ac, sizeof(ac)));
  EXPECT_STREQ("512 KB + ", ac);
  EXPECT_EQ(589824u, DEVSEL_FormatFlashSizes(ap, 2, nullptr, 0));  // the total alone
  EXPECT_EQ(0u, DEVSEL_FormatFlashSizes(nullptr, 2, ac, sizeof(ac)));
  EXPECT_STREQ("-", ac);
}

/* A record as the library fills it, with the banks given (name "B<n>"). */
struct INFO_RECORD {
  ZELVO_DEVICE_INFO Info;
  std::vector<std::string> asName;
  INFO_RECORD() {
    memset(&Info, 0, sizeof(Info));
    Info.SizeOfStruct = sizeof(Info);
    asName.reserve(16);
  }
  void Bank(int b, const ZELVO_FLASH_SECTOR_REGION* paRegions) {
    asName.push_back("B" + std::to_string(b));
    Info.aBank[b].sName = asName.back().c_str();
    Info.aBank[b].paRegions = paRegions;
  }
};

TEST(DEVSEL_CollectFlashBanks, ReadsWithinTheRecordsLimits) {
  const ZELVO_FLASH_SECTOR_REGION a4K[] = {{1, 0x1000, 0}, {0, 0, 0}};
  {  // all 16 entries used, no end mark: what follows the banks is never read as a 17th
    INFO_RECORD r;
    for (int b = 0; b < 16; b++) {
      r.Bank(b, a4K);
    }
    // the bytes behind the 16th bank look like a 17th with a name and a region list
    static const char acNotABank[] = "B16";
    const char* sName17 = acNotABank;
    const ZELVO_FLASH_SECTOR_REGION* pRegions17 = a4K;
    uint8_t* pAfter = reinterpret_cast<uint8_t*>(&r.Info.aBank[15]) + sizeof(ZELVO_DEVICE_BANK);
    ASSERT_EQ(reinterpret_cast<uint8_t*>(&r.Info.aScript[0]), pAfter);
    memcpy(pAfter + offsetof(ZELVO_DEVICE_BANK, sName), &sName17, sizeof(sName17));
    memcpy(pAfter + offsetof(ZELVO_DEVICE_BANK, paRegions), &pRegions17, sizeof(pRegions17));
    char ac[DEVSEL_FLASH_TEXT_SIZE];
    uint64_t Total = 0;
    EXPECT_EQ(16u * 4096u, DEVSEL_CollectFlashBanks(&r.Info, ac, sizeof(ac), &Total));
    EXPECT_EQ(16u * 4096u, Total);
    std::string s = ac;
    EXPECT_EQ(15u, (size_t)std::count(s.begin(), s.end(), '+')) << s;
  }
  {  // the list ends at the first bank without a name; banks without regions are left out
    INFO_RECORD r;
    r.Bank(0, a4K);
    r.Bank(1, nullptr);
    r.Bank(2, a4K);
    r.Info.aBank[4].sName = "after the end";
    r.Info.aBank[4].paRegions = a4K;
    char ac[DEVSEL_FLASH_TEXT_SIZE];
    EXPECT_EQ(8192u, DEVSEL_CollectFlashBanks(&r.Info, ac, sizeof(ac), nullptr));
    EXPECT_STREQ("4 KB + 4 KB", ac);
  }
  {  // 2000 regions: the first 1024 count; a list of exactly 1024 without an end mark is not overrun
    std::vector<ZELVO_FLASH_SECTOR_REGION> aMany(2001, ZELVO_FLASH_SECTOR_REGION{1, 0x400, 0});
    aMany.back() = ZELVO_FLASH_SECTOR_REGION{0, 0, 0};
    ZELVO_FLASH_SECTOR_REGION* paExact = new ZELVO_FLASH_SECTOR_REGION[DEVSEL_MAX_REGIONS];
    for (uint32_t i = 0; i < DEVSEL_MAX_REGIONS; i++) {
      paExact[i] = ZELVO_FLASH_SECTOR_REGION{1, 0x400, i * 0x400};
    }
    INFO_RECORD r;
    r.Bank(0, aMany.data());
    r.Bank(1, paExact);
    char ac[DEVSEL_FLASH_TEXT_SIZE];
    EXPECT_EQ(2u * 1024u * 1024u, DEVSEL_CollectFlashBanks(&r.Info, ac, sizeof(ac), nullptr));
    EXPECT_STREQ("1 MB + 1 MB", ac);
    delete[] paExact;
  }
  {  // no banks at all
    INFO_RECORD r;
    char ac[DEVSEL_FLASH_TEXT_SIZE];
    uint64_t Total = 7;
    EXPECT_EQ(0u, DEVSEL_CollectFlashBanks(&r.Info, ac, sizeof(ac), &Total));
    EXPECT_EQ(0u, Total);
    EXPECT_STREQ("-", ac);
  }
}

TEST(DEVSEL_SetDeviceFromDLLInfo, FillsTheRowFromARecord) {
  const ZELVO_FLASH_SECTOR_REGION a512[] = {{8, 0x10000, 0}, {0, 0, 0}};
  const ZELVO_FLASH_SECTOR_REGION a64[] = {{16, 0x1000, 0}, {0, 0, 0}};
  std::string sLong(200, 'N');
  INFO_RECORD r;
  r.Info.sName = sLong.c_str();
  r.Info.sManu = nullptr;
  r.Info.FlashAddr = 0x08000000;  // offsets 20, 24 and 36
  r.Info.RAMAddr = 0x20000000;
  r.Info.RAMSize = 0x8000;
  r.Info.Core = 0x0E0100FF;
  r.Bank(0, a512);
  r.Bank(1, a64);
  DEVSEL_DEVICE d;
  memset(&d, 0x5A, sizeof(d));
  DEVSEL_SetDeviceFromDLLInfo(&d, &r.Info);
  EXPECT_EQ(std::string(127, 'N'), d.acDevice);
  EXPECT_STREQ("", d.acManufacturer);
  EXPECT_STREQ("512 KB + 64 KB", d.acFlashSize);
  EXPECT_EQ(589824u, d.FlashSize);
  EXPECT_EQ(0x0E0100FFu, d.CoreId);
  EXPECT_EQ(0x08000000u, d.Spare);
  EXPECT_EQ(0x20000000u, d.RAMAddr);
  EXPECT_EQ(0x8000u, d.RAMSize);
  EXPECT_EQ(0, d.DeviceId);

  DEVSEL_SetDeviceFromDLLInfo(&d, nullptr);  // a device without readable information: an empty row
  EXPECT_STREQ("", d.acDevice);
  EXPECT_STREQ("-", d.acFlashSize);
  EXPECT_EQ(0u, d.FlashSize);
  DEVSEL_SetDeviceFromDLLInfo(nullptr, &r.Info);
}

/* Every device of the loaded simulated library against its own record. */
void CheckEveryLibraryDevice(int ExpectedCount) {
  int n = ZELVO_DEVICE_GetInfo(-1, nullptr);
  ASSERT_EQ(ExpectedCount, n);
  for (int i = 0; i < n; i++) {
    ZELVO_DEVICE_INFO Info;
    memset(&Info, 0, sizeof(Info));
    Info.SizeOfStruct = sizeof(Info);
    ASSERT_EQ(0, ZELVO_DEVICE_GetInfo(i, &Info));
    DEVSEL_DEVICE d;
    DEVSEL_SetDeviceFromDLLInfo(&d, &Info);
    SCOPED_TRACE(d.acDevice);
    EXPECT_STREQ(Info.sName, d.acDevice);
    EXPECT_STREQ(Info.sManu != nullptr ? Info.sManu : "", d.acManufacturer);
    EXPECT_EQ(Info.Core, d.CoreId);
    EXPECT_EQ(Info.FlashAddr, d.Spare);
    EXPECT_EQ(Info.RAMAddr, d.RAMAddr);
    EXPECT_EQ(Info.RAMSize, d.RAMSize);
    EXPECT_EQ(0, d.DeviceId);
  }
}

TEST(DEVSEL_SetDeviceFromDLLInfo, EveryDeviceOfTheSimulatedLibrary) {
  unsetenv("SIMPROBE_CONFIG");  // the library's default database
  ASSERT_NE(PROBEDLL_LOAD_NOT_FOUND, PROBEDLL_Load(0));
  CheckEveryLibraryDevice(1);
  ZELVO_DEVICE_INFO Info;
  memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  ASSERT_EQ(0, ZELVO_DEVICE_GetInfo(0, &Info));
  DEVSEL_DEVICE d;
  DEVSEL_SetDeviceFromDLLInfo(&d, &Info);
  EXPECT_STREQ("SIM-CM4F", d.acDevice);
  EXPECT_STREQ("256 KB", d.acFlashSize);
  EXPECT_EQ(262144u, d.FlashSize);
  EXPECT_EQ(0x0E0000FFu, d.CoreId);

  TestSimProbe Sim{ZELVO_SOURCE_DIR "/guikit/tests/choosers/data/devsel_sim.json"};
  Sim.Start();
  CheckEveryLibraryDevice(3);
  const char* asFlash[] = {"256 KB", "512 KB + 64 KB", "-"};
  const uint32_t aTotal[] = {262144, 589824, 0};
  const char* asManu[] = {"SimChip", "Other Chips", "SimChip"};
  for (int i = 0; i < 3; i++) {
    memset(&Info, 0, sizeof(Info));
    Info.SizeOfStruct = sizeof(Info);
    ASSERT_EQ(0, ZELVO_DEVICE_GetInfo(i, &Info));
    DEVSEL_SetDeviceFromDLLInfo(&d, &Info);
    EXPECT_STREQ(asFlash[i], d.acFlashSize) << i;
    EXPECT_EQ(aTotal[i], d.FlashSize) << i;
    EXPECT_STREQ(asManu[i], d.acManufacturer) << i;
  }
}

}  // namespace
