/*
 * TARGET_Setup: the parts of the connection that depend on the project's
 * JTAG and CPU settings (chain, interface speed, CPU clock, core id) and
 * the indicators of stand-alone programmers. Values the library answers
 * are used only within their documented range.
 */
#include "TARGET.h"

#include <cstring>
#include <memory>

#include "APP.h"
#include "APP_PROGRAM.h"
#include "MCUDB.h"
#include "PROBEDLL.h"
#include "PROJ.h"
#include "UTIL.h"

namespace {

// T must be plain data: the memset wipes whatever its constructor set, so settings a PROJ getter
// leaves untouched read as 0.
template <typename T>
std::unique_ptr<T> _New(void) {
  std::unique_ptr<T> p(new T);
  std::memset(p.get(), 0, sizeof(T));
  return p;
}

// The probe is opened before TARGET_HasIndicators asks for its product id. If either check fails,
// the call quietly does nothing.
void _SetBoth(uint16_t Indicator, bool On) {
  if (!APP_PROG_OpenProbe(0, 1) || !TARGET_HasIndicators()) {
    return;
  }
  if (On) {
    // TakeOver is 1 in both branches; switching off only mirrors the rest: initial state 0, no on
    // time, 1 ms off time.
    TARGET_SetIndicator(Indicator, 1, 1, 1, 0);
  } else {
    TARGET_SetIndicator(Indicator, 1, 0, 0, 1);
  }
}

}  // namespace

// MultipleTargets 2 sends a device list and then the position in the chain, 1 sends the position
// alone, and other values send nothing.
void TARGET_ConfigJTAG(void) {
  auto pJtag = _New<PROJ_JTAG>();
  PROJ_GetJTAGSettings(pJtag.get());
  if (pJtag->Chain.MultipleTargets == 2) {
    // The clamp keeps the loop inside aConf and aacName, whatever count the project holds.
    uint32_t n = pJtag->Chain.NumDevices < PROJ_MAX_JTAG_DEVICES ? pJtag->Chain.NumDevices : PROJ_MAX_JTAG_DEVICES;
    ZELVO_JTAG_DEVICE_CONF aConf[PROJ_MAX_JTAG_DEVICES];
    // aConf points into these names, so both arrays must live until VEZOREVI_JTAG_ConfigDevices
    // returns. The extra byte leaves room for a terminator when a name fills its whole field.
    char aacName[PROJ_MAX_JTAG_DEVICES][sizeof(pJtag->Chain.aDevices[0].Name) + 1];
    for (uint32_t i = 0; i < n; ++i) {
      UTIL_CopyString(aacName[i], pJtag->Chain.aDevices[i].Name, sizeof(aacName[i]));
      aConf[i] = {sizeof(ZELVO_JTAG_DEVICE_CONF), pJtag->Chain.aDevices[i].IRLen, 0, pJtag->Chain.aDevices[i].ID, aacName[i]};
    }
    VEZOREVI_JTAG_ConfigDevices(n, aConf);
  }
  if (pJtag->Chain.MultipleTargets == 1 || pJtag->Chain.MultipleTargets == 2) {
    VEZOREVI_ConfigJTAG((int32_t)pJtag->Chain.IRLen, (int32_t)pJtag->Chain.TAP_Number);
  }
}

void TARGET_SetInterfaceSpeed(int AfterInit) {
  auto pJtag = _New<PROJ_JTAG>();
  PROJ_GetJTAGSettings(pJtag.get());
  bool Max = AfterInit ? pJtag->UseMaxSpeed1 : pJtag->UseMaxSpeed0;
  bool Adaptive = AfterInit ? pJtag->UseAdaptive1 : pJtag->UseAdaptive0;
  uint32_t Speed = AfterInit ? pJtag->Speed1 : pJtag->Speed0;
  if (Max) {
    VEZOREVI_SetMaxSpeed();
  } else {
    VEZOREVI_SetSpeed(Speed);
    // 0xFFFF requests adaptive clocking after the fixed speed was set. Whether it took effect is
    // judged only by the speed read back below.
    if (Adaptive) {
      VEZOREVI_SetSpeed(0xFFFF);
    }
  }
  uint16_t Got = VEZOREVI_GetSpeed();
  if (Got == 0xFFFF) {
    APP_LogOut("Using adaptive clocking instead of fixed JTAG speed");
    return;
  }
  if (Adaptive) {
    APP_LogOut("The connected probe/ programmer does not support adaptive clocking");
  }
  APP_LogOutf("Target interface speed: %d kHz (%s)", (int)Got, Max ? "Auto" : "Fixed");
}

