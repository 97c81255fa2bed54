/*
 * SystemSettingsDialog: the two systemwide settings of the probe software
 * (how new versions are announced, whether security fixes are) and the
 * button that makes the probe library's "do not show again" dialogs show
 * again. It edits the given record in place and keeps a copy as read: OK is
 * enabled only while the two differ. While a reset is being done (job 7)
 * the dialog cannot be closed, until its confirmation has been shown.
 *
 *   SystemSettingsDialog* p = new SystemSettingsDialog(this, &Settings, pOwner, _OnResetDone);
 *   if (p->exec() == QDialog::Accepted) { ...job 6 with Settings... }
 */
#ifndef PCFG_SYSTEMSETTINGSDIALOG_H
#define PCFG_SYSTEMSETTINGSDIALOG_H

#include <QDialog>

#include "APP_CFG.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class SystemSettingsDialog : public QDialog {
  Q_OBJECT
public:
  /* pfResetDone: the completion of job 7, which emits
   * Signal_UpdateGUIAfterResetDoNotShowAgain of this dialog. */
  SystemSettingsDialog(QWidget* pParent, APP_SYS_SETTINGS* pSettings, GUI_OWNER* pOwner,
                       CFG_COMPLETION_FUNC* pfResetDone);

  /* Test accessors. */
  QComboBox*   ModeBox() const { return m_pCbMode; }
  QCheckBox*   SecurityBox() const { return m_pChkSecurity; }
  QPushButton* OKButton() const { return m_pBtnOK; }
  QPushButton* ResetButton() const { return m_pBtnReset; }
  bool         ResetPending() const { return m_ResetPending; }

signals:
  void Signal_UpdateGUIAfterResetDoNotShowAgain();

public slots:
  void _SlotOnBtnResetDontShowAgain();
  void _SlotOnComBoxNotifMode();
  void _SlotOnChkBoxNotifyOnSecurityFix();
  void _SlotUpdateGUIAfterResetDoNotShowAgain();
  void accept() override;
  void reject() override;

private:
  void UpdateOKButton();

  APP_SYS_SETTINGS*    m_pSettings;   /* edited in place */
  APP_SYS_SETTINGS     m_Read;        /* as read */
  GUI_OWNER*           m_pOwner;
  CFG_COMPLETION_FUNC* m_pfResetDone;
  bool                 m_ResetPending;
  QComboBox*           m_pCbMode;
  QCheckBox*           m_pChkSecurity;
  QPushButton*         m_pBtnOK;
  QPushButton*         m_pBtnReset;
};

#endif
