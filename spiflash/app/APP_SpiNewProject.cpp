/*
 * Job 2: a new project, and with the new-project dialog's block the whole
 * of its OK: the records stored in the dialog's order, the database
 * selection cleared, then the picked device applied (an EEPROM's commands
 * and geometry, or a NOR/FRAM device's ID bytes and its selection). It
 * runs on the worker like every other change of the project record, so it
 * never races a job that reads or writes the record.
 */
#include <atomic>

#include "APP_JOBS_SPI.h"
#include "APP_PROGRAM.h"
#include "APP_SPIAPP.h"
#include "APP_SPIJOBS_Internal.h"
#include "FLASHDB.h"
#include "PROJ_SPI.h"

namespace {

std::atomic<void (*)(void)> _pfHook{nullptr};

/* SPI EEPROM: the device named by the pick (the first EEPROM as the
 * starting point of a manual setup). */
void _StoreEeprom(APP_SPI_NEWPROJ* p) {
  const bool Manual = p->Mode == APP_SPI_NEWPROJ_MANUAL;
  p->Flash.CustomDevice = Manual ? 1 : 0;
  if (Manual) {
    p->PickedIndex = 0;
  }
  p->Flash.DeviceIndex = p->PickedIndex;
  SPI_ApplyEepromDevice(&p->Flash);
  PROJ_SetFlashParams(&p->Flash);
}

/* SPI NOR flash and FRAM: a device picked from the list gives its ID bytes
 * and becomes the selected device. */
void _StoreDefault(APP_SPI_NEWPROJ* p) {
  const bool FromList = p->Mode == APP_SPI_NEWPROJ_LIST;
  if (FromList) {
    for (int i = 0; i < 3; i++) {
      p->Flash.abID[i] = p->abPickedId[i];
    }
  }
  PROJ_SetFlashParams(&p->Flash);
  if (FromList) {
    FLASHDB_SelectDevice(p->PickedIndex, 1);
  }
}

}  // namespace

void APP_SetNewProjectHook(void (*pfHook)(void)) { _pfHook.store(pfHook); }

void APP_SPI_OnCreateProject(WORKER_JOB* pJob) {
  const APP_SPI_PARA_CREATE* pPara = (const APP_SPI_PARA_CREATE*)pJob->pPara;
  APP_SPI_NEWPROJ* p = pPara != nullptr ? pPara->pNew : nullptr;
  if (p == nullptr) {
    APP_PROG_CreateProject((pPara != nullptr && pPara->Path.acPath[0] != 0) ? pPara->Path.acPath : nullptr);
    APP_PROG_UpdateMenuState();
    return;
  }
  p->Result = PROJ_Create(nullptr);
  if (p->Result == 0) {  /* else the save question was cancelled: the open project stays as it is */
    PROJ_SetCpuSettings(&p->Cpu);
    PROJ_SetGeneralSettings(&p->General);
    PROJ_SetProductionSettings(&p->Production);
    PROJ_SetPerformanceSettings(&p->DisableSkipBlankDataOnProgram);
    FLASHDB_SelectDevice(-1, 0);
    if (p->Flash.FlashType == SPI_FLASH_TYPE_EEPROM) {
      _StoreEeprom(p);
    } else {
      _StoreDefault(p);
    }
    void (*pfHook)(void) = _pfHook.load();
    if (pfHook != nullptr) {
      pfHook();
    }
  }
  APP_UpdateProjectInfo();
  APP_PROG_UpdateMenuState();
  if (pPara->pfDone != nullptr) {
    pPara->pfDone(pJob->pOwner);
  }
}
