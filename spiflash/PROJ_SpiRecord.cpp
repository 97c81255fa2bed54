/*
 * The live SPI project record: copies out, the change tests with their
 * clearing rules, the setters, the modified counter and the defaults of a
 * new project. Every record has explicit padding, so two records compare
 * byte by byte once the parts without meaning (text after a terminator,
 * step slots beyond a count) are cleared. The record lives on the heap;
 * nothing here copies a whole record onto the stack.
 */
#include "PROJ_SPI_Internal.h"

#include <cstring>
#include <initializer_list>
#include <memory>

#include "APP.h"
#include "GUI_SERVICES.h"
#include "PROJFILE.h"
#include "TARGET_SPI.h"
#include "UTIL.h"

// Holds one live project record in a process-wide state and moves it in and out by groups. A
// getter copies a group to the caller; a setter first runs the matching change test and copies
// back only a group that differs. Each stored change raises the change count and tells the
// registered notifier what to refresh. Getters, tests and setters go through PROJ_CheckOpen, so
// they need an open project. Groups are compared as raw bytes, so the sizes asserted here must
// leave no hidden padding.
static_assert(sizeof(SPI_STEP) == 284, "SPI_STEP is the 284-byte step record");
static_assert(sizeof(SPI_PROJ_GENERAL) == 512 + 128 + 2 * 4 + 4 + 24, "SPI_PROJ_GENERAL has hidden padding");
static_assert(sizeof(SPI_PROJ_CPU) == 2 * SPI_MAX_STEPS * sizeof(SPI_STEP) + 3 * 4, "SPI_PROJ_CPU has hidden padding");
static_assert(sizeof(SPI_FLASH_PARAMS) == 20 + SPI_MAX_STEPS * sizeof(SPI_STEP) + 4 + 8 + 7 * 4 + 8,
              "SPI_FLASH_PARAMS has hidden padding");
static_assert(sizeof(SPI_PROJ_PRODUCTION) == 2 * 512 + 12 * 4 + 12, "SPI_PROJ_PRODUCTION has hidden padding");
static_assert(sizeof(SPI_PROJ_DATA) == sizeof(SPI_PROJ_GENERAL) + sizeof(SPI_PROJ_CPU) + sizeof(SPI_FLASH_PARAMS) +
                                           sizeof(SPI_PROJ_PRODUCTION) + 4,
              "SPI_PROJ_DATA has hidden padding");

PROJ_SPI_STATE& PROJ__State(void) {
  static PROJ_SPI_STATE* p = new PROJ_SPI_STATE();  /* outlives every static destructor */
  return *p;
}

// The record is created zeroed on first use, whether or not a project is open; callers test that
// themselves. Setters copy into it in place, so references to it stay valid across them.
SPI_PROJ_DATA& PROJ__Live(void) {
  PROJ_SPI_STATE& S = PROJ__State();
  if (S.pData == nullptr) {
    S.pData = new SPI_PROJ_DATA();
  }
  return *S.pData;
}

// Without a registered function the refresh is dropped, not kept for one registered later.
void PROJ__Notify(uint32_t Refresh) {
  PROJ_CHANGED_FUNC* pf = PROJ__State().pfNotify;
  if (pf != nullptr) {
    pf(Refresh);
  }
}

void PROJ_SetChangedNotifier(PROJ_CHANGED_FUNC* pfNotify) {
  PROJ__State().pfNotify = pfNotify;
}

