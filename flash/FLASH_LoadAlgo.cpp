/*
 * Loading and unloading the algorithm of one bank: the operations table by
 * type code, the create parameters from the MCU database and the project,
 * the handlers, the erased value and the flash organisation learnt at run
 * time. What loading builds beside the record (loader information, parsed
 * loader, script record, description copy) is module state: one algorithm
 * is loaded at a time, and every failure unloads.
 */
#include <cstdio>
#include <cstring>

#include "APP.h"
#include "FLASHDEV.h"
#include "FLASH_ENGINE.h"
#include "FLASH_SCRIPT.h"
#include "MCUDB.h"
#include "PROJ.h"
#include "PROBEDLL.h"
#include "SYS_MEM.h"
#include "ZELVO_API.h"

namespace {

/* What the loaded algorithm owns beside its record. */
struct LoadState {
  MCUDB_LOADER_INFO   Loader;
  MCUDB_CMSIS_INFO    Cmsis;
  FLASH_LOADER_SCRIPT Script;
  // Set by the two attach functions once Script is filled. _FreeState looks at Script.Handle only
  // when this is non-zero.
  int                 HasScript;
  FLASH_SECTOR_REGION aRegions[FLASH_MAX_REGIONS];  /* the single region of a bank without a table */
  // One entry more than FLASH_MAX_REGIONS, so a copied table of that many regions still ends in a
  // zero entry. Code that walks a table stops at NumSectors == 0.
  FLASH_SECTOR_REGION aDevRegions[FLASH_MAX_REGIONS + 1];  /* the chip's layout from the flash device list */
};
LoadState _State;

// Runs at the start of every _Load and at the end of every unload, often on an already zeroed
// state, so the two free functions are called with empty pointers too. The final memset makes a
// repeated call find nothing left to release.
void _FreeState() {
  // The script handle can only be released through the library while it is loaded and the
  // connection is open. Otherwise the handle is dropped with the memset below.
  if (_State.HasScript != 0 && _State.Script.Handle > 0 && PROBEDLL_IsLoaded() && VEZOREVI_IsOpen() != 0) {
    auto pf = reinterpret_cast<ZELVO_ENTRY_SCRIPT_RELEASE*>(ZELVO_GetpFunc(63));
    if (pf != nullptr) {
      pf(_State.Script.Handle);
    }
  }
  FLASH_FreeAlgoInfoCopy(const_cast<ALGO_INFO*>(_State.Loader.pAlgoInfo));
  MCUDB_FreeCMSISInfo(&_State.Cmsis);
  std::memset(&_State, 0, sizeof(_State));
}

// Several type codes share one table. The exact code still reaches the algorithm through
// Para.AlgoType. For an unknown code the result is null, which _Load reports before it unloads.
const FLASH_ALGO_OPS* _SelectOps(uint32_t AlgoType) {
  switch (AlgoType) {
    case FLASH_ALGO_TYPE_INTERN:
    case FLASH_ALGO_TYPE_INTERN_LARGE:
    case FLASH_ALGO_TYPE_INTERN_3:
    case FLASH_ALGO_TYPE_INTERN_3_LARGE: return &FLASH_INTERN_Ops;
    case FLASH_ALGO_TYPE_CFI:
    case FLASH_ALGO_TYPE_CFI_LARGE:      /* the second RAM-code image of the same algorithm */
    case FLASH_ALGO_TYPE_CFI_DLL:        return &FLASH_EXT_Ops;
    case FLASH_ALGO_TYPE_CMSIS_FILE:
    case FLASH_ALGO_TYPE_CMSIS_DLL:      return &FLASH_CMSIS_Ops;
    case FLASH_ALGO_TYPE_RAMLESS:        return &FLASH_RAMLESS_Ops;
    default:                             return nullptr;
  }
}

// Lets _Load leave with one statement after it has begun to fill _State or the record. It also
// works before an instance exists, because FLASH_UnloadAlgo skips the destroy call then.
int _Fail(FLASH_ALGO* pAlgo) {
  FLASH_UnloadAlgo(pAlgo);
  return -1;
}

/* Types 1/2 and 3/4: the large form when the work RAM exceeds 2048 bytes
 * and the description carries the second image. */
uint32_t _PickInternForm(uint32_t AlgoType, const ALGO_INFO* pInfo, uint32_t RAMSize) {
  uint32_t Size = 0;
  // The comparison is strict: with exactly 2048 bytes of RAM the small form is used, with 4096
  // bytes and a non-empty second image the large one. The choice works both ways, so a large type
  // from the database falls back to the small form when RAM or image is lacking.
  int Large = RAMSize > 2048 && FLASH_GetRAMCodeLarge(pInfo, &Size) != nullptr && Size != 0;
  if (AlgoType == FLASH_ALGO_TYPE_INTERN || AlgoType == FLASH_ALGO_TYPE_INTERN_LARGE) {
    return Large ? FLASH_ALGO_TYPE_INTERN_LARGE : FLASH_ALGO_TYPE_INTERN;
  }
  if (AlgoType == FLASH_ALGO_TYPE_INTERN_3 || AlgoType == FLASH_ALGO_TYPE_INTERN_3_LARGE) {
    return Large ? FLASH_ALGO_TYPE_INTERN_3_LARGE : FLASH_ALGO_TYPE_INTERN_3;
  }
  return AlgoType;
}

// Used for external banks. Unlike _PickInternForm it does not look at the RAM size, only at
// whether the description has a non-empty second image.
bool _HasLargeImage(const ALGO_INFO* pInfo) {
  uint32_t Size = 0;
  return FLASH_GetRAMCodeLarge(pInfo, &Size) != nullptr && Size != 0;
}

/* The core family of the project's device. */
uint32_t _CoreFamily(const PROJ_CPU& Cpu) {
  ZELVO_DEVICE_INFO Dev;
  std::memset(&Dev, 0, sizeof(Dev));
  Dev.SizeOfStruct = sizeof(Dev);
  // A failed device query does not fail the load. The external algorithm is then looked up with
  // FLASH_FAMILY_NONE.
  if (VEZOREVI_DEVICE_GetInfo((int)Cpu.DeviceIndex, &Dev) < 0) {
    return FLASH_FAMILY_NONE;
  }
  // Only the top byte of the core code selects the family, so 0x12345678 is looked up as 0x12.
  return FLASH_GetCoreFamily(Dev.Core >> 24);
}

/* 1 when the loader's "PCV2" container carries script code ("PCODE"). */
bool _HasPCode(const MCUDB_LOADER_INFO& L) {
  const uint8_t* p = nullptr;
  return L.pPCV2 != nullptr && MCUDB_FindPCV2Entry(L.pPCV2, L.SizePCV2, "PCODE", 1, &p, nullptr) == 0;
}

// Gives a context with every option at zero and only the instance set. In such a context
// KeepRegisters and KeepRAM are 0, so callers that want them must set them afterwards.
void _ResetContext(FLASH_OP_CONTEXT* pCtx, const FLASH_ALGO* pAlgo) {
  std::memset(pCtx, 0, sizeof(*pCtx));
  pCtx->pInst = pAlgo->pInst;
}

}  // namespace

