/* QVIEW_CmdLine: the viewer's command line. Option names ignore ASCII
 * case, and so do the words of "-ct" and "-if"; an unknown option is
 * skipped without a value. An option with a value takes the next argument,
 * also when it then refuses it; standing last it has no effect (except
 * "-ip" and "-usb"). Numbers that must fit a field are refused, with no
 * effect, when they do not ("-ct localport", "-usb", "-sn"): a port above
 * 65535 would reach another port, a serial number above 4294967295 another
 * probe. */
#include <errno.h>
#include <stdlib.h>

#include "QVIEW.h"
#include "UTIL.h"

namespace {

bool _Is(const char* sArg, const char* sShort, const char* sLong) {
  return UTIL_CompareNoCase(sArg, sShort) == 0 || (sLong != nullptr && UTIL_CompareNoCase(sArg, sLong) == 0);
}

/* A whole number, decimal or hexadecimal after "0x", no sign, at most Max. */
bool _Number(const char* s, uint64_t Max, uint64_t* pValue) {
  const char* p = s;
  uint64_t v = 0;
  if (s == nullptr || *s == '-' || *s == '+' || UTIL_IsSpace((unsigned char)*s) || *s == '\0') {
    return false;
  }
  bool Hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  char* pEnd = nullptr;
  errno = 0;
  v = strtoull(Hex ? p + 2 : p, &pEnd, Hex ? 16 : 10);
  if (errno != 0 || pEnd == (Hex ? p + 2 : p) || *pEnd != '\0' || v > Max) {
    return false;
  }
  *pValue = v;
  return true;
}

/* The value's leading decimal number (0 without digits), or false when it
 * does not fit Max. */
bool _Leading(const char* s, uint64_t Max, uint64_t* pValue) {
  uint64_t v = 0;
  for (; UTIL_IsDigit((unsigned char)*s); ++s) {
    v = v * 10 + (uint64_t)(*s - '0');
    if (v > Max) {
      return false;
    }
  }
  *pValue = v;
  return true;
}

}  // namespace

int QVIEW_ParseCommandLine(QVIEW_SETTINGS* p, int argc, const char* const* argv) {
  QVIEW_CONN_CONFIG Dummy = {};
  QVIEW_CONN_CONFIG* c = p->pConn != nullptr ? p->pConn : &Dummy;
  int AutoConnect = 0;
  bool Bright = false, DeviceGiven = false;
  for (int i = 1; i < argc; ++i) {
    const char* s = argv[i];
    if (s == nullptr || s[0] != '-') {
      continue;
    }
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;  /* the value, when there is one */
    uint64_t n = 0;
    if (_Is(s, "-a", "--autoconnect")) {
      AutoConnect = 1;
    } else if (_Is(s, "-b", "--bright")) {
      Bright = true;
    } else if (_Is(s, "-ip", "--host")) {
      c->HostIF = 2;
      if (v != nullptr) {
        UTIL_CopyString(c->acHost, v, sizeof(c->acHost));
        ++i;
      }
    } else if (_Is(s, "-usb", nullptr)) {
      bool Ok = true;
      if (v != nullptr) {
        ++i;
        if (UTIL_IsDecString(v) && v[0] != '\0') {
          Ok = _Number(v, 0xFFFFFFFFu, &n);
          if (Ok) {
            c->SerialNo = (uint32_t)n;
          }
        } else {
          UTIL_CopyString(c->acNickname, v, sizeof(c->acNickname));
          c->SerialNo = 0;
        }
      }
      if (Ok) {
        c->SelectionGiven = 1;
        c->HostIF = 1;
      }
    } else if (!_Is(s, "-d", "--device") && !_Is(s, "-sf", "--scriptfile") && !_Is(s, "-ct", "--connection") &&
               !_Is(s, "-if", "--interface") && !_Is(s, "-s", "--speed") && !_Is(s, "-sn", "--serialnumber") &&
               !_Is(s, "-ra", "--quorladdr") && !_Is(s, "-rr", "--quorlrange") && !_Is(s, "-ti", "--termindex") &&
               !_Is(s, "-fg", "--forcego") && !_Is(s, "-swt", "--setwindowtitle")) {
      continue;  /* unknown: no value taken */
    } else if (v == nullptr) {
      break;  /* the last argument: no value, no effect */
    } else {
      ++i;
      if (_Is(s, "-d", "--device")) {
        UTIL_CopyString(c->acDevice, v, sizeof(c->acDevice));
        DeviceGiven = true;
      } else if (_Is(s, "-sf", "--scriptfile")) {
        UTIL_CopyString(c->acScriptFile, v, sizeof(c->acScriptFile));
      } else if (_Is(s, "-ct", "--connection")) {
        if (UTIL_CompareNoCase(v, "usb") == 0) {
          c->HostIF = 1;
          c->Attach = 0;
        } else if (UTIL_CompareNoCase(v, "ip") == 0) {
          c->HostIF = 2;
          c->Attach = 0;
        } else if (UTIL_CompareNoCase(v, "sess") == 0) {
          c->Attach = 1;
        } else if (UTIL_CompareNoCase(v, "localport") == 0 && i + 1 < argc) {
          if (_Number(argv[++i], 65535, &n)) {
            c->Attach = 1;
            c->LocalPort = (uint32_t)n;
          }
        }
      } else if (_Is(s, "-if", "--interface")) {
        if (UTIL_CompareNoCase(v, "swd") == 0) {
          c->TargetIF = 1;
        } else if (UTIL_CompareNoCase(v, "jtag") == 0) {
          c->TargetIF = 0;
        } else if (UTIL_CompareNoCase(v, "fine") == 0) {
          c->TargetIF = 3;
        }
      } else if (_Is(s, "-s", "--speed")) {
        if (_Leading(v, 0x7FFFFFFF, &n)) {
          c->Speed = (int32_t)n;
        }
      } else if (_Is(s, "-sn", "--serialnumber")) {
        if (_Leading(v, 0xFFFFFFFFu, &n)) {
          c->SerialNo = (uint32_t)n;
        }
      } else if (_Is(s, "-ra", "--quorladdr") || _Is(s, "-rr", "--quorlrange")) {
        UTIL_CopyString(c->acCBText, v, sizeof(c->acCBText));
        c->CBMode = _Is(s, "-ra", "--quorladdr") ? QVIEW_CB_ADDRESS : QVIEW_CB_RANGES;
      } else if (_Is(s, "-ti", "--termindex")) {
        p->SelectedTerminal = _Number(v, 0x7FFFFFFF, &n) ? (int32_t)n : 0;
      } else if (_Is(s, "-fg", "--forcego")) {
        c->ForceGo = _Number(v, 0xFFFFFFFFu, &n) ? (uint8_t)n : 0;
      } else {
        UTIL_CopyString(c->acWindowTitle, v, sizeof(c->acWindowTitle));
      }
    }
  }
  p->DarkColours = Bright ? 0 : 1;
  if (DeviceGiven && c->CBMode == QVIEW_CB_NOT_SET) {
    c->CBMode = QVIEW_CB_AUTO;
  }
  if (p->SelectedTerminal > QVIEW_NUM_TERMINALS || p->SelectedTerminal < 0) {
    p->SelectedTerminal = 0;
  }
  if (p->SelectedTerminal >= 1) {
    p->aTerminalOpen[p->SelectedTerminal - 1] = 1;
    p->SelectAtStart = 1;
  }
  return AutoConnect;
}
