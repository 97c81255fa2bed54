/* QVIEW_Settings: the two records' defaults and their settings file. Keys
 * are read in one fixed order and written in the same order (with
 * "FontSize" before "iTerm"); a missing or broken key keeps its default, a
 * text longer than its field is cut to the field. A file without "IsQt"
 * was written by an older edition, which stored some texts without quotes:
 * those four are rewritten in quotes before anything is read. */
#include <stdlib.h>
#include <string.h>

#include "GDBGUI_SETTING.h"
#include "PRINTF.h"
#include "QVIEW.h"
#include "QVIEW_GUI.h"
#include "SETTINGS.h"
#include "SYS.h"
#include "UTIL.h"

// Holds the settings used by the whole viewer and moves them between memory and the settings file.
// Loading opens the store, sets the defaults and then lets each key found in the file replace its
// field, so the defaults must come before the first read into the record. Saving writes the fields
// back through the same store. The connection part is a separate heap record behind pConn, which
// may be null when memory ran out; load and save then skip its keys.
QVIEW_SETTINGS QVIEW_Settings;

namespace {

// These names and the key texts below are the file's format: changing one in the load or the save
// alone loses the stored value.
constexpr char kWindow[] = "Window", kZelvo[] = "Zelvo", kInput[] = "Input", kOutput[] = "Output",
               kTerminals[] = "Terminals", kLogging[] = "Logging";

/* The texts an older edition wrote without quotes. */
const char* const _asUnquoted[] = {"Host", "Device", "Script", "QuorlAddr"};

void _GetInt(const char* sSection, const char* sKey, int32_t* pValue) { GDBGUI_GetIntSetting(sSection, sKey, pValue); }

// The store knows signed integers only, so the value passes through int32_t with its bits kept. A
// SerialNo of 4000000000 is saved as -294967296 and cast back to 4000000000 here.
void _GetU32(const char* sSection, const char* sKey, uint32_t* pValue) {
  int32_t v = (int32_t)*pValue;
  if (GDBGUI_GetIntSetting(sSection, sKey, &v) == 0) {
    *pValue = (uint32_t)v;
  }
}

/* The one-byte fields are integers in the file; they keep the low byte. */
void _GetByte(const char* sSection, const char* sKey, uint8_t* pValue) {
  int32_t v = *pValue;
  // A stored 257 becomes 1 and a stored 256 becomes 0; when the read fails, the field is not
  // touched.
  if (GDBGUI_GetIntSetting(sSection, sKey, &v) == 0) {
    *pValue = (uint8_t)v;
  }
}

/* A text cut to its field: read whole into a larger buffer, then copied. */
void _GetText(const char* sSection, const char* sKey, char* sField, uint32_t FieldSize) {
  char ac[4096];
  // The field is written only after a successful read, so a failed one cannot damage the default
  // in it.
  if (SETTINGS_GetString(sSection, sKey, ac, sizeof(ac)) == 0) {
    UTIL_CopyString(sField, ac, FieldSize);
  }
}

// Numbers start at 0. "Terminal_15" takes 12 bytes with its end, so the callers' 16 bytes are
// enough.
void _TerminalKey(char* sKey, uint32_t Size, int i) { UTIL_Snprintf(sKey, (int32_t)Size, "Terminal_%d", i); }

/* An older edition's texts, rewritten in quotes. */
void _Migrate(void) {
  for (const char* sKey : _asUnquoted) {
    char ac[QVIEW_TEXT_SIZE];
    size_t n = 0;
    // The raw read keeps the quotes, which is what tells an old text from a new one. A key that
    // cannot be read is skipped and not created.
    if (SETTINGS_GetRawString(kZelvo, sKey, ac, sizeof(ac)) != 0) {
      continue;
    }
    n = strlen(ac);
    // The length test comes first: an empty text would otherwise index before the buffer, and a
    // single quote character would count as both opening and closing quote.
    if (n >= 2 && ac[0] == '"' && ac[n - 1] == '"') {
      continue;  /* in quotes already: the store would refuse a text holding them */
    }
    // Storing the same text through SETTINGS_SetString puts it in quotes, so the normal text reads
    // that follow can take it.
    SETTINGS_SetString(kZelvo, sKey, ac);
  }
}

}  // namespace

void QVIEW_OnSettingsError(const char* sText) { QVIEW_GuiSettingsError(sText); }

