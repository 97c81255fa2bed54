/* MON_Parse: the argument parsers the monitor handlers share, and the
 * parse-only seam of the fuzz targets. */
#include <atomic>
#include <cstring>

#include "MON.h"
#include "UTIL.h"

namespace {

// Cuts string arguments out of a command line and pads reply columns, both within the caller's
// buffer size; the atomic flag lets any thread read or switch parse-only mode.
std::atomic<int> _ParseOnly{0};

}  // namespace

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
  // Stopping at n + 1 == BufferSize leaves room for the terminator; the rest of a longer word
  // stays at the cursor. For "a b", 5 in quotes this yields a b.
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
  // No terminator within the buffer: cut the text, add nothing.
  if (Len >= BufferSize) {
    sText[BufferSize - 1] = '\0';
    return;
  }
  // With size 8 and length 5, at most two blanks fit.
  while (NumBlanks-- > 0 && Len + 1 < BufferSize) {
    sText[Len++] = ' ';
  }
  sText[Len] = '\0';
}

void MON_TEST_SetParseOnly(int OnOff) { _ParseOnly.store(OnOff != 0 ? 1 : 0); }
int MON_TEST_IsParseOnly(void) { return _ParseOnly.load(); }
