/*
 * Keys: real key events on the text area move the cursor digit by digit
 * through items in either byte order, scroll at the edges of the view,
 * page, jump to both ends and select with Shift.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>

#include "HEXEDIT_Fixtures.h"

namespace {

/* Press and release of a key with the modifiers held (QTest's key clicks
 * would press and release the modifier keys around it). */
void SendKey(QWidget* pWidget, Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
  // Both events can live on the stack because sendEvent delivers them before it returns and takes
  // no ownership; postEvent would need them on the heap.
  QKeyEvent Press(QEvent::KeyPress, Key, Modifiers);
  QKeyEvent Release(QEvent::KeyRelease, Key, Modifiers);
  QApplication::sendEvent(pWidget, &Press);
  QApplication::sendEvent(pWidget, &Release);
}

// Keys plays a list in order, each entry as a press and a release on the text area, so a later key
// starts from the cursor the earlier one left.
class CHexEditorKeysTest : public HexWindowTest {
protected:
  void Keys(const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& aKey) {
    for (const auto& k : aKey) {
      QTest::keyClick(pEdit->GetTextArea(), k.first, k.second);
    }
  }
};

const Qt::KeyboardModifiers None = Qt::NoModifier;
const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
const uint64_t T = 0x1000;                          /* top of most rows */
const uint64_t Row = 16;                            /* one line; 20 lines visible */
// This is 0xFFFFFED0. The 20th line of the view then starts at 0x100000000, one line past the last
// address, so the last line with bytes can stand second-last on the screen.
const uint64_t MaxTop = 0x100000000ull + 16 - 20 * 16;

struct KEY_CASE {
  const char* sName;
  uint8_t     ItemSize;
  int         BigEndian;
  uint64_t    Top;
  uint64_t    Cursor;
  // 0 is the high digit of the byte at Cursor, 1 the low one. Cursor is a byte address, so in a
  // little-endian item moving right lowers it: the 4 bytes at 0x1100 show 0x1103 first and 0x1100
  // last.
  uint8_t     Nibble;
  std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> aKey;
  uint64_t    ExpCursor;
  uint8_t     ExpNibble;
  uint64_t    ExpTop;
};

TEST_F(CHexEditorKeysTest, CursorMovesTable) {
  Open(nullptr, 20);
  const KEY_CASE aCase[] = {
      {"4-byte LE: Right from the high digit", 4, 0, T, T + 0x103, 0, {{Qt::Key_Right, None}}, T + 0x103, 1, T},
      {"4-byte LE: Right twice", 4, 0, T, T + 0x103, 0, {{Qt::Key_Right, None}, {Qt::Key_Right, None}}, T + 0x102, 0, T},
      {"4-byte LE: Right from the lowest byte", 4, 0, T, T + 0x100, 1, {{Qt::Key_Right, None}}, T + 0x107, 0, T},
      {"4-byte LE: Left from the leftmost digit", 4, 0, T, T + 0x107, 0, {{Qt::Key_Left, None}}, T + 0x100, 1, T},
      {"4-byte LE: Left from a low digit", 4, 0, T, T + 0x102, 1, {{Qt::Key_Left, None}}, T + 0x102, 0, T},
      {"4-byte LE: Home", 4, 0, T, T + 0x105, 1, {{Qt::Key_Home, None}}, T + 0x103, 0, T},
      {"4-byte LE: End", 4, 0, T, T + 0x105, 0, {{Qt::Key_End, None}}, T + 0x10C, 1, T},
      {"2-byte BE: Left", 2, 1, T, T + 0x101, 0, {{Qt::Key_Left, None}}, T + 0x100, 1, T},
      {"2-byte BE: Right", 2, 1, T, T + 0x100, 1, {{Qt::Key_Right, None}}, T + 0x101, 0, T},
      {"Down in the middle moves", 1, 0, T, T + 5 * Row + 2, 0, {{Qt::Key_Down, None}}, T + 6 * Row + 2, 0, T},
      {"Down on the second-last line scrolls", 1, 0, T, T + 18 * Row + 2, 1, {{Qt::Key_Down, None}}, T + 19 * Row + 2,
       1, T + Row},
      {"Up on the first line scrolls", 1, 0, T, T + 3, 0, {{Qt::Key_Up, None}}, T + 3 - Row, 0, T - Row},
      {"Up at the first line does nothing", 1, 0, 0, 3, 0, {{Qt::Key_Up, None}}, 3, 0, 0},
      {"Right at the bottom scrolls", 1, 0, T, T + 18 * Row + 15, 1, {{Qt::Key_Right, None}}, T + 19 * Row, 0, T + Row},
      {"Left at the top scrolls", 1, 0, T, T, 0, {{Qt::Key_Left, None}}, T - 1, 1, T - Row},
      {"Page Down", 1, 0, T, T + 0x25, 0, {{Qt::Key_PageDown, None}}, T + 0x25 + 19 * Row, 0, T + 19 * Row},
      {"Page Up", 1, 0, T + 19 * Row, T + 0x25, 0, {{Qt::Key_PageUp, None}}, T + 0x25 - 19 * Row, 0, T},
      {"Page Up near the first line", 1, 0, 3 * Row, 3 * Row + 1, 0, {{Qt::Key_PageUp, None}}, 1, 0, 0},
      {"Page Down at the end", 1, 0, MaxTop, MaxTop + 5, 0, {{Qt::Key_PageDown, None}}, MaxTop + 5, 0, MaxTop},
      {"Ctrl+Home", 2, 0, T, T + 0x40, 1, {{Qt::Key_Home, Ctrl}}, 1, 0, 0},
      {"Ctrl+End", 2, 0, T, T + 0x40, 0, {{Qt::Key_End, Ctrl}}, 0x100000000ull - 2, 1, MaxTop},
  };
  // The cases share one window, so each sets item size, byte order, top and cursor anew and none
  // depends on the one before it.
  for (const KEY_CASE& c : aCase) {
    pEdit->SetItemFormat(c.ItemSize);
    pEdit->SetEndianMode(c.BigEndian);
    pEdit->GoToAddress(c.Top, false, false);
    // From a wrong top the expectations below would mean nothing, so a mismatch here ends the
    // test.
    ASSERT_EQ(c.Top, pEdit->GetTopForTest()) << c.sName;
    pEdit->MoveCursorTo(c.Cursor, c.Nibble);
    Keys(c.aKey);
    EXPECT_EQ(c.ExpCursor, pEdit->GetCursorForTest()) << c.sName;
    EXPECT_EQ(c.ExpNibble, pEdit->GetCursorNibbleForTest()) << c.sName;
    EXPECT_EQ(c.ExpTop, pEdit->GetTopForTest()) << c.sName;
  }
}

