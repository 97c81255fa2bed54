/*
 * MainWindow: construction with its panes and wiring, the start dialog,
 * the ELF-check timer, the update slots and the ordered exit (job 1, then
 * the end job, then the event loop ends with 0).
 */
#include "MainWindow.h"

#include <string.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "GUI_WINDOW.h"
#include "StatusBar.h"
#include "UTIL.h"
#include "VIZ_ENGINE.h"
#include "VIZ_PROJECT.h"
#include "VIZ_SELECTION.h"

namespace {
MainWindow* _pInstance = nullptr;

/* An empty pane where a later part puts its widget; framed so that its
 * place shows. */
QWidget* _Pane(QWidget* pParent, const char* sName) {
  QFrame* p = new QFrame(pParent);
  p->setObjectName(sName);
  p->setFrameShape(QFrame::StyledPanel);
  p->setFrameShadow(QFrame::Sunken);
  return p;
}
}  // namespace

MainWindow* MainWindow::GetInstance() { return _pInstance; }

MainWindow::MainWindow(int argc, char** argv) : QMainWindow(nullptr) {
  _pInstance = this;
  m_GuiThreadId = SYS_GetCurrentThreadId();
  m_StartOptions = {};
  memset(m_acTitle, 0, sizeof(m_acTitle));
  memset(m_aacRecent, 0, sizeof(m_aacRecent));
  UTIL_CopyString(m_acTitle, APP_GetAppTitle(), sizeof(m_acTitle));
  setWindowTitle(QString::fromLatin1(m_acTitle));
  GUI_Lock();  /* creates the GUI mutex on this thread */
  GUI_Unlock();

  QWidget* pCentral = new QWidget(this);
  QVBoxLayout* pLayout = new QVBoxLayout(pCentral);
  pLayout->setContentsMargins(0, 0, 0, 0);
  setCentralWidget(pCentral);
  setGeometry(0, 0, VIZ_WINDOW_WIDTH, VIZ_WINDOW_HEIGHT);
  setMinimumSize(VIZ_WINDOW_MIN_WIDTH, VIZ_WINDOW_MIN_HEIGHT);

  m_pTriggerPane = _Pane(pCentral, "TriggerBarPane");
  m_pTriggerPane->setFixedHeight(40);
  pLayout->addWidget(m_pTriggerPane);
  m_pSplitter = new QSplitter(Qt::Vertical, pCentral);
  m_pSplitter->setContentsMargins(0, 0, 0, 0);
  m_pGraphPane = _Pane(m_pSplitter, "GraphPane");
  m_pTablePane = _Pane(m_pSplitter, "WatchTablePane");
  m_pSplitter->addWidget(m_pGraphPane);
  m_pSplitter->addWidget(m_pTablePane);
  m_pSplitter->setStretchFactor(0, 3);
  m_pSplitter->setStretchFactor(1, 1);
  pLayout->addWidget(m_pSplitter, 1);
  m_pStatusBar = new StatusBar(pCentral);
  pLayout->addWidget(m_pStatusBar);

  resize(VIZ_WINDOW_WIDTH, VIZ_WINDOW_HEIGHT);
  QScreen* pScreen = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (pScreen != nullptr) {
    QRect r = pScreen->geometry();
    int x = 0, y = 0;
    GUI_CalcCenterPos(VIZ_WINDOW_WIDTH, VIZ_WINDOW_HEIGHT, r.x(), r.y(), r.width(), r.height(), &x, &y);
    move(x, y);
  }

  m_pTimer = new QTimer(this);
  m_pTimer->setInterval(VIZ_ELF_CHECK_INTERVAL_MS);
  connect(m_pTimer, &QTimer::timeout, this, &MainWindow::_SlotOnTimeout);
  m_pTimer->start();
  show();

  _Connect();
  VIZ_GUI_SetServices(this);
  m_StartOptions.argc = argc;
  m_StartOptions.argv = argv;
  APP_PostInit(this, &m_StartOptions, VIZ_OnInitDone);
}

