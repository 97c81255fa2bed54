/*
 * The live project record: section copies out, normalisation and
 * comparison, section setters, and the defaults of a new project. Every
 * record has explicit padding, so comparing two normalised records byte by
 * byte is comparing their fields. The record lives on the heap; nothing
 * here copies a whole record onto the stack.
 */
#include "PROJ_Internal.h"

#include <cstring>

#include "APP.h"
#include "APP_DATA.h"
#include "APP_PROGRAM.h"
#include "FLASHDEV.h"
#include "INITSTEP.h"
#include "PROJFILE.h"
#include "UTIL.h"

// Holds the live project record and is the way callers read and change it, one section at a time.
// A setter brings the caller's copy into one canonical form, compares it bytewise with the live
// section, and only on a difference stores it and marks the project modified. The change queries
// share that form and comparison but store nothing. Getters copy out, giving blank data while no
// project is open. Setters do nothing in that state either, so the defaults of a new project take
// effect only once a project counts as open.
static_assert(sizeof(PROJ_GENERAL) == 512 + 128 + 4 * 4 + 2 + 24 + 2, "PROJ_GENERAL has hidden padding");
static_assert(sizeof(PROJ_JTAG_DEVICE) == 72, "PROJ_JTAG_DEVICE has hidden padding");
static_assert(sizeof(PROJ_JTAG) == 8 + 6 * 4 + 32 * 72, "PROJ_JTAG has hidden padding");
static_assert(sizeof(PROJ_STEP) == 272 + 3 * 4, "PROJ_STEP has hidden padding");
// The sizes are summed field by field, so a new or resized field must be entered here too. A gap
// inserted by the compiler would hold undefined bytes and make equal records compare as different.
static_assert(sizeof(PROJ_CPU) == 9 * 4 + 8 + 2 * 4 + 512 * sizeof(PROJ_STEP) + 512, "PROJ_CPU has hidden padding");
static_assert(sizeof(PROJ_FLASH_BANK) == 256 + 64 + 2 * 4 + 8 + 2 * 4 + 8192, "PROJ_FLASH_BANK has hidden padding");
static_assert(sizeof(PROJ_FLASH) == 4 + 16 * sizeof(PROJ_FLASH_BANK), "PROJ_FLASH has hidden padding");
static_assert(sizeof(PROJ_PRODUCTION) == 16 + 11 * 4 + 2 * 512, "PROJ_PRODUCTION has hidden padding");
static_assert(sizeof(PROJ_PERFORMANCE) == 4, "PROJ_PERFORMANCE has hidden padding");

PROJ_STATE& PROJ__State(void) {
  static PROJ_STATE* p = new PROJ_STATE();  /* outlives every static destructor */
  return *p;
}

// Allocates on first use. The memset also covers padding bytes, which plain new leaves undefined
// and memcmp would see.
PROJ_DATA& PROJ__Live(void) {
  PROJ_STATE& S = PROJ__State();
  if (S.pData == nullptr) {
    S.pData = new PROJ_DATA;
    std::memset(S.pData, 0, sizeof(PROJ_DATA));
  }
  return *S.pData;
}

