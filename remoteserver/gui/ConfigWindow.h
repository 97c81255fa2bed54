/*
 * ConfigWindow: the GUI remote server's configuration dialog, shown once
 * at start unless the command line started the server: probe connection
 * (USB by serial number or TCP/IP host), LAN or tunnel mode, registration
 * and password. OK runs the checks of RSRVGUI_CheckDialog and stores into
 * the settings record; Abort rejects.
 *
 *   ConfigWindow* p = new ConfigWindow(pMainWindow, &RSRV_Settings);
 *   if (p->exec() == QDialog::Accepted) { ... }
 *   delete p;
 */
#ifndef CONFIGWINDOW_H
#define CONFIGWINDOW_H

#include <QDialog>

#include "CustLineEdit.h"
#include "RSRV.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class ConfigWindow : public QDialog {
  Q_OBJECT
public:
  ConfigWindow(QWidget* pParent, RSRV_SETTINGS* pSettings);
  ~ConfigWindow() override;

  /* Test accessors. */
  QRadioButton* GetRadio(const char* sText) const;  /* by its text, "&" included */
  QCheckBox*    GetCheck(const char* sText) const;
  QLineEdit*    GetSerialEdit(void) const { return m_pEditSN; }
  QLineEdit*    GetHostEdit(void) const { return m_pEditHost; }
  QLineEdit*    GetLANPortEdit(void) const { return m_pEditLANPort; }
  QLineEdit*    GetServerNameEdit(void) const { return m_pEditServer; }
  QLineEdit*    GetTunnelPortEdit(void) const { return m_pEditTunnelPort; }
  QLineEdit*    GetNameEdit(void) const { return m_pEditName; }
  QLineEdit*    GetPasswordEdit(void) const { return m_pEditPassword; }
  QComboBox*    GetServerList(void) const { return m_pServerList; }
  QLabel*       GetServerLabel(void) const { return m_pLabelServer; }
  QPushButton*  GetInfoButton(void) const { return m_pBtnInfo; }
  QPushButton*  GetOKButton(void) const { return m_pBtnOK; }
  QPushButton*  GetAbortButton(void) const { return m_pBtnAbort; }
  QWidget*      GetLANBlock(void) const { return m_pLANBlock; }
  QWidget*      GetCustomBlock(void) const { return m_pCustomBlock; }
  QWidget*      GetTunnelBlock(void) const { return m_pTunnelBlock; }

private slots:
  void _OnRBtnZelvoUSB(bool On);
  void _OnRBtnZelvoIP(bool On);
  void _OnCBoxZelvoSN(int State);
  void _OnBtnZelvoIPInfo(void);
  void _OnRBtnLAN(void);
  void _OnRBtnKOVRENTunnel(void);
  void _OnRBtnCustTunnel(void);
  void _OnRBtnIDbySN(void);
  void _OnRBtnIDbyNickname(void);
  void _OnCBox_PW(int State);
  void _OnBtnOK(void);
  void _OnBtnAbort(void);

private:
  void _Build(void);
  void _Load(void);
  void _UpdateVisibility(void);
  QLineEdit* _FieldOf(int Field) const;

  RSRV_SETTINGS* m_pSettings;
  bool           m_InVisibility;
  QRadioButton*  m_pRUSB;
  QRadioButton*  m_pRIP;
  QCheckBox*     m_pCSN;
  CustLineEdit*  m_pEditSN;
  CustLineEdit*  m_pEditHost;
  QPushButton*   m_pBtnInfo;
  QRadioButton*  m_pRLAN;
  QRadioButton*  m_pRKovren;
  QRadioButton*  m_pRCustom;
  QWidget*       m_pLANBlock;
  CustLineEdit*  m_pEditLANPort;
  QWidget*       m_pCustomBlock;
  CustLineEdit*  m_pEditServer;
  CustLineEdit*  m_pEditTunnelPort;
  QWidget*       m_pTunnelBlock;
  QLabel*        m_pLabelServer;
  QComboBox*     m_pServerList;
  QRadioButton*  m_pRBySN;
  QRadioButton*  m_pRByName;
  CustLineEdit*  m_pEditName;
  QCheckBox*     m_pCPassword;
  CustLineEdit*  m_pEditPassword;
  QCheckBox*     m_pCEncrypt;
  QPushButton*   m_pBtnOK;
  QPushButton*   m_pBtnAbort;
};

#endif
