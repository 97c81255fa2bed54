/*
 * The stand-alone programmer's files of the open project: their buffers,
 * saving them (jobs 25 and 26, -savecfg and -savedat) and job 27 (both
 * files to the programmer or its gang modules) on the active data image.
 * The program builds the contents. Worker thread only.
 */
#include <cstring>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_DATA.h"
#include "APP_PROGRAM.h"
#include "APP_VORDER_BUILD.h"
#include "CRC.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "SETUP.h"
#include "SYS.h"
#include "UTIL.h"
#include "VORDER.h"

namespace {

// Builds the programmer's configuration and data files in memory and either saves one to disk or
// sends both. A SAVE_KIND row supplies the builder and texts, so both kinds share one path: choose
// the file name, build into a DYNBUFFER, save it and compute CRCs over the same bytes. The
// download builds both buffers first and describes them in an array that points into them, so they
// are freed only after the transfer.
typedef int BUILD_FUNC(DYNBUFFER* pBuf);

// Gives the data builder the signature of BUILD_FUNC by fixing the image to the active one.
int _WriteData(DYNBUFFER* pBuf) { return APP_PROG_WriteVorderData(pBuf, APP_GetActiveDataImage()); }

// What differs between the two kinds of file. sBegin is a format string and must contain exactly
// one %s, for the path.
struct SAVE_KIND {
  int         BufKind;
  BUILD_FUNC* pfBuild;
  const char* sCaption;
  const char* sFilter;
  const char* sBegin;
  const char* sFailed;
};

// _SaveFile compares addresses with this row to choose the success report, so rows must be passed
// by reference and not copied.
const SAVE_KIND _Config = {APP_VORDER_BUF_CONFIG, APP_PROG_WriteVorderConfig, "Save configuration file",
                           "Configuration files (*.cfg)", "Saving config file [%s] ...",
                           "ERROR: Failed to save config file"};
const SAVE_KIND _Data = {APP_VORDER_BUF_DATA, _WriteData, "Save data file", "Data files (*.dat)",
                         "Saving data file [%s] ...", "ERROR: Failed to save data file"};

/* The path to save to: sPath, or the user's choice in the save dialog
 * (which becomes the data-files folder); false when cancelled. */
bool _GetPath(const SAVE_KIND& K, const char* sPath, char* acPath, uint32_t Size) {
  if (sPath != nullptr && sPath[0] != 0) {
    UTIL_CopyString(acPath, sPath, Size);
    return true;
  }
  // The folder stored last is put into acPath first, so the dialog receives it as its starting
  // value.
  SETUP_GetDataFilesPath(acPath, Size);
  if (GUI_ShowFileDialogSave(APP_GetMainWindow(), acPath, Size, K.sCaption, K.sFilter, K.sFilter) < 0) {
    return false;
  }
  // Only the folder part of the chosen file is kept for next time. A path given by the caller
  // returns above and leaves the setting alone.
  char acDir[SYS_MAX_PATH] = "";
  SYS_SplitPath(acPath, nullptr, 0, acDir, sizeof(acDir), nullptr, 0, nullptr, 0);
  SETUP_SetDataFilesPath(acDir);
  return true;
}

/* Builds and saves one file; the CRCs of the saved bytes. */
int _Save(const SAVE_KIND& K, const char* sPath, uint32_t* pCrc32, uint32_t* pCrc32C) {
  DYNBUFFER Buf;
  // Zeroed first because DYNBUFFER_Free below also runs when the initialisation was refused.
  std::memset(&Buf, 0, sizeof(Buf));
  int r = -1;
  if (APP_InitVorderBuffer(&Buf, K.BufKind) == 0 && K.pfBuild(&Buf) == 0) {
    // The length comes from the content, and the saved file and both CRCs use this same value.
    uint32_t n = VORDER_GetContentSize(&Buf);
    if (APP_SaveFile(sPath, Buf.pData, n) == 0) {
      *pCrc32 = CRC_Calc32(Buf.pData, n, 0);
      *pCrc32C = CRC_Calc32C(Buf.pData, n, 0);
      r = 0;
    }
  }
  DYNBUFFER_Free(&Buf);
  return r;
}

void _SaveFile(const SAVE_KIND& K, const char* sPath) {
  char acPath[SYS_MAX_PATH];
  // A cancelled dialog leaves before APP_BeginOperation, so there is no operation to end.
  if (!_GetPath(K, sPath, acPath, sizeof(acPath))) {
    return;
  }
  char acText[SYS_MAX_PATH + 64];
  PRINTF_Snprintf(acText, sizeof(acText), K.sBegin, acPath);
  APP_BeginOperation(acText);
  uint32_t Crc32 = 0, Crc32C = 0;
  if (_Save(K, acPath, &Crc32, &Crc32C) < 0) {
    // Ends the operation with the failure text; the success path ends it below, so one begin meets
    // one end.
    APP_EndOperationEx(K.sFailed);
    return;
  }
  if (&K == &_Config) {
    PRINTF_Snprintf(acText, sizeof(acText), "Config file saved successfully (CRC: 0x%08X)", Crc32);
    APP_ReportCompleted(acText);
  } else {
    APP_ReportCompleted("Data file saved successfully");
    APP_LogOutf("File CRC-32  = 0x%08X", Crc32);
    APP_LogOutf("File CRC-32C = 0x%08X", Crc32C);
  }
  APP_EndOperation();
}

}  // namespace

