/*
 * MainWindow: construction (views, tabs, input row, splitter, status bar),
 * the request sink that turns the worker's requests into the window's
 * queued signals, the tab widget, the splitter and the connect.
 */
#include "MainWindow.h"

#include <stdio.h>

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalMapper>
#include <QStatusBar>
#include <QTabBar>

#include "ConfigDialog.h"
#include "CustLineEdit.h"
#include "CustTextView.h"
#include "QTUTIL.h"
#include "QVIEW_GEOMETRY.h"
#include "QVIEW_GUI.h"
#include "QVIEW_JOBS.h"
#include "QVIEW_REQUESTS.h"
#include "QvProgressDialog.h"

namespace {

// pContext is the MainWindow placed in the sink by the constructor. Emitting does no GUI work on
// the caller's thread: _ConnectSignals links these signals as queued, so their slots run later
// from the window's event loop. A value without a case is dropped.
void _Emit(void* pContext, QVIEW_SIGNAL Signal) {
  MainWindow* p = static_cast<MainWindow*>(pContext);
  switch (Signal) {
    case QVIEW_SIG_UPDATE_GUI: emit p->Signal_UpdateGUI(); break;
    case QVIEW_SIG_UPDATE_NUM_BYTES_RECV: emit p->Signal_UpdateNumBytesRecv(); break;
    case QVIEW_SIG_SHOW_MSG_BOX: emit p->Signal_ShowMsgBox(); break;
    case QVIEW_SIG_CHANNEL_INFO_DIALOG: emit p->Signal_ChannelInfoDialog(); break;
    case QVIEW_SIG_RECONNECT_DIALOG: emit p->Signal_ReconnectDialog(); break;
    case QVIEW_SIG_PROG_DLG_OPEN: emit p->Signal_ProgDlgOpen(); break;
    case QVIEW_SIG_PROG_DLG_CLOSE: emit p->Signal_ProgDlgClose(); break;
    case QVIEW_SIG_DATA_LOGGER_STOP: emit p->Signal_DataLoggerStop(); break;
  }
}

/* The published progress dialog under the GUI lock: its slot deletes it
 * only with the lock held. */
int _ProgressValue(void*, int Pos) {
  QVIEW_REQ_Lock();
  QvProgressDialog* p = static_cast<QvProgressDialog*>(QVIEW_Settings.pProgress);
  int r = 0;
  // The result is -1 once the user has cancelled, and the position is then left as it was. With no
  // dialog published the result is 0, so a missing dialog does not count as a cancel.
  if (p != nullptr) {
    if (p->WasCancelled()) {
      r = -1;
    } else {
      p->SetValue(Pos);
    }
  }
  QVIEW_REQ_Unlock();
  return r;
}

/* The views' own reports become lines of the "Log" view. */
void _OnViewError(const char* sName, const char* sText) {
  char ac[600];
  snprintf(ac, sizeof(ac), "<%s>: %s\r\n", sName, sText);
  QVIEW_GuiError(ac);
}

void _OnViewWarning(const char* sName, const char* sText) {
  char ac[600];
  snprintf(ac, sizeof(ac), "<%s>: %s", sName, sText);
  QVIEW_GuiWarning(ac);
}

}  // namespace

/*********************************************************************
 * Tabs and splitter
 */
CustomTabWidget::CustomTabWidget(QWidget* pParent) : QTabWidget(pParent) { tabBar()->installEventFilter(this); }

// The filter sits on the tab bar because the bar, not the tab widget around it, receives the mouse
// events.
bool CustomTabWidget::eventFilter(QObject* pObject, QEvent* pEvent) {
  if (pObject == tabBar() && pEvent->type() == QEvent::MouseButtonRelease) {
    QMouseEvent* pMouse = static_cast<QMouseEvent*>(pEvent);
    if (pMouse->button() == Qt::MiddleButton) {
      int Index = tabBar()->tabAt(pMouse->position().toPoint());
      if (Index >= 0) {
        // The signal carries the page rather than its index, since indices shift as tabs come and
        // go. A release beside the tabs gives index -1 and emits nothing, but is still consumed.
        emit SignalCloseTab(widget(Index));
      }
      return true;
    }
  }
  return QTabWidget::eventFilter(pObject, pEvent);
}

