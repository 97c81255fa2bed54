/*
 * Sending files to a stand-alone programmer: the gang-module loop and
 * selection, and the transfer of one list of files (create at full size,
 * write in pieces, delete again what was not written whole). The program
 * opens and closes the probe and may refuse a download (its core check).
 * Worker thread only.
 */
#include <cstring>
#include <string>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_PROGRAM.h"
#include "APP_VORDER.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kCapFileIO = 26;

/* Deletes a name on the programmer; a missing name is no error here. */
void _Delete(const char* sPath) { (void)VEZOREVI_EMU_FILE_Delete(sPath); }

/* A transfer goes on while no error was reported and the user did not cancel. */
bool _Continue(PROGRESS_INST* pProgress) { return APP_HasError() == 0 && PROGRESS_IsCanceled(pProgress) != 1; }

}  // namespace

int APP_SelectGangModule(int Module) {
  APP_PROG_CloseProbe();
  char acCmd[64];
  PRINTF_Snprintf(acCmd, sizeof(acCmd), "SelectModule = %u", (unsigned)Module);
  char acReply[256] = "";
  if (VEZOREVI_ExecCommand(acCmd, acReply, sizeof(acReply)) < 0) {
    APP_ErrorOutf("Failed to select gang programmer module #%d.", Module);
    return -1;
  }
  if (!APP_PROG_OpenProbe(0, 0)) {
    APP_ErrorOutf("Failed to connect to gang programmer module #%d.", Module);
    return -1;
  }
  return 0;
}

int APP_DownloadVorderFiles(const char* sTarget, const APP_VORDER_FILE_REQ* pReq, const APP_DOWNLOAD_FILE* paFile,
                            int NumFiles, PROGRESS_INST* pProgress) {
  uint32_t Major = (ZELVO_GetHardwareVersion() / 10000) % 100;
  const char* sPrefix = pReq != nullptr ? pReq->acFolder : "";
  std::string sFail;
  int r = 0;
  bool OpOpen = false;
  if (VEZOREVI_EMU_HasCapEx(kCapFileIO) == 0) {
    sFail = "Connected programmer does not support file download.";
    r = -1;
  }
  for (int i = 0; r == 0 && i < NumFiles; ++i) {
    const APP_DOWNLOAD_FILE& F = paFile[i];
    if (Major < 5 && F.HasScript != 0) {
      APP_ShowWarningBox(
          "Vorder V4 or earlier detected. Storing *.pex files in the config file requires a Vorder V5 or newer.");
    }
    char acPath[APP_VORDER_PATH_SIZE];
    if (PRINTF_Snprintf(acPath, sizeof(acPath), "%s%s", sPrefix, F.acName) >= (int)sizeof(acPath) ||
        std::memchr(F.acName, 0, sizeof(F.acName)) == nullptr) {
      APP_ErrorOutf("The path \"%s%.64s\" on %s exceeds %d characters.", sPrefix, F.acName, sTarget,
                    APP_VORDER_PATH_SIZE - 1);
      r = -1;
      break;
    }
    char acText[APP_VORDER_PATH_SIZE + 128];
    if (F.NumBytes >= 0) {
      PRINTF_Snprintf(acText, sizeof(acText), "Downloading file to %s [%s] ...", sTarget, acPath);
      APP_BeginOperation(acText);
      OpOpen = true;
      APP_LogOutf("0x%X (%d) bytes", (unsigned)F.NumBytes, (int)F.NumBytes);
      APP_LogOutf("File CRC-32  = 0x%08X", F.Crc32);
      APP_LogOutf("File CRC-32C = 0x%08X", F.Crc32C);
      PRINTF_Snprintf(acText, sizeof(acText), "Downloading \"%s\" to \"%s\"...", acPath, sTarget);
      PROGRESS_SetText(pProgress, acText);
      PROGRESS_SetRange(pProgress, 0, F.NumBytes);
      _Delete(acPath);
      if (VEZOREVI_EMU_FILE_Write(acPath, F.pData, (uint32_t)F.NumBytes, 0) < 0) {
        _Delete(acPath);
        APP_ErrorOutf("Could not create \"%s\" (%d bytes) on %s.", acPath, (int)F.NumBytes, sTarget);
        r = -1;
        break;
      }
      uint32_t Off = 0;
      uint32_t Size = (uint32_t)F.NumBytes;
      while (Off < Size && _Continue(pProgress)) {
        uint32_t n = Size - Off < APP_VORDER_PIECE_SIZE ? Size - Off : APP_VORDER_PIECE_SIZE;
        if (VEZOREVI_EMU_FILE_Write(acPath, F.pData + Off, Off, n) <= 0) {
          _Delete(acPath);
          APP_ErrorOutf("Error while writing file content to %s. Offset: %d. NumBytes Remaining: %d FileName: %s.",
                        sTarget, (int)Off, (int)(Size - Off), acPath);
          r = -1;
          break;
        }
        Off += n;
        PROGRESS_Advance(pProgress, (int)n);
      }
      if (r == 0 && Off < Size) {
        _Delete(acPath);  /* stopped part-way: leave no zero-filled rest behind */
        r = -1;
      }
      if (r < 0) {
        break;
      }
      APP_LogOut("File downloaded successfully");
      APP_EndOperation();
      OpOpen = false;
    } else {
      PRINTF_Snprintf(acText, sizeof(acText), "Removing \"%s\" from %s...", acPath, sTarget);
      APP_LogOut(acText);
      PROGRESS_SetText(pProgress, acText);
      PROGRESS_SetRange(pProgress, 0, 1);
      _Delete(acPath);
      PROGRESS_Advance(pProgress, 1);
    }
    if (PROGRESS_IsCanceled(pProgress) == 1) {
      break;
    }
  }
  if (PROGRESS_IsCanceled(pProgress) == 1 && sFail.empty()) {
    sFail = "Download canceled by user";
    r = -1;
  }
  if (!sFail.empty()) {
    APP_ErrorOut(sFail.c_str());
  }
  if (APP_HasError() != 0 || r < 0) {
    APP_ErrorOutf("Failed to download file%s", NumFiles == 1 ? "" : "s");
    r = -1;
  }
  if (OpOpen) {
    APP_EndOperation();
  }
  return r;
}

