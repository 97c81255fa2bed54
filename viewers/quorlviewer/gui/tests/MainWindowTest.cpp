/* The main window with the real worker, offscreen: tabs, menus and their
 * status texts, the input line and its history, the status bar, a direct
 * connection with the simulated library, logging, and the close. */
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "QVIEW_GUI.h"
#include "QVIEWGUI_TestBench.h"
#include "QTUTIL.h"
#include "QVIEW_LINKS.h"
#include "QvProgressDialog.h"
#include "UTIL.h"
#include <QLabel>
#include <QPushButton>
#include "TESTSUPPORT_NET.h"

using qvgui_test::Lines;

namespace {

// Fires a menu entry by its text and lets the event loop settle. A test calls Open with command
// line switches, acts through Trigger, key clicks or the worker's QVIEW_Gui functions, and reads
// the result from the window. Work done by the worker or by queued updates shows up later, so such
// results are awaited with tryUntil or LogHas. A ModalAnswerer has to exist before the step that
// opens its dialog. QVIEW_Settings and QVIEW_State are global; settings that steer a connection
// are set before Open, and the settings file is read after Close.
void Trigger(MainWindow* p, const char* sText) {
  QAction* pAction = p->Action(sText);
  // A fatal assertion leaves this function only; the calling test carries on after a missing
  // entry.
  ASSERT_NE(pAction, nullptr) << sText;
  pAction->trigger();
  guitest::settle();
}

TEST_F(QvWindow, ATerminalsTabOpensAfterTheLowerOnesWhenItFirstPrints) {
  Open({}, false);
  QVIEW_Settings.OpenOnOutput = 1;
  Trigger(pWin, "Terminal &2");
  Trigger(pWin, "Terminal &7");
  EXPECT_EQ(TabTexts(), (std::vector<std::string>{"All Terminals", "Terminal 2", "Terminal 7"}));
  CUSTTEXTVIEW_AddTextAsync(pWin->TerminalView(5), "five\n");
  ASSERT_TRUE(guitest::tryUntil([&] { return pWin->Tabs()->count() == 4; }));
  // Terminal 5 printed last but is placed by number, between 2 and 7.
  EXPECT_EQ(TabTexts(), (std::vector<std::string>{"All Terminals", "Terminal 2", "Terminal 5", "Terminal 7"}));
  EXPECT_TRUE(LogHas("LOG: Terminal 5 added."));
  EXPECT_TRUE(pWin->Action("Terminal &5")->isChecked());
  /* with open-on-output off, text does not open a tab */
  QVIEW_Settings.OpenOnOutput = 0;
  CUSTTEXTVIEW_AddTextAsync(pWin->TerminalView(9), "nine\n");
  // There is no condition to wait for when nothing should happen, so the queued text is given time
  // to arrive before the tabs are counted.
  guitest::settle();
  EXPECT_EQ(pWin->Tabs()->count(), 4);
}

TEST_F(QvWindow, AddNextTerminalTakesTheLowestClosedOne) {
  Open({}, false);
  Trigger(pWin, "Terminal &0");
  Trigger(pWin, "Terminal &2");
  Trigger(pWin, "&Add next terminal");
  // With 0 and 2 open, 1 is the lowest closed terminal and fills the gap.
  EXPECT_EQ(TabTexts(), (std::vector<std::string>{"All Terminals", "Terminal 0", "Terminal 1", "Terminal 2"}));
  // The flags are set directly, and QVIEW_UpdateGUI then opens the tabs that are still lacking.
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    QVIEW_Settings.aTerminalOpen[i] = 1;
  }
  pWin->QVIEW_UpdateGUI();
  // Sixteen terminals and the "All Terminals" tab make 17.
  EXPECT_EQ(pWin->Tabs()->count(), 17);
  // With no closed terminal left, the entry must change nothing.
  Trigger(pWin, "&Add next terminal");
  EXPECT_EQ(pWin->Tabs()->count(), 17);
  // "All Terminals" takes index 0, so terminal n sits at index n + 1 when all are open.
  EXPECT_EQ(pWin->Tabs()->tabText(16), "Terminal 15");
}

