/*
 * The jobs of the new-project and project settings dialogs: filling a new
 * project from the new-project dialog (3), the device facts and the
 * interface list that dialog shows (19), the settings dialog's copy of the
 * project and its device facts (4, 5) and storing the dialog's sections
 * (16). They work on the dialogs' records and on copies of the project's
 * sections; only jobs 3 and 16 store into the project.
 */
#include "APP_DLGJOBS.h"

#include <cstring>
#include <memory>

#include "APP_CONNECT.h"
#include "APP_DATA.h"
#include "APP_DLGJOBS_Internal.h"
#include "APP_PARVI.h"
#include "APP_PROGRAM.h"
#include "INITSTEP_RUN.h"
#include "PROBEDLL.h"
#include "TARGET.h"
#include "UTIL.h"

const APP_TIF_ENTRY APP_aTargetIF[APP_NUM_TIF_ENTRIES] = {
    {"JTAG", 0}, {"SWD", 1}, {"FINE", 3}, {"ICSP", 4}, {"C2", 6}, {"CJTAG", 7},
};

namespace {

const int kEntryBankInfo = 70;

template <typename T>
std::unique_ptr<T> _New(void) {
  std::unique_ptr<T> p(new T);
  std::memset(p.get(), 0, sizeof(T));
  return p;
}

/* The record's device: its index, else the one named (negative: none). */
int _DeviceOf(const APP_NEWPROJ_SETTINGS* s) {
  if (s->DeviceIndex >= 0) {
    return s->DeviceIndex;
  }
  char acName[sizeof(s->DeviceName)];
  APP_CopyField(acName, sizeof(acName), s->DeviceName, sizeof(s->DeviceName));
  return MCUDB_FindDevice(acName);
}

/* The device facts of the settings dialog for the record's DeviceIndex;
 * the device area too unless the project copy came with it filled. */
void _FillDeviceFacts(PROJDLG_INFO* p, bool FillArea) {
  int Dev = (int)p->Project.Cpu.DeviceIndex;
  MCUDB_GetDeviceDisplayName(Dev, p->acDisplayName, sizeof(p->acDisplayName));
  if (FillArea) {
    PROJ_GetDeviceInfoArea(Dev, &p->Project.DeviceInfoArea);
  }
  p->acCoreName[0] = 0;
  VEZOREVI_Core2CoreName(p->Project.DeviceInfoArea.Device.Lib.Core, p->acCoreName, sizeof(p->acCoreName));
  p->acCoreName[sizeof(p->acCoreName) - 1] = 0;
  int n = FLASHDEV_GetNumDevices();
  p->NumFlashDevices = n > 0 ? (uint32_t)n : 0;
}

}  // namespace

void APP__ApplyDeviceRules(const MCUDB_DEVICE_INFO* pDev, PROJ_CPU* pCpu) {
  const ZELVO_DEVICE_INFO& L = pDev->Lib;
  uint32_t CoreType = L.Core >> 24;
  if (L.ExpectedCoreId != 0) {
    pCpu->CoreID = L.ExpectedCoreId;
    pCpu->CheckCoreID = 1;
  } else {
    pCpu->CheckCoreID = 0;
  }
  bool Masked = CoreType == 1 || CoreType == 3 || CoreType == 6 || CoreType == 8 || (CoreType >= 12 && CoreType <= 15);
  pCpu->CoreIDMask = Masked ? 0x0F000FFFu : 0xFFFFFFFFu;
  if (L.Endian == 0 || L.Endian == 1) {
    pCpu->EndianMode = L.Endian;  /* 2 (either) keeps the choice */
  }
  if (CoreType == 1 || CoreType == 3 || CoreType == 6 || CoreType == 14) {
    pCpu->UseAutoSpeed = 1;
  }
  if (L.RAMSize != 0) {
    pCpu->RAMAddr = L.RAMAddr;
    pCpu->RAMSize = L.RAMSize;
  }
}

/* Job 2: a new project, with the new-project dialog's record applied only
 * when the project was created (the user may keep the open one). */
void APP_OnCreateProjectEx(WORKER_JOB* pJob) {
  const APP_CREATE_PROJ_PARA* p = APP__DlgPara<APP_CREATE_PROJ_PARA>(pJob);
  int r = APP_PROG_CreateProject((p != nullptr && p->Path.acPath[0] != 0) ? p->Path.acPath : nullptr);
  if (r == PROJ_RESULT_OK && p != nullptr && p->HasSettings != 0) {
    APP_ApplyNewProjSettings(&p->Settings);
  }
  APP_PROG_UpdateMenuState();
}

/* Job 3: the new-project dialog's record into the open project. */
void APP_OnInitProjSettings(WORKER_JOB* pJob) {
  const APP_NEWPROJ_SETTINGS* s = APP__DlgPara<APP_NEWPROJ_SETTINGS>(pJob);
  if (s != nullptr) {
    APP_ApplyNewProjSettings(s);
  }
}

