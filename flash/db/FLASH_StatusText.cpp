/* FLASH_StatusText: the texts of the status words RAM code reports per
 * command, one table shared by every type that runs RAM code. */
#include "FLASH.h"
#include "UTIL.h"

namespace {

const char* const _asStatus[] = {
    "",                              /* 0: success */
    "(block verification error)",   "(item verification error)", "(timeout occurred)", "(program error)",
    "(program 1 over 0)",           "(sector is locked)",        "(erase error)",      "(no flash memory)",
};

}  // namespace

const char* FLASH_GetRAMCodeStatusText(int32_t Status, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return "";
  }
  if (Status < 0) {
    PRINTF_Snprintf(sBuf, BufSize, "Unspecified error #%d", (int)(0 - (int64_t)Status));
  } else if ((uint32_t)Status < sizeof(_asStatus) / sizeof(_asStatus[0])) {
    UTIL_CopyString(sBuf, _asStatus[Status], BufSize);
  } else {
    UTIL_CopyString(sBuf, "(unspecified error)", BufSize);
  }
  return sBuf;
}
