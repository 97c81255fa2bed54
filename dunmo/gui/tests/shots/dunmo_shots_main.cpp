/*
 * dunmo_shots: screenshots of Dunmo's windows for review, under Xvfb.
 *   dunmo_shots --only windows --out build/screenshots/dunmo-windows
 * The windows run in this process on the simulated library
 * (simdunmo.json); pictures and index.md as guikit_shots writes them.
 */
#include "SHOTS.h"

std::vector<SHOT> SHOTS_DunmoGroup(void);

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {{"windows", SHOTS_DunmoGroup}};
  return SHOTS_Main(argc, argv, "dunmo_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
