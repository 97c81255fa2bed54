/*
 * ProgressDialog: construction, the copy of the record on the GUI thread
 * and Cancel. The widgets are touched only on the GUI thread; the record
 * only under its lock.
 */
#include "ProgressDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "CustProgBar.h"
#include "QTUTIL.h"

// Shows a worker's progress and carries Cancel back to it. The constructor binds the dialog to the
// record; after that each posted signal is queued to the GUI thread, where the record is copied
// under its lock and the widgets are set from the copy. Cancel only sets a flag in the record, and
// a close request only accepts the dialog, so the record lives until the destructor. The helper
// here centres a row unless its right bit is set alone.
static Qt::Alignment _RowAlignment(int Flags, int RightBit, int CenterBit) {
  return ((Flags & RightBit) && !(Flags & CenterBit)) ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                                      : Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

ProgressDialog::ProgressDialog(QWidget* pParent, PROGRESS_INST* pInst)
    : QDialog(pParent), m_pInst(pInst), m_Width(0), m_Height(0), m_NumUpdates(0) {
  hide();
  setResult(QDialog::Accepted);
  SYS_MUTEX_Lock(pInst->pMutex, SYS_INFINITE);
  pInst->pDialog = this;
  m_Snapshot = *pInst;
  SYS_MUTEX_Unlock(pInst->pMutex);

  m_pInfo = QTUTIL_CreateLabel(this, nullptr);
  m_pText = QTUTIL_CreateLabel(this, nullptr);
  m_pBar = QTUTIL_CreateProgressBar(this);
  m_pBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_pBtnCancel->setFixedSize(m_pBtnCancel->sizeHint());
  QTUTIL_Connect(m_pBtnCancel, SIGNAL(released()), this, SLOT(reject()));

  m_pInfo->setAlignment(_RowAlignment(m_Snapshot.Flags, PROGRESS_FLAG_INFO_RIGHT, PROGRESS_FLAG_INFO_CENTER));
  m_pText->setAlignment(_RowAlignment(m_Snapshot.Flags, PROGRESS_FLAG_TEXT_RIGHT, PROGRESS_FLAG_TEXT_CENTER));
  QGridLayout* pLayout = QTUTIL_CreateGridLayout(this);
  pLayout->addWidget(m_pInfo, 0, 0);
  pLayout->addWidget(m_pText, 1, 0);
  pLayout->addWidget(m_pBar, 2, 0, Qt::AlignHCenter);
  pLayout->addWidget(m_pBtnCancel, 3, 0, Qt::AlignHCenter);

  QTUTIL_Connect(this, SIGNAL(rejected()), this, SLOT(_SlotOnRejected()));
  // The signal is emitted on the worker's thread with the record locked; the queued connection
  // makes the slot run later on the GUI thread.
  QTUTIL_Connect(this, SIGNAL(_SignalUpdateGUI()), this, SLOT(_SlotOnUpdateGUI()), Qt::QueuedConnection);

  setModal(true);
  setWindowTitle(QString::fromLatin1(m_Snapshot.acTitle));
  QTUTIL_RemoveHelpButton(this);
  m_Width = (int)QTUTIL_GetTextWidth(this, m_Snapshot.acTitle) + 150;
  // A change made after the binding but before the connection marks an update as pending that
  // nobody receives. This call clears the mark and takes the change, so later updates are posted
  // again.
  _UpdateFromInstance();
  if (m_Snapshot.Flags & PROGRESS_FLAG_MINIMIZED) {
    showMinimized();
  } else if (!(m_Snapshot.Flags & PROGRESS_FLAG_HIDDEN)) {
    show();
  }
}

// The worker must be done with the record by now, since its lock goes too.
ProgressDialog::~ProgressDialog() {
  SYS_MUTEX_Delete(&m_pInst->pMutex);
  SYS_MEM_Free(m_pInst);
}

void ProgressDialog::_SlotOnRejected(void) {
  SYS_MUTEX_Lock(m_pInst->pMutex, SYS_INFINITE);
  m_pInst->Canceled = 1;
  SYS_MUTEX_Unlock(m_pInst->pMutex);
}

void ProgressDialog::_SlotOnUpdateGUI(void) {
  m_NumUpdates++;
  _UpdateFromInstance();
}

void ProgressDialog::_UpdateFromInstance(void) {
  SYS_MUTEX_Lock(m_pInst->pMutex, SYS_INFINITE);
  // Cleared under the same lock as the copy: a later change posts a new update, so none is missed.
  m_pInst->UpdatePending = 0;
  m_Snapshot = *m_pInst;
  SYS_MUTEX_Unlock(m_pInst->pMutex);
  if (m_Snapshot.CloseRequest) {
    accept();
  } else {
    m_pInfo->setText(QString::fromLatin1(m_Snapshot.acInfo));
    m_pInfo->setVisible(m_Snapshot.acInfo[0] != 0);
    m_pText->setText(QString::fromLatin1(m_Snapshot.acText));
    m_pText->setVisible(m_Snapshot.acText[0] != 0);
    m_pBar->setRange(m_Snapshot.Min, m_Snapshot.Max);
    m_pBar->setValue(m_Snapshot.Value);
  }
  QSize Hint = sizeHint();
  // The size only grows, so changing texts do not make the window jump.
  m_Width = qMax(m_Width, Hint.width());
  m_Height = qMax(m_Height, Hint.height());
  setFixedSize(m_Width, m_Height);
  updateGeometry();
}
