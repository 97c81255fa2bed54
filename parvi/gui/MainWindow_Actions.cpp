/*
 * The menu actions of Parvi's window: each posts its job or runs its
 * dialog on the GUI thread.
 */
#include <QAction>
#include <QDockWidget>

#include "APP_JOBS_PARVI.h"
#include "AboutDialog.h"
#include "GUI_VORDERFILES.h"
#include "GlobSettingsDialog.h"
#include "MainWindow.h"
#include "NewProjectDialog.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"
#include "SETUP.h"
#include "SYS.h"

// Returns the active data window, or null after having told the user. Callers simply do nothing on
// null and need no message of their own. The check is needed because the menu rules for
// programming and verifying do not look at HasDataWindow, so these actions can be chosen with no
// data file open.
CHexEditor* MainWindow::_DataWindowForOperation() {
  CHexEditor* p = GetActiveDataWindow();
  if (p == nullptr) {
    APP_WarnOut("No data file specified!");
  }
  return p;
}

void MainWindow::_SlotOnActOpenDataFile(void) {
  char acPath[SYS_MAX_PATH];
  // 0 means that a path was chosen; with any other result acPath is not used.
  if (AskDataFile("Open data file", acPath, sizeof(acPath)) == 0) {
    APP_OpenDataFile(acPath, (uint64_t)-1, 0);
  }
}

void MainWindow::_SlotOnActMergeDataFile(void) {
  char acPath[SYS_MAX_PATH];
  if (AskDataFile("Merge data file", acPath, sizeof(acPath)) == 0) {
    APP_MergeDataFile(acPath);
  }
}

void MainWindow::_SlotOnActSaveDataFile(void) {
  CHexEditor* p = GetActiveDataWindow();
  if (p == nullptr) {
    ShowMessage("Failed to save data file", "Failed to save data file.\nNo data window is open.", true);
    return;
  }
  APP_SaveDataFile(this, p, "", 0);  /* the job takes the path from the data-window list */
}

void MainWindow::_SlotOnActSaveDataFileAs(void) {
  CHexEditor* p = GetActiveDataWindow();
  if (p == nullptr) {
    ShowMessage("Failed to save data file", "Failed to save data file.\nNo data window is open.", true);
    return;
  }
  // The same job as for saving in place; the final 1 instead of 0 makes it "save as".
  APP_SaveDataFile(this, p, "", 1);
}

void MainWindow::_SlotOnActShowFilesOnVorder(void) {
  /* modal; the dialog deletes itself once its close request has completed */
  (new VorderFileDialog(this, GUI_OnVorderFileAction))->exec();
}

void MainWindow::_SlotOnActNewProj(void) {
  NewProjectDialog* p = new NewProjectDialog(this);
  p->exec();
  // Release() and not delete, because requests of the dialog may still be under way and would
  // otherwise complete on a freed object.
  p->Release();
}

// No path is passed here, whereas OnOpenRecent uses the same job with the path of the chosen
// entry.
void MainWindow::_SlotOnActOpenProj(void) { APP_OpenProjFile(nullptr, nullptr, nullptr, nullptr); }
void MainWindow::_SlotOnActSaveProjFile(void) { APP_SaveProjFile(this, 0); }
void MainWindow::_SlotOnActSaveProjFileAs(void) { APP_SaveProjFile(this, 1); }
void MainWindow::_SlotOnActCloseProject(void) { APP_CloseProject(); }
void MainWindow::_SlotOnActSaveFlashConfFile(void) { APP_SaveEmuConfigFile(); }
void MainWindow::_SlotOnActSaveFlashDataFile(void) { APP_SaveEmuDataFile(); }
void MainWindow::_SlotOnActDownloadConfigFiles(void) { APP_DownloadConfigFiles(); }
void MainWindow::_SlotOnActDownloadSNFiles(void) { APP_DownloadSNFiles(); }
// Goes through the window's normal close handling, just as closing it from the title bar does.
void MainWindow::_SlotOnActExit(void) { close(); }
void MainWindow::_SlotOnActRelocate(void) { APP_RelocateData(); }
void MainWindow::_SlotOnActDelRange(void) { APP_DeleteDataRange(); }
void MainWindow::_SlotOnActElimBlank(void) { APP_EliminateBlankData(); }

