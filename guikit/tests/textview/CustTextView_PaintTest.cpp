/*
 * Painting: run backgrounds, the transparent scheme, selection colours by
 * focus, the find highlight blend, glyph colours against a reference
 * drawn by the test itself, and brightness past the palette.
 */
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "CustLineEdit.h"
#include "TEXTVIEW_Support.h"

using textview::CellInside;
using textview::CellTop;

namespace {

// Renders the shown view into an image and compares its pixels with known colours. Backgrounds are
// read as one solid colour over a range of cells. Glyphs are judged by how near their ink comes to
// a colour, or pixel by pixel in GlyphsMatch against a picture from RefPicture. An image is a
// snapshot, so text, focus and selection have to be set before it is taken, and a change needs a
// new one.
class CustTextView_Paint : public TextViewTest {};

QColor Rgb(int r, int g, int b) {
  return QColor(r, g, b);
}

/* Whether Reference (text drawn by renderReference from x = 0) lies in
 * Image at x = Left, at some row near Top (the reference centres its text
 * vertically, the view puts the baseline at the line's bottom). */
bool GlyphsMatch(const QImage& Image, int Left, int Top, const QImage& Reference) {
  // Tries nine vertical offsets, from 4 pixels above Top to 4 below. The horizontal position gets
  // no such tolerance, and one differing pixel rules an offset out.
  for (int dy = -4; dy <= 4; dy++) {
    bool Same = true;
    for (int y = 0; y < Reference.height() && Same; y++) {
      for (int x = 0; x < Reference.width() && Same; x++) {
        QPoint p(Left + x, Top + dy + y);
        // The bounds check comes first because QImage::pixel is not valid outside the image; a
        // reference that sticks out counts as no match.
        Same = Image.rect().contains(p) && Image.pixel(p) == Reference.pixel(x, y);
      }
    }
    if (Same) {
      return true;
    }
  }
  return false;
}

/* The reference picture of Text in the area's font over Count cells. */
QImage RefPicture(CustTextArea* pArea, const QString& Text, uint32_t Count, QColor Ink, QColor Background) {
  // The casts cut off fractions of a pixel, so one pixel is added to keep the last column and row
  // inside the picture.
  QSize Size((int)(Count * pArea->GetCharWidth()) + 1, (int)pArea->GetLineHeight() + 1);
  return guitest::renderReference(pArea->font(), Text, Ink, Background, Size);
}

TEST_F(CustTextView_Paint, RunBackgroundsFillTheirCells) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  // Code 44 colours columns 0 and 1, and the reset puts columns 2 and 3 back on the white of the
  // scheme.
  pView->AddText("\x1b[44mAB\x1b[0mcd\n");
  QImage Image = Area(pView);
  EXPECT_EQ(Rgb(0, 0, 136), guitest::solid(Image, CellTop(pView, 0, 0, 2)));
  EXPECT_EQ(Rgb(255, 255, 255), guitest::solid(Image, CellTop(pView, 0, 2, 2)));
  std::set<QRgb> Ink = guitest::inkColours(Image, CellInside(pView, 0, 0, 2), Rgb(0, 0, 136));
  EXPECT_LT(textview::Nearest(Ink, Qt::black), 40) << "black glyphs on the blue cells";
}

