/* The jobs of the new-project and project settings dialogs: a new project
 * from the dialog's record, the device facts and interfaces the dialog
 * offers, the settings dialog's copy of the project, a device change in
 * it, and storing the dialog's sections. */
#include <algorithm>

#include "APP_DlgJobsTestSupport.h"
#include "APP_JOBS.h"
#include "APP_VOLTAGE.h"

namespace {

// The name is copied with the field's own size as the limit, so a long name cannot run into the
// record's next member.
void SetName(APP_NEWPROJ_SETTINGS& s, const char* sName) {
  UTIL_CopyString(s.DeviceName, sName, sizeof(s.DeviceName));
}

// The job is called directly on this thread with the dialog's record as its parameter block. The
// record is filled with values that differ from a plain default, and the open project is then read
// back section by section.
TEST_F(DlgJobsTest, NewProjectTakesTheDialogsChoices) {
  StartSim();
  ASSERT_EQ(PROJ_Create(nullptr), 0);
  auto s = Zeroed<APP_NEWPROJ_SETTINGS>();
  SetName(*s, "SIM-DUAL");
  s->DeviceIndex = -1;  /* looked up by name */
  UTIL_CopyString(s->HostName, "lab-probe", sizeof(s->HostName));
  s->ConnectMode = 2;
  s->USBSerialNo = 123456;
  s->EndianMode = 0x100;  /* only the low byte counts */
  // The low byte of 0x101 is 1, and 1 is the interface the project must hold afterwards.
  s->TargetIF = 0x101;
  s->Speed = 2000;
  s->aLoaderIndex[0] = 1;  /* the bank's second loader, "KFLC" */
  s->aLoaderIndex[1] = 7;  /* no such loader: the device's default stays */
  // Bit n stands for bank n. With 0x2 only bit 1 is set, so bank 0 must end with Disabled 1 and
  // bank 1 with Disabled 0.
  s->EnabledBanks = 0x2;
  RunJob(APP_OnInitProjSettings, APP_JOB_INIT_PROJ_SETTINGS, nullptr, s.get());
  auto p = Project();
  EXPECT_STREQ(p->General.HostName, "lab-probe");
  EXPECT_EQ(p->General.ConnectMode, 2u);
  EXPECT_EQ(p->General.USBSerialNo, 123456u);
  EXPECT_EQ(p->Jtag.TargetIF, 1);
  // The dialog has one speed while the project has two, so 2000 must arrive in both.
  EXPECT_EQ(p->Jtag.Speed0, 2000u);
  EXPECT_EQ(p->Jtag.Speed1, 2000u);
  const PROJ_CPU& c = p->Cpu;
  EXPECT_EQ((int)c.DeviceIndex, MCUDB_FindDevice("SIM-DUAL"));
  EXPECT_EQ((int)c.DllDeviceIndex, MCUDB_GetDLLIndex((int)c.DeviceIndex));
  EXPECT_EQ(c.EndianMode, 0);
  EXPECT_EQ(c.UseAutoSpeed, 1);
  EXPECT_EQ(c.ClockSpeed, 0u);
  EXPECT_EQ(c.CoreIDMask, 0x0F000FFFu);  /* a Cortex-M core (type 14) */
  EXPECT_EQ(c.CheckCoreID, 0);
  EXPECT_EQ(c.RAMAddr, 0x20000000u);
  EXPECT_EQ(c.RAMSize, 0x8000u);
  // The count is asserted before the element is read, so that a missing step ends the test here
  // instead of comparing leftover data.
  ASSERT_EQ(c.NumInitSteps, 1u);
  EXPECT_EQ(c.aInitSteps[0].Action, (uint32_t)INITSTEP_ACTION_RESET);
  EXPECT_STREQ(c.aInitSteps[0].Comment, "Reset and halt target");
  EXPECT_EQ(c.aInitSteps[0].Value0, 0u);
  ASSERT_EQ(p->Flash.NumBanks, 2u);
  EXPECT_STREQ(p->Flash.aBanks[0].LoaderName, "KFLC");
  EXPECT_EQ(p->Flash.aBanks[0].Disabled, 1);
  EXPECT_STREQ(p->Flash.aBanks[1].LoaderName, "Default");
  EXPECT_EQ(p->Flash.aBanks[1].Disabled, 0);
  EXPECT_EQ(p->Flash.aBanks[1].BaseAddr, 0x10000000u);
  EXPECT_TRUE(Errors().empty());
}

// A name that is not in the device list must not spoil the project. The settings that need no
// device are still taken, the CPU and flash sections stay as they were, and one error is logged.
TEST_F(DlgJobsTest, NewProjectForAnUnknownDeviceKeepsTheDefaults) {
  StartSim();
  ASSERT_EQ(PROJ_Create(nullptr), 0);
  // Taken before the job runs, as the reference for the two section comparisons below.
  auto pBefore = Project();
  auto s = Zeroed<APP_NEWPROJ_SETTINGS>();
  SetName(*s, "No Such Chip");
  s->DeviceIndex = -1;
  s->TargetIF = 1;
  RunJob(APP_OnInitProjSettings, APP_JOB_INIT_PROJ_SETTINGS, nullptr, s.get());
  auto p = Project();
  EXPECT_EQ(p->Jtag.TargetIF, 1);
  // The whole section is compared byte for byte, so a change to a field this test does not name is
  // caught too.
  EXPECT_EQ(std::memcmp(&p->Cpu, &pBefore->Cpu, sizeof(p->Cpu)), 0);
  EXPECT_EQ(std::memcmp(&p->Flash, &pBefore->Flash, sizeof(p->Flash)), 0);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Device \"No Such Chip\" (index -1) is not in the MCU device list");
}

