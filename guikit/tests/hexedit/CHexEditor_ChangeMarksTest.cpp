/*
 * Change marks: a byte whose value changed between two reads is drawn in
 * red, fading over three refresh ticks; only the lines that changed are
 * painted again; a reload after a data change marks nothing.
 */
#include <QPlainTextEdit>

#include "HEXEDIT_Fixtures.h"

namespace {

class CHexEditorMarksTest : public HexWindowTest {
protected:
  const uint64_t Byte = 0x1023;  /* line 2, offset 3 */
  void SetUp() override {
    HexWindowTest::SetUp();
    Open(HexImageTwoRanges(), 12);  /* data lines only: gap lines are painted on every reload */
    pEdit->GoToAddress(0x1000, true, false);
    pEdit->MoveCursorTo(0x10A5, 0);  /* the cursor off the lines looked at */
    guitest::settle();
  }
  void Change(uint8_t Value) { ASSERT_EQ(0, MEMAREA_WriteData(pImg, Byte, 1, &Value)); }
  /* The ink colours of the byte's hex cell and of its character. */
  std::set<QRgb> HexInk(const QImage& Image) { return guitest::inkColours(Image, Cell(2, 11 + 9, 2), Base()); }
  std::set<QRgb> CharInk(const QImage& Image) { return guitest::inkColours(Image, Cell(2, 61 + 3), Base()); }
};

TEST_F(CHexEditorMarksTest, ChangedByteFadesOverThreeTicks) {
  Change(0x41);  /* 'A', drawn in the character area */
  pEdit->OnAutoUpdateTimerTimeout();
  EXPECT_EQ(1, pEdit->GetChangeAgeForTest(Byte));
  EXPECT_EQ(std::set<int>({2}), pEdit->GetDirtyLinesForTest());  /* only its line */
  guitest::settle();
  EXPECT_EQ(1, pEdit->GetPaintedLinesForTest());
  EXPECT_TRUE(pEdit->GetDirtyLinesForTest().empty());
  QImage Image = guitest::img(Viewport());
  EXPECT_EQ(1u, HexInk(Image).count(HEXEDIT_COLOR_AGE1));
  EXPECT_EQ(1u, CharInk(Image).count(HEXEDIT_COLOR_AGE1));
  const QRgb aAge[] = {HEXEDIT_COLOR_AGE2, HEXEDIT_COLOR_AGE3};
  for (QRgb Colour : aAge) {
    pEdit->OnAutoUpdateTimerTimeout();
    Image = guitest::img(Viewport());
    EXPECT_EQ(1u, HexInk(Image).count(Colour));
    EXPECT_EQ(0u, HexInk(Image).count(HEXEDIT_COLOR_AGE1));
  }
  pEdit->OnAutoUpdateTimerTimeout();  /* the third tick after the change */
  Image = guitest::img(Viewport());
  QFont Font = pEdit->GetTextArea()->font();
  QSize CellSize(2 * pEdit->GetCharWidth(), pEdit->GetLineHeight());
  EXPECT_EQ(guitest::renderReference(Font, QStringLiteral("41"), Text(), Base(), CellSize),
            Image.copy(Cell(2, 11 + 9, 2)));
  EXPECT_EQ(guitest::renderReference(Font, QStringLiteral("A"), Text(), Base(), QSize(pEdit->GetCharWidth(), CellSize.height())),
            Image.copy(Cell(2, 61 + 3)));
  /* A tick without changes repaints nothing. */
  pEdit->OnAutoUpdateTimerTimeout();
  EXPECT_TRUE(pEdit->GetDirtyLinesForTest().empty());
}

TEST_F(CHexEditorMarksTest, ByteChangingOnEveryTickStaysBright) {
  for (int i = 0; i < 5; i++) {
    Change((uint8_t)(0x30 + i));
    pEdit->OnAutoUpdateTimerTimeout();
    EXPECT_EQ(1, pEdit->GetChangeAgeForTest(Byte)) << i;
  }
  QImage Image = guitest::img(Viewport());
  EXPECT_EQ(1u, HexInk(Image).count(HEXEDIT_COLOR_AGE1));
}

TEST_F(CHexEditorMarksTest, ItemsAreColouredByTheirYoungestByte) {
  pEdit->SetItemFormat(4);
  Change(0x77);
  pEdit->OnAutoUpdateTimerTimeout();
  QImage Image = guitest::img(Viewport());
  /* Byte 3 makes the whole first item of line 2 red: all eight digits. */
  for (int Digit = 0; Digit < 8; Digit++) {
    EXPECT_EQ(1u, guitest::inkColours(Image, Cell(2, 11 + Digit), Base()).count(HEXEDIT_COLOR_AGE1)) << Digit;
  }
  EXPECT_EQ(0u, guitest::inkColours(Image, Cell(2, 11 + 9, 8), Base()).count(HEXEDIT_COLOR_AGE1));
}

TEST_F(CHexEditorMarksTest, DataChangeReloadsWithoutMarks) {
  Change(0x99);
  HEXEDIT_NotifyDataChanged(pEdit);
  guitest::settle();
  EXPECT_EQ(0, pEdit->GetChangeAgeForTest(Byte));
  EXPECT_EQ(QStringLiteral("99"), pEdit->FormatLineForTest(0x1020).mid(20, 2));
  QImage Image = guitest::img(Viewport());
  for (QRgb c : HexInk(Image)) {
    EXPECT_FALSE(qRed(c) > qGreen(c) + 40) << std::hex << c;  /* nothing reddish */
  }
}

TEST_F(CHexEditorMarksTest, ChangesOutsideTheViewAreNotMarked) {
  uint8_t v = 0x12;
  ASSERT_EQ(0, MEMAREA_WriteData(pImg, 0x1230, 1, &v));  /* below the page */
  pEdit->OnAutoUpdateTimerTimeout();
  EXPECT_EQ(0, pEdit->GetChangeAgeForTest(0x1230));
  EXPECT_TRUE(pEdit->GetDirtyLinesForTest().empty());
}

}  // namespace
