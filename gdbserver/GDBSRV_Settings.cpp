/* GDBSRV_Settings: the server's settings and status records, their
 * defaults, the process-wide flags (exit code, shutdown request, exit
 * flag) and the hand-over of the connection settings to the target layer.
 * The settings are written before any thread starts, except the target
 * fields monitor commands change (device, endian, interface), which are
 * then written and read under their own lock; everything other threads
 * poll is atomic. */
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <semaphore.h>
#include <time.h>

#include "GDBSRV.h"
#include "GDBSRV_Internal.h"
#include "LOG.h"
#include "OUT.h"
#include "TGT.h"
#include "UTIL.h"

std::atomic<int> GDBSRV_ExitFlag{0};

namespace {

GDBSRV_SETTINGS _Settings;
GDBSRV_STATUS _Status;
std::atomic<int> _ShutdownRequest{0};
static_assert(std::atomic<int>::is_always_lock_free, "the shutdown request is set from a signal handler");

GDBSRV_CMDLINE_STATE _CmdLine;

/* Posted with each shutdown request (sem_post may be called from a signal
 * handler), so main's wait for the request ends at once. */
struct SHUTDOWN_SEM {
  sem_t Sem;
  SHUTDOWN_SEM() { sem_init(&Sem, 0, 0); }
};
SHUTDOWN_SEM _ShutdownSem;

std::mutex _TargetFieldsLock;       /* device name, endian, interface while threads run */
std::mutex _ExitLock;               /* the exit flag's waiters */
std::condition_variable _ExitCond;

}  // namespace

GDBSRV_SETTINGS* GDBSRV_GetSettings(void) { return &_Settings; }
GDBSRV_STATUS* GDBSRV_GetStatus(void) { return &_Status; }
GDBSRV_CMDLINE_STATE* GDBSRV_GetCmdLineState(void) { return &_CmdLine; }

void GDBSRV_SetDefaults(GDBSRV_SETTINGS* p) {
  std::memset(p, 0, sizeof(*p));
  p->LocalhostOnly = 1;
  p->HaltOnConnect = 1;
  p->GDBPort = 2331;
  p->SWOPort = 2332;
  p->TerminalPort = 2333;
  p->SpeedKHz = 4000;
  p->PrintToConsole = 1;
  p->HostInterface = 1;
  p->JTAGDRPre = -1;
  p->JTAGIRPre = -1;
  UTIL_CopyString(p->acDeviceName, "Unspecified", sizeof(p->acDeviceName));
  UTIL_CopyString(p->acIPHost, "localhost", sizeof(p->acIPHost));
  LOG_GetDefaultPath(p->acDefaultLogPath, sizeof(p->acDefaultLogPath));
  p->SemiARMSWI = 0x123456;
  p->SemiThumbSWI = 0xAB;
  p->SemiAArch64HLT = 0xF000;
  p->SemiTermIOClientMode = 1;
}

uint32_t GDBSRV_GetInitialSpeed(const GDBSRV_SETTINGS* p) {
  /* the GUI edition's speed modes; the speed field keeps the fixed speed */
  return p->UseMaxSpeed ? 0u : p->UseAdaptive ? 0xFFFFu : p->SpeedKHz;
}

void GDBSRV_ApplyTargetSettings(void) {
  const GDBSRV_SETTINGS& S = _Settings;
  TGT_InitSettings();
  TGT_SETTINGS& T = *TGT_GetSettings();
  T.TargetInterface = (uint32_t)S.TargetInterface;
  T.IRPre = S.JTAGIRPre;
  T.DRPre = S.JTAGDRPre;
  T.SpeedKHz = GDBSRV_GetInitialSpeed(&S);
  T.Endian = S.Endian != 0 ? 1u : 0u;
  T.ConnectMode = S.HostInterface == 2 ? TGT_CONNECT_IP : TGT_CONNECT_USB;
  T.USBSelectType = (uint32_t)S.SelectMode;
  T.SerialNo = S.SerialNumber;
  UTIL_CopyString(T.acNickname, S.acNickname, sizeof(T.acNickname));
  UTIL_CopyString(T.acHost, S.acIPHost, sizeof(T.acHost));
  /* "-device", or the GUI edition's device from its settings file (the
   * default name "Unspecified" selects none) */
  bool Named = S.acDeviceName[0] != '\0' && !(std::strlen(S.acDeviceName) == 11 &&
                                              UTIL_CompareNoCase(S.acDeviceName, "Unspecified") == 0);
  if (S.DeviceGiven || Named) {
    UTIL_CopyString(T.acDevice, S.acDeviceName, sizeof(T.acDevice));
    /* the target layer takes the parameters without their "?" */
    UTIL_CopyString(T.acDeviceParams, S.acDeviceParams[0] == '?' ? S.acDeviceParams + 1 : S.acDeviceParams,
                    sizeof(T.acDeviceParams));
  }
  UTIL_CopyString(T.acScriptFile, S.acProbeScriptFile, sizeof(T.acScriptFile));
  UTIL_CopyString(T.acSettingsFile, S.acSettingsFile, sizeof(T.acSettingsFile));
  UTIL_CopyString(T.acDevicesXMLPath, S.acDevicesXMLPath, sizeof(T.acDevicesXMLPath));
  T.SupplyPowerDelayMs = S.PowerTargetMs != 0 ? S.PowerTargetMs : -1;
  T.TelnetPort = _CmdLine.QuorlTelnetPort != 0 ? (int32_t)_CmdLine.QuorlTelnetPort : -1;
  T.StrictMode = S.Strict != 0;
  T.NoGUI = S.NoGUI != 0;
  T.LocalhostOnly = S.LocalhostOnly != 0;
  T.ReportUserAct = S.ReportUserAction != 0;
  T.HaltOnConnect = S.HaltOnConnect != 0;
  T.InitRegs = S.InitRegs != 0;
  T.VerifyDownload = S.VerifyDownload != 0;
  T.ExcDbgSteps = S.ExcDbgSteps;
  /* loaders chosen in the GUI edition (index 0 is the device's default) */
  T.NumLoaderSel = 0;
  for (uint32_t i = 0; i < GDBSRV_MAX_FLASH_BANKS && T.NumLoaderSel < TGT_MAX_LOADER_SEL; ++i) {
    if (S.aFlashLoaderIndex[i] > 0) {
      T.aLoaderSel[T.NumLoaderSel].BankIndex = i;
      T.aLoaderSel[T.NumLoaderSel].LoaderIndex = (uint32_t)S.aFlashLoaderIndex[i];
      ++T.NumLoaderSel;
    }
  }
}

