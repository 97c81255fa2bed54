/* The device lists of the choosers, through their submitters with the
 * worker running a job table of the test's (the dialog rows at their
 * places): what the MCU list holds and leaves out, the positions it
 * answers, the cached answers on the caller's thread, the caps, and a
 * full ring that must not lock up the MCU list. */
#include <atomic>
#include <thread>
#include <type_traits>

#include "APP_DlgJobsTestSupport.h"
#include "APP_JOBS.h"
#include "SYS_MEM.h"
#include "TESTSUPPORT.h"

/* The list's record is the device chooser's row. */
static_assert(std::is_same<APP_MCU_LIST_ENTRY, DEVSEL_DEVICE>::value, "job 14 fills the chooser's rows");

namespace {

/* Completions from the worker: counted, with the thread that ran them. */
std::atomic<int>      g_Done{0};
std::atomic<uint32_t> g_DoneThread{0};
void _Done(void* pOwner) {
  (void)pOwner;
  g_DoneThread = SYS_GetCurrentThreadId();
  ++g_Done;
}

/* Holds the worker until the test lets it go (at most 10 s). */
SYS_HANDLE g_hRelease = nullptr;
void _Blocker(WORKER_JOB* pJob) {
  (void)pJob;
  SYS_EVENT_Wait(g_hRelease, 10000);
}

const uint32_t kBlockerRow = APP_JOB_UPDATE_MENU_BAR;
const uint32_t kFillerRow = APP_JOB_CHECK_FILE_MODIFICATIONS;

void InstallTable() {
  static WORKER_JOB_DESC s_aTable[APP_NUM_JOBS];
  std::memset(s_aTable, 0, sizeof(s_aTable));
  s_aTable[APP_JOB_GET_MCU_DEVICE_LIST] = {APP_OnGetMCUDeviceList, "Get MCU device list"};
  s_aTable[APP_JOB_GET_FLASH_DEVICE_LIST] = {APP_OnGetFlashDeviceList, "Get Flash device list"};
  s_aTable[kBlockerRow] = {_Blocker, "test: hold the worker"};
  s_aTable[kFillerRow] = {nullptr, "test: a slot of the ring"};
  ASSERT_EQ(WORKER_SetJobTable(s_aTable, APP_NUM_JOBS), 0);
}

bool WaitDone(int n) {
  for (int i = 0; i < 10000 && g_Done < n; ++i) {
    SYS_Sleep(1);
  }
  return g_Done >= n;
}

class ListsTest : public DlgJobsTest {
protected:
  void SetUp() override {
    DlgJobsTest::SetUp();
    g_Done = 0;
    ASSERT_EQ(APP_CreateMCUListMutex(), 0);
  }
  void TearDown() override {
    APP_FreeMCUListOnExit();
    DlgJobsTest::TearDown();
  }
  /* Two devices the chooser leaves out (core types 17 and 18), in front. */
  void AddHiddenDevices() {
    nlohmann::json& d = Sim().Config["devices"];
    d.insert(d.begin(), nlohmann::json::object({{"name", "SIM-T18"}, {"core_id", "0x1200FFFF"}}));
    d.insert(d.begin(), nlohmann::json::object({{"name", "SIM-T17"}, {"core_id", "0x1100FFFF"}}));
  }
  int Widget = 0;
};

TEST_F(ListsTest, MCUListLeavesOutCoreTypes17And18) {
  AddHiddenDevices();
  StartSim();
  InstallTable();
  const APP_MCU_LIST_ENTRY* pa = nullptr;
  int32_t n = -1;
  int32_t Index = MCUDB_FindDevice("SIM-DUAL");
  ASSERT_EQ(Index, 3);
  ASSERT_EQ(APP_GetMCUDeviceList(&Widget, &pa, &n, &Index, _Done), WORKER_POST_OK);
  ASSERT_TRUE(WaitDone(1));
  EXPECT_NE(g_DoneThread, SYS_GetCurrentThreadId());  /* built on the worker */
  ASSERT_NE(pa, nullptr);
  ASSERT_EQ(n, MCUDB_GetNumDevices() - 2);
  EXPECT_EQ(Index, 1);  /* SIM-CM4F, SIM-DUAL, ... */
  const APP_MCU_LIST_ENTRY& e = pa[Index];
  EXPECT_STREQ(e.acDevice, "SIM-DUAL");
  EXPECT_STREQ(e.acManufacturer, "SimChip");
  EXPECT_STREQ(e.acFlashSize, "256 KB + 32 KB");
  EXPECT_EQ(e.FlashSize, (256u + 32u) * 1024u);  /* the chooser's Flash Size sort key: what the text shows */
  EXPECT_EQ(e.CoreId, 0x0E0000FFu);
  EXPECT_EQ(e.RAMAddr, 0x20000000u);
  EXPECT_EQ(e.RAMSize, 0x8000u);
  EXPECT_EQ(e.DeviceId, 3);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_NE(std::string(pa[i].acDevice).rfind("SIM-T1", 0), 0u) << pa[i].acDevice;
    if (std::string(pa[i].acDevice) == "Cortex-M0") {
      EXPECT_STREQ(pa[i].acFlashSize, "-");  /* no banks */
      EXPECT_EQ(pa[i].FlashSize, 0u);
    }
  }

