/*
 * The dialogs and objects of the GUI server. Each is made on the GUI thread
 * by MainWidget's request processing with the MainWidget as parent.
 *
 * Question dialogs (hold the client's request until they close):
 *   DIALOG_MsgBox (type 0), DIALOG_SelEmu (1), DIALOG_NoEmuUSB (5),
 *   DIALOG_DeviceList (6), DIALOG_PopUpNotif (8), DIALOG_RXIDCode (10).
 * Objects driven by an Action across requests of one connection:
 *   DIALOG_FlashProg (3), DIALOG_FWUpdate (4), TrayIcon (9).
 */
#ifndef DIALOGS_H
#define DIALOGS_H

#include <QDialog>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "CDeviceSelectionDialog.h"
#include "GuiSrvDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;
class CustProgBar;
class CustTextView;
class MainWidget;

class DIALOG_MsgBox : public GuiSrvDialog {
  Q_OBJECT
public:
  DIALOG_MsgBox(MainWidget* pMain, GUISRV_REQUEST* pReq);
  ~DIALOG_MsgBox() override;
  void reject() override;  /* Escape: closed, Button stays CloseBtn */
public slots:
  void _SlotOnBtn0();
  void _SlotOnBtn1();
  void _SlotOnTimer();
  void _SlotOnCopy();
protected:
  void closeEvent(QCloseEvent* pEvent) override;
private:
  QLabel*      m_pIcon;
  QLabel*      m_pText;
  QCheckBox*   m_pCheckBox;
  QPushButton* m_pBtn0;
  QPushButton* m_pBtn1;
  QTimer*      m_pTimer;
  int          m_RemainingMs;
  char*        m_sText;  /* 32 KB */
  QString      m_Title;
};

class DIALOG_NoEmuUSB : public GuiSrvDialog {
  Q_OBJECT
public:
  DIALOG_NoEmuUSB(MainWidget* pMain, GUISRV_REQUEST* pReq);
  void reject() override;
public slots:
  void _SlotOnBtn0();
  void _SlotOnBtn1();
  void _SlotOnConnTypeChange(int Index);
protected:
  void closeEvent(QCloseEvent* pEvent) override;
private:
  QComboBox* m_pConnType;
  QLabel*    m_pHintIP;
  QLabel*    m_pHintTunnel;
  QLineEdit* m_pIdent;
  QLineEdit* m_pTunnel;
  QLineEdit* m_pPort;
  QLineEdit* m_pPassword;
  QWidget*   m_apTunnelRow[6];  /* labels and fields of the tunnel rows */
};

class DIALOG_RXIDCode : public GuiSrvDialog {
  Q_OBJECT
public:
  DIALOG_RXIDCode(MainWidget* pMain, GUISRV_REQUEST* pReq);
  void accept() override;
  void reject() override;
  QPushButton* GetOKButton() const { return m_pOK; }
  QLabel*      GetErrorLabel() const { return m_pError; }
public slots:
  void _SlotOnAccept();
  void _SlotOnReject();
  void _SlotOnIDCode(const QString& Text);
  void _SlotOnRBtnInputMode();
protected:
  void closeEvent(QCloseEvent* pEvent) override;
private:
  void _Validate();
  uint8_t       m_abCode[16];
  QLineEdit*    m_pEdit;
  QRadioButton* m_pHex;
  QRadioButton* m_pASCII;
  QLabel*       m_pError;
  QPushButton*  m_pOK;
};

class DIALOG_SelEmu : public GuiSrvDialog {
  Q_OBJECT
public:
  DIALOG_SelEmu(MainWidget* pMain, GUISRV_REQUEST* pReq);
  void accept() override;
  void reject() override;
  QTableWidget* GetTable() const { return m_pTable; }
  QLabel*       GetPicture() const { return m_pPicture; }
public slots:
  void _SlotOnAccept();
  void _SlotOnReject();
  void _SlotOnCellDblClick(int Row, int Column);
  void _SlotOnCurCellChanged(int Row, int Column, int PrevRow, int PrevColumn);
protected:
  void closeEvent(QCloseEvent* pEvent) override;
private:
  QTableWidget* m_pTable;
  QLabel*       m_pPicture;
  int           m_NumEmu;
  QStringList   m_asImage;  /* picture names, one per row */
};

