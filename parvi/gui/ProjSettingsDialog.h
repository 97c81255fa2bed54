/*
 * ProjSettingsDialog: Parvi's dialog for every setting of the open project.
 * A tree lists the pages (General, Target Interface, MCU with its Init. and
 * Exit steps, Flash, Production, Performance); the pages edit a private
 * copy of the project (EditInfo) that job 4 delivered, and OK hands the
 * copy to job 16, which stores what differs and marks the project modified.
 * The dialog never touches the live project or the probe library: change
 * detection compares EditInfo with the copy job 4 delivered (the
 * baseline), and everything that needs the probe is a worker job.
 *
 *   ProjSettingsDialog* p = new ProjSettingsDialog(this, Page, Bank);  // page 0xFFFFFFFF: General
 *   p->exec();
 *   p->Release();                      // never delete: requests may be outstanding
 *
 * The JTAG jobs (12, 13) work on private heap copies of EditInfo, kept in
 * a first-in first-out list (jobs run in posting order); Detect's
 * completion copies the chain it found back into EditInfo. The widgets
 * carry object names ("TIF.List", "PROD.PowSrc", ...) for tests and
 * screenshots. GUI thread only; the completions run on the worker.
 */
#ifndef PROJSETTINGSDIALOG_H
#define PROJSETTINGSDIALOG_H

#include <stdint.h>

#include <deque>
#include <memory>
#include <mutex>

#include "APP_DLGJOBS.h"
#include "ProjDlgBase.h"

class CustLineEdit;
class CustStepsTbl;
class FlashBankWidget;
class FlashDeviceSelectionDialog;
class JTAGWidget;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class TIFSpeedComboBox;
class VorderModuleSelectionWidget;

#define PROJDLG_PAGE_GENERAL     0
#define PROJDLG_PAGE_TIF         1
#define PROJDLG_PAGE_MCU         2
#define PROJDLG_PAGE_INIT_STEPS  3
#define PROJDLG_PAGE_EXIT_STEPS  4
#define PROJDLG_PAGE_FLASH       5
#define PROJDLG_PAGE_PRODUCTION  6
#define PROJDLG_PAGE_PERFORMANCE 7
#define PROJDLG_NUM_PAGES        8

class ProjSettingsDialog : public ProjDlgBase {
  Q_OBJECT
public:
  ProjSettingsDialog(QWidget* pParent, uint32_t Page, uint32_t BankIndex);
  ~ProjSettingsDialog() override;

  /* For tests: the records and buttons. */
  const PROJDLG_INFO& GetEditInfo(void) const { return *m_pEditInfo; }
  PROJDLG_INFO&       EditInfo(void) { return *m_pEditInfo; }
  QPushButton*        GetOKButton(void) const { return m_pBtnOK; }
  JTAGWidget*         GetJTAGWidget(void) const { return m_pJTAG; }
  VorderModuleSelectionWidget* GetModuleWidget(void) const { return m_pModules; }
  bool                IsLoaded(void) const { return m_Loaded; }
  FlashBankWidget*    GetBankWidget(uint32_t i) const { return i < PROJ_MAX_BANKS ? m_apBank[i] : nullptr; }
  FlashDeviceSelectionDialog* GetFlashDeviceDialog(void) const { return m_pFlashDevDlg; }

  /* For the bank widgets: their requests count like the dialog's own. */
  void BeginUpdate(void) { _BeginUpdate(); }
  void EndUpdate(void) { _EndUpdate(); }
  std::mutex& GetCompletionLock(void) { return CompletionLock(); }
  /* Runs the flash device dialog for the widget (job 15 first, once); the
   * result goes to FlashBankWidget::SetDevice. */
  void SelectFlashDevice(FlashBankWidget* pBank);
  /* A line into the main window's log view; a warning line with its box. */
  void LogLine(const char* sText);
  void WarnOut(const char* sText);

  /* The completions the jobs call (worker thread). */
  static void OnGetProjInfoDone(void* pOwner);
  static void OnMCUListDone(void* pOwner);
  static void OnUpdateProjInfoDone(void* pOwner);
  static void OnDetectDone(void* pOwner);
  static void OnVerifyDone(void* pOwner);
  static void OnSaveDone(void* pOwner);
  static void OnFlashListDone(void* pOwner);

