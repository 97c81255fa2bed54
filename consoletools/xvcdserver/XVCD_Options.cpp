/* XVCD_Options: the command line, at most two option pairs: "-Port"/"-p"
 * (decimal or "0x" hex), "-USB" (a serial number when it is decimal digits
 * only, else a nickname) and "-IP" (host, tunnel or nickname), names in
 * any case. No argument, or exactly one, leaves the defaults. */
#include "CONSOLE.h"
#include "UTIL.h"
#include "XVCD_Internal.h"

namespace {

/* The value of "-Port": a whole number that fits a TCP port. */
int _ParsePort(const char* sValue, int* pPort) {
  const char* s = sValue;
  uint64_t v = 0;
  if (UTIL_ParseNumber(&s, &v, UTIL_BASE_DEC) != 0 || *s != 0 || v > 0xFFFF) {
    return -1;
  }
  *pPort = (int)v;
  return 0;
}

void _Select(XVCD_SETTINGS* p, int Kind, const char* sValue) {
  p->SelectKind = Kind;
  UTIL_CopyString(p->acSelect, sValue, sizeof(p->acSelect));
}

int _Usage(const char* sError) {
  CONSOLE_Printf("%s", sError);
  CONSOLE_Printf("Usage: ZelvoXVCDServer > [-Port <PortNo>][-USB <SerialNo/Nickname> | -IP <IPAddr/Tunnel/Nickname>]\n\n");
  return -1;
}
}  // namespace

int XVCD_ParseOptions(int argc, char** argv, XVCD_SETTINGS* pSettings) {
  int NumArgs = argc - 1;
  if (NumArgs <= 1) {
    return 0;
  }
  if (NumArgs > 4) {
    return _Usage("Too many arguments specified.\n");
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* sName = argv[i];
    const char* sValue = argv[i + 1];
    if (UTIL_CompareNoCase(sName, "-Port") == 0 || UTIL_CompareNoCase(sName, "-p") == 0) {
      if (_ParsePort(sValue, &pSettings->Port) != 0) {
        return _Usage("Invalid argument specified.\n");
      }
    } else if (UTIL_CompareNoCase(sName, "-USB") == 0) {
      _Select(pSettings, *sValue != 0 && UTIL_IsDecString(sValue) ? XVCD_SELECT_USB_SN : XVCD_SELECT_USB_NICKNAME,
              sValue);
    } else if (UTIL_CompareNoCase(sName, "-IP") == 0) {
      _Select(pSettings, XVCD_SELECT_IP, sValue);
    } else {
      return _Usage("Invalid argument specified.\n");
    }
  }
  return 0;
}
