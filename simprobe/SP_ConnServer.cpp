/* SP_ConnServer: the library's side of a connection server, a program that
 * runs the library on behalf of the probe libraries of other processes.
 * Such a server sets the library's mode (entry 81), switches the settings
 * made while no probe is open (the main preset data, entries 82 and 83)
 * and the application type (89) around each client's calls, takes its own
 * lock (90, 91), and installs handlers through which output and questions
 * reach the client whose call runs (entries 0, 85, 87). Every handler is
 * called synchronously, inside the call that causes it; a null handler is
 * never called. The text commands "Sim..." let a test cause each callback
 * on demand. */
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "SP.h"

namespace {

/* The main preset data: what a client sets while no probe is open, as one
 * record of fixed size (texts cut to their fields, flags as far as they fit). */
struct PRESET {
  char     acMagic[4];        /* "SPPD" */
  uint32_t Version;           /* 1 */
  int32_t  SelProbe;          /* selected probe, -1 = none */
  uint8_t  SelFailed;         /* the last selection named no probe */
  uint8_t  FlashDL;           /* "EnableFlashDL" / "DisableFlashDL" */
  uint8_t  FlashBPs;          /* "EnableFlashBPs" / "DisableFlashBPs" */
  uint8_t  Reserved;
  uint32_t Interface;         /* target interface */
  uint32_t SpeedKHz;          /* speed set without a probe, 0 = none */
  int32_t  SelDevice;         /* "Device = ..." index, -1 = none */
  char     acSelDesc[128];    /* the failed selection's text */
  char     acDeviceName[128]; /* the device name as given */
  char     acScriptFile[260];
  char     acFlags[1024];     /* "name=value\n" per flag of the text commands */
};
static_assert(sizeof(PRESET) == 1568, "the preset record keeps its size");

constexpr char _acMagic[4] = {'S', 'P', 'P', 'D'};

/* Text of a field, which must end within it; false when it does not. */
bool _FieldText(const char* pField, size_t Size, std::string* ps) {
  const void* pNul = std::memchr(pField, 0, Size);
  if (pNul == nullptr) {
    return false;
  }
  ps->assign(pField, static_cast<const char*>(pNul) - pField);
  return true;
}

void _SavePreset(const SP_SESSION& S, PRESET* p) {
  std::memset(p, 0, sizeof(*p));
  std::memcpy(p->acMagic, _acMagic, 4);
  p->Version = 1;
  p->SelProbe = S.SelProbe;
  p->SelFailed = S.SelFailed ? 1 : 0;
  p->FlashDL = S.FlashDL ? 1 : 0;
  p->FlashBPs = S.FlashBPs ? 1 : 0;
  p->Interface = S.Interface;
  p->SpeedKHz = S.ConnSrv.PresetSpeedKHz;
  p->SelDevice = S.SelDevice;
  SP_CopyText(p->acSelDesc, sizeof(p->acSelDesc), S.sSelDesc);
  SP_CopyText(p->acDeviceName, sizeof(p->acDeviceName), S.sSelDeviceName);
  SP_CopyText(p->acScriptFile, sizeof(p->acScriptFile), S.sScriptFile);
  std::string sFlags;
  for (const auto& f : S.Flags) {
    std::string sLine = f.first + "=" + f.second + "\n";
    if (f.first.empty() || f.first.find_first_of("=\n") != std::string::npos ||
        f.second.find('\n') != std::string::npos) {
      continue;  /* cannot be written as a line */
    }
    if (sFlags.size() + sLine.size() >= sizeof(p->acFlags)) {
      break;
    }
    sFlags += sLine;
  }
  SP_CopyText(p->acFlags, sizeof(p->acFlags), sFlags);
}

/* Restores a preset record: 0, or -1 (nothing changed) when it is no
 * complete record of this library's configuration. */
int _LoadPreset(SP_SESSION& S, const void* pData, uint32_t Size) {
  PRESET p;
  if (pData == nullptr || Size != sizeof(p)) {
    return -1;
  }
  std::memcpy(&p, pData, sizeof(p));
  std::string sDesc, sDevice, sScript, sFlags;
  if (std::memcmp(p.acMagic, _acMagic, 4) != 0 || p.Version != 1 || p.SelFailed > 1 || p.FlashDL > 1 ||
      p.FlashBPs > 1 || p.SpeedKHz > 0xFFFF || p.SelProbe < -1 ||
      p.SelProbe >= (int32_t)S.Config.Probes.size() || p.SelDevice < -1 ||
      p.SelDevice >= (int32_t)S.Config.Devices.size() || !_FieldText(p.acSelDesc, sizeof(p.acSelDesc), &sDesc) ||
      !_FieldText(p.acDeviceName, sizeof(p.acDeviceName), &sDevice) ||
      !_FieldText(p.acScriptFile, sizeof(p.acScriptFile), &sScript) ||
      !_FieldText(p.acFlags, sizeof(p.acFlags), &sFlags)) {
    return -1;
  }
  std::map<std::string, std::string> Flags;
  std::istringstream In(sFlags);
  for (std::string sLine; std::getline(In, sLine);) {
    size_t Eq = sLine.find('=');
    if (Eq == 0 || Eq == std::string::npos) {
      return -1;
    }
    Flags[sLine.substr(0, Eq)] = sLine.substr(Eq + 1);
  }
  S.SelProbe = p.SelProbe;
  S.SelFailed = p.SelFailed != 0;
  S.sSelDesc = sDesc;
  S.FlashDL = p.FlashDL != 0;
  S.FlashBPs = p.FlashBPs != 0;
  S.Interface = p.Interface;
  S.ConnSrv.PresetSpeedKHz = (uint16_t)p.SpeedKHz;
  S.SelDevice = p.SelDevice;
  S.sSelDeviceName = sDevice;
  S.sScriptFile = sScript;
  S.Flags = Flags;
  return 0;
}

std::string _Ptr(const void* p) {
  if (p == nullptr) {
    return "null";
  }
  char ac[32];
  std::snprintf(ac, sizeof(ac), "\"%p\"", p);
  return ac;
}

std::string _Hex(const uint8_t* p, size_t n) {
  static const char acHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += acHex[p[i] >> 4];
    s += acHex[p[i] & 15];
  }
  return s;
}

