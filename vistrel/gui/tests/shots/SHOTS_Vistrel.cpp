/*
 * SHOTS_Vistrel: the main window with its placeholder panes and status bar
 * after the start-up job, and the same window with a message box that the
 * worker asked for over it (the whole screen). The window is kept across
 * the group and closed (job 1, the end job) by the last shot.
 */
#include <stdlib.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <memory>
#include <nlohmann/json.hpp>

#include "GUITEST.h"
#include "MainWindow.h"
#include "SHOTS.h"
#include "TESTSUPPORT.h"

namespace {

// Builds one window on first use and takes both pictures from it. Each shot calls _Start, which
// returns at once when the window exists, so either shot can be the first to run. This record
// holds what the window depends on, the argument strings and the folder with the library's state,
// so they outlive it. The worker-box shot ends with _End and has to stay last, because the worker
// does not start again after the window's exit.
struct WINDOW {
  std::unique_ptr<TestTempFolder> pDir;
  std::vector<std::string> Args{"Vistrel"};
  std::vector<char*> Argv;
  MainWindow* p = nullptr;
};
WINDOW _Win;

bool _Start(std::string* pError) {
  if (_Win.p != nullptr) {
    return true;
  }
  _Win.pDir = std::make_unique<TestTempFolder>("vistrel-shots-");
  nlohmann::json Config = {{"probes", {{{"serial", 123456}, {"nickname", "SIM"}}}},
                           {"targets", {{"board", {{"core", "virtual"}}}}},
                           {"library", {{"state_dir", _Win.pDir->Dir()}}}};
  // Must be set before the window is built, because its start-up job already works with the
  // library.
  setenv("SIMPROBE_CONFIG", _Win.pDir->Write("config.json", Config.dump(2)).c_str(), 1);
  for (std::string& s : _Win.Args) {
    _Win.Argv.push_back(&s[0]);
  }
  // Ends the vector with a null as main's argv does; the count passed below leaves it out.
  _Win.Argv.push_back(nullptr);
  _Win.p = new MainWindow((int)_Win.Args.size(), _Win.Argv.data());
  _Win.p->setProperty(SHOTS_KEEP_PROPERTY, true);
  // The second barrier waits for jobs that the start-up job itself posted.
  if (!guitest::workerBarrier() || !guitest::workerBarrier()) {
    *pError = "the start-up job did not end";
    return false;
  }
  if (!guitest::waitUntilOnScreen(_Win.p)) {
    *pError = "the window did not appear";
    return false;
  }
  return true;
}

void _End() {
  if (_Win.p != nullptr) {
    _Win.p->close();
    // Lets the events left over from the close run while the window object still exists.
    guitest::settle();
    delete _Win.p;
    _Win.p = nullptr;
  }
}

}  // namespace

std::vector<SHOT> SHOTS_VistrelSpineGroup(void) {
  return {
      {"main-window",
       "Title \"Kovren Vistrel V9.64\"; 1000 x 990; an empty trigger-bar strip on top, the graph pane above the "
       "watch-table pane (empty, split by a handle), the status bar at the bottom reading \"0 Samples/s\", "
       "\"Buffer: 0 Byte (8388608 samples), 0 %\" and \"FPS: 0\" from left to right with a size grip",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         if (!_Start(pError)) {
           return false;
         }
         return SHOTS_ShowAndGrab(_Win.p, pImage, pExpected);
       }},
      {"worker-box",
       "The whole screen: the main window with a question box of the worker over it, titled \"Vistrel V9.64\", "
       "a question icon, the text \"The elf file at /home/user/fw.elf was modified. ...\" and the buttons "
       "\"Reparse & Match symbols\" and \"Reparse & Clear symbols\"",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         if (!_Start(pError)) {
           return false;
         }
         QImage Box, Screen;
         QSize BoxSize;
         bool Ok = SHOTS_ModalShot(
             [] {
               // Does not return until the box is answered, so the pictures have to be taken while
               // this call is still waiting.
               guitest::workerRun([] {
                 GUI_ShowMsgBox(VIZ_GetMainWindow(), APP_GetProductVersion(),
                                "The elf file at\n/home/user/fw.elf\nwas modified.\nShould Vistrel reparse the elf "
                                "file and try to match the selected symbols?",
                                "Reparse & Match symbols", "Reparse & Clear symbols", 0, VIZ_BOX_ICON_QUESTION, 1, -1);
               });
             },
             &Box, &Screen, &BoxSize, pError);
         // Comes before the check of Ok, so the window is closed and the worker ended even when
         // the shot failed.
         _End();
         if (!Ok) {
           return false;
         }
         *pImage = Screen;
         *pExpected = Screen.size();
         // A grab can come back empty although the box was handled; that counts as a failed shot
         // too.
         return !Screen.isNull();
       }},
  };
}
