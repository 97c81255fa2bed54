/*
 * Reading a project file from the text store into the live record: the
 * defaults first, then section by section with each key's range and
 * default, the conversions of older files (old step names, old maker
 * names, derived blank checks, ConnectIP), and the checks against the probe
 * library: the device, its flash banks, its RAM and the banks' loaders.
 * Values come from outside: a number outside its range takes its default (with a warning), a text
 * that does not fit its field is refused and takes its default.
 */
#include "PROJ_Internal.h"

#include <cstring>
#include <string>

#include "APP.h"
#include "INITSTEP.h"
#include "PROBEDLL.h"
#include "PROJFILE.h"
#include "UTIL.h"

namespace {

/* Chip makers that changed their names, in the order they are applied. */
const struct {
  // Compared without regard to case against the beginning of the device name, so it must be the
  // complete old maker name without the blank that follows.
  const char* sOld;
  const char* sNew;
} _aMakerRename[] = {
    {"Actel", "Microsemi"},      {"Freescale", "NXP"},         {"Energy Micro", "Silicon Labs"},
    {"Ember", "Silicon Labs"},   {"Atmel", "Microchip"},       {"Spansion", "Infineon"},
    {"Fujitsu", "Infineon"},     {"Cypress", "Infineon"},      {"Quintic", "NXP"},
    {"Luminary", "Texas Instruments"}, {"TI", "Texas Instruments"},
};

/* Older init-step names that are a reset of a given type. */
const struct {
  const char* sName;
  // Stored in the step's Value0 when the old name is replaced by "Reset".
  uint32_t    ResetType;
} _aOldReset[] = {{"Reset BP@0", 1}, {"Reset ADI", 2}, {"Reset WP", 4}, {"Reset DBGRQ", 5}, {"Reset SOFT", 6}};

// Index of the loader information function for ZELVO_GetpFunc; it must match the type
// ZELVO_ENTRY_LOADER_INFO used for the cast.
const uint32_t kEntryLoaderInfo = 59;

/* A text field: the file's text, or the default when it is missing or
 * does not fit (the store has shown why). */
template <size_t N>
void _ReadText(const char* sSection, const char* sKey, char (&ac)[N], uint32_t MaxLen = N - 1, const char* sDefault = "") {
  // The smaller of the two limits wins, counting the terminating NUL. A MaxLen of 255 gives 256
  // bytes, unless the field itself is smaller.
  uint32_t Size = MaxLen + 1 < N ? MaxLen + 1 : (uint32_t)N;
  std::memset(ac, 0, N);
  if (PROJFILE_ReadString(sSection, sKey, ac, Size) != 0) {
    std::memset(ac, 0, N);
    UTIL_CopyString(ac, sDefault, Size);
  }
}

uint32_t _U32(const char* sSection, const char* sKey, uint32_t Min, uint32_t Max, uint32_t Default) {
  uint32_t v = 0;
  PROJ_ReadIntOrDefault(sSection, sKey, &v, Min, Max, Default);
  return v;
}

// Like _U32 but for byte fields, so Max has to fit in 8 bits.
uint8_t _U8(const char* sSection, const char* sKey, uint32_t Min, uint32_t Max, uint32_t Default) {
  uint8_t v = 0;
  PROJ_ReadByteOrDefault(sSection, sKey, &v, Min, Max, Default);
  return v;
}

std::string _VersionText(uint32_t Version) {
  UTIL_VERSION_INFO v;
  UTIL_DecodeVersion(&v, Version);
  char ac[48];
  // The minor number is padded to two digits: major 7 and minor 5 become "V7.05", followed by the
  // revision text.
  PRINTF_Snprintf(ac, sizeof(ac), "V%d.%.2d%s", v.Major, v.Minor, v.acRevision);
  return ac;
}

// Collects the values in a fresh record and hands it over in one go. The other section readers
// work the same way.
void _ReadGeneral(void) {
  auto p = PROJ__New<PROJ_GENERAL>();
  const char* S = "GENERAL";
  _ReadText(S, "CurrentFile", p->CurrentFile);
  _ReadText(S, "HostName", p->HostName);
  p->DataFileSAddr = _U32(S, "DataFileSAddr", 0, 0xFFFFFFFFu, 0);
  // If ConnectMode cannot be read, ConnectIP decides: 1 becomes mode 2, and anything else mode 0.
  if (PROJ_ReadIntOrDefault(S, "ConnectMode", &p->ConnectMode, 0, 2, 0) != 0) {
    p->ConnectMode = _U32(S, "ConnectIP", 0, 1, 0) == 1 ? 2 : 0;  /* the older key */
  }
  p->USBPort = _U8(S, "USBPort", 0, 3, 0);
  p->USBSerialNo = _U32(S, "USBSerialNo", 0, 0xFFFFFFFFu, 0);
  p->GUIMode = _U32(S, "GUIMode", 0, 1, 0);
  p->UseATEModuleSelection = _U8(S, "UseATEModuleSelection", 0, 1, 0);
  PROJFILE_ReadByteArray(S, "aATEModuleSel", p->aATEModuleSel, sizeof(p->aATEModuleSel));
  PROJ_SetGeneralSettings(p.get());
}

// The target interface comes from the section GENERAL although it is part of this record; all
// other keys are under JTAG.
void _ReadJtag(void) {
  auto p = PROJ__New<PROJ_JTAG>();
  const char* S = "JTAG";
  p->TargetIF = _U8("GENERAL", "TargetIF", 0, 17, 0);  /* first: the speeds' default depends on it */
  // The default applies to both speeds: 1000 for FINE, 4000 for every other interface.
  uint32_t Speed = p->TargetIF == UTIL_TIF_FINE ? 1000 : 4000;
  p->Chain.MultipleTargets = _U32(S, "MultipleTargets", 0, 2, 0);
  p->UseMaxSpeed0 = _U8(S, "UseMaxSpeed0", 0, 1, 0);
  p->UseMaxSpeed1 = _U8(S, "UseMaxSpeed1", 0, 1, 0);
  p->UseAdaptive0 = _U8(S, "UseAdaptive0", 0, 1, 0);
  p->UseAdaptive1 = _U8(S, "UseAdaptive1", 0, 1, 0);
  p->Speed0 = _U32(S, "Speed0", 1, 100000, Speed);
  p->Speed1 = _U32(S, "Speed1", 1, 100000, Speed);
  p->Chain.TAP_Number = _U32(S, "TAP_Number", 0, 32, 0);
  p->Chain.IRLen = _U32(S, "IRLen", 0, 255, 0);
  // The limit PROJ_MAX_JTAG_DEVICES bounds the loop below, which writes to aDevices by this count.
  p->Chain.NumDevices = _U32(S, "NumDevices", 0, PROJ_MAX_JTAG_DEVICES, 0);
  for (uint32_t i = 0; i < p->Chain.NumDevices; ++i) {
    char acKey[32];
    // Each device has three keys with its number in them, such as Device0_Name, Device0_ID and
    // Device0_IRLen.
    PRINTF_Snprintf(acKey, sizeof(acKey), "Device%d_Name", (int)i);
    _ReadText(S, acKey, p->Chain.aDevices[i].Name);
    PRINTF_Snprintf(acKey, sizeof(acKey), "Device%d_ID", (int)i);
    p->Chain.aDevices[i].ID = _U32(S, acKey, 0, 0xFFFFFFFFu, 0);
    PRINTF_Snprintf(acKey, sizeof(acKey), "Device%d_IRLen", (int)i);
    p->Chain.aDevices[i].IRLen = _U32(S, acKey, 0, 0xFFFFFFFFu, 0);
  }
  PROJ_SetJTAGSettings(p.get());
}

// Fills two records together, because the conversion of older files at the end needs the erase
// type of one to derive the blank checks of the other.
void _ReadProductionAndPerformance(void) {
  auto p = PROJ__New<PROJ_PRODUCTION>();
  PROJ_PERFORMANCE q = {0, 0, 0, 0};
  const char* S = "PRODUCTION";
  p->EraseType = _U8(S, "EraseType", 1, 4, 1);
  // Belongs to the performance record but is stored in the file's PRODUCTION section.
  q.VerifyType = _U8(S, "VerifyType", 1, 2, 1);
  p->StartAppType = _U8(S, "StartAppType", 0, 1, 0);
  p->AutoPerformsErase = _U8(S, "AutoPerformsErase", 0, 1, 1);
  p->AutoPerformsProgram = _U8(S, "AutoPerformsProgram", 0, 1, 1);
  p->AutoPerformsVerify = _U8(S, "AutoPerformsVerify", 0, 1, 1);
  p->AutoPerformsSecure = _U8(S, "AutoPerformsSecure", 0, 1, 0);
  p->AutoPerformsStartApp = _U8(S, "AutoPerformsStartApp", 0, 1, 0);
  p->AutoPerformsDisconnect = _U8(S, "AutoPerformsDisconnect", 0, 1, 0);
  p->EnableTargetPower = _U8(S, "EnableTargetPower", 0, 7, 1);
  p->ProgramSN = _U8(S, "ProgramSN", 0, 1, 0);
  p->TargetPowerDelay = _U32(S, "TargetPowerDelay", 0, 10000, 20);
  p->SNAddr = _U32(S, "SNAddr", 0, 0xFFFFFFFFu, 0);
  p->SNLen = _U32(S, "SNLen", 0, 32, 8);
  p->SNValue = _U32(S, "SNValue", 0, 0xFFFFFFFFu, 1);
  p->SNInc = _U32(S, "SNInc", 0, 0xFFFFFFFFu, 1);
  p->OverrideTimeouts = _U8(S, "OverrideTimeouts", 0, 1, 0);
  p->TimeoutErase = _U32(S, "TimeoutErase", 0, 0xFFFFFFFFu, 15000);
  p->TimeoutProgram = _U32(S, "TimeoutProgram", 0, 0xFFFFFFFFu, 10000);
  p->TimeoutVerify = _U32(S, "TimeoutVerify", 0, 0xFFFFFFFFu, 10000);
  p->MonitorVTref = _U8(S, "MonitorVTref", 0, 1, 0);
  p->MonitorVTrefMin = _U32(S, "MonitorVTrefMin", 0, 0xFFFFFFFFu, 1000);
  p->MonitorVTrefMax = _U32(S, "MonitorVTrefMax", 0, 0xFFFFFFFFu, 5500);
  p->EnableFixedVTref = _U8(S, "EnableFixedVTref", 0, 1, 0);
  p->FixedVTref = _U32(S, "FixedVTref", 0, 0xFFFFFFFFu, 3300);
  _ReadText(S, "SerialFile", p->SerialFile);
  _ReadText(S, "SNListFile", p->SNListFile);

  const char* P = "PERFORMANCE";
  // The spelling of this key and the next is part of the file format. Correcting it here would
  // make existing files lose these settings.
  int rSectors = PROJ_ReadByteOrDefault(P, "PerfromBlankCheckPriorEraseSelectedSectors",
                                      &q.PerfromBlankCheckPriorEraseSelectedSectors, 0, 1, 0);
  int rChip = PROJ_ReadByteOrDefault(P, "PerfromBlankCheckPriorEraseChip", &q.PerfromBlankCheckPriorEraseChip, 0, 1, 0);
  q.DisableSkipBlankDataOnProgram = _U8(P, "DisableSkipBlankDataOnProgram", 0, 1, 0);
  // One missing key is enough: both checks are then derived, even if the other one was read. Erase
  // type 2 gives both checks and becomes type 1; types 3 and 4 become 3; type 1 stays and has no
  // check before erasing sectors.
  if (rSectors != 0 || rChip != 0) {  /* derived from the older meaning of the erase type */
    // Must come before the erase type is rewritten below, as it depends on the old value.
    q.PerfromBlankCheckPriorEraseSelectedSectors = p->EraseType == 1 ? 0 : 1;
    q.PerfromBlankCheckPriorEraseChip = 1;
    p->EraseType = p->EraseType == 2 ? 1 : p->EraseType >= 3 ? 3 : p->EraseType;
  }
  PROJ_SetProductionSettings(p.get());
  PROJ_SetPerformanceSettings(&q);
}

// Reads one step list from the section CPU; paStep needs room for PROJ_MAX_STEPS entries.
// OldResets turns on the conversion of old reset names, which the caller asks for with the init
// steps only.
void _ReadSteps(const char* sPrefix, PROJ_STEP* paStep, uint32_t* pNum, bool OldResets) {
  char acKey[48];
  PRINTF_Snprintf(acKey, sizeof(acKey), "Num%sSteps", sPrefix);
  uint32_t NumInFile = _U32("CPU", acKey, 0, PROJ_MAX_STEPS, 0);
  uint32_t n = 0;
  for (uint32_t i = 0; i < NumInFile; ++i) {
    // Two counters are in use: i numbers the steps in the file and n those kept. If the second of
    // three steps is unknown, the third one moves to slot 1 and *pNum becomes 2.
    PROJ_STEP& s = paStep[n];
    char acAction[256];
    PRINTF_Snprintf(acKey, sizeof(acKey), "%sStep%d_Action", sPrefix, (int)i);
    _ReadText("CPU", acKey, acAction);
    PRINTF_Snprintf(acKey, sizeof(acKey), "%sStep%d_Value0", sPrefix, (int)i);
    s.Value0 = _U32("CPU", acKey, 0, 0xFFFFFFFFu, 0);
    PRINTF_Snprintf(acKey, sizeof(acKey), "%sStep%d_Value1", sPrefix, (int)i);
    s.Value1 = _U32("CPU", acKey, 0, 0xFFFFFFFFu, 0);
    PRINTF_Snprintf(acKey, sizeof(acKey), "%sStep%d_Comment", sPrefix, (int)i);
    _ReadText("CPU", acKey, s.Comment, 255);
    for (const auto& r : _aOldReset) {
      // No break is needed: once the action reads "Reset", it equals none of the remaining old
      // names.
      if (OldResets && strcmp(acAction, r.sName) == 0) {
        UTIL_CopyString(acAction, "Reset", sizeof(acAction));
        s.Value0 = r.ResetType;
      }
    }
    int a = INITSTEP_FindAction(acAction);
    if (a < 0) {  /* an action this program does not know is dropped */
      // The key is put together again because acKey holds the name of the comment key by now.
      PRINTF_Snprintf(acKey, sizeof(acKey), "%sStep%d_Action", sPrefix, (int)i);
      PROJ_WarnInvalidValue("CPU", acKey, acAction);
      // The values and the comment were already written to the slot. It is cleared because the
      // next step may reuse it, or it remains behind the end of the list.
      std::memset(&s, 0, sizeof(s));
      continue;
    }
    s.Action = (uint32_t)a;
    ++n;
  }
  *pNum = n;
}

/* The core of a legacy project's generic device. */
const char* _GenericDeviceOfCore(uint32_t Core) {
  static const struct {
    uint32_t    Core;
    const char* sName;
  } aCore[] = {
      {0x7FFFFFF, "ARM7"},          {0x9FFFFFF, "ARM9"},          {0xBFFFFFF, "ARM11"},
      {0xF0000FF, "Cortex-A5"},     {0x80800FF, "Cortex-A7"},     {0x80000FF, "Cortex-A8"},
      {0x80900FF, "Cortex-A9"},     {0x80A00FF, "Cortex-A12"},    {0x80B00FF, "Cortex-A15"},
      {0x80C00FF, "Cortex-A17"},    {0x1406FFFF, "Cortex-A32"},   {0x1403FFFF, "Cortex-A35"},
      {0x1408FFFF, "Cortex-A520"},  {0x1400FFFF, "Cortex-A53"},   {0x1405FFFF, "Cortex-A55"},
      {0x1401FFFF, "Cortex-A57"},   {0x1402FFFF, "Cortex-A72"},   {0x1407FFFF, "Cortex-A76"},
      {0x1404FFFF, "Cortex-A52"},   {0x60000FF, "Cortex-M0"},     {0x10000FF, "Cortex-M1"},
      {0x30000FF, "Cortex-M3"},     {0xE0000FF, "Cortex-M4"},     {0xE0100FF, "Cortex-M7"},
      {0xC0000FF, "Cortex-R4"},     {0xC0100FF, "Cortex-R5"},     {0xC0200FF, "Cortex-R8"},
      {0xC0300FF, "Cortex-R7"},     {0xDFFFFFF, "RX"},            {0xD20FFFF, "RX111"},
      {0xD10FFFF, "RX210"},         {0xD00FFFF, "RX610"},         {0xD01FFFF, "RX62N"},
      {0xD02FFFF, "RX62T"},         {0xD04FFFF, "RX630"},         {0xD03FFFF, "RX63N"},
      {0xD05FFFF, "RX63T"},         {0xD30FFFF, "RX64M"},
  };
  // 0xFFFFFFFF is what the caller passes when the file has no Core key; it is treated as ARM7. A
  // core missing from the table ends up as ARM7 as well.
  Core = Core == 0xFFFFFFFFu ? 0x7FFFFFF : Core;
  for (const auto& c : aCore) {
    if (c.Core == Core) {
      return c.sName;
    }
  }
  return "ARM7";
}

/* The file's device into the working copy: 0, or -1 after the box. */
int _ReadDevice(PROJ_CPU* pCpu, uint32_t FileVersion, bool* pChanged) {
  // Only files of version 1 or lower can ask for a generic device, and only with HasInternalFlash
  // set to 0. A missing key counts as 1 and leads to the chip name.
  if (FileVersion <= 1 && _U32("CPU", "HasInternalFlash", 0, 1, 1) == 0) {
    int i = MCUDB_FindDevice(_GenericDeviceOfCore(_U32("CPU", "Core", 0, 0xFFFFFFFFu, 0xFFFFFFFFu)));
    // If the database has no such generic device, entry 0 is taken instead, so this path does not
    // fail.
    PROJ__TakeDevice(pCpu, i < 0 ? 0 : i);
    if (i < 0) {
      pCpu->DllDeviceIndex = 0;
    }
    return 0;
  }
  char acChip[256];
  _ReadText("CPU", "ChipName", acChip);
  // The loop does not stop at a match, so the order of the table counts. At present no new name
  // begins with an old name further down, so a name is not changed twice.
  for (const auto& r : _aMakerRename) {
    uint32_t n = UTIL_StrLen(r.sOld);
    // The length is tested first, so that a chip name shorter than the old maker name cannot
    // match.
    if (UTIL_StrNLen(acChip, n) == n && UTIL_CompareNoCaseN(acChip, r.sOld, n) == 0) {
      const char* sRest = acChip + n;
      sRest += *sRest != 0 ? 1 : 0;  /* the blank behind the old name */
      char acNew[256];
      // Only the maker's part changes: "Freescale ABC" leaves "ABC" as the rest and becomes "NXP
      // ABC".
      PRINTF_Snprintf(acNew, sizeof(acNew), "%s %s", r.sNew, sRest);
      UTIL_CopyString(acChip, acNew, sizeof(acChip));
      APP_LogOutf("Project changed: Vendor name has been updated from \"%s\" to \"%s\"", r.sOld, r.sNew);
      *pChanged = true;
    }
  }
  int i = MCUDB_FindDevice(acChip);
  // The chip name is checked after the renaming, so the message shows the new maker name. Without
  // a known device the project is not opened.
  if (i < 0) {
    char acErr[320];
    PRINTF_Snprintf(acErr, sizeof(acErr), "Project error: Unknown device specified (%s).", acChip);
    APP_ShowErrorBox(acErr);
    return PROJ_ERR_GENERAL;
  }
  PROJ__TakeDevice(pCpu, i);
  return 0;
}

/* The loader check of every internal bank: 0, 1 when a loader was
 * replaced, -1 when the user closes the project (or the library cannot
 * check loaders). */
int _CheckLoaders(const PROJ_CPU* pCpu, PROJ_FLASH* pFlash) {
  auto* pf = reinterpret_cast<ZELVO_ENTRY_LOADER_INFO*>(ZELVO_GetpFunc(kEntryLoaderInfo));
  if (pf == nullptr) {
    APP_ShowErrorBox("Project error: Failed to check and verify flash bank loader information. Please make sure to "
                     "use the right Zelvo DLL version.");
    return PROJ_ERR_GENERAL;
  }
  // Asks the library about a loader at this address with a freshly cleared structure each time. A
  // negative answer means the loader is refused.
  auto IsValid = [&](uint32_t Base, const char* sLoader) {
    ZELVO_LOADER_INFO Info;
    std::memset(&Info, 0, sizeof(Info));
    Info.SizeOfStruct = sizeof(Info);
    return pf((int32_t)pCpu->DllDeviceIndex, Base, sLoader, &Info) >= 0;
  };
  int Changed = 0;
  for (uint32_t i = 0; i < pFlash->NumBanks && i < PROJ_MAX_BANKS; ++i) {
    PROJ_FLASH_BANK& b = pFlash->aBanks[i];
    // External banks are passed over here; just the internal ones are checked against the device's
    // loaders.
    if (!b.IsInternal || IsValid(b.BaseAddr, b.LoaderName)) {
      continue;
    }
    // The replacement is "Default" if the library accepts it, otherwise the first loader it lists
    // for this address. If it lists none, the name is "Default" after all.
    std::string sReplace = "Default";
    if (!IsValid(b.BaseAddr, "Default")) {
      const char* s = ZELVO_DEVICE_GetLoaderName((int32_t)pCpu->DllDeviceIndex, b.BaseAddr, 0);
      sReplace = s != nullptr && s[0] != 0 ? s : "Default";
    }
    // Only for the message: a loader with another name is shown to the user, whereas "Default" is
    // already covered by the wording.
    std::string sNamed = sReplace == "Default" ? "" : "\n\"" + sReplace + "\" ";
    char acText[1024];
    PRINTF_Snprintf(acText, sizeof(acText),
                    "The project file specifies an invalid loader for flash bank no. %d:\n'%s' @ 0x%X, specified "
                    "loader '%s'.\n\nChange the specified loader to the default%s?",
                    (int)i, b.BankName, b.BaseAddr, b.LoaderName, sNamed.c_str());
    // 0 is the first button, which accepts the replacement. Any other answer ends the check at
    // once, and the caller then drops its working copy of the banks.
    if (APP_MessageBox("Project change required", nullptr, acText, "Use default loader and continue", "Close project",
                       1, nullptr, nullptr, APP_BOX_QUESTION, -1, -1) != 0) {
      return PROJ_ERR_GENERAL;
    }
    UTIL_CopyString(b.LoaderName, sReplace.c_str(), sizeof(b.LoaderName));
    PROJ_MarkModified();
    APP_LogOutf("Updated specified flash loader for flash bank no. %d ('%s') to '%s'.", (int)i, b.BankName,
                b.LoaderName);
    Changed = 1;
  }
  return Changed;
}

}  // namespace

