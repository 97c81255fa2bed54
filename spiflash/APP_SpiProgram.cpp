/*
 * ParviSPI's table of the application framework: its product texts, its
 * files and names, and the entries through which the framework reaches the
 * SPI project (life cycle, data file, connection fields, serial-number
 * fields and files) and the SPI engine's disconnect (after a failed
 * operation, before the stand-alone programmer's files). Opening and
 * closing the probe are each program's own: its application layer copies
 * this table and fills those two entries. Built once, on first use, and
 * never changed afterwards.
 */
#include "APP_SPI.h"

#include <memory>
#include <mutex>

#include "APP_SPI_Internal.h"
#include "SNFILE.h"
#include "TARGET_SPI.h"
#include "UTIL.h"

namespace {

APP_PROGRAM       _Program;
APP_PRODUCT_TEXTS _Texts;

int _IsProjectOpen(void) { return PROJ_IsOpen() == 1 ? 1 : 0; }

int _GetProjectConnection(APP_CONNECT_SETTINGS* p) {
  if (p == nullptr || PROJ_IsOpen() != 1) {
    return -1;
  }
  std::unique_ptr<SPI_PROJ_GENERAL> pGeneral(new SPI_PROJ_GENERAL());
  PROJ_GetGeneralSettings(pGeneral.get());
  APP__ConnectFromGeneral(p, *pGeneral);
  return 0;
}

int _GetProjectDataFile(char* sPath, uint32_t PathSize, uint32_t* pStartAddr) {
  if (PROJ_IsOpen() != 1) {
    return -1;
  }
  const char* s = PROJ_GetDataFile(pStartAddr);
  UTIL_CopyString(sPath, s != nullptr ? s : "", PathSize);
  return 0;
}

std::unique_ptr<SPI_PROJ_PRODUCTION> _Production(void) {
  std::unique_ptr<SPI_PROJ_PRODUCTION> p(new SPI_PROJ_PRODUCTION());
  PROJ_GetProductionSettings(p.get());
  return p;
}

int _GetSNFields(APP_SN_FIELDS* pFields) {
  bool Open = PROJ_IsOpen() == 1;
  std::unique_ptr<SPI_PROJ_PRODUCTION> p = _Production();  /* zeros without a project, after the box */
  SNFILE_GetFields(*p, pFields);
  return Open ? 0 : -1;
}

void _SetSNFields(const APP_SN_FIELDS* pFields) {
  std::unique_ptr<SPI_PROJ_PRODUCTION> p = _Production();
  SNFILE_SetFields(*pFields, p.get());
  PROJ_SetProductionSettings(p.get());
}

int _GetSNFileName(int File, char* sBuf, uint32_t BufSize) {
  return File == APP_SN_FILE_LIST ? PROJ_GetSNListFileName(sBuf, BufSize) : PROJ_GetSerialFileName(sBuf, BufSize);
}

void _Build(void) {
  APP_InitVersionStrings();
  APP_PROGRAM& p = _Program;
  p.sSettingsFile = "ParviSPI.ini";
  p.sAppLogName = "Parvi";
  p.sLibLogName = "VezorEVI";
  p.sStartActionValue = "DontShowAgainStartParvi";
  p.sProjectExt = ".parvi";
  p.sProjectFilter = "Parvi project files (*.parvi)";
  p.sErrorBoxSuffix = nullptr;  /* "Parvi SPI V9.64" */
  p.sBoxButton = "OK";
  p.pfOnOperationFailed = TARGET_Disconnect;  /* a failed operation leaves no connection behind */
  p.pfDisconnectTarget = TARGET_Disconnect;
  p.pfIsProjectOpen = _IsProjectOpen;
  p.pfGetProjectConnection = _GetProjectConnection;
  p.pfGetProjectDataFile = _GetProjectDataFile;
  p.pfSetProjectDataFile = PROJ_SetDataFile;
  p.pfGetProjectFileName = PROJ_GetFileName;
  p.pfOpenProject = PROJ_Open;
  p.pfCreateProject = PROJ_Create;
  p.pfSaveProject = PROJ_SaveProject;  /* PROJ_SaveSpi writes the text */
  p.pfSaveProjectAs = PROJ_SaveProjectAs;
  p.pfCloseProject = PROJ_Close;
  p.pfGetSNFields = _GetSNFields;
  p.pfSetSNFields = _SetSNFields;
  p.pfGetSNFileName = _GetSNFileName;
}

}  // namespace

void APP_InitVersionStrings(void) {
  static std::once_flag s_Once;
  std::call_once(s_Once, [] { APP_SetProductTexts(&_Program, "Parvi SPI", &_Texts); });
}

const APP_PROGRAM* APP_GetParviSPIProgram(void) {
  static std::once_flag s_Once;
  std::call_once(s_Once, _Build);
  return &_Program;
}

void APP_UseParviSPI(void) {
  APP_SetProgram(APP_GetParviSPIProgram());
}
