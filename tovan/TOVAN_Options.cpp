/* TOVAN_Options: the settings record with its defaults, the command line
 * and the help text. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "TOVAN_Internal.h"
#include "UTIL.h"

// Holds the settings record for the program and fills it from the defaults and then from the
// command line. TOVAN_SetDefaults has to run before TOVAN_ParseArgs, because the parser changes
// just the fields whose options appear and switches feature bits on top of the default ones. Text
// settings are kept as pointers, either into argv or into _sSend, so both must outlive the use of
// the record. Two options act during parsing: the log is opened and redirections are added as they
// are met. Rejected input goes to TOVAN_Exit with a message.
TOVAN_SETTINGS TOVAN_Settings;

namespace {

// Owns the bytes that TOVAN_Settings.sSend points to; an assignment may move them, so the pointer
// has to be taken again afterwards.
std::string _sSend;  /* the "--send" text with its "\n" */

// Compares the whole argument without regard to case: "-S" equals "-s", but a prefix or an
// "--option=value" form does not match.
bool _Is(const char* sArg, std::initializer_list<const char*> Names) {
  for (const char* s : Names) {
    if (UTIL_CompareNoCase(sArg, s) == 0) {
      return true;
    }
  }
  return false;
}

// An empty text counts as not numeric, so an empty "--usb" value is taken as a nickname and not as
// serial number 0.
bool _AllDigits(const char* s) {
  if (*s == 0) {
    return false;
  }
  for (; *s != 0; ++s) {
    if (*s < '0' || *s > '9') {
      return false;
    }
  }
  return true;
}

/* The C library's atoi rule: blanks, an optional sign, decimal digits. */
uint32_t _AtoI(const char* s) {
  // The range '\t' to '\r' covers the codes 9 to 13: tab, LF, VT, FF and CR.
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) {
    ++s;
  }
  bool Neg = *s == '-';
  if (*s == '-' || *s == '+') {
    ++s;
  }
  // Unsigned arithmetic wraps modulo 2^32 where a signed value would overflow: "4294967297" gives
  // 1. Parsing stops at the first non-digit without an error, so "4000kHz" gives 4000 and "fast"
  // gives 0.
  uint32_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10u + (uint32_t)(*s - '0');
  }
  return Neg ? (uint32_t)(0u - v) : v;
}

// Cuts blanks at both ends and keeps inner ones. For " 12 " a is 1 and b is 2, so two characters
// are taken; a text of blanks alone has no a and gives an empty string.
std::string _Trim(const char* s) {
  std::string t = s;
  size_t a = t.find_first_not_of(" \t\r\n\v\f");
  size_t b = t.find_last_not_of(" \t\r\n\v\f");
  return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
}

/* A number of "--redirect-quorl" no larger than Max; false when it does not fit. */
bool _Number(const std::string& s, uint32_t Max, uint32_t* pValue) {
  // Nine digits reach 999999999 at most, which fits 32 bits, so the range test below sees an
  // unwrapped value. Leading zeros count too: a ten-character "0000000001" is refused.
  if (s.size() > 9 || UTIL_StrToU32(s.c_str(), pValue) != 0) {
    return false;
  }
  return *pValue <= Max;
}

/* "--pc" and "--sp": "vec", "elf" (PC only), "off" or a number. */
void _InitMode(const char* sValue, bool IsPC, int* pMode, uint32_t* pValue) {
  // The keywords are tried before the number and leave *pValue alone, so the address has a meaning
  // only together with TOVAN_INIT_FIXED. "elf" for SP matches no keyword and goes on to the number
  // conversion.
  if (UTIL_CompareNoCase(sValue, "vec") == 0) {
    *pMode = TOVAN_INIT_VECTOR;
  } else if (IsPC && UTIL_CompareNoCase(sValue, "elf") == 0) {
    *pMode = TOVAN_INIT_ENTRY;
  } else if (UTIL_CompareNoCase(sValue, "off") == 0) {
    *pMode = TOVAN_INIT_NONE;
  } else if (UTIL_StrToU32(sValue, pValue) == 0) {
    *pMode = TOVAN_INIT_FIXED;
  } else {
    TOVAN_Exit(-1, IsPC ? "Unknown argument %s to -pc" : "Unknown argument %s to -sp", sValue);
  }
}

}  // namespace