// Returns 0 at once when the store already has a file name, so repeated calls keep the file chosen
// first. Otherwise the path is built from the application data folder, and -1 means that no path
// could be made.
int QVIEW_OpenSettingsFile(void) {
  char acPath[SETTINGS_MAX_FILE_NAME];
  char acDir[SYS_MAX_PATH];
  if (SETTINGS_GetFileName(acPath, sizeof(acPath)) == 0 && acPath[0] != '\0') {
    return 0;
  }
  if (SYS_GetAppDataDir(acDir, sizeof(acDir)) != 0 ||
      SYS_MakeAbsPath(acDir, QVIEW_SETTINGS_FILE_NAME, acPath, sizeof(acPath)) < 0) {
    QVIEW_OnSettingsError("Could not find the folder of the settings file " QVIEW_SETTINGS_FILE_NAME ".");
    return -1;
  }
  return SETTINGS_Init(acPath, QVIEW_OnSettingsError);
}

// Resets a record to its defaults and allocates the connection record on first use. The old pConn
// is read before anything is cleared, so the record passed in must be zeroed, as a global is, or
// have been through here before.
void QVIEW_SetDefaults(QVIEW_SETTINGS* p) {
  QVIEW_CONN_CONFIG* pConn = p->pConn;  /* the record lives for the process */
  // Clearing wipes pConn too, hence the copy taken above; without it each reset would lose the
  // connection record. Fields not named below keep the 0 set here.
  memset(p, 0, sizeof(*p));
  if (pConn == nullptr) {
    pConn = static_cast<QVIEW_CONN_CONFIG*>(calloc(1, sizeof(QVIEW_CONN_CONFIG)));
  }
  p->pConn = pConn;
  p->FrameX = p->FrameY = p->FrameW = p->FrameH = -1;
  p->Screen = -1;
  p->RetrySend = 1;
  p->EOLMode = QVIEW_EOL_LF;
  p->EchoInput = (int32_t)QVIEW_ECHO_ALL_TERMINALS;
  p->BufferSize = 500;
  p->OpenOnOutput = 1;
  p->AutoScroll = 1;
  p->FontSize = 10;
  p->DarkColours = 1;
  if (pConn == nullptr) {
    return;  /* no memory: the program then runs without a connection record */
  }
  // The record may be reused from an earlier call, so old values are cleared before the defaults
  // go in.
  memset(pConn, 0, sizeof(*pConn));
  pConn->Reconnect = 1;
  pConn->HostIF = 1;
  pConn->TargetIF = 1;
  pConn->Speed = 4000;
  UTIL_CopyString(pConn->acDevice, "unspecified", sizeof(pConn->acDevice));
}

// Fills the record from the file, on top of fresh defaults. Each call starts from the defaults
// again, so values changed in memory but not saved are lost.
void QVIEW_LoadSettings(QVIEW_SETTINGS* p) {
  QVIEW_OpenSettingsFile();
  QVIEW_SetDefaults(p);
  // Starting from 0 makes a missing key look like an older file, which triggers the rewrite.
  int32_t IsQt = 0;
  GDBGUI_GetIntSetting(kWindow, "IsQt", &IsQt);
  if (IsQt == 0) {
    // This has to run before the text keys are read further down, since they expect quoted texts.
    _Migrate();
  }
  p->IsQt = (uint8_t)IsQt;
  _GetInt(kWindow, "FrameX", &p->FrameX);
  _GetInt(kWindow, "FrameY", &p->FrameY);
  _GetInt(kWindow, "FrameW", &p->FrameW);
  _GetInt(kWindow, "FrameH", &p->FrameH);
  _GetInt(kWindow, "State", &p->State);
  _GetInt(kWindow, "Screen", &p->Screen);
  QVIEW_CONN_CONFIG* c = p->pConn;
  // Without a connection record there is nowhere to put these values; the other sections are still
  // read.
  if (c != nullptr) {
    _GetInt(kZelvo, "Attach", &c->Attach);
    _GetInt(kZelvo, "Reconnect", &c->Reconnect);
    _GetByte(kZelvo, "ForceGo", &c->ForceGo);
    _GetInt(kZelvo, "HostIF", &c->HostIF);
    _GetU32(kZelvo, "SerialNo", &c->SerialNo);
    _GetText(kZelvo, "Host", c->acHost, sizeof(c->acHost));
    _GetInt(kZelvo, "TargetIF", &c->TargetIF);
    _GetInt(kZelvo, "Speed", &c->Speed);
    _GetInt(kZelvo, "JTAGMulti", &c->Chain.MultipleTargets);
    _GetU32(kZelvo, "IRPre", &c->Chain.IRLen);
    _GetInt(kZelvo, "TAPNum", &c->Chain.TAP_Number);
    _GetText(kZelvo, "Device", c->acDevice, sizeof(c->acDevice));
    _GetText(kZelvo, "Script", c->acScriptFile, sizeof(c->acScriptFile));
    _GetInt(kZelvo, "QuorlCBType", &c->CBMode);
    _GetText(kZelvo, "QuorlAddr", c->acCBText, sizeof(c->acCBText));
  }
  _GetByte(kInput, "BufferInput", &p->BufferInput);
  _GetByte(kInput, "RetrySend", &p->RetrySend);
  _GetInt(kInput, "EOLMode", &p->EOLMode);
  _GetInt(kInput, "EchoInput", &p->EchoInput);
  _GetInt(kOutput, "BufferSize", &p->BufferSize);
  _GetByte(kTerminals, "OpenOnOutput", &p->OpenOnOutput);
  _GetByte(kTerminals, "AutoScroll", &p->AutoScroll);
  // Each terminal has its own key, so a file that lacks some of them leaves just those terminals
  // at their default of 0.
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    char acKey[16];
    _TerminalKey(acKey, sizeof(acKey), i);
    _GetByte(kTerminals, acKey, &p->aTerminalOpen[i]);
  }
  _GetInt(kTerminals, "iTerm", &p->SelectedTerminal);
  _GetInt(kTerminals, "FontSize", &p->FontSize);
  _GetText(kLogging, "TermLogPath", p->acTermLogPath, sizeof(p->acTermLogPath));
  _GetText(kLogging, "DataLogPath", p->acDataLogPath, sizeof(p->acDataLogPath));
}

