/* Restoring the window's rectangle: one table over the two offscreen
 * screens (0: 0,0 1600x1200; 1: 1600,0 1280x1024). */
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "QVIEW_GEOMETRY.h"
#include "TESTSUPPORT.h"

namespace {

// Each row of a table gives GUI_RestoreGeometry a stored rectangle and a screen index, then
// compares the return value and the widget's resulting position and size. Result 1 stands for a
// rectangle taken over unchanged, 0 for one that had to be moved or resized. A null widget is
// tried apart from the table and must give -1.
struct CASE {
  const char* sName;
  QRect Stored;
  int iScreen;
  int Result;
  QRect Expected;   /* the window's geometry afterwards */
};

TEST(QvGeometry, AStoredRectangleIsRestoredOnItsScreenOrMovedInside) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  const QRect Area1 = QGuiApplication::screens()[1]->availableGeometry();
  const QRect Area0 = QGuiApplication::primaryScreen()->availableGeometry();
  const CASE aCase[] = {
      {"inside screen 1", QRect(1700, 100, 600, 400), 1, 1, QRect(1700, 100, 600, 400)},
      {"inside screen 0", QRect(10, 20, 800, 600), 0, 1, QRect(10, 20, 800, 600)},
      {"partly left of screen 1: to the corner of the intersection", QRect(1500, 100, 600, 400), 1, 0,
       QRect(Area1.left(), 100, 600, 400)},
      {"partly below screen 1, too tall there: current size at the corner", QRect(1700, 900, 600, 2000), 1, 0,
       QRect(1700, 900, 300, 200)},
      {"screen 5 is the primary screen", QRect(10, 20, 800, 600), 5, 1, QRect(10, 20, 800, 600)},
      {"screen -1 is the primary screen", QRect(1700, 100, 600, 400), -1, 0,
       QRect(Area0.left(), Area0.top(), 600, 400)},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    QWidget w;
    // A fresh widget per row keeps rows independent. 300x200 matches no stored size, so the row
    // too tall for screen 1 shows that the widget's current size was kept.
    w.resize(300, 200);
    EXPECT_EQ(GUI_RestoreGeometry(&w, c.Stored, c.iScreen), c.Result);
    const QRect Got(w.pos(), w.size());   /* not shown: no frame yet */
    EXPECT_EQ(Got, c.Expected) << Got.x() << "," << Got.y() << " " << Got.width() << "x" << Got.height();
  }
  EXPECT_EQ(GUI_RestoreGeometry(nullptr, QRect(0, 0, 10, 10), 0), -1);
}

}  // namespace
