/* FLASHDEV_Layout: the sector layout of a chip line, up to 8 groups each
 * ended by ";": a hexadecimal sector size (clamped to 0..0x10000000), an
 * optional decimal count in square brackets (missing, 0 or unclosed: 1) and
 * an optional ",offset" (hexadecimal, from the chip start). An offset
 * counts only for a later group and when it differs from the end of the
 * groups before (0 = directly behind them); it moves the running end to
 * offset + count x size. */
#include <cstring>

#include "FLASHDEV_Internal.h"
#include "PARSE.h"

namespace {

const uint32_t kMaxSectorSize = 0x10000000u;

const char* _SkipBlanks(const char* s, const char* pEnd) {
  while (s < pEnd && (*s == ' ' || *s == '\t')) {
    ++s;
  }
  return s;
}

const char* _SkipHex(const char* s, const char* pEnd) {
  s = _SkipBlanks(s, pEnd);
  while (s < pEnd && PARSE_HexDigitValue(*s) >= 0) {
    ++s;
  }
  return _SkipBlanks(s, pEnd);
}

/* The group [s, pEnd) into a region; Running is the end of the groups before. */
FLASH_SECTOR_REGION _ParseGroup(const char* s, const char* pEnd, bool First, uint64_t* pRunning) {
  FLASH_SECTOR_REGION r = {1, PARSE_GetHexClamped(s, 0, kMaxSectorSize), 0};
  s = _SkipHex(s, pEnd);
  if (s < pEnd && *s == '[') {
    uint64_t Count = 0;
    const char* p = _SkipBlanks(s + 1, pEnd);
    while (p < pEnd && PARSE_IsDigit(*p)) {
      Count = Count * 10 + (uint64_t)(*p++ - '0');
      if (Count > 0xFFFFFFFFu) {
        Count = 0xFFFFFFFFu;
      }
    }
    p = _SkipBlanks(p, pEnd);
    if (p < pEnd && *p == ']') {
      r.NumSectors = Count != 0 ? (uint32_t)Count : 1;
      s = _SkipBlanks(p + 1, pEnd);
    } else {
      s = p;
    }
  }
  uint64_t Size = (uint64_t)r.NumSectors * r.SectorSize;
  if (!First && s < pEnd && *s == ',') {
    uint32_t Off = PARSE_GetHexClamped(s + 1, 0, 0xFFFFFFFFu);
    if (Off != 0 && Off != *pRunning) {
      r.Offset = Off;
      *pRunning = (uint64_t)Off + Size;
      return r;
    }
  }
  *pRunning += Size;
  return r;
}

}  // namespace

void FLASHDEV_ParseLayout(const char* sLayout, FLASH_SECTOR_REGION* paRegions) {
  std::memset(paRegions, 0, FLASH_MAX_REGIONS * sizeof(FLASH_SECTOR_REGION));
  if (sLayout == nullptr) {
    return;
  }
  uint64_t Running = 0;
  const char* s = sLayout;
  for (int n = 0; n < FLASH_MAX_REGIONS; ++n) {
    const char* pEnd = std::strchr(s, ';');
    if (pEnd == nullptr) {
      return;  /* text behind the last ";" */
    }
    paRegions[n] = _ParseGroup(s, pEnd, n == 0, &Running);
    s = pEnd + 1;
  }
}
