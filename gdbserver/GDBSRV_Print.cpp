/* GDBSRV_Print: the texts the server prints about itself: the banner with
 * the probe-library version, the two settings blocks, the "-noLocalhostOnly"
 * warning and the exit messages. */
#include <cstdio>
#include <cstring>

#include "GDBSRV.h"
#include "GDBSRV_Internal.h"
#include "OUT.h"
#include "PROBE.h"
#include "TGT.h"
#include "UTIL.h"
#include "UTIL_NET.h"

// Builds the texts the server shows about itself from the settings record and the probe library,
// and picks the closing message for an exit code. The banner decodes the library's version number
// and prints it with the compile date. The start settings go out as two blocks, with the console
// forced on for their duration. Exit messages are chosen by code and written straight to standard
// error, not through the OUT layer.
void GDBSRV_FormatDLLVersion(uint32_t Version, char* sBuffer, uint32_t BufferSize) {
  UTIL_VERSION_INFO Info = {};
  UTIL_DecodeVersion(&Info, Version);
  // The minor number is padded to two digits: major 7, minor 6 and revision "a" give "V7.06a".
  UTIL_Snprintf(sBuffer, BufferSize, "V%d.%.2d%s", (int)Info.Major, (int)Info.Minor, Info.acRevision);
}

void GDBSRV_PrintBanner(void) { GDBSRV_PrintBannerOf(" Command Line Version"); }

void GDBSRV_PrintBannerOf(const char* sEdition) {
  OUT_Printf("%s%s\n\n", PROGINFO_GetFullName(), sEdition != nullptr ? sEdition : "");
  char acVersion[32];
  GDBSRV_FormatDLLVersion(TGT_GetDLLVersion(), acVersion, sizeof(acVersion));
  const char* sDate = VEZOREVI_GetCompileDateTime();
  OUT_Printf("VezorEVI.dll %s (DLL compiled %s)\n\n", acVersion, sDate != nullptr ? sDate : "");
}

namespace {

const char* _OnOff(int v) { return v ? "on" : "off"; }
// Reads the first character without a null check, so the caller must pass a real string.
const char* _OrNone(const char* s) { return s[0] != '\0' ? s : "none"; }

}  // namespace

void GDBSRV_PrintStartSettings(void) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  // Kept for two uses: the "Silent mode" line shows its inverse, and the last statement restores
  // it. Read after the console is forced on, it would report silent mode as off and then leave the
  // console on.
  int PrintToConsole = GDBSRV_IsConsoleOn();
  GDBSRV_SetConsoleOn(1);  /* "-silent" hides neither block */
  char acTimeout[32];
  UTIL_Snprintf(acTimeout, sizeof(acTimeout), "%d ms", (int)S.TimeoutMs);
  OUT_Printf("-----GDB Server start settings-----\n"
             "GDBInit file:                  %s\n"
             "GDB Server Listening port:     %d\n"
             "SWO raw output listening port: %d\n"
             "Terminal I/O port:             %d\n"
             "Accept remote connection:      %s\n"
             "Generate logfile:              %s\n"
             "Verify download:               %s\n"
             "Init regs on start:            %s\n"
             "Silent mode:                   %s\n"
             "Single run mode:               %s\n"
             "Target connection timeout:     %s\n",
             _OrNone(GDBSRV_GetInitScript(nullptr)), (int)S.GDBPort, (int)S.SWOPort, (int)S.TerminalPort,
             S.LocalhostOnly ? "localhost only" : "yes", _OnOff(S.LogToFile), _OnOff(S.VerifyDownload),
             _OnOff(S.InitRegs), _OnOff(!PrintToConsole), _OnOff(S.SingleRun), S.NoTimeout ? "none" : acTimeout);
  char acSpeed[32];
  uint32_t Speed = GDBSRV_GetInitialSpeed(&S);
  // 0xFFFF and 0 are GDBSRV_GetInitialSpeed's marks for the adaptive and maximum-speed modes, not
  // rates. Other values are in kHz: the default 4000 prints as "4000kHz".
  if (Speed == 0xFFFF) {
    UTIL_CopyString(acSpeed, "adaptive", sizeof(acSpeed));
  } else if (Speed != 0) {
    UTIL_Snprintf(acSpeed, sizeof(acSpeed), "%dkHz", (int)Speed);
  } else {
    UTIL_CopyString(acSpeed, "auto", sizeof(acSpeed));
  }
  // Device parameters may be stored with a leading "?", skipped here as in the hand-over to the
  // target layer; a lone "?" shows as "none".
  OUT_Printf("------Zelvo related settings------\n"
             "Zelvo Host interface:         %s\n"
             "Zelvo script:                 %s\n"
             "Zelvo settings file:          %s\n"
             "------Target related settings------\n"
             "Target device:                 %s\n"
             "Target device parameters:      %s\n"
             "Target interface:              %s\n"
             "Target interface speed:        %s\n"
             "Target endian:                 %s\n",
             S.HostInterface == 2 ? "IP" : "USB", _OrNone(S.acProbeScriptFile), _OrNone(S.acSettingsFile),
             S.acDeviceName[0] != '\0' ? S.acDeviceName : "unspecified",
             _OrNone(S.acDeviceParams[0] == '?' ? S.acDeviceParams + 1 : S.acDeviceParams),
             UTIL_GetTIFName(S.TargetInterface), acSpeed, S.Endian ? "big" : "little");
  char acArgs[520];
  if (OUT_CopyArgText(acArgs, sizeof(acArgs)) > 0) {
    OUT_Printf("Target arguments:              %s\n", acArgs);
  }
  OUT_Printf("\n");
  GDBSRV_SetConsoleOn(PrintToConsole);
}

// Only the listen failure formats into sBuffer, so that result lives no longer than the buffer;
// the others are string literals. Code 0 would fall into the unknown-error default, so GDBSRV_Main
// asks only for nonzero codes.
const char* GDBSRV_GetExitMessage(int Code, char* sBuffer, uint32_t BufferSize) {
  switch (Code) {
    case GDBSRV_EXIT_LISTEN_FAILED:
      UTIL_Snprintf(sBuffer, BufferSize, "Failed to open listener port %d\n", (int)GDBSRV_GetSettings()->GDBPort);
      return sBuffer;
    case GDBSRV_EXIT_TARGET_FAILED:
      return "Could not connect to target.\nPlease check power, connection and settings.";
    case GDBSRV_EXIT_REMOTE_FAILED:
      return "Remote connection failed.";
    case GDBSRV_EXIT_CMDLINE:
      return "Command line error. Please check command line parameters and options.";
    case GDBSRV_EXIT_STRICT:
      return "Strict limitation error. Please check for correct device name and settings.";
    case GDBSRV_EXIT_PROBE_FAILED:
      return "Could not connect to Zelvo.\nPlease check power, connection and settings.";
    default:
      return "GDB Server closed with unknown error.";
  }
}

/* The message as one line on standard error: ended by a line feed, so the
 * shell's prompt starts on a line of its own. */
void GDBSRV_PrintExitMessage(int Code) {
  char ac[96];
  const char* s = GDBSRV_GetExitMessage(Code, ac, sizeof(ac));
  std::fputs(s, stderr);
  size_t n = std::strlen(s);
  // The listen message brings its own line feed, the others do not. Testing n first keeps s[n - 1]
  // from indexing before an empty text.
  if (n == 0 || s[n - 1] != '\n') {
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
}