TEST_F(QvWindow, AMiddleClickClosesATerminalsTabOnly) {
  Open({}, false);
  Trigger(pWin, "Terminal &1");
  QTabBar* pBar = pWin->Tabs()->tabBar();
  auto Release = [&](int Index) {
    // Worked out per call, because closing a tab moves the others.
    QPoint At = pBar->tabRect(Index).center();
    // A release event carries the button that went up, while the set of buttons still held is
    // empty.
    QMouseEvent Event(QEvent::MouseButtonRelease, QPointF(At), pBar->mapToGlobal(QPointF(At)), Qt::MiddleButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pBar, &Event);
    guitest::settle();
  };
  // Index 0 is "All Terminals", which a middle click must leave open.
  Release(0);
  EXPECT_EQ(pWin->Tabs()->count(), 2);
  Release(1);
  EXPECT_EQ(TabTexts(), std::vector<std::string>{"All Terminals"});
  EXPECT_TRUE(LogHas("LOG: Terminal 1 removed."));
  EXPECT_FALSE(pWin->Action("Terminal &1")->isChecked());
}

TEST_F(QvWindow, TheTabMenusOfferWhatTheirTabAllows) {
  Open({}, false);
  Trigger(pWin, "Terminal &3");
  CUSTTEXTVIEW_AddTextAsync(pWin->TerminalView(3), "keep\n");
  guitest::settle();
  QTabBar* pBar = pWin->Tabs()->tabBar();
  // The cases share one window and run in order: the first two clear and keep both tabs, the last
  // one closes Terminal 3 and leaves one.
  struct {
    int Tab;
    std::vector<std::string> Entries;
    const char* sChoose;
    int TabsAfter;
    const char* sLog;
  } aCase[] = {
      {0, {"Clea&r terminal"}, "Clea&r terminal", 2, "LOG: All Terminals tab cleared."},
      {1, {"&Close terminal", "Clea&r terminal"}, "Clea&r terminal", 2, "LOG: Terminal 3 cleared."},
      {1, {"&Close terminal", "Clea&r terminal"}, "&Close terminal", 1, "LOG: Terminal 3 removed."},
  };
  for (const auto& c : aCase) {
    std::vector<std::string> Seen;
    guitest::ModalAnswerer Answer(
        [&](QWidget* p) {
          // The entries are recorded before one is triggered, since triggering ends the menu.
          for (QAction* a : p->actions()) {
            Seen.push_back(a->text().toStdString());
          }
          guitest::ModalAnswerer::TriggerMenu(QString::fromLatin1(c.sChoose))(p);
        },
        guitest::ModalAnswerer::ByClass("QMenu"), true);
    // The slot expects a position within the tab widget, while tabRect is relative to the tab bar,
    // so the point is mapped.
    QPoint At = pBar->mapTo(pWin->Tabs(), pBar->tabRect(c.Tab).center());
    pWin->_OnTabContextMenu(At);
    guitest::settle();
    EXPECT_EQ(Seen, c.Entries) << c.sChoose;
    EXPECT_EQ(pWin->Tabs()->count(), c.TabsAfter) << c.sChoose;
    EXPECT_TRUE(LogHas(c.sLog)) << c.sLog;
  }
  // The view outlives its tab and can still be read after the close; it is empty because the
  // second case cleared it.
  EXPECT_TRUE(Lines(pWin->TerminalView(3)).empty());
}

