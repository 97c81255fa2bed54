/* SWOVIEW_CmdLine: the command-line options, one row each, tried in the
 * table's order with the name compared whole (ASCII case ignored). Every
 * option takes the next argument as its value; numbers are read with
 * UTIL_StrToU32 (decimal, or hexadecimal after "0x"), and a value without
 * digits counts as 0. Texts longer than their field are cut. */
#include <string.h>

#include "PRINTF.h"
#include "SWOVIEW.h"
#include "UTIL.h"

namespace {

/* Options whose presence the end of the parse looks at. */
enum : uint32_t { SEEN_CPU = 1u, SEEN_SWO = 2u, SEEN_DEVICE = 4u };

// Turns the argument list into settings in the shared viewer state. The parser looks up each
// option name in a table, lets the row's handler store the value, and collects the row's Seen bit;
// checks that involve several options wait until the loop has ended. Handlers report bad values
// themselves and return 0, and the parser does not look at that result, so a bad value does not
// stop the parse. Errors go through the report function, which has to be installed before parsing
// for the texts to appear.
struct OPTION {
  const char* sName;
  int (*pfHandler)(SWOVIEW_STATE* p, const char* sValue);
  uint32_t Seen;       /* SEEN_* bit it sets */
  bool     Required;   /* a missing value is an error */
};

// Adds the line end only when it is missing. The text is passed as an argument, not as the format,
// so a percent sign in a typed option is printed as it stands.
void _Error(const char* sText) {
  size_t n = strlen(sText);
  SWOVIEW_ReportConnError(n > 0 && sText[n - 1] == '\n' ? "%s" : "%s\n", sText);
}

uint32_t _Number(const char* sValue) {
  uint32_t v = 0;
  UTIL_StrToU32(sValue, &v);  /* no digits: 0 */
  return v;
}

// Rounds to the nearest kHz: 499 Hz gives 0, 500 Hz gives 1. The sum is formed in 64 bits because
// adding 500 to a value near 4294967295 would wrap.
uint32_t _KHz(uint32_t Hz) { return (uint32_t)(((uint64_t)Hz + 500) / 1000); }

int _CPUFreq(SWOVIEW_STATE* p, const char* s) {
  p->CPUSpeedKHz = _KHz(_Number(s));
  return 0;
}

int _SWOAttach(SWOVIEW_STATE* p, const char* s) {
  p->AttachValue = _Number(s);
  return 0;
}

int _SWOFreq(SWOVIEW_STATE* p, const char* s) {
  // The entry behind the 30 compatible speeds holds the requested speed, so clearing that list
  // leaves it alone. Below 500 Hz it becomes 0, which means none.
  p->aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS] = _KHz(_Number(s));
  return 0;
}

// Replaces the whole mask with one bit: port 3 gives 0x8. A bad value is reported and leaves the
// mask as it was; the range check also keeps the shift below 32.
int _ITMPort(SWOVIEW_STATE* p, const char* s) {
  uint32_t v = 0;
  if (UTIL_StrToU32(s, &v) != 0) {
    _Error("Error while parsing <ITMPort>\n");
  } else if (v >= SWOVIEW_NUM_PORTS) {
    _Error("<ITMPort> out of bounds (0-31).\n");
  } else {
    p->PortMask.store(1u << v);
  }
  return 0;
}

int _Device(SWOVIEW_STATE* p, const char* s) {
  UTIL_CopyString(p->acDevice, s, sizeof(p->acDevice));
  return 0;
}

int _SettingsFile(SWOVIEW_STATE* p, const char* s) {
  UTIL_CopyString(p->acProjectFile, s, sizeof(p->acProjectFile));
  return 0;
}

int _ScriptFile(SWOVIEW_STATE* p, const char* s) {
  UTIL_CopyString(p->acScriptFile, s, sizeof(p->acScriptFile));
  return 0;
}