void CustomSplitterHandle::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  QRect r = contentsRect();
  // A grip of 32 by 8 pixels around the centre of the handle: with the centre at (100, 7) it
  // starts at (84, 3).
  QRect Grip(r.center().x() - 16, r.center().y() - 4, 32, 8);
  Painter.fillRect(Grip, QBrush(palette().color(QPalette::Dark), Qt::Dense7Pattern));
}

// QSplitter calls this itself when it needs a handle; the splitter is the handle's parent and so
// owns it.
QSplitterHandle* CustomSplitter::createHandle() { return new CustomSplitterHandle(orientation(), this); }

/*********************************************************************
 * Construction
 */
MainWindow::MainWindow(int AutoConnect) : QMainWindow(nullptr) {
  QVIEW_Settings.pMainWindow = this;
  QVIEW_StartWorker();
  QVIEW_REQ_SINK Sink = {_Emit, _ProgressValue, this};
  QVIEW_REQ_Init(&Sink, QVIEW_Settings.DarkColours ? 0 : 1);
  hide();
  // The order matters. _BuildViews sets the check marks of the echo entries, so the menus must
  // exist first, and _BuildLayout places the views that _BuildViews created.
  _BuildMenus();
  _BuildViews();
  _BuildLayout();
  const QVIEW_CONN_CONFIG* pConn = QVIEW_Settings.pConn;
  char acTitle[2 * QVIEW_TEXT_SIZE + 8];
  if (pConn != nullptr && pConn->acWindowTitle[0] != '\0') {
    snprintf(acTitle, sizeof(acTitle), "%s - %s", QVIEW_GetProgramTitle(), pConn->acWindowTitle);
  } else {
    snprintf(acTitle, sizeof(acTitle), "%s", QVIEW_GetProgramTitle());
  }
  setWindowTitle(QString::fromLocal8Bit(acTitle));
  // Paired with HIST_Free in closeEvent.
  HIST_Init(&_History, 127);
  char acLine[200];
  snprintf(acLine, sizeof(acLine), "%s: Logging started.", QVIEW_GetProgramTitle());
  QVIEW_GuiLog(acLine);
  QVIEW_UpdateGUI();
  _pInput->setFocus();
  // Without a positive stored width and height the window keeps its default placement.
  if (QVIEW_Settings.FrameW > 0 && QVIEW_Settings.FrameH > 0) {
    GUI_RestoreGeometry(this, QRect(QVIEW_Settings.FrameX, QVIEW_Settings.FrameY, QVIEW_Settings.FrameW,
                                    QVIEW_Settings.FrameH),
                        QVIEW_Settings.Screen);
  }
  // From here on the worker's signals reach their slots; the tabs, views and status fields exist
  // by now.
  _ConnectSignals();
  QVIEW_State.hTermLog = SYS_INVALID_HANDLE;
  QVIEW_State.hDataLog = SYS_INVALID_HANDLE;
  QVIEW_GuiSetStatus("Ready.");
  // The stored state is the raw windowState() from closeEvent, and the mask keeps only the
  // maximized and full-screen bits. A window closed while maximized and minimized (2 + 1 = 3)
  // therefore comes back as 2, maximized, not as an icon.
  setWindowState(Qt::WindowStates(QVIEW_Settings.State) & (Qt::WindowMaximized | Qt::WindowFullScreen));
  show();
  // WithDialog is the inverse of AutoConnect. The call comes after show(), so the dialog opens
  // over a visible parent.
  QVIEW_Connect(AutoConnect ? 0 : 1);
}

MainWindow::~MainWindow() {
  // The pointer is cleared only while it still names this window, so one set by another window
  // survives.
  if (QVIEW_Settings.pMainWindow == this) {
    QVIEW_Settings.pMainWindow = nullptr;
  }
}