/* Job 19 on the devices of the simulated library: the enabled banks come
 * from entry 70, the interfaces from the core. */
TEST_F(DlgJobsTest, NewProjectDialogGetsDeviceFactsAndInterfaces) {
  // Set before StartSim. Both SIM-DUAL rows below expect this 2 back as EndianMode.
  Sim().Device("SIM-DUAL")["endian"] = 2;
  StartSim();
  struct CASE {
    const char* sName;
    // Number of list entries offered to the job. It must not exceed the 8 elements of aList, and a
    // small value cuts the list: SIM-DUAL with 2 gets only "JTAG SWD".
    int         Capacity;
    const char* sDisplay;      /* DeviceName afterwards */
    int         NumBanks;      /* -7: not reported */
    uint16_t    EnabledBanks;
    uint32_t    EndianMode;
    const char* sInterfaces;
  } const aCase[] = {
      {"SIM-DUAL", 8, "SimChip SIM-DUAL", 2, 0x1, 2, "JTAG SWD CJTAG"},
      {"SimChip SIM-CM4F", 8, "SimChip SIM-CM4F", 1, 0x1, 0, "JTAG SWD CJTAG"},
      {"ARM7", 8, "ARM7", 0, 0x0, 0, "JTAG"},
      {"No Such Chip", 8, "No Such Chip", -7, 0x0, 0, "JTAG SWD FINE ICSP C2 CJTAG"},
      {"No Such Chip", 4, "No Such Chip", -7, 0x0, 0, "JTAG SWD FINE ICSP"},
      {"SIM-DUAL", 2, "SimChip SIM-DUAL", 2, 0x1, 2, "JTAG SWD"},
  };
  for (const CASE& c : aCase) {
    auto s = Zeroed<APP_NEWPROJ_SETTINGS>();
    SetName(*s, c.sName);
    s->DeviceIndex = -1;
    // Preset to all ones, and the endianness to 7, so that the zeros expected for ARM7 and the
    // unknown chip can only come from the job.
    s->EnabledBanks = 0xFFFF;
    s->EndianMode = 7;
    APP_TIF_ENTRY aList[8];
    // The list starts as garbage rather than zeros. The job therefore has to clear the entries it
    // does not use, otherwise the loop below would take 0x5A bytes for a name pointer.
    std::memset(aList, 0x5A, sizeof(aList));
    // The marker of the case table: it survives only where the job reports no bank count, as for
    // the unknown chip.
    int32_t NumBanks = -7;
    APP_UPDATE_NEWPROJ_PARA Para = {aList, c.Capacity, &NumBanks, s.get(), DlgDone::Done};
    DlgDone::Reset();
    RunJob(APP_OnUpdateProjSettings, APP_JOB_UPDATE_PROJ_SETTINGS, FakeDialog(), &Para);
    // A known device gets its display name, whether it was given as "SIM-DUAL" or already as
    // "SimChip SIM-CM4F". An unknown name stays as typed.
    EXPECT_STREQ(s->DeviceName, c.sDisplay) << c.sName;
    EXPECT_EQ(s->DeviceIndex, MCUDB_FindDevice(c.sName)) << c.sName;
    EXPECT_EQ(NumBanks, c.NumBanks) << c.sName;
    EXPECT_EQ(s->EnabledBanks, c.EnabledBanks) << c.sName;
    EXPECT_EQ(s->EndianMode, c.EndianMode) << c.sName;
    std::string sList;
    // Only the offered entries are read, and their names are joined with blanks, so one string
    // comparison checks selection, order and cut.
    for (int i = 0; i < c.Capacity; ++i) {
      if (aList[i].sName != nullptr) {
        sList += (sList.empty() ? "" : " ") + std::string(aList[i].sName);
        // The names are compared as pointers, not as text: an entry must carry the string of the
        // application's own interface table.
        const APP_TIF_ENTRY* pRow = std::find_if(APP_aTargetIF, APP_aTargetIF + APP_NUM_TIF_ENTRIES,
                                                 [&](const APP_TIF_ENTRY& r) { return r.sName == aList[i].sName; });
        // Without a match pRow is the end of the table and must not be read on the next line.
        ASSERT_NE(pRow, APP_aTargetIF + APP_NUM_TIF_ENTRIES) << aList[i].sName;
        EXPECT_EQ(aList[i].TargetIF, pRow->TargetIF) << aList[i].sName;
      } else {
        EXPECT_EQ(aList[i].TargetIF, 0u) << c.sName << " entry " << i;
      }
    }
    EXPECT_EQ(sList, c.sInterfaces) << c.sName << " capacity " << c.Capacity;
    EXPECT_EQ(DlgDone::s_Calls, 1) << c.sName;
    EXPECT_EQ(DlgDone::s_pOwner, FakeDialog());
  }
}