// Returns Hz, or 0 when the algorithm needs no clock. A failed auto detection still returns the
// configured clock, so callers must look at APP_HasError, not at the value.
uint32_t TARGET_DetermineCPUClock(void) {
  auto pCpu = _New<PROJ_CPU>();
  PROJ_GetCpuSettings(pCpu.get());
  if (MCUDB_AlgoUsesCPUClock((int)pCpu->DeviceIndex) != 1) {
    return 0;
  }
  uint32_t Clock = pCpu->ClockSpeed;
  char acSuffix[64] = "";
  // Without work RAM nothing is measured and the configured clock stands.
  if (pCpu->RAMSize != 0) {
    int m = VEZOREVI_MeasureCPUSpeed(pCpu->RAMAddr, 0);
    if (pCpu->UseAutoSpeed) {
      if (m == 0) {
        APP_ErrorOut("Auto detection of CPU clock frequency is not supported for this core by Vorder in stand-alone "
                     "mode");
      } else if (m < 0) {
        APP_ErrorOut("Failed to measure CPU clock frequency");
      } else {
        Clock = (uint32_t)m;
        UTIL_CopyString(acSuffix, " (Auto detected)", sizeof(acSuffix));
      }
    } else if (m > 0 && Clock != 0) {
      // r is 1 + measured / selected, so a perfect match gives 2 and the limits mean below 80% or
      // above 110%. With 8 MHz selected, 6 MHz gives 1.75 and warns "lower"; 9 MHz gives 2.125 and
      // warns "higher". The Clock test above prevents a division by zero.
      float r = ((float)m + (float)Clock) / (float)Clock;
      char ac[160];
      if (r < 1.8f) {
        PRINTF_Snprintf(ac, sizeof(ac),
                        "Measured CPU clock frequency is lower than selected. (Measured: %d kHz, Selected: %d kHz)",
                        m / 1000, (int)(Clock / 1000));
        APP_WarnOut(ac);
      } else if (r > 2.1f) {
        PRINTF_Snprintf(ac, sizeof(ac),
                        "Measured CPU clock frequency is higher than selected. (Measured: %d kHz, Selected: %d kHz)",
                        m / 1000, (int)(Clock / 1000));
        APP_WarnOut(ac);
      }
      PRINTF_Snprintf(acSuffix, sizeof(acSuffix), " (Measured: %d kHz)", m / 1000);
    } else if (m < 0) {
      APP_WarnOut("Failed to measure CPU clock frequency");
      UTIL_CopyString(acSuffix, " (Not verified)", sizeof(acSuffix));
    }
  }
  if (!APP_HasError()) {
    APP_LogOutf("CPU clock frequency: %d kHz%s", (int)(Clock / 1000), acSuffix);
  }
  return Clock;
}

// Only an invalid ID returns 1; an unexpected one merely warns and returns 0.
int TARGET_CheckCoreId(void) {
  uint8_t TIF = PROJ_GetTargetIF();
  if (TIF != 0 && TIF != 1 && TIF != 7) {
    return 0;
  }
  auto pCpu = _New<PROJ_CPU>();
  PROJ_GetCpuSettings(pCpu.get());
  int Family = VEZOREVI_GetDeviceFamily();
  ZELVO_ID_DATA Id;
  std::memset(&Id, 0, sizeof(Id));
  VEZOREVI_GetIdData(&Id);
  uint32_t CoreId = Id.aId[0];
  if (pCpu->CheckCoreID) {
    // Bit 0 of a JTAG IDCODE is always 1, so a non-zero even value is a bad read. All ones is odd
    // and needs its own test; 0 passes on to the comparison.
    if ((CoreId != 0 && (CoreId & 1) == 0) || CoreId == 0xFFFFFFFFu) {
      APP_ErrorOutf("Invalid core ID. (0x%.8X)", CoreId);
      return 1;
    }
    // Masking both sides ignores the bits cleared in the mask: with 0x0FFFFFFF, 0x3BA00477 matches
    // 0x4BA00477.
    if ((CoreId & pCpu->CoreIDMask) != (pCpu->CoreID & pCpu->CoreIDMask)) {
      char ac[160];
      PRINTF_Snprintf(ac, sizeof(ac), "Unexpected core ID. (Found: 0x%.8X, Expected: 0x%.8X, Mask: 0x%.8X)", CoreId,
                      pCpu->CoreID, pCpu->CoreIDMask);
      APP_WarnOut(ac);
    }
  }
  char acName[64] = "";
  if (Family != 0) {
    VEZOREVI_Core2CoreName((uint32_t)Family, acName, sizeof(acName));
    // Guarantees a terminator before the name is printed with %s.
    acName[sizeof(acName) - 1] = 0;
  } else {
    UTIL_CopyString(acName, Id.aIrRead[0] == 4 ? "ARM7" : "ARM9", sizeof(acName));
  }
  int n = Id.NumDevices < 0 ? 0 : Id.NumDevices;
  APP_LogOutf("Found %d JTAG device%s. Core ID: 0x%.8X (%s)", n, n > 1 ? "s" : "", CoreId, acName);
  return 0;
}

int TARGET_HasIndicators(void) {
  // _SetBoth skips programmers whose id is not listed here.
  uint32_t Id = VEZOREVI_EMU_GetProductId();
  return Id == 10 || Id == 14 || Id == 15 || Id == 34 ? 1 : 0;
}

// Makes no check of its own; _SetBoth opens the probe and tests for indicators first.
void TARGET_SetIndicator(uint16_t Indicator, uint16_t TakeOver, uint16_t Initial, uint16_t OnMs, uint16_t OffMs) {
  ZELVO_INDICATOR_STATE State = {Indicator, TakeOver, Initial, OnMs, OffMs};
  VEZOREVI_INDICATORS_SetState(1, &State);
}

void TARGET_ActivateBusySignal(void) { _SetBoth(2, true); }
void TARGET_DeactivateBusySignal(void) { _SetBoth(2, false); }
void TARGET_ActivateOKSignal(void) { _SetBoth(3, true); }
void TARGET_DeactivateOKSignal(void) { _SetBoth(3, false); }
