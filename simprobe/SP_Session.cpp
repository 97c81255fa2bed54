/* SP_Session: the process's library state, probe selection, open and close,
 * output handlers and the probe lock. Handlers are only called from inside
 * an API call, on the calling thread; a null handler is never called. */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SP.h"
#include "SP_Script.h"
#include "SP_ProbeListing.h"

namespace {

SP_SESSION* _pSession = nullptr;

std::string _Format(const char* sFmt, va_list Args) {
  char ac[1024];
  std::vsnprintf(ac, sizeof(ac), sFmt, Args);
  return ac;
}

void _ToLogFile(const char* sKind, const std::string& s) {
  SP_SESSION& S = SP_Session();
  if (S.sLogFile.empty()) {
    return;
  }
  FILE* f = std::fopen(S.sLogFile.c_str(), "a");
  if (f != nullptr) {
    std::fprintf(f, "%s%s\n", sKind, s.c_str());
    std::fclose(f);
  }
}

void _TraceCallback(const char* sKind, const std::string& sText) {
  std::string s = "{\"callback\":\"";
  s += sKind;
  s += "\",\"text\":";
  SP_JsonString(s, sText.c_str());
  s += "}";
  SP_TraceLine(s);
}

/* An error or warning: traced, logged and given to its handler. */
void _Report(const char* sKind, const char* sLogPrefix, ZELVO_LOG_FUNC* pfHandler, const std::string& s) {
  _TraceCallback(sKind, s);
  _ToLogFile(sLogPrefix, s);
  if (pfHandler != nullptr) {
    pfHandler(s.c_str());
  }
}

/* Index of the probe a selection names, or -1. */
int _FindProbe(bool (*pfMatch)(const SP_PROBE_CONF&, const void*), const void* pKey) {
  const std::vector<SP_PROBE_CONF>& v = SP_Session().Config.Probes;
  for (size_t i = 0; i < v.size(); ++i) {
    if (pfMatch(v[i], pKey)) {
      return (int)i;
    }
  }
  return -1;
}

int _Select(int Index, const std::string& sDesc) {
  SP_SESSION& S = SP_Session();
  S.SelProbe = Index;
  S.SelFailed = Index < 0;
  S.sSelDesc = sDesc;
  return Index < 0 ? -1 : 0;
}

/* The probe Open uses: the selection, else the first USB probe. */
int _ProbeToOpen() {
  SP_SESSION& S = SP_Session();
  if (S.SelProbe >= 0 || S.SelFailed) {
    return S.SelProbe;
  }
  for (size_t i = 0; i < S.Config.Probes.size(); ++i) {
    if (!S.Config.Probes[i].IsIP) {
      return (int)i;
    }
  }
  return -1;
}

const char* _Open(ZELVO_LOG_FUNC* pfLog, ZELVO_LOG_FUNC* pfError, bool SetHandlers) {
  SP_SESSION& S = SP_Session();
  if (SetHandlers) {
    S.pfLog = pfLog;
    S.pfError = pfError;
  }
  if (S.OpenProbe >= 0) {
    return nullptr;
  }
  if (!S.Config.sError.empty()) {
    S.sOpenError = S.Config.sError;
  } else {
    int i = _ProbeToOpen();
    if (i < 0) {
      S.sOpenError = S.SelFailed ? "Cannot connect to probe: no probe " + S.sSelDesc + " found"
                                 : std::string("Cannot connect to probe: no probe found");
    } else if (!S.Config.Probes[i].Present) {
      S.sOpenError = "Cannot connect to probe: probe " + std::to_string(S.Config.Probes[i].SerialNo) +
                     " is not connected";
    } else if (!S.Config.Probes[i].sOpenError.empty()) {
      S.sOpenError = S.Config.Probes[i].sOpenError;
    } else {
      S.OpenProbe = i;
      const SP_PROBE_CONF& P = S.Config.Probes[i];
      S.SpeedKHz = SP_ConnServerOpenSpeed(P);
      S.ConnSrv.Unplugged = false;
      S.Interface = P.Interfaces.empty() ? 0 : P.Interfaces[0];
      const SP_TARGET_CONF* pT = nullptr;
      for (const SP_TARGET_CONF& t : S.Config.Targets) {
        if (P.sTarget.empty() || t.sName == P.sTarget) {
          pT = &t;
          break;
        }
      }
      S.pTarget = pT != nullptr ? SP_GetTarget(pT) : nullptr;
      S.Connected = false;
      SP_LogOut("Connected to probe S/N %u", P.SerialNo);
      return nullptr;
    }
  }
  SP_ErrorOut("%s", S.sOpenError.c_str());
  return S.sOpenError.c_str();
}

}  // namespace