// With entry 70 hidden the library cannot tell which banks are enabled. Both banks of SIM-DUAL
// then count, which gives 0x3 where the test above gets 0x1.
TEST_F(DlgJobsTest, BanksCountAsEnabledWithoutTheBankEntry) {
  Sim().Config["library"]["hide_entries"] = {70};
  StartSim();
  auto s = Zeroed<APP_NEWPROJ_SETTINGS>();
  SetName(*s, "SIM-DUAL");
  s->DeviceIndex = MCUDB_FindDevice("SIM-DUAL");
  int32_t NumBanks = 0;
  // No list and a capacity of 0: the device facts must be filled in without the interfaces being
  // asked for.
  APP_UPDATE_NEWPROJ_PARA Para = {nullptr, 0, &NumBanks, s.get(), DlgDone::Done};
  RunJob(APP_OnUpdateProjSettings, APP_JOB_UPDATE_PROJ_SETTINGS, FakeDialog(), &Para);
  EXPECT_EQ(NumBanks, 2);
  EXPECT_EQ(s->EnabledBanks, 0x3);
}

// The job runs twice, first with the project open and then after closing it. The first run must
// copy the project together with the facts of its device, the second must only report that nothing
// is open.
TEST_F(DlgJobsTest, SettingsDialogGetsTheProjectAndItsDevice) {
  Open();
  auto pInfo = Zeroed<PROJDLG_INFO>();
  APP_PROJDLG_PARA Para = {pInfo.get(), DlgDone::Done};
  RunJob(APP_OnGetProjDialogInfo, APP_JOB_GET_PROJ_DIALOG_INFO, FakeDialog(), &Para);
  EXPECT_EQ(DlgDone::s_Calls, 1);
  EXPECT_EQ(DlgDone::s_pOwner, FakeDialog());
  EXPECT_EQ(pInfo->IsProjectOpen, 1u);
  EXPECT_STREQ(pInfo->acBaseName, "sim-cm4f");
  EXPECT_STREQ(pInfo->acDisplayName, "SimChip SIM-CM4F");
  EXPECT_STREQ(pInfo->acCoreName, "Cortex-M7");
  EXPECT_EQ((int)pInfo->NumFlashDevices, FLASHDEV_GetNumDevices());
  auto p = Project();
  EXPECT_EQ(std::memcmp(&pInfo->Project.Cpu, &p->Cpu, sizeof(p->Cpu)), 0);
  EXPECT_EQ(std::memcmp(&pInfo->Project.Flash, &p->Flash, sizeof(p->Flash)), 0);
  ASSERT_NE(pInfo->Project.DeviceInfoArea.Device.Lib.sName, nullptr);
  EXPECT_STREQ(pInfo->Project.DeviceInfoArea.Device.Lib.sName, "SIM-CM4F");
  EXPECT_EQ(pInfo->Project.DeviceInfoArea.HasInternalBanks, 1);
  EXPECT_EQ(pInfo->abBankKind[0], 1);  /* the bank's loader comes from the library (type 12) */
  // The project has one bank in use, so every later slot must read 0.
  for (int i = 1; i < PROJ_MAX_BANKS; ++i) {
    EXPECT_EQ(pInfo->abBankKind[i], 0) << i;
  }
  // The modified flag is cleared first so that the close has no unsaved changes to ask about.
  PROJ_SetModified(0);
  ASSERT_EQ(PROJ_Close(), 0);
  auto pClosed = Zeroed<PROJDLG_INFO>();
  // Preset to 1 so that the 0 expected below has to be written by the job.
  pClosed->IsProjectOpen = 1;
  Para.pInfo = pClosed.get();
  RunJob(APP_OnGetProjDialogInfo, APP_JOB_GET_PROJ_DIALOG_INFO, FakeDialog(), &Para);
  EXPECT_EQ(pClosed->IsProjectOpen, 0u);
  EXPECT_EQ(DlgDone::s_Calls, 2);
}

