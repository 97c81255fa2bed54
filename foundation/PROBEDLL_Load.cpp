/* PROBEDLL library search and name resolution. The library handle is set
 * once and never cleared; every candidate is opened by a path containing a
 * '/', so the dynamic loader never searches on its own. */
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PROBEDLL_Bind.h"

namespace {

std::atomic<void*> _hLib{nullptr};         /* the library, once loaded */
std::atomic<const void*> _hHost{nullptr};  /* host module (address inside it), null = executable */

const char _sTitle[] = "Zelvo Error";
const uint32_t _BoxFlags = SYS_MB_OK | SYS_MB_ICONWARNING | SYS_MB_TASKMODAL | SYS_MB_TOPMOST;

/* File name of the module holding the address; "" when none is known. The
 * main program has no name of its own in the link map: its file is the
 * executable's. */
void _GetModuleFile(const void* pAddr, char* sBuf, uint32_t BufSize) {
  sBuf[0] = '\0';
  Dl_info Info;
  struct link_map* pMap = nullptr;
  if (dladdr1(pAddr, &Info, (void**)&pMap, RTLD_DL_LINKMAP) == 0) {
    return;
  }
  if (pMap == nullptr || pMap->l_name == nullptr || pMap->l_name[0] == '\0') {
    SYS_GetModuleFileName(sBuf, BufSize);
    return;
  }
  PROBEDLL_CopyString(sBuf, BufSize, pMap->l_name);
}

/* Builds "<drive and folder of sModule><sFile>" with '/' separators. */
void _MakeCandidate(const char* sModule, const char* sFile, char* sBuf, uint32_t BufSize) {
  char acDrive[8];
  char acDir[PROBEDLL_MAX_PATH];
  PROBEDLL_SplitPath(sModule, acDrive, sizeof(acDrive), acDir, sizeof(acDir), nullptr, 0, nullptr, 0);
  PROBEDLL_MakePath(sBuf, BufSize, acDrive, acDir, sFile, nullptr);
  SYS_ConvertSlashes(sBuf);
}

/* Loads one candidate; true when it is now the library. */
bool _TryLoad(const char* sPath) {
  if (sPath[0] == '\0' || std::strchr(sPath, '/') == nullptr) {
    return false;
  }
  void* h = dlopen(sPath, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    return false;
  }
  void* pExpected = nullptr;
  if (!_hLib.compare_exchange_strong(pExpected, h)) {
    dlclose(h);  /* another thread won; keep its handle */
  }
  return true;
}

bool _TryModuleDir(const char* sModule) {
  if (sModule[0] == '\0') {
    return false;
  }
  char acPath[PROBEDLL_MAX_PATH + 32];
  _MakeCandidate(sModule, PROBEDLL_LIB_NAME, acPath, sizeof(acPath));
  return _TryLoad(acPath);
}

void _HostModuleFile(char* sBuf, uint32_t BufSize) {
  const void* hHost = _hHost.load();
  if (hHost == nullptr) {
    SYS_GetModuleFileName(sBuf, BufSize);
  } else {
    _GetModuleFile(hHost, sBuf, BufSize);
  }
}

}  // namespace

int PROBEDLL_IsLoaded(void) { return _hLib.load() != nullptr ? 1 : 0; }

void PROBEDLL_SetHostModule(const void* hModule) { _hHost.store(hModule); }

int PROBEDLL_ReadInstallPath(SYS_HKEY hRoot, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return -1;
  }
  std::memset(sBuf, 0, BufSize);
  SYS_HKEY hKey = SYS_REG_OpenKey(hRoot, "Software\\Kovren\\Zelvo", 0);
  if (hKey == nullptr) {
    hKey = SYS_REG_OpenKey(hRoot, "Software\\Kovren\\Vorder", 0);
  }
  if (hKey == nullptr) {
    return -1;
  }
  uint32_t Type = 0;
  uint32_t Size = BufSize - 1;
  int r = SYS_REG_QueryValue(hKey, "InstallPath", &Type, sBuf, &Size);
  SYS_REG_CloseKey(hKey);
  sBuf[BufSize - 1] = '\0';
  if (r != 0) {
    sBuf[0] = '\0';
    return -1;
  }
  return sBuf[0] != '\0' ? 0 : -1;
}

int PROBEDLL_LoadFromInstallPath(SYS_HKEY hRoot) {
  char acInstall[PROBEDLL_MAX_PATH];
  if (PROBEDLL_ReadInstallPath(hRoot, acInstall, sizeof(acInstall)) != 0) {
    return 0;
  }
  char acPath[PROBEDLL_MAX_PATH + 32];
  _MakeCandidate(acInstall, PROBEDLL_LIB_NAME, acPath, sizeof(acPath));
  if (!_TryLoad(acPath)) {
    _MakeCandidate(acInstall, PROBEDLL_LIB_SUBDIR_NAME, acPath, sizeof(acPath));
    _TryLoad(acPath);
  }
  return 0;
}

PROBEDLL_LOAD_RESULT PROBEDLL_Load(int Fatal) {
  if (_hLib.load() != nullptr) {
    return PROBEDLL_LOAD_ALREADY;
  }
  char acModule[PROBEDLL_MAX_PATH];
  _GetModuleFile((const void*)&PROBEDLL_Load, acModule, sizeof(acModule));
  if (_TryModuleDir(acModule)) {
    return PROBEDLL_LOAD_CODE_DIR;
  }
  char acHost[PROBEDLL_MAX_PATH];
  _HostModuleFile(acHost, sizeof(acHost));
  if (_TryModuleDir(acHost)) {
    return PROBEDLL_LOAD_HOST_DIR;
  }
  PROBEDLL_LoadFromInstallPath(SYS_HKEY_CURRENT_USER);
  if (_hLib.load() != nullptr) {
    return PROBEDLL_LOAD_HKCU;
  }
  PROBEDLL_LoadFromInstallPath(SYS_HKEY_LOCAL_MACHINE);
  if (_hLib.load() != nullptr) {
    return PROBEDLL_LOAD_HKLM;
  }
  if (!Fatal) {
    return PROBEDLL_LOAD_NOT_FOUND;
  }
  char acPath[PROBEDLL_MAX_PATH + 32] = "";
  if (acHost[0] != '\0') {
    _MakeCandidate(acHost, PROBEDLL_LIB_NAME, acPath, sizeof(acPath));
  }
  char acText[512];
  std::snprintf(acText, sizeof(acText), "Target DLL %s not found !", acPath);
  SYS_MessageBox(acText, _sTitle, _BoxFlags);
  std::exit(1);
}

void* PROBEDLL_GetFunc(const char* sName) {
  PROBEDLL_Load(1);
  void* pf = sName != nullptr ? dlsym(_hLib.load(), sName) : nullptr;
  if (pf == nullptr) {
    char acText[512];
    std::snprintf(acText, sizeof(acText), "DLL function %s(...) not found !", sName != nullptr ? sName : "");
    SYS_MessageBox(acText, _sTitle, _BoxFlags);
  }
  return pf;
}

void* PROBEDLL_ResolveCached(std::atomic<void*>* pCache, const char* sName) {
  void* pf = pCache->load(std::memory_order_acquire);
  if (pf == nullptr) {
    pf = PROBEDLL_GetFunc(sName);
    if (pf != nullptr) {
      pCache->store(pf, std::memory_order_release);
    }
  }
  return pf;
}
