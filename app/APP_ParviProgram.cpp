/*
 * Parvi's table of the application framework: its product texts, and the
 * entries through which the framework and Parvi's lower libraries (the
 * project record, the flash engine) reach its project, its target
 * operations and its job level. Installed once at start, with Parvi's
 * option table.
 */
#include "APP_PARVI.h"

#include <memory>
#include <mutex>

#include "APP_DATA.h"
#include "APP_VOLTAGE.h"
#include "CMDLINE_PARVI.h"
#include "SNFILE.h"
#include "TARGET.h"
#include "VORDER_PARVI.h"

namespace {

APP_PRODUCT_TEXTS _Texts;

/* A production record on the heap, copied from the project. */
std::unique_ptr<PROJ_PRODUCTION> _Production(void) {
  std::unique_ptr<PROJ_PRODUCTION> p(new PROJ_PRODUCTION());
  PROJ_GetProductionSettings(p.get());
  return p;
}

/* The target connection keeps its own copy of power and VTref, and the
 * voltage monitor its window. */
void _OnProductionSettings(void) {
  std::unique_ptr<PROJ_PRODUCTION> p = _Production();
  TARGET_SetTargetPower(p->EnableTargetPower, p->TargetPowerDelay);
  TARGET_SetFixedVTref(p->EnableFixedVTref, p->FixedVTref);
  APP_SetVoltageLimits(p.get());
}

int _IsProjectOpen(void) { return PROJ_IsOpen() == 1 ? 1 : 0; }

int _GetProjectView(APP_PROJECT_VIEW* pView) {
  if (pView == nullptr || PROJ_IsOpen() != 1) {
    return -1;
  }
  PROJ_GENERAL General;
  PROJ_GetGeneralSettings(&General);
  pView->ReadOnly = General.GUIMode != 0 ? 1 : 0;
  pView->BigEndian = PROJ_GetEndianMode();
  return 0;
}

int _GetProjectDataFile(char* sPath, uint32_t PathSize, uint32_t* pStartAddr) {
  return PROJ_IsOpen() == 1 ? PROJ_GetDataFile(sPath, PathSize, pStartAddr) : -1;
}

uint32_t _GetDefaultStartAddr(void) { return (uint32_t)PROJ_GetCurBankBaseAddr(); }

/* The run of consecutive sectors of bank 0 from its first sector, or the
 * current bank's base twice. */
int _GetDefaultReadRange(uint64_t* pStart, uint64_t* pEnd) {
  uint32_t Base = (uint32_t)PROJ_GetCurBankBaseAddr();
  *pStart = *pEnd = Base;
  int n = PROJ_GetBankNumSectors(0);
  if (n <= 0 || PROJ_GetCurBankDeviceIndex() == 0) {
    return 0;
  }
  uint32_t Addr, Size;
  if (PROJ_GetSectorInfo(0, 0, &Addr, &Size) != 0) {
    return 0;
  }
  uint64_t Start = Addr, Next = (uint64_t)Addr + Size;
  for (int i = 1; i < n; ++i) {
    if (PROJ_GetSectorInfo(0, (uint32_t)i, &Addr, &Size) != 0 || Addr != Next) {
      break;
    }
    Next = (uint64_t)Addr + Size;
  }
  *pStart = Start;
  *pEnd = Next - 1;
  return 0;
}

int _GetSNFields(APP_SN_FIELDS* pFields) {
  bool Open = PROJ_IsOpen() == 1;
  std::unique_ptr<PROJ_PRODUCTION> p = _Production();  /* without a project: zeros, after the box */
  SNFILE_GetFields(*p, pFields);
  return Open ? 0 : -1;
}

void _SetSNFields(const APP_SN_FIELDS* pFields) {
  std::unique_ptr<PROJ_PRODUCTION> p = _Production();
  SNFILE_SetFields(*pFields, p.get());
  PROJ_SetProductionSettings(p.get());
}

int _GetSNFileName(int File, char* sBuf, uint32_t BufSize) {
  return File == APP_SN_FILE_LIST ? PROJ_GetSNListFileName(sBuf, BufSize) : PROJ_GetSerialFileName(sBuf, BufSize);
}

void _ReadChip(void) { APP_ReadChipIntoWindow(); }

const APP_PROGRAM* _MakeProgram(void) {
  static APP_PROGRAM s_Program;
  APP_PROGRAM& p = s_Program;
  APP_SetProductTexts(&p, "Parvi", &_Texts);  /* "Parvi V9.64", "Software\Kovren\Parvi", ... */
  p.sSettingsFile = "ParviSettings.ini";
  p.sAppLogName = "Parvi";
  p.sLibLogName = "VezorEVI";
  p.sStartActionValue = "DontShowAgainStartParvi";
  p.sProjectExt = ".parvi";
  p.sProjectFilter = "Parvi project files (*.parvi)";
  p.sErrorBoxSuffix = "Error";  /* "Parvi V9.64 Error" */
  p.sBoxButton = "O.K.";
  p.pfOnOperationFailed = TARGET_Disconnect;  /* an operation that failed leaves no connection behind */
  p.pfDisconnectTarget = TARGET_Disconnect;
  p.pfOpenProbe = APP_OpenProbe;
  p.pfCloseProbe = APP_CloseProbe;
  p.pfReadChip = _ReadChip;
  p.pfOnTargetConnected = APP_StartVoltageMonitor;
  p.pfOnProductionSettings = _OnProductionSettings;
  p.pfIsProjectOpen = _IsProjectOpen;
  p.pfGetProjectConnection = APP_GetProjectConnection;
  p.pfGetProjectView = _GetProjectView;
  p.pfGetProjectDataFile = _GetProjectDataFile;
  p.pfSetProjectDataFile = PROJ_SetDataFile;
  p.pfGetDefaultStartAddr = _GetDefaultStartAddr;
  p.pfGetDefaultReadRange = _GetDefaultReadRange;
  p.pfGetProjectFileName = PROJ_GetFileName;
  p.pfOpenProject = PROJ_Open;
  p.pfCreateProject = PROJ_Create;
  p.pfSaveProject = PROJ_SaveProject;
  p.pfSaveProjectAs = PROJ_SaveProjectAs;
  p.pfCloseProject = PROJ_Close;
  p.pfGetSNFields = _GetSNFields;
  p.pfSetSNFields = _SetSNFields;
  p.pfGetSNFileName = _GetSNFileName;
  p.pfCheckVorderDownload = APP_CheckVorderDownload;
  p.pfWriteVorderConfig = APP_WriteVorderConfig;
  p.pfWriteVorderData = APP_WriteVorderDataImage;
  p.pfUpdateMenuState = APP_UpdateMenuState;
  p.pfUpdateProjectInfo = APP_UpdateProjectInfo;
  p.pfUpdateWindowTitle = APP_UpdateWindowTitle;
  return &s_Program;
}

}  // namespace

const APP_PROGRAM* APP_GetParviProgram(void) {
  static std::once_flag s_Once;
  static const APP_PROGRAM* s_pProgram = nullptr;
  std::call_once(s_Once, [] { s_pProgram = _MakeProgram(); });
  return s_pProgram;
}

void APP_UseParvi(void) {
  APP_SetProgram(APP_GetParviProgram());
  CMDLINE_SetOptionTable(CMDLINE_GetParviOptions(), CMDLINE_NUM_OPTIONS);
}
