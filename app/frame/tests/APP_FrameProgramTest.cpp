/* A second program on the application framework, linked without any of
 * Parvi's libraries: "Frame Test" with a program table, an option table of
 * three rows and a job table of three rows of its own. Its operations,
 * command line, settings, recent files, data files and serial numbers run
 * through the framework and reach the program only through its tables. */
#include <string>
#include <vector>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_DATA.h"
#include "APP_FrameTestSupport.h"
#include "APP_JOBS.h"
#include "APP_PROGRAM.h"
#include "CMDLINE.h"
#include "MEMAREA.h"
#include "PRINTF.h"
#include "SETTINGS.h"
#include "SNFILE.h"
#include "UTIL.h"

namespace {

const uint32_t kStartAddr = 0x08000000;  /* where the program's table puts a binary file */

/* What the program's entries saw. */
struct SEEN {
  int NumFailedEnds = 0;
  int NumCounts = 0;
  std::string DataFile;
  uint32_t DataFileAddr = 0;
  std::string OpenedProject;
  APP_SN_FIELDS SN = {};
  std::string Dir;  /* the test's folder, where the project's files live */
};
SEEN _Seen;

void _OnFailed(void) { ++_Seen.NumFailedEnds; }
int _IsOpen(void) { return 1; }
uint32_t _StartAddr(void) { return kStartAddr; }
void _SetDataFile(const char* sPath, uint32_t Addr) {
  _Seen.DataFile = sPath;
  _Seen.DataFileAddr = Addr;
}
int _OpenProject(const char* sPath) {
  _Seen.OpenedProject = sPath;
  return 0;
}
int _GetSN(APP_SN_FIELDS* p) {
  *p = _Seen.SN;
  return 0;
}
void _SetSN(const APP_SN_FIELDS* p) { _Seen.SN = *p; }
int _SNFile(int File, char* sBuf, uint32_t BufSize) {
  std::string s = _Seen.Dir + (File == APP_SN_FILE_LIST ? "/board_SNList.txt" : "/board_Serial.txt");
  return PRINTF_Snprintf(sBuf, BufSize, "%s", s.c_str()) < (int)BufSize ? 0 : -1;
}

const APP_PROGRAM* _Program(void) {
  static APP_PROGRAM s_Program;
  s_Program = *TestFrameProgram();
  s_Program.pfOnOperationFailed = _OnFailed;
  s_Program.pfIsProjectOpen = _IsOpen;
  s_Program.pfGetDefaultStartAddr = _StartAddr;
  s_Program.pfSetProjectDataFile = _SetDataFile;
  s_Program.pfOpenProject = _OpenProject;
  s_Program.pfGetSNFields = _GetSN;
  s_Program.pfSetSNFields = _SetSN;
  s_Program.pfGetSNFileName = _SNFile;
  return &s_Program;
}

/* The option table: a shared handler, "-exit" and one of the program's. */
int _OnCount(const char*, int, int) {
  ++_Seen.NumCounts;
  return 0;
}
const CMDLINE_OPTION _aOption[] = {
    {"-open", CMDLINE_PASS_COMMAND | CMDLINE_PASS_PRE, CMDLINE_OnOpen, "\t\t Opens a data file"},
    {"-exit", CMDLINE_PASS_COMMAND | CMDLINE_PASS_PRE, CMDLINE_OnExit, "\t\t Ends after the command line"},
    {"-count", CMDLINE_PASS_COMMAND, _OnCount, "\t\t Counts"},
};

/* The job table: one of the program's, a shared one and the shut-down entry. */
enum { JOB_COUNT = 0, JOB_OPEN_DATA_FILE = 1, JOB_SHUTDOWN = 2, NUM_JOBS = 3 };
SYS_HANDLE _hCounted;
void _OnCountJob(WORKER_JOB*) {
  ++_Seen.NumCounts;
  SYS_EVENT_Set(_hCounted);
}
const APP_JOB_ENTRY _aJob[NUM_JOBS] = {
    {_OnCountJob, "Count"},
    {APP_OnOpenDataFile, "Open data file"},
    {nullptr, nullptr},
};

class FrameProgram : public AppFrameTest {
protected:
  void InstallProgram() override {
    _Seen = SEEN();
    _Seen.Dir = Dir;
    APP_SetProgram(_Program());
    CMDLINE_SetOptionTable(_aOption, 3);
  }
  /* The command pass over the arguments after the program's name. */
  int Run(std::vector<std::string> aArg) {
    aArg.insert(aArg.begin(), "frametest");
    std::vector<char*> ap;
    for (std::string& s : aArg) {
      ap.push_back(&s[0]);
    }
    return CMDLINE_Parse((int)ap.size(), ap.data(), CMDLINE_PASS_COMMAND);
  }
  /* A binary file of n bytes 0, 1, 2, ... */
  std::string BinFile(const std::string& sName, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      s += (char)i;
    }
    TestWriteFile(P(sName), s);
    return P(sName);
  }
  static bool HasKey(const char* sKey) {
    SYS_HKEY h = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, sKey, 0);
    if (h != nullptr) {
      SYS_REG_CloseKey(h);
    }
    return h != nullptr;
  }
};

}  // namespace

