/*
 * The SPI project's life cycle: create, open, save, save as, the save
 * question, close, close at exit, and the paths of the serial-number files.
 * Only a project that was read or created becomes the last project;
 * neither a failed save nor a save the user asked for and did not get
 * drops the project's changes. After the close at exit every operation
 * refuses without a message.
 */
#include "PROJ_SPI_Internal.h"

#include "APP.h"
#include "APP_DATA.h"
#include "APP_PROGRAM.h"
#include "GUI_SERVICES.h"
#include "PROJFILE.h"
#include "SETUP.h"
#include "SNFILE.h"
#include "UTIL.h"

namespace {

const char kFilter[] = "Parvi project files (*.parvi)";
const char kSaved[] = "Project saved successfully";
const char kNotSaved[] = "Failed to save project file";

/* The name with "/" as separator (the project's own copy). */
void _Normalise(const char* sName, char* sBuf, uint32_t BufSize) {
  UTIL_CopyString(sBuf, sName != nullptr ? sName : "", BufSize);
  SYS_ConvertSlashes(sBuf);
}

/* Closes the store when it is open (a failed open left it closed). */
void _DropStore(void) {
  if (PROJFILE_IsOpen() == 1) {
    PROJFILE_Close();
  }
  PROJ__State().HasFile = 0;
}

void _BeginSaving(const char* sName) {
  char ac[PROJFILE_NAME_SIZE + 64];
  PRINTF_Snprintf(ac, sizeof(ac), "Saving project file [%s] ...", sName);
  APP_BeginOperation(ac);
}

/* 0 when nothing is left to save, -1 when changes to be saved are still there. */
int _SavedOrFailed(void) {
  return PROJ_IsModified() ? PROJ_ERR_GENERAL : 0;
}

}  // namespace

int PROJ_Init(void) {
  PROJ_SPI_STATE& S = PROJ__State();
  if (S.InitState == 0) {
    PROJFILE_Init();
    PROJ__Live();
    S.InitState = 1;
  }
  return S.InitState == 1 ? 0 : PROJ_ERR_GENERAL;
}

int PROJ_IsOpen(void) {
  if (PROJ_Init() != 0) {
    return PROJ_ERR_GENERAL;
  }
  return PROJFILE_IsOpen() == 1 ? 1 : 0;
}

int PROJ_OpenOrCreate(const char* sFileName, int Create) {
  if (PROJ_Init() != 0) {
    return PROJ_ERR_GENERAL;
  }
  if (PROJ_IsOpen() == 1 && PROJ_Close() != 0) {
    return PROJ_ERR_GENERAL;  /* the open project stays */
  }
  char acName[PROJFILE_NAME_SIZE + 1];
  _Normalise(sFileName, acName, sizeof(acName));
  const bool HasName = acName[0] != 0;
  const char* sWord = Create ? "Creating new" : "Opening";
  char acText[PROJFILE_NAME_SIZE + 64];
  if (HasName) {
    PRINTF_Snprintf(acText, sizeof(acText), "%s project file [%s] ...", sWord, acName);
  } else {
    PRINTF_Snprintf(acText, sizeof(acText), "%s project ...", sWord);
  }
  APP_BeginOperation(acText);
  if ((Create ? PROJFILE_New(acName) : PROJFILE_Open(acName)) != 0) {
    APP_EndOperationEx("Failed");  /* the store's box said why */
    _DropStore();
    PROJ_SetModified(0);
    return PROJ_ERR_FILE;
  }
  PROJ_SetModified(0);
  PROJ__State().HasFile = HasName ? 1 : 0;
  if (Create) {
    PROJ_SetDefaultsSpi();
    PROJ_SetModified(1);  /* not on disk until it is saved */
  } else {
    PROJ_LoadSpi();
    PROJ_SetModified(0);
  }
  if (HasName) {
    SETUP_SetCurrentProject(acName);  /* only a project that is open now becomes the last project */
  }
  APP_EndOperationEx(Create ? "New project created successfully" : "Project opened successfully");
  return 0;
}

int PROJ_Create(const char* sFileName) {
  return PROJ_OpenOrCreate(sFileName, 1);
}

int PROJ_Open(const char* sFileName) {
  if (PROJ_Init() != 0) {
    return PROJ_ERR_GENERAL;
  }
  int r = PROJ_ERR_GENERAL;
  if (sFileName != nullptr && sFileName[0] != 0) {
    r = PROJ_OpenOrCreate(sFileName, 0);
  } else {
    char acPath[PROJFILE_NAME_SIZE];
    SETUP_GetProjectFilesPath(acPath, sizeof(acPath));
    if (GUI_ShowFileDialogOpen(APP_GetMainWindow(), acPath, sizeof(acPath), "Open project",
                               "All files (*.*);;Parvi project files (*.parvi)", kFilter) == 0) {
      SETUP_SetProjectFilesPath(acPath);
      r = PROJ_OpenOrCreate(acPath, 0);
    }
  }
  PROJ__Notify(PROJ_REFRESH_MENU);
  return r;
}

