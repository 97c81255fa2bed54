/*
 * MainWindow: construction, the owner callbacks the worker calls, the GUI
 * update, the worker's message boxes, the about box and the close. The
 * tables are in MainWindow_Table.cpp, the row actions and dialogs in
 * MainWindow_Actions.cpp.
 */
#include <string.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalMapper>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "AboutDialog.h"
#include "ConfigProgDialog.h"
#include "CustTextView.h"
#include "MainWindow.h"
#include "PCFG.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "SYS.h"

/*********************************************************************
 * Owner callbacks (worker thread, GUI mutex held for the first two)
 */
static void _OwnerUpdateGUI(GUI_OWNER* pOwner) { emit MainWindow::FromOwner(pOwner)->Signal_UpdateGUI(); }
// The emission only posts an event, because the constructor connects the signal queued. The box
// itself opens later, when _Slot_OnMsgBox runs on the GUI thread.
static void _OwnerShowMsgBox(GUI_OWNER* pOwner) { emit MainWindow::FromOwner(pOwner)->Signal_MsgBox(); }
// Goes to the log view directly, without a signal of the window. The view must therefore exist
// before a job can log, which holds because the constructor posts its first job in its last step.
static void _OwnerLog(GUI_OWNER* pOwner, const char* sText) {
  CustTextView::AddTextAsync(MainWindow::FromOwner(pOwner)->LogView(), sText);
}
static const GUI_OWNER_FUNCS _OwnerFuncs = {_OwnerUpdateGUI, _OwnerShowMsgBox, _OwnerLog};

/* GetList and SortRows completions: the tables follow. */
static void _OnListDone(CFG_JOB* pJob) { MainWindow::FromOwner(APP_GetJobOwner(pJob))->OnListDone(); }

// Runs on the worker thread. The counter goes up only after the emission, so whoever sees a new
// count knows that the table update is already queued, though not that it has run. The counter is
// atomic because NumListsDone reads it without the GUI mutex.
void MainWindow::OnListDone() {
  GUI_Lock(&m_Owner);
  emit Signal_UpdateTbl();
  GUI_Unlock(&m_Owner);
  m_NumListsDone++;
}

/*********************************************************************
 * Construction
 */
static QLabel* _Heading(QWidget* pParent, const char* sText) { return QTUTIL_CreateLabel(pParent, sText); }

