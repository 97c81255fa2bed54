/* The dialog jobs on the application's own job table, through their
 * submitters with the worker running: the records the dialogs hand in are
 * filled on the worker and each completion gets its owner. */
#include <atomic>

#include "APP_DLGJOBS.h"
#include "APP_JobTestSupport.h"

namespace {

std::atomic<int>      g_Done{0};
std::atomic<uint32_t> g_DoneThread{0};
std::atomic<void*>    g_pDoneOwner{nullptr};
void _Done(void* pOwner) {
  g_pDoneOwner = pOwner;
  g_DoneThread = SYS_GetCurrentThreadId();
  ++g_Done;
}

/* The settings dialog's record, the chip list and the MCU list, each through
 * its submitter and its row of the table. */
TEST_F(JobTest, DialogRecordsAreFilledOnTheWorker) {
  Open();
  ASSERT_EQ(APP_CreateMCUListMutex(), 0);  /* what the start-up job makes */
  int Widget = 0;
  std::unique_ptr<PROJDLG_INFO> pInfo(new PROJDLG_INFO);
  std::memset(pInfo.get(), 0, sizeof(*pInfo));
  ASSERT_EQ(APP_GetProjDialogInfo(pInfo.get(), reinterpret_cast<ProjSettingsDialog*>(&Widget), _Done),
            WORKER_POST_OK);
  const FLASHDEV_INFO* paChips = nullptr;
  int32_t NumChips = -1;
  ASSERT_EQ(APP_GetFlashDeviceList(&Widget, &paChips, &NumChips, _Done), WORKER_POST_OK);
  const APP_MCU_LIST_ENTRY* paMcus = nullptr;
  int32_t NumMcus = -1;
  int32_t Index = MCUDB_FindDevice("SIM-CM4F");
  ASSERT_EQ(APP_GetMCUDeviceList(&Widget, &paMcus, &NumMcus, &Index, _Done), WORKER_POST_OK);
  Sync();
  EXPECT_EQ(g_Done, 3);
  EXPECT_NE(g_DoneThread, SYS_GetCurrentThreadId());
  EXPECT_EQ(g_pDoneOwner, (void*)&Widget);
  EXPECT_EQ(pInfo->IsProjectOpen, 1u);
  EXPECT_STREQ(pInfo->acDisplayName, "SimChip SIM-CM4F");
  EXPECT_EQ(NumChips, FLASHDEV_GetNumDevices());
  EXPECT_NE(paChips, nullptr);
  ASSERT_NE(paMcus, nullptr);
  ASSERT_GT(NumMcus, Index);
  EXPECT_STREQ(paMcus[Index].acDevice, "SIM-CM4F");
  APP_FreeMCUListOnExit();
}

}  // namespace
