/* MainWindow: construction, the refresh, the slots, the start and poll
 * completions and the close that waits for the worker. */
#include "MainWindow.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalMapper>
#include <QStatusBar>
#include <QVBoxLayout>

#include "AboutDialog.h"
#include "ConfigDialog.h"
#include "CustTextView.h"
#include "GUI_WINDOW.h"
#include "QTUTIL.h"
#include "UTIL.h"
#include "VERSION.h"

const char SWOVIEW_USER_GUIDE_URL[] = "https://wiki.kovren.com/index.php/Zelvo_User_Guide";

namespace {

/* The view that receives the error output while the window exists. */
std::atomic<CustTextView*> _pErrorView{nullptr};

/* Limits of the poll job's buffers (0: the defaults); tests scale them. */
uint32_t _PollReadSize = 0;
uint32_t _PollPauseMax = 0;

const char* const _asInitialInfo[SWOVIEW_NUM_INFO] = {"Ready", "", "", "", "0 Bytes"};
const int _aStretch[SWOVIEW_NUM_INFO] = {3, 4, 2, 2, 2};

void _AddText(void* pContext, const char* sText, uint32_t NumBytes) {
  CustTextView::AddTextAsyncLen((CustTextView*)pContext, sText, NumBytes);
}

void _Clear(void* pContext) { CustTextView::ClearAsync((CustTextView*)pContext); }

}  // namespace

void SWOVIEW_TEST_SetPollLimits(uint32_t ReadSize, uint32_t PauseMax) {
  _PollReadSize = ReadSize;
  _PollPauseMax = PauseMax;
}

const char* SWOVIEW_GetAppTitle(void) {
  static char acTitle[128];
  if (acTitle[0] == 0) {
    char acVersion[32];
    snprintf(acVersion, sizeof(acVersion), "V%d.%.2d", VERSION_MAJOR, VERSION_MINOR);
    snprintf(acTitle, sizeof(acTitle), "Kovren %s %s%s", "Zelvo SWO Viewer", acVersion, "");
  }
  return acTitle;
}

void SWOVIEW_SetInfoText(MainWindow* pWindow, const char* sText, int Index) {
  pWindow->StoreInfoText(sText, Index);
}

void SWOVIEW_ReportError(const char* sFormat, ...) {
  char acText[2048];
  va_list Args;
  va_start(Args, sFormat);
  vsnprintf(acText, sizeof(acText), sFormat, Args);
  va_end(Args);
  CustTextView* pView = _pErrorView.load();
  if (pView == nullptr) {
    return;  /* no view yet: the command line's texts are dropped */
  }
  char acLine[SWOVIEW_MAX_ERROR_LINE];
  SWOVIEW_FormatErrorLine(acLine, sizeof(acLine), acText);
  CustTextView::AddTextAsync(pView, acLine);
}

/*********************************************************************
 * Construction
 */
MainWindow::MainWindow()
    : QMainWindow(nullptr), _Closing(false), _pCurrentPoll(nullptr), _ShownCPUKHz(0), _ShownSWOKHz(0),
      _AppliedStayOnTop(-1) {
  _acShownDevice[0] = 0;
  _pGuiMutex = SYS_MUTEX_Create(nullptr);
  for (int i = 0; i < SWOVIEW_NUM_INFO; ++i) {
    UTIL_CopyString(_aacInfo[i], _asInitialInfo[i], sizeof(_aacInfo[i]));
  }
  _CreateMenus();
  QHBoxLayout* pTop = new QHBoxLayout();
  pTop->addWidget(_CreatePortGroup());
  pTop->addWidget(_CreateButtonGroup());
  pTop->addStretch(1);
  _pView = QTUTIL_CreateTextView(nullptr);
  QVBoxLayout* pMain = new QVBoxLayout();
  pMain->addLayout(pTop);
  pMain->addWidget(_pView, 1);
  QTUTIL_CreateCentralWidget(this, pMain);
  _pErrorView.store(_pView);  /* from now on the view receives the error output */
  statusBar()->setStyleSheet("QStatusBar{border-top: 1px outset grey;}");
  for (int i = 0; i < SWOVIEW_NUM_INFO; ++i) {
    _apLabel[i] = new QLabel(this);
    statusBar()->addPermanentWidget(_apLabel[i], _aStretch[i]);
  }
  connect(this, SIGNAL(Signal_UpdateGUI()), this, SLOT(_Slot_OnGUIUpdate()), Qt::QueuedConnection);
  PublishState();
  setWindowTitle(SWOVIEW_GetAppTitle());
  setMinimumSize(400, 240);
  _Slot_OnGUIUpdate();
}

MainWindow::~MainWindow() {
  _ShutDown();  /* a window deleted without a close: no job may use it afterwards */
  _pErrorView.store(nullptr);
  SYS_MUTEX_Delete(&_pGuiMutex);
}

