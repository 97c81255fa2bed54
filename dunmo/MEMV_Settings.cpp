/*
 * MEMV_Settings: the connection settings record, its in-memory copy and
 * the file "DunmoSettings.ini" (sections GENERAL, CPU, TIF).
 *
 * The copy is read by the connect job on the worker and written by the GUI
 * thread (the dialog's OK) and by the option handlers before any window:
 * one lock guards it. A save that changes nothing writes nothing and
 * posts nothing; a save before the main window exists writes the file only
 * (the connection is made by the dialog's OK).
 */
#include <string.h>

#include <mutex>

#include "MEMV.h"
#include "SETTINGS.h"
#include "UTIL.h"
#include "ZELVO_API.h"

namespace {

std::mutex    _Lock;  /* guards _Copy */
MEMV_SETTINGS _Copy;

void _Discard(const char*) {}

/* Copies a text into a field, the rest of the field zeroed, so that two
 * records of the same settings are equal byte for byte. */
void _SetText(char* pField, size_t Size, const char* sText) {
  memset(pField, 0, Size);
  UTIL_CopyString(pField, sText != nullptr ? sText : "", (uint32_t)Size);
}

void _GetInt(const char* sSection, const char* sKey, int32_t* pValue, int32_t Default) {
  *pValue = Default;
  (void)SETTINGS_GetInt(sSection, sKey, pValue);  /* unchanged when missing or malformed */
}

void _GetHex(const char* sSection, const char* sKey, uint32_t* pValue) {
  *pValue = 0;
  (void)SETTINGS_GetHex(sSection, sKey, pValue, 1);
}

void _GetText(const char* sSection, const char* sKey, char* pField, size_t Size) {
  char acText[MEMV_DEVICE_SIZE];
  if (SETTINGS_GetString(sSection, sKey, acText, sizeof(acText)) != 0) {
    acText[0] = 0;
  }
  _SetText(pField, Size, acText);
}

/* The name of the probe library's device 0, or nothing. */
void _DefaultDevice(MEMV_SETTINGS* p) {
  ZELVO_DEVICE_INFO Info;
  memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  if (VEZOREVI_DEVICE_GetInfo(0, &Info) == 0 && Info.sName != nullptr) {
    _SetText(p->acDevice, sizeof(p->acDevice), Info.sName);
  }
}

}  // namespace

void MEMV_OpenSettingsFile(void) {
  char acName[SETTINGS_MAX_FILE_NAME];
  char acDir[SETTINGS_MAX_FILE_NAME];
  char acPath[SETTINGS_MAX_FILE_NAME];

  if (SETTINGS_GetFileName(acName, sizeof(acName)) == 0 && acName[0] != 0) {
    return;
  }
  if (SYS_GetAppDataDir(acDir, sizeof(acDir)) != 0) {
    return;  /* no folder: every key takes its default, nothing is stored */
  }
  UTIL_CopyString(acPath, acDir, sizeof(acPath));
  UTIL_AppendString(acPath, "/", sizeof(acPath));
  UTIL_AppendString(acPath, MEMV_SETTINGS_FILE, sizeof(acPath));
  SETTINGS_Init(acPath, _Discard);
}

void MEMV_LoadSettings(MEMV_SETTINGS* p) {
  MEMV_SETTINGS s;

  memset(&s, 0, sizeof(s));
  MEMV_OpenSettingsFile();
  /* Section by section: a read adds a missing section to the text, so a
   * file written from scratch has them in this order. */
  _GetInt("GENERAL", "UseSerialNo", &s.UseSerialNo, 0);
  _GetHex("GENERAL", "USBSerialNo", &s.USBSerialNo);
  _GetInt("GENERAL", "ConnectMode", &s.ConnectMode, MEMV_CONNECT_USB);
  _GetText("GENERAL", "Nickname", s.acNickname, sizeof(s.acNickname));
  _GetText("GENERAL", "HostName", s.acHostName, sizeof(s.acHostName));
  _GetHex("GENERAL", "USBSelectType", &s.USBSelectType);
  _GetInt("CPU", "EndianMode", &s.EndianMode, 0);
  _GetText("CPU", "Device", s.acDevice, sizeof(s.acDevice));
  _GetInt("TIF", "MultipleTargets", &s.MultipleTargets, 0);
  _GetInt("TIF", "TargetIF", &s.TargetIF, MEMV_TIF_SWD);
  _GetInt("TIF", "UseMaxSpeed", &s.UseMaxSpeed, 1);
  _GetInt("TIF", "UseAdaptive", &s.UseAdaptive, 0);
  _GetInt("TIF", "Speed", &s.Speed, MEMV_DEFAULT_SPEED);
  _GetInt("TIF", "DRPre", &s.DRPre, 0);
  _GetInt("TIF", "IRPre", &s.IRPre, 0);
  if (s.Speed < 0) {
    s.Speed = MEMV_DEFAULT_SPEED;
  }
  if (s.acDevice[0] == 0) {
    _DefaultDevice(&s);
  }
  if (s.TargetIF != MEMV_TIF_JTAG) {
    s.UseAdaptive = 0;
  }
  if (s.UseAdaptive != 0 && s.UseMaxSpeed != 0) {
    s.UseMaxSpeed = 0;
  }
  {
    std::lock_guard<std::mutex> Guard(_Lock);
    _Copy = s;
  }
  *p = s;
}

