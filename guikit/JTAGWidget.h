/*
 * JTAGWidget: the group box "JTAG scan chain information", which edits a
 * JTAGCHAIN_CONFIG that its owner keeps: automatic detection, position and
 * IRPre given directly, or every device of the chain listed (selecting the
 * target's row sets position and IRPre). Devices are edited one at a time
 * in EditJTAGDeviceDlg and copied between chains and programs through the
 * clipboard format "ParviARM_JTAG_Device" (the 72-byte record itself).
 *
 *   JTAGWIDGET_OPTIONS Opt = {1, 1};                  // Detect and Detailed
 *   JTAGWidget* p = new JTAGWidget(this, &Project.Jtag.Chain, &Opt);
 *   QTUTIL_Connect(p, SIGNAL(SignalDetect()), this, SLOT(_SlotOnDetect()));
 *   ... the owner runs the detect job, then p->SlotUpdateElements();
 *
 * "&Detect" and "&Verify" only signal: the owner runs the jobs and tells
 * the widget to refresh. The record is read and written in place on the
 * GUI thread only.
 */
#ifndef JTAGWIDGET_H
#define JTAGWIDGET_H

#include <stdint.h>

#include <QDialog>
#include <QGroupBox>

#include "JTAGCHAIN.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class CustTableWidget;

typedef struct JTAGWIDGET_OPTIONS {
  uint8_t Detect;    /* a "&Detect" button */
  uint8_t Detailed;  /* "&Detailed configuration", the device table and "&Verify" */
} JTAGWIDGET_OPTIONS;

class JTAGWidget : public QGroupBox {
  Q_OBJECT
public:
  /* pOptions may be null (both off). Without Detailed, MultipleTargets must be 0 or 1. */
  JTAGWidget(QWidget* pParent, JTAGCHAIN_CONFIG* pConfig, const JTAGWIDGET_OPTIONS* pOptions = nullptr);

  void EnableDetectButton(bool On);
  void EnableVerifyButton(bool On);

  /* For tests and the owner's layout; null for what the options leave out. */
  CustTableWidget* GetDeviceTable(void) const { return m_pTable; }
  QComboBox*       GetPositionBox(void) const { return m_pTAPNo; }
  QSpinBox*        GetIRPreBox(void) const { return m_pIRPre; }
  QRadioButton*    GetModeButton(int Mode) const;  /* JTAGCHAIN_MODE_* */

signals:
  void SignalUpdated();
  void SignalDetect();
  void SignalVerify();

public slots:
  void SlotUpdateElements();
  void SlotReInitElements();
  void SlotSelectLine(uint32_t Index);

private slots:
  void _OnRBtnJTAGWidget();
  void _OnComBoxTAPNo();
  void _OnSpinBoxIRPre();
  void _OnBtnDetect();
  void _OnBtnVerify();
  void _OnBtnJTAGTbl(int Index, int Action);
  void _OnJTAGTblSelection(int Row);

private:
  void     _ShowConfig(void);
  void     _UpdateElements(void);
  void     _UpdateTable(void);
  void     _GetDevice(int Index, JTAGCHAIN_DEVICE* pDevice) const;
  void     _InsertDevice(int Index, const JTAGCHAIN_DEVICE* pDevice);
  int      _SwapDevice(int Index, bool Up);
  int      _NumDevices(void) const;  /* NumDevices, at most 32 */
  void     _SelectPosition(int32_t TAPNumber);
  bool     _RunEditor(const char* sTitle, JTAGCHAIN_DEVICE* pDevice);

  JTAGCHAIN_CONFIG* m_pConfig;
  bool              m_Detect;
  bool              m_Detailed;
  QRadioButton*     m_pAuto;
  QRadioButton*     m_pSimple;
  QWidget*          m_pSimplePanel;
  QComboBox*        m_pTAPNo;
  QSpinBox*         m_pIRPre;
  QPushButton*      m_pBtnDetect;
  CustTableWidget*  m_pTable;
  QRadioButton*     m_pDetailedBtn;
  QPushButton*      m_pBtnVerify;
};

/* One device of the chain: name, ID (hexadecimal) and IRLen (0..255). */
class EditJTAGDeviceDlg : public QDialog {
  Q_OBJECT
public:
  /* The record is written on OK only. */
  EditJTAGDeviceDlg(QWidget* pParent, const char* sTitle, JTAGCHAIN_DEVICE* pDevice);

  QLineEdit* GetNameField(void) const { return m_pName; }
  QLineEdit* GetIDField(void) const { return m_pID; }
  QSpinBox*  GetIRLenBox(void) const { return m_pIRLen; }

private slots:
  void _SlotJTAGDevDlg_OnLEditID();
  void _SlotJTAGDevDlg_OnBtnOK();

private:
  JTAGCHAIN_DEVICE* m_pDevice;
  QLineEdit*        m_pName;
  QLineEdit*        m_pID;
  QSpinBox*         m_pIRLen;
};

#endif
