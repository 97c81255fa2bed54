/* CHAINPLAY_Options: the command line. Options are looked up in one table
 * (names compared whole, case ignored); the first argument that names no
 * option must be a readable file and is the SVF file: arguments after it
 * are not read. Selection calls go to the probe library during the parse;
 * their results are not checked. */
#include "CHAINPLAY_Internal.h"

#include "CONSOLE.h"
#include "PROBE.h"
#include "UTIL.h"

namespace {

void _Usage(const char*) { CHAINPLAY_PrintUsage(); }

void _NoAutoExit(const char*) { CHAINPLAY_Settings()->NoAutoExit = 1; }

/* A path too long for the settings is not opened at all: cut short it would
 * name another file, which the log would then empty. */
void _LogFile(const char* sPath) {
  CHAINPLAY_SETTINGS* p = CHAINPLAY_Settings();
  if (UTIL_StrLen(sPath) >= sizeof(p->acLogPath)) {
    CHAINPLAY_CloseLog();
    p->acLogPath[0] = '\0';
    return;
  }
  UTIL_CopyString(p->acLogPath, sPath, sizeof(p->acLogPath));
  CHAINPLAY_OpenLog(p->acLogPath);
}

void _IP(const char* sHost) {
  char ac[CHAINPLAY_MAX_HOST + 1];
  UTIL_CopyString(ac, sHost, sizeof(ac));
  VEZOREVI_SelectIP(ac, 0);
}

/* Blanks, tabs, CR and LF, an optional "-", then decimal digits; 0 to 3 is
 * a USB port, anything else a serial number. */
void _USB(const char* sValue) {
  const char* p = sValue;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
    ++p;
  }
  bool Negative = *p == '-';
  if (Negative) {
    ++p;
  }
  if (*p < '0' || *p > '9') {
    CONSOLE_Printf("ERROR while parsing value for usb.\n");
    return;
  }
  uint32_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (uint32_t)(*p - '0');
  }
  if (Negative) {
    v = 0u - v;
  }
  if (v <= 3) {
    VEZOREVI_SelectUSB(v);
  } else {
    VEZOREVI_EMU_SelectByUSBSN(v);
  }
}

struct OPTION {
  const char* sName;
  void (*pfAction)(const char* sValue);  /* sValue null for options without one */
  int TakesValue;
};

const OPTION _aOption[] = {
    {"/?", _Usage, 0},           {"-?", _Usage, 0},
    {"?", _Usage, 0},            {"-NoAutoExit", _NoAutoExit, 0},
    {"-LogFile", _LogFile, 1},   {"-IP", _IP, 1},
    {"IP", _IP, 1},              {"-USB", _USB, 1},
    {"USB", _USB, 1},            {"SelectEmuBySN", _USB, 1},
    {"-SelectEmuBySN", _USB, 1},
};

const OPTION* _Find(const char* sArg) {
  for (const OPTION& o : _aOption) {
    if (UTIL_CompareNoCase(sArg, o.sName) == 0) {
      return &o;
    }
  }
  return nullptr;
}

}  // namespace

void CHAINPLAY_PrintUsage(void) {
  CONSOLE_Printf("USAGE:\n");
  CONSOLE_Printf("  ChainPlay <filename>\n");
  CONSOLE_Printf("\nAvailable commands:\n");
  CONSOLE_Printf("  -?              Shows usage and available commands\n");
  CONSOLE_Printf("  -NoAutoExit     Prevents auto exiting\n");
  CONSOLE_Printf("  -LogFile        Sets the log file path to <Path>\n");
  CONSOLE_Printf("  -IP             Connect to Zelvo via TCP/IP <IP>\n");
  CONSOLE_Printf("  -USB         \t  Connect to Zelvo via USB <Serial number>\n");
}

int CHAINPLAY_ParseCommandLine(int argc, char** argv) {
  CHAINPLAY_SETTINGS* pS = CHAINPLAY_Settings();
  if (argc <= 1) {
    CHAINPLAY_PrintUsage();
    char ac[CHAINPLAY_MAX_SVF_PATH + 2];
    if (CONSOLE_ReadLine("No file has been passed. Please select a file manually: ", ac, sizeof(ac)) != 0) {
      ac[0] = '\0';  /* the end of input: no file */
    }
    UTIL_CopyString(pS->acSVFPath, ac, sizeof(pS->acSVFPath));
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const OPTION* pOpt = _Find(argv[i]);
    if (pOpt == nullptr) {
      SYS_HANDLE h = SYS_FILE_Open(argv[i], SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
      if (h == SYS_INVALID_HANDLE && !SYS_FILE_Exists(argv[i])) {
        CONSOLE_Printf("ERROR: Unknown command line option %s.\n", argv[i]);
        return -1;
      }
      SYS_FILE_Close(h);  /* a path that exists but cannot be read (a pipe) is refused by the reader */
      UTIL_CopyString(pS->acSVFPath, argv[i], sizeof(pS->acSVFPath));
      return 0;
    }
    if (!pOpt->TakesValue) {
      pOpt->pfAction(nullptr);
      continue;
    }
    if (i + 1 >= argc) {
      CONSOLE_Printf("ERROR: Missing parameter after command line option %s.\n", argv[i]);
      return -1;
    }
    pOpt->pfAction(argv[++i]);
  }
  return 0;
}