TEST_F(FrameProgram, AFailingOperationShowsOneBoxOfItsOwnAndEndsThroughTheProgram) {
  APP_BeginOperation("Working ...");
  APP_ErrorOut("first fault");
  APP_ErrorOut("second fault");
  APP_EndOperation();
  ASSERT_EQ(Gui.Boxes().size(), 1u);
  EXPECT_EQ(Gui.Boxes()[0].Title, "Frame Test V9.64 Error");
  EXPECT_EQ(Gui.Boxes()[0].Text, "first fault\nsecond fault");
  EXPECT_EQ(_Seen.NumFailedEnds, 1);
  /* one that succeeds reports in a box of the program's and ends as it is */
  APP_BeginOperation("Working ...");
  APP_ReportCompleted("Done");
  APP_EndOperation();
  ASSERT_EQ(Gui.Boxes().size(), 2u);
  EXPECT_EQ(Gui.Boxes()[1].Title, "Frame Test V9.64");
  EXPECT_EQ(_Seen.NumFailedEnds, 1);
  EXPECT_STREQ(APP_GetAppTitle(), "Kovren Frame Test V9.64");
}

TEST_F(FrameProgram, TheCommandLineRunsTheProgramsOptionTable) {
  EXPECT_EQ(Run({"-count", "-exit", "-count"}), 1);  /* "-exit" ends the pass */
  EXPECT_EQ(_Seen.NumCounts, 1);
  EXPECT_EQ(APP_GetCmdLineError(), 0);
  EXPECT_EQ(CMDLINE_FindOption("-COUNT"), 2);
  EXPECT_EQ(CMDLINE_FindOption("-help"), -1);  /* Parvi's rows are not there */
  char acHelp[1024];
  CMDLINE_GetHelpText(acHelp, sizeof(acHelp));
  EXPECT_NE(std::string(acHelp).find("-count\t\t Counts"), std::string::npos);

  APP_SetCmdLinePass(0);
  EXPECT_EQ(Run({"-bogus", "-count"}), -1);  /* (after an option it would be the option's argument) */
  EXPECT_EQ(APP_GetCmdLineError(), 1);
  EXPECT_TRUE(Logged("CMDLINE: Incorrect command line option [-bogus] detected!"));

  /* a bare file of the program's project type is "-openprj", a Parvi project is not */
  APP_SetCmdLineError(0);
  EXPECT_EQ(Run({P("board.frame")}), 0);
  EXPECT_EQ(_Seen.OpenedProject, P("board.frame"));
  EXPECT_EQ(Run({P("board.parvi")}), -1);
}

TEST_F(FrameProgram, SettingsAndRecentFilesLiveUnderItsOwnNames) {
  EXPECT_EQ(std::string(SETUP_GetFileName()), P("config/Kovren/FrameTest.ini"));
  ASSERT_EQ(SETUP_SetLogLevel(5), 0);
  EXPECT_NE(TestReadFile(P("config/Kovren/FrameTest.ini")).find("LogLevel = 5"), std::string::npos);
  ASSERT_EQ(APP_LoadRecentFileLists(10), APP_MRU_ERR_REGISTRY);  /* nothing stored yet */
  ASSERT_EQ(APP_AddMRUEntry(APP_MRU_PROJECTS, P("board.frame").c_str()), 0);
  ASSERT_EQ(APP_SetStartAction(2), 0);
  EXPECT_EQ(APP_GetStartAction(), 2);

  SYS_HKEY h = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Frame Test\\Recent File List 1\\", 0);
  ASSERT_NE(h, nullptr);
  char ac[512] = "";
  uint32_t Size = sizeof(ac), Type = 0;
  EXPECT_EQ(SYS_REG_QueryValue(h, "File1", &Type, ac, &Size), 0);
  EXPECT_EQ(std::string(ac, Size), P("board.frame"));
  SYS_REG_CloseKey(h);
  h = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Frame Test", 0);
  ASSERT_NE(h, nullptr);
  uint32_t Action = 0;
  Size = sizeof(Action);
  EXPECT_EQ(SYS_REG_QueryValue(h, "DontShowAgainStartFrameTest", &Type, &Action, &Size), 0);
  SYS_REG_CloseKey(h);

  EXPECT_EQ(TestReadFile(P("config/Kovren/ParviSettings.ini")), "<missing>");
  EXPECT_FALSE(HasKey("Software\\Kovren\\Parvi"));
}

