/* The set-up both GDB server fuzz targets share: console output discarded,
 * the target layer connected through the binding to the simulated probe
 * with a virtual core (fuzz/rsp_target.json), and the monitor rows that
 * wait or reach the host ("sleep", "waithalt", "step", "loadbin") limited
 * to parsing their arguments. */
#ifndef FUZZ_GDB_COMMON_H
#define FUZZ_GDB_COMMON_H

#include <stdlib.h>

#include <cstdio>

#include "GDBSRV.h"
#include "MON.h"
#include "OUT.h"
#include "TGT.h"

inline void FUZZ_DiscardConsole(const char*, const char*) {}

/* true when the target is connected. */
inline bool FUZZ_GdbConnect(const char* sTarget) {
  setenv("SIMPROBE_CONFIG", ZELVO_SOURCE_DIR "/fuzz/rsp_target.json", 1);
  unsetenv("SIMPROBE_TRACE");
  OUT_SetConsoleWriter(FUZZ_DiscardConsole);
  MON_TEST_SetParseOnly(1);
  GDBSRV_SETTINGS* pSettings = GDBSRV_GetSettings();
  GDBSRV_SetDefaults(pSettings);
  pSettings->TargetInterface = 1;  /* SWD */
  pSettings->NoGUI = 1;
  GDBSRV_ApplyTargetSettings();
  bool Connected = TGT_ConnectProbe() == TGT_PROBE_OPEN && TGT_Connect() == 0;
  if (!Connected) {
    std::fprintf(stderr, "%s: cannot connect to the simulated probe\n", sTarget);
  }
  return Connected;
}

#endif