namespace {

/* Zeroes the bytes behind a text's terminator (and terminates a full one). */
template <size_t N>
void _ClearTail(char (&ac)[N]) {
  // The length is capped at N - 1, so at least one zero is always written. With N = 512, "abc"
  // gives n = 3 and 509 bytes are cleared; a text without terminator gives n = 511 and loses its
  // last byte.
  size_t n = UTIL_StrNLen(ac, N - 1);
  std::memset(ac + n, 0, N - n);
}

void _ClearSteps(SPI_STEP* aStep, uint32_t Count) {
  // The cap keeps the subtraction below from wrapping when a record carries a count above
  // SPI_MAX_STEPS; at the cap, zero bytes are cleared.
  Count = Count < SPI_MAX_STEPS ? Count : SPI_MAX_STEPS;
  std::memset(aStep + Count, 0, (SPI_MAX_STEPS - Count) * sizeof(SPI_STEP));
}

/* Copies the live record, or zeros without a project (after the box). */
template <typename T>
void _Get(T* p, const T& Live) {
  if (p == nullptr) {
    return;
  }
  if (PROJ_CheckOpen()) {
    std::memcpy(p, &Live, sizeof(T));
  } else {
    std::memset(p, 0, sizeof(T));
  }
}

// The null test comes first, so a null pointer answers 0 without the "No project" box.
template <typename T>
int _Differs(const T* p, const T& Live) {
  return p != nullptr && PROJ_CheckOpen() && std::memcmp(p, &Live, sizeof(T)) != 0 ? 1 : 0;
}

/* Stores a record that differs and counts the change. */
template <typename T>
bool _Set(const T* p, T& Live, int Changed) {
  // A non-zero Changed already proves that p is not null and a project is open, so the copy below
  // needs no checks of its own.
  if (!Changed) {
    return false;
  }
  // The copy precedes the count, so a notifier that reads the record back sees the new values.
  std::memcpy(&Live, p, sizeof(T));
  PROJ_MarkModified();
  return true;
}

}  // namespace

// Unlike PROJ_GetModified, which returns the bare count, this answers 0 while no project is open,
// even if the count is not zero.
int PROJ_IsModified(void) {
  return PROJ_IsOpen() == 1 && PROJ__State().NumChanges != 0 ? 1 : 0;
}

uint32_t PROJ_GetModified(void) {
  return PROJ__State().NumChanges;
}

// Only a state of exactly 1 counts as open. State 0 shows the box; other values fail silently.
int PROJ_CheckOpen(void) {
  int r = PROJ_IsOpen();
  if (r == 1) {
    return 1;
  }
  if (r == 0) {
    APP_ShowErrorBox("No project file opened.");  /* after the exit close: nothing is said */
  }
  return 0;
}

void PROJ_MarkModified(void) {
  ++PROJ__State().NumChanges;
  PROJ__Notify(PROJ_REFRESH_TITLE | PROJ_REFRESH_INFO | PROJ_REFRESH_MENU);
}

// Sets the count outright, for example to 0 to make PROJ_IsModified answer 0, and leaves out the
// menu refresh that PROJ_MarkModified asks for.
void PROJ_SetModified(uint32_t Count) {
  PROJ__State().NumChanges = Count;
  PROJ__Notify(PROJ_REFRESH_TITLE | PROJ_REFRESH_INFO);
}

/*********************************************************************
 * Getters
 */
void PROJ_GetGeneralSettings(SPI_PROJ_GENERAL* p) { _Get(p, PROJ__Live().General); }
void PROJ_GetCpuSettings(SPI_PROJ_CPU* p) { _Get(p, PROJ__Live().Cpu); }
void PROJ_GetFlashParams(SPI_FLASH_PARAMS* p) { _Get(p, PROJ__Live().Flash); }
void PROJ_GetProductionSettings(SPI_PROJ_PRODUCTION* p) { _Get(p, PROJ__Live().Production); }
void PROJ_GetPerformanceSettings(uint8_t* p) { _Get(p, PROJ__Live().DisableSkipBlankDataOnProgram); }

// The result points into the live record, so a later PROJ_SetDataFile changes the text behind it.
// Without a project *pStartAddr is left untouched.
const char* PROJ_GetDataFile(uint32_t* pStartAddr) {
  if (!PROJ_CheckOpen()) {
    return nullptr;
  }
  const SPI_PROJ_GENERAL& g = PROJ__Live().General;
  if (pStartAddr != nullptr) {
    *pStartAddr = g.DataFileSAddr;
  }
  return g.CurrentFile;
}

