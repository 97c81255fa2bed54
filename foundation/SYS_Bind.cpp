/*
 * Run-time binding records of the optional system functions. Each record is
 * filled exactly once per binding generation under std::call_once; a library
 * marked missing (test seam) leaves its record empty. SYS_FreeLibraries ends
 * the generation: the records are cleared and the next use binds afresh.
 * Other layers register the clearing of their own records here.
 */
#include "SYS_Internal.h"

#include <strings.h>
#include <mutex>
#include <set>
#include <string>

namespace {

template <typename REC>
struct BINDING {
  std::once_flag Once;
  REC            Rec{};
};

std::mutex                       _Lock;           /* guards the pointers, the hooks and the missing set */
BINDING<SYS_KERNEL32_FUNCS>*     _pKernel32;
BINDING<SYS_WINMM_FUNCS>*        _pWinmm;
SYS_FREE_LIBRARY_FUNC*           _apfFree[16];
unsigned                         _NumFree;

struct NOCASE_LESS {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
std::set<std::string, NOCASE_LESS> _Missing;

char _Kernel32Module;  /* the address stands for the loaded library */
char _WinmmModule;

template <typename REC>
BINDING<REC>* _Get(BINDING<REC>*& p) {
  std::lock_guard<std::mutex> Guard(_Lock);
  if (p == nullptr) {
    p = new BINDING<REC>;
  }
  return p;
}

}  // namespace

int SYS_IsLibraryMissing(const char* sLibName) {
  if (sLibName == nullptr) {
    return 1;
  }
  std::lock_guard<std::mutex> Guard(_Lock);
  return _Missing.count(sLibName) ? 1 : 0;
}

void SYS_TEST_SetLibraryMissing(const char* sLibName, int Missing) {
  if (sLibName == nullptr) {
    return;
  }
  std::lock_guard<std::mutex> Guard(_Lock);
  if (Missing) {
    _Missing.insert(sLibName);
  } else {
    _Missing.erase(sLibName);
  }
}

const SYS_KERNEL32_FUNCS* SYS_LoadKernel32Funcs(void) {
  BINDING<SYS_KERNEL32_FUNCS>* pBind = _Get(_pKernel32);
  std::call_once(pBind->Once, [pBind] {
    if (SYS_IsLibraryMissing("Kernel32.dll")) {
      return;
    }
    SYS_KERNEL32_FUNCS* p         = &pBind->Rec;
    p->pfSetThreadDescription     = SYS__SetThreadDescription;
    p->pfGetThreadDescription     = SYS__GetThreadDescription;
    p->pfCreateToolhelp32Snapshot = SYS__CreateToolhelp32Snapshot;
    p->pfProcess32First           = SYS__Process32First;
    p->pfProcess32Next            = SYS__Process32Next;
    p->hModule                    = &_Kernel32Module;
  });
  return &pBind->Rec;
}

const SYS_WINMM_FUNCS* SYS_LoadWinmmFuncs(void) {
  BINDING<SYS_WINMM_FUNCS>* pBind = _Get(_pWinmm);
  std::call_once(pBind->Once, [pBind] {
    if (SYS_IsLibraryMissing("Winmm.dll")) {
      return;
    }
    SYS_WINMM_FUNCS* p    = &pBind->Rec;
    p->pfTimeBeginPeriod  = SYS__TimeBeginPeriod;
    p->pfTimeEndPeriod    = SYS__TimeEndPeriod;
    p->pfTimeGetTime      = SYS__TimeGetTime;
    p->hModule            = &_WinmmModule;
  });
  return &pBind->Rec;
}

int SYS_AtFreeLibraries(SYS_FREE_LIBRARY_FUNC* pfFree) {
  if (pfFree == nullptr) {
    return -1;
  }
  std::lock_guard<std::mutex> Guard(_Lock);
  for (unsigned i = 0; i < _NumFree; i++) {
    if (_apfFree[i] == pfFree) {
      return 0;
    }
  }
  if (_NumFree >= sizeof(_apfFree) / sizeof(_apfFree[0])) {
    return -1;
  }
  _apfFree[_NumFree++] = pfFree;
  return 0;
}

void SYS_FreeLibraries(void) {
  SYS_FREE_LIBRARY_FUNC* apfFree[sizeof(_apfFree) / sizeof(_apfFree[0])];
  unsigned NumFree;
  {
    std::lock_guard<std::mutex> Guard(_Lock);
    delete _pKernel32;
    delete _pWinmm;
    _pKernel32 = nullptr;
    _pWinmm    = nullptr;
    NumFree    = _NumFree;
    for (unsigned i = 0; i < NumFree; i++) {
      apfFree[i] = _apfFree[i];
    }
  }
  for (unsigned i = 0; i < NumFree; i++) {
    apfFree[i]();
  }
}
