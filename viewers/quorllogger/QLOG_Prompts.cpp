/* QLOG_Prompts: asks at "> " for what the command line left open. An
 * empty answer keeps the default; the end of input ends the program. */
#include <string.h>

#include "CONSOLE.h"
#include "PROBE.h"
#include "QLOG.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kEntryDefaultDevice = 4;
constexpr uint32_t kAnswerSize = 1024;
constexpr int32_t kDefaultSpeed = 4000;
constexpr int32_t kDefaultIF = 1;  /* SWD */

/* Prints the question, reads the answer with its leading blanks, tabs, CR
 * and LF skipped: a pointer into acAnswer, or null at the end of input. */
const char* _Ask(char* acAnswer, const char* sFormat, const char* sArg) {
  CONSOLE_Printf(sFormat, sArg);
  if (CONSOLE_ReadLine("> ", acAnswer, kAnswerSize) < 0) {
    QLOG_Options.Quit = 1;
    return nullptr;
  }
  const char* s = acAnswer;
  while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n') {
    ++s;
  }
  return s;
}

int _Error(const char* sText) {
  CONSOLE_Printf("\nERROR: %s", sText);
  return -1;
}

/* The library's default device name, empty when it has none. */
void _DefaultDevice(char* sBuf, uint32_t BufSize) {
  sBuf[0] = '\0';
  auto pf = reinterpret_cast<ZELVO_ENTRY_MRU_GETLIST*>(ZELVO_GetpFunc(kEntryDefaultDevice));
  if (pf == nullptr || pf(0, sBuf, BufSize) < 0) {
    sBuf[0] = '\0';
  }
  sBuf[BufSize - 1] = '\0';
}

}  // namespace

int QLOG_RunPrompts(void) {
  QLOG_OPTIONS& o = QLOG_Options;
  static char acAnswer[kAnswerSize];
  bool Asked = false;
  const char* s;
  if (o.acDevice[0] == '\0') {
    char acDefault[QLOG_DEVICE_SIZE];
    _DefaultDevice(acDefault, sizeof(acDefault));
    Asked = true;
    s = _Ask(acAnswer, acDefault[0] != '\0' ? "Device name. Default: %s " : "Device name. %s", acDefault);
    if (s == nullptr) {
      return -1;
    }
    if (*s != '\0') {
      UTIL_CopyString(o.acDevice, s, sizeof(o.acDevice));
    } else if (acDefault[0] != '\0') {
      UTIL_CopyString(o.acDevice, acDefault, sizeof(o.acDevice));
    } else {
      return _Error("Could not get device name.\n");
    }
  }
  if (o.TargetIF < 0) {
    Asked = true;
    s = _Ask(acAnswer, "Target interface. %s", "");
    if (s == nullptr) {
      return -1;
    }
    if (*s == '\0') {
      o.TargetIF = kDefaultIF;
    } else if ((o.TargetIF = QLOG_ParseInterface(s)) < 0) {
      return _Error("Could not get target interface.\n");
    }
  }
  if (o.Speed == 0) {
    s = _Ask(acAnswer, "Interface speed [kHz]. Default: %s kHz ", "4000");
    if (s == nullptr) {
      return -1;
    }
    uint32_t v = 0;
    if (*s == '\0') {
      o.Speed = kDefaultSpeed;
    } else if (QLOG_ParseDec(s, &v) != 0 || v > 0x7FFFFFFFu) {
      return _Error("Could not get interface speed.\n");
    } else {
      o.Speed = (int32_t)v;
    }
  } else if (!Asked) {
    return 0;  /* device, interface and speed all came from the command line */
  }
  if (!o.CBAddrGiven && o.acRangesCmd[0] == '\0') {
    s = _Ask(acAnswer, "Quorl Control Block address. Default: %s ", "auto-detection");
    if (s == nullptr) {
      return -1;
    }
    if (*s != '\0') {
      if (QLOG_ParseHex(s, &o.CBAddr) != 0) {
        return _Error("Could not get Quorl address.\n");
      }
      o.CBAddrGiven = 1;
    }
  }
  s = _Ask(acAnswer, "Quorl Channel name or index. Default: %s ", "channel 1");
  if (s == nullptr) {
    return -1;
  }
  if (*s != '\0') {
    uint32_t v = 0;
    const char* p = s;
    while (*p >= '0' && *p <= '9') {
      ++p;
    }
    if (*p == '\0' && p - s <= 9 && UTIL_ParseInt(&s, &v) == 0) {
      o.ChannelIndex = (int32_t)v;
    } else {
      o.ChannelIndex = -1;
      UTIL_CopyString(o.acChannelName, s, sizeof(o.acChannelName));
    }
  }
  s = _Ask(acAnswer, "Output file. Default: %s ", "Quorl_<ChannelName>_<Time>.log");
  if (s == nullptr) {
    return -1;
  }
  UTIL_CopyString(o.acOutFile, s, sizeof(o.acOutFile));  /* empty: the default file */
  return 0;
}
