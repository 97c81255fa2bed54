/*
 * The project, data-file and settings jobs run through their submitters on
 * the worker: creating and opening, the data window's save (no path, a file
 * changed outside, save as), the close handling, the settings round trip,
 * the loader list, the file-manager action and the file drop.
 */
#include "APP_JobTestSupport.h"

#include <sys/time.h>

#include <string>

#include "APP_DATA.h"
#include "APP_VORDER.h"
#include "MCUDB.h"
#include "SETUP.h"

namespace {

const char kHex[] = ":0400000001020304F2\n:00000001FF\n";

class FileJobTest : public JobTest {
protected:
  /* A data window of a file of the test's folder, opened by job 6. */
  CHexEditor* OpenHex(const std::string& sName) {
    WriteText(P(sName), kHex);
    EXPECT_EQ(APP_OpenDataFile(P(sName).c_str(), 0, 0), 0);
    Sync();
    return Gui.DataWindows().empty() ? nullptr : Active();
  }
  CHexEditor* Active() { return GUI_GetActiveDataWindow(Gui.Window()); }
  /* The entry's path and outside-change flag. */
  bool Entry(CHexEditor* p, std::string* psPath, int* pDeclined) {
    APP_LockDataWindows();
    APP_DATA_WINDOW* e = APP_FindDataWindow(p);
    if (e != nullptr) {
      *psPath = e->acPath;
      *pDeclined = e->ReloadDeclined;
    }
    APP_UnlockDataWindows();
    return e != nullptr;
  }
  static void SetMTime(const std::string& s, long Offset) {
    struct timeval tv[2];
    gettimeofday(&tv[0], nullptr);
    tv[0].tv_sec += Offset;
    tv[1] = tv[0];
    utimes(s.c_str(), tv);
  }
};

TEST_F(FileJobTest, CreateProjectWithoutANameMakesAnUnnamedProject) {
  StartSim();
  ASSERT_EQ(APP_CreateProject(nullptr), 0);
  Sync();
  EXPECT_EQ(PROJ_IsOpen(), 1);
  EXPECT_TRUE(Gui.HasMenuState());
}

struct DONE {
  SYS_HANDLE hEvent;
  void* pOwner;
};
DONE _Done;
void _OnDone(void* pOwner) {
  _Done.pOwner = pOwner;
  SYS_EVENT_Set(_Done.hEvent);
}

TEST_F(FileJobTest, OpenProjectFileStoresTheResultAndCallsTheCompletion) {
  StartSim();
  std::string sProj = Fixture("sim-cm4f.parvi");
  _Done = {SYS_EVENT_Create(1, 0), nullptr};
  int32_t Result = 77;
  int Widget = 0;
  ASSERT_EQ(APP_OpenProjFile(&Widget, sProj.c_str(), &Result, _OnDone), 0);
  ASSERT_EQ(SYS_EVENT_Wait(_Done.hEvent, 10000), SYS_WAIT_OBJECT_0);
  EXPECT_EQ(Result, 0);
  EXPECT_EQ(_Done.pOwner, &Widget);
  EXPECT_EQ(PROJ_IsOpen(), 1);
  /* a missing file: the open's failure reaches the result, the completion runs all the same */
  SYS_EVENT_Reset(_Done.hEvent);
  ASSERT_EQ(APP_OpenProjFile(&Widget, P("missing.parvi").c_str(), &Result, _OnDone), 0);
  ASSERT_EQ(SYS_EVENT_Wait(_Done.hEvent, 10000), SYS_WAIT_OBJECT_0);
  EXPECT_NE(Result, 0);
  SYS_CloseHandle(_Done.hEvent);
}

TEST_F(FileJobTest, GlobalSettingsGoThroughJobsAsCopies) {
  APP_GLOBAL_SETTINGS Set;
  memset(&Set, 0, sizeof(Set));
  snprintf(Set.ParviLogFile, sizeof(Set.ParviLogFile), "%s", P("my.log").c_str());
  snprintf(Set.ZelvoLogFile, sizeof(Set.ZelvoLogFile), "%s", P("lib.log").c_str());
  Set.LogLevel = 5;
  Set.StartAction = 2;
  ASSERT_EQ(APP_SetGlobalSettings(&Set), 0);
  Set.LogLevel = 7;  /* the job has its own copy */
  Sync();
  EXPECT_EQ(SETUP_GetLogLevel(), 5);
  EXPECT_EQ(APP_GetStartAction(), 2);
  APP_GLOBAL_SETTINGS Get;
  memset(&Get, 0, sizeof(Get));
  _Done = {SYS_EVENT_Create(1, 0), nullptr};
  int Dialog = 0;
  ASSERT_EQ(APP_GetGlobalSettings(&Get, &Dialog, _OnDone), 0);
  ASSERT_EQ(SYS_EVENT_Wait(_Done.hEvent, 10000), SYS_WAIT_OBJECT_0);
  EXPECT_EQ(_Done.pOwner, &Dialog);
  EXPECT_EQ(Get.LogLevel, 5);
  EXPECT_EQ(Get.StartAction, 2);
  EXPECT_EQ(std::string(Get.ParviLogFile), P("my.log"));
  SYS_CloseHandle(_Done.hEvent);
}

/* A window without a file opens the save dialog in the DataFiles folder,
 * with or without save-as; the chosen folder becomes the DataFiles folder. */
TEST_F(FileJobTest, SavingAWindowWithoutAFileAsksForOneInTheDataFilesFolder) {
  StartSim();
  ASSERT_EQ(SYS_DIR_Create(P("data").c_str()), 0);
  ASSERT_EQ(SETUP_SetDataFilesPath(P("data/old.hex").c_str()), 0);
  char acDir[512];
  SETUP_GetDataFilesPath(acDir, sizeof(acDir));
  MEMAREA* pImg = MEMAREA_Create();
  const uint8_t ab[4] = {1, 2, 3, 4};
  ASSERT_EQ(MEMAREA_AddData(pImg, 0x100, 4, ab), 0);
  CHexEditor* pWin = APP_CreateDataWindow(nullptr, pImg, "Test data");
  ASSERT_NE(pWin, nullptr);
  ASSERT_EQ(SYS_DIR_Create(P("out").c_str()), 0);
  Gui.QueueFileAnswer(P("out/saved.hex"));
  ASSERT_EQ(APP_SaveDataFile(this, pWin, nullptr, 0), 0);
  Sync();
  std::vector<GUI_HEADLESS::DIALOG> d = Gui.Dialogs();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].Kind, "save");
  EXPECT_EQ(d[0].Caption, "Save data file as");
  EXPECT_EQ(d[0].StartPath, acDir);
  EXPECT_TRUE(Has(d[0].Filter, "Intel Hex file (*.hex)"));
  EXPECT_EQ(ReadText(P("out/saved.hex")).substr(0, 17), ":0401000001020304");
  std::string sPath;
  int Declined = 1;
  ASSERT_TRUE(Entry(pWin, &sPath, &Declined));
  EXPECT_EQ(sPath, P("out/saved.hex"));
  SETUP_GetDataFilesPath(acDir, sizeof(acDir));
  EXPECT_EQ(std::string(acDir), P("out/"));
  /* a cancelled dialog writes nothing */
  ASSERT_EQ(APP_SaveDataFile(this, pWin, nullptr, 1), 0);
  Sync();
  EXPECT_EQ(Gui.Dialogs().size(), 2u);
}

