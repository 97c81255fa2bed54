/*
 * GUISRV: the probe-picture names, the check of client pages and links,
 * and the growth rule of the open-object list.
 */
#include <string.h>
#include <strings.h>

#include <string>

#include "GUISRV.h"

/* Entry 0 is the generic picture of the family, entry 1 the on-board
 * variant; its name is nine characters long with one blank. */
static const char* const _asPicture[GUISRV_NUM_PICTURES] = {
    "Zelvo",           "Zelvo Lit",        "Zelvo BASE",      "Zelvo PLUS",      "Zelvo PRO",
    "Zelvo ULTRA",     "Zelvo WIFI",       "Zelvo EDU",       "Zelvo EDU Mini",  "Zelvo Mini",
    "Zelvo Trace",     "Zelvo Trace PRO",  "Zelvo Trace Arc", "Zelvo Vorder",    "Zelvo Vorder PRO",
    "Zelvo Vorder AUTO","Zelvo Vorder Duo", "Zelvo Flasher",   "Zelvo Flasher ATE","Zelvo Flasher Hub",
    "Zelvo Isolator",  "Zelvo Nano",       "Zelvo Bridge"};

const char* GUISRV_GetPictureName(int Index) {
  return (Index >= 0 && Index < GUISRV_NUM_PICTURES) ? _asPicture[Index] : nullptr;
}

static int _FindExact(const char* sName) {
  for (int i = 0; i < GUISRV_NUM_PICTURES; i++) {
    if (strcasecmp(sName, _asPicture[i]) == 0) {
      return i;
    }
  }
  return -1;
}

int GUISRV_FindProbePicture(const char* sName) {
  if (sName == nullptr) {
    return 0;
  }
  int i = _FindExact(sName);
  if (i >= 0) {
    return i;
  }
  std::string OnBoard = _asPicture[1];
  std::string Hyphen = OnBoard;
  size_t Blank = Hyphen.find(' ');
  if (Blank != std::string::npos) {
    Hyphen[Blank] = '-';
  }
  if (strncasecmp(sName, OnBoard.c_str(), 9) == 0 || strncasecmp(sName, Hyphen.c_str(), 9) == 0) {
    return 1;
  }
  return 0;
}

int GUISRV_IsWebAddress(const char* sUrl) {
  if (sUrl == nullptr) {
    return 0;
  }
  const char* p = sUrl;
  if (strncasecmp(p, "https://", 8) == 0) {
    p += 8;
  } else if (strncasecmp(p, "http://", 7) == 0) {
    p += 7;
  } else {
    return 0;
  }
  /* the host: letters, digits, "-" and "." (an IPv6 literal in brackets);
   * at least one character, ended by the end, ":", "/", "?" or "#" */
  size_t n = 0;
  if (*p == '[') {
    const char* pClose = strchr(p, ']');
    if (pClose == nullptr || pClose == p + 1) {
      return 0;
    }
    n = (size_t)(pClose - p) + 1;
  } else {
    while ((p[n] >= 'a' && p[n] <= 'z') || (p[n] >= 'A' && p[n] <= 'Z') || (p[n] >= '0' && p[n] <= '9') || p[n] == '-' ||
           p[n] == '.') {
      n++;
    }
  }
  if (n == 0) {
    return 0;
  }
  char c = p[n];
  if (c != 0 && c != ':' && c != '/' && c != '?' && c != '#') {
    return 0;
  }
  for (const char* q = sUrl; *q != 0; q++) {
    if ((unsigned char)*q <= ' ' || *q == 0x7F) {
      return 0;  // no blanks or control characters anywhere
    }
  }
  return 1;
}

int GUISRV_GrowOpenListSize(int Current) {
  if (Current >= GUISRV_OPEN_LIST_MAX) {
    return 0;
  }
  int n = Current * 2;
  return n > GUISRV_OPEN_LIST_MAX ? GUISRV_OPEN_LIST_MAX : n;
}
