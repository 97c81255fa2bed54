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

const APP_PROGRAM _Defaults = {};
std::atomic<const APP_PROGRAM*> _pProgram{&_Defaults};

const APP_PROGRAM& _P(void) { return *_pProgram.load(); }

/* The one line of a missing entry whose result is needed. */
void _Missing(const char* sEntry) {
  char ac[128];
  PRINTF_Snprintf(ac, sizeof(ac), "APP_PROGRAM: the program has no entry %s", sEntry);
  GUI_Log(APP_GetMainWindow(), ac);
}

}  // namespace

void APP_SetProgram(const APP_PROGRAM* pProgram) {
  _pProgram.store(pProgram != nullptr ? pProgram : &_Defaults);
}

const APP_PROGRAM* APP_GetProgram(void) { return _pProgram.load(); }

const char* APP_ProgramText(const char* sText) { return sText != nullptr ? sText : ""; }

void APP_MakeProductTexts(const char* sProductName, APP_PRODUCT_TEXTS* p) {
  if (p == nullptr) {
    return;
  }
  const char* sName = APP_ProgramText(sProductName);
  PRINTF_Snprintf(p->acVersion, sizeof(p->acVersion), "V%d.%.2d", VERSION_MAJOR, VERSION_MINOR);
  PRINTF_Snprintf(p->acAppTitle, sizeof(p->acAppTitle), "Kovren %s %s%s", sName, p->acVersion, "");
  PRINTF_Snprintf(p->acBoxTitle, sizeof(p->acBoxTitle), "%s %s", sName, p->acVersion);
  PRINTF_Snprintf(p->acRegistryKey, sizeof(p->acRegistryKey), "Software\\Kovren\\%s", sName);
}

/*********************************************************************
 * The target
 */
void APP_PROG_OnOperationFailed(void) {
  if (_P().pfOnOperationFailed != nullptr) {
    _P().pfOnOperationFailed();
  }
}

void APP_PROG_DisconnectTarget(void) {
  if (_P().pfDisconnectTarget != nullptr) {
    _P().pfDisconnectTarget();
  }
}

int APP_PROG_OpenProbe(int SelectInterface, int Verbose) {
  if (_P().pfOpenProbe == nullptr) {
    _Missing("pfOpenProbe");
    return 0;
  }
  return _P().pfOpenProbe(SelectInterface, Verbose);
}

void APP_PROG_CloseProbe(void) {
  if (_P().pfCloseProbe != nullptr) {
    _P().pfCloseProbe();
  }
}

void APP_PROG_ReadChip(void) {
  if (_P().pfReadChip != nullptr) {
    _P().pfReadChip();
  }
}

void APP_PROG_OnTargetConnected(void) {
  if (_P().pfOnTargetConnected != nullptr) {
    _P().pfOnTargetConnected();
  }
}

void APP_PROG_OnProductionSettings(void) {
  if (_P().pfOnProductionSettings != nullptr) {
    _P().pfOnProductionSettings();
  }
}

/*********************************************************************
 * The open project
 */
int APP_PROG_IsProjectOpen(void) {
  if (_P().pfIsProjectOpen == nullptr) {
    _Missing("pfIsProjectOpen");
    return 0;
  }
  return _P().pfIsProjectOpen() == 1 ? 1 : 0;
}

int APP_PROG_GetProjectConnection(APP_CONNECT_SETTINGS* p) {
  if (_P().pfGetProjectConnection == nullptr) {
    _Missing("pfGetProjectConnection");
    return -1;
  }
  return _P().pfGetProjectConnection(p);
}

int APP_PROG_GetProjectView(APP_PROJECT_VIEW* p) {
  if (p != nullptr) {
    std::memset(p, 0, sizeof(*p));
  }
  if (_P().pfGetProjectView == nullptr) {
    _Missing("pfGetProjectView");
    return -1;
  }
  return _P().pfGetProjectView(p);
}

int APP_PROG_GetProjectDataFile(char* sPath, uint32_t PathSize, uint32_t* pStartAddr) {
  if (sPath != nullptr && PathSize > 0) {
    sPath[0] = 0;
  }
  if (pStartAddr != nullptr) {
    *pStartAddr = 0;
  }
  if (_P().pfGetProjectDataFile == nullptr) {
    _Missing("pfGetProjectDataFile");
    return -1;
  }
  return _P().pfGetProjectDataFile(sPath, PathSize, pStartAddr);
}

