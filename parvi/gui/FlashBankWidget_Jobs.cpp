/*
 * The flash bank widget's jobs: 9 (bank information), 10 (range
 * summary), 11 (a chip of the flash device list) and 53 (the loaders of an
 * internal bank). Each request owns a block holding everything its job
 * reads or writes; no job ever writes the dialog's records or the
 * widget's state. The completion runs on the worker: it copies the texts
 * the results point to (the databases' string pools belong to the worker),
 * queues the block and signals; the slot copies the results over, unless
 * the widget was bound again since the block was made.
 */
#include <cstdio>
#include <cstring>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "APP_DLGJOBS.h"
#include "APP_JOBS_PARVI.h"
#include "CustComboBox.h"
#include "CustTextView.h"
#include "FlashBankWidget.h"
#include "ProjSettingsDialog.h"
#include "SYS_MEM.h"
#include "SectorTableWidget.h"
#include "UTIL.h"

typedef char LOADER_NAME[256];

struct FlashBankWidget::REQUEST {
  FlashBankWidget* pWidget;
  int Kind;                /* 9, 10, 11 or 53 */
  uint32_t Generation;     /* the widget's binding when it was made */
  PROJ_FLASH_BANK Bank;    /* the job's copy (job 11 writes it) */
  APP_BANK_INFO BankInfo;  /* jobs 9 and 10 */
  FLASHDEV_INFO Device;    /* job 11 */
  APP_LOADER_LIST Loaders; /* job 53: entries of the block's own */
  LOADER_NAME* paName;     /* job 53: the entries' names, copied by the completion */
  char acManu[128];
  char acDevice[128];
};

namespace {

void _Copy(char* sDest, uint32_t Size, const char* s) {
  UTIL_CopyString(sDest, s != nullptr ? s : "", Size);
}

void _SetPaneText(CustTextView* p, const char* sText, uint32_t Size) {
  std::string s(sText, UTIL_StrNLen(sText, Size));
  p->SetText(s.c_str());
  p->verticalScrollBar()->setValue(0);
}

}  // namespace

FlashBankWidget::~FlashBankWidget() {
  for (REQUEST* p : m_Finished) { /* delivered but not taken: the dialog is going */
    SYS_MEM_Free(p->Loaders.paEntries);
    SYS_MEM_Free(p->paName);
    SYS_MEM_Free(p);
  }
  SYS_MEM_Free(m_paLoaders);
  SYS_MEM_Free(m_paLoaderName);
}

/* A block for a job: null (after "Insufficient memory!") when memory is short. */
FlashBankWidget::REQUEST* FlashBankWidget::_NewRequest(int Kind, uint32_t NumLoaders) {
  REQUEST* p = (REQUEST*)SYS_MEM_Alloc(sizeof(REQUEST), "FlashBankWidget: request");
  if (p != nullptr) {
    std::memset(p, 0, sizeof(*p));
    p->pWidget = this;
    p->Kind = Kind;
    p->Generation = m_Generation;
    if (m_pBank != nullptr) {
      p->Bank = *m_pBank;
    }
    if (Kind == 53) {
      p->Loaders.paEntries =
        (APP_LOADER_ENTRY*)SYS_MEM_Alloc(NumLoaders * sizeof(APP_LOADER_ENTRY), "FlashBankWidget: loaders");
      p->paName = (LOADER_NAME*)SYS_MEM_Alloc(NumLoaders * sizeof(LOADER_NAME), "FlashBankWidget: loader names");
      if (p->Loaders.paEntries == nullptr || p->paName == nullptr) {
        SYS_MEM_Free(p->Loaders.paEntries);
        SYS_MEM_Free(p->paName);
        SYS_MEM_Free(p);
        p = nullptr;
      } else {
        std::memset(p->Loaders.paEntries, 0, NumLoaders * sizeof(APP_LOADER_ENTRY));
        p->Loaders.Capacity = NumLoaders;
      }
    }
  }
  if (p == nullptr) {
    APP_ShowErrorBox("Insufficient memory!");
  }
  return p;
}

