/* XVCD_Run: the program's start sequence (banner, library version,
 * options, probe, server) and the two hooks that take the server's JTAG
 * and speed requests to the probe. */
#include "CONSOLE.h"
#include "PROBE.h"
#include "UTIL.h"
#include "XVCD_Internal.h"

namespace {

int _Jtag(const uint8_t* pTDI, uint8_t* pTDO, const uint8_t* pTMS, uint32_t NumBits) {
  ZELVO_JTAG_StoreGetRaw(pTDI, pTDO, pTMS, NumBits);
  return 0;
}

uint32_t _SetSpeed(uint32_t kHz) {
  CONSOLE_Printf("Target interface speed: %ukHz\n", kHz);
  ZELVO_SetSpeed(kHz);
  return ZELVO_GetSpeed() & 0xFFFFu;
}

uint32_t _GetSpeed(void) { return ZELVO_GetSpeed() & 0xFFFFu; }

/* "V%d.%.2d%s": the letter suffix of the revision, "z" and two digits beyond 26. */
void _PrintDLLVersion(void) {
  UTIL_VERSION_INFO Info;
  UTIL_DecodeVersion(&Info, ZELVO_GetDLLVersion());
  const char* sCompiled = ZELVO_GetCompileDateTime();
  CONSOLE_Printf("DLL version V%d.%.2d%s, compiled %s\n\n", (int)Info.Major, (int)Info.Minor, Info.acRevision,
                 sCompiled != nullptr ? sCompiled : "");
}

int _Start(int argc, char** argv) {
  XVCD_SETTINGS Settings = {};
  Settings.Port = XVCD_DEFAULT_PORT;
  if (XVCD_ParseOptions(argc, argv, &Settings) != 0) {
    return -1;
  }
  if (XVCD_ConnectAndReport(&Settings) != 0) {
    return -1;
  }
  XVCD_HOOKS Hooks = {_Jtag, _SetSpeed, _GetSpeed};
  if (XVCD_StartServer(Settings.Port, &Hooks) != 0) {
    CONSOLE_Printf("Failed to initialize server.\n");
    ZELVO_Close();
    return -1;
  }
  XVCD_AcceptLoop();
  return 0;
}
}  // namespace

int XVCD_Run(int argc, char** argv) {
  CONSOLE_Printf("Kovren XVCD Server V1.00 (compiled %s %s)\n\n", __DATE__, __TIME__);
  _PrintDLLVersion();
  if (_Start(argc, argv) == 0) {
    return 0;
  }
  CONSOLE_Printf("XVCD Server will be closed...\n");
  if (argc <= 1) {
    CONSOLE_Printf("\nPress any key to exit");
    SYS_WaitKey();
  }
  return 1;
}