MainWindow::~MainWindow() {
  if (VIZ_GUI_GetServices() == this) {
    VIZ_GUI_SetServices(nullptr);
    VIZ_SetMainWindow(nullptr);
  }
  if (_pInstance == this) {
    _pInstance = nullptr;
  }
  VIZ_NODE*     pOldRoot = nullptr;
  VIZ_SEL_ITEM* pOldList = nullptr;
  VIZ_InstallSymbols(nullptr, nullptr, 0, &pOldRoot, &pOldList);  // the worker has ended by now
  VIZ_FreeSymbols(pOldRoot, pOldList);
}

void MainWindow::_Connect() {
  const Qt::ConnectionType Q = Qt::QueuedConnection;
  connect(this, &MainWindow::_SignalNewProjectDialog, this, &MainWindow::_SlotOnNewProjectDialog, Q);
  connect(this, &MainWindow::_SignalOptionsDialog, this, &MainWindow::_SlotOptionsDialog, Q);
  connect(this, &MainWindow::_SignalShowSymbolSelection, this, &MainWindow::_SlotOnShowSymbolSelection, Q);
  connect(this, &MainWindow::_SignalShowCustMsgBox, this, &MainWindow::_SlotOnShowCustMsgBox, Q);
  connect(this, &MainWindow::_SignalUpdateProgBar, this, &MainWindow::_SlotOnUpdateProgBar, Q);
  connect(this, &MainWindow::_SignalUpdateGUI, this, &MainWindow::_SlotOnUpdateGUI);
  connect(this, &MainWindow::_SignalUpdateData, this, &MainWindow::_SlotOnUpdateData);
  connect(this, &MainWindow::_SignalGetSaveFileName, this, &MainWindow::_SlotOnGetSaveFileName);
  connect(this, &MainWindow::_SignalAssignColors, this, &MainWindow::_SlotOnAssignColors);
  connect(this, &MainWindow::_SignalReset, this, &MainWindow::_SlotOnReset);
  connect(this, &MainWindow::_SignalClose, this, &MainWindow::_SlotOnClose, Q);
  connect(this, &MainWindow::_SignalFinAsyncAppInit, this, &MainWindow::_SlotOnFinAsyncAppInit, Q);
  connect(this, &MainWindow::_SignalShowFileDialogOpen, this, &MainWindow::_SlotOnShowFileDialogOpen, Q);
  connect(this, &MainWindow::_SignalShowFileDialogSave, this, &MainWindow::_SlotOnShowFileDialogSave, Q);
  connect(this, &MainWindow::_SignalInstallSymbols, this, &MainWindow::_SlotOnInstallSymbols, Q);
}

bool MainWindow::_OnGuiThread() const { return SYS_GetCurrentThreadId() == m_GuiThreadId; }

void MainWindow::WaitWhile(const std::function<bool()>& Busy) {
  VIZ_AssertGuiUnlocked("waiting for a job");
  while (Busy()) {
    QApplication::processEvents(QEventLoop::AllEvents, VIZ_WAIT_POLL_MS);
    QThread::msleep(VIZ_WAIT_POLL_MS);
  }
}

std::string MainWindow::GetRecentProject(int Index) const {
  std::lock_guard<std::mutex> g(m_TextLock);
  if (Index < 0 || Index >= m_aNumRecent[VIZ_MRU_PROJECTS]) {
    return "";
  }
  return m_aacRecent[VIZ_MRU_PROJECTS][Index];
}

void MainWindow::ShowGraphPane(bool On) { m_pGraphPane->setVisible(On); }
void MainWindow::ShowWatchTable(bool On) { m_pTablePane->setVisible(On); }
void MainWindow::EnableTriggerBar(bool On) { m_pTriggerPane->setEnabled(On); }

/* The dialogs of the start, the project settings and the symbol selection
 * come with their own parts; until then their slots refresh the window. */
