/*
 * The window's menus: every row of the menu table, the enable sets of
 * crafted menu-state records sent from a thread, "&Program" without a data
 * window, the about box and the help actions.
 */
#include <cstdio>

#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "AboutDialog.h"
#include "DIALOG_CustMsgBox.h"
#include "PARVIWIN_TestSupport.h"
#include "QTUTIL.h"

namespace {

using guitest::ModalAnswerer;

// Checks the menus against the table that MainWindow itself hands out, then against crafted state
// records, and at last by triggering single actions. A state record is built byte by byte, sent
// from a second thread and applied by the GUI thread, so the test lets the events settle before it
// reads the actions. Actions that open a box block inside trigger(), so their answerers are set up
// first. Help actions are checked through the list of opened URLs, which is cleared before each
// group.
TEST_F(ParviWindowTest, EveryRowOfTheMenuTableHasItsTextShortcutAndTip) {
  Start({"-openprj", Project()});
  int n = 0;
  const MAINWINDOW_ACTION* p = MainWindow::GetActionTable(&n);
  int Actions = 0;
  for (int i = 0; i < n; ++i) {
    // A row without text has no action or menu that could be looked up.
    if (p[i].sText == nullptr) {
      continue;
    }
    SCOPED_TRACE(p[i].sText);
    QMenu* pMenu = pWin->GetMenu(p[i].sMenu);
    ASSERT_NE(pMenu, nullptr);
    // A row with text but no slot stands for a submenu, which is found under its own text.
    if (p[i].sSlot == nullptr) {
      ASSERT_NE(pWin->GetMenu(p[i].sText), nullptr);
      EXPECT_EQ(pWin->GetMenu(p[i].sText)->menuAction()->parent() != nullptr, true);
      continue;
    }
    QAction* a = Act(p[i].sText);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(pMenu->actions().contains(a));
    EXPECT_EQ(a->toolTip(), QString::fromLatin1(p[i].sTip));
    EXPECT_EQ(a->shortcut(), p[i].sShortcut != nullptr ? QKeySequence(QString::fromLatin1(p[i].sShortcut)) : QKeySequence());
    ++Actions;
  }
  // Counts just the rows with both text and slot, so adding or removing such a row in the table
  // means changing this number.
  EXPECT_EQ(Actions, 47);
  QStringList Top;
  for (QAction* a : pWin->menuBar()->actions()) {
    Top << a->text();
  }
  EXPECT_EQ(Top, (QStringList{"&File", "&Edit", "&Target", "&Options", "&View", "&Help"}));
}

// An action that is in neither list is not checked for that state.
struct STATE_CASE {
  const char*              sName;
  APP_MENU_STATE           State;
  std::vector<const char*> On, Off;
};

// Sets the bytes at the given offsets to 1 and leaves the rest 0, so S({4, 8}) is an open project
// with the full set. Offsets are not checked and must stay below the size of the record.
APP_MENU_STATE S(std::initializer_list<int> aByte) {
  APP_MENU_STATE s;
  std::memset(&s, 0, sizeof(s));
  uint8_t* p = reinterpret_cast<uint8_t*>(&s);
  for (int b : aByte) {
    p[b] = 1;
  }
  return s;
}

TEST_F(ParviWindowTest, MenuStatesGiveTheirEnableSets) {
  Start({"-openprj", Project()});
  // The cases address the flags by byte offset, so a record of another size has to stop the test
  // before any of them runs.
  ASSERT_EQ(sizeof(APP_MENU_STATE), 12u);
  /* bytes: 0 recent projects .. 4 project open, 6 connected, 7 module selection, 8 full set, 9 CFI, 10 secure, 11 project */
  const STATE_CASE aCase[] = {
      {"nothing", S({}), {"&Open data file..."}, {"&Program", "&Production Programming", "&Verify", "Check Blank", "&Connect"}},
      {"simplified project", S({4}), {"&Production Programming", "Check Blank", "&Connect"}, {"&Open data file...", "&Program"}},
      {"full project", S({4, 8}), {"&Open data file...", "&Program", "Pro&gram && Verify", "Erase Chip"}, {"Show C&FI Info...", "Secure Chip", "Erase Sectors"}},
      {"module selection", S({4, 8, 7}), {}, {"&Program", "&Production Programming", "&Connect"}},
      {"connected with module selection", S({6, 7}), {"&Connect"}, {"&Program"}},
      {"CFI bank", S({4, 8, 9}), {"Show C&FI Info..."}, {}},
      {"secure", S({4, 8, 10}), {"Secure Chip"}, {}},
      {"sector erase", S({4, 8, 11}), {"Erase Sectors"}, {}},
  };
  for (const STATE_CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    guitest::TestThread t([&] { GUI_UpdateMenuBar(pWin->Handle(), &c.State, sizeof(c.State)); });
    // The thread reads c.State through a pointer, so it has to finish before the loop moves on.
    ASSERT_TRUE(t.Join());
    guitest::settle();
    for (const char* s : c.On) {
      EXPECT_TRUE(Act(s)->isEnabled()) << s;
    }
    for (const char* s : c.Off) {
      EXPECT_FALSE(Act(s)->isEnabled()) << s;
    }
    // Act finds the action under its table text even while it reads "&Disconnect", as in the one
    // case that sets byte 6.
    EXPECT_EQ(Act("&Connect")->text(), c.State.IsTargetConnected ? QStringLiteral("&Disconnect") : QStringLiteral("&Connect"));
  }
}

TEST_F(ParviWindowTest, ProgramWithoutADataWindowWarnsAndPostsNothing) {
  Start({"-openprj", Project()});
  pWin->show();
  QString Text;
  ModalAnswerer Answer(
      [&](QWidget* w) {
        Text = w->windowTitle();
        guitest::clickButtonByText(w, QStringLiteral("O.K."));
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  Act("&Program")->trigger();
  EXPECT_TRUE(Answer.answered());
  EXPECT_TRUE(Logged("No data file specified!"));
  // Lets a wrongly posted job run and write its log line first; without the wait its absence would
  // prove nothing.
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_FALSE(Logged("Programming"));
}

QString g_Manual;

TEST_F(ParviWindowTest, AboutAndHelp) {
  Start({"-openprj", Project()});
  pWin->show();
  QString Title;
  {
    ModalAnswerer Answer(
        [&](QWidget* w) {
          // Joins the window title and all label texts with "|", so the check for the version does
          // not depend on which label holds it.
          Title = w->findChildren<QLabel*>().isEmpty() ? QString() : w->windowTitle();
          for (QLabel* l : w->findChildren<QLabel*>()) {
            Title += QLatin1Char('|') + l->text();
          }
          qobject_cast<QDialog*>(w)->accept();
        },
        ModalAnswerer::ByClass("AboutDialog"));
    Act("&About...")->trigger();
    EXPECT_TRUE(Answer.answered());
  }
  EXPECT_TRUE(Title.contains(QStringLiteral("Kovren Parvi V9.64"))) << Title.toStdString();
  guitest::clearOpenedUrls();
  Act("&Parvi Knowledge Base")->trigger();
  Act("&Zelvo Knowledge Base")->trigger();
  Act("&Vorder Knowledge Base")->trigger();
  std::vector<QUrl> v = guitest::openedUrls();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].toString(), QStringLiteral(GUI_HELP_KB_PARVI));
  EXPECT_EQ(v[1].toString(), QStringLiteral(GUI_HELP_KB_ZELVO));
  EXPECT_EQ(v[2].toString(), QStringLiteral(GUI_HELP_KB_VORDER));
  /* the manual: missing, then present */
  char acDir[512];
  ASSERT_EQ(SYS_GetExeDir(acDir, sizeof(acDir)), 0);
  // The literals are joined by the compiler, so GUI_HELP_MANUAL has to be a string literal.
  std::string sManual = std::string(acDir) + "/" GUI_HELP_MANUAL;
  std::string sAbs = QFileInfo(QString::fromStdString(sManual)).absoluteFilePath().toStdString();
  // A manual left by an earlier run would spoil the missing case.
  std::remove(sManual.c_str());
  QString Missing;
  {
    ModalAnswerer Answer(
        [&](QWidget* w) {
          Missing = qobject_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
          guitest::clickButtonByText(w, QStringLiteral("O.K."));
        },
        ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    Act("&Parvi User Guide")->trigger();
  }
  EXPECT_TRUE(Missing.contains(QString::fromStdString("Could not locate Parvi User Manual :"))) << Missing.toStdString();
  EXPECT_TRUE(Missing.contains(QString::fromStdString(sAbs))) << Missing.toStdString();
  TestRunCommand("mkdir -p '" + std::string(acDir) + "/Doc/Manuals'");
  TestWriteFile(sManual, "%PDF-1.4\n");
  guitest::clearOpenedUrls();
  Act("&Parvi User Guide")->trigger();
  // Removed before the assertions, because a failing ASSERT returns at once and would leave the
  // file behind.
  std::remove(sManual.c_str());
  v = guitest::openedUrls();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(v[0].toString().startsWith(QStringLiteral("file:///"))) << v[0].toString().toStdString();
  EXPECT_FALSE(v[0].toString().startsWith(QStringLiteral("file:////")));
  EXPECT_EQ(v[0].toLocalFile().toStdString(), sAbs);
}

}  // namespace
