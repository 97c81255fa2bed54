/* MainWindow: construction, filling the table, the selection, the two
 * jobs' results and the close that waits for the worker. */
#include "MainWindow.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalMapper>
#include <QTableWidget>

#include "AboutDialog.h"
#include "GUI_WINDOW.h"
#include "QTUTIL.h"
#include "VERSION.h"

// Shows the found installations as rows with check boxes and drives two worker jobs that share the
// one record _Job. The constructor posts the search, whose completion fills the table or, in quiet
// mode, closes the window; "&Ok" copies the check boxes into the records and posts the update,
// which ends in a close or an error box with Retry. Completions run on the worker thread and touch
// no widget: they emit queued signals, and the slots do the work on the GUI thread. Closing stops
// the worker before the records are freed.
const char DLLUPD_WIKI_URL[] = "https://wiki.kovren.com/index.php/Zelvo_DLL_Updater";

// Built on the first call and kept in a static buffer, so the pointer stays valid. The minor
// number has at least two digits: 9 and 5 give "V9.05".
const char* DLLUPD_GetTitle(void) {
  static char acTitle[128];
  if (acTitle[0] == 0) {
    char acVersion[32];
    snprintf(acVersion, sizeof(acVersion), "V%d.%.2d", VERSION_MAJOR, VERSION_MINOR);
    snprintf(acTitle, sizeof(acTitle), "Kovren %s %s%s", "Zelvo DLL Updater", acVersion, "");
  }
  return acTitle;
}

namespace {
enum { SIG_UPDATE, SIG_CLOSE, SIG_ERROR };
}

void DLLUPD_OnFindDone(DLLUPD_JOB* pJob) {
  MainWindow* pWin = (MainWindow*)pJob->pWindow;
  // Quiet mode goes straight to the close, so the table is never filled and no update is posted.
  pWin->StoreAndSignal(pWin->IsQuiet() ? SIG_CLOSE : SIG_UPDATE, nullptr);
}

void DLLUPD_OnUpdateDone(DLLUPD_JOB* pJob) {
  MainWindow* pWin = (MainWindow*)pJob->pWindow;
  // This buffer ends with the function, so StoreAndSignal copies the text into the window before
  // it signals.
  char ac[4096];
  int Show = DLLUPD_BuildUpdateReport(pJob, ac, sizeof(ac));
  pWin->StoreAndSignal(Show ? SIG_ERROR : SIG_CLOSE, ac);
}

// Emitting under the lock cannot block on a slot, because the connections are queued: the slots
// run later, from the GUI thread's event loop, and take the mutex themselves.
void MainWindow::StoreAndSignal(int Kind, const char* sText) {
  SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
  if (Kind == SIG_UPDATE) {
    emit Signal_UpdateGUI();
  } else if (Kind == SIG_CLOSE) {
    emit Signal_Close();
  } else {
    snprintf(_acError, sizeof(_acError), "%s", sText);
    // A queued connection carries the pointer, not the text, so it must point to a member that
    // outlives this call.
    emit Signal_Error(_acError);
  }
  SYS_MUTEX_Unlock(_pGuiMutex);
}