TEST_F(QvWindow, EveryMenuEntrySaysWhatItChanged) {
  Open({}, false);
  struct {
    const char* sEntry;
    const char* sStatus;
    std::function<bool()> Check;
  } aCase[] = {
      {"Send on &Input", "Send direct selected.", [] { return QVIEW_Settings.BufferInput == 0; }},
      {"Send on &Enter", "Send on enter selected.", [] { return QVIEW_Settings.BufferInput == 1; }},
      {"&Windows format (CR+LF)", "EOL CR+LF selected.", [] { return QVIEW_Settings.EOLMode == QVIEW_EOL_CRLF; }},
      {"&Unix format (LF)", "EOL LF selected.", [] { return QVIEW_Settings.EOLMode == QVIEW_EOL_LF; }},
      {"&Mac format (CR)", "EOL CR selected.", [] { return QVIEW_Settings.EOLMode == QVIEW_EOL_CR; }},
      {"&None", "No EOL selected.", [] { return QVIEW_Settings.EOLMode == QVIEW_EOL_NONE; }},
  };
  for (const auto& c : aCase) {
    Trigger(pWin, c.sEntry);
    EXPECT_EQ(pWin->StatusField(0)->text().toStdString(), c.sStatus);
    EXPECT_TRUE(c.Check()) << c.sEntry;
    EXPECT_TRUE(pWin->Action(c.sEntry)->isChecked()) << c.sEntry;
  }
  /* the toggles: each trigger flips, and the status follows */
  struct {
    const char* sEntry;
    // Filled in below, because the expected texts depend on the settings the test starts with.
    const char* asStatus[2];  /* after the first and the second trigger */
  } aToggle[] = {
      {"Echo to \"All terminals\"", {nullptr, nullptr}},
      {"Echo to \"Terminal 0\"", {nullptr, nullptr}},
      {"Block if FIFO full", {nullptr, nullptr}},
  };
  // Bit 1 stands for the echo to All Terminals, bit 2 for the echo to Terminal 0. Starting from 2,
  // the first entry reports "checked" and then "unchecked", while the second reports "unchecked"
  // and then "checked".
  const int EchoBefore = QVIEW_Settings.EchoInput;
  const char* asEcho0[2] = {(EchoBefore & 1) ? "Echo to All Terminals unchecked." : "Echo to All Terminals checked.",
                            (EchoBefore & 1) ? "Echo to All Terminals checked." : "Echo to All Terminals unchecked."};
  const char* asEcho1[2] = {(EchoBefore & 2) ? "Echo to Terminal 0 unchecked." : "Echo to Terminal 0 checked.",
                            (EchoBefore & 2) ? "Echo to Terminal 0 checked." : "Echo to Terminal 0 unchecked."};
  const bool RetryBefore = QVIEW_Settings.RetrySend != 0;
  const char* asRetry[2] = {RetryBefore ? "Retry sending unchecked." : "Retry sending checked.",
                            RetryBefore ? "Retry sending checked." : "Retry sending unchecked."};
  aToggle[0].asStatus[0] = asEcho0[0], aToggle[0].asStatus[1] = asEcho0[1];
  aToggle[1].asStatus[0] = asEcho1[0], aToggle[1].asStatus[1] = asEcho1[1];
  aToggle[2].asStatus[0] = asRetry[0], aToggle[2].asStatus[1] = asRetry[1];
  for (const auto& t : aToggle) {
    for (int k = 0; k < 2; ++k) {
      Trigger(pWin, t.sEntry);
      EXPECT_EQ(pWin->StatusField(0)->text().toStdString(), t.asStatus[k]) << t.sEntry;
    }
  }
  // Two triggers per entry cancel out, so both bits must be back where they were.
  EXPECT_EQ(QVIEW_Settings.EchoInput, EchoBefore);
  /* the help entries open their addresses (captured, no browser starts) */
  guitest::clearOpenedUrls();
  Trigger(pWin, "Zelvo &Manual");
  EXPECT_EQ(pWin->StatusField(0)->text(), "Zelvo manual opened.");
  Trigger(pWin, "Quorl &Wiki page");
  EXPECT_EQ(pWin->StatusField(0)->text(), "Quorl webpage opened");
  std::vector<QUrl> Urls = guitest::openedUrls();
  // The list was emptied above, so exactly the two help entries may have added to it, in the order
  // they were triggered.
  ASSERT_EQ(Urls.size(), 2u);
  EXPECT_EQ(Urls[0].toString(), QVIEW_URL_MANUAL);
  EXPECT_EQ(Urls[1].toString(), QVIEW_URL_QUORL_WIKI);
}

TEST_F(QvWindow, UpAndDownWalkTheSentLines) {
  Open({}, false);
  Trigger(pWin, "Send on &Enter");
  // The repeated "three" takes one place in the history: the first Up shows it and the second
  // already shows "two".
  for (const char* s : {"one", "two", "three", "three"}) {
    pWin->Input()->setText(QString::fromLatin1(s));
    QTest::keyClick(pWin->Input(), Qt::Key_Return);
  }
  EXPECT_EQ(pWin->Input()->text(), "");
  struct {
    Qt::Key Key;
    // The walk stops at both ends. Down past the newest line gives an empty field and stays there,
    // and a further Up at "one" keeps "one".
    const char* sShown;
  } aStep[] = {{Qt::Key_Up, "three"}, {Qt::Key_Up, "two"}, {Qt::Key_Down, "three"},
               {Qt::Key_Down, ""},    {Qt::Key_Down, ""},  {Qt::Key_Up, "three"},
               {Qt::Key_Up, "two"},   {Qt::Key_Up, "one"}, {Qt::Key_Up, "one"}};
  for (const auto& s : aStep) {
    QTest::keyClick(pWin->Input(), s.Key);
    EXPECT_EQ(pWin->Input()->text().toStdString(), s.sShown);
  }
}

