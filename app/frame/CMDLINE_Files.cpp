/*
 * The shared options on files: projects (the program's, APP_PROGRAM.h),
 * data files (open, save, merge, the edits of the active data window), the
 * target memory read into a window and the stand-alone programmer's files. The operations report their own errors; a handler
 * fails only where its argument cannot be read.
 */
#include "CMDLINE.h"

#include <string>

#include "APP.h"
#include "APP_DATA.h"
#include "APP_DATA_Internal.h"
#include "APP_PROGRAM.h"
#include "APP_VORDER_BUILD.h"
#include "GUI_SERVICES.h"
#include "SETUP.h"
#include "UTIL.h"

namespace {

const char kSeparator[] = "Separator has to be ','";

/* The file types a merge may read, as the open dialog's filter list. */
std::string _DataFileFilters(void) {
  std::string s;
  const APP_FILE_TYPE* paType = APP_GetFileTypes();
  for (int i = 0; i < APP_NUM_FILE_TYPES; ++i) {
    const APP_FILE_TYPE& t = paType[i];
    // Rows without a filter text or that cannot be opened are left out, so they add no separator
    // either.
    if (t.sFilter == nullptr || !t.IsOpenable) {
      continue;
    }
    // The dialog takes its filters as one string joined by ";;": two usable rows A and B give
    // "A;;B", with nothing in front of the first.
    s += s.empty() ? "" : ";;";
    s += t.sFilter;
  }
  return s;
}

/* A hexadecimal address at *pp: 0, or -1 after naming the text. */
int _ParseAddr(const char** pp, uint64_t* pAddr) {
  // The start is kept because the parser is handed the caller's pointer; the message can then
  // quote the text from its beginning.
  const char* sAt = *pp;
  if (UTIL_ParseHex64(pp, pAddr) != 0) {
    APP_ErrorOutf("Invalid address \"%s\"", sAt);
    // The error flag is set here as well as -1 returned, so a caller that answers 0 still ends the
    // pass: _Run checks the flag after each handler.
    APP_SetCmdLineError(1);
    return -1;
  }
  return 0;
}

/* "-merge" without a file: the user picks one, its start address is asked. */
void _MergeAsked(CHexEditor* pWindow) {
  char acPath[CMDLINE_PATH_SIZE];
  SETUP_GetDataFilesPath(acPath, sizeof(acPath));
  std::string sFilters = _DataFileFilters();
  // acPath goes in as the last used path and comes back as the chosen file. A cancelled dialog is
  // no error: nothing is merged or remembered, and the next option runs.
  if (GUI_ShowFileDialogOpen(APP_GetMainWindow(), acPath, sizeof(acPath), "Merge data file", sFilters.c_str(),
                             nullptr) != 0) {
    return;
  }
  SETUP_SetDataFilesPath(acPath);
  APP_MergeIntoDataWindow(pWindow, acPath, -1);
}

}  // namespace

// The early pass only records that a project was named; opening waits for the other pass. _Run
// also calls this for a bare project file name, with the whole argument as text.
int CMDLINE_OnOpenProject(const char* sText, int, int Pass) {
  if (Pass == CMDLINE_PASS_PRE) {
    CMDLINE_NoteProject();
  } else {
    char acPath[CMDLINE_PATH_SIZE];
    APP_OpenProjectPath(CMDLINE_Unquote(sText, acPath, sizeof(acPath)));
  }
  return 0;
}

int CMDLINE_OnSaveProjectAs(const char* sText, int, int) {
  char acPath[CMDLINE_PATH_SIZE];
  // CMDLINE_Unquote may return sText itself (no quotes, or a content too long for acPath), so its
  // result must be used, not acPath.
  APP_PROG_SaveProjectAs(CMDLINE_Unquote(sText, acPath, sizeof(acPath)));
  return 0;
}

// Text joined to this option is dropped without a message.
int CMDLINE_OnSaveProject(const char*, int, int) {
  APP_PROG_SaveProject();
  return 0;
}

