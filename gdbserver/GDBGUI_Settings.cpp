/* GDBGUI_Settings: the GUI edition's settings file. One table of keys in
 * the file's order, walked by the load and by the save; the keys of the
 * probe selection (serial number, select type, nickname) and the loaders
 * per flash bank have rules of their own.
 *
 * The serial number is an unsigned 32-bit value written through the
 * store's signed integer form, so a number from 2^31 on is written
 * negative; it is read back with a 64-bit parse that maps a negative value
 * back. Files of older versions (without USBSelectType) hold it as hex. */
#include <cstddef>
#include <cstring>

#include "GDBGUI.h"
#include "GDBGUI_SETTING.h"
#include "LOG.h"
#include "PARSE.h"
#include "PROBE.h"
#include "SETTINGS.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

enum FORM {
  FORM_INT,          /* int32 field */
  FORM_UINT,         /* uint32 field, written as its int32 form */
  FORM_STRING,       /* text field of Size bytes */
  FORM_USE_SERIAL,   /* UseSerialNo: 1 exactly when the select type is 1 (no field) */
};

enum READ {
  READ_PLAIN,        /* read into its field */
  READ_SELECTION,    /* read by the probe-selection rule */
  READ_NEVER,        /* written only */
};

struct KEY {
  const char* sSection;
  const char* sKey;
  FORM        Form;
  READ        Read;
  size_t      Offset;  /* of the field in GDBSRV_SETTINGS */
  uint32_t    Size;    /* of a text field */
};

#define F(Field) offsetof(GDBSRV_SETTINGS, Field)

const KEY _aKey[] = {
    {"GENERAL", "StayOnTop", FORM_INT, READ_PLAIN, F(StayOnTop), 0},
    {"SERVER", "Localhost", FORM_UINT, READ_PLAIN, F(LocalhostOnly), 0},
    {"SERVER", "VerifyDownload", FORM_INT, READ_PLAIN, F(VerifyDownload), 0},
    {"SERVER", "InitRegs", FORM_INT, READ_PLAIN, F(InitRegs), 0},
    {"SERVER", "HaltOnConnect", FORM_INT, READ_PLAIN, F(HaltOnConnect), 0},
    {"SERVER", "AllowEarlyReply", FORM_INT, READ_PLAIN, F(AllowEarlyReply), 0},
    {"SERVER", "GDBPort", FORM_UINT, READ_PLAIN, F(GDBPort), 0},
    {"SERVER", "SWOPort", FORM_UINT, READ_PLAIN, F(SWOPort), 0},
    {"SERVER", "TelnetPort", FORM_INT, READ_PLAIN, F(TerminalPort), 0},
    {"TARGET", "InitialSpeed", FORM_UINT, READ_PLAIN, F(SpeedKHz), 0},
    {"TARGET", "Endian", FORM_INT, READ_PLAIN, F(Endian), 0},
    {"TARGET", "ResetType", FORM_INT, READ_PLAIN, F(ResetType), 0},
    {"TARGET", "ResetDelay", FORM_INT, READ_PLAIN, F(ResetDelay), 0},
    {"TARGET", "ScriptFilePath", FORM_STRING, READ_PLAIN, F(acProbeScriptFile), 260},
    {"LOG", "LogWinEnabled", FORM_INT, READ_PLAIN, F(PrintToConsole), 0},
    {"LOG", "LogFileEnabled", FORM_INT, READ_PLAIN, F(LogToFile), 0},
    {"LOG", "LogFilePath", FORM_STRING, READ_PLAIN, F(acDefaultLogPath), 260},
    {"DIALOG", "ConnectMode", FORM_INT, READ_PLAIN, F(HostInterface), 0},
    {"DIALOG", "UseSerialNo", FORM_USE_SERIAL, READ_SELECTION, 0, 0},
    {"DIALOG", "USBSerialNo", FORM_UINT, READ_SELECTION, F(SerialNumber), 0},
    {"DIALOG", "USBSelectType", FORM_INT, READ_SELECTION, F(SelectMode), 0},
    {"DIALOG", "USBNickName", FORM_STRING, READ_SELECTION, F(acNickname), 32},
    {"DIALOG", "TargetIF", FORM_INT, READ_PLAIN, F(TargetInterface), 0},
    {"DIALOG", "UseMaxSpeed", FORM_INT, READ_PLAIN, F(UseMaxSpeed), 0},
    {"DIALOG", "UseAdaptive", FORM_INT, READ_PLAIN, F(UseAdaptive), 0},
    {"DIALOG", "MultipleTargets", FORM_INT, READ_PLAIN, F(MultipleTargets), 0},
    {"DIALOG", "DRPre", FORM_INT, READ_NEVER, F(JTAGDRPre), 0},
    {"DIALOG", "IRPre", FORM_INT, READ_NEVER, F(JTAGIRPre), 0},
    {"DIALOG", "DeviceName", FORM_STRING, READ_PLAIN, F(acDeviceName), 128},
    {"DIALOG", "HostName", FORM_STRING, READ_PLAIN, F(acIPHost), 128},
};
constexpr size_t kNumKeys = sizeof(_aKey) / sizeof(_aKey[0]);