// RAMAddr and RAMSize must already hold the file's values, because they are compared with the
// device's RAM here. A size of 0x8000 in the file against 0x10000 in the device sets UseCustomRAM,
// even if the addresses agree.
void PROJ__TakeDevice(PROJ_CPU* pCpu, int DeviceIndex) {
  pCpu->DeviceIndex = (uint32_t)DeviceIndex;
  int Dll = MCUDB_GetDLLIndex(DeviceIndex);
  pCpu->DllDeviceIndex = Dll < 0 ? 0 : (uint32_t)Dll;
  APP__GetDeviceRAM(DeviceIndex, &pCpu->DeviceRAMAddr, &pCpu->DeviceRAMSize);
  pCpu->UseCustomRAM = pCpu->RAMAddr != pCpu->DeviceRAMAddr || pCpu->RAMSize != pCpu->DeviceRAMSize ? 1 : 0;
}

// Returns 0 when the file was read as it stands, 1 when something was adapted to the library, and
// PROJ_ERR_GENERAL when it cannot be opened. CPU and flash settings reach the live record only
// after every check has passed; the general, JTAG and production settings are stored earlier.
int PROJ_ReadProjectFile(void) {
  PROJ_SetDefaults();
  PROJ_DATA& d = PROJ__Live();
  d.AppVersion = _U32(nullptr, "AppVersion", 0, 0xFFFFFFFFu, PROJ_APP_VERSION);
  // A file without this key counts as version 1 and takes the conversions for old files.
  d.FileVersion = _U32(nullptr, "FileVersion", 0, 0xFFFFFFFFu, 1);
  // The format version decides whether the file can be opened. A newer program version with a
  // known format is just logged further down.
  if (d.FileVersion > PROJ_FILE_VERSION) {
    std::string sFile = _VersionText(d.AppVersion), sOwn = _VersionText(PROJ_APP_VERSION);
    char acText[1024];
    PRINTF_Snprintf(acText, sizeof(acText),
                    "The Parvi project you are trying to open is from a version of Parvi (%s) which is newer than "
                    "this one (%s).\nThe project file cannot be opened due to changes in the project file "
                    "format.\n\nParvi %s or newer must be used to open this project.\n\n%s",
                    sFile.c_str(), sOwn.c_str(), sFile.c_str(), APP_HELP_TEXT);
    APP_ShowWarningBox(acText);
    APP_LogOutf("Project file format version is %u, %s supports max. file format version %d.", d.FileVersion,
                APP_GetProductVersion(), (int)PROJ_FILE_VERSION);
    return PROJ_ERR_GENERAL;
  }
  if (d.AppVersion > PROJ_APP_VERSION) {
    APP_LogOutf("The Parvi project was saved with a version of Parvi (%s) which is newer than this version of Parvi "
                "(%s).",
                _VersionText(d.AppVersion).c_str(), _VersionText(PROJ_APP_VERSION).c_str());
  }
  // A cut file is reported but still read; keys that are missing take their defaults.
  if (PROJFILE_IsCut()) {
    char acName[PROJFILE_NAME_SIZE];
    PROJFILE_GetFileName(acName, sizeof(acName));
    char acText[PROJFILE_NAME_SIZE + 96];
    PRINTF_Snprintf(acText, sizeof(acText), "Project file [%s] is cut: it ends in the middle of a section", acName);
    APP_Report(nullptr, 1, acText);
  }
  _ReadGeneral();
  _ReadJtag();
  _ReadProductionAndPerformance();

  // CPU and flash are built in working copies, since the device, bank, RAM and loader checks below
  // may still change or reject them.
  auto pCpu = PROJ__New<PROJ_CPU>();
  _ReadSteps("Init", pCpu->aInitSteps, &pCpu->NumInitSteps, true);
  _ReadSteps("Exit", pCpu->aExitSteps, &pCpu->NumExitSteps, false);
  const char* S = "CPU";
  pCpu->UseScriptFile = _U8(S, "UseScriptFile", 0, 1, 0);
  _ReadText(S, "ScriptFile", pCpu->ScriptFile);
  // The RAM keys have to be read before _ReadDevice, which compares them with the device's RAM.
  pCpu->RAMAddr = _U32(S, "RAMAddr", 0, 0xFFFFFFFFu, 0);
  pCpu->RAMSize = _U32(S, "RAMSize", 1024, 0xFFFFFFFFu, 0x8000);
  pCpu->CheckCoreID = _U8(S, "CheckCoreID", 0, 1, 0);
  pCpu->CoreID = _U32(S, "CoreID", 0, 0xFFFFFFFFu, 0);
  pCpu->CoreIDMask = _U32(S, "CoreIDMask", 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
  pCpu->UseAutoSpeed = _U8(S, "UseAutoSpeed", 0, 1, 1);
  pCpu->ClockSpeed = _U32(S, "ClockSpeed", 0, 0xFFFFFFFFu, 0);
  pCpu->EndianMode = _U8(S, "EndianMode", 0, 1, 0);

  bool Changed = false;
  if (_ReadDevice(pCpu.get(), d.FileVersion, &Changed) != 0) {
    return PROJ_ERR_GENERAL;
  }
  auto pFlash = PROJ__New<PROJ_FLASH>();
  // Banks of the current format are matched with the device's banks. Any other version that gets
  // this far is older and goes through the legacy reader.
  if (d.FileVersion == PROJ_FILE_VERSION) {
    int r = PROJ_CheckBankInfoUpdate(pCpu.get(), pFlash.get(), 0);
    if (r < 0) {
      return PROJ_ERR_GENERAL;
    }
    Changed |= r == 1;
  } else {
    PROJ__ReadLegacyBanks(pCpu.get(), pFlash.get());
  }
  // Needs the device chosen above. Like the bank check, it answers with a negative value to stop
  // and 1 for a change.
  int r = PROJ_CheckRAMInfoUpdate(pCpu.get());
  if (r < 0) {
    return PROJ_ERR_GENERAL;
  }
  Changed |= r == 1;
  // Comes after the banks are final, because it needs their base addresses and loader names as
  // well as the library's device index.
  r = _CheckLoaders(pCpu.get(), pFlash.get());
  if (r < 0) {
    return PROJ_ERR_GENERAL;
  }
  Changed |= r == 1;
  PROJ_SetCpuSettings(pCpu.get());
  PROJ_SetFlashSettings(pFlash.get());
  // Changed gathers the renamed maker, rebuilt banks, adapted RAM and replaced loaders, so the
  // caller learns of a change from any of them.
  return Changed ? 1 : 0;
}