namespace {

// Both conditions are needed: after the module is closed for good (state 2), getters return zeros
// and setters do nothing, whatever the file module reports.
bool _IsOpen(void) {
  return PROJ__State().InitState == 1 && PROJFILE_IsOpen() == 1;
}

/* Zeroes the bytes behind a text's terminator (and terminates a full one). */
template <size_t N>
void _ClearTail(char (&ac)[N]) {
  // With N = 8, "abc" gives n = 3 and bytes 3 to 7 are zeroed. A text filling all 8 bytes gives n
  // = 7 and loses its last character to the terminator. Without this, leftovers of a longer
  // earlier text would count as a change.
  size_t n = UTIL_StrNLen(ac, N - 1);
  std::memset(ac + n, 0, N - n);
}

/* Copies the live section, or zeros when no project is open. */
template <typename T>
void _Get(T* p, const T& Live) {
  if (p == nullptr) {
    return;
  }
  if (_IsOpen()) {
    std::memcpy(p, &Live, sizeof(T));
  } else {
    std::memset(p, 0, sizeof(T));
  }
}

/* 1 when the normalised copy differs from the live section; 0 when not or
 * when no project is open (with the box). */
template <typename T>
int _IsChanged(const T* p, const T& Live) {
  if (!_IsOpen()) {
    APP_ShowErrorBox("No project file opened.");
    return 0;
  }
  return p != nullptr && std::memcmp(p, &Live, sizeof(T)) != 0 ? 1 : 0;
}

/* Stores a normalised copy when it differs: true when it did. */
template <typename T>
bool _Set(const T* p, T& Live) {
  // The null and open tests must precede memcmp, which reads through p. Storing an identical copy
  // returns false and leaves the modified counter alone.
  if (p == nullptr || !_IsOpen() || std::memcmp(p, &Live, sizeof(T)) == 0) {
    return false;
  }
  std::memcpy(&Live, p, sizeof(T));
  PROJ_MarkModified();
  return true;
}

void _NormaliseSteps(PROJ_STEP* paStep, uint32_t* pNum) {
  *pNum = *pNum > PROJ_MAX_STEPS ? PROJ_MAX_STEPS : *pNum;
  // Runs over the whole array, not just the used steps, because the bytewise comparison covers
  // unused entries as well.
  for (uint32_t i = 0; i < PROJ_MAX_STEPS; ++i) {
    if (i >= *pNum) {
      std::memset(&paStep[i], 0, sizeof(PROJ_STEP));
    } else {
      _ClearTail(paStep[i].Comment);
    }
  }
}

/* Normalises one bank over its sector count. */
void _NormaliseBank(PROJ_FLASH_BANK* b, int Index) {
  // An index beyond the MCU database falls back to entry 0. An external bank with an unknown flash
  // device is switched to auto-detection instead and keeps its index.
  if (b->IsInternal && b->DeviceIndex >= (uint32_t)MCUDB_GetNumEntries()) {
    b->DeviceIndex = 0;
  }
  if (!b->IsInternal && b->DeviceIndex >= (uint32_t)FLASHDEV_GetNumDevices()) {
    b->AutoDetect = 1;
  }
  _ClearTail(b->LoaderName);
  _ClearTail(b->BankName);
  // Counted only after the corrections above, so the count is taken from the bank as it will be
  // stored.
  uint32_t n = (uint32_t)APP_GetBankNumSectors(b, Index);
  // Without sectors there is nothing to clamp to, and n - 1 below would wrap around to 0xFFFFFFFF.
  if (n == 0) {
    b->StartSector = 0;
    b->EndSector = 0;
    std::memset(b->aSectorSel, 0, sizeof(b->aSectorSel));
    return;
  }
  // Here the bitmap leads and the range is derived from it. With n = 8 and bits 2, 5 and 9 set,
  // bit 9 is cleared and the range becomes 2 to 5, while the gap between them stays in the bitmap.
  // With no bit set, the result is start 0xFFFF and end 0, so an empty selection shows as start
  // above end.
  if (b->BankSelMode) {
    UTIL_ClrBits(b->aSectorSel, n, PROJ_MAX_SECTORS - n);
    uint32_t First = 0xFFFF, Last = 0;
    for (uint32_t s = 0; s < n; ++s) {
      if (UTIL_TestBit(b->aSectorSel, s)) {
        First = s < First ? s : First;
        Last = s;
      }
    }
    b->StartSector = First;
    b->EndSector = Last;
  } else {
    // Here the range leads and the bitmap is rebuilt from it. With n = 8, start 10 and end 3,
    // start is clamped to 7, end is raised to 7, and only bit 7 is set. At least one sector
    // therefore stays selected in this mode.
    b->StartSector = b->StartSector > n - 1 ? n - 1 : b->StartSector;
    b->EndSector = b->EndSector > n - 1 ? n - 1 : b->EndSector;
    b->EndSector = b->EndSector < b->StartSector ? b->StartSector : b->EndSector;
    std::memset(b->aSectorSel, 0, sizeof(b->aSectorSel));
    UTIL_SetBits(b->aSectorSel, b->StartSector, b->EndSector - b->StartSector + 1);
  }
}

}  // namespace

/*********************************************************************
 * Normalisation
 */
void PROJ_NormaliseGeneral(PROJ_GENERAL* p) {
  if (p == nullptr) {
    return;
  }
  _ClearTail(p->CurrentFile);
  _ClearTail(p->HostName);
  std::memset(p->aPad, 0, sizeof(p->aPad));
}