TEST_F(QvWindow, TheByteCounterAndTheWorkersLines) {
  Open({}, false);
  struct {
    uint32_t Add;
    const char* sShown;
  } aCase[] = {{1023, "1023 Bytes"}, {513, "1.500 KB"}, {1024000 - 1536, "0.976 MB"}};
  for (const auto& c : aCase) {
    QVIEW_GuiAddBytes(c.Add);
    ASSERT_TRUE(guitest::tryUntil([&] { return pWin->StatusField(2)->text() == c.sShown; })) << c.sShown;
  }
  QVIEW_GuiWarning("careful");
  QVIEW_GuiError("broken");
  QVIEW_GuiSetActivity("Establishing Zelvo connection...");
  QVIEW_GuiAllTermMessage("(Connection lost)");
  EXPECT_TRUE(LogHas("WARNING: careful"));
  EXPECT_TRUE(LogHas("ERROR: broken"));
  EXPECT_TRUE(guitest::tryUntil([&] { return pWin->StatusField(1)->text() == "Establishing Zelvo connection..."; }));
  EXPECT_TRUE(guitest::tryUntil([&] { return qvgui_test::Joined(pWin->AllView()).find("##> (Connection lost)") != std::string::npos; }));
  /* the colour runs of the lines: bright green, yellow, red */
  std::vector<LINE_ATTR> Runs;
  std::string Text;
  ASSERT_TRUE(pWin->LogView()->GetArea()->GetLineForTest(0, &Text, &Runs));
  ASSERT_FALSE(Runs.empty());
  // The sum is the colour number with its bright part added: green is 2 and bright adds 8. The -b
  // test below expects the plain 2.
  EXPECT_EQ(Runs[0].FgIndex + Runs[0].FgBright, 10u) << Text;
}

TEST_F(QvWindow, ADirectConnectionShowsTheTargetsTextAndTheCloseSavesTheWindow) {
  Open({"-a"});
  ASSERT_TRUE(LogHas("Quorl Viewer connected.")) << qvgui_test::LogText(pWin);
  // In the common view a line starts with its terminal's two-digit number; the terminal's own view
  // shows the text without it.
  EXPECT_TRUE(guitest::tryUntil([&] { return qvgui_test::Joined(pWin->AllView()).find("00> Hello") != std::string::npos; }))
      << qvgui_test::Joined(pWin->AllView());
  EXPECT_TRUE(pWin->Action("&Disconnect")->isEnabled());
  /* open on output (the default): terminal 0's tab opened with its first text */
  ASSERT_TRUE(guitest::tryUntil([&] { return TabTexts() == std::vector<std::string>{"All Terminals", "Terminal 0"}; }));
  EXPECT_NE(qvgui_test::Joined(pWin->TerminalView(0)).find("Hello"), std::string::npos);
  // The selected tab and the new width are what the settings file must hold after the close, as
  // iTerm = 1 and FrameW = 700.
  pWin->Tabs()->setCurrentIndex(1);
  pWin->resize(700, 500);
  guitest::settle();
  Close();
  const std::string s = SettingsText();
  EXPECT_NE(s.find("IsQt = 1"), std::string::npos) << s;
  EXPECT_NE(s.find("iTerm = 1"), std::string::npos) << s;
  EXPECT_NE(s.find("FrameW = 700"), std::string::npos) << s;
  // The close has to end the worker as well, not just the window.
  EXPECT_EQ(QVIEW_State.WorkerEnded, 1);
}

