/* XVCD_Report: selecting and opening the probe, the report of what it is
 * (firmware, hardware version, uptime, serial number, OEM, USB speed, IP
 * address, trace capability, target voltage) and the JTAG selection. */
#include <string.h>

#include "CONSOLE.h"
#include "PROBE.h"
#include "UTIL.h"
#include "UTIL_NET.h"
#include "XVCD_Internal.h"

#ifndef ZELVO_VENDOR_URL
// An override must be a string literal ending in a slash, because _ReportVTref joins a path to it
// at compile time.
#define ZELVO_VENDOR_URL "https://www.kovren.invalid/"
#endif

namespace {

constexpr uint32_t kCapEthernet = 38;
constexpr uint32_t kCapFixedVTref = 68;
constexpr uint32_t kInfoUptime = 0x4000;
constexpr uint32_t kInfoDhcpAddr = 0x10000;
constexpr uint32_t kMinVTrefMV = 1000;

void _OnText(const char* sText) { CONSOLE_Printf("%s", sText); }

// With no selection given, no select call is made and the open that follows takes the library's
// default.
void _Select(const XVCD_SETTINGS* p) {
  switch (p->SelectKind) {
    case XVCD_SELECT_USB_SN: {
      // XVCD_ParseOptions picks this kind only for a non-empty string of decimal digits, hence
      // base ten.
      const char* s = p->acSelect;
      uint64_t v = 0;
      UTIL_ParseNumber(&s, &v, UTIL_BASE_DEC);
      ZELVO_EMU_SelectByUSBSN((uint32_t)v);
      break;
    }
    case XVCD_SELECT_USB_NICKNAME:
      ZELVO_EMU_SelectByUSBNickname(p->acSelect);
      break;
    case XVCD_SELECT_IP:
      ZELVO_SelectIP(p->acSelect, 0);
      break;
    default:
      break;
  }
}

/* The address (host order) in dotted form, most significant byte first. */
void _PrintIP(uint32_t Addr, const char* sSuffix) {
  char acAddr[16];
  // The swap puts the first octet in the low byte: 0xC0A80001 becomes 0x0100A8C0 and prints as
  // 192.168.0.1.
  UTIL_FormatIPv4(UTIL_Swap32(Addr), acAddr, sizeof(acAddr));
  CONSOLE_Printf("IP-Addr: %s%s\n", acAddr, sSuffix);
}

void _ReportUptime(void) {
  // Preset to the "not supported" value, so a call that succeeds without storing anything also
  // ends in N/A.
  uint32_t s = 0xFFFFFFFFu;
  if (VEZOREVI_GetHWInfo(kInfoUptime, &s) != 0 || s == 0xFFFFFFFFu) {
    CONSOLE_Printf("Zelvo uptime (since boot): N/A (Not supported by this model)\n");
    return;
  }
  // Example: 93784 s prints as 1d 02h 03m 04s.
  CONSOLE_Printf("Zelvo uptime (since boot): %ud %.2uh %.2um %.2us\n", s / 86400, (s / 3600) % 24, (s / 60) % 60,
                 s % 60);
}

void _ReportUsbSpeed(void) {
  static const char* const _asMode[] = {nullptr, "Low speed (1.5 MBit/s)", "Full speed (12 MBit/s)",
                                        "High speed (480 MBit/s)", "Super speed (5 GBit/s)",
                                        "Super speed+ (10 GBit/s)"};
  // The entry is looked up at run time; a library without it just loses this line of the report.
  auto pfInfo = reinterpret_cast<ZELVO_ENTRY_PROBE_INFO*>(ZELVO_GetpFunc(33));
  if (pfInfo == nullptr) {
    return;
  }
  ZELVO_PROBE_INFO Info;
  memset(&Info, 0, sizeof(Info));
  if (pfInfo(&Info) < 0) {
    return;
  }
  uint16_t Mode = Info.USBSpeedMode;
  // The range check keeps the index inside _asMode and away from its null entry 0.
  if (Mode >= 1 && Mode <= 5) {
    CONSOLE_Printf("USB speed mode: %s\n", _asMode[Mode]);
  }
}

void _ReportIP(void) {
  if (!VEZOREVI_EMU_HasCapEx(kCapEthernet)) {
    return;
  }
  uint8_t ab[4];
  int r = VEZOREVI_ReadEmuConfigMem(ab, 32, 4);
  if (r != 0) {
    CONSOLE_Printf(r == 2 ? "This feature is not supported by connected Zelvo.\n" : "Failed to read configuration.\n");
    CONSOLE_Printf("IP-Addr: INVALID\n");
    return;
  }
  uint32_t Addr = UTIL_LoadU32LE(ab);  /* byte 35 holds the first octet */
  // All ones means no fixed address is configured, so the DHCP address is asked for instead.
  if (Addr != 0xFFFFFFFFu) {
    _PrintIP(Addr, "");
    return;
  }
  uint32_t Dhcp = 0;
  if (VEZOREVI_GetHWInfo(kInfoDhcpAddr, &Dhcp) != 0 || Dhcp == 0xFFFFFFFFu) {
    // A failed query and an all-ones answer both become 0, the single "nothing received yet" case
    // below.
    Dhcp = 0;
  }
  if (Dhcp == 0) {
    CONSOLE_Printf("IP-Addr: DHCP (no addr. received yet)\n");
  } else {
    _PrintIP(Dhcp, " (DHCP)");
  }
}

void _ReportCaps(void) {
  uint32_t Caps = ZELVO_GetEmuCaps();
  // Tested first, so a probe with both bits set reports Trace only.
  if (Caps & 0x40u) {
    CONSOLE_Printf("Emulator has Trace capability\n");
  } else if (Caps & 0x40000000u) {
    CONSOLE_Printf("Emulator has RAWTRACE capability\n");
  }
}

/* The target voltage: 0, or -1 after the low-voltage message. */
int _ReportVTref(void) {
  ZELVO_HW_STATUS Status;
  // A status the call leaves unfilled reads as 0 mV and is refused as too low.
  memset(&Status, 0, sizeof(Status));
  ZELVO_GetHWStatus(&Status);
  uint32_t mV = Status.VTarget;
  if (mV < kMinVTrefMV) {
    CONSOLE_Printf("Target voltage too low. Please check %s.\n", ZELVO_VENDOR_URL "kb/target-connection");
    return -1;
  }
  const char* sSuffix = "";
  uint8_t Fixed = 0xFF;
  // The configured byte counts units of 100 mV, and 0xFF means unset. The suffix needs an exact
  // match: 33 fits a reading of 3300 mV, not 3290.
  if (VEZOREVI_EMU_HasCapEx(kCapFixedVTref) && VEZOREVI_ReadEmuConfigMem(&Fixed, 154, 1) == 0 && Fixed != 0xFF &&
      Fixed * 100u == mV) {
    sSuffix = " (fixed)";
  }
  CONSOLE_Printf("VTref=%d.%.3dV%s\n", (int)(mV / 1000), (int)(mV % 1000), sSuffix);
  return 0;
}

void _Report(void) {
  char ac[1024];
  ac[0] = 0;
  ZELVO_GetFirmwareString(ac, sizeof(ac));
  ac[sizeof(ac) - 1] = 0;
  CONSOLE_Printf("Firmware: %s\n", ac);
  uint32_t h = ZELVO_GetHardwareVersion();
  // The version is decimal-coded: 110300 prints as V11.03, and the last two digits are not shown.
  CONSOLE_Printf("Hardware version: V%d.%.2d\n", (int)((h / 10000) % 100), (int)((h / 100) % 100));
  _ReportUptime();
  CONSOLE_Printf("S/N: %d\n", VEZOREVI_GetSN());
  // Clears the firmware text from the shared buffer, so an OEM call that writes nothing prints no
  // line.
  memset(ac, 0, sizeof(ac));
  ZELVO_GetOEMString(ac);
  ac[sizeof(ac) - 1] = 0;
  if (ac[0] != 0) {
    CONSOLE_Printf("OEM: %s\n", ac);
  }
  _ReportUsbSpeed();
  _ReportIP();
  _ReportCaps();
}
}  // namespace

int XVCD_ConnectAndReport(const XVCD_SETTINGS* pSettings) {
  _Select(pSettings);
  CONSOLE_Printf("Connecting to Zelvo...\n");
  // The open returns null on success and an error text otherwise. From here on each failure path
  // must close the probe; on success it stays open for the server's hooks.
  if (ZELVO_OpenEx(_OnText, _OnText) != nullptr) {
    CONSOLE_Printf("Connecting to Zelvo failed. Connected correctly?\n");
    return -1;
  }
  _Report();
  if (_ReportVTref() != 0) {
    ZELVO_Close();
    CONSOLE_Printf("Connecting to target failed. Connected correctly?\n");
    return -1;
  }
  if (ZELVO_TIF_Select(0) != 0) {
    CONSOLE_Printf("Setting target interface to JTAG failed.\n");
    ZELVO_Close();
    CONSOLE_Printf("Connecting to target failed. Connected correctly?\n");
    return -1;
  }
  CONSOLE_Printf("Target interface: JTAG\n");
  return 0;
}
