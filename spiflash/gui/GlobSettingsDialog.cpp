/*
 * ParviSPI's global settings dialog: job 8 fills it, OK posts job 9. The
 * dialog reads and writes no setting itself.
 */
#include "GlobSettingsDialog.h"

#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "APP.h"
#include "CustLineEdit.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL.h"

namespace {

const char* const kProductName = "Parvi SPI";

// The second column is what the settings record holds in AutoMode. It travels as item data, so the
// texts can change without touching stored settings.
const APP_COMBO_ENTRY _aAutoMode[] = {{"Affected sectors only", 0}, {"Selected sectors only", 1}, {"All sectors", 2}};
// The values are not the row numbers: "Level 4" sits in row 4 with value 5, and "All messages" in
// row 5 with value 9. Always go through the value, never through the row, when reading or writing
// LogLevel.
const APP_COMBO_ENTRY _aLevel[] = {{"Start/Stop only", 1}, {"Level 1", 2}, {"Level 2", 3},
                                   {"Level 3", 4},         {"Level 4", 5}, {"All messages", 9}};

// Taking the table by reference lets N follow from its size. The rows are added in table order, so
// box row i is table entry i; _Select relies on that.
template <size_t N>
QComboBox* _Combo(QWidget* pParent, const APP_COMBO_ENTRY (&a)[N]) {
  QComboBox* p = new QComboBox(pParent);
  for (const APP_COMBO_ENTRY& e : a) {
    // The value rides along as item data, which is what currentData() gives back in _SlotOnAccept.
    p->addItem(QString::fromLatin1(e.sText), e.Value);
  }
  return p;
}

// Pass the same table that filled the box: the index found in the table is used directly as the
// box row. A LogLevel of 9, for example, has to select row 5.
template <size_t N>
void _Select(QComboBox* p, int32_t Value, const APP_COMBO_ENTRY (&a)[N]) {
  p->setCurrentIndex(APP_GetComboIndexByValue(Value, a, (int)N, 0));
}

}  // namespace

