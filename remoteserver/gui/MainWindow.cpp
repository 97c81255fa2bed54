/*
 * MainWindow: construction, the update of everything it shows, its
 * switches and menus, and the close (worker first, then the server).
 */
#include "MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "AboutDialog.h"
#include "CRYPTO.h"
#include "CustLineEdit.h"
#include "CustTextView.h"
#include "QTUTIL.h"
#include "RSRVGUI.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

// Builds the window's widgets and redraws them from a locked copy of the server settings. The
// constructor makes widgets and connections, then posts the start-up job. From there, other
// threads change state and request a redraw through a queued signal, and _SlotOnGUIUpdate does all
// the drawing on the GUI thread. The three switches store a flag under the GUI mutex and call that
// slot directly. Closing runs in a fixed order, because the worker may be waiting for a message
// box that only the GUI thread can answer.
std::atomic<MainWindow*> _pInstance{nullptr};

const char* const _asRowLabel[MAINWINDOW_NUM_ROWS] = {
  "Connection string:", "Connection type:", "Registered as...", "Password protected?", "Encrypted data transfer?",
};

}  // namespace

/* The pictures live in this static library: its resources are registered by hand. */
static void _InitResources(void) {
  Q_INIT_RESOURCE(rsrvgui);
}

MainWindow* MainWindow::GetInstance(void) {
  return _pInstance.load();
}

