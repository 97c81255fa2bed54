/* The project's bank and sector queries and the bank editing helpers:
 * sector numbering across banks, bank ranges of auto-detected banks,
 * descriptions, sector ranges, the loader list of job 53, inserting,
 * deleting and re-creating banks, the size text and the summaries. */
#include "APP_TestSupport.h"

namespace {

// Builds flash banks in code and checks what the project's queries and the bank editing helpers
// make of them. SetUp starts the simulation, reads a list of two chips and opens a project;
// SetBanks then replaces that project's flash settings, and the PROJ_ queries work on the open
// project. The editing helpers change a record the caller owns, so a change must go through
// PROJ_SetFlashSettings before a PROJ_ query can see it. Both chips span 64 KB: TEST16 as 16
// sectors of 0x1000 bytes, TEST8 as 8 of 0x2000.
const char kHeader[] = "Manufacturer;Device;ID16;ID8;Skip;Algo;Variant;Width;B;C;A;D;13;14;15;16;17;18;19;20;21;Layout\r\n";

class BankTest : public AppTest {
protected:
  int Chip16 = -1, Chip8 = -1;
  // The indices are looked up after the list is read, because they count into it. They must not
  // stay negative: External turns a negative chip into device 0, and the tests would go on with
  // the wrong chip.
  void SetUp() override {
    AppTest::SetUp();
    StartSim();
    /* two chips of our own, one without a manufacturer */
    std::string sList = std::string(kHeader) + "TestMaker;TEST16;0089;00C9;0;0x11;2;16;3;4;5;0x106;;;;;;;;;;\"1000[16];\"\r\n" +
                        ";TEST8;0089;00C9;0;0x11;2;16;3;4;5;0x106;;;;;;;;;;\"2000[8];\"\r\n";
    TestWriteFile(P("chips.csv"), sList);
    char acErr[256];
    ASSERT_EQ(FLASHDEV_ReadFile(P("chips.csv").c_str(), acErr, sizeof(acErr)), 0) << acErr;
    Chip16 = FLASHDEV_FindDevice("TEST16");
    Chip8 = FLASHDEV_FindDevice("TEST8");
    ASSERT_GE(Chip16, 0);
    ASSERT_GE(Chip8, 0);
    ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  }
  // Gives an enabled external bank with its sectors selected throughout: the selection bits are
  // set and EndSector is 0xFFFF. Fields not set here stay 0.
  PROJ_FLASH_BANK External(uint32_t Base, int Chip, uint8_t AutoDetect = 0, uint8_t NumChips = 1) {
    PROJ_FLASH_BANK b;
    std::memset(&b, 0, sizeof(b));
    b.BaseAddr = Base;
    b.DeviceIndex = (uint32_t)(Chip < 0 ? 0 : Chip);
    b.AutoDetect = AutoDetect;
    b.OrgNumChips = NumChips;
    b.OrgNumBits = 16;
    b.CheckId = 3;
    b.BankSelMode = 1;
    b.HasSectorInfo = 1;
    b.EndSector = 0xFFFF;
    std::memset(b.aSectorSel, 0xFF, sizeof(b.aSectorSel));
    return b;
  }
  void SetBanks(const std::vector<PROJ_FLASH_BANK>& v) {
    std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
    std::memset(p.get(), 0, sizeof(PROJ_FLASH));
    p->NumBanks = (uint32_t)v.size();
    for (size_t i = 0; i < v.size(); ++i) {
      p->aBanks[i] = v[i];
    }
    PROJ_SetFlashSettings(p.get());
  }
};

}  // namespace

