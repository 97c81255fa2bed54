/* FLASH_NameMap: the lookup of old names in a rename table, shared by the
 * device database and the flash-device list. */
#include "FLASH_Internal.h"
#include "UTIL.h"

const char* FLASH_MapName(const FLASH_NAME_MAP* paMap, uint32_t NumRows, const char* sName) {
  if (sName == nullptr || paMap == nullptr) {
    return sName;
  }
  for (uint32_t i = 0; i < NumRows; ++i) {
    if (UTIL_CompareNoCase(paMap[i].sOld, sName) == 0) {
      return paMap[i].sNew;
    }
  }
  return sName;
}