void GDBSRV_UpdateStatus(void) {
  _Status.CPUState.store(TGT_GetRunState());
  _Status.ActualSpeed.store(TGT_GetSpeedInEffect());
}

void GDBSRV_GetTargetFields(GDBSRV_TARGET_FIELDS* p) {
  std::lock_guard<std::mutex> Guard(_TargetFieldsLock);
  static_assert(sizeof(p->acDeviceName) == sizeof(_Settings.acDeviceName), "one size of device names");
  std::memcpy(p->acDeviceName, _Settings.acDeviceName, sizeof(p->acDeviceName));
  p->acDeviceName[sizeof(p->acDeviceName) - 1] = '\0';
  p->Endian = _Settings.Endian;
  p->TargetInterface = _Settings.TargetInterface;
}

void GDBSRV_StoreDeviceName(const char* sName) {
  std::lock_guard<std::mutex> Guard(_TargetFieldsLock);
  UTIL_CopyString(_Settings.acDeviceName, sName != nullptr ? sName : "", sizeof(_Settings.acDeviceName));
}

void GDBSRV_StoreEndian(int32_t Endian) {
  std::lock_guard<std::mutex> Guard(_TargetFieldsLock);
  _Settings.Endian = Endian;
}

void GDBSRV_StoreTargetInterface(int32_t Interface) {
  std::lock_guard<std::mutex> Guard(_TargetFieldsLock);
  _Settings.TargetInterface = Interface;
}

int GDBSRV_IsConsoleOn(void) { return __atomic_load_n(&_Settings.PrintToConsole, __ATOMIC_RELAXED); }
void GDBSRV_SetConsoleOn(int OnOff) { __atomic_store_n(&_Settings.PrintToConsole, OnOff, __ATOMIC_RELAXED); }

void GDBSRV_SetVerifyDownload(int OnOff) {
  /* the GUI thread and monitor commands write it, downloads read it */
  __atomic_store_n(&TGT_GetSettings()->VerifyDownload, (uint8_t)(OnOff != 0 ? 1 : 0), __ATOMIC_RELAXED);
  __atomic_store_n(&_Settings.VerifyDownload, OnOff != 0 ? 1 : 0, __ATOMIC_RELAXED);
}

int GDBSRV_IsVerifyDownloadOn(void) { return __atomic_load_n(&_Settings.VerifyDownload, __ATOMIC_RELAXED); }

void GDBSRV_SetExitCode(int Code) { _Status.ExitCode.store(Code); }
int GDBSRV_GetExitCode(void) { return _Status.ExitCode.load(); }

void GDBSRV_RequestShutdown(void) {
  _ShutdownRequest.store(1);
  sem_post(&_ShutdownSem.Sem);
}

int GDBSRV_WaitShutdownRequest(uint32_t Ms) {
  struct timespec End;
  clock_gettime(CLOCK_MONOTONIC, &End);
  End.tv_sec += (time_t)(Ms / 1000u);
  End.tv_nsec += (long)(Ms % 1000u) * 1000000L;
  if (End.tv_nsec >= 1000000000L) {
    End.tv_sec += 1;
    End.tv_nsec -= 1000000000L;
  }
  while (_ShutdownRequest.load() == 0 && sem_clockwait(&_ShutdownSem.Sem, CLOCK_MONOTONIC, &End) != 0) {
    if (errno != EINTR) {
      break;  /* the time is up */
    }
  }
  return _ShutdownRequest.load();
}
int GDBSRV_IsShutdownRequested(void) { return _ShutdownRequest.load(); }
int GDBSRV_IsExiting(void) { return GDBSRV_ExitFlag.load(); }

void GDBSRV_SetExiting(void) {
  {
    std::lock_guard<std::mutex> Guard(_ExitLock);
    GDBSRV_ExitFlag.store(1);
  }
  _ExitCond.notify_all();
}

int GDBSRV_WaitExiting(uint32_t Ms) {
  std::unique_lock<std::mutex> Lock(_ExitLock);
  return _ExitCond.wait_for(Lock, std::chrono::milliseconds(Ms), [] { return GDBSRV_ExitFlag.load() != 0; }) ? 1 : 0;
}

void GDBSRV_ClearTargetArgs(void) { OUT_SetArgs(nullptr, "", nullptr, 0); }

const char* GDBSRV_GetInitScript(int* pEveryConnection) {
  if (pEveryConnection != nullptr) {
    *pEveryConnection = _CmdLine.ScriptEveryConnection;
  }
  return _CmdLine.acInitScript;
}

uint32_t GDBSRV_GetQuorlTelnetPort(void) { return _CmdLine.QuorlTelnetPort; }
