/*
 * The viewer's progress dialog. All pending fields are guarded by the
 * dialog's lock; widgets are touched in _UpdateGUI only (GUI thread).
 */
#include "QvProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdio.h>

#include "QTUTIL.h"
#include "SYS.h"

// Each setter stores its value, marks it pending and emits the signal after unlocking, so the slot
// can take the lock in turn. Calls made before the slot runs merge, and the last text, range and
// value win. Cancel sets a flag that can be polled from another thread and rejects the dialog.
QvProgressDialog::QvProgressDialog(QWidget* pParent) : QDialog(pParent), _pLock(SYS_MUTEX_Create(nullptr)) {
  hide();
  setResult(QDialog::Accepted);
  _acText[0] = '\0';
  _pLabel = new QLabel("...");
  _pBar = new QProgressBar;
  _pBar->setTextVisible(false);
  _pCancel = new QPushButton("Cancel");
  auto* pLayout = new QVBoxLayout(this);
  pLayout->addWidget(_pLabel);
  pLayout->addWidget(_pBar);
  pLayout->addWidget(_pCancel);
  if (pParent != nullptr) {
    setWindowTitle(pParent->window()->windowTitle());
  }
  connect(_pCancel, &QPushButton::clicked, this, &QvProgressDialog::_OnBtnCancel);
  // Queued, so a setter returns without waiting for the widgets, whichever thread calls it.
  connect(this, &QvProgressDialog::Signal_UpdateGUI, this, &QvProgressDialog::_UpdateGUI, Qt::QueuedConnection);
  QTUTIL_RemoveHelpButton(this);
  setModal(true);
  setFixedSize(sizeHint());
  show();
}

QvProgressDialog::~QvProgressDialog() {
  if (_pLock != nullptr) {
    SYS_MUTEX_Delete(&_pLock);
  }
}

void QvProgressDialog::SetRange(int Min, int Max) {
  SYS_MUTEX_Lock(_pLock, SYS_INFINITE);
  _Min = Min;
  _Max = Max;
  _RangePending = true;
  SYS_MUTEX_Unlock(_pLock);
  emit Signal_UpdateGUI();
}

void QvProgressDialog::SetValue(int Value) {
  SYS_MUTEX_Lock(_pLock, SYS_INFINITE);
  _Value = Value;
  _ValuePending = true;
  SYS_MUTEX_Unlock(_pLock);
  emit Signal_UpdateGUI();
}

void QvProgressDialog::SetText(const char* sText) {
  SYS_MUTEX_Lock(_pLock, SYS_INFINITE);
  snprintf(_acText, sizeof(_acText), "%s", sText != nullptr ? sText : "");
  _TextPending = true;
  SYS_MUTEX_Unlock(_pLock);
  emit Signal_UpdateGUI();
}

void QvProgressDialog::_UpdateGUI() {
  SYS_MUTEX_Lock(_pLock, SYS_INFINITE);
  // A reversed range collapses to its minimum: 5 to 3 becomes 5 to 5.
  if (_Max < _Min) {
    _Max = _Min;
  }
  // The stored value itself is clamped: with the range 0 to 10, 15 becomes 10.
  _Value = _Value < _Min ? _Min : (_Value > _Max ? _Max : _Value);
  if (_TextPending) {
    _pLabel->setText(QString::fromUtf8(_acText));
    _TextPending = false;
  }
  // The range goes first, because QProgressBar ignores a value outside its current range.
  if (_RangePending) {
    _pBar->setRange(_Min, _Max);
    _RangePending = false;
  }
  if (_ValuePending) {
    _pBar->setValue(_Value);
    _ValuePending = false;
  }
  SYS_MUTEX_Unlock(_pLock);
  // The size is fixed, so it must be refitted when a new text changes the size hint.
  setFixedSize(sizeHint());
}

void QvProgressDialog::_OnBtnCancel() {
  _Cancelled = true;
  reject();
}
