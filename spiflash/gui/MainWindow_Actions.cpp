/*
 * The menu actions of ParviSPI's window: each posts its job or runs its
 * dialog on the GUI thread.
 */
#include <QAction>
#include <QCoreApplication>
#include <QThread>

#include "AboutDialog.h"
#include "GlobSettingsDialog.h"
#include "MainWindow.h"
#include "NewProjectDialog.h"
#include "ProjSettingsDialog.h"
#include "SYS.h"
#include "VorderFileDialog.h"

namespace {

const char* const kProductName = "Parvi SPI";

/* The submit callback of the Vorder file dialog: on the GUI thread the post
 * waits for a ring slot as every submitter does; on the worker (the dialog
 * hands a grown listing on) it never waits. */
int _OnVorderFileAction(VORDERFILE_REQUEST* pReq) {
  if (pReq == nullptr) {
    return -1;
  }
  QCoreApplication* pApp = QCoreApplication::instance();
  // Without an application object the caller counts as a worker and does not wait.
  bool OnGuiThread = pApp != nullptr && QThread::currentThread() == pApp->thread();
  // -1 waits for a slot without limit, 0 gives up at once when the ring is full. Waiting on the
  // worker could block the very thread that has to free a slot. Any failure is reported to the
  // dialog as -1.
  return APP_VorderFileActionEx(&pReq->Req, OnGuiThread ? -1 : 0) == 0 ? 0 : -1;
}

}  // namespace

// For the program, auto and verify actions. On null the user has already been told, so callers
// just return without posting.
CHexEditor* MainWindow::_DataWindowForOperation() {
  CHexEditor* p = GetActiveDataWindow();
  if (p == nullptr) {
    APP_WarnOut("No data file specified!");
  }
  return p;
}

void MainWindow::_SlotOnActOpenDataFile(void) {
  char acPath[SYS_MAX_PATH];
  // 0 means a file was chosen. acPath has no initial value and must not be read after any other
  // result.
  if (AskDataFile("Open data file", acPath, sizeof(acPath)) == 0) {
    APP_OpenDataFile(this, acPath, (uint64_t)-1, 0);
  }
}

void MainWindow::_SlotOnActMergeDataFile(void) {
  char acPath[SYS_MAX_PATH];
  if (AskDataFile("Merge data file", acPath, sizeof(acPath)) == 0) {
    APP_MergeDataFile(this, acPath);
  }
}

// SaveAs is 0 for "Save" and 1 for "Save as". Without a data window it shows its own error box, so
// _DataWindowForOperation is not used here.
void MainWindow::_SaveDataFile(int SaveAs) {
  CHexEditor* p = GetActiveDataWindow();
  if (p == nullptr) {
    ShowMessage("Failed to save data file", "Failed to save data file.\nNo data window is open.", true);
    return;
  }
  APP_SaveDataFile(this, p, "", SaveAs);  /* the job takes the path from the data-window list */
}

void MainWindow::_SlotOnActSaveDataFile(void) { _SaveDataFile(0); }
void MainWindow::_SlotOnActSaveDataFileAs(void) { _SaveDataFile(1); }

void MainWindow::_SlotOnActShowFilesOnVorder(void) {
  /* modal; the dialog deletes itself once its close request has completed */
  (new VorderFileDialog(this, _OnVorderFileAction))->exec();
}

void MainWindow::_SlotOnActNewProj(void) { RunNewProjectDialog(this); }

// Static and with the parent as its only argument, so that it also fits into the job table of the
// welcome dialog. Cancelling or closing the dialog gives false.
bool MainWindow::RunNewProjectDialog(QWidget* pParent) {
  NewProjectDialog* p = new NewProjectDialog(pParent);
  bool Created = p->exec() == QDialog::Accepted;
  delete p;
  return Created;
}
void MainWindow::_SlotOnActOpenProj(void) { APP_OpenProjFile(this, nullptr, nullptr, nullptr); }
void MainWindow::_SlotOnActSaveProjFile(void) { APP_SaveProjFile(this, 0); }
void MainWindow::_SlotOnActSaveProjFileAs(void) { APP_SaveProjFile(this, 1); }
void MainWindow::_SlotOnActCloseProject(void) { APP_CloseProject(); }
void MainWindow::_SlotOnActSaveEmuConfigFile(void) { APP_SaveEmuConfigFile(); }
void MainWindow::_SlotOnActSaveEmuDataFile(void) { APP_SaveEmuDataFile(); }
void MainWindow::_SlotOnActDownloadConfigFiles(void) { APP_DownloadConfigFiles(); }
void MainWindow::_SlotOnActDownloadSNFiles(void) { APP_DownloadSNFiles(); }
void MainWindow::_SlotOnActExit(void) { close(); }
void MainWindow::_SlotOnActRelocate(void) { APP_RelocateData(); }
void MainWindow::_SlotOnActDelRange(void) { APP_DeleteDataRange(); }
void MainWindow::_SlotOnActElimBlank(void) { APP_EliminateBlankData(); }

