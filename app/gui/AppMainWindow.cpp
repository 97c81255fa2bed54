/*
 * The shared main window: layout, stored texts and their update, view
 * modes, the close protocol, drag and drop, the data-file change check on
 * activation, the hover tips of the menus, recent-file menus and help.
 */
#include "AppMainWindow.h"

#include <sys/stat.h>

#include <cstring>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QMenuBar>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "APP_DATA.h"
#include "APP_JOBS.h"
#include "CHexEditor.h"
#include "CustTextView.h"
#include "DIALOG_CustMsgBox.h"
#include "DataWindowArea.h"
#include "GUI_WINDOW.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL.h"
#include "WORKER.h"

namespace {

// Keeps the main window's state in step between the GUI thread and the threads that ask for
// changes. A caller stores a value under the GUI lock, or in an atomic, and emits a signal; the
// queued connection runs the matching slot on the GUI thread, which copies the value under the
// lock and touches widgets only after releasing it. Several stores before the slot runs therefore
// end in the latest value. Closing is a handshake with the worker: it first decides whether the
// program may exit, then shuts down, and only then does the event loop end.
const int kWaitSliceMs = 10;
const int kDropPathSize = 512;
const int kDropTextSize = 576;
const int kHelpTextSize = 640;

/* Runs a local event loop until Done() holds, testing it every 10 ms. */
template <class F>
void _WaitLooping(F Done) {
  // Asked once up front, so a condition that already holds starts no loop.
  if (Done()) {
    return;
  }
  QEventLoop Loop;
  QTimer Timer;
  QObject::connect(&Timer, &QTimer::timeout, &Loop, [&] {
    if (Done()) {
      Loop.quit();
    }
  });
  // The condition is changed by another thread, which does not wake this loop, hence the timer.
  // Other events are handled meanwhile, so slots and further close requests can run inside the
  // wait.
  Timer.start(kWaitSliceMs);
  Loop.exec();
}

}  // namespace

AppMainWindow::AppMainWindow(QWidget* pParent) : QMainWindow(pParent) {
  // The window must be created on the GUI thread, since the creating thread is the one remembered.
  m_GUIThreadId = SYS_GetCurrentThreadId();
  std::memset(m_acTitle, 0, sizeof(m_acTitle));
  std::memset(m_aacStatus, 0, sizeof(m_aacStatus));
  std::memset(m_aMail, 0, sizeof(m_aMail));
  MAILBOX_Init(&m_Mail, m_aMail, sizeof(GUI_MAIL), GUI_MAIL_RING_ITEMS);
  hide();
  // Queued for all of these signals: the slot runs later from the window's event loop, even when
  // the GUI thread itself emits, and never inside the caller. The names are matched as text at run
  // time, so renaming a slot means changing it here too.
  QTUTIL_Connect(this, SIGNAL(_SignalClose()), this, SLOT(_SlotOnClose()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalUpdateGUI()), this, SLOT(_SlotOnGUIUpdate()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalUpdateMenuBar()), this, SLOT(_SlotOnMenuBarUpdate()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalUpdateVisibility()), this, SLOT(_SlotOnVisibilityUpdate()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalShowCustMsgBox()), this, SLOT(_SlotOnShowCustMsgBox()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalShowEditValDialog()), this, SLOT(_SlotOnShowEditValDialog()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalShowFileDialogOpen()), this, SLOT(_SlotOnShowFileDialogOpen()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalShowFileDialogSave()), this, SLOT(_SlotOnShowFileDialogSave()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalCreateDataWindow()), this, SLOT(_SlotOnCreateDataWindow()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalCloseDataWindow()), this, SLOT(_SlotOnCloseDataWindow()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalUpdateDataWindow()), this, SLOT(_SlotOnUpdateDataWindow()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalEnableDataWindowCheck()), this, SLOT(_SlotOnEnableDataWindowCheck()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalEnableGUI()), this, SLOT(_SlotOnEnableGUI()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalUpdateProjectInfo()), this, SLOT(_SlotOnUpdateProjectInfo()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalOnNewMail()), this, SLOT(_SlotOnNewMail()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalUpdateRecentFiles()), this, SLOT(_SlotOnRecentFilesUpdate()),
                 Qt::QueuedConnection);
  setAcceptDrops(true);
  setFocusPolicy(Qt::ClickFocus);
}

