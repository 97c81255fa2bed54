/*
 * The welcome dialog: recent projects as copies, opens through the
 * program's job, a lifetime that outlasts an outstanding open.
 */
#include "WelcomeDialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "CustComboBox.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "SYS.h"

namespace {

// A start dialog that opens a recent or chosen project, or has a new one created, and ends with a
// result code. Opening is asynchronous: _Open queues a result cell and posts a job, the job's
// callback emits a queued signal, and the slot behind it takes the oldest cell and closes the
// dialog on success. m_Results therefore counts the jobs still outstanding, and Release must not
// delete the dialog before it is empty. m_Done marks that a result code has been chosen, so later
// events cannot replace it.
const char* const _sFilter = "All files (*.*);;Parvi project files (*.parvi)";
const char* const _sSelFilter = "Parvi project files (*.parvi)";
const char* const _sCaption = "Open Parvi project file";

}  // namespace

WelcomeDialog::WelcomeDialog(QWidget* pParent, const std::vector<QString>& aRecent, const WELCOME_JOBS* pJobs)
    : QDialog(pParent), m_Jobs(*pJobs) {
  hide();
  m_pLabel = QTUTIL_CreateLabel(this, "Please select one of the following start options:");
  m_pRbRecent = QTUTIL_CreateRadioButton(this, "Open recent project:", 1, this, SLOT(_SlotOnRBtn()));
  m_pRbNew = QTUTIL_CreateRadioButton(this, "Create new project", 0, this, SLOT(_SlotOnRBtn()));
  m_pChk = QTUTIL_CreateCheckBox(this, "Do not show this message again.", SIGNAL(stateChanged(int)), this,
                                 SLOT(_SlotOnChkBox(int)));
  m_pBtnOther = QTUTIL_CreatePushButton(this, "Other...", this, SLOT(_SlotOnBtnOther()));
  char acStart[64];
  PRINTF_Snprintf(acStart, sizeof(acStart), "Start %s", APP_GetProductName());
  m_pBtnStart = QTUTIL_CreatePushButton(this, acStart, this, SLOT(_SlotOnBtnStart()));
  m_pBtnStart->setDefault(true);
  int n = 0;
  for (const QString& Path : aRecent) {
    if (Path.isEmpty()) {
      break;  /* the list ends at its first empty entry */
    }
    // Created with the first usable entry, so m_pCombo stays null when there are no recent
    // projects; later code has to test for that.
    if (m_pCombo == nullptr) {
      m_pCombo = new CustComboBox(this);
    }
    QFileInfo Info(Path);
    QString Shown = Info.fileName().left(512);
    // The item shows the file name only, and its data holds the full path that _SlotOnBtnStart
    // opens.
    m_pCombo->addItem(Shown, Path);  /* a copy of the path */
    m_pCombo->setItemData(n, Path, Qt::ToolTipRole);
    ++n;
  }
  m_pGrid = new QGridLayout(this);
  m_pGrid->addWidget(m_pLabel, 0, 0, 1, 3);
  m_pGrid->addWidget(m_pRbRecent, 1, 0);
  int Col = 1;
  if (m_pCombo != nullptr) {
    m_pGrid->addWidget(m_pCombo, 1, Col++);
  }
  // Column 2 beside the combo box, or column 1 when there is none.
  m_pGrid->addWidget(m_pBtnOther, 1, Col);
  m_pGrid->addWidget(m_pRbNew, 2, 0);
  m_pGrid->addWidget(m_pChk, 3, 0);
  m_pGrid->addWidget(m_pBtnStart, 3, 1);
  // Queued, so the slot runs from the dialog's event loop and never inside the callback, even if a
  // job finishes before _Open has returned.
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncOpenProjFile()), this, SLOT(_SlotOnFinAsyncOpenProjFile()),
                 Qt::QueuedConnection);
  QTUTIL_RemoveHelpButton(this);
  _UpdateLayout();
  setModal(true);
  char acTitle[64];
  PRINTF_Snprintf(acTitle, sizeof(acTitle), "Welcome to %s", APP_GetProductName());
  setWindowTitle(QString::fromLatin1(acTitle));
  QTUTIL_Connect(this, SIGNAL(rejected()), this, SLOT(_SlotOnRejected()));
  show();
}

WelcomeDialog::~WelcomeDialog() {
  for (int32_t* p : m_Results) {
    delete p;
  }
}

// Jobs in progress still hold pointers to this dialog and to a result cell, so deletion waits for
// them. The dialog must be on the heap, and the caller must not use it after this call.
void WelcomeDialog::Release(void) {
  if (!m_Results.empty()) {
    m_Released = true;  /* deleted once the last completion has arrived */
    hide();
  } else {
    delete this;
  }
}

