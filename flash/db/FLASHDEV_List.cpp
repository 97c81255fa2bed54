/* FLASHDEV_List: the chip list, read from "Flash.csv" into one growing
 * array (grown in steps of 4096 bytes) with the names in two string pools.
 * Set up on first use, torn down at program exit, after which every
 * function fails. Only the worker thread uses it (no lock). */
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "FLASHDEV_Internal.h"
#include "PARSE.h"
#include "STRPOOL.h"
#include "SYS.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

const int kStateNone = 0;
const int kStateReady = 1;
const int kStateDown = 2;
const uint32_t kGrowStep = 4096;
const int kNumFields = 22;

/* One chip in memory (120 bytes). */
struct ENTRY {
  int32_t  ManuIndex;
  int32_t  NameIndex;
  uint32_t Id8;
  uint32_t Id16;
  uint8_t  AlgoCode, AlgoVariant, DataWidth, FlagA, FlagB, FlagC, FlagD;
  FLASH_SECTOR_REGION aRegions[FLASH_MAX_REGIONS];
};
static_assert(sizeof(ENTRY) == 120, "a chip entry is 120 bytes");
static_assert(sizeof(FLASHDEV_INFO) == 128, "FLASHDEV_INFO is 128 bytes");

struct LIST {
  int      State = kStateNone;
  STRPOOL* pManu = nullptr;
  STRPOOL* pNames = nullptr;
  ENTRY*   paEntry = nullptr;
  uint32_t Capacity = 0;  /* bytes allocated */
  int      NumEntries = 0;
};

LIST _List;

void _Exit() {
  FLASHDEV_Reset();
  _List.State = kStateDown;
}

bool _SetUp() {
  if (_List.State == kStateNone) {
    _List.pManu = STRPOOL_Create();
    _List.pNames = STRPOOL_Create();
    if (_List.pManu == nullptr || _List.pNames == nullptr) {
      STRPOOL_Delete(_List.pManu);
      STRPOOL_Delete(_List.pNames);
      _List.pManu = _List.pNames = nullptr;
      return false;
    }
    _List.State = kStateReady;
    static bool s_ExitRegistered = false;
    if (!s_ExitRegistered) {
      s_ExitRegistered = true;
      std::atexit(_Exit);
    }
  }
  return _List.State == kStateReady;
}

/* Room for one more entry: false when the array cannot grow. */
bool _Grow() {
  uint64_t Need = (uint64_t)(_List.NumEntries + 1) * sizeof(ENTRY);
  if (Need <= _List.Capacity) {
    return true;
  }
  uint64_t Cap = (Need + kGrowStep - 1) / kGrowStep * kGrowStep;
  if (Cap > 0x7FFFFFFFu) {
    return false;
  }
  void* p = SYS_MEM_Realloc(_List.paEntry, (uint32_t)Cap);
  if (p == nullptr) {
    return false;
  }
  _List.paEntry = static_cast<ENTRY*>(p);
  _List.Capacity = (uint32_t)Cap;
  return true;
}

/* Cuts the fields of the line at *ppCursor and appends the chip unless its
 * skip flag is set: 0, or -1 when the list cannot grow. */
int _AddLine(char** ppCursor) {
  const char* asName[2];  /* manufacturer, device name */
  ENTRY e;
  std::memset(&e, 0, sizeof(e));
  asName[0] = PARSE_GetCsvField(ppCursor);
  asName[1] = PARSE_GetCsvField(ppCursor);
  e.Id16 = PARSE_GetCsvHex(ppCursor, 0, 0xFFFFFFFFu);
  e.Id8 = PARSE_GetCsvHex(ppCursor, 0, 0xFFFFFFFFu);
  uint32_t Skip = PARSE_GetCsvU32(ppCursor);
  e.AlgoCode = (uint8_t)PARSE_GetCsvU32(ppCursor);
  e.AlgoVariant = (uint8_t)PARSE_GetCsvU32(ppCursor);
  e.DataWidth = (uint8_t)PARSE_GetCsvU32(ppCursor);
  e.FlagB = (uint8_t)PARSE_GetCsvU32(ppCursor);
  e.FlagC = (uint8_t)PARSE_GetCsvU32(ppCursor);
  e.FlagA = (uint8_t)PARSE_GetCsvU32(ppCursor);
  e.FlagD = (uint8_t)PARSE_GetCsvU32(ppCursor);
  for (int i = 12; i < kNumFields - 1; ++i) {  /* columns 13..21 are not used */
    PARSE_GetCsvField(ppCursor);
  }
  FLASHDEV_ParseLayout(PARSE_GetCsvField(ppCursor), e.aRegions);
  if ((Skip & 0xFFu) != 0) {
    return 0;
  }
  if (!_Grow()) {
    return -1;
  }
  e.ManuIndex = STRPOOL_Add(_List.pManu, asName[0]);
  e.NameIndex = STRPOOL_Add(_List.pNames, asName[1]);
  _List.paEntry[_List.NumEntries++] = e;
  return 0;
}

