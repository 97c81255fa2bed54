/*
 * NewProjectDialog: the form, the choices into the working records, the
 * device pick and OK through job 2.
 */
#include "NewProjectDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <mutex>

#include "FlashSelectionDialog.h"
#include "PROJ_SPI.h"
#include "ProjSettingsDialog.h"
#include "SPI_FLASH.h"
#include "TIFSpeedComboBox.h"

// Builds the form for a new project and hands its choices to the worker as one job. Each control
// writes its choice into a working record or a member, and OK copies these into a separate request
// block, so the worker never reads the records the form edits. While the job runs, OK waits in a
// nested event loop, and a set m_pLoop is what makes the dialog refuse to close. The lock in the
// block settles whether the dialog or the completion frees it. The table's order is the order of
// the combo box rows, since a row index is turned back into a type through it.
const QTUTIL_COMBO_ITEM NEWPROJ_aFlashType[NEWPROJ_NUM_TYPES] = {
    {"SPI NOR flash", SPI_FLASH_TYPE_NOR}, {"FRAM", SPI_FLASH_TYPE_FRAM}, {"SPI EEPROM", SPI_FLASH_TYPE_EEPROM}};

/* Job 2's block. The completion (worker) and the dialog meet under the
 * lock: the dialog gone first leaves the block to the completion. */
struct NEWPROJ_REQUEST {
  std::mutex        Lock;
  // Null once the dialog is gone; the completion then owns the block.
  NewProjectDialog* pDlg = nullptr;
  bool              Done = false;
  // The dialog's snapshot of the choices; Result is read back from it once Done is set.
  APP_SPI_NEWPROJ   Rec;
};