void PROJ_NormaliseJTAG(PROJ_JTAG* p) {
  if (p == nullptr) {
    return;
  }
  p->UseAdaptive0 = p->UseMaxSpeed0 ? 0 : p->UseAdaptive0;  /* maximum speed wins */
  p->UseAdaptive1 = p->UseMaxSpeed1 ? 0 : p->UseAdaptive1;
  std::memset(p->aPad, 0, sizeof(p->aPad));
  p->Chain.NumDevices = p->Chain.NumDevices > PROJ_MAX_JTAG_DEVICES ? PROJ_MAX_JTAG_DEVICES : p->Chain.NumDevices;
  // Entries past the device count are zeroed, so data of removed devices cannot make two equal
  // chains differ.
  for (uint32_t i = 0; i < PROJ_MAX_JTAG_DEVICES; ++i) {
    if (i >= p->Chain.NumDevices) {
      std::memset(&p->Chain.aDevices[i], 0, sizeof(p->Chain.aDevices[i]));
    } else {
      _ClearTail(p->Chain.aDevices[i].Name);
    }
  }
}

// Does the part of the CPU normalisation that needs no device lookup; the RAM size stays as given.
void PROJ_NormaliseCpuText(PROJ_CPU* p) {
  if (p == nullptr) {
    return;
  }
  _NormaliseSteps(p->aInitSteps, &p->NumInitSteps);
  _NormaliseSteps(p->aExitSteps, &p->NumExitSteps);
  _ClearTail(p->ScriptFile);
  std::memset(p->aPad, 0, sizeof(p->aPad));
}

void PROJ_NormaliseCpu(PROJ_CPU* p) {
  if (p == nullptr) {
    return;
  }
  PROJ_NormaliseCpuText(p);
  p->RAMSize = APP_RoundRAMSize(p->RAMSize, (int)p->DeviceIndex);
}

void PROJ_NormaliseProduction(PROJ_PRODUCTION* p) {
  if (p == nullptr) {
    return;
  }
  _ClearTail(p->SerialFile);
  _ClearTail(p->SNListFile);
  std::memset(p->aPad, 0, sizeof(p->aPad));
}

// Tidies the names of every bank, used or not, and leaves device indices and sector selections
// untouched.
void PROJ_NormaliseFlashText(PROJ_FLASH* p) {
  if (p == nullptr) {
    return;
  }
  p->NumBanks = p->NumBanks < 1 ? 1 : p->NumBanks > PROJ_MAX_BANKS ? PROJ_MAX_BANKS : p->NumBanks;
  for (uint32_t i = 0; i < PROJ_MAX_BANKS; ++i) {
    _ClearTail(p->aBanks[i].LoaderName);
    _ClearTail(p->aBanks[i].BankName);
  }
}

// Normalises the used banks in place. With pRef, returns 1 if a used bank differs from its
// counterpart in kind, detection, device, base address or chip count; names and sector selection
// do not count. Banks past NumBanks are left as they are, yet still take part in bytewise
// comparisons of the section.
int PROJ_NormaliseFlash(PROJ_FLASH* p, const PROJ_FLASH* pRef) {
  if (p == nullptr) {
    return 0;
  }
  p->NumBanks = p->NumBanks < 1 ? 1 : p->NumBanks > PROJ_MAX_BANKS ? PROJ_MAX_BANKS : p->NumBanks;
  int Changed = 0;
  for (uint32_t i = 0; i < p->NumBanks; ++i) {
    PROJ_FLASH_BANK* b = &p->aBanks[i];
    _NormaliseBank(b, (int)i);
    if (pRef != nullptr) {
      const PROJ_FLASH_BANK* r = &pRef->aBanks[i];
      Changed |= b->IsInternal != r->IsInternal || b->AutoDetect != r->AutoDetect ||
                 b->DeviceIndex != r->DeviceIndex || b->BaseAddr != r->BaseAddr || b->OrgNumChips != r->OrgNumChips;
    }
  }
  return Changed;
}

/*********************************************************************
 * Copies out
 */
void PROJ_GetGeneralSettings(PROJ_GENERAL* p) {
  _Get(p, PROJ__Live().General);
}

void PROJ_GetJTAGSettings(PROJ_JTAG* p) {
  _Get(p, PROJ__Live().Jtag);
}

void PROJ_GetCpuSettings(PROJ_CPU* p) {
  _Get(p, PROJ__Live().Cpu);
}

void PROJ_GetFlashSettings(PROJ_FLASH* p) {
  _Get(p, PROJ__Live().Flash);
  // Overrides the zeros from _Get, so callers still find one bank when no project is open.
  if (p != nullptr && !_IsOpen()) {
    p->NumBanks = 1;
    p->aBanks[0].BaseAddr = 0xFFFFFFFFu;
  }
}

void PROJ_GetProductionSettings(PROJ_PRODUCTION* p) {
  _Get(p, PROJ__Live().Production);
}

void PROJ_GetPerformanceSettings(PROJ_PERFORMANCE* p) {
  _Get(p, PROJ__Live().Performance);
}

