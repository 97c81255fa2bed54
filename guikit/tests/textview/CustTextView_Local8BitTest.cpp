/*
 * Local 8-bit text: every UTF-8 character is one cell in every mode, an
 * invalid byte shows U+FFFD in a cell of its own, positions (mouse,
 * selection, find) count cells, and searches work on the same bytes as
 * the text.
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

/* Whether cell Col of line 0 shows the character: its glyph without the
 * outer pixel columns, where a neighbour's ink may reach. */
bool ShowsInCell(CustTextView* pView, const QImage& Image, uint32_t Col, QChar c) {
  QImage Reference = Glyph(pView->GetArea(), Col, c);
  QPoint Cell = CellPixel(pView, Col);
  return GlyphNear(Image, Cell.x() + 1, Cell.y(), Reference.copy(1, 0, Reference.width() - 2, Reference.height()));
}

TEST_F(CustTextView_Local8Bit, ACharacterIsOneCellAndShowsRight) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  CustTextArea* pArea = pView->GetArea();
  pView->SetLocal8Bit(1);
  pView->AddText("Pfad fw/\xC3\xA9.hex\n");
  EXPECT_EQ(14u, textview::Text(pView, 0).size());  /* bytes stored */
  EXPECT_EQ(14u, pArea->GetMaxLineLen());
  EXPECT_EQ((int)(14 * pArea->GetCharWidth() + 10), pArea->minimumWidth());
  QPoint Dot = textview::CellCentre(pView, 0, 9);
  EXPECT_EQ(9u, pArea->PosFromPoint(Dot.x(), Dot.y()).Col);
  QPoint End = textview::CellCentre(pView, 0, 20);
  EXPECT_EQ(13u, pArea->PosFromPoint(End.x(), End.y()).Col) << "13 characters";
  QImage Image = Area(pView);
  EXPECT_TRUE(ShowsInCell(pView, Image, 8, QChar(0xE9)));
  EXPECT_FALSE(ShowsInCell(pView, Image, 8, QChar(0xC3)));
  EXPECT_TRUE(ShowsInCell(pView, Image, 9, QLatin1Char('.'))) << "the next character follows at once";
  EXPECT_EQ(QColor(Qt::white), guitest::solid(Image, CellInside(pView, 0, 13, 1))) << "nothing after the last one";
  pView->SetLocal8Bit(0);  /* without it, two Latin-1 cells */
  Image = Area(pView);
  EXPECT_TRUE(ShowsInCell(pView, Image, 8, QChar(0xC3)));
  EXPECT_NE(QColor(Qt::white), guitest::solid(Image, CellInside(pView, 0, 13, 1)));
}

/* Two- and three-byte characters in each mode: where each is drawn, the
 * cell the mouse finds, the bytes a selection of cells gives, where a
 * search lands and (ANSI) the cells a coloured run fills. */
