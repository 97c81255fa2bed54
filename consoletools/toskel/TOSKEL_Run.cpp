/* TOSKEL_Run: Toskel's sequence: banner, options, probe, interface and speed,
 * then compile, load, hand over the key-value pairs, check for and run one
 * function of the script through the library's script entries. */
#include <stdio.h>
#include <stdlib.h>
#include <string>

#include "OUT.h"
#include "SYS.h"
#include "TOSKEL.h"
#include "UTIL.h"
#include "ZELVO_API.h"

namespace {

/* The library's script entries (numbers of ZELVO_GetpFunc). */
struct ENTRIES {
  ZELVO_ENTRY_SCRIPT_TRANSLATE*  pfCompile;    /* 61 */
  ZELVO_ENTRY_SCRIPT_LOAD*       pfLoad;       /* 62 */
  ZELVO_ENTRY_SCRIPT_RELEASE*    pfRelease;    /* 63 */
  ZELVO_ENTRY_SCRIPT_HAS_FUNC*   pfHasFunc;    /* 64 */
  ZELVO_ENTRY_SCRIPT_EXEC*       pfExec;       /* 65 */
  ZELVO_ENTRY_SCRIPT_SET_CONFIG* pfSetConfig;  /* 71 */
};

TOSKEL_SETTINGS _Settings;
bool _ErrorReported;              /* the library's error handler was called */
bool _CompileError;               /* the compiler reported a text */
char _acCompileMsg[128];          /* its first text */

void _OnLog(const char* s) {
  printf("Zelvo log: %s\n", s);
  fflush(stdout);
}

void _OnError(const char* s) {
  printf("Zelvo error: %s\n", s);
  fflush(stdout);
  _ErrorReported = true;
}

void _OnCompileMessage(const char* s) {
  if (!_CompileError) {
    UTIL_CopyString(_acCompileMsg, s != nullptr ? s : "", sizeof(_acCompileMsg));
    _CompileError = true;
  }
}

void* _AllocCode(uint32_t NumBytes) { return malloc(NumBytes != 0 ? NumBytes : 1); }

void _Banner() {
  PROGINFO_TITLES Titles;
  PROGINFO_BuildTitles(&Titles, "Toskel");
  printf("%s\n", Titles.acFullName);
  printf("Compiled %s %s\n", __DATE__, __TIME__);
}

void _FetchEntries(ENTRIES* p) {
  p->pfCompile = (ZELVO_ENTRY_SCRIPT_TRANSLATE*)ZELVO_GetpFunc(61);
  p->pfLoad = (ZELVO_ENTRY_SCRIPT_LOAD*)ZELVO_GetpFunc(62);
  p->pfRelease = (ZELVO_ENTRY_SCRIPT_RELEASE*)ZELVO_GetpFunc(63);
  p->pfHasFunc = (ZELVO_ENTRY_SCRIPT_HAS_FUNC*)ZELVO_GetpFunc(64);
  p->pfExec = (ZELVO_ENTRY_SCRIPT_EXEC*)ZELVO_GetpFunc(65);
  p->pfSetConfig = (ZELVO_ENTRY_SCRIPT_SET_CONFIG*)ZELVO_GetpFunc(71);
}

/* The number of the first entry the library lacks, or 0. */
int _MissingEntry(const ENTRIES* p) {
  const void* ap[] = {(void*)p->pfCompile, (void*)p->pfLoad, (void*)p->pfRelease,
                      (void*)p->pfHasFunc, (void*)p->pfExec, (void*)p->pfSetConfig};
  const int aNum[] = {61, 62, 63, 64, 65, 71};
  for (int i = 0; i < 6; ++i) {
    if (ap[i] == nullptr) {
      return aNum[i];
    }
  }
  return 0;
}

/* Selects the probe the options name; 0, or -1 when it is not there (the
 * open would otherwise reach whichever probe comes first). */
int _SelectProbe(const TOSKEL_SETTINGS& S) {
  int r = 0;
  if (S.HostIF == TOSKEL_HOST_IP) {
    r = (VEZOREVI_SelectIP(S.acHost, 0) & 0xFF) != 0 ? -1 : 0;
  } else if (S.USBSelect == TOSKEL_USB_SERIAL) {
    r = S.SerialNo < 4 ? VEZOREVI_SelectUSB(S.SerialNo) : VEZOREVI_EMU_SelectByUSBSN(S.SerialNo);
  } else if (S.USBSelect == TOSKEL_USB_NICKNAME) {
    r = ZELVO_EMU_SelectByUSBNickname(S.acNickname);
  }
  if (r < 0) {
    printf("Failed to select the probe\n");
  }
  return r < 0 ? -1 : 0;
}

/* Decision on the script's path: an absolute name as it is, every other one
 * in "Script/" beside the executable. */
std::string _ScriptPath(const char* sName) {
  if (sName[0] == '/') {
    return sName;
  }
  char acDir[SYS_MAX_PATH * 2];
  if (SYS_GetExeDir(acDir, sizeof(acDir)) < 0) {
    acDir[0] = '\0';
  }
  return std::string(acDir) + "Script/" + sName;
}

/* Steps 12 to 16 on an open probe: 0 when the function ran and returned a
 * value of 0 or more. The handle and code go back to the caller to free. */
int _RunScript(const ENTRIES& E, const char* sFile, int* pHandle, void** ppCode) {
  std::string sPath = _ScriptPath(sFile);
  uint32_t CodeSize = 0;
  ZELVO_SCRIPT_TRANSLATE_REQ Req = {sPath.c_str(), _OnCompileMessage, _AllocCode, ppCode, &CodeSize};
  int r = E.pfCompile(&Req);
  if (r < 0 || _CompileError) {
    if (_CompileError) {
      printf("Failed to compile script file: '%s'\n", _acCompileMsg);
    } else {
      printf("Failed to compile script file\n");
    }
    return -1;
  }
  *pHandle = E.pfLoad(*ppCode, CodeSize);
  if (*pHandle < 0) {
    printf("Failed to load script file instance: '%s'\n", sFile);
    return -1;
  }
  for (const TOSKEL_KEY_VAL* p = _Settings.pKeyVals; p != nullptr; p = p->pNext) {
    if (E.pfSetConfig(*pHandle, p->sKey, p->sVal) < 0) {
      printf("Failed to register key-value pair %s=%s\n", p->sKey, p->sVal);
      return -1;
    }
  }
  const char* sOp = _Settings.acOperation;
  if (E.pfHasFunc(*pHandle, sOp) != 1) {
    printf("Specified script file does not have an entry point with name '%s'\n", sOp);
    return -1;
  }
  int32_t Result = 0;
  if (E.pfExec(*pHandle, sOp, &Result, nullptr, 0) < 0) {
    printf("Failed to execute function '%s' from script file\n", sOp);
    return -1;
  }
  if (Result < 0) {
    printf("Script file function '%s' returned with error code %d\n", sOp, (int)Result);
    return -1;
  }
  return 0;
}

/* Steps 8 to 16: 0 when the operation passed. The probe is open once this
 * is called and closed by the caller. */
int _WithProbe(const ENTRIES& E, int* pHandle, void** ppCode) {
  char acFirmware[256] = "";
  VEZOREVI_GetFirmwareString(acFirmware, sizeof(acFirmware));
  printf("Firmware: %s\n", acFirmware);
  printf("S/N: %u\n", (unsigned)VEZOREVI_GetSN());
  printf("\n");
  if (_Settings.Interface == TOSKEL_TIF_NONE) {
    printf("No TIF selected\n");
    return -1;
  }
  if (ZELVO_TIF_Select(_Settings.Interface) != 0) {
    printf("Failed to select TIF\n");
    return -1;
  }
  if (_Settings.Speed == TOSKEL_SPEED_NONE) {
    printf("No TIF speed selected\n");
    return -1;
  }
  if (_Settings.acScriptFile[0] == '\0') {
    printf("Failed to open script file: '<Empty>'\n");
    return -1;
  }
  ZELVO_SetSpeed(_Settings.Speed);
  if (int n = _MissingEntry(&E); n != 0) {
    printf("The probe library has no script entry %d\n", n);
    return -1;
  }
  UTIL_CopyString(_Settings.acScriptFile, TOSKEL_ResolveAlias(_Settings.acScriptFile), sizeof(_Settings.acScriptFile));
  if (_RunScript(E, _Settings.acScriptFile, pHandle, ppCode) < 0) {
    return -1;
  }
  return _ErrorReported ? -1 : 0;
}

}  // namespace