// The mutex, the signal connections and the widgets must all exist before the search is posted at
// the end, since its completion may run while the constructor is still finishing.
MainWindow::MainWindow(int argc, char** argv) : QMainWindow(nullptr), _Closed(false) {
  // Leaves the list empty, so loops over pFirst do nothing until the search has filled it.
  memset(&_Job, 0, sizeof(_Job));
  _Job.pWindow = this;
  _acError[0] = 0;
  _pGuiMutex = SYS_MUTEX_Create(nullptr);
  // Only the first argument counts, in either case: "/q" and "/Q" both work.
  _Quiet = argc > 1 && argv[1] != nullptr && strcasecmp(argv[1], "/q") == 0;
  QMenu* pFile = QTUTIL_CreateMenu(this, "&File", menuBar());
  QTUTIL_CreateAction(this, pFile, "E&xit", "Alt+X", this, SLOT(_OnActionExit()));
  QMenu* pHelp = QTUTIL_CreateMenu(this, "&Help", menuBar());
  QTUTIL_CreateAction(this, pHelp, "&About", "F1", this, SLOT(_OnActionAbout()));
  QTUTIL_CreateAction(this, pHelp, "&Wiki", "F2", this, SLOT(_OnActionWiki()));
  char ac[256];
  snprintf(ac, sizeof(ac), "Searching for applications that can be updated to V%s of the Zelvo software:", DLLUPD_VERSION_TEXT);
  _pHeading = QTUTIL_CreateLabel(this, ac);
  _pInfo = QTUTIL_CreateLabel(this,
                              "Select the ones you would like to replace by this version.\n"
                              "The previous version will be renamed and kept in the same folder, allowing manual \"undo\".\n"
                              "In case of doubt, do not replace existing DLL(s).\n"
                              "You can always perform this operation at a later time via start menu.\n");
  _pBtnSelAll = QTUTIL_CreateFixedButton(this, "Select &All", this, SLOT(_Slot_OnBtnSelAll()));
  _pBtnSelNone = QTUTIL_CreateFixedButton(this, "Select &None", this, SLOT(_Slot_OnBtnSelNone()));
  _pBtnOK = QTUTIL_CreateFixedButton(this, "&Ok", this, SLOT(_Slot_OnBtnOK()));
  _pBtnCancel = QTUTIL_CreateFixedButton(this, "&Cancel", this, SLOT(_Slot_OnBtnCancel()));
  _pTable = QTUTIL_CreateTableWidget(this, nullptr, 1, 750);
  _pTable->setMinimumWidth(750);
  _pTable->verticalHeader()->setDefaultSectionSize(_pTable->verticalHeader()->minimumSectionSize());
  _pTable->horizontalHeader()->hide();
  _pTable->horizontalHeader()->setStretchLastSection(true);
  // Lets eventFilter see the Space key before the table handles it.
  _pTable->installEventFilter(this);
  connect(_pTable, SIGNAL(cellDoubleClicked(int, int)), this, SLOT(_Slot_OnCellDoubleClicked(int, int)));
  // Turns a check box's change into its row number, so one slot serves all rows.
  _pMapper = new QSignalMapper(this);
  connect(_pMapper, SIGNAL(mappedInt(int)), this, SLOT(_Slot_OnChkBoxStateChanged(int)));
  // Queued explicitly, so that the slots run on this window's thread although the worker emits.
  connect(this, SIGNAL(Signal_UpdateGUI()), this, SLOT(_Slot_OnGUIUpdate()), Qt::QueuedConnection);
  connect(this, SIGNAL(Signal_Close()), this, SLOT(_Slot_OnSignalClose()), Qt::QueuedConnection);
  connect(this, SIGNAL(Signal_Error(const char*)), this, SLOT(_Slot_OnSignalError(const char*)), Qt::QueuedConnection);
  setTabOrder(_pTable, _pBtnSelNone);
  setTabOrder(_pBtnSelNone, _pBtnSelAll);
  setTabOrder(_pBtnSelAll, _pBtnOK);
  setTabOrder(_pBtnOK, _pBtnCancel);
  QGridLayout* pGrid = new QGridLayout();
  pGrid->addWidget(_pHeading, 0, 0);
  pGrid->addWidget(_pTable, 1, 0);
  QHBoxLayout* pSel = new QHBoxLayout();
  pSel->addWidget(_pBtnSelNone);
  pSel->addWidget(_pBtnSelAll);
  pSel->addStretch(1);
  pGrid->addLayout(pSel, 2, 0);
  pGrid->addWidget(_pInfo, 3, 0);
  QHBoxLayout* pOkCancel = new QHBoxLayout();
  pOkCancel->addWidget(_pBtnOK);
  pOkCancel->addWidget(_pBtnCancel);
  // Shares grid cell (3, 0) with the info text; the alignment puts the buttons into its lower
  // right corner.
  pGrid->addLayout(pOkCancel, 3, 0, Qt::AlignBottom | Qt::AlignRight);
  QTUTIL_CreateCentralWidget(this, pGrid);
  setWindowTitle(QString::fromLatin1(DLLUPD_GetTitle()));
  GUI_CenterOnScreenOf(this, centralWidget());
  setFixedSize(sizeHint());
  _pBtnOK->setFocus();
  QShortcut* pCtrlA = new QShortcut(QKeySequence(QStringLiteral("Ctrl+A")), this);
  connect(pCtrlA, SIGNAL(activated()), this, SLOT(_Slot_OnBtnSelAll()));
  // The selection controls stay off until the search has delivered at least one row.
  _pBtnSelAll->setEnabled(false);
  _pBtnSelNone->setEnabled(false);
  _pTable->setEnabled(false);
  _pBtnOK->setEnabled(false);  /* "&Ok" is enabled only while no job runs: the job owns _Job */
  if (!_Quiet) show();
  DLLUPD_StartWorker();
  DLLUPD_PostJob(&_Job, DLLUPD_JOB_FIND, DLLUPD_OnFindDone);
}

MainWindow::~MainWindow() {
  if (!_Closed) {  /* deleted without a close: the same order */
    DLLUPD_StopWorker(nullptr);
    DLLUPD_FreeInstallations(&_Job);
  }
  // The worker has been stopped on either path by now, so no completion can still want this mutex.
  SYS_MUTEX_Delete(&_pGuiMutex);
}

