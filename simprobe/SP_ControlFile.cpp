/* SP_ControlFile: the control file of library.control_file, through which
 * a test steers a library that runs in another process. It is looked at
 * (stat) at the start of every API call and read again whenever its
 * identity, size or modification time changed; writers replace it by a
 * rename, so it is never read half-written. Lines:
 *   vtref <mV>     the target voltage GetHWStatus reports (and Connect checks)
 *   vtref config   back to the configured voltage
 *   probe <serial> present|absent   plugs the probe in or pulls it out
 *   target connected|disconnected   plugs the target's cable in or pulls it
 *   # ...          a comment (also after a command)
 * A line that cannot be read goes to the error handler and is ignored. */
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "SP.h"
#include "SP_ProbeListing.h"

namespace {

std::string _Trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && std::isspace((unsigned char)s[b])) {
    ++b;
  }
  while (e > b && std::isspace((unsigned char)s[e - 1])) {
    --e;
  }
  return s.substr(b, e - b);
}

/* One line: empty when it was understood, else the reason. */
std::string _Apply(SP_SESSION& S, const std::string& sLine) {
  std::istringstream In(sLine);
  std::string sCmd;
  std::string sValue;
  std::string sExtra;
  In >> sCmd >> sValue >> sExtra;
  if (SP_IEquals(sCmd, "probe")) {
    std::string sMore;
    In >> sMore;
    return SP_ControlProbeLine(sValue, sExtra, sMore);
  }
  if (SP_IEquals(sCmd, "target")) {
    bool On = SP_IEquals(sValue, "connected");
    if (!(On || SP_IEquals(sValue, "disconnected")) || !sExtra.empty()) {
      return "expected \"target connected\" or \"target disconnected\"";
    }
    SP_SetTargetConnected(On);
    return std::string();
  }
  if (!SP_IEquals(sCmd, "vtref")) {
    return "unknown command \"" + sCmd + "\"";
  }
  if (sValue.empty() || !sExtra.empty()) {
    return "expected \"vtref <mV>\" or \"vtref config\"";
  }
  if (SP_IEquals(sValue, "config")) {
    S.ControlVTref = -1;
    return std::string();
  }
  char* pEnd = nullptr;
  long v = std::strtol(sValue.c_str(), &pEnd, 10);
  if (pEnd == sValue.c_str() || *pEnd != '\0' || v < 0 || v > 65535) {
    return "\"" + sValue + "\" is no voltage in mV (0 to 65535)";
  }
  S.ControlVTref = (int)v;
  return std::string();
}

}  // namespace

void SP_PollControlFile() {
  SP_SESSION& S = SP_Session();
  const std::string& sPath = S.Config.sControlFile;
  struct stat St;
  if (stat(sPath.c_str(), &St) != 0) {
    return;  /* not written yet: the configuration holds */
  }
  SP_SESSION_STATE::CONTROL_STAMP Stamp;
  Stamp.Ino = (uint64_t)St.st_ino;
  Stamp.Size = (uint64_t)St.st_size;
  Stamp.MTimeNs = (int64_t)St.st_mtim.tv_sec * 1000000000 + St.st_mtim.tv_nsec;
  SP_SESSION_STATE::CONTROL_STAMP& Old = S.ControlStamp;
  if (Stamp.Ino == Old.Ino && Stamp.Size == Old.Size && Stamp.MTimeNs == Old.MTimeNs) {
    return;
  }
  Old = Stamp;
  std::ifstream In(sPath);
  if (!In) {
    SP_ErrorOut("simprobe control file %s line 0: cannot be read", sPath.c_str());
    return;
  }
  std::string sLine;
  for (int n = 1; std::getline(In, sLine); ++n) {
    size_t Hash = sLine.find('#');
    std::string sText = _Trim(Hash == std::string::npos ? sLine : sLine.substr(0, Hash));
    if (sText.empty()) {
      continue;
    }
    std::string sReason = _Apply(S, sText);
    if (!sReason.empty()) {
      SP_ErrorOut("simprobe control file %s line %d: %s", sPath.c_str(), n, sReason.c_str());
    }
  }
}