void WelcomeDialog::_UpdateLayout(void) {
  bool Recent = m_pRbRecent->isChecked();
  m_pBtnOther->setVisible(Recent);
  if (m_pCombo != nullptr) {
    m_pCombo->setVisible(Recent && m_pCombo->count() > 0);
  }
  // The layout is recalculated first, so that the size hint reflects the widgets just shown or
  // hidden; the window is then fixed to that size.
  layout()->activate();
  setFixedSize(minimumSizeHint());
}

void WelcomeDialog::_SlotOnRBtn(void) { _UpdateLayout(); }

void WelcomeDialog::_Open(const QString& Path) {
  QByteArray b = Path.toLocal8Bit();
  // Starts at -1, so a job that never writes its result counts as failed. The cell is queued
  // before posting, because the completion slot expects to find it there.
  int32_t* pResult = new int32_t(-1);
  m_Results.push_back(pResult);
  if (m_Jobs.pfOpenProject(this, b.constData(), pResult, _NotifyOpenDone) != 0) {
    m_Results.pop_back();  /* not posted: nothing will arrive */
    delete pResult;
  }
}

void WelcomeDialog::_SlotOnBtnOther(void) {
  char acPath[512] = "";
  // Cancelling leaves the welcome dialog open, unlike the file selection in _SlotOnBtnStart, which
  // then closes it with WELCOME_RESULT_NONE.
  if (QTUTIL_GetOpenFileName(this, acPath, sizeof(acPath), _sCaption, "", _sFilter, nullptr, 0) == 0) {
    _Open(QString::fromLocal8Bit(acPath));
  }
}

void WelcomeDialog::_SlotOnBtnStart(void) {
  if (m_pRbRecent->isChecked()) {
    if (m_pCombo != nullptr && m_pCombo->count() > 0) {
      _Open(m_pCombo->currentData().toString());
      return;
    }
    // Reached without any recent project: the user picks a file, starting in the program's
    // directory with the project filter selected.
    char acDir[512] = "";
    SYS_GetExeDir(acDir, sizeof(acDir));
    char acPath[512] = "";
    char acSel[128];
    UTIL_CopyString(acSel, _sSelFilter, sizeof(acSel));
    if (QTUTIL_GetOpenFileName(this, acPath, sizeof(acPath), _sCaption, acDir, _sFilter, acSel, sizeof(acSel)) != 0) {
      _CloseWithResult(WELCOME_RESULT_NONE);
      return;
    }
    _Open(QString::fromLocal8Bit(acPath));
    return;
  }
  // If creating the project fails or is cancelled, the callback returns false and the dialog stays
  // open for another choice.
  if (m_Jobs.pfNewProject != nullptr && m_Jobs.pfNewProject(this)) {
    _CloseWithResult(WELCOME_RESULT_CREATED);
  }
}

void WelcomeDialog::_NotifyOpenDone(void* pOwner) {
  if (pOwner != nullptr) {
    emit static_cast<WelcomeDialog*>(pOwner)->_SignalFinAsyncOpenProjFile();
  }
}

void WelcomeDialog::_SlotOnFinAsyncOpenProjFile(void) {
  if (m_Results.empty()) {
    return;
  }
  // Each completion takes exactly one cell from the front. With two opens posted, the first signal
  // reads the first result and the second signal the other.
  int32_t r = *m_Results.front();  /* the jobs complete in posting order */
  delete m_Results.front();
  m_Results.pop_front();
  // After Release the results no longer matter; the last completion deletes the dialog, by
  // deleteLater() since this is one of its own slots.
  if (m_Released) {
    if (m_Results.empty()) {
      deleteLater();
    }
    return;
  }
  // A failed open keeps the dialog up so the user can try again; a second success after closing is
  // ignored.
  if (r == 0 && !m_Done) {
    _CloseWithResult(WELCOME_RESULT_OPENED);
  }
}

void WelcomeDialog::_SlotOnChkBox(int State) {
  if (m_Jobs.pfSetStartAction != nullptr) {
    // Ticked with the recent option selected sends 1, ticked with the new-project option sends 2,
    // and unticked sends 0.
    m_Jobs.pfSetStartAction(State != 0 ? (m_pRbRecent->isChecked() ? 1 : 2) : 0);
  }
}

/* Escape and the close button: reject() ends with 0 first, then this
 * makes it 3; done(0) of an open emits rejected() too, and is kept. */
void WelcomeDialog::_SlotOnRejected(void) {
  if (!m_Done) {
    _CloseWithResult(WELCOME_RESULT_NONE);
  }
}

void WelcomeDialog::_CloseWithResult(int Code) {
  // Set before done(), which can emit rejected(); _SlotOnRejected would otherwise replace Code
  // with WELCOME_RESULT_NONE.
  m_Done = true;
  done(Code);
}
