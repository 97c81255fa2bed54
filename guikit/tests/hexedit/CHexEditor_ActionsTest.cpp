/*
 * The commands' widgets: the twenty actions, the tool bar, configuration
 * and read-only modes acting on them, shortcuts that stay inside their own
 * window, the context menu with the host's zones, and the chevron guard.
 */
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "HEXEDIT_Fixtures.h"

namespace {

class CHexEditorActionsTest : public HexWindowTest {
protected:
  // The fake clock is global to the editor code, so it is taken out after each test, also when an
  // ASSERT left the body early; otherwise later tests would run on frozen time.
  void TearDown() override {
    HEXEDIT_TEST_SetClock(nullptr);
    HexWindowTest::TearDown();
  }
  QAction* A(int i) const { return pEdit->GetAction(i); }
};

/* The entries of a menu: texts, "-" for separators, "<text>>" for sub-menus. */
QStringList MenuEntries(QMenu* pMenu) {
  // An entry's text keeps its "&" mnemonic, so expected lists must spell it the same way. A
  // separator is tested first, and a sub-menu is reported by name only; call this again on
  // p->menu() to list what it holds.
  QStringList Entries;
  for (QAction* p : pMenu->actions()) {
    if (p->isSeparator()) {
      Entries << QStringLiteral("-");
    } else if (p->menu() != nullptr) {
      Entries << p->text() + QStringLiteral(">");
    } else {
      Entries << p->text();
    }
  }
  return Entries;
}

/* Opens the context menu the way a right click does and hands the popup
 * to Inspect, which must close it (or trigger an entry). */
void OpenContextMenu(CHexEditor* pEdit, const std::function<void(QMenu*)>& Inspect) {
  bool Seen = false;
  // The answerer must exist before the event is sent: the menu opens and is answered inside
  // sendEvent, which is why Seen can be checked right after it.
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        Seen = true;
        Inspect(qobject_cast<QMenu*>(w));
      },
      guitest::ModalAnswerer::ByClass("QMenu"), true);
  QWidget* pViewport = pEdit->GetTextArea()->viewport();
  QPoint Pos(40, 30);
  QContextMenuEvent Event(QContextMenuEvent::Mouse, Pos, pViewport->mapToGlobal(Pos));
  QApplication::sendEvent(pViewport, &Event);
  EXPECT_TRUE(Seen);
}

void CloseMenu(QMenu* pMenu) {
  pMenu->close();
}

