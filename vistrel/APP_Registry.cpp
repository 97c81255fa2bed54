/*
 * Vistrel's registry values: the start action and the recent-file lists
 * (list 1: recent projects). One lock guards the lists; the GUI thread and
 * the worker both read them.
 */
#include <string.h>

#include <mutex>

#include "PRINTF.h"
#include "SYS.h"
#include "UTIL.h"
#include "VIZ_APP.h"

namespace {

const char* const _sStartActionValue = "DontShowAgainStartVistrel";

// Entries 0 to Count - 1 are in use, newest first, and Count never exceeds Capacity. Capacity and
// acKey stay zero until APP_ReadMRUList fills them, and until then adding and writing return -1.
struct MRU_LIST {
  int  Capacity;
  int  Count;
  char aacEntry[VIZ_MRU_MAX_ENTRIES][VIZ_MRU_PATH_SIZE];
  char acKey[500];
};

std::mutex _Lock;
MRU_LIST   _aList[2];

bool _IsList(int List) { return List == 0 || List == 1; }

}  // namespace

// A missing key, a missing value and one of another type or size all give 0, the same as a stored
// 0.
uint32_t APP_GetStartAction(void) {
  SYS_HKEY hKey = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, APP_GetRegistryKey(), 0);
  uint32_t Value = 0;
  uint32_t Type = 0;
  uint32_t Size = sizeof(Value);
  if (hKey == nullptr) {
    return 0;
  }
  if (SYS_REG_QueryValue(hKey, _sStartActionValue, &Type, &Value, &Size) != 0 || Type != SYS_REG_DWORD ||
      Size != sizeof(Value)) {
    Value = 0;
  }
  SYS_REG_CloseKey(hKey);
  return Value;
}

// Stores four bytes as a DWORD, the only form APP_GetStartAction accepts.
int APP_SetStartAction(uint32_t Action) {
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, APP_GetRegistryKey());
  if (hKey == nullptr) {
    return -1;
  }
  int r = SYS_REG_SetValue(hKey, _sStartActionValue, SYS_REG_DWORD, &Action, sizeof(Action));
  SYS_REG_CloseKey(hKey);
  return r == 0 ? 0 : -1;
}

// Must run before entries can be added, since it sets the capacity and key. A key that does not
// exist yet still counts as success: the list is empty but ready for use.
int APP_ReadMRUList(int List, const char* sKeyBase, int Capacity) {
  if (!_IsList(List) || sKeyBase == nullptr) {
    return -1;
  }
  if (Capacity < 0) {
    Capacity = 0;
  }
  if (Capacity > VIZ_MRU_MAX_ENTRIES) {
    Capacity = VIZ_MRU_MAX_ENTRIES;
  }
  std::lock_guard<std::mutex> g(_Lock);
  MRU_LIST* p = &_aList[List];
  memset(p, 0, sizeof(*p));
  p->Capacity = Capacity;
  PRINTF_Snprintf(p->acKey, sizeof(p->acKey), "%sRecent File List %d", sKeyBase, List);
  SYS_HKEY hKey = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, p->acKey, 0);
  if (hKey == nullptr) {
    return 0;
  }
  for (int i = 1; i <= Capacity; i++) {
    char acName[16];
    // One byte more than an entry holds, so a text that fills a whole entry without its zero can
    // still be terminated, measured and skipped.
    char acValue[VIZ_MRU_PATH_SIZE + 1];
    uint32_t Type = 0;
    uint32_t Size = sizeof(acValue);
    PRINTF_Snprintf(acName, sizeof(acName), "File%d", i);
    int r = SYS_REG_QueryValue(hKey, acName, &Type, acValue, &Size);
    if (r == (int)SYS_ERROR_FILE_NOT_FOUND) {
      break;  /* the list ends at the first missing value */
    }
    if (r != 0 || (Type != SYS_REG_SZ && Type != SYS_REG_EXPAND_SZ) || Size == 0) {
      continue;  /* too long (a cut path names another file) or not a text */
    }
    acValue[Size < sizeof(acValue) ? Size : sizeof(acValue) - 1] = 0;
    if (acValue[0] == 0 || strlen(acValue) >= VIZ_MRU_PATH_SIZE) {
      continue;
    }
    // Count moves only for accepted values, so gaps close: with File2 unusable, File1 and File3
    // become entries 0 and 1.
    UTIL_CopyString(p->aacEntry[p->Count++], acValue, VIZ_MRU_PATH_SIZE);
  }
  SYS_REG_CloseKey(hKey);
  return 0;
}

