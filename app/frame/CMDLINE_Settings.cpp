/*
 * The shared options that set up the run before the project exists: exit
 * after the command line, automatic project update, the temporary log
 * files, the device-description path and the window state (which changes
 * only the view mode).
 */
#include "CMDLINE.h"

#include <string>

#include "APP.h"
#include "GUI_SERVICES.h"
#include "SETUP.h"
#include "UTIL.h"

namespace {

#define PATH_LIMIT 512  /* a path of this many characters or more is refused */

void _TooLong(const char* sOption) {
  APP_WarnOut((std::string("The path given with ") + sOption + " has 512 characters or more; the option is ignored.")
                  .c_str());
}

}  // namespace

int CMDLINE_OnExit(const char*, int, int Pass) {
  if (Pass == CMDLINE_PASS_PRE) {
    APP_SetAutoExit(1);
    return 0;
  }
  return 1;
}

int CMDLINE_OnUpdateProject(const char*, int, int) {
  APP_SetAutoUpdateProject(1);
  return 0;
}

int CMDLINE_OnParviLog(const char* sText, int, int) {
  char acPath[PATH_LIMIT + 2];
  if (APP_OverrideParviLogFile(CMDLINE_Unquote(sText, acPath, sizeof(acPath))) < 0) {
    _TooLong("-parvilog");
  }
  return 0;
}

int CMDLINE_OnZelvoLog(const char* sText, int, int) {
  char acPath[PATH_LIMIT + 2];
  if (APP_OverrideZelvoLogFile(CMDLINE_Unquote(sText, acPath, sizeof(acPath))) < 0) {
    _TooLong("-zelvolog");
  }
  return 0;
}

int CMDLINE_OnDevicesXMLPath(const char* sText, int, int) {
  if (UTIL_StrNLen(sText, PATH_LIMIT) >= PATH_LIMIT) {
    _TooLong("-zelvodevicesxmlpath");
    return 0;
  }
  SETUP_SetDevicesXMLPath(sText);
  return 0;
}

int CMDLINE_OnMinimize(const char*, int, int) {
  GUI_SetViewMode(APP_GetMainWindow(), 2);
  CMDLINE_NoteWindowState();
  return 0;
}

int CMDLINE_OnHide(const char*, int, int) {
  GUI_SetViewMode(APP_GetMainWindow(), 0);
  CMDLINE_NoteWindowState();
  return 0;
}