/* A configured fault of a numbered entry ("entry <n>"): true with the result. */
bool _Fault(uint32_t Num, int* pResult) {
  long long r = 0;
  std::string sName = "entry " + std::to_string(Num);
  if (!SP_CheckFault(sName.c_str(), &r)) {
    return false;
  }
  *pResult = (int)r;
  return true;
}

int _SetHookUnlockIDCode(ZELVO_UNLOCK_IDCODE_FUNC* pfHook) {
  SP_ENTRY_CALL Call(0);
  SP_Session().ConnSrv.pfIDCode = pfHook;
  return Call.Done(0, _Ptr((const void*)pfHook).c_str());
}

int _SetMode(uint32_t Mode) {
  SP_ENTRY_CALL Call(81);
  int r;
  if (_Fault(81, &r)) {
    return Call.Done(r);
  }
  if (Mode != 1 && Mode != 2) {
    return Call.Done(-1, std::to_string(Mode).c_str());
  }
  SP_Session().ConnSrv.Mode = Mode;
  return Call.Done(0, std::to_string(Mode).c_str());
}

int _GetPreset(void* pBuf, uint32_t BufSize) {
  SP_ENTRY_CALL Call(82);
  int r;
  if (_Fault(82, &r)) {
    return Call.Done(r);
  }
  if (pBuf != nullptr && BufSize >= sizeof(PRESET)) {
    PRESET p;
    _SavePreset(SP_Session(), &p);
    std::memcpy(pBuf, &p, sizeof(p));
  }
  return Call.Done((int)sizeof(PRESET), std::to_string(BufSize).c_str());
}

int _SetPreset(const void* pData, uint32_t Size) {
  SP_ENTRY_CALL Call(83);
  int r;
  if (_Fault(83, &r)) {
    return Call.Done(r);
  }
  return Call.Done(_LoadPreset(SP_Session(), pData, Size), std::to_string(Size).c_str());
}

int _GetPort(void) {
  SP_ENTRY_CALL Call(84);
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  return Call.Done(p != nullptr ? (int)p->ConnServerPort : 0);
}