// The row index is the action id, so the rows must stay in the order of the HEXEDIT_ACTION_
// constants. The checked column is the state of a freshly opened window: 1 byte items, 1 byte
// access, tool bar shown.
TEST_F(CHexEditorActionsTest, TableOfActions) {
  Open(HexImageBuffer(0, 0x10000));
  struct {
    const char* sName;
    const char* sText;
    const char* sTip;
    const char* sStatus;
    const char* sShortcut;
    bool        Checkable;
    bool        Checked;
    bool        Icon;
  } aRow[HEXEDIT_NUM_ACTIONS] = {
      {"pActionMemoryView1ByteItems", "Display &1 Byte Items", "Display 1 Byte Items", "Display 1 Byte Items",
       "Ctrl+1", true, true, true},
      {"pActionMemoryView2ByteItems", "Display &2 Byte Items", "Display 2 Byte Items", "Display 2 Byte Items",
       "Ctrl+2", true, false, true},
      {"pActionMemoryView4ByteItems", "Display &4 Byte Items", "Display 4 Byte Items", "Display 4 Byte Items",
       "Ctrl+3", true, false, true},
      {"pActionMemoryAccess1ByteItems", "Access 1 Byte Items", "Access 1 Byte Items", "Access 1 Byte Items", "", true,
       true, true},
      {"pActionMemoryAccess2ByteItems", "Access 2 Byte Items", "Access 2 Byte Items", "Access 2 Byte Items", "", true,
       false, true},
      {"pActionMemoryAccess4ByteItems", "Access 4 Byte Items", "Access 4 Byte Items", "Access 4 Byte Items", "", true,
       false, true},
      {"pActionMemoryAccessAuto", "Set access width automatically", "Set access width automatically",
       "Set access width automatically", "", true, false, true},
      {"pActionMemoryFill", "&Fill", "Fill Memory Area", "Fill Memory Area", "Ctrl+I", false, false, true},
      {"pActionMemoryLoad", "&Load", "Load Memory Data from File", "Load Memory Data from File", "", false, false,
       true},
      {"pActionMemorySave", "Sav&e", "Save Memory Data to File", "Save Memory Data to File", "", false, false, true},
      {"pActionMemoryGoto", "&Go To...", "Go To Memory Location", "Go To Memory Location", "Ctrl+G", false, false,
       true},
      {"pActionMemoryAutoRefresh", "Periodic &Refresh...", "Set Auto Refresh Interval", "Set Auto Refresh Interval",
       "Ctrl+R", false, false, true},
      {"pActionMemoryShowToolbar", "&Toolbar", "Show/Hide Toolbar", "Toggles the Memory Window Toolbar", "", true,
       true, true},
      {"pActionMemoryCopy", "&Copy", "Copy", "Copy", "Ctrl+C", false, false, false},
      {"pActionMemoryPaste", "&Paste", "Paste", "Paste", "Ctrl+V", false, false, false},
      {"pActionMemoryCopyText", "Copy &Text", "Copy Text", "Copy As Text", "", false, false, false},
      {"pActionMemoryCopyHex", "Copy &Hex", "Copy Hex", "Copy Hex", "", false, false, false},
      {"pActionMemoryCopyBinary", "Copy &Binary", "Copy Binary", "Copy Raw Binary Data", "", false, false, false},
      {"pActionMemoryCopyIntList", "Copy Hex As C &Initializer", "Copy Hex as C &Initializer", "Copy As C Initializer",
       "", false, false, false},
      {"pActionMemoryGoBack", "&Go Back", "Return to previous address", "Return to previous address", "Alt+Left",
       false, false, true},
  };
  QList<QAction*> OnWindow = pEdit->actions();
  for (int i = 0; i < HEXEDIT_NUM_ACTIONS; i++) {
    QAction* p = A(i);
    ASSERT_NE(nullptr, p);
    std::string Name = aRow[i].sName;
    EXPECT_EQ(QString::fromLatin1(aRow[i].sName), p->objectName());
    EXPECT_EQ(QString::fromLatin1(aRow[i].sText), p->text()) << Name;
    EXPECT_EQ(QString::fromLatin1(aRow[i].sTip), p->toolTip()) << Name;
    EXPECT_EQ(QString::fromLatin1(aRow[i].sStatus), p->statusTip()) << Name;
    EXPECT_EQ(QString::fromLatin1(aRow[i].sShortcut), p->shortcut().toString(QKeySequence::PortableText)) << Name;
    EXPECT_EQ(aRow[i].Checkable, p->isCheckable()) << Name;
    EXPECT_EQ(aRow[i].Checked, p->isChecked()) << Name;
    // An icon can be non-null and still give no picture, for example when its file is missing, so
    // a 16x16 pixmap is requested as well.
    EXPECT_EQ(aRow[i].Icon, !p->icon().isNull() && !p->icon().pixmap(16, 16).isNull()) << Name;
    // Automatic access width is the one action not added to the window itself, hence the size of
    // HEXEDIT_NUM_ACTIONS - 1 below.
    EXPECT_EQ(i != HEXEDIT_ACTION_ACCESS_AUTO, OnWindow.contains(p)) << Name;
  }
  EXPECT_EQ(HEXEDIT_NUM_ACTIONS - 1, OnWindow.size());
  EXPECT_TRUE(A(HEXEDIT_ACTION_COPY)->isEnabled());
  EXPECT_FALSE(A(HEXEDIT_ACTION_GO_BACK)->isEnabled());  /* no history yet */
  /* The view formats check exclusively, with the item size. */
  A(HEXEDIT_ACTION_VIEW4)->trigger();
  EXPECT_EQ(4, pEdit->GetItemSize());
  EXPECT_TRUE(A(HEXEDIT_ACTION_VIEW4)->isChecked());
  EXPECT_FALSE(A(HEXEDIT_ACTION_VIEW1)->isChecked());
  // The check mark must also follow a change made by code, not just one made through the action.
  pEdit->SetItemFormat(2);
  EXPECT_TRUE(A(HEXEDIT_ACTION_VIEW2)->isChecked());
  EXPECT_FALSE(A(HEXEDIT_ACTION_VIEW4)->isChecked());
  // An access width of 0 stands for automatic; choosing a fixed width afterwards must take the
  // check mark away from it.
  A(HEXEDIT_ACTION_ACCESS_AUTO)->trigger();
  EXPECT_EQ(0, pEdit->GetAccessWidth());
  A(HEXEDIT_ACTION_ACCESS4)->trigger();
  EXPECT_EQ(4, pEdit->GetAccessWidth());
  EXPECT_FALSE(A(HEXEDIT_ACTION_ACCESS_AUTO)->isChecked());
}