AppMainWindow::~AppMainWindow() {
  /* deletions posted after the event loop ended still free their images */
  while (_DeleteNextDataWindow()) {
  }
  /* a requester still waiting gets its default (nothing serves it any more) */
  std::deque<REQUEST*> Left;
  {
    std::lock_guard<std::mutex> g(m_QueueLock);
    // Taken over in one step, so the lock is not held while the requesters are woken.
    Left.swap(m_Queue);
  }
  for (REQUEST* p : Left) {
    // A box has its result in its own record, so it gets its default there besides the general -1.
    if (p->Kind == REQ_BOX) {
      p->pBox->Result = p->pBox->DefaultResult;
      p->pBox->CheckStateOut = 0;
    }
    p->Result = -1;
    p->pData = nullptr;
    // Set last: the requester wakes and may give up its request at once, so p is not touched after
    // this.
    SYS_EVENT_Set(p->hDone);
  }
}

void AppMainWindow::BuildLayout(QWidget* pLeftDockContent, const char* sLeftDockTitle) {
  m_pArea = new DataWindowArea(this, "Drag & Drop data file here");
  QTUTIL_Connect(m_pArea, SIGNAL(SignalDataWinInFocus(CHexEditor*)), this,
                 SLOT(_SlotOnDataWindowInFocus(CHexEditor*)));
  {
    CHexEditor Probe;  /* the central area starts at a data window's natural size */
    m_pArea->setFixedSize(Probe.sizeHint());
  }
  // Remembers that the size is pinned; the first FitWindowToContents releases it so that the user
  // can resize the area.
  m_FixedCentral = true;
  CUSTTEXTVIEW_CONFIG Config = {nullptr, CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE, 100, 0};
  m_pLog = new CustTextView(this, &Config);
  m_pLog->SetLocal8Bit(1);
  setDockNestingEnabled(true);
  setCentralWidget(m_pArea);
  if (pLeftDockContent != nullptr) {
    m_pLeftDock = QTUTIL_CreateDockWidget(this, sLeftDockTitle, pLeftDockContent, Qt::LeftDockWidgetArea);
    // Docks can also be hidden by the user, so the menus are given their state again whenever the
    // visibility changes.
    QTUTIL_Connect(m_pLeftDock, SIGNAL(visibilityChanged(bool)), this, SLOT(_SlotOnMenuBarUpdate()));
  }
  m_pLogDock = QTUTIL_CreateDockWidget(this, "Log", m_pLog, Qt::BottomDockWidgetArea);
  QTUTIL_Connect(m_pLogDock, SIGNAL(visibilityChanged(bool)), this, SLOT(_SlotOnMenuBarUpdate()));
  // Room for about ten lines of log text.
  m_pLogDock->setMinimumHeight(10 * (int)QTUTIL_GetFontHeight(m_pLog));
  QStatusBar* pBar = new QStatusBar(this);
  // Shares of the spare width: the first field takes 5 of 8 parts, the others one each.
  const int aStretch[GUI_NUM_STATUS_FIELDS] = {5, 1, 1, 1};
  for (int i = 0; i < GUI_NUM_STATUS_FIELDS; ++i) {
    m_apStatus[i] = QTUTIL_CreateLabel(pBar, "");
    pBar->addPermanentWidget(m_apStatus[i], aStretch[i]);
  }
  setStatusBar(pBar);
}

/*********************************************************************
 * Stored texts (any thread) and their update (GUI thread)
 */