int _SetOutput(ZELVO_LOG_FUNC* pf1, ZELVO_LOG_FUNC* pf2, ZELVO_LOG_FUNC* pf3, ZELVO_LOG_FUNC* pf4) {
  SP_ENTRY_CALL Call(85);
  int r;
  if (_Fault(85, &r)) {
    return Call.Done(r);
  }
  SP_SESSION& S = SP_Session();
  ZELVO_LOG_FUNC* apf[4] = {pf1, pf2, pf3, pf4};
  std::string sArgs;
  for (int i = 0; i < 4; ++i) {
    S.ConnSrv.apfOut[i] = apf[i];
    sArgs += (i > 0 ? "," : "") + _Ptr((const void*)apf[i]);
  }
  return Call.Done(0, sArgs.c_str());
}

int _SetClients(const ZELVO_CONN_SRV_CLIENT* paClient, uint32_t NumClients) {
  SP_ENTRY_CALL Call(86);
  if (paClient == nullptr && NumClients > 0) {
    return Call.Done(-1);
  }
  std::string sArgs = "[";
  for (uint32_t i = 0; i < NumClients; ++i) {
    sArgs += i > 0 ? ",{\"name\":" : "{\"name\":";
    SP_JsonString(sArgs, paClient[i].sName);
    sArgs += ",\"path\":";
    SP_JsonString(sArgs, paClient[i].sPath);
    sArgs += "}";
  }
  sArgs += "]," + std::to_string(NumClients);
  return Call.Done(0, sArgs.c_str());
}

int _SetTextHook(ZELVO_CONN_SRV_TEXT_FUNC* pfHook) {
  SP_ENTRY_CALL Call(87);
  int r;
  if (_Fault(87, &r)) {
    return Call.Done(r);
  }
  SP_Session().ConnSrv.pfText = pfHook;
  return Call.Done(0, _Ptr((const void*)pfHook).c_str());
}

int _SetAppType(uint32_t AppType) {
  SP_ENTRY_CALL Call(89);
  int r;
  if (_Fault(89, &r)) {
    return Call.Done(r);
  }
  SP_Session().ConnSrv.AppType = AppType;
  return Call.Done(0, std::to_string(AppType).c_str());
}

int _Lock(void) {
  SP_ENTRY_CALL Call(90);
  SP_Session().ConnSrv.LockDepth++;
  return Call.Done(0);
}

int _Unlock(void) {
  SP_ENTRY_CALL Call(91);
  SP_SESSION& S = SP_Session();
  if (S.ConnSrv.LockDepth <= 0) {
    SP_TraceLine("{\"violation\":\"conn-srv unlock\"" + SP_TracePid() + "}");
    return Call.Done(-1);
  }
  S.ConnSrv.LockDepth--;
  return Call.Done(0);
}

/* Blank-separated words of a command's value. */
std::vector<std::string> _Words(const std::string& s) {
  std::istringstream In(s);
  std::vector<std::string> v;
  for (std::string w; In >> w;) {
    v.push_back(w);
  }
  return v;
}

bool _Number(const std::string& s, long long Min, long long Max, long long* pValue) {
  char* pEnd = nullptr;
  long long v = std::strtoll(s.c_str(), &pEnd, 0);
  if (s.empty() || *pEnd != '\0' || v < Min || v > Max) {
    return false;
  }
  *pValue = v;
  return true;
}

void _TraceHook(const char* sHook, const std::string& sMembers, int Result) {
  SP_TraceLine(std::string("{\"hook\":\"") + sHook + "\"" + sMembers + ",\"result\":" + std::to_string(Result) + "}");
}

/* Asks the unlock-IDCODE hook; the answer and the bytes it returned. */
int _AskIDCode(const char* sTitle, const char* sMsg, uint32_t Value, std::vector<uint8_t>* pIDCode) {
  SP_SESSION& S = SP_Session();
  int r = S.ConnSrv.pfIDCode(sTitle, sMsg, Value, pIDCode->empty() ? nullptr : pIDCode->data(),
                             (uint32_t)pIDCode->size());
  _TraceHook("unlock_idcode", ",\"value\":" + std::to_string(Value) + ",\"idcode\":\"" +
                                  _Hex(pIDCode->data(), pIDCode->size()) + "\"",
             r);
  return r;
}