#undef F

constexpr uint32_t kLoaderNameSize = 256;
constexpr uint32_t kAutoSpeedKHz = 4000;  /* the speed list's entry while the automatic or adaptive mode is on */

static_assert(sizeof(int32_t) == sizeof(uint32_t), "integer fields are read through one form");

char* _Field(GDBSRV_SETTINGS& S, const KEY& k) { return reinterpret_cast<char*>(&S) + k.Offset; }

void _ReadKey(GDBSRV_SETTINGS& S, const KEY& k) {
  char* p = _Field(S, k);
  if (k.Form == FORM_STRING) {
    GDBGUI_GetStringSetting(k.sSection, k.sKey, p, k.Size);
  } else if (k.Form == FORM_INT || k.Form == FORM_UINT) {
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    if (GDBGUI_GetIntSetting(k.sSection, k.sKey, &v) == 0) {
      std::memcpy(p, &v, sizeof(v));
    }
  }
}

void _WriteKey(GDBSRV_SETTINGS& S, const KEY& k) {
  const char* p = _Field(S, k);
  if (k.Form == FORM_STRING) {
    GDBGUI_SetStringSetting(k.sSection, k.sKey, p);
  } else if (k.Form == FORM_USE_SERIAL) {
    GDBGUI_SetIntSetting(k.sSection, k.sKey, S.SelectMode == 1 ? 1 : 0);
  } else {
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    GDBGUI_SetIntSetting(k.sSection, k.sKey, v);
  }
}

bool _EqualNoCase(const char* s0, const char* s1) {
  return std::strlen(s0) == std::strlen(s1) && UTIL_CompareNoCase(s0, s1) == 0;
}

/* DIALOG USBSerialNo in its decimal form: -2^31 to 2^32 - 1, a negative
 * value being the signed form of one from 2^31 on. A missing key keeps
 * the value; one that does not parse is reported and keeps it. */
void _ReadDecimalSerialNumber(uint32_t* pSerialNumber) {
  static const char sKey[] = "USBSerialNo";
  char acErr[128] = "";
  SETTINGS_Lock();  /* the line stays where it is while the lock is held */
  const char* s = SETTINGS_FindKey("DIALOG", sKey);
  if (s != nullptr) {
    PARSE_SkipSpaces(&s);
    s += sizeof(sKey) - 1;
    PARSE_SkipSpaces(&s);
    PARSE_ExpectChar(acErr, sizeof(acErr), &s, '=');
    PARSE_SkipSpaces(&s);
    /* the 64-bit parser reads a text without digits as 0 */
    if (acErr[0] == '\0' && !PARSE_IsDigit(s[0]) && !(s[0] == '-' && PARSE_IsDigit(s[1]))) {
      UTIL_CopyString(acErr, "Expecting a number", sizeof(acErr));
    }
    int64_t v = 0;
    PARSE_GetI64(acErr, sizeof(acErr), &s, &v, -2147483648LL, 4294967295LL);
    if (acErr[0] != '\0') {
      char acText[192];
      UTIL_Snprintf(acText, sizeof(acText), "Error while parsing subkey \"%s\" in settings file. %s", sKey, acErr);
      SETTINGS_ReportError(acText);
    } else {
      *pSerialNumber = (uint32_t)(v < 0 ? v + 4294967296LL : v);
    }
  }
  SETTINGS_Unlock();
}