const ENTRY* _Entry(int Index) {
  if (_List.State != kStateReady || Index < 0 || Index >= _List.NumEntries) {
    return nullptr;
  }
  return &_List.paEntry[Index];
}

/* Opens the list for reading, shared with every other reader: a save
 * replaces the file by renaming a new one over it, so an open file stays
 * whole; a writer that holds it exclusively in place is waited for, every
 * 10 ms for up to one second of wall-clock time. */
SYS_HANDLE _OpenShared(const char* sPath) {
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    SYS_HANDLE hFile = SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
    if (hFile != SYS_INVALID_HANDLE || SYS_GetLastError() != SYS_ERROR_SHARING_VIOLATION ||
        std::chrono::steady_clock::now() >= Until) {
      return hFile;
    }
    SYS_Sleep(10);
  }
}

}  // namespace

int FLASHDEV_ReadFile(const char* sPath, char* sError, uint32_t ErrorSize) {
  char acDummy[1];
  if (sError == nullptr || ErrorSize == 0) {
    sError = acDummy;
    ErrorSize = sizeof(acDummy);
  }
  sError[0] = 0;
  if (!_SetUp()) {
    UTIL_CopyString(sError, "The flash device list is not available.", ErrorSize);
    return -1;
  }
  SYS_HANDLE hFile = _OpenShared(sPath);
  if (hFile == SYS_INVALID_HANDLE) {
    UTIL_GetFileErrorText(sPath, "open flash device list", sError, ErrorSize);
    return -1;
  }
  uint32_t Size = SYS_FILE_GetSize(hFile);
  char* pText = Size < 0x7FFFFFFFu ? static_cast<char*>(SYS_MEM_Alloc(Size + 1, "FLASHDEV: File buffer")) : nullptr;
  if (pText == nullptr) {
    SYS_FILE_Close(hFile);
    PRINTF_Snprintf(sError, (int32_t)ErrorSize, "Could not open flash device list [%s]\nUnable to create file buffer!",
                    sPath);
    return -1;
  }
  uint32_t n = 0;
  while (n < Size) {  /* a read may return fewer bytes than asked */
    int Got = SYS_FILE_Read(hFile, pText + n, Size - n);
    if (Got <= 0) {
      break;
    }
    n += (uint32_t)Got;
  }
  SYS_FILE_Close(hFile);
  int r = 0;
  if (n == 0 || n < Size) {  /* an empty file is no list either */
    PRINTF_Snprintf(sError, (int32_t)ErrorSize, "Could not open flash device list [%s]\nFailed to read data!", sPath);
    r = -1;
  } else {
    pText[Size] = 0;
    if (FLASHDEV_ParseText(pText) != 0) {
      PRINTF_Snprintf(sError, (int32_t)ErrorSize, "Could not read flash device list [%s]\nOut of memory!", sPath);
      r = -1;
    }
  }
  SYS_MEM_Free(pText);
  return r;
}

int FLASHDEV_ParseText(char* sText) {
  if (!_SetUp() || sText == nullptr) {
    return -1;
  }
  const char* pc = sText;
  PARSE_NextLine(&pc);  /* the header */
  char* pLine = const_cast<char*>(pc);
  while (*pLine != 0) {
    /* one line at a time: a last field (the layout) never reaches into the next line */
    char* pEnd = pLine;
    while (*pEnd != 0 && !PARSE_IsLineEnd(*pEnd)) {
      ++pEnd;
    }
    char* pNext = pEnd;
    while (PARSE_IsLineEnd(*pNext)) {
      ++pNext;
    }
    *pEnd = 0;
    char* pCursor = pLine;
    if (_AddLine(&pCursor) != 0) {
      return -1;
    }
    pLine = pNext;
  }
  return 0;
}

