/*
 * The server thread "RemoteServerParent": cycles of select, open, serve
 * (LAN or tunnel) and close until it is stopped, with the process-wide
 * state of the server. RSRV_Stop returns only once the thread has ended,
 * and the thread ends only once every client session has ended, so no
 * thread still uses the probe library when the program leaves.
 */
#include "RSRV.h"
#include "RSRV_Internal.h"
#include "RSRV_Server_Internal.h"
#include "PROBE.h"
#include "SYS.h"
#include "UTIL.h"

#include <string.h>

#include <atomic>
#include <mutex>

namespace {

const uint32_t _OpenRetryS     = 5;   /* pause after a failed probe selection or open */
const uint32_t _ProbeInfoEntry = 33;  /* numbered entry that fills a ZELVO_PROBE_INFO */

std::atomic<int>         _Running{0};     /* the thread was started */
std::atomic<int>         _Stop{0};        /* stop request */
std::atomic<int>         _Ended{0};       /* the thread has ended */
std::atomic<RSRV_STATUS> _Status{RSRV_STATUS_CONNECTING};
std::atomic<uint32_t>    _NumClients{0};
std::atomic<uint32_t>    _TunnelVersion{0};  /* tunnel server's protocol version, 0 until known */
std::atomic<uint32_t>    _ProbeInfo{1};
SYS_HANDLE               _hThread = nullptr;  /* touched by RSRV_Start and RSRV_Stop only */

std::mutex _AddrLock;  /* guards _acLANAddress: written by the server thread, read by any */
char       _acLANAddress[128] = "<RemoteServerIPAddr>";

/* The retry path after a failed selection or open. */
void _Retry(void) {
  RSRV_Print("Retrying in% d seconds...", (int)_OpenRetryS);
  VEZOREVI_Close();
  RSRV_SleepUnlessStopping(_OpenRetryS * 1000);
}

/* Selects the probe as the settings say; false after the message. */
bool _Select(void) {
  const RSRV_SETTINGS& S = RSRV_Settings;
  if (S.ConnectionType == RSRV_CONN_IP) {
    VEZOREVI_SelectIP(S.acIPHost, 0);  /* the open tells whether it worked */
    return true;
  }
  if (S.SerialNumber != 0 && S.SelectBySN) {
    if (VEZOREVI_EMU_SelectByUSBSN(S.SerialNumber) < 0) {
      RSRV_Print("Could not select Zelvo with specified S/N (%u) via USB", S.SerialNumber);
      return false;
    }
  } else if (S.acUSBNickname[0] != '\0') {
    if (ZELVO_EMU_SelectByUSBNickname(S.acUSBNickname) < 0) {
      RSRV_Print("Could not select Zelvo with specified nickname (%s) via USB", S.acUSBNickname);
      return false;
    }
  }
  return true;
}

uint32_t _ReadProbeInfo(void) {
  ZELVO_ENTRY_PROBE_INFO* pfInfo = reinterpret_cast<ZELVO_ENTRY_PROBE_INFO*>(ZELVO_GetpFunc(_ProbeInfoEntry));
  if (pfInfo == nullptr) {
    return 1;
  }
  ZELVO_PROBE_INFO Info;
  memset(&Info, 0, sizeof(Info));
  pfInfo(&Info);
  return Info.ProtocolKind;
}

/* One cycle: the clients served, or -1 when none could be (the probe or
 * the listener failed). */
int _Cycle(void) {
  RSRV_SetStatus(RSRV_STATUS_CONNECTING);
  _NumClients.store(0);
  _TunnelVersion.store(0);
  if (RSRV_Settings.LogEnabled && RSRV_Settings.acProbeLogPath[0] != '\0') {
    ZELVO_SetLogFile(RSRV_Settings.acProbeLogPath);
  }
  if (!_Select()) {
    _Retry();
    return 0;
  }
  VEZOREVI_ExecCommand("SetIsRemoteServer", nullptr, 0);
  if (VEZOREVI_Open() != nullptr) {
    RSRV_PrintText("Cannot connect to Zelvo");
    _Retry();
    return 0;
  }
  RSRV_SetStatus(RSRV_STATUS_PROBE_OPEN);
  _ProbeInfo.store(_ReadProbeInfo());
  char acError[1024];
  acError[0] = '\0';
  VEZOREVI_ExecCommand("UpdatePID = 0", acError, sizeof(acError));
  int SN                     = VEZOREVI_GetSN();
  __atomic_store_n(&RSRV_Settings.SerialNumber, (uint32_t)SN, __ATOMIC_RELAXED);  /* windows show it meanwhile */
  RSRV_Print("Connected to Zelvo with S/N %d", SN);
  int NumServed = RSRV_Settings.TunnelMode != RSRV_TUNNEL_LAN ? RSRV_RunTunnel() : RSRV_ServeLAN();
  VEZOREVI_Close();
  return NumServed;
}

uint32_t _ThreadServer(void* pParam) {
  (void)pParam;
  RSRV_PrintText("Remote Server started");
  RSRV_LogPrintf(RSRV_LOG_SERVER, "TLV Protocol: V%u.%u.%u ", 1u, 0u, 0u);
  if (RSRV_Settings.TunnelMode == RSRV_TUNNEL_LAN) {
    RSRV_Print("WARNING: LAN mode has no authentication: any host that can reach TCP port %d can use the probe.",
               (int)RSRV_Settings.LANPort);
  } else if (!RSRV_Settings.UsePassword) {
    RSRV_Print("WARNING: Tunnel mode without password protection: anyone who knows the probe's S/N or registered "
               "name can use the probe through the tunnel server.");
  }
  RSRV_PAUSE Pause = {0};
  while (!RSRV_IsStopping()) {
    int NumServed = _Cycle();
    if (NumServed != 0) {  /* a failed probe open has paused already */
      RSRV_PauseAfterCycle(&Pause, NumServed);
    }
  }
  _Ended.store(1, std::memory_order_release);
  RSRV__Edition()->pfStatusChanged();  /* a window sees the end (RSRV_HasEnded) and closes */
  return 0;
}

}  // namespace

