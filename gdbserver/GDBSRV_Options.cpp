/* GDBSRV_Options: the command line of the GDB server. One table row per
 * option {name, value kind, name in the messages, handler}; names match the
 * whole argument without regard to case. A handler gets the value text
 * (null when an optional value is absent) and returns 0, 1 ("-listprobes"
 * done) or -1 after printing its error. Values are cut to their fields. */
#include <cstring>

#include "GDBSRV.h"
#include "GDBSRV_Internal.h"
#include "OUT.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

// Turns the program's arguments into fields of the process-wide settings record; the start script
// and one telnet port go to the command-line state record instead. GDBSRV_ParseCommandLine walks
// the arguments from left to right, finds the row of each and uses its value kind to decide
// whether the next argument is consumed, then calls the handler. Handlers write straight into the
// records, so a later option overrides an earlier one, and what was stored before an error stays
// stored. Defaults have to be in place before the parse, because fields without an option are not
// touched.
enum VALUE_KIND { NO_VALUE, VALUE, OPTIONAL_VALUE };

typedef int HANDLER(GDBSRV_SETTINGS& S, const char* sValue, const char* sMsgName);

// With kind VALUE the handler can rely on a non-null text. With OPTIONAL_VALUE it has to cope with
// null itself, unless the parser deals with the missing value first, as it does for "-excdbg".
struct OPTION {
  const char* sName;
  VALUE_KIND  Kind;
  const char* sMsgName;  /* name in the "Missing ..." and "Expected an digit ..." texts */
  HANDLER*    pfHandler;
};

/* An edition that can ask shows each error and warning line of the parser
 * in a box as well (and waits for its answer). */
void _Ask(const char* sCaption, const char* sText) {
  // The answer is dropped: the box only holds up the parser until the user has seen the text, and
  // the outcome is the same for the button and for closing the box.
  if (GDBSRV_UIHasAsk()) {
    GDBSRV_UIAsk(sText, sCaption, "OK", nullptr, 0, GDBSRV_ICON_WARNING, -1);
  }
}

// The -1 is GDBSRV_CMDLINE_ERROR, so a handler can return this result directly and the parse ends
// with it.
int _Fail(const char* sText) {
  char ac[512];
  UTIL_Snprintf(ac, sizeof(ac), "%s\nGDB Server will close.", sText);
  // The finished text goes through "%s" because it must not be read as a format string itself.
  OUT_Error("%s", ac);
  _Ask("Error", ac);
  return -1;
}

int _FailDigit(const char* sMsgName) {
  char ac[128];
  UTIL_Snprintf(ac, sizeof(ac), "Expected an digit (0-9) after option \"%s\".", sMsgName);
  return _Fail(ac);
}

/* A number by the number parser (blanks, "-", "0x"): 0, or the digit error. */
int _Number(const char* sValue, const char* sMsgName, uint32_t* pValue) {
  const char* s = sValue;
  uint64_t v = 0;
  // *pValue is written only on success, so a field keeps its former value after a digit error. The
  // number is read with 64 bits and its low 32 bits are kept: 4294967297 would be stored as 1.
  if (UTIL_ParseNumber(&s, &v, UTIL_BASE_DEC) != 0) {
    return _FailDigit(sMsgName);
  }
  *pValue = (uint32_t)v;
  return 0;
}

/* The value starts with the keyword (case ignored) and no letter, digit or
 * '_' follows it: 1 and *ppRest behind it. */
int _IsKeyword(const char* sValue, const char* sKeyword, const char** ppRest = nullptr) {
  // "USB=123" matches "USB" and leaves "=123" as the rest, while "USB1" does not match because a
  // digit follows. The length test has to come before the look at sValue[n], which would otherwise
  // lie behind the end of a shorter value.
  size_t n = std::strlen(sKeyword);
  if (UTIL_CompareNoCaseN(sValue, sKeyword, (uint32_t)n) != 0 || std::strlen(sValue) < n ||
      UTIL_IsIdentChar((unsigned char)sValue[n])) {
    return 0;
  }
  if (ppRest != nullptr) {
    *ppRest = sValue + n;
  }
  return 1;
}