int TOSKEL_Run(int argc, char** argv) {
  _Banner();
  ENTRIES E;
  _FetchEntries(&E);
  OTALLOC* pPool = OTALLOC_Create();
  if (pPool == nullptr) {
    printf("Failed to create OTALLOC instance\n");
    return -1;
  }
  TOSKEL_InitSettings(&_Settings, pPool);
  if (argc > 1) {
    printf("Command line: ");
    for (int i = 1; i < argc; ++i) {
      printf("%s ", argv[i]);
    }
    printf("\n");
  }
  int r = -1;
  if (TOSKEL_ParseOptions(argc, argv, &_Settings) == 0 && _SelectProbe(_Settings) == 0) {
    if (_Settings.HasModule) {
      char acCmd[64], acReply[256] = "";
      snprintf(acCmd, sizeof(acCmd), "SelectModule=%d", (int)_Settings.ModuleIndex);
      VEZOREVI_ExecCommand(acCmd, acReply, sizeof(acReply));
    }
    const char* sErr = ZELVO_OpenEx(_OnLog, _OnError);
    if (sErr != nullptr) {
      printf("ERROR: %s\n", sErr);
    } else {
      int Handle = -1;
      void* pCode = nullptr;
      r = _WithProbe(E, &Handle, &pCode);
      if (Handle >= 0) {
        E.pfRelease(Handle);
      }
      ZELVO_Close();
      free(pCode);
    }
  }
  fflush(stdout);
  OTALLOC_Free(pPool);
  return r;
}
