/*
 * The project settings dialog's frame: construction with the seven pages,
 * the job round trips with records owned by the jobs, change tracking, OK
 * and the closing rules.
 */
#include "ProjSettingsDialog.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

#include "APP.h"
#include "CustTableWidget.h"
#include "CUSTMSGBOX.h"
#include "PRINTF.h"
#include "QTUTIL.h"

/* The record a job reads or writes, owned by the job: the completion hands
 * it to the GUI thread, which frees it after passing the answer on to the
 * dialog, if the dialog still exists. */
struct SPIDLG_JOB {
  QPointer<ProjSettingsDialog> pDlg;  /* made and read on the GUI thread only */
  int                          Job;
  APP_SPI_PROJ_DIALOG_INFO     Info;
};

namespace {

/* Finished jobs on their way to the GUI thread. The hand-over is this
 * lock's, not only the queued call's (which orders the two threads inside
 * Qt, where the thread checker cannot see it). Records still here when the
 * program ends are freed with the list. */
struct DONE_LIST {
  std::mutex               Lock;
  std::vector<SPIDLG_JOB*> v;
  ~DONE_LIST() {
    for (SPIDLG_JOB* p : v) {
      delete p;
    }
  }
};
DONE_LIST _Done;
SpiDlgCourier* _pCourier = nullptr;  /* set on the GUI thread before the first post */

/* Texts compare up to their terminator; the rest of the record byte by byte. */
bool _SameGeneral(const SPI_PROJ_GENERAL& a, const SPI_PROJ_GENERAL& b) {
  const size_t Rest = offsetof(SPI_PROJ_GENERAL, DataFileSAddr);
  return std::strncmp(a.CurrentFile, b.CurrentFile, sizeof(a.CurrentFile)) == 0 &&
         std::strncmp(a.HostName, b.HostName, sizeof(a.HostName)) == 0 &&
         std::memcmp((const char*)&a + Rest, (const char*)&b + Rest, sizeof(a) - Rest) == 0;
}

/* Steps beyond the counts do not count. */
bool _SameSteps(const SPI_STEP* a, uint32_t na, const SPI_STEP* b, uint32_t nb) {
  if (na != nb) {
    return false;
  }
  na = na > SPI_MAX_STEPS ? SPI_MAX_STEPS : na;
  return std::memcmp(a, b, na * sizeof(SPI_STEP)) == 0;
}

bool _SameCpu(const SPI_PROJ_CPU& a, const SPI_PROJ_CPU& b) {
  return a.Speed0 == b.Speed0 && _SameSteps(a.InitSteps, a.NumInitSteps, b.InitSteps, b.NumInitSteps) &&
         _SameSteps(a.ExitSteps, a.NumExitSteps, b.ExitSteps, b.NumExitSteps);
}

}  // namespace

