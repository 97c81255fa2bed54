/* The bank jobs of the settings dialog: the layout and texts of an
 * internal, a listed external and an auto-detected bank, the summary
 * alone, and a chip of the flash-device list applied to a bank (the
 * shipped list: entry 0 "Unspecified", entry 1 SIM-NOR16-1M, 16 bits wide,
 * 8 x 8 KB and 15 x 64 KB). */
#include "APP_DlgJobsTestSupport.h"
#include "APP_JOBS.h"

namespace {

// Describes a zeroed bank at 0x60000000 with sectors 0 to 8 selected. On the one chip of the list
// with sectors these are the eight 8 KB sectors and the first 64 KB one, 0x20000 bytes per chip,
// which the range summaries below rely on.
PROJ_FLASH_BANK External(int Chip, uint8_t AutoDetect, uint8_t NumChips) {
  PROJ_FLASH_BANK b;
  std::memset(&b, 0, sizeof(b));
  b.BaseAddr = 0x60000000;
  b.DeviceIndex = (uint32_t)Chip;
  b.AutoDetect = AutoDetect;
  b.OrgNumChips = NumChips;
  b.OrgNumBits = 16;
  b.BankSelMode = 1;
  b.HasSectorInfo = 1;
  UTIL_SetBits(b.aSectorSel, 0, 9);
  return b;
}

// Runs one bank handler on a copy of b and returns the record it filled. The parameter block is
// freed on return, so this relies on the job being finished when RunJob comes back.
std::unique_ptr<APP_BANK_INFO> RunBankJob(void (*pfHandler)(WORKER_JOB*), const PROJ_FLASH_BANK& b, int BankIndex) {
  auto r = Zeroed<APP_BANK_INFO>();
  std::memset(r.get(), 0x5A, sizeof(*r));  /* what the job leaves alone shows */
  auto pPara = Zeroed<APP_BANK_INFO_PARA>();
  pPara->pResult = r.get();
  pPara->pfDone = DlgDone::Done;
  pPara->Bank = b;
  pPara->BankIndex = BankIndex;
  RunJob(pfHandler, APP_JOB_GET_FLASH_BANK_INFO, FakeDialog(), pPara.get());
  return r;
}

TEST_F(DlgJobsTest, InternalBankInfo) {
  Open();
  auto pFlash = Zeroed<PROJ_FLASH>();
  PROJ_GetFlashSettings(pFlash.get());
  PROJ_FLASH_BANK b = pFlash->aBanks[0];
  // The project's own selection is cleared first, so that the summary depends only on the bits set
  // here: sectors 0, 1 and 8.
  std::memset(b.aSectorSel, 0, sizeof(b.aSectorSel));
  UTIL_SetBits(b.aSectorSel, 0, 2);
  UTIL_SetBits(b.aSectorSel, 8, 1);
  auto r = RunBankJob(APP_OnGetFlashBankInfo, b, 0);
  EXPECT_EQ(DlgDone::s_Calls, 1);
  EXPECT_EQ(DlgDone::s_pOwner, FakeDialog());
  ASSERT_NE(r->Device.Mcu.Lib.sName, nullptr);
  EXPECT_STREQ(r->Device.Mcu.Lib.sName, "SIM-CM4F");
  EXPECT_EQ(r->NumSectors, 9u);
  EXPECT_EQ(r->FlashSize, 0u);
  // An internal bank's regions lie in the record itself, while an external bank's pointer leads
  // into its chip entry.
  EXPECT_EQ(r->paRegions, r->aRegions);
  EXPECT_EQ(r->aRegions[0].NumSectors, 8u);
  EXPECT_EQ(r->aRegions[1].SectorSize, 0x20000u);
  // An entry with no sectors ends the region list. The job must write it, since the 0x5A fill
  // would otherwise show as a huge count.
  EXPECT_EQ(r->aRegions[2].NumSectors, 0u);
  // Sectors 0 and 1 are adjacent 16 KB sectors and merge into 0x0 - 0x7FFF. Sector 8 follows eight
  // of them, at 8 * 0x4000 = 0x20000, and is 128 KB long.
  EXPECT_STREQ(r->acRangeSummary, "3 Sectors, 2 Ranges:\r\n0x0 - 0x7FFF\r\n0x20000 - 0x3FFFF");
  EXPECT_STREQ(r->acSectorLayout, "0x0000_0000 - 0x0001_FFFF 8 * 16 KB\n0x0002_0000 - 0x0003_FFFF 1 * 128 KB\n");
}

/* The layout starts at the device bank's base (regions of the bank's loader). */
TEST_F(DlgJobsTest, InternalBankLayoutFromTheDeviceBase) {
  Open();
  // The device is changed before the settings are fetched, so that the banks read below are those
  // of the new device.
  UseDevice("SIM-DUAL");
  auto pFlash = Zeroed<PROJ_FLASH>();
  PROJ_GetFlashSettings(pFlash.get());
  ASSERT_EQ(pFlash->NumBanks, 2u);
  struct CASE {
    int         Bank;
    uint32_t    NumSectors;
    const char* sLayout;
  } const aCase[] = {
      {0, 9, "0x0000_0000 - 0x0001_FFFF 8 * 16 KB\n0x0002_0000 - 0x0003_FFFF 1 * 128 KB\n"},
      {1, 16, "0x1000_0000 - 0x1000_7FFF 16 * 2 KB\n"},
  };
  for (const CASE& c : aCase) {
    auto r = RunBankJob(APP_OnGetFlashBankInfo, pFlash->aBanks[c.Bank], c.Bank);
    EXPECT_EQ(r->NumSectors, c.NumSectors) << c.Bank;
    EXPECT_STREQ(r->acSectorLayout, c.sLayout) << c.Bank;
  }
}

TEST_F(DlgJobsTest, ExternalBankInfo) {
  Open();
  auto r = RunBankJob(APP_OnGetFlashBankInfo, External(1, 0, 2), 1);
  ASSERT_NE(r->Device.Chip.sName, nullptr);
  EXPECT_STREQ(r->Device.Chip.sName, "SIM-NOR16-1M");
  // One chip holds 8 * 8 KB + 15 * 64 KB = 1 MB, or 0x100000 bytes.
  EXPECT_EQ(r->FlashSize, 0x200000u);  /* two chips side by side */
  EXPECT_EQ(r->NumSectors, 23u);
  EXPECT_EQ(r->paRegions, r->Device.Chip.aRegions);
  EXPECT_STREQ(r->acRangeSummary, "9 Sectors, 1 Range:\r\n0x60000000 - 0x6003FFFF");  /* sectors twice as large */
  // The layout describes a single chip counted from 0, so unlike the summary it neither doubles
  // with the second chip nor includes the bank's base address.
  EXPECT_STREQ(r->acSectorLayout, "0x0000_0000 - 0x0000_FFFF 8 * 8 KB\n0x0001_0000 - 0x000F_FFFF 15 * 64 KB\n");

  // The bank still carries device index 1 and nine selected sectors; the auto-detect flag
  // outweighs both.
  auto a = RunBankJob(APP_OnGetFlashBankInfo, External(1, 1, 1), 1);  /* auto-detected: nothing known */
  EXPECT_EQ(a->FlashSize, 0u);
  EXPECT_EQ(a->NumSectors, 0u);
  EXPECT_EQ(a->Device.Chip.sName, nullptr);
  EXPECT_STREQ(a->acRangeSummary, "0 Sectors, 0 Ranges:");
  EXPECT_STREQ(a->acSectorLayout, "");
  EXPECT_EQ(DlgDone::s_Calls, 2);
}

TEST_F(DlgJobsTest, RangeSummaryAloneLeavesTheRestOfTheRecord) {
  Open();
  auto r = RunBankJob(APP_OnGetFlashBankRangeSummary, External(1, 0, 1), 1);
  EXPECT_STREQ(r->acRangeSummary, "9 Sectors, 1 Range:\r\n0x60000000 - 0x6001FFFF");
  // The layout and the sector count keep the fill pattern, which shows that this handler writes no
  // more than it is asked for.
  EXPECT_EQ((uint8_t)r->acSectorLayout[0], 0x5A);
  EXPECT_EQ(r->NumSectors, 0x5A5A5A5Au);
  EXPECT_EQ(DlgDone::s_Calls, 1);
}

TEST_F(DlgJobsTest, ChipSelectionSetsUpTheBank) {
  Open();
  struct CASE {
    int      Chip;       /* asked for */
    uint8_t  Bits, Chips;
    uint32_t Taken;      /* DeviceIndex afterwards */
    uint8_t  BitsAfter, ChipsAfter, CheckId;
    uint32_t NumSelected;
  } const aCase[] = {
      {1, 32, 4, 1, 16, 2, 3, 23},   /* 16 bits wide: four chips do not fit 32 bits */
      {1, 8, 4, 1, 8, 4, 3, 23},
      {5, 16, 1, 0, 16, 1, 0, 0},    /* beyond the list: entry 0 */
      {-3, 16, 2, 0, 16, 2, 0, 0},
  };
  for (const CASE& c : aCase) {
    // The bank starts out internal, disabled and auto-detected, the opposite of what is expected
    // afterwards, so a flag the job fails to set is noticed.
    PROJ_FLASH_BANK b = External(0, 1, c.Chips);
    b.IsInternal = 1;
    b.Disabled = 1;
    b.OrgNumBits = c.Bits;
    // Every sector bit is set beforehand, so the job has to drop stale bits: 8 + 15 = 23 remain
    // for the chip and none for entry 0.
    std::memset(b.aSectorSel, 0xFF, sizeof(b.aSectorSel));
    FLASHDEV_INFO Chip;
    std::memset(&Chip, 0x5A, sizeof(Chip));
    APP_FLASHDEV_SEL_PARA Para = {&b, &Chip, c.Chip, 1, DlgDone::Done};
    // The completion counter is static and would otherwise carry over from the previous case.
    DlgDone::Reset();
    RunJob(APP_OnGetFlashDeviceSelection, APP_JOB_GET_FLASH_DEVICE_SELECTION, FakeDialog(), &Para);
    EXPECT_EQ(DlgDone::s_Calls, 1);
    EXPECT_EQ(b.DeviceIndex, c.Taken) << c.Chip;
    EXPECT_STREQ(Chip.sName, c.Taken == 1 ? "SIM-NOR16-1M" : "Unspecified") << c.Chip;
    EXPECT_EQ(b.IsInternal, 0);
    EXPECT_EQ(b.HasSectorInfo, 1);
    EXPECT_EQ(b.Disabled, 0);
    EXPECT_EQ(b.AutoDetect, 0);
    EXPECT_EQ(b.CheckId, c.CheckId) << c.Chip;
    EXPECT_EQ(b.OrgNumBits, c.BitsAfter) << c.Chip;
    EXPECT_EQ(b.OrgNumChips, c.ChipsAfter) << c.Chip;
    EXPECT_EQ(SelectedSectors(b).size(), c.NumSelected) << c.Chip;
    // back() must not be called on an empty list, which is what entry 0 yields. For the chip, 23
    // selected sectors with 22 as the last mean 0 to 22 without a gap.
    if (c.NumSelected > 0) {
      EXPECT_EQ(SelectedSectors(b).back(), c.NumSelected - 1) << c.Chip;
    }
  }
}

}  // namespace