  void UpdateApplyState(void);
  void ShowSettings(void);
  void UpdateDependentControls(void);

signals:
  void _SignalFinAsyncGetProjInfo();
  void _SignalFinAsyncUpdateProjInfo();
  void _SignalFinAsyncDetectJTAGChain();
  void _SignalFinAsyncVerifyJTAGChain();
  void _SignalFinAsyncGetMCUDeviceList();
  void _SignalFinAsyncSaveSettings();
  void _SignalFinAsyncGetFLASHDeviceList();
  void _SignalReInitJTAGWidget();
  void _SignalUpdateJTAGWidget();
  void _SignalSelectLineJTAGTable(uint32_t Index);

private slots:
  void _SlotOnFinAsyncGetProjInfo();
  void _SlotOnFinAsyncUpdateProjInfo();
  void _SlotOnFinAsyncDetectJTAGChain();
  void _SlotOnFinAsyncVerifyJTAGChain();
  void _SlotOnFinAsyncGetMCUDeviceList();
  void _SlotOnFinAsyncSaveSettings();
  void _SlotOnFinAsyncGetFLASHDeviceList();
  void _SlotOnBtnOK();
  void _SlotGENERAL_OnRBtnConnectMode();
  void _SlotGENERAL_OnComBoxUSBDev();
  void _SlotGENERAL_OnRBtnViewMode();
  void _SlotGENERAL_OnSpinBoxUSBSN();
  void _SlotGENERAL_OnLEditIP();
  void _SlotGENERAL_OnGBoxModuleSelection();
  void _SlotGENERAL_OnModuleSelectionUpdate();
  void _SlotTIF_OnComBoxTIF();
  void _SlotTIF_OnRBtnBeforeSpeed();
  void _SlotTIF_OnRBtnAfterSpeed();
  void _SlotTIF_OnComBoxBeforeSpeed();
  void _SlotTIF_OnComBoxAfterSpeed();
  void _SlotTIF_OnBtnVerify();
  void _SlotTIF_OnBtnDetect();
  void _SlotTIF_OnSignalUpdatePage();
  void _SlotMCU_OnBtnSelDevice();
  void _SlotMCU_OnComboBoxEndian();
  void _SlotMCU_OnChkBoxCoreID();
  void _SlotMCU_OnLEditAddr();
  void _SlotMCU_OnSpinBoxClkSpeed();
  void _SlotMCU_OnComboBoxRAMSize();
  void _SlotMCU_OnChkBoxScript();
  void _SlotMCU_OnLEditCoreID();
  void _SlotMCU_OnLEditCoreIDMask();
  void _SlotMCU_OnBtnSelScript();
  void _SlotMCU_OnRBtnClkSpeed();
  void _SlotMCU_CustStepAction();
  void _SlotMCU_OnChkBoxRAMOverride();
  void _SlotFLASH_OnComBoxFlashBank();
  void _SlotFLASH_OnBtnRename();
  void _SlotFLASH_OnBtnAdd();
  void _SlotFLASH_OnBtnDel();
  void _SlotPRODUCTION_OnComBoxPowSrc();
  void _SlotPRODUCTION_OnSpinBoxDelay();
  void _SlotPRODUCTION_OnChkBoxDischarge();
  void _SlotPRODUCTION_OnChkBoxVTrefMon();
  void _SlotPRODUCTION_OnChkBoxFixVTref();
  void _SlotPRODUCTION_OnChkBoxProgSN();
  void _SlotPRODUCTION_OnChkBoxAction();
  void _SlotPRODUCTION_OnComBoxErase();
  void _SlotPRODUCTION_OnComBoxStartApp();
  void _SlotPRODUCTION_OnSpinBoxTimeOut();
  void _SlotPRODUCTION_OnChkBoxOverTimeouts();
  void _SlotPRODUCTION_OnSpinBoxVTref();
  void _SlotPRODUCTION_OnLEditAddr();
  void _SlotPRODUCTION_OnSpinBoxSN();
  void _SlotPERFORMANCE_OnChkBox();
  void _SlotPERFORMANCE_OnComBoxVerify();

private:
  struct REQUEST;
  QWidget* _CreateGeneralPage(void);
  QWidget* _CreateTIFPage(void);
  QWidget* _CreateMCUPage(void);
  QWidget* _CreateStepsPage(int List);
  QWidget* _CreateFlashPage(void);
  QWidget* _CreateProductionPage(void);
  QWidget* _CreatePerformancePage(void);
  void _ShowGeneral(void);
  void _ShowTIF(void);
  void _ShowMCU(void);
  void _ShowFlash(void);
  void _ShowProduction(void);
  void _ShowPerformance(void);
  void _UpdateGeneral(void);
  void _UpdateProduction(void);
  /* At the start of every completion slot: what the job wrote before its
   * completion took the completion lock is seen whole here. */
  void _SyncWithWorker(void) { std::lock_guard<std::mutex> Hold(CompletionLock()); }
  REQUEST* _NewRequest(int Kind);
  bool     _Post(REQUEST* p);
  REQUEST* _TakeRequest(void);
  void _PostJTAG(int Verify);
  bool _PostDeviceUpdate(uint32_t DeviceIndex);
  void _UpdateMCU(void);
  void _UpdateFlash(void);
  void _FillBankList(uint32_t Select);
  void _AttachBank(uint32_t Index);
  void _RefreshBanks(int Current);
  int  _RunFlashDeviceDialog(void);
  void _FillRAMSizes(void);
  bool _OverrideState(void) const;
  void _TakeOverrideState(void);
  void _RestoreAfterDeviceList(void);
  bool _CheckBeforeSave(void);
  void _Warn(const char* sText);