TEST_F(BankTest, SectorNumbersAcrossBanks) {
  PROJ_FLASH_BANK Off = External(0x64000000, Chip8);
  Off.Disabled = 1;
  // The disabled bank in the middle keeps its index but counts no sectors: 16 + 0 + 8 = 24.
  // Numbers 0 to 15 fall into bank 0 and 16 to 23 into bank 2, so 20 is sector 20 - 16 = 4 of bank
  // 2, and 24 is past the end.
  SetBanks({External(0x60000000, Chip16), Off, External(0x68000000, Chip8)});
  ASSERT_EQ(PROJ_GetBankNumSectors(0), 16);
  EXPECT_EQ(PROJ_GetBankNumSectors(1), 0);
  ASSERT_EQ(PROJ_GetBankNumSectors(2), 8);
  EXPECT_EQ(PROJ_GetNumSectors(-1), 24);
  static const struct {
    uint32_t Sector;
    int      r, Bank;
    uint32_t InBank;
  } _aCase[] = {{0, 0, 0, 0}, {15, 0, 0, 15}, {16, 0, 2, 0}, {20, 0, 2, 4}, {23, 0, 2, 7}, {24, -1, 0, 24}};
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.Sector);
    uint32_t s = c.Sector;
    int Bank = 0;
    EXPECT_EQ(PROJ_MapSectorIndexAll(&s, &Bank), c.r);
    if (c.r == 0) {
      EXPECT_EQ(Bank, c.Bank);
      EXPECT_EQ(s, c.InBank);
    }
  }
  EXPECT_EQ(PROJ_IsSectorSelectedAll(20), 1);
  EXPECT_EQ(PROJ_IsSectorSelectedAll(24), 0);
  /* with a current bank, numbers count within it */
  PROJ_SetCurBank(2);
  uint32_t s = 7;
  int Bank = -1;
  EXPECT_EQ(PROJ_MapSectorIndex(&s, &Bank), 0);
  EXPECT_EQ(Bank, 2);
  s = 8;
  EXPECT_EQ(PROJ_MapSectorIndex(&s, &Bank), -1);
  EXPECT_EQ(PROJ_IsBankDisabled(1), 1);
  // There is no bank 3. The answer 255 is neither 0 nor 1, so a caller that tests for nonzero
  // takes such a bank as disabled.
  EXPECT_EQ(PROJ_IsBankDisabled(3), 255);
  uint32_t Addr = 0, Size = 0;
  EXPECT_EQ(PROJ_GetSectorInfo(2, 3, &Addr, &Size), 0);
  EXPECT_EQ(Addr, 0x68006000u);
  EXPECT_EQ(Size, 0x2000u);
}

TEST_F(BankTest, CurrentBankIsTakenOnlyBelowTheBankCount) {
  SetBanks({External(0x60000000, Chip16), External(0x64000000, Chip8)});
  PROJ_SetCurBank(1);
  // An index past the count or below 0 changes nothing and returns the bank that stays current, 1,
  // not an error code.
  EXPECT_EQ(PROJ_SetCurBank(5), 1);
  EXPECT_EQ(PROJ_GetCurBank(), 1);
  EXPECT_EQ(PROJ_SetCurBank(-1), 1);
  EXPECT_EQ(PROJ_GetCurBank(), 1);
  EXPECT_EQ(PROJ_GetCurBankBaseAddr(), 0x64000000);
}

TEST_F(BankTest, RangesOfAutoDetectedBanks) {
  static const struct {
    const char* sName;
    std::vector<PROJ_FLASH_BANK> Banks;
    // Last is the last address inside the bank. The two auto-detected chips get half of the
    // 0x04000000 bytes up to the next bank, so 0x02000000 from 0x60000000. Without a bank above,
    // one chip gets 0x80000000 bytes. A known chip ends with its own size: 16 * 0x1000 bytes end
    // at 0x6000FFFF.
    uint32_t First, Last;
  } _aCase[] = {
      {"two chips below another bank", {External(0x60000000, 0, 1, 2), External(0x64000000, Chip8)}, 0x60000000,
       0x61FFFFFF},
      {"one chip alone", {External(0x10000000, 0, 1, 1)}, 0x10000000, 0x8FFFFFFF},
      {"a chip of the list", {External(0x60000000, Chip16)}, 0x60000000, 0x6000FFFF},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName);
    SetBanks(c.Banks);
    uint32_t First = 1, Last = 1;
    PROJ_GetBankRange(0, &First, &Last);
    EXPECT_EQ(First, c.First);
    EXPECT_EQ(Last, c.Last);
  }
  PROJ_GetBankRange(9, nullptr, nullptr);  /* null outputs are allowed */
  // Started at 1 to show that a bank that is not there gives 0 for both ends, and not untouched
  // outputs.
  uint32_t First = 1, Last = 1;
  PROJ_GetBankRange(9, &First, &Last);
  EXPECT_EQ(First, 0u);
  EXPECT_EQ(Last, 0u);
}

