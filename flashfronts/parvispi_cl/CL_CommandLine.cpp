/*
 * The command-line script: one row per option, tried in table order
 * ("-openprj" before "-open", "-saveas" before "-save"). A prefix option
 * takes its value attached to its name, or, when the argument is exactly
 * its name, from the next argument; a whole option matches the whole
 * argument. Names are compared without regard to ASCII case. A syntax
 * error ends the script; a failed operation only sets the error flag.
 */
#include <cstring>
#include <memory>
#include <string>

#include "APP.h"
#include "APP_CONNECT.h"
#include "CL.h"
#include "CMDLINE.h"
#include "MON_NUMBER.h"
#include "OUT_CONSOLE.h"
#include "PROJ_SPI.h"
#include "SETUP.h"
#include "TARGET_SPI.h"
#include "UTIL.h"

namespace {

/* The arguments and the position of the next one to read. */
struct SCRIPT {
  int    argc;
  char** argv;
  // Starts at 1, behind the program name. Handlers that fetch further arguments move it on, and
  // the main loop resumes from there.
  int    Next;
  const char* sValue;  /* the attached value, or the next argument of the separate form */
  // True when the argument was exactly the option's name. "-save", "-saveas" and "-open" use it to
  // decide whether further values may come from the following arguments.
  bool   Separate;
  const char* sName;   /* the option as its messages name it */
};

char _acDataFile[CL_PATH_SIZE];  /* the last "-open" or "-saveas" path, for "-save" */

/* A syntax error: reported, the script ends. */
bool _Syntax(const char* sFormat, const char* sArg = nullptr) {
  char ac[1024];
  PRINTF_Snprintf(ac, sizeof(ac), sFormat, sArg);
  APP_ErrorOut(ac);
  // The constant false lets a handler report and end the script in one return statement.
  return false;
}

bool _Missing(const SCRIPT& s) {
  return _Syntax("Missing command line parameter after option \"%s\".\n", s.sName);
}

/* The next argument, or null at the end. */
const char* _NextArg(SCRIPT& s) {
  return s.Next < s.argc ? s.argv[s.Next++] : nullptr;
}

/* The next argument when it does not begin with "-" (it is consumed), else null. */
const char* _OptionalArg(SCRIPT& s) {
  // An argument beginning with "-" is left unread because it is the next option: in "-save
  // -verify" the save gets no range and the verify still runs.
  if (s.Next < s.argc && s.argv[s.Next][0] != '-') {
    return s.argv[s.Next++];
  }
  return nullptr;
}

/* A number at the cursor; false with "<reader's text><sWhere>" reported. */
bool _Number(const char** pp, uint64_t* pValue, const char* sWhere) {
  // Must start empty, because a text left here by the reader is the only sign of failure; the
  // value itself is not tested.
  char acErr[128] = "";
  *pValue = MON_ParseNumber(pp, acErr, sizeof(acErr));
  if (acErr[0] != 0) {
    char ac[512];
    // The two texts are joined without a separator, so sWhere has to bring its own leading space
    // and its ending.
    PRINTF_Snprintf(ac, sizeof(ac), "%s%s", acErr, sWhere);
    APP_ErrorOut(ac);
    return false;
  }
  return true;
}

std::string _After(const SCRIPT& s, const char* sText = " after option") {
  // For "-speed" this gives: after option "-speed". with a leading space and a closing line feed,
  // ready to follow the number reader's text.
  return std::string(sText) + " \"" + s.sName + "\".\n";
}

bool _CheckRange(uint64_t Start, uint64_t End) {
  // Equal addresses pass; only an end below the start is refused.
  if (End < Start) {
    char ac[128];
    PRINTF_Snprintf(ac, sizeof(ac), "End address (0x%.8X) has to be greater than start address (0x%.8X)",
                    (unsigned)End, (unsigned)Start);
    APP_ErrorOut(ac);
    return false;
  }
  return true;
}

/* A file name at the cursor (CMDLINE_GetString: quoted names may hold ","). */
bool _Path(const char** pp, char* sPath) { return CMDLINE_GetString(pp, sPath, CL_PATH_SIZE) == 0; }

const char* _Ext(const char* sPath) {
  const char* sDot = strrchr(sPath, '.');
  const char* sSlash = strrchr(sPath, '/');
  // A dot counts only in the last path component: "out.d/image" has no extension. The result is
  // then an empty string, never null, so it can be compared directly.
  return (sDot != nullptr && (sSlash == nullptr || sDot > sSlash)) ? sDot : "";
}

bool _IsExt(const char* sPath, const char* sExt) { return UTIL_CompareNoCase(_Ext(sPath), sExt) == 0; }

bool _TakesRange(const char* sPath) { return _IsExt(sPath, ".bin") || _IsExt(sPath, ".c"); }

/* "<start>,<end>" at the cursor for "-save" and the separate forms. */
bool _Range(const char** pp, uint64_t* pStart, uint64_t* pEnd, const std::string& sWhere) {
  if (!_Number(pp, pStart, sWhere.c_str())) {
    return false;
  }
  if (**pp != ',') {
    return _Syntax("Unknown symbol after first address.\n");
  }
  ++*pp;
  // The range check runs only when both numbers were read, so a bad second number gives one
  // message and not two.
  return _Number(pp, pEnd, sWhere.c_str()) && _CheckRange(*pStart, *pEnd);
}

/* The whole image's lowest and highest addresses. */
void _ImageRange(int64_t* pStart, int64_t* pEnd) {
  MEMAREA* p = CL_GetImage();
  *pStart = p != nullptr ? (int64_t)MEMAREA_GetStartAddr(p) : 0;
  *pEnd = p != nullptr ? (int64_t)MEMAREA_GetEndAddr(p) : 0;
}

/*********************************************************************
 * Option handlers: true to go on, false for a syntax error
 */
bool _OnOpenPrj(SCRIPT& s) {
  char acPath[CL_PATH_SIZE];
  const char* p = s.sValue;
  if (!_Path(&p, acPath)) {
    return false;
  }
  if (!_IsExt(acPath, ".parvi")) {
    return _Syntax("Wrong file extension after option \"-openprj\".\n");
  }
  // The result is not looked at: a project that cannot be opened does not end the script.
  PROJ_OpenOrCreate(acPath, 0);
  return true;
}

bool _OnOpen(SCRIPT& s) {
  char acPath[CL_PATH_SIZE];
  const char* p = s.sValue;
  if (!_Path(&p, acPath)) {
    return false;
  }
  uint64_t Addr = 0;
  // Binary data carries no address, so one must be given, either behind a comma ("-open
  // a.bin,0x100") or as the next argument ("-open a.bin 0x100"). Other types keep address 0 and
  // consume nothing more.
  if (_IsExt(acPath, ".bin")) {
    if (*p == ',') {
      ++p;
      if (!_Number(&p, &Addr, _After(s, " after ',' for option").c_str())) {
        return false;
      }
    } else if (!s.Separate || *p != 0) {
      // Only the separate form, with nothing left behind the path, may take the address from the
      // next argument. An attached "-opena.bin" must bring its own ",<address>".
      return _Syntax("Missing command line parameter after data file path.\n");
    } else {
      const char* sAddr = _NextArg(s);
      if (sAddr == nullptr) {
        return _Syntax("Missing command line parameter after data file path.\n");
      }
      if (!_Number(&sAddr, &Addr, _After(s).c_str())) {
        return false;
      }
    }
  }
  // The path is remembered only after a successful open, so a failed one leaves the target of a
  // later "-save" as it was. The script goes on in both cases.
  if (APP_OpenDataFile(acPath, (int64_t)Addr) == 0) {
    UTIL_CopyString(_acDataFile, acPath, sizeof(_acDataFile));
  }
  return true;
}

bool _OnSaveAs(SCRIPT& s) {
  char acPath[CL_PATH_SIZE];
  const char* p = s.sValue;
  if (!_Path(&p, acPath)) {
    return false;
  }
  int64_t Start, End;
  // The whole image is the default; a range given below replaces both ends together.
  _ImageRange(&Start, &End);
  if (_TakesRange(acPath)) {
    uint64_t a = 0, b = 0;
    const char* sRange = nullptr;
    // The range may follow the path behind a comma ("a.bin,0x0,0xFF") in either form. Without that
    // comma, the separate form may take "0x0,0xFF" from the next argument or go without, and the
    // attached form is a syntax error.
    if (*p == ',') {
      ++p;
      if (!_Number(&p, &a, _After(s, " as SADDR for option").c_str())) {
        return false;
      }
      if (*p != ',') {
        return _Syntax("Missing second ',' after SADDR.\n");
      }
      ++p;
      if (!_Number(&p, &b, _After(s, " as EADDR for option").c_str()) || !_CheckRange(a, b)) {
        return false;
      }
      // Assigned only after both numbers and their order have been checked.
      Start = (int64_t)a, End = (int64_t)b;
    } else if (!s.Separate) {
      return _Syntax("Missing command line parameter after data file path.\n");
    } else if ((sRange = _OptionalArg(s)) != nullptr) {
      if (!_Range(&sRange, &a, &b, _After(s))) {
        return false;
      }
      Start = (int64_t)a, End = (int64_t)b;
    }
  }
  // Remembered before saving and whatever the outcome, unlike "-open", so a following "-save" aims
  // at this path even if this attempt fails.
  UTIL_CopyString(_acDataFile, acPath, sizeof(_acDataFile));
  APP_SaveDataFile(CL_GetImage(), acPath, Start, End);
  return true;
}

bool _OnSave(SCRIPT& s) {
  // Needs an earlier "-open" or "-saveas" that set the path; without one the script ends here.
  if (_acDataFile[0] == 0) {
    return _Syntax("No data file opened to save to.\n");
  }
  int64_t Start, End;
  _ImageRange(&Start, &End);
  if (_TakesRange(_acDataFile)) {
    // CL_RunCommandLine fetches no value for "-save", so the separate form looks for its range
    // here, where it may be absent. The attached form is "-save0x0,0xFF".
    const char* p = s.Separate ? _OptionalArg(s) : s.sValue;
    uint64_t a = 0, b = 0;
    // Without a range the whole image is saved.
    if (p != nullptr && *p != 0) {
      if (!_Number(&p, &a, _After(s).c_str())) {
        return false;
      }
      if (*p != ',') {
        return _Syntax("Unknown symbol after first address.\n");
      }
      ++p;
      if (!_Number(&p, &b, _After(s, " after ',' for option").c_str()) || !_CheckRange(a, b)) {
        return false;
      }
      Start = (int64_t)a, End = (int64_t)b;
    }
  }
  APP_SaveDataFile(CL_GetImage(), _acDataFile, Start, End);
  return true;
}

bool _OnGenerateTestData(SCRIPT& s) {
  const char* p = s.sValue;
  uint64_t Size = 0;
  if (!_Number(&p, &Size, _After(s).c_str())) {
    return false;
  }
  if (*p == ',') {
    return _Syntax("Too many command line parameters after option \"-generatetestdata\".\n");
  }
  MEMAREA* pImage = TARGET_GenerateTestData((uint32_t)Size);
  if (pImage == nullptr) {
    APP_ErrorOut("Generating test data failed unexpectedly.\n");
  } else {
    // Hands the new image over; the one before it is freed.
    CL_SetImage(pImage);
  }
  return true;
}

// The row is still needed: through it the separate form's path is consumed along with the option
// and not taken for an unknown parameter.
bool _OnParviLog(SCRIPT& s) {
  (void)s;  /* taken by the pre-scan */
  return true;
}

bool _OnZelvoLog(SCRIPT& s) {
  char acPath[CL_PATH_SIZE];
  const char* p = s.sValue;
  if (!_Path(&p, acPath)) {
    return false;
  }
  APP_OverrideZelvoLogFile(acPath);  /* this run only: the settings file keeps its value */
  return true;
}

/* The operations on the current image. */
bool _NeedImage(const char* sWhat) {
  if (CL_GetImage() != nullptr) {
    return true;
  }
  // An operation error and not a syntax error: the callers skip their target call but return true,
  // so the options behind it still run.
  APP_ErrorOutf("Could not %s target, no data file opened.", sWhat);
  return false;
}

// The results of these target calls are not used. Returning true lets the script go on to the next
// option after a failure.
bool _OnConnect(SCRIPT&) { TARGET_Connect(); return true; }
bool _OnDisconnect(SCRIPT&) { TARGET_Disconnect(); return true; }
bool _OnEraseSectors(SCRIPT&) { TARGET_EraseSectors(); return true; }
bool _OnEraseChip(SCRIPT&) { TARGET_EraseChip(); return true; }
bool _OnTestSpeed(SCRIPT&) { TARGET_TestSpeed(); return true; }

bool _OnProgram(SCRIPT&) {
  if (_NeedImage("program")) {
    TARGET_Program(CL_GetImage(), 0);
  }
  return true;
}

bool _OnProgramVerify(SCRIPT&) {
  if (_NeedImage("program")) {
    TARGET_ProgramVerify(CL_GetImage());
  }
  return true;
}

bool _OnAuto(SCRIPT&) {
  if (_NeedImage("program")) {
    TARGET_AutoProgram(CL_GetImage());
  }
  return true;
}

bool _OnVerify(SCRIPT&) {
  if (_NeedImage("verify")) {
    TARGET_Verify(CL_GetImage());
  }
  return true;
}

bool _OnReadRange(SCRIPT& s) {
  const char* p = s.sValue;
  uint64_t a = 0, b = 0;
  if (!_Number(&p, &a, _After(s).c_str())) {
    return false;
  }
  if (*p != ',') {
    return _Syntax("Missing ',' after first address.\n");
  }
  ++p;
  // Blanks are skipped first, so "0x0, " in a quoted argument is reported as a missing end address
  // and not as a bad number.
  UTIL_EatWhite(&p);
  if (*p == 0) {
    return _Syntax("Missing end address after ','.\n");
  }
  if (!_Number(&p, &b, _After(s, " as second address parameter after option").c_str()) || !_CheckRange(a, b)) {
    return false;
  }
  MEMAREA* pImage = TARGET_ReadRange((uint32_t)a, (uint32_t)b);
  // A null result leaves the current image in place, so a failed read does not lose the data
  // loaded before.
  if (pImage != nullptr) {
    CL_SetImage(pImage);
  }
  return true;
}

bool _OnReadChip(SCRIPT&) {
  MEMAREA* pImage = TARGET_ReadChip();
  if (pImage != nullptr) {
    CL_SetImage(pImage);
  }
  return true;
}

/* The word at the cursor (case ignored) when no letter, digit or "_" follows. */
bool _EatWord(const char** pp, const char* sWord) {
  size_t n = strlen(sWord);
  const char* p = *pp;
  // On a mismatch the cursor stays where it was, so the caller can try another word at the same
  // place.
  if (UTIL_CompareNoCaseN(p, sWord, (uint32_t)n) != 0) {
    return false;
  }
  char c = p[n];
  // Guards against longer words: "USB=5" matches "USB" and leaves the cursor at "=", while "USB5"
  // and "USBX" do not match.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
    return false;
  }
  *pp = p + n;
  return true;
}

