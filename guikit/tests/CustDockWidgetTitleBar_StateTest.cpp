/*
 * CustDockWidgetTitleBar: the float button, the backgrounds, the bold
 * active title and eliding.
 */
#include <string>

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include "CustDockWidgetTitleBar.h"
#include "GUITEST.h"
#include "QTUTIL.h"

namespace {

// Checks the custom title bar of a dock widget inside a real main window. MakeDock must come
// first: it builds the window, docks a labelled content on the left and sets the three pointers
// the tests share. The tests then float, close, activate, retitle or resize the dock, and call
// settle() before they read what depends on events, such as visibility, painted colours and the
// elided text.
class CustDockTitleBarTest : public GuiTest {
protected:
  void MakeDock(const char* sTitle) {
    pWindow = new QMainWindow();
    pWindow->setCentralWidget(new QLabel(QStringLiteral("centre")));
    pDock = QTUTIL_CreateDockWidget(pWindow, sTitle, new QLabel(QStringLiteral("content")), Qt::LeftDockWidgetArea);
    // The cast gives null if the dock carries another kind of title bar.
    pBar = qobject_cast<CustDockWidgetTitleBar*>(pDock->titleBarWidget());
    pWindow->resize(600, 400);
    pWindow->show();
    guitest::settle();
  }
  /* Background colour of the bar, sampled left of the title text. */
  std::optional<QColor> Background() {
    QImage Image = guitest::img(pBar);
    // Four columns over the full height are sampled; the result is optional, and the callers turn
    // a missing colour into an invalid QColor, which equals neither expected grey nor white.
    return guitest::solid(Image, QRect(0, 0, 4, Image.height()));
  }
  QMainWindow*            pWindow = nullptr;
  QDockWidget*            pDock = nullptr;
  CustDockWidgetTitleBar* pBar = nullptr;
};

TEST_F(CustDockTitleBarTest, FloatingHidesFloatButtonAndTurnsWhite) {
  MakeDock("Data window");
  ASSERT_NE(nullptr, pBar);
  EXPECT_TRUE(pBar->GetFloatButton()->isVisible());
  EXPECT_EQ(QColor(200, 200, 200), Background().value_or(QColor()));
  pDock->setFloating(true);
  guitest::settle();
  EXPECT_FALSE(pBar->GetFloatButton()->isVisible());
  EXPECT_EQ(QColor(255, 255, 255), Background().value_or(QColor()));
  pDock->setFloating(false);
  guitest::settle();
  EXPECT_TRUE(pBar->GetFloatButton()->isVisible());
  EXPECT_EQ(QColor(200, 200, 200), Background().value_or(QColor()));
}

TEST_F(CustDockTitleBarTest, ButtonsFloatAndClose) {
  MakeDock("Data window");
  // The buttons are squares that follow the title font: a font height of 16 gives 20 by 20.
  int h = QFontMetrics(pBar->GetTitleLabel()->font()).height() + 4;
  EXPECT_EQ(QSize(h, h), pBar->GetCloseButton()->size());
  QTest::mouseClick(pBar->GetFloatButton(), Qt::LeftButton);
  guitest::settle();
  EXPECT_TRUE(pDock->isFloating());
  // The dock is floating by now, so this closes a floating dock.
  QTest::mouseClick(pBar->GetCloseButton(), Qt::LeftButton);
  guitest::settle();
  EXPECT_FALSE(pDock->isVisible());
}

TEST_F(CustDockTitleBarTest, ActiveTitleIsBoldAndLongTitlesAreElided) {
  MakeDock("Data window");
  EXPECT_FALSE(pBar->GetTitleLabel()->font().bold());
  pBar->SetActive(1);
  EXPECT_TRUE(pBar->GetTitleLabel()->font().bold());
  EXPECT_EQ(QFont::Bold, pBar->GetTitleLabel()->font().weight());
  pBar->SetActive(0);
  EXPECT_EQ(QFont::Normal, pBar->GetTitleLabel()->font().weight());
  // At a width of 250 the title with its 900 extra characters cannot fit and must be shortened.
  pWindow->resizeDocks({pDock}, {250}, Qt::Horizontal);
  std::string Long = "Data window 0x20000000 " + std::string(900, 'x');
  pBar->SetTitle(Long.c_str());
  guitest::settle();
  QString Shown = pBar->GetTitleLabel()->text();
  EXPECT_TRUE(Shown.startsWith(QStringLiteral("Data window"))) << Shown.toStdString();
  EXPECT_TRUE(Shown.endsWith(QChar(0x2026))) << Shown.toStdString();
  QFontMetrics Metrics(pBar->GetTitleLabel()->font());
  // The title leaves room for three button widths and one 'w'. With a bar of 250, buttons of 20
  // and a 'w' of 10, at most 180 remain for the text.
  EXPECT_LE(Metrics.horizontalAdvance(Shown),
            pBar->width() - 3 * pBar->GetFloatButton()->width() - Metrics.horizontalAdvance(QLatin1Char('w')));
  // The text can only become longer if it is elided again from the full title, not from the
  // shortened one in the label.
  pWindow->resizeDocks({pDock}, {450}, Qt::Horizontal);
  guitest::settle();
  EXPECT_GT(pBar->GetTitleLabel()->text().size(), Shown.size());  /* re-elided on resize */
}

}  // namespace