void AppMainWindow::StoreStatusText(const char* sText, int Field) {
  // An unknown field is ignored without an update; a null text clears the field.
  if (Field < 0 || Field >= GUI_NUM_STATUS_FIELDS) {
    return;
  }
  GUI_Lock();
  UTIL_CopyString(m_aacStatus[Field], sText != nullptr ? sText : "", GUI_STATUS_SIZE);
  GUI_Unlock();
  emit _SignalUpdateGUI();
}

void AppMainWindow::StoreTitle(const char* sTitle) {
  GUI_Lock();
  UTIL_CopyString(m_acTitle, sTitle != nullptr ? sTitle : "", GUI_TITLE_SIZE);
  GUI_Unlock();
  emit _SignalUpdateGUI();
}

void AppMainWindow::StoreViewMode(int Mode) {
  // Modes outside 0 to 3 are dropped, and the mode set before stays in force.
  if (Mode < 0 || Mode > 3) {
    return;
  }
  m_ViewMode.store(Mode);
  emit _SignalUpdateVisibility();
}

int AppMainWindow::GetViewMode() { return m_ViewMode.load(); }

void AppMainWindow::StoreMenuState(const void* pState, uint32_t Size) {
  GUI_Lock();
  // The bytes are copied without being interpreted, so the caller's record may go away after the
  // call. pState must have Size readable bytes.
  m_MenuState.assign((const uint8_t*)pState, (const uint8_t*)pState + Size);
  GUI_Unlock();
  emit _SignalUpdateMenuBar();
}

void AppMainWindow::StoreProjectInfo(const void* pInfo, uint32_t Size) {
  GUI_Lock();
  m_ProjectInfo.assign((const uint8_t*)pInfo, (const uint8_t*)pInfo + Size);
  GUI_Unlock();
  emit _SignalUpdateProjectInfo();
}

void AppMainWindow::RequestRecentFiles() { emit _SignalUpdateRecentFiles(); }

void AppMainWindow::RequestEnableGUI(int On) {
  GUI_Lock();
  // Any value but 0 counts as on. Only the last request before the slot runs has an effect.
  m_EnableGUI = On != 0 ? 1 : 0;
  GUI_Unlock();
  emit _SignalEnableGUI();
}

void AppMainWindow::RequestEnableDataWindowCheck(int On) {
  GUI_Lock();
  m_DataWindowCheckRequest = On != 0 ? 1 : 0;
  GUI_Unlock();
  emit _SignalEnableDataWindowCheck();
}

void AppMainWindow::RequestClose() { emit _SignalClose(); }

int AppMainWindow::PumpEvents() {
  // On another thread this does nothing, as that thread must not handle the window's events. On
  // the GUI thread user input is held back, so a click cannot start something new inside the
  // running operation, and the call is limited to 1 ms.
  if (IsGUIThread()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 1);
  }
  return 0;
}

void AppMainWindow::_SlotOnGUIUpdate(void) {
  m_GUIUpdates++;
  QString Title;
  QString aStatus[GUI_NUM_STATUS_FIELDS];
  GUI_Lock();
  Title = QString::fromLocal8Bit(m_acTitle);
  for (int i = 0; i < GUI_NUM_STATUS_FIELDS; ++i) {
    aStatus[i] = QString::fromLocal8Bit(m_aacStatus[i]);
  }
  GUI_Unlock();
  // An empty text, as before the first StoreTitle or after a null one, leaves the window title
  // alone.
  if (!Title.isEmpty()) {
    setWindowTitle(Title);
  }
  for (int i = 0; i < GUI_NUM_STATUS_FIELDS; ++i) {
    // The labels exist only after BuildLayout; an earlier update sets just the title.
    if (m_apStatus[i] != nullptr) {
      m_apStatus[i]->setText(aStatus[i]);
    }
  }
}

