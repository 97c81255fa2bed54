/*
 * The handlers of the target jobs: connect and disconnect, the flash
 * operations on the image a job names, reading back into a window, test
 * data, the CFI facts, the speed test and the programmer's indicators. The
 * operations report their own results; a kind the table does not know
 * does nothing.
 */
#include <string.h>

#include "APP.h"
#include "APP_DATA.h"
#include "APP_JOBS_PARVI.h"
#include "APP_VOLTAGE.h"
#include "APP_JOBS_Internal.h"
#include "APP_PARVI.h"
#include "EDITVALUE.h"
#include "FLASH.h"
#include "FLASH_ENGINE.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "PROJ.h"
#include "TARGET.h"

namespace {

/* What job 37 proposes: the values of its last run. */
struct SPEED_DEFAULTS {
  bool     HasRun;
  uint32_t Addr, Size, Readings;
};
SPEED_DEFAULTS _Speed = {false, 0, 0, 0};

/* The image the data window of the job shows now, or null (with the
 * warning) for a window that is no longer listed. Only worker jobs replace
 * or delete a listed image, and this one runs on the worker, so the image
 * stays valid after the lock is released for the operation. */
MEMAREA* _Image(WORKER_JOB* pJob) {
  const APP_PARA_IMAGE* p = (const APP_PARA_IMAGE*)pJob->pPara;
  MEMAREA* pImg = p != nullptr ? APP_GetDataWindowImage(p->pWindow) : nullptr;
  if (pImg == nullptr) {
    APP_WarnOut("No data file specified!");
  }
  return pImg;
}

int32_t _Kind(WORKER_JOB* pJob) { return pJob->pPara != nullptr ? *(const int32_t*)pJob->pPara : -1; }

}  // namespace

void APP_OnConnect(WORKER_JOB* pJob) {
  (void)pJob;
  TARGET_Connect();
}

/* Also the voltage monitor's request, which carries the voltage measured. */
void APP_OnDisconnect(WORKER_JOB* pJob) {
  APP_ReportVoltageDisconnect(pJob);
  TARGET_Disconnect();
}

void APP_OnGenerateTestData(WORKER_JOB* pJob) {
  (void)pJob;
  uint32_t Start = 0, Size = 0x100000;
  uint32_t NumBanks = PROJ_GetNumBanks();
  for (uint32_t i = 0; i < NumBanks; ++i) {
    if (PROJ_IsBankDisabled((int)i) == 0) {
      PROJ_SetCurBank((int)i);
      Start = PROJ_GetBankBaseAddr((int)i);
      break;
    }
  }
  /* The fields hold 32 bits, the widest value the generator takes. */
  EDITVALUE_ITEM aItem[2] = {{0, 0xFFFFFFFF, &Start, "Start Addr (hex)", 1, 1},
                             {0, 0xFFFFFFFF, &Size, "Max. size (hex)", 1, 1}};
  if (GUI_ShowEditValueDialog(APP_GetMainWindow(), "Generate test data", aItem, 2) != 0) {
    return;
  }
  APP_GenerateTestDataWindow(Start, Size);
}

void APP_OnProdProg(WORKER_JOB* pJob) {
  if (MEMAREA* pImg = _Image(pJob)) {
    TARGET_AutoProgram(pImg);
  }
}

