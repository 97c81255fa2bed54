/*
 * "-usb" and "-ip": the connection override. The text is the probe (a USB
 * serial number, port 0..3 or nickname; a host) and, behind a ":", the
 * gang modules 1..24 to work on, separated by commas. The override is
 * stored whole or not at all: a text that names no probe or a module list
 * that is not plain numbers up to 24 fails the option.
 */
#include "CMDLINE.h"

#include <cstring>

#include "APP.h"
#include "APP_CONNECT.h"
#include "UTIL.h"

namespace {

#define FIRST_PART_MAX 63  /* characters of the probe's part */
#define NUM_MODULES    24

int _Refuse(const char* sOption, const char* sText, const char* sWhy) {
  APP_ErrorOutf("%s %s: %s", sOption, sText, sWhy);
  return -1;
}

/* "1,2,5": the modules' flags; false for an empty list, another character
 * or a number above 24. */
bool _ParseModules(const char* s, uint8_t* paSel) {
  if (*s == 0) {
    return false;
  }
  for (;;) {
    if (!UTIL_IsDigit(*s)) {
      return false;
    }
    uint32_t v = 0;
    for (; UTIL_IsDigit(*s); ++s) {
      v = v * 10 + (uint32_t)(*s - '0');
      if (v > NUM_MODULES) {
        return false;
      }
    }
    if (v > 0) {
      paSel[v - 1] = 1;
    }
    if (*s == 0) {
      return true;
    }
    if (*s != ',') {
      return false;
    }
    ++s;
  }
}

/* Clears the settings and splits the text into the probe's part and the
 * module list: -1 after the reason was reported. */
int _Split(const char* sOption, const char* sText, char* acFirst, APP_CONNECT_SETTINGS* pSettings) {
  std::memset(pSettings, 0, sizeof(*pSettings));
  const char* p = sText;
  UTIL_EatWhite(&p);
  const char* pColon = std::strchr(p, ':');
  size_t n = pColon != nullptr ? (size_t)(pColon - p) : std::strlen(p);
  while (n > 0 && UTIL_IsSpace(p[n - 1])) {
    --n;
  }
  if (n == 0) {
    return _Refuse(sOption, sText, "a probe must be named");
  }
  if (n > FIRST_PART_MAX) {
    return _Refuse(sOption, sText, "the probe's name is longer than 63 characters");
  }
  std::memcpy(acFirst, p, n);
  acFirst[n] = 0;
  if (pColon != nullptr && pColon[1] != 0) {
    if (!_ParseModules(pColon + 1, pSettings->aModuleSel)) {
      return _Refuse(sOption, sText, "the modules must be numbers 1 to 24 separated by ','");
    }
    pSettings->UseModuleSelection = 1;
  }
  return 0;
}

}  // namespace

int CMDLINE_OnUSB(const char* sText, int, int) {
  APP_CONNECT_SETTINGS s;
  char acFirst[FIRST_PART_MAX + 1];
  if (_Split("-usb", sText, acFirst, &s) != 0) {
    return -1;
  }
  if (UTIL_IsDecString(acFirst)) {
    uint64_t v = 0;
    for (const char* q = acFirst; *q != 0; ++q) {
      v = v * 10 + (uint64_t)(*q - '0');
      if (v > 0xFFFFFFFFull) {
        return _Refuse("-usb", sText, "the serial number does not fit 32 bits");
      }
    }
    s.HostIF = v > 3 ? APP_HOSTIF_USB_SN : APP_HOSTIF_USB_PORT;
    s.Number = (uint32_t)v;
  } else {
    if (UTIL_StrLen(acFirst) >= sizeof(s.acNickname)) {
      return _Refuse("-usb", sText, "a nickname has at most 31 characters");
    }
    s.HostIF = APP_HOSTIF_USB_NICK;
    UTIL_CopyString(s.acNickname, acFirst, sizeof(s.acNickname));
  }
  APP_OverrideConnectSettings(&s);
  return 0;
}

int CMDLINE_OnIP(const char* sText, int, int) {
  APP_CONNECT_SETTINGS s;
  char acFirst[FIRST_PART_MAX + 1];
  if (_Split("-ip", sText, acFirst, &s) != 0) {
    return -1;
  }
  s.HostIF = APP_HOSTIF_IP;
  UTIL_CopyString(s.acHostName, acFirst, sizeof(s.acHostName));
  APP_OverrideConnectSettings(&s);
  return 0;
}