TEST_F(QvWindow, ClosingWhileDataLoggingWritesTheFooterFirst) {
  Open({"-a"});
  ASSERT_TRUE(LogHas("Quorl Viewer connected.")) << qvgui_test::LogText(pWin);
  const std::string Path = Dir + "/data.log";
  // The hook answers in place of the file dialog. Its lambda captures nothing, so it cannot use
  // Path and rebuilds the same name from XDG_CONFIG_HOME.
  QTUTIL_TEST_SetFileDialogHook([](int, QWidget*, const QString&, const QString&, const QString&, QString*,
                                   QFileDialog::Options) {
    return QString::fromLocal8Bit(getenv("XDG_CONFIG_HOME")) + QStringLiteral("/data.log");
  });
  Trigger(pWin, "St&art Data Logging");
  // Taken out again at once, because the hook is global and would answer later file dialogs too.
  QTUTIL_TEST_SetFileDialogHook(nullptr);
  EXPECT_FALSE(pWin->Action("St&art Data Logging")->isEnabled());
  EXPECT_TRUE(pWin->Action("St&op Data Logging")->isEnabled());
  EXPECT_STREQ(QVIEW_Settings.acDataLogPath, Path.c_str());
  // Closing before data has been written would not show that the footer follows it, so the file
  // must first grow beyond 200 bytes.
  ASSERT_TRUE(guitest::tryUntil([&] { return TestReadFile(Path, "").size() > 200; }));
  Close();
  const std::string s = TestReadFile(Path, "");
  // On a failure the last 200 characters are printed, which is where the footer belongs.
  EXPECT_NE(s.find("# Logging stopped @"), std::string::npos) << s.substr(s.size() > 200 ? s.size() - 200 : 0);
}

TEST_F(QvWindow, ClosingWhileAnAttachWaitsForItsServerEndsTheWorker) {
  QVIEW_Settings.pConn->Attach = 1;
  // Nobody listens on a free port, so the worker stays in its wait for the server.
  QVIEW_Settings.pConn->LocalPort = (uint32_t)TestFreeTcpPort();
  Open({"-a"}, false);
  // The progress dialog shows that the worker has reached the wait; closing earlier would test
  // something else.
  ASSERT_TRUE(guitest::tryUntil([&] { return pWin->Progress() != nullptr; }));
  // With an attached session, data logging and blocking sends are not on offer.
  EXPECT_FALSE(pWin->Action("St&art Data Logging")->isEnabled());
  EXPECT_FALSE(pWin->Action("Block if FIFO full")->isEnabled());
  Close();
  EXPECT_EQ(QVIEW_State.WorkerEnded, 1);
}

}  // namespace