void MainWindow::Start(void) {
  GUI_CenterOnScreenOf(this, this);
  show();
  SWOVIEW_RunConfigAndStart(this);
}

void MainWindow::_CreateMenus(void) {
  struct ITEM {
    QMenu*      pMenu;
    const char* sText;
    const char* sShortcut;
    const char* sSlot;
    const char* sTip;
  };
  QMenu* pFile = QTUTIL_CreateMenu(this, "&File", menuBar());
  QMenu* pEdit = QTUTIL_CreateMenu(this, "&Edit", menuBar());
  QMenu* pHelp = QTUTIL_CreateMenu(this, "&Help", menuBar());
  const ITEM aItem[] = {
      {pFile, "&Exit", "Alt+F4", SLOT(_OnActionExit()), "Close Zelvo SWO Viewer"},
      {pEdit, "&Configure", nullptr, SLOT(_OnActionConfigure()), "Open/Edit configuration"},
      {pHelp, "&Zelvo / Travik User Guide", "F1", SLOT(_OnActZelvoUserGuide()), "Open Zelvo User Guide"},
      {pHelp, "&About...", nullptr, SLOT(_OnActionAbout()), "Show the about box"},
  };
  for (const ITEM& Item : aItem) {
    QAction* pAction =
        QTUTIL_CreateActionWithTip(this, Item.pMenu, Item.sText, Item.sShortcut, this, Item.sSlot, Item.sTip);
    pAction->setStatusTip(QString::fromLatin1(Item.sTip));
    connect(pAction, SIGNAL(hovered()), this, SLOT(_OnHoverAction()));
  }
}

/* Port 31 at the left to port 0 at the right, four groups of eight with a
 * gap column between them; the port numbers of each group's ends above. */
QWidget* MainWindow::_CreatePortGroup(void) {
  QGridLayout* pGrid = new QGridLayout();
  pGrid->setHorizontalSpacing(2);
  QLabel* pText = new QLabel("Data from stimulus port(s):");
  pText->setMinimumWidth(pText->sizeHint().width());  /* the boxes never squeeze it */
  pGrid->addWidget(pText, 1, 0);
  _pMapper = new QSignalMapper(this);
  for (int i = 0; i < SWOVIEW_NUM_PORTS; ++i) {
    int Port = SWOVIEW_NUM_PORTS - 1 - i;
    int Column = 1 + (i / 8) * 9 + i % 8;
    if (i % 8 == 0 || i % 8 == 7) {
      QLabel* pNumber = new QLabel(QString::number(Port));
      pGrid->addWidget(pNumber, 0, Column, Qt::AlignHCenter);
    }
    if (i % 8 == 0 && i != 0) {
      pGrid->setColumnMinimumWidth(Column - 1, 8);
    }
    _apPortBox[Port] = new QCheckBox();
    _apPortBox[Port]->setToolTip(QString("Stimulus port %1").arg(Port));
    pGrid->addWidget(_apPortBox[Port], 1, Column, Qt::AlignHCenter);
    connect(_apPortBox[Port], SIGNAL(stateChanged(int)), _pMapper, SLOT(map()));
    _pMapper->setMapping(_apPortBox[Port], Port);
  }
  connect(_pMapper, SIGNAL(mappedInt(int)), this, SLOT(_OnCBoxBitN(int)));
  return QTUTIL_CreateGroupBox(nullptr, nullptr, pGrid);
}

QWidget* MainWindow::_CreateButtonGroup(void) {
  QHBoxLayout* pRow = QTUTIL_CreateHBoxLayout();
  _pStayOnTop = QTUTIL_CreateCheckBox(nullptr, "Stay on Top", SIGNAL(stateChanged(int)), this, SLOT(_OnCBoxStayOnTop()));
  _pBtnClear = QTUTIL_CreateFixedButton(nullptr, "Clear", this, SLOT(_OnBtnClear()));
  _pBtnPause = QTUTIL_CreateFixedButton(nullptr, "Pause", this, SLOT(_OnBtnPause()));
  pRow->addWidget(_pStayOnTop);
  pRow->addWidget(_pBtnClear);
  pRow->addWidget(_pBtnPause);
  return QTUTIL_CreateGroupBox(nullptr, nullptr, pRow);
}

/*********************************************************************
 * Information texts and the refresh
 */
void MainWindow::StoreInfoText(const char* sText, int Index) {
  if (Index >= 0 && Index < SWOVIEW_NUM_INFO) {
    SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
    UTIL_CopyString(_aacInfo[Index], sText != nullptr ? sText : "", sizeof(_aacInfo[Index]));
    SYS_MUTEX_Unlock(_pGuiMutex);
  }
  emit Signal_UpdateGUI();
}