MainWindow::MainWindow()
    : QMainWindow(nullptr), m_pProgDlg(nullptr), m_pSysDlg(nullptr), m_NumListsDone(0), m_Closed(false),
      m_Filling(false), m_InGUIUpdate(false), m_HoldingGUIMutex(0), m_TblUpdatePending(false), m_pMenuRef(nullptr) {
  memset(&m_ConfigInfo, 0, sizeof(m_ConfigInfo));
  memset(&m_SysSettings, 0, sizeof(m_SysSettings));
  memset(m_aLists, 0, sizeof(m_aLists));
  /* 1. the worker and the GUI mutex */
  APP_InitWorker();
  // FromOwner casts the context back to MainWindow*, so it must be passed as exactly this type and
  // not as a pointer to a base class.
  GUI_InitOwner(&m_Owner, &_OwnerFuncs, this);
  /* 2. menus */
  QMenu* pFile = QTUTIL_CreateMenu(this, "&File", menuBar());
  QTUTIL_CreateAction(this, pFile, "E&xit", "Alt+X", this, SLOT(_Slot_OnMenuExit()));
  QMenu* pOptions = QTUTIL_CreateMenu(this, "&Options", menuBar());
  QTUTIL_CreateAction(this, pOptions, "Systemwide settings...", nullptr, this, SLOT(_Slot_OnMenuSystemSettings()));
  QMenu* pHelp = QTUTIL_CreateMenu(this, "&Help", menuBar());
  QTUTIL_CreateAction(this, pHelp, "&About", "F12", this, SLOT(_Slot_OnMenuAbout()));
  /* 3. the row context menu, one mapper per action */
  m_pMenu = new QMenu(this);
  m_pActConfigure = m_pMenu->addAction("&Configure");
  m_pMenu->addSeparator();
  m_pActUpdate = m_pMenu->addAction("&Update firmware");
  m_pActReplace = m_pMenu->addAction("&Replace firmware");
  m_pMenu->addSeparator();
  m_pActCopy = m_pMenu->addAction("Copy info");
  // Slots, actions and mappers belong together by index, so the two arrays here and m_apMapper
  // must keep the same order: 0 configure, 1 update, 2 replace, 3 copy info.
  static const char* const _asSlot[4] = {SLOT(_Slot_OnActConfigure(QObject*)), SLOT(_Slot_OnActUpdateFW(QObject*)),
                                         SLOT(_Slot_OnActReplaceFW(QObject*)), SLOT(_Slot_OnActCopyEmuInfo(QObject*))};
  QAction* apAct[4] = {m_pActConfigure, m_pActUpdate, m_pActReplace, m_pActCopy};
  for (int i = 0; i < 4; i++) {
    m_apMapper[i] = new QSignalMapper(this);
    // triggered() does not say which probe is meant; the mapper adds it as the object of
    // mappedObject. No object is mapped here, and map() emits nothing for an action that has no
    // mapping.
    QTUTIL_Connect(apAct[i], SIGNAL(triggered()), m_apMapper[i], SLOT(map()));
    QTUTIL_Connect(m_apMapper[i], SIGNAL(mappedObject(QObject*)), this, _asSlot[i]);
  }
  m_pSelMapper = new QSignalMapper(this);
  QTUTIL_Connect(m_pSelMapper, SIGNAL(mappedInt(int)), this, SLOT(_Slot_OnBtnSelEmus(int)));
  QWidget* pCentralParent = this;
  /* 4. logo and auto refresh */
  Q_INIT_RESOURCE(zelvoconfig);  /* the picture is in this library */
  QFile Logo(":/zelvoconfig/logo.png");
  // A picture that cannot be opened gives an empty array, so the label is then created from 0
  // bytes and construction goes on.
  QByteArray Png = Logo.open(QIODevice::ReadOnly) ? Logo.readAll() : QByteArray();
  QLabel* pLogo = QTUTIL_CreatePixmapLabel(pCentralParent, Png.constData(), (unsigned)Png.size(), "PNG", nullptr, 60);
  pLogo->setFixedWidth(pLogo->sizeHint().width());
  m_pChkRefresh = QTUTIL_CreateCheckBox(pCentralParent, "Auto refresh (On)", SIGNAL(clicked()), this,
                                        SLOT(_Slot_OnChkBoxRefresh()));
  // setChecked does not emit clicked(), so _Slot_OnChkBoxRefresh does not run yet. It must not,
  // since the counter label that it can write to is only created in step 9.
  m_pChkRefresh->setChecked(true);
  QHBoxLayout* pTop = new QHBoxLayout;
  pTop->addWidget(pLogo);
  pTop->addStretch(1);
  pTop->addWidget(m_pChkRefresh, 0, Qt::AlignBottom);
  /* 5. USB table and its buttons */
  m_pTblUSB = CreateProbeTable(EMULIST_IF_USB);
  m_pTblUSB->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  QTUTIL_Connect(m_pTblUSB->horizontalHeader(), SIGNAL(sectionClicked(int)), this, SLOT(_Slot_OnUSBTblColClicked(int)));
  /* 6. TCP/IP table and its buttons */
  m_pTblIP = CreateProbeTable(EMULIST_IF_IP);
  m_pTblIP->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  QTUTIL_Connect(m_pTblIP->horizontalHeader(), SIGNAL(sectionClicked(int)), this, SLOT(_Slot_OnIPTblColClicked(int)));
  QVBoxLayout* pMain = new QVBoxLayout;
  pMain->addLayout(pTop);
  // The number sent for a button is 2 * table index + 1 for all, or + 0 for none. "Select all" of
  // the TCP/IP table (index 1) is thus 2 * 1 + 1 = 3, and "Select none" of the USB table is 0. It
  // reaches _Slot_OnBtnSelEmus through m_pSelMapper.
  static const struct {
    const char* sAll;
    const char* sNone;
    int All, None;
  } _aSel[2] = {{"&Select all", "&Select none", 1, 0}, {"&Select all", "&Select none", 3, 2}};
  QTableWidget* apTable[2] = {m_pTblUSB, m_pTblIP};
  const char* asHeading[2] = {"Connected via USB:", "Connected via TCP/IP:"};
  for (int i = 0; i < 2; i++) {
    pMain->addWidget(_Heading(pCentralParent, asHeading[i]));
    // The TCP/IP table has stretch 2 and the log below has 1, so they share the spare height about
    // 2 to 1.
    pMain->addWidget(apTable[i], i == 0 ? 0 : 2);  /* the USB table grows horizontally only */
    QHBoxLayout* pButtons = new QHBoxLayout;
    QPushButton* pAll = QTUTIL_CreateFixedButton(pCentralParent, _aSel[i].sAll, m_pSelMapper, SLOT(map()));
    QPushButton* pNone = QTUTIL_CreateFixedButton(pCentralParent, _aSel[i].sNone, m_pSelMapper, SLOT(map()));
    m_pSelMapper->setMapping(pAll, _aSel[i].All);
    m_pSelMapper->setMapping(pNone, _aSel[i].None);
    pButtons->addWidget(pAll);
    pButtons->addWidget(pNone);
    pButtons->addStretch(1);
    pMain->addLayout(pButtons);
  }
  /* 7. log */
  pMain->addWidget(_Heading(pCentralParent, "Log:"));
  m_pLog = QTUTIL_CreateTextView(pCentralParent);
  pMain->addWidget(m_pLog, 1);
  /* 8. buttons */
  QHBoxLayout* pBottom = new QHBoxLayout;
  m_pBtnUpdate = QTUTIL_CreateFixedButton(pCentralParent, "Update firmware of selected probes and programmers", this,
                                          SLOT(_Slot_OnBtnUpdateFW()));
  pBottom->addWidget(m_pBtnUpdate);
  pBottom->addStretch(1);
  pBottom->addWidget(QTUTIL_CreateFixedButton(pCentralParent, "Close", this, SLOT(_Slot_OnMenuExit())));
  pMain->addLayout(pBottom);
  /* 9. status bar */
  m_pLblReady = new QLabel("Ready", this);
  m_pLblCount = new QLabel("0 probes and programmers found", this);
  // Permanent widgets are not covered by temporary status messages. The two labels share the width
  // 3 to 1.
  statusBar()->addPermanentWidget(m_pLblReady, 3);
  statusBar()->addPermanentWidget(m_pLblCount, 1);
  /* 10. queued connections, central widget, title */
  QTUTIL_Connect(this, SIGNAL(Signal_MsgBox()), this, SLOT(_Slot_OnMsgBox()), Qt::QueuedConnection);
  // These connections must stay queued. The worker emits while it holds the GUI mutex, and this
  // slot takes the same mutex; called directly, it would also touch widgets outside the GUI
  // thread.
  QTUTIL_Connect(this, SIGNAL(Signal_UpdateGUI()), this, SLOT(_Slot_OnGUIUpdate()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(Signal_UpdateTbl()), this, SLOT(_Slot_OnTblUpdate()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(Signal_ShowEmuConfigDialog()), this, SLOT(_Slot_OnShowEmuConfig()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(Signal_ShowSysSettingsDialog()), this, SLOT(_Slot_OnShowSysSettings()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(Signal_CloseConfigProgDlg()), this, SLOT(_Slot_OnCloseConfigProgDlg()),
                 Qt::QueuedConnection);
  QTUTIL_CreateCentralWidget(this, pMain);
  setWindowTitle(QString::fromLatin1(APP_GetAppTitle()));
  /* 11. the lists */
  EMULIST_Init(&m_aLists[0]);
  EMULIST_Init(&m_aLists[1]);
  /* 12. the first log line */
  SYS_TIME t;
  SYS_GetLocalTime(&t);
  char ac[256];
  PRINTF_Snprintf(ac, sizeof(ac), "%s\nLogging started @ %04d-%02d-%02d %02d:%02d\r\n", APP_GetAppTitle(), (int)t.Year,
                  (int)t.Month, (int)t.Day, (int)t.Hour, (int)t.Minute);
  m_pLog->AddText(ac);
  /* 13. columns */
  SizeColumns();
  /* 14. size, show; afterwards the window may be made smaller */
  QSize Hint = sizeHint();
  // The window opens three times as wide as its hint, but no wider than the screen: a hint of 500
  // gives 1500, or 1280 on a screen with 1280 available. Without a screen the limit equals the
  // wanted width and has no effect. The width is forced through the minimum size, which is lowered
  // again after show().
  int Avail = screen() != nullptr ? screen()->availableGeometry().width() : Hint.width() * 3;
  setMinimumSize(qMin(Avail, Hint.width() * 3), Hint.height());
  // Needs the check box and the counter label. It passes the auto refresh state on before the
  // first refresh is posted.
  _Slot_OnGUIUpdate();
  show();
  setMinimumSize(minimumSizeHint());
  /* 15. the first refresh, which repeats itself */
  APP_GetList(&m_Owner, m_aLists, _OnListDone);
}

// The worker is closed first, because its jobs use the lists and the owner released below.
// m_Closed skips this when closeEvent has already done it.
MainWindow::~MainWindow() {
  if (!m_Closed) {
    m_Closed = true;
    APP_CloseWorker(&m_Owner);
  }
  delete m_pProgDlg;
  m_pProgDlg = nullptr;
  EMULIST_Exit(&m_aLists[0]);
  EMULIST_Exit(&m_aLists[1]);
  // The record can hold a probe's WiFi password. Unlike a plain memset before the end of an
  // object's life, this call is not optimized away.
  explicit_bzero(&m_ConfigInfo, sizeof(m_ConfigInfo));
  GUI_ExitOwner(&m_Owner);
}

// Index 1 is the display set. Each value other than EMULIST_IF_USB selects the TCP/IP list, and
// TableOf decides the same way, so list and table match.
EMU_LIST* MainWindow::DisplayList(uint32_t Interface) {
  return Interface == EMULIST_IF_USB ? &m_aLists[1].USB : &m_aLists[1].IP;
}

QTableWidget* MainWindow::TableOf(uint32_t Interface) const {
  return Interface == EMULIST_IF_USB ? m_pTblUSB : m_pTblIP;
}

/*********************************************************************
 * Worker reports
 */
void MainWindow::_Slot_OnGUIUpdate() {
  if (m_InGUIUpdate || m_Closed) {
    return;  /* re-entered through a slot it fired */
  }
  m_InGUIUpdate = true;
  GUI_Lock(&m_Owner);
  // The status text is taken once: emptying it marks it as shown, and a later update without a new
  // text leaves the label as it is. Both steps need the mutex, since the worker's reports fill the
  // text.
  if (m_Owner.acStatus[0] != '\0') {
    m_pLblCount->setText(QString::fromLatin1(m_Owner.acStatus));
    m_Owner.acStatus[0] = '\0';
  }
  GUI_Unlock(&m_Owner);
  int On = m_pChkRefresh->isChecked() ? 1 : 0;
  APP_SetAutoRefresh(On);
  m_pChkRefresh->setText(On ? "Auto refresh (On)" : "Auto refresh (Off)");
  m_InGUIUpdate = false;
}

// clicked() arrives after the box has changed, so the update already reads the new state.
void MainWindow::_Slot_OnChkBoxRefresh() { _Slot_OnGUIUpdate(); }

// Writes to the view directly and so belongs on the GUI thread; text from the worker goes through
// _OwnerLog.
void MainWindow::LogAndUpdate(const char* sText) {
  m_pLog->AddText(sText);
  _Slot_OnGUIUpdate();
}

/* The worker may hold the display-set mutex while it waits for the GUI
 * mutex (a refresh's status texts), so while a dialog holds the GUI mutex
 * the GUI thread takes no display lock: the table update that its event
 * loop delivers meanwhile is done once the mutex is released. */
void MainWindow::HoldGUIMutex() {
  GUI_Lock(&m_Owner);
  m_HoldingGUIMutex++;
}

void MainWindow::ReleaseGUIMutex() {
  m_HoldingGUIMutex--;
  GUI_Unlock(&m_Owner);
  // A count, not a flag, so that holds can nest: after two holds the first release leaves 1 and
  // the update keeps waiting. It runs only after the unlock, because it takes the display lock.
  // The pending mark is cleared before the call, so that a new deferral during it is not lost.
  if (m_HoldingGUIMutex == 0 && m_TblUpdatePending) {
    m_TblUpdatePending = false;
    _Slot_OnTblUpdate();
  }
}

void MainWindow::_Slot_OnMsgBox() {
  if (m_Closed) {
    return;
  }
  // Held until the box is answered, so that title, text and type stay unchanged while they are
  // shown. An empty title is passed as null, which makes GUI_ExecMsgBox use the application title.
  HoldGUIMutex();
  GUI_ExecMsgBox(this, m_Owner.acMsgTitle[0] != '\0' ? m_Owner.acMsgTitle : nullptr, m_Owner.acMsgText,
                 m_Owner.MsgType, GUI_MSGBOX_BTN_OK);
  GUI_AnswerMessageBox(&m_Owner);
  ReleaseGUIMutex();
}

void MainWindow::_Slot_OnMenuAbout() {
  AboutDialog* p = new AboutDialog(this, APP_GetAppTitle());
  p->exec();
  // Deleted here, since otherwise each opened box would stay with its parent until the window
  // goes.
  delete p;
}

/*********************************************************************
 * Closing
 */
void MainWindow::_Slot_OnMenuExit() { close(); }

// Can run more than once, as a window may be closed repeatedly. The flag, shared with the
// destructor, lets only the first pass close the worker.
void MainWindow::closeEvent(QCloseEvent* pEvent) {
  if (!m_Closed) {
    m_Closed = true;  /* from here on the queued reports of the worker are dropped */
    APP_CloseWorker(&m_Owner);
  }
  pEvent->accept();
}

void MainWindow::_Slot_OnCloseConfigProgDlg() {
  // The request may arrive when no dialog exists. The pointer is reset after the delete, so that
  // the destructor does not delete the dialog again.
  if (m_pProgDlg != nullptr) {
    m_pProgDlg->close();
    delete m_pProgDlg;
    m_pProgDlg = nullptr;
  }
}

/*********************************************************************
 * The message box of the window and the worker
 */
int GUI_ExecMsgBox(QWidget* pParent, const char* sTitle, const char* sText, int Type, int Buttons) {
  QMessageBox* pBox = new QMessageBox(pParent);
  pBox->setAttribute(Qt::WA_DeleteOnClose);
  pBox->setWindowFlags(pBox->windowFlags() & ~Qt::WindowMinimizeButtonHint);
  pBox->setModal(true);
  pBox->setWindowTitle(QString::fromLatin1(sTitle != nullptr ? sTitle : APP_GetAppTitle()));
  pBox->setText(QString::fromLatin1(sText));
  pBox->setIcon(Type == GUI_MSGBOX_WARNING    ? QMessageBox::Warning
                : Type == GUI_MSGBOX_CRITICAL ? QMessageBox::Critical
                                              : QMessageBox::Information);
  // Buttons is a bit mask: YES | NO shows both buttons. When none of the three bits is set, OK is
  // shown, so the box can always be answered.
  QMessageBox::StandardButtons Std = QMessageBox::NoButton;
  if (Buttons & GUI_MSGBOX_BTN_OK) {
    Std |= QMessageBox::Ok;
  }
  if (Buttons & GUI_MSGBOX_BTN_YES) {
    Std |= QMessageBox::Yes;
  }
  if (Buttons & GUI_MSGBOX_BTN_NO) {
    Std |= QMessageBox::No;
  }
  pBox->setStandardButtons(Std == QMessageBox::NoButton ? QMessageBox::Ok : Std);
  // With WA_DeleteOnClose set, exec() deletes the box before it returns. Only r may be used from
  // here on, and no delete may follow.
  int r = pBox->exec();
  // Gives 1 for No and 0 for OK or Yes. In a box with Yes and No, Escape counts as No under Qt's
  // escape button rule and so also gives 1.
  return r == QMessageBox::No ? 1 : 0;
}
