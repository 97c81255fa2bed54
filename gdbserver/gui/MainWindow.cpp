/*
 * MainWindow: construction (menus, status panel, log view, status bar),
 * the program's start-up sequence, the menu and switch slots, and the
 * close, which shuts the server down and saves the settings once.
 */
#include "MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "AboutDialog.h"
#include "ConfigDialog.h"
#include "CustLineEdit.h"
#include "CustTextView.h"
#include "GDBGUI.h"
#include "GUI_MSGBOX.h"
#include "GUI_WIDGETS.h"
#include "LOG.h"
#include "OUT.h"
#include "QTUTIL.h"
#include "SETTINGS.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

// Atomic because GetInstance is called from any thread. It is set before the start-up runs, so
// boxes and log text raised during it already find the window, and is null again once the
// destructor is through.
std::atomic<MainWindow*> _pInstance{nullptr};

/* The panel's switches in check-box order, their texts and slots. */
const struct {
  // The position in this table is also the index into m_apCheckBox, and the slots and the status
  // update use that index as a plain number, so a new order here must be followed there.
  const char* sText;
  const char* sSlot;
} _aCheckBox[] = {
    {"Stay on &top", SLOT(_OnCheckBoxStayOnTop())},
    {"Show log &window", SLOT(_OnCheckBoxLogToWindow())},
    {"&Generate logfile", SLOT(_OnCheckBoxLogToFile())},
    {"&Verify download", SLOT(_OnCheckBoxVerifyDownload())},
};

bool _Checked(QCheckBox* p) { return p->isChecked(); }

}  // namespace

MainWindow* MainWindow::GetInstance(void) { return _pInstance.load(); }