TEST_F(CHexEditorActionsTest, ToolBarHoldsTheCommandsInOrder) {
  Open(HexImageBuffer(0, 0x10000));
  QToolBar* pBar = pEdit->GetToolBar();
  EXPECT_EQ(QStringLiteral("pToolBar"), pBar->objectName());
  EXPECT_TRUE(pBar->isVisible());
  EXPECT_FALSE(pBar->isMovable());
  EXPECT_TRUE(pBar->autoFillBackground());
  // The sizes follow the font and are cut to whole pixels: a line spacing of 15 gives 22.5, so
  // icons of 22. The casts must round as the editor does, or the test fails with some fonts only.
  int Icon = (int)(1.5 * pEdit->fontMetrics().lineSpacing());
  EXPECT_EQ(QSize(Icon, Icon), pBar->iconSize());
  EXPECT_EQ(pBar->sizeHint().height(), pBar->maximumHeight());
  EXPECT_EQ((int)(1.8 * pEdit->fontMetrics().height()), pBar->minimumHeight());
  EXPECT_EQ(Qt::TopToolBarArea, pEdit->toolBarArea(pBar));
  QStringList Entries;
  // Flattens the bar into texts so that one comparison covers content and order. Labels appear in
  // brackets and combo boxes as placeholders; a plain action has a tool button as its widget and
  // falls through to its own text.
  for (QAction* p : pBar->actions()) {
    QWidget* w = pBar->widgetForAction(p);
    if (p->isSeparator()) {
      Entries << QStringLiteral("-");
    } else if (QLabel* pLabel = qobject_cast<QLabel*>(w)) {
      Entries << QStringLiteral("[") + pLabel->text() + QStringLiteral("]");
    } else if (QComboBox* pBox = qobject_cast<QComboBox*>(w)) {
      // Any combo box other than the address box counts as the rate box, so a third one would show
      // up as a second "<rate>".
      Entries << (pBox == pEdit->GetAddrBox() ? QStringLiteral("<address>") : QStringLiteral("<rate>"));
    } else {
      Entries << p->text();
    }
  }
  QStringList Expected = {QStringLiteral("[ Go To: 0x  ]"), QStringLiteral("<address>"), QStringLiteral("[ ]"),
                          QStringLiteral("&Go Back"), QStringLiteral("-")};
  // Relies on the ids from VIEW1 to SAVE being consecutive and in tool bar order; an id inserted
  // between them becomes part of the expected bar.
  for (int i = HEXEDIT_ACTION_VIEW1; i <= HEXEDIT_ACTION_SAVE; i++) {
    Expected << A(i)->text();
  }
  Expected << QStringLiteral("[ Periodic Refresh: ]") << QStringLiteral("<rate>");
  EXPECT_EQ(Expected, Entries);
  QComboBox* pAddr = pEdit->GetAddrBox();
  EXPECT_TRUE(pAddr->isEditable());
  EXPECT_EQ(QComboBox::NoInsert, pAddr->insertPolicy());
  EXPECT_EQ(7, pAddr->minimumContentsLength());
  EXPECT_EQ(Qt::CaseSensitive, pAddr->completer()->caseSensitivity());
  EXPECT_EQ(24 * pAddr->fontMetrics().horizontalAdvance(QLatin1Char('0')), pAddr->minimumWidth());
  QComboBox* pRate = pEdit->GetRateBox();
  EXPECT_FALSE(pRate->isEditable());
  EXPECT_FALSE(pRate->hasFrame());
  QStringList Rates;
  for (int i = 0; i < pRate->count(); i++) {
    Rates << pRate->itemText(i);
  }
  EXPECT_EQ((QStringList{" 100 ms", " 200 ms", " 500 ms", " 1 s", " 2 s", " 5 s", " off"}), Rates);
  EXPECT_EQ(QStringLiteral(" off"), pRate->currentText());
  /* "&Toolbar" hides and shows it. */
  A(HEXEDIT_ACTION_SHOW_TOOLBAR)->trigger();
  EXPECT_FALSE(pBar->isVisible());
  A(HEXEDIT_ACTION_SHOW_TOOLBAR)->trigger();
  EXPECT_TRUE(pBar->isVisible());
}