GlobSettingsDialog::GlobSettingsDialog(QWidget* pParent) : QDialog(pParent) {
  hide();
  // Cleared before the post, because from then on the worker may write here. Until the answer
  // comes, both paths are empty strings, which _SelectLogFile can already read.
  std::memset(&m_Settings, 0, sizeof(m_Settings));
  // Connected before the job is posted, so that an early completion is not lost. The queued
  // connection moves the call to the GUI thread's event loop, which is reached only after this
  // constructor has created the widgets the slot uses.
  QTUTIL_Connect(this, SIGNAL(_SignalFinAsyncGetSettings()), this, SLOT(_SlotOnFinAsyncGetSettings()),
                 Qt::QueuedConnection);
  // The job keeps the address of m_Settings and of the dialog itself. Both must stay valid until
  // _OnGot has run, which is why owners call Release() and not delete.
  if (APP_GetGlobalSettings(this, &m_Settings, _OnGot) != 0) {
    m_Outstanding = false;  /* not posted: the dialog shows the defaults and stores nothing */
  }
  /* Operation */
  QGridLayout* pOp = QTUTIL_CreateGridLayout(nullptr);
  QLabel* pAutoLabel = QTUTIL_CreateLabel(this, "Auto mode affects");
  pAutoLabel->setFixedSize(pAutoLabel->sizeHint());
  m_pAutoMode = _Combo(this, _aAutoMode);
  // The size hint is taken after the entries are in, so the fixed width fits the longest one.
  m_pAutoMode->setFixedSize(m_pAutoMode->sizeHint());
  pOp->addWidget(pAutoLabel, 0, 0);
  pOp->addWidget(m_pAutoMode, 0, 1);
  // Addresses of the member pointers, in the same order as the texts in asChk; the loop stores
  // each new box through them.
  QCheckBox** appChk[] = {&m_pChkDisconnect, &m_pChkBlank, &m_pChkSkip};
  const char* asChk[] = {"&Disconnect after each operation", "Perform &blank check before program",
                         "&Skip blank areas on read"};
  for (int i = 0; i < 3; ++i) {
    *appChk[i] = QTUTIL_CreateCheckBox(this, asChk[i], SIGNAL(stateChanged(int)), this, SLOT(_SlotOnGUIUpdate()));
    // Row 0 belongs to the auto mode, so i = 0..2 fills rows 1..3, each across both columns.
    pOp->addWidget(*appChk[i], i + 1, 0, 1, 2);
  }
  /* Logging */
  QGridLayout* pLog = QTUTIL_CreateGridLayout(nullptr);
  pLog->addWidget(QTUTIL_CreateLabel(this, "General log level:"), 0, 0);
  m_pLevel = _Combo(this, _aLevel);
  pLog->addWidget(m_pLevel, 0, 1, 1, 2);
  char acApp[64];
  // Gives "Enable Parvi SPI logfile", 24 characters. The buffer has to live until the loop below
  // has created the check box, since aRow holds only its address.
  PRINTF_Snprintf(acApp, sizeof(acApp), "Enable %s logfile", kProductName);
  // One row describes a complete log file line: the texts, the button's slot and the members that
  // receive the three widgets.
  struct LOG_ROW {
    const char* sCheck;
    const char* sSlot;
    QCheckBox** ppCheck;
    QLineEdit** ppEdit;
    QPushButton** ppButton;
  } aRow[] = {{"Enable &Zelvo logfile", SLOT(_SlotOnBtnSelZelvoLog()), &m_pChkZelvo, &m_pEdZelvo, &m_pBtnZelvo},
              {acApp, SLOT(_SlotOnBtnSelAppLog()), &m_pChkApp, &m_pEdApp, &m_pBtnApp}};
  // Row 0 is the log level, so the Zelvo log gets row 1 and the application log row 2.
  int Line = 1;
  for (const LOG_ROW& r : aRow) {
    *r.ppCheck = QTUTIL_CreateCheckBox(this, r.sCheck, SIGNAL(stateChanged(int)), this, SLOT(_SlotOnGUIUpdate()));
    *r.ppEdit = QTUTIL_CreateLineEdit(this, "", 1);
    (*r.ppEdit)->setMinimumWidth(300);
    *r.ppButton = QTUTIL_CreateTextButton(this, "...", this, r.sSlot);
    pLog->addWidget(*r.ppCheck, Line, 0);
    pLog->addWidget(*r.ppEdit, Line, 1);
    pLog->addWidget(*r.ppButton, Line, 2);
    ++Line;
  }
  /* Projects */
  QVBoxLayout* pProj = new QVBoxLayout;
  // No signal is connected here, because no other widget's visibility depends on this box.
  m_pChkSave = QTUTIL_CreateCheckBox(this, "Save &Project file on close", nullptr, nullptr, nullptr);
  pProj->addWidget(m_pChkSave);
  /* Start action */
  QVBoxLayout* pStart = new QVBoxLayout;
  QRadioButton** appRb[] = {&m_pRbRecent, &m_pRbNew, &m_pRbWelcome};
  const char* asRb[] = {"Load most recent project", "Show New Project Dialog", "Show Welcome Dialog (default)"};
  for (int i = 0; i < 3; ++i) {
    *appRb[i] = new QRadioButton(QString::fromLatin1(asRb[i]), this);
    // The three buttons are siblings and exclude each other, so one click toggles two of them and
    // calls the slot twice. That does no harm: the slot only derives visibility from the current
    // check marks.
    QTUTIL_Connect(*appRb[i], SIGNAL(toggled(bool)), this, SLOT(_SlotOnGUIUpdate()));
    pStart->addWidget(*appRb[i]);
  }
  char acStart[64];
  PRINTF_Snprintf(acStart, sizeof(acStart), "Action on %s start", kProductName);
  m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QTUTIL_Connect(m_pButtons, SIGNAL(accepted()), this, SLOT(accept()));
  QTUTIL_Connect(m_pButtons, SIGNAL(rejected()), this, SLOT(reject()));
  // accepted() is emitted only on the OK path, so Cancel or closing the window stores nothing. It
  // is emitted before exec() returns, hence before the caller's Release().
  QTUTIL_Connect(this, SIGNAL(accepted()), this, SLOT(_SlotOnAccept()));
  m_pButtons->button(QDialogButtonBox::Ok)->setEnabled(!m_Outstanding);  /* nothing to store before job 8 answered */
  QGridLayout* pMain = new QGridLayout(this);
  pMain->addWidget(QTUTIL_CreateGroupBox(this, "Operation", pOp), 0, 0);
  pMain->addWidget(QTUTIL_CreateGroupBox(this, "Logging", pLog), 1, 0);
  pMain->addWidget(QTUTIL_CreateGroupBox(this, "Projects", pProj), 2, 0);
  pMain->addWidget(QTUTIL_CreateGroupBox(this, acStart, pStart), 3, 0);
  pMain->addWidget(m_pButtons, 4, 0, Qt::AlignRight);
  // The dialog follows its size hint, so it grows and shrinks when _SlotOnGUIUpdate shows or hides
  // a log file line.
  pMain->setSizeConstraint(QLayout::SetFixedSize);
  QTUTIL_RemoveHelpButton(this);
  setWindowTitle(QStringLiteral("Global settings"));
  setModal(true);
  // No box is checked yet, so this hides both log file lines. It must come after all widgets
  // exist, because the slot uses the pointers unchecked.
  _SlotOnGUIUpdate();
}

