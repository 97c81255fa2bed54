/*
 * The bank jobs of the project settings dialog: the layout and texts of
 * one bank (9), only its selected-range summary (10), and a chip of the
 * flash-device list applied to an external bank (11). Jobs 9 and 10 work on
 * the job's own copy of the bank record; job 11 changes the caller's.
 */
#include "APP_DLGJOBS.h"

#include <cstring>

#include "APP_DLGJOBS_Internal.h"
#include "APP_JOBS_Internal.h"
#include "APP_PARVI.h"
#include "UTIL.h"

/* Job 9: device or chip, size, sectors, layout and both texts of a bank. */
void APP_OnGetFlashBankInfo(WORKER_JOB* pJob) {
  APP_BANK_INFO_PARA* pPara = APP__DlgPara<APP_BANK_INFO_PARA>(pJob);
  if (pPara == nullptr) {
    return;
  }
  APP_BANK_INFO* r = pPara->pResult;
  const PROJ_FLASH_BANK& b = pPara->Bank;
  int BankIndex = pPara->BankIndex;
  if (r != nullptr) {
    std::memset(&r->Device, 0, sizeof(r->Device));
    std::memset(r->aRegions, 0, sizeof(r->aRegions));
    r->paRegions = r->aRegions;
    r->FlashSize = 0;
    bool ListedChip = !b.IsInternal && !b.AutoDetect;
    if (b.IsInternal) {
      MCUDB_GetDeviceInfo((int)b.DeviceIndex, &r->Device.Mcu, APP_Report, nullptr);
    } else if (ListedChip) {
      FLASHDEV_GetDeviceInfo((int)b.DeviceIndex, &r->Device.Chip);
      r->FlashSize = FLASHDEV_GetFlashSize((int)b.DeviceIndex, b.OrgNumChips, 0);
    }
    int n = APP_GetBankNumSectors(&b, BankIndex);
    r->NumSectors = n > 0 ? (uint32_t)n : 0;
    if (b.IsInternal) {
      char acLoader[sizeof(b.LoaderName)];
      APP_CopyField(acLoader, sizeof(acLoader), b.LoaderName, sizeof(b.LoaderName));
      if (MCUDB_GetBankSectorLayout((int)b.DeviceIndex, (uint32_t)BankIndex, acLoader, r->aRegions, APP_Report,
                                    nullptr) != 0) {
        std::memset(r->aRegions, 0, sizeof(r->aRegions));  /* no layout: no lines */
      }
    } else if (ListedChip) {
      r->paRegions = r->Device.Chip.aRegions;
    }
    APP_GetBankRangeSummary(BankIndex, &b, r->acRangeSummary, sizeof(r->acRangeSummary));
    APP_GetBankSectorSummary(BankIndex, &b, r);
  }
  APP__DlgDone(pJob, pPara->pfDone);
}

/* Job 10: only the selected-range summary. */
void APP_OnGetFlashBankRangeSummary(WORKER_JOB* pJob) {
  APP_BANK_INFO_PARA* pPara = APP__DlgPara<APP_BANK_INFO_PARA>(pJob);
  if (pPara == nullptr) {
    return;
  }
  if (pPara->pResult != nullptr) {
    APP_GetBankRangeSummary(pPara->BankIndex, &pPara->Bank, pPara->pResult->acRangeSummary,
                            sizeof(pPara->pResult->acRangeSummary));
  }
  APP__DlgDone(pJob, pPara->pfDone);
}

/* Job 11: a chip of the flash-device list into an external bank. */
void APP_OnGetFlashDeviceSelection(WORKER_JOB* pJob) {
  APP_FLASHDEV_SEL_PARA* pPara = APP__DlgPara<APP_FLASHDEV_SEL_PARA>(pJob);
  if (pPara == nullptr) {
    return;
  }
  PROJ_FLASH_BANK* b = pPara->pBank;
  FLASHDEV_INFO* pChip = pPara->pDevice;
  if (b != nullptr && pChip != nullptr) {
    int Chip = pPara->DeviceIndex;
    if (Chip < 0 || Chip >= FLASHDEV_GetNumDevices()) {
      Chip = 0;
    }
    std::memset(pChip, 0, sizeof(*pChip));
    FLASHDEV_GetDeviceInfo(Chip, pChip);
    b->DeviceIndex = (uint32_t)Chip;
    b->IsInternal = 0;
    b->HasSectorInfo = 1;
    b->Disabled = 0;
    b->AutoDetect = 0;
    b->CheckId = pChip->Id8 != 0 && pChip->Id16 != 0 ? 3 : 0;
    if (pChip->DataWidth < b->OrgNumBits) {
      b->OrgNumBits = pChip->DataWidth;
    }
    if (b->OrgNumBits != 0 && (uint32_t)b->OrgNumChips * b->OrgNumBits > 32) {
      b->OrgNumChips = (uint8_t)(32 / b->OrgNumBits);
    }
    std::memset(b->aSectorSel, 0, sizeof(b->aSectorSel));
    int n = APP_GetBankNumSectors(b, pPara->BankIndex);
    if (n > 0) {
      UTIL_SetBits(b->aSectorSel, 0, (uint32_t)n);
    }
  }
  APP__DlgDone(pJob, pPara->pfDone);
}

void APP_OnGetFlashLoaderInfo(WORKER_JOB* pJob) {
  const APP_PARA_LOADERS* p = (const APP_PARA_LOADERS*)pJob->pPara;
  if (p == nullptr) {
    return;
  }
  APP_GetFlashLoaderInfoJob(p->pList, p->BankIndex, p->DeviceIndex);
  if (p->pfDone != nullptr) {
    p->pfDone(pJob->pOwner);
  }
}