bool _OnSelect(SCRIPT& s) {
  const char* p = s.sValue;
  UTIL_EatWhite(&p);
  APP_CONNECT_SETTINGS c;
  // Fields a branch does not set stay zero or empty, because the whole record is passed on at the
  // end.
  std::memset(&c, 0, sizeof(c));
  if (_EatWord(&p, "USB")) {
    UTIL_EatWhite(&p);
    if (*p == '=') {
      ++p;
      uint64_t n = 0;
      if (!_Number(&p, &n, " after option \"-select USB=\".\n")) {
        return false;
      }
      // A number given here is used with APP_HOSTIF_USB_SN even when it is small. "-USB" differs:
      // it treats 0 to 3 as a port.
      c.HostIF = APP_HOSTIF_USB_SN;
      c.Number = (uint32_t)n;
    } else {
      c.HostIF = APP_HOSTIF_USB_PORT;  /* the library's first USB probe */
    }
  } else if (_EatWord(&p, "IP")) {
    c.HostIF = APP_HOSTIF_IP;
    UTIL_EatWhite(&p);
    if (*p == '=') {
      ++p;
      UTIL_EatWhite(&p);
      // Refuses a name that would fill the array and leave no room for the terminating zero.
      if (strlen(p) >= sizeof(c.acHostName)) {
        return _Syntax("Invalid value for option \"-select\" found.\n");
      }
      // "IP=" with nothing behind it means "localhost", while a bare "IP" leaves the host name
      // empty.
      UTIL_CopyString(c.acHostName, *p != 0 ? p : "localhost", sizeof(c.acHostName));
    }
  } else {
    return _Syntax("Invalid value for option \"-select\" found.\n");
  }
  APP_OverrideConnectSettings(&c);
  return true;
}

