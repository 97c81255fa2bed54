/* QLOG_Options: the options record, the interface names, the number
 * parsers and the command line. */
#include <ctype.h>
#include <string.h>

#include "CONSOLE.h"
#include "QLOG.h"
#include "UTIL.h"

// Holds the one options record that the command line and the prompts fill in and the session code
// later reads. A reset must come first, because the parser writes just the fields whose options
// appear and the rest must already mean "not given". Text numbers pass through one digit parser,
// which the decimal and hex front ends wrap with their own error message.
QLOG_OPTIONS QLOG_Options;

namespace {

struct IfName {
  const char* sName;
  int Value;
};
// Searched from the front without regard to case; the numbers are what QLOG_Connect passes to the
// interface selection.
const IfName _aIfNames[] = {{"JTAG", 0}, {"SWD", 1}, {"UART", 3}, {"FINE", 3}, {"ICSP", 4}, {"SPI", 5}, {"C2", 6}};

int _Error(const char* sText) {
  CONSOLE_Printf("\nERROR: %s", sText);
  return -1;
}

int _Missing(const char* sOption) {
  CONSOLE_Printf("\nERROR: Missing command line parameter after option \"%s\".\n", sOption);
  return -1;
}

void _PrintOptionList(void) {
  CONSOLE_Printf("Available options:\n");
  CONSOLE_Printf("-Device <devicename>\n");
  CONSOLE_Printf("-If <ifname>\n");
  CONSOLE_Printf("-Speed <speed>\n");
  CONSOLE_Printf("-USB <sn/nickname>\n");
  CONSOLE_Printf("-IP <sn/hostname/nickname>\n");
  CONSOLE_Printf("-QuorlAddress <QuorlAddress>\n");
  CONSOLE_Printf("-QuorlSearchRanges \"<Rangestart> <RangeSize>[, <Range1Start> <Range1Size>, ...]\n\"");
  CONSOLE_Printf("-QuorlChannel <QuorlChannel>\n");
  CONSOLE_Printf("-ZelvoScriptFile <PathToScript>\n");
  CONSOLE_Printf("<OutFilename>\n");
}

// An empty string is not a number here, so callers must decide for themselves what it means.
bool _AllDigits(const char* s) {
  if (*s == '\0') {
    return false;
  }
  for (; *s != '\0'; ++s) {
    if (!isdigit((unsigned char)*s)) {
      return false;
    }
  }
  return true;
}

// Reads the whole string or fails: a blank, a sign or a trailing letter gives -1 and leaves
// *pValue untouched. With Hex, "0x1F" and "1F" both give 1 * 16 + 15 = 31, while "0x" alone fails
// because nothing follows the prefix.
int _ParseDigits(const char* s, uint32_t* pValue, bool Hex) {
  if (Hex && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s += 2;
  }
  if (*s == '\0') {
    return -1;
  }
  uint64_t v = 0;
  for (; *s != '\0'; ++s) {
    int c = (unsigned char)*s;
    int d;
    if (isdigit(c)) {
      d = c - '0';
    } else if (Hex && isxdigit(c)) {
      d = tolower(c) - 'a' + 10;
    } else {
      return -1;
    }
    v = v * (Hex ? 16u : 10u) + (uint64_t)d;
    // Tested after each digit, so the 64-bit value cannot wrap: "4294967296" stands at 429496729
    // before its last digit, then becomes 4294967296 and is refused.
    if (v > 0xFFFFFFFFu) {
      return -1;
    }
  }
  *pValue = (uint32_t)v;
  return 0;
}

}  // namespace

// Zero and empty text stand for "not given", except for the interface: 0 is JTAG, so -1 marks it
// open and makes the prompts ask. Channel 1 is the default.
void QLOG_ResetOptions(void) {
  memset(&QLOG_Options, 0, sizeof(QLOG_Options));
  QLOG_Options.TargetIF = -1;
  QLOG_Options.ChannelIndex = 1;
}

int QLOG_ParseInterface(const char* sName) {
  for (const IfName& e : _aIfNames) {
    if (UTIL_CompareNoCase(sName, e.sName) == 0) {
      return e.Value;
    }
  }
  return -1;
}

int QLOG_ParseDec(const char* sText, uint32_t* pValue) {
  if (_ParseDigits(sText, pValue, false) != 0) {
    CONSOLE_Printf("\nERROR: Expected a dec value\n");
    return -1;
  }
  return 0;
}