SP_SESSION& SP_Session() {
  if (_pSession == nullptr) {
    _pSession = new SP_SESSION();  /* lives as long as the library */
    SP_LoadConfig(&_pSession->Config);
    _pSession->ConfigLoaded = true;
    SP_SetSerialiseCheck(_pSession->Config.AssertSerialised);
  }
  return *_pSession;
}

void SP_RestartSession() {
  SP_SESSION& S = SP_Session();
  SP_TelnetStop();
  static_cast<SP_SESSION_STATE&>(S) = SP_SESSION_STATE();
  SP_LoadConfig(&S.Config);
  SP_RetireDeviceDb();
  SP_ScriptReleaseAll();
  S.ConfigLoaded = true;
  SP_SetSerialiseCheck(S.Config.AssertSerialised);
}

/* The session exists before any thread can call in. */
__attribute__((constructor)) static void _InitSession() { SP_Session(); }

void SP_ErrorOut(const char* sFmt, ...) {
  va_list Args;
  va_start(Args, sFmt);
  std::string s = _Format(sFmt, Args);
  va_end(Args);
  _Report("error", "ERROR: ", SP_Session().pfError, s);
  SP_ConnServerOut(2, s);
}

void SP_WarnOut(const char* sFmt, ...) {
  va_list Args;
  va_start(Args, sFmt);
  std::string s = _Format(sFmt, Args);
  va_end(Args);
  _Report("warning", "WARNING: ", SP_Session().pfWarn, s);
  SP_ConnServerOut(3, s);
}

void SP_LogOut(const char* sFmt, ...) {
  va_list Args;
  va_start(Args, sFmt);
  std::string s = _Format(sFmt, Args);
  va_end(Args);
  SP_SESSION& S = SP_Session();
  _ToLogFile("", s);
  if (S.pfLog != nullptr || S.pfEnableLog != nullptr) {
    _TraceCallback("log", s);
  }
  if (S.pfLog != nullptr) {
    S.pfLog(s.c_str());
  }
  if (S.pfEnableLog != nullptr) {
    S.pfEnableLog(s.c_str());
  }
  SP_ConnServerOut(1, s);
}

void SP_LogComOut(const std::string& sLine) {
  SP_SESSION& S = SP_Session();
  if (S.pfLogCom != nullptr) {
    /* log text is a stream of lines: each ends with a line feed, so a
     * consumer that splits at line feeds sees every line at once */
    S.pfLogCom((sLine + "\n").c_str());
  }
}

const SP_PROBE_CONF* SP_OpenProbeConf() {
  SP_SESSION& S = SP_Session();
  return S.OpenProbe >= 0 ? &S.Config.Probes[S.OpenProbe] : nullptr;
}

bool SP_IEquals(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string SP_Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') {
      c = (char)(c - 'A' + 'a');
    }
  }
  return r;
}

int SP_CopyText(char* sBuf, uint64_t BufSize, const std::string& sText) {
  if (sBuf == nullptr || BufSize == 0) {
    return 0;
  }
  size_t n = std::min<size_t>(sText.size(), (size_t)BufSize - 1);
  std::memcpy(sBuf, sText.data(), n);
  sBuf[n] = '\0';
  return (int)n;
}

/*********************************************************************
 * Selection, open, close
 */
int SPI_SelectUSB(uint32_t Port) {
  int i = _FindProbe([](const SP_PROBE_CONF& p, const void* k) { return !p.IsIP && p.USBAddr == *(const uint32_t*)k; },
                     &Port);
  return _Select(i, "at USB address " + std::to_string(Port));
}

int SPI_EMU_SelectByUSBSN(uint32_t SerialNo) {
  int i = _FindProbe([](const SP_PROBE_CONF& p, const void* k) { return !p.IsIP && p.SerialNo == *(const uint32_t*)k; },
                     &SerialNo);
  return _Select(i, "with serial number " + std::to_string(SerialNo));
}

