/*
 * The submitters of the file, project, settings, target and programmer
 * jobs: each checks the pointers it needs, copies its arguments into the
 * job's parameter block and posts it through APP_SubmitJob. Texts are cut
 * to their block's size; nothing here waits for a job.
 */
#include <string.h>

#include "APP_JOBS_PARVI.h"
#include "APP_JOBS_Internal.h"
#include "GUI_SERVICES.h"
#include "UTIL.h"
#include "WORKER.h"

namespace {

// acTo must hold at least APP_JOB_PATH_SIZE bytes, since that size and not the caller's bounds the
// copy. A null sFrom gives an empty path.
void _CopyPath(char* acTo, const char* sFrom) {
  acTo[0] = 0;
  if (sFrom != nullptr) {
    UTIL_CopyString(acTo, sFrom, APP_JOB_PATH_SIZE);
  }
}

/* A job without a parameter block. */
int _Plain(uint32_t Id, void* pOwner, const char* sContextTag, const char* sParamsTag) {
  // APP_JOB_TAGS expands to both tag arguments, which is why the callers appear to pass one
  // argument too few.
  return APP_SubmitJob(Id, pOwner, nullptr, 0, sContextTag, sParamsTag);
}

}  // namespace

/*********************************************************************
 * Project and data files
 */
