/*
 * rsrvgui_shots: screenshots of the GUI remote server for review, under Xvfb.
 *   rsrvgui_shots --only lan --out build/screenshots/rsrvgui-lan
 *   rsrvgui_shots --only tunnel --out build/screenshots/rsrvgui-tunnel
 *   rsrvgui_shots --only config --out build/screenshots/rsrvgui-config
 * The server runs in this process on the simulated probe (one window per
 * process: the worker starts once), so each main-window group is a run of
 * its own. Pictures and index.md as guikit_shots writes them.
 */
#include "SHOTS.h"
#include "SHOTS_RSRVGUI.h"

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {
      {"lan", SHOTS_RsrvGuiLanGroup}, {"tunnel", SHOTS_RsrvGuiTunnelGroup}, {"config", SHOTS_RsrvGuiConfigGroup}};
  return SHOTS_Main(argc, argv, "rsrvgui_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
