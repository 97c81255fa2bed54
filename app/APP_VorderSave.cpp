/*
 * Saving the stand-alone programmer's files (jobs 25 and 26, -savecfg and
 * -savedat) and job 27 on the active data image. Worker thread only.
 */
#include <cstring>

#include "APP.h"
#include "APP_DATA.h"
#include "APP_VORDER_BUILD.h"
#include "CRC.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "SETUP.h"
#include "SYS.h"
#include "UTIL.h"
#include "VORDER.h"

namespace {

// Saves either programmer file through one shared path, steered by a constant SAVE_KIND record
// that names the builder, the buffer kind and the texts. The path comes from the caller or the
// save dialog; then the file is built in memory, written out in one piece and its CRCs are
// reported. The public functions at the end only pick the record or pass on the active data image.
typedef int BUILD_FUNC(DYNBUFFER* pBuf);

// sBegin is a format string and must hold exactly one %s, which receives the path; sFailed is
// passed on as finished text.
struct SAVE_KIND {
  int         BufKind;
  BUILD_FUNC* pfBuild;
  const char* sCaption;
  const char* sFilter;
  const char* sBegin;
  const char* sFailed;
};

const SAVE_KIND _Config = {APP_VORDER_BUF_CONFIG, APP_WriteVorderConfig, "Save configuration file",
                           "Configuration files (*.cfg)", "Saving config file [%s] ...",
                           "ERROR: Failed to save config file"};
const SAVE_KIND _Data = {APP_VORDER_BUF_DATA, APP_WriteVorderDataFile, "Save data file", "Data files (*.dat)",
                         "Saving data file [%s] ...", "ERROR: Failed to save data file"};

/* The path to save to: sPath, or the user's choice in the save dialog
 * (which becomes the data-files folder); false when cancelled. */
bool _GetPath(const SAVE_KIND& K, const char* sPath, char* acPath, uint32_t Size) {
  if (sPath != nullptr && sPath[0] != 0) {
    UTIL_CopyString(acPath, sPath, Size);
    return true;
  }
  // The buffer goes in holding the data files folder and comes back from the dialog holding the
  // chosen path.
  SETUP_GetDataFilesPath(acPath, Size);
  if (GUI_ShowFileDialogSave(APP_GetMainWindow(), acPath, Size, K.sCaption, K.sFilter, K.sFilter) < 0) {
    return false;
  }
  char acDir[SYS_MAX_PATH] = "";
  SYS_SplitPath(acPath, nullptr, 0, acDir, sizeof(acDir), nullptr, 0, nullptr, 0);
  SETUP_SetDataFilesPath(acDir);
  return true;
}

/* Builds and saves one file; the CRCs of the saved bytes. */
int _Save(const SAVE_KIND& K, const char* sPath, uint32_t* pCrc32, uint32_t* pCrc32C) {
  DYNBUFFER Buf;
  // Zeroed first because DYNBUFFER_Free runs on every way out, even when the set-up of the buffer
  // fails.
  std::memset(&Buf, 0, sizeof(Buf));
  int r = -1;
  // The builder runs only on a buffer that was set up; any failure here leaves r at -1 and the CRC
  // outputs untouched.
  if (APP_InitVorderBuffer(&Buf, K.BufKind) == 0 && K.pfBuild(&Buf) == 0) {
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
  // A cancelled dialog returns before APP_BeginOperation, so there is no operation to end.
  if (!_GetPath(K, sPath, acPath, sizeof(acPath))) {
    return;
  }
  // The longer sBegin text puts 25 characters around the path, which the extra 64 bytes cover.
  char acText[SYS_MAX_PATH + 64];
  PRINTF_Snprintf(acText, sizeof(acText), K.sBegin, acPath);
  APP_BeginOperation(acText);
  uint32_t Crc32 = 0, Crc32C = 0;
  if (_Save(K, acPath, &Crc32, &Crc32C) < 0) {
    APP_EndOperationEx(K.sFailed);
    return;
  }
  // The kinds are told apart by address, so K must refer to _Config itself and not to a copy.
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

int APP_WriteVorderDataFile(DYNBUFFER* pBuf) { return APP_WriteVorderDataImage(pBuf, APP_GetActiveDataImage()); }

void APP_SaveVorderConfigFile(const char* sPath) { _SaveFile(_Config, sPath); }

void APP_SaveVorderDataFile(const char* sPath) { _SaveFile(_Data, sPath); }

void APP_DownloadVorderConfigFiles(void) { APP_DownloadVorderConfigFilesOf(APP_GetActiveDataImage()); }