void APP_PROG_SetProjectDataFile(const char* sPath, uint32_t StartAddr) {
  if (_P().pfSetProjectDataFile != nullptr) {
    _P().pfSetProjectDataFile(sPath, StartAddr);
  }
}

uint32_t APP_PROG_GetDefaultStartAddr(void) {
  if (_P().pfGetDefaultStartAddr == nullptr) {
    _Missing("pfGetDefaultStartAddr");
    return 0;
  }
  return _P().pfGetDefaultStartAddr();
}

int APP_PROG_GetDefaultReadRange(uint64_t* pStart, uint64_t* pEnd) {
  if (_P().pfGetDefaultReadRange == nullptr) {
    _Missing("pfGetDefaultReadRange");
    return -1;
  }
  return _P().pfGetDefaultReadRange(pStart, pEnd);
}

int APP_PROG_GetProjectFileName(char* sBuf, uint32_t BufSize) {
  if (sBuf != nullptr && BufSize > 0) {
    sBuf[0] = 0;
  }
  if (_P().pfGetProjectFileName == nullptr) {
    _Missing("pfGetProjectFileName");
    return -1;
  }
  return _P().pfGetProjectFileName(sBuf, BufSize);
}

int APP_PROG_OpenProject(const char* sPath) {
  if (_P().pfOpenProject == nullptr) {
    _Missing("pfOpenProject");
    return -1;
  }
  return _P().pfOpenProject(sPath);
}

int APP_PROG_CreateProject(const char* sPath) {
  if (_P().pfCreateProject == nullptr) {
    _Missing("pfCreateProject");
    return -1;
  }
  return _P().pfCreateProject(sPath);
}

int APP_PROG_SaveProject(void) {
  if (_P().pfSaveProject == nullptr) {
    _Missing("pfSaveProject");
    return -1;
  }
  return _P().pfSaveProject();
}

int APP_PROG_SaveProjectAs(const char* sPath) {
  if (_P().pfSaveProjectAs == nullptr) {
    _Missing("pfSaveProjectAs");
    return -1;
  }
  return _P().pfSaveProjectAs(sPath);
}

int APP_PROG_CloseProject(void) {
  if (_P().pfCloseProject == nullptr) {
    _Missing("pfCloseProject");
    return -1;
  }
  return _P().pfCloseProject();
}

int APP_PROG_GetSNFields(APP_SN_FIELDS* p) {
  if (p != nullptr) {
    std::memset(p, 0, sizeof(*p));
  }
  if (_P().pfGetSNFields == nullptr) {
    _Missing("pfGetSNFields");
    return -1;
  }
  return _P().pfGetSNFields(p);
}

void APP_PROG_SetSNFields(const APP_SN_FIELDS* p) {
  if (_P().pfSetSNFields != nullptr) {
    _P().pfSetSNFields(p);
  }
}

int APP_PROG_GetSNFileName(int File, char* sBuf, uint32_t BufSize) {
  if (sBuf != nullptr && BufSize > 0) {
    sBuf[0] = 0;
  }
  if (_P().pfGetSNFileName == nullptr) {
    _Missing("pfGetSNFileName");
    return -1;
  }
  return _P().pfGetSNFileName(File, sBuf, BufSize);
}

/*********************************************************************
 * The stand-alone programmer
 */
const char* APP_PROG_CheckVorderDownload(void) {
  return _P().pfCheckVorderDownload != nullptr ? _P().pfCheckVorderDownload() : nullptr;
}

int APP_PROG_WriteVorderConfig(DYNBUFFER* pBuf) {
  if (_P().pfWriteVorderConfig == nullptr) {
    _Missing("pfWriteVorderConfig");
    return -1;
  }
  return _P().pfWriteVorderConfig(pBuf);
}

int APP_PROG_WriteVorderData(DYNBUFFER* pBuf, MEMAREA* pImage) {
  if (_P().pfWriteVorderData == nullptr) {
    _Missing("pfWriteVorderData");
    return -1;
  }
  return _P().pfWriteVorderData(pBuf, pImage);
}

/*********************************************************************
 * The main window
 */
void APP_PROG_UpdateMenuState(void) {
  if (_P().pfUpdateMenuState != nullptr) {
    _P().pfUpdateMenuState();
  }
}

void APP_PROG_UpdateProjectInfo(void) {
  if (_P().pfUpdateProjectInfo != nullptr) {
    _P().pfUpdateProjectInfo();
  }
}

void APP_PROG_UpdateWindowTitle(void) {
  if (_P().pfUpdateWindowTitle != nullptr) {
    _P().pfUpdateWindowTitle();
  }
}
