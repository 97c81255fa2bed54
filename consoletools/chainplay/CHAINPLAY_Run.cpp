/* CHAINPLAY_Run: the main sequence: banner, command line, connection,
 * JTAG, the file, close, result. The probe connection is open only while
 * the file plays. */
#include "CHAINPLAY.h"
#include "CHAINPLAY_Internal.h"

#include <string.h>

#include "CONSOLE.h"
#include "PROBE.h"
#include "SVF.h"
#include "VERSION.h"

namespace {
CHAINPLAY_SETTINGS _Settings;
SVF_RUN_CONTEXT _Context;

void _OnInfo(const char* sText) { CONSOLE_Printf("Info: %s\n", sText); }
void _OnError(const char* sText) { CONSOLE_Printf("\nERROR:\n  %s\n", sText); }

/* Steps 4 to 9 with a path: the error class of the run, or 1 when the probe cannot be opened. */
int _Play(const char* sPath) {
  CHAINPLAY_Log("Executing file [%s]", sPath);
  CONSOLE_Printf("Executing file [%s]...\n", sPath);
  if (VEZOREVI_OpenEx(_OnInfo, _OnError) != nullptr) {
    CONSOLE_Printf("Connecting to Zelvo failed\n");
    CHAINPLAY_Log("Connecting to Zelvo failed");
    return CHAINPLAY_EXIT_COMMAND_LINE;
  }
  CHAINPLAY_Log("Selecting JTAG as target interface");
  VEZOREVI_TIF_Select(0);
  int Class = SVF_RunFile(sPath);
  VEZOREVI_Close();
  if (Class == SVF_CLASS_NONE) {
    CHAINPLAY_Log("Download successful");
    CONSOLE_Printf("Download successful.\n");
  } else {
    CHAINPLAY_Log("Download failed");
  }
  return Class;
}
}  // namespace

CHAINPLAY_SETTINGS* CHAINPLAY_Settings(void) { return &_Settings; }

void CHAINPLAY_ClearSettings(void) {
  memset(&_Settings, 0, sizeof(_Settings));
  _Settings.hLog = SYS_INVALID_HANDLE;
}

int CHAINPLAY_Run(int argc, char** argv) {
  CONSOLE_Printf("Kovren Zelvo ChainPlay V%d.%.2d%s\n", VERSION_MAJOR, VERSION_MINOR, "");
  CONSOLE_Printf("Compiled %s %s\n\n", __DATE__, __TIME__);
  CHAINPLAY_ClearSettings();
  SVF_ClearError();
  _Context.sPath = _Settings.acSVFPath;
  _Context.pfLog = CHAINPLAY_LogV;
  SVF_SetRunContext(&_Context);
  int Result = CHAINPLAY_EXIT_COMMAND_LINE;
  if (CHAINPLAY_ParseCommandLine(argc, argv) == 0) {
    Result = _Play(_Settings.acSVFPath);
  }
  CHAINPLAY_CloseLog();
  if (_Settings.NoAutoExit) {
    CONSOLE_Printf("Press <Return> to exit...");
    char ac[256];
    CONSOLE_ReadLine(nullptr, ac, sizeof(ac));
  }
  return Result;
}