/* The device and clocks of texts 1 to 3, copied under the GUI mutex by the
 * thread that last wrote them (the start job runs on the worker), so the
 * refresh never reads the state while a job writes it. */
void MainWindow::PublishState(void) {
  const SWOVIEW_STATE* s = SWOVIEW_GetState();
  SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
  UTIL_CopyString(_acShownDevice, s->acDevice, sizeof(_acShownDevice));
  _ShownCPUKHz = s->CPUSpeedKHz;
  _ShownSWOKHz = s->SWOSpeedKHz;
  SYS_MUTEX_Unlock(_pGuiMutex);
}

void MainWindow::SetInfoTextIfChanged(const char* sText, int Index) {
  SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
  bool Same = strcmp(_aacInfo[Index], sText) == 0;
  SYS_MUTEX_Unlock(_pGuiMutex);
  if (!Same) {
    StoreInfoText(sText, Index);
  }
}

void MainWindow::_Slot_OnGUIUpdate() {
  static bool _InRefresh = false;  /* one refresh at a time, program-wide */
  if (_Closing.load() || _InRefresh) {
    return;
  }
  _InRefresh = true;
  SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
  const SWOVIEW_STATE* s = SWOVIEW_GetState();  /* its atomics and the GUI's own fields */
  uint32_t Mask = s->PortMask.load();
  for (int Port = 0; Port < SWOVIEW_NUM_PORTS; ++Port) {
    bool Block = _apPortBox[Port]->blockSignals(true);
    _apPortBox[Port]->setChecked((Mask >> Port) & 1u);
    _apPortBox[Port]->blockSignals(Block);
  }
  std::string sDevice = std::string("Device: ") + _acShownDevice;
  UTIL_CopyString(_aacInfo[1], sDevice.c_str(), sizeof(_aacInfo[1]));  /* 127 characters at most */
  snprintf(_aacInfo[2], sizeof(_aacInfo[2]), "CPUFreq: %u kHz", _ShownCPUKHz);
  snprintf(_aacInfo[3], sizeof(_aacInfo[3]), "SWOFreq: %u kHz", _ShownSWOKHz);
  for (int i = 0; i < SWOVIEW_NUM_INFO; ++i) {
    _apLabel[i]->setText(QString::fromLocal8Bit(_aacInfo[i]));
  }
  bool Block = _pStayOnTop->blockSignals(true);
  _pStayOnTop->setChecked(s->StayOnTop != 0);
  _pStayOnTop->blockSignals(Block);
  int OnTop = s->StayOnTop != 0 ? 1 : 0;
  SYS_MUTEX_Unlock(_pGuiMutex);
  if (OnTop != _AppliedStayOnTop) {  /* the hint changes hide the window: show it again */
    _AppliedStayOnTop = OnTop;
    bool Visible = isVisible();
    QTUTIL_SetStayOnTop(this, OnTop);
    if (Visible) {
      show();
    }
  }
  _InRefresh = false;
}

/*********************************************************************
 * Slots
 */
void MainWindow::_OnActionAbout() {
  AboutDialog Dlg(this, SWOVIEW_GetAppTitle());
  Dlg.exec();
  _Slot_OnGUIUpdate();
}

void MainWindow::_OnActionExit() { close(); }

void MainWindow::_OnActZelvoUserGuide() { QTUTIL_OpenUrl(SWOVIEW_USER_GUIDE_URL); }

/* Stops SWO, forgets the run (the output file keeps recording) and starts
 * over with the dialog. */
void MainWindow::_OnActionConfigure() {
  SetCurrentPoll(nullptr);  /* the running poll job ends at its next completion */
  SWOVIEW_PrepareReconfigure();
  PublishState();
  CustTextView::ClearAsync(_pView);
  SWOVIEW_RunConfigAndStart(this);
  _Slot_OnGUIUpdate();
}

void MainWindow::_OnHoverAction() {
  QAction* pAction = qobject_cast<QAction*>(sender());
  if (pAction != nullptr) {
    char ac[SWOVIEW_MAX_INFO];
    QTUTIL_QStringToBuffer(ac, pAction->statusTip(), sizeof(ac));
    StoreInfoText(ac, 0);
  }
}

void MainWindow::_OnCBoxStayOnTop() {
  SWOVIEW_GetState()->StayOnTop = _pStayOnTop->isChecked() ? 1 : 0;
  _Slot_OnGUIUpdate();
}

void MainWindow::_OnCBoxBitN(int Port) {
  if (Port < 0 || Port >= SWOVIEW_NUM_PORTS) {
    return;
  }
  uint32_t Bit = 1u << Port;
  if (_apPortBox[Port]->isChecked()) {
    SWOVIEW_GetState()->PortMask.fetch_or(Bit);
  } else {
    SWOVIEW_GetState()->PortMask.fetch_and(~Bit);
  }
  _Slot_OnGUIUpdate();
}

