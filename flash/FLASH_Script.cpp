/*
 * FLASH_Script: the loader-script entries of the flash algorithms and the
 * project's hook functions, both on the library's script engine.
 */
#include "FLASH_SCRIPT.h"

#include <initializer_list>

#include "APP.h"
#include "APP_PROJECT.h"
#include "PROBEDLL.h"
#include "SYS_MEM.h"
#include "TARGET.h"

namespace {

// Runs script code on the host around flash operations, looking up the library's numbered entries
// at each use. For a loader, the exported wrappers go through _Run, which loads the code on
// demand, keeps the handle and presence flags in the loader's record and skips functions the code
// lacks. For project hooks, TARGET_RunProjectScriptFunc gets a handle per context, asks for the
// hook by name and executes it. Both paths return 0 for a missing function. _asFunc is indexed by
// the FLASH_SCRIPT_* numbers, so the two orders must stay equal.
const char* const _asFunc[5] = {"FLASH_Prepare", "FLASH_Restore", "FLASH_Erase", "FLASH_Program", "FLASH_Verify"};
const char* const _asHook[2] = {"HandleBeforeFlashProg", "HandleAfterFlashProg"};

// The cast is unchecked, so T must be the function type that belongs to entry n. Null while the
// library is not loaded, which callers test before use.
template <typename T>
T* _Entry(uint32_t n) {
  return PROBEDLL_IsLoaded() ? reinterpret_cast<T*>(ZELVO_GetpFunc(n)) : nullptr;
}

// Handed to the translator as its allocator; the buffer it returns is released with SYS_MEM_Free.
// A request for 0 bytes is raised to 1.
void* _Alloc(uint32_t NumBytes) { return SYS_MEM_AllocNoDesc(NumBytes != 0 ? NumBytes : 1); }

int _Failed(FLASH_LOADER_SCRIPT* p, const char* sFormat, const char* sPath) {
  APP_ErrorOutf(sFormat, p->BaseAddr, sPath);
  p->LoadFailed = 1;
  return -1;
}

// Func indexes both aHasFunc and _asFunc. A negative library status wins over the script's own
// result: status 0 with result 5 gives 5, status -3 gives -3 whatever the result holds.
int _Run(FLASH_SCRIPT_CALL* pCall, int Func) {
  if (pCall == nullptr || pCall->pScript == nullptr) {
    return -1;
  }
  FLASH_LOADER_SCRIPT* p = pCall->pScript;
  int h = FLASH_LoadLoaderScript(p);
  if (h < 0) {
    return -1;
  }
  if (p->aHasFunc[Func] == 0) {
    return 0;
  }
  int32_t Result = 0;
  int Status;
  /* A verify gets the data it compares with (without it a script could
   * only answer success). */
  if (Func == FLASH_SCRIPT_PROGRAM || (Func == FLASH_SCRIPT_VERIFY && pCall->pData != nullptr)) {
    auto pf = _Entry<ZELVO_ENTRY_SCRIPT_EXEC_DATA>(73);
    if (pf == nullptr) {
      return -1;
    }
    Status = pf(h, _asFunc[Func], &Result, pCall->paArg, pCall->NumArgs, pCall->pData, pCall->NumBytes);
  } else {
    auto pf = _Entry<ZELVO_ENTRY_SCRIPT_EXEC>(65);
    if (pf == nullptr) {
      return -1;
    }
    // Prepare and restore run without arguments even if the call record carries some; erase and a
    // verify without data pass them on.
    bool Args = Func == FLASH_SCRIPT_ERASE || Func == FLASH_SCRIPT_VERIFY;
    Status = pf(h, _asFunc[Func], &Result, Args ? pCall->paArg : nullptr, Args ? pCall->NumArgs : 0);
  }
  return Status < 0 ? Status : Result;
}

}  // namespace

int FLASH_LoadLoaderScript(FLASH_LOADER_SCRIPT* p) {
  if (p == nullptr) {
    return -1;
  }
  // A handle from an earlier call is reused, so translation and load are not repeated for each
  // flash operation.
  if (p->Handle != 0) {
    if (p->Handle < 0) {
      p->LoadFailed = 1;
    }
    return p->Handle;
  }
  if (p->LoadFailed) {
    return -1;
  }
  const void* pCode = p->pPCode;
  uint32_t Size = p->PCodeSize;
  void* pTranslated = nullptr;
  if (p->sScriptFile != nullptr) {
    auto pf = _Entry<ZELVO_ENTRY_SCRIPT_TRANSLATE>(61);
    if (pf == nullptr) {
      return _Failed(p, "Flash bank @ 0x%.8X: Failed to translate Zelvo script file associated with loader. Zelvo "
                        "script file: %s", p->sScriptFile);
    }
    // The translator reports through this record: the code's address goes to pTranslated and its
    // length to Size, which replaces PCodeSize for the load below.
    ZELVO_SCRIPT_TRANSLATE_REQ Req = {p->sScriptFile, nullptr, _Alloc, &pTranslated, &Size};
    if (pf(&Req) < 0) {
      SYS_MEM_Free(pTranslated);
      return _Failed(p, "Flash bank @ 0x%.8X: Failed to translate Zelvo script file associated with flash loader. "
                        "Zelvo script file: %s", p->sScriptFile);
    }
    pCode = pTranslated;
  }
  auto pfLoad = _Entry<ZELVO_ENTRY_SCRIPT_LOAD>(62);
  int h = pfLoad != nullptr ? pfLoad(pCode, Size) : 0;
  // The translated code is a temporary buffer and is released whether or not the load worked; code
  // from pPCode is not owned and stays untouched.
  SYS_MEM_Free(pTranslated);
  auto pfHas = _Entry<ZELVO_ENTRY_SCRIPT_HAS_FUNC>(64);
  if (h <= 0 || pfHas == nullptr) {
    if (h > 0) {
      p->Handle = h;
    }
    APP_ErrorOutf("Flash bank @ 0x%.8X: Failed to load script file associated with loader", p->BaseAddr);
    p->LoadFailed = 1;
    return -1;
  }
  p->Handle = h;
  // The flags are filled once here, so _Run can skip a missing function without asking the library
  // again.
  for (int i = 0; i < 5; ++i) {
    p->aHasFunc[i] = pfHas(h, _asFunc[i]) == 1 ? 1 : 0;
  }
  return h;
}

