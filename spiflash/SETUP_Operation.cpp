/*
 * The OPERATION section of the SPI programmer's settings file: four
 * switches of the SPI engine with their defaults, on the framework's
 * settings store.
 */
#include "SETUP_SPI.h"

#include <stdint.h>

#include "SETTINGS.h"

namespace {

const char kSection[] = "OPERATION";

int _Get(const char* sKey, int Default) {
  int32_t v = 0;
  return SETTINGS_GetInt(kSection, sKey, &v) == 0 ? v : Default;
}

}  // namespace

int SETUP_GetAutoMode(void) { return _Get("AutoMode", 0); }
int SETUP_GetAutoDisconnect(void) { return _Get("AutoDisconnect", 0); }
int SETUP_GetAutoBlankCheck(void) { return _Get("AutoBlankCheck", 1); }
int SETUP_GetSkipBlankAreas(void) { return _Get("SkipBlankAreas", 0); }

int SETUP_SetAutoMode(int Value) { return SETTINGS_SetInt(kSection, "AutoMode", Value); }
int SETUP_SetAutoDisconnect(int Value) { return SETTINGS_SetInt(kSection, "AutoDisconnect", Value); }
int SETUP_SetAutoBlankCheck(int Value) { return SETTINGS_SetInt(kSection, "AutoBlankCheck", Value); }
int SETUP_SetSkipBlankAreas(int Value) { return SETTINGS_SetInt(kSection, "SkipBlankAreas", Value); }