int PROJ_GetFileName(char* sBuf, uint32_t BufSize) {
  if (sBuf != nullptr && BufSize > 0) {
    sBuf[0] = 0;
  }
  // Asks PROJ_IsOpen directly, so a missing project gives an error code and no box.
  if (PROJ_IsOpen() != 1) {
    return PROJ_ERR_GENERAL;
  }
  return PROJFILE_GetFileName(sBuf, BufSize) == 0 ? 0 : PROJ_ERR_GENERAL;
}

/*********************************************************************
 * Change tests
 */
void PROJ_ClearUnusedSteps(SPI_PROJ_CPU* p) {
  if (p != nullptr) {
    _ClearSteps(p->InitSteps, p->NumInitSteps);
    _ClearSteps(p->ExitSteps, p->NumExitSteps);
  }
}

// Clears the text tails in the caller's record as well as the live one, hence the non-const
// pointer. Otherwise leftovers of a longer, older name would count as a change.
int PROJ_IsGeneralChanged(SPI_PROJ_GENERAL* p) {
  if (p == nullptr || !PROJ_CheckOpen()) {
    return 0;
  }
  SPI_PROJ_GENERAL& Live = PROJ__Live().General;
  for (SPI_PROJ_GENERAL* g : {p, &Live}) {
    _ClearTail(g->CurrentFile);
    _ClearTail(g->HostName);
  }
  return _Differs(p, Live);
}

// Both records lose their unused step slots before the comparison. The counts themselves are
// compared as they stand.
int PROJ_IsCpuChanged(SPI_PROJ_CPU* p) {
  if (p == nullptr || !PROJ_CheckOpen()) {
    return 0;
  }
  SPI_PROJ_CPU& Live = PROJ__Live().Cpu;
  PROJ_ClearUnusedSteps(p);
  PROJ_ClearUnusedSteps(&Live);
  return _Differs(p, Live);
}

// These three groups are compared without any clearing, so every byte counts and the caller's
// record stays const.
int PROJ_IsFlashParamsChanged(const SPI_FLASH_PARAMS* p) { return _Differs(p, PROJ__Live().Flash); }
int PROJ_IsProductionChanged(const SPI_PROJ_PRODUCTION* p) { return _Differs(p, PROJ__Live().Production); }
int PROJ_IsPerformanceChanged(const uint8_t* p) { return _Differs(p, PROJ__Live().DisableSkipBlankDataOnProgram); }

/*********************************************************************
 * Setters
 */
void PROJ_SetGeneralSettings(SPI_PROJ_GENERAL* p) { _Set(p, PROJ__Live().General, PROJ_IsGeneralChanged(p)); }
void PROJ_SetCpuSettings(SPI_PROJ_CPU* p) { _Set(p, PROJ__Live().Cpu, PROJ_IsCpuChanged(p)); }
void PROJ_SetFlashParams(const SPI_FLASH_PARAMS* p) { _Set(p, PROJ__Live().Flash, PROJ_IsFlashParamsChanged(p)); }

void PROJ_SetPerformanceSettings(const uint8_t* p) {
  _Set(p, PROJ__Live().DisableSkipBlankDataOnProgram, PROJ_IsPerformanceChanged(p));
}

void PROJ_SetProductionSettings(const SPI_PROJ_PRODUCTION* p) {
  // The target module hears of power and VTref only when the record really changed; setting equal
  // values again sends nothing.
  if (_Set(p, PROJ__Live().Production, PROJ_IsProductionChanged(p))) {
    TARGET_SetTargetPower(p->EnableTargetPower, p->TargetPowerDelay);  /* kept for the next connect */
    TARGET_SetFixedVTref(p->EnableFixedVTref, p->FixedVTref);
  }
}

