/*
 * Sending files to a stand-alone programmer: the gang-module loop and
 * selection, and the transfer of one list of files (each into a temporary
 * of its folder, created at full size and written in blocks, then renamed
 * over the old file; what was not written whole is deleted again). The program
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

constexpr uint32_t kEntryMove = 51;

/* Entry 51 when the programmer has it. */
ZELVO_ENTRY_FILE_MOVE* _MoveFunc() {
  ZELVO_ENTRY_FILE_MOVE* pf = reinterpret_cast<ZELVO_ENTRY_FILE_MOVE*>(ZELVO_GetpFunc(kEntryMove));
  // The entry can be present and still answer "not supported", so it is tried with two empty
  // names. Any other answer counts as support; null makes the caller replace files in place.
  return pf != nullptr && pf("", "") != ZELVO_ERR_NOT_SUPPORTED ? pf : nullptr;
}

/* A free temporary name in the folder of sPath ("~zvNNNN.tmp"); false when
 * none fits. */
bool _TempName(const char* sPath, char* acTemp, size_t Size) {
  // The later of the two separators ends the folder part: "a\b\c.bin" gives FolderLen 4 and the
  // candidate "a\b\~zv0000.tmp". A name without a separator gives 0.
  const char* pSep = std::strrchr(sPath, '\\');
  const char* pSlash = std::strrchr(sPath, '/');
  if (pSlash != nullptr && (pSep == nullptr || pSlash > pSep)) {
    pSep = pSlash;
  }
  int FolderLen = pSep != nullptr ? (int)(pSep - sPath + 1) : 0;
  for (unsigned n = 0; n < 10000; ++n) {
    // Four digits hold every n up to 9999, so all candidates are equally long and the first that
    // does not fit rules out the rest. The name part takes 11 characters: behind a folder of 250,
    // "a.px" fits into 256 bytes but the temporary does not.
    if (PRINTF_Snprintf(acTemp, Size, "%.*s~zv%04u.tmp", FolderLen, sPath, n) >= (int)Size) {
      return false;
    }
    if (VEZOREVI_EMU_FILE_GetSize(acTemp) < 0 && ZELVO_GetpFunc(50) != nullptr &&
        reinterpret_cast<ZELVO_ENTRY_FILE_LIST*>(ZELVO_GetpFunc(50))(acTemp, nullptr, 0) < 0) {
      return true;  /* neither a file nor a folder of that name */
    }
  }
  return false;
}

/* A transfer goes on while no error was reported and the user did not cancel. */
bool _Continue(PROGRESS_INST* pProgress) { return APP_HasError() == 0 && PROGRESS_IsCanceled(pProgress) != 1; }

}  // namespace

