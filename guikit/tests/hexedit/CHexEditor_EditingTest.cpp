/*
 * Typing over memory: real keys go to the text area and, once the overlay
 * editor is open, to the focus widget. Items are written in the window's
 * byte order only when all their digits were typed; the character area
 * writes one byte a key; without an image the edits wait for the
 * edit-update timer and go out as merged blocks, the later edit winning.
 */
#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "CEditOverlay.h"
#include "HEXEDIT_Fixtures.h"

namespace {

const uint64_t B = 0x100;  /* the bytes under test, on line 0 of a window at 0x100 */

class CHexEditorEditingTest : public HexWindowTest {
protected:
  void OpenAt(MEMAREA* pImage) {
    Open(pImage, 10);
    pEdit->GoToAddress(B, false, false);
  }
  void Put(uint64_t Addr, const std::vector<uint8_t>& Bytes) {
    MEMAREA_WriteData(pImg, Addr, Bytes.size(), Bytes.data());
    MEMAREA_SetChangeCnt(pImg, 0);
    pEdit->ReloadPage();
    pEdit->UpdateTitle();
  }
  std::vector<uint8_t> Bytes(uint64_t Addr, size_t n) {
    std::vector<uint8_t> v(n);
    MEMAREA_Read(pImg, Addr, n, v.data(), 0);
    return v;
  }
  CEditOverlay* Overlay() const { return pEdit->GetOverlay(); }
  /* The rectangle of the overlay's text (inside frame and margins), in viewport pixels. */
  QRect OverlayText() const {
    QRect r = Overlay()->geometry().translated(-Viewport()->geometry().topLeft());
    return r.adjusted(CEditOverlay::kTextInsetX, CEditOverlay::kFrame, -CEditOverlay::kTextInsetX,
                      -CEditOverlay::kFrame);
  }
  /* Keys as the user types them: to the text area, or to the focus widget
   * while the overlay is open. '\r' Return, '\x1b' Escape, '\b' Backspace,
   * '@' a click on another line, '~' a wheel notch. */
  void Type(const std::string& Keys) {
    for (char c : Keys) {
      QWidget* pTo = Overlay()->isVisible() ? QApplication::focusWidget() : pEdit->GetTextArea();
      ASSERT_NE(nullptr, pTo);
      switch (c) {
      case '\r': QTest::keyClick(pTo, Qt::Key_Return); break;
      case '\x1b': QTest::keyClick(pTo, Qt::Key_Escape); break;
      case '\b': QTest::keyClick(pTo, Qt::Key_Backspace); break;
      case '@': QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(5, 30).center()); break;
      case '~': {
        QPointF Pos = Viewport()->rect().center();
        QWheelEvent Wheel(Pos, Viewport()->mapToGlobal(Pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Viewport(), &Wheel);
        break;
      }
      default: QTest::keyClick(pTo, c); break;
      }
    }
  }
};

TEST_F(CHexEditorEditingTest, DigitByDigitAndOnIntoTheNextByte) {
  OpenAt(HexImageBuffer(0, 0x10000));
  Put(B, {0x3C, 0x0F});
  pEdit->MoveCursorTo(B, 0);
  Type("7");
  ASSERT_TRUE(Overlay()->isVisible());
  EXPECT_EQ(QStringLiteral("7C"), Overlay()->text());
  EXPECT_EQ(1, Overlay()->cursorPosition());
  EXPECT_EQ(Overlay(), QApplication::focusWidget());
  EXPECT_EQ(pEdit->GetTextArea(), Overlay()->parentWidget());
  EXPECT_EQ(QStringLiteral("HH"), Overlay()->inputMask().section(QLatin1Char(';'), 0, 0));
  EXPECT_EQ(2, Overlay()->maxLength());
  /* Over the item's cells, the frame just outside them. */
  EXPECT_EQ(Cell(0, 11, 2), OverlayText());
  Type("5");
  EXPECT_EQ(QStringLiteral("75"), Overlay()->text());
  EXPECT_EQ(1, Overlay()->cursorPosition());  /* back on the last digit: armed */
  EXPECT_TRUE(Overlay()->IsAdvance());
  EXPECT_EQ((std::vector<uint8_t>{0x3C, 0x0F}), Bytes(B, 2));
  QSignalSpy Finished(pEdit, &CHexEditor::SignalEditingFinished);
  Type("1");
  EXPECT_EQ((std::vector<uint8_t>{0x75, 0x0F}), Bytes(B, 2));
  EXPECT_EQ(1, Finished.count());
  EXPECT_TRUE(pEdit->windowTitle().endsWith(QStringLiteral(" (*)")));
  ASSERT_TRUE(Overlay()->isVisible());  /* the next byte, with the overflow digit first */
  EXPECT_EQ(B + 1, Overlay()->GetItemAddr());
  EXPECT_EQ(QStringLiteral("1F"), Overlay()->text());
  EXPECT_EQ(1, Overlay()->cursorPosition());
  EXPECT_EQ(Cell(0, 14, 2), OverlayText());
  Type("2\r");
  EXPECT_FALSE(Overlay()->isVisible());
  EXPECT_EQ((std::vector<uint8_t>{0x75, 0x12}), Bytes(B, 2));
  EXPECT_EQ(2, Finished.count());
  EXPECT_EQ(pEdit->GetTextArea(), QApplication::focusWidget());
}

/* One row: item size, byte order, cursor (address, nibble, character
 * area), the bytes at B before, the keys, the bytes after. */
struct EDIT_CASE {
  const char*          sName;
  uint8_t              ItemSize;
  int                  BigEndian;
  uint64_t             Cursor;
  uint8_t              Nibble;
  bool                 InText;
  std::vector<uint8_t> Before;
  std::string          Keys;
  std::vector<uint8_t> After;
  uint64_t             CursorAfter;  /* 0: not checked */
};

/* The overlay over the second item of line 0, in each item width and a
 * small, the default and a large font: its text lies exactly on the
 * item's cell (the digits it shows have the ink of the same digits one
 * line below, which the window draws), its frame is visible just outside
 * the cell, and it stays off the neighbouring items and lines. */
TEST_F(CHexEditorEditingTest, TheOverlayCoversExactlyItsItemsCell) {
  MEMAREA* pImage = HexImageBuffer(0, 0x10000);
  const std::vector<uint8_t> Same(32, 0x3C);  /* lines 0 and 1 alike: "3C3C...", no change marks */
  MEMAREA_WriteData(pImage, B, Same.size(), Same.data());
  OpenAt(pImage);
  const QFont Default = pEdit->font();
  for (int Points : {6, Default.pointSize(), 14}) {
    for (uint8_t S : {1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << Points << " pt, item size " << (int)S);
      QFont Font(Default);
      Font.setPointSize(Points);
      pEdit->ApplyFont(Font);
      pEdit->SetItemFormat(S);
      Layout(80, 10);
      int CW = pEdit->GetCharWidth();
      int Col = 11 + 2 * S + 1;  /* the second item's first digit */
      QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, Col).center());
      Type("3");  /* the digit that is there: the item's text stays */
      ASSERT_TRUE(Overlay()->isVisible());
      QRect Item = Cell(0, Col, 2 * S);
      EXPECT_EQ(Item, OverlayText());
      QRect Outer = Overlay()->geometry().translated(-Viewport()->geometry().topLeft());
      EXPECT_GT(Outer.left(), Item.left() - CW) << "off the item before";
      EXPECT_LT(Outer.right(), Item.right() + CW) << "off the item after";
      EXPECT_GE(Outer.top(), Item.top() - 1);
      EXPECT_LE(Outer.bottom(), Item.bottom() + 1) << "off the next line's digits";
      QImage Image = guitest::img(pEdit->GetTextArea());
      QPoint Origin = Viewport()->geometry().topLeft();
      const QColor Frame(169, 169, 169);  /* "darkgray" */
      QRect o = Outer.translated(Origin);
      for (QPoint p : {QPoint(o.center().x(), o.top()), QPoint(o.center().x(), o.bottom()), QPoint(o.left(), o.center().y()),
                       QPoint(o.right(), o.center().y())}) {
        EXPECT_EQ(Frame, Image.pixelColor(p)) << "frame at " << p.x() << "," << p.y();
      }
      /* The digits' ink, pixel by pixel, but for the block cursor on the digit after the typed one. */
      int Differ = 0;
      QRect Text = Item.translated(Origin);
      for (int y = Text.top(); y <= Text.bottom(); y++) {
        for (int x = Text.left(); x <= Text.right(); x++) {
          if (x >= Text.left() + CW - 1 && x <= Text.left() + 2 * CW) {
            continue;
          }
          bool Ink = qGray(Image.pixel(x, y)) < 128;
          bool Below = qGray(Image.pixel(x, y + pEdit->GetLineHeight())) < 128;
          Differ += Ink != Below ? 1 : 0;
        }
      }
      EXPECT_EQ(0, Differ) << "pixels where the overlay's digits differ from the window's";
      Type("\x1b");
      ASSERT_FALSE(Overlay()->isVisible());
    }
  }
}