TEST_F(CHexEditorActionsTest, ConfigurationAndReadOnlyModes) {
  Open(HexImageBuffer(0, 0x10000));
  // Gives ApplyConfig something to undo: without a running refresh and a fixed access width, the
  // checks for a stopped timer and for width 0 would prove nothing.
  pEdit->SetRefreshInterval(500);
  pEdit->SetAccessWidth(4);
  HEXEDIT_CONFIG Config = {0, 1, 0, 1, 0, 0, 1};  /* the flash programmer's windows */
  pEdit->ApplyConfig(&Config);
  guitest::settle();
  EXPECT_FALSE(A(HEXEDIT_ACTION_AUTO_REFRESH)->isVisible());
  EXPECT_FALSE(pEdit->GetRateLabel()->isVisible());
  EXPECT_FALSE(pEdit->GetRateBox()->isVisible());
  EXPECT_FALSE(pEdit->GetRefreshTimer()->isActive());
  for (int i = HEXEDIT_ACTION_ACCESS1; i <= HEXEDIT_ACTION_ACCESS_AUTO; i++) {
    EXPECT_FALSE(A(i)->isVisible()) << i;
  }
  // Hiding the access actions also drops the width of 4 set above, since the user could no longer
  // change it from there.
  EXPECT_EQ(0, pEdit->GetAccessWidth());
  EXPECT_FALSE(A(HEXEDIT_ACTION_LOAD)->isVisible());
  EXPECT_FALSE(A(HEXEDIT_ACTION_SAVE)->isVisible());
  EXPECT_TRUE(A(HEXEDIT_ACTION_FILL)->isVisible());
  for (int i = HEXEDIT_ACTION_VIEW1; i <= HEXEDIT_ACTION_VIEW4; i++) {
    EXPECT_TRUE(A(i)->isVisible()) << i;
  }
  EXPECT_EQ(1, pEdit->GetConfig().LiveScroll);
  /* The rate box is out of play while hidden: a refresh cannot start. */
  pEdit->GetRateBox()->setCurrentIndex(2);
  // Index 2 is the " 500 ms" entry, so an active timer here would mean that the hidden box still
  // takes effect.
  EXPECT_FALSE(pEdit->GetRefreshTimer()->isActive());

  // Shows the commands again, so that in the loop below only the read-only mode decides what
  // disappears.
  HEXEDIT_CONFIG All = {1, 1, 1, 1, 1, 1, 0};
  pEdit->ApplyConfig(&All);
  struct {
    int  Mode;
    bool Fill;
    bool Load;
    bool Paste;
  } aMode[] = {{1, false, false, false}, {2, true, true, true}, {0, true, true, true}};
  // Mode 1 hides Fill and Load but merely disables Paste; Save stays, as it does not change the
  // memory. Modes 2 and 0 follow mode 1, so the loop also shows that the commands come back.
  for (const auto& m : aMode) {
    pEdit->SetReadOnly(m.Mode);
    EXPECT_EQ(m.Fill, A(HEXEDIT_ACTION_FILL)->isVisible()) << m.Mode;
    EXPECT_EQ(m.Load, A(HEXEDIT_ACTION_LOAD)->isVisible()) << m.Mode;
    EXPECT_EQ(m.Paste, A(HEXEDIT_ACTION_PASTE)->isEnabled()) << m.Mode;
    EXPECT_TRUE(A(HEXEDIT_ACTION_SAVE)->isVisible()) << m.Mode;
  }
  /* A hidden Fill stays hidden whatever the mode. */
  HEXEDIT_CONFIG NoFill = {1, 1, 1, 0, 1, 1, 0};
  pEdit->ApplyConfig(&NoFill);
  // Mode 2 showed Fill in the loop above, so it is the configuration alone that keeps it hidden
  // here.
  pEdit->SetReadOnly(2);
  EXPECT_FALSE(A(HEXEDIT_ACTION_FILL)->isVisible());
}