void PROJ_GetProject(PROJ_DATA* p) {
  if (p == nullptr) {
    return;
  }
  std::memset(p, 0, sizeof(*p));
  if (!_IsOpen()) {
    PROJ_GetFlashSettings(&p->Flash);
    return;
  }
  std::memcpy(p, &PROJ__Live(), sizeof(*p));
  // The device information is looked up afresh for the copied CPU's device, replacing whatever the
  // live record held there.
  PROJ_GetDeviceInfoArea((int)p->Cpu.DeviceIndex, &p->DeviceInfoArea);
}

int PROJ_GetDeviceInfoArea(int DeviceIndex, PROJ_DEVICE_INFO_AREA* pArea) {
  if (pArea == nullptr) {
    return -1;
  }
  std::memset(pArea, 0, sizeof(*pArea));
  int r = MCUDB_GetDeviceInfo(DeviceIndex, &pArea->Device, APP_Report, nullptr);
  // Only an exact 1 counts as yes, so any other result becomes 0. The flags are filled in even if
  // the device lookup failed; r reports only that lookup.
  pArea->AlgoUsesCPUClock = MCUDB_AlgoUsesCPUClock(DeviceIndex) == 1 ? 1 : 0;
  pArea->HasSecureFunc = MCUDB_HasSecureFunc(DeviceIndex) == 1 ? 1 : 0;
  pArea->HasInternalBanks = MCUDB_HasFlashBanks(DeviceIndex) == 1 ? 1 : 0;
  return r;
}

/*********************************************************************
 * Comparisons
 */
int PROJ_IsGeneralChanged(PROJ_GENERAL* p) {
  // Normalises the caller's own record in place, as the JTAG, CPU and production queries also do.
  PROJ_NormaliseGeneral(p);
  return _IsChanged(p, PROJ__Live().General);
}

int PROJ_IsJTAGChanged(PROJ_JTAG* p) {
  PROJ_NormaliseJTAG(p);
  return _IsChanged(p, PROJ__Live().Jtag);
}

int PROJ_IsCpuChanged(PROJ_CPU* p) {
  PROJ_NormaliseCpu(p);
  return _IsChanged(p, PROJ__Live().Cpu);
}

int PROJ_IsFlashChanged(PROJ_FLASH* p) {
  // Handled first to skip the large copy; _IsChanged then shows the box and returns 0.
  if (!_IsOpen()) {
    return _IsChanged(p, PROJ__Live().Flash);
  }
  auto pCopy = PROJ__New<PROJ_FLASH>();  /* the caller's copy is compared as the setter would store it */
  if (p != nullptr) {
    std::memcpy(pCopy.get(), p, sizeof(*p));
  }
  PROJ_NormaliseFlash(pCopy.get(), nullptr);
  return _IsChanged(p != nullptr ? pCopy.get() : nullptr, PROJ__Live().Flash);
}

int PROJ_IsProductionChanged(PROJ_PRODUCTION* p) {
  PROJ_NormaliseProduction(p);
  return _IsChanged(p, PROJ__Live().Production);
}

int PROJ_IsPerformanceChanged(PROJ_PERFORMANCE* p) {
  return _IsChanged(p, PROJ__Live().Performance);
}

/*********************************************************************
 * Setters
 */
void PROJ_SetGeneralSettings(PROJ_GENERAL* p) {
  PROJ_NormaliseGeneral(p);
  _Set(p, PROJ__Live().General);
}

void PROJ_SetJTAGSettings(PROJ_JTAG* p) {
  PROJ_NormaliseJTAG(p);
  _Set(p, PROJ__Live().Jtag);
}

void PROJ_SetPerformanceSettings(PROJ_PERFORMANCE* p) {
  _Set(p, PROJ__Live().Performance);
}

void PROJ_SetProductionSettings(PROJ_PRODUCTION* p) {
  PROJ_NormaliseProduction(p);
  _Set(p, PROJ__Live().Production);
  // Runs even when nothing was stored, unlike the follow-up work in the CPU setter.
  if (p != nullptr && _IsOpen()) {  /* the target connection keeps its own copy of power and VTref */
    APP_PROG_OnProductionSettings();
  }
}

