/* MCUDB_Devices: the device table. MCUDB_Init counts the library's devices
 * (the reported count n, then every index from n on that the library still
 * answers, n + 1024 at most) and allocates one cleared entry per index;
 * entries are filled on first use and never dropped. Names live in two
 * string pools. Only the worker thread uses the database (no lock). */
#include <cstdlib>
#include <cstring>

#include "MCUDB_Internal.h"
#include "PROBEDLL.h"
#include "STRPOOL.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

// State starts as none, becomes ready in MCUDB_Init and down in MCUDB_Exit; a later MCUDB_Init
// makes it ready again. MCUDB_GetEntry and the two counters hand out nothing in the other states.
const int kStateNone = 0;
const int kStateReady = 1;
const int kStateDown = 2;
const uint32_t kEntryLoaderInfo = 59;

struct MCUDB_STATE {
  int          State = kStateNone;
  int          NumDevices = 0;   /* what the library reported */
  int          NumEntries = 0;   /* table entries */
  // One block that is never resized, so a pointer from MCUDB_GetEntry stays valid until MCUDB_Exit
  // or the next MCUDB_Init.
  MCUDB_ENTRY* paEntry = nullptr;
  STRPOOL*     pManu = nullptr;
  STRPOOL*     pNames = nullptr;
  // Tells "not looked up yet" from "looked up and absent", as pfLoaderInfo is null in both cases.
  bool         LoaderEntryResolved = false;
  ZELVO_ENTRY_LOADER_INFO* pfLoaderInfo = nullptr;
  bool         ExitRegistered = false;
};

MCUDB_STATE _Db;

// Callers take only 0 as success. The record is cleared each time because MCUDB_Init reuses one
// record for many indexes.
int _QueryDevice(int32_t Index, ZELVO_DEVICE_INFO* pRec) {
  std::memset(pRec, 0, sizeof(*pRec));
  pRec->SizeOfStruct = sizeof(*pRec);
  return VEZOREVI_DEVICE_GetInfo(Index, pRec);
}

// Null, empty text and the two placeholder words count as no name, whatever their case.
bool _IsUnnamed(const char* s) {
  return s == nullptr || s[0] == 0 || UTIL_CompareNoCase(s, "Unspecified") == 0 ||
         UTIL_CompareNoCase(s, "Unknown") == 0;
}

// Only the two names go into the pools. The script, guide, loader and region pointers are kept as
// the library gave them, and _FreeAll does not free them.
void _LoadEntry(MCUDB_ENTRY* p, uint32_t Index, const ZELVO_DEVICE_INFO& Rec) {
  std::memset(p, 0, sizeof(*p));
  p->Loaded = 1;
  p->DLLIndex = Index;
  p->ManuIndex = STRPOOL_Add(_Db.pManu, Rec.sManu);
  p->NameIndex = STRPOOL_Add(_Db.pNames, Rec.sName);
  p->CoreId = Rec.Core;
  p->ExpectedCoreId = Rec.ExpectedCoreId;
  p->RAMAddr = Rec.RAMAddr;
  p->RAMSize = Rec.RAMSize;
  p->Endian = Rec.Endian;
  p->sScriptFile = Rec.sScriptFile;
  p->sGuideText = Rec.sGuideText;
  for (int k = 0; k < MCUDB_MAX_BANKS; ++k) {
    const ZELVO_DEVICE_BANK& B = Rec.aBank[k];
    MCUDB_BANK_INFO& Bank = p->aBank[k];
    Bank.sName = B.sName;
    Bank.sLoader = B.sLoader;
    Bank.AlgoType = B.AlgoType;
    Bank.BaseAddr = B.BaseAddr;
    Bank.paRegions = B.paRegions;
    Bank.pAlgoInfo = B.pAlgoInfo;
    Bank.Images = Rec.aBankImages[k];
    // Types 3 and 4 start with 0. For a CMSIS bank the 1 can still drop to 0 once its loader is
    // parsed and turns out to have the FLASH_LDR_KFL_GET_FLASH_INFO entry.
    Bank.HasSectorInfo = (B.AlgoType == 3 || B.AlgoType == 4) ? 0 : 1;
    Bank.pCMSISInfo = nullptr;
    // Banks after the end mark stay zero from the memset. A device that fills all MCUDB_MAX_BANKS
    // banks has no end mark, so loops over the banks must check the index too.
    if (B.AlgoType == 0) {
      break;  /* copied as the end mark */
    }
  }
}