/* The file changed outside and the reload was declined: "Overwrite"
 * writes to the same path and clears the flag; "Save as different file"
 * asks for the name; closing the box saves nothing. */
TEST_F(FileJobTest, AFileChangedOutsideAsksWhetherToOverwrite) {
  StartSim();
  CHexEditor* pWin = OpenHex("data.hex");
  ASSERT_NE(pWin, nullptr);
  WriteText(P("data.hex"), ":0400000005060708DA\n:00000001FF\n");
  SetMTime(P("data.hex"), 100);
  Gui.QueueBoxAnswer("Should the data window be reloaded?", 1);  /* "Do not reload" */
  ASSERT_EQ(APP_CheckForFileModifications(Gui.Window(), pWin), 0);
  Sync();
  std::string sPath;
  int Declined = 0;
  ASSERT_TRUE(Entry(pWin, &sPath, &Declined));
  ASSERT_EQ(Declined, 1);

  struct CASE {
    const char* sName;
    int         Answer;      /* of "Save modified data file" */
    const char* sSaveAs;     /* the save dialog's answer, or null when none is expected */
    bool        Written;     /* data.hex holds the window's data again */
  } aCase[] = {
      {"closed", 2, nullptr, false},
      {"save as", 1, "copy.hex", false},
      {"overwrite", 0, nullptr, true},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    Gui.ClearBoxes();
    size_t NumDialogs = Gui.Dialogs().size();
    Gui.QueueBoxAnswer("Save modified data file", c.Answer);
    if (c.sSaveAs != nullptr) {
      Gui.QueueFileAnswer(P(c.sSaveAs));
    }
    ASSERT_EQ(APP_SaveDataFile(this, pWin, nullptr, 0), 0);
    Sync();
    std::vector<GUI_HEADLESS::BOX> b = BoxesWith("Save modified data file");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].Text, "The data file at\n\n" + P("data.hex") + "\n\nwas modified outside of Parvi.\nShould the file be overwritten?");
    EXPECT_EQ(b[0].Btn0, "Overwrite");
    EXPECT_EQ(b[0].Btn1, "Save as different file");
    EXPECT_EQ(b[0].Kind, APP_BOX_ERROR);
    EXPECT_EQ(Gui.Dialogs().size(), NumDialogs + (c.sSaveAs != nullptr ? 1 : 0));
    if (c.sSaveAs != nullptr) {
      EXPECT_EQ(ReadText(P(c.sSaveAs)).substr(0, 17), ":0400000001020304");
      /* the window shows the copy now; the original file stays as it was changed */
      ASSERT_TRUE(Entry(pWin, &sPath, &Declined));
      EXPECT_EQ(sPath, P(c.sSaveAs));
      EXPECT_EQ(Declined, 0);
      APP_UpdateDataWindowFileTime(pWin, P("data.hex").c_str());
      APP_LockDataWindows();
      APP_FindDataWindow(pWin)->ReloadDeclined = 1;  /* back to the changed file */
      APP_UnlockDataWindows();
    }
    EXPECT_EQ(ReadText(P("data.hex")).substr(0, 17), c.Written ? ":0400000001020304" : ":0400000005060708");
  }
  ASSERT_TRUE(Entry(pWin, &sPath, &Declined));
  EXPECT_EQ(sPath, P("data.hex"));
  EXPECT_EQ(Declined, 0);
}

