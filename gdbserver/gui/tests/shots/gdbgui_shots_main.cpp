/*
 * gdbgui_shots: screenshots of the GDB server GUI for review, under Xvfb.
 *   gdbgui_shots --only main --out build/screenshots/gdbgui-main
 *   gdbgui_shots --only logfile --out build/screenshots/gdbgui-logfile
 *   gdbgui_shots --only ipinfo --out build/screenshots/gdbgui-ipinfo
 *   gdbgui_shots --only config --out build/screenshots/gdbgui-config
 *   gdbgui_shots --only questions --out build/screenshots/gdbgui-questions
 * The server runs in this process on the simulated probe (one server per
 * process, so each group that needs another command line is a run of its
 * own). Pictures and index.md as guikit_shots writes them.
 */
#include "SHOTS.h"
#include "SHOTS_GDBGUI.h"

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {
      {"main", SHOTS_GdbGuiMainGroup}, {"logfile", SHOTS_GdbGuiLogFileGroup}, {"ipinfo", SHOTS_GdbGuiIPInfoGroup},
      {"config", SHOTS_GdbGuiConfigGroup}, {"questions", SHOTS_GdbGuiQuestionsGroup}};
  return SHOTS_Main(argc, argv, "gdbgui_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
