/*
 * ConfigDialog: edits a copy of the connection record before a connect:
 * how the viewer reaches the probe (USB with serial number or nickname,
 * TCP/IP, or an existing session's telnet server), the target device,
 * script, interface and speed, and where the Quorl control block is.
 *
 *   QVIEW_CONN_CONFIG Copy = *QVIEW_Settings.pConn;
 *   if (ConfigDialog::Run(this, &Copy)) { *QVIEW_Settings.pConn = Copy; }
 */
#ifndef CONFIGDIALOG_H
#define CONFIGDIALOG_H

#include <QDialog>

#include "QVIEW.h"
#include "QVIEW_WINTEXT.h"

class CustComboBox;
class CustLineEdit;
class JTAGWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class ConfigDialog : public QDialog {
  Q_OBJECT
 public:
  ConfigDialog(QWidget* pParent, QVIEW_CONN_CONFIG* pConn);
  /* Runs the dialog on the copy: 1 when it was accepted. */
  static int Run(QWidget* pParent, QVIEW_CONN_CONFIG* pCopy);

  /* Test accessors. */
  QRadioButton* Radio(int i) const { return _apRadio[i]; }  /* USB, TCP/IP, session, auto, address, range */
  QCheckBox* SNBox() const { return _pSN; }
  QCheckBox* ReconnectBox() const { return _pReconnect; }
  QCheckBox* PortBox() const { return _pPort; }
  QCheckBox* ForceGoBox() const { return _pForceGo; }
  QSpinBox* PortSpin() const { return _pPortSpin; }
  CustLineEdit* USBEdit() const { return _pUSB; }
  CustLineEdit* HostEdit() const { return _pHost; }
  QComboBox* DeviceCombo() const { return _pDeviceCombo; }
  CustLineEdit* DeviceEdit() const { return _pDeviceEdit; }
  CustLineEdit* ScriptEdit() const { return _pScript; }
  CustLineEdit* CBEdit() const { return _pCBText; }
  QComboBox* TIFCombo() const { return _pTIF; }
  QComboBox* SpeedCombo() const { return _pSpeed; }
  JTAGWidget* Chain() const { return _pChain; }
  QGroupBox* Group(int i) const { return _apGroup[i]; }  /* device, script, interface */
  QLabel* HelpLabel() const { return _pHelp; }
  QPushButton* OKButton() const { return _pOK; }
  QPushButton* DeviceButton() const { return _pBtnDevice; }

 public slots:
  void _OnCheckBoxSN(int State);
  void _OnCheckBoxAutoReconnect(int State);
  void _OnCheckBoxPort(int State);
  void _OnCheckBoxForceGo(int State);
  void _OnRBtnUSB(bool On);
  void _OnRBtnTCPIP(bool On);
  void _OnRBtnSession(bool On);
  void _OnRBtnAutoDetection(bool On);
  void _OnRBtnAddress(bool On);
  void _OnRBtnSearchRange(bool On);
  void _OnBtnSelTarget();
  void _OnBtnSelScript();
  void _OnDlgAccept();
  void _OnDlgReject();
  void _OnLEditIP();
  void _OnLEditUSBId();
  void _OnSpinBoxPort();
  void _OnLEditScript();
  void _OnLEditQuorlInfo();
  void _OnComboBoxTargetSelection(int Row);
  void _OnComboBoxTIF(int Row);
  void _OnComboBoxTIFSpeed(int Row);
  void _OnUpdateGUI();

 protected:
  void closeEvent(QCloseEvent* pEvent) override;

 private:
  void _Build();
  void _Load();
  void _FetchDeviceNames();
  void _Warn(const char* sText);

  QVIEW_CONN_CONFIG* _pConn;
  uint32_t _SavedSerialNo = 0;
  char _aacNames[QVIEW_MAX_DEVICE_NAMES][QVIEW_DEVICE_NAME_SIZE] = {};
  int _NumNames = 0;
  char _acScriptDir[QVIEW_PATH_SIZE] = {};
  int _MinWidth = 0;
  bool _Updating = false;
  QRadioButton* _apRadio[6] = {};
  QCheckBox* _pSN = nullptr;
  QCheckBox* _pReconnect = nullptr;
  QCheckBox* _pPort = nullptr;
  QCheckBox* _pForceGo = nullptr;
  QSpinBox* _pPortSpin = nullptr;
  CustLineEdit* _pUSB = nullptr;
  CustLineEdit* _pHost = nullptr;
  QComboBox* _pDeviceCombo = nullptr;
  CustLineEdit* _pDeviceEdit = nullptr;
  QPushButton* _pBtnDevice = nullptr;
  CustLineEdit* _pScript = nullptr;
  QComboBox* _pTIF = nullptr;
  QComboBox* _pSpeed = nullptr;
  JTAGWidget* _pChain = nullptr;
  QGroupBox* _apGroup[3] = {};
  QLabel* _pHelp = nullptr;
  CustLineEdit* _pCBText = nullptr;
  QPushButton* _pOK = nullptr;
};

#endif