// Writes the whole record, defaults included, so after a save the file holds a key for each field
// even if the user never changed it.
void QVIEW_SaveSettings(const QVIEW_SETTINGS* p) {
  // The constant 1 is written, not p->IsQt: the texts below are stored in quotes, so the next load
  // must not rewrite them.
  SETTINGS_SetInt(kWindow, "IsQt", 1);
  SETTINGS_SetInt(kWindow, "FrameX", p->FrameX);
  SETTINGS_SetInt(kWindow, "FrameY", p->FrameY);
  SETTINGS_SetInt(kWindow, "FrameW", p->FrameW);
  SETTINGS_SetInt(kWindow, "FrameH", p->FrameH);
  SETTINGS_SetInt(kWindow, "State", p->State);
  SETTINGS_SetInt(kWindow, "Screen", p->Screen);
  const QVIEW_CONN_CONFIG* c = p->pConn;
  // Without a connection record this section is not written, so what the file already holds there
  // is not replaced by blanks.
  if (c != nullptr) {
    SETTINGS_SetInt(kZelvo, "Attach", c->Attach);
    SETTINGS_SetInt(kZelvo, "Reconnect", c->Reconnect);
    SETTINGS_SetInt(kZelvo, "ForceGo", c->ForceGo);
    SETTINGS_SetInt(kZelvo, "HostIF", c->HostIF);
    // The cast keeps the bits; _GetU32 reverses it on load.
    SETTINGS_SetInt(kZelvo, "SerialNo", (int32_t)c->SerialNo);
    SETTINGS_SetString(kZelvo, "Host", c->acHost);
    SETTINGS_SetInt(kZelvo, "TargetIF", c->TargetIF);
    SETTINGS_SetInt(kZelvo, "Speed", c->Speed);
    SETTINGS_SetInt(kZelvo, "JTAGMulti", c->Chain.MultipleTargets);
    SETTINGS_SetInt(kZelvo, "IRPre", (int32_t)c->Chain.IRLen);
    SETTINGS_SetInt(kZelvo, "TAPNum", c->Chain.TAP_Number);
    SETTINGS_SetString(kZelvo, "Device", c->acDevice);
    SETTINGS_SetString(kZelvo, "Script", c->acScriptFile);
    SETTINGS_SetInt(kZelvo, "QuorlCBType", c->CBMode);
    SETTINGS_SetString(kZelvo, "QuorlAddr", c->acCBText);
  }
  SETTINGS_SetInt(kInput, "BufferInput", p->BufferInput);
  SETTINGS_SetInt(kInput, "RetrySend", p->RetrySend);
  SETTINGS_SetInt(kInput, "EOLMode", p->EOLMode);
  SETTINGS_SetInt(kInput, "EchoInput", p->EchoInput);
  SETTINGS_SetInt(kOutput, "BufferSize", p->BufferSize);
  SETTINGS_SetInt(kTerminals, "OpenOnOutput", p->OpenOnOutput);
  SETTINGS_SetInt(kTerminals, "AutoScroll", p->AutoScroll);
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    char acKey[16];
    _TerminalKey(acKey, sizeof(acKey), i);
    SETTINGS_SetInt(kTerminals, acKey, p->aTerminalOpen[i]);
  }
  SETTINGS_SetInt(kTerminals, "FontSize", p->FontSize);
  SETTINGS_SetInt(kTerminals, "iTerm", p->SelectedTerminal);
  SETTINGS_SetString(kLogging, "TermLogPath", p->acTermLogPath);
  SETTINGS_SetString(kLogging, "DataLogPath", p->acDataLogPath);
}

// Nothing is saved here: QVIEW_SaveSettings has to run earlier if changed values are to reach the
// store. The connection record is not freed either.
void QVIEW_ExitSettings(void) { SETTINGS_Exit(); }
