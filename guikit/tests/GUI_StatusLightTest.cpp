/*
 * Status lights and the panel factories: the three states, a refused state
 * that changes nothing, the light's fixed width.
 */
#include <QLabel>
#include <QTextEdit>

#include "GUITEST.h"
#include "GUI_WIDGETS.h"

namespace {

// A light is judged in two ways, by its style sheet text and by the colour it really paints, since
// a style that is set need not be the one drawn. One label runs through a table of states, so a
// row is checked against what the row before it left behind. The second test covers the label and
// text field factories, including a null text.
class GuiStatusLightTest : public GuiTest {};

TEST_F(GuiStatusLightTest, StatesAndTheirColours) {
  struct {
    int         State;
    int         Result;
    const char* sStyle;  /* expected afterwards */
    QRgb        Colour;  /* painted, 0 = not checked */
  } aCase[] = {
    {GUI_LIGHT_GOOD, 0, "QLabel { background-color: #00D000; }", 0xFF00D000},
    {GUI_LIGHT_PENDING, 0, "QLabel { background-color: #F0C000; }", 0xFFF0C000},
    {3, -1, "QLabel { background-color: #F0C000; }", 0},  // refused: stays amber
    {-1, -1, "QLabel { background-color: #F0C000; }", 0},
    {GUI_LIGHT_BAD, 0, "QLabel { background-color: #E00000; }", 0xFFE00000},
  };
  QWidget Parent;
  QLabel* pLight = GUI_CreateStatusLight(&Parent, GUI_LIGHT_BAD);
  EXPECT_EQ(pLight->parent(), &Parent);
  EXPECT_EQ(GUI_STATUS_LIGHT_WIDTH, pLight->minimumWidth());
  EXPECT_EQ(GUI_STATUS_LIGHT_WIDTH, pLight->maximumWidth());
  EXPECT_EQ(QSizePolicy::Fixed, pLight->sizePolicy().horizontalPolicy());
  EXPECT_EQ(QSizePolicy::Minimum, pLight->sizePolicy().verticalPolicy());
  // The light sits in no layout, so it is given a definite height before it is rendered.
  pLight->setFixedHeight(12);
  // The order of the rows matters: those for 3 and -1 expect the style set by GUI_LIGHT_PENDING
  // just before them.
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.State);
    EXPECT_EQ(c.Result, GUI_SetStatusLight(pLight, c.State));
    EXPECT_EQ(QString::fromLatin1(c.sStyle), pLight->styleSheet());
    if (c.Colour != 0) {
      std::optional<QColor> Fill = guitest::solid(guitest::img(pLight), pLight->rect());
      ASSERT_TRUE(Fill.has_value());
      EXPECT_EQ(c.Colour, Fill->rgba());
    }
  }
  EXPECT_EQ(-1, GUI_SetStatusLight(nullptr, GUI_LIGHT_GOOD));
  EXPECT_EQ(nullptr, GUI_GetStatusLightStyle(3));
  // Creating a light with an unknown state still returns a label, only without a style.
  QLabel* pUnknown = GUI_CreateStatusLight(&Parent, 7);
  EXPECT_TRUE(pUnknown->styleSheet().isEmpty());
}

TEST_F(GuiStatusLightTest, LabelAndTextField) {
  QWidget Parent;
  QLabel* pLabel = GUI_CreateLabel(&Parent, "GDB");
  EXPECT_EQ(QStringLiteral("GDB"), pLabel->text());
  EXPECT_TRUE(pLabel->alignment() & Qt::AlignVCenter);
  EXPECT_TRUE(GUI_CreateLabel(&Parent, nullptr)->text().isEmpty());
  QTextEdit* pRead = GUI_CreateTextEdit(&Parent, 1);
  EXPECT_TRUE(pRead->isReadOnly());
  // An alpha of 0 makes the read-only field's background transparent, so that the parent shows
  // through.
  EXPECT_EQ(0, pRead->palette().color(QPalette::Active, QPalette::Base).alpha());
  EXPECT_FALSE(GUI_CreateTextEdit(&Parent, 0)->isReadOnly());
}

}  // namespace