/* Two data windows in one main window: each one's shortcuts act on itself. */
TEST_F(CHexEditorActionsTest, ShortcutsActInTheFocusedWindowOnly) {
  Open(HexImageBuffer(0, 0x10000));
  pEdit->SetItemFormat(1);
  CHexEditor* pOther = new CHexEditor(pEdit);  /* a child window beside the text area */
  // Qt::Widget makes the second editor a plain child, so both share one top-level window and its
  // shortcuts. Changing the flags hides a widget, which is why show() comes after it.
  pOther->setWindowFlags(Qt::Widget);
  pOther->show();
  guitest::settle();
  // Both editors own a Ctrl+2. If the shortcut reached across the whole window, Qt would find it
  // ambiguous and trigger neither action, and the item size would stay 1.
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(2, pEdit->GetItemSize());
  EXPECT_EQ(1, pOther->GetItemSize());
  // The shortcut digits count the formats, not the bytes: Ctrl+3 selects 4 byte items.
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(4, pEdit->GetItemSize());
  delete pOther;
}

TEST_F(CHexEditorActionsTest, ContextMenuEntries) {
  Open(HexImageBuffer(0, 0x10000));
  QStringList Entries;
  QStringList Special;
  bool SpecialEnabled = false;
  // The texts are copied out while the popup is open; the comparisons work on the copies after it
  // has closed.
  OpenContextMenu(pEdit, [&](QMenu* pMenu) {
    Entries = MenuEntries(pMenu);
    for (QAction* p : pMenu->actions()) {
      if (p->menu() != nullptr && p->text() == QStringLiteral("Copy &Special")) {
        Special = MenuEntries(p->menu());
        SpecialEnabled = p->isEnabled();
      }
    }
    CloseMenu(pMenu);
  });
  QStringList Expected = {"&Copy", "Copy &Special>", "-", "Display &1 Byte Items", "Display &2 Byte Items",
                          "Display &4 Byte Items", "-", "Access 1 Byte Items", "Access 2 Byte Items",
                          "Access 4 Byte Items", "Set access width automatically", "-", "&Fill", "Sav&e", "&Load",
                          "-", "&Go To...", "Periodic &Refresh...", "-", "&Toolbar"};
  EXPECT_EQ(Expected, Entries);
  EXPECT_EQ((QStringList{"Copy &Text", "Copy &Hex", "Copy Hex As C &Initializer", "Copy &Binary"}), Special);
  EXPECT_TRUE(SpecialEnabled);
  /* Hidden actions stay out; "&Go Back" comes in with a history. */
  HEXEDIT_CONFIG Config = {0, 1, 0, 1, 0, 0, 1};
  pEdit->ApplyConfig(&Config);
  pEdit->GoToAddress(0x100, true, true);
  OpenContextMenu(pEdit, [&](QMenu* pMenu) {
    Entries = MenuEntries(pMenu);
    CloseMenu(pMenu);
  });
  // Hiding a group does not remove its separators: the two "-" in a row are what remains around
  // the access widths. Save, Load and the periodic refresh are gone as well, while the jump to
  // 0x100 with its history brought in "&Go Back".
  Expected = QStringList{"&Copy", "Copy &Special>", "-", "Display &1 Byte Items", "Display &2 Byte Items",
                         "Display &4 Byte Items", "-", "-", "&Fill", "-", "&Go Back", "&Go To...", "-", "&Toolbar"};
  EXPECT_EQ(Expected, Entries);
  // One for each OpenContextMenu above, so the counter that the chevron test relies on goes up
  // once per opened menu.
  EXPECT_EQ(2, pEdit->GetContextMenuCountForTest());
}

