/*
 * The application's job table and the exit protocol: every row's
 * description, the unused rows and the shut-down entry, a posted shut-down
 * that ends the worker, job 1 refused or allowed through its cleanup, and
 * the submitters that post nothing for a missing argument.
 */
#include "APP_JobTestSupport.h"

#include <string>

#include "APP_DATA.h"
#include "PROJ.h"

namespace {

TEST(JobTable, RowsCarryTheirDescriptions) {
  const char* const asDesc[APP_NUM_JOBS] = {
      "Initialize application", "Exit application", "Create project", "Initialize project settings",
      "Get project dialog information", "Update project dialog information", "Open data file", "Merge data file",
      "Open project file", "Collect flash bank information", "Get flash bank range summary", "Select flash device",
      "Verify JTAG scan chain", "Detect JTAG scan chain", "Get MCU device list", "Get Flash device list",
      "Save project settings", "Get global settings", "Set global settings", "Update project settings",
      "Update menu bar", "Check data file for modifications", "Save data file", "Save project file",
      "Close project", "Save vorder config file", "Save vorder data file", "Download vorder files",
      "Download vorder SN data", "Connect to target", "Disconnect from target", "Generate test data",
      "Execute production programming", "Relocate data", "Delete data range", "Eliminate blank data",
      "Show CFI info", "Test speed", "Set RS232 signal", "Secure chip", "Check blank", "Erase flash",
      "Program flash", "Verify flash", "Read flash", "Start target application", nullptr, nullptr, nullptr, nullptr,
      "Set AppStart action", "Execute Vorder file action", "Data window close handling",
      "Get flash bank loader information", "Begin/ end file drop", nullptr};
  const APP_JOB_ENTRY* pTable = APP_GetJobTable();
  ASSERT_NE(pTable, nullptr);
  for (int i = 0; i < APP_NUM_JOBS; ++i) {
    SCOPED_TRACE(i);
    if (asDesc[i] == nullptr) {
      EXPECT_EQ(pTable[i].sDescription, nullptr);
      EXPECT_EQ(pTable[i].pfHandler, nullptr);
    } else {
      ASSERT_NE(pTable[i].sDescription, nullptr);
      EXPECT_STREQ(pTable[i].sDescription, asDesc[i]);
    }
  }
  EXPECT_EQ(APP_JOB_SHUTDOWN, 55);
  EXPECT_EQ(APP_NUM_JOBS, 56);
  for (int Id = 0; Id < APP_JOB_SHUTDOWN; ++Id) {  /* every job in use has its handler */
    EXPECT_EQ(pTable[Id].pfHandler != nullptr, asDesc[Id] != nullptr) << Id;
  }
}

TEST_F(JobTest, APostedShutDownEndsTheWorkerAndSetsItsEvent) {
  Sync();
  ShutDown();  /* checks the event */
  EXPECT_EQ(APP_UpdateMenuBar(), WORKER_POST_SHUTDOWN);
  EXPECT_EQ(APP_ConnectTarget(1), WORKER_POST_SHUTDOWN);
}

TEST_F(JobTest, ConnectTargetPostsConnectAndZeroPostsDisconnect) {
  Open();
  ASSERT_EQ(APP_ConnectTarget(1), 0);
  Sync();
  EXPECT_TRUE(TARGET_IsConnected());
  ASSERT_EQ(APP_ConnectTarget(0), 0);
  Sync();
  EXPECT_FALSE(TARGET_IsConnected());
}

/* Closing with unsaved changes and the save question cancelled: job 1
 * refuses, the exit state goes back to 0 and the program runs on with its
 * project and settings. */
TEST_F(JobTest, ACancelledSaveQuestionRefusesTheExitAndKeepsEverything) {
  Open();
  PROJ_SetModified(1);
  Gui.QueueBoxAnswer("has been modified", 2);  /* closed without a button */
  APP_SetExitState(APP_EXIT_PENDING);
  ASSERT_EQ(APP_Exit(), 0);
  for (int i = 0; i < 1000 && APP_GetExitState() == APP_EXIT_PENDING; ++i) {
    SYS_Sleep(10);
  }
  EXPECT_EQ(APP_GetExitState(), APP_EXIT_REFUSED);
  EXPECT_TRUE(Gui.IsCloseRequested());
  Sync();  /* the worker runs on */
  EXPECT_EQ(PROJ_IsOpen(), 1);
  EXPECT_EQ(PROJ_IsModified(), 1);
}

TEST_F(JobTest, AnExitWithoutChangesIsAllowedAndClosesTheProject) {
  Open();
  APP_SetExitState(APP_EXIT_PENDING);
  ASSERT_EQ(APP_Exit(), 0);
  for (int i = 0; i < 1000 && APP_GetExitState() == APP_EXIT_PENDING; ++i) {
    SYS_Sleep(10);
  }
  EXPECT_EQ(APP_GetExitState(), APP_EXIT_ALLOWED);
  EXPECT_NE(PROJ_IsOpen(), 1);
  EXPECT_TRUE(Logged("Project closed"));
}

/* A submitter whose required pointer is null posts nothing. */
TEST_F(JobTest, MissingArgumentsPostNothing) {
  struct CASE {
    const char* sName;
    int         Result;
  } aCase[] = {
      {"APP_OpenDataFile", APP_OpenDataFile(nullptr, 0, 0)},
      {"APP_MergeDataFile", APP_MergeDataFile(nullptr)},
      {"APP_GetGlobalSettings", APP_GetGlobalSettings(nullptr, nullptr, nullptr)},
      {"APP_SetGlobalSettings", APP_SetGlobalSettings(nullptr)},
      {"APP_SaveDataFile widget", APP_SaveDataFile(nullptr, (CHexEditor*)this, nullptr, 0)},
      {"APP_SaveDataFile window", APP_SaveDataFile(this, nullptr, nullptr, 0)},
      {"APP_SaveProjFile", APP_SaveProjFile(nullptr, 0)},
      {"APP_OnDataWindowClose", APP_OnDataWindowClose(nullptr)},
      {"APP_GetFlashLoaderInfo", APP_GetFlashLoaderInfo(0, 0, nullptr, nullptr, nullptr)},
      {"APP_BeginFileDrop", APP_BeginFileDrop(nullptr)},
      {"APP_EndFileDrop", APP_EndFileDrop(nullptr)},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(c.Result, APP_JOB_ERR_ARGUMENT) << c.sName;
  }
}

}  // namespace

namespace {

/* Job 1 ends the voltage monitor's thread before it tears down what the
 * thread uses. */
TEST_F(JobTest, TheExitEndsTheVoltageMonitorFirst) {
  Open();
  ASSERT_EQ(APP_ConnectTarget(1), 0);
  Sync();
  ASSERT_EQ(TARGET_IsConnected(), 1);
  ASSERT_EQ(TestThreadsNamed("Target voltage").size(), 1u);
  APP_SetExitState(APP_EXIT_PENDING);
  ASSERT_EQ(APP_Exit(), 0);
  for (int i = 0; i < 1000 && APP_GetExitState() == APP_EXIT_PENDING; ++i) {
    SYS_Sleep(10);
  }
  EXPECT_EQ(APP_GetExitState(), APP_EXIT_ALLOWED);
  for (int i = 0; i < 100 && !TestThreadsNamed("Target voltage").empty(); ++i) {
    SYS_Sleep(10);  /* the thread has returned; the kernel's task goes a moment later */
  }
  EXPECT_TRUE(TestThreadsNamed("Target voltage").empty());
}

}  // namespace
