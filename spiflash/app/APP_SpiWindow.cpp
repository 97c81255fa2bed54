/*
 * The main window's view of ParviSPI's state: the enable state of its
 * menus and the summary the project information tree shows, computed from
 * the project, the device database and the recent-file lists and pushed
 * through the GUI services with their sizes; the version lines and the
 * main window's file dialogs. Without a main window nothing is pushed.
 */
#include "APP_SPIAPP.h"

#include <cstring>
#include <memory>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_DATA.h"
#include "GUI_SERVICES.h"
#include "SYS.h"
#include "TARGET_SPI.h"

void APP_GetMenuState(APP_MENU_STATE* p) {
  std::memset(p, 0, sizeof(*p));
  p->HasRecentProjects = APP_GetMRUCount(APP_MRU_PROJECTS) > 0 ? 1 : 0;
  p->HasRecentDataFiles = APP_GetMRUCount(APP_MRU_DATA_FILES) > 0 ? 1 : 0;
  p->HasDataWindows = APP_GetNumDataWindows() > 0 ? 1 : 0;
  p->ActiveWindowStatus = (uint8_t)APP_GetDataWindowStatus(GUI_GetActiveDataWindow(APP_GetMainWindow()));
  if (PROJ_IsOpen() != 1) {
    return;
  }
  std::unique_ptr<SPI_PROJ_GENERAL> pGeneral(new SPI_PROJ_GENERAL());
  PROJ_GetGeneralSettings(pGeneral.get());
  std::unique_ptr<SPI_FLASH_PARAMS> pFlash(new SPI_FLASH_PARAMS());
  PROJ_GetFlashParams(pFlash.get());
  p->ProjectOpen = 1;
  p->ProjectModified = PROJ_IsModified() == 1 ? 1 : 0;
  p->Connected = TARGET_IsConnected() == 1 ? 1 : 0;
  p->ModuleSelection = pGeneral->UseATEModuleSelection;
  p->IsNorFlash = pFlash->FlashType == SPI_FLASH_TYPE_NOR ? 1 : 0;
}

void APP_GetProjectInfo(APP_PROJECT_INFO* p) {
  std::memset((void*)p, 0, sizeof(*p));
  p->ProjectOpen = PROJ_IsOpen() == 1 ? 1 : 0;
  p->DeviceIndex = -1;
  if (p->ProjectOpen != 0) {
    PROJ_GetGeneralSettings(&p->General);
    PROJ_GetCpuSettings(&p->Cpu);
    PROJ_GetFlashParams(&p->Flash);
    if (p->Flash.FlashType == SPI_FLASH_TYPE_EEPROM) {
      p->DeviceIndex = p->Flash.DeviceIndex;
      if (FLASHDB_GetEepromDevice(p->DeviceIndex, &p->Device) != 0) {
        std::memset((void*)&p->Device, 0, sizeof(p->Device));  /* no such entry (a negative index too) */
      }
    } else {
      p->DeviceIndex = FLASHDB_GetSelectedIndex();
      if (p->DeviceIndex < 0 || FLASHDB_GetDevice(p->DeviceIndex, &p->Device) != 0) {
        std::memset((void*)&p->Device, 0, sizeof(p->Device));
      }
    }
    char acFile[SYS_MAX_PATH];
    if (PROJ_GetFileName(acFile, sizeof(acFile)) == 0 && acFile[0] != 0) {
      SYS_GetFileBaseName(acFile, p->acProjectName, sizeof(p->acProjectName));
    }
  }
  p->Connected = TARGET_IsConnected() == 1 ? 1 : 0;
}

void APP_UpdateMenuState(void) {
  MainWindow* pWin = APP_GetMainWindow();
  if (pWin == nullptr) {
    return;
  }
  GUI_UpdateRecentFiles(pWin);
  APP_MENU_STATE State;
  APP_GetMenuState(&State);
  GUI_UpdateMenuBar(pWin, &State, sizeof(State));
}

void APP_UpdateProjectInfo(void) {
  MainWindow* pWin = APP_GetMainWindow();
  if (pWin == nullptr) {
    return;
  }
  std::unique_ptr<APP_PROJECT_INFO> p(new APP_PROJECT_INFO());
  APP_GetProjectInfo(p.get());
  GUI_UpdateProjectInfo(pWin, p.get(), sizeof(*p));
}

void APP_LogVersionInfo(void) { APP_LogVersions(); }

int APP_ShowFileDialogOpen(char* sPath, uint32_t Size, const char* sCaption, const char* sFilter,
                           const char* sSelFilter) {
  return GUI_ShowFileDialogOpen(APP_GetMainWindow(), sPath, Size, sCaption, sFilter, sSelFilter);
}

int APP_ShowFileDialogSave(char* sPath, uint32_t Size, const char* sCaption, const char* sFilter,
                           const char* sSelFilter) {
  return GUI_ShowFileDialogSave(APP_GetMainWindow(), sPath, Size, sCaption, sFilter, sSelFilter);
}