void APP_ApplyNewProjSettings(const APP_NEWPROJ_SETTINGS* s) {
  PROJ_GENERAL General;
  std::memset(&General, 0, sizeof(General));
  APP_CopyField(General.HostName, sizeof(General.HostName), s->HostName, sizeof(s->HostName));
  General.ConnectMode = s->ConnectMode;
  General.USBSerialNo = s->USBSerialNo;
  PROJ_SetGeneralSettings(&General);
  auto pJtag = _New<PROJ_JTAG>();
  pJtag->TargetIF = (uint8_t)s->TargetIF;
  pJtag->Speed0 = s->Speed;
  pJtag->Speed1 = s->Speed;
  PROJ_SetJTAGSettings(pJtag.get());
  int Dev = _DeviceOf(s);
  auto pDev = _New<MCUDB_DEVICE_INFO>();
  if (MCUDB_GetDeviceInfo(Dev, pDev.get(), APP_Report, nullptr) != 0) {
    char acName[sizeof(s->DeviceName)];
    APP_CopyField(acName, sizeof(acName), s->DeviceName, sizeof(s->DeviceName));
    APP_ErrorOutf("Device \"%s\" (index %d) is not in the MCU device list", acName, Dev);
    return;  /* the device sections stay the new project's defaults */
  }
  auto pCpu = _New<PROJ_CPU>();
  PROJ_GetCpuSettings(pCpu.get());
  pCpu->DeviceIndex = (uint32_t)Dev;
  pCpu->DllDeviceIndex = pDev->DLLIndex;
  pCpu->EndianMode = (uint8_t)s->EndianMode;
  pCpu->UseAutoSpeed = 1;
  pCpu->ClockSpeed = 0;
  std::memset(pCpu->aInitSteps, 0, sizeof(pCpu->aInitSteps));
  pCpu->NumInitSteps = 1;
  int Reset = INITSTEP_FindAction("Reset");
  pCpu->aInitSteps[0].Action = Reset >= 0 ? (uint32_t)Reset : (uint32_t)INITSTEP_ACTION_RESET;
  UTIL_CopyString(pCpu->aInitSteps[0].Comment, "Reset and halt target", sizeof(pCpu->aInitSteps[0].Comment));
  APP__ApplyDeviceRules(pDev.get(), pCpu.get());
  pCpu->DeviceRAMAddr = pCpu->RAMAddr;
  pCpu->DeviceRAMSize = pCpu->RAMSize;
  auto pFlash = _New<PROJ_FLASH>();
  PROJ_CheckBankInfoUpdate(pCpu.get(), pFlash.get(), 1);
  APP_SetBanksFromDevice(pCpu.get(), pFlash.get());
  for (uint32_t i = 0; i < pFlash->NumBanks && i < PROJ_MAX_BANKS; ++i) {
    PROJ_FLASH_BANK& b = pFlash->aBanks[i];
    const char* sLoader =
        ZELVO_DEVICE_GetLoaderName((int32_t)pCpu->DllDeviceIndex, b.BaseAddr, (uint32_t)s->aLoaderIndex[i]);
    if (sLoader != nullptr) {  /* none named: the bank keeps the device's default */
      UTIL_CopyString(b.LoaderName, sLoader, sizeof(b.LoaderName));
    }
    b.Disabled = ((s->EnabledBanks >> i) & 1u) != 0 ? 0 : 1;
  }
  PROJ_SetFlashSettings(pFlash.get());
  PROJ_SetCpuSettings(pCpu.get());
  INITSTEP_SelectRegisterNames();
}

/* Job 4: the project and its device facts for the settings dialog. */
void APP_OnGetProjDialogInfo(WORKER_JOB* pJob) {
  APP__RunProjDlgJob(pJob, [](PROJDLG_INFO* p) {
    p->IsProjectOpen = PROJ_IsOpen() == 1 ? 1 : 0;
    if (!p->IsProjectOpen) {
      return;
    }
    char acFile[PROJ_PATH_SIZE];
    p->acBaseName[0] = 0;
    if (PROJ_GetFileName(acFile, sizeof(acFile)) == 0 && acFile[0] != 0) {
      SYS_GetFileBaseName(acFile, p->acBaseName, sizeof(p->acBaseName));
    }
    PROJ_GetProject(&p->Project);  /* with the device area of its DeviceIndex */
    _FillDeviceFacts(p, false);
    int Dev = (int)p->Project.Cpu.DeviceIndex;
    for (uint32_t i = 0; i < PROJ_MAX_BANKS; ++i) {
      const MCUDB_BANK_INFO* pBank = MCUDB_GetBankInfo(Dev, i);
      p->abBankKind[i] = pBank != nullptr && pBank->AlgoType == FLASH_ALGO_TYPE_CMSIS_DLL ? 1 : 0;
    }
  });
}

