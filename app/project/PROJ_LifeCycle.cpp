/*
 * The project's life cycle: create, open, ask to save, save, save as,
 * close, close at exit, and the modified counter. A project that could not
 * be read or created leaves no project open and is not remembered as the
 * last project; a save that fails keeps the project open and modified.
 */
#include "PROJ_Internal.h"

#include <cstring>

#include "APP.h"
#include "APP_PROGRAM.h"
#include "GUI_SERVICES.h"
#include "PROJFILE.h"
#include "SETUP.h"
#include "SNFILE.h"
#include "UTIL.h"

namespace {

const char kNoProject[] = "No project file opened.";

/* The file name with "/" as separator (the project's own copy). */
void _NormaliseName(const char* sName, char* sBuf, uint32_t BufSize) {
  // A null name becomes the empty string, which PROJ_OpenOrCreate treats as a project without a
  // file. Working on a copy leaves the caller's string as it was.
  UTIL_CopyString(sBuf, sName != nullptr ? sName : "", BufSize);
  SYS_ConvertSlashes(sBuf);
}

bool _Ready(void) {
  return PROJ_Init() == 0;
}

void _RefreshAll(void) {
  APP_PROG_UpdateMenuState();
  APP_PROG_UpdateProjectInfo();
  APP_PROG_UpdateWindowTitle();
}

/* Closes the store when it is open (a failed open left it closed). */
void _DropStore(void) {
  if (PROJFILE_IsOpen() == 1) {
    PROJFILE_Close();
  }
  // Cleared even if the store was already closed, so that no later save takes the old file name
  // for a valid target.
  PROJ__State().HasFile = 0;
}

}  // namespace

// InitState is 0 before the first call, 1 while the program runs and 2 after PROJ_CloseOnExit.
// Only the first call does any work; from state 2 there is no way back, so opening a project
// during shutdown is refused.
int PROJ_Init(void) {
  PROJ_STATE& S = PROJ__State();
  if (S.InitState == 0) {
    PROJFILE_Init();
    PROJ__Live();
    S.InitState = 1;
  }
  return S.InitState == 1 ? 0 : PROJ_ERR_GENERAL;
}

// There are three results: 1 for open, 0 for closed and an error code outside the running state.
// Callers must compare with 1, because a plain truth test would take the error for an open
// project.
int PROJ_IsOpen(void) {
  if (PROJ__State().InitState != 1) {
    return PROJ_ERR_GENERAL;
  }
  return PROJFILE_IsOpen() == 1 ? 1 : 0;
}

// A counter left over without an open project does not count as modified.
int PROJ_IsModified(void) {
  return PROJ_IsOpen() == 1 && PROJ__State().NumChanges != 0 ? 1 : 0;
}

// For actions that need a project: it tells the user when there is none, whereas PROJ_IsOpen stays
// silent.
int PROJ_CheckOpen(void) {
  if (PROJ_IsOpen() == 1) {
    return 1;
  }
  APP_ShowErrorBox(kNoProject);
  return 0;
}

void PROJ_MarkModified(void) {
  ++PROJ__State().NumChanges;
  APP_PROG_UpdateWindowTitle();
  APP_PROG_UpdateProjectInfo();
}

// Sets the counter outright: 0 means nothing to save, and a new project starts with 1. The title
// and project info are refreshed after the change so that they see the new count.
void PROJ_SetModified(uint32_t Count) {
  PROJ__State().NumChanges = Count;
  APP_PROG_UpdateWindowTitle();
  APP_PROG_UpdateProjectInfo();
}

uint32_t PROJ_GetModifiedCount(void) {
  return PROJ__State().NumChanges;
}

