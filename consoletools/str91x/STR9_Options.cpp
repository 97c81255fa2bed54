/* STR9_Options: ZelvoSTR91x's command line, a table of 14 names. */
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "STR9.h"
#include "UTIL.h"

// Filled from the command line and from a selecting first script line, then read by the connect
// sequence. The chain lengths themselves go straight into STR9_IRPre and its companions; only
// their count is kept here.
STR9_SETTINGS STR9_Settings;

namespace {

/* White space, then at least one decimal digit. */
int _ParseDec(const char* s, uint32_t* pValue) {
  while (isspace((unsigned char)*s)) {
    ++s;
  }
  if (!isdigit((unsigned char)*s)) {
    return -1;
  }
  uint64_t v = 0;
  while (isdigit((unsigned char)*s)) {
    v = v * 10 + (uint64_t)(*s++ - '0');
    // Checked after each digit, while the 64-bit value can not have wrapped: 4294967295 passes,
    // 4294967296 fails.
    if (v > 0xFFFFFFFFu) {
      return -1;
    }
  }
  *pValue = (uint32_t)v;
  // Text after the digits is ignored, so "12abc" gives 12.
  return 0;
}

// The unused parameter makes the function fit OPTION's handler type.
int _Usage(const char*) {
  fputs("Available commands:\n"
        "-?                                  Show list of commands\n"
        "-USB <SN>                           Select Zelvo by SN via USB\n"
        "-IP <IPAddress>                     Select Zelvo by IP address\n"
        "-CommandFile <FilePath>             Passes a Commandfile to Zelvo\n"
        "-IRPre <IRPre>                      Scan-Chain Configuration\n"
        "-IRPost <IRPost>                    Scan-Chain Configuration\n"
        "-DRPre <DRPre>                      Scan-Chain Configuration\n"
        "-DRPost <DRPost>                    Scan-Chain Configuration\n",
        stdout);
  return 0;
}

int _Usb(const char* s) {
  if (_ParseDec(s, &STR9_Settings.USBNumber) < 0) {
    fputs("ERROR while parsing value for usb.\n", stdout);
    return -1;
  }
  STR9_Settings.SelectKind = STR9_SELECT_USB;
  return 0;
}

// Leaves SelectKind alone: _SelectAndOpen takes any number other than 0 as a USB selection, unless
// an IP host was chosen.
int _SerialNo(const char* s) {
  if (_ParseDec(s, &STR9_Settings.USBNumber) < 0) {
    fputs("ERROR while parsing value for -SelectEmuBySN.\n", stdout);
    return -1;
  }
  return 0;
}

int _Ip(const char* s) {
  // An equal length is refused too, because strcpy also writes the terminating NUL.
  if (strlen(s) >= sizeof(STR9_Settings.acHost)) {
    printf("ERROR: IP host name '%s' is longer than %d characters.\n", s, (int)sizeof(STR9_Settings.acHost) - 1);
    return -1;
  }
  strcpy(STR9_Settings.acHost, s);
  STR9_Settings.SelectKind = STR9_SELECT_IP;
  return 0;
}

int _File(const char* s) {
  if (strlen(s) >= sizeof(STR9_Settings.acScript)) {
    printf("ERROR: Script file path '%s' is longer than %d characters.\n", s, (int)sizeof(STR9_Settings.acScript) - 1);
    return -1;
  }
  strcpy(STR9_Settings.acScript, s);
  STR9_Settings.HasScript = 1;
  return 0;
}

/* A chain option: its value, its minimum and its texts. */
int _Chain(const char* s, uint32_t* pTo, uint32_t Min, const char* sName) {
  uint32_t v;
  if (_ParseDec(s, &v) < 0) {
    // sName + 1 drops the dash for the name in angle brackets.
    printf("ERROR while parsing value for %s.\nSyntax: %s <%s>\n", sName, sName, sName + 1);
    return -1;
  }
  if (v < Min) {
    printf("ERROR while parsing value for %s. Value has to be >= %d.\n", sName, (int)Min);
    return -1;
  }
  *pTo = v;
  STR9_Settings.NumChainOptions++;
  return 0;
}

int _IRPre(const char* s) { return _Chain(s, &STR9_IRPre, 0, "-IRPre"); }
// 9 and 2 are what the other two STR9 TAPs need behind the flash TAP: 4 + 5 instruction bits and
// one bypass bit each.
int _IRPost(const char* s) { return _Chain(s, &STR9_IRPost, 9, "-IRPost"); }
int _DRPre(const char* s) { return _Chain(s, &STR9_DRPre, 0, "-DRPre"); }
int _DRPost(const char* s) { return _Chain(s, &STR9_DRPost, 2, "-DRPost"); }

struct OPTION {
  const char* sName;
  int (*pf)(const char* sValue);
};
// Names are compared without regard to case and the first match wins. Messages show the handler's
// or the table's spelling, so "-drpost" is reported as "-DRPost".
const OPTION _aOption[] = {
    {"?", _Usage},           {"-?", _Usage},
    {"-USB", _Usb},          {"USB", _Usb},
    {"-SelectEmuBySN", _SerialNo}, {"SelectEmuBySN", _SerialNo},
    {"-IP", _Ip},            {"IP", _Ip},
    {"-CommandFile", _File}, {"-CommanderScript", _File},
    {"-IRPre", _IRPre},      {"-IRPost", _IRPost},
    {"-DRPre", _DRPre},      {"-DRPost", _DRPost},
};

}  // namespace

// Also called by _Preselect with an argument list built from a script line. Parsing stops at the
// first error; values stored before it remain.
int STR9_ParseOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const OPTION* pOpt = nullptr;
    for (const OPTION& o : _aOption) {
      if (UTIL_CompareNoCase(argv[i], o.sName) == 0) {
        pOpt = &o;
        break;
      }
    }
    if (pOpt == nullptr) {
      // Opened only to see whether the argument names a readable file, which then becomes the
      // script.
      FILE* f = fopen(argv[i], "rb");
      if (f == nullptr) {
        printf("Unknown command line option %s.\n", argv[i]);
        return -1;
      }
      fclose(f);
      if (_File(argv[i]) < 0) {
        return -1;
      }
      continue;
    }
    // Handled before the check for a missing value, so that "?" also works as the last argument.
    if (pOpt->pf == _Usage) {
      _Usage(nullptr);
      if (i + 1 < argc) {
        ++i;  /* a name of the table takes the next argument as its value */
      }
      continue;
    }
    if (i + 1 >= argc) {
      printf("Missing command line parameter after command %s.\n", pOpt->sName);
      return -1;
    }
    if (pOpt->pf(argv[++i]) < 0) {
      return -1;
    }
  }
  fflush(stdout);
  return 0;
}