namespace {

/* The bytes the library took on channel 0 since the trace mark. */
std::string Written(const TestSimProbe& Sim) {
  std::string s;
  for (const std::string& l : Sim.Trace()) {
    // Parsing without exceptions turns a line that is not JSON into a discarded value, which is no
    // object and is skipped.
    nlohmann::json j = nlohmann::json::parse(l, nullptr, false);
    if (j.is_object() && j.value("fn", "") == "ZELVO_QUORLTERMINAL_Write") {
      const std::string Hex = j.value("data", "");
      // Two hex digits make one byte, so "6162" becomes "ab"; a single digit left at the end is
      // ignored.
      for (size_t i = 0; i + 1 < Hex.size(); i += 2) {
        s += (char)std::stoi(Hex.substr(i, 2), nullptr, 16);
      }
    }
  }
  return s;
}

TEST_F(QvWindow, InputIsSentAsTheSendingMenuSays) {
  Open({"-a"});
  ASSERT_TRUE(LogHas("Quorl Viewer connected.")) << qvgui_test::LogText(pWin);
  // Marked after connecting, so earlier writes do not count.
  Sim.MarkTrace();
  Trigger(pWin, "Send on &Input");
  // In this mode the characters leave as they are typed, so no Return is needed and the input line
  // ends up empty.
  QTest::keyClicks(pWin->Input(), QStringLiteral("ab"));
  ASSERT_TRUE(guitest::tryUntil([&] { return Written(Sim) == "ab"; })) << Written(Sim);
  EXPECT_EQ(pWin->Input()->text(), "");
  struct {
    const char* sEOL;
    const char* sTyped;
    // An empty line still sends its line end, and with "&None" just the typed text goes out.
    const char* sSent;
  } aCase[] = {{"&Windows format (CR+LF)", "xy", "xy\r\n"}, {"&Unix format (LF)", "", "\n"},
               {"&Mac format (CR)", "z", "z\r"}, {"&None", "n", "n"}};
  Trigger(pWin, "Send on &Enter");
  for (const auto& c : aCase) {
    // A new mark per case lets the comparison be exact; otherwise the bytes of earlier cases would
    // come first.
    Sim.MarkTrace();
    Trigger(pWin, c.sEOL);
    QTest::keyClicks(pWin->Input(), QString::fromLatin1(c.sTyped));
    QTest::keyClick(pWin->Input(), Qt::Key_Return);
    EXPECT_TRUE(guitest::tryUntil([&] { return Written(Sim) == c.sSent; })) << c.sEOL << ": " << Written(Sim);
  }
}

TEST_F(QvWindow, TheDialogConnectsAndF3Disconnects) {
  Sim.Start();
  // Open runs into the configuration dialog, so its answer has to be ready before.
  guitest::ModalAnswerer Answer(guitest::ModalAnswerer::ClickButton(QStringLiteral("OK")),
                                guitest::ModalAnswerer::ByClass("ConfigDialog"));
  Open({}, false, false);
  EXPECT_TRUE(Answer.answered());
  ASSERT_TRUE(LogHas("Quorl Viewer connected.")) << qvgui_test::LogText(pWin);
  pWin->activateWindow();
  // A shortcut needs an active window, and without one focusWidget() below could be null.
  ASSERT_TRUE(QTest::qWaitForWindowActive(pWin));
  pWin->AllView()->setFocus();
  // Sent to the widget that really holds the focus, which need not be the view itself.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
  EXPECT_TRUE(LogHas("Quorl Viewer disconnected.")) << qvgui_test::LogText(pWin);
  EXPECT_TRUE(guitest::tryUntil([&] { return !pWin->Action("&Disconnect")->isEnabled(); }));
}

TEST_F(QvWindow, CancelInTheProgressDialogEndsTheAttach) {
  QVIEW_Settings.pConn->Attach = 1;
  QVIEW_Settings.pConn->LocalPort = (uint32_t)TestFreeTcpPort();
  Open({"-a"}, false);
  // The pointer alone is not enough, as the Cancel button is to be clicked on a dialog that is
  // showing.
  ASSERT_TRUE(guitest::tryUntil([&] { return pWin->Progress() != nullptr && pWin->Progress()->isVisible(); }));
  EXPECT_EQ(pWin->Progress()->windowTitle().toStdString(), QVIEW_GetProgramTitle());
  EXPECT_TRUE(guitest::tryUntil([&] { return pWin->Progress()->Label()->text().startsWith("Waiting for"); }))
      << pWin->Progress()->Label()->text().toStdString();
  std::string Box;
  // Cancelling leads to a modal message box, so its answer is set up before the click; the texts
  // of its labels are joined for the check below.
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) {
          Box += l->text().toStdString();
        }
        static_cast<QDialog*>(w)->reject();
      },
      guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  pWin->Progress()->CancelButton()->click();
  EXPECT_TRUE(LogHas("Connection buildup cancelled by user.")) << qvgui_test::LogText(pWin);
  EXPECT_NE(Box.find("Could not connect to Zelvo."), std::string::npos) << Box;
  // The window must also let go of the progress dialog, so that its pointer becomes null.
  EXPECT_TRUE(guitest::tryUntil([&] { return pWin->Progress() == nullptr; }));
}

TEST_F(QvWindow, ANewFontSizeReachesEveryViewAndIsSaved) {
  Open({}, false);
  guitest::ModalAnswerer Answer(
      [](QWidget* w) {
        // Both helpers return a function, which is called here with the dialog: first the choice
        // in the first combo box, then OK to store it.
        guitest::ModalAnswerer::ChooseCombo(0, QStringLiteral("14"))(w);
        guitest::ModalAnswerer::ClickButton(QStringLiteral("&O.K."))(w);
      },
      guitest::ModalAnswerer::ByClass("FontSizeDialog"));
  Trigger(pWin, "&Edit font size");
  EXPECT_TRUE(Answer.answered());
  std::vector<CustTextView*> apView = {pWin->AllView(), pWin->LogView()};
  // No terminal tab was opened, yet the hidden views must take the new size too; a tab opened
  // later would otherwise show the old one.
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    apView.push_back(pWin->TerminalView(i));
  }
  for (CustTextView* p : apView) {
    EXPECT_EQ(p->GetArea()->font().pointSize(), 14);
  }
  Close();
  EXPECT_NE(SettingsText().find("FontSize = 14"), std::string::npos) << SettingsText();
}

