/*
 * MainWindow (ParviLite): building the window, the buttons' jobs and their
 * completions, the refresh and closing.
 */
#include "MainWindow.h"

#include <string.h>

#include <string>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

#include "AboutDialog.h"
#include "CustLineEdit.h"
#include "CustTextView.h"
#include "GUI_WINDOW.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL.h"

namespace {

const QTUTIL_MARGINS _Margins4 = {4, 4, 4, 4};

// The grid has no parent yet; it gets its owner when it is handed to a group box.
QGridLayout* _Grid4(void) {
  return QTUTIL_CreateGridLayoutMargins(nullptr, &_Margins4);
}

// Passed to LITE_StopWorker to be called while it waits. It handles pending events for at most
// about 10 ms per call, so a job that waits for a message box shown by the GUI thread can still
// finish.
void _ProcessEvents(void) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

// Sets up the three job records that live in the window, then the widgets, and shows itself. The
// records are reused for later button presses, so the window must outlive a job that is using one.
MainWindow::MainWindow(QWidget* pParent)
    : QMainWindow(pParent),
      m_pLog(nullptr),
      m_pEditDataFile(nullptr),
      m_pEditAddr(nullptr),
      m_pGroupAddr(nullptr),
      m_pBtnSelFile(nullptr),
      m_pBtnErase(nullptr),
      m_pBtnProg(nullptr),
      m_pStatus(nullptr),
      m_pGUIMutex(SYS_MUTEX_Create(nullptr)),
      m_Busy(false),
      m_ClosePending(false),
      m_DeviceValue48(0),
      m_Closed(false) {
  UTIL_CopyString(m_acStatus, "Ready", sizeof(m_acStatus));
  m_acLastFile[0] = 0;
  _InitJob(&m_JobDownload, LITE_JOB_DOWNLOAD);
  _InitJob(&m_JobErase, LITE_JOB_ERASE_CHIP);
  _InitJob(&m_JobDataFile, LITE_JOB_DATA_FILE_INFO);
  // Queued, because completions emit the signal on the worker thread and RequestRefresh emits it
  // with the mutex held; the slot takes the same mutex later, on the GUI thread.
  QTUTIL_Connect(this, SIGNAL(Signal_UpdateGUI()), this, SLOT(_SlotOnGUIUpdate()), Qt::QueuedConnection);
  _BuildUi();
  setWindowTitle(LITE_GetAppTitle());
  // The size is fixed once the widgets exist, as sizeHint() depends on them.
  setFixedSize(sizeHint());
  GUI_CenterOnScreenOf(this, centralWidget());
  statusBar()->setSizeGripEnabled(false);
  m_pBtnProg->setFocus();
  // Called directly, so the buttons, the address group and the status are right before the window
  // appears.
  _SlotOnGUIUpdate();
  show();
}

MainWindow::~MainWindow() {
  if (!m_Closed) {
    LITE_StopWorker(_ProcessEvents);  // the jobs hold this window's records
  }
  // Deleted after the worker has ended, because the completions lock it.
  SYS_MUTEX_Delete(&m_pGUIMutex);
}

// Clears the whole record and sets the callbacks again, so it must not be called while the job is
// queued or running. The buttons are disabled while m_Busy is set, which keeps that from
// happening. FreeAfter stays 0, so the cleanup does not free these members.
void MainWindow::_InitJob(LITE_JOB* pJob, uint32_t Id) {
  LITE_InitJob(pJob, Id, this);
  pJob->pfDone = _OnDone;
  pJob->pfInfo = _OnInfo;
  pJob->pfError = _OnError;
  pJob->pUser = this;
}

// Device, interface and speed are read from the settings once, here; the labels do not follow
// later changes.
void MainWindow::_BuildUi(void) {
  const LITE_SETTINGS* pSettings = LITE_GetSettings();
  char                 acSpeed[32];
  QWidget*             pCentral = new QWidget();
  QGridLayout*         pTop = QTUTIL_CreateGridLayoutMargins(pCentral, &_Margins4);
  //
  // Target: device, interface and speed side by side.
  //
  QGridLayout* pTarget = _Grid4();
  QGridLayout* pDev = _Grid4();
  pDev->addWidget(QTUTIL_CreateLabel(nullptr, pSettings->acDevice), 0, 0);
  pTarget->addWidget(QTUTIL_CreateGroupBox(nullptr, "Device", pDev), 0, 0);
  QGridLayout* pIF = _Grid4();
  // The name may be null, in which case the label is left empty.
  const char*  sIF = LITE_GetInterfaceName(pSettings->InterfaceRow);
  pIF->addWidget(QTUTIL_CreateLabel(nullptr, sIF != nullptr ? sIF : ""), 0, 0);
  pTarget->addWidget(QTUTIL_CreateGroupBox(nullptr, "Interface", pIF), 0, 1);
  QGridLayout* pSpeed = _Grid4();
  // A SpeedKHz of 4000 gives "4000 kHz".
  PRINTF_Snprintf(acSpeed, (int32_t)sizeof(acSpeed), "%d kHz", (int)pSettings->SpeedKHz);
  pSpeed->addWidget(QTUTIL_CreateLabel(nullptr, acSpeed), 0, 0);
  pTarget->addWidget(QTUTIL_CreateGroupBox(nullptr, "Speed", pSpeed), 0, 2);
  pTop->addWidget(QTUTIL_CreateGroupBox(nullptr, "Target", pTarget), 0, 0, 1, 2);
  //
  // Data file and programming address.
  //
  QGridLayout* pFile = _Grid4();
  m_pEditDataFile = QTUTIL_CreateLineEdit(nullptr, "", 1);
  m_pEditDataFile->setMaximumWidth(300);
  // textChanged is also emitted by setText(), so choosing a file in the dialog runs the same slot
  // as typing.
  QTUTIL_Connect(m_pEditDataFile, SIGNAL(textChanged(const QString&)), this, SLOT(_SlotOnLEditDataFile(const QString&)));
  m_pBtnSelFile = QTUTIL_CreateFixedButton(nullptr, "...", this, SLOT(_SlotOnBtnSelDataFile()));
  pFile->addWidget(m_pEditDataFile, 0, 0);
  pFile->addWidget(m_pBtnSelFile, 0, 1);
  pTop->addWidget(QTUTIL_CreateGroupBox(nullptr, "Data File (bin / hex / mot / srec / ...)", pFile), 1, 0);
  QGridLayout* pAddr = _Grid4();
  m_pEditAddr = QTUTIL_CreateLineEdit(nullptr, "0x00000000", 0);
  m_pEditAddr->setFixedSize(m_pEditAddr->sizeHint());
  pAddr->addWidget(m_pEditAddr, 0, 0);
  m_pGroupAddr = QTUTIL_CreateGroupBox(nullptr, "Prog. addr.", pAddr);
  QSizePolicy Policy = m_pGroupAddr->sizePolicy();
  Policy.setRetainSizeWhenHidden(true);  // the window keeps its size when the group comes and goes
  m_pGroupAddr->setSizePolicy(Policy);
  pTop->addWidget(m_pGroupAddr, 1, 1);
  //
  // The actions and the log.
  //
  m_pBtnErase = QTUTIL_CreatePushButton(nullptr, "Erase Chip", this, SLOT(_SlotOnBtnEraseChip()));
  pTop->addWidget(m_pBtnErase, 2, 0, 1, 2);
  m_pBtnProg = QTUTIL_CreatePushButton(nullptr, "Program Device", this, SLOT(_SlotOnBtnProgDevice()));
  pTop->addWidget(m_pBtnProg, 3, 0, 1, 2);
  // A copy of the default configuration, so changing the mode affects this view alone.
  CUSTTEXTVIEW_CONFIG Config = CUSTTEXTVIEW_DefaultConfig;
  Config.Mode = CUSTTEXTVIEW_MODE_ANSI;
  m_pLog = new CustTextView(nullptr, &Config);
  m_pLog->setMinimumSize(300, 300);
  QGridLayout* pLog = _Grid4();
  pLog->addWidget(m_pLog, 0, 0);
  pTop->addWidget(QTUTIL_CreateGroupBox(nullptr, "Log", pLog), 4, 0, 1, 2);
  setCentralWidget(pCentral);
  //
  // Menus and status bar.
  //
  QMenu* pFileMenu = QTUTIL_CreateMenu(this, "&File", menuBar());
  QTUTIL_CreateAction(this, pFileMenu, "E&xit", "Alt+X", this, SLOT(_SlotOnActionExit()));
  QMenu* pHelpMenu = QTUTIL_CreateMenu(this, "&Help", menuBar());
  QTUTIL_CreateAction(this, pHelpMenu, "&About", "F1", this, SLOT(_SlotOnActionAbout()));
  m_pStatus = QTUTIL_CreateLabel(nullptr, "Ready");
  statusBar()->addWidget(m_pStatus);
}

/*********************************************************************
 * Completions and outputs (worker thread)
 */
void MainWindow::_OnDone(LITE_JOB* pJob) {
  // Normally runs on the worker thread, but the button handlers call it themselves when posting
  // fails. It resets the state whatever the job's Result is; failures of the target jobs have been
  // logged through pfError by then.
  MainWindow* pSelf = static_cast<MainWindow*>(pJob->pUser);
  SYS_MUTEX_Lock(pSelf->m_pGUIMutex, SYS_INFINITE);
  // This gives the record back to the GUI thread, which may clear it for the next job at once.
  // pJob must not be read after the unlock; pSelf was taken from it before.
  pSelf->m_Busy = false;
  UTIL_CopyString(pSelf->m_acStatus, "Ready", sizeof(pSelf->m_acStatus));
  SYS_MUTEX_Unlock(pSelf->m_pGUIMutex);
  // RequestRefresh takes the mutex itself, so it is called after the unlock.
  pSelf->RequestRefresh();
}

void MainWindow::_OnInfo(LITE_JOB* pJob, const char* sText) {
  MainWindow* pSelf = static_cast<MainWindow*>(pJob->pUser);
  std::string s(sText);
  s += "\n";
  // Jobs report from the worker thread, so the text goes to the log through the asynchronous call
  // and not straight into the widget.
  CustTextView::AddTextAsync(pSelf->m_pLog, s.c_str());
}

void MainWindow::_OnError(LITE_JOB* pJob, const char* sText) {
  MainWindow* pSelf = static_cast<MainWindow*>(pJob->pUser);
  pSelf->_LogError(sText);
}

void MainWindow::_LogError(const char* sText) {
  // "Could not connect to target." becomes "ERROR: Could not connect to target." and a line end.
  std::string s("ERROR: ");
  s += sText;
  s += "\n";
  CustTextView::AddTextAsync(m_pLog, s.c_str());
}

void MainWindow::_OnDeviceInfoDone(LITE_JOB* pJob) {
  MainWindow* pSelf = static_cast<MainWindow*>(pJob->pUser);
  SYS_MUTEX_Lock(pSelf->m_pGUIMutex, SYS_INFINITE);
  // The record was zeroed when it was allocated, so a failed lookup stores 0 here. m_Busy is left
  // alone, because this lookup was posted without setting it.
  pSelf->m_DeviceValue48 = pJob->DeviceValue48;
  SYS_MUTEX_Unlock(pSelf->m_pGUIMutex);
}

// May be called from another thread. It merely queues the refresh; _SlotOnGUIUpdate reads the
// state when it runs, so several requests in a row end in the same result.
void MainWindow::RequestRefresh(void) {
  SYS_MUTEX_Lock(m_pGUIMutex, SYS_INFINITE);
  emit Signal_UpdateGUI();
  SYS_MUTEX_Unlock(m_pGUIMutex);
}

bool MainWindow::IsBusy(void) {
  SYS_MUTEX_Lock(m_pGUIMutex, SYS_INFINITE);
  bool Busy = m_Busy;
  SYS_MUTEX_Unlock(m_pGUIMutex);
  return Busy;
}

// Returns 0 until a lookup has stored a value. The lock is needed because the worker thread writes
// it.
uint32_t MainWindow::GetDeviceValue48(void) {
  SYS_MUTEX_Lock(m_pGUIMutex, SYS_INFINITE);
  uint32_t v = m_DeviceValue48;
  SYS_MUTEX_Unlock(m_pGUIMutex);
  return v;
}

/*********************************************************************
 * Refresh
 */
void MainWindow::_SlotOnGUIUpdate(void) {
  static bool _InUpdate = false;  // once at a time (GUI thread)
  char        acStatus[LITE_STATUS_SIZE];
  bool        Busy;
  bool        CloseNow;

  // Changing widgets can lead back into this slot; the nested call returns and leaves the work to
  // the outer one.
  if (_InUpdate) {
    return;
  }
  _InUpdate = true;
  // The shared state is copied in one go, and the widgets are changed without the mutex so that
  // the worker is not held up.
  SYS_MUTEX_Lock(m_pGUIMutex, SYS_INFINITE);
  Busy = m_Busy;
  // A close that was asked for during a job is carried out once the job is over.
  CloseNow = m_ClosePending && !m_Busy;
  UTIL_CopyString(acStatus, m_acStatus, sizeof(acStatus));
  SYS_MUTEX_Unlock(m_pGUIMutex);
  m_pBtnSelFile->setEnabled(!Busy);
  m_pBtnErase->setEnabled(!Busy);
  m_pBtnProg->setEnabled(!Busy);
  // The address applies to binary files, so the group is shown for those. Its place in the layout
  // is kept while it is hidden.
  m_pGroupAddr->setVisible(LITE_IsBinFile(m_pEditDataFile->text().toLocal8Bit().constData()) != 0);
  m_pStatus->setText(QString::fromLatin1(acStatus));
  // Reset before close(), since closing may run this slot again, and that call must not be turned
  // away.
  _InUpdate = false;
  if (CloseNow) {
    close();
  }
}

// Has to be called before the job is posted. If it came after, a quick job could run _OnDone
// first, and m_Busy would then be set with nothing left to clear it, leaving the buttons disabled.
void MainWindow::_SetBusy(const char* sStatus) {
  SYS_MUTEX_Lock(m_pGUIMutex, SYS_INFINITE);
  m_Busy = true;
  UTIL_CopyString(m_acStatus, sStatus, sizeof(m_acStatus));
  SYS_MUTEX_Unlock(m_pGUIMutex);
  _SlotOnGUIUpdate();
}

/*********************************************************************
 * Buttons and the data-file field
 */
void MainWindow::_SlotOnBtnSelDataFile(void) {
  char acPath[LITE_MAX_PATH];

  // A cancelled dialog, an empty path or the path chosen last time changes nothing.
  if (QTUTIL_GetOpenFileName(this, acPath, (int)sizeof(acPath), "Open data file", m_acLastFile,
                             "Data files (*.bin *.hex *.mot *.srec *.s *.s19 *.s37);;All files (*.*)", nullptr,
                             0) != 0 ||
      acPath[0] == 0 || strcmp(acPath, m_acLastFile) == 0) {
    return;
  }
  // Runs _SlotOnLEditDataFile at once through textChanged, before the lines below.
  m_pEditDataFile->setText(QString::fromLocal8Bit(acPath));
  std::string sLine = std::string("Selected file: ") + acPath + "\n";
  CustTextView::AddTextAsync(m_pLog, sLine.c_str());
  UTIL_CopyString(m_acLastFile, acPath, sizeof(m_acLastFile));
  _InitJob(&m_JobDataFile, LITE_JOB_DATA_FILE_INFO);
  // A path that does not fit is reported in the log by LITE_SetJobDataFile. Returning here comes
  // before _SetBusy, so there is no busy state to undo.
  if (LITE_SetJobDataFile(&m_JobDataFile, acPath) != 0) {
    return;
  }
  _SetBusy("Opening data file...");
  if (LITE_PostJob(&m_JobDataFile) != 0) {
    // When posting fails the worker does not run the completion, so it is called here to clear the
    // busy state and enable the buttons again.
    _OnDone(&m_JobDataFile);
  }
}

void MainWindow::_SlotOnLEditDataFile(const QString& Text) {
  // Runs on each change of the text, so several lookups can be waiting at once. Each one has its
  // own heap record, freed after its completion; a single member record could not be queued twice.
  if (!LITE_IsBinFile(Text.toLocal8Bit().constData())) {
    LITE_JOB* pJob = LITE_AllocJob(LITE_JOB_GET_DEVICE_INFO, this);
    if (pJob != nullptr) {
      UTIL_CopyString(pJob->acDevice, LITE_GetSettings()->acDevice, sizeof(pJob->acDevice));
      pJob->pfDone = _OnDeviceInfoDone;
      pJob->pUser = this;
      LITE_PostJob(pJob);
    }
  }
  _SlotOnGUIUpdate();
}

void MainWindow::_SlotOnBtnEraseChip(void) {
  // Comes first because it sets pfError, through which LITE_FillTargetJob logs a device name that
  // is too long.
  _InitJob(&m_JobErase, LITE_JOB_ERASE_CHIP);
  if (LITE_FillTargetJob(&m_JobErase, LITE_GetSettings()) != 0) {
    return;
  }
  _SetBusy("Erasing...");
  if (LITE_PostJob(&m_JobErase) != 0) {
    _OnDone(&m_JobErase);
  }
  _SlotOnGUIUpdate();
}

void MainWindow::_SlotOnBtnProgDevice(void) {
  // Kept in a variable so that constData() stays valid while the path is checked and copied.
  QByteArray Path = m_pEditDataFile->text().toLocal8Bit();
  uint32_t   Addr = 0;

  if (Path.isEmpty()) {
    CustTextView::AddTextAsync(m_pLog, "ERROR: No data file selected.\n");
    return;
  }
  // The address is parsed for other file types too, even though its group is hidden then. The
  // initial text "0x00000000" gives address 0.
  if (LITE_ParseProgAddr(m_pEditAddr->text().toLatin1().constData(), &Addr) != 0) {
    CustTextView::AddTextAsync(m_pLog, "ERROR: Invalid programming address.\n");
    return;
  }
  _InitJob(&m_JobDownload, LITE_JOB_DOWNLOAD);
  if (LITE_SetJobDataFile(&m_JobDownload, Path.constData()) != 0 ||
      LITE_FillTargetJob(&m_JobDownload, LITE_GetSettings()) != 0) {
    return;
  }
  // Set after _InitJob, which clears the record. The address and the busy state are set before
  // posting, because the worker may start the job at once.
  m_JobDownload.ProgAddr = Addr;
  _SetBusy("Downloading...");
  if (LITE_PostJob(&m_JobDownload) != 0) {
    _OnDone(&m_JobDownload);
  }
  _SlotOnGUIUpdate();
}

/*********************************************************************
 * Menus and closing
 */
void MainWindow::_SlotOnActionExit(void) {
  close();
}

void MainWindow::_SlotOnActionAbout(void) {
  // The dialog is a child of this window but is deleted by hand, so that repeated use does not
  // collect dialogs until the window goes.
  AboutDialog* pAbout = new AboutDialog(this, LITE_GetAppTitle());
  pAbout->exec();
  delete pAbout;
}

// Closing during a job takes two steps. The first attempt is refused and sets m_ClosePending; when
// the job ends, _OnDone clears m_Busy and queues a refresh, which calls close() again. This time
// the window is not busy, so the worker is stopped and the close accepted.
void MainWindow::closeEvent(QCloseEvent* pEvent) {
  if (m_Closed) {
    pEvent->accept();
    return;
  }
  // The test and the new status text share one lock. _OnDone thus comes either before, and the
  // window closes now, or after, and its "Ready" replaces the text.
  SYS_MUTEX_Lock(m_pGUIMutex, SYS_INFINITE);
  bool Busy = m_Busy;
  if (Busy) {
    // The job may be writing flash: the window and the probe library stay
    // until its completion has run.
    m_ClosePending = true;
    UTIL_CopyString(m_acStatus, "A job is running; the window closes when it has finished.", sizeof(m_acStatus));
  }
  SYS_MUTEX_Unlock(m_pGUIMutex);
  if (Busy) {
    pEvent->ignore();
    // Called after the unlock, because the slot takes the mutex itself; it shows the new status
    // text.
    _SlotOnGUIUpdate();
    return;
  }
  LITE_StopWorker(_ProcessEvents);
  // Tells the destructor that the worker has been stopped, and lets a later close event through at
  // once.
  m_Closed = true;
  pEvent->accept();
}
