/* ParviSPI's jobs: the table, the image a programming job takes, the
 * speed-test question, the completions of the dialogs' jobs and the
 * global settings. The handlers run here on the test's thread, as the
 * worker would run them. */
#include "APP_SpiAppTestSupport.h"

#include "APP_DATA.h"
#include "APP_JOBS_SPI.h"
#include "APP_SPIJOBS_Internal.h"
#include "SETUP.h"
#include "SYS_MEM.h"
#include "SETUP_SPI.h"

namespace {

// Calls the job handlers directly with a hand-built WORKER_JOB, so a handler's effects on the
// simulated chip, the log, the boxes and the settings can be checked as soon as it returns.
// Start64K prepares a project and a small chip, Run hands over the parameter block and the owner,
// and OnDone counts completions in static members. These counters are shared by the tests, so a
// test has to zero s_Done before it counts. The submitters are called only with failing
// allocations or missing pointers, where they have to refuse and nothing reaches a worker.
class SpiJobsTest : public SpiAppTest {
protected:
  // Cuts the chip to 256 pages of 256 bytes, which is 0x10000 bytes, so that whole-chip work such
  // as the speed test stays short and ends at 0xFFFF.
  void Start64K() {
    StartOn(kVorder5);
    Flash([](SPI_FLASH_PARAMS& f) {
      f.NumPages = 256;
      f.SectorSizeShift = 12;
    });
    // The error flag and the log are reset after the setup, so that the checks see only what the
    // handler itself leaves.
    APP_SetCmdLineError(0);
    Clear();
  }
  // The job is zeroed first, so a handler sees 0 in the fields not set here. It lives on this
  // stack frame, just as long as the direct call needs it.
  static void Run(WORKER_HANDLER_FUNC* pfHandler, void* pPara, void* pOwner = nullptr) {
    WORKER_JOB Job;
    std::memset(&Job, 0, sizeof(Job));
    Job.pPara = pPara;
    Job.pOwner = pOwner;
    pfHandler(&Job);
  }
  // Static, because the completion is a plain function pointer that gets the owner and no fixture
  // object.
  static int s_Done;
  static void* s_pDoneOwner;
  static void OnDone(void* pOwner) {
    ++s_Done;
    s_pDoneOwner = pOwner;
  }
};

int SpiJobsTest::s_Done = 0;
void* SpiJobsTest::s_pDoneOwner = nullptr;

TEST_F(SpiJobsTest, TheTableHoldsEveryJobWithItsDescriptionAndEndsWithTheShutDownRow) {
  // The array takes its size from the job count. A job added without a text here shifts the rows
  // against the texts, or leaves a null text at a row that has a description, and the comparison
  // fails.
  const char* aText[APP_SPI_NUM_JOBS] = {
      "Initialize application", "Exit application", "Create project", "Get project dialog information",
      "Open data file", "Merge data file", "Open project file", "Save project settings", "Get global settings",
      "Set global settings", "Update menu bar", "Check data file for modifications", "Save data file",
      "Save project file", "Close project", "Save vorder config file", "Save vorder data file",
      "Download vorder files", "Download vorder SN data", "Connect to target", "Disconnect from target",
      "Generate test data", "Execute production programming", "Relocate data", "Delete data range",
      "Eliminate blank data", "Erase flash", "Program flash", "Verify flash", "Read flash", "Detect flash",
      "Execute Vorder file action", "Data window close handling", "Begin/ end file drop", "Set AppStart action",
      "Test speed", nullptr};
  const APP_JOB_ENTRY* p = APP_GetSpiJobTable();
  for (int i = 0; i < APP_SPI_NUM_JOBS; ++i) {
    SCOPED_TRACE(i);
    // A null text stands for the shutdown row, which must have neither a description nor a
    // handler.
    if (aText[i] == nullptr) {
      EXPECT_EQ(p[i].sDescription, nullptr);
      EXPECT_EQ(p[i].pfHandler, nullptr);
    } else {
      EXPECT_STREQ(p[i].sDescription, aText[i]);
      EXPECT_NE(p[i].pfHandler, nullptr);
    }
  }
  EXPECT_EQ(APP_SPI_JOB_SHUTDOWN, APP_SPI_NUM_JOBS - 1);
}

TEST_F(SpiJobsTest, ProgrammingTakesTheImageOfThePostedWindowNotTheActiveOne) {
  Start64K();
  // Two different patterns, so the bytes read back from the chip tell which window's image was
  // programmed.
  const std::vector<uint8_t> a = Pattern(0x100, 3), b = Pattern(0x100, 99);
  CHexEditor* pA = APP_CreateDataWindow(nullptr, Image({{0, a}}), "A");
  ASSERT_NE(pA, nullptr);
  CHexEditor* pB = APP_CreateDataWindow(nullptr, Image({{0, b}}), "B");
  ASSERT_NE(pB, nullptr);
  Gui.SetActiveDataWindow(pB);  /* the focus moved after the click on A */
  APP_SPI_PARA_IMAGE Para = {pA, 1, {}};
  Run(APP_SPI_OnProgram, &Para);
  EXPECT_EQ(ReadSpi(0, 0x100), a) << Gui.LogText();
  /* a window closed in between: nothing is programmed */
  ASSERT_EQ(APP_RemoveDataWindow(pA), 0);
  Clear();
  // Para still holds the pointer of the removed window, so the handler has to find out that this
  // window is gone before it uses its image.
  Run(APP_SPI_OnProgram, &Para);
  EXPECT_NE(Gui.LogText().find("No data file specified!"), std::string::npos) << Gui.LogText();
  // Window B is still open here. A fallback to it would have replaced pattern a with pattern b.
  EXPECT_EQ(ReadSpi(0, 0x100), a);
  APP_ExitDataWindows();
}

TEST_F(SpiJobsTest, TheSpeedTestAsksFirstAndNoLeavesTheChip) {
  Start64K();
  WriteSpi(0, Pattern(0x200, 5));
  // The question is asked with the target disconnected, and Clear drops the messages of the
  // preparation, so the single box counted below is the handler's own.
  TARGET_Disconnect();
  Clear();
  // The answer is the button's index, and the box is found by a part of its text: 1 is Btn1 "No",
  // 0 is Btn0 "Yes".
  Gui.QueueBoxAnswer("Do you want to start the speed test?", 1);
  Run(APP_SPI_OnTestSpeed, nullptr);
  std::vector<GUI_HEADLESS::BOX> v = Gui.Boxes();
  ASSERT_EQ(v.size(), 1u) << Gui.LogText();
  EXPECT_EQ(v[0].Text,
            "The speed test erases and overwrites the flash from 0x00000000 to 0x0000FFFF.\n"
            "The data in this area is lost.\n\nDo you want to start the speed test?");
  EXPECT_EQ(v[0].Btn0, "Yes");
  EXPECT_EQ(v[0].Btn1, "No");
  // "No" is the default, so erasing the chip takes a deliberate choice.
  EXPECT_EQ(v[0].DefaultAnswer, 1);
  EXPECT_EQ(ReadSpi(0, 0x200), Pattern(0x200, 5));
  EXPECT_EQ(Gui.LogText().find("Speed tested successfully"), std::string::npos);
}

TEST_F(SpiJobsTest, YesRunsTheSpeedTestOverTheArea) {
  Start64K();
  Gui.QueueBoxAnswer("Do you want to start the speed test?", 0);
  Run(APP_SPI_OnTestSpeed, nullptr);
  EXPECT_NE(Gui.LogText().find("Speed tested successfully"), std::string::npos) << Gui.LogText();
  // Reads the last 256 bytes of the 64 KiB, 0xFF00 to 0xFFFF. Byte i there has an address whose
  // low byte is i, e.g. 0x2A at 0xFF2A.
  std::vector<uint8_t> v = ReadSpi(0xFF00, 0x100);
  for (size_t i = 0; i < v.size(); ++i) {
    ASSERT_EQ(v[i], (uint8_t)i) << i;  /* the counting data reached the area's end */
  }
}

TEST_F(SpiJobsTest, ASubmitterWithoutMemoryShowsItAndPostsNothing) {
  pSim->Start();
  for (uint32_t k = 0; k < 2; ++k) {  /* the record, then the parameter block */
    SCOPED_TRACE(k);
    Clear();
    // Lets k allocations pass and fails the next one: k = 0 hits the first allocation, k = 1 the
    // second.
    SYS_TEST_FailAllocationsAfter(k, 1);
    int r = APP_Erase(APP_SPI_ERASE_CHIP);
    // Switched off before the checks, so that their own allocations cannot be hit.
    SYS_TEST_FailAllocations(0);
    EXPECT_EQ(r, APP_JOB_ERR_MEMORY);
    EXPECT_FALSE(BoxesWith("Insufficient memory!").empty()) << Gui.LogText();
  }
  /* required pointers */
  EXPECT_EQ(APP_GetProjDialogInfo(nullptr, nullptr, OnDone), APP_JOB_ERR_ARGUMENT);
  // The owner is valid here, so the missing record alone has to cause the refusal.
  EXPECT_EQ(APP_SaveProjSettings(this, nullptr, OnDone), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_OpenDataFile(nullptr, nullptr, 0, 0), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_SetGlobalSettings(nullptr), APP_JOB_ERR_ARGUMENT);
  EXPECT_EQ(APP_BeginFileDrop(nullptr), APP_JOB_ERR_ARGUMENT);
}

TEST_F(SpiJobsTest, DialogJobsCallTheirCompletionAlsoWithoutAProject) {
  pSim->Start();
  ASSERT_EQ(PROJ_IsOpen(), 0);
  std::unique_ptr<APP_SPI_PROJ_DIALOG_INFO> pInfo(new APP_SPI_PROJ_DIALOG_INFO());
  // Start values the handler would not give by itself: 7 has to become 0, while 1234 has to
  // survive because no project data is copied.
  pInfo->ProjectOpen = 7;
  pInfo->Data.Flash.NumPages = 1234;
  APP_SPI_PARA_DIALOG Dlg = {pInfo.get(), OnDone};
  // Only the address of Owner matters; it shows that the completion gets the job's owner
  // unchanged.
  int Owner = 0;
  s_Done = 0;
  Run(APP_SPI_OnGetProjDialogInfo, &Dlg, &Owner);
  EXPECT_EQ(s_Done, 1);
  EXPECT_EQ(s_pDoneOwner, &Owner);
  EXPECT_EQ(pInfo->ProjectOpen, 0);
  EXPECT_EQ(pInfo->Data.Flash.NumPages, 1234u);  /* untouched */
  std::unique_ptr<SPI_FLASH_PARAMS> pFlash(new SPI_FLASH_PARAMS());
  pFlash->AutoDetect = 1;
  APP_SPI_PARA_DETECT Det = {pFlash.get(), OnDone};
  Run(APP_SPI_OnDetectFlash, &Det, &Owner);
  // The counter runs on from the first job, so 2 means one completion for each of the two jobs.
  EXPECT_EQ(s_Done, 2);
  EXPECT_EQ(pFlash->AutoDetect, 1u);  /* detection failed: untouched */
}

TEST_F(SpiJobsTest, GlobalSettingsGoThroughTheRecordAndBack) {
  pSim->Start();
  std::unique_ptr<APP_SPI_GLOBAL_SETTINGS> p(new APP_SPI_GLOBAL_SETTINGS());
  // Reads the current settings first, because the set handler takes the whole record and the
  // fields not changed below should keep their values.
  APP_ReadSpiGlobalSettings(p.get());
  p->AutoMode = 2;
  p->AutoDisconnect = 1;
  p->AutoBlankCheck = 0;
  p->SkipBlankAreas = 1;
  p->LogLevel = 4;
  p->EnableZelvoLog = 0;
  std::strcpy(p->ZelvoLogFile, "/tmp/kept-zelvo.log");
  p->AutoSaveProject = 1;
  p->StartAction = 1;
  APP_SPI_PARA_SETTINGS Get = {p.get(), nullptr};
  Run(APP_SPI_OnSetGlobalSettings, p.get());
  std::unique_ptr<APP_SPI_GLOBAL_SETTINGS> q(new APP_SPI_GLOBAL_SETTINGS());
  // The block is pointed at the fresh record q before its first use, so the values compared below
  // do not come from p.
  Get.pSettings = q.get();
  Run(APP_SPI_OnGetGlobalSettings, &Get);
  EXPECT_EQ(q->AutoMode, 2);
  EXPECT_EQ(q->AutoDisconnect, 1);
  EXPECT_EQ(q->AutoBlankCheck, 0);
  EXPECT_EQ(q->SkipBlankAreas, 1);
  EXPECT_EQ(q->LogLevel, 4);
  EXPECT_EQ(q->EnableZelvoLog, 0);
  EXPECT_STREQ(q->ZelvoLogFile, "/tmp/kept-zelvo.log");
  EXPECT_EQ(q->AutoSaveProject, 1);
  EXPECT_EQ(q->StartAction, 1);
  EXPECT_EQ(APP_GetStartAction(), 1);
  /* a log override is not made permanent */
  char acStored[512];
  // The stored path is noted before the override and read again after the override is lifted. In
  // between, the get handler reports the override path and the set handler gets that same record
  // back, which must not reach the stored setting.
  SETUP_GetParviLogFile(acStored, sizeof(acStored));
  ASSERT_EQ(APP_OverrideParviLogFile(P("override.log").c_str()), 0);
  Run(APP_SPI_OnGetGlobalSettings, &Get);
  EXPECT_EQ(std::string(q->ParviLogFile), P("override.log"));
  Run(APP_SPI_OnSetGlobalSettings, q.get());
  APP_OverrideParviLogFile(nullptr);
  char acAfter[512];
  SETUP_GetParviLogFile(acAfter, sizeof(acAfter));
  EXPECT_STREQ(acAfter, acStored);
  // The test has switched this on above; it is put back to 0 so that it does not stay on.
  SETUP_SetAutoDisconnect(0);
}

}  // namespace
