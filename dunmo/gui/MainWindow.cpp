/*
 * MainWindow: construction, the menus and actions, the refresh, the
 * memory window, the message boxes and the close.
 *
 * The worker changes m_State only through the requests of MEMV_Window.cpp,
 * under the GUI mutex; each request ends in _EmitSignal, whose signals
 * reach the slots here through queued connections.
 */
#include "MainWindow.h"

#include <string.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>

#include "AboutDialog.h"
#include "CHexEditor.h"
#include "ConfigDialog.h"
#include "CustMDIArea.h"
#include "GUI_WINDOW.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "SETTINGS.h"
#include "UTIL.h"

// Builds the main window around one shared record, m_State, which worker requests and GUI code
// change under the GUI mutex. Queued signals carry the worker's changes to the GUI thread, where
// _Slot_OnGUIUpdate copies the texts to the labels, opens or closes the memory window to match the
// request flag and posts the next connection check. Connect and Disconnect post a job and then
// refresh at once. Closing runs _Shutdown, after which the update slots do nothing.
static void _InitResources(void) {
  // The macro declares an external function, so it has to be used outside any namespace; that is
  // why this helper stands apart from the unnamed one below.
  Q_INIT_RESOURCE(dunmo);
}

namespace {

// A call of _Slot_OnGUIUpdate that arrives while this is set returns at once, so a nested refresh
// can't open a second memory window before the first is marked open.
bool _InRefresh = false;  /* a refresh is running */

// Stretch factors of the status bar labels, in label order: of 12 parts the status text gets 5,
// the others 2, 3 and 2.
const int _aStretch[MEMV_NUM_INFO] = {5, 2, 3, 2};

/* The hex editor's status-line reports ("Failed to read target memory",
 * "Failed to write target memory") go to the status text. */
void _OnEditorMessage(QString Text, int Kind) {
  (void)Kind;
  MEMV_SetInfoText(MEMV_GetMainWindow(), Text.toLocal8Bit().constData(), MEMV_INFO_STATUS);
}

const HEXEDIT_MEM_CALLBACKS _EditorMessages = {nullptr, nullptr, nullptr, _OnEditorMessage};

}  // namespace

