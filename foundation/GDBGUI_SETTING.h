/*
 * GDBGUI_SETTING: typed reads and writes of single keys of the settings
 * store (SETTINGS) for the settings files of the GUI programs (the GDB
 * server's ZelvoGDBServerSettings.ini, and the viewers' and the memory
 * viewer's files). A read changes its output only when the key was there
 * and could be read, so a record filled with defaults first keeps every
 * default whose key is missing or broken (a broken key is reported through
 * the store's error handler, a missing one is not). Qt-free, no state of
 * its own; the store must be open (SETTINGS_Init).
 *
 *   GDBGUI_GetIntSetting("SERVER", "GDBPort", &S.GDBPort);          // keeps 2331 when absent
 *   GDBGUI_GetStringSetting("DIALOG", "DeviceName", S.acDevice, sizeof(S.acDevice));
 */
#ifndef GDBGUI_SETTING_H
#define GDBGUI_SETTING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads a decimal key (SETTINGS_GetInt) into *pValue when it was read; 0,
 * or the store's nonzero result with *pValue unchanged. */
int GDBGUI_GetIntSetting(const char* sSection, const char* sKey, int32_t* pValue);
/* Reads key = 0x<hex> (SETTINGS_GetHex, errors reported); as above. */
int GDBGUI_GetHexSetting(const char* sSection, const char* sKey, uint32_t* pValue);
/* Reads key="text" into the buffer only when it was read whole (at most
 * BufferSize - 1 characters); a missing, broken or too long value leaves
 * the buffer as it was. Nothing for a null buffer or size 0. 0, or -1. */
int GDBGUI_GetStringSetting(const char* sSection, const char* sKey, char* sBuffer, uint32_t BufferSize);

/* SETTINGS_SetInt; SETTINGS_SetString (-1 and nothing for a null text);
 * SETTINGS_DeleteSection. Each saves the file; its result. */
int GDBGUI_SetIntSetting(const char* sSection, const char* sKey, int32_t Value);
int GDBGUI_SetStringSetting(const char* sSection, const char* sKey, const char* sText);
int GDBGUI_DeleteSection(const char* sSection);

#ifdef __cplusplus
}
#endif

#endif