// The clock hook takes a plain function, so the time lives in a global that the test moves by
// hand.
int64_t _ClockMs;
int64_t _TestClock(void) {
  return _ClockMs;
}

TEST_F(CHexEditorActionsTest, ChevronOpensNoMenuRightAfterOneClosed) {
  Open(HexImageBuffer(0, 0x10000));
  HEXEDIT_TEST_SetClock(_TestClock);
  _ClockMs = 1000000;
  // Closing this menu at 1000000 starts the guard time. A click at 1000500 is still ignored and
  // one at 1000501 opens a menu, so the limit of 500 ms itself belongs to the guard.
  OpenContextMenu(pEdit, CloseMenu);
  ASSERT_EQ(1, pEdit->GetContextMenuCountForTest());
  // This is the object name that Qt itself gives to the extension button of a tool bar.
  QToolButton* pChevron = pEdit->GetToolBar()->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  ASSERT_NE(nullptr, pChevron);
  _ClockMs += 500;
  // Emitting the signal by name works even if the bar is wide enough to hide the button, and the
  // direct connection runs the slot before the count is read.
  QMetaObject::invokeMethod(pChevron, "clicked", Qt::DirectConnection);
  EXPECT_EQ(1, pEdit->GetContextMenuCountForTest());
  _ClockMs += 1;
  // Has to be in place before the click, because the menu opens and must be closed within the
  // invokeMethod call.
  guitest::ModalAnswerer Answer([](QWidget* w) { w->close(); }, guitest::ModalAnswerer::ByClass("QMenu"), true);
  QMetaObject::invokeMethod(pChevron, "clicked", Qt::DirectConnection);
  EXPECT_TRUE(Answer.answered());
  EXPECT_EQ(2, pEdit->GetContextMenuCountForTest());
}

/* The host's zones: a callback record, its answers, and choosing one. */
namespace Zones {
// The callback has no context parameter, so the tests set its answers through these globals. Count
// is returned as it is, whatever acNames holds, which lets a case promise more or fewer zones than
// it names.
int  Count;
char acNames[256];
bool Unterminated;
int GetZoneList(char* sBuffer, int BufferSize) {
  if (Unterminated) {
    memset(sBuffer, 'Z', (size_t)BufferSize);  /* no terminator at all */
    sBuffer[0] = 'A';
    sBuffer[1] = ',';
  } else {
    snprintf(sBuffer, (size_t)BufferSize, "%s", acNames);
  }
  return Count;
}
}  // namespace Zones

/* Opens the context menu and hands each entry of "Memory &Zone" to Visit
 * (none when the menu has no zones). */
