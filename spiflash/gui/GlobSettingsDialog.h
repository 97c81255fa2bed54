/*
 * GlobSettingsDialog: ParviSPI's "Global settings": what automatic
 * programming affects, the operation switches, the log level and the two
 * log files, saving the project on close and the action at start-up. Job 8
 * fills the record; OK posts job 9 with a copy of it.
 *
 *   GlobSettingsDialog* p = new GlobSettingsDialog(pMainWindow);
 *   p->exec();
 *   p->Release();    // never delete: job 8 may still be outstanding
 */
#ifndef GLOBSETTINGSDIALOG_H
#define GLOBSETTINGSDIALOG_H

#include <atomic>

#include <QDialog>

#include "APP_JOBS_SPI.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class GlobSettingsDialog : public QDialog {
  Q_OBJECT
public:
  explicit GlobSettingsDialog(QWidget* pParent);
  ~GlobSettingsDialog() override;
  /* Instead of delete: at once when job 8 has answered, else after it did. */
  void Release(void);

  /* Test accessors */
  bool          HasSettings() const { return !m_Outstanding; }
  QComboBox*    GetAutoModeBox() const { return m_pAutoMode; }
  QComboBox*    GetLevelBox() const { return m_pLevel; }
  QCheckBox*    GetCheck(const char* sText) const;  /* a check box by its text */
  QLineEdit*    GetZelvoEdit() const { return m_pEdZelvo; }
  QLineEdit*    GetAppEdit() const { return m_pEdApp; }
  QPushButton*  GetZelvoButton() const { return m_pBtnZelvo; }
  QPushButton*  GetAppButton() const { return m_pBtnApp; }
  QRadioButton* GetStartButton(int Action) const;  /* 1 recent project, 2 new project, else welcome */
  QDialogButtonBox* GetButtonBox() const { return m_pButtons; }

signals:
  void _SignalFinAsyncGetSettings(void);

private slots:
  void _SlotOnFinAsyncGetSettings(void);
  void _SlotOnBtnSelZelvoLog(void);
  void _SlotOnBtnSelAppLog(void);
  void _SlotOnGUIUpdate(void);
  void _SlotOnAccept(void);

private:
  static void _OnGot(void* pOwner);
  void _SelectLogFile(const char* sName, char* sPath, QLineEdit* pEdit);

  APP_SPI_GLOBAL_SETTINGS m_Settings;
  std::atomic<bool> m_Got{false};  /* job 8 wrote m_Settings (set on the worker after it, read before it is used) */
  bool m_Outstanding = true;
  bool m_Released = false;
  QComboBox*    m_pAutoMode = nullptr;
  QCheckBox*    m_pChkDisconnect = nullptr;
  QCheckBox*    m_pChkBlank = nullptr;
  QCheckBox*    m_pChkSkip = nullptr;
  QComboBox*    m_pLevel = nullptr;
  QCheckBox*    m_pChkZelvo = nullptr;
  QCheckBox*    m_pChkApp = nullptr;
  QCheckBox*    m_pChkSave = nullptr;
  QLineEdit*    m_pEdZelvo = nullptr;
  QLineEdit*    m_pEdApp = nullptr;
  QPushButton*  m_pBtnZelvo = nullptr;
  QPushButton*  m_pBtnApp = nullptr;
  QRadioButton* m_pRbRecent = nullptr;
  QRadioButton* m_pRbNew = nullptr;
  QRadioButton* m_pRbWelcome = nullptr;
  QDialogButtonBox* m_pButtons = nullptr;
};

#endif