// Equal length is required as well, so "-s" cannot be taken for "-speed" or "-silent".
int _IsWord(const char* sValue, const char* sWord) { return UTIL_CompareNoCase(sValue, sWord) == 0 &&
                                                           std::strlen(sValue) == std::strlen(sWord); }

/* A flag option sets one field to a fixed value. */
template <int32_t GDBSRV_SETTINGS::*Field, int32_t Value>
int _Set(GDBSRV_SETTINGS& S, const char*, const char*) {
  // Field and value are template arguments, so each table row gets its own function with the plain
  // HANDLER signature. It fits int32_t fields only; LocalhostOnly is a uint32_t, which is why
  // "-noLocalhostOnly" uses a lambda.
  S.*Field = Value;
  return 0;
}

template <uint32_t GDBSRV_SETTINGS::*Field>
int _SetNumber(GDBSRV_SETTINGS& S, const char* sValue, const char* sMsgName) {
  return _Number(sValue, sMsgName, &(S.*Field));
}

// N has to be the exact array length of the field, or the row does not compile. Changing the size
// of such a field in GDBSRV_SETTINGS therefore means changing the number in its table rows too.
template <size_t N, char (GDBSRV_SETTINGS::*Field)[N]>
int _SetText(GDBSRV_SETTINGS& S, const char* sValue, const char*) {
  UTIL_CopyString(S.*Field, sValue, (uint32_t)N);
  return 0;
}

// "-x" and "-xc" share one script buffer and one flag, so the last of the two on the command line
// replaces both the text and the mode.
int _InitScript(const char* sValue, int Every) {
  GDBSRV_CMDLINE_STATE& C = *GDBSRV_GetCmdLineState();
  UTIL_CopyString(C.acInitScript, sValue, sizeof(C.acInitScript));
  C.ScriptEveryConnection = Every;
  return 0;
}
int _X(GDBSRV_SETTINGS&, const char* sValue, const char*) { return _InitScript(sValue, 0); }
int _XC(GDBSRV_SETTINGS&, const char* sValue, const char*) { return _InitScript(sValue, 1); }

int _QuorlPort(GDBSRV_SETTINGS&, const char* sValue, const char* sMsgName) {
  return _Number(sValue, sMsgName, &GDBSRV_GetCmdLineState()->QuorlTelnetPort);
}

int _If(GDBSRV_SETTINGS& S, const char* sValue, const char*) {
  static const struct { const char* sKeyword; int32_t TIF; } aTIF[] = {
      {"SWD", 1}, {"JTAG", 0}, {"cJTAG", 7}, {"FINE", 3}, {"2-wire-JTAG-PIC32", 4}, {"ICSP", 4}};
  // Comparison starts at the first character, so "cJTAG" is not caught by the "JTAG" row, and the
  // order of these rows does not matter. Two names lead to the same interface 4.
  for (const auto& r : aTIF) {
    if (_IsKeyword(sValue, r.sKeyword)) {
      S.TargetInterface = r.TIF;
      return 0;
    }
  }
  return _Fail("Invalid value for option \"-if\" found.");
}

/* USB serial number (decimal digits only) or nickname of at most MaxNick
 * characters: 0, or 1 when the digits could not be read. */
int _SelectUSB(GDBSRV_SETTINGS& S, const char* sRest, uint32_t MaxNick) {
  // Digits alone always mean a serial number, so a nickname needs at least one other character. An
  // empty text that passes as a digit string is refused here.
  if (UTIL_IsDecString(sRest)) {
    const char* s = sRest;
    uint64_t v = 0;
    if (sRest[0] == '\0' || UTIL_ParseNumber(&s, &v, UTIL_BASE_DEC) != 0) {
      return 1;
    }
    S.SerialNumber = (uint32_t)v;
    S.SelectMode = 1;
  } else {
    // The size passed includes the terminating zero: MaxNick 31 fills the 32 bytes of acNickname,
    // so no caller may pass more than 31.
    UTIL_CopyString(S.acNickname, sRest, MaxNick + 1);
    S.SelectMode = 2;
  }
  return 0;
}

