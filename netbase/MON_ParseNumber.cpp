/* MON_ParseNumber: a decimal or "0x" hex number at a cursor. */
#include "MON_NUMBER.h"
#include "UTIL.h"

// Scans with a private pointer and stores it to *ppCursor only on success, so a failed parse
// leaves the caller's position alone. A failure returns 0, which is also a valid value; the
// unmoved cursor tells them apart.
uint64_t MON_ParseNumber(const char** ppCursor, char* sErr, uint32_t ErrSize) {
  static const char sHexErr[] = "Expected a hexadecimal digit (0-9, A-F) after hex specified \"0x\"";
  static const char sDecErr[] = "Expected an decimal digit (0-9)";
  if (sErr != nullptr && ErrSize > 0) {
    sErr[0] = '\0';
  }
  const char* s = *ppCursor;
  while (*s == ' ' || *s == '\t') {
    ++s;
  }
  uint64_t v = 0;
  const char* sFail = nullptr;
  if (s[0] == '0' && s[1] == 'x') {
    s += 2;
    const char* sStart = s;
    for (int d; (d = UTIL_HexCharToVal((unsigned char)*s)) >= 0; ++s) {
      // Counts digits, not magnitude: a 17th hex digit fails even behind leading zeros.
      if (s - sStart >= 16) {
        sFail = sHexErr;  /* more than 64 bits */
        break;
      }
      v = (v << 4) | (uint64_t)d;
    }
    if (s == sStart) {
      sFail = sHexErr;
    }
  } else {
    const char* sStart = s;
    for (; *s >= '0' && *s <= '9'; ++s) {
      uint64_t d = (uint64_t)(*s - '0');
      // Checked before multiplying, so v never wraps: at v = 1844674407370955161 a digit 5 still
      // passes and a 6 fails.
      if (v > (UINT64_MAX - d) / 10) {
        sFail = sDecErr;
        break;
      }
      v = v * 10 + d;
    }
    if (s == sStart) {
      sFail = sDecErr;
    }
  }
  if (sFail != nullptr) {
    if (sErr != nullptr && ErrSize > 0) {
      UTIL_CopyString(sErr, sFail, ErrSize);
    }
    return 0;
  }
  *ppCursor = s;
  return v;
}