/* Posts the block's job: true when it counts (the submitter returned 0). */
bool FlashBankWidget::_Post(REQUEST* p) {
  if (p == nullptr) {
    return false;
  }
  int Index = (int)m_BankIndex;
  int r = -1;
  switch (p->Kind) {
    case 9:
      r = APP_GetFlashBankInfo(&p->Bank, Index, &p->BankInfo, p, OnJobDone);
      break;
    case 10:
      r = APP_GetFlashBankRangeSummary(&p->Bank, Index, &p->BankInfo, p, OnJobDone);
      break;
    case 11:
      r = APP_GetFlashDeviceSelection(&p->Bank, &p->Device, Index, (int)p->Bank.DeviceIndex, p, OnJobDone);
      break;
    case 53:
      r = APP_GetFlashLoaderInfo((int32_t)p->Bank.DeviceIndex, Index, &p->Loaders, p, OnJobDone);
      break;
    default:
      break;
  }
  if (r != 0) {
    SYS_MEM_Free(p->Loaders.paEntries);
    SYS_MEM_Free(p->paName);
    SYS_MEM_Free(p);
    return false;
  }
  m_pDlg->BeginUpdate();
  if (p->Kind == 11 || p->Kind == 53) {
    m_NumDeviceJobs++;
    _EnableDeviceControls();
  }
  return true;
}

/* Worker thread. */
void FlashBankWidget::OnJobDone(void* pOwner) {
  REQUEST* p = static_cast<REQUEST*>(pOwner);
  FlashBankWidget* w = p->pWidget;
  switch (p->Kind) {
    case 9:
      if (p->Bank.IsInternal) {
        _Copy(p->acManu, sizeof(p->acManu), p->BankInfo.Device.Mcu.Lib.sManu);
        _Copy(p->acDevice, sizeof(p->acDevice), p->BankInfo.Device.Mcu.Lib.sName);
      } else if (p->Bank.AutoDetect == 0) {
        _Copy(p->acManu, sizeof(p->acManu), p->BankInfo.Device.Chip.sManu);
        _Copy(p->acDevice, sizeof(p->acDevice), p->BankInfo.Device.Chip.sName);
      }
      break;
    case 53: {
      uint32_t n = p->Loaders.NumLoaders < p->Loaders.Capacity ? p->Loaders.NumLoaders : p->Loaders.Capacity;
      for (uint32_t i = 0; i < n; ++i) {
        _Copy(p->paName[i], sizeof(LOADER_NAME), p->Loaders.paEntries[i].sName);
        p->Loaders.paEntries[i].sName = nullptr; /* the copy is what the GUI reads */
      }
      break;
    }
    default:
      break;
  }
  const int Kind = p->Kind; /* once queued, the block is the GUI thread's */
  std::lock_guard<std::mutex> Hold(w->m_pDlg->GetCompletionLock());
  {
    std::lock_guard<std::mutex> Queue(w->m_FinishedLock);
    w->m_Finished.push_back(p);
  }
  switch (Kind) {
    case 9:
      emit w->_SignalFLASHBANK_FinAsyncGetBankInfo();
      break;
    case 10:
      emit w->_SignalFLASHBANK_FinAsyncGetBankRangeSummary();
      break;
    case 11:
      emit w->_SignalFLASHBANK_FinASyncSelectDevice();
      break;
    default:
      emit w->_SignalFLASHBANK_FinAsyncGetLoaderInfo();
      break;
  }
}

/* The oldest delivered block of that kind (jobs complete, and signal, in posting order). */
FlashBankWidget::REQUEST* FlashBankWidget::_TakeFinished(int Kind) {
  std::lock_guard<std::mutex> Queue(m_FinishedLock);
  for (auto i = m_Finished.begin(); i != m_Finished.end(); ++i) {
    if ((*i)->Kind == Kind) {
      REQUEST* p = *i;
      m_Finished.erase(i);
      return p;
    }
  }
  return nullptr;
}

bool FlashBankWidget::_IsStale(const REQUEST* p) const {
  return p == nullptr || p->Generation != m_Generation || m_pBank == nullptr || m_pDlg->IsClosing();
}

/*********************************************************************
 * Requests
 */