// Called after creation, since the setters work on the instance that pCtx carries. Each setter is
// optional in the operations table, and a missing one leaves that handler uninstalled. The RAMLess
// type, for one, cannot fetch its target data before the target info handler is in place.
void FLASH_InstallCallbacks(const FLASH_OP_CONTEXT* pCtx, const FLASH_ALGO* pAlgo) {
  const FLASH_ALGO_OPS* pOps = pAlgo->Bank.pOps;
  if (pOps == nullptr) {
    return;
  }
  if (pOps->pfSetProgressHandler != nullptr) {
    pOps->pfSetProgressHandler(pCtx, FLASH_OnProgress);
  }
  if (pOps->pfSetErrorHandler != nullptr) {
    pOps->pfSetErrorHandler(pCtx, APP_ErrorOut);
  }
  if (pOps->pfSetIsCanceledHandler != nullptr) {
    pOps->pfSetIsCanceledHandler(pCtx, FLASH_IsCanceled);
  }
  if (pOps->pfSetGetTargetInfoHandler != nullptr) {
    pOps->pfSetGetTargetInfoHandler(pCtx, FLASH_GetTargetInfo);
  }
  if (pOps->pfSetReadMemHandler != nullptr) {
    pOps->pfSetReadMemHandler(pCtx, TARGET_ReadMemEx);
  }
}