int QLOG_ParseHex(const char* sText, uint32_t* pValue) {
  if (_ParseDigits(sText, pValue, true) != 0) {
    CONSOLE_Printf("\nERROR: Expected a hex value\n");
    return -1;
  }
  return 0;
}

// Returns 0 to go on, 1 after the option list and -1 after a printed error; QLOG_Main ends on the
// last two. A value is taken as it stands, even if it looks like an option.
int QLOG_ParseOptions(int argc, char** argv) {
  QLOG_OPTIONS& o = QLOG_Options;
  for (int i = 1; i < argc; ++i) {
    const char* sArg = argv[i];
    const char* sValue = i + 1 < argc ? argv[i + 1] : nullptr;
    auto Is = [sArg](const char* sName) { return UTIL_CompareNoCase(sArg, sName) == 0; };
    if (Is("-?") || Is("?")) {
      _PrintOptionList();
      return 1;
    }
    if (Is("-Device")) {
      if (sValue == nullptr) {
        return _Missing("-Device");
      }
      UTIL_CopyString(o.acDevice, sValue, sizeof(o.acDevice));
    } else if (Is("-if")) {
      if (sValue == nullptr) {
        return _Missing("-If");
      }
      o.TargetIF = QLOG_ParseInterface(sValue);
      if (o.TargetIF < 0) {
        return _Error("Could not parse target interface.\n");
      }
    } else if (Is("-Speed")) {
      uint32_t v = 0;
      if (sValue == nullptr) {
        return _Missing("-Speed");
      }
      // Speed is kept as a signed 32-bit number, so values above 0x7FFFFFFF are refused before the
      // cast.
      if (QLOG_ParseDec(sValue, &v) != 0 || v > 0x7FFFFFFFu) {
        return _Error("Could not parse interface speed.\n");
      }
      o.Speed = (int32_t)v;
    } else if (Is("-SelectEmuBySN") || Is("-USB")) {
      if (sValue == nullptr) {
        return _Missing("-USB");
      }
      // An empty value goes to the number parser to be refused instead of becoming an empty
      // nickname. Digits too large for 32 bits are an error too, not a nickname.
      if (sValue[0] == '\0' || _AllDigits(sValue)) {
        uint32_t v = 0;
        if (QLOG_ParseDec(sValue, &v) != 0) {
          return _Error("Could not parse serial number.\n");
        }
        o.SerialNo = v;
        o.SelectKind = 0;
      } else {
        UTIL_CopyString(o.acNickname, sValue, sizeof(o.acNickname));
        o.SelectKind = 1;
      }
    } else if (Is("-IP")) {
      if (sValue == nullptr) {
        return _Missing("-IP");
      }
      o.IPMode = 1;
      UTIL_CopyString(o.acHost, sValue, sizeof(o.acHost));
    } else if (Is("-QuorlAddress")) {
      if (sValue == nullptr) {
        return _Missing("-QuorlAddress");
      }
      if (QLOG_ParseHex(sValue, &o.CBAddr) != 0) {
        return _Error("Could not parse Quorl address.\n");
      }
      o.CBAddrGiven = 1;
    } else if (Is("-QuorlSearchRanges")) {
      if (sValue == nullptr) {
        return _Missing("-QuorlSearchRange");
      }
      UTIL_Snprintf(o.acRangesCmd, (int32_t)sizeof(o.acRangesCmd), "SetQuorlSearchRanges %s", sValue);
    } else if (Is("-QuorlChannel")) {
      if (sValue == nullptr) {
        return _Missing("-QuorlChannel");
      }
      uint32_t v = 0;
      // The silent parser is used because failure is no error here: "4294967296" does not fit and
      // becomes a channel name. Index -1 makes the channel selection compare names.
      if (_AllDigits(sValue) && _ParseDigits(sValue, &v, false) == 0 && v <= 0x7FFFFFFFu) {
        o.ChannelIndex = (int32_t)v;
      } else {
        o.ChannelIndex = -1;
        UTIL_CopyString(o.acChannelName, sValue, sizeof(o.acChannelName));
      }
    } else if (Is("-ZelvoScriptFile")) {
      if (sValue == nullptr) {
        return _Missing("-ZelvoScriptFile");
      }
      UTIL_CopyString(o.acScriptFile, sValue, sizeof(o.acScriptFile));
    } else {
      // The first argument that matches no option is the file name, even with a leading dash, so
      // options must come before it.
      UTIL_CopyString(o.acOutFile, sArg, sizeof(o.acOutFile));
      return 0;  /* the output file ends the options */
    }
    // Steps over the value that the matched option has just used.
    ++i;
  }
  return 0;
}