int SPI_EMU_SelectByUSBNickname(const char* sNickname) {
  if (sNickname == nullptr || sNickname[0] == '\0') {
    return _Select(-1, "without nickname");
  }
  int i = _FindProbe(
      [](const SP_PROBE_CONF& p, const void* k) { return !p.IsIP && SP_IEquals(p.sNickname, (const char*)k); },
      sNickname);
  return _Select(i, std::string("with nickname \"") + sNickname + "\"");
}

char SPI_SelectIP(const char* sHost, uint32_t Port) {
  (void)Port;
  if (sHost == nullptr || sHost[0] == '\0') {
    sHost = "localhost";
  }
  int i = _FindProbe(
      [](const SP_PROBE_CONF& p, const void* k) {
        const char* s = (const char*)k;
        if (!p.IsIP) {
          return false;
        }
        if (p.sIP == s || std::to_string(p.SerialNo) == s || SP_IEquals(p.sNickname, s) ||
            (p.sIP == "127.0.0.1" && SP_IEquals(s, "localhost"))) {
          return true;
        }
        for (const std::string& h : p.Hosts) {
          if (SP_IEquals(h, s)) {
            return true;
          }
        }
        return false;
      },
      sHost);
  return _Select(i, std::string("at host \"") + sHost + "\"") == 0 ? 0 : 1;
}

int SPI_EMU_SelectIPBySN(uint32_t SerialNo) {
  int i = _FindProbe([](const SP_PROBE_CONF& p, const void* k) { return p.IsIP && p.SerialNo == *(const uint32_t*)k; },
                     &SerialNo);
  return _Select(i, "over IP with serial number " + std::to_string(SerialNo));
}

const char* SPI_OpenEx(ZELVO_LOG_FUNC* pfLog, ZELVO_LOG_FUNC* pfErrorOut) { return _Open(pfLog, pfErrorOut, true); }

const char* SPI_Open(void) { return _Open(nullptr, nullptr, false); }

/* What outlives the process of the open probe: its target's flash, NOR
 * and SPI arrays and the probe's config memory, in state_dir. */
static void _SaveOpenProbeState(SP_SESSION& S) {
  if (S.pTarget != nullptr) {
    S.pTarget->WorkAreas.clear();
  }
  SP_SaveOpenProbeState();
}

void SP_SaveOpenProbeState() {
  SP_SESSION& S = SP_Session();
  if (S.pTarget != nullptr) {
    SP_PersistTarget(S.pTarget);
  }
  const SP_PROBE_CONF& P = S.Config.Probes[S.OpenProbe];
  std::string sMem = SP_ConfigMemFile(S.Config.sStateDir, P.SerialNo);
  if (!sMem.empty()) {
    mkdir(S.Config.sStateDir.c_str(), 0777);
    SP_SaveStateFile("the probe's config memory", sMem, P.ConfigMem);
  }
}

void SPI_Close(void) {
  SP_SESSION& S = SP_Session();
  if (S.OpenProbe < 0) {
    return;
  }
  SP_TelnetStop();
  SP_SpiOnClose();
  _SaveOpenProbeState(S);
  SP_HssStop();  /* sampling and the terminal end with the connection */
  SP_QuorlStop();
  S.OpenProbe = -1;
  S.pJtagLog.reset();  /* JTAG bit positions end with the connection */
  S.pTarget = nullptr;
  S.Connected = false;
  S.VTrefTmp = -1;
  if (S.Flags.count("disablepowersupplyonclose") != 0) {
    S.SupplyPower = false;
  }
}

/* A process that ends (or unloads the library) with a probe open keeps
 * its target's state as if it had closed the probe: a board keeps its flash
 * when the host program goes away. The program's handlers may be gone by
 * now, so the save reports to nobody. A thread still inside a call gets a
 * moment to leave it; the state is not saved under its feet. */
