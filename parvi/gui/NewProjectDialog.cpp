/*
 * NewProjectDialog: the form, the device choice, the slots that take the
 * finished requests (a request of an earlier device choice is freed
 * unread), the bank rows, and OK. The record is the dialog's own: a
 * settings update works on a copy and only its results are copied back.
 */
#include "NewProjectDialog.h"

#include <string.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CDeviceSelectionDialog.h"
#include "CustComboBox.h"
#include "CustLineEdit.h"
#include "NEWPROJ_Internal.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "TIFSpeedComboBox.h"

// Each value must stay equal to its row: the settings update selects the row by using EndianMode
// as the index, while OK reads the value from the item data. The count of 2 passed in _BuildUi has
// to follow the number of entries.
static const QTUTIL_COMBO_ITEM _aEndian[] = {{"Little Endian", 0}, {"Big Endian", 1}};
// The column order is fixed: _ShowBanks and _SlotOnBtnOK address check box, address, name and
// loader as 0 to 3.
static const QTUTIL_COLUMN _aBankColumn[] = {
    {"", Qt::AlignLeft}, {"Base Address", Qt::AlignLeft}, {"Name", Qt::AlignLeft}, {"Loader", Qt::AlignLeft}};

// Asks for the settings of "no device" at once and then builds the form. From there each answer
// leads to the next step: the settings update gives the number of banks, each bank gets a request
// for its loaders, and the table is filled when these have answered. m_NumOutstanding counts all
// requests still under way and decides when the object may be deleted.
NewProjectDialog::NewProjectDialog(QWidget* pParent)
    : QDialog(pParent),
      m_paDevices(nullptr),
      m_NumDevices(0),
      m_DevicePos(0),
      m_NumBanks(0),
      m_NumOutstanding(0),
      m_NumLoadersPending(0),
      m_Generation(0),
      m_Released(false),
      m_WaitCursor(false),
      m_pFinished(nullptr),
      m_pContent(nullptr) {
  hide();
  // A null sName marks the end of the interface list, so the zeroed array is an empty list until
  // an update arrives.
  memset(m_aTIF, 0, sizeof(m_aTIF));
  memset(m_apBank, 0, sizeof(m_apBank));
  // All three are queued: the completions may signal from another thread, while the slots change
  // widgets and counters that belong to the GUI thread.
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncGetMCUDeviceList()), this, SLOT(_SlotOnFinAsyncGetMCUDeviceList()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncUpdateProjSettings()), this, SLOT(_SlotOnFinAsyncUpdateProjSettings()),
                 Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncGetFlashLoaderList()), this, SLOT(_SlotOnFinAsyncGetFlashLoaderList()),
                 Qt::QueuedConnection);
  memset(&m_Settings, 0, sizeof(m_Settings));
  // 2 leaves the byte order to the user; 0 and 1 are fixed by the device. OK replaces it with what
  // the box shows.
  m_Settings.EndianMode = 2;
  m_Settings.TargetIF = 1;  /* SWD */
  m_Settings.Speed = 4000;
  m_Settings.DeviceIndex = -1;
  // May come before _BuildUi although the answer's slot uses the widgets, because the queued slot
  // cannot run before the event loop does.
  _PostUpdate();
  _BuildUi();
  QTUTIL_RemoveHelpButton(this);
  setModal(true);
  // Stays disabled until a device has been chosen.
  m_pBtnOK->setEnabled(false);
  m_pBtnSelDev->setFocus(Qt::OtherFocusReason);
  setWindowTitle(QStringLiteral("Create New Project"));
  show();
}

NewProjectDialog::~NewProjectDialog() {
  // The override cursor belongs to the whole application and would otherwise outlive the dialog.
  if (m_WaitCursor) {
    QApplication::restoreOverrideCursor();
  }
  for (NPD_LOADERS*& p : m_apBank) {
    NPD_Free(p != nullptr ? &p->Head : nullptr);
    p = nullptr;
  }
  // Completions add to this list from their own thread, so it is emptied under the lock. The link
  // is read before the request that holds it is freed.
  std::lock_guard<std::mutex> Hold(m_Lock);
  while (m_pFinished != nullptr) {
    NPD_REQUEST* p = m_pFinished;
    m_pFinished = p->pNext;
    NPD_Free(p);
  }
}