void MainWindow::_BuildViews() {
  const int Scheme = QVIEW_Settings.DarkColours ? CUSTTEXTVIEW_SCHEME_BLACK : CUSTTEXTVIEW_SCHEME_WHITE;
  _pMapper = new QSignalMapper(this);
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    char acName[16];
    snprintf(acName, sizeof(acName), "Terminal %d", i);
    CUSTTEXTVIEW_CONFIG Config = {acName, CUSTTEXTVIEW_MODE_ANSI, Scheme, 1000, 0};
    _apView[i] = new CustTextView(this, &Config);
    // The views are children of the window before they have a tab, and would otherwise appear on
    // top of it when it is shown.
    _apView[i]->hide();
    _pMapper->setMapping(_apView[i], i);
    // map() looks up which view sent the signal and emits mappedInt with the number registered
    // above, so one slot serves all the terminals.
    QTUTIL_Connect(_apView[i], SIGNAL(SignalTextUpdated()), _pMapper, SLOT(map()));
  }
  QTUTIL_Connect(_pMapper, SIGNAL(mappedInt(int)), this, SLOT(_Slot_OnTerminalUpdate(int)));
  CUSTTEXTVIEW_CONFIG AllConfig = {"All Terminals", CUSTTEXTVIEW_MODE_TERMINAL, Scheme, 1000, 0};
  _pAllView = new CustTextView(this, &AllConfig);
  CUSTTEXTVIEW_CONFIG LogConfig = {"Log", CUSTTEXTVIEW_MODE_ANSI, Scheme, 1000, 0};
  _pLogView = new CustTextView(this, &LogConfig);
  CustTextView* apAll[QVIEW_NUM_TERMINALS + 2];
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    apAll[i] = _apView[i];
  }
  apAll[QVIEW_NUM_TERMINALS] = _pAllView;
  apAll[QVIEW_NUM_TERMINALS + 1] = _pLogView;
  for (CustTextView* p : apAll) {
    p->DisableShortcut("F3");  /* F3 is "&Disconnect" */
    p->SetReportCallbacks(_OnViewError, _OnViewWarning);
    // The auto-scroll setting covers the terminals and "All Terminals" but not the log.
    if (p != _pLogView) {
      p->SetAutoScroll(QVIEW_Settings.AutoScroll);
    }
  }
  // QVIEW_State exposes the views outside this class. closeEvent sets these pointers back to null
  // after the worker has ended.
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    QVIEW_State.apView[i] = _apView[i];
  }
  QVIEW_State.pAllView = _pAllView;
  // The two echo settings are separate bits, so both entries can be checked at once.
  _apActEcho[0]->setChecked((QVIEW_Settings.EchoInput & QVIEW_ECHO_ALL_TERMINALS) != 0);
  _apActEcho[1]->setChecked((QVIEW_Settings.EchoInput & QVIEW_ECHO_TERMINAL_0) != 0);
}

void MainWindow::_BuildLayout() {
  _pTabs = new CustomTabWidget(this);
  // Only "All Terminals" gets its tab here, which agrees with _NumTabs starting at 1.
  _pTabs->addTab(_pAllView, QStringLiteral("All Terminals"));
  _pTabs->setContextMenuPolicy(Qt::CustomContextMenu);
  QTUTIL_Connect(_pTabs, SIGNAL(customContextMenuRequested(const QPoint&)), this, SLOT(_OnTabContextMenu(const QPoint&)));
  QTUTIL_Connect(_pTabs, SIGNAL(SignalCloseTab(QWidget*)), this, SLOT(_CloseTab(QWidget*)));
  _pInput = QTUTIL_CreateLineEdit(this, nullptr, 0);
  _pKeys = new KeyPressHandler(this);
  _pInput->installEventFilter(_pKeys);
  QTUTIL_Connect(_pInput, SIGNAL(returnPressed()), this, SLOT(_OnSend()));
  // textEdited fires for the user's edits only, not for setText() or clear(). Recalling a history
  // line therefore does not send it, and the clear() in _OnInput does not call _OnInput again.
  QTUTIL_Connect(_pInput, SIGNAL(textEdited(const QString&)), this, SLOT(_OnInput()));
  _pBtnEnter = QTUTIL_CreatePushButton(this, "Enter", this, SLOT(_OnSend()));
  _pBtnClear = QTUTIL_CreatePushButton(this, "Clear", this, SLOT(_OnBtnClear()));
  QWidget* pTop = new QWidget(this);
  QGridLayout* pTopLayout = QTUTIL_CreateGridLayout(pTop);
  pTopLayout->setContentsMargins(0, 0, 0, 0);
  pTopLayout->setSpacing(0);
  pTopLayout->addWidget(_pTabs, 0, 0, 1, 3);
  pTopLayout->addWidget(_pInput, 1, 0);
  pTopLayout->addWidget(_pBtnEnter, 1, 1);
  pTopLayout->addWidget(_pBtnClear, 1, 2);
  _pLogView->resize(_pLogView->width(), 48);
  CustomSplitter* pSplitter = new CustomSplitter(Qt::Vertical, this);
  pSplitter->addWidget(pTop);
  pSplitter->addWidget(_pLogView);
  // Neither the tabs nor the log can be dragged down to nothing.
  pSplitter->setChildrenCollapsible(false);
  pSplitter->setHandleWidth(15);
  // Only the upper part has a stretch factor, so extra height goes to the tabs and the log keeps
  // its own.
  pSplitter->setStretchFactor(0, 1);
  setCentralWidget(pSplitter);
  const char* asInitial[3] = {"---", "---", "0 Bytes"};
  const int aStretch[3] = {2, 1, 1};
  for (int i = 0; i < 3; ++i) {
    _apStatus[i] = QTUTIL_CreateLabel(this, asInitial[i]);
    // The fields share the width 2:1:1, so about 400, 200 and 200 pixels of 800.
    statusBar()->addWidget(_apStatus[i], aStretch[i]);
  }
}

