/* CFGDLG_Data: the configuration dialog's tables, its working record and
 * the transfer from and to the server's settings record. The speed table's
 * entry 0 is the custom entry: empty (not listed) unless the settings hold
 * a speed the list lacks. */
#include <cstring>

#include "CFGDLG.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kAutoSpeedKHz = 4000;  /* the list's entry while the automatic or adaptive mode is on */
// This marker shares the settings' speed field with real speeds, so a fixed speed of 65535 kHz
// cannot be expressed: a load reads it as the adaptive mode.
constexpr uint32_t kAdaptiveKHz = 0xFFFF;
constexpr uint32_t kNoCustomSpeed = 0xFFFFFFFFu;

// Static storage, so all zero until the first load. The speed table below is separate from this
// record: a load into any CFGDLG_DATA rewrites entry 0, and with it what SpeedIndex 0 means for
// every other record.
CFGDLG_DATA _Data;

// Not const because _SpeedIndex rewrites entry 0. SpeedIndex is a position in this array, so
// inserting or reordering entries changes what an index held in a record selects, and
// CFGDLG_NUM_SPEEDS must follow the number of entries.
CFGDLG_SPEED _aSpeed[CFGDLG_NUM_SPEEDS] = {
    {"", kNoCustomSpeed}, {"1", 1},         {"5", 5},         {"10", 10},       {"20", 20},       {"30", 30},
    {"50", 50},           {"100", 100},     {"200", 200},     {"300", 300},     {"400", 400},     {"500", 500},
    {"600", 600},         {"750", 750},     {"900", 900},     {"1000", 1000},   {"1334", 1334},   {"1600", 1600},
    {"2000", 2000},       {"2667", 2667},   {"3200", 3200},   {"4000", 4000},   {"4800", 4800},   {"5334", 5334},
    {"6000", 6000},       {"8000", 8000},   {"9600", 9600},   {"12000", 12000}, {"15000", 15000}, {"20000", 20000},
    {"25000", 25000},     {"30000", 30000}, {"40000", 40000}, {"50000", 50000},
};

/* The row whose value is Value, else 0. */
template <size_t N>
uint32_t _RowOf(const CFGDLG_ROW (&aRow)[N], int32_t Value) {
  for (uint32_t i = 0; i < N; ++i) {
    if (aRow[i].Value == Value) {
      return i;
    }
  }
  return 0;
}

template <size_t N>
int32_t _ValueOf(const CFGDLG_ROW (&aRow)[N], uint32_t Row) {
  // A row past the table counts as row 0, so an EndianIndex of 5 stores the value of "Little
  // Endian" and nothing is read out of bounds.
  return aRow[Row < N ? Row : 0].Value;
}

/* Entry 0 with a speed of the settings that the list lacks. */
uint32_t _SpeedIndex(uint32_t kHz) {
  // Entry 0 is emptied before the search so that a custom speed from an earlier load does not stay
  // listed. Loading 1234 fills entry 0 and returns 0; loading 4000 afterwards empties it again and
  // returns 21.
  _aSpeed[0].acText[0] = '\0';
  _aSpeed[0].kHz = kNoCustomSpeed;
  for (uint32_t i = 1; i < CFGDLG_NUM_SPEEDS; ++i) {
    if (_aSpeed[i].kHz == kHz) {
      return i;
    }
  }
  // The largest 32-bit speed has 10 digits, which fits the 12-byte text with its NUL.
  UTIL_Snprintf(_aSpeed[0].acText, sizeof(_aSpeed[0].acText), "%u", kHz);
  _aSpeed[0].kHz = kHz;
  return 0;
}

int32_t _Switch(int32_t v) { return v != 0 ? 1 : 0; }

}  // namespace

// The row order must match CFGDLG_CONNECTION_*, since ConnectionIndex is compared with those
// constants, while the settings hold the values 1 and 2.
const CFGDLG_ROW CFGDLG_aConnection[CFGDLG_NUM_CONNECTIONS] = {{1, "&USB", nullptr}, {2, "&TCP/IP", nullptr}};
// The null word of the fixed mode makes CFGDLG_FormatSpeedOption print the text of the chosen
// speed entry instead.
const CFGDLG_ROW CFGDLG_aSpeedMode[CFGDLG_NUM_SPEED_MODES] = {
    {CFGDLG_SPEED_AUTO, "&Auto Selection", "auto"},
    {CFGDLG_SPEED_ADAPTIVE, "A&daptive clocking", "adaptive"},
    {CFGDLG_SPEED_FIXED, "&Fixed", nullptr},
};
const CFGDLG_ROW CFGDLG_aEndian[CFGDLG_NUM_ENDIANS] = {{0, "Little Endian", "little"}, {1, "Big Endian", "big"}};
const CFGDLG_ROW CFGDLG_aInterface[CFGDLG_NUM_INTERFACES] = {
    {UTIL_TIF_JTAG, "JTAG", "JTAG"}, {UTIL_TIF_CJTAG, "cJTAG", "cJTAG"}, {UTIL_TIF_SWD, "SWD", "SWD"},
    {UTIL_TIF_FINE, "FINE", "FINE"}, {UTIL_TIF_ICSP, "ICSP", "ICSP"},
};

