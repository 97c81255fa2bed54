/*
 * The main window's view of Parvi's state: its title, the enable state of
 * its menus and the summary the project information tree shows (Parvi's
 * records, handed to the GUI services with their sizes).
 * Each is computed from the project and the recent-file lists and pushed
 * through the GUI services; without a main window nothing is computed.
 */
#include "APP.h"
#include "TARGET.h"

#include <cstring>
#include <memory>

#include "APP_DATA.h"
#include "APP_PARVI.h"
#include "FLASHDEV.h"
#include "GUI_SERVICES.h"
#include "PROBEDLL.h"
#include "UTIL.h"

// Computes what the main window shows of the program's state and pushes it through the GUI
// services. Each update function starts from a zeroed record or the plain application title, adds
// project details only while a project is open, and hands over the result in one call. A closed
// project is therefore pushed as well, which clears what the window showed before. The records
// travel with their size.
void APP_UpdateWindowTitle(void) {
  MainWindow* pWin = APP_GetMainWindow();
  if (pWin == nullptr) {
    return;
  }
  char acTitle[612];
  UTIL_CopyString(acTitle, APP_GetAppTitle(), sizeof(acTitle));
  char acName[512];
  // If the name can't be read or is empty, the title stays the plain application title. With title
  // T and a modified project a.prj the result is "T - [a.prj *]".
  if (PROJ_IsOpen() == 1 && PROJ_GetFileName(acName, sizeof(acName)) == 0 && acName[0] != 0) {
    UTIL_AppendString(acTitle, " - [", sizeof(acTitle));
    UTIL_AppendString(acTitle, acName, sizeof(acTitle));
    if (PROJ_IsModified()) {
      UTIL_AppendString(acTitle, " *", sizeof(acTitle));
    }
    UTIL_AppendString(acTitle, "]", sizeof(acTitle));
  }
  GUI_SetWindowTitle(pWin, acTitle);
}

void APP_GetMenuState(APP_MENU_STATE* p) {
  if (p == nullptr) {
    return;
  }
  std::memset(p, 0, sizeof(*p));
  p->HasRecentProjects = APP_GetMRUCount(APP_MRU_PROJECTS) > 0;
  p->HasRecentDataFiles = APP_GetMRUCount(APP_MRU_DATA_FILES) > 0;
  p->IsTargetConnected = TARGET_IsConnected() ? 1 : 0;
  p->HasDataWindow = APP_GetNumDataWindows() > 0 ? 1 : 0;
  p->IsDataModified = (uint8_t)APP_GetDataWindowStatus(GUI_GetActiveDataWindow(APP_GetMainWindow()));
  // Without a project the fields below keep the zeros from memset; those above don't depend on
  // one.
  if (PROJ_IsOpen() != 1) {
    return;
  }
  // This call sets state in the project module, so merely asking for the menu state selects bank
  // 0.
  PROJ_SetCurBank(0);
  std::unique_ptr<PROJ_FLASH> pFlash(new PROJ_FLASH);
  PROJ_GetFlashSettings(pFlash.get());
  PROJ_GENERAL General;
  PROJ_GetGeneralSettings(&General);
  std::unique_ptr<PROJ_CPU> pCpu(new PROJ_CPU);
  PROJ_GetCpuSettings(pCpu.get());
  p->IsProjectOpen = 1;
  p->IsProjectModified = PROJ_IsModified() ? 1 : 0;
  p->UseATEModuleSelection = General.UseATEModuleSelection;
  // The conditional binds last: the full set is on during a command-line pass or when GUIMode is
  // 0.
  p->IsFullOpSet = APP_IsCmdLinePass() || General.GUIMode == 0 ? 1 : 0;
  for (uint32_t i = 0; i < pFlash->NumBanks && i < PROJ_MAX_BANKS; ++i) {
    const PROJ_FLASH_BANK& b = pFlash->aBanks[i];
    // Collects over the banks: one enabled, auto-detected bank with device index 0 is enough to
    // set the flag.
    p->HasCFIBank |= !b.Disabled && b.DeviceIndex == 0 && b.AutoDetect ? 1 : 0;
  }
  p->HasSecureFunc = MCUDB_HasSecureFunc((int)pCpu->DeviceIndex) == 1 ? 1 : 0;
  p->HasProject = 1;
}

