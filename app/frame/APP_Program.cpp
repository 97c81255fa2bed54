/*
 * The installed program table and the calls of its entries. An entry the
 * program left out does nothing; where its caller needs a result, the call
 * logs one line naming the entry and gives the failure result.
 */
#include "APP_PROGRAM.h"

#include <atomic>
#include <cstring>

#include "APP.h"
#include "APP_CONNECT.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "SNFILE.h"
#include "VERSION.h"

namespace {

// Value-initialised: pointers are null and numbers 0. Since _pProgram starts here and
// APP_SetProgram swaps null for this table, _P can dereference the pointer without a check.
const APP_PROGRAM _Defaults = {};
std::atomic<const APP_PROGRAM*> _pProgram{&_Defaults};

const APP_PROGRAM& _P(void) { return *_pProgram.load(); }

/* The one line of a missing entry whose result is needed. */
void _Missing(const char* sEntry) {
  char ac[128];
  PRINTF_Snprintf(ac, sizeof(ac), "APP_PROGRAM: the program has no entry %s", sEntry);
  GUI_Log(APP_GetMainWindow(), ac);
}

/* An entry without a result: nothing when it is missing. */
template <typename... ARGS>
void _Do(void (*pf)(ARGS...), ARGS... Args) {
  // ARGS is deduced from the entry and from the arguments, so both must match exactly; an int
  // passed for a uint32_t parameter does not compile.
  if (pf != nullptr) {
    pf(Args...);
  }
}

/* An entry whose result is needed: Fail with the line when it is missing. */
template <typename R, typename... ARGS>
R _Ask(R (*pf)(ARGS...), const char* sEntry, R Fail, ARGS... Args) {
  // The line is logged on each call that meets the null entry, not just the first, so a polled
  // entry that is missing repeats it.
  if (pf == nullptr) {
    _Missing(sEntry);
    return Fail;
  }
  return pf(Args...);
}

/* Clears a caller's text buffer before the entry fills it. */
void _Clear(char* sBuf, uint32_t BufSize) {
  // Writing the first byte is enough to make the buffer an empty string, which the caller then
  // finds if the entry is missing or fails without writing.
  if (sBuf != nullptr && BufSize > 0) {
    sBuf[0] = 0;
  }
}

}  // namespace

void APP_SetProgram(const APP_PROGRAM* pProgram) {
  _pProgram.store(pProgram != nullptr ? pProgram : &_Defaults);
}

// The table itself is never null, but its texts may be; pass them through APP_ProgramText or test
// them before use.
const APP_PROGRAM* APP_GetProgram(void) { return _pProgram.load(); }

const char* APP_ProgramText(const char* sText) { return sText != nullptr ? sText : ""; }

void APP_MakeProductTexts(const char* sProductName, APP_PRODUCT_TEXTS* p) {
  if (p == nullptr) {
    return;
  }
  const char* sName = APP_ProgramText(sProductName);
  // Must come first, because both titles below read acVersion. The minor number has at least two
  // digits: 9 and 4 give "V9.04", 9 and 64 give "V9.64".
  PRINTF_Snprintf(p->acVersion, sizeof(p->acVersion), "V%d.%.2d", VERSION_MAJOR, VERSION_MINOR);
  PRINTF_Snprintf(p->acAppTitle, sizeof(p->acAppTitle), "Kovren %s %s%s", sName, p->acVersion, "");
  PRINTF_Snprintf(p->acBoxTitle, sizeof(p->acBoxTitle), "%s %s", sName, p->acVersion);
  // The fixed prefix takes 16 of the 63 usable characters, which leaves room for a name of 47.
  PRINTF_Snprintf(p->acRegistryKey, sizeof(p->acRegistryKey), "Software\\Kovren\\%s", sName);
}

// The table receives pointers into pTexts, not copies, so pTexts and the name must live as long as
// the table. Filling the same pTexts again for another name changes the texts of each table that
// points at it. Neither pProgram nor pTexts may be null.
void APP_SetProductTexts(APP_PROGRAM* pProgram, const char* sProductName, APP_PRODUCT_TEXTS* pTexts) {
  APP_MakeProductTexts(sProductName, pTexts);
  // A null name stays null in the table, while the composed texts were built with "" in its place.
  pProgram->sProductName = sProductName;
  pProgram->sVersionText = pTexts->acVersion;
  pProgram->sAppTitle = pTexts->acAppTitle;
  pProgram->sBoxTitle = pTexts->acBoxTitle;
  pProgram->sRegistryKey = pTexts->acRegistryKey;
}

/*********************************************************************
 * The target
 */
void APP_PROG_OnOperationFailed(void) { _Do(_P().pfOnOperationFailed); }

void APP_PROG_DisconnectTarget(void) { _Do(_P().pfDisconnectTarget); }

// The failure value is 0 here, not -1, because this entry answers 1 for an open probe and 0 for
// one that is not.
int APP_PROG_OpenProbe(int SelectInterface, int Verbose) {
  return _Ask(_P().pfOpenProbe, "pfOpenProbe", 0, SelectInterface, Verbose);
}

void APP_PROG_CloseProbe(void) { _Do(_P().pfCloseProbe); }

void APP_PROG_ReadChip(void) { _Do(_P().pfReadChip); }

void APP_PROG_OnTargetConnected(void) { _Do(_P().pfOnTargetConnected); }

void APP_PROG_OnProductionSettings(void) { _Do(_P().pfOnProductionSettings); }

