/*
 * The enable rules of ParviSPI's menus over the nine state bytes: nothing
 * reaches the target through a gang programmer with module selection on
 * (only the programmer's file actions stay), erasing is for NOR flash only,
 * and an image action needs a data window.
 */
#include <cstring>

#include "APP_SPIAPP.h"

void APP_GetMenuEnables(const APP_MENU_STATE* s, APP_MENU_ENABLES* e) {
  if (e == nullptr) {
    return;
  }
  std::memset(e, 0, sizeof(*e));
  if (s == nullptr) {
    return;
  }
  const bool P = s->ProjectOpen != 0, D = s->HasDataWindows != 0, M = s->ModuleSelection != 0;
  e->RecentFiles = s->HasRecentDataFiles != 0;
  e->RecentProjects = s->HasRecentProjects != 0;
  e->DataActions = D;
  e->SaveData = D && s->ActiveWindowStatus != 0;
  e->SaveProject = P && s->ProjectModified != 0;
  e->ProjectActions = P;
  e->TestAndRead = P && !M;
  e->Erase = P && s->IsNorFlash != 0 && !M;
  e->ImageActions = P && D && !M;
  e->ConnectReadsDisconnect = s->Connected != 0;
  e->Connect = s->Connected != 0 || (P && !M);
}
