/* SP_JtagChain: the TAPs of a target in series. A target's chain is built
 * at its first clock and lives as long as the target (a powered board keeps
 * its TAP states across a probe's Close). */
#include <algorithm>

#include "SP_Jtag.h"

int SP_JTAG_CHAIN::Clock(int TMS, int TDI) {
  /* Every TAP sees the same edge; each takes in what its neighbour towards
   * TDI drove before the edge. */
  int Carry = TDI;
  std::vector<uint8_t> Out = Detached;  /* a detach during this edge acts from the next one */
  for (size_t k = Taps.size(); k-- > 0;) {
    if (Out[k] == 0) {
      Carry = Taps[k].Clock(TMS, Carry);
    }
  }
  return Carry;
}

SP_JTAG_CHAIN& SP_JtagChainOf(SP_TARGET* pTarget) {
  if (!pTarget->pJtag) {
    auto p = std::make_shared<SP_JTAG_CHAIN>();
    p->Taps.reserve(pTarget->pConf->Chain.size());
    for (const SP_TARGET_CONF::TAP& Conf : pTarget->pConf->Chain) {
      p->Taps.emplace_back(pTarget, Conf);
    }
    p->Detached.assign(p->Taps.size(), 0);
    pTarget->pJtag = p;
  }
  return *pTarget->pJtag;
}

void SP_JtagDetach(SP_TARGET* pTarget, size_t Index) {
  SP_JTAG_CHAIN& C = SP_JtagChainOf(pTarget);
  if (Index < C.Detached.size()) {
    C.Detached[Index] = 1;
  }
}

void SP_JtagTrst() {
  SP_TARGET* pT = SP_Session().pTarget;
  if (pT == nullptr || !pT->pJtag) {
    return;
  }
  for (SP_JTAG_TAP& Tap : pT->pJtag->Taps) {
    Tap.ForceReset();
  }
  std::fill(pT->pJtag->Detached.begin(), pT->pJtag->Detached.end(), 0);
}

void SP_JtagPersist(SP_TARGET* pTarget) {
  if (pTarget != nullptr && pTarget->pJtag) {
    for (SP_JTAG_TAP& Tap : pTarget->pJtag->Taps) {
      Tap.Persist();
    }
  }
}

int SP_JtagTdoLevel() {
  SP_TARGET* pT = SP_Session().pTarget;
  return pT != nullptr ? SP_JtagChainOf(pT).Tdo() : 1;
}