TEST_F(FrameProgram, JobsOpenADataFileAtTheStartAddressOfTheProgramsTable) {
  _hCounted = SYS_EVENT_Create(0, 0);
  ASSERT_EQ(WORKER_SetJobTable(_aJob, NUM_JOBS), 0);
  std::string sBin = BinFile("image.bin", 64);
  Gui.QueueValueAnswer({kStartAddr});  /* the address question, answered as proposed */
  APP_PARA_OPEN_DATA Para = {};
  UTIL_CopyString(Para.acPath, sBin.c_str(), sizeof(Para.acPath));
  ASSERT_EQ(APP_SubmitJob(JOB_OPEN_DATA_FILE, Gui.Window(), &Para, sizeof(Para), APP_JOB_TAGS("Open data file")), 0);
  ASSERT_EQ(APP_SubmitJob(JOB_COUNT, nullptr, nullptr, 0, APP_JOB_TAGS("Count")), 0);  /* behind the open */
  ASSERT_EQ(SYS_EVENT_Wait(_hCounted, 10000), SYS_WAIT_OBJECT_0);
  EXPECT_TRUE(TestShutDownWorker(JOB_SHUTDOWN, 10000));
  SYS_CloseHandle(_hCounted);

  std::vector<GUI_HEADLESS::DIALOG> aDlg = Gui.Dialogs();
  ASSERT_EQ(aDlg.size(), 1u);
  EXPECT_EQ(aDlg[0].Caption, "Enter start address");
  EXPECT_EQ(aDlg[0].Defaults, std::to_string(kStartAddr));
  std::vector<GUI_HEADLESS::DATA_WINDOW> aWin = Gui.DataWindows();
  ASSERT_EQ(aWin.size(), 1u);
  EXPECT_EQ(aWin[0].FilePath, sBin);
  MEMAREA* pImg = APP_GetActiveDataImage();
  ASSERT_NE(pImg, nullptr);
  EXPECT_EQ(MEMAREA_GetStartAddr(pImg), kStartAddr);
  EXPECT_EQ(MEMAREA_GetNumBytes(pImg), 64u);
  EXPECT_EQ(_Seen.DataFile, sBin);  /* remembered through the table */
  EXPECT_EQ(_Seen.DataFileAddr, kStartAddr);
  EXPECT_EQ(_Seen.NumCounts, 1);
  APP_ExitDataWindows();
}

TEST_F(FrameProgram, SerialNumbersGoThroughTheProgramsProductionFields) {
  _Seen.SN.ProgramSN = 1;
  _Seen.SN.SNAddr = 0x100;
  _Seen.SN.SNLen = 8;
  _Seen.SN.SNValue = 7;
  _Seen.SN.SNInc = 2;
  TestWriteFile(P("board_Serial.txt"), "41");
  SNFILE_ReadSerialFile(nullptr);
  EXPECT_EQ(_Seen.SN.SNValue, 41u);

  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(SNFILE_PrepareSNData(pImg), 0);  /* without a list: the number and its complement */
  uint8_t ab[8] = {};
  MEMAREA_Read(pImg, 0x100, sizeof(ab), ab, 0xFF);
  EXPECT_EQ(ab[0], 41);
  EXPECT_EQ(ab[4], (uint8_t)~41);
  MEMAREA_Delete(pImg);

  ASSERT_EQ(SNFILE_AdvanceSN(), 0);
  EXPECT_EQ(_Seen.SN.SNValue, 43u);
  EXPECT_EQ(TestReadFile(P("board_Serial.txt")), "43");
}

TEST_F(FrameProgram, AMissingEntryIsNothingOrItsFailureWithOneLineNamingIt) {
  /* the test program's table leaves the probe and the downloads out */
  Gui.ClearLog();
  EXPECT_EQ(APP_PROG_OpenProbe(1, 1), 0);
  APP_PROG_CloseProbe();  /* nothing */
  APP_PROG_UpdateMenuState();
  EXPECT_EQ(APP_PROG_WriteVorderConfig(nullptr), -1);
  EXPECT_EQ(APP_PROG_CheckVorderDownload(), nullptr);  /* no check: nothing refused */
  EXPECT_EQ(Gui.LogLines(), (std::vector<std::string>{"APP_PROGRAM: the program has no entry pfOpenProbe\n",
                                                       "APP_PROGRAM: the program has no entry pfWriteVorderConfig\n"}));
  /* a gang module cannot be reached without the program's probe: reported, nothing else */
  APP_BeginOperation("Selecting ...");
  EXPECT_EQ(APP_SelectGangModule(1), -1);
  APP_EndOperation();
  EXPECT_EQ(BoxesWith("gang programmer module #1.").size(), 1u);

  /* without any table: empty texts, no settings file */
  SETUP_Exit();
  APP_SetProgram(nullptr);
  EXPECT_STREQ(APP_GetProductName(), "");
  EXPECT_STREQ(APP_GetRegistryKey(), "");
  EXPECT_EQ(APP_SetStartAction(1), -1);
  EXPECT_EQ(SETUP_Init(), SETUP_ERR_GENERAL);
  EXPECT_TRUE(Logged("APP_PROGRAM: the program has no entry sSettingsFile"));
  EXPECT_EQ(APP_PROG_IsProjectOpen(), 0);
  ASSERT_EQ(SETUP_Init(), SETUP_ERR_GENERAL);  /* the fixture's SETUP_Exit finds nothing open */
}
