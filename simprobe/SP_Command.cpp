/* SP_Command: the text commands of ExecCommand. A command line is a name,
 * then " = ", "=", blanks or nothing, then the value; names are compared
 * ignoring case. Each command is one row of the table; success writes ""
 * into the reply (the "Sim..." commands their answer), failure a reason. */
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "SP.h"
#include "SP_Script.h"

namespace {

// Splits a command line into a name and a value, looks the name up in a table and runs that row's
// handler, which works on the shared state behind SP_Session(). SPI_ExecCommand hands over the
// table's spelling of the name, so one handler can serve several rows and tell them apart by it.
// The handlers here return the caller's result and put a reason into *psError when they refuse.
// They check their input before they store it, so a refused command leaves the earlier setting in
// place. Settings without a field of their own end up as text in the session's Flags.
typedef int CMD_HANDLER(const std::string& sName, const std::string& sValue, std::string* psError);

bool _ParseNum(const std::string& s, uint64_t* pValue) {
  if (s.empty()) {
    return false;
  }
  char* pEnd = nullptr;
  // Base 0 lets the text choose its radix: "0x10" is 16, "10" is 10 and "010" is 8.
  unsigned long long v = std::strtoull(s.c_str(), &pEnd, 0);
  // The first test catches text without a digit, the second anything left after the number, so
  // "12ms" fails as a whole instead of passing as 12.
  if (pEnd == s.c_str() || *pEnd != '\0') {
    return false;
  }
  *pValue = v;
  return true;
}

std::string _Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  // Text of blanks alone has to leave here, because substr with npos as its start would throw.
  if (b == std::string::npos) {
    return std::string();
  }
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string _Unquote(const std::string& s) {
  // The length test keeps a lone quote from counting as both the opening and the closing one. One
  // outer pair is removed; quotes further inside stay.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    return s.substr(1, s.size() - 2);
  }
  return s;
}

int _Flag(const std::string& sName, const std::string& sValue, std::string*) {
  // The key is lower case so that every spelling of a command meets in one entry. A bare name such
  // as "SuppressGUI" is stored as "1", and a repeated command replaces the earlier value.
  SP_Session().Flags[SP_Lower(sName)] = sValue.empty() ? "1" : sValue;
  return 0;
}

// Checks that the value is a number but stores its text through _Flag, so "0x10" stays "0x10" in
// Flags. An empty value is refused here, whereas _Flag alone would turn it into "1".
int _NumFlag(const std::string& sName, const std::string& sValue, std::string* psError) {
  uint64_t v;
  if (!_ParseNum(sValue, &v)) {
    *psError = "Invalid value \"" + sValue + "\" for " + sName;
    return -1;
  }
  return _Flag(sName, sValue, psError);
}

/* Names that select a generic core instead of a database device. */
bool _IsGenericDevice(const std::string& s) {
  static const char* const asName[] = {"Unspecified", "ARM7", "ARM9", "ARM11", "Cortex-M0", "Cortex-M0+",
                                       "Cortex-M1", "Cortex-M3", "Cortex-M4", "Cortex-M7", "Cortex-M23",
                                       "Cortex-M33", "Cortex-M55", "Cortex-A7", "Cortex-A9", "Cortex-R4",
                                       "RISC-V"};
  for (const char* n : asName) {
    if (SP_IEquals(s, n)) {
      return true;
    }
  }
  return false;
}

// Leaves one of three states: SelDevice >= 0 with a database name, -1 with the name of a generic
// core, or -1 with an empty name for no selection. An unknown name changes neither field.
int _Device(const std::string&, const std::string& sValue, std::string* psError) {
  SP_SESSION& S = SP_Session();
  std::string sName = _Unquote(sValue);
  size_t End = sName.find_first_of(" \t?");
  if (End != std::string::npos) {
    sName = sName.substr(0, End);  /* parameters after the name ("?..." or blank) are not modelled */
  }
  if (sName.empty()) {
    S.SelDevice = -1;
    S.sSelDeviceName.clear();
    return 0;
  }
  int i = -1;
  if (SP_FindDevice(sName.c_str(), &i) != nullptr) {
    S.SelDevice = i;
    // The database spelling is kept, not the one typed, so later uses of the name see a single
    // form.
    S.sSelDeviceName = S.Config.Devices[i].sName;
    return 0;
  }
  // Tried after the database, so a configured device that carries a generic name such as
  // "Cortex-M4" wins over the generic core.
  if (_IsGenericDevice(sName)) {
    S.SelDevice = -1;
    S.sSelDeviceName = sName;
    return 0;
  }
  *psError = "Unknown device";
  SP_ErrorOut("Unknown device \"%s\"", sName.c_str());
  return -1;
}