int _AskUnsecure(const char* sTitle, const char* sMsg, uint32_t Value) {
  int r = SP_Session().pfUnsecure(sTitle, sMsg, Value);
  _TraceHook("unsecure", ",\"value\":" + std::to_string(Value), r);
  return r;
}

/* A mass erase through the flash controller's registers, as a debugger
 * unsecures a device: unlock, erase all, lock again. */
void _MassErase(SP_TARGET* pT) {
  uint32_t Base = pT->pConf->FlashCtrl.Base;
  const uint32_t aWrite[][2] = {{0x00, 0x45670123u}, {0x00, 0xCDEF89ABu}, {0x04, (1u << 2) | (1u << 6)},
                                {0x04, 1u << 7}};
  for (const auto& w : aWrite) {
    uint8_t ab[4] = {(uint8_t)w[1], (uint8_t)(w[1] >> 8), (uint8_t)(w[1] >> 16), (uint8_t)(w[1] >> 24)};
    pT->Bus.Write(Base + w[0], 4, ab);
  }
}

}  // namespace

void* SP_ConnServerEntry(uint32_t Num) {
  switch (Num) {
    case 0: return (void*)&_SetHookUnlockIDCode;
    case 81: return (void*)&_SetMode;
    case 82: return (void*)&_GetPreset;
    case 83: return (void*)&_SetPreset;
    case 84: return (void*)&_GetPort;
    case 85: return (void*)&_SetOutput;
    case 86: return (void*)&_SetClients;
    case 87: return (void*)&_SetTextHook;
    case 89: return (void*)&_SetAppType;
    case 90: return (void*)&_Lock;
    case 91: return (void*)&_Unlock;
    default: return nullptr;
  }
}

void SP_ConnServerOut(int Handler, const std::string& sText) {
  SP_SESSION& S = SP_Session();
  if (Handler < 1 || Handler > 4 || S.ConnSrv.apfOut[Handler - 1] == nullptr) {
    return;
  }
  std::string s = "{\"callback\":\"conn_out\",\"handler\":" + std::to_string(Handler) + ",\"text\":";
  SP_JsonString(s, sText.c_str());
  SP_TraceLine(s + "}");
  S.ConnSrv.apfOut[Handler - 1](sText.c_str());
}

int SP_ConnServerUnlock(SP_TARGET* pT) {
  SP_SESSION& S = SP_Session();
  if (pT->pConf->IDCodeRequired) {
    if (S.ConnSrv.pfIDCode == nullptr) {
      SP_ErrorOut("Cannot connect to target: its debug access is locked and needs an unlock IDCODE");
      return -1;
    }
    std::vector<uint8_t> IDCode(16, 0);
    if (_AskIDCode("Unlock IDCODE", "The debug access of the device is locked. Enter its unlock IDCODE.", 0,
                   &IDCode) < 0) {
      SP_ErrorOut("Cannot connect to target: no unlock IDCODE was given");
      return -1;
    }
  }
  if (pT->pFlashCtrl && pT->pFlashCtrl->IsSecured() && S.pfUnsecure != nullptr &&
      _AskUnsecure("Device is secured", "The device is secured. Unsecure it? This erases the whole flash.", 0) != 0) {
    _MassErase(pT);
    if (pT->pFlashCtrl->IsSecured()) {
      SP_ErrorOut("Cannot unsecure the device: the mass erase failed");
    }
  }
  return 0;
}

uint16_t SP_ConnServerOpenSpeed(const SP_PROBE_CONF& Probe) {
  uint32_t Speed = SP_Session().ConnSrv.PresetSpeedKHz;
  if (Speed == 0 || (Speed == 0xFFFF && !Probe.Adaptive)) {
    Speed = 4000;
  }
  return (uint16_t)(Speed == 0xFFFF ? Speed : std::min<uint32_t>(Speed, std::min<uint32_t>(Probe.MaxSpeedKHz, 0xFFFE)));
}

/* "SimEmit <1-4> <text>": the text through entry 85's handler 1 to 4. */
int SP_CmdSimEmit(const std::string&, const std::string& sValue, std::string* psReply) {
  std::vector<std::string> v = _Words(sValue);
  long long n;
  if (v.empty() || !_Number(v[0], 1, 4, &n)) {
    *psReply = "Syntax: SimEmit <1-4> <text>";
    return -1;
  }
  size_t p = sValue.find(v[0]) + v[0].size();
  size_t b = sValue.find_first_not_of(" \t", p);
  SP_ConnServerOut((int)n, b == std::string::npos ? std::string() : sValue.substr(b));
  return 0;
}