void NewProjectDialog::_BuildUi(void) {
  QWidget* pContent = new QWidget();
  m_pContent = pContent;
  QGridLayout* pGrid = new QGridLayout(pContent);
  // Keeps the contents from being squeezed below their needed size, so the scroll area scrolls
  // instead.
  pGrid->setSizeConstraint(QLayout::SetMinimumSize);

  QGridLayout* pDevice = new QGridLayout();
  m_pDevice = QTUTIL_CreateLineEdit(pContent, nullptr, 1);
  m_pDevice->setMinimumWidth((int)QTUTIL_GetTextWidth(m_pDevice, "Analog ADSP-CM413CSWZ-CF_M4"));
  m_pBtnSelDev = QTUTIL_CreateTextButton(pContent, "...", this, SLOT(_SlotOnBtnSelDev()));
  m_pEndian = QTUTIL_CreateComboBox(pContent, _aEndian, 2);
  pDevice->addWidget(m_pDevice, 0, 0);
  pDevice->addWidget(m_pBtnSelDev, 0, 1);
  pDevice->addWidget(m_pEndian, 1, 0, 1, 2);
  pGrid->addWidget(QTUTIL_CreateGroupBox(pContent, "Target device", pDevice), 0, 0, 1, 2);

  QGridLayout* pTIF = new QGridLayout();
  m_pTIF = QTUTIL_CreateComboBox(pContent, nullptr, 0);
  // Also fires while the list is being cleared and filled, with -1 when it becomes empty; the slot
  // filters that.
  connect(m_pTIF, &QComboBox::currentIndexChanged, this, &NewProjectDialog::_SlotOnComBoxTIF);
  pTIF->addWidget(m_pTIF, 0, 0);
  pGrid->addWidget(QTUTIL_CreateGroupBox(pContent, "Target interface", pTIF), 1, 0);

  QGridLayout* pSpeed = new QGridLayout();
  m_pSpeed = new TIFSpeedComboBox(pContent);
  QTUTIL_Connect(m_pSpeed, SIGNAL(SignalSpeedChanged()), this, SLOT(_SlotOnComBoxTIFSpeed()));
  pSpeed->addWidget(m_pSpeed, 0, 0);
  pSpeed->addWidget(QTUTIL_CreateFixedLabel(pContent, "kHz"), 0, 1);
  pGrid->addWidget(QTUTIL_CreateGroupBox(pContent, "Speed", pSpeed), 1, 1);

  QGridLayout* pBanks = new QGridLayout();
  m_pBanks = QTUTIL_CreateTableWidget(pContent, _aBankColumn, 4, 0);
  m_pBanks->horizontalHeader()->setStretchLastSection(true);
  m_pBanks->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);  /* stays stretched when fitted */
  m_pBanks->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  /* sized for four rows of what the table will hold */
  m_pBanks->setRowCount(4);
  // These rows are samples for measuring. The table owns the cells, so setting the row count to 0
  // below deletes them.
  for (int r = 0; r < 4; r++) {
    m_pBanks->setCellWidget(r, 0, new QCheckBox());
    m_pBanks->setItem(r, 1, new QTableWidgetItem(QStringLiteral("0x00000000")));
    m_pBanks->setItem(r, 2, new QTableWidgetItem(QStringLiteral("Internal flash")));
    m_pBanks->setItem(r, 3, new QTableWidgetItem(QStringLiteral("Loader name dropdown")));
  }
  for (int c = 0; c < 3; c++) {
    m_pBanks->resizeColumnToContents(c);
  }
  // Header plus four rows plus the frame on both sides: with a header of 24, rows of 30 and a
  // frame of 1 the minimum is 24 + 120 + 2 = 146 pixels.
  int Height = m_pBanks->horizontalHeader()->sizeHint().height();
  int Width = 0;
  for (int r = 0; r < 4; r++) {
    Height += m_pBanks->rowHeight(r);
  }
  for (int c = 0; c < 3; c++) {
    Width += m_pBanks->columnWidth(c);
  }
  // The actual width of column 3 is whatever space is left, so its size hints are used instead.
  // The cast is needed because sizeHintForColumn is public in QAbstractItemView but protected in
  // the table view.
  Width += qMax(static_cast<QAbstractItemView*>(m_pBanks)->sizeHintForColumn(3),  /* the stretched one */
                m_pBanks->horizontalHeader()->sectionSizeHint(3));
  m_pBanks->setMinimumHeight(Height + 2 * m_pBanks->frameWidth());
  m_pBanks->setMinimumWidth(Width + 2 * m_pBanks->frameWidth());
  m_pBanks->setRowCount(0);
  m_pBanks->setEnabled(false);
  pBanks->addWidget(m_pBanks, 0, 0);
  pGrid->addWidget(QTUTIL_CreateGroupBox(pContent, "Flash banks", pBanks), 2, 0, 1, 2);

  QDialogButtonBox* pBox = new QDialogButtonBox(pContent);
  m_pBtnOK = pBox->addButton(QDialogButtonBox::Ok);
  // Leads to _SlotOnBtnOK and not to accept(), since the dialog may close only if the job could be
  // posted.
  QTUTIL_Connect(pBox, SIGNAL(accepted()), this, SLOT(_SlotOnBtnOK()));
  pGrid->addWidget(pBox, 3, 0, 1, 2);

  QScrollArea* pScroll = new QScrollArea(this);
  pScroll->setWidgetResizable(true);
  pScroll->setFrameShape(QFrame::NoFrame);
  // The scroll area takes ownership of the contents, which were created without a parent.
  pScroll->setWidget(pContent);
  QVBoxLayout* pOuter = new QVBoxLayout(this);
  pOuter->setContentsMargins(0, 0, 0, 0);
  pOuter->addWidget(pScroll);
  _FitContent();
}

