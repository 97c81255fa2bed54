/*
 * The project's life cycle on the worker: open, create, close, save, save
 * as, and the question before a modified project is closed. A project
 * becomes the current one (and joins the recent list) only once it was
 * read or created; a close whose save the user asked for and which failed
 * leaves the project open and modified.
 */
#include <string.h>

#include "PRINTF.h"
#include "SETUP.h"
#include "UTIL.h"
#include "VIZ_APP.h"
#include "VIZ_GUI.h"
#include "VIZ_PROJECT.h"
#include "VIZ_PROJECT_Internal.h"
#include "VIZ_SELECTION.h"
#include "VIZ_VIEW.h"

#include "VIZ_JOBS.h"

namespace {

const char* const _sFilter = "Vistrel project files (*.vistrel)";

void _End(const char* sText) {
  VIZ_Log(sText);
  APP_EndOperation();
}

}  // namespace

int PROJ_Open(const char* sPath, int Create) {
  const char* sKind = Create ? "Creating new" : "Opening";
  const int   HasPath = sPath != nullptr && sPath[0] != 0;
  if (PROJ_IsOpen() && PROJ_CloseProject() != 0) return -1;
  char ac[400];
  if (HasPath) {
    PRINTF_Snprintf(ac, sizeof(ac), "%s project file [%s] ...", sKind, sPath);
  } else {
    PRINTF_Snprintf(ac, sizeof(ac), "%s project ...", sKind);
  }
  APP_BeginOperation(ac);
  PROJ_SetPath(HasPath ? sPath : "");
  PROJ_SetState(0, HasPath ? 1 : 0);
  PROJ_SetModified(0);
  if (Create) {
    VIZ_PROJECT Empty;
    memset(&Empty, 0, sizeof(Empty));
    PROJ_SetProjectQuiet(&Empty);
    GUI_InstallSymbols(VIZ_GetMainWindow(), nullptr, nullptr, 0);
    PROJ_SetModified(1);
  } else {
    int r = PROJ_Load(sPath);
    if (r < 0) {
      PROJ_SetPath("");
      PROJ_SetState(0, 0);
      _End("Failed");
      VIZ_UpdateWindowTitle();
      return -2;
    }
    PROJ_SetModified(r == 0 ? 0 : 1);
  }
  PROJ_SetState(1, -1);
  if (HasPath) SETUP_SetCurrentProject(sPath);
  if (!Create) {
    VIZ_SETTINGS s;
    PROJ_GetSettings(&s);
    if (s.acElfFile[0] != 0) APP_PostParseELFFile(s.acElfFile, 0);
  }
  _End(Create ? "New project created successfully" : "Project opened successfully");
  VIZ_UpdateWindowTitle();
  return 0;
}

int PROJ_CreateProject(const char* sPath) { return PROJ_Open(sPath, 1); }

int PROJ_OpenProject(const char* sPath) {
  char ac[260];
  UTIL_CopyString(ac, sPath != nullptr ? sPath : "", sizeof(ac));
  if (ac[0] == 0) {
    char acDir[260] = "";
    char acSel[64];
    UTIL_CopyString(acSel, _sFilter, sizeof(acSel));
    SETUP_GetProjectFilesPath(acDir, sizeof(acDir));
    if (GUI_ShowFileDialogOpen(VIZ_GetMainWindow(), ac, sizeof(ac), "Open project", acDir,
                               "All files (*.*);;Vistrel project files (*.vistrel)", acSel, sizeof(acSel)) != 0 ||
        ac[0] == 0) {
      return -1;
    }
    SETUP_SetProjectFilesPath(ac);
  }
  int r = PROJ_Open(ac, 0);
  VIZ_UpdateWindowTitle();
  return r;
}

int PROJ_AskSave(void) {
  int r = APP_ShowMsgBox("The Vistrel project has been modified.\nDo you want to save your changes?", "Yes", "No", 1,
                         VIZ_BOX_ICON_QUESTION, -1);
  return r == 0 ? 0 : 1;
}

int PROJ_CloseProject(void) {
  APP_BeginOperation("Close project");
  /* a running sampling and an open probe are stopped by the engine's own
   * close step, which joins here when it lands */
  if (!PROJ_IsOpen()) {
    APP_EndOperation();
    return 0;
  }
  if (PROJ_GetModified() > 0 && PROJ_AskSave() == 0) {
    int r = PROJ_HasFile() ? PROJ_SaveProject() : PROJ_SaveProjectAs();
    if (r != 0) {
      /* the user asked to keep the changes: closing now would lose them */
      _End("Project not closed: it could not be saved");
      return -1;
    }
  }
  VIZ_ClearSymbols();
  PROJ_SetModified(0);
  VIZ_RequestReset();
  APP_EndOperation();
  return 0;
}

int PROJ_Exit(void) { return PROJ_IsOpen() ? PROJ_CloseProject() : 0; }

int PROJ_SaveProject(void) {
  if (!PROJ_IsOpen()) return 0;
  char ac[260];
  PROJ_GetPath(ac, sizeof(ac));
  if (ac[0] == 0) return PROJ_SaveProjectAs();
  APP_BeginOperation("Save project");
  if (PROJ_Save(ac) != 0) {
    VIZ_ErrorOut("Failed to save project file");
    APP_EndOperation();
    return -1;
  }
  SETUP_SetCurrentProject(ac);
  PROJ_SetState(-1, 1);
  PROJ_SetModified(0);
  _End("Project saved successfully");
  return 0;
}

int PROJ_SaveProjectAs(void) {
  char ac[260] = "";
  char acDir[260] = "";
  char acSel[64];
  UTIL_CopyString(acSel, _sFilter, sizeof(acSel));
  SETUP_GetProjectFilesPath(acDir, sizeof(acDir));
  if (GUI_ShowFileDialogSave(VIZ_GetMainWindow(), ac, sizeof(ac), "Save project as", acDir, _sFilter, acSel,
                             sizeof(acSel)) != 0 ||
      ac[0] == 0) {
    return -1;
  }
  PROJ_SetPath(ac);
  return PROJ_SaveProject();
}
