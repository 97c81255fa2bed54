/*
 * WEBRIN text helpers: MIME types, dates of the HTTP headers (standard form
 * from UTC), URL decoding and encoding, case-blind comparisons.
 */
#include <string.h>
#include <time.h>

#include "UTIL.h"
#include "WEBRIN_Internal.h"

// Converts names, packed timestamps and escaped text into the forms HTTP uses, and matches header
// lines without regard to case. Functions that build text write into the caller's buffer, while
// lookups return pointers into a table or the line passed in. Dates travel as one 32-bit value
// that one function packs and another prints.
static const WEBRIN_MIME _aMime[] = {
  {"gif", "image/gif"}, {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
  {"svg", "image/svg+xml"}, {"htm", "text/html"}, {"html", "text/html"}, {"cgi", "text/html"},
  {"css", "text/css"}, {"txt", "text/plain"}, {"js", "application/x-javascript"},
  {"xml", "text/xml; charset=\"utf-8\""}, {nullptr, nullptr},
};

// A row with a null sExt ends the table. A null table finds nothing, so an unset configured table
// needs no check.
static const char* _Lookup(const WEBRIN_MIME* p, const char* sExt) {
  for (; p && p->sExt; ++p) {
    if (UTIL_CompareNoCase(p->sExt, sExt) == 0) return p->sType;
  }
  return nullptr;
}

// The configured table wins over the built-in one. The text after the last dot counts, so
// "/a.b.js" looks up "js".
const char* WEBRIN_GetMimeType(const char* sName) {
  const char* sDot = strrchr(sName, '.');
  if (sDot == nullptr || sDot[1] == 0) return nullptr;
  const char* s = _Lookup(WEBRIN_GetConfig()->paMimeTypes, sDot + 1);
  return s ? s : _Lookup(_aMime, sDot + 1);
}

// Fields start at bits 25 (year - 1980), 21, 16, 11, 5 and 0 (half seconds, so 7 comes back as 6).
// Apart from the year's lower limit nothing is clamped: an oversized field would spill into its
// neighbour.
uint32_t WEBRIN_MakeDosTime(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  if (Year < 1980) Year = 1980;
  return ((uint32_t)(Year - 1980) << 25) | ((uint32_t)Month << 21) | ((uint32_t)Day << 16) | ((uint32_t)Hour << 11) |
         ((uint32_t)Minute << 5) | ((uint32_t)Second / 2);
}

uint32_t WEBRIN_GetDosTimeUTC(void) {
  time_t t = time(nullptr);
  struct tm tm;
  gmtime_r(&t, &tm);
  return WEBRIN_MakeDosTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

/* Day of the week (0 = Sunday) of a Gregorian date. */
static int _Weekday(int y, int m, int d) {
  // January and February count to the year before, so a leap day comes last. For 29 Feb 2024,
  // 2023+505-20+5+3+29 = 2545, and 2545 % 7 = 4, Thursday.
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[(m - 1) % 12] + d) % 7;
}

void WEBRIN_FormatDate(uint32_t DosTime, char* pBuf) {
  static const char* const asDay[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const asMon[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int Year = (int)(DosTime >> 25) + 1980;
  int Month = (int)((DosTime >> 21) & 15);
  int Day = (int)((DosTime >> 16) & 31);
  // Four bits can also hold 0 and 13 to 15, which would index outside asMon.
  if (Month < 1 || Month > 12) Month = 1;
  if (Day < 1) Day = 1;
  // The text has 29 characters, so pBuf needs 30 bytes.
  UTIL_Snprintf(pBuf, 30, "%s, %u%u %s %u %u%u:%u%u:%u%u GMT", asDay[_Weekday(Year, Month, Day)],
                (unsigned)(Day / 10), (unsigned)(Day % 10), asMon[Month - 1], (unsigned)Year,
                (unsigned)(((DosTime >> 11) & 31) / 10), (unsigned)(((DosTime >> 11) & 31) % 10),
                (unsigned)(((DosTime >> 5) & 63) / 10), (unsigned)(((DosTime >> 5) & 63) % 10),
                (unsigned)(((DosTime & 31) * 2) / 10), (unsigned)(((DosTime & 31) * 2) % 10));
}

static int _Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length is returned because a decoded %00 may sit inside the text. OutSize must be at least
// 1, as the NUL is always written.
int WEBRIN_URLDecode(const char* sIn, char* pOut, int OutSize) {
  int n = 0;
  while (*sIn && n < OutSize - 1) {
    char c = *sIn++;
    if (c == '%') {
      // The second digit is read only after a valid first one, so the scan cannot pass the NUL.
      int h = sIn[0] ? _Hex(sIn[0]) : -1;
      int l = h >= 0 && sIn[1] ? _Hex(sIn[1]) : -1;
      if (l < 0) break;  // an incomplete sequence ends the text
      c = (char)(h * 16 + l);
      sIn += 2;
    } else if (c == '+') {
      c = ' ';
    }
    pOut[n++] = c;
  }
  pOut[n] = 0;
  return n;
}

int WEBRIN_URLEncode(const void* pIn, int InLen, char* pOut, int OutSize) {
  static const char acHex[] = "0123456789ABCDEF";
  const uint8_t* p = (const uint8_t*)pIn;
  int n = 0;
  for (int i = 0; i < InLen; ++i) {
    uint8_t c = p[i];
    bool Keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("!$'()*-._", c);
    // strchr also finds the terminator of its string, so a zero byte would otherwise be kept
    // unescaped.
    if (c == 0) Keep = false;
    if (Keep) {
      if (n + 1 >= OutSize) break;
      pOut[n++] = (char)c;
    } else {
      // An escape goes in whole or not at all, with room left for the NUL.
      if (n + 3 >= OutSize) break;
      pOut[n++] = '%';
      pOut[n++] = acHex[c >> 4];
      pOut[n++] = acHex[c & 15];
    }
  }
  if (OutSize > 0) pOut[n] = 0;
  return n;
}

int WEBRIN__StartsNoCase(const char* s, const char* sPrefix) {
  uint32_t n = (uint32_t)strlen(sPrefix);
  return strlen(s) >= n && UTIL_CompareNoCaseN(s, sPrefix, n) == 0;
}

const char* WEBRIN__FindNoCase(const char* s, const char* sWord) {
  uint32_t n = (uint32_t)strlen(sWord);
  for (; *s; ++s) {
    if (UTIL_CompareNoCaseN(s, sWord, n) == 0) return s;
  }
  return nullptr;
}

// sName carries its colon, so "Upgrade:" does not match a longer header name. The result points
// into sLine and lives as long as it does.
const char* WEBRIN__HeaderValue(const char* sLine, const char* sName) {
  if (!WEBRIN__StartsNoCase(sLine, sName)) return nullptr;
  const char* s = sLine + strlen(sName);
  while (*s == ' ' || *s == '\t') ++s;
  return s;
}
