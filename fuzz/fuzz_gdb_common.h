/* The set-up the GDB server fuzz targets share: console output discarded,
 * the target layer connected through the binding to the simulated probe
 * with a virtual core (fuzz/rsp_target.json, or a core of another family
 * from the family table), the monitor rows that wait or reach the host
 * ("sleep", "waithalt", "step", "loadbin") limited to parsing their
 * arguments, and one connection served from a byte stream. */
#ifndef FUZZ_GDB_COMMON_H
#define FUZZ_GDB_COMMON_H

#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "GDB.h"
#include "GDBSRV.h"
#include "MON.h"
#include "OUT.h"
#include "PROBEDLL.h"
#include "TGT.h"
#include "fuzz_scratch.h"
#include "fuzz_stream_peer.h"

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

/* A core family of the simulated probe's virtual core: its device and the
 * start of its 64 KiB of RAM. */
struct FUZZ_GDB_FAMILY {
  const char* sDevice;
  const char* sCoreId;
  uint32_t    Family;
  uint64_t    RamBase;
  const char* sExtra;  /* more device keys, "" for none */
};

static const FUZZ_GDB_FAMILY FUZZ_aGdbFamily[] = {
    {"SIM-CM4F", "0x0E0100FF", 14, 0x20000000u, ""},
    {"SIM-CA9", "0x080000FF", 8, 0x00200000u, ""},
    {"SIM-ARM7", "0x070000FF", 7, 0x00200000u, ""},
    {"SIM-A53", "0x140000FF", 20, 0x40000000u, ""},
    {"SIM-RV32", "0x130000FF", 19, 0x80000000u, ""},
    {"SIM-RV64", "0x1300FFFF", 19, 0x80000000u, ""},
    {"SIM-XTENSA", "0x16000000", 22, 0x3FFF0000u, ""},
    {"SIM-RX", "0x0D0000FF", 13, 0x00000000u, ", \"endian\": 0"},
    {"SIM-MIPS", "0x110000FF", 17, 0x80000000u, ""},
};
#define FUZZ_NUM_GDB_FAMILIES (sizeof(FUZZ_aGdbFamily) / sizeof(FUZZ_aGdbFamily[0]))

/* Connects the target layer to a virtual core of family row Row, once per
 * change of row (the simulated library restarted on a configuration of
 * that core); true when it is connected. */
inline bool FUZZ_GdbUseFamily(size_t Row) {
  static size_t s_Current = (size_t)-1;
  static bool s_Connected = false;
  if (Row == s_Current) {
    return s_Connected;
  }
  if (s_Current == (size_t)-1) {
    OUT_SetConsoleWriter(FUZZ_DiscardConsole);
    MON_TEST_SetParseOnly(1);
    unsetenv("SIMPROBE_TRACE");
  } else {
    TGT_Disconnect();
  }
  const FUZZ_GDB_FAMILY& F = FUZZ_aGdbFamily[Row];
  char acConfig[1024];
  std::snprintf(acConfig, sizeof(acConfig),
                "{\"probes\": [{\"serial\": 123456, \"target\": \"board\"}], \"devices\": [{\"name\": \"%s\", "
                "\"core_id\": \"%s\", \"family\": %u, \"ram\": [\"0x%llX\", \"0x10000\"]%s}], \"targets\": {\"board\": "
                "{\"device\": \"%s\", \"core\": \"virtual\", \"initial_state\": \"halted\", \"vtref_mv\": 3300, "
                "\"bp_units\": 4, \"wp_units\": 2, \"regs\": {}}}}",
                F.sDevice, F.sCoreId, F.Family, (unsigned long long)F.RamBase, F.sExtra, F.sDevice);
  std::string sFile = FUZZ_WriteScratch("family.json", acConfig, std::strlen(acConfig));
  setenv("SIMPROBE_CONFIG", sFile.c_str(), 1);
  if (s_Current != (size_t)-1) {
    auto pfRestart = reinterpret_cast<void (*)(void)>(PROBEDLL_GetFunc("SIMPROBE_Restart"));
    if (pfRestart == nullptr) {
      std::abort();
    }
    pfRestart();
  }
  GDBSRV_SETTINGS* pSettings = GDBSRV_GetSettings();
  GDBSRV_SetDefaults(pSettings);
  pSettings->TargetInterface = F.Family == 19 || F.Family == 22 ? 0 : 1;  /* JTAG for RISC-V and Xtensa, else SWD */
  pSettings->NoGUI = 1;
  GDBSRV_ApplyTargetSettings();
  s_Current = Row;
  s_Connected = TGT_ConnectProbe() == TGT_PROBE_OPEN && TGT_Connect() == 0 && TGT_GetFamily() == F.Family;
  if (!s_Connected) {
    std::fprintf(stderr, "cannot connect to the simulated %s\n", F.sDevice);
  }
  return s_Connected;
}

/* Serves one connection in no-ack mode over a socket pair: the stream is
 * written to the peer end and shut down, packets are received and
 * dispatched until it ends, a second thread drains the replies, and the
 * connection ends as a closing one does (its breakpoints and watchpoints
 * removed). */
inline void FUZZ_GdbServeStream(const uint8_t* pData, size_t Size) {
  int aFd[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, aFd) != 0) {
    return;
  }
  GDB_CONTEXT* pCtx = GDB_CreateContext(aFd[0]);
  if (pCtx == nullptr) {
    close(aFd[0]);
    close(aFd[1]);
    return;
  }
  pCtx->NoAckMode = 1;
  std::thread Peer = FUZZ_StartStreamPeer(aFd[1], pData, Size);
  for (;;) {
    int n = GDB_ReceivePacket(pCtx, pCtx->acPacket, GDB_MAX_PACKET, -1);
    if (n == GDB_RX_BREAK) {
      GDB_HandleBreakIn(pCtx);
      continue;
    }
    if (n < 0) {
      break;
    }
    GDB_DispatchPacket(pCtx, pCtx->acPacket, (uint32_t)n);
  }
  GDB_EndSession(pCtx);
  shutdown(aFd[0], SHUT_RDWR);
  Peer.join();
  close(aFd[0]);
  close(aFd[1]);
  GDB_FreeContext(pCtx);
}

#endif
