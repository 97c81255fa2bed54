/* TAP_States: the TAP state numbering with its display and SVF names, the
 * state diagram, and the chain's current state as the executor tracks it. */
#include "TAP.h"
#include "TAP_Internal.h"

namespace {
const char* const _asDisplay[TAP_NUM_STATES] = {
    "Exit2-DR", "Exit1-DR", "Shift-DR", "Pause-DR", "Select-IR", "Update-DR", "Capture-DR", "Select-DR",
    "Exit2-IR", "Exit1-IR", "Shift-IR", "Pause-IR", "Idle",      "Update-IR", "Capture-IR", "Reset"};
const char* const _asSVF[TAP_NUM_STATES] = {
    "DREXIT2", "DREXIT1", "DRSHIFT", "DRPAUSE", "IRSELECT", "DRUPDATE", "DRCAPTURE", "DRSELECT",
    "IREXIT2", "IREXIT1", "IRSHIFT", "IRPAUSE", "IDLE",     "IRUPDATE", "IRCAPTURE", "RESET"};
int _Current = TAP_UNKNOWN;

bool _Valid(int State) { return State >= 0 && State < TAP_NUM_STATES; }
}  // namespace

const char* TAP_GetDisplayName(int State) { return _Valid(State) ? _asDisplay[State] : "???"; }
const char* TAP_GetSVFName(int State) { return _Valid(State) ? _asSVF[State] : "UNKNOWN"; }

int TAP_IsStable(int State) {
  return State == TAP_RESET || State == TAP_IDLE || State == TAP_DRPAUSE || State == TAP_IRPAUSE;
}

int TAP_GetState(void) { return _Current; }
void TAP_ForgetState(void) { _Current = TAP_UNKNOWN; }

void TAP_SetState(int State) { _Current = State; }