// Opens the file at once, so it is created or truncated even when a later option ends the parse
// with an error.
int _OutputFile(SWOVIEW_STATE*, const char* s) {
  char acPath[SWOVIEW_MAX_PATH];
  UTIL_CopyString(acPath, s, sizeof(acPath));
  SWOVIEW_OpenOutputFile(acPath);
  return 0;
}

// Shares the mask with "-itmport", so the later of the two options wins.
int _ITMMask(SWOVIEW_STATE* p, const char* s) {
  p->PortMask.store(_Number(s));
  return 0;
}

// An all-digit value is a serial number, anything else a nickname. The select type records which
// one the connect procedure uses.
int _USB(SWOVIEW_STATE* p, const char* s) {
  if (UTIL_IsDecString(s)) {
    p->USBSerialNo = _Number(s);
    p->USBSelectType = SWOVIEW_SELECT_BY_SN;
  } else {
    UTIL_CopyString(p->acNickname, s, sizeof(p->acNickname));
    p->USBSelectType = SWOVIEW_SELECT_BY_NICK;
  }
  p->ConnectMode = SWOVIEW_CONNECT_USB;
  return 0;
}

int _IP(SWOVIEW_STATE* p, const char* s) {
  UTIL_CopyString(p->acHost, s, sizeof(p->acHost));
  p->ConnectMode = SWOVIEW_CONNECT_IP;
  return 0;
}

const OPTION _aOption[] = {
    {"-cpufreq", _CPUFreq, SEEN_CPU, false},
    {"-swoattach", _SWOAttach, 0, true},
    {"-swofreq", _SWOFreq, SEEN_SWO, false},
    {"-itmport", _ITMPort, 0, false},
    {"-device", _Device, SEEN_DEVICE, false},
    {"-SettingsFile", _SettingsFile, 0, false},
    {"-ZelvoScriptFile", _ScriptFile, 0, false},
    {"-OutputFile", _OutputFile, 0, false},
    {"-itmmask", _ITMMask, 0, false},
    {"-usb", _USB, 0, false},
    {"-ip", _IP, 0, false},
};

const OPTION* _Find(const char* sName) {
  for (const OPTION& o : _aOption) {
    if (UTIL_CompareNoCase(o.sName, sName) == 0) {
      return &o;
    }
  }
  return nullptr;
}

}  // namespace

int SWOVIEW_ParseCmdLine(int argc, char** argv) {
  SWOVIEW_STATE* p = SWOVIEW_GetState();
  uint32_t Seen = 0;
  // The value is taken unseen, even if it looks like an option: in "-usb -ip host", "-ip" becomes
  // the nickname and "host" is looked up as an option.
  for (int i = 1; i < argc; i += 2) {
    const OPTION* o = _Find(argv[i]);
    if (o == nullptr) {
      char ac[SWOVIEW_MAX_PATH + 64];
      UTIL_Snprintf(ac, sizeof(ac), "Command line option %s is not supported.\n", argv[i]);
      _Error(ac);
      // Settings read so far stay, and the checks below still run, so an unknown option alone does
      // not make the result -1.
      break;
    }
    if (i + 1 >= argc) {
      if (o->Required) {
        char ac[128];
        UTIL_Snprintf(ac, sizeof(ac), "Missing command line parameter after command '%s'.\n", o->sName);
        _Error(ac);
        return SWOVIEW_ERR_GENERAL;
      }
      break;
    }
    o->pfHandler(p, argv[i + 1]);
    Seen |= o->Seen;
  }
  // Checked after the loop so that the two options may come in either order.
  if (p->AttachValue != 0 && p->aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS] == 0) {
    _Error("-swoattach cannot be specified without -swofreq.\n");
    return SWOVIEW_ERR_GENERAL;
  }
  if ((Seen & (SEEN_CPU | SEEN_SWO | SEEN_DEVICE)) == (SEEN_CPU | SEEN_SWO | SEEN_DEVICE)) {
    p->AutoStart = 1;
  }
  return 0;
}