/* The probe selection: with USBSelectType (this version's files) the type,
 * nickname and decimal serial number; without it (older files) UseSerialNo
 * and the serial number in hex. */
void _ReadSelection(GDBSRV_SETTINGS& S) {
  if (SETTINGS_FindKey("DIALOG", "USBSelectType") != nullptr) {
    GDBGUI_GetIntSetting("DIALOG", "USBSelectType", &S.SelectMode);
    GDBGUI_GetStringSetting("DIALOG", "USBNickName", S.acNickname, sizeof(S.acNickname));
    _ReadDecimalSerialNumber(&S.SerialNumber);
    return;
  }
  int32_t UseSerialNo = 0;
  GDBGUI_GetIntSetting("DIALOG", "UseSerialNo", &UseSerialNo);
  S.SelectMode = UseSerialNo != 0 ? 1 : 0;
  GDBGUI_GetHexSetting("DIALOG", "USBSerialNo", &S.SerialNumber);
}

/* The loader named in FLASH<n> LoaderName (case ignored) per bank. */
void _ReadLoaders(GDBSRV_SETTINGS& S) {
  ZELVO_DEVICE_INFO Info;
  int Index = GDBGUI_ReadDeviceInfo(S.acDeviceName, &Info, 0);
  if (Index < 0) {
    return;
  }
  S.NumFlashBanks = (int32_t)GDBGUI_CountBanks(&Info);
  for (int32_t n = 0; n < S.NumFlashBanks; ++n) {
    char acSection[16];
    UTIL_Snprintf(acSection, sizeof(acSection), "FLASH%d", (int)n);
    char acName[kLoaderNameSize] = "";
    if (SETTINGS_FindSectionOnly(acSection) == nullptr ||
        GDBGUI_GetStringSetting(acSection, "LoaderName", acName, sizeof(acName)) != 0 || acName[0] == '\0') {
      continue;
    }
    for (uint32_t i = 0;; ++i) {
      const char* sLoader = ZELVO_DEVICE_GetLoaderName(Index, Info.aBank[n].BaseAddr, i);
      if (sLoader == nullptr) {
        break;
      }
      if (_EqualNoCase(sLoader, acName)) {
        S.aFlashLoaderIndex[n] = (int32_t)i;
        break;
      }
    }
  }
}

void _WriteLoaders(const GDBSRV_SETTINGS& S) {
  for (int n = 0; n < GDBSRV_MAX_FLASH_BANKS; ++n) {
    char acSection[16];
    UTIL_Snprintf(acSection, sizeof(acSection), "FLASH%d", n);
    GDBGUI_DeleteSection(acSection);
  }
  ZELVO_DEVICE_INFO Info;
  int Index = GDBGUI_ReadDeviceInfo(S.acDeviceName, &Info, 1);
  if (Index < 0) {
    return;
  }
  uint32_t NumBanks = GDBGUI_CountBanks(&Info);
  for (int32_t n = 0; n < S.NumFlashBanks && (uint32_t)n < NumBanks; ++n) {
    if (S.aFlashLoaderIndex[n] < 0) {
      continue;
    }
    const char* sLoader = ZELVO_DEVICE_GetLoaderName(Index, Info.aBank[n].BaseAddr, (uint32_t)S.aFlashLoaderIndex[n]);
    if (sLoader != nullptr && !_EqualNoCase(sLoader, "Default")) {
      char acSection[16];
      UTIL_Snprintf(acSection, sizeof(acSection), "FLASH%d", (int)n);
      GDBGUI_SetStringSetting(acSection, "LoaderName", sLoader);
    }
  }
}

}  // namespace