/* Grows the dialog to show its contents whole, within the screen; the
 * scroll area takes over on a smaller screen. */
void NewProjectDialog::_FitContent(void) {
  QSize Want = m_pContent->sizeHint();
  QScreen* pScreen = screen();
  if (pScreen != nullptr) {
    Want = Want.boundedTo(pScreen->availableSize());
  }
  // A visible dialog only grows, so a size set by the user is not taken back: 600x400 with a wish
  // of 500x450 becomes 600x450. Before it is shown it takes the wished size exactly.
  resize(testAttribute(Qt::WA_WState_Visible) ? size().expandedTo(Want) : Want);
}

// The caller gives the object up here. With requests outstanding it is just hidden, because their
// completions still refer to it; the last completion slot then deletes it through
// _ReleaseIfDone().
void NewProjectDialog::Release(void) {
  if (m_NumOutstanding == 0) {
    delete this;
    return;
  }
  m_Released = true;
  hide();
}

// Called after a slot has lowered the count. deleteLater() is used because that slot is still
// running on this object.
void NewProjectDialog::_ReleaseIfDone(void) {
  if (m_Released && m_NumOutstanding == 0) {
    deleteLater();
  }
}

void NewProjectDialog::closeEvent(QCloseEvent* pEvent) {
  QDialog::closeEvent(pEvent);  /* hides and ends exec(); requests still outstanding keep the object */
}

void NewProjectDialog::_SlotOnBtnSelDev() {
  // Goes to the job as the current choice and is read again when the list has arrived.
  m_DevicePos = m_Settings.DeviceIndex;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_WaitCursor = true;
  // Keeps the user from starting a second list request, which would write to the same three
  // members.
  setEnabled(false);
  if (APP_GetMCUDeviceList(this, &m_paDevices, &m_NumDevices, &m_DevicePos, OnMCUListDone) != 0) {
    QApplication::restoreOverrideCursor();  /* nothing posted (the submitter said why): usable again */
    m_WaitCursor = false;
    setEnabled(true);
    return;
  }
  // Counting after the post is early enough: the completion's slot runs on this same thread and
  // cannot come in between.
  m_NumOutstanding++;
}

