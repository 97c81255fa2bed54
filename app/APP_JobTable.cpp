/*
 * The application's job table: one row {handler, description} per job id,
 * ids 46 to 49 unused, the shut-down entry last. APP_StartInit installs it
 * once, before job 0; the worker keeps its own copy.
 */
#include "APP_DLGJOBS.h"
#include "APP_JOBS_PARVI.h"
#include "APP_JOBS_Internal.h"

namespace {

// Ties a job id to its handler and display name by position alone: the row number is the id, so
// row 42 must hold the handler that APP_JOB_PROGRAM stands for. A submitter posts an id with a
// parameter block and the handler of that row receives it, so the id, the row and the handler have
// to change together. The array bound turns a surplus row into a compile error, but a dropped row
// compiles: the later rows move up by one and the end is filled with nulls. The null rows 46 to 49
// are what holds 50 to 54 in place.
const APP_JOB_ENTRY _aJob[APP_NUM_JOBS] = {
    /*  0 */ {APP_OnInitApp, "Initialize application"},
    /*  1 */ {APP_OnExitApp, "Exit application"},
    /*  2 */ {APP_OnCreateProjectEx, "Create project"},
    /*  3 */ {APP_OnInitProjSettings, "Initialize project settings"},
    /*  4 */ {APP_OnGetProjDialogInfo, "Get project dialog information"},
    /*  5 */ {APP_OnUpdateProjDialogInfo, "Update project dialog information"},
    /*  6 */ {APP_OnOpenDataFile, "Open data file"},
    /*  7 */ {APP_OnMergeDataFile, "Merge data file"},
    /*  8 */ {APP_OnOpenProjFile, "Open project file"},
    /*  9 */ {APP_OnGetFlashBankInfo, "Collect flash bank information"},
    /* 10 */ {APP_OnGetFlashBankRangeSummary, "Get flash bank range summary"},
    /* 11 */ {APP_OnGetFlashDeviceSelection, "Select flash device"},
    /* 12 */ {APP_OnVerifyJTAGScanChain, "Verify JTAG scan chain"},
    /* 13 */ {APP_OnDetectJTAGScanChain, "Detect JTAG scan chain"},
    /* 14 */ {APP_OnGetMCUDeviceList, "Get MCU device list"},
    /* 15 */ {APP_OnGetFlashDeviceList, "Get Flash device list"},
    /* 16 */ {APP_OnSaveProjSettings, "Save project settings"},
    /* 17 */ {APP_OnGetGlobalSettings, "Get global settings"},
    /* 18 */ {APP_OnSetGlobalSettings, "Set global settings"},
    /* 19 */ {APP_OnUpdateProjSettings, "Update project settings"},
    /* 20 */ {APP_OnUpdateMenuBar, "Update menu bar"},
    /* 21 */ {APP_OnCheckFileModifications, "Check data file for modifications"},
    /* 22 */ {APP_OnSaveDataFile, "Save data file"},
    /* 23 */ {APP_OnSaveProjFile, "Save project file"},
    /* 24 */ {APP_OnCloseProject, "Close project"},
    /* 25 */ {APP_OnSaveVorderConfigFile, "Save vorder config file"},
    /* 26 */ {APP_OnSaveVorderDataFile, "Save vorder data file"},
    /* 27 */ {APP_OnDownloadVorderFiles, "Download vorder files"},
    /* 28 */ {APP_OnDownloadVorderSNData, "Download vorder SN data"},
    /* 29 */ {APP_OnConnect, "Connect to target"},
    /* 30 */ {APP_OnDisconnect, "Disconnect from target"},
    /* 31 */ {APP_OnGenerateTestData, "Generate test data"},
    /* 32 */ {APP_OnProdProg, "Execute production programming"},
    /* 33 */ {APP_OnRelocateData, "Relocate data"},
    /* 34 */ {APP_OnDeleteDataRange, "Delete data range"},
    /* 35 */ {APP_OnEliminateBlankData, "Eliminate blank data"},
    /* 36 */ {APP_OnShowCFIInfo, "Show CFI info"},
    /* 37 */ {APP_OnTestSpeed, "Test speed"},
    /* 38 */ {APP_OnSetSerialSignal, "Set RS232 signal"},
    /* 39 */ {APP_OnSecureChip, "Secure chip"},
    /* 40 */ {APP_OnCheckBlank, "Check blank"},
    /* 41 */ {APP_OnErase, "Erase flash"},
    /* 42 */ {APP_OnProgram, "Program flash"},
    /* 43 */ {APP_OnVerify, "Verify flash"},
    /* 44 */ {APP_OnRead, "Read flash"},
    /* 45 */ {APP_OnStartTargetApp, "Start target application"},
    /* 46 */ {nullptr, nullptr},
    /* 47 */ {nullptr, nullptr},
    /* 48 */ {nullptr, nullptr},
    /* 49 */ {nullptr, nullptr},
    /* 50 */ {APP_OnSetAppStartAction, "Set AppStart action"},
    /* 51 */ {APP_OnVorderFileAction, "Execute Vorder file action"},
    /* 52 */ {APP_OnDataWindowCloseJob, "Data window close handling"},
    /* 53 */ {APP_OnGetFlashLoaderInfo, "Get flash bank loader information"},
    /* 54 */ {APP_OnFileDrop, "Begin/ end file drop"},
    /* 55 */ {nullptr, nullptr},  /* the shut-down entry */
};

}  // namespace

// Hands out the address of the constant array, which lasts as long as the program, so the caller
// neither frees nor copies it for lifetime reasons. The pointer carries no length: a reader has to
// keep its index below APP_NUM_JOBS, that is within 0 to 55. For 46 to 49 and 55 both the handler
// and the description are null, so a reader must test them before calling or printing.
const APP_JOB_ENTRY* APP_GetJobTable(void) { return _aJob; }