void FlashBankWidget::SetBank(PROJ_FLASH_BANK* pBank, uint32_t BankIndex) {
  m_pBank = pBank;
  m_BankIndex = BankIndex;
  m_Generation++; /* what was asked for the former binding is dropped */
  m_TableStale = true;
  std::memset(&m_BankInfo, 0, sizeof(m_BankInfo));
  m_NumLoaders = 0;
  m_pSectors->SetSectors(0, nullptr, nullptr, 0);
  if (pBank != nullptr) {
    _FillLoaders();
  }
}

void FlashBankWidget::_PostBankInfo(int Kind) {
  _Post(_NewRequest(Kind, 0));
}

void FlashBankWidget::Refresh(void) {
  if (m_pBank == nullptr) {
    return;
  }
  _PostBankInfo(9);
  if (m_pBank->IsInternal) {
    _Post(_NewRequest(53, m_LoaderCapacity));
  }
}

void FlashBankWidget::SetDevice(int Index) {
  if (Index < 0 || m_pBank == nullptr) {
    return;
  }
  m_pBank->DeviceIndex = (uint32_t)Index;
  _Post(_NewRequest(11, 0));
}

/*********************************************************************
 * Completion slots
 */
void FlashBankWidget::_SlotFLASHBANK_OnFinAsyncGetBankInfo() {
  REQUEST* p = _TakeFinished(9);
  if (!_IsStale(p)) {
    const PROJ_FLASH_BANK& b = *m_pBank;
    const FLASH_SECTOR_REGION* pr = p->BankInfo.paRegions;
    m_BankInfo = p->BankInfo;
    m_BankInfo.paRegions = pr == p->BankInfo.aRegions               ? m_BankInfo.aRegions
                           : pr == p->BankInfo.Device.Chip.aRegions ? m_BankInfo.Device.Chip.aRegions
                                                                    : nullptr;
    UTIL_CopyString(m_acManu, p->acManu, sizeof(m_acManu));
    UTIL_CopyString(m_acDevice, p->acDevice, sizeof(m_acDevice));
    m_TableStale = true;
    bool Internal = b.IsInternal != 0;
    if (Internal || b.AutoDetect == 0) {
      m_pManu->setText(QString::fromLocal8Bit(m_acManu));
      m_pDevice->setText(QString::fromLocal8Bit(m_acDevice));
    }
    if (!Internal && b.AutoDetect == 0) {
      const FLASHDEV_INFO& c = m_BankInfo.Device.Chip;
      char ac[16];
      m_pBusWidth->setText(QString::number(c.DataWidth));
      std::snprintf(ac, sizeof(ac), "%X", (unsigned)(b.OrgNumBits == 8 ? c.Id8 : c.Id16));
      m_pId->setText(QString::fromLatin1(ac));
    }
    _SetPaneText(m_pSummary, m_BankInfo.acRangeSummary, sizeof(m_BankInfo.acRangeSummary));
    _SetPaneText(m_pSectorization, m_BankInfo.acSectorLayout, sizeof(m_BankInfo.acSectorLayout));
    m_pOrgLabel->setVisible(!Internal);
    m_pOrg->setVisible(!Internal);
    m_pAutoDetect->setVisible(!Internal);
    m_Filling = true;
    m_pNumBits->Clear();
    uint32_t w = m_BankInfo.Device.Chip.DataWidth;
    bool Any = !Internal && b.AutoDetect != 0;
    if (!Internal && (Any || w > 7)) {
      m_pNumBits->AddItem("8 Bits", 8);
    }
    if (!Internal && (Any || w > 15)) {
      m_pNumBits->AddItem("16 Bits", 16);
    }
    if (Internal || Any || w > 31) {
      m_pNumBits->AddItem("32 Bits", 32);
    }
    uint64_t Bits = b.OrgNumBits, Sixteen = 16;
    m_pNumBits->SelectByValue(&Bits, &Sixteen);
    m_pNumBits->setEnabled(m_pNumBits->count() > 1);
    m_Filling = false;
    if (!Internal) {
      _SetTableSectors(m_BankInfo.NumSectors, m_BankInfo.paRegions);
    }
    setVisible(m_IsCurrent);
    _UpdateControls();
  }
  if (p != nullptr) {
    SYS_MEM_Free(p);
    m_pDlg->EndUpdate();
  }
}

