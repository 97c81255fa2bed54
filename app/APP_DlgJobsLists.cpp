/*
 * The device lists of the choosers: the MCU device list (job 14) and the
 * flash-device list (job 15), each built once on the worker and kept, and
 * the submitters' shortcuts that answer from them without a job. The MCU
 * list is built and read under the MCU-list lock (made by the start-up
 * job, freed with the list by the exit job); the flash-device list is
 * published once with release/acquire order and never changes afterwards.
 */
#include "APP_DLGJOBS.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "APP_DLGJOBS_Internal.h"
#include "APP_PROJECT.h"
#include "GUI_SERVICES.h"
#include "PROBEDLL.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

struct MCU_LIST {
  SYS_MUTEX*          pLock = nullptr;
  APP_MCU_LIST_ENTRY* paEntries = nullptr;  /* null until built (or when it could not be allocated) */
  int32_t             NumEntries = 0;
};

MCU_LIST _Mcu;

std::atomic<const FLASHDEV_INFO*> _pFlashList{nullptr};
std::atomic<int32_t>              _NumFlashEntries{0};

/* The position of the MCU-database index in the list, 0 when it is not listed. */
int32_t _Position(int32_t DeviceIndex) {
  for (int32_t i = 0; i < _Mcu.NumEntries; ++i) {
    if (_Mcu.paEntries[i].DeviceId == DeviceIndex) {
      return i;
    }
  }
  return 0;
}

/* "<size> + <size> ..." of the device's banks (each the sum of its first
 * regions), "-" without banks; the sum of the sizes shown (64-bit, at most
 * 0xFFFFFFFF) is the function's result. */
uint32_t _FlashSizeText(const MCUDB_DEVICE_INFO& Dev, char* sBuf, uint32_t Size) {
  std::string s;
  uint64_t Total = 0;
  for (int b = 0; b < MCUDB_MAX_BANKS && Dev.aBank[b].AlgoType != 0; ++b) {
    uint32_t Bytes = 0;
    const FLASH_SECTOR_REGION* pr = Dev.aBank[b].paRegions;
    for (int r = 0; pr != nullptr && r < FLASH_MAX_REGIONS && pr[r].NumSectors != 0; ++r) {
      Bytes += pr[r].NumSectors * pr[r].SectorSize;
    }
    Total += Bytes;
    char ac[32];
    APP_FormatSize(ac, sizeof(ac), Bytes);
    s += (b == 0 ? "" : " + ");
    s += ac;
  }
  UTIL_CopyString(sBuf, s.empty() ? "-" : s.c_str(), Size);
  return Total > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)Total;
}

/* The number of entries a list takes: at most Max, with the INFO line
 * when the source has more. sKind names the list ("MCU", "FLASH"). */
int _Capped(int n, int Max, const char* sKind) {
  if (n <= Max) {
    return n;
  }
  char ac[160];
  PRINTF_Snprintf(ac, sizeof(ac), "INFO: Maximum number of %s devices (%d) exceeded. Cannot show complete %s device list.",
                  sKind, Max, sKind);
  GUI_Log(APP_GetMainWindow(), ac);
  return Max;
}

/* Fills the list from the MCU database; the caller holds the lock. */
void _BuildMCUList(void) {
  int n = _Capped(MCUDB_GetNumDevices(), APP_MAX_MCU_LIST_ENTRIES, "MCU");
  if (n <= 0) {
    return;
  }
  auto* pa = (APP_MCU_LIST_ENTRY*)SYS_MEM_Alloc((uint32_t)n * (uint32_t)sizeof(APP_MCU_LIST_ENTRY),
                                                "APP: MCU device list");
  if (pa == nullptr) {
    return;
  }
  std::unique_ptr<MCUDB_DEVICE_INFO> pDev(new MCUDB_DEVICE_INFO);
  std::unique_ptr<ZELVO_DEVICE_INFO> pLib(new ZELVO_DEVICE_INFO);
  int32_t k = 0;
  for (int i = 0; i < n; ++i) {
    if (MCUDB_GetDeviceInfo(i, pDev.get(), nullptr, nullptr) != 0 || !APP_IsListedDevice(pDev.get())) {
      continue;
    }
    const ZELVO_DEVICE_INFO& L = pDev->Lib;
    APP_MCU_LIST_ENTRY& e = pa[k++];
    std::memset(&e, 0, sizeof(e));
    UTIL_CopyString(e.acDevice, L.sName != nullptr ? L.sName : "", sizeof(e.acDevice));
    UTIL_CopyString(e.acManufacturer, L.sManu != nullptr ? L.sManu : "", sizeof(e.acManufacturer));
    e.FlashSize = _FlashSizeText(*pDev, e.acFlashSize, sizeof(e.acFlashSize));  /* the chooser's sort key */
    e.CoreId = L.Core;
    std::memset(pLib.get(), 0, sizeof(*pLib));
    pLib->SizeOfStruct = sizeof(*pLib);
    if (VEZOREVI_DEVICE_GetInfo((int32_t)pDev->DLLIndex, pLib.get()) >= 0) {
      e.Spare = pLib->FlashAddr;  /* the word after the expected core id in the library's record */
    }
    e.RAMAddr = L.RAMAddr;
    e.RAMSize = L.RAMSize;
    e.DeviceId = i;
  }
  _Mcu.paEntries = pa;
  _Mcu.NumEntries = k;
}