void NewProjectDialog::_SlotOnFinAsyncGetMCUDeviceList() {
  m_NumOutstanding--;
  if (m_WaitCursor) {
    QApplication::restoreOverrideCursor();
    m_WaitCursor = false;
  }
  setEnabled(true);
  // If the dialog was closed while waiting, no chooser may pop up any more.
  if (m_Released || !isVisible()) {
    _ReleaseIfDone();
    return;
  }
  m_pBtnSelDev->setFocus(Qt::OtherFocusReason);
  const DEVSEL_DEVICE* paDevices;
  int32_t NumDevices;
  int32_t DevicePos;
  {
    /* the job wrote these before its completion signalled under this lock */
    std::lock_guard<std::mutex> Hold(m_Lock);
    paDevices = m_paDevices;
    NumDevices = m_NumDevices;
    DevicePos = m_DevicePos;
  }
  // A missing list or a negative count becomes an empty list, so the cast cannot turn -1 into a
  // huge number.
  CDeviceSelectionDialog* pChooser = new CDeviceSelectionDialog(
      this, paDevices, paDevices != nullptr && NumDevices > 0 ? (uint32_t)NumDevices : 0, DevicePos);
  pChooser->exec();
  DEVSEL_RESULT r = pChooser->GetResult();
  delete pChooser;
  if (r.Accepted != 0 && r.DeviceIndex >= 0) {  /* no device named: as a cancel */
    m_pBtnOK->setEnabled(true);
    m_pBtnOK->setFocus(Qt::OtherFocusReason);
    // DeviceId is what the record keeps; the chooser's DeviceIndex merely tells whether a device
    // was named.
    m_Settings.DeviceIndex = r.DeviceId;
    // Raised before posting, so that the new request carries the new number. If device A was asked
    // with 1 and device B with 2, a late answer for A no longer matches and both answer slots free
    // it.
    m_Generation++;
    _PostUpdate();
  }
  _ReleaseIfDone();
}

void NewProjectDialog::_SlotOnFinAsyncUpdateProjSettings() {
  NPD_UPDATE* pCurrent = nullptr;
  // Takes all finished updates at once, so a later signal may find none. The count is therefore
  // lowered per request and not per signal.
  for (NPD_REQUEST* p = _TakeFinished(NPD_KIND_UPDATE); p != nullptr;) {
    NPD_REQUEST* pNext = p->pNext;
    m_NumOutstanding--;
    if (p->Generation == m_Generation && pCurrent == nullptr) {
      pCurrent = reinterpret_cast<NPD_UPDATE*>(p);
    } else {
      NPD_Free(p);  /* an earlier device's answer */
    }
    p = pNext;
  }
  if (pCurrent == nullptr || m_Released) {  /* released: nothing more is asked */
    NPD_Free(pCurrent != nullptr ? &pCurrent->Head : nullptr);
    _ReleaseIfDone();
    return;
  }
  const APP_NEWPROJ_SETTINGS& s = pCurrent->Settings;
  // Speed and TargetIF are not copied, as they may have changed since the request was posted.
  // Everything needed from s has to be taken before NPD_Free below, because s lies inside the
  // request.
  memcpy(m_Settings.DeviceName, s.DeviceName, sizeof(m_Settings.DeviceName));
  m_Settings.DeviceName[sizeof(m_Settings.DeviceName) - 1] = 0;
  m_Settings.DeviceIndex = s.DeviceIndex;
  m_Settings.EndianMode = s.EndianMode;
  m_Settings.EnabledBanks = s.EnabledBanks;
  memcpy(m_aTIF, pCurrent->aTIF, sizeof(m_aTIF));
  int32_t n = pCurrent->NumBanks;
  // Clamped because the bank number is used as an index into m_apBank: -1 becomes 0, and anything
  // above PROJ_MAX_BANKS becomes that limit.
  m_NumBanks = n < 0 ? 0 : (n > PROJ_MAX_BANKS ? PROJ_MAX_BANKS : n);
  NPD_Free(&pCurrent->Head);

  for (NPD_LOADERS*& p : m_apBank) {
    NPD_Free(p != nullptr ? &p->Head : nullptr);
    p = nullptr;
  }
  // Going through 0 removes the old rows with their check boxes and combo boxes; setting the new
  // count directly would keep those that fit.
  m_pBanks->setRowCount(0);
  m_pBanks->setRowCount(m_NumBanks);
  // Loader requests for an earlier device may still be under way, but they are not counted here,
  // and their answers do not lower this count either.
  m_NumLoadersPending = 0;
  for (int i = 0; i < m_NumBanks; i++) {
    // First asks with room for 2 loaders; if a bank has more, the answer's slot asks again with
    // enough room.
    _PostLoaders(i, 2);
  }
  m_pDevice->setText(QString::fromLatin1(m_Settings.DeviceName));
  m_pSpeed->SetSpeedKHz(m_Settings.Speed);
  m_pTIF->clear();  /* with its signals: the slot follows every change */
  int Current = 0;
  // Row i has to stay entry i of m_aTIF, because _SlotOnComBoxTIF uses the row as the index.
  for (int i = 0; i < NEWPROJ_NUM_TIF && m_aTIF[i].sName != nullptr; i++) {
    m_pTIF->addItem(QString::fromLatin1(m_aTIF[i].sName));
    // SWD is preselected if the device offers it, otherwise the first interface.
    if (m_aTIF[i].TargetIF == 1) {
      Current = i;
    }
  }
  m_pTIF->setCurrentIndex(m_pTIF->count() > 0 ? Current : -1);
  m_pEndian->setEnabled(m_Settings.EndianMode == 2);
  if (m_Settings.EndianMode == 0 || m_Settings.EndianMode == 1) {
    m_pEndian->setCurrentIndex((int)m_Settings.EndianMode);  /* the device's own, shown */
  }
  _ReleaseIfDone();
}