// PROJ_RESULT_NOTHING means that nothing was tried and an open project is still open.
// PROJ_RESULT_FAILED means that the previous project is already closed and no project is open.
int PROJ_OpenOrCreate(const char* sFileName, int Create) {
  if (!_Ready()) {
    return PROJ_RESULT_NOTHING;
  }
  // The old project is closed, with its question or automatic save, before the new file is tried.
  // A failed open therefore cannot bring it back.
  if (PROJ_IsOpen() == 1 && PROJ_Close() != 0) {
    return PROJ_RESULT_NOTHING;  /* the user kept the open project */
  }
  char acName[PROJFILE_NAME_SIZE + 1];
  _NormaliseName(sFileName, acName, sizeof(acName));
  const bool HasName = acName[0] != 0;
  char acText[PROJFILE_NAME_SIZE + 64];
  if (HasName) {
    PRINTF_Snprintf(acText, sizeof(acText), "%s project file [%s] ...", Create ? "Creating new" : "Opening", acName);
  } else {
    PRINTF_Snprintf(acText, sizeof(acText), "%s project ...", Create ? "Creating new" : "Opening");
  }
  APP_BeginOperation(acText);
  int r = Create ? PROJFILE_New(acName) : PROJFILE_Open(acName);
  if (r != 0) {
    APP_EndOperationEx("Failed");
    _DropStore();
    return PROJ_RESULT_FAILED;
  }
  PROJ_SetModified(0);
  // Without a name there is no file to write to, so the first PROJ_SaveProject goes through the
  // save dialog.
  PROJ__State().HasFile = HasName ? 1 : 0;
  if (Create) {
    PROJ_SetDefaults();
    // A new project counts as modified at once, so closing it offers to save it.
    PROJ_SetModified(1);
  } else {
    // A negative result is a failure. A positive one is a success that keeps the changes counted
    // so far, while 0 resets the counter below, after the serial file has been read, so that
    // loading alone does not make the project modified.
    r = PROJ_ReadProjectFile();
    if (r < 0) {
      APP_EndOperationEx("Failed");
      _DropStore();
      PROJ_SetModified(0);
      return PROJ_RESULT_FAILED;
    }
    SNFILE_ReadSerialFile(nullptr);  /* the next serial number carried over from the last session */
    if (r == 0) {
      PROJ_SetModified(0);
    }
  }
  if (HasName) {
    SETUP_SetCurrentProject(acName);  /* only a project that is open now becomes the last project */
  }
  APP_EndOperationEx(Create ? "New project created successfully" : "Project opened successfully");
  return PROJ_RESULT_OK;
}

int PROJ_Create(const char* sFileName) {
  return PROJ_OpenOrCreate(sFileName, 1);
}

// Without a name the user picks a file first; cancelling the dialog leaves the current project
// untouched. The chosen path is remembered even if opening it then fails. The window is refreshed
// in every case.
int PROJ_Open(const char* sFileName) {
  int r;
  if (sFileName != nullptr && sFileName[0] != 0) {
    r = PROJ_OpenOrCreate(sFileName, 0);
  } else {
    char acPath[PROJFILE_NAME_SIZE];
    SETUP_GetProjectFilesPath(acPath, sizeof(acPath));
    r = PROJ_RESULT_NOTHING;
    if (GUI_ShowFileDialogOpen(APP_GetMainWindow(), acPath, sizeof(acPath), "Open project",
                               "All files (*.*);;Parvi project files (*.parvi)", "Parvi project files (*.parvi)") == 0) {
      SETUP_SetProjectFilesPath(acPath);
      r = PROJ_OpenOrCreate(acPath, 0);
    }
  }
  _RefreshAll();
  return r;
}

int PROJ_AskSaveChanges(void) {
  int Auto = SETUP_GetAutoSaveProject();
  if (Auto) {
    return Auto;
  }
  if (!PROJ_IsModified()) {
    return PROJ_ASK_SAVED;
  }
  // The answer is the index of the button: 0 is Yes and 1 is No. Anything else counts as
  // cancelled, so the project stays open.
  int a = APP_ShowMsgBox("The Parvi project has been modified.\nDo you want to save your changes?", "Yes", "No", 0,
                         APP_BOX_QUESTION, 0);
  if (a == 0) {
    PROJ_SaveProject();
    /* a save that failed (or a save dialog that was cancelled) keeps the project open */
    return PROJ_IsModified() ? PROJ_ASK_CANCELLED : PROJ_ASK_SAVED;
  }
  return a == 1 ? PROJ_ASK_DECLINED : PROJ_ASK_CANCELLED;
}

