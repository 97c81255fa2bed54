/* MON_Parse: the argument parsers the monitor handlers share, and the
 * parse-only seam of the fuzz targets. */
#include <atomic>
#include <cstring>

#include "MON.h"
#include "UTIL.h"

namespace {

std::atomic<int> _ParseOnly{0};

}  // namespace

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

void MON_ParseString(const char** ppCursor, char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return;
  }
  const char* s = *ppCursor;
  while (*s == ' ' || *s == '\t') {
    ++s;
  }
  bool Quoted = *s == '"';
  if (Quoted) {
    ++s;
  }
  uint32_t n = 0;
  while (*s != '\0' && *s != '\r' && *s != '\n' && n + 1 < BufferSize) {
    if (*s == '"') {
      ++s;  /* consumed */
      break;
    }
    if (!Quoted && (*s == ' ' || *s == '\t' || *s == ',')) {
      break;
    }
    sBuffer[n++] = *s++;
  }
  sBuffer[n] = '\0';
  while (*s == ' ' || *s == '\t') {
    ++s;
  }
  if (*s == ',') {
    ++s;
  }
  *ppCursor = s;
}

void MON_PadBlanks(char* sText, uint32_t NumBlanks, uint32_t BufferSize) {
  if (sText == nullptr || BufferSize == 0) {
    return;
  }
  size_t Len = strnlen(sText, BufferSize);
  if (Len >= BufferSize) {
    sText[BufferSize - 1] = '\0';
    return;
  }
  while (NumBlanks-- > 0 && Len + 1 < BufferSize) {
    sText[Len++] = ' ';
  }
  sText[Len] = '\0';
}

void MON_TEST_SetParseOnly(int OnOff) { _ParseOnly.store(OnOff != 0 ? 1 : 0); }
int MON_TEST_IsParseOnly(void) { return _ParseOnly.load(); }
