/*
 * guikit_shots: writes screenshots of the kit's widgets for review.
 *   guikit_shots --only kit --out build/screenshots/kit
 *   guikit_shots --only hexedit --out build/screenshots/hexedit
 *   guikit_shots --only textview --out build/screenshots/textview
 *   guikit_shots --only hexcmd --out build/screenshots/hexcmd
 *   guikit_shots --only choosers --out build/screenshots/choosers
 * Each picture goes to <out>/NN-<name>.png, and <out>/index.md lists what
 * to look for in each. Every picture is checked after writing (exists,
 * decodes, has the widget's size, is not one colour); any failure gives
 * exit code 1.
 */
#include "SHOTS.h"

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {{"kit", SHOTS_KitGroup},
                                        {"hexedit", SHOTS_HexeditGroup},
                                        {"textview", SHOTS_TextViewGroup},
                                        {"hexcmd", SHOTS_HexcmdGroup},
                                        {"choosers", SHOTS_ChoosersGroup}};
  return SHOTS_Main(argc, argv, "guikit_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