void FLASH_LogBankInfo(const FLASH_ALGO* pAlgo) {
  const FLASH_SECTOR_REGION* pR = pAlgo->Bank.Info.aRegions;
  // An empty table prints nothing, not even the heading.
  if (pR[0].NumSectors == 0) {
    return;
  }
  APP_LogOut("Flash bank info:");
  uint32_t Addr = pAlgo->Bank.Info.BaseAddr;
  for (int i = 0; i < FLASH_MAX_REGIONS && pR[i].NumSectors != 0; ++i) {
    // The first region normally has offset 0 and is printed at the bank's base address. A non-zero
    // offset is relative to that base, not to the region before.
    if (pR[i].Offset != 0) {
      Addr = pAlgo->Bank.Info.BaseAddr + pR[i].Offset;
    }
    // Whole kilobytes are printed as KB, everything else as bytes: 4 sectors of 16384 give "4 * 16
    // KB", while 1536 stays "1536 bytes" because it is no multiple of 1024.
    if (pR[i].SectorSize >= 1024 && pR[i].SectorSize % 1024 == 0) {
      APP_LogOutf("%d * %d KB @ 0x%.8X", (int)pR[i].NumSectors, (int)(pR[i].SectorSize / 1024), Addr);
    } else {
      APP_LogOutf("%d * %d bytes @ 0x%.8X", (int)pR[i].NumSectors, (int)pR[i].SectorSize, Addr);
    }
  }
}

// The order matters. The instance may hold pointers to the description copy, the region table and
// the script record, as the RAMLess instance does, so it is destroyed first, then the copy is
// freed, and the module state goes last. The record is zeroed, so unloading it again does no harm.
int FLASH_UnloadAlgo(FLASH_ALGO* pAlgo) {
  if (pAlgo == nullptr) {
    return 0;
  }
  // pInst is still null when a load failed before or during creation. Then there is nothing to
  // destroy, but the copy and the module state are still released.
  if (pAlgo->pInst != nullptr && pAlgo->Bank.pOps != nullptr && pAlgo->Bank.pOps->pfDestroy != nullptr) {
    FLASH_OP_CONTEXT Ctx;
    _ResetContext(&Ctx, pAlgo);
    pAlgo->Bank.pOps->pfDestroy(&Ctx);
  }
  FLASH_FreeAlgoInfoCopy(pAlgo->Bank.pOwnedAlgoInfo);
  std::memset(pAlgo, 0, sizeof(*pAlgo));
  _FreeState();
  return 0;
}

/* The "AlgoAPIOFL" copy of a CMSIS-type loader with a script: its host-side
 * prepare and restore run the loader's script functions. */
static int _AttachLoaderScript(FLASH_ALGO* pAlgo, FLASH_ALGO_CREATE_PARA* pPara, uint32_t BaseAddr) {
  const MCUDB_LOADER_INFO& L = _State.Loader;
  const char* sScript = (L.sScriptRef != nullptr && L.sScriptRef[0] != '\0') ? L.sScriptRef : nullptr;
  // Either a script file reference or a "PCV2" container is enough. With neither, the loader's own
  // description stays in use and the call succeeds.
  if (sScript == nullptr && L.pPCV2 == nullptr) {
    return 0;
  }
  ALGO_INFO* pCopy = static_cast<ALGO_INFO*>(SYS_MEM_Alloc(sizeof(ALGO_INFO), "AlgoInfoOFL"));
  ALGO_API* pAPI = static_cast<ALGO_API*>(SYS_MEM_Alloc(sizeof(ALGO_API), "AlgoAPIOFL"));
  // Both blocks are needed, so if one allocation fails the other is given back and nothing in the
  // record has changed yet.
  if (pCopy == nullptr || pAPI == nullptr) {
    SYS_MEM_Free(pCopy);
    SYS_MEM_Free(pAPI);
    return -1;
  }
  std::memset(pCopy, 0, sizeof(*pCopy));
  std::memset(pAPI, 0, sizeof(*pAPI));
  // A flat copy of the description. Its pAPI is replaced below by the new table, and the source
  // description stays with its owner.
  if (pPara->pAlgoInfo != nullptr) {
    *pCopy = *pPara->pAlgoInfo;
  }
  pCopy->Flags = (uint16_t)(pCopy->Flags | FLASH_ALGO_FLAG_COPY);
  pAPI->apSlot[FLASH_API_HOST_PREPARE] = reinterpret_cast<void*>(FLASH_ScriptPrepare);
  pAPI->apSlot[FLASH_API_HOST_RESTORE] = reinterpret_cast<void*>(FLASH_ScriptRestore);
  pCopy->pAPI = pAPI;
  _State.Script.sScriptFile = sScript;
  _State.Script.pPCode = L.pPCV2;
  _State.Script.PCodeSize = L.SizePCV2;
  _State.Script.BaseAddr = BaseAddr;
  _State.HasScript = 1;
  // From here on the record owns the copy and FLASH_UnloadAlgo frees it, also when a later step of
  // the load fails.
  pAlgo->Bank.pOwnedAlgoInfo = pCopy;
  pPara->pAlgoInfo = pCopy;
  pPara->pScript = &_State.Script;
  return 0;
}