TEST_F(BankTest, DescriptionsOfBanks) {
  SetBanks({External(0x60000000, Chip16), External(0x64000000, Chip8), External(0x68000000, 0, 1)});
  char ac[128];
  EXPECT_EQ(PROJ_GetBankDescription(0, ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "TestMaker TEST16");
  EXPECT_EQ(PROJ_GetBankDescription(1, ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "TEST8");  /* no manufacturer: the device name alone */
  EXPECT_EQ(PROJ_GetBankDescription(2, ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "Unspecified");
  EXPECT_EQ(PROJ_GetBankDescription(16, ac, sizeof(ac)), -1);
  EXPECT_STREQ(ac, "");
  EXPECT_EQ(PROJ_GetBankDescription(0, nullptr, 10), -1);
}

TEST_F(BankTest, NeighbouringSectorsJoinIntoOneRange) {
  /* the project's internal bank: 8 x 16 KB and 1 x 128 KB from 0 */
  std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
  PROJ_GetFlashSettings(p.get());
  std::memset(p->aBanks[0].aSectorSel, 0, sizeof(p->aBanks[0].aSectorSel));
  // Sectors 0 to 7 have 0x4000 bytes, sector 8 has 0x20000. 0 and 1 join to 0x8000 bytes, 3 and 4
  // to 0x8000 from 3 * 0x4000 = 0xC000, and 8 stands alone behind the unselected 5 to 7: 5 sectors
  // in 3 ranges.
  for (uint32_t s : {0u, 1u, 3u, 4u, 8u}) {
    p->aBanks[0].aSectorSel[s / 8] |= (uint8_t)(1u << (s % 8));
  }
  p->aBanks[0].HasSectorInfo = 1;
  PROJ_SetFlashSettings(p.get());
  // With 0 the selection is ignored: the sectors adjoin and give one range of 8 * 0x4000 + 0x20000
  // = 0x40000 bytes. The caller owns the returned area and deletes it.
  MEMAREA* pAll = PROJ_GetSectorMemArea(0);
  ASSERT_NE(pAll, nullptr);
  EXPECT_EQ(MEMAREA_GetNumRanges(pAll), 1);
  EXPECT_EQ(MEMAREA_GetNumBytes(pAll), 0x40000u);
  MEMAREA_Delete(pAll);
  EXPECT_EQ(PROJ_GetNumSelectedSectors(), 5);
  static const struct {
    int      k;
    uint64_t Start, Length;
  } _aRange[] = {{0, 0, 0x8000}, {1, 0xC000, 0x8000}, {2, 0x20000, 0x20000}};
  for (const auto& r : _aRange) {
    uint64_t Start = 1, Length = 1;
    EXPECT_EQ(PROJ_GetSectorRange(r.k, &Start, &Length, 1), 0) << r.k;
    EXPECT_EQ(Start, r.Start) << r.k;
    EXPECT_EQ(Length, r.Length) << r.k;
  }
  EXPECT_EQ(PROJ_GetSectorRange(3, nullptr, nullptr, 1), -1);
  MEMAREA* pSel = MEMAREA_Create();
  // The result counts the sectors added, 5, not the 3 ranges they merge into.
  EXPECT_EQ(PROJ_AddBankSectorsToMemArea(pSel, 1), 5);
  EXPECT_EQ(MEMAREA_GetNumRanges(pSel), 3);
  MEMAREA_Delete(pSel);
  char ac[2048];
  APP_GetBankRangeSummary(0, &p->aBanks[0], ac, sizeof(ac));
  EXPECT_STREQ(ac, "5 Sectors, 3 Ranges:\r\n0x0 - 0x7FFF\r\n0xC000 - 0x13FFF\r\n0x20000 - 0x3FFFF");
}

TEST_F(BankTest, LoaderListOfABankForTheCapacityAndAll) {
  int Dev = MCUDB_FindDevice("SIM-CM4F");
  APP_LOADER_ENTRY aEntry[2];
  APP_LOADER_LIST List;
  std::memset(&List, 0, sizeof(List));
  List.paEntries = aEntry;
  // Capacity limits how many entries are filled, not the count: NumLoaders still reports 6, so a
  // caller must not walk the array by NumLoaders alone.
  List.Capacity = 1;
  APP_GetFlashLoaderInfoJob(&List, 0, Dev);
  EXPECT_STREQ(List.acBankName, "Internal Flash");
  EXPECT_EQ(List.NumLoaders, 6u);  /* every loader of the bank: Default, RAMCode, KFL, KFL-ELF, KFL-File, Normal */
  EXPECT_STREQ(aEntry[0].sName, "Default");
  EXPECT_EQ(aEntry[0].LoaderIndex, 0);
  EXPECT_EQ(aEntry[0].NumSectors, 9u);
  EXPECT_EQ(aEntry[0].BankSize, 0x40000u);
  EXPECT_EQ(aEntry[0].aRegions[0].NumSectors, 8u);
  List.Capacity = 2;
  APP_GetFlashLoaderInfoJob(&List, 0, Dev);
  EXPECT_STREQ(aEntry[1].sName, "RAMCode");
  EXPECT_EQ(aEntry[1].LoaderIndex, 1);
  std::memset(&List, 0, sizeof(List));
  APP_GetFlashLoaderInfoJob(&List, 16, Dev);  /* no such bank */
  EXPECT_EQ(List.NumLoaders, 0u);
}

/* A loader whose information the library refuses is left out; the list
 * goes on with the next one. (A process of its own: the refusal is the
 * first loader query of the library.) */
TEST(BankLoaderList, ARefusedLoaderIsLeftOut) {
  TestTempFolder Tmp("banklist_");
  TestSimProbe Sim(std::string(ZELVO_SOURCE_DIR) + "/flash/tests/data/simparvi.json");
  // The "once" makes just the first such call fail, so Default is refused and the loaders behind
  // it are not.
  Sim.Config["library"]["faults"] = {{{"call", "entry 59"}, {"result", -1}, {"once", true}}};
  Sim.Start();
  ASSERT_EQ(MCUDB_Init(), 0);
  APP_LOADER_ENTRY aEntry[2];
  APP_LOADER_LIST List;
  std::memset(&List, 0, sizeof(List));
  List.paEntries = aEntry;
  List.Capacity = 2;
  APP_GetFlashLoaderInfoJob(&List, 0, MCUDB_FindDevice("SIM-CM4F"));
  EXPECT_EQ(List.NumLoaders, 6u);  /* every loader of the bank: Default, RAMCode, KFL, KFL-ELF, KFL-File, Normal */
  EXPECT_STREQ(aEntry[0].sName, "RAMCode");
  // The entry moved up to place 0 but keeps its number in the bank, 1; an entry's place is not its
  // loader index. The refused loader still counts in the 6.
  EXPECT_EQ(aEntry[0].LoaderIndex, 1);
  MCUDB_Exit();
}

TEST_F(BankTest, InsertingAndDeletingBanks) {
  std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
  std::memset(p.get(), 0, sizeof(PROJ_FLASH));
  EXPECT_EQ(APP_DeleteFlashBank(p.get(), 0), -1);  /* no bank: nothing changes */
  EXPECT_EQ(p->NumBanks, 0u);
  EXPECT_EQ(APP_InsertFlashBank(p.get(), 7), 0);   /* beyond the end: appended */
  EXPECT_EQ(p->aBanks[0].AutoDetect, 1);
  EXPECT_EQ(p->aBanks[0].CheckId, 3);
  EXPECT_EQ(p->aBanks[0].OrgNumBits, 16);
  EXPECT_EQ(p->aBanks[0].EndSector, 0xFFFFu);
  p->aBanks[0].BaseAddr = 0x1000;
  EXPECT_EQ(APP_InsertFlashBank(p.get(), 0), 0);   /* in front: the bank moves up */
  EXPECT_EQ(p->aBanks[1].BaseAddr, 0x1000u);
  EXPECT_EQ(APP_DeleteFlashBank(p.get(), 5), -1);  /* beyond the banks: nothing changes */
  EXPECT_EQ(p->NumBanks, 2u);
  EXPECT_EQ(APP_DeleteFlashBank(p.get(), 0), 0);
  EXPECT_EQ(p->NumBanks, 1u);
  EXPECT_EQ(p->aBanks[0].BaseAddr, 0x1000u);
  while (p->NumBanks < 16) {
    APP_AppendFlashBank(p.get());
  }
  std::unique_ptr<PROJ_FLASH> pCopy(new PROJ_FLASH);
  std::memcpy(pCopy.get(), p.get(), sizeof(PROJ_FLASH));
  // A full record returns the index asked for and not an error; the byte comparison is what shows
  // that no bank was added.
  EXPECT_EQ(APP_InsertFlashBank(p.get(), 3), 3);  /* 16 banks: nothing changes */
  EXPECT_EQ(std::memcmp(pCopy.get(), p.get(), sizeof(PROJ_FLASH)), 0);
  EXPECT_EQ(APP_GetNumExternalFlashBanks(p.get()), 16);
  EXPECT_EQ(APP_AddFlashBankLimited(p.get()), 16);
}

TEST_F(BankTest, BanksFromTheDevice) {
  std::unique_ptr<PROJ_CPU> pCpu(new PROJ_CPU);
  PROJ_GetCpuSettings(pCpu.get());
  std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
  PROJ_GetFlashSettings(p.get());
  pCpu->DeviceIndex = (uint32_t)MCUDB_FindDevice("SIM-DUAL");
  APP_SetBanksFromDevice(pCpu.get(), p.get());
  ASSERT_EQ(p->NumBanks, 2u);
  EXPECT_STREQ(p->aBanks[0].BankName, "Code Flash");
  EXPECT_STREQ(p->aBanks[1].BankName, "Data Flash");
  EXPECT_EQ(p->aBanks[1].BaseAddr, 0x10000000u);
  EXPECT_STREQ(p->aBanks[1].LoaderName, "Default");
  EXPECT_EQ(p->aBanks[1].IsInternal, 1);
  EXPECT_EQ(p->aBanks[1].AutoDetect, 0);
  EXPECT_EQ(p->aBanks[1].OrgNumBits, 32);
  EXPECT_EQ(SelectedSectors(p->aBanks[1]).size(), 16u);
  /* a device without flash banks: one default bank without a chip */
  pCpu->DeviceIndex = (uint32_t)MCUDB_FindDevice("Cortex-M0");
  APP_SetBanksFromDevice(pCpu.get(), p.get());
  ASSERT_EQ(p->NumBanks, 1u);
  EXPECT_EQ(p->aBanks[0].DeviceIndex, 0xFFFFFFFFu);
  EXPECT_EQ(p->aBanks[0].IsInternal, 0);
}

TEST_F(BankTest, SizeTextsAndSectorSummaries) {
  // 3 MB is still given in KB, 3 * 1024 = 3072, while 10 MB is given in MB. 1000 is no whole
  // number of KB and stays in bytes, and 0 gives an empty text.
  static const struct {
    uint32_t    Bytes;
    const char* sText;
  } _aSize[] = {{10 * 1024 * 1024, "10 MB"}, {3 * 1024 * 1024, "3072 KB"}, {1000, "1000 Bytes"}, {0, ""},
                {2048, "2 KB"}};
  for (const auto& c : _aSize) {
    char ac[32] = "x";
    APP_FormatSize(ac, sizeof(ac), c.Bytes);
    EXPECT_STREQ(ac, c.sText) << c.Bytes;
  }
  std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
  PROJ_GetFlashSettings(p.get());
  std::unique_ptr<APP_BANK_INFO> pr(new APP_BANK_INFO);
  APP_BANK_INFO& r = *pr;
  std::memset(&r, 0, sizeof(r));
  r.Device.Mcu.aBank[0].BaseAddr = 0x08000000;
  // The fields are sector count, sector size and offset from the base in the device record. 4 *
  // 0x4000 ends at offset 0x10000 and the next region starts at 0x20000, hence the Gap line; 2 *
  // 0x200 bytes from there end at 0x0802_03FF.
  r.aRegions[0] = {4, 0x4000, 0};
  r.aRegions[1] = {2, 0x200, 0x20000};
  r.paRegions = r.aRegions;
  APP_GetBankSectorSummary(0, &p->aBanks[0], &r);
  EXPECT_STREQ(r.acSectorLayout,
               "0x0800_0000 - 0x0800_FFFF 4 * 16 KB\nGap\n0x0802_0000 - 0x0802_03FF 2 * 512 Bytes\n");
  r.aRegions[1] = {2, 0x200, 0x10000};  /* the offset where the region before ends: no gap */
  APP_GetBankSectorSummary(0, &p->aBanks[0], &r);
  EXPECT_STREQ(r.acSectorLayout, "0x0800_0000 - 0x0800_FFFF 4 * 16 KB\n0x0801_0000 - 0x0801_03FF 2 * 512 Bytes\n");
  PROJ_FLASH_BANK Auto = External(0x60000000, 0, 1);
  APP_GetBankSectorSummary(0, &Auto, &r);
  // An auto-detected bank has no layout to show, and the text of the call before is emptied.
  EXPECT_STREQ(r.acSectorLayout, "");
}