// Replaces the whole record first, so a second call drops what an earlier command line had set.
void TOVAN_SetDefaults(void) {
  TOVAN_Settings = TOVAN_SETTINGS{};
  TOVAN_SETTINGS& S = TOVAN_Settings;
  S.sWildExit = "*STOP*";
  S.sWildArgs = "*ARGS*";
  S.sDevice = "STM32F407IE";
  // 1 is SWD and 0 is JTAG, as the "-if" branch of the parser sets them.
  S.Interface = 1;
  S.SpeedKHz = 4000;
  // Both features start enabled, but without TOVAN_FEAT_QUORL_MUST, which "--quorl" adds.
  S.Features = TOVAN_FEAT_QUORL | TOVAN_FEAT_SEMIHOST;
  S.Sandbox = 1;
  S.PCMode = TOVAN_INIT_VECTOR;
  S.PC = TOVAN_ADDR_NONE;
  S.SPMode = TOVAN_INIT_VECTOR;
  S.SP = TOVAN_ADDR_NONE;
  // TOVAN_Print shows a message when its level does not exceed this value: 1 passes level 1 and
  // holds back level 2, "--silent" sets 0 and "--verbose" sets 2.
  S.Verbosity = 1;
  _sSend.clear();
}

// Makes one pass from left to right, so of two options that set the same field the later one wins.
// With "--speed 1000 a.elf" the option is at i = 1, Value moves i to 2, and the loop goes on at 3
// with the ELF path.
void TOVAN_ParseArgs(int argc, char** argv) {
  TOVAN_SETTINGS& S = TOVAN_Settings;
  int i = 1;
  /* The value of the option at argv[i]: the next argument, or null when
   * none is left or (Dash) it begins with "-". */
  auto Value = [&](bool Dash) -> const char* {
    // The index moves on only when a value is accepted. Dash is false for "--args", "--send" and
    // "--trigger", whose text may itself begin with "-".
    if (i + 1 >= argc || (Dash && argv[i + 1][0] == '-')) {
      return nullptr;
    }
    return argv[++i];
  };
  auto Need = [&](bool Dash, const char* sError) -> const char* {
    const char* s = Value(Dash);
    if (s == nullptr) {
      TOVAN_Exit(-1, "%s", sError);
    }
    return s;
  };
  for (; i < argc; ++i) {
    const char* a = argv[i];
    // An empty argument also lands here, since its first character is the terminator. The last
    // such argument is the one kept.
    if (a[0] != '-') {
      S.sElfPath = a;
    } else if (_Is(a, {"--dryrun"})) {
      S.DryRun = 1;
    } else if (_Is(a, {"--silent", "-s", "--s"})) {
      S.Verbosity = 0;
    } else if (_Is(a, {"--verbose", "-v", "--v"})) {
      S.Verbosity = 2;
    } else if (_Is(a, {"-device", "--device", "-d", "--d"})) {
      S.sDevice = Need(true, "--device requires an argument");
    } else if (_Is(a, {"-if", "--if"})) {
      const char* v = Need(true, "-if requires an argument");
      if (UTIL_CompareNoCase(v, "jtag") == 0) {
        S.Interface = 0;
      } else if (UTIL_CompareNoCase(v, "swd") == 0) {
        S.Interface = 1;
      } else {
        TOVAN_Exit(-1, "Unknown argument %s to -if", v);
      }
    } else if (_Is(a, {"-speed", "--speed"})) {
      S.SpeedKHz = _AtoI(Need(true, "--speed requires an argument"));
    } else if (_Is(a, {"--args"})) {
      const char* v = Need(false, "--args requires an argument");
      // A text of exactly TOVAN_MAX_ARG_LEN characters is still accepted; the terminator is not
      // counted.
      if (strlen(v) > TOVAN_MAX_ARG_LEN) {
        TOVAN_Exit(-1, "Arguments exceed %i.", TOVAN_MAX_ARG_LEN);
      }
      S.sArgs = v;
    } else if (_Is(a, {"--send"})) {
      const char* v = Need(false, "--send requires an argument");
      if (v[0] == 0 || strlen(v) > TOVAN_MAX_ARG_LEN) {
        TOVAN_Exit(-1, "--send string too long");
      }
      // The LF is added after the length test, so the stored text can be one byte longer than the
      // limit. The pointer is taken after the assignment because that may reallocate.
      _sSend = std::string(v) + "\n";
      S.sSend = _sSend.c_str();
    } else if (_Is(a, {"--trigger"})) {
      S.sTrigger = Need(false, "--trigger requires an argument");
    } else if (_Is(a, {"--exit", "-x", "--x", "--wexit"})) {
      S.sWildExit = Need(true, "--wexit requires an argument");
    } else if (_Is(a, {"--pass", "--wpass"})) {
      S.sWildPass = Need(true, "--wpass requires an argument");
    } else if (_Is(a, {"--fail", "--wfail"})) {
      S.sWildFail = Need(true, "--wfail requires an argument");
    } else if (_Is(a, {"--wargs"})) {
      S.sWildArgs = Need(true, "--wargs requires an argument");
    } else if (_Is(a, {"--nodelete"})) {
      S.NoDelete = 1;
    } else if (_Is(a, {"--norename"})) {
      S.NoRename = 1;
    } else if (_Is(a, {"--nosandbox"})) {
      S.Sandbox = 0;
    } else if (_Is(a, {"--redirect-quorl"})) {
      // Both values must exist before either is read: with the option at i = 1, argc must be at
      // least 4. The dash test looks at the raw arguments, before trimming.
      if (i + 2 >= argc || argv[i + 1][0] == '-' || argv[i + 2][0] == '-') {
        TOVAN_Exit(-1, "--redirect-quorl requires two arguments");
      }
      std::string sChannel = _Trim(argv[i + 1]), sPort = _Trim(argv[i + 2]);
      // Steps over both values; the loop's own ++i then reaches the next option.
      i += 2;
      // Text that is no number is told apart from a number out of range: channel "256" passes here
      // and fails in _Number below.
      if (!UTIL_IsDecString(sChannel.c_str()) || !UTIL_IsDecString(sPort.c_str())) {
        TOVAN_Exit(-1, "Channel and port must be numbers.\n");
      }
      uint32_t Channel = 0, Port = 0;
      if (!_Number(sChannel, 255, &Channel) || !_Number(sPort, 65535, &Port)) {
        TOVAN_Exit(-1, "Error parsing channel and port.\n");
      }
      // Appends an entry without looking for an equal one, so repeating the option adds
      // redirections. The socket is opened later, in TOVAN_ConnectRedirects.
      if (TOVAN_AddRedirect(Channel, Port) != 0) {
        TOVAN_Exit(-1, "Could not allocate memory for redirection.\n");
      }
    } else if (_Is(a, {"--wait"})) {
      S.WaitKey = 1;
    } else if (_Is(a, {"--quorl"})) {
      S.Features |= TOVAN_FEAT_QUORL | TOVAN_FEAT_QUORL_MUST;
    } else if (_Is(a, {"--noquorl"})) {
      S.Features &= ~TOVAN_FEAT_QUORL;
    } else if (_Is(a, {"--sh", "--semihost"})) {
      S.Features |= TOVAN_FEAT_SEMIHOST;
    } else if (_Is(a, {"--nosh", "--nosemihost"})) {
      S.Features &= ~TOVAN_FEAT_SEMIHOST;
    } else if (_Is(a, {"-2", "--2", "--stderr"})) {
      S.CopyToStderr = 1;
    } else if (_Is(a, {"--zelvoscriptfile"})) {
      S.sScriptFile = Need(true, "--zelvoscriptfile requires an argument");
    } else if (_Is(a, {"--usb", "-usb"})) {
      const char* v = Need(true, "--usb requires an argument");
      // Digits alone mean a serial number; anything else, such as "12a", is taken as a nickname.
      if (_AllDigits(v)) {
        uint32_t Sn = 0;
        // The largest serial number, 4294967295, has ten digits, but so has 9999999999. The length
        // test therefore cannot settle it alone, and the 64-bit conversion catches ten-digit
        // values that do not fit 32 bits. Zero is refused as well.
        if (strlen(v) > 10 || UTIL_StrToU32(v, &Sn) != 0 || Sn == 0 || strtoull(v, nullptr, 10) > 0xFFFFFFFFull) {
          TOVAN_Exit(-1, "Unknown argument %s to --usb", v);
        }
        S.Select = TOVAN_SELECT_USB_SN;
        S.SerialNo = Sn;
      } else {
        S.Select = TOVAN_SELECT_NICKNAME;
        S.sNickname = v;
      }
    } else if (_Is(a, {"--ip", "-ip"})) {
      S.sHost = Need(true, "--ip requires an argument");
      // Select decides which connection is used, so the later of "--usb" and "--ip" wins although
      // the fields of the earlier one stay filled.
      S.Select = TOVAN_SELECT_IP;
    } else if (_Is(a, {"--pc"})) {
      _InitMode(Need(true, "--pc requires an argument"), true, &S.PCMode, &S.PC);
    } else if (_Is(a, {"--sp"})) {
      _InitMode(Need(true, "--sp requires an argument"), false, &S.SPMode, &S.SP);
    } else if (_Is(a, {"--log"})) {
      S.sLogPath = Need(true, "--log requires an argument");
      // Opened at once so that messages about later arguments reach the file; a second "--log"
      // closes the first file.
      TOVAN_OpenLog(S.sLogPath);
    } else if (_Is(a, {"--fileonly"})) {
      S.FileOnly = 1;
    } else if (_Is(a, {"--nogui"})) {
      S.NoGui = 1;
    } else {
      TOVAN_Exit(-1, "Unknown option %s", a);
    }
  }
  // Tested after the loop because the path may stand anywhere among the options. "--dryrun" needs
  // it too.
  if (S.sElfPath == nullptr) {
    TOVAN_Exit(-1, "No ELF input file provided");
  }
}