int _Select(GDBSRV_SETTINGS& S, const char* sValue, const char*) {
  const char* s = nullptr;
  if (_IsKeyword(sValue, "USB", &s)) {
    // Mode 0, the first probe, is set before the rest is read, so a plain "USB" also cancels a
    // serial number or nickname chosen by an earlier option. "USB=1234" then ends with SelectMode
    // 1 and SerialNumber 1234.
    S.SerialNumber = 0;
    S.SelectMode = 0;
    S.HostInterface = 1;
    UTIL_SkipWhite(&s);
    if (*s != '\0') {
      // The result is ignored, which makes the "=" optional: "USB 1234" in one argument selects
      // the same probe as "USB=1234".
      UTIL_EatChar(&s, '=');
      UTIL_SkipWhite(&s);
      if (_SelectUSB(S, s, 30) != 0) {
        return _Fail("Expected an digit (0-9) after option \"-select USB=\".");
      }
    }
    return 0;
  }
  if (_IsKeyword(sValue, "IP", &s)) {
    S.acIPHost[0] = '\0';
    UTIL_SkipWhite(&s);
    // Without "=" the host stays empty; "IP=" alone gives "localhost", and any text after it
    // replaces that.
    if (UTIL_EatChar(&s, '=') == 0) {
      UTIL_CopyString(S.acIPHost, "localhost", sizeof(S.acIPHost));
      UTIL_SkipWhite(&s);
      if (*s != '\0') {
        UTIL_CopyString(S.acIPHost, s, sizeof(S.acIPHost));
      }
    }
    S.HostInterface = 2;
    return 0;
  }
  return _Fail("Invalid value for option \"-select\" found.");
}

// Here the whole value is the serial number or nickname, with no keyword in front. Without a value
// the first probe is used.
int _USB(GDBSRV_SETTINGS& S, const char* sValue, const char*) {
  S.SelectMode = 0;
  S.SerialNumber = 0;
  S.HostInterface = 1;
  if (sValue != nullptr && _SelectUSB(S, sValue, 31) != 0) {
    return _Fail("Error while parsing value for -USB.");
  }
  return 0;
}

int _IP(GDBSRV_SETTINGS& S, const char* sValue, const char*) {
  S.HostInterface = 2;
  if (sValue == nullptr) {
    S.acIPHost[0] = '\0';
  } else {
    // An option without a value stores an empty host, whereas an empty argument ("-IP" followed by
    // "") stores "localhost".
    UTIL_CopyString(S.acIPHost, sValue[0] != '\0' ? sValue : "localhost", sizeof(S.acIPHost));
  }
  return 0;
}

int _Endian(GDBSRV_SETTINGS& S, const char* sValue, const char*) {
  if (_IsKeyword(sValue, "big")) {
    S.Endian = 1;
  } else if (_IsKeyword(sValue, "little")) {
    S.Endian = 0;
  } else {
    return _Fail("Invalid value for option \"-endian\" found.");
  }
  return 0;
}

int _CPU(GDBSRV_SETTINGS& S, const char* sValue, const char*) {
  static const char* const asWord[] = {"Auto", "ARM7_9", "Cortex-A_R", "Cortex-M", "RX600"};
  // The index in asWord is the stored CPUFamily, so "Cortex-M" gives 3. A new word belongs at the
  // end, together with a higher loop bound; inserting one would renumber the families after it.
  for (int32_t i = 0; i < 5; ++i) {
    if (_IsWord(sValue, asWord[i])) {
      S.CPUFamily = i;
      return 0;
    }
  }
  return _Fail("Unknown value for option \"-CPU\" found.");
}

int _LocalhostOnly(GDBSRV_SETTINGS& S, const char* sValue, const char* sMsgName) {
  // Set first because the bare option means 1; a given number then overwrites it, so
  // "-LocalhostOnly 0" switches the restriction off.
  S.LocalhostOnly = 1;
  return sValue != nullptr ? _Number(sValue, sMsgName, &S.LocalhostOnly) : 0;
}

