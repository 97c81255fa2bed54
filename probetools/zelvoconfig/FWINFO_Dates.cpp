/* FWINFO_Dates: the compile date after "compiled " in a firmware string,
 * its comparison in minutes and its cell text. The parser reads numbers in
 * place and steps over fixed widths, as the firmware strings are laid out
 * ("Mar 21 2024 14:05:33", "Mar  1 2024 ...", "Jan 02 2023BTL"); it never
 * steps past the end of the text. */
#include <string.h>

#include "FWINFO.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "UTIL.h"
#include "ZELVOCONFIG_Internal.h"

namespace {

const char* const _asMonth[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const uint8_t _FullDate = FW_DATE_FILLED | FW_DATE_MONTH | FW_DATE_TIME;

const char* _Skip(const char* p, uint32_t n) {
  while (n > 0 && *p != '\0') {
    p++;
    n--;
  }
  return p;
}

const char* _SkipWhite(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
    p++;
  }
  return p;
}

/* The decimal number at p, without moving on; false when no digit is there.
 * Values beyond Max read as Max. */
bool _Number(const char* p, uint32_t Max, uint32_t* pValue) {
  if (*p < '0' || *p > '9') {
    return false;
  }
  uint32_t v = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    v = v > Max ? v : v * 10 + (uint32_t)(*p - '0');
  }
  *pValue = v > Max ? Max : v;
  return true;
}

/* Appends a part, joined with one blank to a text that is not empty. */
void _AppendPart(char* sBuf, uint32_t BufSize, const char* sPart) {
  if (sBuf[0] != '\0') {
    UTIL_AppendString(sBuf, " ", BufSize);
  }
  UTIL_AppendString(sBuf, sPart, BufSize);
}

int _Parse(const char* sText, FW_DATE* pDate) {
  const char* p = sText != NULL ? strstr(sText, "compiled ") : NULL;
  if (p == NULL) {
    return FWINFO_ERR_GENERAL;
  }
  p += 9;
  for (int i = 0; i < 12; i++) {
    if (UTIL_CompareNoCaseN(p, _asMonth[i], 3) == 0) {
      pDate->Month = (uint8_t)(i + 1);
      pDate->Flags |= FW_DATE_MONTH;
      if (strncmp(p, _asMonth[i], 3) != 0) {
        pDate->Flags |= FW_DATE_INVALIDATED;  /* "MAR": not the firmware's own spelling */
      }
      break;
    }
  }
  uint32_t v = 0;
  p = _SkipWhite(_Skip(p, 4));
  if (!_Number(p, 0xFF, &v)) {
    return FWINFO_ERR_GENERAL;
  }
  pDate->Day = (uint8_t)v;
  p = _SkipWhite(_Skip(p, 2));
  if (!_Number(p, 0xFFFF, &v)) {
    return FWINFO_ERR_GENERAL;
  }
  pDate->Year = (uint16_t)v;
  const char* pAfterYear = _Skip(p, 4);
  if (pAfterYear - p == 4 && strncmp(pAfterYear, "BTL", 3) == 0) {
    pDate->Flags |= FW_DATE_BOOTLOADER;
    return 0;
  }
  p = _SkipWhite(pAfterYear);
  if (!_Number(p, 0xFF, &v)) {
    return FWINFO_ERR_GENERAL;
  }
  pDate->Hour = (uint8_t)v;
  p = _Skip(p, 3);
  if (!_Number(p, 0xFF, &v)) {
    return FWINFO_ERR_GENERAL;
  }
  pDate->Minute = (uint8_t)v;
  p = _Skip(p, 3);
  if (!_Number(p, 0xFF, &v)) {
    return FWINFO_ERR_GENERAL;
  }
  pDate->Second = (uint8_t)v;
  pDate->Flags |= FW_DATE_TIME;
  return 0;
}

}  // namespace

/* A text that cannot be read whole leaves no half date behind ("0 Mar 0"). */
int FWINFO_Parse(const char* sText, FW_DATE* pDate) {
  memset(pDate, 0, sizeof(*pDate));
  int r = _Parse(sText, pDate);
  if (r != 0) {
    memset(pDate, 0, sizeof(*pDate));
  }
  return r;
}

