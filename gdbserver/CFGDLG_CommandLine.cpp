/* CFGDLG_CommandLine: the console command line that the dialog's working
 * record amounts to, as the dialog previews it. Every piece is appended
 * bounded: the text stops at the buffer's end, never past it. */
#include <cstdarg>
#include <cstring>

#include "CFGDLG.h"
#include "GDBGUI.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "UTIL.h"

namespace {

/* The text so far and its bounds. */
struct LINE {
  char*    s;
  uint32_t Size;
};

void _Add(LINE& L, const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
void _Add(LINE& L, const char* sFormat, ...) {
  uint32_t Len = (uint32_t)std::strlen(L.s);
  if (Len + 1 >= L.Size) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  UTIL_Vsnprintf(L.s + Len, L.Size - Len, sFormat, Args);
  va_end(Args);
}

const char* _OnOff(int32_t v, const char* sOn, const char* sOff) { return v != 0 ? sOn : sOff; }

bool _EqualNoCase(const char* s0, const char* s1) {
  return std::strlen(s0) == std::strlen(s1) && UTIL_CompareNoCase(s0, s1) == 0;
}

/* "?BankAddr=0x...&Loader=..." for each bank whose chosen loader is not
 * the default, "&" before the later ones; nothing for a device the library
 * does not know or whose record cannot be read. */
void _AddLoaders(LINE& L, const CFGDLG_DATA* p) {
  ZELVO_DEVICE_INFO Info;
  int Index = GDBGUI_ReadDeviceInfo(p->acDeviceName, &Info, 0);
  if (Index < 0) {
    return;
  }
  uint32_t NumBanks = GDBGUI_CountBanks(&Info);
  const char* sSep = "?";
  for (uint32_t b = 0; b < NumBanks; ++b) {
    if (p->aLoaderIndex[b] < 0) {
      continue;
    }
    uint32_t Base = Info.aBank[b].BaseAddr;
    const char* sLoader = ZELVO_DEVICE_GetLoaderName(Index, Base, (uint32_t)p->aLoaderIndex[b]);
    if (sLoader == nullptr || _EqualNoCase(sLoader, "Default")) {
      continue;
    }
    _Add(L, "%sBankAddr=0x%X&Loader=%s", sSep, Base, sLoader);
    sSep = "&";
  }
}

}  // namespace

int CFGDLG_FormatUSBOption(const CFGDLG_DATA* p, char* s, uint32_t n) {
  if (n == 0) {
    return 0;
  }
  s[0] = '\0';
  if (p->USBSelectType == CFGDLG_USB_NICKNAME) {
    if (p->acNickname[0] != '\0') {
      UTIL_Snprintf(s, n, "-USB %s", p->acNickname);
    }
  } else if (p->USBSelectType != CFGDLG_USB_FIRST) {
    UTIL_Snprintf(s, n, "-USB %u", p->SerialNumber);  /* unsigned: numbers from 2^31 on stay themselves */
  }
  return (int)std::strlen(s);
}

int CFGDLG_FormatIPOption(const CFGDLG_DATA* p, char* s, uint32_t n) {
  if (n == 0) {
    return 0;
  }
  s[0] = '\0';
  if (p->acHost[0] != '\0') {
    UTIL_Snprintf(s, n, "-IP %s", p->acHost);
  }
  return (int)std::strlen(s);
}

int CFGDLG_FormatSpeedOption(const CFGDLG_DATA* p, char* s, uint32_t n) {
  if (n == 0) {
    return 0;
  }
  const char* sWord = p->SpeedMode < CFGDLG_NUM_SPEED_MODES ? CFGDLG_aSpeedMode[p->SpeedMode].sWord : nullptr;
  if (sWord == nullptr) {
    const CFGDLG_SPEED* pSpeed = CFGDLG_GetSpeed(p->SpeedIndex);
    sWord = pSpeed != nullptr ? pSpeed->acText : "";
  }
  UTIL_Snprintf(s, n, " -speed %s", sWord);
  return (int)std::strlen(s);
}

void CFGDLG_FormatCommandLine(const CFGDLG_DATA* p, char* sBuffer, uint32_t BufferSize) {
  if (BufferSize == 0) {
    return;
  }
  sBuffer[0] = '\0';
  LINE L = {sBuffer, BufferSize};
  char ac[CFGDLG_CMDLINE_SIZE];
  if (p->ConnectionIndex == CFGDLG_CONNECTION_TCPIP) {
    CFGDLG_FormatIPOption(p, ac, sizeof(ac));
  } else {
    CFGDLG_FormatUSBOption(p, ac, sizeof(ac));
  }
  _Add(L, "%s", ac);
  _Add(L, " -device %s", p->acDeviceName);
  _AddLoaders(L, p);
  _Add(L, " -endian %s", CFGDLG_aEndian[p->EndianIndex < CFGDLG_NUM_ENDIANS ? p->EndianIndex : 0].sWord);
  _Add(L, " -if %s", CFGDLG_aInterface[p->InterfaceIndex < CFGDLG_NUM_INTERFACES ? p->InterfaceIndex : 0].sWord);
  CFGDLG_FormatSpeedOption(p, ac, sizeof(ac));
  _Add(L, "%s", ac);
  _Add(L, " -%s", _OnOff(p->InitRegs, "ir", "noir"));
  _Add(L, " -%s", _OnOff(p->LocalhostOnly, "LocalhostOnly", "noLocalhostOnly"));
  _Add(L, " -%s", _OnOff(p->LogToFile, "logtofile", "nologtofile"));
  if (p->LogToFile) {
    _Add(L, " -log \"%s\"", p->acLogPath);
  }
  if (p->acScriptPath[0] != '\0') {
    _Add(L, " -scriptfile \"%s\"", p->acScriptPath);
  }
  _Add(L, " -port %u -SWOPort %u -TelnetPort %u", p->GDBPort, p->SWOPort, p->TelnetPort);
}