// Prints at level 1, so verbosity 0 suppresses the text. The Default column is plain text and has
// to be changed by hand together with TOVAN_SetDefaults.
void TOVAN_PrintHelp(void) {
  // Adjacent literals without a comma form one entry, which is how the long lines are split; a
  // comma lost between two entries would merge them silently.
  static const char* const apLine[] = {
      "  --usb <SerialNo>           not set       Set serial number of Zelvo to connect to via USB.\n",
      "  --ip <str>                 not set       Set host name of Zelvo to connect to via TCP/IP.\n",
      "  --device <str>, --d <str>  STM32F407IE   Set device name to str.\n",
      "  --if SWD | JTAG            SWD           Select SWD or JTAG as target interface.\n",
      "  --speed <kHz>              4000          Set interface speed to n kHz.\n",
      "  --quorl                      Auto          Explicitly enable Quorl.\n",
      "  --noquorl                    Auto          Explicitly disable Quorl.\n",
      "  --semihost                 Auto          Explicitly enable semihosting.\n",
      "  --nosemihost               Auto          Explicitly disable semihosting.\n",
      "  --args <args>              not set       Arguments passed to target application via semihosting and Quorl\n",
      "  --send <str>               not set       Send specified string to target\n",
      "  --trigger <str>            not set       Wait for this string before sending the string specified with "
      "--send to the target; Send immediately if not set\n",
      "  --wargs <str>              *ARGS*        Set Quorl getargs wildcard to str.\n",
      "  --wexit <str>              *STOP*        Set exit wildcard to str.\n",
      "  --wpass <str>              not set       Set pass wildcard to str.\n",
      "  --wfail <str>              not set       Set fail wildcard to str.\n",
      "  --nodelete                 Off           Disable deletion of files through semihosting file I/O.\n",
      "  --norename                 Off           Disable renaming of files through semihosting file I/O.\n",
      "  --nosandbox                Off           Disable sandbox for file I/O.\n",
      "  --redirect-quorl <c> <p>     not set       Redirect Quorl channel <c> to local port <p>.\n",
      "  --wait                     Off           Wait for key press on application exit.\n",
      "  --2, --stderr              Off           Also send target output to stderr.\n",
      "  --s, --silent              Off           Work silently.\n",
      "  --v, --verbose             Off           Increase verbosity.\n",
      "  --nogui                    Off           Suppress GUI dialogs.\n",
      "  --dryrun                   Off           Dry run. Parse elf-file only.\n",
      "  --zelvoscriptfile <str>    not set       Set path of Zelvo script file to use to str.\n",
      "                                           Script files are described in the Zelvo user guide on the "
      "Kovren web site.\n",
      "  --pc <mode> | 0xXXXXXXXX   vec           Initialize PC before start (according to <mode> or fixed address).\n",
      "                                           <mode>: vec - Vector table, elf - ELF start address, off - do not "
      "init.\n",
      "  --sp <mode> | 0xXXXXXXXX   vec           Initialize SP before start (according to <mode> or fixed address).\n",
      "                                           <mode>: vec - Vector table, off - do not init.\n",
      "  --log <file>               Off           Write output to logfile.\n",
      "  --fileonly                 Off           Write output _only_ to logfile.\n",
  };
  TOVAN_PrintBanner();
  TOVAN_Print(1, "Compiled %s %s\n", __DATE__, __TIME__);
  TOVAN_Print(1, "\n");
  TOVAN_Print(1, "Syntax:\n");
  TOVAN_Print(1, "  Tovan [option option ...] elf-file\n");
  TOVAN_Print(1, "\n");
  TOVAN_Print(1, "  Option                     Default       Description\n");
  for (const char* s : apLine) {
    // The line goes in as data, so a percent sign in a help text would not be read as a
    // conversion.
    TOVAN_Print(1, "%s", s);
  }
}
