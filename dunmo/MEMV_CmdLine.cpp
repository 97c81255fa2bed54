/*
 * MEMV_CmdLine: the pre-parser of the two options "-usb" and "-ip". They
 * change the stored settings before the main window exists; nothing else
 * of the command line is used.
 *
 * An option takes every argument after it up to the next option, joined
 * without separator: "-usb", "1234", "5" give the value "12345".
 */
#include <string.h>

#include "MEMV.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

const MEMV_OPTION _aOption[] = {
    {"-usb", MEMV_OnOptionUSB},
    {"-ip", MEMV_OnOptionIP},
};

/* The digits as a 32-bit number; -1 for an empty text or a value above it. */
int _ParseSerial(const char* sDigits, uint32_t* pValue) {
  const char* s = sDigits;
  int64_t     v = 0;
  if (sDigits[0] == 0 || UTIL_ParseIntInRange(&s, 0, 0xFFFFFFFFll, &v) != 0 || *s != 0) {
    return -1;
  }
  return UTIL_StrToU32(sDigits, pValue);
}

void _FreeArgs(char** papArg, int NumArgs) {
  for (int i = 0; i < NumArgs; i++) {
    SYS_MEM_Free(papArg[i]);
  }
  SYS_MEM_Free(papArg);
}

}  // namespace

const MEMV_OPTION* MEMV_FindOption(const char* sArg) {
  if (sArg == nullptr) {
    return nullptr;
  }
  for (const MEMV_OPTION& o : _aOption) {
    if (UTIL_CompareNoCaseN(sArg, o.sName, (uint32_t)strlen(o.sName)) == 0) {
      return &o;
    }
  }
  return nullptr;
}

int MEMV_OnOptionUSB(const char* sValue) {
  MEMV_SETTINGS s;
  MEMV_LoadSettings(&s);
  if (UTIL_IsDecString(sValue)) {
    uint32_t SerialNo = 0;
    if (_ParseSerial(sValue, &SerialNo) != 0) {
      return -1;  /* the program ends before it shows a window */
    }
    s.USBSerialNo = SerialNo;
    s.USBSelectType = MEMV_SELECT_SN;
  } else {
    memset(s.acNickname, 0, sizeof(s.acNickname));
    UTIL_CopyString(s.acNickname, sValue, sizeof(s.acNickname));
    s.USBSelectType = MEMV_SELECT_NICK;
  }
  s.ConnectMode = MEMV_CONNECT_USB;
  MEMV_SaveSettings(&s);
  return 0;
}

int MEMV_OnOptionIP(const char* sValue) {
  MEMV_SETTINGS s;
  MEMV_LoadSettings(&s);
  memset(s.acHostName, 0, sizeof(s.acHostName));
  UTIL_CopyString(s.acHostName, sValue, sizeof(s.acHostName));
  s.ConnectMode = MEMV_CONNECT_IP;
  MEMV_SaveSettings(&s);
  return 0;
}

int MEMV_PreParseCmdLine(int argc, char** argv) {
  if (argc <= 0 || argv == nullptr) {
    return 0;
  }
  char** papArg = (char**)SYS_MEM_Alloc((uint32_t)(argc + 1) * sizeof(char*), "CLI Parser: PreParsedArgs");
  if (papArg == nullptr) {
    return -1;
  }
  memset(papArg, 0, (size_t)(argc + 1) * sizeof(char*));
  int NumArgs = 0;
  for (int i = 0; i < argc;) {
    size_t Len = strlen(argv[i]);
    int    End = i + 1;
    if (MEMV_FindOption(argv[i]) != nullptr) {
      while (End < argc && MEMV_FindOption(argv[End]) == nullptr) {
        Len += strlen(argv[End]);
        End++;
      }
    }
    if (Len >= 0xFFFFFFFFu) {
      _FreeArgs(papArg, NumArgs);
      return -1;
    }
    char* p = (char*)SYS_MEM_Alloc((uint32_t)Len + 1, "CLI Parser: Buffer");
    if (p == nullptr) {
      _FreeArgs(papArg, NumArgs);
      return -1;
    }
    p[0] = 0;
    for (int k = i; k < End; k++) {
      strcat(p, argv[k]);  /* sized above */
    }
    papArg[NumArgs++] = p;
    i = End;
  }
  int r = 0;
  for (int i = 1; i < NumArgs; i++) {
    const MEMV_OPTION* pOption = MEMV_FindOption(papArg[i]);
    if (pOption == nullptr) {
      continue;
    }
    int Result = pOption->pfHandler(papArg[i] + strlen(pOption->sName));
    if (Result < 0) {
      r = -1;
      break;
    }
    if (Result == 1) {
      break;
    }
  }
  _FreeArgs(papArg, NumArgs);
  return r;
}