int APP_InitVorderBuffer(DYNBUFFER* pBuf, int Kind) {
  if (pBuf == nullptr || (Kind != APP_VORDER_BUF_CONFIG && Kind != APP_VORDER_BUF_DATA)) {
    return -1;
  }
  // The configuration has a fixed upper size, while 0xFFFFFFFF leaves the data file bounded only
  // by the 32-bit range.
  uint32_t Max = Kind == APP_VORDER_BUF_CONFIG ? VORDER_CFG_MAX_SIZE : 0xFFFFFFFFu;
  return DYNBUFFER_Init(pBuf, nullptr, Max, VORDER_BLOCK_SIZE, 0);
}

int APP_WriteVorderDataFile(DYNBUFFER* pBuf) { return _WriteData(pBuf); }

void APP_SaveVorderConfigFile(const char* sPath) { _SaveFile(_Config, sPath); }

void APP_SaveVorderDataFile(const char* sPath) { _SaveFile(_Data, sPath); }

void APP_DownloadVorderConfigFiles(void) { APP_DownloadVorderConfigFilesOf(APP_GetActiveDataImage()); }

// Takes the image as a parameter, so images other than the active one can be sent. The target is
// disconnected before the work starts, and the probe is closed at the end whatever the result.
int APP_DownloadVorderConfigFilesOf(MEMAREA* pImage) {
  APP_PROG_DisconnectTarget();
  APP_BeginOperation("Downloading file(s) to probe / programmer...");
  DYNBUFFER Dat, Cfg;
  // Both are zeroed before the chain below, which can stop before Cfg is initialised, while both
  // are freed in any case.
  std::memset(&Dat, 0, sizeof(Dat));
  std::memset(&Cfg, 0, sizeof(Cfg));
  APP_DOWNLOAD_FILE aFile[2];
  std::memset(aFile, 0, sizeof(aFile));
  int r = -1;
  // Both files must be built before anything is sent, so a failed build leaves the programmer's
  // files untouched.
  if (APP_InitVorderBuffer(&Dat, APP_VORDER_BUF_DATA) == 0 && APP_PROG_WriteVorderData(&Dat, pImage) == 0 &&
      APP_InitVorderBuffer(&Cfg, APP_VORDER_BUF_CONFIG) == 0 && APP_PROG_WriteVorderConfig(&Cfg) == 0) {
    // The program's flag is negative, so it is turned round here: 0 there gives HasScript 1. The
    // data file is always marked 0.
    const uint8_t CfgScript = APP_GetProgram()->VorderConfigHasNoScript == 0 ? 1 : 0;
    const struct {
      const char* sName;
      const DYNBUFFER* pBuf;
      uint8_t HasScript;
    } aPart[] = {{"Vorder.dat", &Dat, 0}, {"Vorder.cfg", &Cfg, CfgScript}};
    for (int i = 0; i < 2; ++i) {
      APP_DOWNLOAD_FILE& F = aFile[i];
      std::strcpy(F.acName, aPart[i].sName);
      // Points into the buffer without copying, so the buffers must stay unchanged until the
      // download returns.
      F.pData = aPart[i].pBuf->pData;
      F.NumBytes = (int32_t)VORDER_GetContentSize(aPart[i].pBuf);
      F.Crc32 = CRC_Calc32(F.pData, (uint32_t)F.NumBytes, 0);
      F.Crc32C = CRC_Calc32C(F.pData, (uint32_t)F.NumBytes, 0);
      F.HasScript = aPart[i].HasScript;
    }
    r = APP_DownloadToVorderModules(aFile, 2);
  }
  DYNBUFFER_Free(&Dat);
  DYNBUFFER_Free(&Cfg);
  if (r < 0) {
    APP_ShowErrorBox("Failed to download files to probe / programmer.");
    // Notes the failure for command-line runs as well.
    APP_SetCmdLineError(1);
  } else {
    APP_ShowMsgBox("Successfully downloaded files to Vorder.", "OK", nullptr, 0, APP_BOX_INFO, -1);
  }
  APP_EndOperation();
  APP_PROG_CloseProbe();
  return r;
}