TEST_F(FileJobTest, TheCloseHandlingDropsTheWindowsEntry) {
  StartSim();
  CHexEditor* pWin = OpenHex("a.hex");
  ASSERT_NE(pWin, nullptr);
  ASSERT_EQ(APP_GetNumDataWindows(), 1);
  ASSERT_EQ(APP_OnDataWindowClose(pWin), 0);
  Sync();
  EXPECT_EQ(APP_GetNumDataWindows(), 0);
  std::string sPath;
  int Declined;
  EXPECT_FALSE(Entry(pWin, &sPath, &Declined));
}

TEST_F(FileJobTest, MergeAddsTheFileToTheActiveWindow) {
  StartSim();
  CHexEditor* pWin = OpenHex("a.hex");
  ASSERT_NE(pWin, nullptr);
  WriteText(P("b.hex"), ":020010005AA5EF\n:00000001FF\n");
  ASSERT_EQ(APP_MergeDataFile(P("b.hex").c_str()), 0);
  Sync();
  MEMAREA* pImg = APP_GetDataWindowImage(pWin);
  ASSERT_NE(pImg, nullptr);
  EXPECT_EQ(MEMAREA_GetNumBytes(pImg), 6u);
}

TEST_F(FileJobTest, FileDropSwitchesTheModificationCheckOffAndOnAgain) {
  ASSERT_EQ(APP_BeginFileDrop(Gui.Window()), 0);
  Sync();
  EXPECT_FALSE(Gui.IsDataWindowCheckOn());
  ASSERT_EQ(APP_EndFileDrop(Gui.Window()), 0);
  Sync();
  EXPECT_TRUE(Gui.IsDataWindowCheckOn());
}

TEST_F(FileJobTest, LoaderListOfABankAndTheCompletion) {
  StartSim();
  int Dev = MCUDB_FindDevice("SIM-CM4F");
  ASSERT_GE(Dev, 0);
  APP_LOADER_ENTRY aEntry[8];
  APP_LOADER_LIST List;
  memset(&List, 0, sizeof(List));
  List.paEntries = aEntry;
  List.Capacity = 8;
  _Done = {SYS_EVENT_Create(1, 0), nullptr};
  int Owner = 0;
  ASSERT_EQ(APP_GetFlashLoaderInfo(Dev, 0, &List, &Owner, _OnDone), 0);
  ASSERT_EQ(SYS_EVENT_Wait(_Done.hEvent, 10000), SYS_WAIT_OBJECT_0);
  EXPECT_EQ(_Done.pOwner, &Owner);
  EXPECT_GE(List.NumLoaders, 1u);
  SYS_CloseHandle(_Done.hEvent);
}

struct ACTION_SEEN {
  SYS_HANDLE hEvent;
  int Result;
  APP_VORDER_FILE_REQ* pReq;
};
ACTION_SEEN _Action;
void _OnAction(APP_VORDER_FILE_REQ* pReq, int Result) {
  _Action.pReq = pReq;
  _Action.Result = Result;
  SYS_EVENT_Set(_Action.hEvent);
}

/* Job 51 runs the action its code names and hands the result to the
 * request's completion; a code outside the table gives 0. */
TEST_F(FileJobTest, FileActionRunsItsCodeAndCallsTheRequestsCompletion) {
  StartSim();
  struct CASE {
    int Action;
    int Result;
  } aCase[] = {{APP_VORDER_ACTION_CLOSE, 0}, {42, 0}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Action);
    APP_VORDER_FILE_REQ Req;
    memset(&Req, 0, sizeof(Req));
    Req.Action = c.Action;
    Req.Result = -9;
    Req.pfDone = _OnAction;
    _Action = {SYS_EVENT_Create(1, 0), -9, nullptr};
    ASSERT_EQ(APP_VorderFileAction(&Req), 0);
    ASSERT_EQ(SYS_EVENT_Wait(_Action.hEvent, 10000), SYS_WAIT_OBJECT_0);
    EXPECT_EQ(_Action.pReq, &Req);
    EXPECT_EQ(_Action.Result, c.Result);
    EXPECT_EQ(Req.Result, c.Result);
    SYS_CloseHandle(_Action.hEvent);
  }
}

}  // namespace
