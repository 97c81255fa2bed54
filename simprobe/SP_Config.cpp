/* SP_Config: the library's configuration, read once from the JSON file named
 * by $SIMPROBE_CONFIG (paths in it are relative to the file), or the built-in
 * default when the variable is unset. A faulty file leaves the default in
 * place and keeps the error text, which OpenEx then returns. */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "SP.h"
#include "SP_Script.h"
#include "SP_ConfigRead.h"
#include "SP_ProbeListing.h"

using nlohmann::json;

namespace {

// Turns a JSON text into a filled SP_CONFIG and refuses input it cannot represent. SP_LoadConfig
// starts from the built-in default, lets _Parse fill a separate copy section by section, lays
// saved probe state over it and hands the copy out at the end. The _Parse... helpers check an
// object's keys first, then read the values through _Num32, _Size and their kin. Faults travel as
// exceptions up to SP_LoadConfig, which turns them into the error text. Keys that are left out
// mostly keep the defaults of the structures. References between probes, targets and devices are
// checked last, when all sections are in.
std::string _DirOf(const std::string& sFile) {
  size_t p = sFile.find_last_of('/');
  // "cfg/sim.json" gives "cfg" and "sim.json" gives ".". For "/sim.json" the result is empty,
  // which still works because _Resolve adds the slash itself.
  return p == std::string::npos ? std::string(".") : sFile.substr(0, p);
}

std::string _Hex(uint64_t v) {
  // The longest text is "0x" with 16 digits and the terminator, 19 bytes.
  char ac[24];
  std::snprintf(ac, sizeof(ac), "0x%llX", (unsigned long long)v);
  return ac;
}

/* A path of the file: relative to its folder, absolute, or "@target/..." for
 * the library's own target code (bin/simprobe-target/). */
std::string _Resolve(const std::string& sBase, const std::string& sPath) {
  static const std::string sTarget = "@target/";
  if (sPath.compare(0, sTarget.size(), sTarget) == 0) {
    return std::string(SP_TARGET_DIR) + "/" + sPath.substr(sTarget.size());
  }
  // An empty path stays empty instead of turning into the base folder, so callers can still test
  // for it.
  if (sPath.empty() || sPath[0] == '/') {
    return sPath;
  }
  return sBase + "/" + sPath;
}

/* An unsigned number written as text ("0x4000", "123", "010"), the whole
 * text and nothing else: true with it in *pValue. */
bool _TextNum(const std::string& s, uint64_t* pValue) {
  char* pEnd = nullptr;
  // strtoull reports overflow through errno alone and does not clear it on success, so a value
  // left from an earlier call would look like a failure.
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), &pEnd, 0);
  // A leading '-' needs its own test because strtoull accepts it and wraps the result around. Base
  // 0 applies here too, so "010" is 8.
  if (s.empty() || s[0] == '-' || pEnd == nullptr || *pEnd != '\0' || errno != 0) {
    return false;
  }
  *pValue = v;
  return true;
}

/* A number given as JSON number or as text ("0x4000", "123"); a negative
 * one comes back in two's complement. */
uint64_t _Num(const json& j, const char* sWhat) {
  if (j.is_number_unsigned() || j.is_number_integer()) {
    // Going through long long keeps all 64 bits: -1 becomes 0xFFFFFFFFFFFFFFFF, and an unsigned
    // value above the signed range comes back unchanged after the second cast.
    return (uint64_t)j.get<long long>();
  }
  uint64_t v = 0;
  // A JSON number with a fraction or an exponent, such as 1.5 or 1e3, is neither an integer nor a
  // text and ends in the exception below. A text "-5" ends there too, although the number -5 is
  // accepted.
  if (j.is_string() && _TextNum(j.get<std::string>(), &v)) {
    return v;
  }
  throw std::runtime_error(std::string("\"") + sWhat + "\" is not a number: " + j.dump());
}

/* A number of a 32-bit field: 0 .. 0xFFFFFFFF, never cut to fit. */
uint32_t _Num32(const json& j, const char* sWhat) {
  // Tested before _Num, which would turn -1 into a huge number and lead to the less helpful
  // message about 32 bits. Unsigned values are left out because a large one would look negative as
  // long long.
  if (j.is_number_integer() && !j.is_number_unsigned() && j.get<long long>() < 0) {
    throw std::runtime_error(std::string("\"") + sWhat + "\" must not be negative: " + j.dump());
  }
  uint64_t v = _Num(j, sWhat);
  // 4294967295 passes and 4294967296 is refused.
  if (v > 0xFFFFFFFFull) {
    throw std::runtime_error(std::string("\"") + sWhat + "\" does not fit 32 bits: " + j.dump());
  }
  return (uint32_t)v;
}

/* A size of memory the library allocates: at most SP_MAX_MEMORY. */
uint32_t _Size(const json& j, const char* sWhat) {
  uint32_t v = _Num32(j, sWhat);
  if (v > SP_MAX_MEMORY) {
    throw std::runtime_error(std::string("\"") + sWhat + "\" " + j.dump() + " is larger than the " +
                             std::to_string(SP_MAX_MEMORY >> 20) + " MiB a memory may have");
  }
  return v;
}

/* Every key of the object must be one of the known ones (catches typos). */
/* The row a fault's call names: an export's name without its prefix. */
std::string _BaseName(const std::string& sCall) {
  // At most one prefix is removed, so "ZELVO_HSS_Read" and "HSS_Read" both give "HSS_Read" and
  // meet under one name in FaultsByName.
  for (const char* sPrefix : {"VEZOREVI_", "ZELVO_"}) {
    size_t n = std::strlen(sPrefix);
    if (sCall.compare(0, n, sPrefix) == 0) {
      return sCall.substr(n);
    }
  }
  return sCall;
}

// Throws at the first key that is not in Known. A parser that reads a new key has to add it to its
// list too, or every file that uses the key is refused.
void _CheckKeys(const json& j, std::initializer_list<const char*> Known, const std::string& sWhere) {
  if (!j.is_object()) {
    throw std::runtime_error(sWhere + " must be a JSON object");
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool Ok = false;
    for (const char* k : Known) {
      Ok = Ok || it.key() == k;
    }
    if (!Ok) {
      throw std::runtime_error("unknown key \"" + it.key() + "\" in " + sWhere);
    }
  }
}

template <typename T>
void _Get(const json& j, const char* sKey, T* pOut) {
  // A missing key and an explicit null both leave *pOut as it was, which is how the defaults of
  // the structures survive. A value of the wrong type makes get<T>() throw.
  if (j.contains(sKey) && !j[sKey].is_null()) {
    *pOut = j[sKey].get<T>();
  }
}

// The variant for 32-bit fields. _Get would convert an out-of-range number silently and would not
// take a text such as "0x4000"; _Num32 covers both.
void _GetNum(const json& j, const char* sKey, uint32_t* pOut) {
  if (j.contains(sKey) && !j[sKey].is_null()) {
    *pOut = _Num32(j[sKey], sKey);
  }
}

std::vector<uint8_t> _ReadFile(const std::string& sPath, const char* sKey) {
  std::vector<uint8_t> Data;
  std::string sWhy;
  // A failed read becomes an exception that names the JSON key, so the message points to the entry
  // and not just to the path.
  if (!SP_ReadFile(sPath, &Data, &sWhy)) {
    throw std::runtime_error(std::string("\"") + sKey + "\": " + sWhy);
  }
  return Data;
}

/* "fs_write_fails_at" and "fs_inject" of a probe or a gang module. */
void _ParseFs(const json& j, SP_FS_CONF* pFs) {
  // Read without the null test of _GetNum, so an explicit null is refused here instead of meaning
  // "not set".
  if (j.contains("fs_write_fails_at")) {
    pFs->WriteFailsAt = _Num32(j["fs_write_fails_at"], "fs_write_fails_at");
  }
  if (j.contains("fs_inject")) {
    const json& Inj = j["fs_inject"];
    if (!Inj.is_object()) {
      throw std::runtime_error("\"fs_inject\" must map folders to lists of names");
    }
    for (auto it = Inj.begin(); it != Inj.end(); ++it) {
      if (!it.value().is_array()) {
        throw std::runtime_error("\"fs_inject\" of folder \"" + it.key() + "\" must be a list of names");
      }
      for (const json& n : it.value()) {
        if (!n.is_string() || n.get<std::string>().empty()) {
          throw std::runtime_error("\"fs_inject\" of folder \"" + it.key() + "\" holds an empty or non-text name");
        }
        // Names are added in file order and duplicates are kept. A folder with an empty list gets
        // no entry.
        pFs->Inject[it.key()].push_back(n.get<std::string>());
      }
    }
  }
}