void MainWindow::_OnBtnClear() {
  _pView->Clear();
  _Slot_OnGUIUpdate();
}

void MainWindow::_OnBtnPause() {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  int Paused = s->Paused.load() == 0 ? 1 : 0;
  s->Paused.store(Paused);
  _pBtnPause->setText(Paused ? "Resume" : "Pause");
  _Slot_OnGUIUpdate();
}

/*********************************************************************
 * The run: start, polling, close
 */
void SWOVIEW_RunConfigAndStart(MainWindow* pWindow) {
  if (!SWOVIEW_GetState()->AutoStart) {
    ConfigDialog Dlg(pWindow);
    if (Dlg.exec() != QDialog::Accepted) {
      SWOVIEW_SetInfoText(pWindow, "Could not start SWO - User rejected configuration", 0);
      return;
    }
  }
  pWindow->PublishState();
  SWOVIEW_JOB* pJob = SWOVIEW_NewJob(SWOVIEW_JOB_START, SWOVIEW_OnStartDone, pWindow);
  if (SWOVIEW_PostJob(pJob) != 0) {
    SWOVIEW_FreeJob(pJob);
  }
}

bool MainWindow::SetCurrentPoll(SWOVIEW_JOB* pJob) {
  SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
  bool Ok = !_Closing.load();
  if (Ok) {
    _pCurrentPoll.store(pJob);
  }
  SYS_MUTEX_Unlock(_pGuiMutex);
  return Ok;
}

/* Under the GUI mutex, so that a close either sees the job posted before
 * its own shut-down jobs or keeps it from being posted at all. */
bool MainWindow::RepostPoll(SWOVIEW_JOB* pJob) {
  SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
  bool Posted = !_Closing.load() && _pCurrentPoll.load() == pJob && SWOVIEW_GetState()->SWORunning.load() != 0 &&
                SWOVIEW_PostJob(pJob) == 0;
  SYS_MUTEX_Unlock(_pGuiMutex);
  return Posted;
}

void SWOVIEW_OnStartDone(SWOVIEW_JOB* pJob) {
  MainWindow* pWin = (MainWindow*)pJob->pWindow;
  pWin->PublishState();  /* the start job may have measured the clock or chosen the speed */
  if (pJob->Result >= 0) {
    SWOVIEW_JOB* pPoll = SWOVIEW_NewJob(SWOVIEW_JOB_POLL, SWOVIEW_OnPollDone, pWin);
    pPoll->pPoll = new SWOVIEW_POLL();
    pPoll->ReadSize = _PollReadSize != 0 ? _PollReadSize : SWOVIEW_READ_SIZE;
    bool Ok = SWOVIEW_InitPoll(pPoll->pPoll, pPoll->ReadSize, _PollPauseMax, _AddText, _Clear, pWin->TextView()) == 0;
    if (!Ok) {
      delete pPoll->pPoll;
      pPoll->pPoll = nullptr;
    }
    if (Ok && pWin->SetCurrentPoll(pPoll) && SWOVIEW_PostJob(pPoll) == 0) {
      SWOVIEW_SetInfoText(pWin, "Configuration applied", 0);
    } else {
      SWOVIEW_FreeJob(pPoll);
    }
  } else {
    SWOVIEW_SetInfoText(pWin, "Failed to start SWO - Configuration discarded", 0);
  }
  SWOVIEW_FreeJob(pJob);
}

void SWOVIEW_OnPollDone(SWOVIEW_JOB* pJob) {
  MainWindow* pWin = (MainWindow*)pJob->pWindow;
  if (pJob->NumBytesRead == 0 && pWin->IsCurrentPoll(pJob) && SWOVIEW_GetState()->SWORunning.load() != 0) {
    SYS_Sleep(SWOVIEW_POLL_IDLE_MS);  /* nothing came: give the probe time before the next pass */
  }
  if (!pWin->RepostPoll(pJob)) {
    SWOVIEW_FreeJob(pJob);
  }
}

/* Saves the settings and stops SWO through the shut-down job, then ends the
 * worker and waits for it: no job uses the window afterwards. */
void MainWindow::closeEvent(QCloseEvent* pEvent) {
  _ShutDown();
  pEvent->accept();
}

void MainWindow::_ShutDown(void) {
  SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
  bool Already = _Closing.exchange(true);
  SYS_MUTEX_Unlock(_pGuiMutex);
  if (!Already) {
    SWOVIEW_JOB* pJob = SWOVIEW_NewJob(SWOVIEW_JOB_SHUTDOWN, nullptr, this);
    if (SWOVIEW_PostJob(pJob) != 0) {
      SWOVIEW_FreeJob(pJob);
    }
    SWOVIEW_StopWorker();
  }
}