void MainWindow::_SlotOnActConnection(void) {
  // The lock covers only the copy. It is released before the post, which may wait for a ring slot
  // and would otherwise keep the window locked meanwhile.
  GUI_Lock();
  int Connected = m_State.Connected;
  GUI_Unlock();
  // Asks for the opposite of the last reported state: connected posts 0 to disconnect, not
  // connected posts 1 to connect.
  APP_ConnectTarget(Connected != 0 ? 0 : 1);
}

void MainWindow::_SlotOnActGenerateTestData(void) { APP_GenerateTestData(this); }
void MainWindow::_SlotOnActTestSpeed(void) { APP_TestSpeed(); }
void MainWindow::_SlotOnActEraseSectors(void) { APP_Erase(APP_SPI_ERASE_SECTORS); }
void MainWindow::_SlotOnActEraseChip(void) { APP_Erase(APP_SPI_ERASE_CHIP); }

void MainWindow::_SlotOnActProgram(void) {
  // The pointer exists only inside the branch, so nothing can be posted without a window.
  if (CHexEditor* p = _DataWindowForOperation()) {
    // The second argument selects verification after programming: 0 here, 1 in the next slot.
    APP_Program(p, 0);
  }
}

void MainWindow::_SlotOnActProgramNVerify(void) {
  if (CHexEditor* p = _DataWindowForOperation()) {
    APP_Program(p, 1);
  }
}

void MainWindow::_SlotOnActAuto(void) {
  if (CHexEditor* p = _DataWindowForOperation()) {
    APP_ExecProdProg(p);
  }
}

void MainWindow::_SlotOnActVerify(void) {
  if (CHexEditor* p = _DataWindowForOperation()) {
    APP_Verify(p);
  }
}

void MainWindow::_SlotOnActReadChip(void) { APP_Read(APP_SPI_READ_CHIP); }
void MainWindow::_SlotOnActReadRange(void) { APP_Read(APP_SPI_READ_RANGE); }
void MainWindow::_SlotOnActProjSettings(void) { OpenProjSettings(-1); }
// The page number from the tree is passed on unchanged and opens the same dialog as the menu
// entry.
void MainWindow::_SlotOnOpenSettings(int Page) { OpenProjSettings(Page); }

void MainWindow::OpenProjSettings(int Page) {
  ProjSettingsDialog* p = new ProjSettingsDialog(this, Page, 0);
  p->exec();
  delete p;  /* a job still outstanding drops its answer */
}

void MainWindow::_SlotOnActGlobalSettings(void) {
  GlobSettingsDialog* p = new GlobSettingsDialog(this);
  p->exec();
  // Not a plain delete as for the project settings: job 8 writes straight into this dialog's
  // record, which must exist until the job has answered. If the user closes the dialog sooner, it
  // stays hidden and removes itself later.
  p->Release();
}

void MainWindow::_SlotOnActKnowledgeBaseSpi(void) { OpenUserGuide(GUI_HELP_KB_PARVI, kProductName); }
void MainWindow::_SlotOnActKnowledgeBaseZelvo(void) { OpenUserGuide(GUI_HELP_KB_ZELVO, "Zelvo"); }
void MainWindow::_SlotOnActKnowledgeBaseVorder(void) { OpenUserGuide(GUI_HELP_KB_VORDER, "Vorder"); }
// The manual goes through OpenManualFile, unlike the three knowledge base entries, which use
// OpenUserGuide.
void MainWindow::_SlotOnActUserGuide(void) { OpenManualFile(GUI_HELP_MANUAL, "Parvi User Manual"); }

void MainWindow::_SlotOnActAbout(void) {
  AboutDialog* p = new AboutDialog(this, APP_GetAppTitle());
  p->exec();
  delete p;
}
