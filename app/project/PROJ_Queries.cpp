/*
 * Small questions about the open project: steps, banks and sectors, the
 * data file, the file names of the serial-number files, the production
 * time-outs. They read the live record (the worker's jobs run one at a
 * time, so this is the same as reading a fresh copy).
 */
#include "PROJ_Internal.h"

#include <cstring>

#include "APP.h"
#include "APP_PROGRAM.h"
#include "GUI_SERVICES.h"
#include "PROJFILE.h"
#include "SETUP.h"
#include "SNFILE.h"
#include "UTIL.h"

namespace {

bool _IsOpen(void) {
  return PROJ_IsOpen() == 1;
}

// Does not check for an open project; the callers do that first.
const PROJ_FLASH& _Flash(void) {
  return PROJ__Live().Flash;
}

}  // namespace

// A single bank uses "FLASH", the section that also holds NumBanks; three banks use "FLASH0" to
// "FLASH2". The writer and the legacy reader share this rule, and all banks of one file must be
// named with the same count.
void PROJ__BankSection(uint32_t NumBanks, uint32_t i, char* sBuf, uint32_t BufSize) {
  if (NumBanks < 2) {
    UTIL_CopyString(sBuf, "FLASH", BufSize);
  } else {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "FLASH%d", (int)i);
  }
}

// Counts the sectors of a bank even if it is disabled, unlike PROJ_GetBankNumSectors, and works on
// the record it is given, whether or not a project is open.
int PROJ__GetSectorCount(const PROJ_FLASH* pFlash, uint32_t i) {
  if (i >= PROJ_MAX_BANKS) {
    return 0;
  }
  return APP_GetBankNumSectors(&pFlash->aBanks[i], (int)i);
}

uint32_t PROJ_GetNumSteps(int List) {
  if (!_IsOpen()) {
    return 0;
  }
  const PROJ_CPU& c = PROJ__Live().Cpu;
  return List == PROJ_LIST_INIT ? c.NumInitSteps : List == PROJ_LIST_EXIT ? c.NumExitSteps : 0;
}

// The result is cleared first, so a bad index, an unknown list or a closed project yields a step
// of zeros.
void PROJ_GetStep(int List, int i, PROJ_STEP* p) {
  if (p == nullptr) {
    return;
  }
  std::memset(p, 0, sizeof(*p));
  if (i < 0 || (uint32_t)i >= PROJ_GetNumSteps(List)) {
    return;
  }
  const PROJ_CPU& c = PROJ__Live().Cpu;
  // Only the two known lists can get here, since PROJ_GetNumSteps gives 0 for any other; "not
  // init" therefore means the exit list.
  std::memcpy(p, List == PROJ_LIST_INIT ? &c.aInitSteps[i] : &c.aExitSteps[i], sizeof(*p));
}

// Without a project the answer is 1, not 0, so PROJ_SetCurBank still accepts bank 0.
uint32_t PROJ_GetNumBanks(void) {
  return _IsOpen() ? _Flash().NumBanks : 1;
}

// A negative index means bank 0. Without a project bank 0 answers 0xFFFFFFFF and the others 0. The
// index is checked against the table size, not against NumBanks.
uint32_t PROJ_GetBankBaseAddr(int Bank) {
  Bank = Bank < 0 ? 0 : Bank;
  if (!_IsOpen()) {
    return Bank == 0 ? 0xFFFFFFFFu : 0;
  }
  return Bank < PROJ_MAX_BANKS ? _Flash().aBanks[Bank].BaseAddr : 0;
}

uint32_t PROJ_GetBankDeviceIndex(int Bank) {
  Bank = Bank < 0 ? 0 : Bank;
  return _IsOpen() && Bank < PROJ_MAX_BANKS ? _Flash().aBanks[Bank].DeviceIndex : 0;
}

// Banks without a sector choice of their own, internal ones lacking sector info and auto-detecting
// external ones, count as fully selected. Otherwise the bitmap or the span decides: with
// StartSector 2 and EndSector 5, sectors 2 and 5 are selected and 6 is not. Disabled is not
// considered.
int PROJ_IsSectorSelected(int Bank, uint32_t Sector) {
  if (!_IsOpen() || Bank < 0 || Bank >= PROJ_MAX_BANKS) {
    return 0;
  }
  const PROJ_FLASH_BANK& b = _Flash().aBanks[Bank];
  if ((b.IsInternal && !b.HasSectorInfo) || (!b.IsInternal && b.AutoDetect)) {
    return 1;
  }
  if (b.BankSelMode) {
    return Sector < PROJ_MAX_SECTORS && UTIL_TestBit(b.aSectorSel, Sector) ? 1 : 0;
  }
  return b.StartSector <= Sector && Sector <= b.EndSector ? 1 : 0;
}

uint8_t PROJ_GetTargetIF(void) {
  return _IsOpen() ? PROJ__Live().Jtag.TargetIF : 0;
}

int PROJ_MakeSNFilePath(const char* sSuffix, char* sBuf, uint32_t BufSize) {
  char acFile[PROJFILE_NAME_SIZE];
  if (!_IsOpen() || PROJFILE_GetFileName(acFile, sizeof(acFile)) != 0) {
    acFile[0] = 0;
  }
  return SNFILE_MakePath(acFile, sSuffix, sBuf, BufSize) == 0 ? 0 : PROJ_ERR_GENERAL;
}

