/*
 * ParviSPI's table of the framework: the SPI library's table with the
 * program's probe open and close, its data windows' view of the project,
 * its reads into data windows, the stand-alone programmer's files and the
 * main window's state. Built once, on first use, and never changed
 * afterwards.
 */
#include <memory>
#include <mutex>

#include "APP_SPI.h"
#include "APP_SPIAPP.h"
#include "PROJ_SPI.h"
#include "SPI_FLASH.h"

namespace {

APP_PROGRAM _Program;

int _GetProjectView(APP_PROJECT_VIEW* pView) {
  if (PROJ_IsOpen() != 1) {
    return -1;
  }
  std::unique_ptr<SPI_PROJ_GENERAL> p(new SPI_PROJ_GENERAL());
  PROJ_GetGeneralSettings(p.get());
  pView->ReadOnly = p->GUIMode != 0 ? 1 : 0;
  pView->BigEndian = 0;  /* a flash chip is shown byte by byte */
  return 0;
}

/* "Read range" before one was entered: the run of sectors from the chip's
 * first one. */
int _GetDefaultReadRange(uint64_t* pStart, uint64_t* pEnd) {
  uint64_t Start = 0, Length = 0;
  if (SPI_GetSectorRange(0, &Start, &Length) != 0) {
    return -1;
  }
  *pStart = Start;
  *pEnd = Start + Length - 1;
  return 0;
}

void _ReadChip(void) { (void)APP_ReadChipIntoWindow(); }

void _OnProjectChanged(uint32_t Refresh) {
  if ((Refresh & PROJ_REFRESH_INFO) != 0) {
    APP_UpdateProjectInfo();
  }
  if ((Refresh & PROJ_REFRESH_MENU) != 0) {
    APP_UpdateMenuState();
  }
}

void _Build(void) {
  _Program = *APP_GetParviSPIProgram();
  _Program.pfOpenProbe = APP_OpenProbe;
  _Program.pfCloseProbe = APP_CloseProbe;
  _Program.pfReadChip = _ReadChip;
  _Program.pfGetProjectView = _GetProjectView;
  _Program.pfGetDefaultReadRange = _GetDefaultReadRange;
  _Program.pfCheckVorderDownload = APP_CheckVorderDownloadSpi;
  _Program.pfWriteVorderConfig = APP_WriteVorderConfig;
  _Program.pfWriteVorderData = APP_WriteVorderDataOf;
  _Program.VorderConfigHasNoScript = 1;
  _Program.pfUpdateMenuState = APP_UpdateMenuState;
  _Program.pfUpdateProjectInfo = APP_UpdateProjectInfo;
}

}  // namespace

const APP_PROGRAM* APP_GetParviSPIAppProgram(void) {
  static std::once_flag s_Once;
  std::call_once(s_Once, _Build);
  return &_Program;
}

void APP_UseParviSPIApp(void) {
  APP_SetProgram(APP_GetParviSPIAppProgram());
  PROJ_SetChangedNotifier(_OnProjectChanged);
}
