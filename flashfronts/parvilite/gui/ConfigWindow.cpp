/*
 * ConfigWindow: building the window, the settings and flash-information
 * jobs it starts, the bank table, the device chooser, OK and rejecting,
 * and the jobs' message boxes.
 *
 * The window reads the settings record only once the load job has
 * finished (its completion signals the GUI thread), so what it shows is
 * what the file holds, and the record is never read and written by two
 * threads at once.
 */
#include "ConfigWindow.h"

#include <string.h>

#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

#include "CustLineEdit.h"
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

#include "CDeviceSelectionDialog.h"
#include "CustComboBox.h"
#include "DEVSEL.h"
#include "DIALOG_CustMsgBox.h"
#include "MainWindow.h"
#include "QTUTIL.h"
#include "SYS_MEM.h"
#include "TIFSpeedComboBox.h"
#include "UTIL.h"
#include "ZELVO_API.h"

namespace {

// These values index _aColumn and are the column numbers passed to setItem and setCellWidget, so
// the two lists must keep the same order.
enum { COL_CHECK = 0, COL_BASE = 1, COL_NAME = 2, COL_LOADER = 3, NUM_COLS = 4 };

const QTUTIL_COLUMN _aColumn[NUM_COLS] = {{"", 0}, {"BaseAddr", 0}, {"Name", 0}, {"Loader", 0}};

/* A device of the probe library's database that the chooser offers: one
 * whose record has a non-zero word at byte offset 32 or 52. */
bool _IsListed(const ZELVO_DEVICE_INFO& Info) {
  uint32_t v32;
  uint32_t v52;
  // Reading by byte offset with memcpy avoids casting the address to uint32_t*, so alignment does
  // not matter. The record must be at least 56 bytes long, since the second word ends at 52 + 4.
  memcpy(&v32, (const uint8_t*)&Info + 32, sizeof(v32));
  memcpy(&v52, (const uint8_t*)&Info + 52, sizeof(v52));
  return v32 != 0 || v52 != 0;
}

}  // namespace

// Connects the signals, registers for message boxes, posts the settings load and then builds the
// widgets. The load may finish on the worker during _BuildUi, but its signal is queued, so the
// slot that fills the widgets waits for an event loop, such as the one the info box runs at the
// end. The constructor does not return until that box is closed.
ConfigWindow::ConfigWindow(QWidget* pParent)
    : QDialog(pParent),
      m_pEditDevice(nullptr),
      m_pBtnSelDev(nullptr),
      m_pComboIF(nullptr),
      m_pSpeed(nullptr),
      m_pTable(nullptr),
      m_pBtnOK(nullptr),
      m_pMainWindow(nullptr),
      m_pGUIMutex(SYS_MUTEX_Create(nullptr)),
      m_pRequest(nullptr),
      m_FirstFill(true),
      m_NumFills(0) {
  // Zero banks in both copies means that nothing is shown or stored before the first
  // flash-information job reports.
  memset(&m_FlashInfo, 0, sizeof(m_FlashInfo));
  memset(&m_Shown, 0, sizeof(m_Shown));
  // The callback has to be in place before LITE_SetMsgBoxOwner publishes this object, because a
  // job reaches the window through it.
  pfShowMsgBox = _ShowMsgBoxForJob;
  // The three queued signals are emitted on the worker thread. Queuing moves their slots to the
  // GUI thread, where widgets may be touched; a direct connection would run them on the worker.
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncGetFlashInfo()), this, SLOT(_SlotOnFinAsyncGetFlashInfo()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalShowCustMsgBox()), this, SLOT(_SlotOnShowCustMsgBox()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalFinLoadSettings()), this, SLOT(_SlotOnFinLoadSettings()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(rejected()), this, SLOT(_SlotOnRejectEvent()));
  //
  // The jobs' boxes come here; the settings load runs while the window is built.
  //
  LITE_SetMsgBoxOwner(this);
  // The job table has to be registered before the first post, as a job is found by its Id in that
  // table.
  LITE_InitWorker();
  LITE_JOB* pLoad = LITE_AllocJob(LITE_JOB_LOAD_SETTINGS, this);
  if (pLoad != nullptr) {
    pLoad->pSettings = LITE_GetSettings();
    pLoad->pfDone = _OnLoadDone;
    pLoad->pUser = this;
    LITE_PostJob(pLoad);
  }
  _BuildUi();
  setModal(true);
  setWindowTitle(LITE_GetAppTitle());
  show();
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle = "Parvi Lite Info";
  Para.sText = "Parvi Lite is a development tool and not designed to be used for production purposes.";
  Para.sBtn0 = "O.K.";
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(this, &Para);  // deletes itself when it closes
  pBox->exec();
}