void MainWindow::_Slot_OnGUIUpdate() {
  /* The worker wrote the records before it emitted under this lock. */
  SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
  // Row counts along with the list, so a table row and its record have the same position; _Toggle
  // relies on that.
  int Row = 0;
  for (DLLUPD_INSTALL* p = _Job.pFirst; p != nullptr; p = p->pNext, ++Row) {
    QWidget* pCell = new QWidget();
    QCheckBox* pBox = QTUTIL_CreateCheckBox(pCell, "", nullptr, nullptr, nullptr);
    pBox->setFixedSize(pBox->sizeHint());
    // Checked before the signal is connected, otherwise filling the table would select each row in
    // turn and move the focus.
    pBox->setChecked(true);
    connect(pBox, SIGNAL(stateChanged(int)), _pMapper, SLOT(map()));
    _pMapper->setMapping(pBox, Row);
    char acVer[16], ac[DLLUPD_TEXT_LEN * 2 + 40];
    // Only one folder is shown: that of DLLUPD_V32 if it is to be replaced, else that of
    // DLLUPD_V64.
    const char* sDir = p->aReplace[DLLUPD_V32] ? p->aacDllDir[DLLUPD_V32] : p->aacDllDir[DLLUPD_V64];
    snprintf(ac, sizeof(ac), "%s (DLL V%s in \"%s\")", p->acName, DLLUPD_FormatVersion(p->DllVersion, acVer, sizeof(acVer)), sDir);
    QLabel* pLabel = new QLabel(QString::fromLocal8Bit(ac), pCell);
    QHBoxLayout* pBoxLayout = new QHBoxLayout();
    pBoxLayout->setContentsMargins(2, 0, 2, 0);
    pBoxLayout->addWidget(pBox);
    QHBoxLayout* pLabelLayout = new QHBoxLayout();
    pLabelLayout->setContentsMargins(1, 0, 1, 0);
    pLabelLayout->addWidget(pLabel);
    QHBoxLayout* pRow = new QHBoxLayout(pCell);
    pRow->setContentsMargins(0, 0, 0, 0);
    pRow->setSpacing(0);
    pRow->addLayout(pBoxLayout);
    pRow->addLayout(pLabelLayout, 1);
    _pTable->insertRow(Row);
    _pTable->setCellWidget(Row, 0, pCell);
    // The record borrows the box, which belongs to the cell; closeEvent clears the pointer.
    p->pCheckBox = pBox;
  }
  char ac[256];
  snprintf(ac, sizeof(ac), "%u application%s found that can be updated to V%s of the Zelvo software:", (unsigned)Row,
           Row == 1 ? "" : "s", DLLUPD_VERSION_TEXT);
  _pHeading->setText(QString::fromLatin1(ac));
  SYS_MUTEX_Unlock(_pGuiMutex);
  // Enabled even with no rows: an update with nothing selected reports no failure and so just
  // closes the window.
  _pBtnOK->setEnabled(true);
  _pBtnOK->setFocus();
  if (Row > 0) {
    _pBtnSelAll->setEnabled(true);
    _pBtnSelNone->setEnabled(true);
    _pTable->setEnabled(true);
  }
}

void MainWindow::_Slot_OnSignalClose() { close(); }
void MainWindow::_Slot_OnBtnCancel() { close(); }
void MainWindow::_OnActionExit() { close(); }

void MainWindow::_Slot_OnSignalError(const char* sText) {
  // Must come before the box, because Retry calls _Slot_OnBtnOK, which returns at once while the
  // button is disabled.
  _pBtnOK->setEnabled(true);  /* the update has ended */
  QMessageBox Box(QMessageBox::Warning, QStringLiteral("Failed to update Zelvo dependencies"), QString::fromLocal8Bit(sText),
                  QMessageBox::Ok | QMessageBox::Retry, this);
  if (Box.exec() == QMessageBox::Retry) {
    // Runs the update again for every checked row, including tools that succeeded before; their
    // existing backups are kept.
    _Slot_OnBtnOK();
  } else {
    close();
  }
}

void MainWindow::_Slot_OnBtnOK() {
  if (!_pBtnOK->isEnabled()) {
    return;  /* a job runs: posting its record again would take it from under it */
  }
  // Disabled before posting and enabled again only when a result arrives, so _Job is never queued
  // twice.
  _pBtnOK->setEnabled(false);
  SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
  for (DLLUPD_INSTALL* p = _Job.pFirst; p != nullptr; p = p->pNext) {
    // The worker reads Selected and not the widgets, which belong to the GUI thread.
    if (p->pCheckBox != nullptr) p->Selected = ((QCheckBox*)p->pCheckBox)->isChecked() ? 1 : 0;
  }
  SYS_MUTEX_Unlock(_pGuiMutex);
  DLLUPD_PostJob(&_Job, DLLUPD_JOB_UPDATE, DLLUPD_OnUpdateDone);
}

