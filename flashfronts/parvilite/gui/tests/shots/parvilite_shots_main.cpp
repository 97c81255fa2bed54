/*
 * parvilite_shots: screenshots of ParviLite's windows for review, under Xvfb.
 *   parvilite_shots --only windows --out build/screenshots/parvilite-windows
 * The windows run in this process on the simulated library (simlite.json);
 * pictures and index.md as guikit_shots writes them.
 */
#include "SHOTS.h"

std::vector<SHOT> SHOTS_ParviLiteGroup(void);

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {{"windows", SHOTS_ParviLiteGroup}};
  return SHOTS_Main(argc, argv, "parvilite_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