void AppMainWindow::_SlotOnRecentFilesUpdate(void) {
  std::vector<QString> aProj, aData;
  for (int List : {APP_MRU_PROJECTS, APP_MRU_DATA_FILES}) {
    char aac[10][APP_MRU_PATH_SIZE];
    std::memset(aac, 0, sizeof(aac));
    int n = APP_GetMRUList(List, 10, aac);
    // A negative count adds nothing, and a count above 10 stops at the end of the array.
    for (int i = 0; i < n && i < 10; ++i) {
      (List == APP_MRU_PROJECTS ? aProj : aData).push_back(QString::fromLocal8Bit(aac[i]));
    }
  }
  // Both lists were built without the lock, which is held only for the two swaps.
  GUI_Lock();
  m_RecentProjects.swap(aProj);
  m_RecentDataFiles.swap(aData);
  GUI_Unlock();
  OnRecentFiles();
  _SlotOnGUIUpdate();
}

std::vector<QString> AppMainWindow::RecentProjects() {
  GUI_Lock();
  // Returned as a copy, so the caller can go through it while an update replaces the list.
  std::vector<QString> v = m_RecentProjects;
  GUI_Unlock();
  return v;
}

std::vector<QString> AppMainWindow::RecentDataFiles() {
  GUI_Lock();
  std::vector<QString> v = m_RecentDataFiles;
  GUI_Unlock();
  return v;
}

void AppMainWindow::FillRecentFilesMenu(QMenu* pMenu, const std::vector<QString>& aPaths, const char* sTipPrefix,
                                        bool Projects) {
  for (QAction* p : pMenu->actions()) {
    pMenu->removeAction(p);
    // Deleted later rather than here, because the menu may be refilled while one of these actions
    // is still handling its click. The window is their parent, so taking them out of the menu does
    // not free them.
    p->deleteLater();
  }
  for (const QString& Path : aPaths) {
    if (Path.isEmpty()) {
      continue;
    }
    QAction* p = new QAction(Path, this);
    p->setToolTip(QString::fromLatin1(sTipPrefix) + QLatin1Char(' ') + Path);
    p->setData(Path);
    // Marks which list the path came from; _SlotOnActMRU reads it back together with the path.
    p->setProperty("zelvoRecentProject", Projects);
    QTUTIL_Connect(p, SIGNAL(triggered()), this, SLOT(_SlotOnActMRU()));
    pMenu->addAction(p);
  }
}

void AppMainWindow::_SlotOnActMRU(void) {
  // The sender is known only while a signal is being delivered; called directly, the slot does
  // nothing.
  QAction* p = qobject_cast<QAction*>(sender());
  if (p != nullptr) {
    OnOpenRecent(p->data().toString(), p->property("zelvoRecentProject").toBool());
  }
}

void AppMainWindow::_SlotOnMenuBarUpdate(void) {
  std::vector<uint8_t> v;
  GUI_Lock();
  v = m_MenuState;
  GUI_Unlock();
  // Before the first state is stored the handler gets null and size 0, so it must cope with that.
  // The docks call this slot as well, which passes on the last stored state again.
  OnMenuState(v.empty() ? nullptr : v.data(), (uint32_t)v.size());
}

void AppMainWindow::_SlotOnUpdateProjectInfo(void) {
  std::vector<uint8_t> v;
  GUI_Lock();
  v = m_ProjectInfo;
  GUI_Unlock();
  OnProjectInfo(v.empty() ? nullptr : v.data(), (uint32_t)v.size());
}

void AppMainWindow::OnEnableGUI(bool On) {
  // The log dock is left out, so the log stays usable while the rest is disabled.
  if (m_pArea != nullptr) {
    m_pArea->setEnabled(On);
  }
  if (m_pLeftDock != nullptr && m_pLeftDock->widget() != nullptr) {
    m_pLeftDock->widget()->setEnabled(On);
  }
  if (menuBar() != nullptr) {
    menuBar()->setEnabled(On);
  }
}

