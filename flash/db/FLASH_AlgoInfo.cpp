/* FLASH_AlgoInfo: questions about an algorithm description (ALGO_INFO):
 * which image runs for the project's byte order, whether the RAM code takes
 * the CPU clock, the values of its parameter kinds, and what the probe
 * library says about it (algorithm number, external NOR algorithms). The
 * project's byte order is the one piece of state: the application keeps it
 * current. */
#include <atomic>

#include "FLASH.h"
#include "PROBEDLL.h"
#include "SYS.h"
#include "SYS_MEM.h"

namespace {

// Holds only 0 or 1, since FLASH_SetBigEndian reduces its argument before storing. It is atomic,
// so one thread may change the byte order while another reads it without a lock.
std::atomic<int> _BigEndian{0};

// Entry numbers handed to ZELVO_GetpFunc. Each belongs to one function type below; the casts are
// unchecked, so number and type must be changed together.
const uint32_t kEntryExtAlgoInfo = 14;
const uint32_t kEntryAlgoId = 15;

// The range test relies on the clock kinds having consecutive numbers from FLASH_PARAM_CLOCK to
// FLASH_PARAM_CLOCK_666666, so a kind numbered between them counts as a clock kind too.
// FLASH_PARAM_TYPE_VALUE counts only when the algorithm's flags say so.
bool _KindUsesClock(uint32_t Kind, uint16_t Flags) {
  return (Kind >= FLASH_PARAM_CLOCK && Kind <= FLASH_PARAM_CLOCK_666666) ||
         (Kind == FLASH_PARAM_TYPE_VALUE && (Flags & FLASH_ALGO_FLAG_CLOCK_KIND9) != 0);
}

// Reads the byte order once and uses that one answer for both size and pointer, so the two match
// even if the setting changes during the call. pSize may be null.
const void* _Image(const void* pLE, uint32_t SizeLE, const void* pBE, uint32_t SizeBE, uint32_t* pSize) {
  bool BE = FLASH_IsBigEndian() != 0;
  if (pSize != nullptr) {
    *pSize = BE ? SizeBE : SizeLE;
  }
  return BE ? pBE : pLE;
}

}  // namespace

// One clock kind among the three program or three erase parameters is enough for 1. A null record
// gives 0.
int FLASH_AlgoUsesCPUClock(const ALGO_INFO* pInfo) {
  if (pInfo == nullptr) {
    return 0;
  }
  for (int i = 0; i < 3; ++i) {
    if (_KindUsesClock(pInfo->ProgramParam[i], pInfo->Flags) || _KindUsesClock(pInfo->EraseParam[i], pInfo->Flags)) {
      return 1;
    }
  }
  return 0;
}

const void* FLASH_GetRAMCode(const ALGO_INFO* pInfo, uint32_t* pSize) {
  if (pInfo == nullptr) {
    // A null record still goes through _Image, so that *pSize is set to 0 instead of keeping the
    // caller's old value.
    return _Image(nullptr, 0, nullptr, 0, pSize);
  }
  return _Image(pInfo->pImageLE, pInfo->SizeImageLE, pInfo->pImageBE, pInfo->SizeImageBE, pSize);
}

// Works as FLASH_GetRAMCode does, but on the record's second pair of images, with the same byte
// order rule.
const void* FLASH_GetRAMCodeLarge(const ALGO_INFO* pInfo, uint32_t* pSize) {
  if (pInfo == nullptr) {
    return _Image(nullptr, 0, nullptr, 0, pSize);
  }
  return _Image(pInfo->pImageLE2, pInfo->SizeImageLE2, pInfo->pImageBE2, pInfo->SizeImageBE2, pSize);
}

int FLASH_IsBigEndian(void) { return _BigEndian.load(); }

void FLASH_SetBigEndian(int OnOff) { _BigEndian.store(OnOff != 0 ? 1 : 0); }

uint32_t FLASH_GetTime(void) { return SYS_GetTickMs(); }

// Returns -1 without touching the outputs when the library does not offer the entry; otherwise the
// library's own result is passed on. pInfo is not checked here.
int FLASH_GetAlgoId(const ALGO_INFO* pInfo, uint32_t* pNumber, uint32_t* pVariant) {
  auto pf = reinterpret_cast<ZELVO_ENTRY_ALGO_ID*>(ZELVO_GetpFunc(kEntryAlgoId));
  if (pf == nullptr) {
    return -1;
  }
  return pf(pInfo, pNumber, pVariant);
}

const ALGO_INFO* FLASH_GetExtAlgoInfo(uint32_t Kind, uint32_t ExtraCode, uint32_t NumChips, uint32_t BitsPerChip,
                                      uint32_t CoreFamily) {
  auto pf = reinterpret_cast<ZELVO_ENTRY_EXT_ALGO_INFO*>(ZELVO_GetpFunc(kEntryExtAlgoInfo));
  if (pf == nullptr) {
    return nullptr;
  }
  return pf(Kind, ExtraCode, NumChips, BitsPerChip, CoreFamily);
}

// Frees only records marked with FLASH_ALGO_FLAG_COPY; null and unmarked records are left alone,
// so a caller may pass either kind.
void FLASH_FreeAlgoInfoCopy(ALGO_INFO* pInfo) {
  if (pInfo == nullptr || (pInfo->Flags & FLASH_ALGO_FLAG_COPY) == 0) {
    return;
  }
  // pAPI is read from the record, so it has to be freed before the record itself.
  SYS_MEM_Free(pInfo->pAPI);
  SYS_MEM_Free(pInfo);
}

uint32_t FLASH_GetParamValue(uint32_t Kind, const FLASH_PARAM_VALUES* p) {
  if (p == nullptr) {
    return 0;
  }
  switch (Kind) {
    case FLASH_PARAM_BASE:         return p->BaseAddr;
    case FLASH_PARAM_ARG:          return p->Arg;
    case FLASH_PARAM_SECTOR_ADDR:  return p->SectorAddr;
    case FLASH_PARAM_CLOCK:        return p->CPUClock;
    // The divided clocks are whole quotients plus 1, so they are never 0, and an exact multiple is
    // raised as well. With a CPUClock of 48000000, divisor 1000 gives 48001, 909 gives 52806,
    // 909090 gives 53 and 666666 gives 73.
    case FLASH_PARAM_CLOCK_909:    return p->CPUClock / 909u + 1;
    case FLASH_PARAM_CLOCK_909090: return p->CPUClock / 909090u + 1;
    case FLASH_PARAM_CLOCK_1000:   return p->CPUClock / 1000u + 1;
    case FLASH_PARAM_CLOCK_666666: return p->CPUClock / 666666u + 1;
    case FLASH_PARAM_TYPE_VALUE:   return p->TypeValue;
    case FLASH_PARAM_TOTAL_SIZE:   return p->TotalSize;
    case FLASH_PARAM_SECTOR_SIZE:  return p->SectorSize;
    default:                       return 0;  /* kind 0 and unknown kinds */
  }
}