int APP_DownloadToVorderModules(const APP_DOWNLOAD_FILE* paFile, int NumFiles) {
  MainWindow* pWin = APP_GetMainWindow();
  GUI_EnableDataWindowCheck(pWin, 0);
  int r = -1;
  PROGRESS_INST* pProgress = nullptr;
  const char* sUnsupported = nullptr;
  if (!APP_PROG_OpenProbe(0, 1)) {
    r = -1;
  } else if ((sUnsupported = APP_PROG_CheckVorderDownload()) != nullptr) {
    APP_ErrorOut(sUnsupported);
  } else {
    pProgress = GUI_CreateProgress(pWin, APP_GetAppTitle(), "", 16);
    APP_CONNECT_SETTINGS Set;
    APP_GetEffectiveConnectSettings(&Set);
    if (APP_IsGangProgrammer()) {
      if (Set.UseModuleSelection == 0) {
        APP_ErrorOut("Gang programmer module selection inactive.\nSet gang programmer module selection at\n"
                     "Project Settings -> General");
      } else {
        int NumVisited = 0;
        r = 0;
        for (int m = 1; m <= 24 && r == 0; ++m) {
          if (Set.aModuleSel[m - 1] == 0) {
            continue;
          }
          ++NumVisited;
          char acText[64];
          PRINTF_Snprintf(acText, sizeof(acText), "Connecting to module %d...", m);
          PROGRESS_SetText(pProgress, acText);
          PROGRESS_SetRange(pProgress, 0, 1);
          if (APP_SelectGangModule(m) < 0) {
            r = -1;
            break;
          }
          PROGRESS_SetValue(pProgress, 1);
          PRINTF_Snprintf(acText, sizeof(acText), "Module %d", m);
          r = APP_DownloadVorderFiles(acText, nullptr, paFile, NumFiles, pProgress);
        }
        if (NumVisited == 0) {
          APP_ShowErrorBox("No gang programmer modules selected at\nProject Settings -> General");
          r = -1;
        } else if (APP_SelectGangModule(0) < 0) {
          r = -1;  /* after a failure too: later operations must not talk to a module */
        }
      }
    } else if (Set.UseModuleSelection != 0) {
      APP_ShowErrorBox("The connected probe/ programmer is not a gang programmer,\nbut the gang programmer module "
                       "selection is checked at\nProject Settings -> General");
    } else {
      r = APP_DownloadVorderFiles("Programmer", nullptr, paFile, NumFiles, pProgress);
    }
  }
  GUI_CloseProgress(pWin, &pProgress);
  GUI_EnableDataWindowCheck(pWin, 1);
  return r;
}