TEST_F(CHexEditorEditingTest, EditingTable) {
  OpenAt(HexImageBuffer(0, 0x10000));
  const std::vector<uint8_t> X = {0x11, 0x22, 0x33, 0x44};
  const EDIT_CASE aCase[] = {
      {"1-byte: two digits and Return", 1, 0, B + 1, 0, false, X, "AB\r", {0x11, 0xAB, 0x33, 0x44}, B + 1},
      {"1-byte: the low digit only", 1, 0, B + 1, 1, false, X, "7\r", {0x11, 0x27, 0x33, 0x44}, 0},
      {"2-byte LE: four digits, then a click elsewhere", 2, 0, B + 1, 0, false, X, "ABCD@", {0xCD, 0xAB, 0x33, 0x44},
       0},
      {"2-byte BE: four digits, then a click elsewhere", 2, 1, B, 0, false, X, "ABCD@", {0xAB, 0xCD, 0x33, 0x44}, 0},
      {"4-byte: two digits, then Escape", 4, 0, B + 3, 0, false, X, "98\x1b", X, 0},
      {"4-byte: all digits and Return", 4, 0, B + 3, 0, false, X, "DEADBEEF\r", {0xEF, 0xBE, 0xAD, 0xDE}, 0},
      {"2-byte: Up discards", 2, 0, B + 1, 0, false, X, "AB", X, 0},
      {"a wheel turn discards", 2, 0, B + 1, 0, false, X, "ABCD~", X, 0},
      {"big endian: 5 over 1234", 2, 1, B, 0, false, {0x12, 0x34}, "5\r", {0x52, 0x34}, 0},
      {"little endian: 5 over 3412", 2, 0, B + 1, 0, false, {0x12, 0x34}, "5\r", {0x12, 0x54}, 0},
      {"half-typed: a digit, Backspace, Return", 1, 0, B, 0, false, X, "7\b\r", X, 0},
      {"half-typed: Backspace opens, Return", 1, 0, B, 0, false, X, "\b\r", X, 0},
      {"half-typed 2-byte: digits, Backspace, Return", 2, 0, B + 1, 0, false, X, "ABC\b\r", X, 0},
      {"a non-hex key opens nothing", 1, 0, B, 0, false, X, "g\r", X, 0},
      {"character: A writes and moves right", 1, 0, B + 1, 1, true, X, "A", {0x11, 0x41, 0x33, 0x44}, B + 2},
      {"character: Backspace writes 00 and moves left", 1, 0, B + 1, 1, true, X, "\b", {0x11, 0x00, 0x33, 0x44},
       B},
      {"character: a control key writes nothing", 1, 0, B + 1, 1, true, X, "\r", X, B + 1},
      {"character: a word", 4, 0, B, 1, true, X, "Zv", {'Z', 'v', 0x33, 0x44}, B + 2},
  };
  for (const EDIT_CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    pEdit->SetItemFormat(c.ItemSize);
    pEdit->SetEndianMode(c.BigEndian);
    pEdit->GoToAddress(B, false, false);
    Put(B, c.Before);
    /* The cursor as a click puts it: in the character area or on the digit. */
    HEXEDIT_LINE_LAYOUT L = {16, c.ItemSize, c.BigEndian};
    int Column = c.InText ? HEXEDIT_GetCharStart(&L) + (int)(c.Cursor - B)
                          : HEXEDIT_GetByteColumn(&L, (uint32_t)(c.Cursor - B), c.Nibble);
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, Column).center());
    ASSERT_EQ(c.Cursor, pEdit->GetCursorForTest());
    ASSERT_EQ(c.Nibble, pEdit->GetCursorNibbleForTest());
    QSignalSpy Finished(pEdit, &CHexEditor::SignalEditingFinished);
    std::string Keys = c.Keys;
    bool Up = std::string(c.sName).find("Up") != std::string::npos;
    Type(Keys);
    if (Up) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    }
    EXPECT_FALSE(Overlay()->isVisible());
    EXPECT_EQ(c.After, Bytes(B, c.After.size()));
    bool Changed = c.After != c.Before;
    EXPECT_EQ(Changed, Finished.count() > 0);
    EXPECT_EQ(Changed, pEdit->windowTitle().endsWith(QStringLiteral(" (*)")));
    if (c.CursorAfter != 0) {
      EXPECT_EQ(c.CursorAfter, pEdit->GetCursorForTest());
    }
    EXPECT_EQ(0u, pEdit->GetNumPendingEditsForTest());
  }
}