void NewProjectDialog::_SlotOnFinAsyncGetFlashLoaderList() {
  for (NPD_REQUEST* p = _TakeFinished(NPD_KIND_LOADERS); p != nullptr;) {
    NPD_REQUEST* pNext = p->pNext;
    m_NumOutstanding--;
    NPD_LOADERS* pList = reinterpret_cast<NPD_LOADERS*>(p);
    // Checked before Bank is used as an index.
    if (p->Generation != m_Generation || pList->Bank < 0 || pList->Bank >= m_NumBanks) {
      NPD_Free(p);  /* an earlier device's answer */
    } else {
      m_NumLoadersPending--;
      NPD_LOADERS*& pSlot = m_apBank[pList->Bank];
      // A second, larger answer replaces the first, and a smaller one cannot overwrite a larger
      // one. pSlot is a reference, so the assignment changes m_apBank itself.
      if (pSlot == nullptr || pList->List.Capacity >= pSlot->List.Capacity) {
        NPD_Free(pSlot != nullptr ? &pSlot->Head : nullptr);
        pSlot = pList;
      } else {
        NPD_Free(p);
      }
    }
    p = pNext;
  }
  // The table is filled in one go, after the last bank has answered.
  if (m_NumLoadersPending > 0 || m_Released) {
    _ReleaseIfDone();
    return;
  }
  bool AskedAgain = false;
  for (int i = 0; i < m_NumBanks; i++) {
    const NPD_LOADERS* p = m_apBank[i];
    if (p == nullptr) {
      continue;
    }
    // NumLoaders is the full number, even if it exceeds the room given. With Capacity 2 and
    // NumLoaders 5, Want is 5 (if the limit allows it) and the bank is asked again; in the answer
    // 5 is no longer greater than 5, so the asking ends.
    uint32_t Want = p->List.NumLoaders < NPD_MAX_LOADERS ? p->List.NumLoaders : NPD_MAX_LOADERS;
    if (p->List.NumLoaders > p->List.Capacity && p->List.Capacity < NPD_MAX_LOADERS && Want > p->List.Capacity) {
      // The call stands left of the ||, so that it is made for each such bank and not just for the
      // first.
      AskedAgain = _PostLoaders(i, Want) || AskedAgain;  /* the answer replaces this one */
    }
  }
  if (!AskedAgain) {
    _ShowBanks();
  }
}

