/*
 * ProjSettingsDialog: ParviSPI's modal "Project settings". It never edits
 * the live project: job 3 hands it a copy (the baseline), every control
 * writes through into the working record, and OK hands the working record
 * to job 7. Seven pages in a tree: General, Setup with the init and exit
 * steps, Flash (its quad-enable step table), Production, Performance.
 *
 *   ProjSettingsDialog* p = new ProjSettingsDialog(this, -1, 0);  // shows itself, on General
 *   p->exec();  delete p;
 *
 * Each posted job owns a record of its own; its completion reaches the
 * dialog through a guarded pointer, so deleting the dialog while job 3 is
 * outstanding drops the answer. OK stays disabled until job 3's copy has
 * been shown; Cancel while job 7 runs waits for the save (which cannot be
 * taken back) and then dismisses; the close button is refused while a job
 * is outstanding. OK is enabled exactly while the working record differs
 * from the baseline. GUI thread only.
 */
#ifndef SPI_PROJSETTINGSDIALOG_H
#define SPI_PROJSETTINGSDIALOG_H

#include <stdint.h>

#include "APP_JOBS_SPI.h"
#include "ProjDlgBase.h"

class CustTableWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TIFSpeedComboBox;
class VorderModuleSelectionWidget;

#define SPIDLG_PAGE_GENERAL     0
#define SPIDLG_PAGE_SETUP       1
#define SPIDLG_PAGE_INIT_STEPS  2
#define SPIDLG_PAGE_EXIT_STEPS  3
#define SPIDLG_PAGE_FLASH       4
#define SPIDLG_PAGE_PRODUCTION  5
#define SPIDLG_PAGE_PERFORMANCE 6
#define SPIDLG_NUM_PAGES        7

struct SPIDLG_JOB;

/* The GUI thread's end of the jobs' hand-over: one object, made on the GUI
 * thread with the first dialog; a finished job invokes Deliver (queued). */
class SpiDlgCourier : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
public slots:
  void Deliver();
};

class ProjSettingsDialog : public ProjDlgBase {
  Q_OBJECT
public:
  /* Page 0 to 6 (compared unsigned; anything else opens General). The flag
   * has no effect. */
  ProjSettingsDialog(QWidget* pParent, int Page, int Flag);
  ~ProjSettingsDialog() override;

  void ShowSettings(void);
  void UpdateDependentControls(void);
  int  UpdateApplyState(void);  /* 1 when the working record differs */

