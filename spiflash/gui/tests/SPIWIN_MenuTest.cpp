/*
 * The window's menus: every row of the menu table, the enable sets of
 * crafted menu-state records sent from a thread, and the image actions
 * without a data window.
 */
#include <cstring>

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <QPushButton>

#include "DIALOG_CustMsgBox.h"
#include "SPIWIN_TestSupport.h"

namespace {

using guitest::ModalAnswerer;

// Holds the window's menus against the table they are built from, then checks how they follow a
// menu-state record. A record goes from a test thread through GUI_UpdateMenuBar to the window's
// handle; the thread is joined and guitest::settle lets the window take the update before an
// action is read. The last case enables the image actions in that way and triggers them with no
// data window open. Start has to come first in a case, since it creates pWin and waits for
// start-up's own menu update, which could otherwise overwrite a crafted one.
TEST_F(SpiWindowTest, EveryRowOfTheMenuTableHasItsTextShortcutAndTip) {
  Start({"-openprj", Project()});
  int n = 0;
  const MAINWINDOW_ACTION* p = MainWindow::GetActionTable(&n);
  int Actions = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i].sText == nullptr) {
      continue;
    }
    SCOPED_TRACE(p[i].sText);
    QMenu* pMenu = pWin->GetMenu(p[i].sMenu);
    ASSERT_NE(pMenu, nullptr);
    // A row with a text but no slot stands for a submenu: its text must name a menu of its own,
    // and that menu's action must hang in the parent. Such rows do not count towards Actions.
    if (p[i].sSlot == nullptr) {
      ASSERT_NE(pWin->GetMenu(p[i].sText), nullptr);
      EXPECT_TRUE(pMenu->actions().contains(pWin->GetMenu(p[i].sText)->menuAction()));
      continue;
    }
    QAction* a = Act(p[i].sText);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(pMenu->actions().contains(a));
    EXPECT_EQ(a->toolTip(), QString::fromLatin1(p[i].sTip));
    // A row without a shortcut must give an empty key sequence, so a stray shortcut fails here
    // just as a wrong one does.
    EXPECT_EQ(a->shortcut(), p[i].sShortcut != nullptr ? QKeySequence(QString::fromLatin1(p[i].sShortcut)) : QKeySequence());
    ++Actions;
  }
  // Without this count the loop would also pass on a table that lost rows. Adding or removing a
  // row that has a slot means changing the number.
  EXPECT_EQ(Actions, 38);
  QStringList Top;
  for (QAction* a : pWin->menuBar()->actions()) {
    Top << a->text();
  }
  EXPECT_EQ(Top, (QStringList{"&File", "&Edit", "&Target", "&Options", "&View", "&Help"}));
  /* the target menu: "&Test" right after the first separator, "&Read back" after "&Verify" */
  QStringList Target;
  for (QAction* a : pWin->GetMenu("&Target")->actions()) {
    // Separators become "-" so that the comparison covers their places as well as the order of the
    // actions.
    Target << (a->isSeparator() ? QStringLiteral("-") : a->text());
  }
  EXPECT_EQ(Target, (QStringList{"&Connect", "-", "&Test", "&Erase sectors", "Erase c&hip", "-", "&Program",
                                 "Pro&gram && Verify", "&Auto", "-", "&Verify", "&Read back"}));
}

// One record and what it must lead to. On and Off are samples: an action named in neither list is
// not checked for that state.
struct STATE_CASE {
  const char*              sName;
  std::vector<int>         aByte;  /* the bytes set to 1 */
  std::vector<const char*> On, Off;
  const char*              sConnectText;
};