int RSRV_Start(void) {
  RSRV_LogOpen(RSRV_LOG_FILE_NAME);
  _Stop.store(0);
  _Ended.store(0);
  _hThread = SYS_THREAD_Create(_ThreadServer, nullptr, nullptr, "RemoteServerParent", 0);
  if (_hThread == nullptr) {
    RSRV_PrintError("Failed to create server thread.");
    _Ended.store(1);
    return RSRV_ERR_THREAD;
  }
  _Running.store(1);
  return 0;
}

void RSRV_Stop(void) {
  _Stop.store(1, std::memory_order_release);
  if (_Running.exchange(0) == 0) {
    return;
  }
  SYS_EVENT_Wait(_hThread, SYS_INFINITE);
  SYS_CloseHandle(_hThread);
  _hThread = nullptr;
}

int RSRV_HasEnded(void) {
  return _Ended.load(std::memory_order_acquire);
}

int RSRV_IsStopping(void) {
  return _Stop.load(std::memory_order_acquire);
}

RSRV_STATUS RSRV__ExchangeStatus(RSRV_STATUS Status) {
  RSRV_STATUS Old = _Status.exchange(Status);
  if (Old != Status) {
    RSRV__Edition()->pfStatusChanged();
  }
  return Old;
}

void RSRV_SetStatus(RSRV_STATUS Status) {
  RSRV__ExchangeStatus(Status);
}

RSRV_STATUS RSRV_GetStatus(void) {
  return _Status.load();
}

void RSRV__SetNumClients(uint32_t NumClients) {
  _NumClients.store(NumClients);
}

uint32_t RSRV_GetSerialNumber(void) {
  return __atomic_load_n(&RSRV_Settings.SerialNumber, __ATOMIC_RELAXED);
}

uint32_t RSRV_GetNumClients(void) {
  return _NumClients.load();
}

void RSRV__SetTunnelVersion(uint32_t Version) {
  _TunnelVersion.store(Version);
}

uint32_t RSRV_GetTunnelVersion(void) {
  return _TunnelVersion.load();
}

uint32_t RSRV_GetProbeInfo(void) {
  return _ProbeInfo.load();
}

void RSRV__SetLANAddress(const char* sAddress) {
  std::lock_guard<std::mutex> Guard(_AddrLock);
  UTIL_CopyString(_acLANAddress, sAddress, sizeof(_acLANAddress));
}

void RSRV_GetLANAddress(char* sBuffer, uint32_t BufferSize) {
  std::lock_guard<std::mutex> Guard(_AddrLock);
  UTIL_CopyString(sBuffer, _acLANAddress, BufferSize);
}

/* Measured on the clock, not by counting steps: on a busy machine each
 * step sleeps longer than 10 ms, and counted steps would stretch the pause. */
int RSRV_SleepUnlessStopping(uint32_t Ms) {
  uint32_t Start = SYS_GetTickMs();
  while (SYS_GetTickMs() - Start < Ms) {
    if (RSRV_IsStopping()) {
      return 1;
    }
    SYS_Sleep(10);
  }
  return RSRV_IsStopping();
}

void RSRV_PauseAfterCycle(RSRV_PAUSE* pPause, int NumServed) {
  if (NumServed > 0) {
    pPause->NextS = 0;  /* the next cycle starts at once */
    return;
  }
  if (RSRV_IsStopping()) {
    return;
  }
  uint32_t s    = pPause->NextS == 0 ? RSRV_PAUSE_FIRST_S : pPause->NextS;
  pPause->NextS = s * 2 < RSRV_PAUSE_MAX_S ? s * 2 : RSRV_PAUSE_MAX_S;
  RSRV_Print("Retrying in% d seconds...", (int)s);
  RSRV_SleepUnlessStopping(s * 1000);
}