/* A text of hex digit pairs (blanks allowed between bytes). */
std::vector<uint8_t> _HexBytes(const json& h, const std::string& sWhere) {
  if (!h.is_string()) {
    throw std::runtime_error(sWhere + ": each entry must be a text of hex bytes");
  }
  const std::string s = h.get<std::string>();
  std::vector<uint8_t> v;
  v.reserve(s.size() / 2);
  // Gives the value of a hex digit in either case, or -1 for any other character.
  auto Digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                               : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  // The index moves by one over a blank and by two over a byte, so blanks may stand between bytes
  // but not inside one: "0A ff" gives two bytes and "0 A" fails.
  for (size_t i = 0; i < s.size();) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    // A digit at the very end has no partner and gets -1, so "ABC" fails at offset 2.
    int Hi = Digit(s[i]), Lo = i + 1 < s.size() ? Digit(s[i + 1]) : -1;
    if (Hi < 0 || Lo < 0) {
      // The quoted text is cut to 64 characters to keep the message short for long inputs.
      throw std::runtime_error(sWhere + ": not a hex byte at offset " + std::to_string(i) + " of \"" +
                               s.substr(0, 64) + "\"");
    }
    v.push_back((uint8_t)(Hi * 16 + Lo));
    i += 2;
  }
  return v;
}

/* What the probe reports about itself beyond its identity: entry 33's USB
 * speed mode (any 16-bit value, a caller prints only those it knows), the
 * uptime and the DHCP address of GetHWInfo. */
void _ParseHWInfoKeys(const json& j, SP_PROBE_CONF* p) {
  std::string sWhere = "probe " + std::to_string(p->SerialNo);
  if (j.contains("usb_speed_mode")) {
    uint32_t Mode = _Num32(j["usb_speed_mode"], "usb_speed_mode");
    if (Mode > 0xFFFF) {
      throw std::runtime_error(sWhere + ": \"usb_speed_mode\" must fit 16 bits");
    }
    p->USBSpeedMode = (uint16_t)Mode;
  }
  _GetNum(j, "uptime_s", &p->UptimeS);
  if (j.contains("dhcp_ip")) {
    unsigned a[4];
    char cEnd = 0;
    // A value that is not a text becomes an empty string, which fails the scan below and so gets
    // the same message as a malformed address.
    std::string s = j["dhcp_ip"].is_string() ? j["dhcp_ip"].get<std::string>() : std::string();
    if (std::sscanf(s.c_str(), "%u.%u.%u.%u%c", &a[0], &a[1], &a[2], &a[3], &cEnd) != 4 || a[0] > 255 ||
        a[1] > 255 || a[2] > 255 || a[3] > 255) {
      throw std::runtime_error(sWhere + ": \"dhcp_ip\" must be a dotted address like 10.0.0.7: " + j["dhcp_ip"].dump());
    }
    p->DhcpIP = (a[0] << 24) | (a[1] << 16) | (a[2] << 8) | a[3];
  }
}