/* Job 5: the dialog picked another device. */
void APP_OnUpdateProjDialogInfo(WORKER_JOB* pJob) {
  APP__RunProjDlgJob(pJob, [](PROJDLG_INFO* p) {
    _FillDeviceFacts(p, true);
    PROJ_CPU& Cpu = p->Project.Cpu;
    const MCUDB_DEVICE_INFO& Dev = p->Project.DeviceInfoArea.Device;
    Cpu.DllDeviceIndex = Dev.DLLIndex;
    APP__ApplyDeviceRules(&Dev, &Cpu);
    APP_SetBanksFromDevice(&Cpu, &p->Project.Flash);
    Cpu.RAMSize = APP_RoundRAMSize(Cpu.RAMSize, (int)Cpu.DeviceIndex);
  });
}

/* Job 16: the dialog's sections into the project. */
void APP_OnSaveProjSettings(WORKER_JOB* pJob) {
  APP__RunProjDlgJob(pJob, [](PROJDLG_INFO* p) {
    PROJ_SetGeneralSettings(&p->Project.General);
    PROJ_SetJTAGSettings(&p->Project.Jtag);
    PROJ_SetCpuSettings(&p->Project.Cpu);
    PROJ_SetFlashSettings(&p->Project.Flash);
    PROJ_SetProductionSettings(&p->Project.Production);
    PROJ_SetPerformanceSettings(&p->Project.Performance);
    TARGET_Disconnect();
    APP_UpdateMenuState();
    APP_ApplyGUIModeToDataWindows();
  });
}

/* Job 19: device facts, enabled banks and interface list for the
 * new-project dialog. */
void APP_OnUpdateProjSettings(WORKER_JOB* pJob) {
  APP_UPDATE_NEWPROJ_PARA* pPara = APP__DlgPara<APP_UPDATE_NEWPROJ_PARA>(pJob);
  if (pPara == nullptr) {
    return;
  }
  APP_NEWPROJ_SETTINGS* s = pPara->pSettings;
  bool Known = false;
  uint32_t Core = 0;
  if (s != nullptr) {
    s->EnabledBanks = 0;
    auto* pfBankInfo = reinterpret_cast<ZELVO_ENTRY_BANK_INFO*>(ZELVO_GetpFunc(kEntryBankInfo));
    s->DeviceIndex = _DeviceOf(s);
    char acName[sizeof(s->DeviceName)];
    if (MCUDB_GetDeviceDisplayName(s->DeviceIndex, acName, sizeof(acName)) == 0) {
      UTIL_CopyString(s->DeviceName, acName, sizeof(s->DeviceName));  /* an unknown name stays as typed */
    }
    s->EndianMode = 0;
    APP_CopyField(acName, sizeof(acName), s->DeviceName, sizeof(s->DeviceName));
    int Lib = VEZOREVI_DEVICE_GetIndex(acName);
    auto pInfo = _New<ZELVO_DEVICE_INFO>();
    pInfo->SizeOfStruct = sizeof(ZELVO_DEVICE_INFO);
    if (Lib >= 0 && VEZOREVI_DEVICE_GetInfo(Lib, pInfo.get()) >= 0) {
      Known = true;
      s->EndianMode = pInfo->Endian;
      Core = pInfo->Core;
      int n = 0;
      for (; n < PROJ_MAX_BANKS && pInfo->aBank[n].sName != nullptr; ++n) {
        ZELVO_BANK_INFO Bank;
        std::memset(&Bank, 0, sizeof(Bank));
        Bank.SizeOfStruct = sizeof(Bank);
        int r = pfBankInfo != nullptr ? pfBankInfo(Lib, pInfo->aBank[n].BaseAddr, &Bank) : -1;
        if (r < 0 || (Bank.Flags & (ZELVO_BANK_FLAG_ENABLED | ZELVO_BANK_FLAG_ENABLED_ALT)) != 0) {
          s->EnabledBanks = (uint16_t)(s->EnabledBanks | (1u << n));
        }
      }
      if (pPara->pNumBanks != nullptr) {
        *pPara->pNumBanks = n;
      }
    }
  }
  if (pPara->paList != nullptr && pPara->Capacity > 0) {
    int Cap = pPara->Capacity;
    std::memset(pPara->paList, 0, (size_t)Cap * sizeof(APP_TIF_ENTRY));
    int k = 0;
    for (int i = 0; Known && i < APP_NUM_TIF_ENTRIES && k < Cap; ++i) {
      if (UTIL_IsCoreSupportedByTIF((int)APP_aTargetIF[i].TargetIF, Core)) {
        pPara->paList[k++] = APP_aTargetIF[i];
      }
    }
    if (k == 0) {  /* no interface known for the core (or an unknown device): offer them all */
      for (int i = 0; i < APP_NUM_TIF_ENTRIES && i < Cap; ++i) {
        pPara->paList[i] = APP_aTargetIF[i];
      }
    }
  }
  APP__DlgDone(pJob, pPara->pfDone);
}
