/*
 * SystemSettingsDialog: the notification combo box and check box, the
 * reset of "do not show again" with its two boxes, and the rule that the
 * dialog stays open while a reset is pending.
 */
#include <string.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DIALOG_CustMsgBox.h"
#include "PCFG.h"
#include "QTUTIL.h"
#include "SystemSettingsDialog.h"

// A combo index is a row number of this table. The constructor turns a stored mode into a row by
// comparing Value, and _SlotOnComBoxNotifMode turns the row back into a Value, so rows may be
// reordered without changing what is stored.
static const QTUTIL_COMBO_ITEM _aModeItem[] = {
    {"Do not notify when new version is available", 0},
    {"Notify when new major version is available", 1},
    {"Notify when new minor version is available", 2},
    {"Notify when any new version is available", 3},
};
// Must not exceed the rows of _aModeItem: it bounds the loops and index checks that read the
// table.
#define NUM_MODES 4

#define RESET_TITLE "Reset \"Do not show again\""

/* A box of the reset (it deletes itself): 0 when its first button was
 * pressed, 1 otherwise. */
static int _ResetBox(QWidget* pParent, const char* sText, const char* sBtn0, const char* sBtn1, uint32_t Icon) {
  CUSTMSGBOX_PARA Para;
  memset(&Para, 0, sizeof(Para));
  Para.sTitle = RESET_TITLE;
  Para.sText = sText;
  Para.sBtn0 = sBtn0;
  Para.sBtn1 = sBtn1;
  Para.DefaultResult = 1;
  Para.Icon = Icon;
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(pParent, &Para);
  pBox->exec();
  // The answer is read from Para, not from pBox, which is gone by now. A cancelled box counts as 1
  // whatever Result holds, so closing the question never starts a reset.
  return Para.Cancelled == 0 && Para.Result == 0 ? 0 : 1;
}

// pSettings is kept as a pointer and must outlive the dialog. m_Read takes its copy in the
// initialiser list, before any control can write to the record.
SystemSettingsDialog::SystemSettingsDialog(QWidget* pParent, APP_SYS_SETTINGS* pSettings, GUI_OWNER* pOwner,
                                           CFG_COMPLETION_FUNC* pfResetDone)
    : QDialog(pParent), m_pSettings(pSettings), m_Read(*pSettings), m_pOwner(pOwner), m_pfResetDone(pfResetDone),
      m_ResetPending(false) {
  setWindowTitle("Systemwide settings");
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) &
                 ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
  QVBoxLayout* pMain = new QVBoxLayout(this);
  pMain->setSizeConstraint(QLayout::SetFixedSize);
  /* 1. "Don't show again" */
  QGridLayout* g = QTUTIL_CreateGridLayout(nullptr);
  g->addWidget(QTUTIL_CreateLabel(this, "Some dialogs provide a \"do not show again\" option.\nThis button can be used "
                                        "to reset these choices, causing the dialogs to be shown again."),
               0, 0);
  m_pBtnReset = QTUTIL_CreateFixedButton(this, "Reset", this, SLOT(_SlotOnBtnResetDontShowAgain()));
  g->addWidget(m_pBtnReset, 1, 0, Qt::AlignLeft);
  pMain->addWidget(QTUTIL_CreateGroupBox(this, "\"Don't show again\" settings", g));
  /* 2. update notification */
  g = QTUTIL_CreateGridLayout(nullptr);
  m_pCbMode = QTUTIL_CreateComboBox(this, _aModeItem, NUM_MODES);
  m_pCbMode->setFixedSize(m_pCbMode->sizeHint());
  // Stays 0 when no row matches: a stored 7 shows the first item while the record keeps its 7.
  int Index = 0;
  for (int i = 0; i < NUM_MODES; i++) {
    if (_aModeItem[i].Value == pSettings->UpdateNotificationMode) {
      Index = i;
    }
  }
  m_pCbMode->setCurrentIndex(Index);  /* before the connection: showing the first item for an unknown mode changes nothing */
  QTUTIL_Connect(m_pCbMode, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotOnComBoxNotifMode()));
  // clicked() is not emitted by setChecked(), so setting the initial state below does not run the
  // slot.
  m_pChkSecurity = QTUTIL_CreateCheckBox(this, "Notify on security fixes", SIGNAL(clicked()), this,
                                         SLOT(_SlotOnChkBoxNotifyOnSecurityFix()));
  m_pChkSecurity->setChecked(pSettings->NotifyOnSecurityUpdate != 0);
  QLabel* pLink = QTUTIL_CreateLabel(this, "More information on the update notification settings can be found in the "
                                           "<a href=\"" PCFG_URL_KB_UPDATE_NOTIF "\">Kovren Knowledge Base</a>.");
  QTUTIL_SetLabelRichText(pLink, 1, 1);
  g->addWidget(m_pCbMode, 0, 0, Qt::AlignLeft);
  g->addWidget(m_pChkSecurity, 1, 0);
  g->addWidget(pLink, 2, 0);
  pMain->addWidget(QTUTIL_CreateGroupBox(this, "Update notification settings", g));
  /* 3. OK, Cancel */
  QHBoxLayout* pButtons = new QHBoxLayout;
  pButtons->addStretch(1);
  m_pBtnOK = QTUTIL_CreateFixedButton(this, "OK", this, SLOT(accept()));
  pButtons->addWidget(m_pBtnOK);
  pButtons->addWidget(QTUTIL_CreateFixedButton(this, "Cancel", this, SLOT(reject())));
  pMain->addLayout(pButtons);
  // Queued, so the slot runs from the dialog's event loop after the emitter has returned; it opens
  // a modal box and must not do that inside the emitting call.
  QTUTIL_Connect(this, SIGNAL(Signal_UpdateGUIAfterResetDoNotShowAgain()), this,
                 SLOT(_SlotUpdateGUIAfterResetDoNotShowAgain()), Qt::QueuedConnection);
  UpdateOKButton();
}