/* One row per bank with an answer: check box, address, name, loaders. */
void NewProjectDialog::_ShowBanks(void) {
  for (int i = 0; i < m_NumBanks && i < m_pBanks->rowCount(); i++) {
    const NPD_LOADERS* p = m_apBank[i];
    if (p == nullptr) {
      continue;  /* no list could be asked for: OK keeps the bank's bit and loader 0 */
    }
    QWidget* pCell = new QWidget();
    QHBoxLayout* pCentre = new QHBoxLayout(pCell);
    pCentre->setContentsMargins(4, 0, 4, 0);
    QCheckBox* pCheck = new QCheckBox();
    pCheck->setObjectName(QStringLiteral("BankEnabled"));
    // Bit i stands for bank i: 0x5 checks banks 0 and 2.
    pCheck->setChecked(((m_Settings.EnabledBanks >> i) & 1u) != 0);
    pCentre->addWidget(pCheck);
    m_pBanks->setCellWidget(i, 0, pCell);
    char ac[80];
    PRINTF_Snprintf(ac, sizeof(ac), "0x%08X", p->List.BankAddr);
    m_pBanks->setItem(i, 1, new QTableWidgetItem(QString::fromLatin1(ac)));
    // acBankName must not be larger than ac. The zero goes to the last byte of the name's own
    // length, in case the name came without one.
    memcpy(ac, p->List.acBankName, sizeof(p->List.acBankName));
    ac[sizeof(p->List.acBankName) - 1] = 0;
    m_pBanks->setItem(i, 2, new QTableWidgetItem(QString::fromLatin1(ac)));
    CustComboBox* pLoaders = new CustComboBox();
    pLoaders->setMaximumWidth(150);
    pLoaders->view()->setTextElideMode(Qt::ElideNone);
    // Only entries that had room are valid: with 5 loaders and a capacity of 2 just two are read.
    uint32_t n = p->List.NumLoaders < p->List.Capacity ? p->List.NumLoaders : p->List.Capacity;
    for (uint32_t k = 0; k < n; k++) {
      const APP_LOADER_ENTRY& e = p->List.paEntries[k];
      if (e.sName != nullptr) {
        // Entries without a name are skipped, so a row may differ from its loader's index. The
        // index is therefore stored with the item.
        pLoaders->AddItem(e.sName, e.LoaderIndex);
      }
    }
    pLoaders->view()->setMinimumWidth(pLoaders->view()->sizeHintForColumn(0) +
                                      pLoaders->view()->verticalScrollBar()->sizeHint().width() + 4);
    pLoaders->setCurrentIndex(pLoaders->count() > 0 ? 0 : -1);
    m_pBanks->setCellWidget(i, 3, pLoaders);
  }
  int Width = 0;
  for (int c = 0; c < 3; c++) {  /* the loader column stays stretched */
    m_pBanks->resizeColumnToContents(c);
    Width += m_pBanks->columnWidth(c);
  }
  int Loader = m_pBanks->horizontalHeader()->sectionSizeHint(3);
  for (int i = 0; i < m_pBanks->rowCount(); i++) {
    QWidget* p = m_pBanks->cellWidget(i, 3);
    // Each box counts with at most 150 pixels, its maximum width. With a header of 60 and boxes
    // wanting 120 and 200 the column gets 150.
    Loader = p != nullptr ? qMax(Loader, qMin(150, p->sizeHint().width())) : Loader;
  }
  m_pBanks->setMinimumWidth(Width + Loader + 2 * m_pBanks->frameWidth());
  m_pBanks->setEnabled(true);
  _FitContent();
}

void NewProjectDialog::_SlotOnComBoxTIF(int Index) {
  // Ignores the -1 of an emptied list, so TargetIF keeps its value until a row is selected.
  if (Index >= 0 && Index < NEWPROJ_NUM_TIF && m_aTIF[Index].sName != nullptr) {
    m_Settings.TargetIF = m_aTIF[Index].TargetIF;
  }
}

void NewProjectDialog::_SlotOnComBoxTIFSpeed() { m_Settings.Speed = (uint32_t)m_pSpeed->GetSpeedKHz(); }

void NewProjectDialog::_SlotOnBtnOK() {
  // Replaces a 2 by the user's choice, as the items carry just 0 and 1.
  m_Settings.EndianMode = m_pEndian->currentData().toUInt();
  for (int i = 0; i < m_NumBanks; i++) {
    QWidget* pCell = m_pBanks->cellWidget(i, 0);
    // The box sits inside a centring widget, hence the search. A bank without a row content gives
    // null and keeps its bit.
    QCheckBox* pCheck = pCell != nullptr ? pCell->findChild<QCheckBox*>() : nullptr;
    CustComboBox* pLoaders = qobject_cast<CustComboBox*>(m_pBanks->cellWidget(i, 3));
    if (pCheck != nullptr) {
      // For bank 2 the bit is 0x4: unchecking turns 0x7 into 0x3. The casts bring the result back
      // to 16 bits after the promotion to int.
      uint16_t Bit = (uint16_t)(1u << i);
      m_Settings.EnabledBanks = pCheck->isChecked() ? (uint16_t)(m_Settings.EnabledBanks | Bit)
                                                    : (uint16_t)(m_Settings.EnabledBanks & ~Bit);
    }
    const uint64_t* pValue = pLoaders != nullptr ? static_cast<const uint64_t*>(pLoaders->GetCurrentValue()) : nullptr;
    m_Settings.aLoaderIndex[i] = pValue != nullptr ? (int32_t)*pValue : 0;
  }
  if (APP_CreateProjectEx(nullptr, &m_Settings) != 0) {
    return;  /* nothing was posted (the submitter said why): the dialog stays */
  }
  accept();
}
