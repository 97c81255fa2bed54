/*
 * The submitters of ParviSPI's jobs: each checks its required pointers,
 * copies its arguments into the parameter block and posts (the tags name
 * the submitter, as the heap statistics show them).
 */
#include "APP_JOBS_SPI.h"
#include "APP_SPIJOBS_Internal.h"
#include "UTIL.h"

// Turns calls into jobs for the worker thread, which runs the handler registered under the same
// id. A return value is either a failed argument check or what the submit call gave; it says
// nothing about the outcome of the job, which comes back through the caller's records and the
// completion. Paths and plain values travel inside the block, while records and windows travel as
// bare pointers. A record passed by pointer must therefore stay alive until the job is done with
// it. The block's type must be the one the handler casts to.
int APP_GetProjDialogInfo(void* pOwner, APP_SPI_PROJ_DIALOG_INFO* pInfo, APP_COMPLETION_FUNC* pfDone) {
  if (pInfo == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_SPI_PARA_DIALOG Para = {pInfo, pfDone};
  return APP_SubmitJob(APP_SPI_JOB_GET_PROJ_DIALOG_INFO, pOwner, &Para, sizeof(Para),
                       APP_JOB_TAGS("GetProjDialogInfo"));
}

// Unlike the query above, this also insists on an owner and a completion. The handler reads *pInfo
// on the worker, so the record must stay unchanged until pfDone is called. Saving also disconnects
// the target.
int APP_SaveProjSettings(void* pOwner, APP_SPI_PROJ_DIALOG_INFO* pInfo, APP_COMPLETION_FUNC* pfDone) {
  if (pOwner == nullptr || pInfo == nullptr || pfDone == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_SPI_PARA_DIALOG Para = {pInfo, pfDone};
  return APP_SubmitJob(APP_SPI_JOB_SAVE_PROJ_SETTINGS, pOwner, &Para, sizeof(Para), APP_JOB_TAGS("SaveProjSettings"));
}

// The record is filled on the worker, so its contents count only once pfDone has been called.
int APP_GetGlobalSettings(void* pOwner, APP_SPI_GLOBAL_SETTINGS* pSettings, APP_COMPLETION_FUNC* pfDone) {
  if (pSettings == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_SPI_PARA_SETTINGS Para = {pSettings, pfDone};
  return APP_SubmitJob(APP_SPI_JOB_GET_GLOBAL_SETTINGS, pOwner, &Para, sizeof(Para),
                       APP_JOB_TAGS("GetGlobalSettings"));
}

// The whole settings record is the parameter block, not a pointer to it. There is no completion:
// the handler reports a failed store with an error message.
int APP_SetGlobalSettings(const APP_SPI_GLOBAL_SETTINGS* pSettings) {
  if (pSettings == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  return APP_SubmitJob(APP_SPI_JOB_SET_GLOBAL_SETTINGS, nullptr, pSettings, sizeof(*pSettings),
                       APP_JOB_TAGS("SetGlobalSettings"));
}

// The zeroed block leaves pNew null, which makes the handler take its path branch. A null and an
// empty name are the same there: both create the project without a path.
int APP_CreateProject(const char* sName) {
  APP_SPI_PARA_CREATE Para = {};
  UTIL_CopyString(Para.Path.acPath, sName != nullptr ? sName : "", sizeof(Para.Path.acPath));
  return APP_SubmitJob(APP_SPI_JOB_CREATE_PROJECT, nullptr, &Para, sizeof(Para), APP_JOB_TAGS("CreateProject"));
}

// Posts the same job as APP_CreateProject; the non-null pNew selects the dialog branch. The
// handler writes Result and may change the flash parameters in *pNew, so the record must live
// until pfDone. The completion also comes when the creation was cancelled, and Result tells the
// two cases apart.
int APP_CreateNewProject(void* pOwner, APP_SPI_NEWPROJ* pNew, APP_COMPLETION_FUNC* pfDone) {
  if (pNew == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_SPI_PARA_CREATE Para = {};
  Para.pNew = pNew;
  Para.pfDone = pfDone;
  return APP_SubmitJob(APP_SPI_JOB_CREATE_PROJECT, pOwner, &Para, sizeof(Para), APP_JOB_TAGS("CreateNewProject"));
}

// The block is a single byte, reduced to 0 or 1; the widget travels as the job's owner.
int APP_SaveProjFile(void* pWidget, int SaveAs) {
  if (pWidget == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  uint8_t Para = SaveAs != 0;
  return APP_SubmitJob(APP_SPI_JOB_SAVE_PROJ_FILE, pWidget, &Para, sizeof(Para), APP_JOB_TAGS("SaveProjFile"));
}

int APP_CloseProject(void) {
  return APP_SubmitJob(APP_SPI_JOB_CLOSE_PROJECT, nullptr, nullptr, 0, APP_JOB_TAGS("CloseProject"));
}

int APP_UpdateMenuBar(void) {
  return APP_SubmitJob(APP_SPI_JOB_UPDATE_MENU_BAR, nullptr, nullptr, 0, APP_JOB_TAGS("UpdateMenuBar"));
}

// One entry point for two jobs: nonzero posts the connect job, 0 the disconnect job.
int APP_ConnectTarget(int Connect) {
  return APP_SubmitJob(Connect != 0 ? APP_SPI_JOB_CONNECT : APP_SPI_JOB_DISCONNECT, nullptr, nullptr, 0,
                       APP_JOB_TAGS("ConnectTarget"));
}

// The widget is only the job's owner; the handler opens its size dialog over the main window.
int APP_GenerateTestData(void* pWidget) {
  return APP_SubmitJob(APP_SPI_JOB_GENERATE_TEST_DATA, pWidget, nullptr, 0, APP_JOB_TAGS("GenerateTestData"));
}

// Names the window, not its image. The handler looks the image up when the job runs, so a window
// closed in the meantime leads to a warning instead of programming. The verify member stays 0 and
// is not read for this job.
int APP_ExecProdProg(CHexEditor* pWindow) {
  APP_SPI_PARA_IMAGE Para = {pWindow, 0, {}};
  return APP_SubmitJob(APP_SPI_JOB_PROD_PROG, nullptr, &Para, sizeof(Para), APP_JOB_TAGS("ExecProdProg"));
}

// The handler reads the block as an int32_t, hence the fixed-width copy. An unknown kind is posted
// all the same and does nothing on the worker.
int APP_Erase(int Kind) {
  int32_t Para = Kind;
  return APP_SubmitJob(APP_SPI_JOB_ERASE, nullptr, &Para, sizeof(Para), APP_JOB_TAGS("Erase"));
}

// Verify is reduced to 0 or 1 and decides on the worker between programming with verification and
// programming alone.
int APP_Program(CHexEditor* pWindow, int Verify) {
  APP_SPI_PARA_IMAGE Para = {pWindow, Verify != 0, {}};
  return APP_SubmitJob(APP_SPI_JOB_PROGRAM, nullptr, &Para, sizeof(Para), APP_JOB_TAGS("Program"));
}

int APP_Verify(CHexEditor* pWindow) {
  APP_SPI_PARA_IMAGE Para = {pWindow, 0, {}};
  return APP_SubmitJob(APP_SPI_JOB_VERIFY, nullptr, &Para, sizeof(Para), APP_JOB_TAGS("Verify"));
}

// Selects between reading a range and reading the whole chip; the kind is checked only by the
// handler, as for APP_Erase.
int APP_Read(int Kind) {
  int32_t Para = Kind;
  return APP_SubmitJob(APP_SPI_JOB_READ, nullptr, &Para, sizeof(Para), APP_JOB_TAGS("Read"));
}

// A null pParams is allowed: the detection still runs, but its parameters are not copied back.
// Otherwise they are filled only on success, with AutoDetect cleared. pfDone is called after a
// failure too, so the call alone does not mean that a chip was found.
int APP_DetectFlash(void* pOwner, SPI_FLASH_PARAMS* pParams, APP_COMPLETION_FUNC* pfDone) {
  APP_SPI_PARA_DETECT Para = {pParams, pfDone};
  return APP_SubmitJob(APP_SPI_JOB_DETECT_FLASH, pOwner, &Para, sizeof(Para), APP_JOB_TAGS("DetectFlash"));
}

int APP_SetAppStartAction(int Action) {
  int32_t Para = Action;
  return APP_SubmitJob(APP_SPI_JOB_SET_APP_START_ACTION, nullptr, &Para, sizeof(Para),
                       APP_JOB_TAGS("SetAppStartAction"));
}

// Nothing is asked here; the confirmation that data will be lost is requested on the worker, once
// the job runs.
int APP_TestSpeed(void) {
  return APP_SubmitJob(APP_SPI_JOB_TEST_SPEED, nullptr, nullptr, 0, APP_JOB_TAGS("TestSpeed"));
}

// The path is copied into the block, so the job does not depend on the caller's string. Only null
// is refused; an empty path is posted.
int APP_OpenDataFile(void* pOwner, const char* sPath, uint64_t StartAddr, int Flag) {
  if (sPath == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_PARA_OPEN_DATA Para = {};
  UTIL_CopyString(Para.acPath, sPath, sizeof(Para.acPath));
  Para.StartAddr = StartAddr;
  Para.Flag = Flag;
  return APP_SubmitJob(APP_SPI_JOB_OPEN_DATA_FILE, pOwner, &Para, sizeof(Para), APP_JOB_TAGS("OpenDataFile"));
}

int APP_MergeDataFile(void* pOwner, const char* sPath) {
  if (sPath == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_PARA_PATH Para = {};
  UTIL_CopyString(Para.acPath, sPath, sizeof(Para.acPath));
  return APP_SubmitJob(APP_SPI_JOB_MERGE_DATA_FILE, pOwner, &Para, sizeof(Para), APP_JOB_TAGS("MergeDataFile"));
}

// A null path is posted as an empty one instead of being refused. pResult travels as a pointer, so
// the variable behind it must outlive the job.
int APP_OpenProjFile(void* pWidget, const char* sPath, APP_COMPLETION_FUNC* pfDone, int32_t* pResult) {
  APP_PARA_OPEN_PROJ Para = {};
  UTIL_CopyString(Para.acPath, sPath != nullptr ? sPath : "", sizeof(Para.acPath));
  Para.pfDone = pfDone;
  Para.pResult = pResult;
  return APP_SubmitJob(APP_SPI_JOB_OPEN_PROJ_FILE, pWidget, &Para, sizeof(Para), APP_JOB_TAGS("OpenProjFile"));
}

int APP_CheckForFileModifications(void* pOwner, CHexEditor* pData) {
  APP_PARA_DATA_WINDOW Para = {pData};
  return APP_SubmitJob(APP_SPI_JOB_CHECK_FILE_MODIFICATIONS, pOwner, &Para, sizeof(Para),
                       APP_JOB_TAGS("CheckForFileModifications"));
}

// Owner and window are required, but the path is optional: null becomes an empty string in the
// block.
int APP_SaveDataFile(void* pOwner, CHexEditor* pData, const char* sPath, int SaveAs) {
  if (pOwner == nullptr || pData == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_PARA_SAVE_DATA Para = {};
  Para.pData = pData;
  UTIL_CopyString(Para.acPath, sPath != nullptr ? sPath : "", sizeof(Para.acPath));
  Para.SaveAs = SaveAs;
  return APP_SubmitJob(APP_SPI_JOB_SAVE_DATA_FILE, pOwner, &Para, sizeof(Para), APP_JOB_TAGS("SaveDataFile"));
}

namespace {

// Posts a job without owner and parameters. APP_JOB_TAGS supplies both tag arguments at once,
// which is why the calls below seem to pass one argument fewer than this takes.
int _Plain(uint32_t Id, const char* sContextTag, const char* sParamsTag) {
  return APP_SubmitJob(Id, nullptr, nullptr, 0, sContextTag, sParamsTag);
}

}  // namespace

int APP_SaveEmuConfigFile(void) { return _Plain(APP_SPI_JOB_SAVE_VORDER_CONFIG, APP_JOB_TAGS("SaveEmuConfigFile")); }
int APP_SaveEmuDataFile(void) { return _Plain(APP_SPI_JOB_SAVE_VORDER_DATA, APP_JOB_TAGS("SaveEmuDataFile")); }
int APP_DownloadConfigFiles(void) {
  return _Plain(APP_SPI_JOB_DOWNLOAD_VORDER_FILES, APP_JOB_TAGS("DownloadConfigFiles"));
}
int APP_DownloadSNFiles(void) { return _Plain(APP_SPI_JOB_DOWNLOAD_VORDER_SN, APP_JOB_TAGS("DownloadSNFiles")); }
int APP_RelocateData(void) { return _Plain(APP_SPI_JOB_RELOCATE_DATA, APP_JOB_TAGS("RelocateData")); }
int APP_DeleteDataRange(void) { return _Plain(APP_SPI_JOB_DELETE_DATA_RANGE, APP_JOB_TAGS("DeleteDataRange")); }
int APP_EliminateBlankData(void) {
  return _Plain(APP_SPI_JOB_ELIMINATE_BLANK_DATA, APP_JOB_TAGS("EliminateBlankData"));
}

// The request takes the owner's place and there is no parameter block, so it must stay valid until
// the job has finished with it.
int APP_VorderFileAction(void* pRequest) {
  return APP_SubmitJob(APP_SPI_JOB_VORDER_FILE_ACTION, pRequest, nullptr, 0, APP_JOB_TAGS("VorderFileAction"));
}

// Posts the same job under the same tags, but hands a time limit in milliseconds to the submit
// call.
int APP_VorderFileActionEx(void* pRequest, int32_t TimeoutMs) {
  return APP_SubmitJobWithin(APP_SPI_JOB_VORDER_FILE_ACTION, pRequest, nullptr, 0, APP_JOB_TAGS("VorderFileAction"),
                             nullptr, TimeoutMs);
}

// The window is passed by address only, so it must still exist when the job handles its closing.
int APP_OnDataWindowClose(void* pOwner, CHexEditor* pData) {
  if (pData == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_PARA_DATA_WINDOW Para = {pData};
  return APP_SubmitJob(APP_SPI_JOB_DATA_WINDOW_CLOSE, pOwner, &Para, sizeof(Para), APP_JOB_TAGS("OnDataWindowClose"));
}

/* The byte is 0 at the beginning of a drop and 1 at its end, when the
 * check of changed data files is on again. */
int APP_BeginFileDrop(void* pWindow) {
  if (pWindow == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  uint8_t Para = 0;
  return APP_SubmitJob(APP_SPI_JOB_FILE_DROP, pWindow, &Para, sizeof(Para), APP_JOB_TAGS("BeginFileDrop"));
}

// Has to follow every APP_BeginFileDrop, also when the drop brought no file, or the check of
// changed data files would stay off.
int APP_EndFileDrop(void* pWindow) {
  if (pWindow == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  uint8_t Para = 1;
  return APP_SubmitJob(APP_SPI_JOB_FILE_DROP, pWindow, &Para, sizeof(Para), APP_JOB_TAGS("EndFileDrop"));
}