TEST_F(CHexEditorKeysTest, ShiftSelectsWholeItemsAndEscapeClears) {
  Open(nullptr, 20);
  pEdit->GoToAddress(0, false, false);
  pEdit->MoveCursorTo(0x10, 0);
  QWidget* pText = pEdit->GetTextArea();
  QTest::keyPress(pText, Qt::Key_Shift);
  // Six digits are three bytes: the cursor goes from the high digit of 0x10 to that of 0x13. The
  // byte it stands on is part of the selection, hence 0x13 - 0x10 + 1 = 4.
  for (int i = 0; i < 6; i++) {
    SendKey(pText, Qt::Key_Right, Qt::ShiftModifier);  /* Shift stays held */
  }
  QTest::keyRelease(pText, Qt::Key_Shift);
  EXPECT_EQ(0x10u, pEdit->GetSelAnchorForTest());
  EXPECT_EQ(0x13u, pEdit->GetSelEndForTest());
  EXPECT_EQ(4u, pEdit->GetSelLengthForTest());
  /* With 4-byte items the selection grows to whole items. */
  pEdit->SetItemFormat(4);
  pEdit->MoveCursorTo(0x21, 0);
  // No new press of Shift is sent, so the anchor must still be 0x10 from the first selection. The
  // cursor only reaches the low digit of 0x21, but its item covers 0x20 to 0x23, so the length is
  // 0x14.
  SendKey(pText, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(0x10u, pEdit->GetSelAnchorForTest());
  EXPECT_EQ(0x23u, pEdit->GetSelEndForTest());
  EXPECT_EQ(0x14u, pEdit->GetSelLengthForTest());
  // The filter is called directly because its return value is what matters here; a key click would
  // not show it.
  QKeyEvent Escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_TRUE(pEdit->eventFilter(pText, &Escape));  /* consumed */
  EXPECT_EQ(0u, pEdit->GetSelLengthForTest());
  // False lets Qt pass the event on to the text area, in contrast to Escape.
  QKeyEvent Right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  EXPECT_FALSE(pEdit->eventFilter(pText, &Right));
}

TEST_F(CHexEditorKeysTest, PageKeyReleaseReloads) {
  Open(nullptr, 20);
  pEdit->GoToAddress(T, false, false);
  HexFake::ClearCalls();
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_PageDown);  /* the go-to reads, the release reads again */
  ASSERT_EQ(2u, HexFake::Reads().size());
  // Equal entries mean the same address and the same size: the release reloads the page that the
  // press went to.
  EXPECT_EQ(HexFake::Reads()[0], HexFake::Reads()[1]);
  HexFake::ClearCalls();
  // The last argument marks the release as an auto-repeat, as it comes while a key is held down.
  // Such a release must not read, or a held key would load its pages twice.
  QKeyEvent Repeat(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier, QString(), true);
  pEdit->eventFilter(pEdit->GetTextArea(), &Repeat);
  EXPECT_TRUE(HexFake::Reads().empty());
}

TEST_F(CHexEditorKeysTest, CharacterColumnMovesByBytes) {
  Open(nullptr, 20);
  pEdit->GoToAddress(T, false, false);
  // With 1-byte items the characters start at column 61, so this cell is the byte at offset 5 of
  // the third line, 0x1025.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(2, 61 + 5).center());
  ASSERT_EQ(1, pEdit->GetInTextColumnForTest());
  ASSERT_EQ(T + 2 * Row + 5, pEdit->GetCursorForTest());
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Right);
  EXPECT_EQ(T + 2 * Row + 6, pEdit->GetCursorForTest());
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Left);
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Left);
  EXPECT_EQ(T + 2 * Row + 4, pEdit->GetCursorForTest());
  // The low digit is chosen on purpose: among the hex digits Left would only go to the high digit
  // of the same byte, while here it must leave the byte.
  pEdit->MoveCursorTo(T, 1);
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Left);  /* at the top: the view scrolls up one line */
  EXPECT_EQ(T - Row, pEdit->GetTopForTest());
  EXPECT_EQ(T - 1, pEdit->GetCursorForTest());
}

}  // namespace