  /* For tests. */
  bool HasSettings(void) const { return m_Shown; }
  bool IsSaving(void) const { return m_SavePending; }
  APP_SPI_PROJ_DIALOG_INFO* GetWorkingRecord(void) { return &m_Working; }
  QPushButton* GetOKButton(void) const { return m_pBtnOK; }
  QRadioButton* GetConnectButton(int Mode) const { return m_apRBtnConnect[Mode < 0 || Mode > 2 ? 0 : Mode]; }
  QComboBox* GetUSBDevBox(void) const { return m_pComBoxUSBDev; }
  QSpinBox*  GetUSBSNBox(void) const { return m_pSpinBoxUSBSN; }
  QLineEdit* GetHostEdit(void) const { return m_pLEditIP; }
  VorderModuleSelectionWidget* GetModuleSelection(void) const { return m_pModuleSel; }
  QLabel* GetPictureLabel(void) const { return m_pPicture; }
  QLabel* GetDescriptionLabel(void) const { return m_pDescription; }
  TIFSpeedComboBox* GetSpeedBox(void) const { return m_pComBoxSPISpeed; }
  CustTableWidget* GetStepTable(int Page) const;  /* SPIDLG_PAGE_INIT_STEPS, _EXIT_STEPS or _FLASH */
  QGroupBox* GetTargetPowerGroup(void) const { return m_pGBoxTargetPower; }
  QSpinBox*  GetTargetPowerDelayBox(void) const { return m_pSpinBoxTargetPowerDelay; }
  QCheckBox* GetMonitorVTrefBox(void) const { return m_pChkBoxMonitorVTref; }
  QSpinBox*  GetVTrefMinBox(void) const { return m_pSpinBoxVTrefMin; }
  QSpinBox*  GetVTrefMaxBox(void) const { return m_pSpinBoxVTrefMax; }
  QCheckBox* GetFixedVTrefCheck(void) const { return m_pChkBoxFixedVTref; }
  QSpinBox*  GetFixedVTrefBox(void) const { return m_pSpinBoxFixedVTref; }
  QGroupBox* GetProgramSNGroup(void) const { return m_pGBoxProgramSN; }
  QLineEdit* GetSNAddrEdit(void) const { return m_pLEditSNAddr; }
  QSpinBox*  GetSNLenBox(void) const { return m_pSpinBoxSNLen; }
  QCheckBox* GetAutoCheck(int i) const { return m_apChkBoxAuto[i & 3]; }  /* compare, erase, program, verify */
  QComboBox* GetEraseTypeBox(void) const { return m_pComBoxEraseType; }
  QGroupBox* GetTimeoutsGroup(void) const { return m_pGBoxTimeouts; }
  QCheckBox* GetSkipBlankBox(void) const { return m_pChkBoxSkipBlank; }

public slots:
  void reject() override;

signals:
  void _SignalFinAsyncGetProjInfo();
  void _SignalFinAsyncUpdateProjInfo();
  void _SignalFinAsyncSaveSettings();
  void _SignalFinAsyncDetectFlash();

private slots:
  void _SlotOnFinAsyncGetProjInfo();
  void _SlotOnFinAsyncUpdateProjInfo();
  void _SlotOnFinAsyncSaveSettings();
  void _SlotOnFinAsyncDetectFlash();
  void _SlotOnBtnOK();
  void _SlotGENERAL_OnRBtnConnectMode();
  void _SlotGENERAL_OnComBoxUSBDev();
  void _SlotGENERAL_OnSpinBoxUSBSN();
  void _SlotGENERAL_OnLEditIP();
  void _SlotGENERAL_OnGBoxModuleSelection();
  void _SlotGENERAL_OnModuleSelectionUpdate();
  void _SlotSETUP_OnComBoxSPISpeed();
  void _SlotSETUP_OnBtnInitStepsTbl(int Index, int Action);
  void _SlotSETUP_OnBtnExitStepsTbl(int Index, int Action);
  void _SlotFLASH_OnBtnQuadModeEnableTbl(int Index, int Action);
  void _SlotPRODUCTION_OnGBoxTargetPower();
  void _SlotPRODUCTION_OnSpinBoxTargetPowerDelay();
  void _SlotPRODUCTION_OnChkBoxMonitorVTref();
  void _SlotPRODUCTION_OnSpinBoxVTrefMin();
  void _SlotPRODUCTION_OnSpinBoxVTrefMax();
  void _SlotPRODUCTION_OnChkBoxFixedVTref();
  void _SlotPRODUCTION_OnSpinBoxFixedVTref();
  void _SlotPRODUCTION_OnGBoxProgramSN();
  void _SlotPRODUCTION_OnLEditSNAddr();
  void _SlotPRODUCTION_OnSpinBoxSNLen();
  void _SlotPRODUCTION_OnSpinBoxSNValue();
  void _SlotPRODUCTION_OnSpinBoxSNInc();
  void _SlotPRODUCTION_OnChkBoxCompare();
  void _SlotPRODUCTION_OnChkBoxErase();
  void _SlotPRODUCTION_OnComBoxEraseType();
  void _SlotPRODUCTION_OnChkBoxProgram();
  void _SlotPRODUCTION_OnChkBoxVerify();
  void _SlotPRODUCTION_OnGBoxOverrideTimeouts();
  void _SlotPRODUCTION_OnSpinBoxTimeoutEraseSect();
  void _SlotPRODUCTION_OnSpinBoxTimeoutEraseChip();
  void _SlotPRODUCTION_OnSpinBoxTimeoutProgPage();
  void _SlotPRODUCTION_OnSpinBoxTimeoutVerify();
  void _SlotPERFORMANCE_ChkBoxSkipBlank();

private:
  friend struct SPIDLG_JOB;
  friend class SpiDlgCourier;
  static void _OnJobDone(void* pOwner);
  static void _DeliverDone(void);
  void _OnJobAnswer(int Job, const APP_SPI_PROJ_DIALOG_INFO& Info);