void AppMainWindow::_SlotOnEnableGUI(void) {
  GUI_Lock();
  bool On = m_EnableGUI != 0;
  GUI_Unlock();
  OnEnableGUI(On);
}

void AppMainWindow::_SlotOnEnableDataWindowCheck(void) {
  GUI_Lock();
  bool On = m_DataWindowCheckRequest != 0;
  GUI_Unlock();
  SetDataWindowCheck(On);
}

void AppMainWindow::_SlotOnHoverMenu(QAction* pAction) {
  if (pAction != nullptr && m_apStatus[0] != nullptr) {
    // Changes the label but not the stored text, so the update on hiding the menu brings the real
    // status back.
    m_apStatus[0]->setText(pAction->toolTip().left(kDropTextSize));
  }
}

void AppMainWindow::_SlotOnMenuHide(void) { _SlotOnGUIUpdate(); }

/*********************************************************************
 * View modes
 */
void AppMainWindow::FitWindowToContents() {
  if (m_pArea == nullptr) {
    return;
  }
  // Done once: the fixed size from BuildLayout has served as the starting size and would now block
  // every resize.
  if (m_FixedCentral) {
    m_pArea->setMinimumSize(0, 0);
    m_pArea->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_FixedCentral = false;
  }
  int w = m_pArea->width(), h = m_pArea->height();
  for (QDockWidget* p : {m_pLeftDock, m_pLogDock}) {
    // Hidden and floating docks take no room in the window.
    if (p == nullptr || !p->isVisible() || p->isFloating()) {
      continue;
    }
    Qt::DockWidgetArea a = dockWidgetArea(p);
    // Side docks add to the width, the others to the height. With an area of 600 by 400, a left
    // dock 200 wide and a log 120 high the window becomes 800 by 520.
    if (a == Qt::LeftDockWidgetArea || a == Qt::RightDockWidgetArea) {
      w += p->width();
    } else {
      h += p->height();
    }
  }
  resize(w, h);
}

void AppMainWindow::_SlotOnVisibilityUpdate(void) {
  switch (m_ViewMode.load()) {
  // A hidden window is neither fitted nor centred; that happens when it is shown again.
  case 0: hide(); return;
  case 2: showMinimized(); break;
  case 3: showMaximized(); break;
  default: show(); break;
  }
  FitWindowToContents();
  GUI_CenterOnScreen(this);  /* the available geometry of the window's own screen; the size stays */
}

/*********************************************************************
 * Close protocol: one close at a time; job 1 decides, job 55 ends the worker
 */
void AppMainWindow::closeEvent(QCloseEvent* pEvent) {
  // The waits below handle events, so a second close can arrive while the first is still inside
  // this method.
  if (m_Closing) {
    pEvent->ignore();  /* a close request while one runs (APP_Exit's own, Alt+F4, the button) */
    return;
  }
  m_Closing = true;
  // Set before the post: the worker may answer at once, and setting it afterwards would wipe out
  // the answer and leave the wait without an end.
  APP_SetExitState(APP_EXIT_PENDING);
  m_ExitPosts++;
  if (APP_Exit() == WORKER_POST_OK) {  /* a failed post sets the refused state itself */
    // Counted before the wait, where the queued close request is delivered. Uncounted, it would
    // start another exit round after a refusal.
    m_SwallowClose++;  /* APP_Exit asked for a close: this one */
  }
  _WaitLooping([] { return APP_GetExitState() != APP_EXIT_PENDING; });
  if (APP_GetExitState() != APP_EXIT_ALLOWED) {
    // Refused: the window stays open and the next close request starts a new round.
    m_Closing = false;
    pEvent->ignore();
    return;
  }
  // The shutdown job gets this event as its parameter and its setting ends the wait below, so both
  // the event and the job record on the stack have to last until then.
  SYS_HANDLE hEnd = SYS_EVENT_Create(1, 0);
  WORKER_JOB Job = {};
  Job.Id = ShutdownJobId();
  Job.pPara = hEnd;
  Job.pOwner = Handle();
  // Without an event or with a failed post there is nothing to wait for, and the window closes all
  // the same.
  if (hEnd != nullptr && WORKER_PostJob(&Job) == WORKER_POST_OK) {
    // Waits with a running event loop instead of blocking, so GUI requests the worker still makes
    // on its way out can be served.
    _WaitLooping([hEnd] { return SYS_EVENT_Wait(hEnd, 0) == (int)SYS_WAIT_OBJECT_0; });
  }
  SYS_CloseHandle(hEnd);
  pEvent->accept();
  // Ends the loop explicitly, as the program's entry turned off quitting with the last window.
  // m_Closing stays set, so later close events are ignored.
  QCoreApplication::exit(0);
}