TEST_F(QvWindow, TerminalLoggingStoresItsPathAndSwitchesItsEntries) {
  Open({}, false);
  // The stored path ends in term.log and the hook returns Term.LOG. The setting keeps its old
  // spelling, while the file is created under the name the dialog gave, which is why the text is
  // read from there.
  const std::string Path = Dir + "/Term.LOG";
  UTIL_CopyString(QVIEW_Settings.acTermLogPath, (Dir + "/term.log").c_str(), sizeof(QVIEW_Settings.acTermLogPath));
  QTUTIL_TEST_SetFileDialogHook([](int, QWidget*, const QString&, const QString&, const QString&, QString*,
                                   QFileDialog::Options) {
    return QString::fromLocal8Bit(getenv("XDG_CONFIG_HOME")) + QStringLiteral("/Term.LOG");
  });
  Trigger(pWin, "&Start Terminal Logging");
  QTUTIL_TEST_SetFileDialogHook(nullptr);
  EXPECT_TRUE(LogHas("Terminal logging started.")) << qvgui_test::LogText(pWin);
  EXPECT_STREQ(QVIEW_Settings.acTermLogPath, (Dir + "/term.log").c_str()) << "a path differing in case only is kept";
  EXPECT_FALSE(pWin->Action("&Start Terminal Logging")->isEnabled());
  EXPECT_TRUE(pWin->Action("S&top Terminal Logging")->isEnabled());
  // The literal is split because a hex escape takes in all hex digits that follow, so "\xff1"
  // would be one oversized character. The byte 0xff and the "1" switch to terminal 1, which gives
  // the "01> " in the file.
  pWin->AllView()->AddText("\xff" "1logged line\n");
  Trigger(pWin, "S&top Terminal Logging");
  EXPECT_TRUE(LogHas("Terminal logging stopped.")) << qvgui_test::LogText(pWin);
  EXPECT_TRUE(pWin->Action("&Start Terminal Logging")->isEnabled());
  // Read after logging has stopped; the "\n" added to the view arrives in the file as "\r\n".
  EXPECT_NE(TestReadFile(Dir + "/Term.LOG", "").find("01> logged line\r\n"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(QvWindow, ClosingWhileASendWaitsForAFullRingEndsTheWorker) {
  // The simulated target is described before Open, which brings it into use.
  Sim.Config["targets"]["board1"]["activities"][0]["up"][0].erase("echo_from");  /* down channel 0 never empties */
  Open({"-a"});
  ASSERT_TRUE(LogHas("Quorl Viewer connected.")) << qvgui_test::LogText(pWin);
  // With this set, a send that cannot finish is tried again instead of being given up, which keeps
  // the worker busy during the close.
  QVIEW_Settings.RetrySend = 1;
  Trigger(pWin, "Send on &Enter");
  Sim.MarkTrace();
  pWin->Input()->setText(QString(QVIEW_MAX_INPUT, QChar('L')));
  QTest::keyClick(pWin->Input(), Qt::Key_Return);
  /* the job goes on writing into the full ring: 3 bytes, then attempts that take none */
  auto Attempts = [&] {
    // Counts attempts, including those that took no byte, so it keeps rising while Written stands
    // still.
    size_t n = 0;
    for (const std::string& l : Sim.Trace()) {
      n += l.find("\"ZELVO_QUORLTERMINAL_Write\"") != std::string::npos ? 1 : 0;
    }
    return n;
  };
  // Five attempts show that the job is repeating and has not just begun.
  ASSERT_TRUE(guitest::tryUntil([&] { return Attempts() >= 5; })) << Attempts();
  EXPECT_EQ(Written(Sim), "LLL");
  Close();
  EXPECT_EQ(QVIEW_State.WorkerEnded, 1);
}

}  // namespace

#include "ConfigDialog.h"
#include "QVIEW_TestHost.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Moves on by one character after a hit, so overlapping hits count: "aa" is found twice in "aaa".
size_t Count(const std::string& s, const std::string& What) {
  size_t n = 0;
  for (size_t At = s.find(What); At != std::string::npos; At = s.find(What, At + 1)) {
    ++n;
  }
  return n;
}

TEST_F(QvWindow, AnExistingSessionChosenInTheDialogIsAskedBackWhenLost) {
  std::unique_ptr<SimHost> pHost(new SimHost());
  ASSERT_TRUE(pHost->Start());
  // Kept apart from the host object, because the replacement must listen on the port the dialog
  // has stored.
  const int Port = pHost->Port;
  guitest::ModalAnswerer Choose(
      [Port](QWidget* w) {
        ConfigDialog* d = static_cast<ConfigDialog*>(w);
        // Choosing the existing session comes first, as the port and reconnect widgets belong to
        // that choice.
        d->Radio(2)->click();
        // Without automatic reconnecting, a lost session leads to the question that this test is
        // about.
        d->ReconnectBox()->setChecked(false);
        d->PortBox()->setChecked(true);
        d->PortSpin()->setValue(Port);
        d->OKButton()->click();
      },
      guitest::ModalAnswerer::ByClass("ConfigDialog"));
  Open({}, false, false);
  ASSERT_TRUE(LogHas("Quorl Viewer connected.")) << qvgui_test::LogText(pWin);
  EXPECT_EQ(QVIEW_Settings.pConn->Attach, 1);
  EXPECT_EQ(QVIEW_Settings.pConn->Reconnect, 0);
  EXPECT_TRUE(guitest::tryUntil([&] {
    return qvgui_test::Joined(pWin->AllView()).find("00> Quorl telnet server of the simulated probe") != std::string::npos;
  })) << qvgui_test::Joined(pWin->AllView());
  EXPECT_FALSE(pWin->Action("St&art Data Logging")->isEnabled());
  /* the session goes; the question comes; a new server is there before Yes */
  std::string Question;
  guitest::ModalAnswerer Yes(
      [&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) {
          Question += l->text().toStdString();
        }
        // Runs while the question is open. The old host was killed by then, so its port can be
        // taken over, and the new one is started before "Yes" sets off the reconnect.
        pHost.reset(new SimHost("", "\"48656c6c6f0d0a\"", Port));
        EXPECT_TRUE(pHost->Start());
        guitest::ModalAnswerer::ClickButton(QStringLiteral("Yes"))(w);
      },
      guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  // The answer above is ready before the session is cut, since the question can come up as soon as
  // the loss is noticed.
  pHost->Kill();
  ASSERT_TRUE(guitest::tryUntil([&] { return Yes.answered(); }, 15000));
  EXPECT_NE(Question.find("Connection to Zelvo lost."), std::string::npos) << Question;
  EXPECT_NE(Question.find("Reconnect?"), std::string::npos) << Question;
  // The line of the first connection stays in the log, so a count of two proves the second one.
  EXPECT_TRUE(guitest::tryUntil([&] { return Count(qvgui_test::LogText(pWin), "Quorl Viewer connected.") == 2; }, 15000))
      << qvgui_test::LogText(pWin);
  EXPECT_NE(qvgui_test::Joined(pWin->AllView()).find("##> (Connection lost)"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(QvWindow, DashBTakesTheDimColourSetOnWhite) {
  Open({"-b"}, false);
  QVIEW_GuiWarning("dim");
  ASSERT_TRUE(LogHas("WARNING: dim"));
  std::vector<LINE_ATTR> Runs;
  std::string Text;
  ASSERT_TRUE(pWin->LogView()->GetArea()->GetLineForTest(0, &Text, &Runs));
  ASSERT_FALSE(Runs.empty());
  EXPECT_EQ(Runs[0].FgIndex + Runs[0].FgBright, 2u) << "dim green, not bright: " << Text;
  EXPECT_EQ(pWin->LogView()->GetArea()->BackgroundColour(), QColor(Qt::white));
}

}  // namespace

namespace {

TEST_F(QvWindow, TheTargetsOwnSwitchesOpenTheirTabsInOrder) {
  // The two chunks make the target itself switch terminals, first to 2 and then to 5, as the lines
  // expected below show.
  Sim.Config["targets"]["board1"]["activities"][0]["up"][0]["chunks"] = {"ff3274776f0d0a", "ff35666976650d0a"};
  // Terminal 7 is open from the start, so the two new tabs must be put in front of it and not at
  // the end.
  QVIEW_Settings.aTerminalOpen[7] = 1;
  Open({"-a"});
  ASSERT_TRUE(guitest::tryUntil([&] { return pWin->Tabs()->count() == 4; }, 10000)) << qvgui_test::LogText(pWin);
  EXPECT_EQ(TabTexts(), (std::vector<std::string>{"All Terminals", "Terminal 2", "Terminal 5", "Terminal 7"}));
  EXPECT_TRUE(LogHas("LOG: Terminal 5 added."));
  // The view gets the bare text: neither the switch nor the "05> " of the common view appears in
  // it.
  EXPECT_EQ(Lines(pWin->TerminalView(5)), std::vector<std::string>{"five"});
  // Searching for both lines as one string also checks that they follow each other directly and in
  // this order.
  EXPECT_NE(qvgui_test::Joined(pWin->AllView()).find("02> two\n05> five\n"), std::string::npos)
      << qvgui_test::Joined(pWin->AllView());
}

}  // namespace