int APP_SelectGangModule(int Module) {
  // The module is selected between closing and reopening the probe, so the new connection talks to
  // it. A failed selection returns with the probe still closed.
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
  // The version is decimal with the major number above the last four digits: 50300 / 10000 gives
  // 5, and % 100 drops anything higher, so 1050300 gives 5 too.
  uint32_t Major = (ZELVO_GetHardwareVersion() / 10000) % 100;
  // Joined to each name as it stands; a folder has to bring its own trailing separator.
  const char* sPrefix = pReq != nullptr ? pReq->acFolder : "";
  std::string sFail;
  int r = 0;
  // Set while a file's operation is open, so that a break out of the loop still gets its one end
  // below.
  bool OpOpen = false;
  bool InPlaceLogged = false;
  ZELVO_ENTRY_FILE_MOVE* pfMove = _MoveFunc();
  if (VEZOREVI_EMU_HasCapEx(kCapFileIO) == 0) {
    sFail = "Connected programmer does not support file download.";
    r = -1;
  }
  for (int i = 0; r == 0 && i < NumFiles; ++i) {
    const APP_DOWNLOAD_FILE& F = paFile[i];
    // Only a warning: the file is sent all the same.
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
    // A negative size asks for the file to be removed from the programmer; 0 still creates an
    // empty file.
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
      /* the new contents go into a temporary first: the old file stays until they are whole */
      char acTemp[APP_VORDER_PATH_SIZE];
      const char* sWrite = acPath;
      if (pfMove != nullptr) {
        if (!_TempName(acPath, acTemp, sizeof(acTemp))) {
          APP_ErrorOutf("The path \"%s\" on %s leaves no room for a temporary name.", acPath, sTarget);
          r = -1;
          break;
        }
        sWrite = acTemp;
      } else {
        if (!InPlaceLogged) {
          APP_LogOut("The programmer cannot rename files: each file is replaced in place.");
          InPlaceLogged = true;
        }
        _Delete(acPath);
      }
      // Writes 0 bytes at offset NumBytes, which creates the file at its full size before any
      // content is sent. Hence only a negative result is a failure here, while the block writes
      // below also fail on 0.
      if (VEZOREVI_EMU_FILE_Write(sWrite, F.pData, (uint32_t)F.NumBytes, 0) < 0) {
        _Delete(sWrite);
        APP_ErrorOutf("Could not create \"%s\" (%d bytes) on %s.", acPath, (int)F.NumBytes, sTarget);
        r = -1;
        break;
      }
      uint32_t Off = 0;
      uint32_t Size = (uint32_t)F.NumBytes;
      // 300000 bytes go out as 131072, 131072 and 37856. APP_HasError looks back to the start of
      // the outermost operation, so an earlier error in an enclosing one stops the copy before its
      // first block.
      while (Off < Size && _Continue(pProgress)) {
        uint32_t n = Size - Off < APP_VORDER_PIECE_SIZE ? Size - Off : APP_VORDER_PIECE_SIZE;
        if (VEZOREVI_EMU_FILE_Write(sWrite, F.pData + Off, Off, n) <= 0) {
          _Delete(sWrite);
          APP_ErrorOutf("Error while writing file content to %s. Offset: %d. NumBytes Remaining: %d FileName: %s.",
                        sTarget, (int)Off, (int)(Size - Off), acPath);
          r = -1;
          break;
        }
        Off += n;
        PROGRESS_Advance(pProgress, (int)n);
      }
      if (r == 0 && Off < Size) {
        _Delete(sWrite);  /* stopped part-way: leave no zero-filled rest behind */
        r = -1;
      }
      // The pointer comparison tells whether a temporary was used. A cancel after the last block
      // still gets here, so a file sent whole is put in place before the loop ends.
      if (r == 0 && sWrite == acTemp) {
        _Delete(acPath);
        // The entry takes the new name first, then the present one.
        if (pfMove(acPath, acTemp) < 0) {
          APP_ErrorOutf("Could not rename \"%s\" to \"%s\" on %s.", acTemp, acPath, sTarget);
          r = -1;  /* the temporary keeps the new contents */
        }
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
  // The test for an empty text keeps the "not supported" message from being replaced by the cancel
  // message.
  if (PROGRESS_IsCanceled(pProgress) == 1 && sFail.empty()) {
    sFail = "Download canceled by user";
    r = -1;
  }
  if (!sFail.empty()) {
    APP_ErrorOut(sFail.c_str());
  }
  // Errors reported by the functions called count as well, even if r is still 0. A cancel
  // therefore gives two errors: its own text and this one.
  if (APP_HasError() != 0 || r < 0) {
    APP_ErrorOutf("Failed to download file%s", NumFiles == 1 ? "" : "s");
    r = -1;
  }
  // Ended only after the errors above, so that they are collected while the operation is open and
  // appear in its box if it is the outermost.
  if (OpOpen) {
    APP_EndOperation();
  }
  return r;
}

int APP_DownloadToVorderModules(const APP_DOWNLOAD_FILE* paFile, int NumFiles) {
  MainWindow* pWin = APP_GetMainWindow();
  GUI_EnableDataWindowCheck(pWin, 0);
  // Stays -1 on each path that refuses the download before a transfer starts.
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
    // Probe type and setting have to agree: a gang programmer needs the module selection on, any
    // other probe needs it off.
    if (APP_IsGangProgrammer()) {
      if (Set.UseModuleSelection == 0) {
        APP_ErrorOut("Gang programmer module selection inactive.\nSet gang programmer module selection at\n"
                     "Project Settings -> General");
      } else {
        int NumVisited = 0;
        r = 0;
        // Modules count from 1, the selection array from 0: module 24 is aModuleSel[23]. The first
        // failure ends the loop, so later modules keep their files.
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
        // Tells "nothing selected" from a finished loop, as both leave r at 0. Without a visit no
        // module was selected, so there is none to leave.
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
  // Reached on every path, so the check switched off at the top comes back on; pProgress is still
  // null if the download was refused early.
  GUI_CloseProgress(pWin, &pProgress);
  GUI_EnableDataWindowCheck(pWin, 1);
  return r;
}
