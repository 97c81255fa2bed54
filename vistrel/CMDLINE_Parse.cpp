/*
 * The command line: the option table, the two-pass parse and the handlers.
 * Values never get cut: a value that does not fit its field is refused, as
 * a shortened nickname or host could select another probe.
 */
#include <string.h>

#include <mutex>
#include <string>

#include "CMDLINE.h"
#include "PRINTF.h"
#include "UTIL.h"
#include "VIZ_APP.h"
#include "VIZ_JOBS.h"
#include "ZELVO_API.h"

namespace {

// Turns the program's arguments into a stored project path and probe choice, or into a job that
// opens the project. The parser walks the arguments once per call and runs the handlers whose
// table Mask shares a bit with the call's Mask. The call with bit 2 has to come first: it records
// that a project was named, which the USB and IP handlers demand when the call with bit 1 reaches
// them. Handlers write one shared state under a mutex and answer 0, or -1 to stop the parse.
typedef int HANDLER(const char* sValue, int Mask);

struct OPTION {
  const char* sName;
  // The passes that run the handler: bit 2 for the first, bit 1 for the second. A row with 1 is
  // stepped over in the first pass, a row with 3 runs in both.
  int         Mask;
  HANDLER*    pfHandler;
  const char* sHelp;
};

std::mutex    _Lock;
CMDLINE_STATE _State;

int _OnOpenPrj(const char* sValue, int Mask) {
  if (sValue[0] == 0 || strlen(sValue) >= sizeof(_State.acProjectPath)) {
    return -1;
  }
  if (Mask & 2) {
    std::lock_guard<std::mutex> g(_Lock);
    _State.OpenPrjGiven = 1;
    UTIL_CopyString(_State.acProjectPath, sValue, sizeof(_State.acProjectPath));
    return 0;
  }
  /* pass 1: open the project; the connection options below go into it */
  return APP_PostOpenProjFile(nullptr, sValue, nullptr, nullptr) == 0 ? 0 : -1;
}

// Takes _Lock itself, so a handler must call it before locking: std::mutex is not recursive and a
// call under the lock could hang.
bool _OpenPrjGiven() {
  std::lock_guard<std::mutex> g(_Lock);
  return _State.OpenPrjGiven != 0;
}

int _OnUSB(const char* sValue, int Mask) {
  (void)Mask;
  if (!_OpenPrjGiven()) {
    APP_ShowErrorBox("-USB should only be used in combination with -openprj.");
    return -1;
  }
  std::lock_guard<std::mutex> g(_Lock);
  if (UTIL_IsDecString(sValue)) {
    const char* p = sValue;
    int64_t SerialNo = 0;  /* digits only: refused when beyond 32 bits */
    // The 64-bit result leaves room to tell 4294967295, which is accepted, from 4294967296, which
    // is refused instead of wrapping to 0.
    if (UTIL_ParseIntInRange(&p, 0, UINT32_MAX, &SerialNo) != 0) {
      APP_ShowErrorBox("Error while parsing USB S/N");
      return -1;
    }
    _State.SerialNo = (uint32_t)SerialNo;
    // Each branch clears the other's field, so a second -USB on the line leaves no stale nickname
    // beside a new number.
    _State.acNickname[0] = 0;
  } else {
    if (strlen(sValue) >= sizeof(_State.acNickname)) {
      return -1;
    }
    UTIL_CopyString(_State.acNickname, sValue, sizeof(_State.acNickname));
    _State.SerialNo = 0;
  }
  _State.ConnKind = CMDLINE_CONN_USB;
  return 0;
}

int _OnIP(const char* sValue, int Mask) {
  (void)Mask;
  if (!_OpenPrjGiven()) {
    APP_ShowErrorBox("-IP should only be used in combination with -openprj.");
    return -1;
  }
  if (strlen(sValue) >= CMDLINE_NAME_SIZE) {
    return -1;
  }
  std::lock_guard<std::mutex> g(_Lock);
  UTIL_CopyString(_State.acHost, sValue, sizeof(_State.acHost));
  // The last -USB or -IP decides through ConnKind. The serial number and nickname are not cleared
  // here, so ConnKind has to be read first.
  _State.ConnKind = CMDLINE_CONN_IP;
  return 0;
}

int _OnQuorlSearchRanges(const char* sValue, int Mask) {
  (void)Mask;
  std::string s = std::string("SetQuorlSearchRanges ") + sValue;
  // The limit covers the 21 characters of the command prefix too, so the value itself may have at
  // most CMDLINE_RANGES_SIZE - 22. "0x1000,0x400" ends up as "SetQuorlSearchRanges 0x1000 0x400".
  if (s.size() >= CMDLINE_RANGES_SIZE) {
    return -1;
  }
  for (char& c : s) {
    if (c == ',') {
      c = ' ';
    }
  }
  std::lock_guard<std::mutex> g(_Lock);
  UTIL_CopyString(_State.acSearchRanges, s.c_str(), sizeof(_State.acSearchRanges));
  return 0;
}

const OPTION _aOption[] = {
    {"-openprj", 3, _OnOpenPrj, "\t\t Opens an existing project\n\t\t   Syntax:\t -openprj <FILENAME>"},
    {"-USB", 1, _OnUSB, "\t\t Select a probe over USB\n\t\t     Syntax:\t -USB <SN/nickname>"},
    {"-IP", 1, _OnIP, "\t\t Select a probe over TCP/IP\n\t\t  Syntax:\t -IP <hostname/SN/nickname>"},
    {"-QuorlSearchRanges", 1, _OnQuorlSearchRanges,
     "\t\t Defines Quorl search ranges\n\t\t   Syntax:\t -QuorlSearchRanges <RangeAddr>,<RangeSize>[,<RangeAddr1>,<RangeSize1>,..] "},
};

/* The row whose name (after its "-") starts the option text (after its "-" or "/"). */
const OPTION* _Find(const char* sArg) {
  for (const OPTION& o : _aOption) {
    size_t n = strlen(o.sName) - 1;
    // Compares just the length of the name, so "-USB123" finds -USB. The first matching row wins:
    // a name that begins with another row's name must stand before it.
    if (UTIL_CompareNoCaseN(sArg + 1, o.sName + 1, (uint32_t)n) == 0) {
      return &o;
    }
  }
  return nullptr;
}

bool _IsOption(const char* sArg) {
  // A leading "/" may also start an absolute path, so it counts as an option just when a table
  // name follows; "/home/u/a.vistrel" stays a file.
  return sArg[0] == '-' || (sArg[0] == '/' && _Find(sArg) != nullptr);
}

bool _IsProjectFile(const char* sArg) {
  size_t n = strlen(sArg);
  // The length test comes first, as a shorter argument would make the pointer start before the
  // text.
  return n >= 8 && UTIL_CompareNoCase(sArg + n - 8, ".vistrel") == 0;
}

void _SuppressGUI(int On) {
  char acReply[64];
  VEZOREVI_ExecCommand(On ? "SuppressGUI = 1" : "SuppressGUI = 0", acReply, sizeof(acReply));
}

/* Unknown options are told once, by the first pass (mask 2). */
void _Unknown(const char* sArg, int Mask) {
  if (Mask & 2) {
    char ac[600];
    PRINTF_Snprintf(ac, sizeof(ac), "CMDLINE: Unknown command line option \"%s\" detected!", sArg);
    VIZ_Log(ac);
    APP_ShowWarningBox(ac);
  }
}

void _Fail(const char* sFormat, const char* sArg) {
  char ac[600];
  PRINTF_Snprintf(ac, sizeof(ac), sFormat, sArg);
  VIZ_Log(ac);
  APP_ShowWarningBox(ac);
}

}  // namespace

