/* TAP_Exec: RUNTEST, STATE and FREQUENCY on the chain, and the executor
 * table that the reader uses by default. Run-test clocks go in calls of at
 * most 8 bits, TMS 1 in Test-Logic-Reset (so the chain stays there) and 0
 * elsewhere. */
#include "PROBE.h"
#include "TAP.h"

// Nothing here waits on a timer: the minimum time is turned into a number of clocks at the current
// speed, and the larger of that and NumClocks is sent. A negative time means none was given.
void ExecRUNTEST(uint32_t NumClocks, int IsSCK, int64_t MinTimeUs, int64_t MaxTimeUs) {
  SVF_Log("ExecRUNTEST()");
  if (IsSCK) {
    SVF_Warning("Clock mode \"SCK\" is not supported in this software version !");
  }
  if (MaxTimeUs >= 0) {
    SVF_Warning("MAXTIME is not supported and can not be guaranteed !");
  }
  int Run = SVF_GetRunState();
  if (TAP_GetState() != Run) {
    SVF_Log("ExecRUNTEST(): Go to state %s -> ... -> %s", TAP_GetDisplayName(TAP_GetState()), TAP_GetDisplayName(Run));
    TAP_GotoState(Run);
  }
  // The speed must be a usable number before the time is converted; with 0 kHz the time would come
  // out as 0 clocks.
  uint32_t kHz = VEZOREVI_GetSpeed() & 0xFFFFu;
  if (kHz == 0 || kHz == 0xFFFF) {
    VEZOREVI_SetSpeed(1000);
    kHz = 1000;
  }
  uint64_t Clocks = NumClocks;
  if (MinTimeUs >= 0) {
    // Microseconds times kHz over 1000 gives clocks: 10000 us at 4000 kHz are 40000. The product
    // can exceed 64 bits, hence the wider type and the cap.
    unsigned __int128 ForTime = (unsigned __int128)(uint64_t)MinTimeUs * kHz / 1000;
    uint64_t n = ForTime > UINT64_MAX ? UINT64_MAX : (uint64_t)ForTime;
    if (n > Clocks) {
      Clocks = n;
    }
  }
  // This level holds a stable state, so the tracked state stays right without an update after the
  // clocks.
  uint8_t Tms = Run == TAP_RESET ? 0xFF : 0x00;
  uint8_t Tdi = 0;
  while (Clocks > 0) {
    // Tms and Tdi are one byte each, which limits a call to 8 bits; 20 clocks go out as 8, 8 and
    // 4.
    uint32_t n = Clocks < 8 ? (uint32_t)Clocks : 8;
    VEZOREVI_JTAG_StoreGetRaw(&Tdi, nullptr, &Tms, n);
    Clocks -= n;
  }
  int End = SVF_GetRunEndState();
  if (TAP_GetState() != End) {
    SVF_Log("ExecRUNTEST() end state: Go to state %s -> ... -> %s", TAP_GetDisplayName(TAP_GetState()),
            TAP_GetDisplayName(End));
    TAP_GotoState(End);
  }
}

// The states are visited in the order given, each move starting where the last one ended; a state
// equal to the current one costs no clocks.
void ExecSTATE(const int* paStates, int NumStates) {
  SVF_Log("ExecSTATE()");
  for (int i = 0; i < NumStates; ++i) {
    SVF_Log("ExecSTATE(): Go to state %s -> ... -> %s", TAP_GetDisplayName(TAP_GetState()),
            TAP_GetDisplayName(paStates[i]));
    TAP_GotoState(paStates[i]);
  }
}

void ExecFREQUENCY(uint64_t Hz) {
  uint64_t kHz = Hz / 1000;
  if (kHz > 0xFFFFFFFFu) {
    kHz = 0xFFFFFFFFu;  /* the probe takes its fastest */
  }
  if (kHz == 0 || kHz == 0xFFFF) {
    kHz = 1000;
  }
  SVF_Log("ExecFREQUENCY(): Setting new speed to %d kHz", (int)kHz);
  VEZOREVI_SetSpeed((uint32_t)kHz);
}

namespace {
void _SetSpeed(uint32_t kHz) { VEZOREVI_SetSpeed(kHz); }
void _Flush(void) { VEZOREVI_WriteBits(); }

// The entries are positional and must follow the field order of SVF_EXECUTOR. SVF_Run reaches
// _Flush through pfFlush after its last command.
const SVF_EXECUTOR _Jtag = {ExecSDR, ExecSIR, ExecRUNTEST, ExecSTATE, ExecFREQUENCY, _SetSpeed, _Flush, TAP_ForgetState};
}  // namespace

const SVF_EXECUTOR* TAP_GetJtagExecutor(void) { return &_Jtag; }
