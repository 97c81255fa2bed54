/*
 * Local 8-bit text: every byte is one cell, a UTF-8 character is drawn in
 * the cell of its first byte, an invalid byte shows U+FFFD in its own cell,
 * and searches work on the same bytes as the text.
 */
#include <QPainter>
#include <QTest>

#include "CustLineEdit.h"
#include "TEXTVIEW_Support.h"

using textview::CellInside;

namespace {

class CustTextView_Local8Bit : public TextViewTest {};

/* Whether the reference picture lies in Image near (Left, Top): a pixel
 * either way across (a cell starts at a fraction of a pixel), a few rows
 * up or down (the reference centres vertically, the view sets a baseline). */
bool GlyphNear(const QImage& Image, int Left, int Top, const QImage& Reference) {
  for (int dx = 0; dx <= 0; dx++) {
    for (int dy = -4; dy <= 4; dy++) {
      bool Same = true;
      for (int y = 0; y < Reference.height() && Same; y++) {
        for (int x = 0; x < Reference.width() && Same; x++) {
          QPoint p(Left + dx + x, Top + dy + y);
          Same = Image.rect().contains(p) && Image.pixel(p) == Reference.pixel(x, y);
        }
      }
      if (Same) {
        return true;
      }
    }
  }
  return false;
}

/* The glyph of one character in the area's font, one cell wide, placed
 * within its first pixel as cell Col's glyph is. */
QImage Glyph(CustTextArea* pArea, uint32_t Col, QChar c) {
  qreal x = 5 + Col * pArea->GetCharWidth();
  return guitest::renderReference(pArea->font(), QString(c), Qt::black, Qt::white,
                                  QSize((int)pArea->GetCharWidth() + 1, (int)pArea->GetLineHeight()), x - (int)x);
}

/* The pixel where cell Col begins, in the viewport picture. */
QPoint CellPixel(CustTextView* pView, uint32_t Col) {
  CustTextArea* pArea = pView->GetArea();
  return pArea->mapTo(pView->viewport(), QPoint((int)(5 + Col * pArea->GetCharWidth()), 5));
}

TEST_F(CustTextView_Local8Bit, BytesAreCellsAndCharactersShowRight) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  CustTextArea* pArea = pView->GetArea();
  pView->SetLocal8Bit(1);
  pView->AddText("Pfad fw/\xC3\xA9.hex\n");
  EXPECT_EQ(14u, textview::Text(pView, 0).size());
  EXPECT_EQ(14u, pArea->GetMaxLineLen());
  EXPECT_EQ((int)(14 * pArea->GetCharWidth() + 10), pArea->minimumWidth());
  QPoint AfterE = textview::CellCentre(pView, 0, 10);
  EXPECT_EQ(10u, pArea->PosFromPoint(AfterE.x(), AfterE.y()).Col);
  QImage Image = Area(pView);
  QPoint Cell = CellPixel(pView, 8);
  EXPECT_TRUE(GlyphNear(Image, Cell.x(), Cell.y(), Glyph(pArea, 8, QChar(0xE9))));
  EXPECT_FALSE(GlyphNear(Image, Cell.x(), Cell.y(), Glyph(pArea, 8, QChar(0xC3))));
  EXPECT_EQ(QColor(Qt::white), guitest::solid(Image, CellInside(pView, 0, 9, 1))) << "the second byte's cell is blank";
  pView->SetLocal8Bit(0);  /* without it, two Latin-1 cells */
  Image = Area(pView);
  EXPECT_NE(QColor(Qt::white), guitest::solid(Image, CellInside(pView, 0, 9, 1)));
}

TEST_F(CustTextView_Local8Bit, InvalidBytesTakeACellEach) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE);
  CustTextArea* pArea = pView->GetArea();
  pView->SetLocal8Bit(1);
  pView->AddText("a\xFF\xC3z\xE2\x82\xAC" "b\n");  /* 0xFF, a cut sequence, then a whole euro sign */
  ASSERT_EQ(8u, textview::Text(pView, 0).size());
  QImage Image = Area(pView);
  for (uint32_t Col : {1u, 2u, 4u}) {
    EXPECT_FALSE(guitest::inkColours(Image, CellInside(pView, 0, Col, 1), Qt::white).empty()) << Col;
  }
  for (uint32_t Col : {5u, 6u}) {
    EXPECT_EQ(QColor(Qt::white), guitest::solid(Image, CellInside(pView, 0, Col, 1))) << Col;
  }
  /* every character in its own cell: a picture of line 0 drawn by the
   * test, character by character at the cells' places */
  const struct {
    uint32_t Col;
    QChar    c;
  } aCell[] = {{0, QLatin1Char('a')}, {1, QChar(0xFFFD)}, {2, QChar(0xFFFD)}, {3, QLatin1Char('z')},
               {4, QChar(0x20AC)},    {7, QLatin1Char('b')}};
  QImage Reference((int)(5 + 9 * pArea->GetCharWidth()), (int)pArea->GetLineHeight(), QImage::Format_ARGB32);
  Reference.fill(Qt::white);
  {
    QPainter Painter(&Reference);
    Painter.setFont(pArea->font());
    Painter.setPen(Qt::black);
    for (const auto& c : aCell) {
      Painter.drawText(QPointF(5 + c.Col * pArea->GetCharWidth(), pArea->GetLineHeight() - pArea->GetDescent()),
                       QString(c.c));
    }
  }
  QPoint Line = pArea->mapTo(pView->viewport(), QPoint(0, 5));
  EXPECT_TRUE(GlyphNear(Image, Line.x(), Line.y(), Reference));
}

TEST_F(CustTextView_Local8Bit, FindAndTakeOverUseTheSameBytes) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->SetLocal8Bit(1);
  pView->AddText("Datei gr\xC3\xBC" "n.hex\n");
  pView->GetArea()->SetSelection({0, 6}, {0, 11});
  QTest::keyClick(pView, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QString::fromUtf8("gr\xC3\xBCn"), pView->GetFindEdit()->text());
  pView->GetArea()->SetSelection({0, 0}, {0, 0});
  QTest::keyClick(pView->GetFindEdit(), Qt::Key_Return);
  CUSTTEXTVIEW_POS Start;
  CUSTTEXTVIEW_POS End;
  pView->GetArea()->GetSelection(&Start, &End);
  EXPECT_EQ(6u, Start.Col);
  EXPECT_EQ(11u, End.Col);
}

}  // namespace