void PROJ_SetCpuSettings(PROJ_CPU* p) {
  PROJ_NormaliseCpu(p);
  // Stops here for null, a closed project or an unchanged record, so p is valid below and the
  // script contexts are rebuilt only after a real change.
  if (!_Set(p, PROJ__Live().Cpu)) {
    return;
  }
  /* the script contexts follow the device and the project's script file */
  APP_SetScriptCtx(APP_SCRIPT_CTX_DEVICE, nullptr, (int)p->DeviceIndex);
  if (p->UseScriptFile && p->ScriptFile[0] != 0) {
    char acPath[sizeof(p->ScriptFile) + 1];
    UTIL_CopyString(acPath, p->ScriptFile, sizeof(acPath));
    APP_SetScriptCtx(APP_SCRIPT_CTX_PROJECT, acPath, (int)p->DeviceIndex);
  } else {
    // Resets the project context, so a script set earlier does not stay active once the project
    // stops using one.
    APP_InitScriptCtx(APP_GetScriptCtx(APP_SCRIPT_CTX_PROJECT), nullptr, 0, nullptr);
  }
}

void PROJ_SetFlashSettings(PROJ_FLASH* p) {
  if (p == nullptr || !_IsOpen()) {
    return;
  }
  // Writes the normalised values back into the caller's record, so the caller sees the selection
  // as stored.
  PROJ_NormaliseFlash(p, &PROJ__Live().Flash);
  _Set(p, PROJ__Live().Flash);
  APP_ResetReadRange();  /* the next range read proposes the sectors again */
}

/*********************************************************************
 * Defaults of a new project
 */
void PROJ__SetBankDefaults(PROJ_FLASH_BANK* b) {
  std::memset(b, 0, sizeof(*b));
  b->AutoDetect = 1;
  b->CheckId = 3;
  b->OrgNumBits = 16;
  b->OrgNumChips = 1;
  b->BankSelMode = 1;
  b->EndSector = 0xFFFF;
  std::memset(b->aSectorSel, 0xFF, sizeof(b->aSectorSel));
}

// Each section passes through its setter and is normalised there; one that already equals the live
// data does not mark the project modified. AppVersion is written directly, bypassing the open
// check.
void PROJ_SetDefaults(void) {
  PROJ__Live().AppVersion = PROJ_APP_VERSION;
  auto pGeneral = PROJ__New<PROJ_GENERAL>();
  PROJ_SetGeneralSettings(pGeneral.get());

  auto pJtag = PROJ__New<PROJ_JTAG>();
  pJtag->TargetIF = UTIL_TIF_SWD;
  pJtag->Speed0 = 4000;
  pJtag->Speed1 = 4000;
  PROJ_SetJTAGSettings(pJtag.get());

  auto pCpu = PROJ__New<PROJ_CPU>();
  int Dev = MCUDB_FindDevice("Cortex-M0");
  // Falls back to entry 0 if the database does not have the name.
  pCpu->DeviceIndex = Dev >= 0 ? (uint32_t)Dev : 0;
  pCpu->CoreIDMask = 0xFFFFFFFFu;
  pCpu->RAMSize = 0x8000;
  pCpu->UseAutoSpeed = 1;
  pCpu->NumInitSteps = 1;
  pCpu->aInitSteps[0].Action = INITSTEP_ACTION_RESET;
  UTIL_CopyString(pCpu->aInitSteps[0].Comment, "Reset and halt target", sizeof(pCpu->aInitSteps[0].Comment));
  PROJ_SetCpuSettings(pCpu.get());

  auto pFlash = PROJ__New<PROJ_FLASH>();
  pFlash->NumBanks = 1;
  // Fills all banks, although only one is used. Normalisation stops at NumBanks, so the others
  // keep these raw defaults, including end sector 0xFFFF.
  for (PROJ_FLASH_BANK& b : pFlash->aBanks) {
    PROJ__SetBankDefaults(&b);
  }
  PROJ_SetFlashSettings(pFlash.get());

  auto pProd = PROJ__New<PROJ_PRODUCTION>();
  pProd->EraseType = 1;
  pProd->AutoPerformsErase = 1;
  pProd->AutoPerformsProgram = 1;
  pProd->AutoPerformsVerify = 1;
  pProd->TargetPowerDelay = 20;
  pProd->SNLen = 4;
  pProd->SNValue = 1;
  pProd->SNInc = 1;
  pProd->TimeoutErase = 15000;
  pProd->TimeoutProgram = 10000;
  pProd->TimeoutVerify = 10000;
  pProd->MonitorVTrefMin = 1000;
  pProd->MonitorVTrefMax = 5500;
  pProd->FixedVTref = 3300;
  PROJ_SetProductionSettings(pProd.get());

  PROJ_PERFORMANCE Perf = {1, 1, 1, 0};
  PROJ_SetPerformanceSettings(&Perf);
}
