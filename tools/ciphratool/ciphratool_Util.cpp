/*
 * ciphratool's argument parsing and hex output.
 */
#include "ciphratool.h"

#include "UTIL.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Turns command-line text into bytes and numbers, and bytes back into hex. The parsers fill the
// caller's output and return 0, or report through CT_Error and return -1. CT_Error itself returns
// CT_USAGE, so a command can report and return in one statement. Messages go to stderr, which
// keeps stdout for results.
int CT_Error(const char* sFormat, ...) {
  std::fputs("ciphratool: ", stderr);
  va_list ap;
  va_start(ap, sFormat);
  std::vfprintf(stderr, sFormat, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  return CT_USAGE;
}

int CT_ParseHex(const char* sArg, const char* sWhat, CT_BYTES* pOut) {
  std::string Text;
  if (std::string(sArg) == "-") {
    char ab[65536];
    size_t n;
    while ((n = std::fread(ab, 1, sizeof(ab), stdin)) > 0) {
      Text.append(ab, n);
    }
  } else {
    Text = sArg;
  }
  pOut->clear();
  // Holds the first digit of a pair, or -1 when none is pending. White space may even split a
  // pair: "4 1" gives the byte 0x41.
  int Hi = -1;
  size_t Pos = 0;
  for (char ch : Text) {
    Pos++;
    if (std::isspace((unsigned char)ch)) {
      continue;
    }
    int d = UTIL_HexCharToVal((unsigned char)ch);
    if (d < 0) {
      CT_Error("%s: '%c' at position %zu is not a hex digit", sWhat, ch, Pos);
      return -1;
    }
    if (Hi < 0) {
      Hi = d;
    } else {
      pOut->push_back((uint8_t)(Hi << 4 | d));
      Hi = -1;
    }
  }
  if (Hi >= 0) {
    CT_Error("%s: odd number of hex digits", sWhat);
    return -1;
  }
  return 0;
}

int CT_ParseCount(const char* sArg, const char* sWhat, uint32_t* pValue) {
  char* pEnd = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(sArg, &pEnd, 10);
  // The sign is tested because strtoull accepts "-1" and wraps it to a huge value. errno catches
  // overflow of the 64-bit result, the last test anything beyond 32 bits.
  if (*sArg == '\0' || *sArg == '-' || *pEnd != '\0' || errno != 0 || v > 0xFFFFFFFFull) {
    CT_Error("%s: '%s' is not a count from 0 to 4294967295", sWhat, sArg);
    return -1;
  }
  *pValue = (uint32_t)v;
  return 0;
}

int CT_ParseList(const char* sArg, const char* sWhat, std::vector<uint32_t>* pOut) {
  pOut->clear();
  std::string s(sArg);
  size_t Start = 0;
  for (;;) {
    size_t Comma = s.find(',', Start);
    // An empty item fails in CT_ParseCount, so "", "1," and "1,,2" are all refused.
    std::string Item = s.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start);
    uint32_t v;
    if (CT_ParseCount(Item.c_str(), sWhat, &v) != 0) {
      return -1;
    }
    pOut->push_back(v);
    if (Comma == std::string::npos) {
      break;
    }
    Start = Comma + 1;
  }
  return 0;
}

std::string CT_Hex(const uint8_t* p, size_t n) {
  std::string Out;
  Out.reserve(2 * n);
  for (size_t i = 0; i < n; i++) {
    Out += UTIL_HexDigitChar(p[i] >> 4, 1);
    Out += UTIL_HexDigitChar(p[i], 1);
  }
  return Out;
}

void CT_PrintHex(const uint8_t* p, size_t n) {
  std::string s = CT_Hex(p, n);
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}