__attribute__((destructor)) static void _SaveStateAtUnload() {
  SP_TelnetStop();  /* the process ends: the telnet server's client and listener go with it */
  if (_pSession == nullptr || _pSession->OpenProbe < 0) {
    return;
  }
  SP_SESSION& S = *_pSession;
  bool Locked = false;
  for (int i = 0; i < 2000 && !Locked; i++) {
    Locked = S.Lock.try_lock();
    if (!Locked) {
      usleep(1000);
    }
  }
  if (!Locked) {
    return;
  }
  S.pfLog = S.pfError = S.pfWarn = S.pfEnableLog = S.pfLogCom = nullptr;
  S.pfProgress = nullptr;
  _SaveOpenProbeState(S);
  S.Lock.unlock();
}

char SPI_IsOpen(void) { return SP_Session().OpenProbe >= 0 ? 1 : 0; }

int SPI_EMU_GetNumConnections(void) { return SP_Session().OpenProbe >= 0 ? 1 : 0; }

char SPI_EMU_IsConnected(void) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  return p != nullptr && p->Present && !SP_Session().ConnSrv.Unplugged ? 1 : 0;
}

char SPI_IsConnected(void) { return SP_Session().Connected ? 1 : 0; }

/* Lock holds the API lock beyond the call until the matching Unlock, so
 * other threads of the process wait for this one's sequence of calls. */
int SPI_Lock(void) {
  SP_SESSION& S = SP_Session();
  S.Lock.lock();
  S.LockDepth++;
  return 0;
}

int SPI_Unlock(void) {
  SP_SESSION& S = SP_Session();
  if (S.LockDepth <= 0) {
    return -1;
  }
  S.LockDepth--;
  S.Lock.unlock();  /* the caller holds it: it is inside an API call on the locking thread */
  return 0;
}

int  SPI_HasError(void) { return SP_Session().HasError ? 1 : 0; }
void SPI_ClrError(void) { SP_Session().HasError = false; }

void SPI_SetLogFile(const char* sPath) { SP_Session().sLogFile = sPath != nullptr ? sPath : ""; }
void SPI_SetErrorOutHandler(ZELVO_LOG_FUNC* pf) { SP_Session().pfError = pf; }
void SPI_SetWarnOutHandler(ZELVO_LOG_FUNC* pf) { SP_Session().pfWarn = pf; }
void SPI_EnableLog(ZELVO_LOG_FUNC* pf) { SP_Session().pfEnableLog = pf; }
void SPI_EnableLogCom(ZELVO_LOG_FUNC* pf) { SP_Session().pfLogCom = pf; }
void SPI_SetFlashProgProgressCallback(ZELVO_FLASH_PROGRESS_FUNC* pf) { SP_Session().pfProgress = pf; }
int  SPI_SetHookUnsecureDialog(ZELVO_UNSECURE_DIALOG_FUNC* pf) {
  SP_Session().pfUnsecure = pf;
  return 0;
}

int SPI_EMU_GetList(uint32_t HostIFMask, ZELVO_EMU_CONNECT_INFO* paInfo, uint32_t MaxInfos) {
  SP_SESSION& S = SP_Session();
  int Count = 0;
  for (const SP_PROBE_CONF& p : S.Config.Probes) {
    if (!p.Present || !(HostIFMask & (p.IsIP ? 2u : 1u))) {
      continue;
    }
    if (paInfo != nullptr && (uint32_t)Count < MaxInfos) {
      ZELVO_EMU_CONNECT_INFO& r = paInfo[Count];
      std::memset(&r, 0, sizeof(r));
      r.SerialNumber = p.SerialNo;
      r.Connection = p.IsIP ? 2 : 1;
      r.USBAddr = p.USBAddr;
      unsigned a[4] = {0, 0, 0, 0};
      if (p.IsIP && std::sscanf(p.sIP.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]) == 4) {
        r.aIPAddr[0] = (a[0] & 0xFF) | ((a[1] & 0xFF) << 8) | ((a[2] & 0xFF) << 16) | ((a[3] & 0xFF) << 24);
      }
      r.HWVersion = p.HWVersion;
      std::memcpy(r.abMACAddr, p.abMAC, 6);
      SP_CopyText(r.acProduct, sizeof(r.acProduct), p.sProductName);
      SP_CopyText(r.acNickName, sizeof(r.acNickName), p.sNickname);
      SP_CopyText(r.acFWString, sizeof(r.acFWString), p.sFirmware);
      SP_FillListing(&r, p);
    }
    ++Count;
  }
  return Count;
}