int CMDLINE_OnOpen(const char* sText, int, int Pass) {
  if (Pass == CMDLINE_PASS_PRE) {
    APP_SetCmdLineDataFile(1);
    return 0;
  }
  char acPath[CMDLINE_PATH_SIZE];
  const char* p = sText;
  // Afterwards p stands on the comma or at the end, blanks skipped. "a.bin,8000" leaves "a.bin" in
  // acPath and ",8000" at p.
  if (CMDLINE_GetString(&p, acPath, sizeof(acPath)) != 0) {
    return -1;
  }
  uint64_t Addr = 0;
  if (*p == ',') {
    ++p;
    // Only a .bin file has its address read, and without a comma it opens at 0. For another type
    // the rest is left unparsed and the file still opens.
    if (APP_GetDataKind(acPath) == APP_DATA_BIN) {
      if (_ParseAddr(&p, &Addr) != 0) {
        return -1;
      }
    } else {
      APP_WarnOut("SAddr is ignored for filetypes other than .bin");
    }
  }
  APP_OpenPath(acPath, Addr, 1);
  return 0;
}

int CMDLINE_OnSaveAs(const char* sText, int, int) {
  APP_CmdLineSaveDataFile(1, sText);
  return 0;
}

int CMDLINE_OnSave(const char* sText, int, int) {
  APP_CmdLineSaveDataFile(0, sText);
  return 0;
}

int CMDLINE_OnMerge(const char* sText, int, int) {
  CHexEditor* pWindow = GUI_GetActiveDataWindow(APP_GetMainWindow());
  // Without an active data window that holds an image the option does nothing, and the pass goes
  // on.
  if (APP_GetDataWindowImage(pWindow) == nullptr) {
    return 0;
  }
  const char* p = sText;
  UTIL_EatWhite(&p);
  if (*p == 0) {
    _MergeAsked(pWindow);
    return 0;
  }
  char acPath[CMDLINE_PATH_SIZE];
  // CMDLINE_GetString has already reported the failure and set the error flag, so the pass ends
  // despite the 0.
  if (CMDLINE_GetString(&p, acPath, sizeof(acPath)) != 0) {
    return 0;
  }
  uint64_t Addr = 0;
  if (APP_GetDataKind(acPath) == APP_DATA_BIN) {
    // Unlike "-open", a .bin file must come with its address here; there is no default of 0.
    if (*p != ',') {
      APP_LogOut(kSeparator);
      APP_SetCmdLineError(1);
      return 0;
    }
    ++p;
    if (_ParseAddr(&p, &Addr) != 0) {
      return 0;
    }
    if (Addr > (uint64_t)INT64_MAX) {
      APP_ErrorOutCtx(nullptr, "Address 0x%llX exceeds the 32-bit address space.", (unsigned long long)Addr);
      APP_SetCmdLineError(1);
      return 0;
    }
  }
  // The address is never negative at this point, so it cannot be taken for the -1 with which
  // _MergeAsked has the user asked. Types other than .bin pass 0.
  APP_MergeIntoDataWindow(pWindow, acPath, (int64_t)Addr);
  return 0;
}

int CMDLINE_OnRelocate(const char* sText, int, int) {
  APP_CmdLineRelocate(sText);
  return 0;
}

int CMDLINE_OnDelRange(const char* sText, int, int) {
  APP_DeleteRangeFromData(sText);
  return 0;
}

int CMDLINE_OnEliminate(const char*, int, int) {
  APP_EliminateBlankAreas();
  return 0;
}

int CMDLINE_OnReadChip(const char*, int, int) {
  APP_PROG_ReadChip();
  return 0;
}

int CMDLINE_OnSaveCfg(const char* sText, int, int) {
  char acPath[CMDLINE_PATH_SIZE];
  APP_SaveVorderConfigFile(CMDLINE_Unquote(sText, acPath, sizeof(acPath)));
  return 0;
}

int CMDLINE_OnSaveDat(const char* sText, int, int) {
  char acPath[CMDLINE_PATH_SIZE];
  APP_SaveVorderDataFile(CMDLINE_Unquote(sText, acPath, sizeof(acPath)));
  return 0;
}

int CMDLINE_OnDownload(const char*, int, int) {
  APP_DownloadVorderConfigFiles();
  return 0;
}