ProjSettingsDialog::ProjSettingsDialog(QWidget* pParent, int Page, int Flag)
    : ProjDlgBase(pParent), m_Shown(false), m_SavePending(false), m_RejectAfterSave(false), m_Dismissed(false) {
  (void)Flag;
  std::memset(&m_Baseline, 0, sizeof(m_Baseline));
  std::memset(&m_Working, 0, sizeof(m_Working));
  hide();
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncGetProjInfo()), this, SLOT(_SlotOnFinAsyncGetProjInfo()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncUpdateProjInfo()), this, SLOT(_SlotOnFinAsyncUpdateProjInfo()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncSaveSettings()), this, SLOT(_SlotOnFinAsyncSaveSettings()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncDetectFlash()), this, SLOT(_SlotOnFinAsyncDetectFlash()),
                 Qt::QueuedConnection);
  if (_pCourier == nullptr) {
    _pCourier = new SpiDlgCourier(QCoreApplication::instance());
  }
  SPIDLG_JOB* pJob = new SPIDLG_JOB{this, APP_SPI_JOB_GET_PROJ_DIALOG_INFO, {}};
  if (APP_GetProjDialogInfo(pJob, &pJob->Info, _OnJobDone) == 0) {
    _BeginUpdate();
  } else {
    delete pJob;  /* never posted: OK stays disabled */
  }

  QWidget* pGeneral = _CreateGeneralPage();
  QWidget* pSetup = _CreateSetupPage();
  char acText[256];
  PRINTF_Snprintf(acText, sizeof(acText),
                "Init. steps are a sequence of actions executed by %s <b>before</b> starting to program flash memory.",
                APP_GetProductName());
  QWidget* pInit = _CreateStepsPage(acText, &m_pInitStepsTbl);
  PRINTF_Snprintf(acText, sizeof(acText),
                "Exit steps are a sequence of actions executed by %s <b>after</b> programming flash memory has finished.",
                APP_GetProductName());
  QWidget* pExit = _CreateStepsPage(acText, &m_pExitStepsTbl);
  QWidget* pFlash = _CreateFlashPage();
  QWidget* pProduction = _CreateProductionPage();
  QWidget* pPerformance = _CreatePerformancePage();
  _AddTopLevelPageItem("General", pGeneral);
  QTreeWidgetItem* pSetupItem = _AddTopLevelPageItem("Setup", pSetup);
  _AddPageItem(pSetupItem, "Init. steps", pInit);
  _AddPageItem(pSetupItem, "Exit steps", pExit);
  _AddTopLevelPageItem("Flash", pFlash);
  _AddTopLevelPageItem("Production", pProduction);
  _AddTopLevelPageItem("Performance", pPerformance);
  _FinishTree();
  QTUTIL_Connect(m_pInitStepsTbl, SIGNAL(SignalAction(int,int)), this, SLOT(_SlotSETUP_OnBtnInitStepsTbl(int,int)));
  QTUTIL_Connect(m_pExitStepsTbl, SIGNAL(SignalAction(int,int)), this, SLOT(_SlotSETUP_OnBtnExitStepsTbl(int,int)));

  QDialogButtonBox* pBox = new QDialogButtonBox(this);
  m_pBtnOK = pBox->addButton(QDialogButtonBox::Ok);
  pBox->addButton(QDialogButtonBox::Cancel);
  m_pBtnOK->setEnabled(false);  /* until job 3's copy is shown */
  QTUTIL_Connect(m_pBtnOK, SIGNAL(released()), this, SLOT(_SlotOnBtnOK()));
  QTUTIL_Connect(pBox, SIGNAL(rejected()), this, SLOT(reject()));

  QGridLayout* pGrid = new QGridLayout(this);
  pGrid->addWidget(m_pTree, 0, 0);
  pGrid->addWidget(m_pScroll, 0, 1);
  pGrid->addWidget(pBox, 1, 0, 1, 2);
  setLayout(pGrid);
  QTUTIL_RemoveHelpButton(this);
  setWindowTitle(QStringLiteral("Project settings"));
  setModal(true);
  m_pTree->clearSelection();
  SetCurrentPage((unsigned)Page < SPIDLG_NUM_PAGES ? Page : SPIDLG_PAGE_GENERAL);
  show();
}

ProjSettingsDialog::~ProjSettingsDialog() = default;

/*********************************************************************
 * Jobs
 */
/* Worker thread: the record goes to the GUI thread with the job's answer. */
void ProjSettingsDialog::_OnJobDone(void* pOwner) {
  if (pOwner == nullptr) {
    return;
  }
  {
    std::lock_guard<std::mutex> Hold(_Done.Lock);
    _Done.v.push_back(static_cast<SPIDLG_JOB*>(pOwner));
  }
  /* by name: the call record is Qt's own, made and freed inside Qt */
  QMetaObject::invokeMethod(_pCourier, "Deliver", Qt::QueuedConnection);
}

void SpiDlgCourier::Deliver() { ProjSettingsDialog::_DeliverDone(); }

/* GUI thread: each finished job's answer to its dialog, if it still exists. */
void ProjSettingsDialog::_DeliverDone(void) {
  std::vector<SPIDLG_JOB*> v;
  {
    std::lock_guard<std::mutex> Hold(_Done.Lock);
    v.swap(_Done.v);
  }
  for (SPIDLG_JOB* p : v) {
    if (!p->pDlg.isNull()) {
      p->pDlg->_OnJobAnswer(p->Job, p->Info);
    }
    delete p;
  }
}