bool _OnUsb(SCRIPT& s) {
  const char* v = s.sValue;
  APP_CONNECT_SETTINGS c;
  std::memset(&c, 0, sizeof(c));
  // An empty value does not count as digits and so takes the nickname branch. One non-digit
  // anywhere is enough: "12a" is a nickname.
  bool Digits = *v != 0;
  for (const char* p = v; *p != 0; ++p) {
    Digits = Digits && *p >= '0' && *p <= '9';
  }
  if (Digits) {
    uint64_t n = 0;
    // 4294967295 still fits the 32-bit Number field and 4294967296 is refused. A failed reading
    // was already reported by _Number, so only the size needs a message of its own.
    if (!_Number(&v, &n, _After(s).c_str()) || n > 0xFFFFFFFFu) {
      return n > 0xFFFFFFFFu ? _Syntax("Invalid value for option \"-USB\" found.\n") : false;
    }
    // "-USB 2" selects port 2, while "-USB 4" and anything higher is looked up with
    // APP_HOSTIF_USB_SN.
    c.HostIF = n <= 3 ? APP_HOSTIF_USB_PORT : APP_HOSTIF_USB_SN;
    c.Number = (uint32_t)n;
  } else {
    if (strlen(v) >= sizeof(c.acNickname)) {
      return _Syntax("Invalid value for option \"-USB\" found.\n");
    }
    c.HostIF = APP_HOSTIF_USB_NICK;
    UTIL_CopyString(c.acNickname, v, sizeof(c.acNickname));
  }
  APP_OverrideConnectSettings(&c);
  return true;
}