void FWINFO_Set(const char* sText, EMU_INFO* pInfo) {
  if (sText == NULL || sText[0] == '\0') {
    return;
  }
  FWINFO_Parse(sText, &pInfo->ProbeFW);
  pInfo->ProbeFW.Flags |= FW_DATE_FILLED;
  pInfo->sHostFWLink = NULL;
  if (FWINFO_IS_PROGRAMMER_SN(pInfo->SerialNo)) {
    pInfo->HostFW.Flags &= (uint8_t)~FW_DATE_FILLED;
    pInfo->sHostFWLink = FWINFO_PROGRAMMER_LINK;
    return;
  }
  if ((pInfo->HostFW.Flags & FW_DATE_FILLED) == 0) {
    char acHost[256];
    acHost[0] = '\0';
    VEZOREVI_GetEmbeddedFWString(sText, acHost, sizeof(acHost));
    acHost[sizeof(acHost) - 1] = '\0';
    FWINFO_Parse(acHost, &pInfo->HostFW);
    pInfo->HostFW.Flags |= FW_DATE_FILLED;  /* asked once: an unknown firmware stays without a date */
  }
}

int FWINFO_IsComparable(const FW_DATE* pDate) { return (pDate->Flags & _FullDate) == _FullDate ? 1 : 0; }

int64_t FWINFO_ToMinutes(const FW_DATE* pDate) {
  if (!FWINFO_IsComparable(pDate)) {
    return -1;
  }
  return (int64_t)pDate->Minute + (int64_t)pDate->Hour * 60 + (int64_t)pDate->Day * 1440 +
         (int64_t)pDate->Month * 44640 + (int64_t)pDate->Year * 535680 - 1071406080;
}

/* Whether a date can be compared is asked of its flags, not of the minutes:
 * a date before 2000 may come out at -1 minutes. */
int FWINFO_Compare(const FW_DATE* pDate, const FW_DATE* pOther) {
  if (!FWINFO_IsComparable(pDate) || !FWINFO_IsComparable(pOther)) {
    return FWINFO_INCOMPARABLE;
  }
  int64_t a = FWINFO_ToMinutes(pDate);
  int64_t b = FWINFO_ToMinutes(pOther);
  return b < a ? FWINFO_NEWER : a < b ? FWINFO_OLDER : FWINFO_EQUAL;
}

void FWINFO_Format(char* sBuf, uint32_t BufSize, const FW_DATE* pDate, const FW_DATE* pOther) {
  if (sBuf == NULL || BufSize == 0) {
    return;
  }
  sBuf[0] = '\0';
  uint8_t f = pDate->Flags;
  if ((f & FW_DATE_FILLED) && (f & FW_DATE_MONTH) && pDate->Month >= 1 && pDate->Month <= 12) {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%d %s %d", (int)pDate->Year, _asMonth[pDate->Month - 1], (int)pDate->Day);
  }
  if (!(f & FW_DATE_FILLED) || !(f & FW_DATE_TIME) || (f & FW_DATE_INVALIDATED)) {
    if (f & FW_DATE_BOOTLOADER) {
      _AppendPart(sBuf, BufSize, "(BTL)");
    }
    if (f & FW_DATE_INVALIDATED) {
      _AppendPart(sBuf, BufSize, "(Invalidated)");
    }
    return;
  }
  if (f & FW_DATE_BOOTLOADER) {
    _AppendPart(sBuf, BufSize, "(BTL)");
  } else {
    char acTime[16];
    PRINTF_Snprintf(acTime, sizeof(acTime), "%02d:%02d", (int)pDate->Hour, (int)pDate->Minute);
    _AppendPart(sBuf, BufSize, acTime);
  }
  if (pOther != NULL) {
    int c = FWINFO_Compare(pDate, pOther);
    if (c == FWINFO_NEWER) {
      _AppendPart(sBuf, BufSize, "(New)");
    } else if (c == FWINFO_OLDER) {
      _AppendPart(sBuf, BufSize, "(Old)");
    }
  }
}