TEST_F(CHexEditorEditingTest, ReadOnlyModesRefuseTyping) {
  OpenAt(HexImageBuffer(0, 0x10000));
  Put(B, {0x11, 0x22});
  for (int Mode : {1, 2}) {
    pEdit->SetReadOnly(Mode);
    pEdit->MoveCursorTo(B, 0);
    Type("7");
    EXPECT_FALSE(Overlay()->isVisible()) << Mode;
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, 61).center());
    Type("A\b");
    EXPECT_EQ((std::vector<uint8_t>{0x11, 0x22}), Bytes(B, 2)) << Mode;
  }
  /* An item being typed when the window turns read-only is dropped. */
  pEdit->SetReadOnly(0);
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, 11).center());
  Type("9");
  ASSERT_TRUE(Overlay()->isVisible());
  pEdit->SetReadOnly(1);
  EXPECT_FALSE(Overlay()->isVisible());
  EXPECT_EQ((std::vector<uint8_t>{0x11, 0x22}), Bytes(B, 2));
}

TEST_F(CHexEditorEditingTest, GoToAndResizeDiscardTheItem) {
  OpenAt(HexImageBuffer(0, 0x10000));
  Put(B, {0x11, 0x22});
  pEdit->MoveCursorTo(B, 0);
  Type("98");  /* armed: leaving it any other way would commit */
  ASSERT_TRUE(Overlay()->IsAdvance());
  pEdit->GoToAddress(0x400, true, true);
  EXPECT_FALSE(Overlay()->isVisible());
  pEdit->GoToAddress(B, false, false);
  pEdit->MoveCursorTo(B, 0);
  Type("98");
  Layout(80, 12);
  EXPECT_FALSE(Overlay()->isVisible());
  EXPECT_EQ((std::vector<uint8_t>{0x11, 0x22}), Bytes(B, 2));
}