void PROJ_SetDataFile(const char* sPath, uint32_t StartAddr) {
  if (sPath == nullptr || !PROJ_CheckOpen()) {
    return;
  }
  SPI_PROJ_GENERAL& g = PROJ__Live().General;
  // The address is stored and counted separately from the name, so a call that changes both raises
  // the count by two.
  if (g.DataFileSAddr != StartAddr) {
    g.DataFileSAddr = StartAddr;
    PROJ_MarkModified();
  }
  // The terminator must fit too: with the 512-byte field, 511 characters pass and 512 are refused.
  if (UTIL_StrNLen(sPath, sizeof(g.CurrentFile)) >= sizeof(g.CurrentFile)) {
    APP_ShowErrorBox("Too large file name.");
    return;
  }
  _ClearTail(g.CurrentFile);
  // Names differing only in case count as the same file, and the old spelling stays. This also
  // returns before the copy when a caller passes back the pointer from PROJ_GetDataFile.
  if (UTIL_CompareNoCase(g.CurrentFile, sPath) == 0) {
    return;
  }
  UTIL_CopyString(g.CurrentFile, sPath, sizeof(g.CurrentFile));
  // Wipes what a longer previous name left behind the new terminator, keeping the record
  // comparable byte by byte.
  _ClearTail(g.CurrentFile);
  APP_AddMRUEntry(APP_MRU_DATA_FILES, sPath);
  GUI_UpdateRecentFiles(APP_GetMainWindow());
  PROJ_MarkModified();  /* with the menu state */
}

/*********************************************************************
 * Defaults of a new project
 */
void PROJ_DefaultGeneral(SPI_PROJ_GENERAL* p) {
  if (p != nullptr) {
    std::memset(p, 0, sizeof(*p));
  }
}

void PROJ_DefaultCpu(SPI_PROJ_CPU* p) {
  if (p != nullptr) {
    std::memset(p, 0, sizeof(*p));
    p->Speed0 = 50000;
  }
}

void PROJ_DefaultFlashParams(SPI_FLASH_PARAMS* p) {
  if (p == nullptr) {
    return;
  }
  std::memset(p, 0, sizeof(*p));
  static const uint8_t s_abCommands[SPI_NUM_COMMAND_BYTES] = {0x06, 0x04, 0x9F, 0x05, 0x01, 0x03, 0x02, 0xD8, 0xC7,
                                                              0xB7, 0xE9, 3,    0,    0,    0,    0x41, 0x41};
  // Relies on the record starting with these one-byte fields in table order; a field inserted or
  // moved among them would shift the defaults.
  std::memcpy(p, s_abCommands, sizeof(s_abCommands));  /* CmdWriteEnable .. CmdInitErase */
  p->StatusRegFormat = 3;
  p->WrCmdTransferMode = p->RdCmdTransferMode = p->WrAddrTransferMode = p->RdAddrTransferMode = 1;
  p->DataTransferMode = 1;
  p->AutoDetect = 1;
  p->FlashType = SPI_FLASH_TYPE_NOR;
}

void PROJ_DefaultProduction(SPI_PROJ_PRODUCTION* p) {
  if (p == nullptr) {
    return;
  }
  std::memset(p, 0, sizeof(*p));
  p->EraseType = 2;
  p->AutoPerformsErase = p->AutoPerformsProgram = p->AutoPerformsVerify = 1;
  p->TargetPowerDelay = 200;
  p->TimeoutEraseSect = 5000;
  p->TimeoutEraseChip = 400000;
  p->TimeoutProgPage = 1000;
  p->TimeoutVerify = 10000;
}

void PROJ_DefaultPerformance(uint8_t* p) {
  if (p != nullptr) {
    *p = 0;
  }
}

// Stores the defaults through the normal setters, so a project must already be open, only groups
// that differ raise the count (by up to five), and changed production defaults also reach the
// target module.
void PROJ_SetDefaultsSpi(void) {
  std::unique_ptr<SPI_PROJ_DATA> p(new SPI_PROJ_DATA());
  PROJ_DefaultGeneral(&p->General);
  PROJ_DefaultCpu(&p->Cpu);
  PROJ_DefaultFlashParams(&p->Flash);
  PROJ_DefaultProduction(&p->Production);
  PROJ_DefaultPerformance(&p->DisableSkipBlankDataOnProgram);
  PROJ_SetGeneralSettings(&p->General);
  PROJ_SetCpuSettings(&p->Cpu);
  PROJ_SetFlashParams(&p->Flash);
  PROJ_SetProductionSettings(&p->Production);
  PROJ_SetPerformanceSettings(&p->DisableSkipBlankDataOnProgram);
}