void MainWindow::_ConnectSignals() {
  struct {
    const char* sSignal;
    const char* sSlot;
  } aLink[] = {
      {SIGNAL(Signal_UpdateGUI()), SLOT(_Slot_OnGUIUpdate())},
      {SIGNAL(Signal_UpdateNumBytesRecv()), SLOT(_Slot_OnUpdateNumBytesRecv())},
      {SIGNAL(Signal_ShowMsgBox()), SLOT(_Slot_OnShowMsgBox())},
      {SIGNAL(Signal_ChannelInfoDialog()), SLOT(_Slot_OnChannelInfoDialog())},
      {SIGNAL(Signal_ReconnectDialog()), SLOT(_Slot_OnReconnectDialog())},
      {SIGNAL(Signal_ProgDlgOpen()), SLOT(_Slot_OnProgDlgOpen())},
      {SIGNAL(Signal_ProgDlgClose()), SLOT(_Slot_OnProgDlgClose())},
      {SIGNAL(Signal_DataLoggerStop()), SLOT(_Slot_OnDataLoggerStop())},
  };
  // The links are queued even if the emitter is the GUI thread, so a slot never runs inside the
  // call that emitted its signal.
  for (const auto& l : aLink) {
    QTUTIL_Connect(this, l.sSignal, this, l.sSlot, Qt::QueuedConnection);
  }
}

/*********************************************************************
 * Connect
 */
void MainWindow::QVIEW_Connect(int WithDialog) {
  QVIEW_CONN_CONFIG* pConn = QVIEW_Settings.pConn;
  if (pConn == nullptr) {
    return;
  }
  if (WithDialog) {
    // The dialog works on a copy, so a cancel leaves both the stored record and a running
    // connection untouched.
    QVIEW_CONN_CONFIG Copy = *pConn;
    if (!ConfigDialog::Run(this, &Copy)) {
      return;
    }
    // The old connection is given up only after the dialog was accepted, and its disconnect job is
    // posted before the connect job below.
    if (QVIEW_State.Connected) {
      QVIEW_State.Connected = 0;
      QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_DISCONNECT);
      if (p != nullptr) {
        p->WasConnected = 0;
        QVIEW_PostJob(p);
      }
    }
    *pConn = Copy;
  }
  // With the dialog, the new record is already stored when this job is filled. Without it, the
  // stored record is used as it stands.
  QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_CONNECT);
  if (p != nullptr) {
    QVIEW_FillConnectJob(p, 0);
    QVIEW_PostJob(p);
  }
}

// The tab is found by comparing pointers. Callers take -1 as "not a terminal": the "All Terminals"
// page cannot be closed, for example, and is saved as selection 0.
int MainWindow::_TerminalOf(QWidget* pTab) const {
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    if (_apView[i] == pTab) {
      return i;
    }
  }
  return -1;
}

void MainWindow::_SetStatus(const char* sText) { QVIEW_GuiSetStatus(sText); }
