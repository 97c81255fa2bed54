/* TOSKEL_Options: Toskel's command line, a table of names each taking one
 * value, compared whole ignoring ASCII case after leading white space. */
#include <stdio.h>
#include <string.h>

#include "TOSKEL.h"
#include "UTIL.h"

namespace {

// Names are synonyms when they share a number: UART and FINE both store 3, so the settings do not
// keep which one was typed.
struct INTERFACE_NAME {
  const char* sName;
  int         Interface;
};

const INTERFACE_NAME _aInterface[] = {
    {"JTAG", 0}, {"SWD", 1},          {"UART", 3},    {"FINE", 3},   {"2-wire-JTAG-PIC32", 4}, {"ICSP", 4},
    {"SPI", 5},  {"C2", 6},           {"cJTAG", 7},   {"MC2WJTAG_TDI", 10}, {"2-wire", 10},
};

/* Copies a value into a field; a value that does not fit is refused rather
 * than cut (a cut name would run another script or reach another probe). */
int _Copy(const char* sOpt, const char* sVal, char* sField, uint32_t FieldSize) {
  // The >= keeps one byte for the terminator: a 128-byte field takes 127 characters and refuses
  // 128.
  if (strlen(sVal) >= FieldSize) {
    printf("Option '%s': Invalid value\n", sOpt);
    return -1;
  }
  UTIL_CopyString(sField, sVal, FieldSize);
  return 0;
}

/* A whole text as a number (decimal, or hexadecimal after "0x"). */
int _Number(const char* sVal, int64_t* pValue) {
  const char* s = sVal;
  uint64_t v;
  // The parser moves s past what it consumed, so a leftover character means the text was not
  // wholly a number: 4000k stops at the k and fails. *pValue is written only on success.
  if (UTIL_ParseNumber(&s, &v, UTIL_BASE_DEC) < 0 || *s != '\0') {
    return -1;
  }
  *pValue = (int64_t)v;
  return 0;
}

int _Operation(const char* sOpt, const char* sVal, TOSKEL_SETTINGS* pS) {
  return _Copy(sOpt, sVal, pS->acOperation, sizeof(pS->acOperation));
}

int _ScriptFile(const char* sOpt, const char* sVal, TOSKEL_SETTINGS* pS) {
  return _Copy(sOpt, sVal, pS->acScriptFile, sizeof(pS->acScriptFile));
}

// Splits at the first '=', so B=x=y gives key B and value x=y. An empty key or an empty value is a
// syntax error.
int _SetConfigVal(const char* sOpt, const char* sVal, TOSKEL_SETTINGS* pS) {
  const char* pEq = strchr(sVal, '=');
  if (pEq == nullptr || pEq == sVal || pEq[1] == '\0') {
    printf("%s: Syntax error\n", sOpt);
    return -1;
  }
  size_t KeyLen = (size_t)(pEq - sVal), ValLen = strlen(pEq + 1);
  // All three blocks come from the pool, so the error path frees nothing; whatever was obtained
  // stays with the pool.
  auto* pNode = (TOSKEL_KEY_VAL*)OTALLOC_Alloc(pS->pPool, sizeof(TOSKEL_KEY_VAL));
  auto* sKey = (char*)OTALLOC_Alloc(pS->pPool, (uint32_t)KeyLen + 1);
  auto* sValue = (char*)OTALLOC_Alloc(pS->pPool, (uint32_t)ValLen + 1);
  if (pNode == nullptr || sKey == nullptr || sValue == nullptr) {
    printf("%s: Failed to allocate memory\n", sOpt);
    return -1;
  }
  memcpy(sKey, sVal, KeyLen);
  memcpy(sValue, pEq + 1, ValLen);
  pNode->sKey = sKey;
  pNode->sVal = sValue;
  // Prepending needs no tail pointer but reverses the order, and _RunScript walks the list from
  // its head. A repeated key is not merged: both pairs stay in the list.
  pNode->pNext = pS->pKeyVals;
  pS->pKeyVals = pNode;
  return 0;
}

int _Interface(const char* sOpt, const char* sVal, TOSKEL_SETTINGS* pS) {
  int Interface = TOSKEL_InterfaceByName(sVal);
  // Must be tested before the cast below, because -1 as uint32_t equals TOSKEL_TIF_NONE.
  if (Interface < 0) {
    printf("Option '%s': Unknown interface '%s'\n", sOpt, sVal);
    return -1;
  }
  pS->Interface = (uint32_t)Interface;
  return 0;
}

int _Speed(const char* sOpt, const char* sVal, TOSKEL_SETTINGS* pS) {
  if (UTIL_CompareNoCase(sVal, "adaptive") == 0) {
    pS->Speed = TOSKEL_SPEED_ADAPTIVE;
    return 0;
  }
  // The range is 0 to 0xFFFD: 65533 is stored, while 65534 is refused.
  int64_t v;
  /* the two values above the kHz range mean "none" and "adaptive" */
  if (_Number(sVal, &v) < 0 || v < 0 || v >= TOSKEL_SPEED_NONE) {
    printf("Option '%s': Invalid value\n", sOpt);
    return -1;
  }
  pS->Speed = (uint32_t)v;
  return 0;
}

int _IP(const char* sOpt, const char* sVal, TOSKEL_SETTINGS* pS) {
  if (_Copy(sOpt, sVal, pS->acHost, sizeof(pS->acHost)) < 0) {
    return -1;
  }
  // Set only once the address fitted. -IP and -USB both write HostIF, so the later of the two on
  // the command line decides how _SelectProbe connects.
  pS->HostIF = TOSKEL_HOST_IP;
  return 0;
}

int _USB(const char* sOpt, const char* sVal, TOSKEL_SETTINGS* pS) {
  // Skipping one minus sign sends a signed number down the serial path instead of making it a
  // nickname.
  const char* sDigits = sVal[0] == '-' ? sVal + 1 : sVal;
  pS->HostIF = TOSKEL_HOST_USB;
  if (UTIL_IsDecString(sDigits)) {
    int64_t v;
    // The range spans both the signed and the unsigned 32-bit spelling of a serial number; the
    // cast below wraps negatives, so -1 would be stored as 4294967295.
    if (_Number(sVal, &v) < 0 || v < -0x80000000LL || v > 0xFFFFFFFFLL) {
      printf("ERROR while parsing value for usb.\n");
      return -1;
    }
    // Values below 4 take another route in _SelectProbe, which passes them to VEZOREVI_SelectUSB
    // rather than looking them up as a serial number.
    pS->SerialNo = (uint32_t)v;
    pS->USBSelect = TOSKEL_USB_SERIAL;
    return 0;
  }
  if (_Copy(sOpt, sVal, pS->acNickname, sizeof(pS->acNickname)) < 0) {
    return -1;
  }
  pS->USBSelect = TOSKEL_USB_NICKNAME;
  return 0;
}

int _Module(const char*, const char* sVal, TOSKEL_SETTINGS* pS) {
  int64_t v;
  if (_Number(sVal, &v) < 0 || v < -0x80000000LL || v > 0x7FFFFFFFLL) {
    printf("ERROR while parsing value for <ModuleIndex>.\n");
    return -1;
  }
  pS->ModuleIndex = (int32_t)v;
  // A separate flag is needed because 0 is an acceptable index and also what the cleared settings
  // hold.
  pS->HasModule = 1;
  return 0;
}

struct OPTION {
  const char* sName;
  // sOpt is the argument as typed, so messages show the user's own spelling.
  int (*pfAction)(const char* sOpt, const char* sVal, TOSKEL_SETTINGS* pS);
};

const OPTION _aOption[] = {
    {"-Operation", _Operation}, {"-ScriptFile", _ScriptFile}, {"-SetConfigVal", _SetConfigVal},
    {"-TIF", _Interface},       {"-If", _Interface},          {"-Speed", _Speed},
    {"-IP", _IP},               {"-USB", _USB},               {"-Module", _Module},
};

// Leaves *pi on the value it consumed, so that the caller's ++i lands on the next option: -TIF at
// 1 with swd at 2 returns with *pi at 2, and parsing goes on at 3.
int _ParseOne(int argc, char** argv, int* pi, TOSKEL_SETTINGS* pS) {
  const char* sArg = argv[*pi];
  const char* sName = sArg;
  UTIL_EatWhite(&sName);
  for (const OPTION& o : _aOption) {
    if (UTIL_CompareNoCase(sName, o.sName) != 0) {
      continue;
    }
    // Only the end of the list counts as a missing value. In "-TIF -Speed", the text -Speed is
    // taken as the interface name.
    if (*pi + 1 >= argc) {
      printf("Missing parameter after command line option '%s'\n", sArg);
      return -1;
    }
    *pi += 1;
    return o.pfAction(sArg, argv[*pi], pS);
  }
  printf("Unknown command line option: %s\n", sArg);
  return -1;
}

}  // namespace