// Each box that changes calls _Slot_OnChkBoxStateChanged at once, which selects its row and may
// scroll the table. The current row and the scroll position are therefore saved first and restored
// afterwards. That slot takes no lock, so holding the mutex here is no obstacle.
void MainWindow::_SetAll(bool Checked) {
  SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
  int Scroll = _pTable->verticalScrollBar()->value();
  int Row = _pTable->currentRow();
  for (DLLUPD_INSTALL* p = _Job.pFirst; p != nullptr; p = p->pNext) {
    if (p->pCheckBox != nullptr) ((QCheckBox*)p->pCheckBox)->setChecked(Checked);
  }
  // Row is -1 when there was no current row. The scroll value comes last, because selecting a row
  // can scroll.
  if (Row >= 0) _pTable->selectRow(Row);
  _pTable->verticalScrollBar()->setValue(Scroll);
  SYS_MUTEX_Unlock(_pGuiMutex);
}

void MainWindow::_Slot_OnBtnSelAll() {
  // Ctrl+A reaches this slot without the button, so the disabled state has to be checked here.
  if (_pBtnSelAll->isEnabled()) _SetAll(true);
}
void MainWindow::_Slot_OnBtnSelNone() { _SetAll(false); }

// Finds the record by counting to Row; a row beyond the list changes nothing.
void MainWindow::_Toggle(int Row) {
  SYS_MUTEX_Lock(_pGuiMutex, SYS_INFINITE);
  int i = 0;
  for (DLLUPD_INSTALL* p = _Job.pFirst; p != nullptr; p = p->pNext, ++i) {
    if (i == Row && p->pCheckBox != nullptr) {
      QCheckBox* pBox = (QCheckBox*)p->pCheckBox;
      pBox->setChecked(!pBox->isChecked());
      break;
    }
  }
  SYS_MUTEX_Unlock(_pGuiMutex);
}

void MainWindow::_Slot_OnCellDoubleClicked(int Row, int) { _Toggle(Row); }

void MainWindow::_Slot_OnChkBoxStateChanged(int Row) {
  _pTable->selectRow(Row);
  // Clicking a box takes the focus away; giving it back lets Space and the arrow keys go on from
  // this row.
  _pTable->setFocus();
}

bool MainWindow::eventFilter(QObject* pObj, QEvent* pEvent) {
  if (pObj == _pTable && pEvent->type() == QEvent::KeyPress && ((QKeyEvent*)pEvent)->key() == Qt::Key_Space) {
    int Row = _pTable->currentRow();
    if (_pTable->rowCount() > 0 && Row >= 0) _Toggle(Row);
    // Space is consumed even without a current row, so the table never acts on it itself.
    return true;
  }
  return QMainWindow::eventFilter(pObj, pEvent);
}

void MainWindow::_OnActionAbout() {
  AboutDialog Dlg(this, DLLUPD_GetTitle());
  Dlg.exec();
}

void MainWindow::_OnActionWiki() {
  if (QTUTIL_OpenUrl(DLLUPD_WIKI_URL) == 0) return;
  char ac[512];
  snprintf(ac, sizeof(ac), "Failed to open Zelvo DLL-Updater-Wiki at:\n\"%s\"", DLLUPD_WIKI_URL);
  QMessageBox::warning(this, QStringLiteral("Failed to open Zelvo DLL-Updater-Wiki"), QString::fromLatin1(ac),
                       QMessageBox::Ok);
}

// Blocks the GUI thread until the worker has stopped. The mutex must not be held here, since the
// job's completion needs it to finish. _Closed makes a second close skip the cleanup.
void MainWindow::closeEvent(QCloseEvent* pEvent) {
  if (!_Closed) {
    _Closed = true;
    DLLUPD_StopWorker(nullptr);  /* the running job ends first: it uses the records */
    for (DLLUPD_INSTALL* p = _Job.pFirst; p != nullptr; p = p->pNext) p->pCheckBox = nullptr;
    DLLUPD_FreeInstallations(&_Job);
  }
  pEvent->accept();
  if (_Quiet) QCoreApplication::quit();  /* a window never shown does not end the loop by closing */
}

int DLLUPD_Main(int argc, char** argv) {
  QApplication* pApp = new QApplication(argc, argv);
  QTUTIL_InitApplication();
  MainWindow* pWin = new MainWindow(argc, argv);
  int r = pApp->exec();
  // Widgets must be gone before the QApplication is.
  delete pWin;
  delete pApp;
  return r;
}
