/*
 * The two device lists of the database: arrays of device pointers that
 * grow by 32 (EEPROM) and by 1024 (NOR/FRAM) entries at a time, in the
 * order the devices were added, each with the number of its leading custom
 * entries. The devices and their texts are bumped from one block pool,
 * created with the first device and freed as a whole by FLASHDB_Free.
 */
#include "FLASHDB_Internal.h"

#include <cstdlib>
#include <cstring>

#include "APP.h"
#include "OTALLOC.h"
#include "UTIL.h"

namespace {

struct DEVICE_LIST {
  FLASHDB_DEVICE** paDevice = nullptr;
  int              Count = 0;
  int              Capacity = 0;
  int              NumCustom = 0;
  int              Step;
  explicit DEVICE_LIST(int GrowBy) : Step(GrowBy) {}
};

DEVICE_LIST _Eeprom(32);
DEVICE_LIST _NorFram(1024);
OTALLOC*    _pPool = nullptr;  // every device and text of both lists

DEVICE_LIST& _ListOf(uint32_t FlashType) {
  return FlashType == 3 ? _Eeprom : _NorFram;
}

char* _Dup(const char* s) {
  if (s == nullptr) {
    return nullptr;
  }
  size_t n = std::strlen(s) + 1;
  char* p = n < 0x10000 ? static_cast<char*>(OTALLOC_Alloc(_pPool, (uint32_t)n)) : nullptr;
  if (p != nullptr) {
    std::memcpy(p, s, n);
  }
  return p;
}

void _Clear(DEVICE_LIST& L) {
  std::free(L.paDevice);
  L.paDevice = nullptr;
  L.Count = L.Capacity = L.NumCustom = 0;
}

int _Get(const DEVICE_LIST& L, int Index, FLASHDB_DEVICE* pDevice) {
  if (pDevice == nullptr || Index < 0 || Index >= L.Count) {
    return -1;
  }
  *pDevice = *L.paDevice[Index];
  return 0;
}

}  // namespace

int FLASHDB__AddDevice(const FLASHDB_DEVICE* pDevice, int Custom) {
  if (pDevice == nullptr) {
    return -1;
  }
  DEVICE_LIST& L = _ListOf(pDevice->FlashType);
  if (L.Count == L.Capacity) {
    void* p = std::realloc(L.paDevice, sizeof(FLASHDB_DEVICE*) * (size_t)(L.Capacity + L.Step));
    if (p == nullptr) {
      return -1;
    }
    L.paDevice = static_cast<FLASHDB_DEVICE**>(p);
    L.Capacity += L.Step;
  }
  if (_pPool == nullptr && (_pPool = OTALLOC_Create()) == nullptr) {
    return -1;
  }
  FLASHDB_DEVICE* pCopy = static_cast<FLASHDB_DEVICE*>(OTALLOC_Alloc(_pPool, sizeof(FLASHDB_DEVICE)));
  if (pCopy == nullptr) {
    return -1;
  }
  *pCopy = *pDevice;
  pCopy->sVendor = _Dup(pDevice->sVendor);
  pCopy->sName = _Dup(pDevice->sName);
  if ((pDevice->sVendor != nullptr && pCopy->sVendor == nullptr) ||
      (pDevice->sName != nullptr && pCopy->sName == nullptr)) {
    return -1;  // what was taken stays in the pool until it is freed
  }
  L.paDevice[L.Count++] = pCopy;
  if (Custom) {
    ++L.NumCustom;
  }
  return 0;
}

int FLASHDB__GetNumCustom(uint32_t FlashType) {
  return _ListOf(FlashType).NumCustom;
}

int FLASHDB_GetDevice(int Index, FLASHDB_DEVICE* pDevice) {
  return _Get(_NorFram, Index, pDevice);
}

int FLASHDB_GetEepromDevice(int Index, FLASHDB_DEVICE* pDevice) {
  return _Get(_Eeprom, Index, pDevice);
}

const char* FLASHDB_GetEepromName(int Index) {
  return Index >= 0 && Index < _Eeprom.Count ? _Eeprom.paDevice[Index]->sName : nullptr;
}

int FLASHDB_FindEepromByName(const char* sName) {
  if (sName == nullptr) {
    return -1;
  }
  for (int i = 0; i < _Eeprom.Count; ++i) {
    const char* s = _Eeprom.paDevice[i]->sName;
    if (s != nullptr && UTIL_CompareNoCase(s, sName) == 0) {
      return i;
    }
  }
  return -1;
}

const char* FLASHDB__FindOverridden(uint32_t Id, const char* sName, uint32_t FlashType) {
  const DEVICE_LIST& L = _ListOf(FlashType);
  for (int i = 0; i < L.NumCustom && sName != nullptr; ++i) {
    const FLASHDB_DEVICE* p = L.paDevice[i];
    if (p->Id == (Id & 0xFFFFFFu) && p->sName != nullptr && std::strlen(p->sName) == std::strlen(sName) &&
        UTIL_CompareNoCase(p->sName, sName) == 0) {
      APP_LogOutf("Custom device %s with ID 0x%06x will override internal device %s.", p->sName, (unsigned)p->Id, sName);
      return p->sName;
    }
  }
  return nullptr;
}

const FLASHDB_DEVICE* FLASHDB__GetNorDevice(int Index) {
  return Index >= 0 && Index < _NorFram.Count ? _NorFram.paDevice[Index] : nullptr;
}

int FLASHDB__GetNumNorDevices(void) { return _NorFram.Count; }

void FLASHDB_Free(void) {
  _Clear(_Eeprom);
  _Clear(_NorFram);
  OTALLOC_Free(_pPool);
  _pPool = nullptr;
  FLASHDB__ClearSelection();
}