// The parsed loaders go first, because the only pointers to them are in the table. Each one's
// contents are released before its struct.
void _FreeAll() {
  for (int i = 0; i < _Db.NumEntries && _Db.paEntry != nullptr; ++i) {
    for (MCUDB_BANK_INFO& b : _Db.paEntry[i].aBank) {
      if (b.pCMSISInfo != nullptr) {
        MCUDB_FreeCMSISInfo(b.pCMSISInfo);
        SYS_MEM_Free(b.pCMSISInfo);
      }
    }
  }
  SYS_MEM_Free(_Db.paEntry);
  STRPOOL_Delete(_Db.pManu);
  STRPOOL_Delete(_Db.pNames);
  // Cached answers are keyed by device index alone, so they must not outlive the table they were
  // made for.
  MCUDB_FreeLoaderCache();
  _Db.paEntry = nullptr;
  _Db.pManu = nullptr;
  _Db.pNames = nullptr;
  _Db.NumEntries = 0;
  _Db.NumDevices = 0;
}

void _AtExit() { MCUDB_Exit(); }

/* Parses the default CMSIS loader of a bank into the table (and the caller's copy). */
int _ParseDefaultLoader(MCUDB_ENTRY* pEntry, int k, MCUDB_BANK_INFO* pOut, FLASH_REPORT_FUNC* pfReport,
                        void* pContext) {
  MCUDB_BANK_INFO& Bank = pEntry->aBank[k];
  MCUDB_LOADER_INFO L;
  std::memset(&L, 0, sizeof(L));
  L.SizeOfStruct = sizeof(L);
  ZELVO_ENTRY_LOADER_INFO* pf = MCUDB_GetLoaderInfoEntry();
  // A library without this entry is no error here: L then stays zero apart from its size, and the
  // parser runs with no script reference and with flags 0. Only a negative answer stops the parse.
  if (pf != nullptr && pf((int32_t)pEntry->DLLIndex, Bank.BaseAddr, "Default", &L) < 0) {
    const char* sDev = STRPOOL_Get(_Db.pNames, pEntry->NameIndex);
    MCUDB_ReportTo(pfReport, pContext,
                   "Device: %s, flash bank @ 0x%X: Internal error while getting info of \"default\" flash loader.",
                   sDev != nullptr ? sDev : "NULL", (unsigned)Bank.BaseAddr);
    return -1;
  }
  MCUDB_CMSIS_INFO* pInfo = static_cast<MCUDB_CMSIS_INFO*>(SYS_MEM_Alloc(sizeof(MCUDB_CMSIS_INFO), "MCUDB: pCMSISInfo"));
  if (pInfo == nullptr) {
    return -1;
  }
  MCUDB_PARSE_PARA P;
  std::memset(&P, 0, sizeof(P));
  // Path, image and type come from the table's bank; L adds only the script reference and the
  // flags.
  P.sPath = Bank.sLoader;
  P.paDescRegions = Bank.paRegions;
  P.sScriptRef = L.sScriptRef;
  P.pInfo = pInfo;
  P.pImage = Bank.Images.pFirstLE;
  P.AlgoType = Bank.AlgoType;
  P.ImageSize = Bank.Images.SizeFirstLE;
  P.LoaderFlags = L.Flags;
  P.pfReport = pfReport;
  P.pReportContext = pContext;
  // The table is still unchanged when this fails, so the next MCUDB_GetDeviceInfo tries the bank
  // again.
  if (MCUDB_ParseLoader(&P) != 0) {
    SYS_MEM_Free(pInfo);
    return -1;
  }
  if (MCUDB_GetEntryOffset(pInfo, FLASH_LDR_KFL_GET_FLASH_INFO) >= 0) {
    Bank.HasSectorInfo = 0;
    pOut->HasSectorInfo = 0;
  }
  // The table now owns pInfo, and a non-null pCMSISInfo marks the bank as parsed. The caller's
  // copy borrows the same pointer and must not free it. paRegions now points into pInfo instead of
  // at the loader description.
  Bank.pCMSISInfo = pInfo;
  Bank.paRegions = pInfo->aRegions;
  pOut->pCMSISInfo = pInfo;
  pOut->paRegions = pInfo->aRegions;
  return 0;
}

}  // namespace