void SystemSettingsDialog::UpdateOKButton() {
  // The comparison is with the record as read, not with the last edit. Going from 0 to 2 and back
  // to 0 disables OK again, but with 7 read, choosing item 1 and then item 0 leaves 0 against 7
  // and OK stays enabled.
  m_pBtnOK->setEnabled(memcmp(m_pSettings, &m_Read, sizeof(m_Read)) != 0);
}

void SystemSettingsDialog::_SlotOnComBoxNotifMode() {
  int i = m_pCbMode->currentIndex();
  // currentIndex() is -1 when nothing is selected; the record then keeps its mode.
  if (i >= 0 && i < NUM_MODES) {
    m_pSettings->UpdateNotificationMode = _aModeItem[i].Value;
  }
  UpdateOKButton();
}

void SystemSettingsDialog::_SlotOnChkBoxNotifyOnSecurityFix() {
  m_pSettings->NotifyOnSecurityUpdate = m_pChkSecurity->isChecked() ? 1 : 0;
  UpdateOKButton();
}

void SystemSettingsDialog::_SlotOnBtnResetDontShowAgain() {
  if (_ResetBox(this, "Do you want to reset the \"Do not show again\" choice for all dialogs?", "Yes", "No",
                CUSTMSGBOX_ICON_QUESTION) != 0) {
    return;
  }
  // A negative result leaves the dialog free to close. Setting the flag after the call is early
  // enough even if the job ends at once, because the confirmation is queued to this thread and
  // cannot run before this slot returns.
  if (APP_ResetDoNotShowAgain(m_pOwner, m_pfResetDone) >= 0) {
    m_ResetPending = true;  /* no closing until the confirmation */
  }
}

void SystemSettingsDialog::_SlotUpdateGUIAfterResetDoNotShowAgain() {
  // The box runs its own event loop with m_ResetPending still true, so the dialog cannot close
  // underneath it. The flag falls only after the box was answered.
  _ResetBox(this, "The \"Do not show again\" choices were reset successfully!", "OK", nullptr,
            CUSTMSGBOX_ICON_INFORMATION);
  m_pBtnOK->setEnabled(true);
  m_ResetPending = false;
}

void SystemSettingsDialog::accept() {
  if (!m_ResetPending) {
    QDialog::accept();
  }
}

// Escape arrives here, and so does close(), since QDialog's close event calls reject() and ignores
// the event if the dialog is still visible. This one check therefore covers these ways out as well
// as the Cancel button.
void SystemSettingsDialog::reject() {
  if (!m_ResetPending) {
    QDialog::reject();
  }
}
