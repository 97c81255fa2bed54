/* SP_ProbeListing: the connect-info fields of a listed probe beyond its
 * identity, probes that come and go while the library runs, and the virtual
 * COM ports of a probe (EMU_GetVCOMPorts). Presence lives in the probe's
 * configuration record, so a restart of the library reads it afresh. */
#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "SP.h"
#include "SP_BackDoor.h"
#include "SP_ConfigRead.h"
#include "SP_ProbeListing.h"

// Turns the listing keys of a probe's JSON object into fields of its configuration record and
// answers later calls from that record. Parsing checks and stores the values, SP_FillListing
// copies them into a connect-info record, and the VCOM query reads the port names. Presence
// changes from the control line and from the exported function both end in SP_SetProbePresent,
// which flips a flag in the shared session's probe records.
#define SP_BACKDOOR_EXPORT extern "C" __attribute__((visibility("default")))

using nlohmann::json;

namespace {

// Error texts take the serial number from the record, so it must be filled in before the listing
// keys are parsed.
std::string _Where(const SP_PROBE_CONF* p) { return "probe " + std::to_string(p->SerialNo); }

}  // namespace

// A missing key leaves its field untouched. Keys are applied one by one, so a throw leaves the
// values of earlier keys in the record.
void SP_ParseListingKeys(const json& j, SP_PROBE_CONF* p) {
  if (j.contains("reaction_us")) {
    const json& v = j["reaction_us"];
    uint64_t Us = 0;
    // The unsigned test comes first so that values beyond the signed 64-bit range are not read as
    // long long. Negative numbers and fractions fall through to the throw, while a text must parse
    // as a number.
    if (v.is_number_unsigned() || (v.is_number_integer() && v.get<long long>() >= 0)) {
      Us = v.get<uint64_t>();
    } else if (!v.is_string() || !SP_ConfTextNum(v.get<std::string>(), &Us)) {
      throw std::runtime_error(_Where(p) + ": \"reaction_us\" must be a number of microseconds: " + v.dump());
    }
    p->ReactionUs = Us;
  }
  if (j.contains("dhcp")) {
    if (!j["dhcp"].is_boolean()) {
      throw std::runtime_error(_Where(p) + ": \"dhcp\" must be true or false");
    }
    p->Dhcp = j["dhcp"].get<bool>() ? 1 : 0;
  }
  if (j.contains("connections")) {
    const json& v = j["connections"];
    // 127 is the largest value of the int8_t that SP_FillListing stores the count in.
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 127) {
      throw std::runtime_error(_Where(p) + ": \"connections\" must be a count of 0 to 127: " + v.dump());
    }
    p->NumConnections = (int)v.get<long long>();
  }
  if (j.contains("list_name")) {
    if (!j["list_name"].is_string()) {
      throw std::runtime_error(_Where(p) + ": \"list_name\" must be a text");
    }
    p->sListName = j["list_name"].get<std::string>();
  }
  if (j.contains("vcom_ports")) {
    const json& v = j["vcom_ports"];
    if (!v.is_array()) {
      throw std::runtime_error(_Where(p) + ": \"vcom_ports\" must be a list of port names");
    }
    p->VCOMPorts.clear();
    for (const json& n : v) {
      if (!n.is_string() || n.get<std::string>().empty() || n.get<std::string>().size() >= 512) {
        throw std::runtime_error(_Where(p) + ": each of \"vcom_ports\" must be a name of 1 to 511 characters");
      }
      p->VCOMPorts.push_back(n.get<std::string>());
    }
  }
}

// A negative Dhcp or NumConnections means not given: -1 yields value 0 with valid byte 0, whereas
// 0 yields value 0 with valid byte 1.
void SP_FillListing(ZELVO_EMU_CONNECT_INFO* pInfo, const SP_PROBE_CONF& Probe) {
  pInfo->Time_us = Probe.ReactionUs;
  pInfo->IsDHCPAssignedIP = (int8_t)(Probe.Dhcp > 0 ? 1 : 0);
  pInfo->IsDHCPAssignedIPIsValid = Probe.Dhcp >= 0 ? 1 : 0;
  pInfo->NumIPConnections = (int8_t)(Probe.NumConnections > 0 ? Probe.NumConnections : 0);
  pInfo->NumIPConnectionsIsValid = Probe.NumConnections >= 0 ? 1 : 0;
  // Without a list name, acProduct keeps what the caller put there.
  if (!Probe.sListName.empty()) {
    SP_CopyText(pInfo->acProduct, sizeof(pInfo->acProduct), Probe.sListName);
  }
}

int SP_SetProbePresent(uint32_t SerialNo, bool Present) {
  int Found = -1;
  for (SP_PROBE_CONF& p : SP_Session().Config.Probes) {
    if (p.SerialNo == SerialNo) {
      p.Present = Present;  /* one serial number may be listed over USB and over IP: both are the probe */
      Found = 0;
    }
  }
  return Found;
}

std::string SP_ControlProbeLine(const std::string& sSerial, const std::string& sState, const std::string& sExtra) {
  uint64_t Serial = 0;
  // The range check keeps the cast below from wrapping: 4294967296 would otherwise become serial
  // number 0.
  if (!SP_ConfTextNum(sSerial, &Serial) || Serial > 0xFFFFFFFFull || !sExtra.empty() ||
      !(SP_IEquals(sState, "present") || SP_IEquals(sState, "absent"))) {
    return "expected \"probe <serial number> present\" or \"probe <serial number> absent\"";
  }
  if (SP_SetProbePresent((uint32_t)Serial, SP_IEquals(sState, "present")) != 0) {
    return "no probe has the serial number " + sSerial;
  }
  return std::string();
}

/* The ports of the probe whose serial number the connect-info record names. */
int SPI_EMU_GetVCOMPorts(void* pConnectInfo, ZELVO_VCOM_PORT* paPorts, uint32_t MaxPorts) {
  if (pConnectInfo == nullptr || (paPorts == nullptr && MaxPorts > 0)) {
    return -1;
  }
  uint32_t Serial = static_cast<const ZELVO_EMU_CONNECT_INFO*>(pConnectInfo)->SerialNumber;
  // Absent records are skipped, so the first present one with this serial number answers.
  for (const SP_PROBE_CONF& p : SP_Session().Config.Probes) {
    if (p.SerialNo != Serial || !p.Present) {
      continue;
    }
    uint32_t n = (uint32_t)p.VCOMPorts.size();
    // Only MaxPorts entries are filled, but the full count is returned: with 3 ports and MaxPorts
    // 2, two are written and the answer is 3.
    for (uint32_t i = 0; i < n && i < MaxPorts; ++i) {
      std::memset(&paPorts[i], 0, sizeof(paPorts[i]));
      paPorts[i].Number = i;
      SP_CopyText(paPorts[i].acName, sizeof(paPorts[i].acName), p.VCOMPorts[i]);
    }
    return (int)n;
  }
  return -1;
}

SP_BACKDOOR_EXPORT int SIMPROBE_SetProbePresent(uint32_t SerialNo, int Present) {
  SP_SESSION& S = SP_Session();
  // SP_SetProbePresent takes no lock itself, so this entry point holds the session's.
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  return SP_SetProbePresent(SerialNo, Present != 0);
}