// The caller holds _Lock, which must not be taken again here. One failed value does not stop the
// others from being written, but the result is then -1.
static int _WriteList(const MRU_LIST* p) {
  if (p->acKey[0] == 0) {
    return -1;
  }
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, p->acKey);
  if (hKey == nullptr) {
    return -1;
  }
  int r = 0;
  for (int i = 0; i < p->Count; i++) {
    char acName[16];
    PRINTF_Snprintf(acName, sizeof(acName), "File%d", i + 1);
    if (SYS_REG_SetValue(hKey, acName, SYS_REG_EXPAND_SZ, p->aacEntry[i], (uint32_t)strlen(p->aacEntry[i]) + 1) != 0) {
      r = -1;
    }
  }
  SYS_REG_CloseKey(hKey);
  return r;
}

int APP_WriteMRUList(int List) {
  if (!_IsList(List)) {
    return -1;
  }
  std::lock_guard<std::mutex> g(_Lock);
  return _WriteList(&_aList[List]);
}

// Moves a known path to the front or inserts a new one, then writes the list. With capacity 3 and
// A, B, C, adding "b" gives b, A, C, while adding D gives D, A, B.
int APP_AddMRUEntry(int List, const char* sPath) {
  if (!_IsList(List) || sPath == nullptr || sPath[0] == 0 || strlen(sPath) >= VIZ_MRU_PATH_SIZE) {
    return -1;
  }
  std::lock_guard<std::mutex> g(_Lock);
  MRU_LIST* p = &_aList[List];
  if (p->Capacity == 0) {
    return -1;
  }
  for (int i = 0; i < p->Count; i++) {
    if (UTIL_CompareNoCase(p->aacEntry[i], sPath) == 0) {
      memmove(p->aacEntry[i], p->aacEntry[i + 1], (size_t)(p->Count - i - 1) * VIZ_MRU_PATH_SIZE);
      --p->Count;
      break;
    }
  }
  // A full list keeps its count, so the shift below overwrites the oldest entry.
  if (p->Count < p->Capacity) {
    ++p->Count;
  }
  // Count is at least 1 here because a capacity of 0 was turned away above, so the size cannot
  // wrap.
  memmove(p->aacEntry[1], p->aacEntry[0], (size_t)(p->Count - 1) * VIZ_MRU_PATH_SIZE);
  UTIL_CopyString(p->aacEntry[0], sPath, VIZ_MRU_PATH_SIZE);
  return _WriteList(p);
}

const char* APP_GetMRUEntry(int List, int Index) {
  std::lock_guard<std::mutex> g(_Lock);
  if (!_IsList(List) || Index < 0 || Index >= _aList[List].Count) {
    return "";
  }
  return _aList[List].aacEntry[Index];
}

int APP_GetMRUCount(int List) {
  std::lock_guard<std::mutex> g(_Lock);
  return _IsList(List) ? _aList[List].Count : 0;
}

// Copies under one lock, so all the entries come from the same state of the list. Returns how many
// were copied, which may be fewer than Count.
int APP_GetMRUList(int List, int Count, char (*paOut)[VIZ_MRU_PATH_SIZE]) {
  if (!_IsList(List) || paOut == nullptr || Count <= 0) {
    return 0;
  }
  std::lock_guard<std::mutex> g(_Lock);
  int n = _aList[List].Count < Count ? _aList[List].Count : Count;
  for (int i = 0; i < n; i++) {
    UTIL_CopyString(paOut[i], _aList[List].aacEntry[i], VIZ_MRU_PATH_SIZE);
  }
  return n;
}