void MainWindow::_SlotOnNewProjectDialog() { _SlotOnUpdateGUI(); }
void MainWindow::_SlotOptionsDialog() { _SlotOnUpdateGUI(); }  // the dialog calls OnSettingsAccepted
void MainWindow::OnSettingsAccepted(const char* sOldElf, const char* sNewElf) {
  if (sNewElf != nullptr && strcmp(sOldElf != nullptr ? sOldElf : "", sNewElf) != 0) {
    InstallSymbols(nullptr, nullptr, 0);  // the old file's symbols go
    if (sNewElf[0] != 0 && APP_PostParseELFFile(sNewElf, 0) == 0) {
      WaitWhile([] { return VIZ_IsElfParsePending() != 0; });
    }
    emit _SignalShowSymbolSelection();
  }
  _SlotOnUpdateGUI();
}

void MainWindow::_SlotOnShowSymbolSelection() {
  VIZ_SETTINGS s;
  PROJ_GetSettings(&s);
  if (!VIZ_IsProjectOpen() || (s.IsQuorlSession && !s.IsQuorlPlus)) {
    return;  /* symbols come from a project's ELF file */
  }
  if (!VIZ_HasSymbolTree() && s.acElfFile[0] != 0 && APP_PostParseELFFile(s.acElfFile, 0) == 0) {
    WaitWhile([] { return VIZ_IsElfParsePending() != 0; });
  }
  /* the selection dialog opens here on the tree, under the GUI mutex, once it is built */
  _SlotOnUpdateGUI();
}

void MainWindow::_SlotOnUpdateGUI() {
  {
    std::lock_guard<std::mutex> g(m_TextLock);
    setWindowTitle(QString::fromLatin1(m_acTitle));
  }
  m_pTriggerPane->setEnabled(VIZ_IsProjectOpen() && !VIZ_IsRunActive());
  m_pStatusBar->UpdateAll();
}

void MainWindow::_SlotOnUpdateData() {
  m_pGraphPane->update();
  m_pTablePane->update();
}
void MainWindow::_SlotOnUpdateGraph() { m_pGraphPane->update(); }
void MainWindow::_SlotOnUpdateTable() { m_pTablePane->update(); }
void MainWindow::_SlotOnGetSaveFileName() {}
void MainWindow::_SlotOnAssignColors() {
  GUI_Lock();
  /* The symbol model hands its selected nodes' colours to VIZ_AssignColors
   * (VIZ_VIEW.h) here once it lands; nothing is selected before. */
  GUI_Unlock();
}
void MainWindow::_SlotOnReset() { _SlotOnUpdateData(); }

void MainWindow::_SlotOnTimeout() { VIZ_OnElfCheckTimer(); }

void MainWindow::_SlotOnClose() { close(); }

void MainWindow::_SlotOnFinAsyncAppInit() {
  if (m_StartOptions.CloseRequested) {
    close();
    return;
  }
  /* The welcome and new-project dialogs are built by their own part; the
   * start options say which one the start asks for. */
  _SlotOnUpdateGUI();
}

void MainWindow::closeEvent(QCloseEvent* pEvent) {
  if (m_Closed) {
    pEvent->accept();
    return;
  }
  pEvent->ignore();
  if (VIZ_GetExitState() != 0) {
    return;  /* job 1 runs already */
  }
  VIZ_SetExitState(1);
  if (APP_PostExit() != 0) {
    VIZ_SetExitState(2);
  }
  WaitWhile([] { return VIZ_GetExitState() == 1; });
  if (VIZ_GetExitState() != 2) {
    return;  /* the project could not be saved as the user asked: stay open */
  }
  SYS_HANDLE hDone = SYS_EVENT_Create(1, 0);
  if (APP_PostEnd(hDone) == 0) {
    WaitWhile([hDone] { return SYS_EVENT_Wait(hDone, 0) != (int)SYS_WAIT_OBJECT_0; });
  }
  SYS_CloseHandle(hDone);
  m_pTimer->stop();
  m_Closed = true;
  pEvent->accept();
  QApplication::exit(0);
}