  std::unique_ptr<PROJDLG_INFO> m_pJobInfo;   /* job 4 fills it */
  std::unique_ptr<PROJDLG_INFO> m_pEditInfo;  /* what the pages edit */
  std::unique_ptr<PROJDLG_INFO> m_pBase;      /* what job 4 delivered: the change detection's reference */
  std::deque<REQUEST*>          m_Requests;   /* outstanding jobs 5, 12 and 13, oldest first */
  const APP_MCU_LIST_ENTRY*     m_paDevices;  /* job 14: the application's list, only read */
  int32_t                       m_NumDevices;
  int32_t                       m_DevicePos;  /* in: the device; out: its position in the list */
  bool                          m_WaitCursor; /* from the device-list post until job 5 is done */
  uint32_t m_InitialBank;
  bool     m_Loaded;
  bool     m_Filling;  /* before loading and while ShowSettings runs: the controls change nothing */

  QPushButton* m_pBtnOK;
  /* General */
  QRadioButton* m_apConnect[3];
  QComboBox*    m_pUSBDev;
  QSpinBox*     m_pUSBSN;
  CustLineEdit* m_pHost;
  VorderModuleSelectionWidget* m_pModules;
  QRadioButton* m_pEngineering;
  QRadioButton* m_pSimplified;
  /* Target Interface */
  QWidget*          m_pTIFPage;
  QComboBox*        m_pTIF;
  QGroupBox*        m_apSpeedGroup[2];
  QRadioButton*     m_apAuto[2];
  QRadioButton*     m_apAdaptive[2];
  QRadioButton*     m_apFixed[2];
  TIFSpeedComboBox* m_apSpeed[2];
  QLabel*           m_apKHz[2];
  JTAGWidget*       m_pJTAG;
  /* MCU, steps, Flash */
  QLineEdit*    m_pDevice;
  QPushButton*  m_pBtnSelDevice;
  QLineEdit*    m_pCore;
  QComboBox*    m_pEndian;
  QCheckBox*    m_pScript;
  QLineEdit*    m_pScriptPath;
  QPushButton*  m_pBtnSelScript;
  QGroupBox*    m_pCoreIDGroup;
  CustLineEdit* m_pCoreID;
  CustLineEdit* m_pCoreIDMask;
  QGroupBox*    m_pRAMGroup;
  CustLineEdit* m_pRAMAddr;
  QLabel*       m_pRAMAddrWarn;
  QComboBox*    m_pRAMSize;
  QLabel*       m_pRAMSizeWarn;
  QGroupBox*    m_pClockGroup;
  QRadioButton* m_pClockAuto;
  QRadioButton* m_pClockFixed;
  QSpinBox*     m_pClock;
  QLabel*       m_pClockHz;
  CustStepsTbl* m_apSteps[2];
  /* Flash */
  QWidget*      m_pFlashPage = nullptr;
  QGridLayout*  m_pFlashGrid = nullptr;
  QComboBox*    m_pBankList = nullptr;
  QPushButton*  m_pBtnRename = nullptr;
  QFrame*       m_pFlashSep = nullptr;
  QPushButton*  m_pBtnAdd = nullptr;
  QPushButton*  m_pBtnDel = nullptr;
  FlashBankWidget* m_apBank[PROJ_MAX_BANKS] = {};  /* made on first use, kept by index */
  const FLASHDEV_INFO* m_paFlashDevices = nullptr;  /* job 15: the application's list, only read */
  int32_t       m_NumFlashDevices = 0;
  FlashBankWidget* m_pWaitingBank = nullptr;      /* waits for job 15 */
  FlashDeviceSelectionDialog* m_pFlashDevDlg = nullptr;  /* made with the list, reused */
  /* Production */
  QComboBox* m_pPowSrc;
  QLabel*    m_pDelayLabel;
  QSpinBox*  m_pDelay;
  QLabel*    m_pDelayMs;
  QCheckBox* m_pDischarge;
  QCheckBox* m_pVTrefMon;
  QWidget*   m_apVTrefMon[6];  /* "min.", spin box, "mV", "max.", spin box, "mV" */
  QSpinBox*  m_pVTrefMin;
  QSpinBox*  m_pVTrefMax;
  QCheckBox* m_pFixVTref;
  QSpinBox*  m_pFixVTrefValue;
  QLabel*    m_pFixVTrefMV;
  QGroupBox* m_pSNGroup;
  CustLineEdit* m_pSNAddr;
  QSpinBox*  m_apSN[3];       /* Length, Next SN, Increment */
  QCheckBox* m_apAction[6];   /* erase, program, verify, start, secure, disconnect */
  QComboBox* m_pEraseType;
  QComboBox* m_pStartApp;
  QGroupBox* m_pTimeoutGroup;
  QSpinBox*  m_apTimeout[3];
  /* Performance */
  QCheckBox* m_pSectorBlank;
  QCheckBox* m_pChipBlank;
  QCheckBox* m_pSkipBlank;
  QComboBox* m_pVerify;
};

#endif