int MCUDB_Init(void) {
  // A repeated init starts over: the old table, pools and loader cache are dropped, and entry
  // pointers handed out before become invalid.
  if (_Db.State == kStateReady) {
    _FreeAll();
  }
  if (!_Db.ExitRegistered) {
    _Db.ExitRegistered = true;
    std::atexit(_AtExit);
  }
  // Set before the allocations, so that MCUDB_Exit also releases what an init that failed halfway
  // has left.
  _Db.State = kStateReady;
  _Db.LoaderEntryResolved = false;
  _Db.pfLoaderInfo = nullptr;
  _Db.pManu = STRPOOL_Create();
  _Db.pNames = STRPOOL_Create();
  int n = VEZOREVI_DEVICE_GetInfo(-1, nullptr);
  _Db.NumDevices = n > 0 ? n : 0;
  int NumEntries = _Db.NumDevices;
  ZELVO_DEVICE_INFO Rec;
  // With a reported count of 100 and answers for 100 to 102 only, the query for 103 fails and the
  // table gets 103 entries, while NumDevices stays 100.
  while (NumEntries < _Db.NumDevices + MCUDB_MAX_PROBED_BEYOND && _QueryDevice(NumEntries, &Rec) == 0) {
    ++NumEntries;
  }
  if (_Db.pManu == nullptr || _Db.pNames == nullptr) {
    return -1;
  }
  if (NumEntries > 0) {
    _Db.paEntry = static_cast<MCUDB_ENTRY*>(SYS_MEM_Alloc((uint32_t)(NumEntries * sizeof(MCUDB_ENTRY)),
                                                          "MCUDB: Device list"));
    if (_Db.paEntry == nullptr) {
      return -1;  /* every query answers "invalid index" */
    }
    std::memset(_Db.paEntry, 0, NumEntries * sizeof(MCUDB_ENTRY));
  }
  // Set only once the table exists; after a failed init it is 0 and MCUDB_GetEntry rejects every
  // index.
  _Db.NumEntries = NumEntries;
  return 0;
}

void MCUDB_Exit(void) {
  // Makes a second call do nothing, as when the program calls MCUDB_Exit itself and the atexit
  // handler follows.
  if (_Db.State != kStateReady) {
    return;
  }
  _FreeAll();
  _Db.State = kStateDown;
}

int MCUDB_GetNumDevices(void) { return _Db.State == kStateReady ? _Db.NumDevices : 0; }

int MCUDB_GetNumEntries(void) { return _Db.State == kStateReady ? _Db.NumEntries : 0; }

MCUDB_ENTRY* MCUDB_GetEntry(int Index) {
  if (_Db.State != kStateReady || Index < 0 || Index >= _Db.NumEntries || _Db.paEntry == nullptr) {
    return nullptr;
  }
  MCUDB_ENTRY* p = &_Db.paEntry[Index];
  // A failed query leaves Loaded at 0, so the caller gets null and the next call asks the library
  // again.
  if (p->Loaded == 0) {
    ZELVO_DEVICE_INFO Rec;
    if (_QueryDevice(Index, &Rec) == 0) {
      _LoadEntry(p, (uint32_t)Index, Rec);
    }
  }
  return p->Loaded != 0 ? p : nullptr;
}