void ForEachZone(CHexEditor* pEdit, const std::function<void(QAction*)>& Visit) {
  // Visit runs while the menu is open, and the actions must not be kept beyond it. The menu is
  // closed here even if Visit triggered an entry, so visitors need not care.
  OpenContextMenu(pEdit, [&](QMenu* pMenu) {
    for (QAction* p : pMenu->actions()) {
      if (p->menu() != nullptr && p->text() == QStringLiteral("Memory &Zone")) {
        for (QAction* z : p->menu()->actions()) {
          Visit(z);
        }
      }
    }
    CloseMenu(pMenu);
  });
}

TEST_F(CHexEditorActionsTest, MemoryZonesOfTheHost) {
  Open(nullptr);
  // Only the zone callback is replaced; reads still go through HexFake, which records the zone of
  // each one.
  HEXEDIT_MEM_CALLBACKS Cb = HexFake::Callbacks();
  Cb.pfGetZoneList = Zones::GetZoneList;
  pEdit->SetMemCallbacks(&Cb);
  struct {
    int         Count;
    const char* sNames;
    bool        Unterminated;
    QStringList Entries;  /* empty: no zone menu */
  } aCase[] = {
      {3, "Default,RAM,Flash", false, {" Default", " RAM", " Flash"}},
      {5, "Default,RAM", false, {" Default", " RAM"}},
      {1, "Default,RAM", false, {" Default"}},
      {0, "Default,RAM", false, {}},
      {-1, "Default,RAM", false, {}},
      {2, "", true, {" A", QStringLiteral(" ") + QString(253, QLatin1Char('Z'))}},
  };
  // The smaller of the returned count and the names present wins: 5 with two names gives two
  // entries, 1 with two names gives one, and 0 or -1 gives no zone menu. In the unterminated case
  // "A", the comma and 253 times "Z" make 255 characters, what a 256 byte buffer holds besides its
  // terminator.
  for (const auto& c : aCase) {
    Zones::Count = c.Count;
    snprintf(Zones::acNames, sizeof(Zones::acNames), "%s", c.sNames);
    Zones::Unterminated = c.Unterminated;
    QStringList Entries;
    QList<bool> Checked;
    ForEachZone(pEdit, [&](QAction* z) {
      Entries << z->text();
      Checked << z->isChecked();
    });
    EXPECT_EQ(c.Entries, Entries) << c.sNames << " " << c.Count;
    // Without zones there is no first entry, and indexing the empty list would be invalid.
    if (!Entries.isEmpty()) {
      EXPECT_TRUE(Checked[0]) << "the first entry is checked while no zone is selected";
    }
  }
  /* Choosing " RAM" selects it for the title and the host's reads. */
  Zones::Count = 3;
  Zones::Unterminated = false;
  snprintf(Zones::acNames, sizeof(Zones::acNames), "Default,RAM,Flash");
  // Each choice opens a new menu and compares the whole text, so Entry needs the leading space
  // that the menu puts before a zone's name.
  auto Choose = [&](const QString& Entry) {
    ForEachZone(pEdit, [&](QAction* z) {
      if (z->text() == Entry) {
        z->trigger();
      }
    });
  };
  // Drops the earlier reads, so that the last one recorded below comes from the reload that the
  // choice causes.
  HexFake::ClearCalls();
  Choose(QStringLiteral(" RAM"));
  // The zone is kept without the menu's leading space, and the host gets it in that form too.
  EXPECT_EQ(QStringLiteral("RAM"), pEdit->GetZoneForTest());
  EXPECT_TRUE(pEdit->windowTitle().endsWith(QStringLiteral(", Zone: RAM"))) << pEdit->windowTitle().toStdString();
  ASSERT_FALSE(HexFake::Reads().empty());
  EXPECT_EQ("RAM", HexFake::Reads().back().Zone);
  QList<bool> Checked;
  ForEachZone(pEdit, [&](QAction* z) { Checked << z->isChecked(); });
  EXPECT_EQ((QList<bool>{false, true, false}), Checked);
  // The first entry stands for no particular zone: choosing it clears the selection instead of
  // storing "Default", and the title loses its zone part.
  Choose(QStringLiteral(" Default"));
  EXPECT_EQ(QString(), pEdit->GetZoneForTest());
  EXPECT_FALSE(pEdit->windowTitle().contains(QStringLiteral("Zone")));
}

}  // namespace