MainWindow::MainWindow()
    : QMainWindow(nullptr),
      m_pMDIArea(nullptr),
      m_apLabel(),
      m_apAction(),
      m_Closed(false),
      m_InMessageBox(false),
      m_NumMemWindowsOpened(0),
      m_NumMemWindowRefreshes(0) {
  // Must come before the background picture is opened below, since its ":/" path is found only
  // once the resources are registered.
  _InitResources();
  APP_InitVersionStrings();
  MEMV_InitWindow(&m_State, _EmitSignal, this);  /* also the three static job records */
  MEMV_SetMainWindow(&m_State);
  MEMV_InitWorker();

  m_pMDIArea = new CustMDIArea(this);
  m_pMDIArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  QFile Picture(QStringLiteral(":/dunmo/background.png"));
  if (Picture.open(QIODevice::ReadOnly)) {
    QByteArray Data = Picture.readAll();
    m_pMDIArea->SetBackgroundPicture((const uint8_t*)Data.constData(), (uint32_t)Data.size(), "PNG");
  }
  _CreateMenus();
  statusBar()->setStyleSheet(QStringLiteral("QStatusBar{border-top: 1px outset grey;}"));
  for (int i = 0; i < MEMV_NUM_INFO; i++) {
    m_apLabel[i] = QTUTIL_CreateLabel(this, "");
    statusBar()->addPermanentWidget(m_apLabel[i], _aStretch[i]);
  }
  // Queued, so an emit on the worker thread only posts an event and the slot touches the widgets
  // later on the GUI thread. The connections have to exist before the first refresh starts the
  // worker, or an early signal would be lost.
  QTUTIL_Connect(this, SIGNAL(Signal_UpdateGUI()), this, SLOT(_Slot_OnGUIUpdate()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(Signal_UpdateMemWindow()), this, SLOT(_Slot_OnMemWindowUpdate()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(Signal_UpdateShowError()), this, SLOT(_Slot_OnShowError()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(Signal_UpdateShowWarning()), this, SLOT(_Slot_OnShowWarning()), Qt::QueuedConnection);
  setCentralWidget(m_pMDIArea);
  setWindowTitle(QString::fromLocal8Bit(APP_GetAppTitle()));
  setMinimumSize(400, 240);
  GUI_CenterOnScreenOf(this, this);
  // The refresh writes to the labels and actions, so both must have been created by now.
  _Slot_OnGUIUpdate();  /* posts the first check, which starts the worker */
  MEMV_SETTINGS Settings;
  MEMV_LoadSettings(&Settings);
  show();
  // The dialog runs its own event loop inside this constructor, so queued updates can already
  // arrive here, before MEMV_Main reaches exec().
  MEMV_RunConfigDialog(this);  /* Dunmo always starts with the connection dialog */
}

MainWindow::~MainWindow() {
  // Does nothing if closeEvent has already run it; otherwise the worker is stopped here, before
  // the state it uses is torn down.
  _Shutdown();
  MEMV_ExitWindow(&m_State);
}

CHexEditor*    MainWindow::GetHexEditor(void) const { return m_pHexEditor.data(); }
QMdiSubWindow* MainWindow::GetSubWindow(void) const { return m_pSubWindow.data(); }

void MainWindow::_CreateMenus(void) {
  struct ACTION {
    int         Index;
    const char* sMenu;
    const char* sText;
    const char* sShortcut;
    const char* sTip;
    const char* sSlot;
    bool        SeparatorBefore;
  };
  // Rows of one menu must stay together: a new menu is created whenever the name differs from the
  // row before. Connect, Disconnect and Save share one "&Target" menu; a row of another menu
  // between them would produce a second one.
  static const ACTION _aAction[] = {
      {MAINWINDOW_ACTION_EXIT, "&File", "&Exit", "Alt+F4", "End the application", SLOT(_OnActionExit()), false},
      {MAINWINDOW_ACTION_CONNECT, "&Target", "&Connect", "", "Connect to target", SLOT(_OnActionConnect()), false},
      {MAINWINDOW_ACTION_DISCONNECT, "&Target", "&Disconnect", "", "Disconnect from target",
       SLOT(_OnActionDisconnect()), false},
      {MAINWINDOW_ACTION_SAVE, "&Target", "&Save memory data to file...", "", "Saves memory data to a file on disk",
       SLOT(_OnActionSaveMemToFile()), true},
      {MAINWINDOW_ACTION_GENERAL, "&Options", "&General...", "", "Configure target connection settings",
       SLOT(_OnActionGeneral()), false},
      {MAINWINDOW_ACTION_ABOUT, "&Help", "&About...", "", "Show the about box", SLOT(_OnActionAbout()), false},
  };
  QMenu* pMenu = nullptr;
  const char* sMenu = "";
  for (const ACTION& a : _aAction) {
    if (strcmp(a.sMenu, sMenu) != 0) {
      pMenu = QTUTIL_CreateMenu(this, a.sMenu, menuBar());
      sMenu = a.sMenu;
    }
    if (a.SeparatorBefore) {
      pMenu->addSeparator();
    }
    QAction* p = QTUTIL_CreateAction(this, pMenu, a.sText, a.sShortcut, this, a.sSlot);
    p->setStatusTip(QString::fromLatin1(a.sTip));
    QTUTIL_Connect(p, SIGNAL(hovered()), this, SLOT(_OnHoverAction()));
    m_apAction[a.Index] = p;
  }
}

/* Worker side: the request has changed the state under the GUI mutex. */
void MainWindow::_EmitSignal(MEMV_WINDOW* pState, int Signal) {
  // pContext is the window pointer that the constructor handed to MEMV_InitWindow.
  MainWindow* p = (MainWindow*)pState->pContext;
  switch (Signal) {
  case MEMV_SIGNAL_UPDATE_GUI:
    emit p->Signal_UpdateGUI();
    break;
  case MEMV_SIGNAL_UPDATE_MEM_WINDOW:
    emit p->Signal_UpdateMemWindow();
    break;
  case MEMV_SIGNAL_SHOW_ERROR:
    emit p->Signal_UpdateShowError();
    break;
  case MEMV_SIGNAL_SHOW_WARNING:
    emit p->Signal_UpdateShowWarning();
    break;
  default:
    break;
  }
}

/*********************************************************************
 * Refresh and memory window
 */
void MainWindow::_Slot_OnGUIUpdate(void) {
  if (_InRefresh || m_Closed) {
    return;
  }
  _InRefresh = true;
  SYS_MUTEX_Lock(m_State.pGUIMutex, SYS_INFINITE);
  m_apLabel[0]->setText(QString::fromLocal8Bit(m_State.aacInfo[MEMV_INFO_STATUS]));
  // Done before the label loop so that the labels show the reset texts and not those of the last
  // connection.
  if (!m_State.Connected) {
    UTIL_CopyString(m_State.aacInfo[MEMV_INFO_CONNECTION], "Not connected", MEMV_INFO_SIZE);
    m_State.aacInfo[MEMV_INFO_CORE_ID][0] = 0;
    m_State.aacInfo[MEMV_INFO_SPEED][0] = 0;
  }
  for (int i = 1; i < MEMV_NUM_INFO; i++) {
    m_apLabel[i]->setText(QString::fromLocal8Bit(m_State.aacInfo[i]));
  }
  // MemWindowRequested is what is wanted, MemWindowOpen what exists. Requested 1 and open 0 opens
  // the window, 1 and 1 leaves it alone, 0 and 1 closes it, so repeated refreshes are harmless.
  if (m_State.MemWindowRequested) {
    if (!m_State.MemWindowOpen) {
      _OpenMemWindow();
    }
  } else if (m_State.MemWindowOpen) {
    _CloseMemWindow();
  }
  bool Connected = m_State.Connected != 0;
  m_apAction[MAINWINDOW_ACTION_DISCONNECT]->setEnabled(Connected);
  m_apAction[MAINWINDOW_ACTION_SAVE]->setEnabled(Connected);
  m_apAction[MAINWINDOW_ACTION_CONNECT]->setEnabled(!Connected);
  MEMV_PostCheckConnection(MEMV_OnConnectionChecked);
  SYS_MUTEX_Unlock(m_State.pGUIMutex);
  _InRefresh = false;
}

// Called from the refresh with the GUI mutex held, which covers the change of MemWindowOpen.
void MainWindow::_OpenMemWindow(void) {
  static const HEXEDIT_TARGET_CALLBACKS _Access = {MEMV_ReadMem, MEMV_WriteMem, nullptr};
  HEXEDIT_CONFIG Config;
  memset(&Config, 0, sizeof(Config));
  Config.ShowRefresh = 1;
  Config.ShowViewFormat = 1;
  Config.ShowAccessWidth = 0;
  Config.ShowFill = 1;
  Config.ShowLoad = 0;
  Config.ShowSave = 1;
  CHexEditor* pEditor = new CHexEditor(this);
  pEditor->setAttribute(Qt::WA_DeleteOnClose);
  pEditor->SetMemCallbacks(&_EditorMessages);  /* SetTargetAccess keeps the message callback */
  pEditor->SetTargetAccess(&_Access);
  pEditor->ApplyConfig(&Config);
  QMdiSubWindow* pSub = new QMdiSubWindow(nullptr, Qt::FramelessWindowHint);
  pSub->setAttribute(Qt::WA_DeleteOnClose);
  pSub->setWidget(pEditor);
  // The sub-window was created without a parent; from here on the MDI area is its parent.
  m_pMDIArea->addSubWindow(pSub);
  pSub->showMaximized();
  m_pHexEditor = pEditor;
  m_pSubWindow = pSub;
  m_State.MemWindowOpen = 1;
  m_NumMemWindowsOpened++;
}

void MainWindow::_CloseMemWindow(void) {
  if (m_pSubWindow != nullptr) {
    // Removal takes away the sub-window's parent, so its deletion then depends on the close()
    // below together with WA_DeleteOnClose.
    m_pMDIArea->removeSubWindow(m_pSubWindow);
  }
  if (m_pHexEditor != nullptr) {
    m_pHexEditor->close();
  }
  if (m_pSubWindow != nullptr) {
    m_pSubWindow->close();
  }
  m_pHexEditor = nullptr;
  m_pSubWindow = nullptr;
  m_State.MemWindowOpen = 0;
}

void MainWindow::_Slot_OnMemWindowUpdate(void) {
  // A queued update can arrive after the memory window or the main window has closed, so both are
  // checked first.
  if (!m_Closed && m_State.MemWindowOpen && m_pHexEditor != nullptr) {
    m_NumMemWindowRefreshes++;
    m_pHexEditor->OnAutoUpdateTimerTimeout();
  }
}

/*********************************************************************
 * Message boxes: centred over the window, kept on its screen
 */
void MainWindow::_ShowMessage(int Kind) {
  char acTitle[MEMV_MSG_SIZE];
  char acText[MEMV_MSG_SIZE];
  if (m_InMessageBox) {
    return;  /* the box that is up shows this text after it, one at a time */
  }
  m_InMessageBox = true;
  SYS_MUTEX_Lock(m_State.pGUIMutex, SYS_INFINITE);
  // The kind that was signalled is emptied first, then the other: a warning signal gives {warning,
  // error}.
  int aKind[2] = {Kind, Kind == MEMV_SIGNAL_SHOW_ERROR ? MEMV_SIGNAL_SHOW_WARNING : MEMV_SIGNAL_SHOW_ERROR};
  for (int k = 0; k < 2; k++) {
    // Closing is tested again before each box, because Box.exec() runs an event loop in which the
    // state can change.
    while (!m_Closed && !m_State.Closing && MEMV_TakeMessage(&m_State, aKind[k], acText, sizeof(acText)) == 1) {
      bool Error = aKind[k] == MEMV_SIGNAL_SHOW_ERROR;
      PRINTF_Snprintf(acTitle, (int32_t)sizeof(acTitle), Error ? "%s - Error" : "%s - Warning", APP_GetAppTitle());
      QMessageBox Box(Error ? QMessageBox::Critical : QMessageBox::Warning, QString::fromLocal8Bit(acTitle),
                      QString::fromLocal8Bit(acText), QMessageBox::Ok, this);
      // The box isn't shown yet, so its size hint stands in for the real size. With a frame at x
      // 100, 800 wide, and a box 300 wide, x is 100 + 500 / 2 = 350.
      QSize Size = Box.sizeHint();
      QRect Frame = frameGeometry();
      int   x = Frame.x() + (Frame.width() - Size.width()) / 2;
      int   y = Frame.y() + (Frame.height() - Size.height()) / 2;
      QScreen* pScreen = screen();
      if (pScreen != nullptr) {
        QRect r = pScreen->geometry();
        // right() is the last pixel inside the screen, hence the + 1: on a screen from 0 to 1919 a
        // box 300 wide starts at 1620 at most. The outer qMax puts a box wider than the screen at
        // its left edge.
        x = qMax(qMin(x, r.right() + 1 - Size.width()), r.left());
        y = qMax(qMin(y, r.bottom() + 1 - Size.height()), r.top());
      }
      Box.move(qMax(x, 0), qMax(y, 0));
      Box.exec();
    }
  }
  SYS_MUTEX_Unlock(m_State.pGUIMutex);
  m_InMessageBox = false;
}

void MainWindow::_Slot_OnShowError(void) { _ShowMessage(MEMV_SIGNAL_SHOW_ERROR); }
void MainWindow::_Slot_OnShowWarning(void) { _ShowMessage(MEMV_SIGNAL_SHOW_WARNING); }

/*********************************************************************
 * Actions
 */
void MainWindow::_OnActionExit(void) { close(); }

void MainWindow::_OnActionConnect(void) {
  MEMV_PostConnect();
  _Slot_OnGUIUpdate();
}

void MainWindow::_OnActionDisconnect(void) {
  SYS_MUTEX_Lock(m_State.pGUIMutex, SYS_INFINITE);
  // Cleared before the job is posted, so the refresh below closes the memory window without
  // waiting for the worker to disconnect.
  m_State.MemWindowRequested = 0;
  SYS_MUTEX_Unlock(m_State.pGUIMutex);
  MEMV_PostDisconnect();
  _Slot_OnGUIUpdate();
}

void MainWindow::_OnActionSaveMemToFile(void) {
  if (m_pHexEditor != nullptr) {
    m_pHexEditor->TriggerSave();
  }
}

void MainWindow::_OnActionGeneral(void) {
  MEMV_RunConfigDialog(this);
  _Slot_OnGUIUpdate();
}

void MainWindow::_OnActionAbout(void) {
  AboutDialog Dlg(this, APP_GetAppTitle());
  Dlg.exec();
  _Slot_OnGUIUpdate();
}

void MainWindow::_OnHoverAction(void) {
  QAction* p = qobject_cast<QAction*>(sender());
  if (p == nullptr) {
    return;
  }
  char acTip[MEMV_INFO_SIZE];
  QTUTIL_QStringToBuffer(acTip, p->statusTip(), (int)sizeof(acTip));
  SYS_MUTEX_Lock(m_State.pGUIMutex, SYS_INFINITE);
  // The tip is also stored in the state, otherwise the next refresh would put the old status text
  // back. Setting the label directly avoids a full refresh, and its connection check, on every
  // hover.
  UTIL_CopyString(m_State.aacInfo[MEMV_INFO_STATUS], acTip, MEMV_INFO_SIZE);
  SYS_MUTEX_Unlock(m_State.pGUIMutex);
  m_apLabel[0]->setText(QString::fromLocal8Bit(acTip));
}

void MEMV_RunConfigDialog(MainWindow* pWindow) {
  if (pWindow != nullptr) {
    pWindow->RunConfigDialog();
  }
}

void MainWindow::RunConfigDialog(void) {
  MEMV_SETTINGS Settings;
  // The dialog edits this local copy, so Cancel leaves the stored settings untouched.
  MEMV_GetSettings(&Settings);
  ConfigDialog Dlg(this, APP_GetAppTitle(), &Settings, CONFIGDLG_SHOW_SCAN_CHAIN);
  const char* sStatus = "Configuration discarded";
  if (Dlg.exec() == QDialog::Accepted) {
    // Saved before the connect job is posted, since the worker may start that job at once.
    MEMV_SaveSettings(&Settings);
    MEMV_PostConnect();
    sStatus = "Configuration applied";
  }
  SYS_MUTEX_Lock(m_State.pGUIMutex, SYS_INFINITE);
  UTIL_CopyString(m_State.aacInfo[MEMV_INFO_STATUS], sStatus, MEMV_INFO_SIZE);
  SYS_MUTEX_Unlock(m_State.pGUIMutex);
  if (m_apLabel[0] != nullptr) {
    m_apLabel[0]->setText(QString::fromLatin1(sStatus));
  }
}

/*********************************************************************
 * Closing: no request reaches the window from now on; the worker ends
 * after its current job, and only then is the probe closed.
 */
void MainWindow::_Shutdown(void) {
  // Both closeEvent and the destructor come here; the second call must not stop the worker or
  // close the probe again.
  if (m_Closed) {
    return;
  }
  m_Closed = true;
  // Set before the worker is stopped, so that its last job already finds the window closing. The
  // window pointer is withdrawn at the very end, once the worker has stopped.
  MEMV_SetClosing(&m_State);
  MEMV_StopWorker();
  MEMV_CloseProbe();
  SETTINGS_Exit();
  MEMV_SetMainWindow(nullptr);
}

void MainWindow::closeEvent(QCloseEvent* pEvent) {
  _Shutdown();
  pEvent->accept();
}