ZELVO_ENTRY_LOADER_INFO* MCUDB_GetLoaderInfoEntry(void) {
  // A null result is remembered as well; only MCUDB_Init causes a new lookup.
  if (!_Db.LoaderEntryResolved) {
    _Db.pfLoaderInfo = reinterpret_cast<ZELVO_ENTRY_LOADER_INFO*>(ZELVO_GetpFunc(kEntryLoaderInfo));
    _Db.LoaderEntryResolved = true;
  }
  return _Db.pfLoaderInfo;
}

int MCUDB_FindDevice(const char* sName) {
  if (sName == nullptr) {
    return -1;
  }
  // The name is first mapped to its current form. The library's index is returned even if the
  // table cannot load an entry for it, so a caller must still expect null from MCUDB_GetEntry.
  int i = VEZOREVI_DEVICE_GetIndex(MCUDB_GetCurrentName(sName));
  if (i >= 0) {
    MCUDB_GetEntry(i);
  }
  return i;
}

const char* MCUDB_GetManufacturer(int Index) {
  MCUDB_ENTRY* p = MCUDB_GetEntry(Index);
  return p != nullptr ? STRPOOL_Get(_Db.pManu, p->ManuIndex) : nullptr;
}

const char* MCUDB_GetDeviceName(int Index) {
  MCUDB_ENTRY* p = MCUDB_GetEntry(Index);
  return p != nullptr ? STRPOOL_Get(_Db.pNames, p->NameIndex) : nullptr;
}

int MCUDB_GetDeviceDisplayName(int Index, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return -1;
  }
  // Leaves an empty string in the buffer when the index turns out to be bad.
  sBuf[0] = 0;
  MCUDB_ENTRY* p = MCUDB_GetEntry(Index);
  if (p == nullptr) {
    return -1;
  }
  const char* sManu = STRPOOL_Get(_Db.pManu, p->ManuIndex);
  const char* sName = STRPOOL_Get(_Db.pNames, p->NameIndex);
  bool NoManu = _IsUnnamed(sManu), NoName = _IsUnnamed(sName);
  if (NoManu && NoName) {
    UTIL_CopyString(sBuf, "Unspecified", BufSize);
  } else if (NoManu || NoName) {
    // Exactly one part is usable here: manufacturer "ABC" with the name "Unknown" gives just
    // "ABC".
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%s", NoManu ? sName : sManu);
  } else {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%s %s", sManu, sName);
  }
  return 0;
}

int MCUDB_GetDLLIndex(int Index) {
  MCUDB_ENTRY* p = MCUDB_GetEntry(Index);
  return p != nullptr ? (int)p->DLLIndex : -1;
}