// One menu entry serves both directions, and the state decides which. It is copied under the GUI
// lock, and the lock is given back before posting: the post may wait for a ring slot, and holding
// the lock meanwhile could stall whoever needs it.
void MainWindow::_SlotOnActConnection(void) {
  GUI_Lock();
  int Connected = m_State.IsTargetConnected;
  GUI_Unlock();
  // Asks for the opposite of the current state: connected gives 0, not connected gives 1. The same
  // field sets the entry's text in _ApplyMenuState, so text and effect agree.
  APP_ConnectTarget(Connected != 0 ? 0 : 1);
}

void MainWindow::_SlotOnActGenerateTestData(void) { APP_GenerateTestData(this); }
void MainWindow::_SlotOnActTestSpeed(void) { APP_TestSpeed(); }
void MainWindow::_SlotOnActShowCFIInfo(void) { APP_ShowCFIInfo(); }
// In these four calls the first argument selects the signal (1 for BUSY, 0 for OK) and the second
// sets or resets it.
void MainWindow::_SlotOnActActivateBUSY(void) { APP_SetSerialSignal(1, 1); }
void MainWindow::_SlotOnActDeactivateBUSY(void) { APP_SetSerialSignal(1, 0); }
void MainWindow::_SlotOnActActivateOK(void) { APP_SetSerialSignal(0, 1); }
void MainWindow::_SlotOnActDeactivateOK(void) { APP_SetSerialSignal(0, 0); }

void MainWindow::_SlotOnActProdProg(void) {
  if (CHexEditor* p = _DataWindowForOperation()) {
    APP_ExecProdProg(p);
  }
}

void MainWindow::_SlotOnActSecureChip(void) { APP_SecureChip(); }
void MainWindow::_SlotOnActCheckBlank(void) { APP_CheckBlank(); }
// The argument selects the extent: 1 for the selected sectors, 3 for the entire chip.
void MainWindow::_SlotOnActEraseSectors(void) { APP_Erase(1); }
void MainWindow::_SlotOnActEraseChip(void) { APP_Erase(3); }

void MainWindow::_SlotOnActProgram(void) {
  if (CHexEditor* p = _DataWindowForOperation()) {
    // 0 programs without verifying; _SlotOnActProgramNVerify passes 1 to the same job.
    APP_Program(p, 0);
  }
}

void MainWindow::_SlotOnActProgramNVerify(void) {
  if (CHexEditor* p = _DataWindowForOperation()) {
    APP_Program(p, 1);
  }
}

void MainWindow::_SlotOnActVerify(void) {
  if (CHexEditor* p = _DataWindowForOperation()) {
    APP_Verify(p);
  }
}

// The argument selects what is read: 0 the selected sectors, 1 the entire chip, 2 a range.
void MainWindow::_SlotOnActReadSelSectors(void) { APP_Read(0); }
void MainWindow::_SlotOnActReadChip(void) { APP_Read(1); }
void MainWindow::_SlotOnActReadRange(void) { APP_Read(2); }
void MainWindow::_SlotOnActStartApp(void) { APP_StartTargetApp(); }
void MainWindow::_SlotOnActProjSettings(void) { OpenProjSettings(0xFFFFFFFFu, 0); }

// The signal carries int values, so the casts matter for negative ones: a Page of -1 becomes
// 0xFFFFFFFF, the same value that the menu action passes.
void MainWindow::_SlotOnOpenProjSettings(int Page, int Bank) { OpenProjSettings((uint32_t)Page, (uint32_t)Bank); }

void MainWindow::OpenProjSettings(uint32_t Page, uint32_t Bank) {
  ProjSettingsDialog* p = new ProjSettingsDialog(this, Page, Bank);
  p->exec();
  p->Release();  /* deleted once its last request has completed */
}

void MainWindow::_SlotOnActGlobalSettings(void) {
  GlobSettingsDialog* p = new GlobSettingsDialog(this);
  p->exec();
  p->Release();
}

void MainWindow::_SlotOnActUserGuideParvi(void) { OpenUserGuide(GUI_HELP_KB_PARVI, "Parvi"); }
void MainWindow::_SlotOnActUserGuideZelvo(void) { OpenUserGuide(GUI_HELP_KB_ZELVO, "Zelvo"); }
void MainWindow::_SlotOnActUserGuideVorder(void) { OpenUserGuide(GUI_HELP_KB_VORDER, "Vorder"); }
void MainWindow::_SlotOnActManualParvi(void) { OpenManualFile(GUI_HELP_MANUAL, "Parvi User Manual"); }

void MainWindow::_SlotOnActAbout(void) {
  AboutDialog* p = new AboutDialog(this, APP_GetAppTitle());
  p->exec();
  // Deleted directly, unlike the dialogs above that are handed back through Release().
  delete p;
}