/* "ScriptFile = <path>": the file is compiled; a syntax error is refused
 * with the compiler's message. */
int _ScriptFile(const std::string&, const std::string& sValue, std::string* psError) {
  std::string sPath = _Unquote(sValue);
  struct stat St;
  // Requiring a regular file turns a folder or a device node away before the compiler gets the
  // path.
  if (sPath.empty() || stat(sPath.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) {
    *psError = "Could not open script file \"" + sPath + "\"";
    return -1;
  }
  // The compiled code is dropped when the function returns. It serves as a syntax check, and the
  // session keeps just the path.
  std::vector<uint8_t> Code;
  if (SP_ScriptCompileFile(sPath, &Code, psError) != 0) {
    return -1;
  }
  SP_Session().sScriptFile = sPath;
  return 0;
}

/* "DEVICE_SelectLoader BankAddr=0x%X Loader=%s" */
int _SelectLoader(const std::string&, const std::string& sValue, std::string* psError) {
  SP_SESSION& S = SP_Session();
  std::string sAddr, sLoader;
  // The search runs on a lower-case copy while the pieces are cut from the original text, so the
  // loader name keeps its case for messages.
  size_t p = SP_Lower(sValue).find("bankaddr=");
  size_t q = SP_Lower(sValue).find("loader=");
  if (p != std::string::npos) {
    // 9 is the length of "bankaddr=". The address ends at the next blank; without one the count
    // becomes huge and substr stops at the end of the text.
    sAddr = sValue.substr(p + 9, sValue.find_first_of(" \t", p) - (p + 9));
  }
  if (q != std::string::npos) {
    // The loader name is the whole rest of the line after the 7 characters of "loader=", so it may
    // contain blanks and has to come last.
    sLoader = _Trim(sValue.substr(q + 7));
  }
  uint64_t Addr;
  if (!_ParseNum(sAddr, &Addr) || sLoader.empty()) {
    *psError = "Syntax: DEVICE_SelectLoader BankAddr=<addr> Loader=<name>";
    return -1;
  }
  int Dev = S.SelDevice;
  // With no database device selected there are no banks to search, and the command fails with the
  // same message as an unknown loader.
  if (Dev >= 0) {
    for (const SP_BANK_CONF& B : S.Config.Devices[Dev].Banks) {
      if (B.BaseAddr == Addr) {
        for (const SP_LOADER_CONF& L : B.Loaders) {
          if (SP_IEquals(L.sName, sLoader)) {
            // The choice is stored under the bank's base address with the configured spelling of
            // the loader name.
            S.BankLoader[(uint32_t)Addr] = L.sName;
            return 0;
          }
        }
      }
    }
  }
  *psError = "No loader \"" + sLoader + "\" for a flash bank at " + sAddr;
  return -1;
}

/* "SetEnableFlashbank 0x%08X=%d" */
int _EnableFlashBank(const std::string&, const std::string& sValue, std::string* psError) {
  size_t Eq = sValue.find('=');
  uint64_t Addr, On;
  // In "0x08000000=1" the first '=' separates the address from the switch, and both sides may have
  // blanks around them. Any switch value other than 0 counts as on.
  if (Eq == std::string::npos || !_ParseNum(_Trim(sValue.substr(0, Eq)), &Addr) ||
      !_ParseNum(_Trim(sValue.substr(Eq + 1)), &On)) {
    *psError = "Syntax: SetEnableFlashbank <addr>=<0|1>";
    return -1;
  }
  SP_Session().BankEnabled[(uint32_t)Addr] = On != 0;
  return 0;
}

int _SupplyPower(const std::string& sName, const std::string& sValue, std::string* psError) {
  // Starting from 1 makes a bare "SupplyPower" switch the supply on.
  uint64_t v = 1;
  if (!sValue.empty() && !_ParseNum(sValue, &v)) {
    *psError = "Invalid value \"" + sValue + "\" for " + sName;
    return -1;
  }
  SP_Session().SupplyPower = v != 0;
  return 0;
}

int _VTrefTmp(const std::string& sName, const std::string& sValue, std::string* psError) {
  uint64_t v;
  // The limit is 65535. An empty value fails as well, since _ParseNum refuses it.
  if (!_ParseNum(sValue, &v) || v > 0xFFFF) {
    *psError = "Invalid value \"" + sValue + "\" for " + sName;
    return -1;
  }
  SP_Session().VTrefTmp = (int)v;
  return 0;
}

// Serves the Enable and the Disable row; the name alone decides and a value is ignored. A further
// row that shares this handler would switch downloads off unless it is named "EnableFlashDL".
int _FlashDL(const std::string& sName, const std::string&, std::string*) {
  SP_Session().FlashDL = SP_IEquals(sName, "EnableFlashDL");
  return 0;
}

int _FlashBPs(const std::string& sName, const std::string&, std::string*) {
  SP_Session().FlashBPs = SP_IEquals(sName, "EnableFlashBPs");
  return 0;
}

int _SelectModule(const std::string& sName, const std::string& sValue, std::string* psError) {
  SP_SESSION& S = SP_Session();
  uint64_t v;
  if (!_ParseNum(sValue, &v)) {
    *psError = "Invalid value \"" + sValue + "\" for " + sName;
    return -1;
  }
  // Takes the open probe, else the selected one, else the first of the configuration. If that
  // index does not exist the module count is 0, so just module 0 is accepted.
  int Probe = S.OpenProbe >= 0 ? S.OpenProbe : (S.SelProbe >= 0 ? S.SelProbe : 0);
  uint32_t NumModules = (size_t)Probe < S.Config.Probes.size() ? S.Config.Probes[Probe].NumModules : 0;
  if (v > NumModules) {  /* 0 is the gang programmer itself, 1..count its modules */
    *psError = "Module " + sValue + " does not exist";
    return -1;
  }
  S.SelectedModule = (uint32_t)v;
  return 0;
}

/* "SetQuorlSearchRanges <start> <size>[, <start> <size> ...]" (or the
 * pairs separated by blanks alone), at most 10 ranges. */
int _QuorlRanges(const std::string&, const std::string& sValue, std::string* psError) {
  // The null output asks for a check alone. The ranges are then stored as text under a fixed name.
  if (!SP_ParseQuorlRanges(sValue, nullptr)) {
    *psError = "Invalid search ranges \"" + sValue + "\"";
    return -1;
  }
  return _Flag("SetQuorlSearchRanges", sValue, psError);
}

// Returns a pointer into the session's configuration, so a write through it changes the probe
// itself. Unlike _SelectModule it does not fall back to the first probe but returns null.
SP_PROBE_CONF* _CommandProbe() {
  SP_SESSION& S = SP_Session();
  int i = S.OpenProbe >= 0 ? S.OpenProbe : S.SelProbe;
  return i >= 0 && (size_t)i < S.Config.Probes.size() ? &S.Config.Probes[i] : nullptr;
}

/* "GetEmuSecureArea": negative = cannot tell, 0 off, 1 on. */
int _GetSecureArea(const std::string&, const std::string&, std::string* psError) {
  SP_PROBE_CONF* p = _CommandProbe();
  if (p == nullptr || p->SecureArea < 0) {
    *psError = "Cannot tell whether the secure area is on";
    return -1;
  }
  // The state itself is the command's result: 0 or 1 reaches the caller of SPI_ExecCommand as the
  // return value, with an empty reply.
  return p->SecureArea;
}

/* "SetEmuSecureArea 0x4000000" switches it on, "SetEmuSecureArea 0" off. */
int _SetSecureArea(const std::string& sName, const std::string& sValue, std::string* psError) {
  SP_PROBE_CONF* p = _CommandProbe();
  uint64_t v;
  // The value is checked before the probe, so a malformed number is reported as such even when no
  // probe is selected.
  if (!_ParseNum(sValue, &v)) {
    *psError = "Invalid value \"" + sValue + "\" for " + sName;
    return -1;
  }
  if (p == nullptr || p->SecureAreaRefuse) {
    *psError = "The probe refused to change its secure area";
    return -1;
  }
  p->SecureArea = v != 0 ? 1 : 0;
  return 0;
}

int _ClrAllBPs(const std::string&, const std::string&, std::string*) {
  SP_SESSION& S = SP_Session();
  // Without a target there is nothing to clear, and that counts as success.
  if (S.pTarget != nullptr) {
    SP_ClearBreakpoints(S.pTarget);
  }
  return 0;
}

struct CMD {
  const char*  sName;
  CMD_HANDLER* pfHandler;
};

// Searched from the top, and the first row whose name matches is run.
const CMD _aCmd[] = {
    {"SuppressGUI", _Flag}, {"SuppressEmuUSBDialog", _Flag}, {"SuppressControlPanel", _Flag},
    {"SuppressBGThread", _Flag}, {"DisableAutoUpdateFW", _Flag}, {"SilentUpdateFW", _Flag},
    {"PreserveNetConfigOnClose", _Flag}, {"ResetDontShowAgain", _Flag}, {"HideDeviceSelection", _Flag},
    {"DisableInfoWinFlashDL", _Flag}, {"DisableInfoWinFlashBPs", _Flag}, {"ReportPendingUserAct", _Flag},
    {"SetIsParvi", _Flag}, {"SetIsRemoteServer", _Flag}, {"UpdatePID", _Flag},
    {"SetSkipInitECCRAMOnConnect", _Flag}, {"ProjectFile", _Flag}, {"ZelvoDevicesXMLPath", _Flag},
    {"Device", _Device}, {"ScriptFile", _ScriptFile}, {"DEVICE_SelectLoader", _SelectLoader},
    {"SetEnableFlashbank", _EnableFlashBank}, {"SupplyPower", _SupplyPower},
    {"DisablePowerSupplyOnClose", _Flag}, {"SetVTrefTmp", _VTrefTmp}, {"SetRXIDCode", _Flag},
    {"ExcludeFlashCacheRange", _Flag}, {"SetEnableMemCache", _NumFlag}, {"SetAllowFlashCache", _NumFlag},
    {"SetCheckModeAfterRead", _NumFlag}, {"SetAllowRemoteRead", _NumFlag}, {"SetAllowRemoteWrite", _NumFlag},
    {"SetAllowSimulation", _NumFlag}, {"SetReadClocks", _NumFlag}, {"SetWriteClocks", _NumFlag},
    {"EnableFlashDL", _FlashDL}, {"DisableFlashDL", _FlashDL}, {"EnableFlashBPs", _FlashBPs},
    {"DisableFlashBPs", _FlashBPs}, {"CPUClockFreq", _NumFlag}, {"SetCFIFlash", _Flag}, {"SetWorkRAM", _Flag},
    {"SelectModule", _SelectModule}, {"ClrAllBPs", _ClrAllBPs}, {"QuorlTelnetAllowNonLocalClient", _Flag},
    {"SetQuorlTelnetPort", _NumFlag}, {"setquorladdr", _NumFlag}, {"SetQuorlSearchRanges", _QuorlRanges},
    {"XTENSA_SetIRAM0", _Flag}, {"XTENSA_SetIRAM1", _Flag}, {"GetEmuSecureArea", _GetSecureArea},
    {"SetEmuSecureArea", _SetSecureArea},
    /* the connection-server model's callbacks on demand (SP_ConnServer.cpp) */
    {"SimEmit", SP_CmdSimEmit}, {"SimProgress", SP_CmdSimProgress}, {"SimAskUnsecure", SP_CmdSimAskUnsecure},
    {"SimAskIDCode", SP_CmdSimAskIDCode}, {"SimAskText", SP_CmdSimAskText}, {"SimUnplug", SP_CmdSimUnplug},
};

}  // namespace