/* The description copy of a loader with script code whose ALGO_API holds
 * the script functions (tags "AlgoInfoCFI"/"AlgoAPICFI" or
 * "AlgoInfoRAMLESS"/"AlgoAPIRAMLESS"). */
static int _AttachScriptApi(FLASH_ALGO* pAlgo, FLASH_ALGO_CREATE_PARA* pPara, uint32_t BaseAddr, bool RAMLess) {
  // Differs from _AttachLoaderScript in that the caller has already found "PCODE" in the
  // container, so no script file is set: sScriptFile stays null from the cleared state.
  const MCUDB_LOADER_INFO& L = _State.Loader;
  ALGO_INFO* pCopy = static_cast<ALGO_INFO*>(SYS_MEM_Alloc(sizeof(ALGO_INFO), RAMLess ? "AlgoInfoRAMLESS" : "AlgoInfoCFI"));
  ALGO_API* pAPI = static_cast<ALGO_API*>(SYS_MEM_Alloc(sizeof(ALGO_API), RAMLess ? "AlgoAPIRAMLESS" : "AlgoAPICFI"));
  if (pCopy == nullptr || pAPI == nullptr) {
    SYS_MEM_Free(pCopy);
    SYS_MEM_Free(pAPI);
    return -1;
  }
  std::memset(pCopy, 0, sizeof(*pCopy));
  std::memset(pAPI, 0, sizeof(*pAPI));
  if (pPara->pAlgoInfo != nullptr) {
    *pCopy = *pPara->pAlgoInfo;
  }
  pCopy->Flags = (uint16_t)(pCopy->Flags | FLASH_ALGO_FLAG_COPY);
  // A RAMLess loader does all its work in script functions and gets five slots. The CFI kind gets
  // only prepare and restore. Slots not set here stay null, and the RAMLess code tests its slots
  // before it calls them.
  if (RAMLess) {
    pAPI->apSlot[FLASH_API_HOST_PREPARE] = reinterpret_cast<void*>(FLASH_ScriptPrepare);
    pAPI->apSlot[FLASH_API_HOST_RESTORE] = reinterpret_cast<void*>(FLASH_ScriptRestore);
    pAPI->apSlot[FLASH_API_SCRIPT_ERASE] = reinterpret_cast<void*>(FLASH_ScriptErase);
    pAPI->apSlot[FLASH_API_SCRIPT_PROGRAM] = reinterpret_cast<void*>(FLASH_ScriptProgram);
    pAPI->apSlot[FLASH_API_SCRIPT_VERIFY] = reinterpret_cast<void*>(FLASH_ScriptVerify);
  } else {
    pAPI->apSlot[FLASH_API_HOST_PREPARE] = reinterpret_cast<void*>(FLASH_CFIScriptPrepare);
    pAPI->apSlot[FLASH_API_HOST_RESTORE] = reinterpret_cast<void*>(FLASH_CFIScriptRestore);
  }
  pCopy->pAPI = pAPI;
  _State.Script.pPCode = L.pPCV2;
  _State.Script.PCodeSize = L.SizePCV2;
  _State.Script.BaseAddr = BaseAddr;
  _State.HasScript = 1;
  pAlgo->Bank.pOwnedAlgoInfo = pCopy;
  pPara->pAlgoInfo = pCopy;
  pPara->pScript = &_State.Script;
  return 0;
}

static int _Load(FLASH_ALGO* pAlgo, int Bank, uint32_t BankSize, int DetermineInfo, bool AsLarge);

int FLASH_LoadAlgo(FLASH_ALGO* pAlgo, int Bank, uint32_t BankSize, int DetermineInfo) {
  return _Load(pAlgo, Bank, BankSize, DetermineInfo, false);
}

/* AsLarge: the reload of an auto-detected bank whose algorithm carries the
 * second RAM-code image (type 6, no table, no description yet). */
