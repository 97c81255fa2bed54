/*
 * The global settings dialog: job 17 fills it, OK posts job 18.
 */
#include "GlobSettingsDialog.h"

#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "APP_JOBS_PARVI.h"
#include "CustLineEdit.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL.h"

namespace {

// The numbers are what LogLevel stores, not row positions: "All messages" sits in row 5 but stores
// 9. Filling and reading the box therefore both go by value, and a new level may be inserted
// without disturbing stored settings.
const APP_COMBO_ENTRY _aLevel[] = {{"Start/Stop only", 1}, {"Level 1", 2}, {"Level 2", 3},
                                   {"Level 3", 4},         {"Level 4", 5}, {"All messages", 9}};
const int kNumLevels = (int)(sizeof(_aLevel) / sizeof(_aLevel[0]));

}  // namespace

// Job 17 is given the address of m_Settings and writes into this object, so the object has to
// outlive the job; Release() takes care of that. The post comes before the widgets are made, which
// works because the queued slot cannot run until control is back in the event loop.
GlobSettingsDialog::GlobSettingsDialog(QWidget* pParent) : QDialog(pParent) {
  hide();
  std::memset(&m_Settings, 0, sizeof(m_Settings));
  // Connected before the post so that a quick answer is not lost, and queued so that the slot runs
  // on the GUI thread whichever thread emits the signal.
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncGetSettings()), this, SLOT(_SlotOnFinAsyncGetSettings()),
                 Qt::QueuedConnection);
  if (APP_GetGlobalSettings(&m_Settings, this, _OnGot) != 0) {
    m_Outstanding = false;  /* not posted: the dialog shows zeros */
  }
  QGridLayout* pLog = QTUTIL_CreateGridLayout(nullptr);
  pLog->addWidget(QTUTIL_CreateLabel(this, "General log level:"), 0, 0);
  m_pLevel = new QComboBox(this);
  for (const APP_COMBO_ENTRY& e : _aLevel) {
    // The level goes in as item data, from where _SlotOnAccept reads it back.
    m_pLevel->addItem(QString::fromLatin1(e.sText), e.Value);
  }
  pLog->addWidget(m_pLevel, 0, 1, 1, 2);
  // The slot touches the widgets of both log rows, so neither box may change its state here before
  // the second row exists.
  m_pChkZelvo = QTUTIL_CreateCheckBox(this, "Enable &Zelvo logfile", SIGNAL(stateChanged(int)), this,
                                      SLOT(_SlotOnGUIUpdate()));
  m_pEdZelvo = QTUTIL_CreateLineEdit(this, "", 1);
  m_pBtnZelvo = QTUTIL_CreateTextButton(this, "...", this, SLOT(_SlotOnBtnSelZelvoLog()));
  pLog->addWidget(m_pChkZelvo, 1, 0);
  pLog->addWidget(m_pEdZelvo, 1, 1);
  pLog->addWidget(m_pBtnZelvo, 1, 2);
  char acApp[64];
  PRINTF_Snprintf(acApp, sizeof(acApp), "Enable %s logfile", APP_GetProductName());
  m_pChkApp = QTUTIL_CreateCheckBox(this, acApp, SIGNAL(stateChanged(int)), this, SLOT(_SlotOnGUIUpdate()));
  m_pEdApp = QTUTIL_CreateLineEdit(this, "", 1);
  m_pBtnApp = QTUTIL_CreateTextButton(this, "...", this, SLOT(_SlotOnBtnSelAppLog()));
  pLog->addWidget(m_pChkApp, 2, 0);
  pLog->addWidget(m_pEdApp, 2, 1);
  pLog->addWidget(m_pBtnApp, 2, 2);
  m_pEdZelvo->setMinimumWidth(300);
  m_pEdApp->setMinimumWidth(300);
  QVBoxLayout* pProj = new QVBoxLayout;
  m_pChkSave = QTUTIL_CreateCheckBox(this, "Save &Project file on close", nullptr, nullptr, nullptr);
  pProj->addWidget(m_pChkSave);
  QVBoxLayout* pStart = new QVBoxLayout;
  m_pRbRecent = new QRadioButton(QStringLiteral("Load most recent project"), this);
  m_pRbNew = new QRadioButton(QStringLiteral("Show New Project Dialog"), this);
  m_pRbWelcome = new QRadioButton(QStringLiteral("Show Welcome Dialog (default)"), this);
  pStart->addWidget(m_pRbRecent);
  pStart->addWidget(m_pRbNew);
  pStart->addWidget(m_pRbWelcome);
  m_pRbWelcome->setChecked(true);
  char acStart[64];
  PRINTF_Snprintf(acStart, sizeof(acStart), "Action on %s start", APP_GetProductName());
  QDialogButtonBox* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Slots run in the order they were connected, so the dialog is already hidden when _SlotOnAccept
  // reads the widgets. That does no harm: exec() returns after both slots have finished, and so
  // the caller's Release() comes later.
  QTUTIL_Connect(pButtons, SIGNAL(accepted()), this, SLOT(accept()));
  QTUTIL_Connect(pButtons, SIGNAL(accepted()), this, SLOT(_SlotOnAccept()));
  QTUTIL_Connect(pButtons, SIGNAL(rejected()), this, SLOT(reject()));
  m_pBtnOK = pButtons->button(QDialogButtonBox::Ok);
  m_pBtnOK->setEnabled(!m_Outstanding);  /* nothing to store before job 17 answered */
  QVBoxLayout* pMain = new QVBoxLayout(this);
  pMain->addWidget(QTUTIL_CreateGroupBox(this, "Logging", pLog));
  pMain->addWidget(QTUTIL_CreateGroupBox(this, "Projects", pProj));
  pMain->addWidget(QTUTIL_CreateGroupBox(this, acStart, pStart));
  pMain->addWidget(pButtons);
  QTUTIL_RemoveHelpButton(this);
  setWindowTitle(QStringLiteral("Global settings"));
  _SlotOnGUIUpdate();
  setModal(true);
  // The dialog follows its size hint, so it grows and shrinks as the log file rows are shown and
  // hidden.
  pMain->setSizeConstraint(QLayout::SetFixedSize);
}