bool _OnIp(SCRIPT& s) {
  APP_CONNECT_SETTINGS c;
  std::memset(&c, 0, sizeof(c));
  if (strlen(s.sValue) >= sizeof(c.acHostName)) {
    return _Syntax("Invalid value for option \"-IP\" found.\n");
  }
  c.HostIF = APP_HOSTIF_IP;
  // The value is taken as it stands: no number is parsed and "localhost" is not filled in as
  // "-select IP=" does.
  UTIL_CopyString(c.acHostName, s.sValue, sizeof(c.acHostName));
  APP_OverrideConnectSettings(&c);
  return true;
}

bool _OnSpeed(SCRIPT& s) {
  const char* p = s.sValue;
  uint64_t kHz = 0;
  if (!_Number(&p, &kHz, _After(s).c_str())) {
    return false;
  }
  std::unique_ptr<SPI_PROJ_CPU> pCpu(new SPI_PROJ_CPU());
  // The current settings are read first, so that writing the record back changes Speed0 and keeps
  // the other values of the project.
  PROJ_GetCpuSettings(pCpu.get());
  pCpu->Speed0 = (uint32_t)kHz;
  PROJ_SetCpuSettings(pCpu.get());
  return true;
}

bool _OnVerbose(SCRIPT& s) {
  const char* p = s.sValue;
  uint64_t Level = 0;
  if (!_Number(&p, &Level, _After(s).c_str())) {
    return false;
  }
  // Limited before the cast: 0x100000000 cut down to an int would become 0, which means the
  // settings value and not the highest level.
  CL_SetVerboseLevel(Level > 9 ? 9 : (int)Level);
  return true;
}