TEST_F(CustTextView_Local8Bit, CellPositionsCountCharactersInEveryMode) {
  struct CASE {
    int         Mode;
    const char* sText;
    uint32_t    Prefix;  /* cells before the text (the terminal's channel prefix) */
  } const aCase[] = {
      {CUSTTEXTVIEW_MODE_PLAIN, "gr\xC3\xBCn \xE2\x82\xAC\xC3\xBC" "bersicht\n", 0},
      {CUSTTEXTVIEW_MODE_ANSI, "gr\xC3\xBCn \xE2\x82\xAC\xC3\xBC" "b\x1b[42mer\x1b[0msicht\n", 0},
      {CUSTTEXTVIEW_MODE_TERMINAL, "gr\xC3\xBCn \xE2\x82\xAC\xC3\xBC" "bersicht\n", 4},
  };
  /* "grün €übersicht": the cell of each character */
  const struct {
    uint32_t Cell;
    QChar    c;
  } aGlyph[] = {{1, QLatin1Char('r')}, {2, QChar(0xFC)}, {3, QLatin1Char('n')}, {5, QChar(0x20AC)},
                {6, QChar(0xFC)},      {11, QLatin1Char('i')}, {14, QLatin1Char('t')}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Mode);
    CustTextView* pView = Shown(c.Mode, CUSTTEXTVIEW_SCHEME_WHITE, QSize(500, 200));
    CustTextArea* pArea = pView->GetArea();
    pView->SetLocal8Bit(1);
    pView->AddText(c.sText);
    QImage Image = Area(pView);
    for (const auto& g : aGlyph) {
      uint32_t Col = c.Prefix + g.Cell;
      EXPECT_TRUE(ShowsInCell(pView, Image, Col, g.c)) << "cell " << Col;
      QPoint Centre = textview::CellCentre(pView, 0, Col);
      EXPECT_EQ(Col, pArea->PosFromPoint(Centre.x(), Centre.y()).Col);
    }
    EXPECT_EQ(QColor(Qt::white), guitest::solid(Image, CellInside(pView, 0, c.Prefix + 15, 1)));
    if (c.Mode == CUSTTEXTVIEW_MODE_ANSI) {  /* the coloured run "er" fills its two cells */
      EXPECT_EQ(CustTextArea::PaletteColour(2), guitest::solid(Image, textview::CellTop(pView, 0, 8, 2)));
      EXPECT_EQ(QColor(Qt::white), guitest::solid(Image, textview::CellTop(pView, 0, 7, 1)));
      EXPECT_EQ(QColor(Qt::white), guitest::solid(Image, textview::CellTop(pView, 0, 10, 1)));
    }
    pArea->SetSelection({0, c.Prefix + 2}, {0, c.Prefix + 6});
    char ac[32] = "";
    EXPECT_EQ(7u, pArea->GetSelectedText(ac, sizeof(ac)));
    EXPECT_STREQ("\xC3\xBCn \xE2\x82\xAC", ac);
    pArea->SetSelection({0, 0}, {0, 0});
    QTest::keyClick(pView, Qt::Key_F, Qt::ControlModifier);
    pView->GetFindEdit()->setText(QString::fromUtf8("\xE2\x82\xAC\xC3\xBC" "b"));
    QTest::keyClick(pView->GetFindEdit(), Qt::Key_Return);
    CUSTTEXTVIEW_POS Start;
    CUSTTEXTVIEW_POS End;
    pArea->GetSelection(&Start, &End);
    EXPECT_EQ(c.Prefix + 5, Start.Col);
    EXPECT_EQ(c.Prefix + 8, End.Col);
    TearDown();
    SetUp();
  }
}

TEST_F(CustTextView_Local8Bit, InvalidBytesTakeACellEach) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE);
  CustTextArea* pArea = pView->GetArea();
  pView->SetLocal8Bit(1);
  pView->AddText("a\xFF\xC3z\xE2\x82\xAC" "b\n");  /* 0xFF, a cut sequence, then a whole euro sign */
  ASSERT_EQ(8u, textview::Text(pView, 0).size());
  QImage Image = Area(pView);
  for (uint32_t Col : {1u, 2u, 4u, 5u}) {
    EXPECT_FALSE(guitest::inkColours(Image, CellInside(pView, 0, Col, 1), Qt::white).empty()) << Col;
  }
  EXPECT_EQ(QColor(Qt::white), guitest::solid(Image, CellInside(pView, 0, 6, 1)));
  /* every character in its own cell: a picture of line 0 drawn by the
   * test, character by character at the cells' places */
  const struct {
    uint32_t Col;
    QChar    c;
  } aCell[] = {{0, QLatin1Char('a')}, {1, QChar(0xFFFD)}, {2, QChar(0xFFFD)}, {3, QLatin1Char('z')},
               {4, QChar(0x20AC)},    {5, QLatin1Char('b')}};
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
  pView->GetArea()->SetSelection({0, 6}, {0, 10});  /* cells of "grün" */
  QTest::keyClick(pView, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QString::fromUtf8("gr\xC3\xBCn"), pView->GetFindEdit()->text());
  pView->GetArea()->SetSelection({0, 0}, {0, 0});
  QTest::keyClick(pView->GetFindEdit(), Qt::Key_Return);
  CUSTTEXTVIEW_POS Start;
  CUSTTEXTVIEW_POS End;
  pView->GetArea()->GetSelection(&Start, &End);
  EXPECT_EQ(6u, Start.Col);
  EXPECT_EQ(10u, End.Col);
}

}  // namespace