// The pointer leads into the live table: the next load may change the text and kHz seen through a
// pointer to entry 0.
const CFGDLG_SPEED* CFGDLG_GetSpeed(uint32_t Index) { return Index < CFGDLG_NUM_SPEEDS ? &_aSpeed[Index] : nullptr; }

uint32_t CFGDLG_SpeedIndexOfRow(int Row) {
  // With entry 0 empty, row 20 is entry 21 (4000 kHz); with a custom speed listed, row 0 is entry
  // 0 and row 21 is entry 21. A negative row gives entry 0 and a row past the end the last entry.
  uint32_t Index = Row < 0 ? 0u : (uint32_t)Row + (_aSpeed[0].acText[0] == '\0' ? 1u : 0u);
  return Index < CFGDLG_NUM_SPEEDS ? Index : CFGDLG_NUM_SPEEDS - 1;
}

int CFGDLG_RowOfSpeedIndex(uint32_t Index) {
  if (_aSpeed[0].acText[0] == '\0') {
    // The empty custom entry has no row, hence -1.
    return Index == 0 ? -1 : (int)Index - 1;
  }
  return (int)Index;
}

CFGDLG_DATA* CFGDLG_GetData(void) { return &_Data; }

void CFGDLG_LoadFromSettings(CFGDLG_DATA* p, const GDBSRV_SETTINGS* pS) {
  const GDBSRV_SETTINGS& S = *pS;
  // NumBanks is not taken from the settings and stays 0 here. CFGDLG_StoreToSettings writes it
  // back, so it has to be filled in between the two calls.
  std::memset(p, 0, sizeof(*p));
  UTIL_CopyString(p->acNickname, S.acNickname, sizeof(p->acNickname));
  UTIL_CopyString(p->acHost, S.acIPHost, sizeof(p->acHost));
  UTIL_CopyString(p->acDeviceName, S.acDeviceName, sizeof(p->acDeviceName));
  static_assert(sizeof(p->aLoaderIndex) == sizeof(S.aFlashLoaderIndex), "one loader index per bank");
  std::memcpy(p->aLoaderIndex, S.aFlashLoaderIndex, sizeof(p->aLoaderIndex));
  p->USBSelectType = S.SelectMode >= 0 && S.SelectMode <= CFGDLG_USB_NICKNAME ? (uint32_t)S.SelectMode : 0u;
  p->SerialNumber = S.SerialNumber;
  p->InitRegs = _Switch(S.InitRegs);
  p->LocalhostOnly = _Switch((int32_t)S.LocalhostOnly);
  p->LogToFile = _Switch(S.LogToFile);
  p->GDBPort = S.GDBPort;
  p->SWOPort = S.SWOPort;
  p->TelnetPort = (uint32_t)S.TerminalPort;
  UTIL_CopyString(p->acLogPath, S.acDefaultLogPath, sizeof(p->acLogPath));
  UTIL_CopyString(p->acScriptPath, S.acProbeScriptFile, sizeof(p->acScriptPath));
  p->ConnectionIndex = _RowOf(CFGDLG_aConnection, S.HostInterface);
  p->EndianIndex = _RowOf(CFGDLG_aEndian, S.Endian);
  p->InterfaceIndex = _RowOf(CFGDLG_aInterface, S.TargetInterface);
  /* "-speed auto" and "-speed adaptive" keep the mode in the speed field */
  uint32_t kHz = S.SpeedKHz;
  // UseMaxSpeed is tested first and wins when UseAdaptive is set as well.
  if (S.UseMaxSpeed || kHz == 0) {
    p->SpeedMode = CFGDLG_SPEED_AUTO;
  } else if (S.UseAdaptive || kHz == kAdaptiveKHz) {
    p->SpeedMode = CFGDLG_SPEED_ADAPTIVE;
  } else {
    p->SpeedMode = CFGDLG_SPEED_FIXED;
  }
  // Without this, 0 and 0xFFFF would match no entry and be listed as custom speeds "0" and
  // "65535". A real speed beside UseMaxSpeed, such as 12000, stays selected in the list although
  // the mode is automatic.
  if (kHz == 0 || kHz == kAdaptiveKHz) {
    kHz = kAutoSpeedKHz;
  }
  p->SpeedIndex = _SpeedIndex(kHz);
}