int GDBGUI_ReadDeviceInfo(const char* sDevice, ZELVO_DEVICE_INFO* pInfo, int ZelvoNames) {
  int Index = ZelvoNames ? ZELVO_DEVICE_GetIndex(sDevice) : VEZOREVI_DEVICE_GetIndex(sDevice);
  if (Index < 0) {
    return -1;
  }
  std::memset(pInfo, 0, sizeof(*pInfo));
  pInfo->SizeOfStruct = sizeof(*pInfo);
  int r = ZelvoNames ? ZELVO_DEVICE_GetInfo(Index, pInfo) : VEZOREVI_DEVICE_GetInfo(Index, pInfo);
  return r == 0 ? Index : -1;
}

uint32_t GDBGUI_CountBanks(const ZELVO_DEVICE_INFO* pInfo) {
  uint32_t n = 0;
  while (n < GDBSRV_MAX_FLASH_BANKS && pInfo->aBank[n].sName != nullptr) {
    ++n;
  }
  return n;
}

int GDBGUI_GetSettingsPath(char* sBuffer, uint32_t BufferSize) {
  char acDir[SYS_MAX_PATH];
  if (sBuffer == nullptr || BufferSize == 0) {
    return -1;
  }
  sBuffer[0] = '\0';
  if (SYS_GetAppDataDir(acDir, sizeof(acDir)) != 0) {
    return -1;
  }
  return SYS_MakeAbsPath(acDir, GDBGUI_SETTINGS_FILE_NAME, sBuffer, BufferSize);
}

void GDBGUI_OpenSettingsFile(void) {
  char acPath[SETTINGS_MAX_FILE_NAME];
  if (SETTINGS_GetFileName(acPath, sizeof(acPath)) == 0 && acPath[0] != '\0') {
    return;
  }
  if (GDBGUI_GetSettingsPath(acPath, sizeof(acPath)) != 0) {
    GDBSRV_OnDLLError("Could not find the folder of the settings file " GDBGUI_SETTINGS_FILE_NAME ".");
    return;
  }
  SETTINGS_Init(acPath, GDBSRV_OnDLLError);
}

void GDBGUI_InitSettings(GDBSRV_SETTINGS* p) {
  GDBSRV_SetDefaults(p);
  p->TimeoutMs = GDBGUI_VOLTAGE_TIMEOUT_MS;
  p->NoTimeout = 0;
  p->HostInterface = 1;
  p->UseMaxSpeed = 0;
  p->UseAdaptive = 0;
}

void GDBGUI_LoadSettings(void) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  GDBGUI_OpenSettingsFile();
  GDBGUI_InitSettings(&S);
  for (const KEY& k : _aKey) {
    if (k.Read == READ_PLAIN) {
      _ReadKey(S, k);
    } else if (k.Read == READ_SELECTION && k.Form == FORM_USE_SERIAL) {
      _ReadSelection(S);  /* at the first key of the selection, in the file's order */
    }
  }
  _ReadLoaders(S);
  if (S.SpeedKHz == 0 || S.SpeedKHz == 0xFFFF) {
    S.UseMaxSpeed = S.SpeedKHz == 0 ? 1 : 0;
    S.UseAdaptive = S.SpeedKHz == 0 ? 0 : 1;
    S.SpeedKHz = kAutoSpeedKHz;
  }
}

void GDBGUI_SaveSettings(void) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  GDBGUI_OpenSettingsFile();
  SETTINGS_BeginChanges();  /* about 35 keys: one save at the end */
  /* The store puts each key it writes first in its section, so the keys of
   * a section are written last to first to stand in the table's order. */
  size_t First = 0;
  while (First < kNumKeys) {
    size_t End = First;
    while (End < kNumKeys && std::strcmp(_aKey[End].sSection, _aKey[First].sSection) == 0) {
      ++End;
    }
    for (size_t i = End; i > First; --i) {
      _WriteKey(S, _aKey[i - 1]);
    }
    First = End;
  }
  _WriteLoaders(S);
  SETTINGS_EndChanges();
}
