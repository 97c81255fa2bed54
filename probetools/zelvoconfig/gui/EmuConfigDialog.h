/*
 * EmuConfigDialog: edits one probe's settings on a copy of its record that
 * job 2 has just read. Every control writes straight into the record; the
 * groups and controls shown follow the record's capability fields. OK
 * checks the input (CheckInput) and stays open on the first refusal, with
 * the values that passed before it kept in the record.
 *
 *   EmuConfigDialog* p = new EmuConfigDialog(this, pCopy);
 *   if (p->exec() == QDialog::Accepted) { ...job 3 with pCopy... }
 *
 * The WiFi password is shown with hidden echo and leaves the dialog only in
 * the record; the edit is emptied when the dialog goes.
 */
#ifndef PCFG_EMUCONFIGDIALOG_H
#define PCFG_EMUCONFIGDIALOG_H

#include <QDialog>

#include "EMULIST.h"
#include "ZELVO_API.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QWidget;

#define PCFG_MAX_VCOM_PORTS 3     /* ports the dialog lists */
#define PCFG_INPUT_MAX_CHARS 127  /* characters of a text the checks look at */

/* A label without content margins. */
QLabel* GUI_CreateCfgLabel(QWidget* pParent, const char* sText);
/* A line edit of the fixed height of its size hint; Fixed 1 also fixes its
 * width to the pixel width of a 21-character sample. */
QLineEdit* GUI_CreateCfgLineEdit(QWidget* pParent, int Fixed);

class EmuConfigDialog : public QDialog {
  Q_OBJECT
public:
  EmuConfigDialog(QWidget* pParent, EMU_INFO* pInfo);
  ~EmuConfigDialog() override;

  /* Null when the input is valid (and stored), else the error text. */
  const char* CheckInput();
  /* The probe's virtual COM ports (at most MaxPorts into paPorts, which
   * may be null with 0 to count): the number found, 0 when none or the
   * probe is not listed. Calls the probe library on the GUI thread. */
  int GetVCOMPorts(ZELVO_VCOM_PORT* paPorts, int MaxPorts);

  /* Test accessors: the group boxes by title and the controls. */
  QGroupBox* Group(const char* sTitle) const;
  QLineEdit* NicknameEdit() const { return m_pEdNickname; }
  QLineEdit* SWOEdit() const { return m_pEdSWO; }
  QComboBox* BootModeBox() const { return m_pCbBootMode; }
  QComboBox* EcoModeBox() const { return m_pCbEco; }
  QRadioButton* VTrefAuto() const { return m_pRbVTrefAuto; }
  QRadioButton* VTrefFixed() const { return m_pRbVTrefFixed; }
  QSpinBox*  VTrefSpin() const { return m_pSpVTref; }
  QLabel*    VTrefNote() const { return m_pLblVTrefNote; }
  QRadioButton* SecureEnable() const { return m_pRbSecureOn; }
  QRadioButton* SecureDisable() const { return m_pRbSecureOff; }
  QLabel*    SecureLabel() const { return m_pLblSecure; }
  QRadioButton* VCOMEnable() const { return m_pRbVCOMOn; }
  QRadioButton* VCOMDisable() const { return m_pRbVCOMOff; }
  QLabel*    VCOMNote() const { return m_pLblVCOMNote; }
  QTableWidget* VCOMTable() const { return m_pTblVCOM; }
  QRadioButton* DHCPButton() const { return m_pRbDHCP; }
  QRadioButton* ManualButton() const { return m_pRbManual; }
  QWidget*   AddressPanel() const { return m_pAddrPanel; }
  QLineEdit* IPEdit() const { return m_pEdIP; }
  QLineEdit* MaskEdit() const { return m_pEdMask; }
  QLineEdit* GatewayEdit() const { return m_pEdGateway; }
  QCheckBox* FTPBox() const { return m_pChkFTP; }
  QCheckBox* WebBox() const { return m_pChkWeb; }
  QCheckBox* TelnetBox() const { return m_pChkTelnet; }
  QLineEdit* SSIDEdit() const { return m_pEdSSID; }
  QLineEdit* PasswordEdit() const { return m_pEdPass; }
  QRadioButton* USBDrvMaker() const { return m_pRbUSBMaker; }
  QRadioButton* USBDrvWinUSB() const { return m_pRbWinUSB; }
  QLabel*    USBDrvNote() const { return m_pLblUSBNote; }

public slots:
  void _Slot_OnBtnOK();
  void _Slot_OnBtnCancel();
  void _Slot_OnRBtnSecurePartition();
  void _Slot_OnRBtnVCOM();
  void _Slot_OnRBtnIP();
  void _Slot_OnComBoxBootMode(int Index);
  void _Slot_OnComBoxZelvoEcoCPU(int Index);
  void _Slot_OnRBtnUSBDrv();
  void _Slot_OnSpinBoxVTref(int Value);
  void _Slot_OnRBtnVTref();
  void _Slot_OnChkBoxFTPServer();
  void _Slot_OnChkBoxWebServer();
  void _Slot_OnChkBoxTelnetServer();

private:
  void CreateVCOMTable();
  void UpdateControls();
  void UpdateVCOM();
  QGroupBox* AddGroup(QLayout* pOuter, const char* sTitle, QLayout* pInner);

  EMU_INFO*     m_pInfo;
  bool          m_Updating;     /* UpdateControls runs: the slots it fires return to it at once */
  bool          m_TextsShown;   /* the line edits got the record's texts (once: later updates keep typed text) */
  int           m_NumPorts;     /* virtual COM ports, asked once */
  ZELVO_VCOM_PORT m_aPorts[PCFG_MAX_VCOM_PORTS];
  QLineEdit*    m_pEdProduct;
  QLineEdit*    m_pEdSN;
  QLabel*       m_pLblNickname;
  QLineEdit*    m_pEdNickname;
  QLineEdit*    m_pEdSWO;
  QLabel*       m_pLblBootMode;
  QComboBox*    m_pCbBootMode;
  QLabel*       m_pLblEco;
  QComboBox*    m_pCbEco;
  QRadioButton* m_pRbVTrefAuto;
  QRadioButton* m_pRbVTrefFixed;
  QLabel*       m_pLblVTrefFixed;
  QSpinBox*     m_pSpVTref;
  QLabel*       m_pLblVTrefUnit;
  QLabel*       m_pLblVTrefNote;
  QGroupBox*    m_pGrpSecure;
  QRadioButton* m_pRbSecureOn;
  QRadioButton* m_pRbSecureOff;
  QLabel*       m_pLblSecure;
  QRadioButton* m_pRbVCOMOn;
  QRadioButton* m_pRbVCOMOff;
  QLabel*       m_pLblVCOMNote;
  QTableWidget* m_pTblVCOM;
  QLabel*       m_pLblVCOMLink;
  QGroupBox*    m_pGrpIP;
  QRadioButton* m_pRbDHCP;
  QRadioButton* m_pRbManual;
  QWidget*      m_pAddrPanel;
  QLineEdit*    m_pEdIP;
  QLineEdit*    m_pEdMask;
  QLineEdit*    m_pEdGateway;
  QCheckBox*    m_pChkFTP;
  QCheckBox*    m_pChkWeb;
  QCheckBox*    m_pChkTelnet;
  QGroupBox*    m_pGrpWiFi;
  QLineEdit*    m_pEdSSID;
  QLineEdit*    m_pEdPass;
  QGroupBox*    m_pGrpUSB;
  QRadioButton* m_pRbUSBMaker;
  QRadioButton* m_pRbWinUSB;
  QLabel*       m_pLblUSBNote;
};

#endif