// The cases run one after another on the same window, so each state also has to undo what the one
// before it enabled. Example: "FRAM or EEPROM" sets bytes 2 and 4 and leaves byte 8 at 0, so
// "&Program" stays enabled while both erase actions go off.
TEST_F(SpiWindowTest, MenuStatesGiveTheirEnableSets) {
  Start({"-openprj", Project()});
  // The cases address the record by byte index 0 to 8; a field added or widened would shift those
  // indexes, and this stops the test first.
  ASSERT_EQ(sizeof(APP_MENU_STATE), 9u);
  /* bytes: 0 recent projects, 1 recent data files, 2 data windows, 3 active window modified, 4 project open,
   * 5 project modified, 6 connected, 7 module selection, 8 NOR flash */
  const STATE_CASE aCase[] = {
      {"nothing", {},
       {"&Open data file...", "&New project", "Op&en project", "Show files on Vorder...", "E&xit", "Test &speed...",
        "&Global settings...", "&About..."},
       {"&Merge data file...", "&Save data file", "Sa&ve project", "Save p&roject as...", "&Connect", "&Program",
        "&Erase sectors", "&Project settings...", "Recent &Files", "Recent &Projects"},
       "&Connect"},
      {"NOR project with data", {0, 1, 2, 3, 4, 8},
       {"Recent &Files", "Recent &Projects", "&Save data file", "&Relocate...", "Save p&roject as...", "&Connect",
        "&Test", "&Generate test data...", "&Read back", "&Entire chip", "&Range...", "&Erase sectors", "Erase c&hip",
        "&Program", "Pro&gram && Verify", "&Auto", "&Verify", "Save Vorder data file...",
        "Download config && data file to Vorder", "&Project settings..."},
       {"Sa&ve project"}, "&Connect"},
      {"an unmodified data window", {2, 4, 8}, {"Save data file &as...", "&Eliminate blank areas..."}, {"&Save data file"},
       "&Connect"},
      {"module selection", {2, 4, 7, 8},
       {"Show files on Vorder...", "Save Vorder config file...", "Save Vorder data file...",
        "Download config && data file to Vorder", "Download serial number file to Vorder", "Test &speed..."},
       {"&Connect", "&Erase sectors", "Erase c&hip", "&Program", "Pro&gram && Verify", "&Auto", "&Verify", "&Test",
        "&Generate test data...", "&Read back", "&Entire chip", "&Range..."},
       "&Connect"},
      {"FRAM or EEPROM", {2, 4}, {"&Program", "&Verify", "&Entire chip"}, {"&Erase sectors", "Erase c&hip"}, "&Connect"},
      {"modified project", {4, 5}, {"Sa&ve project", "Save p&roject as..."}, {"&Program"}, "&Connect"},
      {"connected with module selection", {4, 6, 7}, {"&Connect"}, {"&Program", "&Entire chip"}, "&Disconnect"},
  };
  // A name may belong to an action or to a submenu, so the action is tried first. A name that is
  // neither is reported as a failure; returning false alone would let a misspelt entry in an Off
  // list pass.
  auto Enabled = [this](const char* s) {
    if (QAction* a = Act(s)) {
      return a->isEnabled();
    }
    QMenu* m = pWin->GetMenu(s);
    EXPECT_NE(m, nullptr) << s;
    return m != nullptr && m->isEnabled();
  };
  for (const STATE_CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    APP_MENU_STATE s;
    std::memset(&s, 0, sizeof(s));
    for (int b : c.aByte) {
      reinterpret_cast<uint8_t*>(&s)[b] = 1;
    }
    // The thread works on s by reference, so it must be joined before s goes out of scope at the
    // end of the pass.
    guitest::TestThread t([&] { GUI_UpdateMenuBar(pWin->Handle(), &s, sizeof(s)); });
    ASSERT_TRUE(t.Join());
    guitest::settle();
    for (const char* p : c.On) {
      EXPECT_TRUE(Enabled(p)) << p;
    }
    for (const char* p : c.Off) {
      EXPECT_FALSE(Enabled(p)) << p;
    }
    // The lookup goes by "&Connect" even where the action is expected to show "&Disconnect", so
    // the name passed to Act is a fixed key and not the text on display.
    EXPECT_EQ(Act("&Connect")->text(), QString::fromLatin1(c.sConnectText));
  }
}

TEST_F(SpiWindowTest, ImageActionsWithoutADataWindowWarnAndPostNothing) {
  Start({"-openprj", Project()});
  pWin->show();
  /* the state says a data window exists (a shortcut may come before the
   * next update), but none is active */
  APP_MENU_STATE State;
  std::memset(&State, 0, sizeof(State));
  // A disabled QAction ignores trigger(), so the record has to enable the four actions first;
  // otherwise no box would come up.
  State.HasDataWindows = State.ProjectOpen = State.IsNorFlash = 1;
  guitest::TestThread t([&] { GUI_UpdateMenuBar(pWin->Handle(), &State, sizeof(State)); });
  ASSERT_TRUE(t.Join());
  guitest::settle();
  int Boxes = 0;
  for (const char* s : {"&Program", "Pro&gram && Verify", "&Auto", "&Verify"}) {
    SCOPED_TRACE(s);
    // The answerer must exist before trigger(): the box is expected to open and close within that
    // call, and answered() is checked right after it without waiting.
    ModalAnswerer Answer(
        [&](QWidget* w) {
          ++Boxes;
          qobject_cast<DIALOG_CustMsgBox*>(w)->GetButton(0)->click();
        },
        ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    Act(s)->trigger();
    EXPECT_TRUE(Answer.answered());
  }
  EXPECT_EQ(Boxes, 4);
  // Lets the worker get through what was posted so far, so that the log and the probe state below
  // are final.
  ASSERT_TRUE(guitest::workerBarrier());
  int Warned = 0;
  for (const std::string& l : LogLines()) {
    Warned += l.find("WARNING: No data file specified!") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(Warned, 4);
  // Starts at -1, so a lambda that did not run cannot pass for a closed probe, which is 0.
  int Open = -1;
  ASSERT_TRUE(guitest::workerRun([&] { Open = APP_IsProbeOpen(); }));
  EXPECT_EQ(Open, 0) << "no job reached the probe";
}

}  // namespace
