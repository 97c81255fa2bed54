/*
 * The handlers of ParviSPI's own jobs: the project dialogs' records, the
 * settings, the target operations on the image of the window a job names,
 * reading back, test data, detection and the speed test. The operations
 * report their own results; a kind the table does not know does nothing.
 */
#include <cstring>
#include <memory>

#include "APP.h"
#include "APP_DATA.h"
#include "APP_JOBS_SPI.h"
#include "APP_SPIAPP.h"
#include "APP_SPIJOBS_Internal.h"
#include "EDITVALUE.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "SPI_ENGINE.h"
#include "TARGET_SPI.h"

namespace {

/* The image of the window the job names, or null (with the warning) for a
 * window that is no longer listed. Only worker jobs replace or delete a
 * listed image, and this runs on the worker, so the image stays valid for
 * the operation after the lock is released. */
MEMAREA* _Image(WORKER_JOB* pJob) {
  const APP_SPI_PARA_IMAGE* p = (const APP_SPI_PARA_IMAGE*)pJob->pPara;
  MEMAREA* pImg = p != nullptr ? APP_GetDataWindowImage(p->pWindow) : nullptr;
  if (pImg == nullptr) {
    APP_WarnOut("No data file specified!");
  }
  return pImg;
}

int32_t _Kind(WORKER_JOB* pJob) { return pJob->pPara != nullptr ? *(const int32_t*)pJob->pPara : -1; }

void _Done(APP_COMPLETION_FUNC* pfDone, WORKER_JOB* pJob) {
  if (pfDone != nullptr) {
    pfDone(pJob->pOwner);
  }
}

uint32_t _TestDataSize = 0x100000;  /* kept between runs of job 21 */

}  // namespace

void APP_SPI_OnGetProjDialogInfo(WORKER_JOB* pJob) {
  const APP_SPI_PARA_DIALOG* p = (const APP_SPI_PARA_DIALOG*)pJob->pPara;
  if (p == nullptr) {
    return;
  }
  if (p->pInfo != nullptr) {
    p->pInfo->ProjectOpen = PROJ_IsOpen() == 1;
    if (p->pInfo->ProjectOpen) {
      SPI_PROJ_DATA* d = &p->pInfo->Data;
      PROJ_GetGeneralSettings(&d->General);
      PROJ_GetCpuSettings(&d->Cpu);
      PROJ_GetFlashParams(&d->Flash);
      PROJ_GetPerformanceSettings(&d->DisableSkipBlankDataOnProgram);
      PROJ_GetProductionSettings(&d->Production);
    }
  }
  _Done(p->pfDone, pJob);
}

void APP_SPI_OnSaveProjSettings(WORKER_JOB* pJob) {
  const APP_SPI_PARA_DIALOG* p = (const APP_SPI_PARA_DIALOG*)pJob->pPara;
  if (p == nullptr) {
    return;
  }
  if (p->pInfo != nullptr) {
    SPI_PROJ_DATA* d = &p->pInfo->Data;
    PROJ_SetGeneralSettings(&d->General);
    PROJ_SetCpuSettings(&d->Cpu);
    PROJ_SetFlashParams(&d->Flash);
    PROJ_SetProductionSettings(&d->Production);
    PROJ_SetPerformanceSettings(&d->DisableSkipBlankDataOnProgram);
    TARGET_Disconnect();
    APP_UpdateMenuState();
    APP_ApplyGUIModeToDataWindows();
  }
  _Done(p->pfDone, pJob);
}

void APP_SPI_OnGetGlobalSettings(WORKER_JOB* pJob) {
  const APP_SPI_PARA_SETTINGS* p = (const APP_SPI_PARA_SETTINGS*)pJob->pPara;
  if (p == nullptr) {
    return;
  }
  APP_ReadSpiGlobalSettings(p->pSettings);
  _Done(p->pfDone, pJob);
}