int MEMV_SettingsEqual(const MEMV_SETTINGS* a, const MEMV_SETTINGS* b) {
  return a->UseSerialNo == b->UseSerialNo && a->MultipleTargets == b->MultipleTargets &&
         a->USBSerialNo == b->USBSerialNo && a->ConnectMode == b->ConnectMode && a->TargetIF == b->TargetIF &&
         a->UseMaxSpeed == b->UseMaxSpeed && a->UseAdaptive == b->UseAdaptive && a->Speed == b->Speed &&
         a->DRPre == b->DRPre && a->IRPre == b->IRPre && a->EndianMode == b->EndianMode &&
         strncmp(a->acDevice, b->acDevice, sizeof(a->acDevice)) == 0 &&
         strncmp(a->acNickname, b->acNickname, sizeof(a->acNickname)) == 0 &&
         strncmp(a->acHostName, b->acHostName, sizeof(a->acHostName)) == 0 &&
         a->USBSelectType == b->USBSelectType && a->InitRegs == b->InitRegs &&
         a->LocalhostOnly == b->LocalhostOnly;
}

void MEMV_GetSettings(MEMV_SETTINGS* p) {
  std::lock_guard<std::mutex> Guard(_Lock);
  *p = _Copy;
}

void MEMV_SaveSettings(const MEMV_SETTINGS* p) {
  MEMV_SETTINGS s = *p;

  {
    std::lock_guard<std::mutex> Guard(_Lock);
    if (MEMV_SettingsEqual(&s, &_Copy)) {
      return;
    }
  }
  MEMV_OpenSettingsFile();
  /* One batch: the file is written once, with every key or not at all. */
  SETTINGS_BeginChanges();
  SETTINGS_SetInt("GENERAL", "ConnectMode", s.ConnectMode);
  SETTINGS_SetInt("GENERAL", "UseSerialNo", s.UseSerialNo);
  SETTINGS_SetHex("GENERAL", "USBSerialNo", s.USBSerialNo);
  SETTINGS_SetString("GENERAL", "HostName", s.acHostName);
  SETTINGS_SetString("GENERAL", "Nickname", s.acNickname);
  SETTINGS_SetHex("GENERAL", "USBSelectType", s.USBSelectType);
  SETTINGS_SetString("CPU", "Device", s.acDevice);
  SETTINGS_SetInt("CPU", "EndianMode", s.EndianMode);
  SETTINGS_SetInt("TIF", "TargetIF", s.TargetIF);
  SETTINGS_SetInt("TIF", "UseMaxSpeed", s.UseMaxSpeed);
  SETTINGS_SetInt("TIF", "UseAdaptive", s.UseAdaptive);
  SETTINGS_SetInt("TIF", "Speed", s.Speed);
  SETTINGS_SetInt("TIF", "MultipleTargets", s.MultipleTargets);
  SETTINGS_SetInt("TIF", "DRPre", s.DRPre);
  SETTINGS_SetInt("TIF", "IRPre", s.IRPre);
  SETTINGS_EndChanges();
  {
    std::lock_guard<std::mutex> Guard(_Lock);
    _Copy = s;
  }
  MEMV_WINDOW* pWindow = MEMV_GetMainWindow();
  if (pWindow == nullptr) {
    return;  /* before the window: the dialog's OK connects */
  }
  MEMV_PostDisconnect();
  MEMV_RequestMemWindowClose(pWindow);
  MEMV_PostConnect();
}