int _Speed(GDBSRV_SETTINGS& S, const char* sValue, const char* sMsgName) {
  // One field carries three meanings: 0 for automatic, 0xFFFF for adaptive and other values as
  // kHz. Typing 65535 as a number therefore stores the same speed value as "adaptive".
  if (_IsKeyword(sValue, "auto")) {
    S.SpeedKHz = 0;
    S.SpeedAuto = 1;
    return 0;
  }
  if (_IsKeyword(sValue, "adaptive")) {
    S.SpeedKHz = 0xFFFF;
    S.SpeedAdaptive = 1;
    return 0;
  }
  return _Number(sValue, sMsgName, &S.SpeedKHz);
}

int _Log(GDBSRV_SETTINGS& S, const char* sValue, const char*) {
  UTIL_CopyString(S.acLogFile, sValue, sizeof(S.acLogFile));
  S.LogGiven = 1;
  return 0;
}

int _TerminalPort(GDBSRV_SETTINGS& S, const char* sValue, const char*) {
  uint32_t v = 0;
  if (_Number(sValue, "-SEMIPort", &v) != 0) {
    return -1;
  }
  S.TerminalPort = (int32_t)v;
  return 0;
}

int _Device(GDBSRV_SETTINGS& S, const char* sValue, const char*) {
  const char* pQ = std::strchr(sValue, '?');
  // Cleared first so that a second "-device" without a "?" does not inherit the parameters of the
  // one before.
  S.acDeviceParams[0] = '\0';
  // "Dev1?a=b" gives the name "Dev1" and the parameters "?a=b". 127 characters are the most that
  // fit with the terminating zero; with a later "?" the plain copy cuts the name before reaching
  // it.
  if (pQ != nullptr && pQ - sValue <= 127) {
    UTIL_CopyStringN(S.acDeviceName, sValue, (uint32_t)(pQ - sValue), sizeof(S.acDeviceName));
  } else {
    UTIL_CopyString(S.acDeviceName, sValue, sizeof(S.acDeviceName));  /* the first 127 characters */
  }
  if (pQ != nullptr) {
    UTIL_CopyString(S.acDeviceParams, pQ, sizeof(S.acDeviceParams));
  }
  S.DeviceGiven = 1;
  return 0;
}

int _JTAGConf(GDBSRV_SETTINGS& S, const char* sValue, const char*) {
  const char* s = sValue;
  uint64_t IRPre = 0;
  uint64_t DRPre = 0;
  // IR comes first, DR second: "4,1" stores JTAGIRPre 4 and JTAGDRPre 1. Both are parsed into
  // locals, so an error in the second number leaves the earlier pair whole.
  if (UTIL_ParseNumber(&s, &IRPre, UTIL_BASE_DEC) != 0) {
    return _FailDigit("-JTAGConf");
  }
  UTIL_SkipWhite(&s);
  UTIL_EatChar(&s, ',');
  if (UTIL_ParseNumber(&s, &DRPre, UTIL_BASE_DEC) != 0) {
    return _FailDigit("-JTAGConf");
  }
  S.JTAGIRPre = (int32_t)IRPre;
  S.JTAGDRPre = (int32_t)DRPre;
  return 0;
}

int _Timeout(GDBSRV_SETTINGS& S, const char* sValue, const char* sMsgName) {
  if (sValue == nullptr) {
    S.NoTimeout = 0;
    S.TimeoutMs = 0;
    return 0;
  }
  return _Number(sValue, sMsgName, &S.TimeoutMs);
}

// The value is never null here: the parser sets the step count itself when the option stands
// alone.
int _ExcDbg(GDBSRV_SETTINGS& S, const char* sValue, const char* sMsgName) {
  return _Number(sValue, sMsgName, &S.ExcDbgSteps);
}

int _ListProbes(GDBSRV_SETTINGS&, const char* sValue, const char*) {
  if (GDBSRV_ListProbes(sValue) < 0) {
    return _Fail("Error while creating the list of connected debug probes.");
  }
  // This nonzero result ends the parse at once, so arguments behind "-listprobes" are not looked
  // at.
  return GDBSRV_CMDLINE_DONE;
}