// The new name becomes the current project, HasFile is set and the counter is cleared only after
// both the text and the file were written. A failure at either step leaves all three as they were.
int PROJ_SaveProjectAs(const char* sFileName) {
  if (PROJ_CheckOpen() == 0) {
    return PROJ_ERR_GENERAL;
  }
  char acName[PROJFILE_NAME_SIZE];
  if (sFileName == nullptr || sFileName[0] == 0) {
    if (PROJ__State().HasFile) {
      PROJFILE_GetFileName(acName, sizeof(acName));
    } else {
      SETUP_GetProjectFilesPath(acName, sizeof(acName));
    }
    if (GUI_ShowFileDialogSave(APP_GetMainWindow(), acName, sizeof(acName), "Save project as",
                               "Parvi project files (*.parvi)", "Parvi project files (*.parvi)") != 0) {
      return PROJ_ERR_GENERAL;
    }
    SETUP_SetProjectFilesPath(acName);
  } else {
    UTIL_CopyString(acName, sFileName, sizeof(acName));
  }
  SYS_ConvertSlashes(acName);
  char acText[PROJFILE_NAME_SIZE + 64];
  PRINTF_Snprintf(acText, sizeof(acText), "Saving project file [%s] ...", acName);
  APP_BeginOperation(acText);
  // The file is written only if the whole text was built, because the || skips PROJFILE_Save after
  // a failed rebuild.
  if (PROJ_WriteProjectFile() != 0 || PROJFILE_Save(acName) != 0) {
    APP_EndOperationEx("Failed to save project file");
    return PROJ_ERR_GENERAL;
  }
  APP_EndOperationEx("Project saved successfully");
  SETUP_SetCurrentProject(acName);
  PROJ__State().HasFile = 1;
  PROJ_SetModified(0);
  return 0;
}

// With no changes this returns 0 without writing anything; with no project open it returns an
// error.
int PROJ_SaveProject(void) {
  if (PROJ_IsOpen() != 1 || PROJ__State().NumChanges == 0) {
    return PROJ_IsOpen() == 1 ? 0 : PROJ_ERR_GENERAL;
  }
  if (!PROJ__State().HasFile) {
    int r = PROJ_SaveProjectAs(nullptr);
    APP_PROG_UpdateMenuState();
    return r;
  }
  char acName[PROJFILE_NAME_SIZE];
  PROJFILE_GetFileName(acName, sizeof(acName));
  char acText[PROJFILE_NAME_SIZE + 64];
  PRINTF_Snprintf(acText, sizeof(acText), "Saving project file [%s] ...", acName);
  APP_BeginOperation(acText);
  int r = PROJ_WriteProjectFile();
  if (r == 0) {
    r = PROJFILE_Save(nullptr);
  }
  if (r == 0) {
    APP_EndOperationEx("Project saved successfully");
    PROJ_SetModified(0);
  } else if (r == PROJFILE_ERR_READ_ONLY) {
    char acAsk[PROJFILE_NAME_SIZE + 128];
    PRINTF_Snprintf(acAsk, sizeof(acAsk),
                    "Could not save project file [%s]\nFile has read only attribute!\nSave as new project?", acName);
    // The error is set first so that answering No leaves the save failed. Answering Yes replaces
    // it with the result of PROJ_SaveProjectAs, which builds the text again.
    r = PROJ_ERR_GENERAL;
    if (APP_ShowMsgBox(acAsk, "Yes", "No", 1, APP_BOX_QUESTION, 1) == 0) {
      r = PROJ_SaveProjectAs(nullptr);
    }
    APP_EndOperationEx(r == 0 ? "Project saved successfully" : "Failed to save project file");
  } else {
    APP_EndOperationEx("Failed to save project file");
    r = PROJ_ERR_GENERAL;
  }
  APP_PROG_UpdateMenuState();
  return r;
}

int PROJ_Close(void) {
  if (PROJ_IsOpen() != 1) {
    APP_ShowErrorBox(kNoProject);
    return 0;
  }
  // Automatic saving is handled here because PROJ_AskSaveChanges neither asks nor saves while the
  // setting is on.
  if (SETUP_GetAutoSaveProject()) {
    if (PROJ_SaveProject() != 0 && PROJ_IsModified()) {
      APP_PROG_UpdateMenuState();  /* a failed save keeps the project and its changes open */
      return PROJ_ERR_CANCELLED;
    }
  } else if (PROJ_AskSaveChanges() == PROJ_ASK_CANCELLED) {
    APP_PROG_UpdateMenuState();
    return PROJ_ERR_CANCELLED;
  }
  APP_BeginOperation("Close project");
  _DropStore();
  // This also drops the changes the user declined to save.
  PROJ_SetModified(0);
  APP_EndOperationEx("Project closed");
  APP_PROG_UpdateMenuState();
  return 0;
}

int PROJ_CloseOnExit(void) {
  if (PROJ_IsOpen() == 1) {
    if (APP_IsAutoExit()) {
      if (PROJ_IsModified()) {
        APP_LogOut("Project changes not saved (command line asked to exit).");
      }
      // With the counter at 0, PROJ_Close finds nothing to save and shows no question, so an
      // unattended exit is not held up.
      PROJ__State().NumChanges = 0;
    }
    if (PROJ_Close() != 0) {
      return PROJ_ERR_CANCELLED;  /* the program runs on with its project */
    }
  }
  PROJ__State().InitState = 2;
  return 0;
}