/* Without an image: the host gets merged blocks when the timer runs out. */
TEST_F(CHexEditorEditingTest, HostEditsWaitForTheTimerAndMerge) {
  OpenAt(nullptr);
  QTimer* pTimer = pEdit->GetEditUpdateTimer();
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(1, 61).center());
  ASSERT_EQ(B + 16, pEdit->GetCursorForTest());
  HexFake::ClearCalls();
  Type("ABC");
  EXPECT_TRUE(HexFake::Writes().empty());
  EXPECT_TRUE(pTimer->isActive());
  EXPECT_EQ(500, pTimer->interval());
  EXPECT_TRUE(pTimer->isSingleShot());
  EXPECT_EQ(3u, pEdit->GetNumPendingEditsForTest());
  QSignalSpy Finished(pEdit, &CHexEditor::SignalEditingFinished);
  pEdit->OnEditUpdateTimerTimeout();
  ASSERT_EQ(1u, HexFake::Writes().size());
  EXPECT_EQ(HexFake::Call(B + 16, 3), HexFake::Writes()[0]);
  EXPECT_EQ(1, Finished.count());
  EXPECT_EQ(0u, pEdit->GetNumPendingEditsForTest());
  EXPECT_FALSE(pTimer->isActive());
  EXPECT_EQ(QStringLiteral("ABC"), pEdit->FormatLineForTest(B + 16).mid(61, 3));  /* read back */
  /* Two edits of one byte in a batch: the later one is written. */
  HexFake::ClearCalls();
  Type("XY");
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Left);
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Left);
  Type("Z");
  pEdit->OnEditUpdateTimerTimeout();
  ASSERT_EQ(1u, HexFake::Writes().size());
  EXPECT_EQ(HexFake::Call(B + 19, 2), HexFake::Writes()[0]);
  EXPECT_EQ(QStringLiteral("ABCZY"), pEdit->FormatLineForTest(B + 16).mid(61, 5));
  /* A later item over an earlier byte wins there too, though it starts below it. */
  HexFake::ClearCalls();
  pEdit->SetItemFormat(2);
  HEXEDIT_LINE_LAYOUT L2 = {16, 2, 0};
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(2, HEXEDIT_GetCharStart(&L2) + 1).center());
  Type("Q");
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(2, 11).center());
  Type("ABCD\r");
  pEdit->OnEditUpdateTimerTimeout();
  ASSERT_EQ(1u, HexFake::Writes().size());
  EXPECT_EQ(HexFake::Call(B + 32, 2), HexFake::Writes()[0]);
  EXPECT_EQ(QStringLiteral("ABCD"), pEdit->FormatLineForTest(B + 32).mid(11, 4));
  pEdit->SetItemFormat(1);
  /* An item typed in the hex area waits the same way; separate items give separate blocks. */
  HexFake::ClearCalls();
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, 11).center());
  Type("AB\r");
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, 11 + 5 * 3).center());
  Type("CD\r");
  EXPECT_TRUE(HexFake::Writes().empty());
  EXPECT_TRUE(pTimer->isActive());
  pEdit->OnEditUpdateTimerTimeout();
  ASSERT_EQ(2u, HexFake::Writes().size());
  EXPECT_EQ(HexFake::Call(B, 1), HexFake::Writes()[0]);
  EXPECT_EQ(HexFake::Call(B + 5, 1), HexFake::Writes()[1]);
  EXPECT_EQ(QStringLiteral("AB"), pEdit->FormatLineForTest(B).mid(11, 2));
}

/* A failed write is reported and the view shows what memory holds. */
TEST_F(CHexEditorEditingTest, AByteInAGapIsReported) {
  Open(HexImageTwoRanges(), 10);
  pEdit->GoToAddress(0x10F0, false, false);
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(1, 61).center());
  ASSERT_EQ(0x1100u, pEdit->GetCursorForTest());
  Type("A");
  ASSERT_FALSE(HexFake::Messages().empty());
  EXPECT_EQ("Failed to write target memory", HexFake::Messages().back().Text);
  EXPECT_EQ(1, HexFake::Messages().back().Kind);
  EXPECT_EQ(0, MEMAREA_HasDataInRange(pImg, 0x1100, 0x11FF));
  /* A gap's item opens empty: nothing shown there is taken as typed. */
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(1, 11).center());
  Type("7");
  ASSERT_TRUE(Overlay()->isVisible());
  EXPECT_EQ(QStringLiteral("7"), Overlay()->text());
  Type("\r");
  EXPECT_EQ(0, MEMAREA_HasDataInRange(pImg, 0x1100, 0x11FF));
}

}  // namespace