GlobSettingsDialog::~GlobSettingsDialog() {}

// m_Outstanding is cleared on the GUI thread, in the queued slot, so a job that has finished but
// whose signal is still waiting counts as outstanding too. Callers must not use the pointer after
// this call in either case.
void GlobSettingsDialog::Release(void) {
  if (m_Outstanding) {
    m_Released = true;  /* the completion's slot deletes it */
    hide();
  } else {
    delete this;
  }
}

// The text must match in full, including the '&' of the shortcut: "Save &Project file on close"
// finds a box, the same text without '&' gives null.
QCheckBox* GlobSettingsDialog::GetCheck(const char* sText) const {
  for (QCheckBox* p : {m_pChkDisconnect, m_pChkBlank, m_pChkSkip, m_pChkZelvo, m_pChkApp, m_pChkSave}) {
    if (p->text() == QString::fromLatin1(sText)) {
      return p;
    }
  }
  return nullptr;
}

// Unknown actions fall back to the welcome button. A stored 7 therefore shows as welcome, and OK
// writes it back as 0.
QRadioButton* GlobSettingsDialog::GetStartButton(int Action) const {
  return Action == 1 ? m_pRbRecent : Action == 2 ? m_pRbNew : m_pRbWelcome;
}

void GlobSettingsDialog::_OnGot(void* pOwner) {
  if (pOwner != nullptr) {
    GlobSettingsDialog* p = static_cast<GlobSettingsDialog*>(pOwner);
    // Set before the signal goes out: the slot can run as soon as the signal is queued, and it
    // returns without filling the widgets if the flag is still false.
    p->m_Got.store(true, std::memory_order_release);
    emit p->_SignalFinAsyncGetSettings();
  }
}

void GlobSettingsDialog::_SlotOnFinAsyncGetSettings(void) {
  m_Outstanding = false;
  if (m_Released) {
    // The slot runs on this very object, so it is destroyed later from the event loop and not in
    // the middle of its own call.
    deleteLater();
    return;
  }
  /* the queued signal orders job 8's writes before this slot, but inside Qt;
   * the flag makes the hand-over one our own code (and TSan) can see */
  if (!m_Got.load(std::memory_order_acquire)) {
    return;
  }
  m_pButtons->button(QDialogButtonBox::Ok)->setEnabled(true);
  // The conversions below read up to the terminating zero. A path that fills the whole array loses
  // its last character here.
  m_Settings.ParviLogFile[sizeof(m_Settings.ParviLogFile) - 1] = 0;
  m_Settings.ZelvoLogFile[sizeof(m_Settings.ZelvoLogFile) - 1] = 0;
  _Select(m_pAutoMode, m_Settings.AutoMode, _aAutoMode);
  // Any non-zero value counts as on, while OK writes exactly 1 or 0: a stored 5 comes back as 1.
  m_pChkDisconnect->setChecked(m_Settings.AutoDisconnect != 0);
  m_pChkBlank->setChecked(m_Settings.AutoBlankCheck != 0);
  m_pChkSkip->setChecked(m_Settings.SkipBlankAreas != 0);
  _Select(m_pLevel, m_Settings.LogLevel, _aLevel);
  m_pChkZelvo->setChecked(m_Settings.EnableZelvoLog != 0);
  m_pEdZelvo->setText(QString::fromLocal8Bit(m_Settings.ZelvoLogFile));
  m_pChkApp->setChecked(m_Settings.EnableParviLog != 0);
  m_pEdApp->setText(QString::fromLocal8Bit(m_Settings.ParviLogFile));
  m_pChkSave->setChecked(m_Settings.AutoSaveProject != 0);
  GetStartButton(m_Settings.StartAction)->setChecked(true);
  // setChecked() signals only real changes. If the record matches what is already shown, no box
  // calls the slot, so it is called here in any case.
  _SlotOnGUIUpdate();
}

