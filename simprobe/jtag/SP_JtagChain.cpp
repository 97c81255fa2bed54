/* SP_JtagChain: the TAPs of a target in series. A target's chain is built
 * at its first clock and lives as long as the target (a powered board keeps
 * its TAP states across a probe's Close). */
#include "SP_Jtag.h"

int SP_JTAG_CHAIN::Clock(int TMS, int TDI) {
  /* Every TAP sees the same edge; each takes in what its neighbour towards
   * TDI drove before the edge. */
  int Carry = TDI;
  for (size_t k = Taps.size(); k-- > 0;) {
    Carry = Taps[k].Clock(TMS, Carry);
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
    pTarget->pJtag = p;
  }
  return *pTarget->pJtag;
}

int SP_JtagTdoLevel() {
  SP_TARGET* pT = SP_Session().pTarget;
  return pT != nullptr ? SP_JtagChainOf(pT).Tdo() : 1;
}