// The records get their defaults before any control exists, because the speed box below starts
// from Cpu.Speed0.
NewProjectDialog::NewProjectDialog(QWidget* pParent) : QDialog(pParent), m_pWork(new APP_SPI_NEWPROJ()) {
  hide();
  PROJ_DefaultGeneral(&m_pWork->General);
  PROJ_DefaultCpu(&m_pWork->Cpu);
  PROJ_DefaultFlashParams(&m_pWork->Flash);
  PROJ_DefaultProduction(&m_pWork->Production);
  PROJ_DefaultPerformance(&m_pWork->DisableSkipBlankDataOnProgram);
  m_pWork->PickedIndex = -1;

  QVBoxLayout* pOuter = new QVBoxLayout(this);
  pOuter->setContentsMargins(0, 0, 0, 0);
  QScrollArea* pScroll = new QScrollArea(this);
  pScroll->setWidgetResizable(true);
  pScroll->setFrameShape(QFrame::NoFrame);
  pOuter->addWidget(pScroll);
  m_pContent = new QWidget(pScroll);
  pScroll->setWidget(m_pContent);

  QGroupBox* pTypeGroup = new QGroupBox(QStringLiteral("Select device type"), m_pContent);
  QHBoxLayout* pTypeRow = new QHBoxLayout(pTypeGroup);
  m_pType = QTUTIL_CreateComboBox(pTypeGroup, NEWPROJ_aFlashType, NEWPROJ_NUM_TYPES);
  m_pType->setCurrentIndex(0);
  m_pType->setFixedSize(m_pType->sizeHint());
  pTypeRow->addWidget(m_pType);
  // Row 0 was selected before the signal is connected, so no slot stores the first type and it is
  // stored by hand.
  m_pWork->Flash.FlashType = QTUTIL_GetComboItemValue(NEWPROJ_aFlashType, NEWPROJ_NUM_TYPES, 0);
  QTUTIL_Connect(m_pType, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotOnComBoxFlashType()));

  QGroupBox* pSpeedGroup = new QGroupBox(QStringLiteral("Speed"), m_pContent);
  QHBoxLayout* pSpeedRow = new QHBoxLayout(pSpeedGroup);
  m_pSpeed = new TIFSpeedComboBox(pSpeedGroup);
  m_pSpeed->SetSpeedKHz(m_pWork->Cpu.Speed0);
  QTUTIL_Connect(m_pSpeed, SIGNAL(SignalSpeedChanged()), this, SLOT(_SlotOnComBoxTIFSpeed()));
  pSpeedRow->addWidget(m_pSpeed);
  pSpeedRow->addWidget(new QLabel(QStringLiteral("kHz"), pSpeedGroup));

  QGroupBox* pModeGroup = new QGroupBox(QStringLiteral("Device selection"), m_pContent);
  QVBoxLayout* pModeCol = new QVBoxLayout(pModeGroup);
  m_pRbAuto = new QRadioButton(QStringLiteral("Auto detection"), pModeGroup);
  m_pRbList = new QRadioButton(QStringLiteral("Select from list"), pModeGroup);
  m_pRbManual = new QRadioButton(QStringLiteral("Manual setup"), pModeGroup);
  // Checked before the buttons are connected: the slot uses m_pSelGroup and m_pBtnOK, which are
  // still null at this point.
  m_pRbAuto->setChecked(true);
  for (QRadioButton* p : {m_pRbAuto, m_pRbList, m_pRbManual}) {
    pModeCol->addWidget(p);
    QTUTIL_Connect(p, SIGNAL(toggled(bool)), this, SLOT(_SlotOnRBtnFlashSelection()));
  }

  m_pSelGroup = new QGroupBox(QStringLiteral("Select device"), m_pContent);
  QHBoxLayout* pSelRow = new QHBoxLayout(m_pSelGroup);
  m_pDevice = new QLineEdit(m_pSelGroup);
  m_pDevice->setReadOnly(true);
  m_pDevice->setEnabled(false);
  m_pDevice->setMinimumWidth(200);
  m_pBtnSel = new QPushButton(QStringLiteral("..."), m_pSelGroup);
  QTUTIL_Connect(m_pBtnSel, SIGNAL(clicked()), this, SLOT(_SlotOnBtnSelFlash()));
  pSelRow->addWidget(m_pDevice);
  pSelRow->addWidget(m_pBtnSel);
  m_pSelGroup->hide();

  QDialogButtonBox* pBox = new QDialogButtonBox(QDialogButtonBox::Ok, m_pContent);
  m_pBtnOK = pBox->button(QDialogButtonBox::Ok);
  QTUTIL_Connect(pBox, SIGNAL(accepted()), this, SLOT(_SlotOnBtnOK()));

  QGridLayout* pGrid = new QGridLayout(m_pContent);
  pGrid->addWidget(pTypeGroup, 0, 0);
  pGrid->addWidget(pSpeedGroup, 0, 1);
  pGrid->addWidget(pModeGroup, 1, 0, 1, 2);
  pGrid->addWidget(m_pSelGroup, 2, 0, 1, 2);
  pGrid->addWidget(pBox, 3, 0, 1, 2);
  // Holds the content at its size hint, so showing or hiding the device row changes the size that
  // _FitSize passes on.
  pGrid->setSizeConstraint(QLayout::SetFixedSize);
  m_pScroll = pScroll;

  // The signal is emitted on the worker thread with the request's lock held; queued, its slot runs
  // later in the GUI thread's event loop.
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncCreateProject()), this, SLOT(_SlotOnFinAsyncCreateProject()),
                 Qt::QueuedConnection);
  QTUTIL_RemoveHelpButton(this);
  setModal(true);
  setWindowTitle(QStringLiteral("Create New Project"));
  _FitSize();
  show();
}

/* The dialog takes the size its content asks for (rows shown and hidden). */
void NewProjectDialog::_FitSize(void) {
  m_pContent->adjustSize();
  m_pScroll->setMinimumSize(m_pContent->sizeHint());
  adjustSize();
}

/* A job still outstanding (the dialog deleted from under its loop) keeps
 * its block: the completion frees it. */