int PROJ_SaveProjectAs(const char* sFileName) {
  if (!PROJ_CheckOpen()) {
    return PROJ_ERR_GENERAL;
  }
  char acName[PROJFILE_NAME_SIZE];
  if (sFileName == nullptr || sFileName[0] == 0) {
    if (PROJ__State().HasFile) {
      PROJFILE_GetFileName(acName, sizeof(acName));
    } else {
      SETUP_GetProjectFilesPath(acName, sizeof(acName));
    }
    if (GUI_ShowFileDialogSave(APP_GetMainWindow(), acName, sizeof(acName), "Save project as", kFilter,
                               APP_GetFileFilter(acName)) != 0) {
      return PROJ_ERR_GENERAL;  /* cancelled: nothing changes */
    }
    SETUP_SetProjectFilesPath(acName);
  } else {
    UTIL_CopyString(acName, sFileName, sizeof(acName));
  }
  SYS_ConvertSlashes(acName);
  int r = PROJ_SaveSpi();
  _BeginSaving(acName);
  if (r != 0 || PROJFILE_Save(acName) != 0) {
    APP_EndOperationEx(kNotSaved);  /* the store keeps the name the project had */
    return PROJ_ERR_GENERAL;
  }
  APP_EndOperationEx(kSaved);
  SETUP_SetCurrentProject(acName);
  PROJ__State().HasFile = 1;
  PROJ_SetModified(0);
  return 0;
}

int PROJ_SaveProject(void) {
  if (PROJ_IsOpen() != 1) {
    return PROJ_ERR_GENERAL;
  }
  if (PROJ__State().NumChanges == 0) {
    PROJ__Notify(PROJ_REFRESH_MENU);  /* nothing is written */
    return 0;
  }
  int r;
  if (!PROJ__State().HasFile) {
    r = PROJ_SaveProjectAs(nullptr);
  } else {
    char acName[PROJFILE_NAME_SIZE];
    PROJFILE_GetFileName(acName, sizeof(acName));
    r = PROJ_SaveSpi();
    _BeginSaving(acName);
    if (r == 0) {
      r = PROJFILE_Save(nullptr);
    }
    if (r == PROJFILE_ERR_READ_ONLY) {
      char acAsk[PROJFILE_NAME_SIZE + 128];
      PRINTF_Snprintf(acAsk, sizeof(acAsk),
                      "Could not save project file [%s]\nFile has read only attribute!\nSave as new project?", acName);
      r = APP_ShowMsgBox(acAsk, "Yes", "No", 1, APP_BOX_QUESTION, 1) == 0 ? PROJ_SaveProjectAs(nullptr)
                                                                            : PROJ_ERR_GENERAL;
    }
    r = r == 0 ? 0 : PROJ_ERR_GENERAL;
    APP_EndOperationEx(r == 0 ? kSaved : kNotSaved);
    if (r == 0) {
      PROJ_SetModified(0);
    }
  }
  PROJ__Notify(PROJ_REFRESH_MENU);
  return r;
}

int PROJ_AskSaveChanges(void) {
  if (SETUP_GetAutoSaveProject()) {
    PROJ_SaveProject();  /* writes only when modified */
    return _SavedOrFailed();
  }
  if (!PROJ_IsModified()) {
    return 0;
  }
  int a = APP_ShowMsgBox("The Parvi project has been modified.\nDo you want to save your changes?", "Yes", "No", 1,
                         APP_BOX_QUESTION, 1);
  if (a != 0) {
    return 1;  /* "No", or the box closed: the changes are dropped */
  }
  PROJ_SaveProject();
  return _SavedOrFailed();
}

int PROJ_Close(void) {
  if (PROJ_Init() != 0) {
    return PROJ_ERR_GENERAL;
  }
  if (PROJ_IsOpen() != 1) {
    APP_ShowErrorBox("No project file opened.");
    return 0;
  }
  APP_BeginOperation("Close project");
  if (PROJ_AskSaveChanges() < 0) {
    APP_EndOperationEx("Project not closed: its changes could not be saved");
    return PROJ_ERR_GENERAL;
  }
  APP_PROG_DisconnectTarget();
  _DropStore();
  PROJ_SetModified(0);  /* the title loses the project, the information is emptied */
  APP_EndOperationEx("Project closed");
  return 0;
}

int PROJ_CloseOnExit(void) {
  PROJ_SPI_STATE& S = PROJ__State();
  if (S.InitState == 1 && PROJFILE_IsOpen() == 1) {
    if (APP_IsAutoExit()) {
      if (S.NumChanges != 0) {
        APP_LogOut("Project changes not saved (command line asked to exit).");
      }
      S.NumChanges = 0;  /* nothing is asked or saved */
    }
    if (PROJ_Close() != 0) {
      return PROJ_ERR_GENERAL;  /* the program runs on with its project */
    }
  }
  S.InitState = 2;
  return 0;
}

int PROJ_MakeSNFilePath(const char* sSuffix, char* sBuf, uint32_t BufSize) {
  char acFile[PROJFILE_NAME_SIZE];
  if (PROJ_GetFileName(acFile, sizeof(acFile)) != 0) {
    acFile[0] = 0;
  }
  return SNFILE_MakePath(acFile, sSuffix, sBuf, BufSize) == 0 ? 0 : PROJ_ERR_GENERAL;  /* unnamed: no files */
}

int PROJ_GetSerialFileName(char* sBuf, uint32_t BufSize) {
  return PROJ_MakeSNFilePath("_Serial", sBuf, BufSize);
}

int PROJ_GetSNListFileName(char* sBuf, uint32_t BufSize) {
  return PROJ_MakeSNFilePath("_SNList", sBuf, BufSize);
}