bool _OnHelp(SCRIPT&) {
  CL_ShowHelp();
  return true;
}

struct OPTION {
  const char* sName;
  // true: the argument must be the name and nothing more. false: the name is a prefix and the rest
  // of the argument is its value.
  bool        Whole;
  bool (*pfHandler)(SCRIPT& s);
  const char* sMsgName;  /* the name the messages give, null: sName */
};

// The first match wins, so a prefix row must stand behind longer names that begin with it: with
// "-save" first, "-saveas" would be read as "-save" with the value "as". "-program" may precede
// "-programverify" because both are whole options.
const OPTION _aOption[] = {
    {"-openprj", false, _OnOpenPrj, nullptr},
    {"-open", false, _OnOpen, nullptr},
    {"-saveas", false, _OnSaveAs, nullptr},
    {"-save", false, _OnSave, nullptr},
    {"-generatetestdata", false, _OnGenerateTestData, nullptr},
    {"-parvilog", false, _OnParviLog, nullptr},
    {"-zelvolog", false, _OnZelvoLog, nullptr},
    {"-connect", true, _OnConnect, nullptr},
    {"-disconnect", true, _OnDisconnect, nullptr},
    {"-erasesectors", true, _OnEraseSectors, nullptr},
    {"-erasechip", true, _OnEraseChip, nullptr},
    {"-program", true, _OnProgram, nullptr},
    {"-programverify", true, _OnProgramVerify, nullptr},
    {"-auto", true, _OnAuto, nullptr},
    {"-verify", true, _OnVerify, nullptr},
    {"-readrange", false, _OnReadRange, nullptr},
    {"-readchip", true, _OnReadChip, nullptr},
    {"-testspeed", true, _OnTestSpeed, nullptr},
    {"-select", true, _OnSelect, nullptr},
    {"-usb", false, _OnUsb, "-USB"},
    {"-ip", false, _OnIp, "-IP"},
    {"-speed", false, _OnSpeed, nullptr},
    {"-verbose", false, _OnVerbose, nullptr},
    {"-help", true, _OnHelp, nullptr},
    {"-?", true, _OnHelp, nullptr},
    {"?", true, _OnHelp, nullptr},
};

