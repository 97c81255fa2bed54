/*
 * The two recent-file lists (data files, projects), newest first, kept in
 * the registry of the current user as values File1..FileN of type
 * REG_EXPAND_SZ holding the path without its NUL. The worker changes and
 * stores them; the GUI thread reads them when it rebuilds its menus. One
 * lock guards both lists, and readers get copies made under it.
 */
#include "APP.h"

#include <cstring>
#include <mutex>

#include "UTIL.h"

namespace {

struct MRU_LIST {
  char acEntry[APP_MRU_MAX_ENTRIES][APP_MRU_PATH_SIZE];
  int  Count;
  int  Capacity;
  char acKey[500];  /* the list's registry key below HKEY_CURRENT_USER */
};

std::mutex _Lock;
MRU_LIST   _aList[2];

MRU_LIST* _List(int List) {
  return List == APP_MRU_DATA_FILES || List == APP_MRU_PROJECTS ? &_aList[List] : nullptr;
}

/* Writes File1..File<Count>; the caller holds the lock. */
int _Save(MRU_LIST* p) {
  SYS_HKEY hKey = p->acKey[0] != 0 ? SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, p->acKey) : nullptr;
  if (hKey == nullptr) {
    return p->Count > 0 ? APP_MRU_ERR_REGISTRY : 0;
  }
  int r = 0;
  for (int i = 0; i < p->Count; ++i) {
    char acName[16];
    PRINTF_Snprintf(acName, sizeof(acName), "File%d", i + 1);
    if (SYS_REG_SetValue(hKey, acName, SYS_REG_EXPAND_SZ, p->acEntry[i], UTIL_StrLen(p->acEntry[i])) != 0) {
      r = APP_MRU_ERR_REGISTRY;
    }
  }
  SYS_REG_CloseKey(hKey);
  return r;
}

}  // namespace

int APP_LoadRecentFileLists(int Capacity) {
  const char* sKey = APP_GetRegistryKey();
  if (sKey[0] == 0) {
    return APP_MRU_ERR_REGISTRY;  /* a program without a key of its own keeps no lists */
  }
  char acBase[APP_MRU_PATH_SIZE];
  PRINTF_Snprintf(acBase, sizeof(acBase), "%s\\", sKey);
  int rData = APP_LoadMRUList(APP_MRU_DATA_FILES, acBase, Capacity);
  int rProjects = APP_LoadMRUList(APP_MRU_PROJECTS, acBase, Capacity);
  return rData != 0 ? rData : rProjects;
}

int APP_LoadMRUList(int List, const char* sBaseKey, int Capacity) {
  MRU_LIST* p = _List(List);
  if (p == nullptr || sBaseKey == nullptr) {
    return APP_MRU_ERR_REGISTRY;
  }
  std::lock_guard<std::mutex> Guard(_Lock);
  p->Count = 0;
  p->Capacity = Capacity < 0 ? 0 : Capacity > APP_MRU_MAX_ENTRIES ? APP_MRU_MAX_ENTRIES : Capacity;
  PRINTF_Snprintf(p->acKey, sizeof(p->acKey), "%sRecent File List %d\\", sBaseKey, List);
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, p->acKey);
  if (hKey == nullptr) {
    return APP_MRU_ERR_REGISTRY;
  }
  int r = 0;
  for (int i = 0; i < p->Capacity; ++i) {
    char acName[16];
    char acValue[APP_MRU_PATH_SIZE];
    PRINTF_Snprintf(acName, sizeof(acName), "File%d", i + 1);
    uint32_t Size = sizeof(acValue);
    uint32_t Type = 0;
    if (SYS_REG_QueryValue(hKey, acName, &Type, acValue, &Size) != 0) {
      r = APP_MRU_ERR_REGISTRY;  /* missing or longer than the read buffer: the list ends here */
      break;
    }
    acValue[Size < sizeof(acValue) ? Size : sizeof(acValue) - 1] = 0;  /* no NUL stored; 512 characters: 511 kept */
    UTIL_CopyString(p->acEntry[p->Count], acValue, APP_MRU_PATH_SIZE);
    ++p->Count;
  }
  SYS_REG_CloseKey(hKey);
  return r;
}

int APP_SaveMRUList(int List) {
  MRU_LIST* p = _List(List);
  if (p == nullptr) {
    return APP_MRU_ERR_REGISTRY;
  }
  std::lock_guard<std::mutex> Guard(_Lock);
  return _Save(p);
}

int APP_AddMRUEntry(int List, const char* sPath) {
  MRU_LIST* p = _List(List);
  if (p == nullptr || sPath == nullptr) {
    return APP_MRU_ERR_REGISTRY;
  }
  std::lock_guard<std::mutex> Guard(_Lock);
  for (int i = 0; i < p->Count; ++i) {
    if (UTIL_StrLen(p->acEntry[i]) == UTIL_StrNLen(sPath, APP_MRU_PATH_SIZE - 1) &&
        UTIL_CompareNoCaseN(p->acEntry[i], sPath, APP_MRU_PATH_SIZE - 1) == 0) {
      std::memmove(p->acEntry[i], p->acEntry[i + 1], (size_t)(p->Count - i - 1) * APP_MRU_PATH_SIZE);
      --p->Count;
      break;
    }
  }
  if (p->Count < p->Capacity) {
    ++p->Count;
  }
  if (p->Count == 0) {
    return 0;  /* a list of capacity 0 keeps nothing */
  }
  std::memmove(p->acEntry[1], p->acEntry[0], (size_t)(p->Count - 1) * APP_MRU_PATH_SIZE);
  UTIL_CopyString(p->acEntry[0], sPath, APP_MRU_PATH_SIZE);
  return _Save(p);
}

int APP_GetMRUCount(int List) {
  MRU_LIST* p = _List(List);
  if (p == nullptr) {
    return 0;
  }
  std::lock_guard<std::mutex> Guard(_Lock);
  return p->Count;
}

int APP_GetMRUEntry(int List, int i, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return -1;
  }
  sBuf[0] = 0;
  MRU_LIST* p = _List(List);
  if (p == nullptr) {
    return -1;
  }
  std::lock_guard<std::mutex> Guard(_Lock);
  if (i < 0 || i >= p->Count) {
    return -1;
  }
  UTIL_CopyString(sBuf, p->acEntry[i], BufSize);
  return 0;
}

int APP_GetMRUList(int List, int MaxEntries, char (*paEntries)[APP_MRU_PATH_SIZE]) {
  MRU_LIST* p = _List(List);
  if (p == nullptr || MaxEntries <= 0) {
    return 0;
  }
  std::lock_guard<std::mutex> Guard(_Lock);
  int n = MaxEntries < p->Count ? MaxEntries : p->Count;
  if (paEntries != nullptr) {
    std::memcpy(paEntries, p->acEntry, (size_t)n * APP_MRU_PATH_SIZE);
  }
  return n;
}