static int _Load(FLASH_ALGO* pAlgo, int Bank, uint32_t BankSize, int DetermineInfo, bool AsLarge) {
  // The record is cleared without destroying an instance in it, so a loaded record must go through
  // FLASH_UnloadAlgo first. _FreeState also drops what an algorithm loaded into another record
  // still points to, which is why only one can be loaded at a time.
  std::memset(pAlgo, 0, sizeof(*pAlgo));
  _FreeState();
  PROJ_FLASH Flash;
  PROJ_CPU Cpu;
  PROJ_GetFlashSettings(&Flash);
  PROJ_GetCpuSettings(&Cpu);
  // The negative case is tested first because the cast would turn it into a large unsigned number.
  if (Bank < 0 || (uint32_t)Bank >= Flash.NumBanks) {
    APP_ErrorOutf("Flash bank %d: No such bank in the project.", Bank);
    return -1;
  }
  const PROJ_FLASH_BANK& B = Flash.aBanks[Bank];
  FLASH_ALGO_CREATE_PARA Para;
  std::memset(&Para, 0, sizeof(Para));
  uint32_t AlgoType = 0;
  // The description and sector table come from one of three sources: the MCU database for internal
  // banks, the chip itself for auto-detected ones, the flash device list for the others.
  if (B.IsInternal != 0) {
    int Dev = (int)Cpu.DeviceIndex;
    if (MCUDB_GetBankInfo(Dev, (uint32_t)Bank) == nullptr) {
      APP_ErrorOutf("Flash bank %d @ 0x%.8X: No flash bank information for the selected device.", Bank,
                    B.BaseAddr);
      return -1;
    }
    // Any non-zero result counts as failure. It leaves through _Fail, since the loader information
    // may already be partly filled, whereas the check above can return directly because _State is
    // still empty.
    int r = MCUDB_GetAlgoInfo(Dev, (uint32_t)Bank, B.LoaderName, &_State.Loader, &_State.Cmsis, APP_Report, nullptr);
    if (r != 0) {
      APP_ErrorOutf("Flash bank %d @ 0x%.8X: Failed to get information of flash loader \"%s\" (%d).", Bank,
                    B.BaseAddr, B.LoaderName, r);
      return _Fail(pAlgo);
    }
    AlgoType = _PickInternForm(_State.Loader.AlgoType, _State.Loader.pAlgoInfo, Cpu.RAMSize);
    // Only pointers are handed over. They lead into _State.Loader and stay valid until _FreeState
    // runs.
    Para.paRegions = _State.Loader.paRegions;
    Para.pAlgoInfo = _State.Loader.pAlgoInfo;
  } else if (B.AutoDetect != 0) {
    AlgoType = AsLarge ? FLASH_ALGO_TYPE_CFI_LARGE : FLASH_ALGO_TYPE_CFI;  /* the chip tells its layout */
  } else {
    FLASHDEV_INFO Dev;
    if (FLASHDEV_GetDeviceInfo((int)B.DeviceIndex, &Dev) != 0) {
      APP_ErrorOutf("Flash bank %d @ 0x%.8X: No such device in the flash device list.", Bank, B.BaseAddr);
      return -1;
    }
    std::memcpy(_State.aDevRegions, Dev.aRegions, sizeof(Dev.aRegions));
    Para.paRegions = _State.aDevRegions;
    Para.pAlgoInfo = FLASH_GetExtAlgoInfo(Dev.AlgoCode, Dev.AlgoVariant, B.OrgNumChips, B.OrgNumBits, _CoreFamily(Cpu));
    AlgoType = _HasLargeImage(Para.pAlgoInfo) ? FLASH_ALGO_TYPE_CFI_LARGE : FLASH_ALGO_TYPE_CFI;
  }
  const FLASH_ALGO_OPS* pOps = _SelectOps(AlgoType);
  if (pOps == nullptr) {
    APP_ErrorOutf("Unknown flash algo type @ addr. 0x%.8X. Algorithm ignored.", B.BaseAddr);
    return _Fail(pAlgo);
  }
  // A chip count outside 1 to FLASH_MAX_CHIPS, such as 0, is taken as one chip. This also keeps
  // the division below from dividing by zero.
  uint32_t NumChips = (B.OrgNumChips >= 1 && B.OrgNumChips <= FLASH_MAX_CHIPS) ? B.OrgNumChips : 1;
  // Without a table the bank becomes one sector. Tables in Para hold the sizes of one chip, so a
  // bank of 0x2000000 bytes on 2 chips gives a region of 0x1000000, which the copy loop further
  // down doubles again.
  if (Para.paRegions == nullptr || Para.paRegions[0].NumSectors == 0) {
    _State.aRegions[0].NumSectors = 1;
    _State.aRegions[0].SectorSize = BankSize / NumChips;
    _State.aRegions[0].Offset = 0;
    Para.paRegions = _State.aRegions;
  }
  Para.AlgoType = AlgoType;
  Para.BankSize = BankSize;
  Para.BaseAddr = B.BaseAddr;
  if (AlgoType == FLASH_ALGO_TYPE_CMSIS_FILE || AlgoType == FLASH_ALGO_TYPE_CMSIS_DLL) {
    // The loader is parsed here only if MCUDB_GetAlgoInfo has not already supplied an image.
    if (_State.Cmsis.pImage == nullptr &&
        MCUDB_ParseCMSISLoader(&_State.Loader, &_State.Cmsis, APP_Report, nullptr) < 0) {
      APP_ErrorOutf("Flash bank %d @ 0x%.8X: Failed to parse flash loader \"%s\".", Bank, B.BaseAddr,
                    B.LoaderName);
      return _Fail(pAlgo);
    }
    MCUDB_GetLoaderPara(&_State.Cmsis, &Para);
    // Comes after the loader parameters are set, because it copies the description Para points to
    // at that moment and then puts the copy in its place.
    if (_AttachLoaderScript(pAlgo, &Para, B.BaseAddr) < 0) {
      APP_ErrorOutf("Flash bank %d @ 0x%.8X: Out of memory.", Bank, B.BaseAddr);
      return _Fail(pAlgo);
    }
  }
  if (AlgoType == FLASH_ALGO_TYPE_CFI || AlgoType == FLASH_ALGO_TYPE_CFI_LARGE) {
    // An internal bank has its layout from the database, so the project's auto-detect setting is
    // not passed on for it.
    Para.u.Ext.AutoDetect = B.IsInternal == 0 ? B.AutoDetect : 0;
    Para.u.Ext.CheckId = B.CheckId;
    Para.u.Ext.OrgNumBits = B.OrgNumBits;
    Para.u.Ext.OrgNumChips = B.OrgNumChips;
    Para.u.Ext.ExtraCode = 0;
  }
  if (AlgoType == FLASH_ALGO_TYPE_CFI_DLL) {
    MCUDB_GetCFIConfig(&Para, &_State.Loader);  /* chips and bits of the loader; its result does not matter */
    if (_HasPCode(_State.Loader) && _AttachScriptApi(pAlgo, &Para, B.BaseAddr, false) < 0) {
      APP_ErrorOutf("Flash bank %d @ 0x%.8X: Out of memory.", Bank, B.BaseAddr);
      return _Fail(pAlgo);
    }
  }
  if (AlgoType == FLASH_ALGO_TYPE_RAMLESS) {
    if (!_HasPCode(_State.Loader)) {
      APP_ErrorOutf("No PCode is associated with this loader (Bank %d @ 0x%.8X)", Bank, B.BaseAddr);
    } else if (_AttachScriptApi(pAlgo, &Para, B.BaseAddr, true) < 0) {
      APP_ErrorOutf("Flash bank %d @ 0x%.8X: Out of memory.", Bank, B.BaseAddr);
      return _Fail(pAlgo);
    }
  }
  int r = pOps->pfCreate != nullptr ? pOps->pfCreate(&Para, APP_ErrorOut) : -1;
  if (r < 0 || Para.pInst == nullptr) {
    // A failing Create may still have handed out an instance. pAlgo->pInst is not set yet, so
    // FLASH_UnloadAlgo would not destroy it, and it has to be done here.
    if (Para.pInst != nullptr && pOps->pfDestroy != nullptr) {
      FLASH_OP_CONTEXT Ctx = {};
      Ctx.pInst = Para.pInst;
      pOps->pfDestroy(&Ctx);
    }
    APP_ErrorOutf("Flash bank %d @ 0x%.8X: Failed to create flash algorithm \"%s\".", Bank, B.BaseAddr,
                  B.LoaderName);
    FLASH_UnloadAlgo(pAlgo);
    // A negative code from Create is passed on. Success without an instance becomes -1.
    return r < 0 ? r : -1;
  }
  pAlgo->pInst = Para.pInst;
  pAlgo->AlgoType = AlgoType;
  pAlgo->BankSize = BankSize;
  pAlgo->Bank.Info.AlgoType = AlgoType;
  pAlgo->Bank.Info.BaseAddr = B.BaseAddr;
  pAlgo->Bank.Info.pAlgoInfo = Para.pAlgoInfo;
  pAlgo->Bank.pOps = pOps;
  pAlgo->Bank.pScript = Para.pScript;
  if (Para.AlgoType == FLASH_ALGO_TYPE_CMSIS_FILE || Para.AlgoType == FLASH_ALGO_TYPE_CMSIS_DLL) {
    pAlgo->Bank.MaxEraseBlock = Para.u.Loader.MaxEraseBlock;
  }
  // Turns the sizes of one chip into those of the bank: on 2 chips a 64 KB sector at offset
  // 0x10000 becomes 128 KB at 0x20000. The record was zeroed at the start, so the entries after
  // the last copied one end the table.
  for (int i = 0; i < FLASH_MAX_REGIONS && Para.paRegions[i].NumSectors != 0; ++i) {
    FLASH_SECTOR_REGION R = Para.paRegions[i];
    if (NumChips > 1) {
      R.SectorSize *= NumChips;
      R.Offset *= NumChips;
    }
    pAlgo->Bank.Info.aRegions[i] = R;
  }
  FLASH_OP_CONTEXT Ctx;
  _ResetContext(&Ctx, pAlgo);
  FLASH_InstallCallbacks(&Ctx, pAlgo);
  int Erased = pOps->pfGetErasedValue != nullptr ? pOps->pfGetErasedValue(&Ctx) : FLASH_ERASED_VALUE_DEFAULT;
  // A negative result means the value could not be told. The default is stored then, but marked as
  // not valid.
  pAlgo->Bank.Info.ErasedValueValid = Erased >= 0 ? 1 : 0;
  pAlgo->Bank.Info.ErasedValue = Erased >= 0 ? (uint32_t)Erased : FLASH_ERASED_VALUE_DEFAULT;
  if (DetermineInfo == 0) {
    return 0;
  }
  // With both flags set, an algorithm that honours them, as the RAMLess preparation does, does not
  // save registers or additional RAM for this query.
  Ctx.KeepRegisters = 1;
  Ctx.KeepRAM = 1;
  Ctx.BaseAddr = B.BaseAddr;
  Ctx.Size = BankSize;
  FLASH_OPT_FUNC* pfInfo =
      pOps->pfGetFunc != nullptr ? reinterpret_cast<FLASH_OPT_FUNC*>(pOps->pfGetFunc(&Ctx, FLASH_FUNC_FLASH_INFO))
                                 : nullptr;
  // The query is optional. An algorithm without it, such as the RAMLess type, keeps the layout
  // copied above, and the load has succeeded.
  if (pfInfo == nullptr) {
    return 0;
  }
  APP_LogOutf("Start of determining flash info (Bank %d @ 0x%.8X)", Bank, B.BaseAddr);
  if (pfInfo(&Ctx, &pAlgo->Bank.Info) < 0) {
    APP_ErrorOutf("Error while determining flash info (Bank %d @ 0x%.8X)", Bank, B.BaseAddr);
    return _Fail(pAlgo);
  }
  // The size found by the query replaces the one the caller passed, so the two may differ after a
  // successful load.
  pAlgo->BankSize = FLASH_GetRegionsSize(pAlgo->Bank.Info.aRegions, 1, 1);
  // The description of an auto-detected chip is known only now. If it has a second image,
  // everything is unloaded and loaded again with the large type. AsLarge is true in that second
  // pass, so it can happen only once. The caller's BankSize is passed again because the record,
  // with the detected size, has just been cleared.
  if (AlgoType == FLASH_ALGO_TYPE_CFI && B.IsInternal == 0 && B.AutoDetect != 0 && !AsLarge &&
      _HasLargeImage(pAlgo->Bank.Info.pAlgoInfo)) {
    FLASH_UnloadAlgo(pAlgo);
    return _Load(pAlgo, Bank, BankSize, DetermineInfo, true);
  }
  APP_LogOut("End of determining flash info");
  FLASH_LogBankInfo(pAlgo);
  return 0;
}