void CFGDLG_StoreToSettings(const CFGDLG_DATA* p, GDBSRV_SETTINGS* pS) {
  GDBSRV_SETTINGS& S = *pS;
  UTIL_CopyString(S.acNickname, p->acNickname, sizeof(S.acNickname));
  UTIL_CopyString(S.acIPHost, p->acHost, sizeof(S.acIPHost));
  S.HostInterface = _ValueOf(CFGDLG_aConnection, p->ConnectionIndex);
  UTIL_CopyString(S.acDeviceName, p->acDeviceName, sizeof(S.acDeviceName));
  S.Endian = _ValueOf(CFGDLG_aEndian, p->EndianIndex);
  std::memcpy(S.aFlashLoaderIndex, p->aLoaderIndex, sizeof(S.aFlashLoaderIndex));
  S.NumFlashBanks = (int32_t)p->NumBanks;
  S.TargetInterface = _ValueOf(CFGDLG_aInterface, p->InterfaceIndex);
  S.UseMaxSpeed = p->SpeedMode == CFGDLG_SPEED_AUTO ? 1 : 0;
  S.UseAdaptive = p->SpeedMode == CFGDLG_SPEED_ADAPTIVE ? 1 : 0;
  if (p->SpeedMode == CFGDLG_SPEED_AUTO) {
    S.SpeedKHz = 0;
  } else if (p->SpeedMode == CFGDLG_SPEED_ADAPTIVE) {
    S.SpeedKHz = kAdaptiveKHz;
  } else {
    // When the index is past the table or names the empty custom entry, SpeedKHz keeps the value
    // the settings already had.
    const CFGDLG_SPEED* pSpeed = CFGDLG_GetSpeed(p->SpeedIndex);
    /* the combo lists only entries with a text: never the empty custom entry */
    if (pSpeed != nullptr && pSpeed->acText[0] != '\0') {
      S.SpeedKHz = pSpeed->kHz;
    }
  }
  S.SelectMode = (int32_t)p->USBSelectType;
  S.SerialNumber = p->SerialNumber;
  UTIL_CopyString(S.acProbeScriptFile, p->acScriptPath, sizeof(S.acProbeScriptFile));
  S.InitRegs = _Switch(p->InitRegs);
  S.LocalhostOnly = (uint32_t)_Switch(p->LocalhostOnly);
  S.LogToFile = _Switch(p->LogToFile);
  UTIL_CopyString(S.acDefaultLogPath, p->acLogPath, sizeof(S.acDefaultLogPath));
  S.GDBPort = p->GDBPort;
  S.SWOPort = p->SWOPort;
  S.TerminalPort = (int32_t)p->TelnetPort;
}

void CFGDLG_SetDevice(CFGDLG_DATA* p, const char* sDeviceName) {
  UTIL_CopyString(p->acDeviceName, sDeviceName != nullptr ? sDeviceName : "", sizeof(p->acDeviceName));
  p->EndianIndex = _RowOf(CFGDLG_aEndian, 0);
  std::memset(p->aLoaderIndex, 0, sizeof(p->aLoaderIndex));
}

int CFGDLG_ParseSerialNumber(const char* sText, uint32_t* pSerial) {
  if (sText == nullptr || sText[0] == '\0') {
    return CFGDLG_SN_TEXT;
  }
  // All characters are checked before any value is built, so a long text such as "99999999999x" is
  // a nickname and not an out-of-range number.
  for (const char* s = sText; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') {
      return CFGDLG_SN_TEXT;
    }
  }
  uint64_t v = 0;
  for (const char* s = sText; *s != '\0'; ++s) {
    v = v * 10u + (uint64_t)(*s - '0');
    // Checking after each digit also keeps the 64-bit value from overflowing, however long the
    // text is. For "4294967296", 429496729 * 10 + 6 exceeds the limit at the last digit, and
    // *pSerial stays untouched.
    if (v > 0xFFFFFFFFull) {
      return CFGDLG_SN_OUT_OF_RANGE;  /* never cut to another probe's number */
    }
  }
  *pSerial = (uint32_t)v;
  return CFGDLG_SN_NUMBER;
}