// The order matters. The main window goes first, because its jobs use records inside it; then the
// worker is stopped, and the mutex is deleted last, since completions and box requests lock it.
// LITE_StopWorker acts on its first call and returns at once on later ones, so it does no harm if
// a window has stopped the worker already.
ConfigWindow::~ConfigWindow() {
  delete m_pMainWindow.data();
  // Jobs that report to this window have run once the worker has ended.
  LITE_StopWorker([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
  if (LITE_GetMsgBoxOwner() == this) {
    LITE_SetMsgBoxOwner(nullptr);
  }
  SYS_MUTEX_Delete(&m_pGUIMutex);
}

// Waits without a time limit, so the mutex should be held just for short copies, not across a
// dialog or a wait.
void ConfigWindow::LockGUI(void) {
  SYS_MUTEX_Lock(m_pGUIMutex, SYS_INFINITE);
}

void ConfigWindow::UnlockGUI(void) {
  SYS_MUTEX_Unlock(m_pGUIMutex);
}

// Widgets and layouts are created without a parent and get one when they are added to a layout,
// group box or scroll area, so Qt deletes them with the window. The values set here are
// placeholders until _Refresh shows the loaded settings.
void ConfigWindow::_BuildUi(void) {
  QWidget*     pInner = new QWidget();
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(pInner);
  //
  // Target device: the name (as wide as a long sample) and "...".
  //
  QGridLayout* pDevLayout = QTUTIL_CreateGridLayout(nullptr);
  m_pEditDevice = QTUTIL_CreateLineEdit(nullptr, "", 1);
  m_pEditDevice->setMinimumWidth((int)QTUTIL_GetTextWidth(m_pEditDevice, "Analog ADSP-CM413CSWZ-CF_M4") + 16);
  m_pBtnSelDev = QTUTIL_CreateFixedButton(nullptr, "...", this, SLOT(_SlotOnBtnSelDev()));
  pDevLayout->addWidget(m_pEditDevice, 0, 0);
  pDevLayout->addWidget(m_pBtnSelDev, 0, 1);
  pGrid->addWidget(QTUTIL_CreateGroupBox(nullptr, "Target device", pDevLayout), 0, 0, 1, 2);
  //
  // Interface and speed.
  //
  QGridLayout* pIFLayout = QTUTIL_CreateGridLayout(nullptr);
  m_pComboIF = QTUTIL_CreateComboBox(nullptr, nullptr, 0);
  // The row number is what the settings keep: _Refresh selects by InterfaceRow and OK stores
  // currentIndex(). The items must therefore stay in the order of the LITE interface rows;
  // LITE_FillTargetJob turns the row into the interface number.
  for (int32_t i = 0; i < LITE_NUM_INTERFACES; i++) {
    m_pComboIF->addItem(LITE_GetInterfaceName(i), (int)LITE_GetInterfaceNumber(i));
  }
  m_pComboIF->setCurrentIndex(LITE_IF_ROW_SWD);
  pIFLayout->addWidget(m_pComboIF, 0, 0);
  pGrid->addWidget(QTUTIL_CreateGroupBox(nullptr, "Target interface", pIFLayout), 1, 0);
  QGridLayout* pSpeedLayout = QTUTIL_CreateGridLayout(nullptr);
  m_pSpeed = new TIFSpeedComboBox(nullptr);
  m_pSpeed->SetSpeedKHz(LITE_DEFAULT_SPEED);
  pSpeedLayout->addWidget(m_pSpeed, 0, 0);
  pSpeedLayout->addWidget(QTUTIL_CreateFixedLabel(nullptr, "kHz"), 0, 1);
  pGrid->addWidget(QTUTIL_CreateGroupBox(nullptr, "Speed", pSpeedLayout), 1, 1);
  //
  // Flash banks: sized for four sample rows, then empty and disabled until
  // the device's banks are known.
  //
  QGridLayout* pBankLayout = QTUTIL_CreateGridLayout(nullptr);
  m_pTable = QTUTIL_CreateTableWidget(nullptr, _aColumn, NUM_COLS, 0);
  m_pTable->horizontalHeader()->setStretchLastSection(true);
  // The sample rows exist just to be measured. Their texts stand for typical contents, so the
  // column widths and row heights are realistic before a device is known.
  m_pTable->setRowCount(4);
  for (int r = 0; r < 4; r++) {
    m_pTable->setItem(r, COL_BASE, new QTableWidgetItem("0x00000000"));
    m_pTable->setItem(r, COL_NAME, new QTableWidgetItem("Internal flash"));
    m_pTable->setItem(r, COL_LOADER, new QTableWidgetItem("Loader name dropdown"));
  }
  m_pTable->resizeColumnsToContents();
  m_pTable->resizeRowsToContents();
  // The height is the header, both frame edges and four rows. With a 24-pixel header, a 1-pixel
  // frame and 30-pixel rows that gives 24 + 2 + 120 = 146.
  int Height = m_pTable->horizontalHeader()->sizeHint().height() + 2 * m_pTable->frameWidth();
  for (int r = 0; r < 4; r++) {
    Height += m_pTable->rowHeight(r);
  }
  m_pTable->setMinimumHeight(Height);
  m_pTable->setMinimumWidth(m_pTable->horizontalHeader()->length() + 2 * m_pTable->frameWidth() + 24);
  // The samples go away here, but the minimum height and width taken from them stay, so the window
  // does not shrink around an empty table.
  m_pTable->clearContents();
  m_pTable->setRowCount(0);
  // _SlotOnFinAsyncGetFlashInfo enables the table again after filling it.
  m_pTable->setEnabled(false);
  pBankLayout->addWidget(m_pTable, 0, 0);
  pGrid->addWidget(QTUTIL_CreateGroupBox(nullptr, "Flash banks", pBankLayout), 2, 0, 1, 2);
  //
  // OK.
  //
  QDialogButtonBox* pButtons = new QDialogButtonBox();
  m_pBtnOK = pButtons->addButton(QDialogButtonBox::Ok);
  QTUTIL_Connect(m_pBtnOK, SIGNAL(released()), this, SLOT(_SlotOnBtnOK()));
  pGrid->addWidget(pButtons, 3, 0, 1, 2);
  //
  // The scroll area holds it all.
  //
  QScrollArea* pScroll = new QScrollArea();
  pScroll->setWidgetResizable(true);
  pScroll->setFrameShape(QFrame::NoFrame);
  // The scroll area takes ownership of pInner.
  pScroll->setWidget(pInner);
  QGridLayout* pTop = QTUTIL_CreateGridLayout(this);
  pTop->setContentsMargins(0, 0, 0, 0);
  pTop->addWidget(pScroll, 0, 0);
  pTop->setSizeConstraint(QLayout::SetMinimumSize);
  // Two pixels more than the contents ask for, so that the window opens without scroll bars.
  pScroll->setMinimumSize(pInner->sizeHint() + QSize(2, 2));
  QTUTIL_RemoveHelpButton(this);
}

/*********************************************************************
 * Settings and flash information
 */
void ConfigWindow::_OnLoadDone(LITE_JOB* pJob) {
  // Runs on the worker thread inside the job's cleanup. The record is freed as soon as this
  // returns, so pJob must not be kept; the work is left to the GUI thread through the queued
  // signal.
  ConfigWindow* pSelf = static_cast<ConfigWindow*>(pJob->pUser);
  emit pSelf->_SignalFinLoadSettings();
}

// From here on the GUI thread may use the settings record, as the load job has finished with it.
// An empty device name is replaced by the most recent device or, if there is none, by
// "Unspecified", and written back so that the flash-information job and the later save see the
// same name.
void ConfigWindow::_SlotOnFinLoadSettings(void) {
  LITE_SETTINGS* pSettings = LITE_GetSettings();
  char           acName[LITE_MAX_DEVICE_NAME];

  if (pSettings->acDevice[0] == 0) {
    if (LITE_GetRecentDevice(acName, sizeof(acName)) != 0) {
      UTIL_CopyString(acName, "Unspecified", sizeof(acName));
    }
    UTIL_CopyString(pSettings->acDevice, acName, sizeof(pSettings->acDevice));
  }
  // Makes the next fill take the enabled states from the loaded settings instead of the device's
  // defaults.
  m_FirstFill = true;
  _PostFlashInfo();
  _Refresh();
}

// Asks the worker for the banks of the device in the settings; the table changes later, in
// _SlotOnFinAsyncGetFlashInfo. The name is copied into the job, so the worker does not read the
// settings record while the GUI thread may be changing it.
void ConfigWindow::_PostFlashInfo(void) {
  LITE_JOB* pJob = LITE_AllocJob(LITE_JOB_GET_FLASH_INFO, this);
  if (pJob == nullptr) {
    return;
  }
  UTIL_CopyString(pJob->acDevice, LITE_GetSettings()->acDevice, sizeof(pJob->acDevice));
  pJob->pfDone = _OnFlashInfoDone;
  pJob->pUser = this;
  // LITE_PostJob frees a heap record when posting fails, and after success the worker owns it.
  // Either way pJob must not be touched after this call.
  LITE_PostJob(pJob);
}

// Runs on the worker thread. The result is copied out because the record is freed after this
// returns. Just the latest result is kept: if two jobs finish before the GUI thread gets to run,
// both fills show the second one.
void ConfigWindow::_OnFlashInfoDone(LITE_JOB* pJob) {
  ConfigWindow* pSelf = static_cast<ConfigWindow*>(pJob->pUser);
  pSelf->LockGUI();
  pSelf->m_FlashInfo = pJob->FlashInfo;
  pSelf->UnlockGUI();
  emit pSelf->_SignalFinAsyncGetFlashInfo();
}

// Shows device, interface and speed from the settings record. The bank table is not touched; it
// follows the flash-information job.
void ConfigWindow::_Refresh(void) {
  const LITE_SETTINGS* pSettings = LITE_GetSettings();
  m_pEditDevice->setText(QString::fromLatin1(pSettings->acDevice));
  m_pComboIF->setCurrentIndex(pSettings->InterfaceRow);
  m_pSpeed->SetSpeedKHz(pSettings->SpeedKHz);
}

void ConfigWindow::_SlotOnFinAsyncGetFlashInfo(void) {
  const LITE_SETTINGS* pSettings = LITE_GetSettings();

  // The table is built from a private copy, so the mutex is held for the copy alone. The OK
  // handler later reads m_Shown too, which keeps its banks and loader rows in step with what the
  // user sees even if a newer result has arrived.
  LockGUI();
  m_Shown = m_FlashInfo;
  UnlockGUI();
  m_pTable->clearContents();
  m_pTable->setRowCount((int)m_Shown.NumBanks);
  for (uint32_t b = 0; b < m_Shown.NumBanks; b++) {
    const LITE_BANK_INFO& Bank = m_Shown.aBank[b];
    int                   Row = (int)b;
    // The first fill after the start shows the file's states for the banks
    // it describes; later fills (another device) the device's defaults.
    bool Checked = Bank.EnabledByDefault != 0;
    if (m_FirstFill && b < pSettings->NumBanks) {
      Checked = pSettings->aBank[b].Enabled != 0;
    }
    // A check box placed directly in a cell could not be centred, so it sits in a small widget
    // with a layout. GetBankCheckBox looks for it inside that widget.
    QWidget*     pCell = new QWidget();
    QHBoxLayout* pCellLayout = new QHBoxLayout(pCell);
    QCheckBox*   pCheck = new QCheckBox();
    pCheck->setChecked(Checked);
    pCheck->setObjectName(QString("Bank%1").arg(Row));
    pCellLayout->addWidget(pCheck);
    pCellLayout->setAlignment(Qt::AlignCenter);
    pCellLayout->setContentsMargins(2, 0, 2, 0);
    m_pTable->setCellWidget(Row, COL_CHECK, pCell);
    // Needs 11 bytes: "0x", eight digits and the terminator, for example "0x08000000".
    char acBase[16];
    snprintf(acBase, sizeof(acBase), "0x%08X", (unsigned)Bank.BaseAddr);
    m_pTable->setItem(Row, COL_BASE, new QTableWidgetItem(acBase));
    m_pTable->setItem(Row, COL_NAME, new QTableWidgetItem(QString::fromLatin1(Bank.acName)));
    CustComboBox* pLoader = new CustComboBox();
    // The closed box is limited to 150 pixels while its drop-down list may be wider, so that long
    // loader names can be read there.
    pLoader->setMaximumWidth(150);
    pLoader->view()->setTextElideMode(Qt::ElideMiddle);
    int Widest = 0;
    for (uint32_t l = 0; l < Bank.NumLoaders; l++) {
      // The text is the loader's name and the value its Index, which need not equal the row. The
      // OK handler uses both: the value for LoaderIndex and the row to look up the name.
      pLoader->AddItem(Bank.aLoader[l].sName, (int)Bank.aLoader[l].Index);
      Widest = qMax(Widest, (int)QTUTIL_GetTextWidth(pLoader, Bank.aLoader[l].sName));
    }
    // SelectByValue gets the address of a 64-bit value, just as GetCurrentValue is read as one in
    // the OK handler, so the index is widened first. Rows past the settings table use 0.
    uint64_t Stored = b < LITE_MAX_BANKS ? pSettings->aBank[b].LoaderIndex : 0;
    pLoader->SelectByValue(&Stored, nullptr);
    // Room for the longest name, the scroll bar and 4 pixels: a 220-pixel name and a 16-pixel bar
    // give a list 240 pixels wide.
    pLoader->view()->setMinimumWidth(Widest + pLoader->view()->verticalScrollBar()->sizeHint().width() + 4);
    m_pTable->setCellWidget(Row, COL_LOADER, pLoader);
  }
  m_pTable->resizeColumnsToContents();
  m_pTable->setEnabled(true);
  // Cleared after the loop, since the loop tests it for each bank.
  m_FirstFill = false;
  m_NumFills++;
}

// Returns null for a row that does not exist or has no cell widget; callers have to check.
QCheckBox* ConfigWindow::GetBankCheckBox(int Row) const {
  QWidget* pCell = m_pTable->cellWidget(Row, COL_CHECK);
  return pCell != nullptr ? pCell->findChild<QCheckBox*>() : nullptr;
}

// qobject_cast gives null both for an empty cell and for a widget of another type.
CustComboBox* ConfigWindow::GetLoaderBox(int Row) const {
  return qobject_cast<CustComboBox*>(m_pTable->cellWidget(Row, COL_LOADER));
}

/*********************************************************************
 * Device chooser
 */
void ConfigWindow::_SlotOnBtnSelDev(void) {
  std::vector<DEVSEL_DEVICE> aRow;
  ZELVO_DEVICE_INFO*         pInfo;
  // With index -1 the call is used to get the number of devices, which bounds the loop below.
  int                        NumDevices = VEZOREVI_DEVICE_GetInfo(-1, nullptr);
  LITE_SETTINGS*             pSettings = LITE_GetSettings();

  pInfo = (ZELVO_DEVICE_INFO*)SYS_MEM_Alloc(sizeof(ZELVO_DEVICE_INFO), "Temp. device list");
  if (pInfo == nullptr) {
    return;
  }
  for (int i = 0; i < NumDevices; i++) {
    // One record is reused for the whole list. Clearing it keeps values of the previous device out
    // of the next one, and SizeOfStruct has to be set again because the memset wipes it.
    memset(pInfo, 0, sizeof(*pInfo));
    pInfo->SizeOfStruct = sizeof(*pInfo);
    if (VEZOREVI_DEVICE_GetInfo(i, pInfo) < 0 || !_IsListed(*pInfo)) {
      continue;
    }
    aRow.emplace_back();
    DEVSEL_SetDeviceFromDLLInfo(&aRow.back(), pInfo);
  }
  SYS_MEM_Free(pInfo);
  // The dialog gets a pointer into aRow, so the vector must not grow while the dialog exists. It
  // is declared first and thus destroyed after the dialog.
  CDeviceSelectionDialog Dlg(this, aRow.data(), (uint32_t)aRow.size(), pSettings->acDevice);
  Dlg.exec();
  DEVSEL_RESULT Result = Dlg.GetResult();
  // Cancelling, or a result without an index or a name, leaves the settings and the table as they
  // were.
  if (!Result.Accepted || Result.DeviceIndex < 0 || Result.DeviceName[0] == 0) {
    return;
  }
  UTIL_CopyString(pSettings->acDevice, Result.DeviceName, sizeof(pSettings->acDevice));
  // Another device starts from SWD at 4000 kHz; the refresh shows the record.
  pSettings->InterfaceRow = LITE_IF_ROW_SWD;
  pSettings->SpeedKHz = LITE_DEFAULT_SPEED;
  m_pComboIF->setCurrentIndex(LITE_IF_ROW_SWD);
  m_pSpeed->SetSpeedKHz(LITE_DEFAULT_SPEED);
  // The rows of the previous device stay visible until this job's result has been handled.
  _PostFlashInfo();
  _Refresh();
}

/*********************************************************************
 * OK and rejecting
 */
void ConfigWindow::_SlotOnBtnOK(void) {
  // Copies the table into the settings record, then interface and speed, saves it and moves on to
  // the main window. Interface, speed and NumBanks are stored after the check that a bank is
  // enabled.
  LITE_SETTINGS* pSettings = LITE_GetSettings();
  uint32_t       NumEnabled = 0;
  uint32_t       NumBanks = (uint32_t)m_pTable->rowCount();

  // Rows beyond the settings table cannot be stored and are left out.
  if (NumBanks > LITE_MAX_BANKS) {
    NumBanks = LITE_MAX_BANKS;
  }
  for (uint32_t b = 0; b < NumBanks; b++) {
    LITE_BANK_ENTRY* pEntry = &pSettings->aBank[b];
    CustComboBox*    pLoader = GetLoaderBox((int)b);
    QCheckBox*       pCheck = GetBankCheckBox((int)b);
    const uint64_t*  pValue = pLoader != nullptr ? (const uint64_t*)pLoader->GetCurrentValue() : nullptr;
    int              Current = pLoader != nullptr ? pLoader->currentIndex() : -1;
    pEntry->BaseAddr = m_Shown.aBank[b].BaseAddr;
    pEntry->LoaderIndex = pValue != nullptr ? (uint32_t)*pValue : 0;
    // Assumes that the box keeps its loaders in the order they were added. The pointer is stored,
    // not the text, so the name has to stay valid until the target jobs have used it. No selection
    // gives -1 and so a null name, for which _Run sends no loader command.
    pEntry->sLoader = Current >= 0 && (uint32_t)Current < m_Shown.aBank[b].NumLoaders
                          ? m_Shown.aBank[b].aLoader[Current].sName
                          : nullptr;
    pEntry->Enabled = pCheck != nullptr && pCheck->isChecked() ? 1 : 0;
    // Enabled is 0 or 1, so the sum is the number of checked banks: states 1, 0, 1 give 2.
    NumEnabled += pEntry->Enabled;
  }
  if (NumEnabled == 0) {
    _RunBox("Parvi Lite Error", "Error: No flash bank selected. Select a flash bank for Parvi Lite to work with.",
            "O.K.");
    return;
  }
  // Has to come before close(): closing a visible QDialog rejects it, and _SlotOnRejectEvent would
  // then stop the worker that the save job and the main window need.
  hide();
  pSettings->InterfaceRow = m_pComboIF->currentIndex();
  int32_t Speed = m_pSpeed->GetSpeedKHz();
  // A negative speed from the box is stored as 0, since the field is unsigned.
  pSettings->SpeedKHz = Speed >= 0 ? (uint32_t)Speed : 0;
  pSettings->NumBanks = NumBanks;
  LITE_JOB* pSave = LITE_AllocJob(LITE_JOB_SAVE_SETTINGS, this);
  if (pSave != nullptr) {
    // The job works on the shared record, not on a copy, so the record must not be changed until
    // the job has run. It has no completion; the cleanup skips a null pfDone.
    pSave->pSettings = pSettings;
    LITE_PostJob(pSave);
  }
  // The main window reads the settings while it is built, so the record must be complete by now.
  // It shows itself, so a window is on screen when this one closes.
  m_pMainWindow = new MainWindow();
  close();
}

// Runs when the dialog is rejected, which includes closing it while visible. Events are processed
// during the wait because a job may be blocked in _ShowMsgBoxForJob until the GUI thread has shown
// its box; without them both threads would wait for each other.
void ConfigWindow::_SlotOnRejectEvent(void) {
  LITE_StopWorker([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}

/*********************************************************************
 * Message boxes
 */
int ConfigWindow::_RunBox(const char* sTitle, const char* sText, const char* sBtn0) {
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle = sTitle;
  Para.sText = sText;
  Para.sBtn0 = sBtn0;
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(this, &Para);  // deletes itself when it closes
  pBox->exec();
  // The answer is read from Para, which lives in this function, because the box may already have
  // deleted itself.
  return (int)Para.Result;
}

// Called on the worker thread and blocks it until the user has answered. It must not be called on
// the GUI thread, which would then wait for a slot that it has to run itself. Returns the box's
// answer, or 0 if no event could be created.
int ConfigWindow::_ShowMsgBoxForJob(LITE_MSGBOX_OWNER* pOwner, const char* sTitle, const char* sText,
                                    const char* sBtn0) {
  ConfigWindow* pSelf = static_cast<ConfigWindow*>(pOwner);
  BOX_REQUEST   Request;
  int           Answer;

  Request.Title = sTitle != nullptr ? sTitle : "";
  Request.Text = sText != nullptr ? sText : "";
  Request.Btn0 = sBtn0 != nullptr ? sBtn0 : "";
  Request.Answer = 0;
  Request.hDone = SYS_EVENT_Create(1, 0);
  if (Request.hDone == nullptr) {
    return 0;
  }
  pSelf->LockGUI();
  // Publishes a pointer to a local variable. That holds because this function does not return
  // before the GUI thread has set hDone.
  pSelf->m_pRequest = &Request;
  pSelf->UnlockGUI();
  emit pSelf->_SignalShowCustMsgBox();
  SYS_EVENT_Wait(Request.hDone, SYS_INFINITE);
  pSelf->LockGUI();
  Answer = Request.Answer;
  pSelf->UnlockGUI();
  SYS_CloseHandle(Request.hDone);
  return Answer;
}

// Takes the pending request on the GUI thread, shows the box and hands the answer back to the
// waiting job.
void ConfigWindow::_SlotOnShowCustMsgBox(void) {
  std::string Title;
  std::string Text;
  std::string Btn0;
  SYS_HANDLE  hDone;

  // The request is copied under the mutex and the box runs without it: a
  // thread that refreshes a window under the mutex never waits for the user.
  LockGUI();
  BOX_REQUEST* pRequest = m_pRequest;
  if (pRequest == nullptr) {
    UnlockGUI();
    return;
  }
  // Taking the request out means that a further signal finds null and returns instead of showing
  // the same box twice.
  m_pRequest = nullptr;
  Title = pRequest->Title;
  Text = pRequest->Text;
  Btn0 = pRequest->Btn0;
  hDone = pRequest->hDone;
  UnlockGUI();
  // _ShowMsgBoxForJob turned a null button text into an empty one; this turns it back.
  int Answer = _RunBox(Title.c_str(), Text.c_str(), Btn0.empty() ? nullptr : Btn0.c_str());
  LockGUI();
  pRequest->Answer = Answer;  // the job waits on hDone, so the request lives
  UnlockGUI();
  // Must be the last step. Once the event is set the job may return, which ends the life of the
  // request and closes the handle; that is why hDone was copied and pRequest is not used after
  // this.
  SYS_EVENT_Set(hDone);
}