void _ParseProbe(const json& j, const std::string& sBase, SP_PROBE_CONF* p) {
  _CheckKeys(j, {"serial", "nickname", "connection", "usb_address", "product_name", "product_id", "hw_version",
                 "swo_max_div",
                 "reaction_us", "dhcp", "connections", "list_name", "vcom_ports",
                 "firmware", "host_firmware", "oem", "emu_caps", "caps_ex", "interfaces", "max_speed_khz",
                 "adaptive", "ip", "hosts", "mac", "present", "open_error", "target", "config_mem", "fs_root",
                 "modules", "update_result", "secure_area", "secure_area_refuse", "protocol_kind",
                 "fs_write_fails_at", "fs_inject", "swo_base_freq", "swo_min_div", "spi_flashdl",
                 "spi_jobs_busy_calls", "conn_server_port", "usb_speed_mode", "uptime_s", "dhcp_ip", "exec_list",
                 "reset_stuck_high"},
             "a probe");
  // Read before the other values because the messages below identify the probe by this number.
  _GetNum(j, "serial", &p->SerialNo);
  _Get(j, "nickname", &p->sNickname);
  std::string sConn = "usb";
  _Get(j, "connection", &sConn);
  if (sConn != "usb" && sConn != "ip") {
    throw std::runtime_error("probe " + std::to_string(p->SerialNo) + ": \"connection\" must be \"usb\" or \"ip\"");
  }
  p->IsIP = sConn == "ip";
  _GetNum(j, "usb_address", &p->USBAddr);
  _Get(j, "product_name", &p->sProductName);
  _GetNum(j, "product_id", &p->ProductId);
  _GetNum(j, "hw_version", &p->HWVersion);
  _Get(j, "firmware", &p->sFirmware);
  _Get(j, "host_firmware", &p->sHostFirmware);
  _Get(j, "oem", &p->sOEM);
  _GetNum(j, "emu_caps", &p->EmuCaps);
  // These numbers are added to what the set already holds, whereas "interfaces" below replaces the
  // default list.
  if (j.contains("caps_ex")) {
    for (const json& c : j["caps_ex"]) {
      p->CapsEx.insert(_Num32(c, "caps_ex"));
    }
  }
  if (j.contains("interfaces")) {
    // Cleared first so that the file's list stands alone. An empty list leaves the probe without
    // interfaces.
    p->Interfaces.clear();
    for (const json& c : j["interfaces"]) {
      p->Interfaces.push_back(_Num32(c, "interfaces"));
    }
  }
  _GetNum(j, "max_speed_khz", &p->MaxSpeedKHz);
  _Get(j, "adaptive", &p->Adaptive);
  _Get(j, "ip", &p->sIP);
  _Get(j, "hosts", &p->Hosts);
  if (j.contains("mac")) {
    unsigned m[6];
    std::string s = j["mac"].get<std::string>();
    // All six groups have to convert; a shorter address is refused before anything is copied into
    // abMAC.
    if (std::sscanf(s.c_str(), "%x:%x:%x:%x:%x:%x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) != 6) {
      throw std::runtime_error("\"mac\" must look like 02:00:00:00:00:01: " + s);
    }
    for (int i = 0; i < 6; ++i) {
      p->abMAC[i] = (uint8_t)m[i];
    }
  }
  _Get(j, "exec_list", &p->ExecList);
  _Get(j, "reset_stuck_high", &p->ResetStuckHigh);
  _Get(j, "present", &p->Present);
  _Get(j, "open_error", &p->sOpenError);
  _Get(j, "target", &p->sTarget);
  if (j.contains("config_mem")) {
    const json& c = j["config_mem"];
    _CheckKeys(c, {"size", "init"}, "\"config_mem\" of probe " + std::to_string(p->SerialNo));
    // An object without "size" gets 2048 bytes.
    uint32_t Size = c.contains("size") ? _Size(c["size"], "config_mem.size") : 2048;
    // Filled with 0xFF before the init file is laid over it, so bytes the file does not reach read
    // as 0xFF.
    p->ConfigMem.assign(Size, 0xFF);
    if (c.contains("init") && c["init"].is_string()) {
      std::vector<uint8_t> Init = _ReadFile(_Resolve(sBase, c["init"].get<std::string>()), "config_mem.init");
      // The copy length is the smaller of the two sizes: a short file leaves the tail at 0xFF and
      // a long one is cut to the memory. SP_LoadConfig may later lay saved contents over this.
      std::copy(Init.begin(), Init.begin() + std::min<size_t>(Init.size(), Size), p->ConfigMem.begin());
    }
  }
  if (j.contains("fs_root") && j["fs_root"].is_string()) {
    p->sFsRoot = _Resolve(sBase, j["fs_root"].get<std::string>());
  }
  _ParseFs(j, &p->Fs);
  if (j.contains("modules")) {
    if (!j["modules"].is_array()) {
      throw std::runtime_error("\"modules\" of probe " + std::to_string(p->SerialNo) + " must be a list");
    }
    for (const json& m : j["modules"]) {
      SP_FS_CONF Fs;
      // An entry that is not an object, for example null, still counts as a module and keeps the
      // default file system settings.
      if (m.is_object()) {
        _CheckKeys(m, {"fs_write_fails_at", "fs_inject"}, "a module of probe " + std::to_string(p->SerialNo));
        _ParseFs(m, &Fs);
      }
      p->ModuleFs.push_back(Fs);
    }
    // The count follows from the list and has no key of its own. SelectModule accepts numbers up
    // to this value.
    p->NumModules = (uint32_t)p->ModuleFs.size();
  }
  _Get(j, "update_result", &p->UpdateResult);
  // Anything but true or false leaves the field at its default instead of raising an error.
  if (j.contains("secure_area") && j["secure_area"].is_boolean()) {
    p->SecureArea = j["secure_area"].get<bool>() ? 1 : 0;
  }
  _Get(j, "secure_area_refuse", &p->SecureAreaRefuse);
  SP_ParseListingKeys(j, p);
  _GetNum(j, "protocol_kind", &p->ProtocolKind);
  _GetNum(j, "swo_base_freq", &p->SWOBaseFreq);
  _GetNum(j, "swo_min_div", &p->SWOMinDiv);
  _GetNum(j, "swo_max_div", &p->SWOMaxDiv);
  _GetNum(j, "conn_server_port", &p->ConnServerPort);
  _ParseHWInfoKeys(j, p);
  // Tested after reading, so the check holds for values from the file and for defaults alike.
  if (p->SWOBaseFreq == 0 || p->SWOMinDiv == 0) {
    throw std::runtime_error("probe " + std::to_string(p->SerialNo) + ": \"swo_base_freq\" and \"swo_min_div\" must not be 0");
  }
  SP_ParseSpiProbeKeys(j, "probe " + std::to_string(p->SerialNo), &p->Spi);
  if (p->ProtocolKind != 1 && p->ProtocolKind != 2) {
    throw std::runtime_error("probe " + std::to_string(p->SerialNo) + ": \"protocol_kind\" must be 1 or 2");
  }
}

/* Three parameter kinds ("program_param", "erase_param"). */
void _GetKinds(const json& j, const char* sKey, uint32_t* pa) {
  if (!j.contains(sKey)) {
    return;
  }
  const json& v = j[sKey];
  // Exactly three entries are required, because the loop below fills three slots of the caller's
  // array.
  if (!v.is_array() || v.size() != 3) {
    throw std::runtime_error(std::string("\"") + sKey + "\" must hold three parameter kinds");
  }
  for (size_t i = 0; i < 3; ++i) {
    pa[i] = _Num32(v[i], sKey);
  }
}

/* "algo" (IsPCV2 false) or "pcv2": the values of the algorithm description. */
void _ParseAlgo(const json& j, bool IsPCV2, const std::string& sWhere, SP_ALGO_CONF* a) {
  // Each form has keys the other refuses: "algo_id" belongs to "algo", while "params_size", "cfi"
  // and "data_size_bytes" belong to "pcv2". That is why the code below can read all of them
  // without asking for the form again.
  if (IsPCV2) {
    _CheckKeys(j, {"program_param", "erase_param", "page_shift", "extra_ram", "flags", "params_size", "cfi",
                   "data_size_bytes"},
               sWhere);
  } else {
    _CheckKeys(j, {"program_param", "erase_param", "page_shift", "extra_ram", "flags", "algo_id"}, sWhere);
  }
  _GetKinds(j, "program_param", a->ProgramParam);
  _GetKinds(j, "erase_param", a->EraseParam);
  _GetNum(j, "page_shift", &a->PageShift);
  _GetNum(j, "extra_ram", &a->ExtraRAM);
  _GetNum(j, "flags", &a->Flags);
  // The field is wider than the format allows, so the 16-bit limit is tested by hand.
  if (a->Flags > 0xFFFF) {
    throw std::runtime_error(sWhere + ": \"flags\" is a 16-bit value");
  }
  if (j.contains("algo_id")) {
    const json& v = j["algo_id"];
    if (!v.is_array() || v.size() != 2) {
      throw std::runtime_error(sWhere + ": \"algo_id\" must be [number, variant]");
    }
    a->AlgoNumber = _Num32(v[0], "algo_id");
    a->AlgoVariant = _Num32(v[1], "algo_id");
  }
  _GetNum(j, "params_size", &a->ParamsSize);
  _GetNum(j, "data_size_bytes", &a->DataSizeBytes);
  // The limits apply to the defaults as well. 0 bytes of parameters is allowed, but the data size
  // has to be at least 1.
  if (a->ParamsSize > 0x10000 || a->DataSizeBytes < 1 || a->DataSizeBytes > 8) {
    throw std::runtime_error(sWhere + ": \"params_size\" must be at most 65536, \"data_size_bytes\" 1 to 8");
  }
  if (j.contains("cfi")) {
    const json& c = j["cfi"];
    _CheckKeys(c, {"chips", "bits", "word"}, sWhere + ", \"cfi\"");
    // Set by the presence of the key, so an empty object is enough to switch CFI on with the
    // default chip values.
    a->HasCFI = true;
    _GetNum(c, "chips", &a->CFIChips);
    _GetNum(c, "bits", &a->CFIBits);
    _GetNum(c, "word", &a->CFIWord);
  }
}

/* "api": the slots of the library's ALGO_API for a RAM-code algorithm. */
void _ParseApi(const json& j, const std::string& sWhere, SP_API_CONF* a) {
  _CheckKeys(j, {"error_text", "secure", "secure_result", "erased_value"}, sWhere);
  _Get(j, "error_text", &a->ErrorText);
  _Get(j, "secure", &a->Secure);
  if (j.contains("secure_result")) {
    const json& r = j["secure_result"];
    // Compared as long long before the cast, so a value outside the 32-bit range is reported
    // instead of being cut.
    if (!r.is_number_integer() || r.get<long long>() < INT32_MIN || r.get<long long>() > INT32_MAX) {
      throw std::runtime_error(sWhere + ": \"secure_result\" must be a 32-bit integer");
    }
    a->SecureResult = (int32_t)r.get<long long>();
  }
  if (j.contains("erased_value")) {
    const json& e = j["erased_value"];
    int64_t v = 0;
    // The JSON parser stores numbers without a sign as unsigned, so this branch sees the negative
    // ones. Texts such as "0xFF" take the other branch through _Num.
    if (e.is_number_integer() && !e.is_number_unsigned()) {
      v = e.get<long long>();  /* negative: only -1 (unknown) passes */
    } else {
      uint64_t u = _Num(e, "erased_value");
      // Anything above 255 is replaced by 256, which the test below refuses. A plain cast would
      // turn 0xFFFFFFFFFFFFFFFF into -1 and let it pass as "unknown".
      v = u > 255 ? 256 : (int64_t)u;
    }
    if (v < -1 || v > 255) {
      throw std::runtime_error(sWhere + ": \"erased_value\" must be 0..255, or -1 for unknown");
    }
    a->HasErasedValue = true;
    a->ErasedValue = (int32_t)v;
  }
}

// Fills one loader in steps that build on each other: the path first, then the images read from
// it, then the algorithm description, then the parts that need such a description.
void _ParseLoader(const json& l, const std::string& sBase, const std::string& sWhere, SP_LOADER_CONF* L) {
  _CheckKeys(l, {"name", "type", "elf", "ramcode", "ramcode_large", "file", "kflc", "algo", "pcv2", "api", "script",
                 "use_bank_layout", "pcode"},
             sWhere);
  L->sName = l.value("name", std::string("Default"));
  L->Type = l.contains("type") ? _Num32(l["type"], "type") : 0;
  std::string sWhat = sWhere + " \"" + L->sName + "\"";
  // These four keys are alternatives for one path. A non-empty sPath means an earlier key has
  // already set it, so a second one is refused. "ramcode_large" is not among them and is resolved
  // separately.
  for (const char* sKey : {"elf", "kflc", "ramcode", "file"}) {
    if (l.contains(sKey) && l[sKey].is_string()) {
      if (!L->sPath.empty()) {
        throw std::runtime_error(sWhat + " names more than one loader file");
      }
      L->sPath = _Resolve(sBase, l[sKey].get<std::string>());
    }
  }
  /* The library hands the program the bytes of an ELF or KFLC loader. */
  if (l.contains("kflc") || ((L->Type == 8 || L->Type == 12) && l.contains("elf"))) {
    // An ELF file is read here for types 8 and 12 alone; with another type just its path is kept.
    // A KFLC file is read for every type.
    L->Image = _ReadFile(L->sPath, l.contains("kflc") ? "kflc" : "elf");
  }
  /* The images of a RAM-code algorithm's description. */
  if (l.contains("ramcode")) {
    L->RAMCode = _ReadFile(L->sPath, "ramcode");
  }
  if (l.contains("ramcode_large")) {
    L->RAMCodeLarge = _ReadFile(_Resolve(sBase, l["ramcode_large"].get<std::string>()), "ramcode_large");
  }
  // Both forms are parsed into the same L->Algo, so allowing the two together would mix their
  // values.
  if (l.contains("algo") && l.contains("pcv2")) {
    throw std::runtime_error(sWhat + " has both \"algo\" and \"pcv2\"");
  }
  if (l.contains("algo")) {
    L->HasAlgo = true;
    _ParseAlgo(l["algo"], false, sWhat + ", \"algo\"", &L->Algo);
  }
  if (l.contains("pcv2")) {
    L->HasPCV2 = true;
    _ParseAlgo(l["pcv2"], true, sWhat + ", \"pcv2\"", &L->Algo);
  }
  // Placed after the "algo" block because it relies on HasAlgo. A "pcv2" container does not
  // satisfy it.
  if ((l.contains("ramcode") || l.contains("ramcode_large") || l.contains("api")) && !L->HasAlgo) {
    throw std::runtime_error(sWhat + ": \"ramcode\", \"ramcode_large\" and \"api\" need an \"algo\" description");
  }
  if (l.contains("api")) {
    if (L->Type == 8 || L->Type == 12) {
      throw std::runtime_error(sWhat + ": \"api\" is for the library's own RAM-code algorithms, not types 8 and 12");
    }
    _ParseApi(l["api"], sWhat + ", \"api\"", &L->Api);
  }
  if (l.contains("pcode")) {
    if (!L->HasPCV2 || !l["pcode"].is_string()) {
      throw std::runtime_error(sWhat + ": \"pcode\" names a script source and needs a \"pcv2\" container");
    }
    std::string sError;
    // The source is compiled straight into the algorithm description, so a syntax error already
    // shows while the configuration loads.
    if (SP_ScriptCompileFile(_Resolve(sBase, l["pcode"].get<std::string>()), &L->Algo.PCode, &sError) != 0) {
      throw std::runtime_error(sWhat + ", \"pcode\": " + sError);
    }
  }
  _Get(l, "script", &L->sScript);
  _Get(l, "use_bank_layout", &L->UseBankLayout);
}

/* One entry of a device's "nor": a chip (or two side by side) at a base. */
void _ParseNor(const json& j, const std::string& sWhere, SP_NOR_CONF* n) {
  _CheckKeys(j, {"base", "chips", "bits", "size", "regions", "chip1_regions", "top_boot", "command_set",
                 "write_buffer_exp", "cfi", "query_needs_unlock", "access_error", "program_us", "erase_us"},
             sWhere);
  _GetNum(j, "base", &n->Base);
  _GetNum(j, "chips", &n->Chips);
  _GetNum(j, "bits", &n->Bits);
  _GetNum(j, "size", &n->Size);
  if (n->Chips != 1 && n->Chips != 2) {
    throw std::runtime_error(sWhere + ": \"chips\" must be 1 or 2");
  }
  if (n->Bits != 8 && n->Bits != 16) {
    throw std::runtime_error(sWhere + ": \"bits\" must be 8 or 16");
  }
  // "size" is per chip, so two chips count double in the limits. A power of two has no bit in
  // common with its predecessor: 0x400000 & 0x3FFFFF is 0. The 64-bit sums keep a chip near the
  // top of the address space from wrapping; ending exactly at 4 GiB is allowed.
  if (n->Size < 0x1000 || (n->Size & (n->Size - 1)) != 0 || (uint64_t)n->Size * n->Chips > SP_MAX_MEMORY ||
      (uint64_t)n->Base + (uint64_t)n->Size * n->Chips > 0x100000000ull) {
    throw std::runtime_error(sWhere + ": \"size\" must be a power of two from 4 KB that fits the address space");
  }
  auto Regions = [&](const char* sKey, std::vector<std::pair<uint32_t, uint32_t>>* pv) {
    if (!j.contains(sKey)) {
      return;
    }
    for (const json& r : j[sKey]) {
      uint32_t Blocks = _Num32(r.at(0), sKey), Size = _Num32(r.at(1), sKey);
      // A CFI region entry has 16 bits for the number of blocks less one and 16 bits for the block
      // size in units of 256 bytes. Hence up to 0x10000 blocks, and sizes that are multiples of
      // 256.
      if (Blocks == 0 || Blocks > 0x10000 || Size < 256 || Size % 256 != 0 || Size / 256 > 0xFFFF) {
        throw std::runtime_error(sWhere + ": \"" + sKey + "\" holds a region the query table cannot describe");
      }
      pv->push_back({Blocks, Size});
    }
    if (pv->size() > 16) {
      throw std::runtime_error(sWhere + ": \"" + sKey + "\" holds more than 16 regions");
    }
  };
  Regions("regions", &n->Regions);
  Regions("chip1_regions", &n->Chip1Regions);
  // Without a list the chip gets uniform 64 KB blocks: 0x400000 bytes give 64 of them. For a chip
  // below 64 KB the division yields 0, so it becomes one block of its full size. Chip1Regions has
  // no such default and may stay empty.
  if (n->Regions.empty()) {
    n->Regions.push_back({n->Size / 0x10000 != 0 ? n->Size / 0x10000 : 1, std::min<uint32_t>(n->Size, 0x10000)});
  }
  _Get(j, "top_boot", &n->TopBoot);
  _GetNum(j, "command_set", &n->CommandSet);
  _GetNum(j, "write_buffer_exp", &n->WriteBufferExp);
  _Get(j, "cfi", &n->Cfi);
  _Get(j, "query_needs_unlock", &n->QueryNeedsUnlock);
  _Get(j, "access_error", &n->AccessError);
  _GetNum(j, "program_us", &n->ProgramUs);
  _GetNum(j, "erase_us", &n->EraseUs);
}

void _ParseDevice(const json& j, const std::string& sBase, SP_DEVICE_CONF* d) {
  _CheckKeys(j, {"name", "manufacturer", "core_id", "family", "endian", "ram", "banks", "scripts", "script_file",
                 "expected_core_id", "guide_text", "nor"},
             "a device");
  _Get(j, "name", &d->sName);
  // The name is needed from here on, since later messages use it and targets refer to devices by
  // it.
  if (d->sName.empty()) {
    throw std::runtime_error("a device has no \"name\"");
  }
  _Get(j, "manufacturer", &d->sManu);
  _GetNum(j, "core_id", &d->CoreId);
  _GetNum(j, "expected_core_id", &d->ExpectedCoreId);
  // The top byte of the core id serves as the default family, so 0x0E0000FF gives 0x0E. This has
  // to come before "family" is read, or it would overwrite the explicit value.
  d->Family = d->CoreId >> 24;
  _GetNum(j, "family", &d->Family);
  uint32_t Endian = 0;
  _GetNum(j, "endian", &Endian);
  d->Endian = (uint8_t)Endian;
  if (j.contains("ram")) {
    // "ram" is a pair of address and size. at() throws when an element is missing, and _Size
    // limits the second one because memory is allocated for it.
    d->RAMAddr = _Num32(j["ram"].at(0), "ram");
    d->RAMSize = _Size(j["ram"].at(1), "ram");
  }
  if (j.contains("banks")) {
    for (const json& b : j["banks"]) {
      _CheckKeys(b, {"name", "base", "regions", "loaders", "enabled_by_default"}, "a bank of device " + d->sName);
      SP_BANK_CONF Bank;
      _Get(b, "name", &Bank.sName);
      _GetNum(b, "base", &Bank.BaseAddr);
      // "regions" is mandatory for a bank, each entry being number of sectors, sector size and
      // offset from the bank's base. at() makes a missing list or element an error.
      for (const json& r : b.at("regions")) {
        ZELVO_FLASH_SECTOR_REGION Reg;
        Reg.NumSectors = _Num32(r.at(0), "regions");
        Reg.SectorSize = _Num32(r.at(1), "regions");
        Reg.Offset = _Num32(r.at(2), "regions");
        if (Reg.NumSectors == 0 || Reg.SectorSize == 0) {
          throw std::runtime_error("device " + d->sName + ", bank " + Bank.sName + ": empty sector region");
        }
        /* The sectors follow one another: a gap or an overlap has no model. */
        std::string sWhere = "device " + d->sName + ", bank " + Bank.sName + ": \"regions\"";
        // Size() is the end of the regions accepted so far, because the current one is added only
        // after its checks. The first region may start at any offset. After 8 sectors of 0x4000
        // from offset 0 the next one has to start at 0x20000.
        uint64_t Start = Bank.Regions.empty() ? Reg.Offset : Bank.Size();
        if (Reg.Offset != Start) {
          throw std::runtime_error(sWhere + " must follow one another: a region at " + _Hex(Reg.Offset) +
                                   " where the sectors before it end at " + _Hex(Start));
        }
        // The size limit counts from the first sector, so an unused gap between the bank's base
        // and that sector does not use it up.
        uint64_t First = Bank.Regions.empty() ? Reg.Offset : Bank.FirstOffset();
        // The product is made in 64 bits: 0x10000 sectors of 0x10000 bytes would come out as 0 in
        // 32 bits and slip past both limits.
        uint64_t End = Reg.Offset + (uint64_t)Reg.NumSectors * Reg.SectorSize;
        if (End - First > SP_MAX_MEMORY) {
          throw std::runtime_error(sWhere + " hold more than the " + std::to_string(SP_MAX_MEMORY >> 20) +
                                   " MiB a bank may hold");
        }
        // A bank may end exactly at the 4 GiB border but not beyond it.
        if (Bank.BaseAddr + End > 0x100000000ull) {
          throw std::runtime_error(sWhere + " reach past the 4 GiB address space");
        }
        Bank.Regions.push_back(Reg);
      }
      if (b.contains("loaders")) {
        for (const json& l : b["loaders"]) {
          SP_LOADER_CONF L;
          _ParseLoader(l, sBase, "device " + d->sName + ", bank " + Bank.sName + ", loader", &L);
          Bank.Loaders.push_back(L);
        }
      }
      _Get(b, "enabled_by_default", &Bank.EnabledByDefault);
      d->Banks.push_back(Bank);
    }
  }
  // Just the path is resolved here; unlike the entries of "scripts", this file is not compiled at
  // this point.
  if (j.contains("script_file") && j["script_file"].is_string()) {
    d->sScriptFile = _Resolve(sBase, j["script_file"].get<std::string>());
  }
  _Get(j, "guide_text", &d->sGuideText);
  if (j.contains("nor")) {
    for (const json& n : j["nor"]) {
      SP_NOR_CONF Nor;
      _ParseNor(n, "device " + d->sName + ", \"nor\"", &Nor);
      d->Nor.push_back(Nor);
    }
  }
  if (j.contains("scripts")) {
    // The position in this list is the index into d->Scripts, so reordering it would move scripts
    // to other slots. The key list below has to name the same kinds.
    static const char* const _asKind[] = {"Reset", "Connect", "Unsecure", "Setup", "Device", "DeviceUser"};
    _CheckKeys(j["scripts"], {"Reset", "Connect", "Unsecure", "Setup", "Device", "DeviceUser"},
               "device " + d->sName + ", \"scripts\"");
    for (int k = 0; k < 6; ++k) {
      if (!j["scripts"].contains(_asKind[k])) {
        continue;
      }
      std::string sError;
      std::vector<uint8_t> Code;
      // Compiled while loading, so a syntax error makes the whole configuration fail with the
      // device and the script kind in the message.
      if (SP_ScriptCompileFile(_Resolve(sBase, j["scripts"][_asKind[k]].get<std::string>()), &Code, &sError) != 0) {
        throw std::runtime_error("device " + d->sName + ", script \"" + _asKind[k] + "\": " + sError);
      }
      d->Scripts[k] = Code;
    }
  }
}

void _ParseFlashCtrl(const json& j, const std::string& sWhere, SP_FLASHCTRL_CONF* f) {
  _CheckKeys(j, {"base", "busy_us", "busy_polls", "locked_sectors", "program_error_at", "erase_error_at",
                 "corrupt_at", "readback_differs_at", "stuck_busy", "secured"},
             sWhere);
  _GetNum(j, "base", &f->Base);
  _GetNum(j, "busy_us", &f->BusyUs);
  // May replace a value that "flash_busy_polls" of the target has already put there, since
  // _ParseTarget reads that key first.
  _GetNum(j, "busy_polls", &f->BusyPolls);
  // Appends the numbers of a list to a vector; a missing key leaves the vector untouched.
  auto List = [&](const char* sKey, std::vector<uint32_t>* pv) {
    if (j.contains(sKey)) {
      for (const json& v : j[sKey]) {
        pv->push_back(_Num32(v, sKey));
      }
    }
  };
  // The lambda fills vectors, so the sectors pass through a temporary one before they are inserted
  // into the field's own container.
  std::vector<uint32_t> Locked;
  List("locked_sectors", &Locked);
  f->LockedSectors.insert(Locked.begin(), Locked.end());
  List("program_error_at", &f->ProgramErrorAt);
  List("erase_error_at", &f->EraseErrorAt);
  List("corrupt_at", &f->CorruptAt);
  List("readback_differs_at", &f->ReadbackDiffersAt);
  _Get(j, "stuck_busy", &f->StuckBusy);
  _Get(j, "secured", &f->Secured);
}

/* {"<register number>": value, ...} */
std::map<uint32_t, uint64_t> _RegValues(const json& r, const std::string& sWhere) {
  if (!r.is_object()) {
    throw std::runtime_error(sWhere + " must be an object {\"<number>\": value}");
  }
  std::map<uint32_t, uint64_t> m;
  for (auto it = r.begin(); it != r.end(); ++it) {
    uint64_t Index = 0;
    // JSON object keys are texts, so the register number goes through _TextNum, and "15" and "0xF"
    // name the same register. Numbers above 32 bits are refused before the cast.
    if (!_TextNum(it.key(), &Index) || Index > 0xFFFFFFFFu) {
      throw std::runtime_error(sWhere + " key \"" + it.key() + "\" is no register number");
    }
    // Values are 64 bits wide and may be negative, in which case _Num stores the two's complement.
    m[(uint32_t)Index] = _Num(it.value(), "regs");
  }
  return m;
}

/* [{"pc", "regs" {...}, "mem" {"<address>": "<hex bytes>"}}, ...] */
void _ParseHaltScript(const json& a, const std::string& sWhere, std::vector<SP_HALT_EVENT>* pScript) {
  if (!a.is_array()) {
    throw std::runtime_error(sWhere + " must be a list of events {\"pc\", \"regs\", \"mem\"}");
  }
  for (const json& e : a) {
    // The event's number is the count of events stored so far, so the first one is event 0.
    std::string sEvent = sWhere + " event " + std::to_string(pScript->size());
    if (!e.is_object() || !e.contains("pc")) {
      throw std::runtime_error(sEvent + " needs \"pc\"");
    }
    _CheckKeys(e, {"pc", "regs", "mem"}, sEvent);
    SP_HALT_EVENT Ev;
    try {
      Ev.PC = _Num(e["pc"], "pc");
      if (e.contains("regs")) {
        Ev.Regs = _RegValues(e["regs"], "\"regs\"");
      }
      if (e.contains("mem")) {
        if (!e["mem"].is_object()) {
          throw std::runtime_error("\"mem\" must be an object {\"<address>\": \"<hex bytes>\"}");
        }
        for (auto it = e["mem"].begin(); it != e["mem"].end(); ++it) {
          // The address is an object key and thus a text; wrapping it as a JSON string lets _Num
          // parse it and report a bad one in the usual words. Blocks are kept as address and byte
          // pairs.
          Ev.Mem.emplace_back(_Num(json(it.key()), "mem address"), _HexBytes(it.value(), "\"mem\""));
        }
      }
    } catch (const std::runtime_error& x) {
      throw std::runtime_error(sEvent + ": " + x.what());  /* which event the value belongs to */
    }
    pScript->push_back(std::move(Ev));
  }
}

/* "cp15" [[CRn, CRm, op1, op2, value], ...] and "system_regs"
 * {"<identifier>": value}: the initial values of the CP15 and system
 * register storage. */
void _ParseSystemRegs(const std::string& sName, const json& j, SP_TARGET_CONF* t) {
  if (j.contains("cp15")) {
    const json& a = j["cp15"];
    if (!a.is_array()) {
      throw std::runtime_error("target " + sName + ": \"cp15\" must be a list [[CRn, CRm, op1, op2, value], ...]");
    }
    for (const json& e : a) {
      if (!e.is_array() || e.size() != 5) {
        throw std::runtime_error("target " + sName + ": each \"cp15\" entry must be [CRn, CRm, op1, op2, value]");
      }
      uint64_t ab[4];
      for (size_t i = 0; i < 4; ++i) {
        ab[i] = _Num(e[i], "cp15");
        // The limit has to be tested before the casts to uint8_t below, or 256 would be taken for
        // 0.
        if (ab[i] > 0xFF) {
          throw std::runtime_error("target " + sName + ": \"cp15\" field " + std::to_string(ab[i]) +
                                   " does not fit into a byte");
        }
      }
      // The four fields form one key, so a second entry for the same register replaces the first.
      t->CP15[SP_CP15Key((uint8_t)ab[0], (uint8_t)ab[1], (uint8_t)ab[2], (uint8_t)ab[3])] =
          (uint32_t)_Num32(e[4], "cp15");
    }
  }
  if (j.contains("system_regs")) {
    const json& r = j["system_regs"];
    if (!r.is_object()) {
      throw std::runtime_error("target " + sName + ": \"system_regs\" must be an object {\"<identifier>\": value}");
    }
    for (auto it = r.begin(); it != r.end(); ++it) {
      uint64_t Id = 0;
      // The identifier may use all 64 bits, unlike the register numbers in _RegValues.
      if (!_TextNum(it.key(), &Id)) {
        throw std::runtime_error("target " + sName + ": \"system_regs\" key \"" + it.key() + "\" is no identifier");
      }
      t->SystemRegs[Id] = _Num(it.value(), "system_regs");
    }
  }
}

/* {"port": 0..31, "text": non-empty, "bytes_per_call": payload bytes per SWO read}. */
void _ParseSwoGenerator(const json& j, const std::string& sWhere, SP_TARGET_CONF::SWO_GENERATOR* pG) {
  _CheckKeys(j, {"port", "text", "bytes_per_call"}, sWhere);
  _GetNum(j, "port", &pG->Port);
  _Get(j, "text", &pG->sText);
  _GetNum(j, "bytes_per_call", &pG->BytesPerCall);
  // The test runs on the final values, so a key that was left out is judged by its default.
  if (pG->Port > 31 || pG->sText.empty() || pG->BytesPerCall == 0) {
    throw std::runtime_error(sWhere + " needs a \"port\" of 0 to 31, a \"text\" and \"bytes_per_call\" of at least 1");
  }
}

/* One TAP of "jtag_chain": its instructions must fit the IR and differ
 * from each other and from BYPASS (all ones). */
SP_TARGET_CONF::TAP _ParseTap(const json& c, const std::string& sWhere) {
  _CheckKeys(c, {"name", "irlen", "idcode", "idcode_ir", "scratch_ir", "scratch_bits", "model"}, sWhere);
  SP_TARGET_CONF::TAP Tap;
  Tap.sName = c.value("name", std::string("TAP"));
  Tap.IRLen = c.contains("irlen") ? _Num32(c["irlen"], "irlen") : 4;
  if (Tap.IRLen < 2 || Tap.IRLen > 64) {
    throw std::runtime_error(sWhere + ": \"irlen\" must be 2 to 64");
  }
  // The mask of all IR bits: 4 bits give 0xF. A shift by 64 is undefined in C++, so the full width
  // has its own case.
  uint64_t Ones = Tap.IRLen == 64 ? ~0ull : (1ull << Tap.IRLen) - 1;
  // Reads an instruction code and refuses it when it is all ones or needs more bits than the IR
  // has. With 4 bits the highest code allowed is 0xE.
  auto Instr = [&](const char* sKey) {
    uint64_t v = _Num(c[sKey], sKey);
    if (v > Ones || v == Ones) {
      throw std::runtime_error(sWhere + ": \"" + sKey + "\" " + _Hex(v) + " is BYPASS or does not fit " +
                               std::to_string(Tap.IRLen) + " IR bits");
    }
    return v;
  };
  Tap.IdCode = c.contains("idcode") ? _Num32(c["idcode"], "idcode") : 0;
  // The default is all ones with the lowest bit cleared, 0xE for 4 bits. It stands whenever
  // "idcode_ir" is not given.
  Tap.IdCodeIR = Ones & ~1ull;
  if (c.contains("idcode_ir")) {
    // An IDCODE of 0 means the TAP has none, so an instruction to read it would make no sense.
    if (Tap.IdCode == 0) {
      throw std::runtime_error(sWhere + ": \"idcode_ir\" without an \"idcode\"");
    }
    Tap.IdCodeIR = Instr("idcode_ir");
  }
  if (c.contains("scratch_ir")) {
    Tap.ScratchIR = (int64_t)Instr("scratch_ir");
    // Compared after "idcode_ir" has been read, so the final code counts. On a 4-bit TAP with an
    // IDCODE and no "idcode_ir", a "scratch_ir" of 0xE is refused. Without an IDCODE that code is
    // free.
    if (Tap.IdCode != 0 && (uint64_t)Tap.ScratchIR == Tap.IdCodeIR) {
      throw std::runtime_error(sWhere + ": \"scratch_ir\" is the IDCODE instruction");
    }
  }
  if (c.contains("scratch_bits")) {
    Tap.ScratchBits = _Num32(c["scratch_bits"], "scratch_bits");
    if (Tap.ScratchBits < 1 || Tap.ScratchBits > 65536) {
      throw std::runtime_error(sWhere + ": \"scratch_bits\" must be 1 to 65536");
    }
  }
  _Get(c, "model", &Tap.sModel);
  // An unknown model name fails while loading instead of later when the chain is used.
  if (!Tap.sModel.empty() && !SP_JtagHasModel(Tap.sModel)) {
    throw std::runtime_error(sWhere + ": no TAP model \"" + Tap.sModel + "\"");
  }
  return Tap;
}

/* "str91x": {"layout", "ready_after_reads", "faults": {"never_ready",
 * "config_status_1e", "erase_fails_at"}} */
void _ParseStr91x(const json& j, const std::string& sWhere, SP_TARGET_CONF::STR91X* p) {
  _CheckKeys(j, {"layout", "ready_after_reads", "faults"}, sWhere);
  _GetNum(j, "layout", &p->Layout);
  _GetNum(j, "ready_after_reads", &p->ReadyAfterReads);
  // Covers a default value as well as one from the file, being placed after both.
  if (p->Layout > 3) {
    throw std::runtime_error(sWhere + ": \"layout\" must be 0 to 3");
  }
  if (j.contains("faults")) {
    const json& f = j["faults"];
    _CheckKeys(f, {"never_ready", "config_status_1e", "erase_fails_at"}, sWhere + ", \"faults\"");
    _Get(f, "never_ready", &p->NeverReady);
    _GetNum(f, "config_status_1e", &p->Config1E);
    _GetNum(f, "erase_fails_at", &p->EraseFailsAt);
  }
}

// Fills one target. The name is the key of its entry in "targets", not a value inside it, and it
// goes into the messages of this function and of the helpers it calls.
void _ParseTarget(const std::string& sName, const json& j, const std::string& sBase, SP_TARGET_CONF* t) {
  _CheckKeys(j, {"device", "core", "cpu_hz", "vtref_mv", "powered_by_probe", "initial_state", "flash_image",
                 "swo_generator",
                 "ram_init", "bp_units", "wp_units", "flash_busy_polls", "fpu", "security_ext", "pacbti", "mmio", "jtag_chain", "spi_flash",
                 "flash_ctrl", "quantum", "regs", "halt_script", "cp15", "system_regs", "trace_hz",
                 "quorl", "activities", "swo_feed", "sampling", "hss", "idcode_required", "mem_zones", "str91x"},
             "target " + sName);
  _Get(j, "idcode_required", &t->IDCodeRequired);
  t->sName = sName;
  _Get(j, "device", &t->sDevice);
  _Get(j, "core", &t->sCore);
  // Checked just when the key is present; without it the default core name of the structure
  // stands.
  if (j.contains("core") && t->sCore != "virtual" && t->sCore != "cortex-m") {
    throw std::runtime_error("target " + sName + ": \"core\" must be \"virtual\" or \"cortex-m\"");
  }
  // Has to come before "flash_ctrl": both write BusyPolls, and the more specific "busy_polls" in
  // there is meant to win.
  _GetNum(j, "flash_busy_polls", &t->FlashCtrl.BusyPolls);
  _GetNum(j, "quantum", &t->Quantum);
  if (t->Quantum == 0) {
    throw std::runtime_error("target " + sName + ": \"quantum\" must be at least 1");
  }
  if (j.contains("flash_ctrl")) {
    _ParseFlashCtrl(j["flash_ctrl"], "target " + sName + ", \"flash_ctrl\"", &t->FlashCtrl);
  }
  if (j.contains("regs")) {
    t->ResetRegs = _RegValues(j["regs"], "target " + sName + ": \"regs\"");
  }
  if (j.contains("halt_script")) {
    _ParseHaltScript(j["halt_script"], "target " + sName + ": \"halt_script\"", &t->HaltScript);
  }
  _ParseSystemRegs(sName, j, t);
  if (j.contains("mem_zones")) {
    if (!j["mem_zones"].is_array()) {
      throw std::runtime_error("target " + sName + ": \"mem_zones\" must be a list of zones");
    }
    for (const json& z : j["mem_zones"]) {
      _CheckKeys(z, {"name", "description", "value"}, "a zone of target " + sName);
      SP_TARGET_CONF::MEM_ZONE Zone;
      _Get(z, "name", &Zone.sName);
      _Get(z, "description", &Zone.sDesc);
      if (z.contains("value")) {
        Zone.Value = _Num(z["value"], "value");
      }
      t->MemZones.push_back(Zone);
    }
  }
  _GetNum(j, "cpu_hz", &t->CPUHz);
  _GetNum(j, "trace_hz", &t->TraceHz);
  _GetNum(j, "vtref_mv", &t->VTrefMV);
  _Get(j, "powered_by_probe", &t->PoweredByProbe);
  // A target from the file starts running unless it says otherwise, while the built-in target of
  // SP_DefaultConfig starts halted.
  std::string sState = "running";
  _Get(j, "initial_state", &sState);
  if (sState != "running" && sState != "halted") {
    throw std::runtime_error("target " + sName + ": \"initial_state\" must be \"running\" or \"halted\"");
  }
  t->StartsRunning = sState == "running";
  if (j.contains("flash_image") && j["flash_image"].is_string()) {
    t->sFlashImage = _Resolve(sBase, j["flash_image"].get<std::string>());
  }
  _GetNum(j, "bp_units", &t->BPUnits);
  _GetNum(j, "wp_units", &t->WPUnits);
  _Get(j, "fpu", &t->FPU);
  _Get(j, "security_ext", &t->SecurityExt);
  _Get(j, "pacbti", &t->PACBTI);
  if (j.contains("mmio")) {
    for (const json& w : j["mmio"]) {
      // Each window is given as address and size. The size goes through _Size and so obeys the
      // limit for allocated memory.
      t->Mmio.push_back({_Num32(w.at(0), "mmio"), _Size(w.at(1), "mmio"), SP_WIN_MMIO});
    }
  }
  if (j.contains("swo_feed")) {
    if (!j["swo_feed"].is_array()) {
      throw std::runtime_error("target " + sName + ": \"swo_feed\" must be a list of hex byte strings");
    }
    for (const json& h : j["swo_feed"]) {
      // Each text becomes one entry of its own, so the grouping and the order of the list are
      // kept.
      t->SWOFeed.push_back(_HexBytes(h, "target " + sName + ", \"swo_feed\""));
    }
  }
  if (j.contains("swo_generator")) {
    _ParseSwoGenerator(j["swo_generator"], "target " + sName + ", \"swo_generator\"", &t->SWOGenerator);
  }
  if (j.contains("spi_flash")) {
    SP_ParseSpiFlash(j["spi_flash"], sBase, "target " + sName + ", \"spi_flash\"", &t->Spi);
  }
  SP_ParseSamplerConf(j, sName, &t->Sampler);
  if (j.contains("str91x")) {
    _ParseStr91x(j["str91x"], "target " + sName + ", \"str91x\"", &t->Str91x);
  }
  if (j.contains("jtag_chain")) {
    if (!j["jtag_chain"].is_array()) {
      throw std::runtime_error("target " + sName + ": \"jtag_chain\" must be a list of TAPs");
    }
    // The default chain is dropped first, so the file describes the whole chain and an empty list
    // leaves no TAP. The size then serves as the number of the next TAP in messages.
    t->Chain.clear();
    for (const json& c : j["jtag_chain"]) {
      t->Chain.push_back(_ParseTap(c, "target " + sName + ", TAP " + std::to_string(t->Chain.size())));
    }
  }
}

// Expects *c to hold the defaults already. A section that is present replaces the default list as
// a whole, a missing one leaves it, so a file with just "probes" still has the built-in device and
// target.
void _Parse(const json& Root, const std::string& sBase, SP_CONFIG* c) {
  _CheckKeys(Root, {"library", "probes", "devices", "targets"}, "the configuration");
  if (Root.contains("library")) {
    const json& l = Root["library"];
    _CheckKeys(l, {"dll_version", "compile_date", "quorl_telnet_port", "quorl_telnet_refuse", "quorl_telnet_silent", "state_dir", "unknown_command",
                   "hide_entries", "faults", "mru_devices", "select_dialog", "assert_serialised", "report_devices",
                   "control_file", "nor_algo_large"},
               "\"library\"");
    _GetNum(l, "dll_version", &c->DLLVersion);
    _Get(l, "compile_date", &c->sCompileDate);
    if (l.contains("state_dir") && l["state_dir"].is_string()) {
      c->sStateDir = _Resolve(sBase, l["state_dir"].get<std::string>());
    }
    if (l.contains("control_file")) {
      if (!l["control_file"].is_string() || l["control_file"].get<std::string>().empty()) {
        throw std::runtime_error("\"control_file\" must be a path");
      }
      c->sControlFile = _Resolve(sBase, l["control_file"].get<std::string>());
    }
    std::string sUnknown = "error";
    _Get(l, "unknown_command", &sUnknown);
    // Only the exact text "accept" switches this on; any other text gives the strict behaviour.
    c->AcceptUnknownCommands = sUnknown == "accept";
    _Get(l, "assert_serialised", &c->AssertSerialised);
    _Get(l, "nor_algo_large", &c->NorAlgoLarge);
    if (l.contains("quorl_telnet_port")) {
      uint64_t Port = _Num(l["quorl_telnet_port"], "quorl_telnet_port");
      if (Port > 65535) {
        throw std::runtime_error("\"quorl_telnet_port\" must be a TCP port (0 to 65535)");
      }
      // Tested against 65535 first, so the cast to int cannot change the value.
      c->QuorlTelnetPort = (int)Port;
    }
    _Get(l, "quorl_telnet_refuse", &c->sQuorlTelnetRefuse);
    _Get(l, "quorl_telnet_silent", &c->QuorlTelnetSilent);
    if (l.contains("hide_entries")) {
      for (const json& e : l["hide_entries"]) {
        c->HiddenEntries.insert(_Num32(e, "hide_entries"));
      }
    }
    if (l.contains("faults")) {
      for (const json& f : l["faults"]) {
        SP_FAULT F{};
        F.sCall = f.at("call").get<std::string>();
        _CheckKeys(f, {"call", "result", "once", "after", "has_error", "delay_ms", "cut", "conn_server_mode"}, "a fault");
        F.DelayMs = f.contains("delay_ms") ? _Num32(f["delay_ms"], "delay_ms") : 0;
        if (f.contains("cut")) {
          /* a probe that delivers a partial record: the read runs, minus its last bytes */
          F.Cut = _Num32(f["cut"], "cut");
          // "HSS_Read" may carry either prefix. A cut of 0 bytes is refused because it would do
          // nothing.
          if (_BaseName(F.sCall) != "HSS_Read" || f.contains("result") || F.Cut == 0) {
            throw std::runtime_error("fault of " + F.sCall + ": \"cut\" (at least 1) applies to HSS_Read alone, without \"result\"");
          }
        }
        /* without a result a delaying or cutting fault only delays or cuts; any other fails with -1 */
        F.HasResult = f.contains("result") || (F.DelayMs == 0 && F.Cut == 0);
        // A fault with just "call" yields -1. One with "delay_ms" 50 and no "result" also holds -1
        // here, but HasResult is false, so it marks a delay alone.
        F.Result = f.contains("result") ? (long long)_Num(f["result"], "result") : -1;
        F.AfterN = f.value("after", 0);
        F.Once = f.value("once", false);
        F.SetsError = f.value("has_error", false);
        F.ConnServerMode = f.contains("conn_server_mode") ? _Num32(f["conn_server_mode"], "conn_server_mode") : 0;
        if (F.ConnServerMode > 2) {
          throw std::runtime_error("a fault's \"conn_server_mode\" must be 1 (master) or 2 (child)");
        }
        c->Faults.push_back(F);
        // Faults are looked up by index, not by pointer, because the vector may move its elements
        // as it grows. The index is the size less one, so the fault has to be stored first.
        c->FaultsByName[_BaseName(F.sCall)].push_back(c->Faults.size() - 1);
      }
    }
    _Get(l, "mru_devices", &c->MRUDevices);
    _Get(l, "select_dialog", &c->sSelectDialog);
    if (l.contains("report_devices")) {
      // A negative number survives as two's complement through _Num and the cast, so -1 arrives as
      // -1 and the test below can refuse it.
      c->ReportDevices = (int)_Num(l["report_devices"], "report_devices");
      if (c->ReportDevices < 0) {
        throw std::runtime_error("\"report_devices\" must not be negative");
      }
    }
  }
  if (Root.contains("probes")) {
    c->Probes.clear();
    for (const json& p : Root["probes"]) {
      SP_PROBE_CONF Probe;
      _ParseProbe(p, sBase, &Probe);
      c->Probes.push_back(Probe);
    }
  }
  if (Root.contains("devices")) {
    c->Devices.clear();
    for (const json& d : Root["devices"]) {
      SP_DEVICE_CONF Dev;
      _ParseDevice(d, sBase, &Dev);
      c->Devices.push_back(Dev);
    }
  }
  if (Root.contains("targets")) {
    c->Targets.clear();
    for (auto it = Root["targets"].begin(); it != Root["targets"].end(); ++it) {
      SP_TARGET_CONF T;
      _ParseTarget(it.key(), it.value(), sBase, &T);
      c->Targets.push_back(T);
    }
  }
  for (const SP_TARGET_CONF& t : c->Targets) {
    // Runs after "library" and "targets" are read, since it needs the state folder from the one
    // and the flash settings from the other.
    SP_CheckSpiStateFile(t.Spi, c->sStateDir, t.sName);
  }
  /* References between the sections. */
  for (const SP_PROBE_CONF& p : c->Probes) {
    // A probe without a target name is valid and counts as found.
    bool Found = p.sTarget.empty();
    for (const SP_TARGET_CONF& t : c->Targets) {
      Found = Found || t.sName == p.sTarget;
    }
    if (!Found) {
      throw std::runtime_error("probe " + std::to_string(p.SerialNo) + " names the unknown target \"" + p.sTarget + "\"");
    }
  }
  for (const SP_TARGET_CONF& t : c->Targets) {
    // A target without a device name is checked against the first device, if there is one. With a
    // name the loop compares all devices ignoring case, and the last match stands.
    const SP_DEVICE_CONF* pDev = t.sDevice.empty() && !c->Devices.empty() ? &c->Devices[0] : nullptr;
    for (const SP_DEVICE_CONF& d : c->Devices) {
      if (!t.sDevice.empty() && SP_IEquals(d.sName, t.sDevice)) {
        pDev = &d;
      }
    }
    // A null pointer is an error just for a target that names a device. Without a name it means
    // that the device list is empty.
    if (pDev == nullptr && !t.sDevice.empty()) {
      throw std::runtime_error("target " + t.sName + " names the unknown device \"" + t.sDevice + "\"");
    }
    if (pDev != nullptr && pDev->Endian == 1 && t.sCore == "cortex-m") {
      throw std::runtime_error("target " + t.sName + ": a big-endian device needs the virtual core");
    }
    SP_CheckSamplerConf(t.Sampler, pDev, t.sName);
  }
}

}  // namespace

