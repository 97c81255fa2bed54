/* libFuzzer target: the simulated probe library's JSON configuration. Each
 * input restarts the library on it; when it opens, every device it names is
 * selected and connected, and memory is written and read at the edges of
 * each flash bank, of its first sector and of the RAM, where the library
 * crashed once (a bank whose first sector starts behind its base); then
 * high-speed sampling and the Quorl terminal run for a while. */
#include "fuzz_simprobe_common.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

/* A number as the configuration gives it (JSON number or text); 0 else. */
uint64_t _Num(const nlohmann::json& j) {
  if (j.is_number_unsigned() || j.is_number_integer()) {
    return (uint64_t)j.get<long long>();
  }
  return j.is_string() ? std::strtoull(j.get<std::string>().c_str(), nullptr, 0) : 0;
}

void _Edges(uint64_t Addr, std::vector<uint32_t>* pv) {
  for (int64_t d : {-8, -4, -1, 0, 1, 4}) {
    pv->push_back((uint32_t)(Addr + (uint64_t)d));
  }
}

/* The interesting addresses of a device entry of the configuration. */
std::vector<uint32_t> _AddressesOf(const nlohmann::json& Dev) {
  std::vector<uint32_t> v;
  if (Dev.contains("ram") && Dev["ram"].is_array() && Dev["ram"].size() == 2) {
    _Edges(_Num(Dev["ram"][0]), &v);
    _Edges(_Num(Dev["ram"][0]) + _Num(Dev["ram"][1]), &v);
  }
  if (Dev.contains("banks") && Dev["banks"].is_array()) {
    for (const nlohmann::json& b : Dev["banks"]) {
      uint64_t Base = b.is_object() && b.contains("base") ? _Num(b["base"]) : 0;
      _Edges(Base, &v);
      if (b.is_object() && b.contains("regions") && b["regions"].is_array()) {
        for (const nlohmann::json& r : b["regions"]) {
          if (r.is_array() && r.size() == 3) {
            uint64_t Off = _Num(r[2]), End = Off + _Num(r[0]) * _Num(r[1]);
            _Edges(Base + Off, &v);
            _Edges(Base + End, &v);
          }
        }
      }
    }
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  const std::string sConfig(reinterpret_cast<const char*>(pData), Size);
  FUZZ_RestartSimprobe(sConfig.empty() ? std::string("{}") : sConfig);
  if (VEZOREVI_OpenEx(nullptr, nullptr) != nullptr) {
    return 0;  // refused: the error text is all there is
  }
  nlohmann::json Root = nlohmann::json::parse(sConfig, nullptr, false);
  std::vector<nlohmann::json> aDev;
  if (!Root.is_discarded() && Root.is_object() && Root.contains("devices") && Root["devices"].is_array()) {
    for (const nlohmann::json& d : Root["devices"]) {
      if (aDev.size() < 3 && d.is_object() && d.contains("name") && d["name"].is_string()) {
        aDev.push_back(d);
      }
    }
  }
  if (aDev.empty()) {
    aDev.push_back(nlohmann::json::object());  // the built-in device
  }
  const uint8_t abData[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  for (const nlohmann::json& Dev : aDev) {
    if (Dev.contains("name")) {
      FUZZ_Command("Device = " + Dev["name"].get<std::string>());
    }
    if (VEZOREVI_Connect() < 0) {
      continue;
    }
    std::vector<uint32_t> aAddr = _AddressesOf(Dev);
    for (uint32_t a : {0u, 0x08000000u, 0x20000000u, 0xFFFFFFF8u}) {
      aAddr.push_back(a);
    }
    for (uint32_t Addr : aAddr) {
      uint8_t abBack[8];
      VEZOREVI_WriteMem(Addr, sizeof(abData), abData);
      VEZOREVI_WriteMemEx(Addr, 4, abData, 4);
      VEZOREVI_ReadMem(Addr, sizeof(abBack), abBack);
    }
    /* time passes through the activities and the sampling of the configuration */
    static uint8_t abRec[4096];
    ZELVO_HSS_MEM_BLOCK_DESC aDesc[2] = {{0x20000000u, 4, 0, 0}, {aAddr[0], 2, 0, 0}};
    if (ZELVO_HSS_Start(aDesc, 2, 1, 1) == 0) {
      ZELVO_HSS_Read(abRec, sizeof(abRec));
      ZELVO_HSS_Stop();
    }
    uint32_t Dir = 0;
    ZELVO_QUORLTERMINAL_Control(0, nullptr);
    if (ZELVO_QUORLTERMINAL_Control(3, &Dir) > 0) {
      ZELVO_QUORLTERMINAL_Read(0, abRec, sizeof(abRec));
    }
  }
  VEZOREVI_Close();
  return 0;
}
