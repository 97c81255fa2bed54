/* SP_Strace: the probe's instruction trace. While started, the executing
 * core puts the address of every instruction it completes into a ring of
 * the 1024 most recent (and only then runs each instruction with its hook,
 * so emulation speed is unchanged otherwise); a read gives the newest
 * first. A core that executes nothing cannot be traced. */
#include <cstring>

#include "SP.h"

namespace {

/* "", "PortWidth=1", "=2" or "=4", blanks around the parts ignored. */
bool _ConfigOk(const char* sConfig) {
  if (sConfig == nullptr) {
    return true;
  }
  std::string s;
  for (const char* p = sConfig; *p != '\0'; ++p) {
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
      s += *p;
    }
  }
  return s.empty() || SP_IEquals(s, "PortWidth=1") || SP_IEquals(s, "PortWidth=2") || SP_IEquals(s, "PortWidth=4");
}

}  // namespace

int SPI_STRACE_Config(const char* sConfig) { return _ConfigOk(sConfig) ? 0 : -1; }

int SPI_STRACE_Start(void) {
  SP_SESSION& S = SP_Session();
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr || !pT->pCore) {
    return -1;
  }
  S.STrace.Ring.Clear();
  if (pT->pCore->SetInstTrace(&S.STrace.Ring) != 0) {
    return -1;
  }
  S.STrace.Started = true;
  S.STrace.EverStarted = true;
  return 0;
}

int SPI_STRACE_Stop(void) {
  SP_SESSION& S = SP_Session();
  if (S.pTarget != nullptr && S.pTarget->pCore) {
    S.pTarget->pCore->SetInstTrace(nullptr);
  }
  S.STrace.Started = false;
  return 0;
}

int SPI_STRACE_Read(uint32_t* paItem, uint32_t NumItems) {
  SP_SESSION& S = SP_Session();
  if (!S.STrace.EverStarted || (paItem == nullptr && NumItems > 0)) {
    return -1;
  }
  uint32_t n = std::min(NumItems, S.STrace.Ring.Count);
  for (uint32_t i = 0; i < n; ++i) {
    paItem[i] = S.STrace.Ring.Newest(i);
  }
  return (int)n;
}