NewProjectDialog::~NewProjectDialog() {
  NEWPROJ_REQUEST* p = m_pRequest;
  if (p == nullptr) {
    return;
  }
  bool Done;
  {
    // Reading Done and clearing pDlg under one lock leaves just one owner: either the completion
    // has run and the block is freed here, or it will find pDlg null and free it.
    std::lock_guard<std::mutex> Hold(p->Lock);
    Done = p->Done;
    p->pDlg = nullptr;
  }
  // Freed after the guard's scope has ended, since the mutex is part of the block.
  if (Done) {
    delete p;
  }
}

int NewProjectDialog::_SelectedType(void) const {
  return (int)QTUTIL_GetComboItemValue(NEWPROJ_aFlashType, NEWPROJ_NUM_TYPES, m_pType->currentIndex());
}

// Another type makes the earlier pick meaningless, so index and name are dropped. EEPROM hides
// auto detection and moves the choice to the list, where OK waits for a pick; the other types
// return to auto detection.
void NewProjectDialog::_SlotOnComBoxFlashType() {
  m_PickedIndex = -1;
  m_pDevice->clear();
  int Type = _SelectedType();
  if (Type == SPI_FLASH_TYPE_EEPROM) {
    m_pRbList->setChecked(true);
    m_pBtnOK->setEnabled(false);
    m_pRbAuto->hide();
  } else {
    m_pBtnOK->setEnabled(true);
    m_pRbAuto->show();
    m_pRbAuto->setChecked(true);
  }
  m_pWork->Flash.FlashType = (uint32_t)Type;
  _SlotOnRBtnFlashSelection();  /* a button already checked sends no toggle: the rest follows from it */
}

void NewProjectDialog::_SlotOnRBtnFlashSelection() {
  m_pWork->Flash.AutoDetect = m_pRbAuto->isChecked() ? 1 : 0;
  if (m_pRbList->isChecked()) {
    m_pSelGroup->show();
    // In list mode OK needs a picked device; -1 stands for none.
    m_pBtnOK->setEnabled(m_PickedIndex >= 0);
  } else {
    m_pSelGroup->hide();
    m_pBtnOK->setEnabled(true);
  }
  _FitSize();
}

void NewProjectDialog::_SlotOnComBoxTIFSpeed() {
  int32_t kHz = m_pSpeed->GetSpeedKHz();
  // A negative speed is not stored: cast to unsigned, -1 would become 4294967295 kHz.
  if (kHz >= 0) {
    m_pWork->Cpu.Speed0 = (uint32_t)kHz;
  }
}

void NewProjectDialog::_SlotOnBtnSelFlash() {
  CFlashSelectionDialog* pSel = new CFlashSelectionDialog(this, _SelectedType());
  pSel->exec();
  FLASHSEL_RESULT r = pSel->GetResult();
  delete pSel;
  if (r.Accepted == 0) {
    return;  /* cancelled: a device picked before stays */
  }
  m_PickedIndex = r.DbIndex;
  if (m_pWork->Flash.FlashType != SPI_FLASH_TYPE_EEPROM) {
    // The identifier is split low byte first: 0x123456 gives 0x56, 0x34, 0x12.
    m_abPickedId[0] = (uint8_t)(r.Id & 0xFFu);
    m_abPickedId[1] = (uint8_t)((r.Id >> 8) & 0xFFu);
    m_abPickedId[2] = (uint8_t)((r.Id >> 16) & 0xFFu);
  }
  m_pBtnOK->setEnabled(true);
  m_pBtnOK->setFocus(Qt::OtherFocusReason);
  m_pDevice->setText(r.Name);
}

void NewProjectDialog::_SetBusy(bool Busy) {
  // The controls are all inside the content widget, so this disables them together, OK included.
  // Escape and the window's close button are not covered; reject and closeEvent refuse those.
  m_pContent->setEnabled(!Busy);
}