int PROJ_GetSNListFileName(char* sBuf, uint32_t BufSize) {
  return PROJ_MakeSNFilePath("_SNList", sBuf, BufSize);
}

int PROJ_GetSerialFileName(char* sBuf, uint32_t BufSize) {
  return PROJ_MakeSNFilePath("_Serial", sBuf, BufSize);
}

void PROJ_SetDataFile(const char* sPath, uint32_t StartAddr) {
  if (!_IsOpen() || sPath == nullptr) {
    return;
  }
  PROJ_GENERAL& g = PROJ__Live().General;
  // The address is taken over before the path is checked, so it stays changed even if the path is
  // refused or is the same as before.
  if (g.DataFileSAddr != StartAddr) {
    g.DataFileSAddr = StartAddr;
    PROJ_MarkModified();
  }
  // The field must also hold the terminator, so a path may be at most one character shorter than
  // the field.
  if (UTIL_StrNLen(sPath, sizeof(g.CurrentFile)) >= sizeof(g.CurrentFile)) {
    APP_ShowErrorBox("Too large file name.");
    return;
  }
  char acProject[PROJFILE_NAME_SIZE], acCurrent[PROJFILE_NAME_SIZE * 2];
  PROJFILE_GetFileName(acProject, sizeof(acProject));
  // The stored name may be relative to the project file, so its absolute form is compared. The
  // same path in different case is no change and does not mark the project modified.
  SYS_MakeAbsPath(acProject[0] != 0 ? acProject : nullptr, g.CurrentFile, acCurrent, sizeof(acCurrent));
  if (UTIL_StrLen(acCurrent) == UTIL_StrLen(sPath) && UTIL_CompareNoCase(acCurrent, sPath) == 0) {
    return;
  }
  UTIL_CopyString(g.CurrentFile, sPath, sizeof(g.CurrentFile));
  // Clears the rest of the field so that no tail of a longer old name stays in the record.
  std::memset(g.CurrentFile + UTIL_StrLen(g.CurrentFile), 0, sizeof(g.CurrentFile) - UTIL_StrLen(g.CurrentFile));
  APP_AddMRUEntry(APP_MRU_DATA_FILES, sPath);
  GUI_UpdateRecentFiles(APP_GetMainWindow());
  PROJ_MarkModified();
  APP_PROG_UpdateMenuState();
}

// The buffer is emptied before the check, so the caller has a valid string on failure too; the
// start address is then left untouched.
int PROJ_GetDataFile(char* sBuf, uint32_t BufSize, uint32_t* pStartAddr) {
  if (sBuf != nullptr && BufSize > 0) {
    sBuf[0] = 0;
  }
  if (!_IsOpen()) {
    APP_ShowErrorBox("No project file opened.");
    return PROJ_ERR_GENERAL;
  }
  const PROJ_GENERAL& g = PROJ__Live().General;
  APP_CopyField(sBuf, BufSize, g.CurrentFile, sizeof(g.CurrentFile));
  if (pStartAddr != nullptr) {
    *pStartAddr = g.DataFileSAddr;
  }
  return 0;
}

int PROJ_GetFileName(char* sBuf, uint32_t BufSize) {
  if (!_IsOpen()) {
    if (sBuf != nullptr && BufSize > 0) {
      sBuf[0] = 0;
    }
    return PROJ_ERR_GENERAL;
  }
  return PROJFILE_GetFileName(sBuf, BufSize);
}

int PROJ_SetCurBank(int Index) {
  PROJ_STATE& S = PROJ__State();
  int Old = S.CurBank;
  // The cast turns a negative index into a huge number, -1 into 4294967295, so one comparison
  // refuses both ends. The old index is returned either way.
  if ((uint32_t)Index < PROJ_GetNumBanks()) {
    S.CurBank = Index;
  }
  return Old;
}

int PROJ_GetCurBank(void) {
  return PROJ__State().CurBank;
}

int PROJ_GetBankNumSectors(int Index) {
  if (Index < 0 || Index >= PROJ_MAX_BANKS || !_IsOpen()) {
    return 0;
  }
  const PROJ_FLASH_BANK& b = _Flash().aBanks[Index];
  if (b.Disabled) {
    return 0;
  }
  // An auto-detecting bank has no known layout yet and counts as one sector.
  if (!b.IsInternal && b.AutoDetect) {
    return 1;
  }
  return PROJ__GetSectorCount(&_Flash(), (uint32_t)Index);
}

// A negative index asks for the sum over all banks: one with 8 sectors, a disabled one and an
// auto-detecting external one give 8 + 0 + 1 = 9.
int PROJ_GetNumSectors(int Index) {
  if (Index >= 0) {
    return PROJ_GetBankNumSectors(Index);
  }
  int n = 0;
  for (uint32_t i = 0; i < PROJ_GetNumBanks(); ++i) {
    n += PROJ_GetBankNumSectors((int)i);
  }
  return n;
}

// The project's value counts only while a project is open and OverrideTimeouts is set; otherwise
// the fixed default applies.
int PROJ_GetTimeoutErase(void) {
  const PROJ_PRODUCTION& p = PROJ__Live().Production;
  return _IsOpen() && p.OverrideTimeouts ? (int)p.TimeoutErase : 15000;
}

int PROJ_GetTimeoutProgram(void) {
  const PROJ_PRODUCTION& p = PROJ__Live().Production;
  return _IsOpen() && p.OverrideTimeouts ? (int)p.TimeoutProgram : 10000;
}