/* Job 5: the device rules on the dialog's copy, by core type. */
TEST_F(DlgJobsTest, DeviceChangeAppliesTheDeviceRules) {
  // Adds a device to the simulated library's configuration. Without RAM the pair is {0, 0}, which
  // stands for RAM that is not known.
  auto Add = [this](const char* sName, const char* sCore, int Endian, const char* sExpected, bool Ram) {
    nlohmann::json d = {{"name", sName}, {"core_id", sCore}, {"endian", Endian}, {"expected_core_id", sExpected}};
    d["ram"] = Ram ? nlohmann::json::array({"0x10000000", "0x3000"}) : nlohmann::json::array({0, 0});
    Sim().Config["devices"].push_back(d);
  };
  Add("SIM-ARM9", "0x080000FF", 1, "0x0", true);    /* type 8: masked, clock choice kept */
  Add("SIM-M0", "0x010000FF", 0, "0x0BB11477", true);  /* type 1: masked, automatic clock */
  Add("SIM-ARM7", "0x070000FF", 2, "0x0", false);   /* type 7: not masked, either endianness */
  StartSim();
  // Expected state after the job. Where a device gives no value of its own, the column repeats the
  // preset below: SIM-ARM7 keeps CoreID 0x11111111 and RAMAddr 0x20000000.
  struct CASE {
    const char* sName;
    uint32_t    Mask;
    uint8_t     AutoSpeed, CheckId, Endian;
    uint32_t    CoreID, RAMAddr, RAMSize;
  } const aCase[] = {
      {"SIM-ARM9", 0x0F000FFFu, 0, 0, 1, 0x11111111u, 0x10000000u, 0x3000u},
      {"SIM-M0", 0x0F000FFFu, 1, 1, 0, 0x0BB11477u, 0x10000000u, 0x3000u},
      {"SIM-ARM7", 0xFFFFFFFFu, 0, 0, 1, 0x11111111u, 0x20000000u, 0x4000u},
      {"SIM-DUAL", 0x0F000FFFu, 1, 0, 0, 0x11111111u, 0x20000000u, 0x8000u},
  };
  for (const CASE& c : aCase) {
    auto pInfo = Zeroed<PROJDLG_INFO>();
    PROJ_CPU& Cpu = pInfo->Project.Cpu;
    Cpu.DeviceIndex = (uint32_t)MCUDB_FindDevice(c.sName);
    // These presets let both outcomes show. SIM-M0 must switch the automatic clock on, while
    // SIM-ARM9 must leave it at 0.
    Cpu.UseAutoSpeed = 0;
    Cpu.CheckCoreID = 1;
    Cpu.CoreID = 0x11111111u;
    // SIM-M0 has the fixed endianness 0 and must overwrite this 1. SIM-ARM7 allows both, so the 1
    // stays.
    Cpu.EndianMode = 1;
    Cpu.RAMAddr = 0x20000000u;
    Cpu.RAMSize = 0x5000u;  /* kept by a device without RAM, then rounded down */
    APP_PROJDLG_PARA Para = {pInfo.get(), DlgDone::Done};
    RunJob(APP_OnUpdateProjDialogInfo, APP_JOB_UPDATE_PROJ_DIALOG_INFO, FakeDialog(), &Para);
    EXPECT_EQ(Cpu.CoreIDMask, c.Mask) << c.sName;
    EXPECT_EQ(Cpu.UseAutoSpeed, c.AutoSpeed) << c.sName;
    EXPECT_EQ(Cpu.CheckCoreID, c.CheckId) << c.sName;
    EXPECT_EQ(Cpu.CoreID, c.CoreID) << c.sName;
    EXPECT_EQ(Cpu.EndianMode, c.Endian) << c.sName;
    EXPECT_EQ(Cpu.RAMAddr, c.RAMAddr) << c.sName;
    EXPECT_EQ(Cpu.RAMSize, c.RAMSize) << c.sName;
    EXPECT_EQ((int)Cpu.DllDeviceIndex, MCUDB_GetDLLIndex((int)Cpu.DeviceIndex)) << c.sName;
    // A device without flash banks of its own still gets one bank, hence the lower limit of 1.
    EXPECT_EQ((int)pInfo->Project.Flash.NumBanks, std::max(1, MCUDB_GetNumBanks((int)Cpu.DeviceIndex))) << c.sName;
    EXPECT_STREQ(pInfo->Project.DeviceInfoArea.Device.Lib.sName, c.sName);
  }
  EXPECT_EQ(DlgDone::s_Calls, 4);
}

