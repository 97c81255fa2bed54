/* SP_FirmwareUpdate: the firmware update and replace of the open probe
 * (UpdateReplaceFirmware) and the firmware string it leaves behind. The
 * result is the probe's "update_result"; the results that install the host
 * firmware (0 updated, 5 updated an older one, 6 replaced an invalid one)
 * make the probe's firmware string its "host_firmware" and keep that string
 * in the state folder, so later lists, and later processes, see it. */
#include <sys/stat.h>

#include "SP.h"
#include "SP_ProbeListing.h"

namespace {

constexpr uint64_t kMaxFirmwareText = 4096;  /* a firmware string file larger than this is ignored */

bool _InstallsHostFirmware(int Result) { return Result == 0 || Result == 5 || Result == 6; }

}  // namespace

std::string SP_FirmwareFile(const std::string& sStateDir, uint32_t SerialNo) {
  return sStateDir.empty() ? std::string() : sStateDir + "/probe_" + std::to_string(SerialNo) + "_firmware.txt";
}

void SP_LoadFirmwareState(const std::string& sStateDir, SP_PROBE_CONF* p) {
  std::string sFile = SP_FirmwareFile(sStateDir, p->SerialNo);
  std::vector<uint8_t> Text;
  if (sFile.empty() || !SP_ReadFile(sFile, &Text, nullptr, kMaxFirmwareText)) {
    return;  /* never updated: the configured firmware */
  }
  std::string s(Text.begin(), Text.end());
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
    s.pop_back();
  }
  p->sFirmware = s;
}

int SPI_UpdateReplaceFirmware(uint32_t Replace, char* sInfo) {
  (void)Replace;  /* the configured result decides; the trace line shows the flag */
  SP_SESSION& S = SP_Session();
  SP_CopyText(sInfo, 256, "");
  if (S.OpenProbe < 0) {
    return -1;
  }
  SP_PROBE_CONF& P = S.Config.Probes[S.OpenProbe];
  int r = P.UpdateResult;
  if (_InstallsHostFirmware(r)) {
    P.sFirmware = P.sHostFirmware;
    std::string sFile = SP_FirmwareFile(S.Config.sStateDir, P.SerialNo);
    if (!sFile.empty()) {
      mkdir(S.Config.sStateDir.c_str(), 0777);
      if (SP_SaveFile(sFile, std::vector<uint8_t>(P.sFirmware.begin(), P.sFirmware.end())) != 0) {
        SP_ErrorOut("Cannot save the probe's firmware string to %s", sFile.c_str());
      }
    }
  }
  return r;
}
