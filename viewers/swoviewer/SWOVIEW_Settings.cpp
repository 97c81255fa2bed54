/* SWOVIEW_Settings: the GUI edition's settings file, section GENERAL, held
 * by the settings store. Load leaves every value whose key cannot be read;
 * ITMPort counts only when ITMMask is 0 or missing. */
#include "PRINTF.h"
#include "SETTINGS.h"
#include "SWOVIEW.h"
#include "UTIL.h"

namespace {

// Carries the device, CPU clock, port mask and stay-on-top flag between the shared viewer state
// and a file in the application data folder. SWOVIEW_OpenSettingsFile names that file to the
// store, so it belongs before loading and saving. The clock is kHz in the state but Hz in the
// file.
const char* const _sSection = SWOVIEW_SETTINGS_SECTION;

// Passes the text as an argument, not as the format, so a percent sign in it prints as it is.
void _OnStoreError(const char* sText) { SWOVIEW_ReportConnError("%s", sText != nullptr ? sText : ""); }

}  // namespace

int SWOVIEW_OpenSettingsFile(void) {
  char acDir[SETTINGS_MAX_FILE_NAME];
  char acFile[SETTINGS_MAX_FILE_NAME];
  if (SYS_GetAppDataDir(acDir, sizeof(acDir)) != 0 ||
      SYS_MakePath(acFile, sizeof(acFile), nullptr, acDir, SWOVIEW_SETTINGS_FILE, nullptr) != 0) {
    SWOVIEW_ReportConnError("Could not find the folder of the settings file %s.", SWOVIEW_SETTINGS_FILE);
    return SWOVIEW_ERR_GENERAL;
  }
  return SETTINGS_Init(acFile, _OnStoreError) == 0 ? 0 : SWOVIEW_ERR_GENERAL;
}

void SWOVIEW_LoadSettings(void) {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  char acDevice[SWOVIEW_MAX_DEVICE];
  if (SETTINGS_GetString(_sSection, "Device", acDevice, sizeof(acDevice)) == 0) {
    UTIL_CopyString(s->acDevice, acDevice, sizeof(s->acDevice));
  }
  uint32_t v = 0;
  if (SETTINGS_GetHex(_sSection, "CPUFreq", &v, 0) == 0) {
    // Rounds to the nearest kHz: 1500 Hz gives 2. The 64-bit sum cannot wrap near the top of the
    // range.
    s->CPUSpeedKHz = (uint32_t)(((uint64_t)v + 500) / 1000);
  }
  uint32_t Mask = 0;
  if (SETTINGS_GetHex(_sSection, "ITMMask", &Mask, 0) == 0 && Mask != 0) {
    s->PortMask.store(Mask);
  } else {
    uint32_t Port = 0;
    SETTINGS_GetHex(_sSection, "ITMPort", &Port, 0);  /* missing: port 0 */
    // The remainder keeps the shift inside the mask: port 33 becomes port 1, mask 0x2.
    s->PortMask.store(1u << (Port % SWOVIEW_NUM_PORTS));
  }
  if (SETTINGS_GetHex(_sSection, "StayOnTop", &v, 0) == 0) {
    s->StayOnTop = (int)v;
  }
}

int SWOVIEW_SaveSettings(void) {
  const SWOVIEW_STATE* s = SWOVIEW_GetState();
  int r = 0;
  // Each write is tried even after an earlier one failed.
  r |= SETTINGS_SetString(_sSection, "Device", s->acDevice);
  r |= SETTINGS_SetHex(_sSection, "CPUFreq", s->CPUSpeedKHz * 1000u);
  r |= SETTINGS_SetHex(_sSection, "ITMMask", s->PortMask.load());
  r |= SETTINGS_SetHex(_sSection, "StayOnTop", (uint32_t)s->StayOnTop);
  return r != 0 ? SWOVIEW_ERR_GENERAL : 0;
}
