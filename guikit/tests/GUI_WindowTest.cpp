/*
 * Centring a window: the position rule as a table, then the two kit
 * functions on the offscreen platform's second screen (1280 by 1024 at
 * 1600, 0), where the screen's origin counts and the window keeps its size.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

#include "GUITEST.h"
#include "GUI_WINDOW.h"

namespace {

struct POS_CASE {
  int FrameW, FrameH, ScreenX, ScreenY, ScreenW, ScreenH;
  int x, y;
};

TEST(GUI_CalcCenterPos, HalvesRoundDownAndTheOriginIsAdded) {
  const POS_CASE aCases[] = {
    {400, 300, 0, 0, 1920, 1080, 760, 390},
    {401, 301, 0, 0, 1921, 1081, 760, 390},        // each half rounded down
    {400, 300, 1600, 0, 1280, 1024, 2040, 362},    // a screen right of the primary
    {400, 300, -1280, -100, 1280, 1024, -840, 262},  // left of and above it
    {2001, 1201, 0, 0, 1920, 1080, -40, -60},      // larger than the screen
    {0, 0, 10, 20, 0, 0, 10, 20},
  };
  for (const POS_CASE& c : aCases) {
    int x = -1;
    int y = -1;
    GUI_CalcCenterPos(c.FrameW, c.FrameH, c.ScreenX, c.ScreenY, c.ScreenW, c.ScreenH, &x, &y);
    EXPECT_EQ(c.x, x) << c.FrameW << "x" << c.FrameH << " at " << c.ScreenX;
    EXPECT_EQ(c.y, y) << c.FrameW << "x" << c.FrameH << " at " << c.ScreenX;
  }
  int y = 0;
  GUI_CalcCenterPos(400, 300, 0, 0, 1920, 1080, nullptr, &y);  // either output may be left out
  EXPECT_EQ(390, y);
}

/* A main window with a central widget, shown at Pos, its frame FrameW by FrameH. */
class GUI_CenterTest : public ::testing::Test {
 protected:
  void ShowAt(QMainWindow* pWindow, QPoint Pos, int FrameW, int FrameH) {
    pWindow->setCentralWidget(new QLabel(QStringLiteral("centre")));
    pWindow->move(Pos);
    pWindow->resize(FrameW, FrameH);
    pWindow->show();
    ASSERT_TRUE(guitest::tryUntil([&] { return pWindow->windowHandle() != nullptr && pWindow->windowHandle()->isExposed(); }));
    guitest::settle();
    QSize Margins = pWindow->frameGeometry().size() - pWindow->size();
    ASSERT_GT(Margins.height(), 0);  // a frame, so a window that grows by it shows
    pWindow->resize(FrameW - Margins.width(), FrameH - Margins.height());
    guitest::settle();
    ASSERT_EQ(QSize(FrameW, FrameH), pWindow->frameGeometry().size());
  }
};

TEST_F(GUI_CenterTest, OnTheScreenOfTheReferenceWithItsOriginAndTheSizeKept) {
  ASSERT_EQ(2, QGuiApplication::screens().size());
  QMainWindow Window;
  ShowAt(&Window, QPoint(1700, 100), 400, 300);
  QSize Inner = Window.size();
  for (int Round = 0; Round < 2; Round++) {  // a second call changes nothing
    GUI_CenterOnScreenOf(&Window, Window.centralWidget());
    guitest::settle();
    EXPECT_EQ(QRect(2040, 362, 400, 300), Window.frameGeometry()) << "round " << Round;
    EXPECT_EQ(Inner, Window.size()) << "round " << Round;
  }

  QMainWindow Other;  // a reference on the primary screen takes the window there
  ShowAt(&Other, QPoint(100, 100), 300, 200);
  GUI_CenterOnScreenOf(&Window, Other.centralWidget());
  guitest::settle();
  EXPECT_EQ(QRect(600, 450, 400, 300), Window.frameGeometry());
  EXPECT_EQ(Inner, Window.size());

  GUI_CenterOnScreenOf(&Window, nullptr);  // nothing happens
  GUI_CenterOnScreenOf(nullptr, &Other);
  guitest::settle();
  EXPECT_EQ(QRect(600, 450, 400, 300), Window.frameGeometry());
}

TEST_F(GUI_CenterTest, OnTheWindowsOwnScreenInItsAvailableGeometry) {
  QMainWindow Window;
  ShowAt(&Window, QPoint(1650, 50), 401, 301);
  QSize  Inner = Window.size();
  QRect  Avail = QGuiApplication::screens().at(1)->availableGeometry();
  GUI_CenterOnScreen(&Window);
  guitest::settle();
  QPoint Expected(Avail.x() + Avail.width() / 2 - 200, Avail.y() + Avail.height() / 2 - 150);
  EXPECT_EQ(Expected, Window.frameGeometry().topLeft());
  EXPECT_EQ(Inner, Window.size());
  EXPECT_EQ(QGuiApplication::screens().at(1), QGuiApplication::screenAt(Window.frameGeometry().center()));
  GUI_CenterOnScreen(nullptr);
}

}  // namespace
