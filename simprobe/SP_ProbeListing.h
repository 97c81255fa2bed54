/*
 * SP_ProbeListing: how a probe shows up in the probe list and what of it
 * outlives a firmware update. The connect-info fields of EMU_GetList beyond
 * the identity (reaction time, DHCP flag, number of connections, the name the
 * list reports), probes that are plugged in and pulled out while the library
 * runs (control file and back door), the virtual COM ports of a probe, and
 * the firmware string an update leaves behind in the state folder.
 *
 *   SP_FillListing(&Record, Probe);                 // in EMU_GetList
 *   SP_LoadFirmwareState(Config.sStateDir, &Probe); // when the library loads
 */
#ifndef SP_PROBELISTING_H
#define SP_PROBELISTING_H

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "SP.h"

/* Reads the probe keys "reaction_us", "dhcp", "connections", "list_name" and
 * "vcom_ports" of one probe object; throws std::runtime_error naming the key
 * and the probe for a bad value. */
void SP_ParseListingKeys(const nlohmann::json& j, SP_PROBE_CONF* p);

/* The connect-info fields EMU_GetList takes from these keys: the reaction
 * time at 32, the DHCP flag at 226/227, the connections at 228/229 (each
 * with its valid byte only when the key is given) and the listed name. */
void SP_FillListing(ZELVO_EMU_CONNECT_INFO* pInfo, const SP_PROBE_CONF& Probe);

/* A "probe <serial> present|absent" line of the control file (the words
 * after "probe"): empty when it was applied, else the reason. */
std::string SP_ControlProbeLine(const std::string& sSerial, const std::string& sState, const std::string& sExtra);

/* Plugs a probe in (Present true) or pulls it out; -1 when no probe has the
 * serial number. An absent probe is not listed, cannot be selected or opened. */
int SP_SetProbePresent(uint32_t SerialNo, bool Present);

/* The state file that holds a probe's firmware string after an update
 * ("probe_<serial>_firmware.txt"; empty without a state folder). */
std::string SP_FirmwareFile(const std::string& sStateDir, uint32_t SerialNo);
/* Replaces the configured firmware string by the one the state folder keeps
 * for the probe, when there is one. */
void SP_LoadFirmwareState(const std::string& sStateDir, SP_PROBE_CONF* p);

#endif