void APP_SPI_OnSetGlobalSettings(WORKER_JOB* pJob) {
  const APP_SPI_GLOBAL_SETTINGS* p = (const APP_SPI_GLOBAL_SETTINGS*)pJob->pPara;
  if (p != nullptr && APP_StoreSpiGlobalSettings(p) != 0) {
    APP_ErrorOut("Failed to store the global settings");
  }
}

void APP_SPI_OnConnect(WORKER_JOB*) { TARGET_Connect(); }

void APP_SPI_OnDisconnect(WORKER_JOB*) { TARGET_Disconnect(); }

void APP_SPI_OnGenerateTestData(WORKER_JOB*) {
  uint32_t Size = _TestDataSize;
  EDITVALUE_ITEM Item = {0, 0xFFFFFFFF, &Size, "Max. size (hex)", 1, 1};
  if (GUI_ShowEditValueDialog(APP_GetMainWindow(), "Generate test data", &Item, 1) != 0) {
    return;
  }
  _TestDataSize = Size;
  char acSize[16];
  PRINTF_Snprintf(acSize, sizeof(acSize), "%X", Size);
  APP_GenerateTestDataIntoWindow(acSize);
}

void APP_SPI_OnExecProdProg(WORKER_JOB* pJob) {
  MEMAREA* pImg = _Image(pJob);
  if (pImg != nullptr) {
    TARGET_AutoProgram(pImg);
  }
}

void APP_SPI_OnErase(WORKER_JOB* pJob) {
  switch (_Kind(pJob)) {
  case APP_SPI_ERASE_SECTORS: TARGET_EraseSectors(); break;
  case APP_SPI_ERASE_CHIP: TARGET_EraseChip(); break;
  default: break;
  }
}

/* The image the user chose when posting, not whichever window has the
 * focus now. */
void APP_SPI_OnProgram(WORKER_JOB* pJob) {
  MEMAREA* pImg = _Image(pJob);
  if (pImg == nullptr) {
    return;
  }
  if (((const APP_SPI_PARA_IMAGE*)pJob->pPara)->Verify != 0) {
    TARGET_ProgramVerify(pImg);
  } else {
    TARGET_Program(pImg, 0);
  }
}

void APP_SPI_OnVerify(WORKER_JOB* pJob) {
  MEMAREA* pImg = _Image(pJob);
  if (pImg != nullptr) {
    TARGET_Verify(pImg);
  }
}

void APP_SPI_OnRead(WORKER_JOB* pJob) {
  switch (_Kind(pJob)) {
  case APP_SPI_READ_RANGE: APP_ReadRangeIntoWindow(nullptr); break;
  case APP_SPI_READ_CHIP: (void)APP_ReadChipIntoWindow(); break;
  default: break;
  }
}

void APP_SPI_OnDetectFlash(WORKER_JOB* pJob) {
  const APP_SPI_PARA_DETECT* p = (const APP_SPI_PARA_DETECT*)pJob->pPara;
  if (p == nullptr) {
    return;
  }
  if (SPI_DetectFlash() == 0 && p->pParams != nullptr) {
    PROJ_GetFlashParams(p->pParams);
    p->pParams->AutoDetect = 0;
  }
  _Done(p->pfDone, pJob);
}

int APP_ConfirmSpeedTest(uint32_t LastAddr) {
  char acText[256];
  PRINTF_Snprintf(acText, sizeof(acText),
                  "The speed test erases and overwrites the flash from 0x00000000 to 0x%08X.\n"
                  "The data in this area is lost.\n\nDo you want to start the speed test?",
                  LastAddr);
  return APP_ShowMsgBox(acText, "Yes", "No", 1, APP_BOX_QUESTION, -1) == 0 ? 1 : 0;
}

void APP_SPI_OnTestSpeed(WORKER_JOB*) { TARGET_TestSpeedConfirmed(APP_ConfirmSpeedTest); }