void AppMainWindow::_SlotOnClose(void) {
  if (m_SwallowClose > 0) {
    m_SwallowClose--;  /* the close request of the exit that is running or ran */
    return;
  }
  close();
}

/*********************************************************************
 * Drag and drop: always a copy, so the source never deletes the originals
 */
void AppMainWindow::dragEnterEvent(QDragEnterEvent* pEvent) {
  // Without URLs the event is not accepted here, so plain text, for example, is not taken as a
  // drop.
  if (pEvent->mimeData() != nullptr && pEvent->mimeData()->hasUrls()) {
    pEvent->setDropAction(Qt::CopyAction);
    pEvent->accept();
  }
}

void AppMainWindow::dragMoveEvent(QDragMoveEvent* pEvent) {
  pEvent->setDropAction(Qt::CopyAction);
  pEvent->accept();
}

void AppMainWindow::dropEvent(QDropEvent* pEvent) {
  pEvent->setDropAction(Qt::CopyAction);
  pEvent->accept();
  QList<QUrl> Urls = pEvent->mimeData() != nullptr ? pEvent->mimeData()->urls() : QList<QUrl>();
  // The files' own posts lie between this one and the matching call with 1 at the end, which are
  // both made even when the drop holds no file.
  PostFileDrop(0);
  for (const QUrl& Url : Urls) {
    // A URL that is not a local file gives an empty path and ends in the message below.
    QString Local = Url.isLocalFile() ? QDir::toNativeSeparators(Url.toLocalFile()) : QString();
    QByteArray Path = Local.toLocal8Bit();
    // At most 511 bytes, leaving room for the terminator in a 512-byte path. The length is counted
    // after the conversion to the local encoding, where one character can take several bytes.
    bool Ok = !Path.isEmpty() && Path.size() < kDropPathSize;
    if (Ok) {
      struct stat St;
      // Whatever exists but is no regular file, such as a folder, is turned away here.
      Ok = stat(Path.constData(), &St) != 0 || S_ISREG(St.st_mode);  /* a missing file is the job's to report */
    }
    char acExt[256] = "";
    if (Ok) {
      SYS_GetFileExt(Path.constData(), acExt, sizeof(acExt));
      Ok = acExt[0] != 0 && APP_IsDataFileExt(acExt) != 0;
    }
    if (Ok) {
      PostOpenDataFile(Path.constData());
    } else {
      QByteArray Shown = (Local.isEmpty() ? Url.toString() : Local).toLocal8Bit();
      char acText[kDropTextSize];
      PRINTF_Snprintf(acText, sizeof(acText), "Cannot open file %s\nUnsupported file format.", Shown.constData());
      // Not modal, so the loop goes on to the next file and the closing post is not held up by an
      // open box.
      ShowMessage(nullptr, acText, false);
    }
  }
  PostFileDrop(1);
}

/*********************************************************************
 * Data files changed on disk: checked when the window becomes active
 */
void AppMainWindow::changeEvent(QEvent* pEvent) {
  QMainWindow::changeEvent(pEvent);
  // The event comes for gaining and for losing activation; only gaining it starts a check.
  if (pEvent->type() == QEvent::ActivationChange && isActiveWindow()) {
    CheckDataFileChanged(nullptr);
  }
}