TEST_F(CustTextView_Paint, TransparentSchemeShowsTheParent) {
  // The parent lives on the stack and owns the view and the layout, so both go when the test
  // returns.
  QWidget Parent;
  QPalette Red = Parent.palette();
  Red.setColor(QPalette::Window, Qt::red);
  Parent.setPalette(Red);
  Parent.setAutoFillBackground(true);
  CUSTTEXTVIEW_CONFIG Config = {"T", CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_TRANSPARENT, 100, 0};
  CustTextView* pView = new CustTextView(&Parent, &Config);
  QVBoxLayout* pLayout = new QVBoxLayout(&Parent);
  pLayout->setContentsMargins(10, 10, 10, 10);
  pLayout->addWidget(pView);
  Parent.resize(300, 150);
  Parent.show();
  // XY takes columns 0 and 1, the space column 2 and GG columns 3 and 4. Only the second
  // background, entry 2, may cover the red parent.
  pView->AddText("\x1b[47;4mXY\x1b[0m \x1b[42mGG\n");
  QImage Image = guitest::img(&Parent);
  // The image shows the whole parent while CellTop counts from the viewport, so rectangles must be
  // shifted by the viewport's place in the parent, which includes the layout margins.
  QPoint Offset = pView->viewport()->mapTo(&Parent, QPoint(0, 0));
  EXPECT_EQ(QColor(Qt::red), guitest::solid(Image, CellTop(pView, 0, 0, 2).translated(Offset)))
      << "background entry 15 is not filled";
  EXPECT_EQ(Rgb(0, 136, 0), guitest::solid(Image, CellTop(pView, 0, 3, 2).translated(Offset)));
  QRect Empty(Offset + QPoint(20, 60), QSize(100, 20));  /* below the text */
  EXPECT_EQ(QColor(Qt::red), guitest::solid(Image, Empty));
}

TEST_F(CustTextView_Paint, SelectionColoursFollowTheFocus) {
  struct {
    int    Scheme;
    QColor Focused;
    QColor Unfocused;
    QRgb   UnfocusedText;
  } aCase[] = {
    {CUSTTEXTVIEW_SCHEME_WHITE, Rgb(0, 0, 255), Rgb(128, 128, 128), qRgb(255, 255, 255)},
    {CUSTTEXTVIEW_SCHEME_BLACK, Rgb(0, 0, 255), Rgb(255, 255, 255), qRgb(0, 0, 0)},
    {CUSTTEXTVIEW_SCHEME_TRANSPARENT, QApplication::palette().color(QPalette::Highlight), Rgb(128, 128, 128),
     qRgb(255, 255, 255)},
  };
  for (const auto& c : aCase) {
    CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_PLAIN, c.Scheme);
    // A second widget that can take the focus, so the view loses it while the window itself stays
    // as it is.
    QLineEdit* pOther = new QLineEdit(pWindow);
    pWindow->layout()->addWidget(pOther);
    pView->AddText("one two three\nfour\n");
    pView->setFocus();
    pView->GetArea()->SetSelection({0, 4}, {0, 7});
    QImage Image = Area(pView);
    EXPECT_EQ(c.Focused, guitest::solid(Image, CellTop(pView, 0, 4, 3))) << c.Scheme;
    pOther->setFocus();
    guitest::settle();
    Image = Area(pView);
    EXPECT_EQ(c.Unfocused, guitest::solid(Image, CellTop(pView, 0, 4, 3))) << c.Scheme;
    // Antialiasing blends glyph edges with the background, so the test asks for some ink within a
    // distance of 40 from the text colour instead of an exact match.
    EXPECT_LT(textview::Nearest(guitest::inkColours(Image, CellInside(pView, 0, 4, 3), c.Unfocused),
                                QColor(c.UnfocusedText)), 40) << c.Scheme;
    EXPECT_NE(c.Unfocused, guitest::solid(Image, CellTop(pView, 0, 0, 3))) << "outside the selection";
    // Each scheme gets a fresh window. The fixture's pointer must be cleared along with the
    // delete, or it would be left dangling for the code that uses it next.
    delete pWindow;
    pWindow = nullptr;
  }
}

