/*
 * Addresses, byte counts and version numbers as text, and the maker's
 * constants shown by the about dialogs.
 */
#include "UTIL.h"

namespace {

// Buffer sizes are u32 here and i32 in the formatters; a size beyond the i32
// range is used as the largest one, never as a negative one.
inline int32_t _Size32(uint32_t Size) {
  return Size > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)Size;
}

// Formats "<count><sUnit>" with the full 64-bit count (the full engine
// prints integers as 32 bits, so the digits come from the small engine).
int _FormatCount(char* sBuffer, uint32_t BufferSize, uint64_t Count, const char* sUnit) {
  char acNum[24];
  UTIL_Snprintf(acNum, (int32_t)sizeof(acNum), "%llu", (unsigned long long)Count);
  return PRINTF_Snprintf(sBuffer, _Size32(BufferSize), "%s%s", acNum, sUnit);
}

}  // namespace

int UTIL_FormatAddr(char* sBuffer, uint32_t BufferSize, uint64_t Value, int Flags) {
  const char* sPrefix = (Flags & UTIL_FORMAT_ADDR_NO_0X) ? "" : "0x";
  int r;
  if (Value > 0xFFFFFFFFu) {
    r = PRINTF_Snprintf(sBuffer, _Size32(BufferSize), "%s%08X%08X", sPrefix, (uint32_t)(Value >> 32), (uint32_t)Value);
  } else {
    r = PRINTF_Snprintf(sBuffer, _Size32(BufferSize), "%s%08X", sPrefix, (uint32_t)Value);
  }
  if (Flags & UTIL_FORMAT_ADDR_LOWER) {
    UTIL_StrToLower(sBuffer);
    return 0;
  }
  return r;
}

int UTIL_FormatSize(uint64_t NumBytes, char* sBuffer, uint32_t BufferSize) {
  const uint64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
  uint64_t n = NumBytes;

  if (n == 0) {
    return _FormatCount(sBuffer, BufferSize, 0, " Bytes");
  }
  if ((n & (GB - 1)) == 0) {
    return _FormatCount(sBuffer, BufferSize, n / GB, " GB");
  }
  if (n >= GB && (n & (GB / 2 - 1)) == 0) {
    return _FormatCount(sBuffer, BufferSize, n / GB, ".5 GB");
  }
  if ((n & (MB - 1)) == 0) {
    return _FormatCount(sBuffer, BufferSize, n / MB, " MB");
  }
  if (n >= MB && (n & (MB / 2 - 1)) == 0) {
    return _FormatCount(sBuffer, BufferSize, n / MB, ".5 MB");
  }
  if ((n & (KB - 1)) != 0) {
    if (n < KB || (n & (KB / 2 - 1)) != 0) {
      return _FormatCount(sBuffer, BufferSize, n, n == 1 ? " Byte" : " Bytes");
    }
    return _FormatCount(sBuffer, BufferSize, n / KB, ".5 KB");
  }
  return _FormatCount(sBuffer, BufferSize, n / KB, " KB");
}

void UTIL_DecodeVersion(UTIL_VERSION_INFO* pInfo, uint32_t Version) {
  if (pInfo == nullptr) {
    return;
  }
  uint32_t Rev = Version % 100;
  pInfo->Major = (int32_t)(Version / 10000);
  pInfo->Minor = (int32_t)(Version / 100 % 100);
  if (Rev == 0) {
    pInfo->acRevision[0] = 0;
  } else if (Rev <= 26) {
    pInfo->acRevision[0] = (char)('a' + Rev - 1);
    pInfo->acRevision[1] = 0;
  } else {
    UTIL_Snprintf(pInfo->acRevision, (int32_t)sizeof(pInfo->acRevision), "z%.2u", Rev - 26);
  }
}

const char* UTIL_GetCompanyName(void) {
  return "Kovren";
}

int UTIL_GetBuildYear(void) {
  static const char acDate[] = __DATE__;  // "Mmm dd yyyy": the year is the last four characters
  const char* s = acDate + sizeof(acDate) - 5;
  return (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
}
