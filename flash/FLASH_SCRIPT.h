/*
 * FLASH_SCRIPT: host-side script functions of flash loaders. A loader may
 * carry script code (or name a script file the library translates); the
 * library loads the code and runs "FLASH_Prepare", "FLASH_Restore",
 * "FLASH_Erase", "FLASH_Program" and "FLASH_Verify" by name through its
 * numbered entries 61-65 and 73. The algorithm types call these through
 * their ALGO_API slots (FLASH_SCRIPT_CALL). Worker thread only.
 */
#ifndef FLASH_SCRIPT_H
#define FLASH_SCRIPT_H

#include <stdint.h>

#include "FLASH.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FLASH_SCRIPT_PREPARE 0  /* presence flags, in this order */
#define FLASH_SCRIPT_RESTORE 1
#define FLASH_SCRIPT_ERASE   2
#define FLASH_SCRIPT_PROGRAM 3
#define FLASH_SCRIPT_VERIFY  4

/* One per loaded algorithm with loader script code. */
struct FLASH_LOADER_SCRIPT {
  const char* sScriptFile;   /* translated at the first call, or null */
  const void* pPCode;        /* the loader's code (not owned), or null */
  uint32_t    PCodeSize;
  int32_t     Handle;        /* 0 until loaded */
  uint32_t    BaseAddr;      /* the bank, for messages */
  uint32_t    aHasFunc[5];   /* FLASH_SCRIPT_*: 1 when the code has the function */
  uint32_t    LoadFailed;    /* set: no further load is tried */
};

/* Loads the record's code once: the handle (> 0) or -1 (reported once). */
int FLASH_LoadLoaderScript(FLASH_LOADER_SCRIPT* pScript);
/* The script function's result, 0 when the code lacks the function, or a
 * negative status. */
int FLASH_ScriptPrepare(FLASH_SCRIPT_CALL* pCall);
int FLASH_ScriptRestore(FLASH_SCRIPT_CALL* pCall);
int FLASH_ScriptErase(FLASH_SCRIPT_CALL* pCall);
int FLASH_ScriptProgram(FLASH_SCRIPT_CALL* pCall);
int FLASH_ScriptVerify(FLASH_SCRIPT_CALL* pCall);
/* As prepare and restore, then "DisableFlashDL" / "EnableFlashDL". */
int FLASH_CFIScriptPrepare(FLASH_SCRIPT_CALL* pCall);
int FLASH_CFIScriptRestore(FLASH_SCRIPT_CALL* pCall);

#ifdef __cplusplus
}
#endif

#endif
