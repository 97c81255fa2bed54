/*
 * GlobSettingsDialog: "Global settings": the general log level, the probe
 * library's and the program's log files, saving the project on close and
 * the action at start-up. The settings come from job 17 and go back with
 * job 18 (a copy) on OK.
 *
 *   GlobSettingsDialog* p = new GlobSettingsDialog(pMainWindow);
 *   p->exec();
 *   p->Release();    // never delete: job 17 may still be outstanding
 */
#ifndef GLOBSETTINGSDIALOG_H
#define GLOBSETTINGSDIALOG_H

#include <QDialog>

#include "APP.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class GlobSettingsDialog : public QDialog {
  Q_OBJECT
public:
  explicit GlobSettingsDialog(QWidget* pParent);
  ~GlobSettingsDialog() override;
  /* Instead of delete: at once when job 17 has answered, else after it did. */
  void Release(void);

  /* Test accessors */
  bool         HasSettings() const { return !m_Outstanding; }
  QComboBox*   GetLevelBox() const { return m_pLevel; }
  QCheckBox*   GetZelvoCheck() const { return m_pChkZelvo; }
  QCheckBox*   GetAppCheck() const { return m_pChkApp; }
  QCheckBox*   GetSaveCheck() const { return m_pChkSave; }
  QLineEdit*   GetZelvoEdit() const { return m_pEdZelvo; }
  QLineEdit*   GetAppEdit() const { return m_pEdApp; }
  QPushButton* GetZelvoButton() const { return m_pBtnZelvo; }
  QPushButton* GetAppButton() const { return m_pBtnApp; }
  QRadioButton* GetStartButton(int Action) const;  /* 0 welcome, 1 recent project, 2 new project */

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

  APP_GLOBAL_SETTINGS m_Settings;
  bool m_Outstanding = true;
  bool m_Released = false;
  QComboBox*    m_pLevel;
  QCheckBox*    m_pChkZelvo;
  QCheckBox*    m_pChkApp;
  QCheckBox*    m_pChkSave;
  QLineEdit*    m_pEdZelvo;
  QLineEdit*    m_pEdApp;
  QPushButton*  m_pBtnZelvo;
  QPushButton*  m_pBtnApp;
  QRadioButton* m_pRbRecent;
  QRadioButton* m_pRbNew;
  QRadioButton* m_pRbWelcome;
  QPushButton*  m_pBtnOK;
};

#endif