class DIALOG_DeviceList : public CDeviceSelectionDialog {
  Q_OBJECT
public:
  DIALOG_DeviceList(MainWidget* pMain, GUISRV_REQUEST* pReq);
  ~DIALOG_DeviceList() override;
private slots:
  void _SlotOnFinished();
protected:
  void closeEvent(QCloseEvent* pEvent) override;
private:
  void _Complete();
  MainWidget*     m_pMain;
  GUISRV_REQUEST* m_pReq;
};

class DIALOG_FlashProg : public QDialog {
  Q_OBJECT
public:
  DIALOG_FlashProg(MainWidget* pMain, GUISRV_REQUEST* pReq);
  static void OnAction(MainWidget* pMain, GUISRV_REQUEST* pReq, GUISRV_CONN* pConn);
  void Update(GUISRV_REQUEST* pReq);
  /* Closes and deletes the window; completes the request when there is one. */
  void CloseWindow(GUISRV_REQUEST* pReq);
  CustProgBar* GetBar(int Step) const { return m_apBar[Step]; }
  QLabel*      GetTime(int Step) const { return m_apTime[Step]; }
  QLabel*      GetName(int Step) const { return m_apName[Step]; }
protected:
  void closeEvent(QCloseEvent* pEvent) override;
private:
  MainWidget*  m_pMain;
  QLabel*      m_apName[4];
  CustProgBar* m_apBar[4];
  QLabel*      m_apTime[4];
  QLabel*      m_pDescription;
  QLabel*      m_pTotal;
  bool         m_CloseAllowed;
  int          m_MaxWidth;
  int          m_MaxHeight;
};

class DIALOG_FWUpdate : public QDialog {
  Q_OBJECT
public:
  DIALOG_FWUpdate(MainWidget* pMain, GUISRV_REQUEST* pReq);
  static void OnAction(MainWidget* pMain, GUISRV_REQUEST* pReq, GUISRV_CONN* pConn);
  void Update(GUISRV_REQUEST* pReq);
  /* The Close action: may hold the request until Button0 is clicked. */
  void CloseWindow(GUISRV_REQUEST* pReq);
  /* The connection has gone: close at once, completing a held request. */
  void CloseForGoneClient();
  QPushButton*  GetButton0() const { return m_pBtn0; }
  CustTextView* GetLog() const { return m_pLog; }
  bool          IsWaitingForButton() const { return m_pHeldClose != nullptr; }
public slots:
  void _SlotOnBtn0();
protected:
  void closeEvent(QCloseEvent* pEvent) override;
private:
  void _Finish(GUISRV_REQUEST* pReq);
  MainWidget*     m_pMain;
  CustTextView*   m_pLog;
  QLabel*         m_pProgInfo;
  QLabel*         m_pPercent;
  CustProgBar*    m_pBar;
  QCheckBox*      m_pCheckBox;
  QPushButton*    m_pBtn0;
  bool            m_CloseAllowed;
  bool            m_Btn0Clicked;
  bool            m_Finished;
  GUISRV_REQUEST* m_pHeldClose;
  int             m_MaxWidth;
  int             m_MaxHeight;
};

class DIALOG_PopUpNotif : public GuiSrvDialog {
  Q_OBJECT
public:
  DIALOG_PopUpNotif(MainWidget* pMain, GUISRV_REQUEST* pReq);
  void reject() override {}  /* Escape does nothing */
  QPushButton* GetCloseButton() const { return m_pClose; }
  QTimer*      GetTimer() const { return m_pTimer; }
  /* Tests: the length of the fades in ms (2500 unless set; 0 = at once). */
  static void TEST_SetFadeMs(int Ms);
public slots:
  void _SlotOnTimer();
  void _SlotOnBtnClose();
protected:
  void closeEvent(QCloseEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;
private:
  QTimer*      m_pTimer;
  QPushButton* m_pClose;
  int          m_TimeoutMS;
  bool         m_Shown;
};

class TrayIcon : public QSystemTrayIcon {
  Q_OBJECT
public:
  explicit TrayIcon(MainWidget* pMain);
  static void OnAction(MainWidget* pMain, GUISRV_REQUEST* pReq, GUISRV_CONN* pConn);
  void Apply(GUISRV_REQUEST* pReq);
  void OpenPage();
  const char* GetPage() const { return m_acPage; }
public slots:
  void _SlotOnActivated(QSystemTrayIcon::ActivationReason Reason);
private:
  char m_acPage[260];
};

/* The picture of a probe model (the generic one for unknown names) and the
 * tray picture ("Default", ignoring case; an empty icon otherwise). */
QPixmap GUISRV_GetProbePicture(const char* sName);
QIcon   GUISRV_GetTrayPicture(const char* sName);

#endif