/* "SimProgress <percent> <text1> <text2>": one step of the flash-progress callback. */
int SP_CmdSimProgress(const std::string&, const std::string& sValue, std::string* psReply) {
  std::vector<std::string> v = _Words(sValue);
  long long Percent;
  if (v.size() != 3 || !_Number(v[0], -1000, 1000, &Percent)) {
    *psReply = "Syntax: SimProgress <percent> <text1> <text2>";
    return -1;
  }
  SP_ReportProgress(v[1].c_str(), v[2].c_str(), (int)Percent);
  return 0;
}

/* "SimAskUnsecure <text1> <text2> <value>": the unsecure hook's answer. */
int SP_CmdSimAskUnsecure(const std::string&, const std::string& sValue, std::string* psReply) {
  std::vector<std::string> v = _Words(sValue);
  long long Value;
  if (v.size() != 3 || !_Number(v[2], 0, 0xFFFFFFFFll, &Value)) {
    *psReply = "Syntax: SimAskUnsecure <text1> <text2> <value>";
    return -1;
  }
  if (SP_Session().pfUnsecure == nullptr) {
    *psReply = "No unsecure dialog hook is installed";
    return -1;
  }
  *psReply = "answer=" + std::to_string(_AskUnsecure(v[0].c_str(), v[1].c_str(), (uint32_t)Value));
  return 0;
}

/* "SimAskIDCode <text1> <text2> <value> <n>": the unlock-IDCODE hook with an
 * n-byte buffer; its answer and the bytes it returned (hex). */
int SP_CmdSimAskIDCode(const std::string&, const std::string& sValue, std::string* psReply) {
  std::vector<std::string> v = _Words(sValue);
  long long Value, n;
  if (v.size() != 4 || !_Number(v[2], 0, 0xFFFFFFFFll, &Value) || !_Number(v[3], 0, 4096, &n)) {
    *psReply = "Syntax: SimAskIDCode <text1> <text2> <value> <n> (n up to 4096)";
    return -1;
  }
  if (SP_Session().ConnSrv.pfIDCode == nullptr) {
    *psReply = "No unlock IDCODE hook is installed";
    return -1;
  }
  std::vector<uint8_t> IDCode((size_t)n, 0);
  int r = _AskIDCode(v[0].c_str(), v[1].c_str(), (uint32_t)Value, &IDCode);
  *psReply = "answer=" + std::to_string(r) + " idcode=" + _Hex(IDCode.data(), IDCode.size());
  return 0;
}

/* "SimAskText <size>": entry 87's hook with a buffer of that size; its
 * result and the text it returned. */
int SP_CmdSimAskText(const std::string&, const std::string& sValue, std::string* psReply) {
  std::vector<std::string> v = _Words(sValue);
  long long n;
  if (v.size() != 1 || !_Number(v[0], 0, 65536, &n)) {
    *psReply = "Syntax: SimAskText <size> (up to 65536)";
    return -1;
  }
  SP_SESSION& S = SP_Session();
  if (S.ConnSrv.pfText == nullptr) {
    *psReply = "No text request hook is installed";
    return -1;
  }
  std::vector<char> Buf((size_t)n, 0);
  int r = S.ConnSrv.pfText(Buf.empty() ? nullptr : Buf.data(), (uint32_t)n);
  std::string sText = Buf.empty() ? std::string() : std::string(Buf.data(), strnlen(Buf.data(), Buf.size()));
  std::string sMembers = ",\"size\":" + std::to_string(n) + ",\"text\":";
  SP_JsonString(sMembers, sText.c_str());
  _TraceHook("text", sMembers, r);
  *psReply = "answer=" + std::to_string(r) + " text=" + sText;
  return 0;
}

/* "SimUnplug": the probe's USB link goes away; EMU_IsConnected answers 0
 * until the probe is opened again. */
int SP_CmdSimUnplug(const std::string&, const std::string&, std::string*) {
  SP_Session().ConnSrv.Unplugged = true;
  SP_TraceLine("{\"fault\":\"unplugged\"" + SP_TracePid() + "}");
  return 0;
}