int FLASH_ScriptPrepare(FLASH_SCRIPT_CALL* pCall) { return _Run(pCall, FLASH_SCRIPT_PREPARE); }
int FLASH_ScriptRestore(FLASH_SCRIPT_CALL* pCall) { return _Run(pCall, FLASH_SCRIPT_RESTORE); }
int FLASH_ScriptErase(FLASH_SCRIPT_CALL* pCall) { return _Run(pCall, FLASH_SCRIPT_ERASE); }
int FLASH_ScriptProgram(FLASH_SCRIPT_CALL* pCall) { return _Run(pCall, FLASH_SCRIPT_PROGRAM); }
int FLASH_ScriptVerify(FLASH_SCRIPT_CALL* pCall) { return _Run(pCall, FLASH_SCRIPT_VERIFY); }

// The command is executed whatever the script returned, and the script's result is what the caller
// sees.
int FLASH_CFIScriptPrepare(FLASH_SCRIPT_CALL* pCall) {
  int r = FLASH_ScriptPrepare(pCall);
  VEZOREVI_ExecCommand("DisableFlashDL", nullptr, 0);
  return r;
}

int FLASH_CFIScriptRestore(FLASH_SCRIPT_CALL* pCall) {
  int r = FLASH_ScriptRestore(pCall);
  VEZOREVI_ExecCommand("EnableFlashDL", nullptr, 0);
  return r;
}

// Returns 0 both for a context without code and for a failed load. A fresh handle is not stored
// here; the caller has to put it into LoadedHandle.
int TARGET_GetScriptHandle(int Ctx) {
  APP_SCRIPT_CTX* p = APP_GetScriptCtx(Ctx);
  if (p == nullptr || p->pCode == nullptr || p->CodeSize == 0) {
    return 0;
  }
  if (p->LoadedHandle != 0) {
    return p->LoadedHandle;
  }
  auto pf = _Entry<ZELVO_ENTRY_SCRIPT_LOAD>(62);
  int h = pf != nullptr ? pf(p->pCode, p->CodeSize) : 0;
  if (h > 0) {
    return h;
  }
  APP_ErrorOut("Failed to obtain PCode handle");
  return 0;
}

int TARGET_ScriptHasFunc(int Handle, const char* sFunc) {
  if (Handle == 0) {
    return 0;
  }
  auto pf = _Entry<ZELVO_ENTRY_SCRIPT_HAS_FUNC>(64);
  int r = pf != nullptr ? pf(Handle, sFunc) : 0;
  return r < 0 ? 0 : r;
}

// Succeeds with the library's status, not with the script's result, which is checked for a
// negative value and then dropped.
int TARGET_ExecScriptFunc(int Handle, const char* sFunc) {
  auto pf = _Entry<ZELVO_ENTRY_SCRIPT_EXEC>(65);
  if (pf == nullptr) {
    APP_ErrorOut("pfExecFunc is NULL");
    return -1;
  }
  int32_t Result = 0;
  int Status = pf(Handle, sFunc, &Result, nullptr, 0);
  if (Status < 0) {
    APP_ErrorOutf("Failed to execute '%s()'.", sFunc);
    return -1;
  }
  if (Result < 0) {
    APP_ErrorOutf("%s() returns %d", sFunc, (int)Result);
    return -1;
  }
  APP_LogOutf("%s()", sFunc);
  return Status;
}

int TARGET_RunProjectScriptFunc(int Hook) {
  if (!TARGET_IsConnected() || Hook < 0 || Hook > 1) {
    return -1;
  }
  const char* sName = _asHook[Hook];
  // The project's script comes before the device's, and the first one that has the hook ends the
  // search, so at most one of them runs.
  for (int Ctx : {APP_SCRIPT_CTX_PROJECT, APP_SCRIPT_CTX_DEVICE}) {
    int h = TARGET_GetScriptHandle(Ctx);
    APP_GetScriptCtx(Ctx)->LoadedHandle = h;
    if (TARGET_ScriptHasFunc(h, sName) != 0) {
      return TARGET_ExecScriptFunc(h, sName);
    }
  }
  return 0;
}