void FLASHDEV_Reset(void) {
  if (_List.State == kStateReady) {
    STRPOOL_Delete(_List.pManu);
    STRPOOL_Delete(_List.pNames);
    SYS_MEM_Free(_List.paEntry);
    _List.pManu = _List.pNames = nullptr;
    _List.paEntry = nullptr;
    _List.Capacity = 0;
    _List.NumEntries = 0;
    _List.State = kStateNone;
  }
}

int FLASHDEV_GetNumDevices(void) { return _List.State == kStateReady ? _List.NumEntries : 0; }

int FLASHDEV_FindDevice(const char* sName) {
  if (!_SetUp() || sName == nullptr) {
    return -1;
  }
  const char* sCurrent = FLASHDEV_GetCurrentName(sName);
  for (int i = 0; i < _List.NumEntries; ++i) {
    if (UTIL_CompareNoCase(STRPOOL_Get(_List.pNames, _List.paEntry[i].NameIndex), sCurrent) == 0) {
      return i;
    }
  }
  return -1;
}

const char* FLASHDEV_GetManufacturer(int Index) {
  const ENTRY* p = _Entry(Index);
  return p != nullptr ? STRPOOL_Get(_List.pManu, p->ManuIndex) : nullptr;
}

const char* FLASHDEV_GetDeviceName(int Index) {
  const ENTRY* p = _Entry(Index);
  return p != nullptr ? STRPOOL_Get(_List.pNames, p->NameIndex) : nullptr;
}

int FLASHDEV_GetDeviceInfo(int Index, FLASHDEV_INFO* pInfo) {
  const ENTRY* p = _Entry(Index);
  if (pInfo == nullptr || p == nullptr) {
    return -1;
  }
  std::memset(pInfo, 0, sizeof(*pInfo));
  pInfo->sManu = STRPOOL_Get(_List.pManu, p->ManuIndex);
  pInfo->sName = STRPOOL_Get(_List.pNames, p->NameIndex);
  pInfo->Id8 = p->Id8;
  pInfo->Id16 = p->Id16;
  pInfo->AlgoCode = p->AlgoCode;
  pInfo->AlgoVariant = p->AlgoVariant;
  pInfo->DataWidth = p->DataWidth;
  pInfo->FlagA = p->FlagA;
  pInfo->FlagB = p->FlagB;
  pInfo->FlagC = p->FlagC;
  pInfo->FlagD = p->FlagD;
  std::memcpy(pInfo->aRegions, p->aRegions, sizeof(pInfo->aRegions));
  return 0;
}

uint32_t FLASHDEV_GetNumSectors(int Index) {
  const ENTRY* p = _Entry(Index);
  return p != nullptr ? FLASH_GetNumSectors(p->aRegions) : 0;
}

uint32_t FLASHDEV_GetFlashSize(int Index, uint32_t NumChips, int WithGaps) {
  const ENTRY* p = _Entry(Index);
  return p != nullptr ? FLASH_GetRegionsSize(p->aRegions, NumChips, WithGaps) : 0;
}

int FLASHDEV_GetSectorInfo(int Index, uint32_t BaseAddr, uint32_t NumChips, uint32_t Sector, uint32_t* pAddr,
                           uint32_t* pSize) {
  const ENTRY* p = _Entry(Index);  /* without a chip: no regions, outputs 0 */
  return FLASH_GetSectorInfo(p != nullptr ? p->aRegions : nullptr, BaseAddr, NumChips, Sector, pAddr, pSize);
}

int FLASHDEV_AddSectorsToMemArea(int Index, uint32_t BaseAddr, uint32_t NumChips, MEMAREA* pImg,
                                 const uint8_t* pBitmap, uint32_t NumBits) {
  const ENTRY* p = _Entry(Index);
  if (p == nullptr || pImg == nullptr) {
    return -1;
  }
  return FLASH_AddSectorsToMemArea(p->aRegions, BaseAddr, NumChips, pImg, pBitmap, NumBits);
}