void AppMainWindow::CheckDataFileChanged(CHexEditor* pData) {
  // No check is posted while a close is running. A null pData means that no single data window is
  // singled out.
  if (isEnabled() && m_DataWindowCheck && !m_Closing) {
    PostCheckFileModifications(pData);
    PostUpdateMenuBar();
  }
}

void AppMainWindow::SetDataWindowCheck(bool On) {
  if (On == m_DataWindowCheck) {
    return;
  }
  m_DataWindowCheck = On;
  // Switching on checks at once, which catches changes made on disk while the check was off.
  if (On) {
    CheckDataFileChanged(nullptr);
  }
}

/*********************************************************************
 * Boxes of the window and help
 */
void AppMainWindow::ShowMessage(const char* sTitle, const char* sText, bool Modal) {
  /* the record and its texts live as long as the box */
  struct BOX_DATA {
    CUSTMSGBOX_PARA Para;
    std::string     Title, Text;
  };
  BOX_DATA* p = new BOX_DATA;
  // Clears only the plain record; the strings beside it are already constructed and must not be
  // overwritten.
  std::memset(&p->Para, 0, sizeof(p->Para));
  p->Title = sTitle != nullptr ? sTitle : APP_GetAppTitle();
  p->Text = sText != nullptr ? sText : "";
  // The pointers are taken after both strings have their final text, because a later assignment
  // could move the characters.
  p->Para.sTitle = p->Title.c_str();
  p->Para.sText = p->Text.c_str();
  p->Para.sBtn0 = "O.K.";
  p->Para.Icon = CUSTMSGBOX_ICON_WARNING;
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(this, &p->Para);
  // A box that is not modal outlives this call, so its data is freed when the box is destroyed, at
  // the latest together with the window, its parent.
  QObject::connect(pBox, &QObject::destroyed, [p] { delete p; });
  if (Modal) {
    pBox->exec();
  } else {
    pBox->setModal(false);
    pBox->show();
  }
}

int AppMainWindow::OpenUserGuide(const char* sUrl, const char* sName) {
  if (QTUTIL_OpenUrl(sUrl) == 0) {
    return 0;
  }
  char ac[kHelpTextSize];
  PRINTF_Snprintf(ac, sizeof(ac), "Failed to open %s User Guide at:\n\"%s\"", sName, sUrl);
  ShowMessage(nullptr, ac, true);
  return -1;
}

int AppMainWindow::OpenManualFile(const char* sRelPath, const char* sName) {
  char acDir[SYS_MAX_PATH];
  if (SYS_GetExeDir(acDir, sizeof(acDir)) != 0) {
    // Without a program directory the path is resolved against the current directory, which is
    // what an empty QDir stands for.
    acDir[0] = 0;
  }
  QString Abs = QFileInfo(QDir(QString::fromLocal8Bit(acDir)), QString::fromLocal8Bit(sRelPath)).absoluteFilePath();
  QByteArray AbsBytes = QDir::toNativeSeparators(Abs).toLocal8Bit();
  char ac[kHelpTextSize];
  // Tested before opening, so a missing manual and a viewer that cannot be started give different
  // messages.
  if (!QFileInfo(Abs).isFile()) {
    PRINTF_Snprintf(ac, sizeof(ac), "Could not locate %s :\n(%s)", sName, AbsBytes.constData());
    ShowMessage(nullptr, ac, true);
    return -1;
  }
  // The path is encoded as a URL: a space in a file name becomes %20.
  QByteArray Url = QUrl::fromLocalFile(Abs).toEncoded();
  if (QTUTIL_OpenUrl(Url.constData()) != 0) {
    PRINTF_Snprintf(ac, sizeof(ac), "Could not open %s :\n(%s)", sName, sRelPath);
    ShowMessage(nullptr, ac, true);
    return -1;
  }
  return 0;
}