// Gives the end of the last sector as an offset from BaseAddr, so space before the first sector
// counts too: one 0x1000 sector at offset 0x1000 gives 0x2000. The default bank gives 0x20000 +
// 0x20000 = 0x40000. A bank without regions gives 0.
uint32_t SP_BANK_CONF::Size() const {
  uint32_t End = 0;
  for (const ZELVO_FLASH_SECTOR_REGION& r : Regions) {
    End = std::max(End, r.Offset + r.NumSectors * r.SectorSize);
  }
  return End;
}

uint32_t SP_BANK_CONF::FirstOffset() const {
  // The first region is also the lowest, because _ParseDevice refuses a region that does not start
  // where the previous one ends.
  return Regions.empty() ? 0 : Regions.front().Offset;
}

// Overwrites *c completely, earlier error text included, and builds one probe, one device and one
// target that fit together without a file.
void SP_DefaultConfig(SP_CONFIG* c) {
  *c = SP_CONFIG();
  c->Probes.push_back(SP_PROBE_CONF());
  SP_DEVICE_CONF Dev;
  Dev.sName = "SIM-CM4F";
  Dev.CoreId = 0x0E0000FFu;  /* Cortex-M4 with FPU */
  SP_BANK_CONF Bank;
  Bank.sName = "Internal Flash";
  Bank.Regions = {{8, 0x4000, 0}, {1, 0x20000, 0x20000}};  /* 8 x 16 KB, then 128 KB: 256 KB */
  /* the default loader: the flash algorithm for the flash controller, built with the library */
  SP_LOADER_CONF Loader;
  Loader.sName = "Default";
  Loader.Type = 12;
  Loader.sPath = SP_TARGET_DIR "/flash_algo.elf";
  // The result is ignored on purpose: a missing file leaves the image empty but the default stays
  // usable.
  SP_ReadFile(Loader.sPath, &Loader.Image);  /* empty when the target code was not built */
  Bank.Loaders.push_back(Loader);
  Dev.Banks.push_back(Bank);
  c->Devices.push_back(Dev);
  SP_TARGET_CONF T;
  T.sName = "board1";  /* no device named: the selected or first device */
  T.StartsRunning = false;  /* halted at the reset handler from the first connection */
  c->Targets.push_back(T);
}

