/* GDB_MonSWO: the monitor commands of SWO capture and output (SWO Start,
 * Stop, EnableTarget, DisableTarget, GetSpeedInfo, GetMaxSpeed) and of the
 * probe's instruction trace (STRACE Config, Read, Start, Stop). */
#include <cstring>

#include "MON_Internal.h"
#include "TGT.h"

namespace {

constexpr uint32_t kMaxStraceItems = 128;
constexpr uint32_t kDefaultStraceItems = 64;

/* A 32-bit monitor number; false (nothing replied) when there is none, it
 * does not parse or it does not fit. */
bool _Number32(const char** ps, uint32_t* pValue) {
  char acErr[128];
  const char* s = *ps;
  uint64_t v = MON_ParseNumber(&s, acErr, sizeof(acErr));
  if (acErr[0] != '\0' || v > 0xFFFFFFFFu) {
    return false;
  }
  *ps = s;
  *pValue = (uint32_t)v;
  return true;
}

bool _AtEnd(const char* s) { return *MON_SkipSep(s, 0) == '\0'; }

}  // namespace

void MON_SWOStart(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  uint64_t Enc = 0;
  if (!MON_Number(&s, &Enc, o, n)) {
    return;
  }
  uint32_t Freq = 0;
  if (Enc > 0xFFFFFFFFu || !_Number32(&s, &Freq)) {
    MON_Reply(o, n, "%s", "Failed to start SWO. Syntax: monitor SWOStart <Enc> <Frequency>");
    return;
  }
  TGT_SWOControl(TGT_SWO_CMD_STOP, nullptr);
  TGT_SWO_START_INFO Info = {sizeof(TGT_SWO_START_INFO), (uint32_t)Enc, Freq};
  if (TGT_SWOControl(TGT_SWO_CMD_START, &Info) < 0) {
    o[0] = '\0';
    return;
  }
  MON_Reply(o, n, "%s", "SWO started.");
}

void MON_SWOStop(GDB_CONTEXT*, const char*, char* o, uint32_t n) {
  MON_Reply(o, n, "%s", TGT_SWOControl(TGT_SWO_CMD_STOP, nullptr) < 0 ? "Failed to stop SWO." : "SWO stopped.");
}

/* The arguments are CPU frequency, SWO frequency, port mask and mode; the
 * order the help shows (mode before mask) is taken too: the mode must be 0
 * and the mask must not, so either order has one reading. */
void MON_SWOEnableTarget(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  uint32_t a[4] = {0, 0, 0, 0};
  bool Ok = true;
  for (uint32_t& v : a) {
    Ok = Ok && _Number32(&s, &v);
  }
  uint32_t Mask = 0;
  if (Ok && a[2] != 0 && a[3] == 0) {
    Mask = a[2];
  } else if (Ok && a[2] == 0 && a[3] != 0) {
    Mask = a[3];
  }
  if (Mask == 0) {
    MON_Reply(o, n, "%s",
              "Failed to enable SWO. Syntax: monitor SWO EnableTarget <CPUFreqHz> <SWOFreqHz> <PortMask> <Mode>");
    return;
  }
  o[0] = '\0';
  if (TGT_SWOEnableTarget(a[0], a[1], 0, Mask, o, n) >= 0) {
    MON_Reply(o, n, "%s", "SWO enabled successfully.");
  }
}

void MON_SWODisableTarget(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  uint32_t Mask = 0;
  if (!_Number32(&s, &Mask)) {
    MON_Reply(o, n, "%s", "Failed to disable SWO. Syntax: monitor SWODisable <PortMask>");
    return;
  }
  MON_Reply(o, n, "%s", TGT_SWODisableTarget(Mask) != 0 ? "Failed to disable SWO." : "SWO disabled successfully.");
}

/* Only interface 0 has speed information: another one is refused rather
 * than answered with interface 0's figures. */
void MON_SWOGetSpeedInfo(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  o[0] = '\0';
  uint64_t Interface = 0;
  if (MON_Number(&s, &Interface, o, n) && Interface != 0) {
    MON_Reply(o, n, "%s", "Interface not supported!");
    return;
  }
  TGT_SWO_SPEED_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  Info.Interface = 0;
  if (TGT_SWOControl(TGT_SWO_CMD_SPEED_INFO, &Info) == 0) {
    MON_Reply(o, n, "Base frequency: %uHz, MinDiv: %u", Info.BaseFreqHz, Info.MinDiv);
  }
}

void MON_SWOGetMaxSpeed(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  uint32_t CPUHz = 0;
  if (!_Number32(&s, &CPUHz)) {
    MON_Reply(o, n, "%s", "Failed to get maximum SWO speed. Syntax: monitor SWOMaxSpeed <CPUFrequency [Hz]>");
    return;
  }
  uint32_t Speed = 0;
  if (TGT_SWOGetCompatibleSpeeds(CPUHz, 0, &Speed, 1) == 1) {
    MON_Reply(o, n, "Maximum supported SWO speed is %d Hz.", (int)Speed);
  } else {
    MON_Reply(o, n, "%s", "Failed to get maximum SWO speed.");
  }
}

void MON_STRACEConfig(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  s = MON_SkipSep(s, 0);
  MON_Reply(o, n, "%s", TGT_STRACEConfig(s) < 0 ? "Failed to configure STRACE." : "STRACE configured.");
}

void MON_STRACEStart(GDB_CONTEXT*, const char*, char* o, uint32_t n) {
  MON_Reply(o, n, "%s", TGT_STRACEStart() < 0 ? "Failed to start STRACE." : "STRACE started.");
}

void MON_STRACEStop(GDB_CONTEXT*, const char*, char* o, uint32_t n) {
  MON_Reply(o, n, "%s", TGT_STRACEStop() < 0 ? "Failed to stop STRACE." : "STRACE stopped.");
}

void MON_STRACERead(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  uint32_t NumItems = kDefaultStraceItems;
  if (!_AtEnd(s) && !_Number32(&s, &NumItems)) {
    MON_Reply(o, n, "%s", "Failed to read STRACE data. Syntax: monitor STRACE Read [<NumItems>]");
    return;
  }
  if (NumItems > kMaxStraceItems) {
    MON_Reply(o, n, "%s", "Failed to read STRACE data. NumItems should be <= 128");
    return;
  }
  uint32_t aItem[kMaxStraceItems];
  int HasError = 0;
  int r = TGT_STRACERead(aItem, NumItems, &HasError);
  if (r < 0 || HasError != 0) {
    MON_Reply(o, n, "%s", "Failed to read STRACE data");
    return;
  }
  MON_Reply(o, n, "%d instructions read via STRACE:\r\n", r);
  for (int i = 0; i < r; ++i) {
    size_t Len = strnlen(o, n);
    char acLine[16];
    std::snprintf(acLine, sizeof(acLine), "0x%.8x\r\n", aItem[i]);
    if (Len + std::strlen(acLine) >= n) {
      break;
    }
    std::memcpy(o + Len, acLine, std::strlen(acLine) + 1);
  }
}
