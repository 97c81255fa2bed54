/*
 * parvi_shots: screenshots of Parvi's dialogs and main window for review, under Xvfb.
 *   parvi_shots --only dialogs --out build/screenshots/dialogs
 * The worker runs Parvi's job table in this process on the simulated probe
 * library. Pictures and index.md as guikit_shots writes them.
 */
#include "SHOTS.h"
#include "SHOTS_PARVI.h"

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {{"dialogs", SHOTS_ParviDialogsGroup},
                                             {"mainwindow", SHOTS_ParviMainWindowGroup},
                                             {"projsettings", SHOTS_ParviProjSettingsGroup},
                                             {"vorder", SHOTS_ParviVorderGroup}};
  return SHOTS_Main(argc, argv, "parvi_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
