/*
 * ParviSPI's program-wide settings as the global settings dialog edits
 * them: the framework's common part (log files and level, saving the
 * project, the start action) and the SPI operation switches.
 */
#include "APP_JOBS_SPI.h"

#include <cstring>

#include "APP.h"
#include "SETUP.h"
#include "SETUP_SPI.h"

// Moves the settings between their stores and one flat record, in both directions. The reader
// clears the record, takes the four operation switches from their SETUP getters and the rest from
// the framework's common block. The writer rebuilds that common block from the record and stores
// it together with the switches. A null record makes the reader return without effect and the
// writer return -1.
void APP_ReadSpiGlobalSettings(APP_SPI_GLOBAL_SETTINGS* p) {
  if (p == nullptr) {
    return;
  }
  std::memset(p, 0, sizeof(*p));
  APP_GLOBAL_SETTINGS Common;
  APP_ReadGlobalSettings(&Common);
  p->AutoMode = SETUP_GetAutoMode();
  p->AutoDisconnect = SETUP_GetAutoDisconnect() != 0;
  p->AutoBlankCheck = SETUP_GetAutoBlankCheck() != 0;
  p->SkipBlankAreas = SETUP_GetSkipBlankAreas() != 0;
  // The length is the destination's size, here and in the store below. The path fields of both
  // records must therefore be equally large, or one of the two directions would read past the end
  // of its source.
  std::memcpy(p->ZelvoLogFile, Common.ZelvoLogFile, sizeof(p->ZelvoLogFile));
  std::memcpy(p->ParviLogFile, Common.ParviLogFile, sizeof(p->ParviLogFile));
  p->LogLevel = Common.LogLevel;
  p->EnableZelvoLog = Common.EnableZelvoLog != 0;
  p->EnableParviLog = Common.EnableParviLog != 0;
  p->AutoSaveProject = Common.AutoSaveProject != 0;
  p->StartAction = Common.StartAction;
}

int APP_StoreSpiGlobalSettings(const APP_SPI_GLOBAL_SETTINGS* p) {
  if (p == nullptr) {
    return -1;
  }
  APP_GLOBAL_SETTINGS Common;
  // Members that get no value below reach APP_StoreGlobalSettings as 0 instead of as stack
  // contents.
  std::memset(&Common, 0, sizeof(Common));
  std::memcpy(Common.ParviLogFile, p->ParviLogFile, sizeof(Common.ParviLogFile));
  std::memcpy(Common.ZelvoLogFile, p->ZelvoLogFile, sizeof(Common.ZelvoLogFile));
  Common.LogLevel = p->LogLevel;
  Common.StartAction = p->StartAction;
  Common.AutoSaveProject = p->AutoSaveProject;
  Common.EnableParviLog = p->EnableParviLog;
  Common.EnableZelvoLog = p->EnableZelvoLog;
  // The setters run in list order while the array is filled, before a result is looked at, so one
  // failure does not keep the later settings from being stored. The first nonzero result is
  // returned: 0, -1, 0, 0, -2 gives -1.
  int aResult[] = {SETUP_SetAutoMode(p->AutoMode), SETUP_SetAutoDisconnect(p->AutoDisconnect),
                   SETUP_SetAutoBlankCheck(p->AutoBlankCheck), SETUP_SetSkipBlankAreas(p->SkipBlankAreas),
                   APP_StoreGlobalSettings(&Common)};
  for (int r : aResult) {
    if (r != 0) {
      return r;
    }
  }
  return 0;
}
