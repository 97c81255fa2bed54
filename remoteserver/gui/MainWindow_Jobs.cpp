/*
 * MainWindow_Jobs: the GUI edition's jobs on the suite's worker
 * ("WorkerThread": 0 start-up, 1 save the settings, 2 the shut-down
 * entry), the edition record that the server core calls (log view,
 * warnings, status refresh) and the functions the core and the jobs use
 * from any thread (GUI_Lock, RSRV_RefreshGUI, the box handler).
 */
#include "MainWindow.h"

#include <stdlib.h>

#include "ConfigWindow.h"
#include "CRYPTO.h"
#include "RSRVGUI.h"
#include "SYS.h"
#include "WORKER.h"

#define JOB_STARTUP  0
#define JOB_SAVE     1
#define JOB_SHUTDOWN 2

namespace {

struct STARTUP_PARA {
  int    argc;
  char** argv;
};

void _StartupJob(WORKER_JOB* pJob) {
  MainWindow*   pWindow = static_cast<MainWindow*>(pJob->pOwner);
  STARTUP_PARA* pPara   = static_cast<STARTUP_PARA*>(pJob->pPara);
  pWindow->OnWorkerThread();
  pJob->Result = (uint32_t)RSRVGUI_RunStartup(pPara->argc, pPara->argv);
}

void _SaveSettingsJob(WORKER_JOB* pJob) {
  RSRV_SaveSettings(static_cast<const RSRV_SETTINGS*>(pJob->pPara));
}

/* Completion of job 0, on the worker thread. */
void _OnStartupDone(WORKER_JOB* pJob) {
  static_cast<MainWindow*>(pJob->pOwner)->OnStartupDone((int)pJob->Result);
  free(pJob->pPara);
  free(pJob);
}

/* Completion of job 1: the settings copy holds the password. */
void _OnSaveDone(WORKER_JOB* pJob) {
  CRYPTO_Wipe(pJob->pPara, sizeof(RSRV_SETTINGS));
  free(pJob->pPara);
  free(pJob);
}

const WORKER_JOB_DESC _aJob[] = {
  {_StartupJob, "start-up: registry or command line"},
  {_SaveSettingsJob, "save the settings to the registry"},
  {nullptr, "shut down"},
};

void _ShowText(const char* pText, uint32_t NumBytes) {
  MainWindow* p = MainWindow::GetInstance();
  if (p == nullptr) {
    return;
  }
  std::string s(pText, NumBytes);
  p->AppendLog(s.c_str());
}

int _ShowWarning(const char* sText) {
  MainWindow* p = MainWindow::GetInstance();
  if (p != nullptr) {
    p->ShowWarning(sText);
  }
  return 0;
}

const RSRV_EDITION _Edition = {_ShowText, _ShowWarning, RSRV_RefreshGUI};

int _MsgBox(const char* sCaption, const char* sText, const char* sButton, uint32_t Flags, int DefaultAnswer) {
  MainWindow* p = MainWindow::GetInstance();
  return p != nullptr ? p->ShowMsgBox(sCaption, sText, sButton, Flags, DefaultAnswer) : DefaultAnswer;
}

WORKER_JOB* _NewJob(MainWindow* pOwner, uint32_t Id, void* pPara, WORKER_CLEANUP_FUNC* pfCleanup) {
  WORKER_JOB* pJob = static_cast<WORKER_JOB*>(calloc(1, sizeof(WORKER_JOB)));
  if (pJob == nullptr) {
    return nullptr;
  }
  pJob->pfCleanup = pfCleanup;
  pJob->pPara     = pPara;
  pJob->pOwner    = pOwner;
  pJob->Id        = Id;
  return pJob;
}

}  // namespace

void GUI_Lock(void) {
  MainWindow* p = MainWindow::GetInstance();
  if (p != nullptr) {
    p->Lock();
  }
}

void GUI_Unlock(void) {
  MainWindow* p = MainWindow::GetInstance();
  if (p != nullptr) {
    p->Unlock();
  }
}

void RSRV_RefreshGUI(void) {
  MainWindow* p = MainWindow::GetInstance();
  if (p != nullptr) {
    p->RequestUpdate();
  }
}

void MainWindow::_PostStartup(int argc, char** argv) {
  RSRV_SetEdition(&_Edition);
  RSRVGUI_SetMsgBoxHandler(_MsgBox);
  WORKER_SetThreadName("WorkerThread");
  WORKER_SetJobTable(_aJob, sizeof(_aJob) / sizeof(_aJob[0]));
  STARTUP_PARA* pPara = static_cast<STARTUP_PARA*>(calloc(1, sizeof(STARTUP_PARA)));
  WORKER_JOB*   pJob  = pPara != nullptr ? _NewJob(this, JOB_STARTUP, pPara, _OnStartupDone) : nullptr;
  if (pJob == nullptr) {
    free(pPara);
    return;
  }
  pPara->argc = argc;
  pPara->argv = argv;
  if (WORKER_PostJob(pJob) != WORKER_POST_OK) {
    free(pPara);
    free(pJob);
  }
}

void MainWindow::OnStartupDone(int StartAtOnce) {
  if (!StartAtOnce) {
    std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);  /* hands the settings over (see the slot) */
    emit SignalShowConfDlg();
    return;
  }
  _StartServer();
}

/* The settings are complete: the window keeps the copy it shows, then the
 * server starts (it only writes the serial number from then on). */
void MainWindow::_StartServer(void) {
  {
    std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
    if (m_Closing) {
      return;
    }
    m_Settings = RSRV_Settings;
  }
  if (RSRV_Start() == 0) {
    m_ServerStarted.store(true);
  }
  RequestUpdate();
}

void MainWindow::_SlotOnShowConfDlg(void) {
  if (m_Closed) {
    return;  /* the window closed while the start-up ran */
  }
  {
    /* Job 0 filled the settings and emitted under the GUI mutex: taking it
     * here orders its writes before the dialog's reads. */
    std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
  }
  ConfigWindow* pDlg     = new ConfigWindow(this, &RSRV_Settings);
  int           Accepted = pDlg->exec() == QDialog::Accepted;
  delete pDlg;
  if (!Accepted || m_Closed) {
    close();
    return;
  }
  RSRV_SETTINGS* pCopy = static_cast<RSRV_SETTINGS*>(malloc(sizeof(RSRV_SETTINGS)));
  if (pCopy != nullptr) {
    *pCopy           = RSRV_Settings;
    WORKER_JOB* pJob = _NewJob(this, JOB_SAVE, pCopy, _OnSaveDone);
    if (pJob == nullptr || WORKER_PostJob(pJob) != WORKER_POST_OK) {
      CRYPTO_Wipe(pCopy, sizeof(*pCopy));
      free(pCopy);
      free(pJob);
    }
  }
  _StartServer();
}

/* Posts the shut-down entry with the event it sets once the worker has
 * ended, and waits for it: no job runs while the server stops. */
void MainWindow::_StopWorker(void) {
  (void)WORKER_Shutdown(JOB_SHUTDOWN, nullptr, 0);
  RSRVGUI_SetMsgBoxHandler(nullptr);
}