int CMDLINE_Parse(int argc, char** argv, int Mask) {
  _SuppressGUI(1);
  if (argc < 2 || argv == nullptr) {
    _SuppressGUI(0);
    return 0;
  }
  int r = 0;
  for (int i = 1; i < argc && r == 0; i++) {
    const char* sArg = argv[i] != nullptr ? argv[i] : "";
    if (!_IsOption(sArg)) {
      if (!_IsProjectFile(sArg)) {
        _Unknown(sArg, Mask);
        // A bare project file acts like -openprj with that file: recorded in the first pass,
        // opened in the second.
        r = -1;
      } else if (_OnOpenPrj(sArg, Mask & 3) < 0) {
        _Fail("CMDLINE: Failed to execute command line option \"%s\"!", sArg);
        r = -1;
      }
      continue;
    }
    const OPTION* pOpt = _Find(sArg);
    if (pOpt == nullptr) {
      _Unknown(sArg, Mask);
      r = -1;
      continue;
    }
    /* The value: the text joined to the name, else the next argument
     * unless that is missing or an option. */
    const char* sValue = sArg + strlen(pOpt->sName);
    if (sValue[0] == 0 && i + 1 < argc && argv[i + 1] != nullptr && !_IsOption(argv[i + 1])) {
      sValue = argv[++i];
    }
    // Tested after the value was taken: in "-USB 123" the first pass would otherwise meet "123" as
    // a stray argument and fail.
    if ((pOpt->Mask & Mask) == 0) {
      continue;
    }
    int h = pOpt->pfHandler(sValue, Mask);
    if (h > 0) {
      r = 1;
    } else if (h < 0) {
      _Fail("CMDLINE: Failed to execute command line option \"%s\"!", sArg);
      r = -1;
    }
  }
  _SuppressGUI(0);
  return r;
}

// Hands out the live structure, not a copy, so a pointer kept across CMDLINE_Reset shows zeros.
const CMDLINE_STATE* CMDLINE_GetState(void) { return &_State; }

void CMDLINE_Reset(void) {
  std::lock_guard<std::mutex> g(_Lock);
  memset(&_State, 0, sizeof(_State));
}

const char* CMDLINE_GetHelp(void) {
  static std::string _sHelp;
  static std::once_flag _Once;
  // The text is built once and not changed afterwards, which keeps the returned pointer valid for
  // later callers.
  std::call_once(_Once, [] {
    for (const OPTION& o : _aOption) {
      _sHelp += std::string(o.sName) + o.sHelp + "\n";
    }
  });
  return _sHelp.c_str();
}