void SP_LoadConfig(SP_CONFIG* c) {
  SP_DefaultConfig(c);
  const char* sFile = std::getenv("SIMPROBE_CONFIG");
  // A variable that is set but empty counts as unset.
  if (sFile == nullptr || sFile[0] == '\0') {
    return;
  }
  std::string sPath = sFile;
  SP_CONFIG Loaded;
  // The copy starts from the defaults too, because _Parse replaces just the sections and keys the
  // file contains.
  SP_DefaultConfig(&Loaded);
  Loaded.sFile = sPath;
  try {
    std::vector<uint8_t> Text;
    std::string sWhy;
    // The size limit makes an oversized file fail before the parser sees it.
    if (!SP_ReadFile(sPath, &Text, &sWhy, SP_MAX_CONFIG_FILE)) {
      throw std::runtime_error(sWhy);
    }
    json Root = json::parse(Text.begin(), Text.end());
    if (!Root.is_object()) {
      throw std::runtime_error("the file holds no JSON object");
    }
    _Parse(Root, _DirOf(sPath), &Loaded);
    // Has to follow _Parse, which supplies the state folder, the serial numbers and the memory
    // sizes. Saved contents win over the "init" file. A state file that cannot be read is no error
    // and leaves the configured contents.
    for (SP_PROBE_CONF& p : Loaded.Probes) {
      std::string sState = SP_ConfigMemFile(Loaded.sStateDir, p.SerialNo);
      std::vector<uint8_t> Mem;
      if (!sState.empty() && SP_ReadFile(sState, &Mem)) {
        // Copies no more than the smaller of the two sizes, so a state file saved with another
        // memory size cannot write past the end.
        std::copy(Mem.begin(), Mem.begin() + std::min(Mem.size(), p.ConfigMem.size()), p.ConfigMem.begin());
      }
      SP_LoadFirmwareState(Loaded.sStateDir, &p);
    }
    *c = std::move(Loaded);
  } catch (const std::exception& e) {
    // Until the move above *c is untouched, so after any exception it still holds the pure
    // default. Just the path and the message are added, and nothing of the partly filled copy gets
    // out.
    c->sFile = sPath;
    c->sError = "simprobe config " + sPath + ": " + e.what();
  }
}

/* The readers' helpers for key sections read in files of their own (SP_ConfigRead.h). */
uint64_t SP_ConfNum(const json& j, const char* sWhat) { return _Num(j, sWhat); }
// The helpers above sit in an unnamed namespace and cannot be linked from other files. These
// forwards give the other readers the same limits and messages, so a number or path means the same
// in each section.
uint32_t SP_ConfNum32(const json& j, const char* sWhat) { return _Num32(j, sWhat); }
uint32_t SP_ConfSize(const json& j, const char* sWhat) { return _Size(j, sWhat); }
void SP_ConfCheckKeys(const json& j, std::initializer_list<const char*> Known, const std::string& sWhere) {
  _CheckKeys(j, Known, sWhere);
}
std::vector<uint8_t> SP_ConfHexBytes(const json& h, const std::string& sWhere) { return _HexBytes(h, sWhere); }
std::string SP_ConfResolve(const std::string& sBase, const std::string& sPath) { return _Resolve(sBase, sPath); }
bool SP_ConfTextNum(const std::string& s, uint64_t* pValue) { return _TextNum(s, pValue); }
