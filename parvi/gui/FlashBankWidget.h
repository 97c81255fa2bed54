/*
 * FlashBankWidget: one flash bank of the project settings dialog's copy on
 * the Flash page: base address, organisation, loader and the disable box;
 * the flash device (automatic detection or a chip of the flash device
 * list) with its facts and ID checks; the sector selection with its
 * summary. Internal banks choose among the loaders the probe library
 * offers; external banks are NOR chips of the flash device list.
 *
 *   FlashBankWidget* w = new FlashBankWidget(pDlg, pPage);
 *   w->SetBank(&EditInfo.Project.Flash.aBanks[i], i);
 *   w->Refresh();                          // jobs 9 (and 53 for internal banks)
 *
 * Every job (9 bank information, 10 range summary, 11 device selection,
 * 53 loaders) gets a block of its own, with its copy of the bank record
 * and its result records; the completion (worker thread) queues the block
 * and signals the widget, whose slot copies the results into the widget's
 * state. A block made before the widget was bound again (SetBank) is freed
 * unread. The device and loader controls are disabled while a job 11 or
 * 53 is outstanding. The widget lives as long as the dialog, which
 * outlives every request. GUI thread only, but for the completion.
 */
#ifndef FLASHBANKWIDGET_H
#define FLASHBANKWIDGET_H

#include <stdint.h>

#include <deque>
#include <mutex>

#include <QWidget>

#include "APP_PROJECT.h"
#include "PROJ.h"

class CustComboBox;
class CustLineEdit;
class CustTextView;
class ProjSettingsDialog;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SectorTableWidget;

#define FLASHBANK_MAX_LOADERS   32 /* loaders a bank offers at most */
#define FLASHBANK_START_LOADERS 8  /* room at first */

class FlashBankWidget : public QWidget {
  Q_OBJECT
 public:
  FlashBankWidget(ProjSettingsDialog* pDlg, QWidget* pParent);
  ~FlashBankWidget() override;

  void SetBank(PROJ_FLASH_BANK* pBank, uint32_t BankIndex);
  void SetDisableAllowed(bool Allowed, const QString& ToolTip);
  void Refresh(void);
  /* The flash device selection's result: -1 changes nothing. */
  void SetDevice(int Index);
  void SetCurrent(bool IsCurrent) { m_IsCurrent = IsCurrent; }
  bool IsCurrentBank(void) const { return m_IsCurrent; }
  uint32_t GetBankIndex(void) const { return m_BankIndex; }

  /* For tests. */
  SectorTableWidget* GetSectorTable(void) const { return m_pSectors; }
  uint32_t GetLoaderCapacity(void) const { return m_LoaderCapacity; }
  uint32_t GetNumDeviceJobs(void) const { return m_NumDeviceJobs; }

  /* The completion of every job (worker thread): queues the block. */
  static void OnJobDone(void* pOwner);

 signals:
  void _SignalFLASHBANK_FinAsyncGetBankInfo();
  void _SignalFLASHBANK_FinAsyncGetLoaderInfo();
  void _SignalFLASHBANK_FinAsyncGetBankRangeSummary();
  void _SignalFLASHBANK_FinASyncSelectDevice();

 private slots:
  void _SlotFLASHBANK_OnLEditBaseAddr();
  void _SlotFLASHBANK_OnComBoxLoader();
  void _SlotFLASHBANK_OnChkBoxDisable();
  void _SlotFLASHBANK_OnChkBoxAutoDetect();
  void _SlotFLASHBANK_OnBtnSelDevice();
  void _SlotFLASHBANK_OnChkBoxCheckID();
  void _SlotFLASHBANK_OnChkBoxSector();
  void _SlotFLASHBANK_OnFinAsyncGetBankInfo();
  void _SlotFLASHBANK_OnFinAsyncGetLoaderInfo();
  void _SlotFLASHBANK_OnFinAsyncGetBankRangeSummary();
  void _SlotFLASHBANK_OnFinAsynSelectDevice();
  void _SlotFLASHBANK_OnComBoxNumChips();
  void _SlotFLASHBANK_OnComBoxNumBits();

 private:
  struct REQUEST;
  REQUEST* _NewRequest(int Kind, uint32_t NumLoaders);
  bool _Post(REQUEST* p);
  REQUEST* _TakeFinished(int Kind);
  bool _IsStale(const REQUEST* p) const;
  void _PostBankInfo(int Kind);
  void _UpdateControls(void);
  void _FillLoaders(void);
  void _SetTableSectors(uint32_t NumSectors, const FLASH_SECTOR_REGION* paRegions);
  void _EnableDeviceControls(void);
  const APP_LOADER_ENTRY* _CurrentLoader(void) const;

  ProjSettingsDialog* m_pDlg;
  PROJ_FLASH_BANK* m_pBank; /* in the dialog's EditInfo; null until bound */
  uint32_t m_BankIndex;
  uint32_t m_Generation; /* counts the bindings */
  bool m_IsCurrent;
  bool m_Filling; /* controls being set: their signals change nothing */
  bool m_LoadersWarned;
  bool m_CapLogged;
  bool m_TableStale;        /* a completion replaced what the table shows */
  uint32_t m_NumDeviceJobs; /* jobs 11 and 53 outstanding */
  /* What the completions delivered (copies of the blocks' results). */
  APP_BANK_INFO m_BankInfo;
  char m_acManu[128];
  char m_acDevice[128];
  APP_LOADER_ENTRY* m_paLoaders; /* SYS_MEM, m_NumLoaders entries */
  char (*m_paLoaderName)[256];
  uint32_t m_NumLoaders;
  uint32_t m_LoaderCapacity; /* what a job 53 block gets */
  char m_acLoaderBank[64];
  std::mutex m_FinishedLock;
  std::deque<REQUEST*> m_Finished;

  /* Flash bank settings */
  CustLineEdit* m_pBaseAddr;
  QLabel* m_pOrgLabel;
  QWidget* m_pOrg;
  CustComboBox* m_pNumBits;
  CustComboBox* m_pNumChips;
  QLabel* m_pLoaderLabel;
  CustComboBox* m_pLoader;
  QCheckBox* m_pDisable;
  /* Flash device info */
  QGroupBox* m_pDeviceGroup;
  QCheckBox* m_pAutoDetect;
  QPushButton* m_pSelDevice;
  QLabel* m_apLabel[8]; /* Info, Manufacturer, Device, Size, Sectors, Sectorization, Buswidth, Id */
  QLineEdit* m_pInfo;
  QLineEdit* m_pManu;
  QLineEdit* m_pDevice;
  QLineEdit* m_pSize;
  QLineEdit* m_pNumSectors;
  CustTextView* m_pSectorization;
  QLineEdit* m_pBusWidth;
  QLineEdit* m_pId;
  QCheckBox* m_pCheckManu;
  QCheckBox* m_pCheckProd;
  /* Sector selection */
  QGroupBox* m_pSectorGroup;
  SectorTableWidget* m_pSectors;
  CustTextView* m_pSummary;
};

#endif