void APP_UpdateMenuState(void) {
  MainWindow* pWin = APP_GetMainWindow();
  if (pWin == nullptr) {
    return;
  }
  APP_MENU_STATE State;
  APP_GetMenuState(&State);
  GUI_UpdateMenuBar(pWin, &State, sizeof(State));
}

// Sends the project summary even when no project is open; the record is then all zeros.
void APP_UpdateProjectInfo(void) {
  MainWindow* pWin = APP_GetMainWindow();
  if (pWin == nullptr || GUI_GetServices() == nullptr) {
    return;
  }
  std::unique_ptr<APP_PROJECT_INFO> p(new APP_PROJECT_INFO);
  std::memset(p.get(), 0, sizeof(*p));
  if (PROJ_IsOpen() == 1) {
    p->IsOpen = 1;
    PROJ_GetGeneralSettings(&p->General);
    PROJ_GetJTAGSettings(&p->Jtag);
    PROJ_GetCpuSettings(&p->Cpu);
    PROJ_GetFlashSettings(&p->Flash);
    // Read from the CPU settings just fetched, and the key of the MCUDB lookups below, so the
    // order matters.
    int Dev = (int)p->Cpu.DeviceIndex;
    MCUDB_GetDeviceInfo(Dev, &p->Device, nullptr, nullptr);
    const char* sManu = MCUDB_GetManufacturer(Dev);
    UTIL_CopyString(p->acManufacturer, sManu != nullptr ? sManu : "", sizeof(p->acManufacturer));
    // Needs p->Device, which MCUDB_GetDeviceInfo fills above.
    VEZOREVI_Core2CoreName(p->Device.Lib.Core, p->acCoreName, sizeof(p->acCoreName));
    p->HasInternalBanks = MCUDB_HasFlashBanks(Dev) == 1 ? 1 : 0;
    MCUDB_GetDeviceDisplayName(Dev, p->acDisplayName, sizeof(p->acDisplayName));
    p->AlgoUsesCPUClock = MCUDB_AlgoUsesCPUClock(Dev) == 1 ? 1 : 0;
    for (uint32_t i = 0; i < p->Flash.NumBanks && i < PROJ_MAX_BANKS; ++i) {
      const PROJ_FLASH_BANK& b = p->Flash.aBanks[i];
      APP_PROJECT_BANK_INFO& r = p->aBank[i];
      if (b.IsInternal) {
        int Size = MCUDB_GetBankSize(Dev, i, b.LoaderName, 1, nullptr, nullptr);
        // A negative size is an error code; shown as unsigned it would be huge, so -1 becomes 0.
        r.Size = Size < 0 ? 0 : (uint32_t)Size;
      } else if (!b.AutoDetect) {
        // For an external bank DeviceIndex is passed to the FLASHDEV lookups, not the MCU
        // database. An auto-detected external bank takes neither branch and keeps its zeros.
        FLASHDEV_GetDeviceInfo((int)b.DeviceIndex, &r.FlashDevice);
        const char* sChip = FLASHDEV_GetDeviceName((int)b.DeviceIndex);
        UTIL_CopyString(r.acDeviceName, sChip != nullptr ? sChip : "", sizeof(r.acDeviceName));
        r.FlashSize = FLASHDEV_GetFlashSize((int)b.DeviceIndex, b.OrgNumChips, 1);
      }
    }
    char acFile[512];
    if (PROJ_GetFileName(acFile, sizeof(acFile)) == 0 && acFile[0] != 0) {
      SYS_GetFileBaseName(acFile, p->acBaseName, sizeof(p->acBaseName));
    }
  }
  GUI_UpdateProjectInfo(pWin, p.get(), sizeof(*p));
}