// Must run on the GUI thread: the thread id stored here is how ShowMsgBox tells a call it can run
// directly from one it must queue.
MainWindow::MainWindow(int argc, char** argv)
    : QMainWindow(nullptr),
      m_pPicture(nullptr),
      m_PictureIndex(-1),
      m_pInfoGroup(nullptr),
      m_pBtnCopy(nullptr),
      m_pShowPass(nullptr),
      m_pStayOnTop(nullptr),
      m_pShowLog(nullptr),
      m_pLog(nullptr),
      m_pStatus(nullptr),
      m_InUpdate(false),
      m_Closed(false),
      m_StayOnTopApplied(false),
      m_GUIThreadId(SYS_GetCurrentThreadId()),
      m_WorkerThreadId(0),
      m_UpdatePending(false),
      m_ServerStarted(false),
      m_ShowPass(0),
      m_StayOnTop(0),
      m_ShowLog(0),
      m_Closing(false),
      m_WarningOpen(false),
      m_BoxDepth(0) {
  // Defaults only fill the view for now; _StartServer replaces them with the settings the server
  // runs with.
  RSRV_SetDefaults(&m_Settings);
  _pInstance.store(this);
  _InitResources();
  // Comes after _InitResources, since the ":/rsrvgui/" paths resolve only once the resources are
  // registered.
  for (int i = 0; i < MAINWINDOW_NUM_PICTURES; i++) {
    m_aPicture[i].load(QString(":/rsrvgui/status%1.png").arg(i));
  }
  // Queued, because the signals are emitted from other threads, partly with the GUI mutex held;
  // the slots run later from the GUI thread's event loop, never inside the emit.
  QTUTIL_Connect(this, SIGNAL(SignalUpdateGUI()), this, SLOT(_SlotOnGUIUpdate()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(SignalShowMsgBox()), this, SLOT(_SlotOnShowMsgBox()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(SignalShowConfDlg()), this, SLOT(_SlotOnShowConfDlg()), Qt::QueuedConnection);
  _BuildWidgets();
  _BuildMenus();
  setWindowTitle(RSRV_GetShortTitle());
  show();
  // Last, because the worker may log, warn or ask for the dialog as soon as the job is posted, and
  // that needs the instance pointer, the connections and the log view.
  _PostStartup(argc, argv);
}

MainWindow::~MainWindow() {
  // The core's callbacks and the box handler are detached before the instance pointer they look up
  // is cleared.
  RSRV_SetEdition(nullptr);
  RSRVGUI_SetMsgBoxHandler(nullptr);
  _pInstance.store(nullptr);
  CRYPTO_Wipe(&m_Settings, sizeof(m_Settings));
}

void MainWindow::_BuildWidgets(void) {
  QVBoxLayout* pLayout = new QVBoxLayout;
  QTUTIL_CreateCentralWidget(this, pLayout);
  m_pPicture = QTUTIL_CreateLabel(nullptr, nullptr);
  m_pPicture->setAlignment(Qt::AlignCenter);
  m_pPicture->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_pPicture->setPixmap(m_aPicture[1]);
  pLayout->addWidget(m_pPicture);

  QGridLayout* pGrid = QTUTIL_CreateGridLayout(nullptr);
  m_pInfoGroup       = QTUTIL_CreateGroupBox(nullptr, "Connection information", pGrid);
  for (int i = 0; i < MAINWINDOW_NUM_ROWS; i++) {
    m_apLabel[i] = QTUTIL_CreateLabel(m_pInfoGroup, _asRowLabel[i]);
    m_apField[i] = QTUTIL_CreateLineEdit(m_pInfoGroup, nullptr, 1);
    pGrid->addWidget(m_apLabel[i], i, 0);
    // The connection string spans one column and leaves column 2 to the Copy button; the other
    // fields span both.
    pGrid->addWidget(m_apField[i], i, 1, 1, i == MAINWINDOW_ROW_CONN_STRING ? 1 : 2);
  }
  m_pBtnCopy = QTUTIL_CreateTextButton(m_pInfoGroup, "Copy", this, SLOT(_SlotOnBtnCopy()));
  pGrid->addWidget(m_pBtnCopy, MAINWINDOW_ROW_CONN_STRING, 2);
  m_pShowPass = QTUTIL_CreateCheckBox(m_pInfoGroup, "Show password in plaintext", SIGNAL(clicked()), this,
                                      SLOT(_SlotOnChBoxShowPass()));
  pGrid->addWidget(m_pShowPass, MAINWINDOW_NUM_ROWS, 1, 1, 2);
  m_pInfoGroup->hide();
  pLayout->addWidget(m_pInfoGroup);

  m_pStayOnTop = QTUTIL_CreateCheckBox(nullptr, "Stay on &top", SIGNAL(clicked()), this, SLOT(_SlotOnChBoxStayOnTop()));
  m_pShowLog   = QTUTIL_CreateCheckBox(nullptr, "Show &log", SIGNAL(clicked()), this, SLOT(_SlotOnChBoxShowLog()));
  pLayout->addWidget(m_pStayOnTop);
  pLayout->addWidget(m_pShowLog);

  CUSTTEXTVIEW_CONFIG Config = CUSTTEXTVIEW_DefaultConfig;
  Config.sName               = "Log";
  Config.Mode                = CUSTTEXTVIEW_MODE_PLAIN;
  m_pLog                     = new CustTextView(nullptr, &Config);
  m_pLog->setMinimumHeight(200);
  m_pLog->hide();
  pLayout->addWidget(m_pLog);

  m_pStatus = QTUTIL_CreateLabel(nullptr, "Waiting for client connection");
  statusBar()->addWidget(m_pStatus, 1);
  statusBar()->setSizeGripEnabled(false);
  statusBar()->setStyleSheet("QStatusBar{border-top: 1px outset grey;}");
}

void MainWindow::_BuildMenus(void) {
  QMenu* pFile = QTUTIL_CreateMenu(this, "&File", menuBar());
  QTUTIL_CreateAction(this, pFile, "E&xit", "Alt+X", this, SLOT(_SlotOnActionExit()));
  QMenu* pHelp = QTUTIL_CreateMenu(this, "&Help", menuBar());
  QTUTIL_CreateAction(this, pHelp, "&About", "F1", this, SLOT(_SlotOnActionAbout()));
}

void MainWindow::OnWorkerThread(void) {
  // ShowWarning compares against this id: a warning raised on the worker waits for its box, one
  // from a server thread does not.
  m_WorkerThreadId.store(SYS_GetCurrentThreadId());
}

void MainWindow::AppendLog(const char* sText) {
  CustTextView::AddTextAsync(m_pLog, sText);
  RequestUpdate();
}

void MainWindow::RequestUpdate(void) {
  std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
  // Requests collapse: ten calls before the slot runs emit one signal, as only the first finds the
  // flag false.
  if (!m_UpdatePending.exchange(true)) {
    emit SignalUpdateGUI();
  }
}

// The caller holds m_GUIMutex, since m_Settings and m_ShowPass are read here. The result can
// contain the password in plain text, so the stack buffer is wiped.
std::string MainWindow::_BuildConnString(void) {
  char acAddr[128];
  char ac[RSRVGUI_CONN_STRING_SIZE];
  RSRV_GetLANAddress(acAddr, sizeof(acAddr));
  RSRVGUI_BuildConnectionString(&m_Settings, acAddr, m_ShowPass, ac, sizeof(ac));
  std::string s = ac;
  CRYPTO_Wipe(ac, sizeof(ac));
  return s;
}

void MainWindow::_SlotOnGUIUpdate(void) {
  if (m_InUpdate) {
    return;
  }
  m_InUpdate = true;
  // Cleared before the state is read, so a change arriving during the redraw posts another update
  // instead of being lost.
  m_UpdatePending.store(false);
  {
    std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
    // The server may change the serial number after the settings were copied, so it is fetched
    // anew each time.
    m_Settings.SerialNumber = RSRV_GetSerialNumber();
    RSRVGUI_INFO Info;
    RSRVGUI_GetInfo(&m_Settings, &Info);
    std::string Conn = _BuildConnString();
    CustLineEdit* pConn = m_apField[MAINWINDOW_ROW_CONN_STRING];
    pConn->setText(QString::fromLatin1(Conn.c_str()));
    // At least 150 pixels, otherwise the text plus 16: a text 200 wide gives 216.
    pConn->setMinimumWidth(qMax(150, (int)QTUTIL_GetTextWidth(pConn, Conn.c_str()) + 16));
    pConn->setCursorPosition(0);
    m_apField[MAINWINDOW_ROW_CONN_TYPE]->setText(QString::fromLatin1(Info.acConnType));
    m_apField[MAINWINDOW_ROW_REGISTERED]->setText(QString::fromLatin1(Info.acRegistered));
    m_apField[MAINWINDOW_ROW_PASSWORD]->setText(Info.acPassword);
    m_apField[MAINWINDOW_ROW_ENCRYPTED]->setText(Info.acEncrypted);
    m_pInfoGroup->show();
    for (int Row : {MAINWINDOW_ROW_REGISTERED, MAINWINDOW_ROW_PASSWORD, MAINWINDOW_ROW_ENCRYPTED}) {
      m_apLabel[Row]->setVisible(Info.IsTunnel);
      m_apField[Row]->setVisible(Info.IsTunnel);
    }
    m_pShowPass->setVisible(Info.IsTunnel);
    const char* sText   = nullptr;
    int         Picture = RSRVGUI_GetStatusView(Info.IsTunnel, RSRV_GetStatus(), &sText);
    // A status outside the table yields -1 and leaves the previous picture and text in place.
    if (Picture >= 0 && Picture < MAINWINDOW_NUM_PICTURES) {
      m_PictureIndex = Picture;
      m_pPicture->setPixmap(m_aPicture[Picture]);
      m_pStatus->setText(sText);
    }
    // Touches the window only when the switch differs from what was last applied, not on every
    // refresh.
    if (m_StayOnTopApplied != (m_StayOnTop != 0)) {
      m_StayOnTopApplied = m_StayOnTop != 0;
      QTUTIL_SetStayOnTop(this, m_StayOnTop);
    }
    m_pLog->setVisible(m_ShowLog != 0);
  }
  m_pInfoGroup->layout()->activate();  /* the hint counts the rows shown now */
  centralWidget()->layout()->activate();
  QSize Hint  = minimumSizeHint();
  int   Width = qMax(Hint.width(), (int)QTUTIL_GetTextWidth(this, RSRV_GetShortTitle()) + 150);
  setFixedSize(Width, Hint.height());
  // An update still queued when the window closes must not bring it back.
  if (!m_Closed) {
    show();
  }
  m_InUpdate = false;
  // Closes the window once a started server has ended by itself; m_InUpdate is already reset here.
  if (m_ServerStarted.load() && RSRV_HasEnded() && !m_Closed) {
    close();
  }
}

void MainWindow::_SlotOnBtnCopy(void) {
  std::string Conn;
  {
    std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
    // Follows the "Show password" switch, so the clipboard gets the same string the field shows.
    Conn = _BuildConnString();
  }
  QTUTIL_SetClipboardData(Conn.c_str(), (unsigned)Conn.size(), "text/plain");
  CRYPTO_Wipe(&Conn[0], (uint32_t)Conn.size());
}

void MainWindow::_SlotOnChBoxShowPass(void) {
  {
    std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
    // The lock ends with this block, before the redraw takes it again.
    m_ShowPass = m_pShowPass->isChecked() ? 1 : 0;
  }
  _SlotOnGUIUpdate();
}

void MainWindow::_SlotOnChBoxStayOnTop(void) {
  {
    std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
    m_StayOnTop = m_pStayOnTop->isChecked() ? 1 : 0;
  }
  _SlotOnGUIUpdate();
}

void MainWindow::_SlotOnChBoxShowLog(void) {
  {
    std::lock_guard<std::recursive_mutex> Guard(m_GUIMutex);
    m_ShowLog = m_pShowLog->isChecked() ? 1 : 0;
  }
  _SlotOnGUIUpdate();
}

void MainWindow::_SlotOnActionExit(void) {
  close();
}

void MainWindow::_SlotOnActionAbout(void) {
  AboutDialog* p = new AboutDialog(this, RSRV_GetShortTitle());
  p->exec();
  delete p;
}

void MainWindow::closeEvent(QCloseEvent* pEvent) {
  if (m_Closed) {
    pEvent->accept();
    return;
  }
  m_Closed = true;
  // Must precede _StopWorker: a job asleep in ShowMsgBox wakes only when its request is answered,
  // and waiting for the worker first would hang.
  _CancelBoxes();
  _StopWorker();
  // The worker has ended by now, so no job can start the server while it stops.
  RSRV_Stop();
  pEvent->accept();
}