int _PowerTarget(GDBSRV_SETTINGS& S, const char* sValue, const char* sMsgName) {
  uint32_t v = 0;
  if (_Number(sValue, sMsgName, &v) != 0) {
    return -1;
  }
  S.PowerTargetMs = (int32_t)v;
  return 0;
}

using G = GDBSRV_SETTINGS;

// Names have to differ by more than case, since the first matching row wins. Flag rows leave the
// message name empty because they have no value that could be missing or malformed.
const OPTION _aOption[] = {
    {"-x", VALUE, "-x", _X},
    {"-xc", VALUE, "-xc", _XC},
    {"-scriptfile", VALUE, "-scriptfile", _SetText<260, &G::acProbeScriptFile>},
    {"-zelvoscriptfile", VALUE, "-zelvoscriptfile", _SetText<260, &G::acProbeScriptFile>},
    {"-port", VALUE, "-port", _SetNumber<&G::GDBPort>},
    {"-quorltelnetport", VALUE, "-quorltelnetport", _QuorlPort},
    {"-if", VALUE, "-if", _If},
    {"-select", VALUE, "-select", _Select},
    {"-USB", OPTIONAL_VALUE, "-USB", _USB},
    {"-IP", OPTIONAL_VALUE, "-IP", _IP},
    {"-endian", VALUE, "-endian", _Endian},
    {"-CPU", VALUE, "-CPU", _CPU},
    {"-LocalhostOnly", OPTIONAL_VALUE, "-LocalhostOnly", _LocalhostOnly},
    {"-noLocalhostOnly", NO_VALUE, "", [](G& S, const char*, const char*) { S.LocalhostOnly = 0; return 0; }},
    {"-speed", VALUE, "-speed", _Speed},
    {"-log", VALUE, "-log", _Log},
    {"-logtofile", NO_VALUE, "", _Set<&G::LogToFile, 1>},
    {"-nologtofile", NO_VALUE, "", _Set<&G::LogToFile, 0>},
    {"-stayontop", NO_VALUE, "", _Set<&G::StayOnTop, 1>},
    {"-nostayontop", NO_VALUE, "", _Set<&G::StayOnTop, 0>},
    {"-vd", NO_VALUE, "", _Set<&G::VerifyDownload, 1>},
    {"-novd", NO_VALUE, "", _Set<&G::VerifyDownload, 0>},
    {"-version", NO_VALUE, "", _Set<&G::ShowVersionOnly, 1>},
    {"--version", NO_VALUE, "", _Set<&G::ShowVersionOnly, 1>},
    {"-ir", NO_VALUE, "", _Set<&G::InitRegs, 1>},
    {"-noir", NO_VALUE, "", _Set<&G::InitRegs, 0>},
    {"-halt", NO_VALUE, "", _Set<&G::HaltOnConnect, 1>},
    {"-nohalt", NO_VALUE, "", _Set<&G::HaltOnConnect, 0>},
    {"-silent", NO_VALUE, "", _Set<&G::PrintToConsole, 0>},
    {"-nosilent", NO_VALUE, "", _Set<&G::PrintToConsole, 1>},
    {"-s", NO_VALUE, "", _Set<&G::SingleRun, 1>},
    {"-singlerun", NO_VALUE, "", _Set<&G::SingleRun, 1>},
    {"-nos", NO_VALUE, "", _Set<&G::SingleRun, 0>},
    {"-nosinglerun", NO_VALUE, "", _Set<&G::SingleRun, 0>},
    {"-noreset", NO_VALUE, "", _Set<&G::NoReset, 1>},
    {"-SWOPort", VALUE, "-SWOPort", _SetNumber<&G::SWOPort>},
    {"-SEMIPort", VALUE, "-TelnetPort", _TerminalPort},
    {"-TelnetPort", VALUE, "-TelnetPort", _TerminalPort},
    {"-device", VALUE, "-device", _Device},
    {"-SettingsFile", VALUE, "-SettingsFile", _SetText<260, &G::acSettingsFile>},
    {"-jtagconf", VALUE, "-jtagconf", _JTAGConf},
    {"-notimeout", NO_VALUE, "", _Set<&G::NoTimeout, 1>},
    {"-timeout", OPTIONAL_VALUE, "-timeout", _Timeout},
    {"-nogui", NO_VALUE, "", _Set<&G::NoGUI, 1>},
    {"-gui", NO_VALUE, "", _Set<&G::NoGUI, 0>},
    {"-rtos", VALUE, "-rtos", _SetText<260, &G::acRTOSPlugin>},
    {"-ZelvoDevicesXMLPath", VALUE, "-ZelvoDevicesXMLPath", _SetText<260, &G::acDevicesXMLPath>},
    {"-strict", NO_VALUE, "", _Set<&G::Strict, 1>},
    {"-excdbg", OPTIONAL_VALUE, "-excdbg", _ExcDbg},
    {"-listprobes", VALUE, "-listprobes", _ListProbes},
    {"-reportuseraction", NO_VALUE, "", _Set<&G::ReportUserAction, 1>},
    {"-powertarget", VALUE, "-powertarget", _PowerTarget},
};