/* Fills the flash-device list once; answers null when it cannot be allocated. */
void _BuildFlashList(void) {
  if (_pFlashList.load(std::memory_order_acquire) != nullptr) {
    return;
  }
  int n = _Capped(FLASHDEV_GetNumDevices(), APP_MAX_FLASH_LIST_ENTRIES, "FLASH");
  if (n <= 0) {
    return;
  }
  auto* pa = (FLASHDEV_INFO*)SYS_MEM_Alloc((uint32_t)n * (uint32_t)sizeof(FLASHDEV_INFO), "APP: FLASH device list");
  if (pa == nullptr) {
    return;
  }
  for (int i = 0; i < n; ++i) {
    std::memset(&pa[i], 0, sizeof(pa[i]));
    FLASHDEV_GetDeviceInfo(i, &pa[i]);
  }
  _NumFlashEntries.store(n, std::memory_order_relaxed);
  _pFlashList.store(pa, std::memory_order_release);
}

void _StoreFlashList(const FLASHDEV_INFO** ppList, int32_t* pCount) {
  const FLASHDEV_INFO* pa = _pFlashList.load(std::memory_order_acquire);
  if (ppList != nullptr) {
    *ppList = pa;
  }
  if (pCount != nullptr) {
    *pCount = pa != nullptr ? _NumFlashEntries.load(std::memory_order_relaxed) : 0;
  }
}

void _StoreMCUList(const APP_MCU_LIST_PARA* p) {
  if (p->ppList != nullptr) {
    *p->ppList = _Mcu.paEntries;
  }
  if (p->pCount != nullptr) {
    *p->pCount = _Mcu.NumEntries;
  }
  if (p->pIndex != nullptr) {
    *p->pIndex = _Position(*p->pIndex);
  }
}

}  // namespace

int APP_CreateMCUListMutex(void) {
  if (_Mcu.pLock == nullptr) {
    _Mcu.pLock = APP_CreateSemaphore();
  }
  return _Mcu.pLock != nullptr ? 0 : -1;
}

void APP_FreeMCUListOnExit(void) {
  SYS_MUTEX_Lock(_Mcu.pLock, SYS_INFINITE);
  SYS_MEM_Free(_Mcu.paEntries);
  _Mcu.paEntries = nullptr;
  _Mcu.NumEntries = 0;
  SYS_MUTEX_Unlock(_Mcu.pLock);
  SYS_MUTEX_Delete(&_Mcu.pLock);
}

int APP__AnswerMCUListCached(void* pWidget, const APP_MCU_LIST_PARA* p) {
  SYS_MUTEX_Lock(_Mcu.pLock, SYS_INFINITE);
  bool Built = _Mcu.paEntries != nullptr;
  if (Built) {
    _StoreMCUList(p);
  }
  SYS_MUTEX_Unlock(_Mcu.pLock);
  if (Built && p->pfDone != nullptr) {
    p->pfDone(pWidget);
  }
  return Built ? 1 : 0;
}

int APP__AnswerFlashListCached(void* pDlg, const APP_FLASH_LIST_PARA* p) {
  if (_pFlashList.load(std::memory_order_acquire) == nullptr) {
    return 0;
  }
  _StoreFlashList(p->ppList, p->pCount);
  if (p->pfDone != nullptr) {
    p->pfDone(pDlg);
  }
  return 1;
}

/* Job 14: the MCU device list, built on first use. */
void APP_OnGetMCUDeviceList(WORKER_JOB* pJob) {
  APP_MCU_LIST_PARA* pPara = APP__DlgPara<APP_MCU_LIST_PARA>(pJob);
  if (pPara == nullptr) {
    return;
  }
  SYS_MUTEX_Lock(_Mcu.pLock, SYS_INFINITE);
  if (_Mcu.paEntries == nullptr) {
    _BuildMCUList();
  }
  _StoreMCUList(pPara);
  SYS_MUTEX_Unlock(_Mcu.pLock);
  APP__DlgDone(pJob, pPara->pfDone);
}

/* Job 15: the flash-device list, built on first use. */
void APP_OnGetFlashDeviceList(WORKER_JOB* pJob) {
  APP_FLASH_LIST_PARA* pPara = APP__DlgPara<APP_FLASH_LIST_PARA>(pJob);
  if (pPara == nullptr) {
    return;
  }
  _BuildFlashList();
  _StoreFlashList(pPara->ppList, pPara->pCount);
  APP__DlgDone(pJob, pPara->pfDone);
}