/* The RAM size of the dialog's copy goes through the one rounding table. */
TEST_F(DlgJobsTest, DeviceChangeRoundsTheRAMSize) {
  Sim().Device("Cortex-M0")["ram"] = {0, 0};  /* RAM not known: the copy's size stays, rounded */
  StartSim();
  // Pairs of given and expected size. 0x5000 falls to 0x4000 and 0x1FFF to 0x1800, 0x200000 is cut
  // to 0x100000, and 0x100 stays as it is.
  const uint32_t aSize[][2] = {{0x5000, 0x4000}, {0x1FFF, 0x1800}, {0x200000, 0x100000}, {0x100, 0x100}};
  for (const auto& c : aSize) {
    auto pInfo = Zeroed<PROJDLG_INFO>();
    pInfo->Project.Cpu.DeviceIndex = (uint32_t)MCUDB_FindDevice("Cortex-M0");
    pInfo->Project.Cpu.RAMSize = c[0];
    // No completion is given here, so the job must also run without one.
    APP_PROJDLG_PARA Para = {pInfo.get(), nullptr};
    RunJob(APP_OnUpdateProjDialogInfo, APP_JOB_UPDATE_PROJ_DIALOG_INFO, FakeDialog(), &Para);
    EXPECT_EQ(pInfo->Project.Cpu.RAMSize, c[1]) << std::hex << c[0];
    EXPECT_EQ(pInfo->Project.Cpu.RAMSize, APP_RoundRAMSize(c[0], (int)pInfo->Project.Cpu.DeviceIndex));
  }
}

// The target is connected first, because the disconnect that comes with saving could not be seen
// otherwise.
TEST_F(DlgJobsTest, SavingTheDialogStoresItsSectionsAndDisconnects) {
  Open();
  ASSERT_EQ(TARGET_Connect(), 0);
  auto pInfo = Zeroed<PROJDLG_INFO>();
  // The record starts as a copy of the open project, so just the fields edited below differ when
  // it is stored.
  PROJ_GetProject(&pInfo->Project);
  UTIL_CopyString(pInfo->Project.General.HostName, "other-host", sizeof(pInfo->Project.General.HostName));
  pInfo->Project.Jtag.Speed1 = 1234;
  pInfo->Project.Production.MonitorVTref = 1;
  pInfo->Project.Production.MonitorVTrefMin = 3000;
  pInfo->Project.Production.MonitorVTrefMax = 3600;
  pInfo->Project.Performance.VerifyType = 2;
  // Cleared after the record is prepared, so that the flag found set below comes from the save.
  PROJ_SetModified(0);
  APP_PROJDLG_PARA Para = {pInfo.get(), DlgDone::Done};
  RunJob(APP_OnSaveProjSettings, APP_JOB_SAVE_PROJ_SETTINGS, FakeDialog(), &Para);
  auto p = Project();
  EXPECT_STREQ(p->General.HostName, "other-host");
  EXPECT_EQ(p->Jtag.Speed1, 1234u);
  EXPECT_EQ(p->Production.MonitorVTref, 1);
  EXPECT_EQ(p->Performance.VerifyType, 2);
  EXPECT_EQ(PROJ_IsModified(), 1);
  EXPECT_EQ(TARGET_IsConnected(), 0);
  EXPECT_TRUE(Logged("Disconnected"));
  uint32_t Min = 0, Max = 0;
  APP_GetVoltageLimits(&Min, &Max);  /* the production settings reach the voltage monitor */
  EXPECT_EQ(Min, 3000u);
  EXPECT_EQ(Max, 3600u);
  EXPECT_EQ(DlgDone::s_Calls, 1);
  EXPECT_EQ(DlgDone::s_pOwner, FakeDialog());
}

}  // namespace