// The order matters: widgets first, then the signal connections, then the hooks into the core, and
// the start-up last because it may already write to the log and open boxes. The constructing
// thread is taken as the GUI thread, which ShowMsgBox later compares against.
MainWindow::MainWindow(int argc, char** argv)
    : QMainWindow(nullptr),
      m_pLog(nullptr),
      m_apField{},
      m_apLight{},
      m_apCheckBox{},
      m_pBtnClearLog(nullptr),
      m_apStatus{},
      m_GUIThreadId(SYS_GetCurrentThreadId()),
      m_ServerStarted(false),
      m_CloseHandled(false),
      m_InUpdate(false),
      m_UpdatePending(false),
      m_pUpdateTimer(nullptr),
      m_LastUpdateMs(0),
      m_Closing(false),
      m_BoxDepth(0) {
  hide();
  _pInstance.store(this);
  setWindowTitle(QString::fromLatin1(PROGINFO_GetFullName()));
  QWidget* pCentral = new QWidget(this);
  setCentralWidget(pCentral);
  setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
  _BuildMenus();
  _BuildPanel(pCentral);
  m_apStatus[0] = new QLabel(this);
  m_apStatus[1] = new QLabel(this);
  statusBar()->addPermanentWidget(m_apStatus[0], 2);
  statusBar()->addPermanentWidget(m_apStatus[1], 1);
  m_pUpdateTimer = new QTimer(this);
  m_pUpdateTimer->setSingleShot(true);
  QTUTIL_Connect(m_pUpdateTimer, SIGNAL(timeout()), this, SLOT(_Slot_OnGUIUpdate()));
  // Queued, so the slot runs from the GUI thread's event loop whichever thread emits. Even a
  // request made on the GUI thread itself is put off until the caller has returned.
  QTUTIL_Connect(this, SIGNAL(Signal_UpdateGUI()), this, SLOT(_Slot_OnGUIUpdate()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(Signal_ShowMsgBox()), this, SLOT(_Slot_OnShowMsgBox()), Qt::QueuedConnection);
  GDBGUI_InstallUI();
  _StartUp(argc, argv);
}

MainWindow::~MainWindow() {
  _HandleClose();  /* a window deleted without a close still ends the server first */
  // Only after the server has ended, since its threads call through these hooks. The instance
  // pointer is cleared last for the same reason.
  GDBGUI_RemoveUI();
  SETTINGS_Exit();
  _pInstance.store(nullptr);
}

void MainWindow::_BuildMenus(void) {
  QMenu* pFile = QTUTIL_CreateMenu(this, "&File", menuBar());
  pFile->addAction(QTUTIL_CreateAction(this, this, "E&xit", "Alt+F4", this, SLOT(_OnActExit())));
  QMenu* pHelp = QTUTIL_CreateMenu(this, "&Help", menuBar());
  pHelp->addAction(QTUTIL_CreateAction(this, this, "&Zelvo User Guide", nullptr, this, SLOT(_OnActZelvoUserGuide())));
  pHelp->addAction(QTUTIL_CreateAction(this, this, "&About...", nullptr, this, SLOT(_OnActAbout())));
}

void MainWindow::_BuildPanel(QWidget* pCentral) {
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(nullptr);
  static const char* const asRow[] = {"GDB", "Zelvo", "Device", "Logfile"};
  for (int r = 0; r < 4; r++) {
    pGrid->addWidget(GUI_CreateLabel(this, asRow[r]), r, 0);
  }
  for (int i = 0; i < MAINWINDOW_NUM_FIELDS; i++) {
    m_apField[i] = QTUTIL_CreateLineEdit(this, nullptr, 1);
  }
  // Only the first three rows have a light, which is why the log file field of the fourth row can
  // span columns 1 to 4, up to the check boxes in column 5.
  for (int r = 0; r < 3; r++) {
    m_apLight[r] = GUI_CreateStatusLight(this, GUI_LIGHT_BAD);
    pGrid->addWidget(m_apLight[r], r, 2);
  }
  pGrid->addWidget(m_apField[MAINWINDOW_FIELD_GDB], 0, 1);
  pGrid->addWidget(m_apField[MAINWINDOW_FIELD_PROBE], 1, 1);
  pGrid->addWidget(m_apField[MAINWINDOW_FIELD_INTERFACE], 1, 3);
  pGrid->addWidget(m_apField[MAINWINDOW_FIELD_SPEED], 1, 4);
  pGrid->addWidget(m_apField[MAINWINDOW_FIELD_DEVICE], 2, 1);
  pGrid->addWidget(m_apField[MAINWINDOW_FIELD_VOLTAGE], 2, 3);
  pGrid->addWidget(m_apField[MAINWINDOW_FIELD_ENDIAN], 2, 4);
  pGrid->addWidget(m_apField[MAINWINDOW_FIELD_LOGFILE], 3, 1, 1, 4);
  for (int i = 0; i < 4; i++) {
    // clicked() comes from the user only, not from setChecked(), so a status update can set the
    // boxes without calling the slots back.
    m_apCheckBox[i] = QTUTIL_CreateCheckBox(this, _aCheckBox[i].sText, SIGNAL(clicked()), this, _aCheckBox[i].sSlot);
    pGrid->addWidget(m_apCheckBox[i], i, 5);
  }
  /* room for the longest IPv4 text of the GDB row */
  pGrid->setColumnMinimumWidth(1, (int)QTUTIL_GetTextWidth(m_apField[MAINWINDOW_FIELD_GDB],
                                                           "255.255.255.255, 5 clients connected") + 16);
  QWidget* pPanel = QTUTIL_CreateWidget(this, pGrid);
  // Taken after the minimum column width is set, so the size hint includes it and the panel keeps
  // its size whatever the fields show later.
  pPanel->setFixedSize(pPanel->sizeHint());

  m_pBtnClearLog = QTUTIL_CreateFixedButton(this, "&Clear Log", this, SLOT(_OnBtnClearLog()));
  m_pLog = QTUTIL_CreateTextView(this);
  m_pLog->setMinimumHeight(200);
  /* panel, button and log from the top; a hidden log leaves the space empty */
  QVBoxLayout* pMain = new QVBoxLayout(pCentral);
  pMain->addWidget(pPanel, 0, Qt::AlignLeft | Qt::AlignTop);
  pMain->addWidget(m_pBtnClearLog, 0, Qt::AlignLeft);
  pMain->addWidget(m_pLog, 1);
  pMain->addStretch(0);
}

void MainWindow::_StartUp(int argc, char** argv) {
  GDBSRV_SETTINGS* pS = GDBSRV_GetSettings();
  // argv[0] counts too: argc is 1 for a plain start, which loads the saved settings, and 2 or more
  // once an argument is given.
  if (argc > 1) {
    GDBGUI_InitSettings(pS);  /* a command line starts from the defaults */
  } else {
    GDBGUI_LoadSettings();
  }
  GDBSRV_SetExitCode(0);
  int r = GDBGUI_ParseCommandLine(argc, argv);
  if (r != GDBGUI_CMDLINE_START) {
    if (r == GDBGUI_CMDLINE_ERROR) {
      GDBSRV_SetExitCode(-1);
    }
    // A direct close() here would come before the constructor has returned and the event loop
    // runs. As m_ServerStarted is still false, this close neither shuts a server down nor saves
    // settings.
    QTimer::singleShot(0, this, SLOT(close()));  /* ends the event loop as soon as it runs */
    return;
  }
  UpdateStatus();
  show();
  if (!pS->DeviceGiven) {
    /* its result needs no look: OK has written the settings, Cancel left them */
    ConfigDialog Dlg(this);
    Dlg.exec();
  }
  GDBGUI_StartServer();
  // From here on the close has a server to shut down and settings to save.
  m_ServerStarted = true;
}

void MainWindow::closeEvent(QCloseEvent* pEvent) {
  _HandleClose();
  pEvent->accept();
}

// Reached from closeEvent and from the destructor; the first call does the work. The flag is set
// before that work, so a further close arriving meanwhile returns at once.
void MainWindow::_HandleClose(void) {
  if (m_CloseHandled) {
    return;
  }
  m_CloseHandled = true;
  /* Threads waiting for an answer are answered first: the shutdown below
   * waits for them. */
  GDBSRV_SetExiting();
  // The exit flag turns away new requests, but a thread may have passed that check just before.
  // m_Closing, set here under the box lock, catches it before it queues a request nobody would
  // answer.
  _CancelBoxes();
  if (m_ServerStarted) {
    GDBSRV_Shutdown();
    GDBGUI_SaveSettings();
  }
  emit _SignalClosed();
}

bool MainWindow::IsClosing(void) {
  // The lock is not recursive, so this must not be called with m_BoxLock held; ShowMsgBox reads
  // m_Closing directly where it has the lock.
  std::lock_guard<std::mutex> Lock(m_BoxLock);
  return m_Closing;
}

void MainWindow::_OnActExit(void) { close(); }

void MainWindow::_OnActZelvoUserGuide(void) {
  /* The suite's README, as a local file. */
  QTUTIL_OpenUrl("file://" GDBGUI_README_PATH);
}

void MainWindow::_OnActAbout(void) {
  AboutDialog* pDlg = new AboutDialog(this, PROGINFO_GetFullName());
  pDlg->exec();
  delete pDlg;
}

void MainWindow::_OnCheckBoxStayOnTop(void) {
  // Only the setting changes here; UpdateStatus compares it with the window flag and applies the
  // difference.
  GDBSRV_GetSettings()->StayOnTop = _Checked(m_apCheckBox[0]) ? 1 : 0;
  UpdateStatus();
}

void MainWindow::_OnCheckBoxLogToWindow(void) {
  // This is the switch the log writers test, so text written while it is off is dropped, not shown
  // later. UpdateStatus hides or shows the view.
  GDBSRV_SetConsoleOn(_Checked(m_apCheckBox[1]) ? 1 : 0);
  UpdateStatus();
}

void MainWindow::_OnCheckBoxLogToFile(void) {
  GDBSRV_SETTINGS* pS = GDBSRV_GetSettings();
  int On = _Checked(m_apCheckBox[2]) ? 1 : 0;
  // Opens or closes the file only on a real change of the setting.
  if (On != pS->LogToFile) {
    pS->LogToFile = On;
    if (On) {
      LOG_Open(pS->acDefaultLogPath);
    } else {
      LOG_Close();
    }
  }
  UpdateStatus();
}

// Needs no UpdateStatus: the click has already changed the box, and no other part of the panel
// shows this switch.
void MainWindow::_OnCheckBoxVerifyDownload(void) { GDBSRV_SetVerifyDownload(_Checked(m_apCheckBox[3]) ? 1 : 0); }

void MainWindow::_OnBtnClearLog(void) { m_pLog->Clear(); }

void MainWindow::_OnBtnLogFile(void) {
  GDBSRV_SETTINGS* pS = GDBSRV_GetSettings();
  char acPath[sizeof(pS->acDefaultLogPath)];
  if (QTUTIL_GetOpenFileName(this, acPath, sizeof(acPath), "Select log file", pS->acDefaultLogPath, nullptr, nullptr,
                             0) == 0 &&
      acPath[0] != '\0') {
    UTIL_CopyString(pS->acDefaultLogPath, acPath, sizeof(pS->acDefaultLogPath));
  }
  UpdateStatus();
}

void MainWindow::_Slot_OnGUIUpdate(void) {
  bool Exiting = GDBSRV_IsExiting() != 0;
  // Unsigned, so it holds when the tick counter wraps: last 0xFFFFFFF0 and now 0x00000005 give 21
  // ms, enough for the 20 ms gap.
  uint32_t Since = SYS_GetTickMs() - m_LastUpdateMs;
  if (!Exiting && Since < MAINWINDOW_UPDATE_GAP_MS) {
    /* too soon after the last one: later, still pending */
    if (!m_pUpdateTimer->isActive()) {
      // Waits for the rest of the gap only: 5 ms after the last update the timer gets 15 ms. The
      // pending flag stays set, so requests until then emit nothing.
      m_pUpdateTimer->start((int)(MAINWINDOW_UPDATE_GAP_MS - Since));
    }
    return;
  }
  m_pUpdateTimer->stop();
  m_UpdatePending.store(false);  /* a change from now on asks again */
  m_LastUpdateMs = SYS_GetTickMs();
  // An exit flag set on another thread closes the window here, on the GUI thread, and is not held
  // back by the gap.
  if (Exiting) {
    close();
    return;
  }
  UpdateStatus();
}

void MainWindow::RequestGUIUpdate(MainWindow* pWindow) {
  // exchange returns the old value, so of many threads asking at once only the one that turned
  // false into true emits the signal.
  if (pWindow != nullptr && !pWindow->m_UpdatePending.exchange(true)) {
    emit pWindow->Signal_UpdateGUI();
  }
}

void MainWindow::AddLogText(const char* sText) { CustTextView::AddTextAsync(m_pLog, sText); }

void MainWindow::AddLogTextColored(const char* sText, const char* sColor) {
  /* one append, so another thread's line cannot come between colour and text */
  std::string s = std::string(sColor != nullptr ? sColor : "") + (sText != nullptr ? sText : "") + "\033[0m";
  CustTextView::AddTextAsync(m_pLog, s.c_str());
}

CustLineEdit* MainWindow::GetField(int Index) const {
  // Null for an index out of range, such as 8 or -1.
  return Index >= 0 && Index < MAINWINDOW_NUM_FIELDS ? m_apField[Index] : nullptr;
}
QLabel* MainWindow::GetLight(int Row) const { return Row >= 0 && Row < 3 ? m_apLight[Row] : nullptr; }
QCheckBox* MainWindow::GetCheckBox(int Index) const { return Index >= 0 && Index < 4 ? m_apCheckBox[Index] : nullptr; }
QLabel* MainWindow::GetStatusLabel(int Index) const { return Index >= 0 && Index < 2 ? m_apStatus[Index] : nullptr; }