// Fills pInfo from the table and parses default CMSIS loaders on the first request for a device.
// On failure pInfo is all zero, but banks parsed before the failing one stay parsed in the table.
int MCUDB_GetDeviceInfo(int Index, MCUDB_DEVICE_INFO* pInfo, FLASH_REPORT_FUNC* pfReport, void* pContext) {
  if (pInfo == nullptr) {
    return -1;
  }
  std::memset(pInfo, 0, sizeof(*pInfo));
  MCUDB_ENTRY* p = MCUDB_GetEntry(Index);
  if (p == nullptr) {
    return -1;
  }
  ZELVO_DEVICE_INFO& L = pInfo->Lib;
  L.SizeOfStruct = sizeof(L);
  L.sName = STRPOOL_Get(_Db.pNames, p->NameIndex);
  L.sManu = STRPOOL_Get(_Db.pManu, p->ManuIndex);
  L.Core = p->CoreId;
  L.ExpectedCoreId = p->ExpectedCoreId;
  L.RAMAddr = p->RAMAddr;
  L.RAMSize = p->RAMSize;
  L.Endian = p->Endian;
  L.sScriptFile = p->sScriptFile;
  L.sGuideText = p->sGuideText;
  pInfo->DLLIndex = p->DLLIndex;
  // The copy must come before the parse loop, which patches the caller's banks with the parsed
  // loader; copying afterwards bank by bank would need the same end test again.
  for (int k = 0; k < MCUDB_MAX_BANKS && p->aBank[k].AlgoType != 0; ++k) {
    pInfo->aBank[k] = p->aBank[k];
  }
  for (int k = 0; k < MCUDB_MAX_BANKS && p->aBank[k].AlgoType != 0; ++k) {
    const MCUDB_BANK_INFO& B = p->aBank[k];
    bool Cmsis = B.AlgoType == FLASH_ALGO_TYPE_CMSIS_FILE || B.AlgoType == FLASH_ALGO_TYPE_CMSIS_DLL;
    // Skipping parsed banks avoids leaking the earlier result, and keeps the parser from being
    // given its own regions as the loader description.
    if (!Cmsis || B.pAlgoInfo == nullptr || B.pCMSISInfo != nullptr) {
      continue;
    }
    if (_ParseDefaultLoader(p, k, &pInfo->aBank[k], pfReport, pContext) != 0) {
      std::memset(pInfo, 0, sizeof(*pInfo));
      return -1;
    }
  }
  // Done last so that the library-style bank list also shows the regions of the parsed loaders.
  for (int k = 0; k < MCUDB_MAX_BANKS; ++k) {
    const MCUDB_BANK_INFO& B = pInfo->aBank[k];
    L.aBank[k] = {B.sName, B.sLoader, B.AlgoType, B.BaseAddr, B.paRegions, B.pAlgoInfo};
    L.aBankImages[k] = B.Images;
  }
  return 0;
}

const MCUDB_BANK_INFO* MCUDB_GetBankInfo(int Index, uint32_t Bank) {
  MCUDB_ENTRY* p = MCUDB_GetEntry(Index);
  if (p == nullptr || Bank >= MCUDB_MAX_BANKS || p->aBank[Bank].AlgoType == 0) {
    return nullptr;
  }
  return &p->aBank[Bank];
}

// Gives 0 for an invalid index as well as for a device without banks; MCUDB_HasFlashBanks tells
// the two apart with -1.
int MCUDB_GetNumBanks(int Index) {
  int n = 0;
  while (MCUDB_GetBankInfo(Index, (uint32_t)n) != nullptr) {
    ++n;
  }
  return n;
}

int MCUDB_HasFlashBanks(int Index) {
  if (MCUDB_GetEntry(Index) == nullptr) {
    return -1;
  }
  return MCUDB_GetBankInfo(Index, 0) != nullptr ? 1 : 0;
}

int MCUDB_AlgoUsesCPUClock(int Index) {
  if (MCUDB_GetEntry(Index) == nullptr) {
    return -1;
  }
  const MCUDB_BANK_INFO* p;
  // One matching bank is enough. The loop ends at the first null, which MCUDB_GetBankInfo returns
  // at the end mark or past the last possible bank.
  for (uint32_t b = 0; (p = MCUDB_GetBankInfo(Index, b)) != nullptr; ++b) {
    if (FLASH_AlgoUsesCPUClock(p->pAlgoInfo) != 0) {
      return 1;
    }
  }
  return 0;
}

int MCUDB_HasSecureFunc(int Index) {
  if (MCUDB_GetEntry(Index) == nullptr) {
    return -1;
  }
  const MCUDB_BANK_INFO* p;
  for (uint32_t b = 0; (p = MCUDB_GetBankInfo(Index, b)) != nullptr; ++b) {
    if (p->pAlgoInfo != nullptr && FLASH_ApiLibSecure(p->pAlgoInfo->pAPI) != nullptr) {
      return 1;
    }
  }
  return 0;
}