const OPTION* _Find(const char* sArg) {
  for (const OPTION& o : _aOption) {
    if (_IsWord(sArg, o.sName)) {
      return &o;
    }
  }
  return nullptr;
}

/* "--args": each remaining argument and one blank, at most 512 characters. */
void _TargetArgs(int argc, char** argv, int i) {
  // 512 characters and the terminating zero. "--args a b" yields "a b " with a blank at the end,
  // and a quoted argument containing blanks can no longer be told from several.
  char ac[513];
  ac[0] = '\0';
  for (; i < argc; ++i) {
    UTIL_AppendString(ac, argv[i], sizeof(ac));
    UTIL_AppendString(ac, " ", sizeof(ac));
  }
  OUT_SetArgs(nullptr, ac, nullptr, 0);
}

}  // namespace

int GDBSRV_ParseCommandLine(int argc, char** argv) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  for (int i = 1; i < argc; ++i) {
    const char* sArg = argv[i];
    // Tested before the table because everything behind it belongs to the target, even text that
    // looks like a server option.
    if (_IsWord(sArg, "--args")) {
      _TargetArgs(argc, argv, i + 1);
      break;
    }
    const OPTION* pOpt = _Find(sArg);
    if (pOpt == nullptr) {
      OUT_Warning("Unknown command line parameter %s found.", sArg);
      char ac[512];  /* the box text is cut to its buffer */
      UTIL_Snprintf(ac, sizeof(ac), "Unknown command line parameter %s found.", sArg);
      _Ask("Warning", ac);
      // Only the unknown argument itself is skipped. A value behind it is looked up as an option
      // next, so "-foo 5" gives two warnings.
      continue;
    }
    const char* sValue = nullptr;
    bool HasNext = i + 1 < argc;
    if (pOpt->Kind == VALUE) {
      if (!HasNext) {
        char ac[128];
        UTIL_Snprintf(ac, sizeof(ac), "Missing command line parameter after option \"%s\".", pOpt->sMsgName);
        return _Fail(ac);
      }
      // A required value is taken as it stands, even with a leading "-": "-log -halt" logs to a
      // file named "-halt" and does not set the halt option.
      sValue = argv[++i];
    } else if (pOpt->Kind == OPTIONAL_VALUE) {
      // A leading "-" marks the next option, so "-timeout -halt" leaves the timeout without a
      // value and "-halt" is parsed in the next round. An optional value can therefore not be
      // negative.
      if (HasNext && argv[i + 1][0] != '-') {
        sValue = argv[++i];
      } else if (pOpt->pfHandler == _ExcDbg) {
        S.ExcDbgSteps = HasNext ? 1 : 2;  /* before another option 1 step, as the last argument 2 */
        continue;
      }
    }
    int r = pOpt->pfHandler(S, sValue, pOpt->sMsgName);
    // Both the error and the "-listprobes" result leave here unchanged, as handlers use the
    // GDBSRV_CMDLINE_* values.
    if (r != 0) {
      return r;
    }
  }
  return GDBSRV_CMDLINE_START;
}
