/*
 * ConfigDialog: Dunmo's connection dialog. It edits a working record made
 * from the caller's MEMV_SETTINGS (how the probe is reached, the device and
 * its byte order, the interface and its speed, the JTAG scan-chain
 * position) and writes it back into the caller's record only on OK.
 *
 *   MEMV_SETTINGS s; MEMV_GetSettings(&s);
 *   ConfigDialog Dlg(this, APP_GetAppTitle(), &s, CONFIGDLG_SHOW_SCAN_CHAIN);
 *   if (Dlg.exec() == QDialog::Accepted) { MEMV_SaveSettings(&s); }
 *
 * The dialog checks no field: what was typed goes to the connect job.
 */
#ifndef CONFIGDIALOG_H
#define CONFIGDIALOG_H

#include <stdint.h>

#include <QDialog>

#include "MEMV.h"

class CustLineEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

#define CONFIGDLG_SHOW_MISC       (1u << 0)  /* "Misc. settings" */
#define CONFIGDLG_SHOW_CMDLINE    (1u << 1)  /* "Command line option" preview */
#define CONFIGDLG_SHOW_SCAN_CHAIN (1u << 2)  /* "Scan chain with &multiple devices" */

#define CONFIGDLG_NUM_SPEEDS 34  /* the speed list, its custom row 0 included */

/* The dialog's own record; the widgets are refreshed from it after every change. */
typedef struct CONFIGDLG_WORK {
  uint8_t  UseSerialNo;
  uint8_t  MultipleTargets;
  uint8_t  InitRegs;
  uint8_t  LocalhostOnly;
  int      TIFIndex;     /* row of the interface table */
  int      SpeedIndex;   /* row of the speed list (0 = the custom row) */
  int      EndianIndex;  /* row of the endian table */
  int      DRIndex;      /* 0 to 7 */
  int      Connection;   /* 0 USB, 1 TCP/IP */
  int      SpeedMode;    /* 0 automatic, 1 adaptive clocking, 2 fixed */
  uint32_t USBSerialNo;
  int32_t  IRPre;
  char     acDevice[MEMV_DEVICE_SIZE];
  char     acNickname[MEMV_NICK_SIZE];
  char     acHostName[MEMV_HOST_SIZE];
  uint32_t USBSelectType;
} CONFIGDLG_WORK;

class ConfigDialog : public QDialog {
  Q_OBJECT
public:
  ConfigDialog(QWidget* pParent, const char* sAppTitle, MEMV_SETTINGS* pSettings, uint32_t DisplayFlags);
  ~ConfigDialog() override;

  void SetDisplayFlags(uint32_t Flags);
  void UpdateLayout(void);

  /* Test accessors */
  const CONFIGDLG_WORK& GetWork(void) const { return m_Work; }
  QRadioButton* GetUSBButton(void) const { return m_pRBtnUSB; }
  QRadioButton* GetTCPIPButton(void) const { return m_pRBtnTCPIP; }
  QCheckBox*    GetSNCheckBox(void) const { return m_pCheckSN; }
  CustLineEdit* GetSNEdit(void) const { return m_pEditSN; }
  CustLineEdit* GetHostEdit(void) const { return m_pEditIP; }
  QPushButton*  GetInfoButton(void) const { return m_pBtnIPInfo; }
  CustLineEdit* GetDeviceEdit(void) const { return m_pEditDevice; }
  QPushButton*  GetSelTargetButton(void) const { return m_pBtnSelTarget; }
  QComboBox*    GetEndianCombo(void) const { return m_pComboEndian; }
  QComboBox*    GetTIFCombo(void) const { return m_pComboTIF; }
  QRadioButton* GetAutoButton(void) const { return m_pRBtnAuto; }
  QRadioButton* GetAdaptiveButton(void) const { return m_pRBtnAdaptive; }
  QRadioButton* GetFixedButton(void) const { return m_pRBtnFixed; }
  QComboBox*    GetSpeedCombo(void) const { return m_pComboSpeed; }
  QGroupBox*    GetScanChainGroup(void) const { return m_pGroupJTAG; }
  QComboBox*    GetPositionCombo(void) const { return m_pComboDR; }
  CustLineEdit* GetIRPreEdit(void) const { return m_pEditIRPre; }
  QGroupBox*    GetMiscGroup(void) const { return m_pGroupMisc; }
  QGroupBox*    GetCmdLineGroup(void) const { return m_pGroupCmdLine; }
  CustLineEdit* GetCmdLinePreview(void) const { return m_pEditCmdLine; }
  QPushButton*  GetOKButton(void) const { return m_pBtnOK; }
  QPushButton*  GetCancelButton(void) const { return m_pBtnCancel; }

private slots:
  void _OnRBtnUSB(bool On);
  void _OnRBtnTCPIP(bool On);
  void _OnCheckBoxSerialNo(int State);
  void _OnLineEditSN(void);
  void _OnLineEditIP(void);
  void _OnPBtnIPInfo(void);
  void _OnPBtnSelTarget(void);
  void _OnComboBoxEndian(int Index);
  void _OnComboBoxTIF(int Index);
  void _OnRBtnAutoSel(bool On);
  void _OnRBtnAdaptiveClock(bool On);
  void _OnRBtnFrequency(bool On);
  void _OnComboBoxFrequency(int Index);
  void _OnComboBoxDRPre(int Index);
  void _OnLineEditIRPre(void);
  void _OnGBoxJTAGTargets(bool On);
  void _OnCheckBoxInitRegs(int State);
  void _OnCheckBoxLocalhost(int State);
  void _OnPBtnOK(void);
  void _OnPBtnCancel(void);

private:
  void _CreateWidgets(void);
  void _FillWork(void);
  void _FillSpeedItems(void);
  void _WriteBack(void);
  void _UpdateConnection(void);
  void _UpdateDevice(void);
  void _UpdateInterface(void);
  void _UpdatePreview(void);

  MEMV_SETTINGS* m_pSettings;
  uint32_t       m_DisplayFlags;
  CONFIGDLG_WORK m_Work;
  bool           m_CustomShown;  /* the speed box holds the custom row */
  bool           m_Ready;        /* built and filled: the slots refresh the widgets */

  QGroupBox*    m_pGroupConn;
  QRadioButton* m_pRBtnUSB;
  QRadioButton* m_pRBtnTCPIP;
  QCheckBox*    m_pCheckSN;
  CustLineEdit* m_pEditSN;
  CustLineEdit* m_pEditIP;
  QPushButton*  m_pBtnIPInfo;
  QGroupBox*    m_pGroupDevice;
  CustLineEdit* m_pEditDevice;
  QPushButton*  m_pBtnSelTarget;
  QComboBox*    m_pComboEndian;
  QGroupBox*    m_pGroupTIF;
  QComboBox*    m_pComboTIF;
  QGroupBox*    m_pGroupSpeed;
  QRadioButton* m_pRBtnAuto;
  QRadioButton* m_pRBtnAdaptive;
  QRadioButton* m_pRBtnFixed;
  QComboBox*    m_pComboSpeed;
  QLabel*       m_pLabelKHz;
  QGroupBox*    m_pGroupJTAG;
  QComboBox*    m_pComboDR;
  CustLineEdit* m_pEditIRPre;
  QGroupBox*    m_pGroupMisc;
  QCheckBox*    m_pCheckInitRegs;
  QCheckBox*    m_pCheckLocalhost;
  QGroupBox*    m_pGroupCmdLine;
  CustLineEdit* m_pEditCmdLine;
  QPushButton*  m_pBtnOK;
  QPushButton*  m_pBtnCancel;
};

#endif