/*********************************************************************
 * The open project
 */
int APP_PROG_IsProjectOpen(void) { return _Ask(_P().pfIsProjectOpen, "pfIsProjectOpen", 0) == 1 ? 1 : 0; }

// Unlike the view and serial-number getters, this one does not clear *p first;
// APP_GetEffectiveConnectSettings zeroes it on a non-zero result.
int APP_PROG_GetProjectConnection(APP_CONNECT_SETTINGS* p) {
  return _Ask(_P().pfGetProjectConnection, "pfGetProjectConnection", -1, p);
}

int APP_PROG_GetProjectView(APP_PROJECT_VIEW* p) {
  if (p != nullptr) {
    // Cleared before the entry runs, so a caller that ignores the result reads zeros when the
    // entry is missing.
    std::memset(p, 0, sizeof(*p));
  }
  return _Ask(_P().pfGetProjectView, "pfGetProjectView", -1, p);
}

int APP_PROG_GetProjectDataFile(char* sPath, uint32_t PathSize, uint32_t* pStartAddr) {
  // Path and address are reset first, so a missing entry leaves an empty path and address 0
  // instead of the caller's old values.
  _Clear(sPath, PathSize);
  if (pStartAddr != nullptr) {
    *pStartAddr = 0;
  }
  return _Ask(_P().pfGetProjectDataFile, "pfGetProjectDataFile", -1, sPath, PathSize, pStartAddr);
}

void APP_PROG_SetProjectDataFile(const char* sPath, uint32_t StartAddr) {
  _Do(_P().pfSetProjectDataFile, sPath, StartAddr);
}

uint32_t APP_PROG_GetDefaultStartAddr(void) {
  // The cast is needed: R is deduced from the entry's return type and from this value, and a plain
  // 0 would make it int against uint32_t.
  return _Ask(_P().pfGetDefaultStartAddr, "pfGetDefaultStartAddr", (uint32_t)0);
}

// Nothing is preset here: with a missing entry *pStart and *pEnd keep what they held, so check the
// result before reading them.
int APP_PROG_GetDefaultReadRange(uint64_t* pStart, uint64_t* pEnd) {
  return _Ask(_P().pfGetDefaultReadRange, "pfGetDefaultReadRange", -1, pStart, pEnd);
}

int APP_PROG_GetProjectFileName(char* sBuf, uint32_t BufSize) {
  _Clear(sBuf, BufSize);
  return _Ask(_P().pfGetProjectFileName, "pfGetProjectFileName", -1, sBuf, BufSize);
}

// The entry's own result passes through unchanged. A -1 may come from the entry or from its
// absence; only the log line tells them apart.
int APP_PROG_OpenProject(const char* sPath) { return _Ask(_P().pfOpenProject, "pfOpenProject", -1, sPath); }

int APP_PROG_CreateProject(const char* sPath) { return _Ask(_P().pfCreateProject, "pfCreateProject", -1, sPath); }

int APP_PROG_SaveProject(void) { return _Ask(_P().pfSaveProject, "pfSaveProject", -1); }

int APP_PROG_SaveProjectAs(const char* sPath) { return _Ask(_P().pfSaveProjectAs, "pfSaveProjectAs", -1, sPath); }

int APP_PROG_CloseProject(void) { return _Ask(_P().pfCloseProject, "pfCloseProject", -1); }

int APP_PROG_GetSNFields(APP_SN_FIELDS* p) {
  if (p != nullptr) {
    std::memset(p, 0, sizeof(*p));
  }
  return _Ask(_P().pfGetSNFields, "pfGetSNFields", -1, p);
}

void APP_PROG_SetSNFields(const APP_SN_FIELDS* p) { _Do(_P().pfSetSNFields, p); }

// File goes to the entry unchecked, so the entry has to refuse a value other than the
// APP_SN_FILE_* ones.
int APP_PROG_GetSNFileName(int File, char* sBuf, uint32_t BufSize) {
  _Clear(sBuf, BufSize);
  return _Ask(_P().pfGetSNFileName, "pfGetSNFileName", -1, File, sBuf, BufSize);
}

/*********************************************************************
 * The stand-alone programmer
 */
const char* APP_PROG_CheckVorderDownload(void) {
  // Does not go through _Ask, because null is the go-ahead answer here: a missing entry is a valid
  // choice and must not log a line.
  return _P().pfCheckVorderDownload != nullptr ? _P().pfCheckVorderDownload() : nullptr;  /* nothing refused */
}

int APP_PROG_WriteVorderConfig(DYNBUFFER* pBuf) {
  return _Ask(_P().pfWriteVorderConfig, "pfWriteVorderConfig", -1, pBuf);
}

// With a missing entry, pBuf stays as the caller initialised it, so -1 must stop the caller from
// using it as a finished data file.
int APP_PROG_WriteVorderData(DYNBUFFER* pBuf, MEMAREA* pImage) {
  return _Ask(_P().pfWriteVorderData, "pfWriteVorderData", -1, pBuf, pImage);
}

/*********************************************************************
 * The main window
 */
void APP_PROG_UpdateMenuState(void) { _Do(_P().pfUpdateMenuState); }

void APP_PROG_UpdateProjectInfo(void) { _Do(_P().pfUpdateProjectInfo); }

// A missing entry stays silent, as no caller waits for a result.
void APP_PROG_UpdateWindowTitle(void) { _Do(_P().pfUpdateWindowTitle); }