  QWidget* _CreateGeneralPage(void);
  QWidget* _CreateSetupPage(void);
  QWidget* _CreateStepsPage(const char* sText, CustTableWidget** ppTable);
  QWidget* _CreateFlashPage(void);
  QWidget* _CreateProductionPage(void);
  QWidget* _CreatePerformancePage(void);
  void _ShowGeneralPage(void);
  void _ShowProductionPage(void);
  void _UpdateGeneralPage(void);
  void _UpdateStepTables(void);
  void _UpdateFlashPage(void);
  void _UpdateProductionPage(void);
  void _UpdatePerformancePage(void);
  void _OnStepTableAction(SPI_STEP* paStep, uint32_t* pNumSteps, uint32_t MaxSteps, CustTableWidget* pTable, int Row,
                          int Action);

  APP_SPI_PROJ_DIALOG_INFO m_Baseline;
  APP_SPI_PROJ_DIALOG_INFO m_Working;
  bool m_Shown;           /* job 3's copy has been shown: OK may post */
  bool m_SavePending;     /* job 7 outstanding */
  bool m_RejectAfterSave; /* Cancel came while job 7 ran */
  bool m_Dismissed;       /* rejected or accepted: a late answer shows nothing */

  QPushButton* m_pBtnOK;
  /* General */
  QLabel* m_pPicture;
  QLabel* m_pDescription;
  QRadioButton* m_apRBtnConnect[3];
  QComboBox* m_pComBoxUSBDev;
  QSpinBox* m_pSpinBoxUSBSN;
  QLineEdit* m_pLEditIP;
  VorderModuleSelectionWidget* m_pModuleSel;
  /* Setup and the step tables */
  TIFSpeedComboBox* m_pComBoxSPISpeed;
  CustTableWidget* m_pInitStepsTbl;
  CustTableWidget* m_pExitStepsTbl;
  CustTableWidget* m_pQuadEnableTbl;
  /* Production */
  QGroupBox* m_pGBoxTargetPower;
  QSpinBox* m_pSpinBoxTargetPowerDelay;
  QCheckBox* m_pChkBoxMonitorVTref;
  QLabel* m_apLabelVTrefLimits[4];  /* "min.", "mV", "max.", "mV" */
  QSpinBox* m_pSpinBoxVTrefMin;
  QSpinBox* m_pSpinBoxVTrefMax;
  QCheckBox* m_pChkBoxFixedVTref;
  QSpinBox* m_pSpinBoxFixedVTref;
  QLabel* m_pLabelFixedVTrefUnit;
  QGroupBox* m_pGBoxProgramSN;
  QLineEdit* m_pLEditSNAddr;
  QSpinBox* m_pSpinBoxSNLen;
  QSpinBox* m_pSpinBoxSNValue;
  QSpinBox* m_pSpinBoxSNInc;
  QCheckBox* m_apChkBoxAuto[4];
  QComboBox* m_pComBoxEraseType;
  QGroupBox* m_pGBoxTimeouts;
  QSpinBox* m_apSpinBoxTimeout[4];
  /* Performance */
  QCheckBox* m_pChkBoxSkipBlank;
};

/* The table of a step sequence, filled from the steps (GUI thread). */
void PROJDLG_FillStepTable(const SPI_STEP* paStep, uint32_t NumSteps, CustTableWidget* pTable);

#endif
