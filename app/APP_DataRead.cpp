/*
 * Reading target memory into a new data window: the whole flash, the
 * selected sectors, or an address range (asked for, or from the command
 * line). The reads are the target operations'; a read that failed opens
 * no window.
 */
#include "APP_DATA.h"
#include "APP_PARVI.h"

#include "PRINTF.h"
#include "TARGET.h"
#include "UTIL.h"

namespace {

void _Show(MEMAREA* pImg, const char* sTitle) {
  if (pImg != nullptr && APP_CreateDataWindow(nullptr, pImg, sTitle) == nullptr) {
    MEMAREA_Delete(pImg);
  }
}

}  // namespace

void APP_ReadChipIntoWindow(void) { _Show(TARGET_ReadChip(), "Target memory (Entire flash chip)"); }

void APP_ReadSectorsIntoWindow(void) { _Show(TARGET_ReadSectors(), "Target memory (Selected sectors)"); }

void APP_ReadRangeIntoWindow(const char* sArg) {
  uint64_t Start, End;
  if (APP_GetReadRangeArgs(sArg, &Start, &End) != 0) {
    return;
  }
  char acTitle[64];
  UTIL_Snprintf(acTitle, sizeof(acTitle), "Target memory (0x%llX - 0x%llX)", (unsigned long long)Start,
                (unsigned long long)End);
  /* both lie within 32 bits: APP_GetReadRangeArgs refuses anything else */
  _Show(TARGET_ReadRange((uint32_t)Start, (uint32_t)End), acTitle);
}
