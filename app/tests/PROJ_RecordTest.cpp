/* The project record: what makes two sections equal, the defaults of a new
 * project, the queries on steps, banks and the data file. */
#include "APP_TestSupport.h"
#include "INITSTEP.h"

namespace {

// The tests rely on the values of the two-bank project. If opening it fails, the fatal assertion
// in the set-up keeps the test body from running.
struct Record : public AppTest {
  void SetUp() override {
    AppTest::SetUp();
    StartSim();
    ASSERT_EQ(PROJ_Open(Fixture("two-bank.parvi").c_str()), 0);
  }
};

TEST_F(Record, NormalisedCopiesCompareEqual) {
  PROJ_JTAG Jtag;
  PROJ_GetJTAGSettings(&Jtag);
  // A precondition: the adaptive flag set next is dropped only because maximum speed is on.
  ASSERT_EQ(Jtag.UseMaxSpeed0, 1);
  Jtag.UseAdaptive0 = 1;  /* maximum speed wins */
  std::memset(&Jtag.Chain.aDevices[5], 0x77, sizeof(Jtag.Chain.aDevices[5]));  /* beyond NumDevices */
  // The check normalises the caller's copy and then compares it with the open project, so
  // differences without meaning don't count.
  EXPECT_EQ(PROJ_IsJTAGChanged(&Jtag), 0);
  EXPECT_EQ(Jtag.UseAdaptive0, 0);  /* normalised in place */
  Jtag.Speed1 = 29999;
  EXPECT_EQ(PROJ_IsJTAGChanged(&Jtag), 1);

  std::unique_ptr<PROJ_CPU> pCpu(new PROJ_CPU);
  PROJ_GetCpuSettings(pCpu.get());
  // The project has three init steps and one exit step, so index 3 here and exit index 1 below are
  // the first unused entries.
  UTIL_CopyString(pCpu->aInitSteps[3].Comment, "beyond the count", sizeof(pCpu->aInitSteps[3].Comment));
  pCpu->aExitSteps[1].Action = 5;
  std::memset(pCpu->ScriptFile + 20, 'x', 10);  /* behind the terminator */
  EXPECT_EQ(PROJ_IsCpuChanged(pCpu.get()), 0);
  pCpu->RAMSize = 0x10001;  /* rounds to the device's RAM */
  EXPECT_EQ(PROJ_IsCpuChanged(pCpu.get()), 0);
  EXPECT_EQ(pCpu->RAMSize, 0x10000u);
  // Index 2 is the last step within the count of three, so this edit is a real change.
  pCpu->aInitSteps[2].Value1 = 1;
  EXPECT_EQ(PROJ_IsCpuChanged(pCpu.get()), 1);

  PROJ_GENERAL g;
  PROJ_GetGeneralSettings(&g);
  std::memset(g.HostName + 20, 'h', 50);
  EXPECT_EQ(PROJ_IsGeneralChanged(&g), 0);
  uint32_t Count = PROJ_GetModifiedCount();
  PROJ_SetGeneralSettings(&g);  /* equal: nothing stored, nothing counted */
  EXPECT_EQ(PROJ_GetModifiedCount(), Count);
  g.USBPort = 1;
  PROJ_SetGeneralSettings(&g);
  // One differing store raises the count by exactly one.
  EXPECT_EQ(PROJ_GetModifiedCount(), Count + 1);
}

/* The device-free parts: a copy compared on the GUI thread without the
 * MCU database or the library (the RAM size is left as it is). */
TEST_F(Record, TheDeviceFreeNormalisationsLeaveTheDeviceFieldsAlone) {
  std::unique_ptr<PROJ_CPU> pCpu(new PROJ_CPU), pRef(new PROJ_CPU);
  PROJ_GetCpuSettings(pCpu.get());
  *pRef = *pCpu;
  // Indexing with the count itself reaches the first unused step, whose contents the normalisation
  // must wipe.
  UTIL_CopyString(pCpu->aInitSteps[pCpu->NumInitSteps].Comment, "beyond", sizeof(pCpu->aInitSteps[0].Comment));
  std::memset(pCpu->ScriptFile + 20, 'x', 10);
  pCpu->RAMSize = 0x10001;
  PROJ_NormaliseCpuText(pCpu.get());
  EXPECT_EQ(pCpu->RAMSize, 0x10001u);
  // The odd RAM size has done its work; it is put back so that only the text clean-up can make the
  // byte comparison fail.
  pCpu->RAMSize = pRef->RAMSize;
  // The reference needs the same treatment, because memcmp also sees bytes behind terminators and
  // in unused steps.
  PROJ_NormaliseCpuText(pRef.get());
  EXPECT_EQ(std::memcmp(pCpu.get(), pRef.get(), sizeof(PROJ_CPU)), 0);

  std::unique_ptr<PROJ_FLASH> pFlash(new PROJ_FLASH), pFRef(new PROJ_FLASH);
  PROJ_GetFlashSettings(pFlash.get());
  pFlash->NumBanks = 40;
  // Leftover bytes behind the name's end, at positions 40 to 49; position 45 is checked
  // afterwards.
  std::memset(pFlash->aBanks[0].BankName + 40, 'n', 10);
  *pFRef = *pFlash;
  PROJ_NormaliseFlashText(pFlash.get());
  EXPECT_EQ(pFlash->NumBanks, (uint32_t)PROJ_MAX_BANKS);
  EXPECT_EQ(pFlash->aBanks[0].BankName[45], 0);
  // The sector bits must come through unchanged, since trimming them needs the sector count of the
  // device.
  EXPECT_EQ(std::memcmp(pFlash->aBanks[0].aSectorSel, pFRef->aBanks[0].aSectorSel, sizeof(pFRef->aBanks[0].aSectorSel)), 0);
}

TEST_F(Record, FlashCopiesAreNormalisedOverTheSectorCount) {
  std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
  PROJ_GetFlashSettings(p.get());
  PROJ_FLASH_BANK& b = p->aBanks[0];
  std::memset(b.aSectorSel, 0xFF, sizeof(b.aSectorSel));  /* sectors beyond the bank's 9 */
  // Sector n is bit n % 8 of byte n / 8, so 0x06 selects sectors 1 and 2. Clearing the next byte
  // removes sector 8, the last of the bank; the bits still set from byte 2 on lie outside it and
  // must be dropped.
  b.aSectorSel[0] = 0x06;
  b.aSectorSel[1] = 0x00;
  PROJ_SetFlashSettings(p.get());
  // Storing also updates the caller's copy: the first and last sector are derived from the bits.
  EXPECT_EQ(b.StartSector, 1u);
  EXPECT_EQ(b.EndSector, 2u);
  PROJ_GetFlashSettings(p.get());
  EXPECT_EQ(SelectedSectors(p->aBanks[0]), (std::vector<uint32_t>{1, 2}));
  // In mode 0 the derivation runs the other way: start and end decide, and the bits are rebuilt
  // from them. Start 7 with end 3 becomes the range 7 to 7.
  p->aBanks[0].BankSelMode = 0;
  p->aBanks[0].StartSector = 7;
  p->aBanks[0].EndSector = 3;  /* below the start: raised to it */
  PROJ_SetFlashSettings(p.get());
  PROJ_GetFlashSettings(p.get());
  EXPECT_EQ(SelectedSectors(p->aBanks[0]), (std::vector<uint32_t>{7}));
  EXPECT_EQ(PROJ_IsSectorSelected(0, 7), 1);
  EXPECT_EQ(PROJ_IsSectorSelected(0, 8), 0);
  EXPECT_EQ(PROJ_IsSectorSelected(1, 40000), 1);  /* an auto-detecting bank selects everything */
}

TEST_F(Record, Queries) {
  PROJ_STEP s;
  PROJ_GetStep(PROJ_LIST_INIT, 1, &s);
  EXPECT_STREQ(s.Comment, "Clock on");
  // Filled with a pattern so that the zeros below prove an index past the end clears the step.
  std::memset(&s, 0x33, sizeof(s));
  PROJ_GetStep(PROJ_LIST_INIT, 3, &s);  /* i equal to the count */
  EXPECT_EQ(s.Action, 0u);
  EXPECT_EQ(s.Comment[0], 0);
  EXPECT_EQ(PROJ_GetNumSteps(PROJ_LIST_EXIT), 1u);
  EXPECT_EQ(PROJ_GetBankBaseAddr(-3), 0u);
  EXPECT_EQ(PROJ_GetBankBaseAddr(1), 0x60000000u);
  EXPECT_EQ(PROJ_GetTargetIF(), 0);
  // The result is the bank that is current after the call, so a refused index returns the old one,
  // here 1.
  EXPECT_EQ(PROJ_SetCurBank(1), 0);
  EXPECT_EQ(PROJ_SetCurBank(5), 1);  /* beyond the two banks: kept */
  EXPECT_EQ(PROJ_SetCurBank(-1), 1);
  EXPECT_EQ(PROJ_GetCurBank(), 1);
  EXPECT_EQ(PROJ_GetBankNumSectors(0), 9);
  EXPECT_EQ(PROJ_GetBankNumSectors(1), 1);  /* auto-detecting */
  EXPECT_EQ(PROJ_GetBankNumSectors(16), 0);
  // Minus one asks for the sum over the banks: 9 + 1 = 10.
  EXPECT_EQ(PROJ_GetNumSectors(-1), 10);
  EXPECT_EQ(PROJ_GetTimeoutErase(), 30000);  /* the project overrides the time-outs */
}

TEST_F(Record, TheDataFile) {
  // The fixture doesn't load this list, so the test does it before counting entries.
  APP_LoadMRUList(APP_MRU_DATA_FILES, "Software\\Kovren\\Parvi\\", 10);
  char ac[512];
  uint32_t Addr = 0;
  ASSERT_EQ(PROJ_GetDataFile(ac, sizeof(ac), &Addr), 0);
  EXPECT_STREQ(ac, "data/board.hex");
  EXPECT_EQ(Addr, 0x08000000u);
  // The stored name is relative and in lower case, this one absolute and in upper case. They
  // compare equal once the project folder is applied and case is ignored, so neither the project
  // nor the recent list changes.
  PROJ_SetDataFile(P("DATA/BOARD.HEX").c_str(), 0x08000000);  /* the same file, relative to the project */
  EXPECT_EQ(PROJ_IsModified(), 0);
  EXPECT_EQ(APP_GetMRUCount(APP_MRU_DATA_FILES), 0);
  PROJ_SetDataFile(P("other.bin").c_str(), 0x08000000);
  EXPECT_EQ(PROJ_IsModified(), 1);
  // The address pointer may be null when just the name is wanted.
  PROJ_GetDataFile(ac, sizeof(ac), nullptr);
  EXPECT_EQ(std::string(ac), P("other.bin"));
  ASSERT_EQ(APP_GetMRUEntry(APP_MRU_DATA_FILES, 0, ac, sizeof(ac)), 0);
  EXPECT_EQ(std::string(ac), P("other.bin"));
  // A name of 600 characters exceeds what the project can hold and is reported in a box.
  PROJ_SetDataFile(std::string(600, 'p').c_str(), 0x08000000);
  EXPECT_EQ(BoxesWith("Too large file name.").size(), 1u);
}

TEST_F(Record, TheDefaultsOfANewProject) {
  // Without this, closing and creating could run into the save question if the project counted as
  // modified.
  PROJ_SetModified(0);
  ASSERT_EQ(PROJ_Close(), 0);
  ASSERT_EQ(PROJ_Create(nullptr), 0);
  auto p = Project();
  // Version 9.64 as a number: 9 * 10000 + 64 * 100 = 96400.
  EXPECT_EQ(p->AppVersion, 96400u);
  EXPECT_EQ(p->Jtag.TargetIF, 1);
  EXPECT_EQ(p->Jtag.Speed0, 4000u);
  // The index is looked up by name, so the test doesn't depend on the order of the database.
  EXPECT_EQ(p->Cpu.DeviceIndex, (uint32_t)MCUDB_FindDevice("Cortex-M0"));
  EXPECT_EQ(p->Cpu.RAMSize, 0x8000u);
  EXPECT_EQ(p->Cpu.CoreIDMask, 0xFFFFFFFFu);
  // Fatal on purpose of order: the next lines read step 0, which has meaning only if the count is
  // one.
  ASSERT_EQ(p->Cpu.NumInitSteps, 1u);
  EXPECT_EQ(p->Cpu.aInitSteps[0].Action, (uint32_t)INITSTEP_ACTION_RESET);
  EXPECT_STREQ(p->Cpu.aInitSteps[0].Comment, "Reset and halt target");
  EXPECT_EQ(p->Flash.NumBanks, 1u);
  EXPECT_TRUE(p->Flash.aBanks[0].AutoDetect);
  EXPECT_EQ(p->Production.TimeoutErase, 15000u);
  EXPECT_EQ(p->Production.SNLen, 4u);
  EXPECT_EQ(p->Performance.PerfromBlankCheckPriorEraseChip, 1);
  EXPECT_EQ(p->DeviceInfoArea.HasInternalBanks, 0);  /* filled in the copy from the database */
  EXPECT_STREQ(p->DeviceInfoArea.Device.Lib.sName, "Cortex-M0");
}

}  // namespace