TEST_F(CustTextView_Paint, FindHighlightBlendsOverTheCell) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->AddText("some WORD here\n");
  QTest::keyClick(pView, Qt::Key_F, Qt::ControlModifier);
  // The lower case search text has to find "WORD", so this also relies on the search ignoring
  // case.
  QTest::keyClicks(pView->GetFindEdit(), QStringLiteral("word"));
  QTest::keyClick(pView->GetFindEdit(), Qt::Key_Return);
  pView->GetArea()->SetSelection({0, 0}, {0, 0});  /* the hit's cells white again, the highlight stays */
  // Grabbed only supplies the pixel format. Blending in the same format as the view gives the same
  // rounding, which the exact comparison below needs.
  QImage Grabbed = pView->viewport()->grab().toImage();
  QImage Blend(4, 4, Grabbed.format());
  Blend.fill(Qt::white);
  {
    // Alpha 127 over white gives about (255, 210, 128). The block ends the painter before the
    // image is read.
    QPainter Painter(&Blend);
    Painter.fillRect(Blend.rect(), QColor(255, 165, 0, 127));
  }
  QColor Expected = QColor::fromRgba(Blend.convertToFormat(QImage::Format_ARGB32).pixel(1, 1));
  QImage Image = Area(pView);
  EXPECT_EQ(Expected, guitest::solid(Image, CellTop(pView, 0, 5, 4)));
  EXPECT_EQ(Rgb(255, 255, 255), guitest::solid(Image, CellTop(pView, 0, 0, 4)));
}

TEST_F(CustTextView_Paint, GlyphsInTheirRunColour) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->AddText("\x1b[31mWORD\x1b[0m rest\n");
  CustTextArea* pArea = pView->GetArea();
  QImage Image = Area(pView);
  // The text starts 5 pixels inside the area on both axes, so this is the corner of the first cell
  // in viewport coordinates.
  QPoint Cell = pArea->mapTo(pView->viewport(), QPoint(5, 5));
  EXPECT_TRUE(GlyphsMatch(Image, Cell.x(), Cell.y(), RefPicture(pArea, QStringLiteral("WORD"), 4, Rgb(136, 0, 0), Qt::white)));
  // The same glyphs in black must not match, which shows that the comparison depends on the colour
  // and not just on the shape.
  EXPECT_FALSE(GlyphsMatch(Image, Cell.x(), Cell.y(), RefPicture(pArea, QStringLiteral("WORD"), 4, Qt::black, Qt::white)));
  std::set<QRgb> Rest = guitest::inkColours(Image, CellInside(pView, 0, 5, 4), Qt::white);
  EXPECT_LT(textview::Nearest(Rest, Qt::black), 40);
  // Together with the check for black, this shows that the red ended at the reset and did not run
  // on into "rest".
  EXPECT_GT(textview::Nearest(Rest, Rgb(136, 0, 0)), 60);
}

/* Brightness on a colour of index 8 or more keeps the entry of the index. */
TEST_F(CustTextView_Paint, BrightnessPastThePaletteKeepsTheColour) {
  struct {
    int         Scheme;
    const char* sText;
    QRgb        Ink;
    QRgb        Background;
  } aCase[] = {
    {CUSTTEXTVIEW_SCHEME_BLACK, "\x1b[1mXXXX\n", qRgb(255, 255, 255), qRgb(0, 0, 0)},
    {CUSTTEXTVIEW_SCHEME_WHITE, "\x1b[1;31mXXXX\n", qRgb(255, 0, 0), qRgb(255, 255, 255)},
    {CUSTTEXTVIEW_SCHEME_WHITE, "\x1b[4mXXXX\n", qRgb(0, 0, 0), qRgb(255, 255, 255)},
  };
  // The red row is the contrast: index 1 is below 8, so brightness turns (136, 0, 0) into (255, 0,
  // 0), while the white and black defaults of the other rows keep their colours.
  for (const auto& c : aCase) {
    CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, c.Scheme);
    pView->AddText(c.sText);
    QImage Image = Area(pView);
    EXPECT_EQ(QColor(c.Background), guitest::solid(Image, CellTop(pView, 0, 0, 4))) << c.sText;
    std::set<QRgb> Ink = guitest::inkColours(Image, CellInside(pView, 0, 0, 4), QColor(c.Background));
    EXPECT_LT(textview::Nearest(Ink, QColor(c.Ink)), 40) << c.sText;
    delete pWindow;
    pWindow = nullptr;
  }
}

}  // namespace