namespace TargetAccess {
// Counts the calls, since a list with just "Default" leaves little else to check.
int NumZoneCalls = 0;
int GetZoneList(char* sBuffer, int BufferSize) {
  NumZoneCalls++;
  snprintf(sBuffer, (size_t)BufferSize, "Default");
  return 1;
}
}  // namespace TargetAccess

/* A program that shows target memory only: its three callbacks go through
 * the editor's one reading path, and its menu's Save follows the
 * configuration. */
TEST_F(CHexEditorActionsTest, TargetAccessAndTriggeredSave) {
  Open(nullptr);
  HEXEDIT_MEM_CALLBACKS Fake = HexFake::Callbacks();
  HEXEDIT_TARGET_CALLBACKS Target = {Fake.pfReadMem, Fake.pfWriteMem, TargetAccess::GetZoneList};
  // All callbacks but the message one stay null, so any read, write or zone query that works below
  // must have gone through the target access.
  HEXEDIT_MEM_CALLBACKS Messages = {};
  Messages.pfShowMessage = Fake.pfShowMessage;
  pEdit->SetMemCallbacks(&Messages);
  pEdit->SetTargetAccess(&Target);
  HexFake::ClearCalls();
  // Set before GoToAddress, whose read brings the byte into the page that FormatLineForTest shows.
  HexFake::SetByte(0x20, 0xA5);
  pEdit->GoToAddress(0, true, false);
  ASSERT_FALSE(HexFake::Reads().empty());
  EXPECT_TRUE(pEdit->FormatLineForTest(0x20).contains(QStringLiteral("A5"))) << pEdit->FormatLineForTest(0x20).toStdString();
  // The visitor does nothing: opening the menu is enough to make the editor ask for the zones.
  ForEachZone(pEdit, [](QAction*) {});
  EXPECT_GT(TargetAccess::NumZoneCalls, 0);
  const uint8_t b = 0x3C;
  EXPECT_EQ(pEdit->WriteMemory(0x21, 1, &b), 0);
  EXPECT_EQ(HexFake::Writes().size(), 1u);
  // WriteMemory returns 0 on success and a negative value on failure; the failure also has to
  // reach the user through the message callback installed before SetTargetAccess.
  HexFake::FailWrite(0x22);
  EXPECT_LT(pEdit->WriteMemory(0x22, 1, &b), 0);
  ASSERT_FALSE(HexFake::Messages().empty());  /* the message callback stayed */
  EXPECT_EQ(HexFake::Messages().back().Text, "Failed to write target memory");

  // Only ShowSave changes between the passes. With 1 the dialog must open and is rejected at once,
  // so nothing is saved; with 0 TriggerSave must do nothing, although it is called directly and
  // not through the menu.
  for (int Show = 1; Show >= 0; Show--) {
    HEXEDIT_CONFIG Config = pEdit->GetConfig();
    Config.ShowSave = (uint8_t)Show;
    pEdit->ApplyConfig(&Config);
    bool Opened = false;
    guitest::ModalAnswerer Answer(
        [&](QWidget* w) {
          Opened = true;
          static_cast<QDialog*>(w)->reject();
        },
        guitest::ModalAnswerer::ByClass("CMemDialog"));
    pEdit->TriggerSave();
    // Gives a dialog that opens late the chance to appear before Opened is judged.
    guitest::settle();
    EXPECT_EQ(Opened, Show == 1) << Show;
  }
  // Null takes the target access away. The remaining callbacks have no read function, so a reload
  // must not reach the fake any more.
  pEdit->SetTargetAccess(nullptr);
  HexFake::ClearCalls();
  pEdit->ReloadPage();
  EXPECT_TRUE(HexFake::Reads().empty());
}
