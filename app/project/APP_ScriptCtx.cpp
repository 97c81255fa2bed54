/*
 * The two script contexts of the flash engine's hook functions: context 0
 * holds the device's "Device" script block from the library's device
 * record, context 1 the project's script file translated by the library
 * (extra entry 61). Both keep the handle under which the library loaded
 * their code; closing the probe forgets the handles.
 */
#include "APP_PROJECT.h"

#include <cstring>
#include <string>

#include "APP.h"
#include "PROBEDLL.h"
#include "PROJFILE.h"
#include "PROJ_Internal.h"
#include "SYS_MEM.h"
#include "UTIL.h"
#include "VORDER.h"

namespace {

APP_SCRIPT_CTX _aCtx[2];
std::string _sProjectPath;  /* what context 1's path points at */

void _OnError(const char* sText) { APP_ErrorOut(sText); }

}  // namespace

APP_SCRIPT_CTX* APP_GetScriptCtx(int Index) { return Index == 0 || Index == 1 ? &_aCtx[Index] : nullptr; }

void APP_InitScriptCtx(APP_SCRIPT_CTX* p, void* pCode, uint32_t Size, const char* sPath) {
  if (p == nullptr) {
    return;
  }
  if (p == &_aCtx[APP_SCRIPT_CTX_PROJECT] && p->pCode != nullptr && p->pCode != pCode) {
    SYS_MEM_Free(p->pCode);  /* the translated code is ours */
  }
  p->pCode = pCode;
  p->CodeSize = pCode != nullptr ? Size : 0;
  p->sPath = sPath;
  p->LoadedHandle = 0;
}

void APP_ForgetScriptHandles(void) {
  _aCtx[0].LoadedHandle = 0;
  _aCtx[1].LoadedHandle = 0;
}

int APP_CompileScriptFile(const char* sPath, void** ppCode, uint32_t* pSize) {
  if (ppCode != nullptr) {
    *ppCode = nullptr;
  }
  if (pSize != nullptr) {
    *pSize = 0;
  }
  if (sPath == nullptr || sPath[0] == 0 || ppCode == nullptr || pSize == nullptr || !PROBEDLL_IsLoaded()) {
    return -1;
  }
  char acProject[PROJFILE_NAME_SIZE] = "";
  if (PROJ_IsOpen() == 1) {
    PROJFILE_GetFileName(acProject, sizeof(acProject));
  }
  char acPath[512];
  if (SYS_MakeAbsPath(acProject[0] != 0 ? acProject : nullptr, sPath, acPath, sizeof(acPath)) != 0) {
    return -1;
  }
  return VORDER_TranslateScriptEx(acPath, _OnError, ppCode, pSize);
}

int APP_SetScriptCtx(int Index, const char* sPath, int DeviceIndex) {
  if (Index == APP_SCRIPT_CTX_DEVICE) {
    void* pCode = nullptr;
    uint32_t Size = 0;
    int Dll = MCUDB_GetDLLIndex(DeviceIndex);
    auto pInfo = PROJ__New<ZELVO_DEVICE_INFO>();
    pInfo->SizeOfStruct = sizeof(ZELVO_DEVICE_INFO);
    if (Dll >= 0 && VEZOREVI_DEVICE_GetInfo(Dll, pInfo.get()) >= 0) {
      pCode = const_cast<void*>(pInfo->aScript[ZELVO_DEVICE_SCRIPT_DEVICE].pData);
      Size = pInfo->aScript[ZELVO_DEVICE_SCRIPT_DEVICE].Size;
    }
    APP_InitScriptCtx(&_aCtx[0], pCode, Size, nullptr);
    return 0;
  }
  if (Index != APP_SCRIPT_CTX_PROJECT) {
    return -1;
  }
  void* pCode = nullptr;
  uint32_t Size = 0;
  int r = 0;
  if (APP_CompileScriptFile(sPath, &pCode, &Size) != 0) {
    APP_ErrorOutf("Failed to compile script file '%s'.", sPath != nullptr ? sPath : "");
    r = -1;
  }
  APP_InitScriptCtx(&_aCtx[1], nullptr, 0, nullptr);
  _sProjectPath = sPath != nullptr ? sPath : "";
  APP_InitScriptCtx(&_aCtx[1], pCode, Size, _sProjectPath.c_str());
  return r;
}