  /* built: answered at once on the caller's thread, positions by index */
  struct CASE {
    const char* sDevice;
    int32_t     Position;
  } const aCase[] = {{"SIM-CM4F", 0}, {"SIM-DUAL", 1}, {"SIM-T17", 0}, {nullptr, 0}};
  for (const CASE& c : aCase) {
    const APP_MCU_LIST_ENTRY* pb = nullptr;
    int32_t m = -1;
    int32_t i = c.sDevice != nullptr ? MCUDB_FindDevice(c.sDevice) : 99999;
    g_Done = 0;
    ASSERT_EQ(APP_GetMCUDeviceList(&Widget, &pb, &m, &i, _Done), WORKER_POST_OK);
    EXPECT_EQ(g_Done, 1);
    EXPECT_EQ(g_DoneThread, SYS_GetCurrentThreadId());
    EXPECT_EQ(pb, pa);
    EXPECT_EQ(m, n);
    EXPECT_EQ(i, c.Position) << (c.sDevice != nullptr ? c.sDevice : "index not in the list");
  }
}

TEST_F(ListsTest, SubmittersRefuseNullArguments) {
  StartSim();
  const APP_MCU_LIST_ENTRY* pa = nullptr;
  const FLASHDEV_INFO* pf = nullptr;
  int32_t n = 0, i = 0;
  EXPECT_EQ(APP_GetMCUDeviceList(nullptr, &pa, &n, &i, _Done), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_GetMCUDeviceList(&Widget, nullptr, &n, &i, _Done), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_GetMCUDeviceList(&Widget, &pa, nullptr, &i, _Done), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_GetMCUDeviceList(&Widget, &pa, &n, nullptr, _Done), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_GetFlashDeviceList(&Widget, nullptr, &n, _Done), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_GetFlashDeviceList(&Widget, &pf, nullptr, _Done), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_SaveProjSettings(FakeDialog(), nullptr, _Done), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_SaveProjSettings(FakeDialog(), reinterpret_cast<PROJDLG_INFO*>(&n), nullptr), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_InitProjSettings(nullptr), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_GetFlashBankInfo(nullptr, 0, nullptr, nullptr, _Done), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_UpdateProjSettings(&Widget, nullptr, nullptr, 0, nullptr, _Done), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(g_Done, 0);
}

/* A submitter that runs out of memory shows the box and posts nothing;
 * the leak check of the build sees any block left behind. */
TEST_F(ListsTest, SubmitWithoutMemoryShowsTheBox) {
  StartSim();
  InstallTable();
  const FLASHDEV_INFO* pf = nullptr;
  int32_t n = 0;
  for (uint32_t Passes : {0u, 1u}) {  /* no record; a record without its parameter block */
    SYS_TEST_FailAllocationsAfter(Passes, 1);
    EXPECT_EQ(APP_GetFlashDeviceList(&Widget, &pf, &n, _Done), APP_JOB_ERR_MEMORY) << Passes;
    SYS_TEST_FailAllocations(0);
    EXPECT_EQ(LastError(), "Insufficient memory!");
  }
  EXPECT_EQ(g_Done, 0);
  EXPECT_EQ(pf, nullptr);
}

TEST_F(ListsTest, FlashListIsBuiltOnceThenAnsweredAtOnce) {
  StartSim();
  InstallTable();
  const FLASHDEV_INFO* pa = nullptr;
  int32_t n = -1;
  ASSERT_EQ(APP_GetFlashDeviceList(&Widget, &pa, &n, _Done), WORKER_POST_OK);
  ASSERT_TRUE(WaitDone(1));
  EXPECT_NE(g_DoneThread, SYS_GetCurrentThreadId());
  ASSERT_EQ(n, FLASHDEV_GetNumDevices());
  ASSERT_NE(pa, nullptr);
  EXPECT_STREQ(pa[1].sName, "SIM-NOR16-1M");
  EXPECT_EQ(pa[1].Id16, 0x22DAu);
  EXPECT_EQ(pa[1].aRegions[1].NumSectors, 15u);
  const FLASHDEV_INFO* pb = nullptr;
  int32_t m = -1;
  g_Done = 0;
  ASSERT_EQ(APP_GetFlashDeviceList(&Widget, &pb, &m, _Done), WORKER_POST_OK);
  EXPECT_EQ(g_Done, 1);
  EXPECT_EQ(g_DoneThread, SYS_GetCurrentThreadId());
  EXPECT_EQ(pb, pa);
  EXPECT_EQ(m, n);
}

TEST_F(ListsTest, ListsAreCutAtTheirCaps) {
  Sim().Config["library"]["report_devices"] = APP_MAX_MCU_LIST_ENTRIES + 10;
  StartSim();
  std::string sCsv = "Manufacturer;Device;ID16;ID8;Skip;AlgoCode;AlgoVariant;DataWidth;FlagB;FlagC;FlagA;FlagD;"
                     "Res13;Res14;Res15;Res16;Res17;Res18;Res19;Res20;Res21;SectorLayout\n";
  for (int i = 0; i < APP_MAX_FLASH_LIST_ENTRIES + 5; ++i) {
    sCsv += "SimChip;SIM-NOR-" + std::to_string(i) + ";22DA;DA;0;1;0;16;0;0;0;0;;;;;;;;;;\"10000[4];\"\n";
  }
  TestWriteFile(P("Many.csv"), sCsv);
  char acErr[256];
  ASSERT_EQ(FLASHDEV_ReadFile(P("Many.csv").c_str(), acErr, sizeof(acErr)), 0) << acErr;
  ASSERT_GT(FLASHDEV_GetNumDevices(), APP_MAX_FLASH_LIST_ENTRIES);
  InstallTable();
  const FLASHDEV_INFO* pf = nullptr;
  const APP_MCU_LIST_ENTRY* pm = nullptr;
  int32_t nf = 0, nm = 0, Index = 0;
  ASSERT_EQ(APP_GetFlashDeviceList(&Widget, &pf, &nf, _Done), WORKER_POST_OK);
  ASSERT_EQ(APP_GetMCUDeviceList(&Widget, &pm, &nm, &Index, _Done), WORKER_POST_OK);
  ASSERT_TRUE(WaitDone(2));
  EXPECT_EQ(nf, APP_MAX_FLASH_LIST_ENTRIES);
  EXPECT_TRUE(Logged("INFO: Maximum number of FLASH devices (4096) exceeded. Cannot show complete FLASH device list."));
  EXPECT_TRUE(Logged("INFO: Maximum number of MCU devices (65536) exceeded. Cannot show complete MCU device list."));
  EXPECT_GT(nm, 0);  /* the devices the library has */
  EXPECT_LT(nm, 100);
}

/* The poster waits for a slot with the list's lock released, so the queued
 * list job can take the lock when the worker comes to it. */
TEST_F(ListsTest, FullRingDoesNotLockUpTheMCUList) {
  struct COUNTING_GUI : public GUI_HEADLESS {
    std::atomic<int> Pumps{0};
    int PumpEvents() override {
      ++Pumps;
      return 0;
    }
  } Counting;
  Gui.Uninstall();
  Counting.Install();
  StartSim();
  InstallTable();
  g_hRelease = SYS_EVENT_Create(1, 0);
  ASSERT_EQ(APP_SubmitJob(kBlockerRow, nullptr, nullptr, 0, APP_JOB_TAGS("Test")), WORKER_POST_OK);
  const APP_MCU_LIST_ENTRY* pa = nullptr;
  int32_t n = 0, Index = 0;
  ASSERT_EQ(APP_GetMCUDeviceList(&Widget, &pa, &n, &Index, _Done), WORKER_POST_OK);
  for (int i = 2; i < WORKER_NUM_SLOTS; ++i) {
    ASSERT_EQ(APP_SubmitJob(kFillerRow, nullptr, nullptr, 0, APP_JOB_TAGS("Test")), WORKER_POST_OK);
  }
  const APP_MCU_LIST_ENTRY* pb = nullptr;
  int32_t m = 0, Index2 = 0;
  std::atomic<int> Posted{1};
  std::thread Gui2([&] { Posted = APP_GetMCUDeviceList(&Widget, &pb, &m, &Index2, _Done); });
  for (int i = 0; i < 5000 && Counting.Pumps == 0; ++i) {  /* the second poster waits for a slot */
    SYS_Sleep(1);
  }
  EXPECT_GT(Counting.Pumps, 0);
  SYS_EVENT_Set(g_hRelease);
  bool Done = WaitDone(2);
  if (Done) {
    Gui2.join();
  } else {
    Gui2.detach();  /* locked up: the case fails without hanging */
  }
  ASSERT_TRUE(Done);
  EXPECT_EQ(Posted, WORKER_POST_OK);
  EXPECT_EQ(pb, pa);
  EXPECT_EQ(m, n);
  EXPECT_GT(n, 0);
  SYS_CloseHandle(g_hRelease);
  Counting.Uninstall();
  Gui.Install();
}

}  // namespace