void FlashBankWidget::_SlotFLASHBANK_OnFinAsyncGetBankRangeSummary() {
  REQUEST* p = _TakeFinished(10);
  if (!_IsStale(p)) {
    std::memcpy(m_BankInfo.acRangeSummary, p->BankInfo.acRangeSummary, sizeof(m_BankInfo.acRangeSummary));
    _SetPaneText(m_pSummary, m_BankInfo.acRangeSummary, sizeof(m_BankInfo.acRangeSummary));
  }
  if (p != nullptr) {
    SYS_MEM_Free(p);
    m_pDlg->EndUpdate();
  }
}

/* Job 11 wrote the block's bank record: its device fields go to the bound record. */
void FlashBankWidget::_SlotFLASHBANK_OnFinAsynSelectDevice() {
  REQUEST* p = _TakeFinished(11);
  if (p == nullptr) {
    return;
  }
  m_NumDeviceJobs--;
  if (!_IsStale(p)) {
    PROJ_FLASH_BANK& b = *m_pBank;
    const PROJ_FLASH_BANK& j = p->Bank;
    b.DeviceIndex = j.DeviceIndex;
    b.IsInternal = j.IsInternal;
    b.HasSectorInfo = j.HasSectorInfo;
    b.Disabled = j.Disabled;
    b.AutoDetect = j.AutoDetect;
    b.CheckId = j.CheckId;
    b.OrgNumBits = j.OrgNumBits;
    b.OrgNumChips = j.OrgNumChips;
    std::memcpy(b.aSectorSel, j.aSectorSel, sizeof(b.aSectorSel));
    m_BankInfo.Device.Chip = p->Device;
    Refresh();
  }
  _EnableDeviceControls();
  SYS_MEM_Free(p);
  m_pDlg->EndUpdate();
}

void FlashBankWidget::_SlotFLASHBANK_OnFinAsyncGetLoaderInfo() {
  REQUEST* p = _TakeFinished(53);
  if (p == nullptr) {
    return;
  }
  m_NumDeviceJobs--;
  if (!_IsStale(p)) {
    uint32_t n = p->Loaders.NumLoaders, c = p->Loaders.Capacity;
    bool Use = true;
    if (n > c) {
      if (c >= FLASHBANK_MAX_LOADERS) {
        if (!m_LoadersWarned) { /* once per bank: every refresh comes back here */
          m_LoadersWarned = true;
          char ac[256];
          std::snprintf(ac, sizeof(ac),
                        "Failed to store all loaders for flash bank %u ('%s'). %u loaders are available for this bank "
                        "but max. %d could be stored.",
                        (unsigned)m_BankIndex, p->Loaders.acBankName, (unsigned)n, FLASHBANK_MAX_LOADERS);
          m_pDlg->WarnOut(ac);
        }
      } else {
        uint32_t Want = n < FLASHBANK_MAX_LOADERS ? n : FLASHBANK_MAX_LOADERS;
        REQUEST* q = _NewRequest(53, Want);
        if (q != nullptr) {
          q->Bank = p->Bank; /* the same arguments */
          q->Generation = p->Generation;
          if (_Post(q)) {
            m_LoaderCapacity = Want;
            Use = false; /* the repeated job's completion does the rest */
          }
        }
      }
    }
    if (Use) {
      std::swap(m_paLoaders, p->Loaders.paEntries);
      std::swap(m_paLoaderName, p->paName);
      m_NumLoaders = n < c ? n : c;
      UTIL_CopyString(m_acLoaderBank, p->Loaders.acBankName, sizeof(m_acLoaderBank));
      m_TableStale = true;
      _FillLoaders();
      _UpdateControls();
    }
  }
  _EnableDeviceControls();
  SYS_MEM_Free(p->Loaders.paEntries);
  SYS_MEM_Free(p->paName);
  SYS_MEM_Free(p);
  m_pDlg->EndUpdate();
}
