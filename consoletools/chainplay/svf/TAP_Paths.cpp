/* TAP_Paths: the state diagram and the TMS path table, computed when the
 * program is compiled by a breadth-first search from every state that
 * never continues from Shift-DR, Shift-IR or Test-Logic-Reset: a path may
 * start or end there but never passes through them (a pass through a shift
 * state would shift garbage, one through Test-Logic-Reset would reset the
 * chain). Each move clocks its whole path in one call. */
#include "PROBE.h"
#include "TAP.h"
#include "TAP_Internal.h"

namespace {

/* The state after a clock with TMS 0 and with TMS 1, by state. */
constexpr int8_t _aNext[TAP_NUM_STATES][2] = {
    /* Exit2-DR   */ {TAP_DRSHIFT, TAP_DRUPDATE},
    /* Exit1-DR   */ {TAP_DRPAUSE, TAP_DRUPDATE},
    /* Shift-DR   */ {TAP_DRSHIFT, TAP_DREXIT1},
    /* Pause-DR   */ {TAP_DRPAUSE, TAP_DREXIT2},
    /* Select-IR  */ {TAP_IRCAPTURE, TAP_RESET},
    /* Update-DR  */ {TAP_IDLE, TAP_DRSELECT},
    /* Capture-DR */ {TAP_DRSHIFT, TAP_DREXIT1},
    /* Select-DR  */ {TAP_DRCAPTURE, TAP_IRSELECT},
    /* Exit2-IR   */ {TAP_IRSHIFT, TAP_IRUPDATE},
    /* Exit1-IR   */ {TAP_IRPAUSE, TAP_IRUPDATE},
    /* Shift-IR   */ {TAP_IRSHIFT, TAP_IREXIT1},
    /* Pause-IR   */ {TAP_IRPAUSE, TAP_IREXIT2},
    /* Idle       */ {TAP_IDLE, TAP_DRSELECT},
    /* Update-IR  */ {TAP_IDLE, TAP_DRSELECT},
    /* Capture-IR */ {TAP_IRSHIFT, TAP_IREXIT1},
    /* Reset      */ {TAP_IDLE, TAP_RESET},
};

struct PATH {
  uint16_t TMS;        /* the first clocked bit in bit 0 */
  uint16_t NumClocks;
};
struct TABLE {
  PATH a[TAP_NUM_STATES][TAP_NUM_STATES];  /* [target][current] */
};

constexpr bool _MayPassThrough(int State) {
  return State != TAP_DRSHIFT && State != TAP_IRSHIFT && State != TAP_RESET;
}

constexpr TABLE _ComputeTable() {
  TABLE t{};
  for (int From = 0; From < TAP_NUM_STATES; ++From) {
    int aDist[TAP_NUM_STATES] = {};
    int aPrev[TAP_NUM_STATES] = {};
    int aBit[TAP_NUM_STATES] = {};
    int aQueue[TAP_NUM_STATES] = {};
    for (int& d : aDist) {
      d = -1;
    }
    int Head = 0, Tail = 0;
    aDist[From] = 0;
    aQueue[Tail++] = From;
    while (Head < Tail) {
      int u = aQueue[Head++];
      if (u != From && !_MayPassThrough(u)) {
        continue;
      }
      for (int Tms = 0; Tms < 2; ++Tms) {
        int v = _aNext[u][Tms];
        if (aDist[v] < 0) {
          aDist[v] = aDist[u] + 1;
          aPrev[v] = u;
          aBit[v] = Tms;
          aQueue[Tail++] = v;
        }
      }
    }
    for (int To = 0; To < TAP_NUM_STATES; ++To) {
      if (To == From) {
        continue;
      }
      uint16_t Tms = 0;
      for (int s = To, k = aDist[To] - 1; k >= 0; --k) {
        Tms = (uint16_t)(Tms | aBit[s] << k);
        s = aPrev[s];
      }
      t.a[To][From] = {Tms, (uint16_t)aDist[To]};
    }
  }
  return t;
}

constexpr TABLE _Table = _ComputeTable();

constexpr bool _EveryPairHasAPath() {
  for (int To = 0; To < TAP_NUM_STATES; ++To) {
    for (int From = 0; From < TAP_NUM_STATES; ++From) {
      if (To != From && (_Table.a[To][From].NumClocks == 0 || _Table.a[To][From].NumClocks > 16)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(_EveryPairHasAPath(), "every state must reach every other in one move of at most 16 clocks");

bool _Valid(int State) { return State >= 0 && State < TAP_NUM_STATES; }

void _Clock(uint16_t Tms, uint16_t NumClocks) {
  static const uint8_t aZero[2] = {0, 0};
  uint8_t aTms[2] = {(uint8_t)(Tms & 0xFF), (uint8_t)(Tms >> 8)};
  VEZOREVI_JTAG_StoreGetRaw(aZero, nullptr, aTms, NumClocks);
}

}  // namespace

int TAP_NextState(int State, int TMS) { return _Valid(State) ? _aNext[State][TMS ? 1 : 0] : TAP_UNKNOWN; }

int TAP_GetPath(int Target, int Current, uint16_t* pTMS, uint16_t* pNumClocks) {
  if (!_Valid(Target) || !_Valid(Current)) {
    return -1;
  }
  *pTMS = _Table.a[Target][Current].TMS;
  *pNumClocks = _Table.a[Target][Current].NumClocks;
  return 0;
}

void TAP_GotoState(int Target) {
  if (!_Valid(Target)) {
    return;
  }
  if (TAP_GetState() == TAP_UNKNOWN) {
    _Clock(0x1F, 5);
    TAP_SetState(TAP_RESET);
  }
  int Current = TAP_GetState();
  if (Target == Current) {
    return;
  }
  _Clock(_Table.a[Target][Current].TMS, _Table.a[Target][Current].NumClocks);
  TAP_SetState(Target);
}