GlobSettingsDialog::~GlobSettingsDialog() {}

// To be called on the GUI thread, like the completion's slot; m_Released and m_Outstanding need no
// lock for that reason. The caller must not use the pointer afterwards, whichever branch ran.
void GlobSettingsDialog::Release(void) {
  if (m_Outstanding) {
    m_Released = true;  /* the completion's slot deletes it */
    hide();
  } else {
    delete this;
  }
}

// Any number other than 1 and 2 gives the welcome button, the same fallback that the loaded
// settings get.
QRadioButton* GlobSettingsDialog::GetStartButton(int Action) const {
  return Action == 1 ? m_pRbRecent : Action == 2 ? m_pRbNew : m_pRbWelcome;
}

// Touches no widget, since it may run outside the GUI thread; the queued signal carries the
// completion over.
void GlobSettingsDialog::_OnGot(void* pOwner) {
  if (pOwner != nullptr) {
    emit static_cast<GlobSettingsDialog*>(pOwner)->_SignalFinAsyncGetSettings();
  }
}

void GlobSettingsDialog::_SlotOnFinAsyncGetSettings(void) {
  m_Outstanding = false;
  if (m_Released) {
    // Not a plain delete, because the object is still running its own slot.
    deleteLater();
    return;
  }
  m_pBtnOK->setEnabled(true);
  // fromLocal8Bit reads up to a zero byte, so both arrays are terminated before use, even if a
  // path fills its array completely.
  m_Settings.ParviLogFile[sizeof(m_Settings.ParviLogFile) - 1] = 0;
  m_Settings.ZelvoLogFile[sizeof(m_Settings.ZelvoLogFile) - 1] = 0;
  m_pEdApp->setText(QString::fromLocal8Bit(m_Settings.ParviLogFile));
  m_pEdZelvo->setText(QString::fromLocal8Bit(m_Settings.ZelvoLogFile));
  m_pChkSave->setChecked(m_Settings.AutoSaveProject != 0);
  m_pChkApp->setChecked(m_Settings.EnableParviLog != 0);
  m_pChkZelvo->setChecked(m_Settings.EnableZelvoLog != 0);
  m_pLevel->setCurrentIndex(APP_GetComboIndexByValue(m_Settings.LogLevel, _aLevel, kNumLevels, 0));
  (m_Settings.StartAction == 1 ? m_pRbRecent : m_Settings.StartAction == 2 ? m_pRbNew : m_pRbWelcome)
      ->setChecked(true);
  // setChecked emits stateChanged only on a real change. With both logs off nothing would fire, so
  // the rows are brought up to date explicitly.
  _SlotOnGUIUpdate();
}

void GlobSettingsDialog::_SlotOnGUIUpdate(void) {
  m_pEdZelvo->setVisible(m_pChkZelvo->isChecked());
  m_pBtnZelvo->setVisible(m_pChkZelvo->isChecked());
  m_pEdApp->setVisible(m_pChkApp->isChecked());
  m_pBtnApp->setVisible(m_pChkApp->isChecked());
}

// sPath must have room for 512 bytes, as that is the limit of the copy back. A result other than 0
// leaves path and edit field as they were. A chosen path goes into m_Settings at once but reaches
// job 18 only if OK follows.
void GlobSettingsDialog::_SelectLogFile(const char* sName, char* sPath, QLineEdit* pEdit) {
  char acCaption[64];
  PRINTF_Snprintf(acCaption, sizeof(acCaption), "Open %s log file", sName);
  char acBuf[512];
  UTIL_CopyString(acBuf, sPath, sizeof(acBuf));
  char acStart[512];
  UTIL_CopyString(acStart, sPath, sizeof(acStart));
  if (QTUTIL_GetOpenFileName(this, acBuf, sizeof(acBuf), acCaption, acStart, "All files (*.*);;Log files (*.log)",
                             nullptr, 0) == 0) {
    UTIL_CopyString(sPath, acBuf, 512);
    pEdit->setText(QString::fromLocal8Bit(acBuf));
  }
}

void GlobSettingsDialog::_SlotOnBtnSelZelvoLog(void) { _SelectLogFile("Zelvo", m_Settings.ZelvoLogFile, m_pEdZelvo); }

void GlobSettingsDialog::_SlotOnBtnSelAppLog(void) {
  _SelectLogFile(APP_GetProductName(), m_Settings.ParviLogFile, m_pEdApp);
}

// The two paths are not read from the edit fields: _SelectLogFile has already put them into
// m_Settings. A disabled log keeps its path, so enabling it later brings the old file name back.
void GlobSettingsDialog::_SlotOnAccept(void) {
  m_Settings.AutoSaveProject = m_pChkSave->isChecked() ? 1 : 0;
  m_Settings.EnableParviLog = m_pChkApp->isChecked() ? 1 : 0;
  m_Settings.EnableZelvoLog = m_pChkZelvo->isChecked() ? 1 : 0;
  m_Settings.LogLevel = m_pLevel->currentData().toInt();
  m_Settings.StartAction = m_pRbWelcome->isChecked() ? 0 : m_pRbNew->isChecked() ? 2 : m_pRbRecent->isChecked() ? 1 : 0;
  APP_SetGlobalSettings(&m_Settings);
}
