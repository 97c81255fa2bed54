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

/* Types 0 to 2: item k (a u64) counts the executions of the instruction at
 * Addr + 2 * k since "STRACE Start"; other types cannot be served. */
int SPI_STRACE_GetInstStats(void* paItem, uint32_t Addr, uint32_t NumItems, uint32_t SizeOfStruct, int32_t Type) {
  if (Type < 0 || Type > 2) {
    return -262;
  }
  if ((paItem == nullptr && NumItems > 0) || SizeOfStruct != 8 || NumItems > 0x7FFFFFFFu) {
    return -1;
  }
  const SP_INST_RING& Ring = SP_Session().STrace.Ring;
  uint8_t* p = static_cast<uint8_t*>(paItem);
  for (uint32_t k = 0; k < NumItems; ++k) {
    auto it = Ring.Hits.find(Addr + 2 * k);
    uint64_t v = it != Ring.Hits.end() ? it->second : 0;
    std::memcpy(p + 8 * (size_t)k, &v, 8);
  }
  return (int)NumItems;
}