/* OK: the project work runs as job 2 on the worker; this waits for it. */
void NewProjectDialog::_SlotOnBtnOK() {
  // One request at a time: m_pRequest is the only pointer through which the destructor can find
  // the block.
  if (m_pRequest != nullptr) {
    return;
  }
  NEWPROJ_REQUEST* p = new NEWPROJ_REQUEST();
  p->pDlg = this;
  p->Rec = *m_pWork;
  p->Rec.Mode = m_pRbList->isChecked()     ? APP_SPI_NEWPROJ_LIST
                : m_pRbManual->isChecked() ? APP_SPI_NEWPROJ_MANUAL
                                           : APP_SPI_NEWPROJ_AUTO;
  p->Rec.PickedIndex = m_PickedIndex;
  for (int i = 0; i < 3; i++) {
    p->Rec.abPickedId[i] = m_abPickedId[i];
  }
  // Starts as not created, so only a 0 stored by the job lets the dialog close.
  p->Rec.Result = -1;
  QEventLoop Loop;
  m_pLoop = &Loop;
  if (APP_CreateNewProject(p, &p->Rec, _OnCreateDone) != 0) {
    m_pLoop = nullptr;
    delete p;  /* not posted (the worker has ended): nothing changes */
    return;
  }
  // Set only after the post succeeded, so the destructor never meets a block that no completion
  // will come for.
  m_pRequest = p;
  _SetBusy(true);
  bool Done;
  {
    // The worker may have finished before this point. Done tells, and the loop is then skipped;
    // otherwise the signal is still to come and will end the loop.
    std::lock_guard<std::mutex> Hold(p->Lock);
    Done = p->Done;
  }
  if (!Done) {
    Loop.exec();  /* until the completion's queued signal */
  }
  m_pLoop = nullptr;
  { std::lock_guard<std::mutex> Hold(p->Lock); }  /* the completion has let go of the block */
  // Taken out before the block is freed.
  int32_t Result = p->Rec.Result;
  m_pRequest = nullptr;
  delete p;
  _SetBusy(false);
  if (Result != 0) {
    return;  /* the save question was cancelled: the open project stays, and so does the dialog */
  }
  // Closes this dialog first, but a caller's exec() returns only when this slot does, so the
  // dialog stays alive as parent of the settings dialog below.
  accept();
  if (m_pRbManual->isChecked()) {  /* the user's own chip: its settings next, on the Flash page */
    ProjSettingsDialog* pSettings = new ProjSettingsDialog(this, SPIDLG_PAGE_FLASH, 0);
    pSettings->exec();
    delete pSettings;
  }
}

/* Worker: job 2 is done. */
void NewProjectDialog::_OnCreateDone(void* pOwner) {
  NEWPROJ_REQUEST* p = static_cast<NEWPROJ_REQUEST*>(pOwner);
  if (p == nullptr) {
    return;
  }
  bool Orphan;
  {
    // The destructor clears pDlg under the same lock, so the dialog cannot go away between the
    // test and the emit. Once the lock is released, a block that is not orphaned belongs to the
    // dialog and must not be touched here.
    std::lock_guard<std::mutex> Hold(p->Lock);
    p->Done = true;
    Orphan = p->pDlg == nullptr;
    if (!Orphan) {
      emit p->pDlg->_SignalFinAsyncCreateProject();
    }
  }
  if (Orphan) {
    delete p;
  }
}

void NewProjectDialog::_SlotOnFinAsyncCreateProject() {
  // m_pLoop is already null when OK found the job done and skipped its loop; the late signal then
  // has nothing to end.
  if (m_pLoop != nullptr) {
    m_pLoop->quit();
  }
}

// Escape arrives here, not in closeEvent, so both need the check.
void NewProjectDialog::reject() {
  if (m_pLoop != nullptr) {
    return;  /* the project is being created */
  }
  QDialog::reject();
}

void NewProjectDialog::closeEvent(QCloseEvent* pEvent) {
  if (m_pLoop != nullptr) {
    pEvent->ignore();
    return;
  }
  QDialog::closeEvent(pEvent);
}