void GlobSettingsDialog::_SlotOnGUIUpdate(void) {
  // Hiding keeps the text. Switching a log off and pressing OK therefore still stores its path,
  // next to an enable flag of 0.
  m_pEdZelvo->setVisible(m_pChkZelvo->isChecked());
  m_pBtnZelvo->setVisible(m_pChkZelvo->isChecked());
  m_pEdApp->setVisible(m_pChkApp->isChecked());
  m_pBtnApp->setVisible(m_pChkApp->isChecked());
}

// sPath must have room for sizeof(m_Settings.ZelvoLogFile) bytes: the local buffers and the copy
// back use that size for either log file.
void GlobSettingsDialog::_SelectLogFile(const char* sName, char* sPath, QLineEdit* pEdit) {
  char acCaption[64];
  PRINTF_Snprintf(acCaption, sizeof(acCaption), "Open %s log file", sName);
  char acStart[sizeof(m_Settings.ZelvoLogFile)];
  UTIL_CopyString(acStart, sPath, sizeof(acStart));
  // The choice goes into a buffer of its own, so that a cancelled file dialog leaves both the
  // record and the line edit as they were.
  char acChosen[sizeof(acStart)];
  UTIL_CopyString(acChosen, sPath, sizeof(acChosen));
  if (QTUTIL_GetOpenFileName(this, acChosen, sizeof(acChosen), acCaption, acStart,
                             "All files (*.*);;Log files (*.log)", nullptr, 0) == 0) {
    UTIL_CopyString(sPath, acChosen, sizeof(acChosen));
    // The line edit has to follow, because _SlotOnAccept takes the path from there and overwrites
    // the one in the record.
    pEdit->setText(QString::fromLocal8Bit(acChosen));
  }
}

void GlobSettingsDialog::_SlotOnBtnSelZelvoLog(void) { _SelectLogFile("Zelvo", m_Settings.ZelvoLogFile, m_pEdZelvo); }

void GlobSettingsDialog::_SlotOnBtnSelAppLog(void) { _SelectLogFile(kProductName, m_Settings.ParviLogFile, m_pEdApp); }

void GlobSettingsDialog::_SlotOnAccept(void) {
  if (m_Outstanding) {
    return;  /* never store a record job 8 has not filled */
  }
  // Named variables keep the converted bytes alive while constData() is in use below.
  QByteArray App = m_pEdApp->text().toLocal8Bit(), Zelvo = m_pEdZelvo->text().toLocal8Bit();
  UTIL_CopyString(m_Settings.ParviLogFile, App.constData(), sizeof(m_Settings.ParviLogFile));
  UTIL_CopyString(m_Settings.ZelvoLogFile, Zelvo.constData(), sizeof(m_Settings.ZelvoLogFile));
  m_Settings.EnableParviLog = m_pChkApp->isChecked() ? 1 : 0;
  m_Settings.EnableZelvoLog = m_pChkZelvo->isChecked() ? 1 : 0;
  // Stores the value from the table and not the row: "Level 3" in row 3 gives 4.
  m_Settings.LogLevel = m_pLevel->currentData().toInt();
  m_Settings.AutoMode = m_pAutoMode->currentData().toInt();
  m_Settings.AutoDisconnect = m_pChkDisconnect->isChecked() ? 1 : 0;
  m_Settings.AutoBlankCheck = m_pChkBlank->isChecked() ? 1 : 0;
  m_Settings.SkipBlankAreas = m_pChkSkip->isChecked() ? 1 : 0;
  m_Settings.AutoSaveProject = m_pChkSave->isChecked() ? 1 : 0;
  // The reverse of GetStartButton. With no button checked the chain ends in 0, the welcome dialog.
  m_Settings.StartAction = m_pRbWelcome->isChecked() ? 0 : m_pRbNew->isChecked() ? 2 : m_pRbRecent->isChecked() ? 1 : 0;
  APP_SetGlobalSettings(&m_Settings);  /* the job gets a copy */
}