void ProjSettingsDialog::_OnJobAnswer(int Job, const APP_SPI_PROJ_DIALOG_INFO& Info) {
  if (Job == APP_SPI_JOB_GET_PROJ_DIALOG_INFO) {
    m_Baseline = Info;
    emit _SignalFinAsyncGetProjInfo();
  } else if (Job == APP_SPI_JOB_SAVE_PROJ_SETTINGS) {
    emit _SignalFinAsyncSaveSettings();
  }
}

void ProjSettingsDialog::_SlotOnFinAsyncGetProjInfo() {
  _EndUpdate();
  if (m_Dismissed) {
    return;
  }
  if (m_Baseline.ProjectOpen == 0) {
    _RejectWithoutProject();
    return;
  }
  m_Working = m_Baseline;
  m_Shown = true;
  ShowSettings();
  UpdateDependentControls();
}

void ProjSettingsDialog::_SlotOnFinAsyncUpdateProjInfo() { _SlotOnFinAsyncDetectFlash(); }

void ProjSettingsDialog::_SlotOnFinAsyncDetectFlash() {
  _EndUpdate();
  ShowSettings();
  UpdateDependentControls();
}

void ProjSettingsDialog::_SlotOnBtnOK() {
  if (!m_Shown || m_SavePending) {
    return;  /* a record that was never filled is never stored */
  }
  SPIDLG_JOB* pJob = new SPIDLG_JOB{this, APP_SPI_JOB_SAVE_PROJ_SETTINGS, m_Working};
  if (APP_SaveProjSettings(pJob, &pJob->Info, _OnJobDone) != 0) {
    delete pJob;
    return;
  }
  _BeginUpdate();
  m_SavePending = true;
  m_pBtnOK->setEnabled(false);
}

void ProjSettingsDialog::_SlotOnFinAsyncSaveSettings() {
  _EndUpdate();
  m_SavePending = false;
  m_Baseline = m_Working;
  UpdateApplyState();
  m_Dismissed = true;
  if (m_RejectAfterSave) {
    ProjDlgBase::reject();
  } else {
    accept();
  }
}

/* Cancel and Escape: at once, but never while the save runs. */
void ProjSettingsDialog::reject() {
  if (m_SavePending) {
    m_RejectAfterSave = true;
    return;
  }
  m_Dismissed = true;
  ProjDlgBase::reject();
}

/*********************************************************************
 * Change tracking
 */
void ProjSettingsDialog::UpdateDependentControls(void) {
  _UpdateGeneralPage();
  _UpdateStepTables();
  _UpdateFlashPage();
  _UpdateProductionPage();
  _UpdatePerformancePage();
}

/* Against the copy job 3 delivered (the project as it was when the dialog
 * opened; the dialog is modal): the live record belongs to the worker. */
int ProjSettingsDialog::UpdateApplyState(void) {
  const SPI_PROJ_DATA& w = m_Working.Data;
  const SPI_PROJ_DATA& b = m_Baseline.Data;
  int Changed = !_SameGeneral(w.General, b.General) || !_SameCpu(w.Cpu, b.Cpu) ||
                !_SameSteps(w.Flash.QuadEnableInitSteps, w.Flash.NumQuadEnableInitSteps,
                            b.Flash.QuadEnableInitSteps, b.Flash.NumQuadEnableInitSteps) ||
                std::memcmp(&w.Flash, &b.Flash, offsetof(SPI_FLASH_PARAMS, QuadEnableInitSteps)) != 0 ||
                std::memcmp((const char*)&w.Flash + offsetof(SPI_FLASH_PARAMS, NumQuadEnableInitSteps),
                            (const char*)&b.Flash + offsetof(SPI_FLASH_PARAMS, NumQuadEnableInitSteps),
                            sizeof(SPI_FLASH_PARAMS) - offsetof(SPI_FLASH_PARAMS, NumQuadEnableInitSteps)) != 0 ||
                std::memcmp(&w.Production, &b.Production, sizeof(w.Production)) != 0 ||
                w.DisableSkipBlankDataOnProgram != b.DisableSkipBlankDataOnProgram;
  m_pBtnOK->setEnabled(m_Shown && !m_SavePending && Changed != 0);
  return Changed;
}