const OPTION* _Find(const char* sArg, bool* pSeparate) {
  for (const OPTION& o : _aOption) {
    // Whole options report no separate value, except "-select", whose value is always the next
    // argument.
    if (o.Whole) {
      if (UTIL_CompareNoCase(sArg, o.sName) == 0 && strlen(sArg) == strlen(o.sName)) {
        *pSeparate = o.pfHandler == _OnSelect;
        return &o;
      }
    } else if (UTIL_CompareNoCaseN(sArg, o.sName, (uint32_t)strlen(o.sName)) == 0) {
      *pSeparate = sArg[strlen(o.sName)] == 0;
      return &o;
    }
  }
  return nullptr;
}

}  // namespace

void CL_RunCommandLine(int argc, char** argv) {
  SCRIPT s{argc, argv, 1, nullptr, false, nullptr};
  while (s.Next < argc) {
    const char* sArg = argv[s.Next++];
    bool Separate = false;
    const OPTION* pOpt = _Find(sArg, &Separate);
    if (pOpt == nullptr) {
      // An unknown parameter is only warned about and skipped; the script goes on with the next
      // one.
      OUT_Warning("Unknown command line parameter %s found.", sArg);
      continue;
    }
    // Set before the value is fetched, because the message for a missing value already uses it.
    s.sName = pOpt->sMsgName != nullptr ? pOpt->sMsgName : pOpt->sName;
    s.Separate = Separate;
    // Never null: whole options get the empty end of their argument, and a separate form starts
    // with "" until its value is read. "-openx.hex" gives "x.hex".
    s.sValue = Separate ? "" : sArg + strlen(pOpt->sName);
    /* "-save" reads its optional range itself */
    bool NoValue = (pOpt->Whole && pOpt->pfHandler != _OnSelect) || pOpt->pfHandler == _OnSave;
    // "-select" is a whole option that does take a value, so it is not exempt here.
    if (Separate && !NoValue) {
      const char* sNext = _NextArg(s);
      if (sNext == nullptr) {
        // A missing value ends the script for each option that needs one, but "-parvilog" gets no
        // message here because the pre-scan answers that case with -1.
        if (pOpt->pfHandler != _OnParviLog) {
          _Missing(s);
        }
        return;
      }
      s.sValue = sNext;
    }
    if (!pOpt->pfHandler(s)) {
      return;
    }
  }
}
