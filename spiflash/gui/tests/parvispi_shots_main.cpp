/*
 * parvispi_shots: screenshots of ParviSPI's window for review, under Xvfb.
 *   parvispi_shots --only mainwindow --out build/screenshots/parvispi
 *   parvispi_shots --only projsettings --out build/screenshots/parvispi_projsettings
 * The worker runs ParviSPI's job table in this process on the simulated
 * library. Pictures and index.md as guikit_shots writes them.
 */
#include "SHOTS.h"

std::vector<SHOT> SHOTS_SpiWindowGroup(void);
std::vector<SHOT> SHOTS_SpiProjSettingsGroup(void);

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {{"mainwindow", SHOTS_SpiWindowGroup},
                                            {"projsettings", SHOTS_SpiProjSettingsGroup}};
  return SHOTS_Main(argc, argv, "parvispi_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
