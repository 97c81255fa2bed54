/*
 * ParviSPI's job table: one row {handler, description} per job id, the
 * shut-down entry last. APP_StartInit installs it once, before job 0; the
 * worker keeps its own copy.
 */
#include "APP_JOBS_SPI.h"
#include "APP_SPIJOBS_Internal.h"

namespace {

// Binds each job id to the function that carries it out and to a description. A row's index is the
// id, so the order must match the APP_SPI_JOB_ values that the submitters post; a row moved or
// inserted alone would send jobs to the wrong handler. A handler casts the job's pPara to the
// block type it expects, so handler, submitter and block layout have to change together. The array
// has a fixed size: a surplus row does not compile, but a forgotten one leaves a null row at the
// end without an error.
const APP_JOB_ENTRY _aJob[APP_SPI_NUM_JOBS] = {
    /*  0 */ {APP_SPI_OnInit, "Initialize application"},
    /*  1 */ {APP_SPI_OnExit, "Exit application"},
    /*  2 */ {APP_SPI_OnCreateProject, "Create project"},
    /*  3 */ {APP_SPI_OnGetProjDialogInfo, "Get project dialog information"},
    /*  4 */ {APP_OnOpenDataFile, "Open data file"},
    /*  5 */ {APP_OnMergeDataFile, "Merge data file"},
    /*  6 */ {APP_OnOpenProjFile, "Open project file"},
    /*  7 */ {APP_SPI_OnSaveProjSettings, "Save project settings"},
    /*  8 */ {APP_SPI_OnGetGlobalSettings, "Get global settings"},
    /*  9 */ {APP_SPI_OnSetGlobalSettings, "Set global settings"},
    /* 10 */ {APP_OnUpdateMenuBar, "Update menu bar"},
    /* 11 */ {APP_OnCheckFileModifications, "Check data file for modifications"},
    /* 12 */ {APP_OnSaveDataFile, "Save data file"},
    /* 13 */ {APP_OnSaveProjFile, "Save project file"},
    /* 14 */ {APP_OnCloseProject, "Close project"},
    /* 15 */ {APP_OnSaveVorderConfigFile, "Save vorder config file"},
    /* 16 */ {APP_OnSaveVorderDataFile, "Save vorder data file"},
    /* 17 */ {APP_OnDownloadVorderFiles, "Download vorder files"},
    /* 18 */ {APP_OnDownloadVorderSNData, "Download vorder SN data"},
    /* 19 */ {APP_SPI_OnConnect, "Connect to target"},
    /* 20 */ {APP_SPI_OnDisconnect, "Disconnect from target"},
    /* 21 */ {APP_SPI_OnGenerateTestData, "Generate test data"},
    /* 22 */ {APP_SPI_OnExecProdProg, "Execute production programming"},
    /* 23 */ {APP_OnRelocateData, "Relocate data"},
    /* 24 */ {APP_OnDeleteDataRange, "Delete data range"},
    /* 25 */ {APP_OnEliminateBlankData, "Eliminate blank data"},
    /* 26 */ {APP_SPI_OnErase, "Erase flash"},
    /* 27 */ {APP_SPI_OnProgram, "Program flash"},
    /* 28 */ {APP_SPI_OnVerify, "Verify flash"},
    /* 29 */ {APP_SPI_OnRead, "Read flash"},
    /* 30 */ {APP_SPI_OnDetectFlash, "Detect flash"},
    /* 31 */ {APP_OnVorderFileAction, "Execute Vorder file action"},
    /* 32 */ {APP_OnDataWindowCloseJob, "Data window close handling"},
    /* 33 */ {APP_OnFileDrop, "Begin/ end file drop"},
    /* 34 */ {APP_OnSetAppStartAction, "Set AppStart action"},
    /* 35 */ {APP_SPI_OnTestSpeed, "Test speed"},
    /* 36 */ {nullptr, nullptr},  /* the shut-down entry */
};

}  // namespace

// The table is constant and lives as long as the program. APP_StartInit passes it on with
// APP_SPI_NUM_JOBS, a count that includes the closing null row.
const APP_JOB_ENTRY* APP_GetSpiJobTable(void) { return _aJob; }
