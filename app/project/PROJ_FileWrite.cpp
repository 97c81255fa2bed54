/*
 * Writing the live project into the text store. Every save rebuilds the
 * text: the store is emptied, then the keys are written section by section
 * in a fixed order (the store sorts the keys of ordinary sections; CPU
 * keeps this order). The first refused value stops the writing, and the
 * store then refuses to save, so the file on disk stays as it was.
 */
#include "PROJ_Internal.h"

#include <cstring>
#include <string>

#include "APP.h"
#include "FLASHDEV.h"
#include "INITSTEP.h"
#include "PROJFILE.h"
#include "UTIL.h"

namespace {

/* Writes keys until the first one fails. */
class WRITER {
public:
  // Once set, this stays set for the rest of the save. The methods below test it first, so after a
  // refused value no later key reaches the store, and PROJ_WriteProjectFile turns it into its
  // return value at the end.
  bool Failed = false;
  // The || stops at a true left side, so the store call itself is skipped after a failure, not
  // just its result. Callers cast unsigned counts to int32_t, so a value above 0x7FFFFFFF would
  // arrive here as a negative number.
  void Int(const char* sSection, const char* sKey, int32_t v) {
    Failed = Failed || PROJFILE_WriteInt(sSection, sKey, v) != 0;
  }
  void Hex(const char* sSection, const char* sKey, uint32_t v) {
    Failed = Failed || PROJFILE_WriteHex(sSection, sKey, v) != 0;
  }
  /* A text field of the record (its terminator not trusted), at most MaxLen characters. */
  template <size_t N>
  void Field(const char* sSection, const char* sKey, const char (&ac)[N], uint32_t MaxLen = N - 1) {
    char acCopy[N];
    // The size counts the terminator and is capped at the field's own size. With a limit of 255 on
    // a field of 512 bytes the copy gets 256 bytes; with the default limit of N - 1 it gets N.
    APP_CopyField(acCopy, MaxLen + 1 < N ? MaxLen + 1 : N, ac, N);
    Text(sSection, sKey, acCopy);
  }
  void Text(const char* sSection, const char* sKey, const char* s) {
    Failed = Failed || PROJFILE_WriteString(sSection, sKey, s) != 0;
  }
  void Bytes(const char* sSection, const char* sKey, const uint8_t* p, uint32_t n) {
    Failed = Failed || PROJFILE_WriteByteArray(sSection, sKey, p, n) != 0;
  }
};

// Writes the steps as numbered CPU keys, such as InitStep0_Action and InitStep0_Value0. The loop
// is bounded by the array size as well as by the count, so a count that is too large cannot read
// past the array.
void _WriteSteps(WRITER& W, const char* sPrefix, const PROJ_STEP* paStep, uint32_t NumSteps) {
  for (uint32_t i = 0; i < NumSteps && i < PROJ_MAX_STEPS; ++i) {
    const PROJ_STEP& s = paStep[i];
    // The longest key fits with room to spare: 8 characters of prefix, at most 10 digits, 8 for
    // "_Comment" and the terminator make 27.
    char acKey[48];
    // The action is stored by name, not by its number. A number without a table entry gets no
    // Action key, but its values and comment are still written under the same index, so the
    // following steps keep their numbers.
    if (const INITSTEP_ACTION* pAction = INITSTEP_GetAction(s.Action)) {
      PRINTF_Snprintf(acKey, sizeof(acKey), "%s%d_Action", sPrefix, (int)i);
      W.Text("CPU", acKey, pAction->sName);
    }
    PRINTF_Snprintf(acKey, sizeof(acKey), "%s%d_Value0", sPrefix, (int)i);
    W.Hex("CPU", acKey, s.Value0);
    PRINTF_Snprintf(acKey, sizeof(acKey), "%s%d_Value1", sPrefix, (int)i);
    W.Hex("CPU", acKey, s.Value1);
    PRINTF_Snprintf(acKey, sizeof(acKey), "%s%d_Comment", sPrefix, (int)i);
    W.Field("CPU", acKey, s.Comment, 255);  /* the file keeps 255 characters of a comment */
  }
}

// Writes one bank into its own section. Which keys appear depends on the bank's flags, and because
// the store was emptied first, a key left out here is absent from the file and not a leftover of
// the last save. The caller keeps i below PROJ_MAX_BANKS.
void _WriteBank(WRITER& W, const PROJ_FLASH& f, uint32_t i) {
  const PROJ_FLASH_BANK& b = f.aBanks[i];
  char acSec[16];
  PROJ__BankSection(f.NumBanks, i, acSec, sizeof(acSec));
  if (b.BankName[0] != 0) {
    W.Field(acSec, "BankName", b.BankName);
  }
  W.Hex(acSec, "BaseAddr", b.BaseAddr);
  // Chip layout and identity are written for external banks only. An auto-detecting bank stores
  // just that flag, without a device name or CheckId.
  if (!b.IsInternal) {
    W.Int(acSec, "OrgNumBits", b.OrgNumBits);
    W.Int(acSec, "OrgNumChips", b.OrgNumChips);
    if (b.AutoDetect) {
      W.Int(acSec, "AutoDetect", 1);
    } else {
      // The device goes into the file by name. An index without a name still writes the key, with
      // an empty text.
      const char* sChip = FLASHDEV_GetDeviceName((int)b.DeviceIndex);
      W.Text(acSec, "DeviceName", sChip != nullptr ? sChip : "");
      W.Int(acSec, "CheckId", b.CheckId);
    }
  }
  if (b.HasSectorInfo) {
    W.Int(acSec, "BankSelMode", b.BankSelMode);
    // The selection has two forms: a bitmap stored as a list of ranges, or a single span whose
    // first and last sector both belong to it, as PROJ_IsSectorSelected reads it.
    if (b.BankSelMode) {
      /* over the bank's real count, also for a disabled bank: its selection
       * must survive until the bank is enabled again */
      int n = PROJ__GetSectorCount(&f, i);
      // The test of W.Failed is needed because the result is assigned below, not combined with the
      // old value: without it, a range list that was written well would clear an earlier failure.
      if (n > 0 && !W.Failed) {
        int r = PROJFILE_WriteRangeList(acSec, "aRangeSel", b.aSectorSel, (uint32_t)n);
        // Only this error gets a box of its own, since the user can cure it by choosing a simpler
        // selection. Other errors just set Failed, and the caller reports the save as failed.
        if (r == PROJFILE_ERR_TOO_LONG) {
          char acName[PROJFILE_NAME_SIZE], acErr[PROJFILE_NAME_SIZE + 128];
          PROJFILE_GetFileName(acName, sizeof(acName));
          PRINTF_Snprintf(acErr, sizeof(acErr),
                          "Could not save project file [%s]\nThe sector selection of flash bank %d is too fragmented "
                          "to be stored.",
                          acName, (int)i);
          APP_ShowErrorBox(acErr);
        }
        W.Failed = r != 0;
      }
    } else {
      W.Int(acSec, "StartSector", (int32_t)b.StartSector);
      W.Int(acSec, "EndSector", (int32_t)b.EndSector);
    }
  }
  // The loader name "Default" is left out in upper or lower case, just like an empty name. The
  // length test demands the whole word: "default" is dropped, while "Default2" has 8 characters
  // and is written.
  if (b.LoaderName[0] != 0 && !(UTIL_StrLen(b.LoaderName) == 7 && UTIL_CompareNoCase(b.LoaderName, "Default") == 0)) {
    W.Field(acSec, "LoaderName", b.LoaderName);
  }
  if (b.Disabled) {
    W.Int(acSec, "Disabled", 1);
  }
}

}  // namespace

