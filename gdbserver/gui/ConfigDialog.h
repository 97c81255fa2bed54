/*
 * ConfigDialog: the start-up configuration dialog of the GUI edition. The
 * user chooses the probe connection (USB with an optional serial number or
 * nickname, TCP/IP with a host), the target device and its endianness, a
 * flash loader per flash bank, the target interface and speed, the probe
 * script, the server switches and ports, and sees the equivalent console
 * command line while editing. Its rules live in CFGDLG (gdbserver/): the
 * dialog edits the working record CFGDLG_GetData and shows it.
 *
 *   ConfigDialog Dlg(pMainWindow);
 *   Dlg.exec();   // "&OK" has written GDBSRV_SETTINGS, "&Cancel" left it
 *
 * GUI thread only, before the server threads start.
 */
#ifndef CONFIGDIALOG_H
#define CONFIGDIALOG_H

#include <QDialog>

class CustComboBox;
class CustLineEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSignalMapper;
class QSpinBox;
class QTableWidget;
class QTextEdit;

class ConfigDialog : public QDialog {
  Q_OBJECT
public:
  explicit ConfigDialog(QWidget* pParent);
  ~ConfigDialog() override;

  /* Test accessors. */
  QTextEdit*    GetCommandLineView(void) const { return m_pCmdLine; }
  QTableWidget* GetBankTable(void) const { return m_pBankTable; }
  CustComboBox* GetLoaderCombo(int Row) const;
  QComboBox*    GetSpeedCombo(void) const { return m_pComboSpeed; }
  CustLineEdit* GetSNEdit(void) const { return m_pEditSN; }
  CustLineEdit* GetHostEdit(void) const { return m_pEditIP; }
  CustLineEdit* GetDeviceEdit(void) const { return m_pEditDevice; }
  CustLineEdit* GetScriptEdit(void) const { return m_pEditScript; }

signals:
  void closing(void);

private slots:
  void _OnChkBoxSN_NickName(int State);
  void _OnChkBoxInitRegs(int State);
  void _OnChkBoxLocalhost(int State);
  void _OnChkBoxLogfile(int State);
  void _OnRBtnUSB(bool On);
  void _OnRBtnTCPIP(bool On);
  void _OnRBtnFrequency(bool On);
  void _OnRBtnAutoSel(bool On);
  void _OnRBtnAdaptiveClock(bool On);
  void _OnPBtnSelTarget(void);
  void _OnBtnLogfile(void);
  void _OnComboBoxFrequency(int Row);
  void _OnComboBoxTIF(int Row);
  void _OnComboBoxEndian(int Row);
  void _OnPBtnOK(void);
  void _OnPBtnCancel(void);
  void _OnPBtnIPInfo(void);
  void _OnLineEditSN_NickName(void);
  void _OnLineEditIP(void);
  void _OnBtnSelScriptFile(void);
  void _OnLineEditScriptFile(void);
  void _SlotOnLoaderComBox(int Row);
  void _OnSpinBoxGDBPort(int Value);
  void _OnSpinBoxSWOPort(int Value);
  void _OnSpinBoxTelnetPort(int Value);

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  QWidget* _BuildConnection(void);
  QWidget* _BuildTargetDevice(void);
  QWidget* _BuildFlashBanks(void);
  QWidget* _BuildInterface(void);
  QWidget* _BuildScriptFile(void);
  QWidget* _BuildServerSettings(void);
  QWidget* _BuildCommandLine(void);
  void     _AddPortRow(QWidget* pParent, class QGridLayout* pGrid, int Row, const char* sLabel, QSpinBox** ppSpin,
                       const char* sSlot);
  void     _FitToScreen(QWidget* pContent, class QScrollArea* pScroll);

  void UpdateConnection(void);
  void UpdateTargetDevice(void);
  void UpdateFlashBanks(void);
  void UpdateLoaders(void);
  void UpdateSpeed(void);
  void UpdateScriptFile(void);
  void UpdateServerSettings(void);
  void UpdateCommandLine(void);

  QRadioButton*  m_pRBtnUSB;
  QRadioButton*  m_pRBtnTCPIP;
  QCheckBox*     m_pChkSN;
  CustLineEdit*  m_pEditSN;
  QWidget*       m_pRowSN;
  CustLineEdit*  m_pEditIP;
  QPushButton*   m_pBtnIPInfo;
  QWidget*       m_pRowIP;
  CustLineEdit*  m_pEditDevice;
  QComboBox*     m_pComboEndian;
  QTableWidget*  m_pBankTable;
  QSignalMapper* m_pLoaderMapper;
  QComboBox*     m_pComboTIF;
  QRadioButton*  m_pRBtnAuto;
  QRadioButton*  m_pRBtnAdaptive;
  QRadioButton*  m_pRBtnFixed;
  QComboBox*     m_pComboSpeed;
  QLabel*        m_pLabelKHz;
  CustLineEdit*  m_pEditScript;
  QCheckBox*     m_pChkInitRegs;
  QCheckBox*     m_pChkLocalhost;
  QCheckBox*     m_pChkLogfile;
  CustLineEdit*  m_pEditLogPath;
  QPushButton*   m_pBtnLogPath;
  QSpinBox*      m_pSpinGDB;
  QSpinBox*      m_pSpinSWO;
  QSpinBox*      m_pSpinTelnet;
  QTextEdit*     m_pCmdLine;
};

#endif
