/*
 * Parvi's check before a download to a stand-alone programmer: the
 * programmer models by the start of their firmware string and the core
 * families each programs in stand-alone mode, and the refusal of the FINE
 * interface. Worker thread only.
 */
#include <cstring>

#include "APP_PARVI.h"
#include "FLASH.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "PROJ.h"

namespace {

constexpr int      kTargetIFFine = 3;

/* The programmer models by the start of their firmware string, first match wins. */
struct MODEL {
  const char* sPrefix;     /* 25, 23, 25 and 25 characters */
  const char* sName;
  uint32_t    FamilyMask;  /* bit n: family n accepted */
  const char* sSentence;
};
const MODEL _aModel[] = {
    {"Zelvo Vorder ARM compiled", "Vorder ARM",
     (1u << FLASH_FAMILY_ARM7_9) | (1u << FLASH_FAMILY_CORTEX_M),
     "Only ARM7/ARM9 and Cortex-M cores are supported."},
    {"Zelvo Vorder RX compile", "Vorder RX", 1u << FLASH_FAMILY_RX, "Only Renesas RX cores are supported."},
    {"Zelvo Vorder PPC compiled", "Vorder PPC", 1u << FLASH_FAMILY_POWERPC, "Only Power PC cores are supported."},
    {"Zelvo Vorder PRO compiled", "Vorder PRO",
     (1u << FLASH_FAMILY_ARM7_9) | (1u << FLASH_FAMILY_CORTEX_M) | (1u << FLASH_FAMILY_RX) |
         (1u << FLASH_FAMILY_POWERPC),
     "Supported cores are: ARM7/ARM9, Cortex-M, RX, PowerPC."},
};

}  // namespace

const char* APP_CheckVorderCoreSupport(void) {
  static char s_acText[256];
  int Family = PROJ_GetCoreFamily();
  char acFirmware[256] = "";
  VEZOREVI_GetFirmwareString(acFirmware, sizeof(acFirmware));
  for (const MODEL& m : _aModel) {
    if (std::strncmp(acFirmware, m.sPrefix, std::strlen(m.sPrefix)) != 0) {
      continue;
    }
    if (Family >= 0 && Family < 32 && (m.FamilyMask & (1u << Family)) != 0) {
      return nullptr;
    }
    PRINTF_Snprintf(s_acText, sizeof(s_acText), "Selected CPU core is not supported by %s in stand-alone mode. %s",
                    m.sName, m.sSentence);
    return s_acText;
  }
  return nullptr;
}

const char* APP_CheckVorderDownload(void) {
  const char* sUnsupported = APP_CheckVorderCoreSupport();
  if (sUnsupported != nullptr) {
    return sUnsupported;
  }
  return PROJ_GetTargetIF() == kTargetIFFine ? "FINE interface is not supported in stand-alone mode." : nullptr;
}