// Failure has to be negative, since 0 is the number of JTAG.
int TOSKEL_InterfaceByName(const char* sName) {
  for (const INTERFACE_NAME& n : _aInterface) {
    if (UTIL_CompareNoCase(sName, n.sName) == 0) {
      return n.Interface;
    }
  }
  return -1;
}

// Must run before TOSKEL_ParseOptions, which allocates pairs from pPool. Interface needs its own
// "none" value because a zeroed field would mean JTAG. The pool must outlive any use of pKeyVals.
void TOSKEL_InitSettings(TOSKEL_SETTINGS* pS, OTALLOC* pPool) {
  memset(pS, 0, sizeof(*pS));
  pS->Interface = TOSKEL_TIF_NONE;
  pS->Speed = TOSKEL_SPEED_NONE;
  pS->HostIF = TOSKEL_HOST_USB;
  pS->pPool = pPool;
}

// Stops at the first bad option and leaves earlier ones applied. An empty command line succeeds;
// _WithProbe reports a missing interface, speed or script file later.
int TOSKEL_ParseOptions(int argc, char** argv, TOSKEL_SETTINGS* pS) {
  for (int i = 1; i < argc; ++i) {
    if (_ParseOne(argc, argv, &i, pS) < 0) {
      printf("Error while parsing command line\n");
      return -1;
    }
  }
  return 0;
}