// Rebuilds the text from the live record but does not touch the disk: the caller goes on to
// PROJFILE_Save only after a return of 0. There is no check after each key, because the writer
// remembers a failure until the last line.
int PROJ_WriteProjectFile(void) {
  if (PROJFILE_Clear() != 0) {
    return PROJ_ERR_GENERAL;
  }
  const PROJ_DATA& d = PROJ__Live();
  WRITER W;
  W.Int(nullptr, "AppVersion", (int32_t)PROJ_APP_VERSION);
  W.Int(nullptr, "FileVersion", (int32_t)PROJ_FILE_VERSION);

  const PROJ_GENERAL& g = d.General;
  W.Field("GENERAL", "CurrentFile", g.CurrentFile);
  W.Field("GENERAL", "HostName", g.HostName);
  W.Hex("GENERAL", "DataFileSAddr", g.DataFileSAddr);
  W.Int("GENERAL", "ConnectMode", (int32_t)g.ConnectMode);
  W.Int("GENERAL", "USBPort", g.USBPort);
  W.Hex("GENERAL", "USBSerialNo", g.USBSerialNo);
  W.Int("GENERAL", "GUIMode", (int32_t)g.GUIMode);
  W.Int("GENERAL", "UseATEModuleSelection", g.UseATEModuleSelection);
  W.Bytes("GENERAL", "aATEModuleSel", g.aATEModuleSel, sizeof(g.aATEModuleSel));

  const PROJ_JTAG& j = d.Jtag;
  W.Int("JTAG", "MultipleTargets", (int32_t)j.Chain.MultipleTargets);
  W.Int("JTAG", "UseMaxSpeed0", j.UseMaxSpeed0);
  W.Int("JTAG", "UseMaxSpeed1", j.UseMaxSpeed1);
  W.Int("JTAG", "UseAdaptive0", j.UseAdaptive0);
  W.Int("JTAG", "UseAdaptive1", j.UseAdaptive1);
  W.Int("JTAG", "Speed0", (int32_t)j.Speed0);
  W.Int("JTAG", "Speed1", (int32_t)j.Speed1);
  W.Int("JTAG", "TAP_Number", (int32_t)j.Chain.TAP_Number);
  W.Int("JTAG", "IRLen", (int32_t)j.Chain.IRLen);
  W.Int("JTAG", "NumDevices", (int32_t)j.Chain.NumDevices);
  // Each device gets three keys numbered from 0. Both limits matter: entries beyond the count are
  // not part of the chain, and the array bound holds even if the count is too large.
  for (uint32_t i = 0; i < j.Chain.NumDevices && i < PROJ_MAX_JTAG_DEVICES; ++i) {
    char acKey[32];
    PRINTF_Snprintf(acKey, sizeof(acKey), "Device%d_Name", (int)i);
    W.Field("JTAG", acKey, j.Chain.aDevices[i].Name);
    PRINTF_Snprintf(acKey, sizeof(acKey), "Device%d_ID", (int)i);
    W.Hex("JTAG", acKey, j.Chain.aDevices[i].ID);
    PRINTF_Snprintf(acKey, sizeof(acKey), "Device%d_IRLen", (int)i);
    W.Hex("JTAG", acKey, j.Chain.aDevices[i].IRLen);
  }
  // The interface lives in the JTAG record but is stored under GENERAL. Writing it this late does
  // no harm, as the store sorts that section.
  W.Int("GENERAL", "TargetIF", j.TargetIF);

  const PROJ_CPU& c = d.Cpu;
  // The order of the calls from here to ChipName is the order of the lines in the file, so moving
  // one changes the saved text.
  W.Int("CPU", "NumInitSteps", (int32_t)c.NumInitSteps);
  _WriteSteps(W, "InitStep", c.aInitSteps, c.NumInitSteps);
  W.Int("CPU", "NumExitSteps", (int32_t)c.NumExitSteps);
  _WriteSteps(W, "ExitStep", c.aExitSteps, c.NumExitSteps);
  W.Int("CPU", "UseScriptFile", c.UseScriptFile);
  W.Field("CPU", "ScriptFile", c.ScriptFile);
  W.Hex("CPU", "RAMAddr", c.RAMAddr);
  W.Hex("CPU", "RAMSize", c.RAMSize);
  W.Int("CPU", "CheckCoreID", c.CheckCoreID);
  W.Hex("CPU", "CoreID", c.CoreID);
  W.Hex("CPU", "CoreIDMask", c.CoreIDMask);
  W.Hex("CPU", "UseAutoSpeed", c.UseAutoSpeed);
  W.Hex("CPU", "ClockSpeed", c.ClockSpeed);
  W.Int("CPU", "EndianMode", c.EndianMode);
  char acChip[256];
  // If the lookup fails, the buffer's content is not used; ChipName is then written as an empty
  // text.
  if (MCUDB_GetDeviceDisplayName((int)c.DeviceIndex, acChip, sizeof(acChip)) != 0) {
    acChip[0] = 0;
  }
  W.Text("CPU", "ChipName", acChip);

  const PROJ_FLASH& f = d.Flash;
  W.Int("FLASH", "NumBanks", (int32_t)f.NumBanks);
  for (uint32_t i = 0; i < f.NumBanks && i < PROJ_MAX_BANKS; ++i) {
    _WriteBank(W, f, i);
  }

  const PROJ_PRODUCTION& p = d.Production;
  const char* P = "PRODUCTION";
  W.Int(P, "EraseType", p.EraseType);
  // VerifyType is kept in the performance record but stored in the PRODUCTION section, so a reader
  // has to look for it there.
  W.Int(P, "VerifyType", d.Performance.VerifyType);
  W.Int(P, "StartAppType", p.StartAppType);
  W.Int(P, "AutoPerformsErase", p.AutoPerformsErase);
  W.Int(P, "AutoPerformsProgram", p.AutoPerformsProgram);
  W.Int(P, "AutoPerformsVerify", p.AutoPerformsVerify);
  W.Int(P, "AutoPerformsSecure", p.AutoPerformsSecure);
  W.Int(P, "AutoPerformsStartApp", p.AutoPerformsStartApp);
  W.Int(P, "AutoPerformsDisconnect", p.AutoPerformsDisconnect);
  W.Int(P, "EnableTargetPower", p.EnableTargetPower);
  W.Int(P, "ProgramSN", p.ProgramSN);
  W.Hex(P, "TargetPowerDelay", p.TargetPowerDelay);
  W.Hex(P, "SNAddr", p.SNAddr);
  W.Hex(P, "SNLen", p.SNLen);
  W.Hex(P, "SNValue", p.SNValue);
  W.Hex(P, "SNInc", p.SNInc);
  W.Int(P, "OverrideTimeouts", p.OverrideTimeouts);
  W.Hex(P, "TimeoutErase", p.TimeoutErase);
  W.Hex(P, "TimeoutProgram", p.TimeoutProgram);
  W.Hex(P, "TimeoutVerify", p.TimeoutVerify);
  W.Int(P, "MonitorVTref", p.MonitorVTref);
  W.Hex(P, "MonitorVTrefMin", p.MonitorVTrefMin);
  W.Hex(P, "MonitorVTrefMax", p.MonitorVTrefMax);
  W.Int(P, "EnableFixedVTref", p.EnableFixedVTref);
  W.Hex(P, "FixedVTref", p.FixedVTref);
  W.Field(P, "SerialFile", p.SerialFile);
  W.Field(P, "SNListFile", p.SNListFile);

  const PROJ_PERFORMANCE& q = d.Performance;
  // The key texts, spelling included, are part of the file format: a changed key would no longer
  // match the files already saved.
  W.Hex("PERFORMANCE", "PerfromBlankCheckPriorEraseSelectedSectors", q.PerfromBlankCheckPriorEraseSelectedSectors);
  W.Hex("PERFORMANCE", "PerfromBlankCheckPriorEraseChip", q.PerfromBlankCheckPriorEraseChip);
  W.Hex("PERFORMANCE", "DisableSkipBlankDataOnProgram", q.DisableSkipBlankDataOnProgram);
  return W.Failed ? PROJ_ERR_GENERAL : 0;
}