bool SP_BankIsEnabled(uint32_t BankAddr) {
  const std::map<uint32_t, bool>& m = SP_Session().BankEnabled;
  auto it = m.find(BankAddr);
  // A bank no command has mentioned counts as enabled; an entry exists just for those that were
  // switched on or off.
  return it == m.end() || it->second;
}

int SPI_ExecCommand(const char* sCmd, char* sReply, int32_t ReplySize) {
  SP_SESSION& S = SP_Session();
  std::string sLine = _Trim(sCmd != nullptr ? sCmd : "");
  if (SP_TraceIsOn()) {
    std::string s = "{\"command\":";
    SP_JsonString(s, sLine.c_str());
    s += "}";
    SP_TraceLine(s);
  }
  // For "SupplyPower = 1" the name ends at index 11. The rest " = 1" is trimmed to "= 1", loses
  // its one '=' and is trimmed again to "1". Without a separator the whole line is the name.
  size_t e = sLine.find_first_of(" \t=");
  std::string sName = sLine.substr(0, e);
  std::string sValue;
  if (e != std::string::npos) {
    sValue = _Trim(sLine.substr(e));
    if (!sValue.empty() && sValue[0] == '=') {
      sValue = _Trim(sValue.substr(1));
    }
  }
  std::string sError;
  int r = -1;
  bool Known = false;
  for (const CMD& c : _aCmd) {
    if (strcasecmp(sName.c_str(), c.sName) == 0) {  /* no text made per row */
      Known = true;
      r = c.pfHandler(c.sName, sValue, &sError);
      break;
    }
  }
  // Reached when no table row matched, so a row whose name starts with "DisHD" would take
  // precedence. The name is passed on as typed, and _Flag lowers its case.
  if (!Known && sName.size() >= 5 && SP_IEquals(sName.substr(0, 5), "DisHD")) {
    Known = true;  /* the "DisHD..." family switches a host-side feature off: each is a flag of its own */
    r = _Flag(sName, sValue, &sError);
  }
  if (!Known) {
    // With this setting an unknown command reports success with an empty reply, but nothing is
    // stored for it.
    if (S.Config.AcceptUnknownCommands) {
      r = 0;
    } else {
      sError = "Unknown command";
    }
  }
  if (sReply != nullptr && ReplySize > 0) {
    SP_CopyText(sReply, (uint64_t)ReplySize, sError);  /* a reason, an answer of a "Sim..." command, or "" */
  }
  return r;
}