int APP_OpenDataFile(const char* sPath, uint64_t StartAddr, int32_t Flag) {
  if (sPath == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_PARA_OPEN_DATA Para;
  // Clears the padding and the unused tail of the path as well, so the whole block that is posted
  // has defined bytes.
  memset(&Para, 0, sizeof(Para));
  _CopyPath(Para.acPath, sPath);
  Para.StartAddr = StartAddr;
  Para.Flag = Flag;
  // Para lives on this stack and the job runs later on the worker, so the block is handed over
  // with its size to be copied, not kept by address.
  return APP_SubmitJob(APP_JOB_OPEN_DATA_FILE, APP_GetMainWindow(), &Para, sizeof(Para),
                       APP_JOB_TAGS("Open data file"));
}

int APP_MergeDataFile(const char* sPath) {
  if (sPath == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_PARA_PATH Para;
  _CopyPath(Para.acPath, sPath);
  return APP_SubmitJob(APP_JOB_MERGE_DATA_FILE, APP_GetMainWindow(), &Para, sizeof(Para),
                       APP_JOB_TAGS("Merge data file"));
}

// A null path is accepted and arrives at the job as an empty one. pResult travels as a bare
// pointer, so what it points to must outlive the job.
int APP_OpenProjFile(void* pWidget, const char* sPath, int32_t* pResult, APP_COMPLETION_FUNC* pfDone) {
  APP_PARA_OPEN_PROJ Para;
  memset(&Para, 0, sizeof(Para));
  _CopyPath(Para.acPath, sPath);
  Para.pfDone = pfDone;
  Para.pResult = pResult;
  return APP_SubmitJob(APP_JOB_OPEN_PROJ_FILE, pWidget, &Para, sizeof(Para), APP_JOB_TAGS("Open project file"));
}

int APP_UpdateMenuBar(void) { return _Plain(APP_JOB_UPDATE_MENU_BAR, nullptr, APP_JOB_TAGS("Update menu bar")); }

// The block carries just the window's pointer, and a null pData is posted as it is.
int APP_CheckForFileModifications(MainWindow* pWin, CHexEditor* pData) {
  APP_PARA_DATA_WINDOW Para = {pData};
  return APP_SubmitJob(APP_JOB_CHECK_FILE_MODIFICATIONS, pWin, &Para, sizeof(Para),
                       APP_JOB_TAGS("Check file modifications"));
}

// The widget and the data window are required, but sPath may be null and then arrives empty.
int APP_SaveDataFile(void* pWidget, CHexEditor* pData, const char* sPath, int32_t SaveAs) {
  if (pWidget == nullptr || pData == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_PARA_SAVE_DATA Para;
  memset(&Para, 0, sizeof(Para));
  Para.pData = pData;
  _CopyPath(Para.acPath, sPath);
  Para.SaveAs = SaveAs;
  return APP_SubmitJob(APP_JOB_SAVE_DATA_FILE, pWidget, &Para, sizeof(Para), APP_JOB_TAGS("Save data file"));
}

int APP_SaveProjFile(void* pWidget, int SaveAs) {
  if (pWidget == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  // Compared with 0 rather than cast, because the block is a single byte: a SaveAs of 256 would be
  // cut to 0 by a cast.
  uint8_t Flag = SaveAs != 0 ? 1 : 0;
  return APP_SubmitJob(APP_JOB_SAVE_PROJ_FILE, pWidget, &Flag, sizeof(Flag), APP_JOB_TAGS("Save project file"));
}

int APP_CloseProject(void) { return _Plain(APP_JOB_CLOSE_PROJECT, nullptr, APP_JOB_TAGS("Close project")); }

int APP_SetAppStartAction(int32_t Action) {
  // The parameter block is the bare int32_t, so the handler must read exactly that type.
  return APP_SubmitJob(APP_JOB_SET_APPSTART_ACTION, nullptr, &Action, sizeof(Action),
                       APP_JOB_TAGS("Set AppStart action"));
}

int APP_OnDataWindowClose(CHexEditor* pData) {
  if (pData == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_PARA_DATA_WINDOW Para = {pData};
  return APP_SubmitJob(APP_JOB_DATA_WINDOW_CLOSE, APP_GetMainWindow(), &Para, sizeof(Para),
                       APP_JOB_TAGS("Data window close"));
}

// Begin and end share one job Id and differ in the byte End, 0 or 1. pWin is only checked for
// null; the job's owner is the main window.
static int _FileDrop(MainWindow* pWin, uint8_t End) {
  if (pWin == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  return APP_SubmitJob(APP_JOB_FILE_DROP, APP_GetMainWindow(), &End, sizeof(End), APP_JOB_TAGS("File drop"));
}

int APP_BeginFileDrop(MainWindow* pWin) { return _FileDrop(pWin, 0); }

int APP_EndFileDrop(MainWindow* pWin) { return _FileDrop(pWin, 1); }

/*********************************************************************
 * Global settings and loader lists
 */
int APP_GetGlobalSettings(APP_GLOBAL_SETTINGS* pSettings, void* pDialog, APP_COMPLETION_FUNC* pfDone) {
  // The job receives the address of the caller's record, not a copy, so pSettings must stay valid
  // until the job has finished with it.
  if (pSettings == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_PARA_GET_SETTINGS Para = {pSettings, pfDone};
  return APP_SubmitJob(APP_JOB_GET_GLOBAL_SETTINGS, pDialog, &Para, sizeof(Para),
                       APP_JOB_TAGS("Get global settings"));
}

int APP_SetGlobalSettings(const APP_GLOBAL_SETTINGS* pSettings) {
  if (pSettings == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  // Here the record itself is the parameter block, passed with its full size, so the caller may
  // change or release its own after the return.
  return APP_SubmitJob(APP_JOB_SET_GLOBAL_SETTINGS, nullptr, pSettings, sizeof(*pSettings),
                       APP_JOB_TAGS("Set global settings"));
}

int APP_GetFlashLoaderInfo(int32_t DeviceIndex, int32_t BankIndex, APP_LOADER_LIST* pList, void* pOwner,
                           APP_COMPLETION_FUNC* pfDone) {
  if (pList == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  // The initialiser gives the bank before the device, the reverse of the parameter list. Both are
  // int32_t, so a swap would compile without a word. pList must stay valid until the job is done.
  APP_PARA_LOADERS Para = {pList, pfDone, BankIndex, DeviceIndex};
  return APP_SubmitJob(APP_JOB_GET_FLASH_LOADER_INFO, pOwner, &Para, sizeof(Para),
                       APP_JOB_TAGS("Get flash loader information"));
}

/*********************************************************************
 * The stand-alone programmer
 */
int APP_SaveEmuConfigFile(void) {
  return _Plain(APP_JOB_SAVE_VORDER_CFG_FILE, nullptr, APP_JOB_TAGS("Save vorder config file"));
}

int APP_SaveEmuDataFile(void) {
  return _Plain(APP_JOB_SAVE_VORDER_DATA_FILE, nullptr, APP_JOB_TAGS("Save vorder data file"));
}

int APP_DownloadConfigFiles(void) {
  return _Plain(APP_JOB_DOWNLOAD_VORDER_FILES, nullptr, APP_JOB_TAGS("Download vorder files"));
}

int APP_DownloadSNFiles(void) {
  return _Plain(APP_JOB_DOWNLOAD_VORDER_SN_DATA, nullptr, APP_JOB_TAGS("Download vorder SN data"));
}

// pReq takes the owner's place and is not copied, so it must live until the handler is through
// with it. A null request is not refused here.
int APP_VorderFileAction(APP_VORDER_FILE_REQ* pReq) {
  /* the handler's only input is the request (the owner) */
  return _Plain(APP_JOB_VORDER_FILE_ACTION, pReq, APP_JOB_TAGS("Vorder file action"));
}

// Posts the same job with the same owner as APP_VorderFileAction, but through APP_SubmitJobWithin
// with a time limit; the lifetime rule for pReq is the same.
int APP_VorderFileActionEx(APP_VORDER_FILE_REQ* pReq, int32_t TimeoutMs) {
  return APP_SubmitJobWithin(APP_JOB_VORDER_FILE_ACTION, pReq, nullptr, 0, APP_JOB_TAGS("Vorder file action"),
                             nullptr, TimeoutMs);
}

/*********************************************************************
 * Target
 */
int APP_ConnectTarget(int Connect) {
  if (Connect != 0) {
    return _Plain(APP_JOB_CONNECT, nullptr, APP_JOB_TAGS("Connect"));
  }
  // The voltage monitor posts this job Id too, with a measured voltage. This one has no block and
  // another cleanup, so APP_ReportVoltageDisconnect logs no supply warning for it.
  return _Plain(APP_JOB_DISCONNECT, nullptr, APP_JOB_TAGS("Disconnect"));
}

int APP_GenerateTestData(void* pWidget) {
  // No range is passed, because the handler asks for start address and size in a dialog when it
  // runs.
  return _Plain(APP_JOB_GENERATE_TEST_DATA, pWidget, APP_JOB_TAGS("Generate test data"));
}

// Passes the window, not its image: the handler looks the image up when the job runs and so works
// on what the window shows then. A null or no longer listed window is not refused here but ends in
// the handler's warning.
static int _ImageJob(uint32_t Id, CHexEditor* pWindow, int32_t Verify, const char* sContextTag,
                     const char* sParamsTag) {
  APP_PARA_IMAGE Para;
  memset(&Para, 0, sizeof(Para));
  Para.pWindow = pWindow;
  Para.Verify = Verify;
  return APP_SubmitJob(Id, nullptr, &Para, sizeof(Para), sContextTag, sParamsTag);
}

int APP_ExecProdProg(CHexEditor* pWindow) {
  // The 0 only fills the block; APP_OnProdProg does not read Verify.
  return _ImageJob(APP_JOB_PROD_PROG, pWindow, 0, APP_JOB_TAGS("Auto"));
}

// A nonzero Verify makes the handler call TARGET_ProgramVerify, 0 makes it call TARGET_Program.
int APP_Program(CHexEditor* pWindow, int32_t Verify) {
  return _ImageJob(APP_JOB_PROGRAM, pWindow, Verify, APP_JOB_TAGS("Program"));
}

// The job Id alone asks for verifying; the Verify field stays 0 and is not read by APP_OnVerify.
int APP_Verify(CHexEditor* pWindow) { return _ImageJob(APP_JOB_VERIFY, pWindow, 0, APP_JOB_TAGS("Verify")); }

int APP_RelocateData(void) { return _Plain(APP_JOB_RELOCATE_DATA, nullptr, APP_JOB_TAGS("Relocate data")); }

int APP_DeleteDataRange(void) {
  return _Plain(APP_JOB_DELETE_DATA_RANGE, nullptr, APP_JOB_TAGS("Delete data range"));
}

int APP_EliminateBlankData(void) {
  return _Plain(APP_JOB_ELIMINATE_BLANK_DATA, nullptr, APP_JOB_TAGS("Eliminate blank data"));
}

int APP_ShowCFIInfo(void) { return _Plain(APP_JOB_SHOW_CFI_INFO, nullptr, APP_JOB_TAGS("Show CFI info")); }

// Address, size and number of readings are asked for by the handler, which proposes the values of
// its last run.
int APP_TestSpeed(void) { return _Plain(APP_JOB_TEST_SPEED, nullptr, APP_JOB_TAGS("Test speed")); }

// Signal 1 is the busy signal and 0 the OK signal. Another value is still posted, but the handler
// ignores it.
int APP_SetSerialSignal(int32_t Signal, int On) {
  APP_PARA_SIGNAL Para;
  memset(&Para, 0, sizeof(Para));
  Para.Signal = Signal;
  Para.On = On != 0 ? 1 : 0;
  return APP_SubmitJob(APP_JOB_SET_SERIAL_SIGNAL, nullptr, &Para, sizeof(Para), APP_JOB_TAGS("Set RS232 signal"));
}

int APP_SecureChip(void) { return _Plain(APP_JOB_SECURE_CHIP, nullptr, APP_JOB_TAGS("Secure chip")); }

int APP_CheckBlank(void) { return _Plain(APP_JOB_CHECK_BLANK, nullptr, APP_JOB_TAGS("Check blank")); }

// Kind 1 erases sectors and 3 the chip. Another value, 2 included, is posted and then does
// nothing, so a successful post does not prove that an erase follows.
int APP_Erase(int32_t Kind) {
  return APP_SubmitJob(APP_JOB_ERASE, nullptr, &Kind, sizeof(Kind), APP_JOB_TAGS("Erase"));
}

// Kind 0 reads sectors, 1 the chip and 2 a range. The numbers differ from those of APP_Erase,
// where 1 means sectors, so the two must not be mixed.
int APP_Read(int32_t Kind) { return APP_SubmitJob(APP_JOB_READ, nullptr, &Kind, sizeof(Kind), APP_JOB_TAGS("Read")); }

int APP_StartTargetApp(void) {
  return _Plain(APP_JOB_START_TARGET_APP, nullptr, APP_JOB_TAGS("Start target application"));
}
