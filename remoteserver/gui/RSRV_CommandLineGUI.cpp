/*
 * The GUI edition's command line: the console parser with message boxes
 * instead of text lines, and the start-up job's choice between the
 * registry and the command line. Each failing option's cause has its box
 * text in one table; a cause the table does not name shows the console's
 * cause text, which names the option and its limit but never the value.
 */
#include "RSRVGUI.h"
#include "CRYPTO.h"
#include "PRINTF.h"
#include "UTIL.h"

#include <string.h>

namespace {

const char _sEncryptionWarning[] =
    "WARNING: Encryption can only be enabled for tunneled connections with a password!\n"
    "Encryption has been disabled.";

struct CAUSE_TEXT {
  const char* sOption;  /* as the option table names it */
  int         Error;
  const char* sText;
};

const CAUSE_TEXT _aCauseText[] = {
  {"-select", RSRV_OPT_ERR_SERIAL_LONG, "-select USB: Serial number is too long (>=128 digits)."},
  {"-select", RSRV_OPT_ERR_SERIAL_CHAR, "-select USB: Invalid character detected."},
  {"-select", RSRV_OPT_ERR_SERIAL_RANGE, "-select USB: Failed to parse serial number."},
  {"-select", RSRV_OPT_ERR_SERIAL_EMPTY, "-select USB: Expected serial number."},
  {"-select", RSRV_OPT_ERR_QUOTE, "-select IP: Failed to parse host name."},
  {"-select", RSRV_OPT_ERR_BAD_SELECT, "-select: Expected \"USB\" or \"IP\"."},
  {"-Port", RSRV_OPT_ERR_BAD_NUMBER, "Error while parsing value for -port"},
  {"Port", RSRV_OPT_ERR_BAD_NUMBER, "Error while parsing value for -port"},
  {"-USB", RSRV_OPT_ERR_SERIAL_RANGE, "-USB: Invalid value given for S/N"},
  {"-SelectEmuBySN", RSRV_OPT_ERR_SERIAL_RANGE, "-USB: Invalid value given for S/N"},
  {"SelectEmuBySN", RSRV_OPT_ERR_SERIAL_RANGE, "-USB: Invalid value given for S/N"},
  {"-TunnelByName", RSRV_OPT_ERR_MISSING_VALUE, "-TunnelByName: missing parameter\n"},
  {"-TunnelServer", RSRV_OPT_ERR_MISSING_VALUE, "-TunnelServer: missing parameter\n"},
  {"-TunnelPW", RSRV_OPT_ERR_MISSING_VALUE, "-TunnelPW: Invalid password\n"},
  {"-TunnelPort", RSRV_OPT_ERR_BAD_NUMBER, "-TunnelPort: Invalid value for <Port>"},
};

void _OnUnknown(const char* sToken) {
  char ac[RSRV_MAX_CMDLINE + 32];
  PRINTF_Snprintf(ac, sizeof(ac), "Unknown Command: %s", sToken);
  GUI_MessageBoxWarning(ac);
  CRYPTO_Wipe(ac, sizeof(ac));
}

void _OnError(int Error, const char* sOption) {
  char ac[256];
  RSRVGUI_GetOptionErrorText(Error, sOption, ac, sizeof(ac));
  GUI_MessageBoxWarning(ac);
}

void _OnHelp(void) {
  char ac[2048];
  RSRV_PrintOptions(ac, sizeof(ac));
  GUI_MessageBox(ac, "Command line options", "OK", RSRVGUI_FLAGS_INFORMATION, 0);
}

void _OnEncryptionOff(void) {
  GUI_MessageBoxWarning(_sEncryptionWarning);
}

const RSRV_PARSE_HOOKS _Hooks = {_OnUnknown, _OnError, _OnHelp, _OnEncryptionOff};

}  // namespace

void RSRVGUI_GetOptionErrorText(int Error, const char* sOption, char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return;
  }
  const char* sOpt = sOption != nullptr ? sOption : "";
  for (const CAUSE_TEXT& c : _aCauseText) {
    if (c.Error == Error && strcmp(c.sOption, sOpt) == 0) {
      UTIL_CopyString(sBuffer, c.sText, BufferSize);
      return;
    }
  }
  PRINTF_Snprintf(sBuffer, BufferSize, RSRV_GetOptionErrorText(Error), sOpt);
}

int RSRV_ParseCommandLineGUI(const char* sText) {
  return RSRV_ParseCommandLineEx(sText, &_Hooks);
}

int RSRVGUI_RunStartup(int argc, char** argv) {
  if (argc < 2 || argv == nullptr) {
    RSRV_LoadSettings(&RSRV_Settings);
    return 0;
  }
  RSRV_SetDefaults(&RSRV_Settings);
  char acLine[RSRV_MAX_CMDLINE + 1];
  int  r = RSRV_JoinArgs(argc, argv, acLine);
  if (r != 0) {
    RSRV_WipePasswordArgs(argc, argv);  /* the program runs on with the dialog */
    char ac[256];
    RSRVGUI_GetOptionErrorText(r, "", ac, sizeof(ac));
    GUI_MessageBoxWarning(ac);
    return 0;
  }
  r = RSRV_ParseCommandLineGUI(acLine);
  CRYPTO_Wipe(acLine, sizeof(acLine));  /* it may hold the tunnel password */
  RSRV_WipePasswordArgs(argc, argv);    /* nor does the process's command line show it */
  return r == 0 ? 1 : 0;
}