void APP_OnShowCFIInfo(WORKER_JOB* pJob) {
  (void)pJob;
  FLASH_ALGO* pAlgo = nullptr;
  if (TARGET_ReadCFIInfo(&pAlgo) != 0) {
    APP_ShowMsgBox("Connected device does not support CFI!", "O.K.", nullptr, 0, APP_BOX_INFO, -1);
  } else if (pAlgo != nullptr && pAlgo->AlgoType == FLASH_ALGO_TYPE_CFI) {
    char acText[1024], acSize[64];
    size_t n = (size_t)PRINTF_Snprintf(acText, sizeof(acText), "Found CFI compliant flash device!\r\n\r\n");
    APP_FormatSize(acSize, sizeof(acSize), pAlgo->BankSize);
    n += (size_t)PRINTF_Snprintf(acText + n, sizeof(acText) - n, "Size: %s\r\n\r\n", acSize);
    for (int i = 0; i < FLASH_MAX_REGIONS && n < sizeof(acText) - 1; ++i) {
      const FLASH_SECTOR_REGION& r = pAlgo->Bank.Info.aRegions[i];
      if (r.NumSectors == 0) {
        continue;
      }
      APP_FormatSize(acSize, sizeof(acSize), r.SectorSize);
      n += (size_t)PRINTF_Snprintf(acText + n, sizeof(acText) - n, "%d sector%s with %s\r\n", (int)r.NumSectors,
                                   r.NumSectors == 1 ? "" : "s", acSize);
    }
    APP_ShowMsgBox(acText, "O.K.", nullptr, 0, APP_BOX_INFO, -1);
  }
  if (pAlgo != nullptr) {
    FLASH_UnloadAlgo(pAlgo);
  }
}

void APP_OnTestSpeed(WORKER_JOB* pJob) {
  (void)pJob;
  if (!_Speed.HasRun) {
    _Speed = {true, 0, 0x40000, 3};
  }
  uint32_t Addr = _Speed.Addr, Size = _Speed.Size, Readings = _Speed.Readings;
  if (Addr == 0) {
    PROJ_GetRAMAddr(&Addr);
  }
  EDITVALUE_ITEM aItem[3] = {{0, 0xFFFFFFFF, &Addr, "Address (hex)", 1, 1},
                             {0x400, 0x100000, &Size, "Size (hex)", 1, 1},
                             {1, 10, &Readings, "Readings", 1, 0}};
  if (GUI_ShowEditValueDialog(APP_GetMainWindow(), "Test up/download speed", aItem, 3) != 0) {
    return;
  }
  _Speed.Addr = Addr;
  _Speed.Size = Size;
  _Speed.Readings = Readings;
  TARGET_TestSpeed(Addr, Size, Readings);
}

void APP_OnSetSerialSignal(WORKER_JOB* pJob) {
  const APP_PARA_SIGNAL* p = (const APP_PARA_SIGNAL*)pJob->pPara;
  if (p == nullptr) {
    return;
  }
  if (p->Signal == 1) {
    p->On ? TARGET_ActivateBusySignal() : TARGET_DeactivateBusySignal();
  } else if (p->Signal == 0) {
    p->On ? TARGET_ActivateOKSignal() : TARGET_DeactivateOKSignal();
  }
}

void APP_OnSecureChip(WORKER_JOB* pJob) {
  (void)pJob;
  APP_SecureChipConfirmed();
}

void APP_OnCheckBlank(WORKER_JOB* pJob) {
  (void)pJob;
  TARGET_CheckBlank();
}

void APP_OnErase(WORKER_JOB* pJob) {
  switch (_Kind(pJob)) {
  case 1: TARGET_EraseSectors(); break;
  case 3: APP_EraseChipConfirmed(); break;
  default: break;
  }
}

void APP_OnProgram(WORKER_JOB* pJob) {
  MEMAREA* pImg = _Image(pJob);
  if (pImg == nullptr) {
    return;
  }
  if (((const APP_PARA_IMAGE*)pJob->pPara)->Verify != 0) {
    TARGET_ProgramVerify(pImg);
  } else {
    TARGET_Program(pImg);
  }
}

void APP_OnVerify(WORKER_JOB* pJob) {
  if (MEMAREA* pImg = _Image(pJob)) {
    TARGET_Verify(pImg);
  }
}

void APP_OnRead(WORKER_JOB* pJob) {
  switch (_Kind(pJob)) {
  case 0: APP_ReadSectorsIntoWindow(); break;
  case 1: APP_ReadChipIntoWindow(); break;
  case 2: APP_ReadRangeIntoWindow(nullptr); break;
  default: break;
  }
}

void APP_OnStartTargetApp(WORKER_JOB* pJob) {
  (void)pJob;
  TARGET_StartApp(0);
}
